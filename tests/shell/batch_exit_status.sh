#!/bin/sh
# batch_exit_status.sh: commands given with -e or on standard input run as a program
# does: the run stops at the failed command that reaches the error limit (one failed
# command unless --max-errors raises it, at once for a fatal error), and the exit status
# is 1 whenever a command failed; a program run from them keeps its own limit. Usage:
# batch_exit_status.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# check NAME RC STDOUT STDERR: the last run's exit status and outputs.
check() {
    [ "$rc" -eq "$2" ] || fail "$1: exit status $rc, expected $2"
    [ "$(cat out)" = "$3" ] || fail "$1: stdout was: $(cat out)"
    [ "$(cat err)" = "$4" ] || fail "$1: stderr was: $(cat err)"
}

header=' Range:  2000 2010
 Sample: 2000 2010'

# 1. A failed SAVE given with -e: status 1, and the STATUSLINE after it never runs.
"$zolvin" -e 'CREATE A 2000 2010' -e 'SAVE /nonexistent/x.zf1' -e 'STATUSLINE after' \
    > out 2> err
rc=$?
check "-e SAVE" 1 "$header" "line 2: Unable to open file /nonexistent/x.zf1: No such file or directory"

# 2. A failed SMPL on standard input, a good line after it: status 1, the good line
#    never runs.
printf 'CREATE U 10\nSMPL 3 2\nSMPL 1 5\nSTATUSLINE after\n' | "$zolvin" > out 2> err
rc=$?
check "stdin SMPL" 1 " Range:  1 10
 Sample: 1 10" "line 2: Range error in SMPL"

# 3. With --max-errors 2 the first failure is shown and the run goes on; the second
#    stops it.
printf 'FOO\nSTATUSLINE one\nQUUX\nSTATUSLINE two\n' | "$zolvin" --max-errors 2 > out 2> err
rc=$?
check "--max-errors 2" 1 "one" "line 1: FOO is not defined or is an illegal command
line 3: QUUX is not defined or is an illegal command"

# 4. Below the limit the run reaches the end of its input, still with status 1.
"$zolvin" --max-errors 5 -e 'FOO' -e 'STATUSLINE end' > out 2> err
rc=$?
check "--max-errors 5" 1 "end" "line 1: FOO is not defined or is an illegal command"

# 5. A run without failures ends with status 0.
"$zolvin" -e 'STATUSLINE fine' > out 2> err
rc=$?
check "no failure" 0 "fine" ""

# 6. With the Error Box option off an error goes to the status line, which reaches
#    standard error as any status text a command leaves, named by its line all the
#    same: the first line of a continued command.
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Options]\nError Box=0\n' > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
printf 'CREATE U 10\nSTATUSLINE one\nSMPL 3 _\n2\nSTATUSLINE after\n' | "$zolvin" > out 2> err
rc=$?
check "status line" 1 " Range:  1 10
 Sample: 1 10
one" "line 3: Range error in SMPL"
"$zolvin" -e 'FOO' > out 2> err
rc=$?
check "status line -e" 1 "" "line 1: FOO is not defined or is an illegal command"
rm "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"

# 7. A limit that is not a whole number from 1 up is refused before anything runs.
for limit in 0 -1 x 2x; do
    "$zolvin" --max-errors "$limit" -e 'STATUSLINE ran' > out 2> err
    rc=$?
    [ "$rc" -eq 2 ] || fail "--max-errors $limit: exit status $rc, expected 2"
    grep -q '^ran$' out && fail "--max-errors $limit: the command ran"
done

# 8. A command line over the limit of 4000 characters is refused whole with error 242 and
#    stops the run, however long it is: one of a million characters too, which the command
#    window cannot hold. A GENR of 3998 characters still runs: 1 plus 1994 ones is 1995.
# genr_input ONES LAST: CREATE, a GENR of X = 1 followed by ONES times "+1", then LAST.
genr_input() {
    awk -v ones="$1" -v last="$2" 'BEGIN {
        printf "CREATE U 2\nGENR X = 1"
        for (i = 0; i < ones; i++) printf "+1"
        printf "\n%s\n", last }'
}
genr_input 1994 'SHOW X' > near.cmds
"$zolvin" < near.cmds > out 2> err
rc=$?
check "3998 characters" 0 " Range:  1 2
 Sample: 1 2
         X
===================
   1     1995.000
   2     1995.000
===================" "X successfully computed."
for ones in 2000 500000; do
    genr_input "$ones" 'STATUSLINE after' > long.cmds
    "$zolvin" < long.cmds > out 2> err
    rc=$?
    check "GENR of $((10 + 2 * ones)) characters" 1 " Range:  1 2
 Sample: 1 2" "line 2: Maximum line length for matrix expression exceeded a command line of \
$((10 + 2 * ones)) characters, at most 4000"
done

# 9. --max-errors is the limit of the commands of -e and standard input only: a program
#    they run keeps its own (1, or RUN's option), so it stops at its first error while
#    the commands after it go on.
printf 'FOO\nSTATUSLINE after program error\n' > p.prg
"$zolvin" --max-errors 5 -e 'RUN p' -e 'STATUSLINE next' > out 2> err
rc=$?
[ "$rc" -eq 1 ] || fail "--max-errors 5 RUN: exit status $rc, expected 1"
[ "$(cat out)" = "next" ] || fail "--max-errors 5 RUN: stdout was: $(cat out)"
grep -q 'FOO is not defined' err || fail "--max-errors 5 RUN: stderr was: $(cat err)"
"$zolvin" -e 'RUN(2) p' -e 'STATUSLINE next' > out 2> err
rc=$?
[ "$rc" -eq 1 ] || fail "RUN(2) under the default limit: exit status $rc, expected 1"
[ "$(cat out)" = "after program error" ] ||
    fail "RUN(2) under the default limit: stdout was: $(cat out)"
"$zolvin" --max-errors 5 p.prg -e 'STATUSLINE next' > out 2> err
rc=$?
[ "$rc" -eq 1 ] || fail "--max-errors 5 p.prg: exit status $rc, expected 1"
[ "$(cat out)" = "next" ] || fail "--max-errors 5 p.prg: stdout was: $(cat out)"

# 10. An internal error (here an exception no layer caught, made by the test command _THROW)
#     fails its own line only: it counts as one failure toward --max-errors, and the input
#     goes on below the limit; at the limit it stops as any failure does.
printf 'CREATE U 10\n_THROW vector too long\nSTATUSLINE after one\n_THROW again\nSTATUSLINE after two\n_THROW third\nSTATUSLINE not reached\n' > internal.prg
ZOLVIN_TEST_COMMANDS=1 "$zolvin" --max-errors 3 < internal.prg > out 2> err
rc=$?
check "internal error under --max-errors 3" 1 " Range:  1 10
 Sample: 1 10
after one
after two" "line 2: Internal Error 500 vector too long
line 4: Internal Error 500 again
line 6: Internal Error 500 third"
ZOLVIN_TEST_COMMANDS=1 "$zolvin" < internal.prg > out 2> err
rc=$?
check "internal error under the default limit" 1 " Range:  1 10
 Sample: 1 10" "line 2: Internal Error 500 vector too long"

exit $status
