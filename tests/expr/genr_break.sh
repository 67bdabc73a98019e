#!/bin/sh
# genr_break.sh: Ctrl-C (SIGINT) sent to a zolvin process while GENR runs over an undated
# workfile of 4,000,000 observations, once through the strip evaluator (the target is not
# read) and once observation by observation (the target's lag is read). Each time the
# process must report "User Break" on the GENR line it was running and end within a
# second of the signal, with exit status 1. Usage: genr_break.sh ZOLVIN
# ctest timeout: 120
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# The time in hundredths of a second.
now() {
    date +%s%N | cut -c1-12
}

for equation in "Y = LOG(X)*2 + X(-1)" "Y = Y(-1) + LOG(X)"; do
    {
        printf 'CREATE U 4000000\nGENR X = @TREND + 1\nGENR Y = 0\n'
        i=0
        while [ "$i" -lt 400 ]; do
            printf 'GENR %s\n' "$equation"
            i=$((i + 1))
        done
        printf 'SAVE never\n'
    } > run.prg
    # The last run's standard error goes first: the new process truncates it
    # only once it has started, and the wait below must not read the old lines.
    rm -f run.out run.err
    "$zolvin" < run.prg > run.out 2> run.err &
    pid=$!
    # Past the CREATE and the first GENR lines (each leaves its status text on
    # standard error): then well inside the 400 generations.
    # Until the new process has made its standard error, there is nothing to count.
    computed() {
        n=$(grep -c 'Y successfully computed' run.err 2> /dev/null)
        echo "${n:-0}"
    }
    tries=0
    while [ "$(computed)" -lt 2 ] && [ "$tries" -lt 3000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
    kill -0 "$pid" 2> /dev/null || fail "$equation: the process ended before the signal"
    sent=$(now)
    kill -s INT "$pid"
    wait "$pid"
    rc=$?
    took=$(($(now) - sent))
    [ "$rc" -eq 1 ] || fail "$equation: exit status $rc, expected 1"
    [ "$took" -le 100 ] || fail "$equation: ended $took/100 s after the signal"
    grep -Eq '^line ([4-9]|[1-9][0-9]+): User Break$' run.err ||
        fail "$equation: no User Break on a GENR line: $(cat run.err)"
    # Besides the status texts of the generations that ran, only the break.
    [ "$(grep -vc 'successfully computed\.$' run.err)" -eq 1 ] ||
        fail "$equation: more than the break reported: $(cat run.err)"
    [ ! -f never.zf1 ] || fail "$equation: the program went on after the break"
done
exit $status
