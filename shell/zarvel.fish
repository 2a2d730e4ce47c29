# fish completion of zarvel: options with their meanings, then the forms
# found along ZARVELPATH (or the default search path) and files, then files.

function __zarvel_forms --description 'Zarvel forms along the search path'
    set -l list /usr/lib/zarvel /usr/local/lib/zarvel
    if set -q ZARVELPATH
        set list (string split -n -- ' ' (string replace -ra '[\t,;:]' ' ' -- "$ZARVELPATH"))
    end
    for dir in $list
        for file in $dir/*.zvl
            test -f $file; and string replace -r '^.*/(.*)\.zvl$' '$1' -- $file
        end
    end
end

# Whether the word being completed is the script argument: only options
# (and their values) stand before it.
function __zarvel_at_script
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip 0
    for word in $words
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch $word
            case '--set' '--answers' '--record' '--timeout'
                set skip 1
            case '--batch' '--json' '--set=*' '--answers=*' '--record=*' '--timeout=*'
            case '--*' '-'
                return 1
            case '-*[cbptmrsu]'
                set skip 1
            case '-*'
            case '*'
                return 1
        end
    end
    test $skip -eq 0
end

complete -c zarvel -f
complete -c zarvel -n __zarvel_at_script -a '(__zarvel_forms)' -d form
complete -c zarvel -n __zarvel_at_script -F
complete -c zarvel -n 'not __zarvel_at_script' -F
complete -c zarvel -s c -x -d 'field mark'
complete -c zarvel -s b -x -d 'narrowing mark'
complete -c zarvel -s p -x -d 'parameter mark'
complete -c zarvel -s t -x -d 'tab width'
complete -c zarvel -s m -x -d 'history limit'
complete -c zarvel -s r -x -d 'first value of the run counter'
complete -c zarvel -s s -x -a '0\toff 1\tprefix 2\t"prefix ignoring case" 3\tsubstring 4\t"substring ignoring case"' -d 'history search'
complete -c zarvel -s u -x -a '+\tdrop -\tkeep' -d 'drop duplicates from the histories'
complete -c zarvel -s l -d 'keep the values from one run to the next'
complete -c zarvel -s h -d 'record no histories'
complete -c zarvel -s q -d 'quote the values inserted in the command lines for the shell'
complete -c zarvel -s P -d 'run the built commands instead of writing them'
complete -c zarvel -s Q -d 'write the screen text straight to the terminal'
complete -c zarvel -s M -d 'no low-memory stop and no input method control'
complete -c zarvel -s J -d 'no input method control'
complete -c zarvel -s E -d 'write the error report to standard output'
complete -c zarvel -s D -d 'print the debug report and end'
complete -c zarvel -s W -d 'with -P, keep the output on the screen until a key is pressed'
complete -c zarvel -s w -d 'show the command lines Return would build on the last row'
complete -c zarvel -l batch -d 'build the command lines once without a terminal and end'
complete -c zarvel -l set -x -d 'start a field with a value (FIELD=VALUE)'
complete -c zarvel -l answers -r -F -d 'start the fields with the values of a file'
complete -c zarvel -l record -r -F -d 'write the values of the last run to a file'
complete -c zarvel -l json -d 'write one JSON object instead of the command lines'
complete -c zarvel -l timeout -x -d 'leave the form after so many seconds without a key'
complete -c zarvel -l help -d 'print the options and end'
complete -c zarvel -l version -d 'print the version and end'
complete -c zarvel -l init -x -a 'bash zsh fish' -d 'print the key binding code of a shell'
complete -c zarvel -l completion -x -a 'bash zsh fish' -d 'print the completion code of a shell'
