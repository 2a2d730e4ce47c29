# Zarvel at the fish prompt: zarvel --init fish | source in
# ~/.config/fish/config.fish. The key (Alt-Z, or the bind key in
# ZARVEL_BIND; an empty ZARVEL_BIND binds nothing) turns the line being
# typed into a form: its first word names the form, the others are the
# form's arguments. The lines the form builds replace the line, unrun; ESC
# leaves it as it was.
# Another key by hand: bind \cg __zarvel_widget

function __zarvel_widget --description 'Turn the command line into a Zarvel form'
    set -l words (commandline -o)
    if test (count $words) -eq 0
        return 0
    end
    set -l out (mktemp); or return 1
    set -l err (mktemp); or begin
        rm -f -- $out
        return 1
    end
    # The form reads the option line below as a script first: its command
    # lines go to the file, and Return builds them and leaves (Ctrl-Q too),
    # since they are wanted on the prompt. The screen goes to the terminal,
    # messages to err.
    set -lx ZARVEL_WIDGET_OUT $out
    echo '-f %ZARVEL_WIDGET_OUT% -k 2 M -k+ 2 Q' | command zarvel $words 2>$err
    set -l zstatus $status
    # The form turns the terminal's bracketed paste off as it leaves, and
    # fish turns it on only for the next prompt: on again for this one.
    if functions -q __fish_enable_bracketed_paste
        __fish_enable_bracketed_paste
    end
    if test $zstatus -eq 0 -a -s $out
        commandline -r -- (string collect <$out)
        commandline -C (string length -- (commandline | string collect))
    end
    if test -s $err
        echo
        cat -- $err
    end
    rm -f -- $out $err
    commandline -f repaint
end

if not set -q ZARVEL_BIND
    bind \ez __zarvel_widget
else if test -n "$ZARVEL_BIND"
    bind $ZARVEL_BIND __zarvel_widget
end
