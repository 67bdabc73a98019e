#!/bin/sh
# check_tolerance_literal_self_test.sh: runs check_tolerance_literal.sh on small trees it
# writes and checks its exit status and the lines it prints.
set -u

here=$(cd "$(dirname "$0")" && pwd)
failures=0

# expect STATUS TREE [LINE...]: the check of the folder TREE exits STATUS and
# prints each LINE.
expect() {
    status=$1 tree=$2
    shift 2
    output=$("$here/check_tolerance_literal.sh" "$tree" 2>&1)
    actual=$?
    if [ "$actual" -ne "$status" ]; then
        echo "FAIL $tree: exit status $actual, expected $status"
        echo "$output"
        failures=$((failures + 1))
    fi
    for line in "$@"; do
        if ! printf '%s\n' "$output" | grep -qxF "$line"; then
            echo "FAIL $tree: missing line: $line"
            echo "$output"
            failures=$((failures + 1))
        fi
    done
}

# The tolerance's own header, the name, comments, tests, fuzz targets, benchmarks,
# tests/ and other numbers that only look alike pass.
tree=$(mktemp -d)
mkdir -p "$tree/numeric/linalg" "$tree/equation" "$tree/bench" "$tree/tests/layering"
printf 'inline constexpr double choleskyTolerance = 1e-11;\n' > "$tree/numeric/linalg/linalg.h"
printf '%s\n' '// pivot ratio 1e-11, as the header says' \
    'int failed = moments.factorCholesky(1, choleskyTolerance);' \
    'double others[] = {1e-110, 21e-11, 1e-1, 0x1e-11, 1e-12, 1.5e-11};' \
    > "$tree/equation/engine.cpp"
printf 'EXPECT_NEAR(a, b, 1e-11);\n' > "$tree/equation/engine_test.cpp"
printf 'double d = 1e-11;\n' > "$tree/equation/reader_fuzz.cpp"
printf 'double d = 1e-11;\n' > "$tree/bench/bench_moments.cpp"
printf 'double d = 1e-11;\n' > "$tree/tests/layering/fixture.cpp"
expect 0 "$tree"
# The literal anywhere else fails with its place, in each spelling.
mkdir -p "$tree/var/coint" "$tree/stats"
printf '%s\n' '#pragma once' 'constexpr double tolerance = 1e-11;' > "$tree/var/coint/johansen.h"
printf '%s\n' 'if (!(d > 1e-11L * diagonal))' 'f(1.0e-11);' 'f(1E-011, x);' 'f(x,1e-11f);' \
    > "$tree/stats/granger.cpp"
expect 1 "$tree" \
    'check_tolerance_literal: var/coint/johansen.h:2: the pivot-ratio tolerance typed as a number (name choleskyTolerance)' \
    'check_tolerance_literal: stats/granger.cpp:1: the pivot-ratio tolerance typed as a number (name choleskyTolerance)' \
    'check_tolerance_literal: stats/granger.cpp:2: the pivot-ratio tolerance typed as a number (name choleskyTolerance)' \
    'check_tolerance_literal: stats/granger.cpp:3: the pivot-ratio tolerance typed as a number (name choleskyTolerance)' \
    'check_tolerance_literal: stats/granger.cpp:4: the pivot-ratio tolerance typed as a number (name choleskyTolerance)'
count=$("$here/check_tolerance_literal.sh" "$tree" 2>&1 | wc -l)
[ "$count" -eq 5 ] || { echo "FAIL: $count lines, expected 5"; failures=$((failures + 1)); }
rm -rf "$tree"
# A tree without sources (a wrong root) fails.
empty=$(mktemp -d)
expect 1 "$empty" 'check_tolerance_literal: no source files'
rmdir "$empty"

[ "$failures" -eq 0 ] || exit 1
echo "check_tolerance_literal self-test passed"
