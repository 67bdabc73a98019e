#!/bin/sh
# make_readings.sh: the independent readings of the Nile graph's metafiles that the end-to-end
# test compares with. Runs nile_metafiles.prg through zolvin, then reads plot.wmf and plot.emf
# with libUEMF (uemf_walk.c: every record through the library's safety checks), draws plot.wmf
# with wmf2svg (libwmf-bin) and lists the texts of its SVG, and reads the headers with
# python3-pil. Writes readings.txt beside this script.
# Usage: make_readings.sh ZOLVIN   (needs libuemf-dev, libwmf-bin, python3-pil, a C compiler)
set -e
zolvin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -o "$work/uemf_walk" "$here/uemf_walk.c" -luemf
cp "$here/nile_metafiles.prg" "$here/../nile.csv" "$work/"
cd "$work"
HOME="$work" XDG_CONFIG_HOME="$work/config" "$zolvin" nile_metafiles.prg > /dev/null
{
    echo "# libUEMF (uemf_walk.c)"
    ./uemf_walk plot.wmf
    ./uemf_walk plot.emf
    echo "# wmf2svg plot.wmf: the texts of the SVG in order"
    wmf2svg -o plot.svg plot.wmf
    printf 'svg texts '
    sed -n 's/^[[:space:]]*>\([^<]*\)<\/text>.*/\1/p' plot.svg | tr -d '\n'
    echo
    echo "# python3-pil"
    /usr/bin/python3 -c '
from PIL import Image
wmf = Image.open("plot.wmf")
print("pil wmf bbox %d %d %d %d dpi %s" % (wmf.info["wmf_bbox"] + (wmf.info["dpi"],)))
emf = Image.open("plot.emf")
print("pil emf format %s" % emf.format)'
} > "$here/readings.txt"
cat "$here/readings.txt"
