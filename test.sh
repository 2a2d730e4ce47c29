#!/bin/sh
# Builds Zarvel three times, as packagers do (Release, GCC), with clang, and
# with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors,
# and runs every test of each build through ctest. Installs the build tools
# first when they are missing. Prints each build's summary, and the output
# of whatever failed. Fails when any step or any test fails.
set -e
cd "$(dirname "$0")"

missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v ninja >/dev/null 2>&1 || missing="$missing ninja-build"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
# The program is linked with lld, which lays out the code a form uses together.
command -v ld.lld >/dev/null 2>&1 || missing="$missing lld"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
# Compressed manual pages are read with zlib.
[ -f /usr/include/zlib.h ] || missing="$missing zlib1g-dev"
# The JSON library that writes --json (and reads it back in the tests).
[ -f /usr/include/nlohmann/json.hpp ] || missing="$missing nlohmann-json3-dev"
command -v tmux >/dev/null 2>&1 || missing="$missing tmux"
# The shells whose prompt key and completion the tests drive, and whose
# reading of the quoted values they check.
command -v dash >/dev/null 2>&1 || missing="$missing dash"
command -v zsh >/dev/null 2>&1 || missing="$missing zsh"
command -v fish >/dev/null 2>&1 || missing="$missing fish"
# The count of writes a key makes is read from the system calls.
command -v strace >/dev/null 2>&1 || missing="$missing strace"
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ]; then as_root=""; else as_root="sudo"; fi
    $as_root apt-get update -qq
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
fi

jobs=$(nproc 2>/dev/null || echo 2)

# build_and_test DIR [CMAKE ARGS...]: configures, builds and tests quietly;
# the logs stay in DIR/*.log, and the one of a failed step is shown.
build_and_test() {
    dir=$1
    shift
    echo "== $dir"
    mkdir -p "$dir"
    if ! cmake -S . -B "$dir" -G Ninja -DZARVEL_WERROR=ON "$@" >"$dir/cmake.log" 2>&1; then
        cat "$dir/cmake.log"
        echo "configuring failed"
        return 1
    fi
    if ! ninja -C "$dir" >"$dir/ninja.log" 2>&1; then
        grep -v '^\[[0-9]*/[0-9]*\] ' "$dir/ninja.log"
        echo "building failed"
        return 1
    fi
    if ! (cd "$dir" && ctest -j "$jobs" >ctest.log 2>&1); then
        (cd "$dir" && ctest --rerun-failed --output-on-failure) || true
        sed -n '/tests passed/,$p' "$dir/ctest.log"
        return 1
    fi
    grep 'tests passed' "$dir/ctest.log"
}

build_and_test build-test -DCMAKE_BUILD_TYPE=Release
build_and_test build-test-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
build_and_test build-test-sanitize -DZARVEL_SANITIZE=ON
sh tests/docs/check.sh build-test
sh tests/fuzz/run.sh
