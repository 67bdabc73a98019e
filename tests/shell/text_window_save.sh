#!/bin/sh
# text_window_save.sh: a text file opened in a text window and saved from its menu is rewritten
# with its lines as they were, the trailing blanks and empty lines of its end dropped, a last
# letter outside ASCII kept, and exactly two line breaks at the end; an untitled text window
# cannot be saved in batch input, where no file dialog can be answered.
# Usage: text_window_save.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

# 1. OPEN prints the text once; Save (24333) rewrites the file normalised.
cp "$here/text_window_notes.txt" notes.txt
ZOLVIN_TEST_COMMANDS=1 "$zolvin" -e 'open notes.txt' -e '_menu 24333' > out 2> err ||
    fail "open and save failed: $(cat err)"
golden "$here/text_window_notes.golden" | cmp notes.txt - || fail "the saved text differs from the golden file"
printf 'line one\nzwei \303\251  \n\n\n\n' | diff -u - out || fail "the opened text was not printed once"
[ ! -s err ] || fail "standard error: $(cat err)"

# 2. Save of an untitled window in batch input: error 80, nothing written.
ZOLVIN_TEST_COMMANDS=1 "$zolvin" -e 'edit' -e '_menu 24333' > out 2> err &&
    fail "saving an untitled window in batch input succeeded"
grep -q 'Incomplete command in batch mode' err || fail "no batch-mode error: $(cat err)"
extra=$(ls | grep -v -x -e config -e state -e notes.txt -e out -e err)
[ -z "$extra" ] || fail "files appeared: $extra"
exit $status
