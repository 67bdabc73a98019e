#!/bin/sh
# output_overwrite.sh: OUTPUT(T) naming an existing file where nobody can be asked (commands on
# standard input, or given with -e) replaces the file without a question, as a running program
# does: no "Overwrite?" on standard error, exit status 0, and the printed table goes into the
# file instead of standard output. Usage: output_overwrite.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

commands='CREATE U 2
TABLE(1,1) T1
T1(1,1) = "pi"
OUTPUT(T) results
PRINT T1'

# check NAME: the last run's outputs and results.txt.
check() {
    [ "$rc" -eq 0 ] || fail "$1: exit status $rc: $(cat err)"
    ! grep -qi "overwrite" err || fail "$1: a question on standard error: $(cat err)"
    grep -qx "Output(T) = results.txt" err || fail "$1: no OUTPUT(T) status: $(cat err)"
    ! grep -q "pi" out || fail "$1: the table went to standard output: $(cat out)"
    ! grep -q "old contents" results.txt || fail "$1: results.txt kept its old contents"
    grep -q "pi" results.txt || fail "$1: the table is not in results.txt: $(cat results.txt)"
}

printf 'old contents\n' > results.txt
printf '%s\n' "$commands" | "$zolvin" > out 2> err
rc=$?
check "standard input"

printf 'old contents\n' > results.txt
"$zolvin" -e 'CREATE U 2' -e 'TABLE(1,1) T1' -e 'T1(1,1) = "pi"' -e 'OUTPUT(T) results' \
    -e 'PRINT T1' > out 2> err
rc=$?
check "-e"
exit $status
