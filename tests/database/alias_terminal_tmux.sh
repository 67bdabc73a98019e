#!/bin/sh
# alias_terminal_tmux.sh: a database's alias text edited at a real terminal, driven through
# tmux. "show macro::.aliases" shows the map's text (empty for a new database), then asks its
# lines one at a time ("Object Aliases?"); after "gnpw=gnp" and an empty line the closing question
# "Changes have been made. Do you want to update the Alias Map?" is answered Yes, and
# obalias.ini holds the pair upper-cased. A second "show macro::.aliases" shows the pair and, with
# an empty first line, asks nothing. Skipped (status 77) without tmux.
# Usage: alias_terminal_tmux.sh ZOLVIN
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
# A new database typed at the terminal is confirmed in its specification's one line first.
tmux_ send-keys -t "$session" 'dbcreate t/macro.zdb as macro' Enter
wait_for '^New Database: Database Alias or Path:' || fail "dbcreate did not ask to confirm"
tmux_ send-keys -t "$session" 't/macro.zdb' Enter
wait_for_prompt 'dbcreate t/macro.zdb as macro' || fail "no prompt after dbcreate"

tmux_ send-keys -t "$session" 'show macro::.aliases' Enter
wait_for 'Object Aliases\?' || fail "the alias text asked no line"
tmux_ send-keys -t "$session" 'gnpw=gnp' Enter
tries=0
while [ "$(screen | grep -c 'Object Aliases?')" -lt 2 ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
tmux_ send-keys -t "$session" Enter
wait_for 'Do you want to update the Alias Map' || fail "no closing question"
tmux_ send-keys -t "$session" 'Yes' Enter
tries=0
while ! grep -q '^GNPW=GNP' "$work/config/zolvin/obalias.ini" 2> /dev/null && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
grep -q '^GNPW=GNP' "$work/config/zolvin/obalias.ini" 2> /dev/null ||
    fail "obalias.ini: $(cat "$work/config/zolvin/obalias.ini" 2> /dev/null)"

tmux_ send-keys -t "$session" 'show macro::.aliases' Enter
wait_for '^GNPW=GNP' || fail "the saved pair is not shown"
tmux_ send-keys -t "$session" Enter
wait_for_prompt 'show macro::.aliases' || fail "an empty first line did not end the editing"
[ "$(screen | grep -c 'Do you want to update the Alias Map')" -eq 1 ] ||
    fail "an unchanged text asked again"
exit $status
