// table_selection.cpp: the grid pane's interaction: mouse and header selections, the drag and its
// repaints, copy and paste through the clipboard, the right-button menu, title and font.
#include "shell/table_window.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "output/cell.h"
#include "output/clipboard_text.h"
#include "output/output_filter.h"
#include "output/spool.h"
#include "output/spreadsheet.h"
#include "output/table.h"
#include "platform/ui/backend.h"
#include "platform/ui/busy.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"
#include "shell/base_window.h"
#include "shell/command_window.h"
#include "shell/edit_field.h"
#include "shell/table_dialogs.h"

#include <algorithm>
#include <memory>

namespace zolvin {

namespace {

constexpr int gridDragTimerId = 990;
constexpr int gridDragTimerPeriod = 20; // milliseconds
constexpr int fontDialogPixelsPerInch = 96;
constexpr int groupReportTableKind = 10;

// Menu commands of the right-button menu.
namespace contextMenuIds {
constexpr int copyCommand = 24323;
constexpr int pasteCommand = 24324;
constexpr int editCommand = 481;
constexpr int titleCommand = 482;
constexpr int unitsCommand = 292;
constexpr int sampleCommand = 230;
constexpr int labelCommand = 231;
constexpr int transposeCommand = 284;
constexpr int insDelCommand = 264;
constexpr int fontCommand = 232;
constexpr int gridCommand = 1009;
constexpr int insertDeleteViewCommand = 1010;
constexpr int columnWidthCommand = 1006;
constexpr int numberFormatCommand = 1007;
constexpr int justificationCommand = 1008;
constexpr int horizontalLinesCommand = 1011;
constexpr int tableOptionsCommand = 2900;
constexpr int rowOptionsCommand = 2910;
} // namespace contextMenuIds

// One flag serves all panes, so a pane that must know whether the drag is its own also checks the
// mouse capture, as `EvMouseMove` does.
bool gridDragging = false; // a mouse drag runs in some grid pane

// The group spreadsheet's orientation flag: its entry row (set) or entry column (clear) is
// never part of a whole-column or whole-row selection. -1 for any other table.
int groupSheetOrientation(Table *table)
{
    // The cast gives null for a null table too, so the kind is read only from a real spreadsheet.
    auto *sheet = dynamic_cast<SpreadSheet *>(table);
    if (!sheet || table->kindCode() != groupSheetKind)
        return -1;
    return sheet->isTransposed() ? 1 : 0;
}

} // namespace

bool TTableWindow::isDragging()
{
    return gridDragging;
}

// ---- Hit test and repaints ----------------------------------------------------------------

platform::Point TTableWindow::hitTest(platform::Point point) const
{
    // A point inside the margin or beyond the left or top edge is clamped to 0 before the scroll
    // offset is added, so it counts as the first visible pixel of the cells.
    const int x = std::max(point.x - margin_, 0) + scrollX_;
    const int y = std::max(point.y - margin_, 0) + scrollY_;
    const std::vector<int> &edges = *columnEdges_;
    // Stays the answer when the point lies right of the last edge: the last column, or 0 for a
    // pane without columns.
    int col = std::max(paneColumns_ - 1, 0);
    // Entry c + 1 is the right edge of column c, and the first edge beyond x wins. With edges 0,
    // 50, 120, x = 49 gives column 0 and x = 50 gives column 1.
    for (int c = 0; c < paneColumns_ && c + 1 < static_cast<int>(edges.size()); ++c)
        if (edges[static_cast<std::size_t>(c + 1)] > x) {
            col = c;
            break;
        }
    // The height is raised to at least 1 to avoid dividing by zero, and a point below the last row
    // counts as that row.
    const int row = std::min(y / std::max(rowHeight_, 1), std::max(paneRows_ - 1, 0));
    return {col, row};
}

// Marks a block of display cells for repaint. An empty selection, whose corners are -1, returns at
// once, so callers pass the selection without testing it.
void TTableWindow::invalidateBlock(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (!table_ || firstRow < 0 || firstColumn < 0)
        return;
    const platform::Rect client = clientRect();
    const int height = std::max(rowHeight_, 1);
    // Rows scrolled out of view are dropped. With height 20, scroll 100 and a client height of
    // 200, only rows 5 to 16 remain.
    firstRow = std::max(firstRow, scrollY_ / height);
    lastRow = std::min(lastRow, (client.height() + scrollY_) / height + 1);
    if (firstRow > lastRow)
        return;
    // The strip reaches 2 pixels above the first row and 1 below the last. For row 3 with height
    // 20, margin 4 and no scroll it runs from 62 to 85.
    const int top = std::min(firstRow * rowHeight_ + margin_ - scrollY_ - 2, client.height());
    const int bottom =
        std::min((lastRow + 1) * rowHeight_ + margin_ - scrollY_ + 1, client.height());
    // Only a sheet-style table outside sheet mode can be repainted by columns. Even there, one row
    // that is row 0 or carries one of the tested flags widens the whole block to the client width.
    bool fullWidth = !sheetStyle_ || sheetMode_;
    for (int row = firstRow; row <= lastRow && !fullWidth; ++row) {
        const int flags = table_->rowFlags(tableRowOf(row));
        fullWidth = row == 0 || (flags & (rowSpanning | 0x02)) != 0;
    }
    int left = 0;
    int right = client.width();
    const std::vector<int> &edges = *columnEdges_;
    const int lastEdge = static_cast<int>(edges.size()) - 1;
    // When the right edge of the last column is not in the edge list, the full width set above
    // stays in force.
    if (!fullWidth && lastColumn + 1 <= lastEdge) {
        left = edges[static_cast<std::size_t>(firstColumn)] + margin_ - scrollX_ - 2;
        right = edges[static_cast<std::size_t>(lastColumn + 1)] + margin_ - scrollX_ + 1;
    }
    invalidateRect({left, top, right, bottom});
}

// The repaint has to come before the reset, since it needs the old corners. The current cell is
// left as it was.
void TTableWindow::clearSelection()
{
    invalidateBlock(selFirstRow_, selFirstColumn_, selLastRow_, selLastColumn_);
    selFirstColumn_ = selFirstRow_ = selLastColumn_ = selLastRow_ = -1;
}

// Makes the cell both the whole selection and the anchor that `extendSelection` measures from. It
// does not repaint the previous selection, so callers invalidate or clear that first.
void TTableWindow::selectCell(int col, int row)
{
    currentColumn_ = selFirstColumn_ = selLastColumn_ = col;
    currentRow_ = selFirstRow_ = selLastRow_ = row;
    invalidateBlock(row, col, row, col);
}

// ---- The drag -------------------------------------------------------------------------------

void TTableWindow::EvLButtonDown(int, platform::Point point)
{
    if (tableKind_ == cornerHeaderKind || !table_)
        return;
    mouseDown(point);
}

// Starts a drag in this pane, which may be a header; the edit field belongs to the grid pane and
// is therefore reached through `gridPane`. The pending edit is committed before the selection
// moves away from its cell.
void TTableWindow::mouseDown(platform::Point point)
{
    TTableWindow *grid = gridPane();
    selectionShown_ = true;
    if (TEditField *field = grid ? grid->editor() : nullptr)
        field->commit();
    if (grid)
        grid->focusEditor();
    // The old block must be marked now, because `selectCell` overwrites its corners.
    invalidateBlock(selFirstRow_, selFirstColumn_, selLastRow_, selLastColumn_);
    const platform::Point hit = hitTest(point);
    // With the capture held, mouse moves and the release still reach this pane when the cursor
    // leaves it.
    setCapture();
    gridDragging = true;
    selectCell(hit.x, hit.y);
    UpdateWindow();
    for (TTableWindow *header : {topHeader(), leftHeader()})
        if (header)
            header->clearSelection();
    clearStatusLine();
    // The timer keeps the drag going while the mouse rests, when no move messages arrive to extend
    // the selection.
    setTimer(gridDragTimerId, gridDragTimerPeriod);
}

// The point of the message is ignored; `extendToCursor` asks for the present cursor position
// instead, so moves and timer ticks share one path.
void TTableWindow::EvMouseMove(int, platform::Point)
{
    if (gridDragging && captureWindow() == this)
        extendToCursor();
}

void TTableWindow::EvTimer(int timerId)
{
    if (timerId != gridDragTimerId || !gridDragging)
        return;
    // Extends before and after scrolling: `hitTest` depends on the scroll offsets, so a cursor
    // that has not moved can be over another cell once the pane has scrolled.
    extendToCursor();
    if (scroller_)
        scroller_->autoScroll();
    extendToCursor();
}

// Ends the drag and answers whether there was one; the headers use that answer to decide whether
// to pass their selection on to the grid.
bool TTableWindow::mouseUp()
{
    if (!gridDragging)
        return false;
    // Takes in the final cursor position, which no move or tick may have reported yet.
    extendToCursor();
    gridDragging = false;
    killTimer(gridDragTimerId);
    releaseCapture();
    // The field gets the anchor cell where the drag began, not the cell under the cursor at
    // release.
    if (tableKind_ == gridPaneKind)
        if (TEditField *field = editor())
            field->loadCell(currentColumn_, currentRow_);
    return true;
}

void TTableWindow::extendToCursor()
{
    // The cursor position is in screen coordinates, so the client origin is subtracted before the
    // hit test.
    const platform::Point cursor = platform::cursorPosition();
    const platform::Point origin = clientOrigin();
    const platform::Point hit = hitTest({cursor.x - origin.x, cursor.y - origin.y});
    (void)extendSelection(hit.x, hit.y);
}

// Spans the block between the anchor (the current cell) and the given cell, in either direction.
// From anchor column 2, row 3 to column 0, row 5 it covers columns 0 to 2 and rows 3 to 5. Answers
// false, without repainting, when the block is unchanged.
bool TTableWindow::extendSelection(int col, int row)
{
    const int firstColumn = std::min(currentColumn_, col);
    const int lastColumn = std::max(currentColumn_, col);
    const int firstRow = std::min(currentRow_, row);
    const int lastRow = std::max(currentRow_, row);
    if (firstColumn == selFirstColumn_ && lastColumn == selLastColumn_ &&
        firstRow == selFirstRow_ && lastRow == selLastRow_)
        return false;
    // The old corners are kept because the new ones are stored before any repaint; painting must
    // already see the new selection, while the strips are worked out from the difference.
    const int oldFirstColumn = selFirstColumn_;
    const int oldLastColumn = selLastColumn_;
    const int oldFirstRow = selFirstRow_;
    const int oldLastRow = selLastRow_;
    selFirstColumn_ = firstColumn;
    selLastColumn_ = lastColumn;
    selFirstRow_ = firstRow;
    selLastRow_ = lastRow;
    // A selection that was not shown has no old strip to compare with, so the whole new block is
    // marked.
    if (!selectionShown_) {
        selectionShown_ = true;
        invalidateBlock(firstRow, firstColumn, lastRow, lastColumn);
    } else if (firstRow == oldFirstRow && firstColumn == oldFirstColumn) {
        // The far corner moved: the strips of rows and of columns it passed.
        const int rows = std::max(oldLastRow, lastRow);
        const int columns = std::max(oldLastColumn, lastColumn);
        // Growing from rows 2 to 4 to rows 2 to 7 marks rows 4 to 7; the old last row is included
        // along with the new ones. Shrinking back marks the same strip.
        if (oldLastRow != lastRow)
            invalidateBlock(std::min(oldLastRow, lastRow), firstColumn, rows, columns);
        // Runs down to the larger of the two last rows, so cells left by a change in both
        // directions are covered as well.
        if (oldLastColumn != lastColumn)
            invalidateBlock(firstRow, std::min(oldLastColumn, lastColumn), rows, columns);
    } else if (lastRow == oldLastRow && lastColumn == oldLastColumn) {
        // The near corner moved.
        const int rows = std::min(oldFirstRow, firstRow);
        const int columns = std::min(oldFirstColumn, firstColumn);
        if (oldFirstRow != firstRow)
            invalidateBlock(rows, columns, std::max(oldFirstRow, firstRow), lastColumn);
        if (oldFirstColumn != firstColumn)
            invalidateBlock(rows, columns, lastRow, std::max(oldFirstColumn, firstColumn));
    } else {
        // Neither corner stayed put, as when the cursor jumps across the anchor, say from rows 3
        // to 5 to rows 1 to 3. The old block is repainted first, then the new one.
        invalidateBlock(oldFirstRow, oldFirstColumn, oldLastRow, oldLastColumn);
        UpdateWindow();
        invalidateBlock(firstRow, firstColumn, lastRow, lastColumn);
    }
    UpdateWindow();
    return true;
}

// Selects a block from code rather than the mouse. The first corner becomes the current cell, and
// the other may lie on any side of it, since `extendSelection` sorts the bounds. Columns come
// before rows here, the reverse of `invalidateBlock`.
void TTableWindow::selectBlock(int firstCol, int firstRow, int lastCol, int lastRow)
{
    // Clamps into 0 to count - 1, and to 0 for an empty pane, so oversized bounds select to the
    // edge. With 12 rows, 500 becomes 11.
    const auto inPane = [](int value, int count) {
        return std::clamp(value, 0, std::max(count - 1, 0));
    };
    selectionShown_ = true;
    if (TEditField *field = editor())
        field->commit();
    invalidateBlock(selFirstRow_, selFirstColumn_, selLastRow_, selLastColumn_);
    selectCell(inPane(firstCol, paneColumns_), inPane(firstRow, paneRows_));
    for (TTableWindow *header : {topHeader(), leftHeader()})
        if (header)
            header->clearSelection();
    (void)extendSelection(inPane(lastCol, paneColumns_), inPane(lastRow, paneRows_));
    // Loaded only after the block is complete, with the first corner as the cell to edit.
    if (TEditField *field = editor())
        field->loadCell(currentColumn_, currentRow_);
    UpdateWindow();
}

// ---- Header releases ------------------------------------------------------------------------

void TTableWindow::selectFromHeader()
{
    // Does nothing in the grid itself or when the header has no selection. Otherwise the header's
    // columns or rows become whole columns or rows of the grid.
    TTableWindow *grid = gridPane();
    if (!grid || grid == this || selFirstRow_ < 0 || selFirstColumn_ < 0)
        return;
    const int orientation = groupSheetOrientation(table_);
    grid->invalidateBlock(grid->selFirstRow_, grid->selFirstColumn_, grid->selLastRow_,
                          grid->selLastColumn_);
    if (tableKind_ == topHeaderKind) {
        grid->selFirstRow_ = 0;
        // The last row is left out when the entry row is present: 12 rows give a last row of 10
        // for orientation 1 and 11 for the others. The `max` keeps it at 0 for very small panes.
        grid->selLastRow_ = std::max(grid->paneRows_ - 1 - (orientation == 1 ? 1 : 0), 0);
        grid->currentRow_ = 0;
        grid->selFirstColumn_ = selFirstColumn_;
        grid->selLastColumn_ = selLastColumn_;
        // The current cell moves to the top of the first chosen column, so it lies within the new
        // selection and serves as the next anchor.
        grid->currentColumn_ = selFirstColumn_;
    } else {
        grid->selFirstColumn_ = 0;
        // The same rule for whole rows, but here orientation 0 drops the last column, where the
        // entry column stands.
        grid->selLastColumn_ = std::max(grid->paneColumns_ - 1 - (orientation == 0 ? 1 : 0), 0);
        grid->currentColumn_ = 0;
        grid->selFirstRow_ = selFirstRow_;
        grid->selLastRow_ = selLastRow_;
        grid->currentRow_ = selFirstRow_;
    }
    if (TEditField *field = grid->editor())
        field->loadCell(grid->currentColumn_, grid->currentRow_);
    grid->selectionShown_ = true;
    grid->invalidateBlock(grid->selFirstRow_, grid->selFirstColumn_, grid->selLastRow_,
                          grid->selLastColumn_);
    // Comes last because the header's own corners were the source of the grid's selection.
    clearSelection();
}

// The base class has to finish the drag first, so that the final columns are set; without a drag
// there is nothing to pass on.
bool TTopHeader::mouseUp()
{
    if (!TTableWindow::mouseUp())
        return false;
    selectFromHeader();
    return true;
}

bool TLeftHeader::mouseUp()
{
    if (!TTableWindow::mouseUp())
        return false;
    selectFromHeader();
    return true;
}

// ---- Copy -----------------------------------------------------------------------------------

void TTableWindow::copy()
{
    // Only the grid pane copies; a selection made in a header has already been moved there by
    // `selectFromHeader`.
    if (!table_ || tableKind_ != gridPaneKind)
        return;
    if (selFirstColumn_ == -1) {
        showStatusText("Nothing has been selected");
        platform::beep();
        return;
    }
    // An error left from earlier would stop the format loop below before its first pass, so it is
    // shown and the copy is given up.
    if (errorPending()) {
        showPendingError();
        return;
    }
    // Commits the open edit before the table is read for the copy.
    if (TEditField *field = editor())
        field->commit();
    const int kind = table_->kindCode();
    const CopyPrecision preferred = kind == 0 || kind == 1 || kind == groupReportTableKind
                                        ? CopyPrecision::formatted
                                        : CopyPrecision::unformatted;
    CopyPrecision chosen = preferred;
    // Without anyone to answer (batch input) the dialog is taken as answered OK with its default.
    if (dialogState().dialogsAvailable && !runCopyDialog(commandWindow(), preferred, chosen))
        return;
    const bool fullPrecision = chosen == CopyPrecision::unformatted;
    // Both corners are inclusive: rows 3 to 5 make 3 rows.
    const int rows = selLastRow_ - selFirstRow_ + 1;
    const int columns = selLastColumn_ - selFirstColumn_ + 1;
    RamSpool spool(2000);
    // One block per format, the rich text first.
    std::string blocks[2];
    std::string formats[2];
    for (int code : {2, 1}) {
        if (errorPending())
            break;
        // One spool serves both passes, so it is emptied before each; the bytes of a pass are
        // copied into `blocks` before the next one clears them.
        spool.clear();
        std::unique_ptr<OutputFilter> filter = makeOutputFilter(code);
        filter->begin(spool, table_->font());
        filter->writeTable(spool, *table_, selFirstRow_, rows, selFirstColumn_, columns,
                           fullPrecision);
        filter->end(spool);
        std::string_view bytes = spool.view();
        // The text's closing zero byte is the C form's end, not part of the text.
        while (!bytes.empty() && bytes.back() == '\0')
            bytes.remove_suffix(1);
        const int at = code == 2 ? 0 : 1;
        blocks[at] = std::string(bytes);
        formats[at] = std::string(filter->clipboardFormat());
    }
    // The clipboard is touched only after both blocks were made without error, so a failed copy
    // leaves its previous contents in place.
    if (errorPending()) {
        showPendingError();
        return;
    }
    // Emptied once, before both formats are set, so the two blocks stand side by side as forms of
    // the same copy.
    platform::emptyClipboard();
    platform::setClipboardData(formats[0], blocks[0]);
    platform::setClipboardData(formats[1], blocks[1]);
}

// ---- Paste ----------------------------------------------------------------------------------

int TTableWindow::writableRowOf(int displayRow) const
{
    // A negative result means the display row has no table row. In sheet mode, rows at or past the
    // row count then map to themselves: with 10 rows, display row 12 answers 12, while an unmapped
    // row 7 stays negative.
    const int row = tableRowOf(displayRow);
    if (row >= 0 || !sheetMode_ || displayRow < table_->rowCount())
        return row;
    return displayRow;
}

// Writes the text's cells from the selection's upper-left corner on. The two out values are
// display coordinates of the furthest cell reached, for the caller's repaint, and start at that
// corner in case the text has no cells.
void TTableWindow::pasteText(std::string_view text, int &lastRow, int &lastColumn)
{
    const int startColumn = selFirstColumn_;
    int line = 0;
    int displayRow = selFirstRow_;
    int row = writableRowOf(displayRow);
    lastRow = displayRow;
    lastColumn = startColumn;
    std::string buffer;
    forEachClipboardCell(text, [&](int field, int cellLine, std::string_view cellText) {
        // Each new line goes to the next row shown on screen after the last one.
        while (line < cellLine) {
            ++line;
            ++displayRow;
            const int next = writableRowOf(displayRow);
            // Where the next display row has no table row, the table row after the last one is
            // taken: after row 7 comes row 8.
            row = next >= 0 ? next : row + 1;
        }
        const int col = startColumn + field;
        // A string view need not end in a zero byte, which the C string call needs, so the text
        // goes through a buffer that is reused for each cell.
        buffer.assign(cellText);
        if (row >= 0)
            (void)table_->setCString(col, row, buffer.c_str());
        lastRow = displayRow;
        lastColumn = std::max(lastColumn, col);
    });
}

// Needs an open edit field and a selected corner; only the first cell of the selection matters,
// and the size of the pasted area follows from the text.
void TTableWindow::paste()
{
    if (!table_ || tableKind_ != gridPaneKind)
        return;
    if (!editor()) {
        setErrorWithText(errWindowNotEditable, vstring(), vstring());
        showPendingError();
        return;
    }
    if (selFirstColumn_ == -1) {
        showStatusText("You must select the upper-left corner of the paste area");
        return;
    }
    // Each push needs its pop, on the failing path below as well as on the normal one.
    platform::busyCursor().pushBusy();
    const std::optional<std::string> text = platform::clipboardData(platform::clipboardTextFormat);
    // Text that is not UTF-8 is refused whole, before any cell is written.
    if (!text || !isUtf8Text(*text)) {
        platform::busyCursor().popBusy();
        setErrorWithText(errClipboardUnreadable, vstring(), vstring());
        showPendingError();
        return;
    }
    UpdateWindow();
    // The table is asked with its own row number, while `lastRow` and `lastColumn` stay in display
    // coordinates for the repaint.
    const int startRow = writableRowOf(selFirstRow_);
    int lastRow = selFirstRow_;
    int lastColumn = selFirstColumn_;
    // If the table refuses the text, no cell is written here and the repaint below shrinks to the
    // starting cell.
    if (table_->allowsPaste(selFirstColumn_, startRow, *text))
        pasteText(*text, lastRow, lastColumn);
    platform::busyCursor().popBusy();
    redrawWorkfileWindow();
    if (table_->modifiedFlag() != 0)
        relayout();
    focusEditor();
    invalidateBlock(selFirstRow_, selFirstColumn_, lastRow, lastColumn);
    // The paste may have changed the current cell, so the field is loaded again from the table.
    if (currentColumn_ >= 0)
        if (TEditField *field = editor())
            field->loadCell(currentColumn_, currentRow_);
    UpdateWindow();
}

// ---- The right-button menu ------------------------------------------------------------------

platform::Menu TTableWindow::contextMenuItems() const
{
    platform::Menu menu;
    const auto add = [&menu](std::initializer_list<std::pair<int, const char *>> items) {
        for (const auto &[id, text] : items)
            menu.appendItem(id, text);
    };
    TBaseWindow *owner = ownerWindow();
    nobject *object = owner ? owner->getObject() : nullptr;
    const int kind = table_ ? table_->kindCode() : -1;
    // The type of the owner's object is tested before the table's kind, so a window on a table
    // object gets this menu whatever kind its table has.
    if (object && object->typeCode() == typeTable) {
        add({{contextMenuIds::copyCommand, "C&opy"},
             {contextMenuIds::pasteCommand, "&Paste"},
             {contextMenuIds::editCommand, "&Edit +/-"},
             {contextMenuIds::gridCommand, "&Grid+-"},
             {contextMenuIds::fontCommand, "&Font..."},
             {contextMenuIds::insertDeleteViewCommand, "&Insert-Delete..."},
             {contextMenuIds::columnWidthCommand, "&Column Width..."},
             {contextMenuIds::numberFormatCommand, "&Number Cell Format..."},
             {contextMenuIds::justificationCommand, "&Justification..."},
             {contextMenuIds::horizontalLinesCommand, "Horizontal Lines..."},
             {contextMenuIds::titleCommand, "&Title..."}});
    } else if (kind == groupSheetKind) {
        add({{contextMenuIds::copyCommand, "C&opy"},
             {contextMenuIds::pasteCommand, "&Paste"},
             {contextMenuIds::unitsCommand, "&Units..."},
             {contextMenuIds::editCommand, "&Edit +/-"},
             {contextMenuIds::sampleCommand, "&Sample +/-"},
             {contextMenuIds::transposeCommand, "&Transpose+/-"},
             {contextMenuIds::insDelCommand, "&InsDel"},
             {contextMenuIds::titleCommand, "&Title..."}});
    } else if (kind == seriesSheetKind) {
        add({{contextMenuIds::copyCommand, "C&opy"},
             {contextMenuIds::pasteCommand, "&Paste"},
             {contextMenuIds::unitsCommand, "&Units..."},
             {contextMenuIds::editCommand, "&Edit +/-"},
             {contextMenuIds::sampleCommand, "&Sample +/-"},
             {contextMenuIds::labelCommand, "&Label +/-"},
             {contextMenuIds::transposeCommand, "&Wide+/-"},
             {contextMenuIds::insDelCommand, "&InsDel"},
             {contextMenuIds::titleCommand, "&Title..."}});
    } else if (kind == groupReportTableKind) {
        add({{contextMenuIds::copyCommand, "C&opy"},
             {contextMenuIds::pasteCommand, "&Paste"},
             {contextMenuIds::editCommand, "&Edit +/-"},
             {contextMenuIds::tableOptionsCommand, "Table &options..."},
             {contextMenuIds::rowOptionsCommand, "&Row options..."},
             {contextMenuIds::titleCommand, "&Title..."}});
    } else {
        add({{contextMenuIds::copyCommand, "C&opy"},
             {contextMenuIds::pasteCommand, "&Paste"},
             {contextMenuIds::editCommand, "&Edit +/-"},
             {contextMenuIds::titleCommand, "&Title..."}});
    }
    return menu;
}

void TTableWindow::contextMenu(platform::Point point)
{
    if (!table_ || tableKind_ != gridPaneKind)
        return;
    const platform::Point hit = hitTest(point);
    // A click inside the selection keeps it, so the menu commands can act on the whole block. With
    // no selection the bounds are -1, which no hit column matches, so the clicked cell is
    // selected.
    const bool inside = hit.x >= selFirstColumn_ && hit.x <= selLastColumn_ &&
                        hit.y >= selFirstRow_ && hit.y <= selLastRow_;
    if (!inside) {
        // As a click: the pending edit committed, the cell alone selected.
        if (TEditField *field = editor())
            field->commit();
        invalidateBlock(selFirstRow_, selFirstColumn_, selLastRow_, selLastColumn_);
        selectCell(hit.x, hit.y);
        for (TTableWindow *header : {topHeader(), leftHeader()})
            if (header)
                header->clearSelection();
        if (TEditField *field = editor())
            field->loadCell(currentColumn_, currentRow_);
        selectionShown_ = true;
        UpdateWindow();
    }
    TBaseWindow *owner = ownerWindow();
    if (!owner)
        return;
    platform::Menu menu = contextMenuItems();
    // The menu is placed in screen coordinates, so the client origin is added back to the point.
    const platform::Point origin = clientOrigin();
    (void)platform::trackPopupMenu(menu, {origin.x + point.x, origin.y + point.y}, *owner);
}

// ---- Title and font -------------------------------------------------------------------------

void TTableWindow::editTitle()
{
    if (!table_ || tableKind_ != gridPaneKind)
        return;
    // The dialog edits this copy; on cancel the table is left untouched.
    std::string title = table_->title().toStdString();
    if (!runTableTitleDialog(commandWindow(), title))
        return;
    table_->setTitle(vstring(title.c_str()));
    rebuildPane();
}

void TTableWindow::chooseFont()
{
    if (!table_ || tableKind_ != gridPaneKind)
        return;
    FontDescription font = table_->font();
    // The height can carry either sign, so its size is taken, with 10 points standing in for 0.
    // The request wants negative pixels: 12 points give -(12 * 96 / 72) = -16, and 10 points give
    // -13 after integer division.
    const int points = font.height == 0 ? 10 : std::abs(font.height);
    const platform::FontDialogRequest request =
        fontDialogRequestFor(font, -(points * fontDialogPixelsPerInch / 72));
    const platform::FontDialogResult chosen = platform::fontDialogService().runFontDialog(request);
    if (!chosen.accepted)
        return;
    // Rounds tenths of a point to the nearest whole point: 104 gives 10 and 105 gives 11.
    const int size = (chosen.pointTenths + 5) / 10;
    // Keeps the sign the height had before; a height of 0 becomes negative.
    font.height = font.height > 0 ? size : -size;
    takeFontDialogChoice(font, chosen);
    table_->setFont(&font);
    rebuildPane();
}

} // namespace zolvin
