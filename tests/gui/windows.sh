#!/bin/sh
# windows.sh: zolvin-gui on Qt's offscreen platform draws a workfile window in label mode (one
# object a row, its label text beside the name, a long name pushing the label right) and a text
# window showing a text file; each picture of the main window must match its committed reference
# in windows/ (at most 0.5 % of its pixels differing by more than 48 in a channel: the working
# folder in the captions and the status line differs between runs). A mismatch
# keeps the picture and a difference image in KEEP. Group: gui.
# Usage: windows.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
fixed="$here/windows"
. "$(cd "$here/.." && pwd)/sandbox.sh"

mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=1024\r\nH=768\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$fixed/notes.txt" notes.txt

# picture NAME COMMAND...: the commands typed in the command window, then the main window
# grabbed and compared with windows/NAME.png.
picture() {
    name="$1"
    shift
    rm -f shot.png
    for line in "$@"; do
        set -- "$@" -e "$line"
        shift
    done
    QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" "$@" -e '_grab shot.png' -e exit \
        > out 2> err
    rc=$?
    [ "$rc" -eq 0 ] || fail "$name: exit status $rc: $(cat err)"
    [ -s shot.png ] || fail "$name: shot.png not written"
    share=$(QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" \
        -e "_comparepicture shot.png $fixed/$name.png" -e exit 2> err | tail -n 1)
    if ! awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }'; then
        fail "$name: the picture differs from the reference in a share of $share of its pixels"
        mkdir -p "$keep" && cp shot.png "$keep/$name.png" &&
            cp shot.png_difference.png "$keep/${name}_difference.png" 2> /dev/null
        echo "kept in $keep"
    fi
}

# 1. A workfile window in label mode (Label +/-, 231) over a saved workfile: the labels show the
# objects' stored times and descriptions.
cp "$fixed/labels.zf1" labels.zf1
picture workfile_label 'load labels' '_menu 231'
# 2. A text window over a text file.
picture text_window 'open notes.txt'
exit $status
