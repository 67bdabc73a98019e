// dense_records.h: the workfile record of tables (record type 29) and its registration with the
// object factory.
#pragma once

#include <cstdint>

namespace zolvin {

class DenseSheet;
class DenseTable;
class diskBuffer;
class workIOFile;
struct ObjEntry;

// The last file version whose table records carry no row-label column.
inline constexpr int versionWithoutRowLabelColumn = 800003;
// The last file version whose table records carry no font.
inline constexpr int versionWithoutTableFont = 800013;

// Writes the table's record (type 29): the title's string record, the
// shape and display fields, widths, row flags, one string record per
// kind-1 cell in cell order, the row-label column, the font (50 zero bytes
// without one) and the view flag word; the packed cells as the trailing
// part. False with the error set.
[[nodiscard]] bool writeDenseTableRecord(DenseTable &table, workIOFile &file, ObjEntry &entry);

// Reads a table record into a new sheet, treating the file as untrusted: at
// least one column and one row, 16 bytes of trailing part per cell, a main
// part of exactly 104 + 2C + 2R + 18N bytes for the N kind-1 cells found.
// Cells of kinds other than 0, 1, 3, 4 and 5 read as empty cells keeping
// their flags. Null with error 47 for a record that breaks these rules.
DenseSheet *readDenseSheetRecord(diskBuffer &buffer);

// Registers the writer of type code 5 (every table; other than dense
// tables through their frozen copy) and the constructor of record type 29.
void installTableRecords();

} // namespace zolvin
