#!/bin/sh
# tsd_files.sh: the TSD files tests/foreign/tsd.prg writes equal the files laid out by hand
# (tsd_out.tsd and tsd_two.tsd, from foreign/tsd/testdata/make_tsd_fixtures.py) but for the
# time stamp, columns 33-44 of each second header line.
# Usage: tsd_files.sh ZOLVIN
# ctest timeout: 60
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../sandbox.sh"

grep -v "^'!" "$here/tsd.prg" > tsd.prg
"$zolvin" < tsd.prg > tsd.out 2> tsd.err || fail "tsd.prg: exit status $?: $(cat tsd.err)"
# The stamp of every second header line masked: the line that starts with 16 blanks and
# holds "0 0" after its frequency letter (a value line starts with a number).
mask() {
    awk 'substr($0, 1, 16) == "                " && substr($0, 62, 3) == "0 0" {
             print substr($0, 1, 32) "MM/DD/YYHHMM" substr($0, 45); next }
         { print }' "$1"
}
for pair in out:tsd_out two:tsd_two; do
    written="${pair%%:*}.tsd"
    golden="$here/${pair#*:}.tsd"
    [ -f "$written" ] || fail "$written was not written"
    mask "$written" | cmp -s - "$golden" || fail "$written: $(cat -A "$written")"
done
exit $status
