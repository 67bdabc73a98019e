#!/bin/sh
# view_output.sh: what each view command writes on standard output, run four ways: in a program
# file, in a program file after PON, with -e and on standard input; a view is never written twice.
# Group: command. Usage: view_output.sh ZOLVIN
#
# The rule, as the expectations below are written from it:
# - A typed line (-e, standard input) shows its view in a window, which at the terminal is the
#   view written on standard output: a table's text, or a graph's picture (its .png path).
# - In a program a view keyword (WALD, STATS, HIST, ...) runs as DO: its view is shown only
#   where the object's window is open (here none is), so it writes nothing. An object.view
#   statement, SHOW, an unnamed graph (LINE) and an unnamed estimation open a window, as typed.
#   A named estimation opens none anywhere, nor does a procedure (FORECAST) on an object
#   without a window, whose evaluation table is only printed.
# - PON, or the option P, prints the view as well: the printer is standard output, a table's
#   text or a graph's page (its .pdf path). A view both printed and shown is written once, by
#   the printer: the window takes it without writing it.
# Every figure in a table comes from the program itself; only which views appear, and how
# often, is checked (by each view's title line, or by the pictures' file kinds).
# ctest timeout: 120
# ctest label: slow
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

cat > setup.txt <<'SETUP'
create u 20
series x = @trend + @sin(@trend)
series y = 1 + 2*x + @cos(@trend*3)
equation eq.ls y c x
group g x y
var v.ls 1 1 x y
SETUP

# runs ROAD COMMAND: zolvin with the setup and the command on the road, in a fresh folder; its
# standard output in out.
runs() {
    rm -rf road && mkdir road && cd road || exit 1
    case "$1" in
    program) { cat ../setup.txt; echo "$2"; } > p.prg && "$zolvin" p.prg < /dev/null > ../out 2> /dev/null ;;
    pon) { cat ../setup.txt; echo pon; echo "$2"; } > p.prg && "$zolvin" p.prg < /dev/null > ../out 2> /dev/null ;;
    e)
        set -- "$2"
        while read -r line; do set -- "$@" -e "$line"; done < ../setup.txt
        last="$1"
        shift
        "$zolvin" "$@" -e "$last" < /dev/null > ../out 2> /dev/null
        ;;
    stdin) { cat ../setup.txt; echo "$2"; } | "$zolvin" > ../out 2> /dev/null ;;
    esac
    cd .. || exit 1
}

# What the setup alone writes (the workfile window's range and sample), the same on every road.
runs stdin ""
setup_lines=$(wc -l < out)

# seen MARK: what the command wrote after the setup: for a table (MARK a pattern of its title
# line), how many times the title stands there; for a graph (MARK "picture"), the kinds of the
# pictures written, "-" for none. Any other line written makes the answer "other".
seen() {
    tail -n +"$((setup_lines + 1))" out > extra
    if [ "$1" = picture ]; then
        grep -v '\.png$\|\.pdf$' extra | grep -q . && { echo other; return; }
        kinds=$(sed -n 's/.*\.\(png\|pdf\)$/\1/p' extra | tr '\n' ' ' | sed 's/ $//')
        echo "${kinds:--}"
        return
    fi
    copies=$(grep -c "$1" extra)
    [ "$copies" -eq 0 ] && [ -s extra ] && { echo other; return; }
    echo "$copies"
}

# command | mark | program | program after PON | -e | standard input
while IFS='|' read -r command mark program pon e stdin; do
    for road in program pon e stdin; do
        eval "expected=\$$road"
        runs "$road" "$command"
        got=$(seen "$mark")
        [ "$got" = "$expected" ] || fail "$command ($road): wrote $got, expected $expected"
    done
done <<'TABLE'
eq.wald c(2)=2|^Wald Test:$|1|1|1|1
wald c(2)=2|^Wald Test:$|0|1|1|1
eq.auto(1)|^Breusch-Godfrey Serial Correlation LM Test:$|1|1|1|1
eq.white|^White Heteroskedasticity Test:$|1|1|1|1
eq.chow 10|^Chow Breakpoint Test: 10$|1|1|1|1
eq.reset(1)|^Ramsey RESET Test:$|1|1|1|1
stats x y|^ Mean |0|1|1|1
stats(p) x y|^ Mean |1|1|1|1
show x y|^ *obs  *X  *Y$|1|1|1|1
ls y c x|^Dependent Variable: Y$|1|1|1|1
equation e2.ls y c x|^Dependent Variable: Y$|0|1|0|0
g.coint(c,1)|Johansen Cointegration Test$|1|1|1|1
eq.forecast(e) yf|^Forecast: YF$|0|1|0|0
hist x|picture|-|pdf|png|png
x.hist|picture|png|pdf|png|png
line x y|picture|png|pdf|png|png
v.impulse(4, m) x y @ x y|picture|png|pdf|png|png
TABLE

# A program writes the same whichever way it is started: as zolvin's file, through RUN given
# with -e, or through RUN on standard input.
{ cat setup.txt; printf 'pon\neq.wald c(2)=2\nx.hist\nstats x y\n'; } > both.prg
"$zolvin" both.prg < /dev/null > file.out 2> /dev/null
"$zolvin" -e "run both" < /dev/null > e.out 2> /dev/null
echo "run both" | "$zolvin" > stdin.out 2> /dev/null
for road in e stdin; do
    sed 's/[0-9][0-9]:[0-9][0-9]$/TIME/' $road.out > compared
    sed 's/[0-9][0-9]:[0-9][0-9]$/TIME/' file.out | diff -u - compared ||
        fail "the program run through RUN ($road) wrote other output than its file"
done
exit $status
