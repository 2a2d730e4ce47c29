#!/bin/sh
# Checks the manual and the install of a built tree:
# - both manual pages lint clean;
# - every option letter of the command line and of option lines, every
#   command code and every message of the English message file is in them;
# - an install into a temporary prefix works: messages, manual, examples;
# - the Debian package holds the layout and its program runs, and lintian
#   finds no error in it.
# Usage: sh tests/docs/check.sh <build directory>
set -e
cd "$(dirname "$0")/../.."
build=${1:?usage: check.sh <build directory>}

missing=""
command -v groff >/dev/null 2>&1 || missing="$missing groff"
command -v man >/dev/null 2>&1 || missing="$missing man-db"
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing="$missing dpkg-dev"
command -v script >/dev/null 2>&1 || missing="$missing bsdutils"
command -v lintian >/dev/null 2>&1 || missing="$missing lintian"
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ]; then as_root=""; else as_root="sudo"; fi
    $as_root apt-get update
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi

failures=0
fail() {
    echo "docs check: $*" >&2
    failures=$((failures + 1))
}

# ---------------------------------------------------------------- lint
for page in doc/zarvel.1 doc/zarvel.5; do
    warnings=$(groff -man -ww -z "$page" 2>&1) || fail "$page: groff failed"
    [ -z "$warnings" ] || fail "$page: $warnings"
    # A request the page runs into its text shows as written.
    shown=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null | grep -n -E '(^|[[:space:]])\.(B|I|BR|RB|IR|RI|BI|IB|TP|TQ|PP|RS|RE|nf|fi)([[:space:]]|[a-z/]|$)') &&
        fail "$page shows requests as text: $shown"
done

# The manual's example of a form on the standard input works as printed in
# bash and in dash (the program only checks the form it is given there).
example=$(groff -man -Tascii -P-cbou doc/zarvel.1 2>/dev/null | sed -n 's/^ *\(printf .*\) | zarvel -$/\1/p')
[ -n "$example" ] || fail "zarvel.1 has no example with printf"
for shell in bash dash; do
    command -v "$shell" >/dev/null 2>&1 || continue
    out=$($shell -c "$example | '$build/zarvel' -D -" 2>&1) && status=0 || status=$?
    case "$status:$out" in
    "1:zarvel debug: Near Heep memory can be used"*) ;;
    *) fail "the printf example of zarvel.1 in $shell: $out" ;;
    esac
done

# The tag lines of a page's items (the line after each .TP).
tags() { awk 'prev == ".TP" || prev ~ /^\.TP / { print } { prev = $0 }' "$1"; }
# Whether a page has an item whose tag names the option letter $2 (written
# \-x, not part of a word such as Ctrl\-Q).
has_option_item() {
    tags "$1" | grep -q -E -- "(^|[^A-Za-z0-9]|\\\\fP)\\\\-$2([^A-Za-z]|\$)"
}

# ------------------------------------------- options of the command line
letters=$(sed -n 's/.*OPTION_STRING = "\([^"]*\)".*/\1/p' driver/command_line.h driver/command_line.cpp | tr -d ':')
[ -n "$letters" ] || fail "no option string found in driver/command_line.*"
for l in $(echo "$letters" | sed 's/./& /g'); do
    has_option_item doc/zarvel.1 "$l" || fail "zarvel.1 has no item for option -$l"
done
for word in help version init completion new; do
    tags doc/zarvel.1 | grep -q -- "\\\\-\\\\-$word" || fail "zarvel.1 has no item for --$word"
done
tags doc/zarvel.1 | grep -q -- '\\-\\-from\\-help' || fail "zarvel.1 has no item for --from-help"

# ------------------------------------------------- letters of option lines
letters=$(grep -o "case '.':" script/option_lines.cpp | cut -c7 | sort -u)
[ -n "$letters" ] || fail "no option letters found in script/option_lines.cpp"
for l in $letters; do
    has_option_item doc/zarvel.5 "$l" || fail "zarvel.5 has no item for the option line letter -$l"
done

# ---------------------------------------------------------- command codes
codes=$(grep -o 'CMD_[A-Z_]* = [0-9][0-9]*' model/key_maps.h | grep -v CMD_SLOTS | sed 's/ = /=/')
[ -n "$codes" ] || fail "no command codes found in model/key_maps.h"
for c in $codes; do
    name=${c%=*}
    number=${c#*=}
    tags doc/zarvel.5 | grep -q "^\\\\fB$number $name\\\\fP" || fail "zarvel.5 has no item for code $number $name"
done

# ---------------------------------------------------------- error messages
numbers() { LC_ALL=C grep -av '^#' "$1" | cut -d: -f1; }
[ "$(numbers errors/zarvel.hlp)" = "$(numbers errors/zarvel.en.hlp)" ] ||
    fail "zarvel.hlp and zarvel.en.hlp do not hold the same numbers"
LC_ALL=C grep -q '[^ -~]' errors/zarvel.en.hlp && fail "zarvel.en.hlp is not plain ASCII"
grep -v '^#' errors/zarvel.en.hlp | while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    grep -A1 -x "\\.B $number" doc/zarvel.5 | grep -q -x -F -- "$text" ||
        echo "zarvel.5 lacks error $number: $text"
done > "${TMPDIR:-/tmp}/zarvel-docs-errors.$$"
if [ -s "${TMPDIR:-/tmp}/zarvel-docs-errors.$$" ]; then fail "$(cat "${TMPDIR:-/tmp}/zarvel-docs-errors.$$")"; fi
rm -f "${TMPDIR:-/tmp}/zarvel-docs-errors.$$"

# ---------------------------------------------------------------- install
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# As after the README's demo build, which builds the program alone: what
# the install and the package take beside it is made with it.
rm -rf "$build/compressed"
ninja -C "$build" zarvel >/dev/null || fail "building the program alone failed"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || fail "install after building the program alone failed"
for f in bin/zarvel share/zarvel/zarvel.hlp share/zarvel/zarvel.en.hlp \
         share/man/man1/zarvel.1.gz share/man/man5/zarvel.5.gz share/zarvel/examples/cp.zvl \
         share/doc/zarvel/copyright share/doc/zarvel/changelog.Debian.gz \
         share/bash-completion/completions/zarvel share/zsh/vendor-completions/_zarvel \
         share/fish/vendor_completions.d/zarvel.fish; do
    [ -f "$tmp/prefix/$f" ] || fail "install lacks $f"
done
[ ! -e "$tmp/prefix/bin/zarvel.hlp" ] || fail "install puts a message file into bin"
[ ! -e "$tmp/prefix/lib/zarvel" ] || fail "install into another prefix than /usr fills lib/zarvel"

# An error prints its message, not its number, from any directory.
report=$(cd "$tmp" && LC_ALL=C "$tmp/prefix/bin/zarvel" -t x form 2>&1) || true
[ "$report" = "Error <command line> 0: option t without a number" ] ||
    fail "installed program reports: $report"

page=$(MANPATH="$tmp/prefix/share/man" man -w zarvel 2>&1) || true
[ "$page" = "$tmp/prefix/share/man/man1/zarvel.1.gz" ] || fail "man -w zarvel gives: $page"
page=$(MANPATH="$tmp/prefix/share/man" man -w 5 zarvel 2>&1) || true
[ "$page" = "$tmp/prefix/share/man/man5/zarvel.5.gz" ] || fail "man -w 5 zarvel gives: $page"
# The installed pages are the manual's own, compressed without a name or a
# time stamp.
for n in 1 5; do
    gzip -dc "$tmp/prefix/share/man/man$n/zarvel.$n.gz" | cmp -s - "doc/zarvel.$n" ||
        fail "share/man/man$n/zarvel.$n.gz is not doc/zarvel.$n"
    gzip -lv "$tmp/prefix/share/man/man$n/zarvel.$n.gz" >/dev/null 2>&1 || fail "zarvel.$n.gz is no gzip file"
done

# Runs a program under a pseudo-terminal; prints what it wrote.
on_tty() { script -qec "$*" /dev/null; }

out=$(cd "$tmp" && HOME="$tmp" ZARVELPATH="$tmp/prefix/share/zarvel/examples" \
      on_tty "'$tmp/prefix/bin/zarvel' -D cp a.txt" 2>&1) && status=0 || status=$?
[ "$status" = 1 ] || fail "installed example: status $status"
case "$out" in *"zarvel debug: Near Heep memory can be used"*) ;; *) fail "installed example: $out" ;; esac
case "$out" in *Error*) fail "installed example: $out" ;; esac

# Under /usr the examples are also on the default search path.
DESTDIR="$tmp/destdir" cmake --install "$build" --prefix /usr >/dev/null
for f in cp find grep tar ssh rsync-ja; do
    [ -f "$tmp/destdir/usr/lib/zarvel/$f.zvl" ] || fail "install under /usr lacks lib/zarvel/$f.zvl"
done

# ---------------------------------------------------------- Debian package
(cd "$build" && cpack -G DEB >"$tmp/cpack.log" 2>&1) || fail "cpack -G DEB failed: $(cat "$tmp/cpack.log")"
deb=$(ls "$build"/zarvel_1.3.*_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    fail "no zarvel_1.3.x package built"
else
    list=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
    for f in ./usr/bin/zarvel ./usr/share/zarvel/zarvel.hlp ./usr/share/zarvel/zarvel.en.hlp \
             ./usr/share/man/man1/zarvel.1.gz ./usr/share/man/man5/zarvel.5.gz \
             ./usr/share/doc/zarvel/copyright ./usr/share/doc/zarvel/changelog.Debian.gz \
             ./usr/share/zarvel/examples/cp.zvl ./usr/lib/zarvel/cp.zvl \
             ./usr/share/bash-completion/completions/zarvel ./usr/share/zsh/vendor-completions/_zarvel \
             ./usr/share/fish/vendor_completions.d/zarvel.fish; do
        echo "$list" | grep -q -x -F -- "$f" || fail "package lacks $f"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    case "$depends" in *libc6*) ;; *) fail "package depends on: $depends" ;; esac
    # zlib is loaded only when a compressed manual page is read: the package
    # names it, and the program does not load it at start.
    case "$depends" in *zlib1g*) ;; *) fail "package depends on: $depends (no zlib1g)" ;; esac
    dpkg-deb -f "$deb" Version | grep -q '^1\.3\.' || fail "package version: $(dpkg-deb -f "$deb" Version)"
    dpkg-deb -x "$deb" "$tmp/deb"
    # The packaged completion offers the packaged forms for "zarvel c".
    words=$(cd "$tmp" && ZARVELPATH="$tmp/deb/usr/lib/zarvel" bash -c \
        '. "$1"; COMP_WORDS=(zarvel c); COMP_CWORD=1; _zarvel; printf "%s\n" "${COMPREPLY[@]}"' \
        sh "$tmp/deb/usr/share/bash-completion/completions/zarvel")
    echo "$words" | grep -q -x cp || fail "packaged bash completion of 'zarvel c' gives: $words"
    if command -v fish >/dev/null 2>&1; then
        words=$(cd "$tmp" && HOME="$tmp" ZARVELPATH="$tmp/deb/usr/lib/zarvel" fish --no-config -c \
            "source '$tmp/deb/usr/share/fish/vendor_completions.d/zarvel.fish'; complete -C 'zarvel c'")
        echo "$words" | grep -q '^cp' || fail "packaged fish completion of 'zarvel c' gives: $words"
    fi
    report=$(cd "$tmp" && LC_ALL=C "$tmp/deb/usr/bin/zarvel" -t x form 2>&1) || true
    [ "$report" = "Error <command line> 0: option t without a number" ] ||
        fail "packaged program reports: $report"
    out=$(cd "$tmp" && HOME="$tmp" ZARVELPATH="$tmp/deb/usr/lib/zarvel" \
          on_tty "'$tmp/deb/usr/bin/zarvel' -D ssh" 2>&1) && status=0 || status=$?
    [ "$status" = 1 ] || fail "packaged example: status $status: $out"
    # Debian's own checker: any error fails (warnings are printed).
    if ! lintian --fail-on error "$deb" >"$tmp/lintian.log" 2>&1; then
        fail "lintian finds errors: $(grep -v 'running with root privileges' "$tmp/lintian.log")"
    fi
    grep '^[EW]: ' "$tmp/lintian.log" || true
fi

if [ "$failures" -gt 0 ]; then
    echo "docs check: $failures failure(s)" >&2
    exit 1
fi
echo "docs check: manual, install and package fine"
