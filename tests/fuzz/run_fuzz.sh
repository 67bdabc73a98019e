#!/bin/sh
# run_fuzz.sh: builds the fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs every fuzz target for a bounded time.
#
#   tests/fuzz/run_fuzz.sh [TARGET...]
#
# FUZZ_SECONDS   seconds per target (default 60)
# FUZZ_JOBS      build jobs (default: the number of processors)
#
# Each target NAME_fuzz (from a NAME_fuzz.cpp anywhere in the tree) starts from
# the seeds checked in beside its source under fuzz_corpus/NAME_fuzz/; what it
# learns goes to build/fuzz/corpus/NAME_fuzz, and a crashing input to
# build/fuzz/artifacts/NAME_fuzz/. The exit status is non-zero when a target
# fails (a crash, a sanitizer report, a leak or a time-out).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-$(nproc)}"

# The fuzz targets: the names given, else every *_fuzz.cpp outside build folders.
if [ "$#" -gt 0 ]; then
    targets="$*"
else
    targets=$(find "$root" -path "$root/build*" -prune -o -name '*_fuzz.cpp' -print |
              sed 's|.*/||; s|\.cpp$||' | sort)
fi
if [ -z "$targets" ]; then
    echo "run_fuzz.sh: no fuzz targets" >&2
    exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLVIN_FUZZ=ON >/dev/null
# shellcheck disable=SC2086  # one word per target
cmake --build "$build" -j "$jobs" --target $targets

status=0
for target in $targets; do
    program=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
    source=$(find "$root" -path "$root/build*" -prune -o -name "$target.cpp" -print | head -n 1)
    seeds="$(dirname "$source")/fuzz_corpus/$target"
    [ -d "$seeds" ] || seeds=""
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    echo "== $target: $seconds s"
    # The learned corpus comes first: libFuzzer adds new inputs to the first folder only.
    if ASAN_OPTIONS=detect_leaks=1 "$program" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus" $seeds; then
        echo "== $target: clean"
    else
        echo "== $target: FAILED (inputs in $artifacts)" >&2
        status=1
    fi
done
exit $status
