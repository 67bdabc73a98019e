#!/usr/bin/python3
# make_book7_xls.py: writes book7.xls, an Excel 5/95 (BIFF7) workbook whose records lie in a
# compound file's "Book" stream, and with python3-xlrd the expected reading beside it:
#   book7_cells.txt  per sheet, every number cell: sheet, row, column, the value as float.hex
#                    after the reader's rules (NA above 1e100 or not finite, 0 below 1e-100).
# The workbook is written by python3-xlwt as BIFF8 and converted by gnumeric's ssconvert to
# BIFF7. Sheets: Sheet1 (names X, Y; the first sheet) and DATA (names A, B), with the numbers
# of book.xls: integers and hundredths (RK, MULRK side by side), other values (NUMBER), an
# empty cell, 1e300 and 1e-200. Sheet names are ASCII: ssconvert marks its BIFF7 files with
# the UTF-16 code page while writing one-byte texts, so xlrd reads them as cp1252.
# Run: /usr/bin/python3 make_book7_xls.py   (in this folder; needs gnumeric, python3-xlwt,
# python3-xlrd, python3-olefile)
import math
import os
import subprocess
import tempfile

import olefile
import xlrd
from xls_cells import write_number_cells, write_sheet
import xlwt

quarters = ["1990Q%d" % q for q in range(1, 5)] + ["1991Q%d" % q for q in range(1, 5)]
x = [1, 2.5, 0.01, -7, 123456789, 1e-5, math.pi, 1e300]
y = [10, 20, None, 1e-200, -0.5, 536870912, 1234.56, 2 ** -30]
a = [100, 200, 300, 400, 500, 600, 700, 800]
b = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]

with tempfile.TemporaryDirectory() as folder:
    source = os.path.join(folder, "book8.xls")
    book = xlwt.Workbook(encoding="utf-8")
    for name, names, columns in (("Sheet1", ["X", "Y"], [x, y]), ("DATA", ["A", "B"], [a, b])):
        write_sheet(book.add_sheet(name), names, columns, quarters)
    book.save(source)
    subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff7", source, "book7.xls"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

# The records are in a top-level "Book" stream, and there is no "Workbook" stream.
container = olefile.OleFileIO("book7.xls")
assert container.exists("Book") and not container.exists("Workbook"), container.listdir()
container.close()

read = xlrd.open_workbook("book7.xls", encoding_override="cp1252")
assert read.biff_version in (50, 70), read.biff_version

write_number_cells(read, "book7_cells.txt")
