#!/bin/sh
# named_estimation_terminal.sh: a named estimation typed at the terminal, driven through tmux.
# EQUATION E1.LS estimates without printing anything (no window of its own opens); E1.OUTPUT
# opens its window, which prints the table; the next estimation of E1 shows its new output in
# that window; an untitled LS prints its table, and EQUATION E2.LS(P) prints E2's.
# Skipped (status 77) without tmux. Usage: named_estimation_terminal.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"

# Types a line and waits (up to 10 s) until the status text it ends with shows.
type_and_mark() {
    tmux_ send-keys -t "$session" "$1" Enter
    tmux_ send-keys -t "$session" "statusline mark $2" Enter
    wait_for "^mark $2\$"
}

# How many tables show the coefficient of the regressor ($1) so far.
tables_of() { screen | grep -Ec "^ +$1 +[0-9.-]+ +[0-9.]+ "; }

tmux_ new-session -d -s "$session" -x 100 -y 30 \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state $zolvin"
wait_for '^>' || fail "no prompt"

for line in 'create u 6' 'series x' 'x.fill 1, 2, 4, 3, 6, 5' 'series z' \
    'z.fill 2, 1, 2, 5, 3, 4' 'series y' 'y.fill 3, 4, 7, 8, 9, 12'; do
    tmux_ send-keys -t "$session" "$line" Enter
done

# 1. The named estimation prints nothing.
type_and_mark 'equation e1.ls y c x' 1
screen | grep -q '^mark 1$' || fail "the named estimation did not come back to the prompt"
[ "$(tables_of X)" -eq 0 ] || fail "EQUATION E1.LS printed a table"

# 2. E1.OUTPUT opens the window on the table.
type_and_mark 'e1.output' 2
[ "$(tables_of X)" -eq 1 ] || fail "E1.OUTPUT did not print the table once"

# 3. With the window open the next estimation shows its output there.
type_and_mark 'equation e1.ls y c z' 3
[ "$(tables_of Z)" -eq 1 ] || fail "the open window did not show the new output"

# 4. The untitled LS prints its table; the option P prints a named one's.
type_and_mark 'ls y c x' 4
[ "$(tables_of X)" -eq 2 ] || fail "LS did not print its table"
type_and_mark 'equation e2.ls(p) y c x' 5
[ "$(tables_of X)" -eq 3 ] || fail "EQUATION E2.LS(P) did not print its table"
screen | grep -Eq 'is not|Syntax error|Incomplete' && fail "an error was reported"
exit $status
