#!/bin/sh
# cboc_terminal_tmux.sh: CBOC at a real terminal, driven through tmux, against the stand-in data
# service over TLS. Without a password in this run CBOC asks the identification on lines: the
# user name, the project (an empty line keeps the stored one) and the password, which is not
# echoed; the request then runs and SHOW GDP prints the fixture's values. A password given as
# W= on the command line is kept out of the history. Afterwards the password is on no screen
# and in no file under the home, settings, state and temporary folders. Skipped (status 77)
# without tmux or python3-pyftpdlib.
# Usage: cboc_terminal_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"
. "$(cd "$here/.." && pwd)/data_service.sh"
trap 'end_panes; stop_data_service' EXIT
start_data_service 100
secret=TypedSecret93
other=OptionSecret57

mkdir -p "$work/config/zolvin" "$work/temp" "$work/tmp"
printf 'BASIC\nCANSIM\n' > "$work/temp/db.lst"
printf '[FTPConfig]\nHostName=127.0.0.1:%s\nNumberOfServers=1\nCAFile=%s\nCBProject=proj\n' \
    "$(cat "$service/port")" "$service/cert.pem" > "$work/config/zolvin/CBOC_FTP.INI"

tmux_ new-session -d -s "$session" -x 160 -y 50 \
    "cd $work && env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state ZOLVIN_TEMPPATH=$work/temp TMPDIR=$work/tmp $zolvin; sleep 30"
wait_for '^>' || fail "no prompt"
tmux_ send-keys -t "$session" 'create q 1990 2000' Enter
wait_for_prompt 'create q 1990 2000' || fail "create did not come back to the prompt"

tmux_ send-keys -t "$session" 'cboc gdp' Enter
wait_for '^CBOC user name:' || fail "cboc did not ask for the user"
tmux_ send-keys -t "$session" 'me' Enter
wait_for '^Project ID \[proj\]:' || fail "cboc did not ask for the project"
tmux_ send-keys -t "$session" Enter
wait_for '^Password:' || fail "cboc did not ask for the password"
tmux_ send-keys -t "$session" "$secret" Enter
wait_for_prompt 'cboc gdp' || fail "cboc did not come back to the prompt"
request="$service/root/input/server1"
[ -f "$request" ] || fail "no request reached the service"
[ "$(sed -n 2,4p "$request" | tr -d '\r' | tr '\n' ' ')" = "me $secret proj " ] ||
    fail "the request's identification: $(od -c "$request")"

tmux_ send-keys -t "$session" 'show gdp' Enter
wait_for_prompt 'show gdp' || fail "show did not come back to the prompt"
screen | grep -Eq '^ 1990:1 +100\.5000$' || fail "GDP 1990:1 is not the fixture's 100.5"
screen | grep -Eq '^ 1991:1 +104\.1250$' || fail "GDP 1991:1 is not the fixture's 104.125"

# A password given on the command line: taken, and written to the history redacted.
tmux_ send-keys -t "$session" "cboc(f,u=me,w=$other) gdp" Enter
wait_for_prompt "cboc(f,u=me,w=$other) gdp" || fail "cboc with W= did not come back"
grep -q "$other" "$request" || fail "the password given as W= did not reach the service"

tmux_ send-keys -t "$session" 'exit' Enter
wait_for '^Save changes to UNTITLED' || fail "exit did not ask about the workfile"
tmux_ send-keys -t "$session" 'n' Enter
tries=0
until [ -f "$work/state/zolvin/command_history" ] || [ $tries -ge 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
history="$work/state/zolvin/command_history"
grep -qx 'cboc gdp' "$history" || fail "no command history: $(cat "$history")"
screen | grep -q "$secret" && fail "the typed password was shown"
for word in "$secret" "$other"; do
    left=$(grep -rl "$word" "$work" --exclude=tmux.socket)
    [ -z "$left" ] || fail "the password $word is in: $left"
done
exit $status
