#!/bin/sh
# graph_procedures.sh: procedures typed on a graph whose window is open, on zolvin-gui (Qt's
# offscreen platform). G1 is shown, then given a text label, options by their words and the
# options sheet (answered Cancel): each acts on G1 and leaves its window showing it, with no
# error; the window's text then names the graph. Without a display the test is skipped
# (status 77). Group: gui.
# Usage: graph_procedures.sh ZOLVIN_GUI
# ctest arguments: zolvin-gui
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1990 1999' \
    -e 'series x = @trend' -e 'graph g1.line x' -e 'show g1' -e 'g1.addtext hello' \
    -e 'g1.options -inbox' -e '_dialog GraphOptions cancel' -e 'g1.options' \
    -e 'g1.legend -display' -e '_window' -e '_grabmodal question.png No' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
grep -v XDG_RUNTIME_DIR err > errors
[ -s errors ] && fail "errors: $(cat errors)"
grep -q '^Graph: G1 ' out || fail "the active window is not G1's: $(head -2 out)"
exit "$status"
