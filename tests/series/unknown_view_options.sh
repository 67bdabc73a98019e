#!/bin/sh
# unknown_view_options.sh: an option word that a series, group or matrix view does not know is
# ignored: each view typed with one runs as it does without it, with the same output and no
# error. One zolvin process per command over the same small workfile.
# Usage: unknown_view_options.sh ZOLVIN
# ctest label: slow
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

# An undated workfile of 12 observations: X and Y, the group G of both, the matrix M of G.
cat > fixture.cmds << 'EOF'
CREATE U 12
SERIES X = @TREND + 2*(@TREND - 3*@FLOOR(@TREND/3))
SERIES Y = (@TREND - 5)^2
GROUP G X Y
MATRIX M = @CONVERT(G)
RNDSEED(TYPE=MT) 7
EOF

# Runs the fixture and one command (";" separates further lines); its output (the clock's date and time written DATE and
# TIME) in NAME.out, its errors in NAME.err.
run_view() {
    { cat fixture.cmds; echo "$2" | tr ';' '\n'; } | "$zolvin" > raw 2> "$1.err"
    sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > "$1.out"
}

# Each row: the view with an option it does not know | the same view without it.
number=0
while IFS='|' read -r with without; do
    number=$((number + 1))
    run_view "with$number" "$with"
    run_view "without$number" "$without"
    [ -s "without$number.out" ] || fail "$without: no output"
    # Standard error holds the fixture's status texts and nothing else.
    grep -v -e ' successfully computed\.$' -e ' successfully created$' "with$number.err" > errors
    [ -s errors ] && fail "$with: $(cat errors)"
    cmp -s "with$number.out" "without$number.out" ||
        fail "$with: output differs from $without: $(diff "without$number.out" "with$number.out")"
done << 'EOF'
X.HIST(Q)|X.HIST
HIST(Q) X|HIST X
X.STATS(Q)|X.STATS
X.CORREL(ABC)|X.CORREL
X.CORREL(Q, 5)|X.CORREL
X.RESAMPLE(Q) *_B;SHOW X_B|X.RESAMPLE *_B;SHOW X_B
G.STATS(Q)|G.STATS
G.COV(Q)|G.COV
G.COR(Q)|G.COR
G.CORREL(ABC)|G.CORREL
G.CROSS(Q)|G.CROSS
G.RESAMPLE(Q) *_B;SHOW X_B Y_B|G.RESAMPLE *_B;SHOW X_B Y_B
STATS(Q) X Y|STATS X Y
COV(Q) X Y|COV X Y
COR(Q) X Y|COR X Y
CROSS(Q) X Y|CROSS X Y
M.STATS(Q)|M.STATS
M.COV(Q)|M.COV
M.COR(Q)|M.COR
EOF
exit $status
