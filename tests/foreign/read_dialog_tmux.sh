#!/bin/sh
# read_dialog_tmux.sh: a READ typed at a real terminal whose arguments are incomplete, driven
# through tmux. With the text import dialog answered by _DIALOG (two series, one line
# skipped, one header line) the file's two series are read; without an answer the terminal
# takes the dialog as filled by the command, the check's message is shown and the prompt comes
# back; piped as batch input the READ is error 80 and a failed run.
# Usage: read_dialog_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"

cp "$here/read_dialog_junk.csv" "$work/data.csv"
# By hand: the columns of the file below its junk line and its names line.
printf 'A,B\n1,10\n2,20\n3,30\n4,40\n5,50\n6,60\n7,70\n8,80\n9,90\n10,100\n' > "$work/expected.csv"

cd "$work" || exit 1
tmux_ new-session -d -s "$session" -x 160 -y 50 \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state ZOLVIN_TEST_COMMANDS=1 $zolvin; sleep 30"
wait_for '^>' || fail "no prompt"

tmux_ send-keys -t "$session" 'create a 1990 1999' Enter
wait_for_prompt 'create a 1990 1999' || fail "create did not come back to the prompt"
tmux_ send-keys -t "$session" '_dialog AsciiImport 1811=2 1822=1 1826=1 ok' Enter
wait_for_prompt '_dialog AsciiImport 1811=2 1822=1 1826=1 ok' || fail "_dialog did not come back"
tmux_ send-keys -t "$session" "read $work/data.csv" Enter
wait_for_prompt "read $work/data.csv" || fail "the answered read did not come back to the prompt"
tmux_ send-keys -t "$session" "write(d=c) $work/got.csv a b" Enter
wait_for_prompt "write(d=c) $work/got.csv a b" || fail "write did not come back to the prompt"
cmp -s "$work/got.csv" "$work/expected.csv" || fail "the series read: $(cat "$work/got.csv")"

# No answer queued: the check's message, and the prompt again without a second pass.
tmux_ send-keys -t "$session" "read $work/data.csv" Enter
wait_for 'Procedure requires a list of series or a number' ||
    fail "the unanswered read did not show the check's message"
tmux_ send-keys -t "$session" 'statusline back' Enter
wait_for '^back$' || fail "the unanswered read did not come back to the prompt"
tmux_ send-keys -t "$session" 'exit' Enter

# Batch input: error 80 and a non-zero exit status.
printf 'create a 1990 1999\nread %s/data.csv\n' "$work" |
    env HOME="$work" ZOLVIN_TEST_COMMANDS=1 "$zolvin" > "$work/batch.out" 2> "$work/batch.err"
[ $? -ne 0 ] || fail "batch READ: exit status 0"
grep -q 'Incomplete command in batch mode' "$work/batch.err" || fail "batch READ: $(cat "$work/batch.err")"

exit $status
