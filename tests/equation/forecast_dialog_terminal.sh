#!/bin/sh
# forecast_dialog_terminal.sh: EQ2.FORECAST typed without a name at the terminal, driven through
# tmux: the Forecast dialog has no screen there and is taken as answered with its opening
# values, so the dynamic forecast goes to YDF (the dependent's name and "F") over the workfile's
# sample; its 1992 value is the reference's (equation/testdata/forecast_reference.txt, d40
# dynamic column, 8.7712078869962173, shown to seven digits). The same line piped as batch input
# is error 80 with a non-zero exit. Skipped (status 77) without tmux. Usage:
# forecast_dialog_terminal.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/tmux_session.sh"

cat > "$work/d40.prg" << 'PRG'
create a 1961 2000
series tt = @trend(1960)
series x = tt/10 + @sin(tt)
series yd = 1
smpl 1962 2000
genr yd = 0.5 + 0.6*yd(-1) + x + 0.3*@sin(tt^2)
smpl 1961 1990
equation eq2.ls yd c x yd(-1)
smpl 1991 2000
PRG

tmux_ new-session -d -s "$session" -x 100 -y 60 \
    "env HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state $zolvin"
wait_for '^>' || fail "no prompt"
tmux_ send-keys -t "$session" "run $work/d40.prg" Enter
tmux_ send-keys -t "$session" "eq2.forecast" Enter
tmux_ send-keys -t "$session" "show ydf" Enter
wait_for '^ 1992 +8\.771208$' || fail "YDF does not hold the dynamic forecast"
screen | grep -Eq 'is not|Incomplete' && fail "an error was reported"

# Batch input: no dialog, error 80.
printf 'run %s/d40.prg\neq2.forecast\n' "$work" |
    env HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
        "$zolvin" > "$work/batch.out" 2>&1 && fail "batch input exited 0"
grep -q 'Incomplete command in batch mode' "$work/batch.out" ||
    fail "batch input: $(cat "$work/batch.out")"
exit $status
