#!/bin/sh
# untitled_close_tmux.sh: closing a workfile at a real terminal asks about the untitled
# object windows it has, driven through tmux. CLOSE with an untitled series window open asks
# "Delete Untitled SERIES?"; Cancel keeps the workfile and the window open; a second CLOSE
# answered Yes (and No to saving the workfile) closes both. Skipped (status 77) without tmux.
# Usage: untitled_close_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"

tmux_ new-session -d -s "$session" -x 120 -y 50 \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state ZOLVIN_TEST_COMMANDS=1 $zolvin; sleep 30"
wait_for '^>' || fail "no prompt"

tmux_ send-keys -t "$session" 'create macro a 1990 1995' Enter
wait_for_prompt 'create macro a 1990 1995' || fail "create did not come back to the prompt"
tmux_ send-keys -t "$session" 'series' Enter
wait_for_prompt 'series' || fail "series did not come back to the prompt"

tmux_ send-keys -t "$session" 'close macro' Enter
wait_for '^Delete Untitled SERIES\?$' || fail "close did not ask about the untitled series"
tmux_ send-keys -t "$session" 'c' Enter
tmux_ send-keys -t "$session" '_window' Enter
wait_for '^Series: UNTITLED   Workfile: MACRO$' || fail "Cancel did not keep MACRO and its window"

wait_for_prompt '_window' || fail "_window did not come back to the prompt"
tmux_ send-keys -t "$session" 'close macro' Enter
wait_for '\[s\]tore\? ?$' || fail "the second close did not ask"
tmux_ send-keys -t "$session" 'y' Enter
# Then the workfile's own question about its unsaved changes.
wait_for '^Save changes to MACRO\?$' || fail "the workfile's question did not follow"
tmux_ send-keys -t "$session" 'n' Enter
tmux_ send-keys -t "$session" 'statusline closed' Enter
wait_for '^closed$' || fail "the second close did not come back to the prompt"
tmux_ send-keys -t "$session" '_window' Enter
tmux_ send-keys -t "$session" 'statusline shown' Enter
wait_for '^shown$' || fail "_window did not come back"
screen | awk '/^> statusline closed/ { on = 1 } on' | grep -q 'Workfile: MACRO' &&
    fail "MACRO stayed open after Yes"

tmux_ send-keys -t "$session" 'exit' Enter
exit $status
