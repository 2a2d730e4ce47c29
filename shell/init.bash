# Zarvel at the bash prompt: eval "$(zarvel --init bash)" in ~/.bashrc.
# The key (Alt-Z, or the readline key sequence in ZARVEL_BIND; an empty
# ZARVEL_BIND binds nothing) turns the line being typed into a form: its
# first word names the form, the others are the form's arguments. The lines
# the form builds replace the line, unrun; ESC leaves it as it was.
# Another key by hand: bind -x '"\C-g": __zarvel_widget'

# Splits $1 into the array __zarvel_words by the shell's quoting rules
# (blanks, '...', "...", backslashes), expanding nothing.
__zarvel_split() {
    local line=$1 word= quote= c
    local -i i n=${#1} have=0
    __zarvel_words=()
    for ((i = 0; i < n; i++)); do
        c=${line:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=; else word+=$c; fi
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=
            elif [[ $c == '\' && ${line:i+1:1} == [\$\`\"\\] ]]; then
                word+=${line:i+1:1}
                ((i++))
            elif [[ $c == '\' && ${line:i+1:1} == $'\n' ]]; then
                ((i++))
            else
                word+=$c
            fi
        else
            case $c in
            ' ' | $'\t' | $'\n')
                if ((have)); then
                    __zarvel_words+=("$word")
                    word= have=0
                fi
                ;;
            "'" | '"') quote=$c have=1 ;;
            '\')
                if [[ ${line:i+1:1} != $'\n' ]]; then word+=${line:i+1:1} have=1; fi
                ((i++))
                ;;
            *) word+=$c have=1 ;;
            esac
        fi
    done
    if ((have)); then __zarvel_words+=("$word"); fi
}

__zarvel_widget() {
    local -a __zarvel_words
    __zarvel_split "$READLINE_LINE"
    ((${#__zarvel_words[@]})) || return 0
    local out err status
    out=$(mktemp) || return 1
    err=$(mktemp) || { rm -f -- "$out"; return 1; }
    # The form reads the option line below as a script first: its command
    # lines go to the file, and Return builds them and leaves (Ctrl-Q too),
    # since they are wanted on the prompt. The screen goes to the terminal,
    # messages to err.
    ZARVEL_WIDGET_OUT=$out command zarvel "${__zarvel_words[@]}" 2>"$err" <<<'-f %ZARVEL_WIDGET_OUT% -k 2 M -k+ 2 Q'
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
    bind -x "\"${ZARVEL_BIND-\\ez}\": __zarvel_widget"
fi
