#!/usr/bin/python3
# make_book_xlsx.py: writes book.xlsx, an Excel 2007 workbook (a zip archive) made by
# python3-openpyxl, which the readers refuse by its first bytes, never decompressing it.
# Run: /usr/bin/python3 make_book_xlsx.py   (in this folder)
import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet.append(["obs", "X"])
for i in range(4):
    sheet.append(["1990Q%d" % (i + 1), i + 1])
book.save("book.xlsx")
