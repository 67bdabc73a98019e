# sandbox.sh: sourced by the end-to-end scripts. Makes a private working folder (removed on
# exit) with its own home, settings and state, enters it, and gives the scripts `fail`,
# which reports a failed check and marks the run failed (status 1).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
status=0

fail() {
    echo "FAIL: $1"
    status=1
}
