#!/bin/sh
# run_both_ways.sh: runs one program file of tests/programs/ as zolvin's start-up file
# (`zolvin FILE.prg`) and through RUN (`zolvin -e 'RUN(Q,5) FILE'`); both must print NAME.out
# on standard output and show the messages of NAME.err (none without it) on standard error,
# and exit with status 1 when errors were shown, else 0. NAME.args holds zolvin options for
# both runs. The settings make quiet the default mode, as RUN(Q) is. A start-up program keeps
# the error limit of 1 whatever --max-errors says (that option counts failed lines of -e and
# standard input only): where NAME.startup.err exists, the start-up road stops at its first
# error, prints nothing and shows that file's messages.
# Usage: run_both_ways.sh ZOLVIN PROGRAM.prg
zolvin="$1"
program="$2"
base="${program%.prg}"
name=$(basename "$base")
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

cp "$program" "$work/$name.prg" || exit 1
mkdir -p config/zolvin
printf '[Options]\nVerbose Programs=0\n' > config/zolvin/Zolvin32.ini
: > expected.err
[ -f "$base.err" ] && golden "$base.err" > expected.err
expected_rc=0
[ -s expected.err ] && expected_rc=1
options=""
[ -f "$base.args" ] && options=$(cat "$base.args")

# check ROAD: compares the last run's outputs and status with the expected ones. Standard
# error is compared as the messages it shows: the error log's title line goes, and a message
# shown again in a box (prefixed with its batch input line) counts once.
check() {
    golden "$base.out" | diff -u - stdout || fail "$1: standard output"
    sed -e '/^\[ERRORS.LOG\]$/d' -e 's/^line [0-9]*: //' stderr | uniq > messages
    diff -u expected.err messages || fail "$1: standard error"
    [ "$rc" = "$expected_rc" ] || fail "$1: exit status $rc, expected $expected_rc"
}

# shellcheck disable=SC2086  # one option per word
timeout 60 "$zolvin" $options "$name.prg" < /dev/null > stdout 2> stderr
rc=$?
if [ -f "$base.startup.err" ]; then
    [ ! -s stdout ] || fail "zolvin $name.prg: standard output: $(cat stdout)"
    sed -e '/^\[ERRORS.LOG\]$/d' -e 's/^line [0-9]*: //' stderr | uniq > messages
    golden "$base.startup.err" | diff -u - messages || fail "zolvin $name.prg: standard error"
    [ "$rc" = 1 ] || fail "zolvin $name.prg: exit status $rc, expected 1"
else
    check "zolvin $name.prg"
fi

# shellcheck disable=SC2086
timeout 60 "$zolvin" $options -e "RUN(Q,5) $name" < /dev/null > stdout 2> stderr
rc=$?
check "RUN(Q,5) $name"

exit $status
