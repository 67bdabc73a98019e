// dense_records.cpp: writing and reading table records.
#include "output/dense_records.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// Malformed records share one error code; the detail tells which of the checks refused the record.
void reportBadTableRecord(const char *detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(detail));
}

// The store index a packed kind-1 cell holds (little-endian in bytes 6-9).
std::uint32_t storeIndexOf(const PackedTableCell &packed)
{
    // The bytes are taken from the most significant down, so the result does not depend on the
    // machine's byte order: payload 2, 1, 0, 0 gives 1 x 256 + 2 = 258.
    std::uint32_t index = 0;
    for (int i = 3; i >= 0; --i)
        index = (index << 8) | packed.payload[static_cast<std::size_t>(i)];
    return index;
}

// The inverse of storeIndexOf: 258 is stored as 2, 1, 0, 0. The rest of the payload is left alone.
void setStoreIndex(PackedTableCell &packed, std::uint32_t index)
{
    for (int i = 0; i < 4; ++i)
        packed.payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(index >> (8 * i));
}

// A null font yields a record with its default fields. The other fields are narrowed to 16 or 8
// bits, so only values within those ranges come back unchanged from fontOf.
FontRecord fontRecordOf(const FontDescription *font)
{
    FontRecord record;
    if (!font)
        return record;
    record.height = static_cast<std::int16_t>(font->height);
    record.width = static_cast<std::int16_t>(font->width);
    record.escapement = static_cast<std::int16_t>(font->escapement);
    record.orientation = static_cast<std::int16_t>(font->orientation);
    record.weight = static_cast<std::int16_t>(font->weight);
    record.style = {static_cast<std::uint8_t>(font->italic),
                    static_cast<std::uint8_t>(font->underline),
                    static_cast<std::uint8_t>(font->strikeOut),
                    static_cast<std::uint8_t>(font->charSet),
                    static_cast<std::uint8_t>(font->outPrecision),
                    static_cast<std::uint8_t>(font->clipPrecision),
                    static_cast<std::uint8_t>(font->quality),
                    static_cast<std::uint8_t>(font->pitchAndFamily)};
    // At most 31 characters are copied, so the last byte of the 32-byte field is not overwritten;
    // a face name of 40 characters is stored as its first 31.
    const std::size_t n = std::min<std::size_t>(font->faceName.view().size(), 31);
    std::memcpy(record.faceName, font->faceName.view().data(), n);
    return record;
}

FontDescription fontOf(const FontRecord &record)
{
    FontDescription font;
    font.height = record.height;
    font.width = record.width;
    font.escapement = record.escapement;
    font.orientation = record.orientation;
    font.weight = record.weight;
    font.italic = record.style[0] != 0;
    font.underline = record.style[1] != 0;
    font.strikeOut = record.style[2] != 0;
    font.charSet = record.style[3];
    font.outPrecision = record.style[4];
    font.clipPrecision = record.style[5];
    font.quality = record.style[6];
    font.pitchAndFamily = record.style[7];
    // The length is bounded by the field, so a name that fills all 32 bytes without a terminating
    // zero is still read within it.
    font.faceName = vstring(std::string_view(record.faceName, strnlen(record.faceName, 32)));
    return font;
}

// The packed cell of a file's 16 bytes as the table keeps it: kinds the
// table does not know become empty cells with their flags, an inline text
// ends at byte 15 at the latest.
PackedTableCell cellFromFile(const std::uint8_t *bytes, bool bigEndian)
{
    const PackedCell stored = decodePackedCell(bytes, bigEndian);
    PackedTableCell packed;
    packed.flags = stored.flags;
    packed.kind = static_cast<std::int8_t>(stored.kind);
    switch (stored.kind) {
    // A heap text keeps no payload from the file: the index stored there belonged to the writer's
    // string store. readDenseSheetRecord gives the cell a new index once its string has been read.
    case cellKindEmpty:
    case cellKindHeapText:
        return packed;
    case cellKindValue:
    case cellKindBar:
    case cellKindInlineText:
        packed.payload = stored.payload;
        // The payload starts at byte 6 of the cell, so its index 9 is byte 15, the last one.
        if (stored.kind == cellKindInlineText)
            packed.payload[9] = 0;
        return packed;
    default:
        packed.kind = cellKindEmpty;
        return packed;
    }
}

bool writeTableObject(object &obj, workIOFile &file, ObjEntry &entry)
{
    // A dense table already holds packed cells and is written directly, without the cost of a
    // copy.
    if (auto *dense = dynamic_cast<DenseTable *>(&obj))
        return writeDenseTableRecord(*dense, file, entry);
    auto *table = dynamic_cast<Table *>(&obj);
    if (!table) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    // A table computing its cells is stored as its frozen copy.
    DenseSheet frozen(*table);
    // Making the copy can fail, and a half-filled copy must not reach the file.
    if (errorPending())
        return false;
    return writeDenseTableRecord(frozen, file, entry);
}

// Adapts the reader to the signature the object factory registers; the caller takes over the
// returned sheet.
object *readTableObject(diskBuffer &buffer)
{
    return readDenseSheetRecord(buffer);
}

// The packed cells of the trailing part: C x R cells of 16 bytes. Null with
// the error set when the part is not exactly that long or cannot be read.
bool readTrailingCells(diskBuffer &buffer, std::int64_t cellCount,
                       std::vector<PackedTableCell> &cells)
{
    // The length is divided by the cell size rather than the count multiplied by it, since a count
    // near 2^62 times 16 would overflow. A table of 3 columns and 2 rows needs exactly 6 x 16 = 96
    // bytes.
    const ObjEntry &entry = buffer.entry();
    // Both counts are below 2^31, so their product cannot overflow 64 bits.
    if (entry.trailingLength < 0 || entry.trailingLength % packedCellBytes != 0 ||
        entry.trailingLength / packedCellBytes != cellCount) {
        reportBadTableRecord("a table record whose cells do not fill its trailing part");
        return false;
    }
    workIOFile &file = *buffer.file();
    std::vector<std::uint8_t> bytes;
    // Both sizes come from the file, so a failed allocation is turned into an error of the read.
    try {
        bytes.resize(static_cast<std::size_t>(entry.trailingLength));
        cells.resize(static_cast<std::size_t>(cellCount));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    // The cells follow directly after the main part of the record. The position is widened first,
    // so that the sum is formed in 64 bits.
    const std::int64_t position =
        static_cast<std::int64_t>(entry.filePosition) + entry.mainLength();
    if (!file.readAt(position, entry.trailingLength, bytes.data()))
        return false;
    for (std::int64_t i = 0; i < cellCount; ++i)
        cells[static_cast<std::size_t>(i)] =
            cellFromFile(bytes.data() + i * packedCellBytes, file.isBigEndian());
    return true;
}

} // namespace

// The order of the puts is the file format, and readDenseSheetRecord takes the fields back in the
// same order. The main part holds the fields, widths, row flags and heap texts; the packed cells
// go into the trailing part.
bool writeDenseTableRecord(DenseTable &table, workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    const int columns = table.columnCount();
    const int rows = table.rowCount();
    const std::span<const PackedTableCell> cells = table.packedCells();
    // The size is fixed before anything is put. The reader computes it again from the counts and
    // refuses a record that differs, so a field added here has to be added to tableRecordBytes as
    // well.
    diskBuffer buffer(file, recordDenseSheet,
                      tableRecordBytes(columns, rows, table.countHeapTextCells()));
    (void)buffer.putString(table.title());
    buffer.putInt16(static_cast<std::int16_t>(table.kindCode()));
    buffer.putInt32(columns);
    buffer.putInt32(rows);
    buffer.putInt32(table.countedColumns());
    // These seven flags and the two numbers after them are the nine fields the reader loads into
    // one array, so their order fixes its indexes.
    for (const bool field :
         {table.fixedLeftColumn(), table.fixedTopRow(), table.cellBoxes(), table.showGrid(),
          table.sampleRowsOnly(), table.showLabelRows(), table.editable()})
        buffer.putInt16(field ? 1 : 0);
    buffer.putInt16(static_cast<std::int16_t>(table.firstShownRow()));
    buffer.putInt16(static_cast<std::int16_t>(table.ruleAfterRow()));
    for (int col = 0; col < columns; ++col)
        buffer.putInt16(static_cast<std::int16_t>(table.columnWidth(col)));
    for (int row = 0; row < rows; ++row)
        buffer.putInt16(static_cast<std::int16_t>(table.rowFlags(row)));
    // The strings are written in cell order with nothing to say which cell they belong to; the
    // reader hands them out by walking the cells in the same order.
    for (const PackedTableCell &packed : cells) {
        if (packed.kind != cellKindHeapText)
            continue;
        // An index without an entry in the store still writes an empty string. Skipping it would
        // give every later cell the string of its successor.
        const vstring *text = table.strings().find(storeIndexOf(packed));
        (void)buffer.putString(text ? *text : vstring());
    }
    buffer.putInt16(static_cast<std::int16_t>(table.rowLabelColumn()));
    std::uint8_t font[fontRecordBytes];
    encodeFontRecord(fontRecordOf(table.ownFont()), font);
    buffer.putBytes(font, fontRecordBytes);
    buffer.putInt16(static_cast<std::int16_t>(table.viewFlag() & 0xFFFF));
    // The single puts are not checked one by one; an error from any of them shows here, before the
    // record is written.
    if (errorPending())
        return false;
    std::vector<std::uint8_t> trailing(cells.size() * packedCellBytes);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        PackedCell stored;
        stored.flags = cells[i].flags;
        stored.kind = static_cast<std::uint8_t>(cells[i].kind);
        // A heap text's payload still carries the index of the store in memory, which cellFromFile
        // drops on reading.
        stored.payload = cells[i].payload;
        encodePackedCell(stored, trailing.data() + i * packedCellBytes);
    }
    return buffer.writeRecord(entry, trailing.data(), static_cast<std::int64_t>(trailing.size()));
}

// Returns a new sheet that the caller owns, or null. The trailing cells are read before the rest
// of the main part, because only they tell how many strings it holds.
DenseSheet *readDenseSheetRecord(diskBuffer &buffer)
{
    if (errorPending())
        return nullptr;
    const vstring title = buffer.getString();
    const std::int16_t kindCode = buffer.getInt16();
    const std::int32_t columns = buffer.getInt32();
    const std::int32_t rows = buffer.getInt32();
    (void)buffer.getInt32(); // counted columns: the column count decides
    // In the writer's order, index 4 is sampleRowsOnly, 5 is showLabelRows and 8 is ruleAfterRow;
    // the others are read only to move past them.
    std::int16_t fields[9] = {};
    for (std::int16_t &field : fields)
        field = buffer.getInt16();
    if (errorPending())
        return nullptr;
    if (columns < 1 || rows < 1) {
        reportBadTableRecord("a table record with no column or no row");
        return nullptr;
    }
    std::vector<PackedTableCell> cells;
    // The product is formed in 64 bits: 70000 columns by 70000 rows is 4.9 billion cells, more
    // than 32 bits can hold.
    if (!readTrailingCells(buffer, std::int64_t{columns} * rows, cells))
        return nullptr;
    std::int64_t textCells = 0;
    for (const PackedTableCell &packed : cells)
        textCells += packed.kind == cellKindHeapText ? 1 : 0;
    if (buffer.capacity() != tableRecordBytes(columns, rows, textCells)) {
        reportBadTableRecord("a table record whose size does not match its cells");
        return nullptr;
    }
    // The sheet is built only after the counts have agreed with both parts of the record, so a
    // damaged count is refused before it sizes a sheet. The width of 100 is replaced column by
    // column just below.
    auto sheet = std::make_unique<DenseSheet>(columns, rows, 100, false);
    if (errorPending())
        return nullptr;
    for (int col = 0; col < columns; ++col)
        sheet->setColumnWidth(col, buffer.getInt16());
    for (int row = 0; row < rows; ++row)
        sheet->setRowFlags(row, buffer.getInt16());
    CellStringStore strings;
    // Each string gets the index the new store assigns, which need not be the one it had when the
    // table was written.
    for (PackedTableCell &packed : cells)
        if (packed.kind == cellKindHeapText)
            setStoreIndex(packed, strings.add(buffer.getString()));
    const std::int16_t rowLabelColumn = buffer.getInt16();
    std::uint8_t font[fontRecordBytes] = {};
    buffer.getBytes(font, fontRecordBytes);
    if (errorPending())
        return nullptr;
    const int version = buffer.file()->version();
    // The cells and the strings move in together, because the indexes in the cells are valid only
    // for this store.
    sheet->takeCells(std::move(cells), std::move(strings));
    sheet->setStoredKindCode(kindCode);
    sheet->setTitle(title);
    sheet->setSampleRowsOnly(fields[4] != 0);
    sheet->setShowLabelRows(fields[5] != 0);
    sheet->setRuleAfterRow(fields[8]);
    // The field was read above whatever the version, to keep the buffer in step; for files up to
    // the named version its content is ignored and 0 is used.
    sheet->setRowLabelColumn(version > versionWithoutRowLabelColumn ? rowLabelColumn : 0);
    const FontRecord record = decodeFontRecord(font, buffer.file()->isBigEndian());
    // A height of 0 stands for a table without a font of its own.
    if (version > versionWithoutTableFont && record.height != 0) {
        const FontDescription description = fontOf(record);
        sheet->setFont(&description);
    }
    sheet->setSheetFields();
    // The flag is cleared after the setters, so a sheet just read starts out as unmodified
    // whatever they did to it.
    sheet->setModifiedFlag(0);
    return sheet.release();
}

// Writing is chosen by object type and reading by record code. Both paths of the writer produce
// recordDenseSheet, so a table that computes its cells comes back as a plain DenseSheet.
void installTableRecords()
{
    registerRecordWriter(typeTable, writeTableObject);
    registerRecordReader(recordDenseSheet, readTableObject);
}

} // namespace zolvin
