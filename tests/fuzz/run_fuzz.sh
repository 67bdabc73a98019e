#!/bin/sh
# run_fuzz.sh: runs every fuzz target for a bounded time, built with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#
# The targets are one program, zolvin_fuzz (tests/fuzz/CMakeLists.txt); the
# environment variable ZOLVIN_FUZZ_TARGET=NAME_fuzz chooses the target a run
# fuzzes, so a failing input is read again with
#   ZOLVIN_FUZZ_TARGET=NAME_fuzz BUILD/tests/fuzz/zolvin_fuzz INPUT
#
#   tests/fuzz/run_fuzz.sh [TARGET...]
#
# FUZZ_BUDGET    seconds of fuzzing for the whole run, shared evenly among the
#                targets (default 270: ten targets get 27 seconds each)
# FUZZ_WALL      at most this many seconds from the first target's start to the
#                last one's end (default: no bound): with fewer processors than
#                targets each target gets less, so that the stage keeps its time
# FUZZ_SECONDS   seconds per target, in place of the budget's share
# FUZZ_JOBS      build jobs and targets run at a time (default: the number
#                of processors)
# FUZZ_BUILD     a build folder configured with ZOLVIN_FUZZ=ON to build the
#                program in (`make test` passes its checking build); without
#                it the script configures build/fuzz itself
#
# Each target NAME_fuzz (from a NAME_fuzz.cpp anywhere in the tree) starts from
# the seeds checked in beside its source under fuzz_corpus/NAME_fuzz/; what it
# learns goes to BUILD/corpus/NAME_fuzz, and a crashing input to
# BUILD/artifacts/NAME_fuzz/. The exit status is non-zero when a target fails
# (a crash, a sanitizer report, a leak or a time-out); the failures are
# summed up at the end, with the report and the failing input in hex, so that
# the last lines of a run say what failed.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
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

# Each target's share: the budget over the targets, bounded by the wall time over the
# rounds in which the targets run, as many at a time as there are jobs; 5 seconds at least.
count=$(echo $targets | wc -w)
if [ -n "${FUZZ_SECONDS:-}" ]; then
    seconds=$FUZZ_SECONDS
else
    seconds=$(( ${FUZZ_BUDGET:-270} / count ))
    if [ -n "${FUZZ_WALL:-}" ]; then
        rounds=$(( (count + jobs - 1) / jobs ))
        [ $(( FUZZ_WALL / rounds )) -ge "$seconds" ] || seconds=$(( FUZZ_WALL / rounds ))
    fi
    [ "$seconds" -ge 5 ] || seconds=5
fi

if [ -n "${FUZZ_BUILD:-}" ]; then
    build=$(cd "$FUZZ_BUILD" && pwd)
    if ! grep -qs '^ZOLVIN_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
        echo "run_fuzz.sh: $FUZZ_BUILD is not configured with ZOLVIN_FUZZ=ON" >&2
        exit 1
    fi
else
    build="$root/build/fuzz"
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLVIN_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target zolvin_fuzz
program="$build/tests/fuzz/zolvin_fuzz"

# One target's run: its seeds, learned corpus and artifacts; the status is
# left in BUILD/artifacts/NAME.status so that runs side by side report alike.
run_target() {
    target=$1
    source=$(find "$root" -path "$root/build*" -prune -o -name "$target.cpp" -print | head -n 1)
    seeds="$(dirname "$source")/fuzz_corpus/$target"
    [ -d "$seeds" ] || seeds=""
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target/"
    log="$build/artifacts/$target.log"
    mkdir -p "$corpus" "$artifacts"
    # The learned corpus comes first: libFuzzer adds new inputs to the first folder only.
    # shellcheck disable=SC2086  # no seed folder is no word
    if ASAN_OPTIONS=detect_leaks=1 ZOLVIN_FUZZ_TARGET="$target" "$program" -max_total_time="$seconds" -timeout=25 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus" $seeds >"$log" 2>&1; then
        echo clean >"$build/artifacts/$target.status"
    else
        echo failed >"$build/artifacts/$target.status"
    fi
}

# The targets run side by side, as many at a time as there are build jobs:
# each is one process, and the whole run takes its share of the time.
echo "== fuzzing: $count targets, $seconds s each, $jobs at a time"
running=0
for target in $targets; do
    rm -f "$build/artifacts/$target.status"
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=""
for target in $targets; do
    log="$build/artifacts/$target.log"
    if [ "$(cat "$build/artifacts/$target.status" 2>/dev/null)" = clean ]; then
        tail -n 8 "$log"
        echo "== $target: clean"
    else
        failed="$failed $target"
        echo "== $target: FAILED (inputs in $build/artifacts/$target/)" >&2
    fi
done

for target in $failed; do
    log="$build/artifacts/$target.log"
    echo "== $target FAILED; its report:" >&2
    grep -E -A 40 'ERROR: |runtime error|SUMMARY|Test unit written|deadly signal|timeout' "$log" |
        head -n 60 >&2 || tail -n 40 "$log" >&2
    for input in "$build/artifacts/$target"/*; do
        [ -f "$input" ] || continue
        echo "== failing input $(basename "$input") ($(wc -c <"$input") bytes), first 512 in hex:" >&2
        head -c 512 "$input" | od -An -tx1 >&2
        echo "== read it again: ZOLVIN_FUZZ_TARGET=$target $program $input" >&2
    done
done
[ -z "$failed" ]
