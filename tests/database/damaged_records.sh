#!/bin/sh
# damaged_records.sh: a damaged record in a database is the file's fault, never an internal
# error. A graph is stored, then single bytes of its image are changed with the sqlite3 shell
# (places found by mutating the image at random: a plotted series whose value count does not
# match, a record read past its end, a graph object with more children than its record holds,
# an axis without its font); FETCH and SHOW of each either work or fail with 491 "does not meet
# databank file specification", never with an internal error or a signal.
# Usage: damaged_records.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

if ! command -v sqlite3 > /dev/null; then
    echo "SKIP: no sqlite3 shell"
    exit 0
fi
"$zolvin" -e 'create u 4' -e 'genr x = @trend' -e 'graph gr.line x' -e 'dbcreate a.zdb' \
    -e 'store(d=a.zdb) gr' -e 'close a' > make.out 2>&1 || fail "making: $(cat make.out)"
refused=0
for change in 732:CE 54:ED 774:45 733:97 958:B9 37:D6 716:B8 638:5E; do
    at=${change%%:*}
    byte=${change##*:}
    cp a.zdb m.zdb
    sqlite3 m.zdb "UPDATE records SET image = substr(image, 1, $at) || x'$byte' ||
        substr(image, $at + 2) WHERE name = 'GR';" || fail "sqlite3 on $change"
    "$zolvin" -e 'create u 4' -e 'fetch(d=m.zdb) gr' -e 'show gr' > show.out 2> show.err
    rc=$?
    [ "$rc" -lt 128 ] || fail "$change: ended by signal $((rc - 128))"
    ! grep -q 'Internal Error' show.err || fail "$change: $(cat show.err)"
    grep -q 'GR does not meet databank file specification' show.err && refused=$((refused + 1))
done
# At least the four damages named above are found.
[ "$refused" -ge 4 ] || fail "only $refused damaged images refused"

exit $status
