#!/bin/sh
# graph_defaults_restart.sh: what the graphics defaults sheet (menu 245) keeps for the next run.
# A first run chooses Windows metafiles on its Metafiles page and ends the sheet with OK: the
# settings file holds "Metafile Type=0" and the default graph font (12 points Arial, -1200 in
# 1/7200 inch). The font keys are then edited by hand; a second run's sheet, ended OK unchanged,
# writes back the font and the type it read (not the program's own 1 and Arial). The first run
# also writes the default graph into Graph.ini. Group: graph.
# Usage: graph_defaults_restart.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
ini="$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"

# value KEY: the value of KEY in the settings file (its line ends may be CR LF).
value() {
    tr -d '\r' < "$ini" | sed -n "s/^$1=//p"
}

ZOLVIN_TEST_COMMANDS=1 "$zolvin" -e 'create a 1990 1999' -e '_dialog GraphOptions 580=1 ok' \
    -e '_menu 245' -e exit < /dev/null > out1 2> err1 || fail "first run: $(cat err1)"
[ -f "$ini" ] || fail "no settings file after the first run: $(cat out1 err1)"
[ "$(value 'Metafile Type')" = 0 ] || fail "Metafile Type '$(value 'Metafile Type')'"
[ "$(value GLableH) $(value GLabelW) $(value GLabelI)" = "-1200 400 0" ] ||
    fail "the default graph font: $(cat "$ini")"
[ "$(value 'GLabel Font')" = Arial ] || fail "the face: $(value 'GLabel Font')"
# The default graph itself is kept beside the settings, as a one-object workfile image.
[ -s "$XDG_CONFIG_HOME/zolvin/Graph.ini" ] || fail "no Graph.ini: $(ls "$XDG_CONFIG_HOME/zolvin")"

sed -i 's/^GLableH=-1200/GLableH=-1600/; s/^GLabelW=400/GLabelW=700/; s/^GLabel Font=Arial/GLabel Font=Courier New/' "$ini"
ZOLVIN_TEST_COMMANDS=1 "$zolvin" -e 'create a 1990 1999' -e '_dialog GraphOptions ok' \
    -e '_menu 245' -e exit < /dev/null > out2 2> err2 || fail "second run: $(cat err2)"
[ "$(value 'Metafile Type')" = 0 ] || fail "Metafile Type after the second run '$(value 'Metafile Type')'"
[ "$(value GLableH) $(value GLabelW) $(value 'GLabel Font')" = "-1600 700 Courier New" ] ||
    fail "the font read back: $(cat "$ini")"
exit $status
