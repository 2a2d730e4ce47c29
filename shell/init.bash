# Zarvel at the bash prompt: eval "$(zarvel --init bash)" in ~/.bashrc.
# The key (Alt-Z, or the readline key sequence in ZARVEL_BIND; an empty
# ZARVEL_BIND binds nothing) turns the line being typed into a form: zarvel
# reads the line as the shell does, finds the form of its command along
# ZARVELPATH (never in the current directory) and gives it the command's
# words as typed. The line it builds replaces the line, unrun, with what
# stood in front of the command (sudo, LANG=C) and after its words (a
# redirection, a pipe, ; and the rest) as it was; ESC leaves it as it was.
# The key is bound in the emacs, vi-insert and vi-command keymaps.
# Another key by hand: bind -m emacs -x '"\C-g": __zarvel_widget'

__zarvel_widget() {
    [[ $READLINE_LINE == *[![:space:]]* ]] || return 0
    local out err status
    out=$(mktemp) || return 1
    err=$(mktemp) || { rm -f -- "$out"; return 1; }
    # The form reads the option line below as a script first: its command
    # lines go to the file, and Return builds them and leaves (Ctrl-Q too),
    # since they are wanted on the prompt. The screen goes to the terminal,
    # messages to err.
    ZARVEL_WIDGET_OUT=$out command zarvel --shell bash --line "$READLINE_LINE" 2>"$err" \
        <<<'-f %ZARVEL_WIDGET_OUT% -k 2 M -k+ 2 Q'
    status=$?
    # The form turns the terminal's bracketed paste off as it leaves, and
    # readline turns it on only for the next line: on again for this one.
    if [[ $(bind -v) == *'enable-bracketed-paste on'* ]]; then printf '\e[?2004h' >/dev/tty; fi
    if ((status == 0)) && [[ -s $out ]]; then
        # (read, not $(<file): that substitution inside bind -x makes bash
        # run the line it then accepts as two commands.)
        local lines
        IFS= read -r -d '' lines <"$out"
        READLINE_LINE=${lines%$'\n'}
        READLINE_POINT=${#READLINE_LINE}
    fi
    if [[ -s $err ]]; then cat -- "$err" >&2; fi
    rm -f -- "$out" "$err"
    return 0
}

if [[ ${ZARVEL_BIND-\\ez} ]]; then
    # Every keymap, so that set -o vi before or after this line keeps the key.
    for __zarvel_keymap in emacs vi-insert vi-command; do
        bind -m "$__zarvel_keymap" -x "\"${ZARVEL_BIND-\\ez}\": __zarvel_widget"
    done
    unset __zarvel_keymap
fi
