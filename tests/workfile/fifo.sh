#!/bin/sh
# fifo.sh: a workfile name that is a pipe (FIFO) is refused at once by LOAD and by SAVE,
# with the file-type reason, instead of waiting for a writer or reader that never comes.
# Usage: fifo.sh ZOLVIN
# ctest timeout: 120
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

mkfifo pipe.zf1 || exit 1

# Runs the commands with a guard against a hang: check NAME COMMANDS
check() {
    start=$(date +%s%N)
    printf "$2" | timeout 20 "$zolvin" > "$1.out" 2> "$1.err"
    rc=$?
    elapsed=$((($(date +%s%N) - start) / 1000000))
    [ "$rc" -ne 124 ] || fail "$1: still waiting after 20 s"
    [ "$rc" -eq 1 ] || fail "$1: exit status $rc"
    [ "$elapsed" -lt 5000 ] || fail "$1: took $elapsed ms"
    grep -q "Not a regular file" "$1.err" || fail "$1: standard error: $(cat "$1.err")"
    [ -p pipe.zf1 ] || fail "$1: pipe.zf1 is no longer a pipe"
}

check load 'LOAD pipe\n'
check save 'CREATE U 10\nSAVE pipe\n'
leftover=$(ls -A | grep -v '^pipe\.zf1$' | grep -v '\.out$' | grep -v '\.err$' |
           grep -v '^config$' | grep -v '^state$')
[ -z "$leftover" ] || fail "files left beside the pipe: $leftover"

exit $status
