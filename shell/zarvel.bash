# bash completion of zarvel: options, then the forms found along ZARVELPATH
# (or the default search path) and files, then files.

# The form names: *.zvl of each directory of the search path, without it.
_zarvel_forms() {
    local list=${ZARVELPATH-/usr/lib/zarvel;/usr/local/lib/zarvel} dir file
    local IFS=$' \t,;:'
    for dir in $list; do
        for file in "$dir"/*.zvl; do
            [[ -f $file ]] || continue
            file=${file##*/}
            printf '%s\n' "${file%.zvl}"
        done
    done
}

_zarvel() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local options='-c -b -p -t -m -r -s -u -l -h -q -P -Q -M -J -E -D -W -w --batch --set --answers --record --json --timeout --help --version --init --completion'
    COMPREPLY=()
    case $prev in
    --init | --completion)
        ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W 'bash zsh fish' -- "$cur"))
        return 0
        ;;
    --answers | --record)
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
        return 0
        ;;
    --set | --timeout)
        return 0
        ;;
    esac
    # Where the script argument stands: after the options and their values.
    local i=1 word
    while ((i < COMP_CWORD)); do
        word=${COMP_WORDS[i]}
        case $word in
        --) ((i++)); break ;;
        --set | --answers | --record | --timeout) ((i += 2)); continue ;;
        --batch | --json | --set=* | --answers=* | --record=* | --timeout=*) ((i++)); continue ;;
        --* | -) break ;;
        -*[cbptmrsu]) ((i += 2)); continue ;;
        -*) ((i++)); continue ;;
        *) break ;;
        esac
    done
    if ((i > COMP_CWORD)); then
        return 0  # the value of an option
    fi
    if ((i == COMP_CWORD)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
            return 0
        fi
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(_zarvel_forms)" -- "$cur") $(compgen -f -- "$cur"))
        return 0
    fi
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _zarvel zarvel
