# xls_cells.py: shared by the fixture scripts make_book_xls.py and make_book7_xls.py: the sheets
# they write (an "obs" column of labels, then the named columns) and the expected reading of a
# workbook's number cells: per sheet, every number cell as xlrd reads it: sheet, row, column, the
# value as float.hex after the reader's rules (NA above 1e100 or not finite, 0 below 1e-100).
import math

import xlrd


def checked(value):
    if not math.isfinite(value) or abs(value) > 1e100:
        return "NA"
    if abs(value) < 1e-100:
        return (0.0).hex()
    return float(value).hex()


def write_number_cells(workbook, path):
    with open(path, "w", encoding="utf-8") as out:
        for sheet in (workbook.sheet_by_index(i) for i in range(workbook.nsheets)):
            for row in range(sheet.nrows):
                for col in range(sheet.ncols):
                    cell = sheet.cell(row, col)
                    if cell.ctype == xlrd.XL_CELL_NUMBER:
                        out.write("%s %d %d %s\n" % (sheet.name, row, col, checked(cell.value)))


def write_sheet(sheet, names, columns, labels):
    """An "obs" column of labels, then a column per name with its values (None: no cell)."""
    sheet.write(0, 0, "obs")
    for j, name in enumerate(names):
        sheet.write(0, j + 1, name)
    for i, label in enumerate(labels):
        sheet.write(i + 1, 0, label)
        for j, column in enumerate(columns):
            if column[i] is not None:
                sheet.write(i + 1, j + 1, column[i])
