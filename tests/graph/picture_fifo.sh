#!/bin/sh
# picture_fifo.sh: SHOW of a graph writes its picture GR.png; when that name exists as a FIFO the
# write is refused with the file-type message before anything waits on it (SHOW blocked for ever
# in the paint thread, deaf to SIGINT and SIGTERM), and the session goes on. Group: graph.
# Usage: picture_fifo.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

mkfifo GR.png || { echo "no mkfifo"; exit 0; }
printf 'create u 5\nseries x = @trend\ngraph gr.line x\nshow gr\n= 1\n' |
    timeout -s KILL 30 "$zolvin" --max-errors 10 > fifo.stdout 2> fifo.stderr
rc=$?
[ "$rc" -eq 1 ] || fail "exit status $rc, expected 1 after the refused picture (137: it hung)"
grep -q '^line 4: .*GR.png Error writing file Not a regular file$' fifo.stderr ||
    fail "SHOW was not refused: $(cat fifo.stderr)"
grep -q '^Scalar  = 1$' fifo.stdout || fail "the session did not go on: $(cat fifo.stdout)"
[ -p GR.png ] || fail "the FIFO was replaced"
exit $status
