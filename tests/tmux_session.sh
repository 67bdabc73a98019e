# tmux_session.sh: sourced by the terminal tests that drive zolvin through tmux. Skips the
# test (status 77) without tmux; otherwise makes a scratch folder $work with a tmux server of
# its own (removed at exit) and gives `tmux_`, `screen` (the whole scrollback of the session
# named in $session), `fail` (reports a failed check with the screen, status 1), `wait_for`
# (waits up to 10 s for a line matching an extended pattern) and `wait_for_prompt` (waits until
# a typed command is back at an empty prompt). Expects $zolvin to be set.
command -v tmux > /dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
. "$(cd "$(dirname "$0")/.." && pwd)/temp_base.sh"
work=$(mktemp -d)
# A second folder, beside the scratch folder, for zolvin's private temporary folder
# (zolvin-<uid>), which would otherwise stay under the temporary folder.
private=$(mktemp -d)
TMPDIR="$private"
export TMPDIR
socket="$work/tmux.socket"
session=zolvin
tmux_() { tmux -S "$socket" "$@"; }
# At exit: what still runs in the panes ends at once (SIGKILL: a program of the checking build
# that the closing server hung up on in its exit-time leak check can spin there for ever), then
# the server and the folder go.
end_panes() {
    for pane in $(tmux_ list-panes -a -F '#{pane_pid}' 2> /dev/null); do
        pkill -KILL -P "$pane" 2> /dev/null
        kill -KILL "$pane" 2> /dev/null
    done
    tmux_ kill-server 2> /dev/null
    rm -rf "$work" "$private"
}
trap end_panes EXIT
status=0

screen() { tmux_ capture-pane -p -S - -t "$session"; }

fail() {
    echo "FAIL: $1"
    echo "--- screen ---"
    screen 2> /dev/null
    status=1
}

wait_for() {
    tries=0
    while [ $tries -lt 100 ]; do
        screen | grep -Eq "$1" && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}

# Waits up to 10 s until the command given (as typed) stands at a prompt and an empty prompt is
# the screen's last non-empty line after it: the command has printed all it prints. Typing the
# next line only then keeps its echo from landing inside that output.
wait_for_prompt() {
    tries=0
    while [ $tries -lt 100 ]; do
        screen | awk -v typed="> $1" '
            $0 == typed { seen = NR }
            NF { last = $0; lastLine = NR }
            END { exit !(seen && lastLine > seen && last ~ /^> ?$/) }' && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}
