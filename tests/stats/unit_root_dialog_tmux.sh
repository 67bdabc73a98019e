#!/bin/sh
# unit_root_dialog_tmux.sh: the unit-root view typed at a real terminal without option words,
# driven through tmux, over Y 1909-1970 of the unit-root fixture
# (stats/unitroot/testdata/unit_root_fixture.csv, 62 observations). The dialog is taken as
# answered OK with its proposals: the ADF test with a constant, the lag chosen by Schwarz's
# criterion up to trunc(12 (62/100)^0.25) = 10. Its table equals the one of the option words
# naming those settings. Skipped (status 77) without tmux. Usage: unit_root_dialog_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"
cd "$work" || exit 1
cp "$here/../../stats/unitroot/testdata/unit_root_fixture.csv" fixture.csv

tmux_ new-session -d -s "$session" -x 120 -y 50 -c "$work" \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state $zolvin"
tmux_ set-option -t "$session" history-limit 5000 > /dev/null
wait_for '^>' || fail "no prompt"
for line in 'create a 1909 1970' 'read(d=c) fixture.csv year y'; do
    tmux_ send-keys -t "$session" "$line" Enter
    wait_for_prompt "$line" || fail "no prompt after $line"
done

# The table printed after a typed command, up to the next prompt, without its date line.
table_after() {
    screen | awk -v typed="> $1" '$0 == typed { on = 1; next } on && /^>/ { exit } on' |
        grep -v '^Date: '
}

tmux_ send-keys -t "$session" 'y.uroot' Enter
wait_for_prompt 'y.uroot' || fail "y.uroot did not come back to the prompt"
words='y.uroot(adf, c, info=sic, maxlag=10)'
tmux_ send-keys -t "$session" "$words" Enter
wait_for_prompt "$words" || fail "the option words did not come back to the prompt"

table_after 'y.uroot' > dialog.txt
table_after "$words" > words.txt
grep -q 'Augmented Dickey-Fuller' dialog.txt || fail "no ADF table from the dialog"
grep -q 'Automatic based on SIC, MAXLAG=10' dialog.txt || fail "the dialog's lag choice is not SIC up to 10"
diff -u words.txt dialog.txt || fail "the tables differ"
exit $status
