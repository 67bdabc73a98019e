#!/bin/sh
# Runs one end-to-end program and compares its output (estimation dates and
# times masked, and the folder it ran in) and exit status with the expected ones.
# Usage: run_program.sh ZOLVIN PROGRAM.prg
# The words of PROGRAM.args, when there is one, are zolvin's arguments.
zolvin="$1"
program="$2"
base="${program%.prg}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected_rc=0
[ -f "$base.rc" ] && expected_rc=$(cat "$base.rc")
arguments=""
[ -f "$base.args" ] && arguments=$(cat "$base.args")
cd "$work" || exit 1
# shellcheck disable=SC2086  # one argument per word
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
    "$zolvin" $arguments < "$program" > "$work/stdout" 2> "$work/stderr"
rc=$?
# The date and time of an estimation output's header are written DATE and TIME, and the
# folder the program ran in (where its pictures go) WORK.
sed -i 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' "$work/stdout"
sed -i "s|^$work/|WORK/|" "$work/stdout"
status=0
if ! diff -u "$base.out" "$work/stdout"; then
    status=1
fi
if [ -f "$base.err" ] && ! diff -u "$base.err" "$work/stderr"; then
    status=1
fi
if [ "$rc" != "$expected_rc" ]; then
    echo "exit status $rc, expected $expected_rc"
    cat "$work/stderr"
    status=1
fi
exit $status
