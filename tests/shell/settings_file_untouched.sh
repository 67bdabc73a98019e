#!/bin/sh
# settings_file_untouched.sh: a run that changes no setting leaves the settings file as it
# is (same inode, same modification time), a SAVE among them; a run that changes one
# (CD, a program file not yet first among the recent files) replaces the file, keeping
# its other lines. Usage: settings_file_untouched.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

ini="$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
identity() { stat -c '%i %y' "$ini"; }

printf 'exit\n' > empty.prg
mkdir data
printf 'CREATE U 10\nSERIES X = 1\nSAVE %s/data/w1\nexit\n' "$work" > save.prg
printf 'CD %s/data\nexit\n' "$work" > cd.prg

# run NAME PROGRAM: runs the program file, which must succeed without output on stderr.
run() {
    "$zolvin" "$2" > "$1.stdout" 2> "$1.stderr"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
    [ ! -s "$1.stderr" ] || fail "$1: standard error: $(cat "$1.stderr")"
}

# 1. The first run makes the file (window placement, the program as recent file).
run first empty.prg
[ -f "$ini" ] || fail "first run: no settings file"
# A line of the user's own, which every later write keeps.
printf '; my notes\n' >> "$ini"
sleep 0.01
before=$(identity)

# 2. Empty runs, on standard input and from the same program file: untouched.
printf 'exit\n' | "$zolvin" > stdin.stdout 2> stdin.stderr || fail "stdin run: status $?"
[ "$(identity)" = "$before" ] || fail "empty run on standard input rewrote the settings file"
run again empty.prg
[ "$(identity)" = "$before" ] || fail "empty program run rewrote the settings file"

# 3. A SAVE program: its first run puts it first among the recent files (a change), its
#    second run changes nothing.
run save1 save.prg
[ -f data/w1.zf1 ] || fail "SAVE made no workfile"
grep -qx "F0=$work/save.prg" "$ini" || fail "the SAVE program is not the first recent file"
grep -qx "F1=$work/empty.prg" "$ini" || fail "the empty program is not the second recent file"
sleep 0.01
before=$(identity)
run save2 save.prg
[ "$(identity)" = "$before" ] || fail "a run with SAVE and no changed setting rewrote the file"

# 4. CD changes the working folder: written, with the user's line kept; the same CD
#    again changes nothing.
run cd1 cd.prg
[ "$(identity)" != "$before" ] || fail "CD left the settings file as it was"
grep -qx "Path=$work/data" "$ini" || fail "CD did not write the working folder"
grep -qx '; my notes' "$ini" || fail "the user's line was lost"
sleep 0.01
before=$(identity)
run cd2 cd.prg
[ "$(identity)" = "$before" ] || fail "the same CD again rewrote the settings file"

ls -a "$XDG_CONFIG_HOME/zolvin" | grep -q '\.tmp$' && fail "a temporary file was left"
exit $status
