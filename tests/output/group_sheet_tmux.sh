#!/bin/sh
# group_sheet_tmux.sh: typing into a group's sheet at a real terminal, driven through tmux. Over
# 1990-1999 X = @TREND (0 to 9) and Y = X^2 make the group G; Edit +/- turns editing on. 1.5
# typed into D3 (the spare column at 1991) makes SER01 with 1.5 at 1991; Z typed over X's name
# (B1) asks "Rename X as Z" on the terminal, answered y, so that X becomes Z. The sheet then
# lists Z, Y and SER01: at 1991 Z = 1, Y = 1 and SER01 = 1.5, at 1990 and 1992 SER01 is NA
# (worked by hand from the definitions). Skipped (status 77) without tmux.
# Usage: group_sheet_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"

# Types a command and waits until it is back at the prompt.
type_line() {
    tmux_ send-keys -t "$session" "$1" Enter
    wait_for_prompt "$1" || fail "\"$1\" did not come back to the prompt"
}

# The lines printed after the line given (a command echoed at the prompt) up to the next prompt.
output_after() {
    screen | awk -v line="$1" '$0 == line { on = 1; next } /^> / { on = 0 } on'
}

tmux_ new-session -d -s "$session" -x 120 -y 60 \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state ZOLVIN_TEST_COMMANDS=1 $zolvin; sleep 30"
wait_for '^>' || fail "no prompt"

type_line 'create a 1990 1999'
type_line 'series x = @trend'
type_line 'series y = x^2'
type_line 'group g x y'
type_line 'show g'
type_line '_menu 481'
type_line '_select D3'
type_line '_type 1.5'
type_line '_select B1'

tmux_ send-keys -t "$session" '_type z' Enter
wait_for '^Rename X as Z' || fail "typing Z over X did not ask to rename X"
tmux_ send-keys -t "$session" 'y' Enter
tmux_ send-keys -t "$session" 'statusline renamed' Enter
wait_for '^renamed$' || fail "the rename did not come back to the prompt"

type_line '= @elem(ser01, "1991")'
output_after '> = @elem(ser01, "1991")' | grep -Eq '= 1\.5 *$' ||
    fail "SER01 does not hold 1.5 at 1991"
type_line 'show g'
shown=$(screen | awk '/^> statusline renamed/ { on = 1 } on' |
    awk '$0 == "> show g" { on = 1; next } /^> / { on = 0 } on')
echo "$shown" | grep -Eq '^ *obs +Z +Y +SER01 *$' || fail "the sheet does not list Z, Y, SER01"
echo "$shown" | grep -Eq '^ *1990 +0(\.0*)? +0(\.0*)? +NA *$' || fail "the 1990 row differs"
echo "$shown" | grep -Eq '^ *1991 +1(\.0*)? +1(\.0*)? +1\.50* *$' || fail "the 1991 row differs"
echo "$shown" | grep -Eq '^ *1992 +2(\.0*)? +4(\.0*)? +NA *$' || fail "the 1992 row differs"

tmux_ send-keys -t "$session" 'exit' Enter
exit $status
