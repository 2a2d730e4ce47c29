# Zarvel at the zsh prompt: eval "$(zarvel --init zsh)" in ~/.zshrc.
# The key (Alt-Z, or the bindkey key string in ZARVEL_BIND; an empty
# ZARVEL_BIND binds nothing) turns the line being typed into a form: zarvel
# reads the line as the shell does, finds the form of its command along
# ZARVELPATH (never in the current directory) and gives it the command's
# words as typed. The line it builds replaces the line, unrun, with what
# stood in front of the command (sudo, LANG=C) and after its words (a
# redirection, a pipe, ; and the rest) as it was; ESC leaves it as it was.
# The key is bound in the emacs, viins and vicmd keymaps.
# Another key by hand: bindkey '^G' zarvel-widget

zarvel-widget() {
    emulate -L zsh
    [[ $BUFFER == *[^[:space:]]* ]] || return 0
    # Keys typed after the key and already read by zle (a quick Return) are
    # the form's: they go to it first.
    local typed= key
    while (( PENDING + KEYS_QUEUED_COUNT )); do
        read -k 1 -s key || break
        typed+=$key
    done
    local out err zstatus
    out=$(mktemp) || return 1
    err=$(mktemp) || { rm -f -- "$out"; return 1 }
    # The form reads the option line below as a script first: its command
    # lines go to the file, and Return builds them and leaves (Ctrl-Q too),
    # since they are wanted on the prompt. The screen goes to the terminal,
    # messages to err.
    ZARVEL_WIDGET_OUT=$out command zarvel --shell zsh --line "$BUFFER" --typeahead "$typed" 2>"$err" \
        <<<'-f %ZARVEL_WIDGET_OUT% -k 2 M -k+ 2 Q'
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
    () {
        local keymap
        for keymap in emacs viins vicmd; do
            bindkey -M $keymap -- "${ZARVEL_BIND-\ez}" zarvel-widget
        done
    }
fi
