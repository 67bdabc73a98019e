#!/bin/sh
# status_texts.sh: where status texts go without a terminal. A program's progress texts
# (the read's "Reading file: ...% remaining", one line per iteration of an estimation, a
# verbose run's line texts) are never printed one by one; standard error gets the status
# text a command leaves when it ends, or nothing where the command empties its status
# line; a STATUSLINE text and a shown scalar are output, on standard output as they come.
# Usage: status_texts.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# check NAME STDOUT STDERR: the last run's outputs; its exit status must be 0.
check() {
    [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
    [ "$(cat out)" = "$2" ] || fail "$1: stdout was: $(cat out)"
    [ "$(cat err)" = "$3" ] || fail "$1: stderr was: $(cat err)"
}

header=' Range:  1 4
 Sample: 1 4'
printf 'X\n1\n2\n3\n4\n' > d.csv
# The estimation iterates (9 times from c = 0) before it converges.
cat > st.prg <<'PRG'
create u 4
read d.csv 1
statusline read done
genr y = 2 * x + 1
equation e1.ls y = c(1) + c(2)*x^c(3)
statusline estimated
PRG

# 1. The program as start-up file, run verbosely (the settings' default) and quietly:
#    its two STATUSLINE texts and nothing else; the read and the estimation empty
#    their status line, so nothing reaches standard error.
"$zolvin" st.prg > out 2> err
rc=$?
check "start-up program" "$header
read done
estimated" ""
printf 'run(v) st\nrun(q) st\n' | "$zolvin" > out 2> err
rc=$?
# The quiet run shows no windows: the new workfile's header comes once.
check "RUN(V) and RUN(Q)" "$header
read done
estimated
read done
estimated" ""

# 2. Batch input: GENR's status text goes to standard error when the line ends,
#    shown values and STATUSLINE to standard output in their order; a read's
#    progress is not printed.
printf 'create u 4\nread d.csv 1\ngenr y = 2 * x + 1\n= @sum(y)\nstatusline end\n' |
    "$zolvin" > out 2> err
rc=$?
# By hand: Y is 3, 5, 7, 9, its sum 24.
check "batch input" "$header
Scalar  = 24
end" "Y successfully computed."

exit $status
