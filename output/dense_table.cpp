// dense_table.cpp: dense tables, their growth, resizing, insertion and deletion, and the frozen
// table object with its copy of any table and its sheet of an object list.
#include "output/dense_table.h"

#include "core/objects/object_list.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <new>

namespace zolvin {

namespace {

// Most cells a dense table holds (16 bytes each: 4 GiB).
constexpr std::int64_t maxDenseCells = std::int64_t{1} << 28;
// The width of columns that growth adds, tenths of a character.
constexpr int addedColumnWidth = 100;

// The store index a packed kind-1 cell holds.
std::uint32_t heapTextIndex(const PackedTableCell &packed)
{
    // Reads the first four payload bytes with the lowest first: the loop starts at byte 3 and
    // shifts it up as the rest follow, so bytes 01 02 00 00 give 0x0201, or 513, whatever the byte
    // order of the machine.
    std::uint32_t index = 0;
    for (int i = 3; i >= 0; --i)
        index = (index << 8) | packed.payload[static_cast<std::size_t>(i)];
    return index;
}

// A packed empty cell with the flag byte.
PackedTableCell emptyPacked(std::uint8_t flags)
{
    PackedTableCell packed;
    packed.flags = flags;
    packed.kind = cellKindEmpty;
    return packed;
}

// The old-to-new index map of an insertion: before at unchanged, from at on moved by added.
std::vector<int> insertionMap(int oldCount, int at, int added)
{
    std::vector<int> map(static_cast<std::size_t>(oldCount));
    // With oldCount 3, at 1 and added 2 the map is 0, 3, 4. No old entry maps to 1 or 2, so
    // rebuild leaves its defaults there.
    for (int i = 0; i < oldCount; ++i)
        map[static_cast<std::size_t>(i)] = i < at ? i : i + added;
    return map;
}

// The old-to-new index map of a removal of removed entries from at.
std::vector<int> removalMap(int oldCount, int at, int removed)
{
    std::vector<int> map(static_cast<std::size_t>(oldCount));
    // Removed entries map to -1, which rebuild takes as dropped. With oldCount 5, at 1 and removed
    // 2 the map is 0, -1, -1, 1, 2.
    for (int i = 0; i < oldCount; ++i)
        map[static_cast<std::size_t>(i)] = i < at ? i : i < at + removed ? -1 : i - removed;
    return map;
}

// The map that keeps the first min(oldCount, newCount) entries in place.
std::vector<int> truncationMap(int oldCount, int newCount)
{
    std::vector<int> map(static_cast<std::size_t>(oldCount));
    // Going from 3 entries to 2 gives 0, 1, -1. When newCount is the larger, every old entry stays
    // and the added ones are left to rebuild's defaults.
    for (int i = 0; i < oldCount; ++i)
        map[static_cast<std::size_t>(i)] = i < newCount ? i : -1;
    return map;
}

// Whether the bytes from at on begin a valid UTF-8 character; its length in n.
bool validUtf8At(std::string_view text, std::size_t at, std::size_t &n)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // Lead bytes 0x80 to 0xC1 get length 0: they are continuation bytes or would start an overlong
    // form. Bytes from 0xF5 up fall into the 3-byte case here and are refused by the next test,
    // which also catches a character cut off by the end of the text.
    n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (n == 0 || lead >= 0xF5 || at + n > text.size())
        return false;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return false;
    return true;
}

// A description as the object-list sheet shows it: control characters as two
// blanks, cut at the first byte of 128 or more that is no part of a valid
// UTF-8 character.
vstring listDescription(std::string_view text)
{
    std::string shown;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 32) {
            shown += "  ";
            continue;
        }
        if (c < 128) {
            shown += static_cast<char>(c);
            continue;
        }
        std::size_t n = 0;
        if (!validUtf8At(text, at, n))
            break;
        shown.append(text.substr(at, n));
        // The loop adds one itself, so a 3-byte character moves the position by 2 here and 1
        // there.
        at += n - 1;
    }
    return vstring(std::string_view(shown));
}

} // namespace

// ---- DenseTable -------------------------------------------------------------------------

DenseTable::DenseTable(int columns, int rows, int defaultWidth, bool standardLayout)
    : Table(columns, rows, defaultWidth)
{
    setKindCode(tableKindDenseOutput);
    if (errorPending())
        return;
    // Multiplied in 64 bits, since two int counts can overflow an int before the limit is tested.
    const std::int64_t count = std::int64_t{columnCount()} * rowCount();
    if (count > maxDenseCells) {
        setErrorCode(errOutOfMemory);
        return;
    }
    try {
        cells_.assign(static_cast<std::size_t>(count), emptyPacked(cellCentred));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return;
    }
    // The layout is set only after the cells exist; each failure above returns with the error set,
    // so callers check errorPending before they use the table.
    if (standardLayout) {
        setCellBoxes(true);
        setFixedLeftColumn(true);
        setFixedTopRow(true);
        setShowGrid(true);
        setRuleAfterRow(0);
    }
}

DenseTable::~DenseTable() = default;

PackedTableCell &DenseTable::packedAt(int col, int row)
{
    // Cells lie row by row: column 1 of row 2 in a table of 3 columns is index 7. There is no
    // range check, so callers test or reach the place first, and the reference is dead once
    // rebuild has replaced the array.
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount()) +
                  static_cast<std::size_t>(col)];
}

// Unpacks the place into one of the table's four member cells and returns that. The result lasts
// until the next call that loads the same member, and a change made to it reaches the table only
// through storeCell or packCell.
cell *DenseTable::getCell(int col, int row)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return nullptr;
    const PackedTableCell &packed = packedAt(col, row);
    switch (packed.kind) {
    case cellKindHeapText: {
        // An index the store does not hold shows as an empty text, not as a failure.
        const vstring *text = strings_.find(heapTextIndex(packed));
        strCell_.setText(text ? *text : vstring());
        strCell_.setFlags(packed.flags);
        return &strCell_;
    }
    case cellKindValue:
        valCell_.loadFrom(packed);
        return &valCell_;
    case cellKindBar:
        graphCell_.loadFrom(packed);
        return &graphCell_;
    case cellKindInlineText:
        inlineCell_.loadFrom(packed);
        return &inlineCell_;
    default:
        // Empty cells and kinds not listed above are shown as an empty text, with the flags cut
        // down by emptyLike.
        strCell_.setText(vstring());
        strCell_.setFlags(emptyLike(packed).flags);
        return &strCell_;
    }
}

PackedTableCell DenseTable::emptyLike(const PackedTableCell &packed)
{
    if (packed.kind == cellKindHeapText || packed.kind == cellKindValue ||
        packed.kind == cellKindBar || packed.kind == cellKindInlineText)
        return emptyPacked(packed.flags);
    // An empty cell shows the centred flag and at most one rule, and the double rule wins: with
    // both rule bits set the result is centred plus double. Other bits of the stored byte are not
    // shown.
    if (packed.flags & cellDoubleRule)
        return emptyPacked(cellCentred | cellDoubleRule);
    if (packed.flags & cellSingleRuleUnder)
        return emptyPacked(cellCentred | cellSingleRuleUnder);
    return emptyPacked(cellCentred);
}

bool DenseTable::reach(int col, int row)
{
    if (col < 0 || row < 0)
        return false;
    // Growth goes after the last column and row. Reaching column 4, row 1 in a table of 2 columns
    // and 3 rows adds 4 - 2 + 1 = 3 columns and no rows.
    if (col >= columnCount() || row >= rowCount())
        insertRowsCols(std::max(0, col - columnCount() + 1), std::max(0, row - rowCount() + 1),
                       columnCount(), rowCount());
    // Tested again because insertRowsCols returns nothing and leaves the shape alone when it fails
    // or an error was already pending.
    return col < columnCount() && row < rowCount();
}

cell *DenseTable::setCellFlags(int col, int row, int flags)
{
    if (!reach(col, row))
        return nullptr;
    // Kind and payload stay as they are, so a long text keeps its store index. The cell returned
    // may show fewer flags than were set if the place is empty.
    packedAt(col, row).flags = static_cast<std::uint8_t>(flags);
    return getCell(col, row);
}

void DenseTable::setCellFormat(int col, int row, int code)
{
    cell *target = getCell(col, row);
    if (!target)
        return;
    // The cell changed here is the shared member getCell loaded, so it must be stored back. A
    // place outside the table is ignored and does not make it grow.
    target->setFormat(code);
    storeCell(col, row, *target);
}

std::uint8_t DenseTable::flagsToKeep(int col, int row)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return std::uint8_t{cellCentred};
    // The flags getCell would show, read from the packed cell without loading it.
    return emptyLike(packedAt(col, row)).flags;
}

cell &DenseTable::prepareTextCell(int col, int row, int length)
{
    // Fetched before a member cell is reset. The cell returned is shared, so the caller fills it
    // and stores it before it loads another.
    const std::uint8_t flags = flagsToKeep(col, row);
    cell *prototype = &inlineCell_;
    if (length >= inlineTextMaxBytes + 1) {
        strCell_.setText(vstring());
        prototype = &strCell_;
    } else {
        inlineCell_.setText(vstring());
    }
    prototype->setFlags(flags);
    return *prototype;
}

cell &DenseTable::prepareNumberCell(int col, int row)
{
    if (col >= 0 && row >= 0 && col < columnCount() && row < rowCount()) {
        const std::int8_t kind = packedAt(col, row).kind;
        // Loading the number or bar already there carries its kind and format over to the new
        // value.
        if (kind == cellKindValue || kind == cellKindBar)
            return *getCell(col, row);
    }
    valCell_.setFlags(flagsToKeep(col, row));
    // This member still holds whatever number was loaded last, so its format and value are reset
    // before use.
    valCell_.setFormatBytes(-10, 0);
    valCell_.setNumber(0.0, 0.0);
    return valCell_;
}

bool DenseTable::setText(int col, int row, const vstring &text)
{
    // Growth must come before a member cell is filled: rebuild calls getCell for empty cells and
    // would overwrite the prepared one.
    if (!reach(col, row))
        return false;
    // Long texts go straight to the string store without passing through a member cell.
    if (text.length() > inlineTextMaxBytes) {
        storeHeapText(col, row, text, flagsToKeep(col, row));
        return true;
    }
    cell &target = prepareTextCell(col, row, text.length());
    target.setText(text);
    storeCell(col, row, target);
    return true;
}

bool DenseTable::setCString(int col, int row, const char *text)
{
    return setText(col, row, vstring(text));
}

bool DenseTable::setTextWithFlags(int col, int row, const vstring &text, int flags)
{
    if (!reach(col, row))
        return false;
    if (text.length() > inlineTextMaxBytes) {
        storeHeapText(col, row, text, static_cast<std::uint8_t>(flags));
        return true;
    }
    cell &target = prepareTextCell(col, row, text.length());
    target.setText(text);
    // Replaces the flags prepareTextCell carried over from the place. Only the low byte is kept,
    // so 0x104 is stored as 0x04.
    target.setFlags(static_cast<std::uint8_t>(flags));
    storeCell(col, row, target);
    return true;
}

bool DenseTable::setCStringWithFlags(int col, int row, const char *text, int flags)
{
    return setTextWithFlags(col, row, vstring(text), flags);
}

void DenseTable::setNumber(int col, int row, double value, double spec)
{
    if (!reach(col, row))
        return;
    cell &target = prepareNumberCell(col, row);
    target.setNumber(value, spec);
    storeCell(col, row, target);
}

void DenseTable::setNumberWithFlags(int col, int row, double value, double spec, int flags)
{
    if (!reach(col, row))
        return;
    // Peeks at the packed kind, which is cheaper than loading the cell. Numbers and bars take the
    // longer path below because their format has to be read first.
    const std::int8_t kind = packedAt(col, row).kind;
    if (kind != cellKindValue && kind != cellKindBar) {
        // A new number: the flags the place had are replaced, so they need not be read.
        valCell_.setFormatBytes(-10, 0);
        valCell_.setNumber(value, spec);
        valCell_.setFlags(static_cast<std::uint8_t>(flags));
        packCell(col, row, valCell_);
        markCellWritten();
        return;
    }
    cell &target = prepareNumberCell(col, row);
    target.setNumber(value, spec);
    target.setFlags(static_cast<std::uint8_t>(flags));
    storeCell(col, row, target);
}

void DenseTable::storeCell(int col, int row, const cell &source)
{
    if (!reach(col, row))
        return;
    packCell(col, row, source);
    markCellWritten();
}

void DenseTable::storeHeapText(int col, int row, const vstring &text, std::uint8_t flags)
{
    PackedTableCell &packed = packedAt(col, row);
    // The old text is released before the cell is overwritten, since its index is held nowhere
    // else in the cell. The caller has already made sure the place exists.
    if (packed.kind == cellKindHeapText)
        strings_.remove(heapTextIndex(packed));
    packTextCell(text, flags, packed, strings_);
    markCellWritten();
}

void DenseTable::markCellWritten()
{
    setModifiedFlag(1);
    // While a Fill is open the call to markModified is put off and only noted; the last Fill to
    // close makes it once for all the writes.
    if (openFills_ > 0) {
        unmarkedWrite_ = true;
        return;
    }
    markModified();
}

void DenseTable::packCell(int col, int row, const cell &source)
{
    // Neither grows the table nor marks it modified: callers ensure the place exists and do the
    // marking themselves.
    PackedTableCell &packed = packedAt(col, row);
    // The old text goes first: the store may hand its index to the new one.
    if (packed.kind == cellKindHeapText)
        strings_.remove(heapTextIndex(packed));
    source.packInto(packed, strings_);
}

void DenseTable::rebuild(int columns, int rows, const std::vector<int> &columnMap,
                         const std::vector<int> &rowMap)
{
    // The new arrays are filled while the old shape still stands, so packedAt, columnWidth and
    // rowFlags keep addressing the old layout until replaceShape. If the cells cannot be
    // allocated, the table is left as it was.
    std::vector<PackedTableCell> cells;
    std::vector<int> widths(static_cast<std::size_t>(columns), addedColumnWidth);
    std::vector<int> flags(static_cast<std::size_t>(rows), 0);
    try {
        cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows),
                     emptyPacked(cellCentred));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return;
    }
    for (int col = 0; col < columnCount(); ++col) {
        const int to = columnMap[static_cast<std::size_t>(col)];
        if (to >= 0)
            widths[static_cast<std::size_t>(to)] = columnWidth(col);
    }
    for (int row = 0; row < rowCount(); ++row) {
        const int toRow = rowMap[static_cast<std::size_t>(row)];
        if (toRow >= 0)
            flags[static_cast<std::size_t>(toRow)] = rowFlags(row);
        for (int col = 0; col < columnCount(); ++col) {
            const int toColumn = columnMap[static_cast<std::size_t>(col)];
            PackedTableCell &old = packedAt(col, row);
            if (toRow < 0 || toColumn < 0) {
                // A dropped cell is the last holder of its index, so its text leaves the store
                // with it.
                if (old.kind == cellKindHeapText)
                    strings_.remove(heapTextIndex(old));
                continue;
            }
            // Texts keep their store index: the cell moves, its text stays.
            const bool empty = isCellEmpty(col, row, false);
            // An empty cell is made anew with the flags getCell shows, which also turns unknown
            // kinds into plain empty cells. Other cells are copied byte for byte. The index uses
            // the new column count: row 2, column 1 of 4 columns is 9.
            cells[static_cast<std::size_t>(toRow) * static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(toColumn)] =
                empty ? emptyPacked(getCell(col, row)->flags()) : old;
            // A long-text cell that counts as empty was just replaced by one without an index, so
            // its store entry is released.
            if (empty && old.kind == cellKindHeapText)
                strings_.remove(heapTextIndex(old));
        }
    }
    // Cells and shape must change together: packedAt multiplies by columnCount, so no cell may be
    // read between these two calls.
    cells_ = std::move(cells);
    replaceShape(columns, rows, std::move(widths), std::move(flags));
    // Raises the count when the table has become wider; this line does not lower it after columns
    // are removed.
    setCountedColumns(std::max(countedColumns(), columns));
    markModified();
}

void DenseTable::insertRowsCols(int addColumns, int addRows, int atColumn, int atRow)
{
    if (errorPending())
        return;
    // Negative counts become 0 and positions are pulled into the table, so inserting at row 10 of
    // 3 appends.
    addColumns = std::max(addColumns, 0);
    addRows = std::max(addRows, 0);
    atColumn = std::clamp(atColumn, 0, columnCount());
    atRow = std::clamp(atRow, 0, rowCount());
    const std::int64_t columns = std::int64_t{columnCount()} + addColumns;
    const std::int64_t rows = std::int64_t{rowCount()} + addRows;
    // The counts are tested apart from the product because with zero rows the product is 0 however
    // many columns are asked for.
    if (columns * rows > maxDenseCells || columns > 0x7FFF'FFFF || rows > 0x7FFF'FFFF) {
        setErrorCode(errOutOfMemory);
        return;
    }
    rebuild(static_cast<int>(columns), static_cast<int>(rows),
            insertionMap(columnCount(), atColumn, addColumns),
            insertionMap(rowCount(), atRow, addRows));
}

void DenseTable::deleteRowsCols(int removeColumns, int removeRows, int atColumn, int atRow)
{
    if (errorPending())
        return;
    // Positions are clamped first because the removable count depends on them: removing 10 rows at
    // row 3 of 5 removes 2.
    atColumn = std::clamp(atColumn, 0, columnCount());
    atRow = std::clamp(atRow, 0, rowCount());
    removeColumns = std::clamp(removeColumns, 0, columnCount() - atColumn);
    removeRows = std::clamp(removeRows, 0, rowCount() - atRow);
    // Returns before rebuild, so a deletion that removes nothing does not mark the table modified.
    if (removeColumns == 0 && removeRows == 0)
        return;
    rebuild(columnCount() - removeColumns, rowCount() - removeRows,
            removalMap(columnCount(), atColumn, removeColumns),
            removalMap(rowCount(), atRow, removeRows));
}

bool DenseTable::resize(int columns, int rows)
{
    if (errorPending())
        return false;
    if (columns <= 0 || rows <= 0) {
        setErrorCode(errTableNonPositiveSize);
        return false;
    }
    if (std::int64_t{columns} * rows > maxDenseCells) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    // Keeps the top left corner. Going from 2 columns and 3 rows to 3 and 2 keeps both columns,
    // drops the last row with its texts and adds an empty third column.
    rebuild(columns, rows, truncationMap(columnCount(), columns), truncationMap(rowCount(), rows));
    // rebuild reports a failed allocation only through the error state.
    return !errorPending();
}

DenseTable::Fill::Fill(DenseTable &table) : table_(table)
{
    // A count, not a switch, so fills may nest. The table must outlive the Fill, which holds a
    // reference to it.
    ++table_.openFills_;
}

DenseTable::Fill::~Fill()
{
    // Acts only when the outermost Fill closes and a cell was written meanwhile. Changes of shape
    // are not held back: rebuild calls markModified directly.
    if (--table_.openFills_ > 0 || !table_.unmarkedWrite_)
        return;
    table_.unmarkedWrite_ = false;
    table_.markModified();
}

int DenseTable::countHeapTextCells() const
{
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](const auto &packed) {
        return packed.kind == cellKindHeapText;
    }));
}

void DenseTable::adoptCells(std::vector<PackedTableCell> cells, CellStringStore strings)
{
    // Nothing is checked here: the caller passes columnCount times rowCount cells, row by row, and
    // the very store their long-text indexes refer to.
    cells_ = std::move(cells);
    strings_ = std::move(strings);
}

// ---- ActiveDenseTable -------------------------------------------------------------------

ActiveDenseTable::ActiveDenseTable(int columns, int rows, int defaultWidth, bool standardLayout)
    : DenseTable(columns, rows, defaultWidth, standardLayout)
{
}

bool ActiveDenseTable::isLive() const
{
    return true;
}

// ---- DenseSheet -------------------------------------------------------------------------

DenseSheet::DenseSheet(int columns, int rows, int defaultWidth, bool standardLayout)
    : DenseTable(columns, rows, defaultWidth, standardLayout)
{
    // Runs after the base constructor, so it undoes the fixed edges, boxes and grid that
    // standardLayout switched on; the rule after row 0 stays.
    setSheetFields();
}

// The size of a frozen copy: the printed rows from the first shown row, and
// one more for the rule after a row when the source numbers rows by visibility.
static int frozenRowCount(const Table &source)
{
    // With 10 printed rows, first shown row 2 and a rule needing its own row, the copy gets 10 - 2
    // + 1 = 9 rows.
    const int extra = !source.allRowsVisible() && source.ruleAfterRow() >= 0 ? 1 : 0;
    return std::max(0, source.countVisibleRows(purposePrint) - source.firstShownRow() + extra);
}

DenseSheet::DenseSheet(Table &source)
    : DenseTable(source.columnCount(), frozenRowCount(source), 100, false)
{
    if (errorPending())
        return;
    setCountedColumns(source.countedColumns());
    for (int col = 0; col < columnCount(); ++col)
        setColumnWidth(col, source.columnWidth(col));
    copyRowsOf(source);
    // Marked once for the cells copied, as storing each would have marked it.
    if (copiedCells_) {
        setModifiedFlag(1);
        markModified();
    }
    setRowLabelColumn(source.rowLabelColumn());
    setTitle(source.title());
    if (const FontDescription *font = source.ownFont())
        setFont(font);
    setSheetFields();
}

DenseSheet::DenseSheet(const objectList &objects) : DenseTable(2, objects.count(), 200, false)
{
    if (errorPending())
        return;
    setColumnWidth(1, 700);
    for (int i = 0; i < objects.count() && !errorPending(); ++i) {
        const object *member = objects.at(i);
        // The row of a null member stays empty, so row numbers still match positions in the list.
        if (!member)
            continue;
        vstring name;
        vstring description;
        int type = 0;
        member->describeForList(name, type, &description, 80);
        // Flags 0 replace the centred flag that new cells start with.
        setTextWithFlags(0, i, " " + name, 0);
        setTextWithFlags(1, i, listDescription(description.view()), 0);
    }
    setSheetFields();
}

void DenseSheet::setSheetFields()
{
    setFixedLeftColumn(false);
    setFixedTopRow(false);
    setCellBoxes(false);
    setShowGrid(false);
    setFirstShownRow(0);
    // A sheet numbers its rows as they stand: the grid shows it as a sheet.
    setAllRowsVisible(true);
    const int denseTable =
        zolvinIni().readInt(SettingsSection::options, SettingsKey::denseTable, 0);
    // Bit 0x2 of the setting decides editing; without the setting the default 0 leaves the sheet
    // read-only.
    setEditable((denseTable & 0x2) != 0);
}

void DenseSheet::copyCell(Table &source, int col, int sourceRow, int row)
{
    const cell *from = source.getCell(col, sourceRow);
    if (!from)
        return;
    // An empty cell is still copied whole when its kind does not show as blank. Packing goes past
    // storeCell, so copiedCells_ records that the constructor has to mark the sheet.
    if (!from->isEmpty() || !from->isBlankWhenEmpty()) {
        packCell(col, row, *from);
        copiedCells_ = true;
        return;
    }
    // A blank cell passes on only its flags; with flags 0 the new cell keeps its centred default.
    if (from->flags() != 0)
        packedAt(col, row).flags = from->flags();
}

void DenseSheet::copyRowsOf(Table &source)
{
    int row = 0;
    // Two positions run side by side: sourceRow visits each source row, while row advances only
    // for rows that are printed or added for a rule.
    for (int sourceRow = source.firstShownRow();
         sourceRow < source.rowCount() && row < rowCount() && !errorPending(); ++sourceRow) {
        const int flags = source.rowFlags(sourceRow);
        if (!Table::isRowShown(flags, purposePrint))
            continue;
        for (int col = 0; col < columnCount(); ++col)
            copyCell(source, col, sourceRow, row);
        // Follows the copying of the cells, which would overwrite the flag. The row's double rule
        // becomes a flag on each cell and is then stripped from the row flags below.
        if (flags & rowDoubleRule)
            markRuleRow(row);
        setRowFlags(row, flags & ~(rowSingleRule | rowDoubleRule | rowNotOnScreen | rowNotPrinted));
        ++row;
        if (sourceRow != source.ruleAfterRow())
            continue;
        setRuleAfterRow(row - 1);
        // The rule gets a row of its own here. With 4 printed rows and the rule after row 0,
        // source rows 0 to 3 land in rows 0, 2, 3 and 4, and row 1 carries the rule.
        if (!source.allRowsVisible() && row < rowCount())
            markRuleRow(row++);
    }
}

void DenseSheet::markRuleRow(int row)
{
    // Adding the bit keeps each cell's content and other flags, and emptyLike lets the rule show
    // on empty cells too.
    for (int col = 0; col < columnCount(); ++col)
        packedAt(col, row).flags |= cellDoubleRule;
}

bool DenseSheet::setCString(int col, int row, const char *text)
{
    if (!reach(col, row))
        return false;
    const std::string_view typed(text);
    // The base version is named outright, since a plain call would come back to this override.
    if (!isNumberText(typed))
        return DenseTable::setCString(col, row, text);
    // A number typed keeps the format of a number there; a new one takes -10.
    DenseTable::setNumber(col, row, toNumberLenient(typed), 0.0);
    return true;
}

void DenseSheet::addDoubleRule(int row)
{
    if (errorPending() || row < 0)
        return;
    // Adds just enough rows to make this one the last: row 6 of a 4-row table adds 3.
    if (row >= rowCount())
        insertRowsCols(0, row - rowCount() + 1, columnCount(), rowCount());
    // Still true when the growth failed, in which case there are no cells to mark.
    if (row >= rowCount())
        return;
    markRuleRow(row);
    markModified();
}

bool DenseSheet::refresh(ObjectPane *)
{
    return true;
}

void DenseSheet::print(const vstring &title, bool ask, platform::Window *parent)
{
    // Trimming changes the sheet itself, not a copy for the printer, so the rows and columns cut
    // are gone after printing.
    if (trimEmptyEdges())
        setModifiedFlag(1);
    Table::print(title, ask, parent);
}

bool DenseSheet::trimEmptyEdges()
{
    // A double rule counts as content, so a closing rule under the last figures is not trimmed
    // away.
    const auto hasContent = [this](int col, int row) {
        return !isCellEmpty(col, row, true) || (cellFlags(col, row) & cellDoubleRule) != 0;
    };
    int columns = columnCount();
    // Stops at one column, as the row loop does at one row, so a wholly empty sheet shrinks to a
    // single cell.
    while (columns > 1) {
        bool empty = true;
        for (int row = 0; row < rowCount() && empty; ++row)
            empty = !hasContent(columns - 1, row);
        if (!empty)
            break;
        --columns;
    }
    int rows = rowCount();
    while (rows > 1) {
        bool empty = true;
        // Looks only at the columns kept; the others were just found to be empty.
        for (int col = 0; col < columns && empty; ++col)
            empty = !hasContent(col, rows - 1);
        if (!empty)
            break;
        --rows;
    }
    if (columns == columnCount() && rows == rowCount())
        return false;
    // The kept counts are also the first positions to remove: 5 columns and 8 rows with content in
    // 3 and 6 remove 2 and 2 from column 3 and row 6.
    deleteRowsCols(columnCount() - columns, rowCount() - rows, columns, rows);
    return true;
}

} // namespace zolvin
