#!/usr/bin/env bash
# Peak memory of the program's smoke test (every page shown once) on catalogues of 100,000 and
# 300,000 articles, as /usr/bin/time -v reports it. Builds the release program and the catalogue
# builder first; every database lives in a temporary folder that is removed afterwards.
# Usage: bench/smoke_memory.sh [ARTICLES...]   (default: 100000 300000)
set -euo pipefail

cd "$(dirname "$0")/.."
BUILD=build/release
JOBS=${JOBS:-$(nproc)}
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(100000 300000)

if [ ! -x /usr/bin/time ]; then
    echo "/usr/bin/time is missing (Debian package 'time')." >&2
    exit 1
fi
cmake --preset release -DALMACENARIO_BUILD_BENCH=ON > /dev/null
cmake --build "$BUILD" -j "$JOBS" --target almacenario almacenario_build_catalogue > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for articles in "${SIZES[@]}"; do
    home="$work/$articles"
    mkdir -p "$home"
    run() { HOME="$home" LOCALAPPDATA="$home" QT_QPA_PLATFORM=offscreen "$@"; }
    # The first start creates the database the program will open.
    run "$BUILD/almacenario" --smoke-test > /dev/null
    database=$(find "$home" -name almacenario.db -print -quit)
    "$BUILD/bench/almacenario_build_catalogue" "$database" "$articles"
    run /usr/bin/time -v "$BUILD/almacenario" --smoke-test > /dev/null 2> "$work/time.txt"
    peak_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
    printf '%d articles: smoke-test peak RSS %d MB\n' "$articles" $((peak_kb / 1024))
done
