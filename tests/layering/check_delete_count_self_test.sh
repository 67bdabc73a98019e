#!/bin/sh
# check_delete_count_self_test.sh: runs check_delete_count.sh on small trees it writes and
# checks its exit status and the lines it prints.
set -u

here=$(cd "$(dirname "$0")" && pwd)
failures=0

# expect STATUS CEILING TREE [LINE...]: the check of the folder TREE against the ceiling
# number exits STATUS and prints each LINE.
expect() {
    status=$1 ceiling=$2 tree=$3
    shift 3
    list=$(mktemp)
    printf '# a ceiling\n%s\n' "$ceiling" > "$list"
    output=$("$here/check_delete_count.sh" -c "$list" "$tree" 2>&1)
    actual=$?
    rm -f "$list"
    if [ "$actual" -ne "$status" ]; then
        echo "FAIL $tree at $ceiling: exit status $actual, expected $status"
        echo "$output"
        failures=$((failures + 1))
    fi
    for line in "$@"; do
        if ! printf '%s\n' "$output" | grep -qxF "$line"; then
            echo "FAIL $tree at $ceiling: missing line: $line"
            echo "$output"
            failures=$((failures + 1))
        fi
    done
}

# Two deletes count; platform/, tests, their shared files, fuzz targets, benchmarks, tests/,
# comments, strings, deleted functions and names that start with delete do not.
tree=$(mktemp -d)
mkdir -p "$tree/core" "$tree/platform/ui" "$tree/bench" "$tree/tests/layering"
printf '%s\n' 'void drop(View *view) { delete view; }' \
    'Counts(const Counts &) = delete;' \
    'deleteAll(); // delete view;' \
    'message("cannot delete x");' \
    'void clear() { delete[] values_; deleteObjects(); }' > "$tree/core/objects.cpp"
for file in platform/ui/window.cpp core/objects_test.cpp core/objects_test_support.h \
    core/reader_fuzz.cpp bench/objects_bench.cpp tests/layering/fixture.cpp; do
    printf 'void drop(View *view) { delete view; }\n' > "$tree/$file"
done
expect 0 2 "$tree" 'check_delete_count: 2 raw delete expressions outside platform/, ceiling 2'
# Above the ceiling: every place, and the way out.
expect 1 1 "$tree" \
    'check_delete_count: core/objects.cpp:1: delete' \
    'check_delete_count: core/objects.cpp:5: delete' \
    'check_delete_count: more than the ceiling: hand the object over in a std::unique_ptr'
# Below it: the ceiling is lowered.
expect 1 3 "$tree" 'check_delete_count: fewer than the ceiling: lower it to 2 in the ceiling file'
rm -rf "$tree"
# Without a ceiling the check cannot run.
empty=$(mktemp -d)
expect 2 '' "$empty"
rmdir "$empty"

[ "$failures" -eq 0 ] || exit 1
echo "check_delete_count self-test passed"
