#!/bin/sh
# reached_sources.sh BUILD: the library files that the fuzz targets run, one per line, sorted:
# each target of BUILD's zolvin_fuzz is run once over its corpus (BUILD/corpus/NAME, grown by
# tests/fuzz/run_fuzz.sh) and its checked-in seeds with -print_coverage=1, and every source file
# with a function it entered is listed. BUILD must be configured with ZOLVIN_FUZZ=ON and
# ZOLVIN_FUZZ_EVERY_FILE=ON (every file of the instrumented libraries instrumented), and fuzzed
# first so that the corpora hold more than the seeds. The list is cmake/fuzz_reached_sources.txt.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$#" -eq 1 ] || { echo "usage: reached_sources.sh BUILD" >&2; exit 2; }
build=$(cd "$1" && pwd)
grep -qs '^ZOLVIN_FUZZ_EVERY_FILE:BOOL=ON' "$build/CMakeCache.txt" ||
    { echo "reached_sources.sh: $1 is not configured with ZOLVIN_FUZZ_EVERY_FILE=ON" >&2; exit 1; }
program="$build/tests/fuzz/zolvin_fuzz"
report=$(mktemp)
trap 'rm -f "$report"' EXIT
for source in $(find "$root" -path "$root/build*" -prune -o -name '*_fuzz.cpp' -print); do
    target=$(basename "$source" .cpp)
    folders=""
    [ -d "$build/corpus/$target" ] && folders="$build/corpus/$target"
    [ -d "$(dirname "$source")/fuzz_corpus/$target" ] &&
        folders="$folders $(dirname "$source")/fuzz_corpus/$target"
    [ -n "$folders" ] || continue
    ASAN_OPTIONS=detect_leaks=0 ZOLVIN_FUZZ_TARGET="$target" "$program" -runs=0 \
        -print_coverage=1 $folders >> "$report" 2>&1 || true
done
sed -n "s|^COVERED_FUNC: .* $root/\([^:]*\.cpp\):[0-9]*\$|\1|p" "$report" |
    grep -v '^tests/' | sort -u
