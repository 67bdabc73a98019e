// table.cpp: the table view: construction and sizing, widths and row flags, the cell interface,
// visible rows, views and the text form.
#include "output/table.h"

#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"
#include "output/table_view_codes.h"
#include "output/table_window_hook.h"
#include "output/text_object.h"
#include "output/utf8_text_internal.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <utility>

namespace zolvin {

namespace {

bool isDialogView(int code)
{
    return code == tableColumnWidthDialog || code == tableNumberFormatDialog ||
           code == tableJustificationDialog || code == tableInsertDeleteDialog ||
           code == tableLinesDialog;
}

void setNotAvailable(const char *feature)
{
    setErrorWithText(errNotAvailable, vstring(feature), vstring());
}

// Writes characters over a line from a position on, never lengthening it.
void writeOver(std::u32string &line, int position, std::u32string_view characters)
{
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const std::size_t at = static_cast<std::size_t>(position) + k;
        if (position < 0 || at >= line.size())
            return;
        line[at] = characters[k];
    }
}

} // namespace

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
        view = toText().release();
        attachCode = 0;
    } else if (isDialogView(viewCode)) {
        setNotAvailable("Table editing dialogs");
        attachCode = 0;
    }
    return attachView(attachCode, view, nullptr, flag != 0);
}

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
    const std::unique_ptr<TextObject> text = toText();
    return text ? vstring(text->view()) : vstring();
}

ObjectPane *Table::makePane(viewObject *hostView, ObjectWindow *window)
{
    if (errorPending())
        return nullptr;
    return tableWindowHook().makeTablePane(*this, hostView, window);
}

void Table::print(const vstring &)
{
    setNotAvailable("Table printing");
}

nobject *Table::freezeCopy()
{
    if (errorPending())
        return nullptr;
    auto frozen = std::make_unique<DenseSheet>(*this);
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

cell *Table::getCell(int, int)
{
    setErrorWithText(errNoObject, vstring(), vstring("a table without cells"));
    return nullptr;
}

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

bool Table::printPage()
{
    setNotAvailable("Table printing");
    return false;
}

bool Table::allowsPaste(int, int, const vstring &)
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
    columnCount_ = countedColumns_ = columns;
    rowCount_ = rows;
    std::vector<int> widths(static_cast<std::size_t>(columns) + 6, defaultWidth);
    if (!columnWidths_.empty())
        for (std::size_t i = 0; i < widths.size(); ++i)
            widths[i] = i < columnWidths_.size() ? columnWidths_[i] : columnWidths_.back();
    columnWidths_ = std::move(widths);
    rowFlags_.resize(static_cast<std::size_t>(rows), 0);
    dropShownRows();
    modifiedFlag_ = 1;
}

void Table::replaceShape(int columns, int rows, std::vector<int> widths, std::vector<int> rowFlags)
{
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

int Table::totalWidth(int n) const
{
    if (n < 0 || n >= countedColumns_)
        n = countedColumns_;
    int total = 0;
    for (int col = 0; col < n; ++col)
        total += columnWidth(col);
    return total;
}

int Table::rowFlags(int row) const
{
    return row >= 0 && row < rowCount_ ? rowFlags_[static_cast<std::size_t>(row)] : 0;
}

void Table::setRowFlags(int row, int flags)
{
    if (row >= 0 && row < rowCount_)
        if (std::exchange(rowFlags_[static_cast<std::size_t>(row)], flags) != flags)
            dropShownRows();
}

void Table::hideRowsFrom(int row)
{
    for (int r = std::max(row, 0); r < rowCount_; ++r)
        rowFlags_[static_cast<std::size_t>(r)] = rowHidden;
    dropShownRows();
}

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
    return getCell(col, row)->text(fullPrecision);
}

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
    if (allRowsVisible_)
        return rowCount_;
    int count = 0;
    for (int row = 0; row < rowCount_; ++row)
        count += isRowShown(rowFlags(row), purpose) ? 1 : 0;
    return count;
}

int Table::visibleRowToRow(int n, int purpose) const
{
    if (n < 0)
        return -1;
    if (allRowsVisible_)
        return n < rowCount_ ? n : -1;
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

void Table::dropShownRows()
{
    shownRowsValid_.fill(false);
}

int Table::seekVisibleRow(int n, int purpose)
{
    const int row = visibleRowToRow(n, purpose);
    if (row >= 0)
        rowCursor_ = row;
    return row;
}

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

std::u32string Table::textFormRow(int row, int width)
{
    const int flags = rowFlags(row);
    std::u32string line = (flags & rowDoubleRule)
                              ? std::u32string(static_cast<std::size_t>(width), U'=')
                              : std::u32string(static_cast<std::size_t>(width) + 10, U' ');
    int position = 0;
    for (int col = 0; col < columnCount_; ++col) {
        const int columnChars = columnWidth(col) / 10;
        const cell *target = getCell(col, row);
        if (!target) {
            position += columnChars;
            continue;
        }
        const bool spanning = col > 0 && (flags & rowSpanning) != 0;
        bool endsRow = false;
        if (!target->isEmpty() || !target->isBlankWhenEmpty()) {
            if (const std::optional<vstring> text = target->textForWidth(columnChars)) {
                const std::u32string characters = utf8::decode(text->view());
                const int length = static_cast<int>(characters.size());
                int pad = 0;
                if (spanning)
                    pad = std::max(0, (width - position - length) / 2);
                else if (length < columnChars)
                    pad = target->isRightJustified() ? columnChars - length
                          : target->isCentred()      ? (columnChars - length) / 2
                                                     : 0;
                writeOver(line, position + pad, utf8::withoutTrailingBlanks(characters));
                endsRow = spanning;
            }
        }
        if (target->flags() & cellDoubleRule)
            writeOver(line, position,
                      std::u32string(static_cast<std::size_t>(std::max(columnChars, 0)), U'='));
        if (endsRow)
            break;
        position += columnChars;
    }
    return line;
}

void Table::writeTextLines(int width, const std::function<void(std::string_view)> &writer)
{
    // A line counts as a rule when it opens with ten "=" (a closing rule follows any other).
    const auto isRule = [](const std::u32string &line) {
        return line.compare(0, 10, U"==========") == 0;
    };
    const std::u32string rule(static_cast<std::size_t>(width), U'=');
    const std::string ruleLine = utf8::encode(rule);
    if (const vstring &shown = title(); !shown.isEmpty()) {
        const int blanks = std::max(0, (width - utf8::characterCount(shown.view())) / 2);
        writer(std::string(static_cast<std::size_t>(blanks), ' ') + shown.toStdString());
    }
    writer(ruleLine);
    bool lastIsRule = isRule(rule);
    for (int row = firstShownRow_; row < rowCount_ && !errorPending(); ++row) {
        if (!isRowShown(rowFlags(row), purposePrint))
            continue;
        const std::u32string line = textFormRow(row, width);
        lastIsRule = isRule(line);
        writer(utf8::encode(line));
        if (row == ruleAfterRow_ && !isRuleRow(row + 1, 0, columnCount_ - 1)) {
            writer(ruleLine);
            lastIsRule = isRule(rule);
        }
    }
    if (!lastIsRule && !errorPending())
        writer(ruleLine);
}

std::unique_ptr<TextObject> Table::toText()
{
    if (errorPending())
        return nullptr;
    const int width = std::clamp(totalWidth(-1) / 10, 0, maxTextFormWidth);
    const std::int64_t capacity =
        static_cast<std::int64_t>(countVisibleRows(purposePrint) + 3) * (width + 12);
    auto text =
        std::make_unique<TextObject>(static_cast<int>(std::min<std::int64_t>(capacity, 1 << 30)));
    if (errorPending())
        return nullptr;
    writeTextLines(width, [&text](std::string_view line) { text->appendLine(line); });
    if (errorPending())
        return nullptr;
    return text;
}

vstring Table::toDisplayText()
{
    if (errorPending())
        return vstring();
    // Written straight from the rows: no text object in between, one copy at the end.
    const int width = std::clamp(totalWidth(-1) / 10, 0, maxTextFormWidth);
    std::string shown;
    shown.reserve(static_cast<std::size_t>(countVisibleRows(purposePrint) + 3) *
                  static_cast<std::size_t>(width + 1));
    writeTextLines(width, [&shown](std::string_view line) {
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        shown.append(line);
        shown += '\n';
    });
    if (errorPending())
        return vstring();
    return vstring(std::string_view(shown));
}

} // namespace zolvin
