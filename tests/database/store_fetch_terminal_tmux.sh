#!/bin/sh
# store_fetch_terminal_tmux.sh: STORE and FETCH typed without names at a real terminal, driven
# through tmux: each asks one line of names ("Store object as:", "Objects to fetch:") and goes
# to the selected database; X comes back bit for bit (its sum printed with every digit equals
# the stored one's). Piped as batch input, STORE without names is error 80 and the exit status
# is not 0. Skipped (status 77) without tmux. Usage: store_fetch_terminal_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"
cd "$work" || exit 1
mkdir -p t

tmux_ new-session -d -s "$session" -x 120 -y 50 -c "$work" \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state $zolvin"
tmux_ set-option -t "$session" history-limit 5000 > /dev/null
wait_for '^>' || fail "no prompt"
for line in 'create a 1990 2000' 'genr x = @trend / 7 + 0.1' 'genr y = 1 / (1 + @trend)'; do
    tmux_ send-keys -t "$session" "$line" Enter
    wait_for_prompt "$line" || fail "no prompt after $line"
done
# A new database typed at the terminal is confirmed in its specification's one line first.
tmux_ send-keys -t "$session" 'dbcreate t/macro.zdb as macro' Enter
wait_for '^New Database: Database Alias or Path:' || fail "dbcreate did not ask to confirm"
tmux_ send-keys -t "$session" 't/macro.zdb' Enter
wait_for_prompt 'dbcreate t/macro.zdb as macro' || fail "no prompt after dbcreate"
tmux_ send-keys -t "$session" 'dbselect macro' Enter
wait_for_prompt 'dbselect macro' || fail "no prompt after dbselect macro"

tmux_ send-keys -t "$session" 'store' Enter
wait_for 'Store object as:' || fail "store asked no names"
tmux_ send-keys -t "$session" 'x y' Enter
tmux_ send-keys -t "$session" '=@sum(x)' Enter
wait_for '^Scalar' || fail "no sum after the store"
before=$(screen | grep '^Scalar' | head -1)

for line in 'create b a 1990 2000'; do
    tmux_ send-keys -t "$session" "$line" Enter
    wait_for_prompt "$line" || fail "no prompt after $line"
done
tmux_ send-keys -t "$session" 'fetch' Enter
wait_for 'Objects to fetch:' || fail "fetch asked no names"
tmux_ send-keys -t "$session" 'x' Enter
tmux_ send-keys -t "$session" '=@sum(x)' Enter
tries=0
while [ "$(screen | grep -c '^Scalar')" -lt 2 ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
after=$(screen | grep '^Scalar' | sed -n 2p)
[ -n "$before" ] || fail "no sum printed"
[ "$before" = "$after" ] || fail "the fetched sum $after differs from the stored $before"

printf 'create a 1990 1994\nstore\n' | env HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_STATE_HOME="$work/state" "$zolvin" > batch.out 2> batch.err
rc=$?
[ "$rc" -ne 0 ] || fail "batch STORE without names exited 0"
grep -q 'Incomplete command in batch mode' batch.err batch.out || fail "batch: $(cat batch.err)"
exit $status
