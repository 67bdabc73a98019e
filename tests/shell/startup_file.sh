#!/bin/sh
# startup_file.sh: a file named on the command line is opened before the first line of
# input runs, its name kept as typed; a missing one fails as the first command would,
# and EXIT or the end of input closes the program with status 0. Usage: startup_file.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# 1. EXIT on standard input: the whole shutdown, status 0, nothing printed.
printf 'exit\n' | "$zolvin" > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit: status $rc"
[ ! -s out ] && [ ! -s err ] || fail "exit: printed $(cat out err)"

# 2. A saved workfile named on the command line is open before the first line: SMPL
#    needs a workfile and succeeds.
"$zolvin" -e 'CREATE U 10' -e 'SAVE t.zf1' > /dev/null 2>&1
[ -f t.zf1 ] || fail "setup: t.zf1 was not saved"
printf 'smpl @all\n' | "$zolvin" t.zf1 > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "t.zf1: status $rc, stderr: $(cat err)"
[ ! -s err ] || fail "t.zf1: stderr was: $(cat err)"

# 3. A name with a blank and a quote reaches the opener whole, as a value.
cp t.zf1 "my \"quoted\" data.zf1"
printf 'smpl @all\n' | "$zolvin" "my \"quoted\" data.zf1" > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "quoted name: status $rc, stderr: $(cat err)"

# 4. A missing workfile: error 9 with the file's name on standard error, status 1,
#    and the input is not run.
printf 'statusline after\n' | "$zolvin" missing.zf1 > out 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "missing.zf1: status 0"
grep -q "missing.zf1 not found on disk" err || fail "missing.zf1: stderr was: $(cat err)"
[ ! -s out ] || fail "missing.zf1: the input ran: $(cat out)"

# 5. A second run with the same window placement leaves the settings file untouched.
ini="$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
"$zolvin" -e 'statusline one' > /dev/null 2>&1
[ -f "$ini" ] || fail "settings: no $ini after a run"
before=$(ls -i "$ini" 2>/dev/null)
"$zolvin" -e 'statusline two' > /dev/null 2>&1
after=$(ls -i "$ini" 2>/dev/null)
[ "$before" = "$after" ] || fail "settings: rewritten by a run that changed nothing"

exit $status
