# Zarvel at the zsh prompt: eval "$(zarvel --init zsh)" in ~/.zshrc.
# The key (Alt-Z, or the bindkey key string in ZARVEL_BIND; an empty
# ZARVEL_BIND binds nothing) turns the line being typed into a form: its
# first word names the form, the others are the form's arguments. The lines
# the form builds replace the line, unrun; ESC leaves it as it was.
# Another key by hand: bindkey '^G' zarvel-widget

zarvel-widget() {
    emulate -L zsh
    local -a words
    words=("${(@Q)${(z)BUFFER}}")
    (( ${#words} )) || return 0
    local out err zstatus
    out=$(mktemp) || return 1
    err=$(mktemp) || { rm -f -- "$out"; return 1 }
    # The form reads the option line below as a script first: its command
    # lines go to the file, and Return builds them and leaves (Ctrl-Q too),
    # since they are wanted on the prompt. The screen goes to the terminal,
    # messages to err.
    ZARVEL_WIDGET_OUT=$out command zarvel "${words[@]}" 2>"$err" <<<'-f %ZARVEL_WIDGET_OUT% -k 2 M -k+ 2 Q'
    zstatus=$?
    # The form turns the terminal's bracketed paste off as it leaves, and
    # zle turns it on only for the next line: on again for this one.
    [[ -n ${zle_bracketed_paste[1]} ]] && print -rn -- "${zle_bracketed_paste[1]}" >/dev/tty
    if (( zstatus == 0 )) && [[ -s $out ]]; then
        BUFFER=$(<"$out")
        CURSOR=${#BUFFER}
    fi
    local message
    [[ -s $err ]] && message=$(<"$err")
    rm -f -- "$out" "$err"
    zle reset-prompt
    [[ -n $message ]] && zle -M -- "$message"
    return 0
}
zle -N zarvel-widget

if [[ -n ${ZARVEL_BIND-'\ez'} ]]; then
    bindkey -- "${ZARVEL_BIND-\ez}" zarvel-widget
fi
