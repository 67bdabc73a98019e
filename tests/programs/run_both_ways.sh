#!/bin/sh
# run_both_ways.sh: runs one program file of tests/programs/ as zolvin's start-up file
# (`zolvin FILE.prg`) and through RUN (`zolvin -e 'RUN(Q,5) FILE'`); both must print NAME.out
# on standard output and NAME.err (none without it) on standard error, and exit with status 1
# when errors were shown, else 0. NAME.args holds zolvin options for both runs.
# Usage: run_both_ways.sh ZOLVIN PROGRAM.prg
zolvin="$1"
program="$2"
base="${program%.prg}"
name=$(basename "$base")
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

cp "$program" "$work/$name.prg" || exit 1
: > expected.err
[ -f "$base.err" ] && cp "$base.err" expected.err
expected_rc=0
[ -s expected.err ] && expected_rc=1
options=""
[ -f "$base.args" ] && options=$(cat "$base.args")

# check ROAD: compares the last run's outputs and status with the expected ones.
check() {
    diff -u "$base.out" stdout || fail "$1: standard output"
    diff -u expected.err stderr || fail "$1: standard error"
    [ "$rc" = "$expected_rc" ] || fail "$1: exit status $rc, expected $expected_rc"
}

# shellcheck disable=SC2086  # one option per word
timeout 60 "$zolvin" $options "$name.prg" < /dev/null > stdout 2> stderr
rc=$?
check "zolvin $name.prg"

# shellcheck disable=SC2086
timeout 60 "$zolvin" $options -e "RUN(Q,5) $name" < /dev/null > stdout 2> stderr
rc=$?
check "RUN(Q,5) $name"

exit $status
