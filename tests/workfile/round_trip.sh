#!/bin/sh
# round_trip.sh: a workfile made, given a sample and saved by one zolvin process is
# reopened by a second one, which prints its range and sample. Each process reads its
# commands (round_trip_*.cmds) on standard input; stdout must equal round_trip_*.out
# and nothing may reach stderr. Usage: round_trip.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# 1. The first process saves NewCopy.zf1, the name kept as typed.
run_part round_trip save
[ -f NewCopy.zf1 ] || fail "no NewCopy.zf1 after SAVE NewCopy: $(ls)"

# 2. A second process reopens it and saves it again: still the one file NewCopy.zf1
#    (a backup may stand beside it), never a second one in other letters.
run_part round_trip load
files=$(ls | grep -i '\.zf1$')
[ "$files" = "NewCopy.zf1" ] || fail "workfile files after the second save: $files"

exit $status
