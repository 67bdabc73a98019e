#!/bin/sh
# interrupted_save.sh: SIGTERM, SIGHUP and SIGINT (Ctrl-C) sent to a zolvin process while it
# saves a large workfile over an older one, at several moments. In every trial no temporary
# file remains, the file on disk loads, and it agrees with what the process reported: "User
# Break" means the old file is still there and exit status 1; a new file means no break was
# reported. A temporary left by a process killed outright
# (SIGKILL) is removed by the next save of the same workfile. Usage: interrupted_save.sh ZOLVIN
# ctest timeout: 300
# ctest label: slow
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

temporaries() {
    ls -A | grep '\.tmp$'
}

# The old file: 4,000,000 observations, the whole range as its sample.
printf 'CREATE U 4000000\nSAVE big\n' | "$zolvin" > old.out 2> old.err || fail "first save: $(cat old.err)"
mkdir ref && cp big.zf1 ref/big.zf1
# A file of the same bytes as the old one loads as it does: loaded once here, a trial's file is
# loaded when it differs.
printf 'LOAD big\n' | "$zolvin" > load.out 2> load.err
[ $? -eq 0 ] && [ ! -s load.err ] || fail "the old file does not load: $(cat load.err)"
printf 'CREATE U 4000000\nSMPL 1 10\nSAVE big\n' > new.cmds

# Starts the new save in the background and waits until its first temporary appears
# (or the process has ended); the process id in pid.
start_save() {
    cp ref/big.zf1 big.zf1
    rm -f big.~f1
    "$zolvin" < new.cmds > trial.out 2> trial.err &
    pid=$!
    tries=0
    while [ -z "$(temporaries)" ] && kill -0 "$pid" 2> /dev/null && [ "$tries" -lt 3000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
}

stopped=0
replaced=0
for signal in TERM HUP INT; do
    for delay in 0 0.03 0.1 0.4; do
        trial="SIG$signal after $delay s"
        start_save
        sleep "$delay"
        kill -s "$signal" "$pid" 2> /dev/null
        sent=$?
        wait "$pid"
        rc=$?
        left=$(temporaries)
        [ -z "$left" ] || fail "$trial: temporaries left: $left"
        if ! cmp -s big.zf1 ref/big.zf1; then
            printf 'LOAD big\n' | "$zolvin" > load.out 2> load.err
            [ $? -eq 0 ] && [ ! -s load.err ] || fail "$trial: the file does not load: $(cat load.err)"
        fi
        if grep -q "User Break" trial.err; then
            stopped=$((stopped + 1))
            cmp -s big.zf1 ref/big.zf1 || fail "$trial: User Break, yet the file was replaced"
            [ "$rc" -eq 1 ] || fail "$trial: User Break with exit status $rc"
            if [ -f big.~f1 ]; then
                cmp -s big.~f1 ref/big.zf1 || fail "$trial: the backup is not the old file"
            fi
        elif cmp -s big.zf1 ref/big.zf1; then
            # Ended before the save began to replace anything: then not by a report of success.
            [ "$sent" -eq 0 ] || fail "$trial: the save neither replaced the file nor said why"
        else
            replaced=$((replaced + 1))
            grep -q "Sample: *1 10" load.out || fail "$trial: the new file is not the one saved"
            [ ! -s trial.err ] || fail "$trial: replaced, yet it said: $(cat trial.err)"
        fi
    done
done
[ "$stopped" -gt 0 ] || fail "no trial stopped the save (replaced in $replaced trials)"
echo "saves stopped by the signal: $stopped; completed: $replaced"

# A process killed outright leaves its temporary; the next save removes it.
start_save
kill -s KILL "$pid"
wait "$pid" 2> /dev/null
left=$(temporaries)
if [ -z "$left" ]; then
    # The save was over before the kill: leave a temporary as such a process would.
    sh -c 'exit 0' &
    dead=$!
    wait "$dead"
    left=".big.zf1.$dead-1.tmp"
    echo partial > "$left"
fi
printf 'CREATE U 10\nSAVE big\n' | "$zolvin" > after.out 2> after.err || fail "save after SIGKILL: $(cat after.err)"
remaining=$(temporaries)
[ -z "$remaining" ] || fail "temporaries of a dead process remain after the next save: $remaining"

exit $status
