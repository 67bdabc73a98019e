#!/bin/sh
# session.sh: a working session on zolvin-gui (Qt's offscreen platform), pictured after its
# steps. Quarterly data from 1950:1 to 2000:4: X1 from a seeded NRND, X2 its square, twelve
# series read from a text file, and EQ1 estimated by least squares. Each "_grab" writes the main
# window, which must match its committed reference in session/ (at most 0.5 % of its pixels
# differing by more than 48 in a channel: the digits of the working folder's name differ between
# runs, and text may land a pixel apart), and each "_window" text must name what the window shows:
#   workfile.png  the workfile window lists every object made (C, EQ1, the twelve series, RESID,
#                 X1, X2), each after the icon of its type, and names EQ1 as its default
#                 equation;
#   series.png    X1's sheet: the dates in the row header beside its values;
#   view.png      X1's View popup, opened by its bar's View button (Spreadsheet chosen);
#   group.png     the group of GDP and CONSUMPTION: the dates in the row header, the member
#                 names over the columns, every value whole in its column;
#   equation.png  EQ1's window: the estimation output whole, its Prob. column included;
#   graph.png     LINE GDP CONSUMPTION: the untitled graph in a graph window of its own (an
#                 unnamed LS then opens an equation window, "Equation: UNTITLED");
#   saved.png     a second workfile saved as OTHER: its caption and the status line name it.
# A mismatch keeps the picture and a difference image in KEEP. Without a display the test is
# skipped (status 77). Group: gui.
# Usage: session.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
fixed="$here/session"
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"
# The pictures show the working folder (status line, the saved workfile's caption): the session
# runs in a folder whose name has the same letters and width in every run, the process number
# in seven digits (the font's digits are equally wide), so that only the digits' shapes differ.
session_folder="/tmp/zolvin-gui-session-$(printf '%07d' $$)"
rm -rf "$session_folder" && mkdir "$session_folder" || exit 1
trap 'rm -rf "$work" "$runtime" "$session_folder"' EXIT
cd "$session_folder" || exit 1

mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=1024\r\nH=768\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
# Twelve columns of 204 quarters: column j of row i is 1000 + 3 i + 50 j + (7 i j mod 10) / 4.
awk 'BEGIN { for (i = 0; i < 204; i++) { line = "";
    for (j = 1; j <= 12; j++) line = line (j > 1 ? " " : "") sprintf("%.4f", 1000 + 3 * i + 50 * j + (7 * i * j % 10) / 4);
    print line } }' > data.txt
names='gdp consumption invest gov exports imports m1 rate cpi wages jobs prices'


QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create q 1950:1 2000:4' \
    -e 'rndseed 12345' -e 'series x1 = nrnd' -e 'genr x2 = x1^2' -e "read data.txt $names" \
    -e 'equation eq1.ls gdp c x1' -e '_grab workfile.png' -e '_window' \
    -e 'show x1' -e '_grab series.png' -e '_grabmodal view.png Spreadsheet' -e '_click 471' \
    -e 'group g gdp consumption' -e 'show g' \
    -e '_grab group.png' -e '_window' -e 'show eq1' -e '_grab equation.png' \
    -e 'line gdp consumption' -e '_grab graph.png' -e '_window' -e 'ls gdp c x1' -e '_window' \
    -e 'create u 6' -e 'save other' -e '_grab saved.png' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s view.png ] || fail "the View button opened no popup"
for name in c eq1 $names resid x1 x2; do
    grep -Eq "^   (.* )?$name( |\$)" out || fail "the workfile window does not list $name"
done
grep -q 'default eq: eq1' out || fail "the workfile window names no default equation EQ1"
# The group's sheet as text: its header row and the first quarter.
grep -Eq '^ *obs +GDP +CONSUMPTION$' out || fail "the group sheet has no name header"
grep -Eq '^ *1950:1 +1050\.0* +1100\.0*$' out || fail "the group sheet lacks 1950:1"
grep -q '^Graph: UNTITLED   Workfile: UNTITLED$' out || fail "LINE opened no graph window"
grep -q '^Equation: UNTITLED   Workfile: UNTITLED$' out || fail "LS opened no equation window"
grep -q "^Workfile: OTHER - (.*/other.zf1)\$" out || fail "the caption does not name OTHER"
# Closing a changed workfile by the close button of its window asks "Save changes to MACRO1?"
# on the desktop ("_GRABMODAL" pictures it and answers): Cancel keeps MACRO1 open and changed,
# No closes it unsaved, Yes saves it first.
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create macro1 a 1990 1995' \
    -e 'series gdp = @trend' -e 'save macro1' -e 'genr zz = gdp/2' \
    -e '_grabmodal cancel.png Cancel' -e '_click close' -e '_window' \
    -e '_grabmodal no.png No' -e '_click close' -e '_window' -e 'load macro1' -e '_window' \
    -e 'genr zz = gdp/2' -e '_grabmodal yes.png Yes' -e '_click close' -e 'load macro1' \
    -e '_window' -e exit > close.out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "closing MACRO1: exit status $rc: $(cat err)"
[ -s cancel.png ] && [ -s no.png ] && [ -s yes.png ] || fail "a close asked no question"
# The question box over the main window: its question icon and the whole question.
compare_picture cancel.png "$fixed/cancel.png"
# Three windows printed: after Cancel (ZZ listed), after the LOAD that follows No (no ZZ),
# after the LOAD that follows Yes (ZZ saved); nothing after No.
[ "$(grep -c '^Workfile: MACRO1 - ' close.out)" -eq 3 ] || fail "closing MACRO1: $(cat close.out)"
awk '/^Workfile/ { n++ } /^   zz$/ { z[n] = 1 } END { exit !(z[1] && !z[2] && z[3]) }' \
    close.out || fail "ZZ kept by Cancel, dropped by No, saved by Yes: $(cat close.out)"

compare_picture workfile.png "$fixed/workfile.png" \
    series.png "$fixed/series.png" \
    view.png "$fixed/view.png" \
    group.png "$fixed/group.png" \
    equation.png "$fixed/equation.png" \
    graph.png "$fixed/graph.png" \
    saved.png "$fixed/saved.png"
exit $status
