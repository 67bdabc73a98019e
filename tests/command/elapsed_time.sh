#!/bin/sh
# elapsed_time.sh: TIC and TOC end to end; the elapsed time varies, so its line is
# matched by pattern. Usage: elapsed_time.sh ZOLVIN
zolvin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# zolvin's private temporary folder (zolvin-<uid>) goes with the working folder.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" TMPDIR="$work"
elapsed='^Elapsed time in seconds = [0-9][0-9.]*(e[-+][0-9]+)?$'
status=0

fail() {
    echo "FAIL: $1"
    status=1
}

# 1. Commands on standard input: the elapsed line is TOC's status text, on stderr
#    when TOC ends, before the illegal command; nothing on stdout; exit status
#    non-zero (the input ends after it failed).
printf 'tic\ntoc\nfoo\n' | "$zolvin" > out 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "stdin run exited 0 after a failed last line"
[ ! -s out ] || fail "stdin run printed on stdout: $(cat out)"
[ "$(wc -l < err)" -eq 2 ] || fail "stdin run wrote $(wc -l < err) lines on stderr"
head -n 1 err | grep -Eq "$elapsed" || fail "no elapsed line first on stderr: $(cat err)"
[ "$(tail -n 1 err)" = "line 3: FOO is not defined or is an illegal command" ] ||
    fail "stderr was: $(cat err)"

# 2. Commands given with -e: the same line, exit status 0, nothing on stdout.
"$zolvin" -e 'tic' -e 'toc' > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "-e run exited $rc"
grep -Eq "$elapsed" err || fail "no elapsed line for -e: $(cat err)"
[ ! -s out ] || fail "-e run wrote to stdout: $(cat out)"

# 3. A short wait between TIC and TOC is measured: at least 0.2 seconds. TIC is
#    sent once zolvin has had time to start, so that a slow start on a busy
#    machine does not eat into the wait.
{ sleep 1; echo tic; sleep 0.3; echo toc; } | "$zolvin" > out 2> err
seconds=$(sed -n 's/^Elapsed time in seconds = //p' err)
awk -v s="$seconds" 'BEGIN { exit !(s >= 0.2 && s < 30) }' ||
    fail "measured $seconds seconds for a 0.3 second wait"

# 4. In a program each TOC's answer is written when that TOC ends, not only the last status
#    text the program leaves: two TOCs write two lines, and a STATUSLINE after them (the
#    program's output, on stdout) takes neither away. The same through RUN.
printf 'tic\ntoc\ntoc\nstatusline done\n' > timed.prg
for road in file run; do
    if [ "$road" = file ]; then
        "$zolvin" timed.prg < /dev/null > out 2> err
    else
        "$zolvin" -e 'run(q) timed' < /dev/null > out 2> err
    fi
    [ "$(cat out)" = "done" ] || fail "program ($road) wrote on stdout: $(cat out)"
    [ "$(grep -Ec "$elapsed" err)" -eq 2 ] && [ "$(wc -l < err)" -eq 2 ] ||
        fail "program ($road) did not write each elapsed time: $(cat err)"
done

exit $status
