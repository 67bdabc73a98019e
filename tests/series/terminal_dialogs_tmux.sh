#!/bin/sh
# terminal_dialogs_tmux.sh: views typed at a real terminal without their option words, driven
# through tmux. A dialog of several fields (the correlogram's) is taken as answered OK with the
# stored settings and the defaults, so the view runs; a one-field dialog (the lag count of the
# cross-correlogram) still asks on its line. Skipped (status 77) without tmux.
# Usage: terminal_dialogs_tmux.sh ZOLVIN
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

tmux_ new-session -d -s "$session" -x 100 -y 40 \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state $zolvin; sleep 30"
wait_for '^>' || fail "no prompt"

# An undated workfile of 20 observations: X and Y not constant, the group G of both.
type_line 'create u 20'
type_line 'genr x = @trend + 2*(@trend - 3*@floor(@trend/3))'
type_line 'genr y = (@trend - 5)^2'
type_line 'group g x y'

# Each typed command and what it now runs: "table" rows name the title and the last
# lag row the table shows (the default lag count of 20 observations is 12).
while IFS='|' read -r typed title last; do
    type_line "$typed"
    shown=$(output_after "> $typed")
    echo "$shown" | grep -q "^ *$title *\$" || fail "$typed: no table titled $title"
    # A lag row: the partial correlation's bar, the lag, a blank at least, its AC.
    echo "$shown" | grep -Eq "\| *$last +-?[0-9.]" || fail "$typed: no row for lag $last"
    echo "$shown" | grep -Eq "\| *$((last + 1)) +-?[0-9.]" && fail "$typed: a row beyond lag $last"
done << 'EOF'
x.correl|Correlogram of X|12
x.ident|Correlogram of X|12
ident y|Correlogram of Y|12
g.correl|Correlogram of X|12
x.correl(d1)|Correlogram of D(X)|12
x.correl(abc)|Correlogram of X|12
EOF

# The cross-correlogram's one field still asks: its lag count, typed on its line.
tmux_ send-keys -t "$session" 'g.cross' Enter
wait_for '^Lag Specification\? ?$' || fail "g.cross did not ask for its lags"
tmux_ send-keys -t "$session" '3' Enter
wait_for '^ *Cross Correlogram of X and Y *$' || fail "g.cross did not run after the answer"
type_line 'statusline after cross'
shown=$(output_after 'Lag Specification? 3')
# A row: the two bars, i, the lag and lead correlations.
echo "$shown" | grep -Eq " 3 +-?0\.[0-9]{4} +-?0\.[0-9]{4}$" || fail "g.cross: no row for i = 3"
echo "$shown" | grep -Eq " 4 +-?0\.[0-9]{4} +-?0\.[0-9]{4}$" && fail "g.cross: a row beyond i = 3"

tmux_ send-keys -t "$session" 'exit' Enter
tmux_ send-keys -t "$session" 'n' Enter
exit $status
