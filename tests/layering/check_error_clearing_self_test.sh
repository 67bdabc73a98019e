#!/bin/sh
# check_error_clearing_self_test.sh: runs check_error_clearing.sh on the small trees in
# fixtures/clearing/ and checks its exit status and the lines it prints.
set -u

here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/fixtures/clearing"
failures=0

# expect STATUS ALLOWED TREE [LINE...]: the check of the folder TREE with the allow
# list fixtures/clearing/ALLOWED exits STATUS and prints each LINE.
expect() {
    status=$1 allowed=$2 tree=$3
    shift 3
    output=$("$here/check_error_clearing.sh" -a "$fixtures/$allowed" "$tree" 2>&1)
    actual=$?
    if [ "$actual" -ne "$status" ]; then
        echo "FAIL $tree with $allowed: exit status $actual, expected $status"
        echo "$output"
        failures=$((failures + 1))
    fi
    for line in "$@"; do
        if ! printf '%s\n' "$output" | grep -qxF "$line"; then
            echo "FAIL $tree with $allowed: missing line: $line"
            echo "$output"
            failures=$((failures + 1))
        fi
    done
}

# The command level, the error state, tests, test headers, testing/ folders,
# benchmarks, comments and longer names pass.
expect 0 allow_none.txt "$fixtures/kept"
# A raw call below the command level fails with its place, however it is written.
expect 1 allow_none.txt "$fixtures/raw" \
    'check_error_clearing: equation/engine.cpp:4: clearError() below the command level (drop with dropRecoverableError())' \
    'check_error_clearing: expr/symbolic/simplify.cpp:3: clearError() below the command level (drop with dropRecoverableError())'
# Listed files pass; a listed file without a raw call fails (the list only shrinks).
expect 0 allow_raw.txt "$fixtures/raw"
expect 1 allow_stale.txt "$fixtures/kept" \
    'check_error_clearing: allowed file has no clearError() left: equation/engine.cpp'
# A tree without sources (a wrong root) fails.
empty=$(mktemp -d)
expect 1 allow_none.txt "$empty" 'check_error_clearing: no source files'
rmdir "$empty"

[ "$failures" -eq 0 ] || exit 1
echo "check_error_clearing self-test passed"
