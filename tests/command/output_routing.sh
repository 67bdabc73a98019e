#!/bin/sh
# output_routing.sh: a program run through zolvin fills table T1, sends one printed copy into
# the text file out.txt and one into the workfile as TAB01, prints it once more on standard
# output and saves the workfile; a second process reloads the workfile and shows TAB01.
# out.txt must equal output_routing_out.txt byte for byte (the table's
# text form with CR LF line ends, then three empty lines), and each process's standard
# output its expectation, the sandbox folder written as WORK. Usage: output_routing.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

cat > routing.prg <<'PROGRAM'
CREATE ROUTED U 5
TABLE(2,2) T1
T1(1,1) = "Name"
T1(1,2) = "Amount"
T1(2,1) = "pi"
T1(2,2) = "3.14"
OUTPUT(T) out
PRINT T1
OUTPUT TAB
PRINT T1
OUTPUT OFF
PRINT T1
T1.DISPLAYNAME Test table
SAVE
PROGRAM

# Runs zolvin with the arguments and standard input, compares its output: run_part NAME ARGS...
run_part() {
    name="$1"
    shift
    "$zolvin" "$@" > "$name.stdout" 2> "$name.stderr"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$name: exit status $rc: $(cat "$name.stderr")"
    sed "s|$work|WORK|g" "$name.stdout" > "$name.shown"
    golden "$here/output_routing_$name.out" | diff -u - "$name.shown" || fail "$name: standard output differs"
    [ ! -s "$name.stderr" ] || fail "$name: standard error: $(cat "$name.stderr")"
}

run_part run routing.prg < /dev/null
golden "$here/output_routing_out.txt" | cmp - out.txt || fail "out.txt differs from output_routing_out.txt"
[ -f ROUTED.zf1 ] || fail "no ROUTED.zf1 after SAVE: $(ls)"

printf 'LOAD ROUTED\nSHOW TAB01\n' > reload.cmds
run_part reload < reload.cmds

exit $status
