#!/bin/sh
# Checks that the folders depend downwards only, in the order of the layer
# libraries: no file includes a header of a folder above its own, and no
# layer library needs a symbol that only a library above it defines.
# Usage: check.sh SOURCE_DIR BUILD_DIR
src=$1
build=$2
layers="platform terminal text errors model editing script manual view driver"
failures=0

rank() {
    i=0
    for l in $layers; do
        [ "$l" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}

for layer in $layers; do
    own=$(rank "$layer")
    for file in "$src/$layer"/*.cpp "$src/$layer"/*.h; do
        [ -f "$file" ] || continue
        for used in $(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$file" | sort -u); do
            r=$(rank "$used")
            if [ "$r" -gt "$own" ]; then
                echo "layers: ${file#$src/} includes $used/, a layer above $layer/"
                failures=$((failures + 1))
            fi
        done
    done
done

# Symbols defined by each library, then what each one needs from above.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for layer in $layers; do
    nm -g --defined-only "$build/libzarvel_$layer.a" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u >"$tmp/$layer.def"
    nm -g --undefined-only "$build/libzarvel_$layer.a" 2>/dev/null | awk '{ print $NF }' | sort -u >"$tmp/$layer.undef"
done
above=""
for layer in $(echo $layers | tr ' ' '\n' | sed -n '1!G;h;$p'); do
    if [ -n "$above" ]; then
        cat $above | sort -u >"$tmp/above"
        comm -12 "$tmp/$layer.undef" "$tmp/above" | comm -23 - "$tmp/$layer.def" | while read -r sym; do
            echo "layers: libzarvel_$layer.a needs $sym from a layer above"
        done >"$tmp/$layer.up"
        if [ -s "$tmp/$layer.up" ]; then
            cat "$tmp/$layer.up"
            failures=$((failures + 1))
        fi
    fi
    above="$above $tmp/$layer.def"
done

[ "$failures" -eq 0 ] || exit 1
echo "layers: $layers, each depending on those before it only"
