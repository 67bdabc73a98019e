#!/bin/sh
# rpn_model_records.sh: a workfile written by hand (testdata/make_rpn_model_workfile.py) holds
# the equation set SPEC as a record of type 43. A program loads it, shows its text, saves the
# workfile, stores SPEC into a new database and fetches it into a new workfile, shows it and
# saves that workfile. The output is as written by hand (the fixture's text, the workfile
# windows' range and sample, the new database's window); both saved files hold the record of
# type 43 byte for byte as the fixture has it.
# Usage: rpn_model_records.sh ZOLVIN
# ctest timeout: 120
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

cp "$here/testdata/spec_set.zf1" .
cp "$here/rpn_model_records.cmds" records.prg
printf 'run records.prg\n' | "$zolvin" > run.out 2> run.err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat run.err)"
golden "$here/rpn_model_records.expected" | diff -u - run.out || fail "standard output differs"
[ ! -s run.err ] || fail "standard error: $(cat run.err)"

# The record's main part and text as the fixture writes them, and its directory entry:
# type 43 (2b 00), total length 61 (3d), trailing length 51 (33).
record=$(tr -d '\n' < "$here/testdata/spec_set_record.hex")
entry="2b003d00000033000000"
for file in saved.zf1 fetched.zf1; do
    [ -f "$file" ] || fail "$file was not written"
    bytes=$(od -An -tx1 -v "$file" | tr -d ' \n')
    case "$bytes" in
    *"$record"*) ;;
    *) fail "$file does not hold the record's bytes" ;;
    esac
    case "$bytes" in
    *"$entry"*) ;;
    *) fail "$file has no entry of record type 43 and the record's lengths" ;;
    esac
done
