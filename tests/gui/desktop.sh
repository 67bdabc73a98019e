#!/bin/sh
# desktop.sh: zolvin-gui on Qt's offscreen platform. Without a display it says so and exits 2.
# With one, lines given by -e are typed into the command window: TIC and TOC, the Longley
# data (the NIST StRD file) made into a workfile, LS of Y on C and X1 .. X6, its output frozen
# as TAB01 and shown, Y's sheet shown; the hidden "_grab" writes the main window, which must
# match the committed reference (at most 0.5 % of its pixels differing by more than 48 in a
# channel) on the offscreen platform, and on an X server (xcb under xvfb-run) when there is one.
# A mismatch keeps the picture and a difference image in KEEP. Group: gui.
# Usage: desktop.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../numeric/testdata/nist/linear/Longley.dat"
reference="$here/desktop_longley.png"
. "$(cd "$here/.." && pwd)/sandbox.sh"

# 1. Without a display: the message and status 2, not Qt's abort.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] || fail "no display: exit status $rc"
[ "$(cat err)" = "zolvin-gui: no display" ] || fail "no display: $(cat err)"

# 2. The session, in a frame of 1024 x 768 placed at the screen's corner.
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=1024\r\nH=768\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
set -- -e tic -e toc -e 'create a 1947 1962'
column=1
for name in y x1 x2 x3 x4 x5 x6; do
    values=$(sed -n '61,76p' "$data" | tr -d '\r' |
        awk -v c=$column '{ printf "%s%s", (NR > 1 ? ", " : ""), $c }')
    set -- "$@" -e "series $name" -e "$name.fill $values"
    column=$((column + 1))
done
set -- "$@" -e 'equation eq1.ls y c x1 x2 x3 x4 x5 x6' -e 'freeze(tab01) eq1.output' \
    -e 'show tab01' -e 'show y' -e '_grab shot.png' -e exit
# session PLATFORM COMMAND...: the session's command on the Qt platform, its picture against
# the reference.
session() {
    platform="$1"
    shift
    rm -f shot.png
    QT_QPA_PLATFORM="$platform" ZOLVIN_TEST_COMMANDS=1 "$@" > out 2> err
    rc=$?
    [ "$rc" -eq 0 ] || fail "$platform: exit status $rc: $(cat err)"
    [ -s shot.png ] || fail "$platform: shot.png not written"
    share=$(QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" \
        -e "_comparepicture shot.png $reference" -e exit 2> err | tail -n 1)
    if ! awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }'; then
        fail "$platform: shot.png differs from the reference in a share of $share of its pixels"
        mkdir -p "$keep" && cp shot.png "$keep/$platform.png" &&
            cp shot.png_difference.png "$keep/${platform}_difference.png" 2> /dev/null
        echo "kept in $keep"
    fi
}
session offscreen env "$gui" "$@"
# 3. The same picture on an X server (xcb), when one can be started.
if command -v xvfb-run > /dev/null; then
    session xcb xvfb-run -a -s '-screen 0 1280x1024x24' "$gui" "$@"
fi
exit $status
