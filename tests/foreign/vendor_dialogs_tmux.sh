#!/bin/sh
# vendor_dialogs_tmux.sh: CFETCH and HFETCH typed without names at a real terminal, driven
# through tmux, with the DRI fixture database in the settings folder and the stand-in Haver
# library (tests/foreign/haver_standin.cpp) with its table. The DRI dialog asks for the series
# names on one line; the Haver dialog, with no database listed anywhere, asks for the database
# and then for the series. The values and descriptions expected are the fixtures' (GNP =
# 100 + 0.5 i monthly from 1985:1; GDP 4000 + 10 i quarterly from 1985:1).
# Usage: vendor_dialogs_tmux.sh ZOLVIN HAVER_STANDIN_LIBRARY
# ctest arguments: zolvin haver_standin
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
standin="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"

mkdir -p "$work/config/zolvin"
cp "$here/../../foreign/dri/testdata/VTRBSE.DIR" "$here/../../foreign/dri/testdata/"DRI* \
    "$work/config/zolvin/" || fail "fixture not copied"
table="$here/../../foreign/haver/testdata/haver_table.txt"

cd "$work" || exit 1
tmux_ new-session -d -s "$session" -x 160 -y 50 \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state ZOLVIN_HAVERLIBRARY=$standin ZOLVIN_HAVER_STANDIN_TABLE=$table $zolvin; sleep 30"
wait_for '^>' || fail "no prompt"

tmux_ send-keys -t "$session" 'create m 1985:1 1986:12' Enter
wait_for_prompt 'create m 1985:1 1986:12' || fail "create did not come back to the prompt"
tmux_ send-keys -t "$session" 'cfetch' Enter
wait_for '^DRI series name\(s\): ?$' || fail "cfetch did not ask for the names"
tmux_ send-keys -t "$session" 'gnp' Enter
wait_for '^Monthly 1985:1 to 1986:12  Gross national product$' || fail "GNP was not described"
tmux_ send-keys -t "$session" 'show gnp' Enter
wait_for '^ 1986:12    111.5000$' || fail "GNP's last value is not 111.5"

tmux_ send-keys -t "$session" 'hfetch' Enter
wait_for '^Haver database: ?$' || fail "hfetch did not ask for the database"
tmux_ send-keys -t "$session" 'db2' Enter
wait_for '^Haver database db2, series names: ?$' || fail "hfetch did not ask for the series"
tmux_ send-keys -t "$session" 'gdp' Enter
wait_for '^Frequency converted from Quarterly$' || fail "GDP was not fetched"
# Monthly GDP from the quarterly values: the first quarter's 4000 in each of its months.
tmux_ send-keys -t "$session" 'show gdp' Enter
wait_for '^ 1985:03    4000.000$' || fail "GDP's first quarter did not arrive"
tmux_ send-keys -t "$session" 'hlabel gdp' Enter
wait_for '^Haver database: ?$' || fail "hlabel did not ask for the database"
tmux_ send-keys -t "$session" 'db2' Enter
wait_for '^Gross domestic product Start: 1985.1 End:2000.4 Number: 64 Quarterly$' ||
    fail "GDP was not described"

# An empty line cancels: the prompt comes back and nothing is fetched.
tmux_ send-keys -t "$session" 'cfetch' Enter
wait_for '^DRI series name\(s\): ?$' || fail "the second cfetch did not ask for the names"
tmux_ send-keys -t "$session" '' Enter
tmux_ send-keys -t "$session" 'statusline back' Enter
wait_for '^back$' || fail "the cancelled cfetch did not come back to the prompt"
tmux_ send-keys -t "$session" 'exit' Enter
exit $status
