#!/usr/bin/python3
# make_book_xls.py: writes book.xls, an Excel 97-2003 (BIFF8) workbook, with python3-xlwt, and
# with python3-xlrd the expected reading beside it:
#   book_cells.txt  per sheet, every number cell: sheet, row, column, the value as float.hex
#                   after the reader's rules (NA above 1e100 or not finite, 0 below 1e-100);
#   book_sst.txt    the shared-string table, one string a line (UTF-8), as xlrd reads it.
# Sheets: Sheet1 (names X, Y; the first sheet), DATA (names A, B), FILLER (1,500 texts, ASCII
# and Greek, written first so that the SST spans several CONTINUE records and the names of
# Sheet1 and DATA lie past them) and the UTF-16 named sheet "Δέλτα" (name DV).
# Run: /usr/bin/python3 make_book_xls.py   (in this folder)
import math
import xlrd
from xls_cells import write_number_cells, write_sheet
import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet1 = book.add_sheet("Sheet1")
data = book.add_sheet("DATA")
filler = book.add_sheet("FILLER")
delta = book.add_sheet("Δέλτα")

for i in range(1500):
    text = ("τιμή %04d αβγ" % i) if i % 3 == 0 else ("filler text %04d" % i)
    filler.write(i // 10, i % 10, text)

quarters = ["1990Q%d" % q for q in range(1, 5)] + ["1991Q%d" % q for q in range(1, 5)]
# Integers and hundredths go as RK (and MULRK when side by side), others as NUMBER.
x = [1, 2.5, 0.01, -7, 123456789, 1e-5, math.pi, 1e300]
y = [10, 20, None, 1e-200, -0.5, 536870912, 1234.56, 2 ** -30]
a = [100, 200, 300, 400, 500, 600, 700, 800]
b = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]
d = [1.5, -2.25, 3, 4, 5, 6, 7, 8]

for sheet, names, columns in ((sheet1, ["X", "Y"], [x, y]), (data, ["A", "B"], [a, b]),
                              (delta, ["DV"], [d])):
    write_sheet(sheet, names, columns, quarters)
book.save("book.xls")

read = xlrd.open_workbook("book.xls", on_demand=True)

write_number_cells(read, "book_cells.txt")
with open("book_sst.txt", "w", encoding="utf-8") as out:
    for text in read._sharedstrings:
        out.write(text + "\n")
