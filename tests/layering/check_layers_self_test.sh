#!/bin/sh
# check_layers_self_test.sh: runs check_layers.sh on the small trees in fixtures/
# and checks its exit status and the lines it prints.
set -u

here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/fixtures"
failures=0

# expect STATUS ALLOWED TREE [LINE...]: the check of the folder TREE with the allow
# list fixtures/ALLOWED exits STATUS and prints each LINE.
expect() {
    status=$1 allowed=$2 tree=$3
    shift 3
    output=$("$here/check_layers.sh" -a "$fixtures/$allowed" "$tree" 2>&1)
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

# Includes of the own and lower layers, a test, a benchmark and a comment pass.
expect 0 empty_allow.txt "$fixtures/clean"
# An include of a higher layer fails with its place and both layers; the
# sub-folder stats/index lies beneath the rest of stats.
expect 1 empty_allow.txt "$fixtures/upward" \
    'check_layers: numeric/matrix/matrix.cpp:3: layer numeric includes "command/dispatcher.h" of higher layer command' \
    'check_layers: stats/index/index.cpp:2: layer stats/index includes "stats/category.h" of higher layer stats'
# Listed exceptions pass; an exception that matches no include fails.
expect 0 allow_upward.txt "$fixtures/upward"
expect 1 allow_stale.txt "$fixtures/clean" \
    'check_layers: allowed include not found: numeric/misc/sort.cpp command/dispatcher.h'
# A source folder that is no layer fails rather than going unchecked.
expect 1 empty_allow.txt "$fixtures/stray" \
    'check_layers: extras/helper.h: not in any layer folder'
# A tree without sources (a wrong root) fails.
empty=$(mktemp -d)
expect 1 empty_allow.txt "$empty" 'check_layers: no source files under the layer folders'
rmdir "$empty"

[ "$failures" -eq 0 ] || exit 1
echo "check_layers self-test passed"
