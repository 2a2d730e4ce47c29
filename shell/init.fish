# Zarvel at the fish prompt: zarvel --init fish | source in
# ~/.config/fish/config.fish. The key (Alt-Z, or the bind key in
# ZARVEL_BIND; an empty ZARVEL_BIND binds nothing) turns the line being
# typed into a form: zarvel reads the line as the shell does, finds the form
# of its command along ZARVELPATH (never in the current directory) and gives
# it the command's words as typed. The line it builds replaces the line,
# unrun, with what stood in front of the command (sudo, LANG=C) and after
# its words (a redirection, a pipe, ; and the rest) as it was; ESC leaves
# it as it was. The key is bound in the default and the insert modes.
# Another key by hand: bind \cg __zarvel_widget

function __zarvel_widget --description 'Turn the command line into a Zarvel form'
    set -l line (commandline | string collect)
    if not string match -qr '\S' -- "$line"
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
    echo '-f %ZARVEL_WIDGET_OUT% -k 2 M -k+ 2 Q' | command zarvel --shell fish --line "$line" 2>$err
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
    set -g __zarvel_key \ez
else
    set -g __zarvel_key $ZARVEL_BIND
end
if test -n "$__zarvel_key"
    bind -M default $__zarvel_key __zarvel_widget
    bind -M insert $__zarvel_key __zarvel_widget
end
set -e __zarvel_key
