#!/bin/sh
# elapsed_time.sh: TIC and TOC end to end; the elapsed time varies, so its line is
# matched by pattern. Usage: elapsed_time.sh ZOLVIN
zolvin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
elapsed='^Elapsed time in seconds = [0-9][0-9.]*(e[-+][0-9]+)?$'
status=0

fail() {
    echo "FAIL: $1"
    status=1
}

# 1. Commands on standard input: the elapsed line on stdout, the illegal
#    command on stderr, exit status non-zero (the input ends after it failed).
printf 'tic\ntoc\nfoo\n' | "$zolvin" > out 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "stdin run exited 0 after a failed last line"
[ "$(wc -l < out)" -eq 1 ] || fail "stdin run printed $(wc -l < out) lines"
grep -Eq "$elapsed" out || fail "no elapsed line on stdout: $(cat out)"
[ "$(cat err)" = "line 3: FOO is not defined or is an illegal command" ] || fail "stderr was: $(cat err)"

# 2. Commands given with -e: the same line, exit status 0, nothing on stderr.
"$zolvin" -e 'tic' -e 'toc' > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "-e run exited $rc"
grep -Eq "$elapsed" out || fail "no elapsed line for -e: $(cat out)"
[ ! -s err ] || fail "-e run wrote to stderr: $(cat err)"

# 3. A short wait between TIC and TOC is measured: at least 0.2 seconds. TIC is
#    sent once zolvin has had time to start, so that a slow start on a busy
#    machine does not eat into the wait.
{ sleep 1; echo tic; sleep 0.3; echo toc; } | "$zolvin" > out 2> err
seconds=$(sed -n 's/^Elapsed time in seconds = //p' out)
awk -v s="$seconds" 'BEGIN { exit !(s >= 0.2 && s < 30) }' ||
    fail "measured $seconds seconds for a 0.3 second wait"

exit $status
