#!/bin/sh
# startup_file.sh: a file named on the command line is opened before the first line of
# input runs, its name kept as typed; a missing one fails as the first command would,
# and EXIT or the end of input closes the program with status 0; commands given with -e
# run after it. Usage: startup_file.sh ZOLVIN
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

# 6. Commands given with -e after the file run once it is open, in order; -e and
#    --max-errors are zolvin's options before or after FILE. A program's own
#    arguments may stand around them, and after "--" every word is the program's.
"$zolvin" -e 'CREATE U 3' -e 'GENR X = @TREND * 2' -e 'SAVE w.zf1' > /dev/null 2>&1
[ -f w.zf1 ] || fail "setup: w.zf1 was not saved"
"$zolvin" w.zf1 -e 'show x' -e '= @sum(x)' -e 'statusline second' > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "w.zf1 -e: status $rc, stderr: $(cat err)"
# By hand: @TREND is 0, 1, 2, so X is 0, 2, 4 and its sum 6; the loaded workfile's
# window shows its range first.
cat > expected <<'OUT'
 Range:  1 3
 Sample: 1 3
         X
===================
   1     0.000000
   2     2.000000
   3     4.000000
===================
Scalar  = 6
second
OUT
diff -u expected out || fail "w.zf1 -e: standard output differs"
[ ! -s err ] || fail "w.zf1 -e: stderr was: $(cat err)"
printf 'statusline args %%0 %%1 %%2\n' > args.prg
"$zolvin" args.prg one -e 'statusline after' two > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "args.prg -e: status $rc, stderr: $(cat err)"
[ "$(cat out)" = "$(printf 'args one two\nafter')" ] || fail "args.prg -e: stdout was: $(cat out)"
"$zolvin" args.prg -- -e x > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "args.prg -- -e x: status $rc, stderr: $(cat err)"
[ "$(cat out)" = "args -e x" ] || fail "args.prg -- -e x: stdout was: $(cat out)"

# 7. What zolvin cannot take is refused with the usage and status 2, before anything
#    runs: an argument after a file that is no program, an option without its value.
for form in "w.zf1 extra" "w.zf1 -e" "args.prg --max-errors"; do
    # shellcheck disable=SC2086  # one argument per word
    "$zolvin" $form > out 2> err
    rc=$?
    [ "$rc" -eq 2 ] || fail "$form: status $rc, expected 2"
    grep -q '^Usage: zolvin' err || fail "$form: no usage: $(cat err)"
    [ ! -s out ] || fail "$form: printed $(cat out)"
done

exit $status
