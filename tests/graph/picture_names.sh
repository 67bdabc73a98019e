#!/bin/sh
# picture_names.sh: the names of the pictures the terminal writes for shown graphs. An unnamed
# graph's picture (GRAPH01.png, GRAPH02.png, ...) never replaces a file that is there: each run
# counts from 01 again but passes over every name whose file exists, in any letter case, so the
# pictures of an earlier run stay as they were. A picture named after its object and view
# (X_LINE.png) belongs to that object and is replaced, run after run. Group: graph.
# Usage: picture_names.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
folder=$(pwd -P)

# draws: one zolvin run showing two unnamed graphs and the line view of X; the paths written.
draws() {
    "$zolvin" -e 'create u 10' -e 'series x = @trend' -e 'line x' -e 'line x x^2' -e 'x.line' \
        < /dev/null > out 2> err || fail "exit status $?: $(cat err)"
    grep -v '^ Range:\|^ Sample:' out | sed "s|^$folder/||" > paths
}

# 1. A first run in an empty folder: GRAPH01 and GRAPH02.
draws
printf '%s\n' GRAPH01.png GRAPH02.png X_LINE.png > expected
diff -u expected paths || fail "first run: the listed paths differ"
first=$(cksum GRAPH01.png)

# 2. A second run passes over GRAPH01 and GRAPH02, and over graph04.png, a file of another
#    letter case; X_LINE.png is written again.
: > graph04.png
touch -d '2000-01-01' X_LINE.png
draws
printf '%s\n' GRAPH03.png GRAPH05.png X_LINE.png > expected
diff -u expected paths || fail "second run: the listed paths differ"
[ "$(cksum GRAPH01.png)" = "$first" ] || fail "GRAPH01.png was replaced"
[ ! -s graph04.png ] || fail "graph04.png was replaced"
find X_LINE.png -newermt '2001-01-01' | grep -q . || fail "X_LINE.png was not written again"
exit $status
