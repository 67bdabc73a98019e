#!/bin/sh
# metafile_export.sh: the Nile line graph G1 at 4 x 3 inches written by METAFILE as a placeable
# Windows metafile and as an enhanced metafile, read back here byte by byte: the placeable
# header's key, bounds, units and checksum (the XOR of its first ten words, computed here), the
# enhanced header's type, signature and frame. Bounds, frame and checksum must agree with what
# Debian's libUEMF and python3-pil read from the same files (graph/testdata/metafile/readings.txt,
# made by make_readings.sh there); when wmf2svg (libwmf-bin) is installed, it must draw the WMF
# with the texts it found then. Names keep their case. Group: graph.
# Usage: metafile_export.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../graph/testdata"
. "$(cd "$here/.." && pwd)/sandbox.sh"

readings="$data/metafile/readings.txt"
cp "$data/nile.csv" "$data/metafile/nile_metafiles.prg" .
"$zolvin" nile_metafiles.prg > out 2> err || fail "exit status $?: $(cat err)"
"$zolvin" -e 'create a 1871 1970' -e 'read(d=c) nile.csv year nile' -e 'graph g1.line nile' \
    -e 'g1.metafile(c) Plot2' -e 'g1.metafile' < /dev/null > out2 2> err2
grep -q 'No file name specified' err2 || fail "METAFILE without a name: $(cat err2)"

# words FILE OFFSET COUNT: COUNT unsigned 16-bit little-endian words from OFFSET.
words() {
    od -An -v -tu2 --endian=little -j "$2" -N "$((2 * $3))" "$1" | tr -s ' \n' '  ' | sed 's/^ //;s/ $//'
}

# 1. The placeable header: key D7 CD C6 9A, handle and origin 0, 720 units an inch, reserved 0,
#    the checksum the XOR of words 0-9; bounds and checksum as libUEMF and PIL read them.
[ -f plot.wmf ] || fail "plot.wmf was not written"
set -- $(words plot.wmf 0 11)
[ "$1 $2" = "52695 39622" ] || fail "placeable key words: $1 $2"
[ "$3 $4 $5" = "0 0 0" ] || fail "handle and origin: $3 $4 $5"
[ "$8" = 720 ] || fail "units an inch: $8"
[ "$9 ${10}" = "0 0" ] || fail "reserved: $9 ${10}"
xor=0
for word in "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "$9" "${10}"; do
    xor=$((xor ^ word))
done
[ "$xor" = "${11}" ] || fail "checksum ${11}, XOR of the words $xor"
expected=$(sed -n 's/^wmf placeable key 0x9AC6CDD7 dst \([0-9 ]*\) inch 720 checksum \(0x[0-9A-F]*\)$/\1 \2/p' "$readings")
actual=$(printf '0 0 %d %d 0x%04X' "$6" "$7" "${11}")
[ "$actual" = "$expected" ] || fail "bounds and checksum '$actual', libUEMF read '$expected'"
pil=$(sed -n 's/^pil wmf bbox \([0-9 ]*\) dpi.*/\1/p' "$readings")
[ "0 0 $6 $7" = "$pil" ] || fail "bounds 0 0 $6 $7, PIL read $pil"
# At most 8 inches wide.
[ "$6" -le 5760 ] || fail "width $6 beyond 8 inches"

# 2. The enhanced metafile: record type 1 first, " EMF" at offset 40, the frame libUEMF read.
[ -f plot.emf ] || fail "plot.emf was not written"
set -- $(words plot.emf 0 2)
[ "$1 $2" = "1 0" ] || fail "first record type $1 $2"
signature=$(od -An -c -j 40 -N 4 plot.emf | tr -d ' \n')
[ "$signature" = "EMF" ] || fail "signature '$signature'"
set -- $(od -An -v -td4 --endian=little -j 24 -N 16 plot.emf)
frame=$(sed -n 's/^emf frame \([-0-9 ]*\) signature.*/\1/p' "$readings")
[ "$1 $2 $3 $4" = "$frame" ] || fail "frame $1 $2 $3 $4, libUEMF read $frame"

# 3. Names keep their case: Plot2.emf, and no plot2.emf.
[ -f Plot2.emf ] && [ ! -f plot2.emf ] || fail "Plot2.emf: $(ls)"

# 4. wmf2svg draws the WMF with the texts of the graph.
if command -v wmf2svg > /dev/null; then
    wmf2svg -o plot.svg plot.wmf || fail "wmf2svg failed"
    texts=$(sed -n 's/^[[:space:]]*>\([^<]*\)<\/text>.*/\1/p' plot.svg | tr -d '\n')
    grep -qx "svg texts $texts" "$readings" || fail "wmf2svg texts: $texts"
fi
exit $status
