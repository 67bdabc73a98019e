#!/bin/sh
# replace_read_only.sh: WRITE and SAVE over an existing read-only file (mode 0444, writable by
# nobody) in a folder the user may write: each fails with error 46 "Unable to open file" naming
# the file and the system's reason, the run's exit status is 1, the old contents stay byte for
# byte and no temporary file is left. A file without any write bit is refused to every user, the
# superuser included, so the check holds whoever runs the test. Usage: replace_read_only.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# check NAME FILE COMMANDS: FILE holds "old contents" and is read-only; COMMANDS must fail on
# their last line with error 46 and leave FILE and the folder as they were.
check() {
    printf 'old contents\n' > "$2"
    chmod 444 "$2"
    printf '%s\n' "$3" | "$zolvin" > out 2> err
    rc=$?
    [ "$rc" -eq 1 ] || fail "$1: exit status $rc, expected 1: $(cat err)"
    grep -Eq "^line [0-9]+: Unable to open file .*$2: Permission denied$" err ||
        fail "$1: no error 46 naming $2: $(cat err)"
    [ "$(cat "$2")" = "old contents" ] || fail "$1: $2 was replaced: $(cat "$2")"
    [ -z "$(ls -A | grep '\.tmp$')" ] || fail "$1: temporary files left: $(ls -A)"
    chmod 644 "$2"
    rm -f "$2"
}

check WRITE ro.txt 'CREATE U 2
GENR KEEP = 1
WRITE ro.txt KEEP'
check SAVE ro.zf1 'CREATE U 2
SAVE ro'
exit $status
