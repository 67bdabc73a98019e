#!/bin/sh
# var_dialogs_tmux.sh: a VAR's settings dialogs at a real terminal, driven through tmux. The
# impulse-response sheet and the specification sheet have no screen there: each is taken as
# answered OK with what the VAR holds and the command's words. So IMPULSE without options prints
# the table of the settings kept from the last impulse view (5 periods, the response of Y1 to
# Y1, the table), and LS(?) estimates the lists typed after it. Skipped (status 77) without tmux.
# Usage: var_dialogs_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"

# Types a command and waits for its marker line: everything the command printed is
# then on the screen.
type_line() {
    marker=$((marker + 1))
    tmux_ send-keys -t "$session" "$1" Enter
    wait_for_prompt "$1" || fail "\"$1\" did not come back to the prompt"
    tmux_ send-keys -t "$session" "statusline done $marker" Enter
    wait_for "^done $marker$" || fail "\"$1\" did not come back to the prompt"
}
marker=0

# The lines printed after the line given (a command echoed at the prompt) up to the next prompt.
output_after() {
    screen | awk -v line="$1" '$0 == line { on = 1; next } /^> / { on = 0 } on'
}

tmux_ new-session -d -s "$session" -x 100 -y 60 \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state $zolvin; sleep 30"
wait_for '^>' || fail "no prompt"

type_line 'create u 62'
type_line 'genr y1 = sin(@trend) + 0.1*@trend'
type_line 'genr y2 = cos(0.7*@trend)'
type_line 'genr y3 = sin(1.3*@trend)^2'
type_line 'var v.ls 1 2 y1 y2 y3'

# The settings of the first view are kept; the second, without options, shows the same table.
type_line 'v.impulse(5, t) y1 @ y1'
first=$(output_after '> v.impulse(5, t) y1 @ y1')
type_line 'v.impulse'
second=$(output_after '> v.impulse')
echo "$first" | grep -q 'One S.D. Y1 Innovation on Y1' || fail "v.impulse(5, t): no table"
echo "$second" | grep -q 'One S.D. Y1 Innovation on Y1' || fail "v.impulse: no table"
echo "$second" | grep -Eq '^ +5 +-?[0-9]' || fail "v.impulse: no row for period 5"
echo "$second" | grep -Eq '^ +6 +-?[0-9]' && fail "v.impulse: a row beyond period 5"
[ "$first" = "$second" ] || fail "v.impulse without options differs from the kept settings' table"

# LS(?) asks the specification sheet, answered with the command's lists.
type_line 'var w.ls(?) 1 1 y1 y3'
type_line '= w.@neqn'
output_after '> = w.@neqn' | grep -Eq '^Scalar += 2$' || fail "w.ls(?): W has not 2 equations"
type_line '= w.@ncoef'
# Two equations of Y1(-1), Y3(-1) and C.
output_after '> = w.@ncoef' | grep -Eq '^Scalar += 6$' || fail "w.ls(?): W has not 6 coefficients"

tmux_ send-keys -t "$session" 'exit' Enter
tmux_ send-keys -t "$session" 'n' Enter
exit $status
