#!/bin/sh
# db_dialogs_tmux.sh: the database specification asked at a real terminal, driven through tmux.
# DB with no name prompts "Database Alias or Path:" and opens (here: creates) what is typed;
# DB of a missing file shows its "New Database" specification once more before making it; the
# lines typed into the specification's prompt stay out of the command history; the registry
# dialog of menu 285, its search check set by `_dialog`, writes qzDB.ini afresh (checked
# against a hand-written file); piped, DB with no name is error 476 and a non-zero exit.
# Skipped (status 77) without tmux.
# Usage: db_dialogs_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"

mkdir -p "$work/t" "$work/config/zolvin"
# A registry in a loose hand of its own: blanks, CR LF, lower-case words.
printf 'search = 0\r\ndefdb=0\r\n/data/Macro.zdb , MACRO , t , 1 ,,,""\r\n' \
    > "$work/config/zolvin/qzDB.ini"

tmux_ new-session -d -s "$session" -x 160 -y 50 \
    "cd $work && env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state ZOLVIN_TEST_COMMANDS=1 $zolvin; sleep 30"
wait_for '^>' || fail "no prompt"

tmux_ send-keys -t "$session" 'db' Enter
wait_for '^Database Alias or Path:' || fail "db did not ask for the database"
tmux_ send-keys -t "$session" 't/new.zdb' Enter
wait_for_prompt 'db' || fail "db did not come back to the prompt"
[ -f "$work/t/new.zdb" ] || fail "db did not make t/new.zdb"
screen | grep -q 'Displayed: 0 of 0' || fail "no list of the new database"

tmux_ send-keys -t "$session" 'db t/typed.zdb' Enter
wait_for '^New Database: Database Alias or Path: \[.*/t/typed\.zdb\]' ||
    fail "a missing database typed was not shown as a new one"
[ -f "$work/t/typed.zdb" ] && fail "t/typed.zdb was made before it was confirmed"
tmux_ send-keys -t "$session" 't/typed.zdb' Enter
wait_for_prompt 'db t/typed.zdb' || fail "db t/typed.zdb did not come back to the prompt"
[ -f "$work/t/typed.zdb" ] || fail "t/typed.zdb was not made"

# An empty line cancels: nothing is made, no error.
tmux_ send-keys -t "$session" 'db' Enter
wait_for '^Database Alias or Path: ?$' || fail "db did not ask again"
tmux_ send-keys -t "$session" Enter
wait_for_prompt 'db' || fail "the empty line did not cancel"

# The registry dialog scripted: the search check set, OK; menu 285 opens it.
tmux_ send-keys -t "$session" '_dialog qzdbReg 1818=1 ok' Enter
wait_for_prompt '_dialog qzdbReg 1818=1 ok' || fail "_dialog did not come back to the prompt"
tmux_ send-keys -t "$session" '_menu 285' Enter
wait_for_prompt '_menu 285' || fail "_menu 285 did not come back to the prompt"
printf 'Search=1\nDefDB=0\n/data/Macro.zdb,MACRO,T,1,,,""\n' > "$work/expected.ini"
cmp -s "$work/expected.ini" "$work/config/zolvin/qzDB.ini" ||
    fail "qzDB.ini after the registry dialog: $(od -c "$work/config/zolvin/qzDB.ini")"

tmux_ send-keys -t "$session" 'exit' Enter
tries=0
until [ -f "$work/state/zolvin/command_history" ] || [ $tries -ge 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
history="$work/state/zolvin/command_history"
grep -qx 'db t/typed.zdb' "$history" || fail "no command history: $(cat "$history")"
grep -qx 't/typed.zdb' "$history" && fail "a dialog's answer went into the history"

# Piped input asks nothing: 476 and a non-zero exit.
(cd "$work" && echo db | env HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_STATE_HOME="$work/state" "$zolvin" > "$work/piped.out" 2>&1) &&
    fail "piped db exited 0: $(cat "$work/piped.out")"
grep -q 'No Database was specified' "$work/piped.out" ||
    fail "piped db: $(cat "$work/piped.out")"
exit $status
