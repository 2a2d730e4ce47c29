#!/bin/sh
# Builds Zarvel twice, plainly and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test of both builds through
# ctest. Installs the build tools first when they are missing. Fails when
# any step or any test fails.
set -e
cd "$(dirname "$0")"

missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v ninja >/dev/null 2>&1 || missing="$missing ninja-build"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
command -v tmux >/dev/null 2>&1 || missing="$missing tmux"
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ]; then as_root=""; else as_root="sudo"; fi
    $as_root apt-get update
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
build_and_test() {
    dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    ninja -C "$dir"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}
build_and_test build-test
build_and_test build-test-sanitize -DZARVEL_SANITIZE=ON
