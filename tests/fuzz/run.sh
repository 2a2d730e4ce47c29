#!/bin/sh
# Builds the libFuzzer targets (tests/fuzz/*_fuzzer.cpp) with clang in
# build-fuzz and runs each for a bounded time over its seed corpus in
# tests/fuzz/corpus/<target>/. Fails on any crash, leak, sanitizer report or
# time-out. Installs clang and its runtime first when they are missing.
#
# One target, for hours (new inputs go to the scratch directory, the seed
# corpus stays as it is; a fault leaves crash-*, leak-* or timeout-* in the
# current directory):
#     sh tests/fuzz/run.sh                  # builds build-fuzz once
#     mkdir -p /tmp/keys && build-fuzz/keys_fuzzer -max_total_time=14400 \
#         -timeout=10 -rss_limit_mb=2048 -jobs=4 -workers=4 \
#         /tmp/keys tests/fuzz/corpus/keys_fuzzer
# Environment: FUZZ_SECONDS (default 20) per target, FUZZ_TARGETS (default
# every target built) to run only some.
set -e
cd "$(dirname "$0")/../.."

if ! command -v clang++-14 >/dev/null 2>&1 ||
   ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then as_root=""; else as_root="sudo"; fi
    $as_root apt-get update
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y clang-14 libclang-rt-14-dev
fi

echo "== build-fuzz"
mkdir -p build-fuzz
if ! cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DZARVEL_FUZZ=ON \
        -DZARVEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >build-fuzz/cmake.log 2>&1 ||
   ! ninja -C build-fuzz >build-fuzz/ninja.log 2>&1; then
    cat build-fuzz/cmake.log
    grep -v '^\[[0-9]*/[0-9]*\] ' build-fuzz/ninja.log 2>/dev/null || true
    echo "fuzz: building failed"
    exit 1
fi

seconds=${FUZZ_SECONDS:-20}
targets=${FUZZ_TARGETS:-$(cd build-fuzz && ls *_fuzzer)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=""
for target in $targets; do
    mkdir -p "$work/$target" "$work/$target.artifacts"
    seeds=""
    [ -d tests/fuzz/corpus/$target ] && seeds=tests/fuzz/corpus/$target
    # The scratch corpus first: new inputs go there, the seeds stay as they are.
    if ! build-fuzz/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$work/$target.artifacts/" \
            "$work/$target" $seeds >"$work/$target.log" 2>&1; then
        tail -60 "$work/$target.log"
        for a in "$work/$target.artifacts"/*; do
            [ -f "$a" ] && echo "fuzz: $target: input that failed (base64):" && base64 "$a" | head -20
        done
        failed="$failed $target"
    else
        runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/$target.log")
        echo "fuzz: $target clean, $runs inputs in ${seconds}s"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed"
    exit 1
fi
