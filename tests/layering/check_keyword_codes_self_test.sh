#!/bin/sh
# check_keyword_codes_self_test.sh: runs check_keyword_codes.sh on small trees it writes and
# checks its exit status and the lines it prints.
set -u

here=$(cd "$(dirname "$0")" && pwd)
failures=0

# expect STATUS TREE [LINE...]: the check of the folder TREE exits STATUS and prints each LINE.
expect() {
    status=$1 tree=$2
    shift 2
    output=$("$here/check_keyword_codes.sh" "$tree" 2>&1)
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

# Named codes, the end marker, numbers outside keyword tables, comments, tests, their shared
# files, benchmarks and tests/ pass.
tree=$(mktemp -d)
mkdir -p "$tree/series" "$tree/var" "$tree/bench" "$tree/tests/layering"
printf '%s\n' 'const KeywordEntry seriesKeywords[] = {' \
    '    {"LINE", seriesLine, seriesLine}, {"BAR", seriesBar},' \
    '    {nullptr, -1},' '};' \
    'struct Place { const char *name; int code; } places[] = {{"L", 3}, {"R", 4}};' \
    'constexpr KeywordEntry others[] = {{"SPIKE", seriesSpike}}; // {"X", 3}' \
    > "$tree/series/series_views.cpp"
printf 'const KeywordEntry table[] = {{"LAGLEN", 15}, {nullptr, -1}};\n' > "$tree/var/var_test.cpp"
printf 'const KeywordEntry table[] = {{"LAGLEN", 15}};\n' > "$tree/var/var_test_support_internal.h"
printf 'const KeywordEntry table[] = {{"LAGLEN", 15}};\n' > "$tree/bench/var_bench.cpp"
printf 'const KeywordEntry table[] = {{"LAGLEN", 15}};\n' > "$tree/tests/layering/fixture.cpp"
expect 0 "$tree"
# An integer code fails with its place, in each spelling and table form.
printf '%s\n' 'namespace {' 'const KeywordEntry keywordTable[] = {' \
    '    {"STATS", varViewOutput, varViewOutput},' '    {"LAGLEN", 15, 15},' \
    '    {"ARROOTS", -1}, {"TYPE", 0x1F},' '};' '}' \
    'static const std::array<KeywordEntry, 2> words = {{{"TEXT", 0, 0}, {nullptr, -1, 0}}};' \
    > "$tree/var/var_object.cpp"
expect 1 "$tree" \
    'check_keyword_codes: var/var_object.cpp:4: keyword entry {"LAGLEN", 15 gives its code as a number (name it in the header of the codes)' \
    'check_keyword_codes: var/var_object.cpp:5: keyword entry {"ARROOTS", -1 gives its code as a number (name it in the header of the codes)' \
    'check_keyword_codes: var/var_object.cpp:5: keyword entry {"TYPE", 0x1F gives its code as a number (name it in the header of the codes)' \
    'check_keyword_codes: var/var_object.cpp:8: keyword entry {"TEXT", 0 gives its code as a number (name it in the header of the codes)'
count=$("$here/check_keyword_codes.sh" "$tree" 2>&1 | wc -l)
[ "$count" -eq 4 ] || { echo "FAIL: $count lines, expected 4"; failures=$((failures + 1)); }
rm -rf "$tree"
# A tree without keyword tables (a wrong root) fails.
empty=$(mktemp -d)
expect 1 "$empty" 'check_keyword_codes: no keyword tables'
rmdir "$empty"

[ "$failures" -eq 0 ] || exit 1
echo "check_keyword_codes self-test passed"
