// table.cpp: the table view: construction and sizing, widths and row flags, the cell interface,
// visible rows, views and the text form.
#include "output/table.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/output_routing.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"
#include "output/print_options.h"
#include "output/table_view_codes.h"
#include "output/table_window_hook.h"
#include "output/text_object.h"
#include "output/text_printing.h"
#include "output/utf8_text_internal.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace zolvin {

namespace {

// These are the view codes that makeView answers by running an editing dialog instead of producing
// a view of its own.
bool isDialogView(int code)
{
    return code == tableColumnWidthDialog || code == tableNumberFormatDialog ||
           code == tableJustificationDialog || code == tableInsertDeleteDialog ||
           code == tableLinesDialog;
}

// Writes characters over a line from a position on, never lengthening it.
void writeOver(std::u32string &line, int position, std::u32string_view characters)
{
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const std::size_t at = static_cast<std::size_t>(position) + k;
        // The position is tested before the line is touched, so a negative one writes nothing at
        // all. Characters that would pass the end of the line are dropped.
        if (position < 0 || at >= line.size())
            return;
        line[at] = characters[k];
    }
}

// What a cell shows in a row of the text form.
struct CellText {
    int start = 0;             // where its first character goes on the line
    std::u32string characters; // without leading or trailing blanks; empty when all blank
    bool endsRow = false;      // a spanning text: nothing after it in the row
};

// A number that shows as a negative zero ("-0", " -0.000000", "(-0.00)", "-0.0E+00") loses its
// sign: the minus goes, and what stood before it moves one place right, so that the digits
// stay where a positive zero would put them.
void dropNegativeZeroSign(std::u32string &characters)
{
    const auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    const std::size_t size = characters.size();
    std::size_t at = characters.find_first_not_of(U' ');
    if (at < size && characters[at] == U'(')
        ++at;
    if (at >= size || characters[at] != U'-')
        return;
    // From here on the text is only read until it has proved to be a zero. Each early return
    // leaves the characters as they were, so "-0.5" stops at the 5 and keeps its minus.
    const std::size_t minus = at++;
    bool hasZero = false;
    for (; at < size && (characters[at] == U'0' || characters[at] == U'.'); ++at)
        hasZero = hasZero || characters[at] == U'0';
    if (!hasZero)
        return;
    // The exponent's value does not matter, since zero times any power of ten is zero, but it must
    // have at least one digit. An "E" with no digits after it means this is not a number in this
    // form.
    if (at < size && (characters[at] == U'E' || characters[at] == U'e')) {
        ++at;
        if (at < size && (characters[at] == U'+' || characters[at] == U'-'))
            ++at;
        const std::size_t exponent = at;
        while (at < size && isDigit(characters[at]))
            ++at;
        if (at == exponent)
            return;
    }
    if (at < size && characters[at] == U')')
        ++at;
    // Only blanks may follow the number. Anything else, such as a further digit or a unit, keeps
    // the sign.
    if (at < size && characters.find_first_not_of(U' ', at) != std::u32string::npos)
        return;
    // Shifting from the minus down to the front overwrites the minus and frees the first place for
    // a blank. In "(-0.00)" the minus is at 1, so the bracket moves there and the result is "
    // (0.00)", with the length unchanged.
    for (std::size_t k = minus; k > 0; --k)
        characters[k] = characters[k - 1];
    characters[0] = U' ';
}

// The text a cell shows in a column starting at position, columnChars wide, of a line of
// width W: where it goes by the cell's justification (a spanning text centred over the rest
// of the line) and its characters; none when the cell shows nothing.
std::optional<CellText> placeCellText(const cell &target, int position, int columnChars, int width,
                                      bool spanning)
{
    if (target.isEmpty() && target.isBlankWhenEmpty())
        return std::nullopt;
    const std::optional<vstring> text = target.textForWidth(columnChars);
    if (!text)
        return std::nullopt;
    // The text is decoded to whole characters first, so that the lengths and pads below count
    // characters and not UTF-8 bytes.
    std::u32string characters = utf8::decode(text->view());
    dropNegativeZeroSign(characters);
    const int length = static_cast<int>(characters.size());
    int pad = 0;
    // With a line width of 60, a position of 10 and 20 characters, the pad is (60 - 10 - 20) / 2 =
    // 15 and the text starts at 25. A text too long for the rest of the line gets no pad. A text
    // wider than its column also gets none and runs on past the column's end.
    if (spanning)
        pad = std::max(0, (width - position - length) / 2);
    else if (length < columnChars)
        pad = target.isRightJustified() ? columnChars - length
              : target.isCentred()      ? (columnChars - length) / 2
                                        : 0;
    // The pad was worked out with the text's own blanks counted, and the leading ones now move
    // into the start. For "  5" right-justified in 10 characters the pad is 7 and the leading
    // blanks are 2, so "5" goes 9 places after the position.
    const std::u32string_view shown = utf8::withoutTrailingBlanks(characters);
    // For a text of blanks alone the search returns npos, and the minimum turns that into the
    // text's size, so that substr gives an empty string instead of throwing.
    const std::size_t leading = std::min(shown.find_first_not_of(U' '), shown.size());
    CellText placed;
    placed.start = position + pad + static_cast<int>(leading);
    placed.characters = std::u32string(shown.substr(leading));
    placed.endsRow = spanning;
    return placed;
}

} // namespace

// When an error is already pending the constructor stops before the table takes a sample or a
// size. Otherwise the table remembers the current workfile's sample, which setDateColumnWidth
// later prefers to the one then current.
Table::Table(int columns, int rows, int defaultWidth)
{
    numberPrototype_.setFlags(cellCentred);
    if (errorPending())
        return;
    if (workfile *wf = currentWorkfile())
        sample_ = wf->currentSample();
    setSize(columns, rows, defaultWidth);
}

Table::~Table() = default;

// ---- Object protocol ----------------------------------------------------------------

int Table::typeCode() const
{
    return typeTable;
}

int Table::viewMenuIndex() const
{
    return 22;
}

int Table::procMenuIndex() const
{
    return 25;
}

int Table::contextMenuIndex() const
{
    return 15;
}

NobAttr &Table::getAttributes()
{
    return classAttributes(AttributeClassKind::table);
}

// The first index is the column and the second the row, both from zero. The error text gives them
// the other way round and from one, so a bad (2, 4) is reported as the pair 5, 3.
bool Table::checkIndex(int first, int second, bool report) const
{
    if (first >= 0 && first < columnCount_ && second >= 0 && second < rowCount_)
        return true;
    if (report) {
        vstring subject;
        subject.appendIndexPair(second + 1, first + 1);
        setErrorWithText(errBadIndex, subject, "table " + nameText());
    }
    return false;
}

// Picks the view object for a code and hands it to attachView. A negative code stands for the
// current view. The grid toggle, the text form and the dialogs pass an attach code of 0 in place
// of their own, and a code that matches no case goes on with a null view.
viewObject *Table::makeView(int viewCode, int flag)
{
    if (viewCode < 0)
        viewCode = currentViewCode();
    viewObject *view = nullptr;
    int attachCode = viewCode;
    if (viewCode == tableSheet) {
        view = this;
    } else if (viewCode == tableGridToggle) {
        showGrid_ = !showGrid_;
        view = this;
        attachCode = 0;
    } else if (viewCode == tableTextForm) {
        // The text object leaves its unique_ptr here and travels on as a raw pointer. It is null
        // when toText met an error.
        view = toText().release();
        attachCode = 0;
    } else if (isDialogView(viewCode)) {
        view = runEditingDialog(viewCode);
        attachCode = 0;
    }
    return attachView(attachCode, view, nullptr, flag != 0);
}

// Codes of zero or below give a frozen copy of the table rather than a view on it; the others go
// through makeView with the flag set.
viewObject *Table::makeDetachedView(int viewCode)
{
    if (viewCode <= 0)
        return dynamic_cast<viewObject *>(freezeCopy());
    return makeView(viewCode, 1);
}

ObjectWindow *Table::openWindow()
{
    if (errorPending())
        return nullptr;
    return tableWindowHook().openTableWindow(*this);
}

vstring Table::textForm(bool forDisplay)
{
    if (errorPending())
        return vstring();
    if (forDisplay)
        return toDisplayText();
    // toText returns null after an error, which becomes an empty string here.
    const std::unique_ptr<TextObject> text = toText();
    return text ? vstring(text->view()) : vstring();
}

ObjectPane *Table::makePane(viewObject *hostView, ObjectWindow *window)
{
    if (errorPending())
        return nullptr;
    return tableWindowHook().makeTablePane(*this, hostView, window);
}

void Table::print(const vstring &title)
{
    print(title, false, nullptr);
}

// Returns a new DenseSheet built from this table, which the caller then owns, or null after an
// error.
nobject *Table::freezeCopy()
{
    if (errorPending())
        return nullptr;
    auto frozen = std::make_unique<DenseSheet>(*this);
    // Building the copy can itself raise an error. The unique_ptr then destroys the copy, so that
    // no partly filled sheet gets out.
    if (errorPending())
        return nullptr;
    return frozen.release();
}

// ---- Table operations ---------------------------------------------------------------

void Table::setTitle(const vstring &title)
{
    title_ = title;
}

const vstring &Table::title() const
{
    return title_;
}

// This version has no cells to give: it raises an error and returns null. The cell methods below
// reach their cells through getCell, so they have to allow for a null result.
cell *Table::getCell(int, int)
{
    setErrorWithText(errNoObject, vstring(), vstring("a table without cells"));
    return nullptr;
}

// The given flags replace the cell's old ones, and only their low eight bits are kept. To add
// flags to those already there, use addFlagsToCell.
cell *Table::setCellFlags(int col, int row, int flags)
{
    cell *target = getCell(col, row);
    if (target)
        target->setFlags(static_cast<std::uint8_t>(flags));
    return target;
}

void Table::setCellFormat(int col, int row, int code)
{
    if (cell *target = getCell(col, row))
        target->setFormat(code);
}

// Returns false, with the table not marked as modified, when there is no cell at that place.
bool Table::setText(int col, int row, const vstring &text)
{
    cell *target = getCell(col, row);
    if (!target)
        return false;
    target->setText(text);
    markModified();
    return true;
}

bool Table::setCString(int col, int row, const char *text)
{
    return setText(col, row, vstring(text));
}

void Table::setNumber(int col, int row, double value, double spec)
{
    if (cell *target = getCell(col, row))
        target->setNumber(value, spec);
}

bool Table::setTextWithFlags(int col, int row, const vstring &text, int flags)
{
    // The flags are set only once the text is in, so a missing cell is looked up once and not
    // twice.
    if (!setText(col, row, text))
        return false;
    return setCellFlags(col, row, flags) != nullptr;
}

bool Table::setCStringWithFlags(int col, int row, const char *text, int flags)
{
    return setTextWithFlags(col, row, vstring(text), flags);
}

void Table::setNumberWithFlags(int col, int row, double value, double spec, int flags)
{
    setNumber(col, row, value, spec);
    setCellFlags(col, row, flags);
}

void Table::addDoubleRule(int row)
{
    setRowFlags(row, rowDoubleRule);
}

void Table::hideRowsOutsideSample() {}

void Table::showAllRows() {}

void Table::transpose() {}

void Table::reapplyRowFilter() {}

int Table::saveDisplaySettings()
{
    return showLabelRows_ ? 1 : 0;
}

bool Table::isLive() const
{
    return false;
}

// The table keeps its own copy of the font. A null pointer changes nothing, so it does not bring
// back the program's default.
void Table::setFont(const FontDescription *font)
{
    if (!font)
        return;
    if (font_)
        *font_ = *font;
    else
        font_ = std::make_unique<FontDescription>(*font);
}

bool Table::refresh(ObjectPane *)
{
    return false;
}

bool Table::allowsPaste(int, int, std::string_view)
{
    return true;
}

void Table::adjustCurrentCell(int &, int &) {}

// ---- Shape --------------------------------------------------------------------------

void Table::setSize(int columns, int rows, int defaultWidth)
{
    if (errorPending())
        return;
    if (columns == 0 && rows == 0) {
        columnWidths_.clear();
        rowFlags_.clear();
        dropShownRows();
        return;
    }
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    // Both column counts are set together: columnCount_ bounds access to columns, while
    // countedColumns_ is the number that totalWidth adds up by default.
    columnCount_ = countedColumns_ = columns;
    rowCount_ = rows;
    // Six spare widths are kept after the last column, so 3 columns have 9 entries.
    std::vector<int> widths(static_cast<std::size_t>(columns) + 6, defaultWidth);
    // Only a table that has no widths yet takes defaultWidth. Otherwise the old entries stay and
    // further ones repeat the last: going from 3 columns to 12 needs 18 entries, of which the
    // first 9 are kept and the other 9 copy the ninth.
    if (!columnWidths_.empty())
        for (std::size_t i = 0; i < widths.size(); ++i)
            widths[i] = i < columnWidths_.size() ? columnWidths_[i] : columnWidths_.back();
    columnWidths_ = std::move(widths);
    // Rows that remain keep their flags, and added rows start with none.
    rowFlags_.resize(static_cast<std::size_t>(rows), 0);
    dropShownRows();
    modifiedFlag_ = 1;
}

// Unlike setSize, this takes the widths and row flags from the caller in place of the table's own,
// and it does not clamp the counts, so neither may be negative.
void Table::replaceShape(int columns, int rows, std::vector<int> widths, std::vector<int> rowFlags)
{
    // The last width is read before the resize, because it fills the entries that the resize adds.
    // An empty list is filled with 100 throughout.
    const int lastWidth = widths.empty() ? 100 : widths.back();
    widths.resize(static_cast<std::size_t>(columns) + 6, lastWidth);
    rowFlags.resize(static_cast<std::size_t>(rows), 0);
    columnWidths_ = std::move(widths);
    rowFlags_ = std::move(rowFlags);
    dropShownRows();
    columnCount_ = columns;
    rowCount_ = rows;
    modifiedFlag_ = 1;
}

// Sets the first column's width to suit the dates of the table's own sample, or of the current
// workfile's sample when it has none. With an extra of 5, a quarterly sample gives 95 and an
// annual one 75. No sample at all counts as undated, and the remaining frequencies start from 100.
void Table::setDateColumnWidth(int extra)
{
    const sample *dates = sample_;
    if (!dates) {
        const workfile *wf = currentWorkfile();
        dates = wf ? wf->currentSample() : nullptr;
    }
    const int frequency = dates ? dates->frequency : freqUndated;
    int width = 100;
    if (frequency == freqAnnual || frequency == freqUndated)
        width = 70;
    else if (frequency == freqQuarterly || frequency == freqSemiannual)
        width = 90;
    setColumnWidth(0, width + extra);
}

const FontDescription &Table::font() const
{
    return font_ ? *font_ : programFonts().table;
}

void Table::setColumnWidth(int col, int width)
{
    if (col >= 0 && col < columnCount_)
        columnWidths_[static_cast<std::size_t>(col)] = width;
}

int Table::columnWidth(int col) const
{
    return col >= 0 && col < columnCount_ ? columnWidths_[static_cast<std::size_t>(col)] : 0;
}

// Adds the widths of the first n columns. A negative n, or one at or past countedColumns_, means
// all the counted columns, which is how textFormLayout asks with -1.
int Table::totalWidth(int n) const
{
    if (n < 0 || n >= countedColumns_)
        n = countedColumns_;
    int total = 0;
    for (int col = 0; col < n; ++col)
        total += columnWidth(col);
    return total;
}

// A row outside the table has no flags, so callers may ask about the row after the last one.
int Table::rowFlags(int row) const
{
    return row >= 0 && row < rowCount_ ? rowFlags_[static_cast<std::size_t>(row)] : 0;
}

// The flags replace the row's old ones. The lists of shown rows are dropped only when the value
// really changes, so setting the same flags again costs no rebuild.
void Table::setRowFlags(int row, int flags)
{
    if (row >= 0 && row < rowCount_)
        if (std::exchange(rowFlags_[static_cast<std::size_t>(row)], flags) != flags)
            dropShownRows();
}

// Each row from this one on is left with rowHidden alone; the other flags it had are lost. The
// flags are written directly, so the lists of shown rows must be dropped by hand at the end.
void Table::hideRowsFrom(int row)
{
    for (int r = std::max(row, 0); r < rowCount_; ++r)
        rowFlags_[static_cast<std::size_t>(r)] = rowHidden;
    dropShownRows();
}

// rowHidden hides a row for every purpose. The other two flags count only for the screen or for
// print, and a purpose that is neither looks at rowHidden alone.
bool Table::isRowShown(int flags, int purpose)
{
    if (flags & rowHidden)
        return false;
    if (purpose == purposeScreen)
        return (flags & rowNotOnScreen) == 0;
    if (purpose == purposePrint)
        return (flags & rowNotPrinted) == 0;
    return true;
}

// ---- Cells through getCell ------------------------------------------------------------

int Table::cellFlags(int col, int row)
{
    const cell *target = getCell(col, row);
    return target ? target->flags() : 0;
}

// Reads the flags and writes them back joined with the new ones, since setCellFlags by itself
// would drop the old.
void Table::addFlagsToCell(int col, int row, int flags)
{
    setCellFlags(col, row, cellFlags(col, row) | flags);
}

void Table::addCellFlags(int row, int first, int last, int flags)
{
    if (row < 0 || row > rowCount_)
        return;
    for (int col = std::max(first, 0); col <= std::min(last, columnCount_); ++col)
        addFlagsToCell(col, row, flags);
}

void Table::drawRule(int row, int first, int last)
{
    if (row < 0 || row > rowCount_)
        return;
    for (int col = std::max(first, 0); col <= std::min(last, columnCount_); ++col)
        setCStringWithFlags(col, row, "", cellDoubleRule);
}

void Table::addRowCellFlags(int row, int flags)
{
    addCellFlags(row, 0, columnCount_ - 1, flags);
}

void Table::setRowCellFlags(int row, int flags)
{
    for (int col = 0; col < columnCount_; ++col)
        setCellFlags(col, row, flags);
}

void Table::setColumnCellFlags(int col, int flags)
{
    for (int row = 0; row < rowCount_; ++row)
        setCellFlags(col, row, flags);
}

// With strict set, only the cell's content counts. Without it, an empty cell that is not blank
// when empty counts as filled, because it still shows something. A missing cell counts as empty
// either way.
bool Table::isCellEmpty(int col, int row, bool strict)
{
    const cell *target = getCell(col, row);
    if (!target)
        return true;
    if (strict || target->isBlankWhenEmpty())
        return target->isEmpty();
    return false;
}

std::optional<vstring> Table::cellText(int col, int row, bool fullPrecision)
{
    if (isCellEmpty(col, row, true))
        return std::nullopt;
    // The strict test above has already returned for a missing cell, which is why this pointer is
    // used without a check.
    return getCell(col, row)->text(fullPrecision);
}

// A row is a rule when its own flag says so or when each cell from first to last has the rule
// flag. An empty range, with first past last, therefore counts as a rule.
bool Table::isRuleRow(int row, int first, int last)
{
    if (rowFlags(row) & rowDoubleRule)
        return true;
    for (int col = first; col <= last; ++col)
        if ((cellFlags(col, row) & cellDoubleRule) == 0)
            return false;
    return true;
}

// ---- Visible rows ---------------------------------------------------------------------

int Table::countVisibleRows(int purpose) const
{
    // When allRowsVisible_ is set the row flags are not consulted, so even hidden rows count here,
    // in visibleRowToRow and in nextVisibleRow.
    if (allRowsVisible_)
        return rowCount_;
    int count = 0;
    for (int row = 0; row < rowCount_; ++row)
        count += isRowShown(rowFlags(row), purpose) ? 1 : 0;
    return count;
}

// Turns a place among the visible rows, from zero, into a row of the table, or -1 when there is no
// such row.
int Table::visibleRowToRow(int n, int purpose) const
{
    if (n < 0)
        return -1;
    if (allRowsVisible_)
        return n < rowCount_ ? n : -1;
    // There is no kept list for a purpose outside the known range, so the rows are counted off
    // directly. n goes down only at shown rows: with n = 1 and the middle one of three rows
    // hidden, row 0 takes n to 0, row 1 is passed over and row 2 is returned.
    if (purpose < 0 || purpose >= rowPurposeCount) {
        for (int row = 0; row < rowCount_; ++row)
            if (isRowShown(rowFlags(row), purpose) && n-- == 0)
                return row;
        return -1;
    }
    // A pane asks row by row for every page it paints: the shown rows are
    // listed once and kept until a row's flags change.
    std::vector<int> &shown = shownRows_[static_cast<std::size_t>(purpose)];
    if (!shownRowsValid_[static_cast<std::size_t>(purpose)]) {
        shown.clear();
        for (int row = 0; row < rowCount_; ++row)
            if (isRowShown(rowFlags(row), purpose))
                shown.push_back(row);
        shownRowsValid_[static_cast<std::size_t>(purpose)] = true;
    }
    return n < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(n)] : -1;
}

// Must be called after any change to the row flags or the number of rows, or visibleRowToRow would
// answer from old lists. The lists themselves are emptied later, when they are next needed.
void Table::dropShownRows()
{
    shownRowsValid_.fill(false);
}

// Places the cursor from which nextVisibleRow goes on. When there is no such row it returns -1 and
// the cursor stays where it was.
int Table::seekVisibleRow(int n, int purpose)
{
    const int row = visibleRowToRow(n, purpose);
    if (row >= 0)
        rowCursor_ = row;
    return row;
}

// Moves the cursor to the next visible row and returns it. After the last one it returns
// rowCount_, and further calls stay there, so a caller's loop ends on that value.
int Table::nextVisibleRow(int purpose)
{
    if (rowCursor_ >= rowCount_)
        return rowCursor_;
    int row = rowCursor_ + 1;
    while (row < rowCount_ && !allRowsVisible_ && !isRowShown(rowFlags(row), purpose))
        ++row;
    rowCursor_ = row;
    return row;
}

// ---- Text form ----------------------------------------------------------------------

Table::TextFormLayout Table::textFormLayout()
{
    std::vector<int> rows;
    for (int row = firstShownRow_; row < rowCount_; ++row)
        if (isRowShown(rowFlags(row), purposePrint))
            rows.push_back(row);
    // Column widths are ten times the number of characters, so a width of 100 gives 10 characters.
    // The -1 asks for all counted columns.
    const int width = std::clamp(totalWidth(-1) / 10, 0, maxTextFormWidth);
    TextFormLayout layout;
    layout.positions.assign(static_cast<std::size_t>(columnCount_) + 1, 0);
    // One past the last character of each row's texts so far; -1 while a row has none.
    std::vector<int> rowEnds(rows.size(), -1);
    // The first character of each row's text in the current column, from the column's start,
    // and its length; -1 where the row shows no text there.
    std::vector<std::pair<int, int>> extents(rows.size());
    int widened = 0; // characters the columns moved right, all told
    // Goes from left to right, since each column's start depends on how far those before it were
    // moved. An error ends the loop with later positions still unset, so callers must check for
    // one before they use the layout.
    for (int col = 0; col < columnCount_ && !errorPending(); ++col) {
        const int columnChars = columnWidth(col) / 10;
        int &position = layout.positions[static_cast<std::size_t>(col)];
        int shift = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            extents[k] = {-1, 0};
            // A spanning text is centred over the finished line, not laid out in a column.
            if (col > 0 && (rowFlags(rows[k]) & rowSpanning) != 0)
                continue;
            const cell *target = getCell(col, rows[k]);
            // The cell is placed as if its column started at 0, because the real start is known
            // only after all rows have been looked at.
            const std::optional<CellText> shown =
                target ? placeCellText(*target, 0, columnChars, width, false) : std::nullopt;
            if (!shown || shown->characters.empty())
                continue;
            extents[k] = {shown->start, static_cast<int>(shown->characters.size())};
            // One blank must part this text from the one before it in the row. If a text of 14
            // characters starts at 0 and the next column at 10, the shift is 14 + 1 - 10 = 5. The
            // largest shift of all rows moves the whole column, which keeps its cells aligned.
            if (rowEnds[k] >= 0)
                shift = std::max(shift, rowEnds[k] + 1 - (position + shown->start));
        }
        position += shift;
        widened += shift;
        // This needs a second pass over the rows, because the ends depend on the column's final
        // position.
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (extents[k].first >= 0)
                rowEnds[k] = std::max(rowEnds[k], position + extents[k].first + extents[k].second);
        // The next column starts where this one ends after its shift, so a shift carries on to all
        // later columns.
        layout.positions[static_cast<std::size_t>(col) + 1] = position + columnChars;
    }
    layout.width = std::min(width + widened, maxTextFormWidth);
    return layout;
}

std::u32string Table::textFormRow(int row, const TextFormLayout &layout)
{
    const int flags = rowFlags(row);
    const int width = layout.width;
    // A double-rule row is filled with "=" and its texts are written over them. Other rows get ten
    // characters beyond the width, which is room for texts that run past the last column before
    // writeOver cuts them.
    std::u32string line = (flags & rowDoubleRule)
                              ? std::u32string(static_cast<std::size_t>(width), U'=')
                              : std::u32string(static_cast<std::size_t>(width) + 10, U' ');
    int textEnd = -1; // one past the last character written; -1 while none is
    for (int col = 0; col < columnCount_; ++col) {
        const int position = layout.positions[static_cast<std::size_t>(col)];
        const cell *target = getCell(col, row);
        if (!target)
            continue;
        const bool spanning = col > 0 && (flags & rowSpanning) != 0;
        const std::optional<CellText> shown =
            placeCellText(*target, position, columnWidth(col) / 10, width, spanning);
        if (shown && !shown->characters.empty()) {
            // The layout keeps column texts apart already; a spanning text, centred over the
            // line, still moves past the text before it.
            const int start = textEnd < 0 ? shown->start : std::max(shown->start, textEnd + 1);
            writeOver(line, start, shown->characters);
            textEnd = start + static_cast<int>(shown->characters.size());
        }
        // In a spanning row the first cell after column 0 that yields a text ends the row, even if
        // that text is all blanks. Cells that yield none are passed over.
        const bool endsRow = shown && shown->endsRow;
        // A rule crosses the blanks that part its column from the next only when the next
        // cell is a rule too (the getCell of that cell ends the use of this one).
        if (target->flags() & cellDoubleRule) {
            // The rule goes in after the text and covers it where they meet. With columns at 0 and
            // 12 and a width of 10 characters, it is 10 long by itself and 12 when the next cell
            // is a rule too.
            int ruleChars = columnWidth(col) / 10;
            if (col + 1 < columnCount_ && (cellFlags(col + 1, row) & cellDoubleRule) != 0)
                ruleChars = layout.positions[static_cast<std::size_t>(col) + 1] - position;
            writeOver(line, position,
                      std::u32string(static_cast<std::size_t>(std::max(ruleChars, 0)), U'='));
        }
        if (endsRow)
            break;
    }
    return line;
}

// Sends the table to the writer line by line: the title if there is one, an opening rule, the
// printed rows and a closing rule. Both text forms use it, so their lines differ only in what
// their writers do.
void Table::writeTextLines(const TextFormLayout &layout,
                           const std::function<void(std::string_view)> &writer)
{
    // A line counts as a rule when it opens with ten "=" (a closing rule follows any other).
    const auto isRule = [](const std::u32string &line) {
        return line.compare(0, 10, U"==========") == 0;
    };
    const int width = layout.width;
    const std::u32string rule(static_cast<std::size_t>(width), U'=');
    const std::string ruleLine = utf8::encode(rule);
    if (const vstring &shown = title(); !shown.isEmpty()) {
        // The title is centred over the width: 10 characters over 40 get 15 blanks in front. A
        // title wider than the table starts at the left edge.
        const int blanks = std::max(0, (width - utf8::characterCount(shown.view())) / 2);
        writer(std::string(static_cast<std::size_t>(blanks), ' ') + shown.toStdString());
    }
    writer(ruleLine);
    // The opening rule is tested like any other line, since a layout narrower than ten characters
    // makes one too short to count.
    bool lastIsRule = isRule(rule);
    std::u32string lastRuleLine = rule; // the last line written when all "=", else empty
    for (int row = firstShownRow_; row < rowCount_ && !errorPending(); ++row) {
        if (!isRowShown(rowFlags(row), purposePrint))
            continue;
        const std::u32string line = textFormRow(row, layout);
        const std::u32string_view trimmed = utf8::withoutTrailingBlanks(line);
        const bool allRule =
            !trimmed.empty() && trimmed.find_first_not_of(U'=') == std::u32string_view::npos;
        // A rule row under the opening rule, or under a rule row like it, would double it.
        if (allRule && trimmed == lastRuleLine)
            continue;
        lastRuleLine = allRule ? std::u32string(trimmed) : std::u32string();
        lastIsRule = isRule(line);
        writer(utf8::encode(line));
        // The rule after this row is left out when the row just written was itself a full rule, or
        // when the next row is one, so that two rules do not meet.
        if (row == ruleAfterRow_ && lastRuleLine != rule &&
            !isRuleRow(row + 1, 0, columnCount_ - 1)) {
            writer(ruleLine);
            lastIsRule = isRule(rule);
            lastRuleLine = rule;
        }
    }
    // The closing rule is left out when the last line written already counts as one.
    if (!lastIsRule && !errorPending())
        writer(ruleLine);
}

std::unique_ptr<TextObject> Table::toText()
{
    if (errorPending())
        return nullptr;
    const TextFormLayout layout = textFormLayout();
    if (errorPending())
        return nullptr;
    // The product of rows and line width is taken in 64 bits, where it cannot overflow as an int
    // might, and is then capped at 1 << 30, which fits the int that the text object takes.
    const std::int64_t capacity =
        static_cast<std::int64_t>(countVisibleRows(purposePrint) + 3) * (layout.width + 12);
    auto text =
        std::make_unique<TextObject>(static_cast<int>(std::min<std::int64_t>(capacity, 1 << 30)));
    if (errorPending())
        return nullptr;
    writeTextLines(layout, [&text](std::string_view line) { text->appendLine(line); });
    if (errorPending())
        return nullptr;
    return text;
}

vstring Table::toDisplayText()
{
    if (errorPending())
        return vstring();
    // Written straight from the rows: no text object in between, one copy at the end.
    const TextFormLayout layout = textFormLayout();
    if (errorPending())
        return vstring();
    std::string shown;
    // This is only a first estimate, with one place per line for the newline. The string grows by
    // itself if UTF-8 characters of several bytes or an extra rule need more.
    shown.reserve(static_cast<std::size_t>(countVisibleRows(purposePrint) + 3) *
                  static_cast<std::size_t>(layout.width + 1));
    writeTextLines(layout, [&shown](std::string_view line) {
        // Rows arrive padded with blanks to their full length, so the trailing ones are cut here;
        // toText passes its lines on as they come.
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        shown.append(line);
        shown += '\n';
    });
    // An error can also arise while the rows are being written, and the part built so far is then
    // thrown away.
    if (errorPending())
        return vstring();
    return vstring(std::string_view(shown));
}

} // namespace zolvin
