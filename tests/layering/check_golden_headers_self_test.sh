#!/bin/sh
# check_golden_headers_self_test.sh: runs check_golden_headers.sh on small trees it writes and
# checks its exit status and the lines it prints.
set -u

here=$(cd "$(dirname "$0")" && pwd)
failures=0

# expect STATUS TREE [LINE...]: the check of the folder TREE exits STATUS and prints each LINE.
expect() {
    status=$1 tree=$2
    shift 2
    output=$("$here/check_golden_headers.sh" "$tree" 2>&1)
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

# The three forms pass, for every kind of golden file; scripts, programs, pictures and the
# layering checks' own trees are no golden files.
tree=$(mktemp -d)
mkdir -p "$tree/tests/stats" "$tree/tests/database" "$tree/tests/layering/fixtures"
printf "'! source: from R's and statsmodels' output; see distplots.sh\n 1 2\n" \
    > "$tree/tests/stats/distplots.out"
printf "'! source: typed from the documentation (the messages)\nError 950\n" \
    > "$tree/tests/stats/distplots.err"
printf "'! source: hand-checked\n" > "$tree/tests/database/store_fetch.expected"
printf "'! source: from gretl's output\n" > "$tree/tests/database/notes.golden"
printf "'! source: typed from a published table (NIST StRD)\n" > "$tree/tests/database/routing_out.txt"
printf 'no header\n' > "$tree/tests/stats/distplots.prg"
printf 'no header\n' > "$tree/tests/layering/fixtures/case.out"
expect 0 "$tree"
# A missing header, a header of another form, a peer not named, an empty file and a header
# below the first line fail, each with its file.
printf ' Range:  1 100\n' > "$tree/tests/stats/captured.out"
printf "'! source: the program's output\n" > "$tree/tests/stats/program.out"
printf "'! source: from the peer's output\n" > "$tree/tests/stats/peer.err"
: > "$tree/tests/stats/empty.err"
printf "first\n'! source: hand-checked\n" > "$tree/tests/database/late.expected"
message="no header saying where it came from (first line \"'! source: typed from ...\", \"from PEER's output\" or \"hand-checked\")"
expect 1 "$tree" \
    "check_golden_headers: tests/stats/captured.out: $message" \
    "check_golden_headers: tests/stats/program.out: $message" \
    "check_golden_headers: tests/stats/peer.err: $message" \
    "check_golden_headers: tests/stats/empty.err: $message" \
    "check_golden_headers: tests/database/late.expected: $message"
count=$("$here/check_golden_headers.sh" "$tree" 2>&1 | wc -l)
[ "$count" -eq 5 ] || { echo "FAIL: $count lines, expected 5"; failures=$((failures + 1)); }
rm -rf "$tree"
# A tree without golden files (a wrong root) fails.
empty=$(mktemp -d)
expect 1 "$empty" 'check_golden_headers: no golden files'
mkdir "$empty/tests"
expect 1 "$empty" 'check_golden_headers: no golden files'
rm -rf "$empty"

[ "$failures" -eq 0 ] || exit 1
echo "check_golden_headers self-test passed"
