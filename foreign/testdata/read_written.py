#!/usr/bin/python3
# read_written.py: the peer's reading of the worksheets WRITE makes (quarterly.xls with the
# dates as serials, quarterly_text_dates.xls with the dates as texts; X = 0, 0.25, ..., 1.75,
# Y = 1 / (t + 1) with an NA at the third quarter), written to quarterly_xlrd.txt: per file,
# every cell as xlrd reads it: row, column, cell type, value (numbers as float.hex; a date cell
# also as the date xlrd makes of the serial).
# Run: /usr/bin/python3 read_written.py   (in this folder)
import xlrd

with open("quarterly_xlrd.txt", "w", encoding="utf-8") as out:
    for name in ("quarterly.xls", "quarterly_text_dates.xls"):
        book = xlrd.open_workbook(name, formatting_info=True)
        sheet = book.sheet_by_index(0)
        out.write("%s biff %d rows %d cols %d\n" % (name, book.biff_version, sheet.nrows, sheet.ncols))
        for row in range(sheet.nrows):
            for col in range(sheet.ncols):
                cell = sheet.cell(row, col)
                kind = xlrd.sheet.ctype_text[cell.ctype]
                if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    value = float(cell.value).hex()
                    if cell.ctype == xlrd.XL_CELL_DATE:
                        value += " " + "%04d-%02d-%02d" % xlrd.xldate_as_tuple(cell.value, book.datemode)[:3]
                else:
                    value = repr(cell.value)
                out.write("%d %d %s %s\n" % (row, col, kind, value))
