#!/bin/sh
# graph_print.sh: PRINT of a graph view from a program run by zolvin (print.prg, written below:
# R's Nile flows, graph/testdata/nile.csv, and `print nile.line`) on each kind of printer, with
# A4 paper (PAPERSIZE=a4, 8.27 x 11.69 inches, 595.32 x 841.92 points):
# - no printer chosen (the terminal's default is standard output, which cannot show a picture):
#   NILE_LINE.pdf, one A4 portrait page whose text holds the axis labels and the legend, on
#   its side with PRINT(L);
# - "PDF file" with "Graph Orientation" landscape: the page is 841.92 x 595.32 points;
# - "PostScript file": NILE_LINE.ps starting "%!PS";
# - the queue "office" (stand-in lpstat and lp first on PATH): lp gets -d office -t NILE_LINE --
#   and a PDF file beside the default folder, which is gone afterwards; nothing else is left;
# - lp exiting 1: the program stops with "Printing cancelled from the print queue." and leaves
#   no file.
# Group: graph. Usage: graph_print.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
need_pdf_tools
# ctest skip: 77
export PAPERSIZE=a4
mkdir -p "$XDG_CONFIG_HOME/zolvin" data bin
ini="$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$here/../../graph/testdata/nile.csv" data/nile.csv
printf 'create a 1871 1970\nread(d=c) data/nile.csv year nile\nprint nile.line\n' > print.prg

# The files the run left in the default folder, one a line (the test's own set aside).
left() {
    ls -A | grep -v '^\(bin\|config\|data\|state\|print\.prg\|sideways\.prg\|out\|err\|lp\.args\|lp\.file\)$'
}
# "WIDTH HEIGHT" of the first page in points.
page_size() {
    pdfinfo "$1" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p'
}

# 1. The default printer of the terminal: a PDF page.
"$zolvin" print.prg > out 2> err || fail "default printer: exit status $?: $(cat err)"
[ "$(left)" = NILE_LINE.pdf ] || fail "default printer left: $(left)"
[ "$(tail -n 1 out)" = "$(pwd -P)/NILE_LINE.pdf" ] || fail "default printer path: $(cat out)"
[ "$(page_size NILE_LINE.pdf)" = "595.32 841.92" ] ||
    fail "portrait page size: $(page_size NILE_LINE.pdf)"
[ "$(pdfinfo NILE_LINE.pdf | sed -n 's/^Pages: *//p')" = 1 ] || fail "not one page"
pdftotext -layout NILE_LINE.pdf nile.txt || fail "NILE_LINE.pdf does not read"
# The flows run from 456 to 1370: the left axis steps by 200 from 400 to 1400; the years
# 1871-1970 are marked every ten years from 1880, in two digits.
for label in 400 800 1400 80 00 70 NILE; do
    grep -qw "$label" nile.txt || fail "no $label on the printed page: $(cat nile.txt)"
done
rm -f NILE_LINE.pdf nile.txt
# PRINT(L) turns this one page on its side.
sed 's/^print /print(l) /' print.prg > sideways.prg
"$zolvin" sideways.prg > out 2> err || fail "print(l): exit status $?: $(cat err)"
[ "$(page_size NILE_LINE.pdf)" = "841.92 595.32" ] ||
    fail "print(l) page size: $(page_size NILE_LINE.pdf)"
rm -f NILE_LINE.pdf

# 2. The PDF file printer on its side.
printf '[Printers]\r\nPrinter=PDF file\r\nDriver=PDF\r\nPort=file\r\nGraph Orientation=landscape\r\n' \
    > "$ini"
"$zolvin" print.prg > out 2> err || fail "landscape: exit status $?: $(cat err)"
[ "$(left)" = NILE_LINE.pdf ] || fail "landscape left: $(left)"
[ "$(page_size NILE_LINE.pdf)" = "841.92 595.32" ] ||
    fail "landscape page size: $(page_size NILE_LINE.pdf)"
rm -f NILE_LINE.pdf

# 3. The PostScript file printer.
printf '[Printers]\r\nPrinter=PostScript file\r\nDriver=PS\r\nPort=file\r\n' > "$ini"
"$zolvin" print.prg > out 2> err || fail "PostScript: exit status $?: $(cat err)"
[ "$(left)" = NILE_LINE.ps ] || fail "PostScript left: $(left)"
[ "$(head -c 4 NILE_LINE.ps)" = "%!PS" ] || fail "NILE_LINE.ps does not start with %!PS"
rm -f NILE_LINE.ps

# 4. A print queue: lp gets the document's name and a PDF, which is removed after.
cat > bin/lpstat << 'SCRIPT'
#!/bin/sh
[ "$LC_ALL" = C ] || exit 3
case "$1" in
-e) printf 'office\nlab\n' ;;
-d) echo 'system default destination: office' ;;
*) exit 1 ;;
esac
SCRIPT
write_lp() {
    cat > bin/lp << SCRIPT
#!/bin/sh
printf '%s\n' "\$@" > "$(pwd)/lp.args"
for last; do :; done
cp "\$last" "$(pwd)/lp.file"
exit $1
SCRIPT
    chmod +x bin/lp bin/lpstat
}
write_lp 0
printf '[Printers]\r\nPrinter=office\r\nDriver=CUPS\r\nPort=office\r\n' > "$ini"
PATH="$(pwd)/bin:$PATH" "$zolvin" print.prg > out 2> err || fail "queue: exit status $?: $(cat err)"
[ "$(sed -n 1,5p lp.args | tr '\n' ' ')" = "-d office -t NILE_LINE -- " ] ||
    fail "lp arguments: $(cat lp.args)"
spooled=$(sed -n 6p lp.args)
[ "$(dirname "$spooled")" = "$(pwd -P)" ] || [ "$(dirname "$spooled")" = "$(pwd)" ] ||
    fail "the spooled file is not beside the default folder: $spooled"
[ ! -e "$spooled" ] || fail "the spooled file $spooled is left"
[ "$(head -c 5 lp.file)" = "%PDF-" ] || fail "lp did not get a PDF"
[ -z "$(left)" ] || fail "queue left: $(left)"

# 5. lp failing: the print is cancelled and leaves nothing.
write_lp 1
rm -f lp.args lp.file
PATH="$(pwd)/bin:$PATH" "$zolvin" print.prg > out 2> err && fail "lp failing: exit status 0"
grep -q 'Printing cancelled from the print queue\.' err || fail "lp failing: $(cat err)"
[ -f lp.args ] || fail "lp was not run"
[ -z "$(left)" ] || fail "lp failing left: $(left)"
exit $status
