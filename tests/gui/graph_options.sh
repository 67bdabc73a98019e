#!/bin/sh
# graph_options.sh: the "Graph Options" sheet on zolvin-gui (Qt's offscreen platform). A graph
# window's view 0 (menu id 1250) opens the sheet on a line graph's Lines & Symbols page, a bar
# graph's Bars & Pies page and a scatter's Type page, whose Axes & Scaling and Legend pages are
# pictured as well; the Options menu's graphics defaults (menu id 245) open the global sheet on
# its General and Metafiles pages. "_GRABMODAL" pictures each sheet and answers Cancel, which leaves each graph
# as it was. Each picture must match the committed reference (at most 0.5 % of its pixels
# differing by more than 48 in a channel); a mismatch keeps the picture and a difference image
# in KEEP. Then the graph's options answered on the General page and Cancel leave the graph's
# picture as it was, the same answered OK change it; and the defaults sheet ended OK with "Put
# graph in box" cleared gives the graphs of the next run no box. Without a display the test is skipped
# (status 77). Group: gui.
# Usage: graph_options.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 180
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1990 1999' \
    -e 'series x = @trend' -e 'series y = 10 - @trend' -e 'series z = @trend * 2' \
    -e 'graph g1.line x y' -e 'graph g2.bar x y z' -e 'graph g3.scat x y' \
    -e 'show g1' -e '_grabmodal lines.png Cancel' -e '_menu 1250' \
    -e 'show g2' -e '_grabmodal bars.png Cancel' -e '_menu 1250' \
    -e 'show g3' -e '_grabmodal type.png Cancel' -e '_menu 1250' \
    -e '_grabmodal axes.png Axes & Scaling|Cancel' -e '_menu 1250' \
    -e '_grabmodal legend.png Legend|Cancel' -e '_menu 1250' \
    -e '_grabmodal general.png Cancel' -e '_menu 245' \
    -e '_grabmodal metafiles.png Metafiles|Cancel' -e '_menu 245' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
for picture in lines bars type axes legend general metafiles; do
    [ -s "$picture.png" ] || fail "the $picture page was not pictured: $(cat err)"
done
compare_picture lines.png "$here/graph_options_lines.png" \
    bars.png "$here/graph_options_bars.png" \
    type.png "$here/graph_options_type.png" \
    axes.png "$here/graph_options_axes.png" \
    legend.png "$here/graph_options_legend.png" \
    general.png "$here/graph_options_general.png" \
    metafiles.png "$here/graph_options_metafiles.png"

# share A B: the share of pixels of two pictures of this run that differ.
share() {
    QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e "_comparepicture $1 $2" -e exit \
        2> /dev/null | tail -n 1
}
differs() {
    awk -v s="$1" 'BEGIN { exit !(s != "" && s + 0 > 0.005) }'
}

# grab_graph PICTURE LINE...: a run that makes the line graph G1 of X and Y, shows it, runs the
# lines and grabs the main window as PICTURE; every grab is taken by
# the same last line ("_grab g.png"), so that the command window looks the same in each. A run
# whose lines answer a dialog ends by answering "No" to the question whether to save the
# workfile.
grab_graph() {
    picture="$1"
    shift
    QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1990 1999' \
        -e 'series x = @trend' -e 'series y = 10 - @trend' -e 'graph g1.line x y' -e 'show g1' \
        "$@" -e '_grab g.png' -e '_grabmodal question.png No' -e exit > out 2> err ||
        fail "$picture: exit status $?: $(cat err)"
    ! grep -q refused err || fail "$picture: an answer was refused: $(cat err)"
    [ -s g.png ] && mv g.png "$picture" || fail "$picture was not grabbed: $(cat err)"
}

# The graph's options (the OPTIONS command without words) answered on the General page, by the
# page's own template, with "Yellow background" and "Use color if possible" cleared (a new graph
# has both): the sheet's Cancel leaves the graph's picture as it was, OK changes it (black lines
# on white).
grab_graph before.png
grab_graph cancelled.png -e '_dialog OPTIONGENERAL 466=0 366=0' -e '_dialog GraphOptions cancel' \
    -e 'g1.options'
grab_graph changed.png -e '_dialog OPTIONGENERAL 466=0 366=0' -e '_dialog GraphOptions ok' \
    -e 'g1.options'
cancelled=$(share before.png cancelled.png)
[ "$cancelled" = 0.000000 ] || fail "Cancel changed the graph's picture (share $cancelled)"
changed=$(share before.png changed.png)
differs "$changed" || fail "OK left the graph's picture as it was (share $changed)"

# The defaults of new graphs across runs: the defaults sheet ended OK with "Put graph in box"
# (373) cleared writes Graph.ini; a graph of the next run then looks like one whose box its own
# sheet cleared in a run without Graph.ini, and unlike one that keeps it.
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1990 1999' \
    -e '_dialog GraphOptions 373=0 ok' -e '_menu 245' -e '_grabmodal question.png No' \
    -e exit > out 2> err || fail "defaults session: $(cat err)"
[ -s "$XDG_CONFIG_HOME/zolvin/Graph.ini" ] || fail "no Graph.ini: $(ls "$XDG_CONFIG_HOME/zolvin")"
grab_graph unboxed.png
mv "$XDG_CONFIG_HOME/zolvin/Graph.ini" kept.ini
grab_graph boxed.png
grab_graph cleared.png -e '_dialog GraphOptions 373=0 ok' -e '_menu 1250'
same=$(share unboxed.png cleared.png)
[ "$same" = 0.000000 ] || fail "the next run's graph is not the unboxed one (share $same)"
boxed=$(share unboxed.png boxed.png)
differs "$boxed" || fail "the next run's graph kept its box (share $boxed)"
exit $status
