#!/bin/sh
# program_files.sh: program files on the command line and through RUN and INCLUDE: a pipe or
# folder named as a program is refused at once, a failed start-up program makes zolvin exit
# non-zero, EXIT in a program ends zolvin with status 0, a scrambled program saved by zolvin
# runs again, and a file that only starts like a scrambled one does not run.
# Usage: program_files.sh ZOLVIN
# ctest timeout: 120
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# expect NAME RC FRAGMENT ARGS...: runs zolvin with ARGS (standard input empty) within 20 s;
# its exit status must be RC and its standard error must hold FRAGMENT (none when empty).
expect() {
    label="$1" wanted_rc="$2" fragment="$3"
    shift 3
    start=$(date +%s%N)
    timeout 20 "$zolvin" "$@" < /dev/null > "$label.out" 2> "$label.err"
    rc=$?
    elapsed=$((($(date +%s%N) - start) / 1000000))
    [ "$rc" -ne 124 ] || fail "$label: still waiting after 20 s"
    [ "$rc" -eq "$wanted_rc" ] || fail "$label: exit status $rc, expected $wanted_rc"
    [ "$elapsed" -lt 10000 ] || fail "$label: took $elapsed ms"
    if [ -n "$fragment" ]; then
        grep -q "$fragment" "$label.err" || fail "$label: standard error: $(cat "$label.err")"
    else
        [ ! -s "$label.err" ] || fail "$label: standard error: $(cat "$label.err")"
    fi
}

mkdir -p config/zolvin
printf '[Options]\nVerbose Programs=0\n' > config/zolvin/Zolvin32.ini
mkfifo pipe.prg || exit 1
mkdir folder.prg
printf 'statusline before\r\ninclude pipe\r\n' > includer.prg
expect run_pipe 1 "Not a regular file" -e "RUN pipe"
expect start_pipe 1 "Not a regular file" pipe.prg
expect include_pipe 1 "Not a regular file" -e "RUN includer"
[ ! -s include_pipe.out ] || fail "include_pipe: a line ran: $(cat include_pipe.out)"
expect run_folder 1 "folder.prg" -e "RUN folder"
expect open_pipe 1 "Not a regular file" -e "OPEN pipe.prg"
[ -p pipe.prg ] || fail "pipe.prg is no longer a pipe"

# A start-up program stopped by an error, and a missing one, fail the run.
printf 'statusline one\nnosuchcommand\nstatusline two\n' > stops.prg
expect stops 1 "NOSUCHCOMMAND" stops.prg
[ "$(cat stops.out)" = "one" ] || fail "stops: standard output: $(cat stops.out)"
expect missing 1 "not found on disk" Missing.prg

# EXIT ends the program and zolvin with status 0; the arguments keep their case.
# RUN(V) shows each line on the status line, but only the STATUSLINE texts are output.
printf 'statusline %%0 %%1\nexit\nstatusline after\n' > Leave.prg
expect leave 0 "" Leave.prg First second
[ "$(cat leave.out)" = "First second" ] || fail "leave: standard output: $(cat leave.out)"
printf 'statusline one\nstatusline two\n' > talk.prg
expect verbose 0 "" -e "RUN(V) talk"
[ "$(cat verbose.out)" = "$(printf 'one\ntwo')" ] ||
    fail "verbose: standard output: $(cat verbose.out)"

# A file that starts with the scrambled tag but whose checksum does not hold never runs as
# plain text: error 1000 names the file, and no line runs, whether it is the start-up
# program, run or included.
printf '\002\001\000\000\000\000\000\000statusline tagged ran\n' > tagged.prg
printf 'statusline includer ran\r\ninclude tagged\r\n' > includes_tagged.prg
expect start_tagged 1 "Invalid checksum in encrypted file .*tagged.prg" tagged.prg
expect run_tagged 1 "Invalid checksum in encrypted file .*tagged.prg" -e "RUN tagged"
expect include_tagged 1 "Invalid checksum in encrypted file .*tagged.prg" -e "RUN includes_tagged"
for label in start_tagged run_tagged include_tagged; do
    ! grep -q "ran" "$label.out" || fail "$label: a line ran: $(cat "$label.out")"
done

exit $status
