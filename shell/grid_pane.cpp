// grid_pane.cpp: the painting of the grid pane and its headers: title band, cells with their
// text, overflow and justification, spanning rows, rules, bar cells, selection and current cell.
#include "shell/table_window.h"

#include "output/cell.h"
#include "output/table.h"
#include "platform/draw/device_context.h"
#include "platform/ui/backend.h"
#include "shell/edit_field.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace zolvin {

using platform::Colour;
using platform::DeviceContext;
using platform::Rect;
using platform::SystemColour;

namespace {

constexpr int rowCentredBit = 0x02; // row flag: overflow from column 0 on
constexpr int spanningBits = rowSpanning | rowSpanningKeeps;
constexpr int cellRightBit = 0x02;
constexpr int cellCentreBit = 0x04;
constexpr int cellDoubleRuleBit = 0x08;
constexpr int cellUnderRuleBit = 0x10;
constexpr int cellUnderlineBit = 0x20;
constexpr int cellRightRuleBit = 0x80;
constexpr int markUnset = 255;
constexpr int markRange = 253;             // a mark value v lies at v / 253 of the space
constexpr std::size_t maxEditorText = 400; // characters of the editor drawn in a cell

// A file-level pen, so that the grid lines, the outline of a selected cell and, through its
// colour, the frame of a spanning band all match.
const platform::Pen gridPen{platform::PenStyle::solid, 1, platform::rgb(128, 128, 128)};

platform::Pen textPen()
{
    return {platform::PenStyle::solid, 1, platform::systemColour(SystemColour::windowText)};
}

platform::Pen windowPen()
{
    return {platform::PenStyle::solid, 1, platform::systemColour(SystemColour::window)};
}

platform::Brush hollowBrush()
{
    return platform::stockBrush(platform::StockBrush::hollow);
}

platform::Brush highlightBrush()
{
    return platform::solidBrush(platform::systemColour(SystemColour::highlight));
}

// The table font at screen resolution: a point size p becomes the height -(p x 96 / 72).
platform::LogicalFont screenFont(const FontDescription &font, bool bold, int pixelsPerInch)
{
    // A stored height of 0 stands for 10 points, and its sign is dropped. At 96 pixels per inch,
    // 10 points give 10 * 96 / 72 = 13 in whole numbers, stored as -13; a negative height asks for
    // the character height rather than the cell height.
    platform::LogicalFont logical;
    const int points = font.height == 0 ? 10 : std::abs(font.height);
    logical.height = -(points * pixelsPerInch / 72);
    logical.weight = bold ? 700 : font.weight;
    logical.italic = font.italic ? 1 : 0;
    logical.underline = font.underline ? 1 : 0;
    logical.pitchAndFamily = static_cast<std::uint8_t>(font.pitchAndFamily);
    logical.setFaceName(font.faceName.toStdString());
    return logical;
}

// The spreadsheet name of a column: A .. Z, AA, AB, ...
std::string columnLetters(int col)
{
    // Builds the name from its last letter, in base 26 without a zero digit, which is why 1 is
    // taken off before each division. Column 25 has n = 26 and gives Z; column 26 has n = 27,
    // gives A, goes on with n = 1 and gives a second A, so AA.
    std::string name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

void line(DeviceContext &dc, int x1, int y1, int x2, int y2)
{
    dc.moveTo({x1, y1});
    dc.lineTo({x2, y2});
}

// Three nested frames in stock brushes: the box around the title.
void drawBevelFrame(DeviceContext &dc, int left, int top, int right, int bottom)
{
    using platform::StockBrush;
    dc.frameRect({left, top, right, bottom}, platform::stockBrush(StockBrush::gray));
    dc.frameRect({left + 1, top + 1, right - 1, bottom - 1},
                 platform::stockBrush(StockBrush::white));
    dc.frameRect({left + 2, top + 2, right - 2, bottom - 2},
                 platform::stockBrush(StockBrush::lightGray));
}

// A sunken box: a light rectangle, dark top and left edges.
void drawInsetBox(DeviceContext &dc, int left, int top, int right, int bottom)
{
    // The brush selected (the paint's hollow brush) leaves the inside as it is.
    const platform::Pen oldPen = dc.selectPen(
        {platform::PenStyle::solid, 1, platform::systemColour(SystemColour::buttonHighlight)});
    dc.rectangle({left, top, right, bottom});
    dc.selectPen(
        {platform::PenStyle::solid, 1, platform::systemColour(SystemColour::buttonShadow)});
    // Ends at the top left corner, and the lineTo after it goes on from there along the top edge.
    // A move of the pen position between the two calls would break the corner.
    line(dc, left, bottom - 1, left, top);
    dc.lineTo({right - 1, top});
    dc.selectPen(oldPen);
}

// The first n bytes of a text, backed off to the start of a character.
std::string firstCharacters(const std::string &text, std::size_t n)
{
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx. When the cut would
    // fall before such a byte, n steps back to the character's first byte: a two-byte character
    // cut at n = 1 is dropped whole. A cut at the end of the text needs no step.
    n = std::min(n, text.size());
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

int textWidth(const DeviceContext &dc, const std::string &text)
{
    return dc.textExtent(text).width;
}

// The title as the band draws it, in bold: measured as a window's device draws text, since the
// font table's extents are those of the regular weight and a bold title is wider.
int titleTextWidth(const Table &table)
{
    return platform::measureTextWidth(table.title().toStdString(),
                                      screenFont(table.font(), true, 96));
}

} // namespace

// The values one paint shares between its steps. paintGrid sets up the visible range, font
// measures and colours once and moves rowTop on after each row. paintRow and the cell painters
// hand textSpace and editState to each other, so their order matters. It holds the device by
// reference and must not outlive the paint.
struct TTableWindow::PaintState {
    DeviceContext &dc;
    Rect clip;
    platform::Brush background;
    bool grid = true;     // the grid pane (not a header)
    int inset = 0;        // text inset, pixels
    int averageWidth = 1; // "ij. i" / 5
    int firstRow = 0;
    // One past the last row to paint, whereas lastColumn is itself painted.
    int endRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    int cellsRight = 0; // E: the right end of the cells
    // Width of the pane's last column while that column is in the painted range, otherwise 0.
    // Lines and header boxes repeat at this step to the right of the last column.
    int extraWidth = 0;
    int rowTop = 0;
    // Pixels a text may take from the left of its cell. It grows by each column passed from right
    // to left and falls to 0 once something is drawn.
    int textSpace = 0;
    int cellState = 0; // 0 none, 1 the current cell, 2 the current cell being edited
    int editState = 0; // state of the cell drawn last
    Rect frame{};      // the current cell's frame
    bool hasFrame = false;
    Colour textColour = 0;
    Colour backColour = 0;
};

// ---- Title band -----------------------------------------------------------------------------

int TTableWindow::titleWidth() const
{
    // A result of 0 means that no title is drawn. A table that can't be edited gives the title the
    // full width, as no room is kept beside it.
    if (!table_ || table_->title().isEmpty())
        return 0;
    const int right = windowRect().right;
    if (!table_->editable())
        return right;
    const int t = titleTextWidth(*table_) + charWidth_ + 4;
    // The title keeps at least 200 pixels free to its left and disappears when it no longer fits.
    // With charWidth_ 8 and a text of 150, t is 162. A window 900 wide gives max(132, 162) = 162;
    // one 300 wide would leave only 138, so w becomes 100, which is below t, and the result is 0.
    int w = std::max(right / 9 + 4 * charWidth_, t);
    if (right - w < 200)
        w = right > 200 ? right - 200 : 0;
    return w < t ? 0 : w;
}

void TTableWindow::paintTitleBand(DeviceContext &dc)
{
    TBaseWindow *owner = ownerWindow();
    if (!owner || !table_ || tableKind_ != gridPaneKind)
        return;
    const int band = titleBandHeight();
    if (band == 0)
        return;
    const int bandTop = owner->buttonBarHeight();
    const int right = windowRect().right;
    const int w = titleWidth();
    const std::string title = table_->title().toStdString();
    if (!title.empty() && w > 0) {
        const platform::LogicalFont oldFont =
            dc.selectFont(screenFont(table_->font(), true, dc.pixelsPerInch()));
        const Colour oldColour = dc.setTextColour(platform::systemColour(SystemColour::buttonText));
        const auto oldMode = dc.setBackgroundMode(platform::BackgroundMode::transparent);
        // Centres the title, but never closer to the box than half the allowance of charWidth_ + 4
        // that titleWidth adds to the text.
        const int x = right - w + std::max(charWidth_ / 2 + 2, (w - titleTextWidth(*table_)) / 2);
        dc.textOut({x, bandTop + 2}, title);
        drawBevelFrame(dc, right - w, bandTop, right + 1, bandTop + band);
        dc.selectFont(oldFont);
        dc.setTextColour(oldColour);
        dc.setBackgroundMode(oldMode);
    }
    if (!editor())
        return;
    // The rest of the band, left of the title, becomes a plain field in the window colour with a
    // line beneath it. This happens only while there is an editor.
    const platform::Pen oldPen = dc.selectPen(windowPen());
    const platform::Brush oldBrush =
        dc.selectBrush(platform::solidBrush(platform::systemColour(SystemColour::window)));
    dc.rectangle({1, bandTop - 1, right - w - 1, bandTop + band - 1});
    dc.selectPen(textPen());
    line(dc, 0, bandTop + band - 1, right - w - 1, bandTop + band - 1);
    dc.selectPen(oldPen);
    dc.selectBrush(oldBrush);
}

// ---- Grid -----------------------------------------------------------------------------------

void TTableWindow::Paint(DeviceContext &dc, bool erase, const Rect &area)
{
    // An empty area asks for the whole client area. The erase has to come before paintGrid, which
    // draws its text transparent and relies on a cleared background.
    const Rect clip = area.isEmpty() ? clientRect() : area;
    if (erase)
        dc.fillRect(clip, platform::solidBrush(platform::systemColour(
                              tableKind_ == gridPaneKind ? SystemColour::window
                                                         : SystemColour::buttonFace)));
    paintGrid(dc, clip);
}

void TTableWindow::paintGrid(DeviceContext &dc, const Rect &clip)
{
    if (!table_ || columnEdges_->empty() || rowHeight_ <= 0)
        return;
    const bool grid = tableKind_ == gridPaneKind;
    // Entry i is the left edge of column i, before margin and scrolling, and the entry after it is
    // the right edge. There is thus one edge more than there are columns, and the column count is
    // held to what the edges cover.
    const std::vector<int> &e = *columnEdges_;
    const int lastEdge = static_cast<int>(e.size()) - 1;
    const int columns = std::min(paneColumns_, lastEdge);
    if (columns <= 0)
        return;
    PaintState state{dc, clip, {}};
    state.grid = grid;
    state.background = platform::solidBrush(
        platform::systemColour(grid ? SystemColour::window : SystemColour::buttonFace));

    // Visible range.
    state.firstRow = (clip.top + scrollY_) / rowHeight_ - (margin_ > 0 ? 1 : 0);
    // The margin pushes the rows down, so the plain division can land one row too low. With a row
    // height of 20, a margin of 4 and no scrolling, clip.top 42 gives 42 / 20 = 2, but row 2
    // starts at 44; taking off one row reaches row 1, which covers 24 to 44. At the top this can
    // give -1, hence the limit.
    state.firstRow = std::max(state.firstRow, 0);
    state.endRow = std::min(paneRows_, (clip.bottom + scrollY_ - 1) / rowHeight_ + 1);
    int first = 0;
    // Stops at the first column that starts right of the clip's left side; the column before it is
    // the one the clip cuts into.
    while (first < columns && e[static_cast<std::size_t>(first)] <= clip.left + scrollX_ - margin_)
        ++first;
    state.firstColumn = std::max(first - 1, 0);
    int last = 0;
    for (int col = 0; col < columns; ++col)
        if (e[static_cast<std::size_t>(col)] < clip.right + scrollX_)
            last = col;
    state.lastColumn = last;
    // In the grid pane a cell ends on the pixel of its vertical grid line, hence one pixel less;
    // drawGridLines takes off the same 1.
    state.cellsRight = e[static_cast<std::size_t>(last + 1)] + margin_ - scrollX_ - (grid ? 1 : 0);
    state.rowTop = state.firstRow * rowHeight_ + margin_ - scrollY_;
    state.extraWidth = last == columns - 1 ? e[static_cast<std::size_t>(columns)] -
                                                 e[static_cast<std::size_t>(columns - 1)]
                                           : 0;

    // Font, colours and inset.
    const platform::LogicalFont oldFont =
        dc.selectFont(screenFont(table_->font(), !grid, dc.pixelsPerInch()));
    // Measured after the font is selected, since it depends on it. The lower limit of 1 matters
    // because drawCellText divides by this value.
    state.averageWidth = std::max(textWidth(dc, "ij. i") / 5, 1);
    if (grid) {
        state.textColour = platform::systemColour(SystemColour::windowText);
        state.backColour = platform::systemColour(SystemColour::window);
        state.inset = gridLines_ || sheetMode_ ? 1 : 0;
    } else {
        state.textColour = platform::systemColour(SystemColour::buttonText);
        state.backColour = platform::systemColour(SystemColour::buttonFace);
        state.inset = charWidth_ / 2;
    }
    const Colour oldText = dc.setTextColour(state.textColour);
    const Colour oldBack = dc.setBackgroundColour(state.backColour);
    // Text is drawn transparent: the paint erased the cells (and a highlight
    // or a spanning band is filled first), and an opaque text box taller
    // than the row would cover the grid line below it.
    const auto oldMode = dc.setBackgroundMode(platform::BackgroundMode::transparent);
    const platform::Brush oldBrush = dc.selectBrush(hollowBrush());
    const platform::Pen oldPen = dc.selectPen(textPen());

    // The lines go in before the rows, so that highlights and spanning bands can cover them.
    if (gridLines_)
        drawGridLines(state);
    for (int row = state.firstRow; row < state.endRow; ++row) {
        paintRow(state, row);
        state.rowTop += rowHeight_;
    }
    if (!grid)
        fillHeaderMargin(state);
    // The frame waits until all rows are done. Its bottom edge lies on the pixel above the next
    // row, where a spanning band in that row starts its fill and would wipe it out.
    if (state.hasFrame) {
        dc.selectPen(textPen());
        dc.selectBrush(hollowBrush());
        dc.rectangle(state.frame);
        if (gridLines_)
            dc.rectangle({state.frame.left + 2, state.frame.top + 2, state.frame.right - 2,
                          state.frame.bottom - 2});
    }
    // The device goes back with the caller's font, colours, mode, brush and pen; an early return
    // added after the selections above would have to do the same.
    dc.selectFont(oldFont);
    dc.setTextColour(oldText);
    dc.setBackgroundColour(oldBack);
    dc.setBackgroundMode(oldMode);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

void TTableWindow::drawGridLines(PaintState &state)
{
    DeviceContext &dc = state.dc;
    const std::vector<int> &e = *columnEdges_;
    const platform::Pen old = dc.selectPen(gridPen);
    // Each line lies on the last pixel of a row, and they run on below the last row to the end of
    // the clip.
    for (int y = state.rowTop - 1; y < state.clip.bottom; y += rowHeight_)
        line(dc, state.clip.left, y, state.clip.right, y);
    int x = 0;
    // Goes one past the last column to draw its right edge as well. x keeps that position, from
    // which the lines beyond the table go on.
    for (int col = state.firstColumn; col <= state.lastColumn + 1; ++col) {
        x = e[static_cast<std::size_t>(col)] + margin_ - scrollX_ - 1;
        line(dc, x, state.clip.top, x, state.clip.bottom);
    }
    // The test also keeps the loop finite, as a step of 0 would never reach the clip's right side.
    if (state.extraWidth > 0)
        for (x += state.extraWidth; x < state.clip.right; x += state.extraWidth)
            line(dc, x, state.clip.top, x, state.clip.bottom);
    dc.selectPen(old);
}

void TTableWindow::paintRow(PaintState &state, int displayRow)
{
    // Cells are painted from right to left, so that the free space to the right of a text is known
    // when its turn comes. An empty cell leaves textSpace standing for its left neighbour: with
    // two empty columns of 50 beside a text column of 60, that text has 160 pixels.
    DeviceContext &dc = state.dc;
    const std::vector<int> &e = *columnEdges_;
    const bool grid = state.grid;
    const bool ownText = sheetMode_ && !grid; // letters and numbers of a sheet's headers
    const int top = state.rowTop;
    const int bottom = top + rowHeight_;
    // With -1 no content or flags are read from the table, and hasContent is false for every
    // column.
    const int tableRow = ownText ? -1 : tableRowOf(displayRow);
    const int rowFlags = tableRow >= 0 ? table_->rowFlags(tableRow) : 0;
    const auto hasContent = [&](int col) {
        return tableRow >= 0 && !table_->isCellEmpty(col, tableRow, true);
    };

    // Text space: empty cells right of the visible ones that text may run into.
    int j = state.lastColumn + 1;
    while (j < paneColumns_ && !hasContent(j))
        ++j;
    state.textSpace = j - 1 > state.lastColumn ? e[static_cast<std::size_t>(j - 1)] -
                                                     e[static_cast<std::size_t>(state.lastColumn)]
                                               : 0;
    // A text that starts left of the visible columns may run into them, so painting goes on to the
    // nearest column with content. If column 2 is the first visible one, columns 1 and 2 are empty
    // and column 0 has text, lowest is 0. If nothing is found, it stays at the first visible
    // column.
    int lowest = state.firstColumn;
    if (rowFlags & rowCentredBit) {
        lowest = 0;
    } else {
        for (int col = state.firstColumn; col >= 0; --col)
            if (hasContent(col)) {
                lowest = col;
                break;
            }
    }
    const bool spanning = (rowFlags & spanningBits) != 0 && (!sheetMode_ || grid);
    int spanStart = 0;
    // The span leaves column 0 as a cell of its own when the left column is fixed or column 1
    // yields a text.
    if (spanning)
        spanStart = table_->fixedLeftColumn() || table_->cellText(1, tableRow, false) ? 1 : 0;
    TEditField *field = grid ? editor() : nullptr;
    const int gridShift = grid ? 1 : 0;

    int right = state.cellsRight;
    for (int col = state.lastColumn; col >= lowest; --col) {
        // In a fixed top row each text is held to its own column, whatever is empty beside it.
        if (table_->fixedTopRow() && displayRow == 0)
            state.textSpace = 0;
        const int width = e[static_cast<std::size_t>(col + 1)] - e[static_cast<std::size_t>(col)];
        int left = right - width;
        state.textSpace += width;
        const bool spanCell = spanning && col >= spanStart;

        // The cell and its text.
        int cellFlags = 0;
        std::string text;
        std::optional<graphCell> bars;
        // Whichever column of the span is met first, the cell shown is the one at its start.
        const int shownCol = spanCell ? spanStart : col;
        if (ownText) {
            if (tableKind_ == leftHeaderKind)
                text = std::to_string(displayRow + 1);
            else if (tableKind_ == topHeaderKind)
                text = columnLetters(col);
        } else if (tableRow >= 0) {
            // A cell that isn't there leaves flags, text and bars empty, and its width still
            // counts as free space.
            if (cell *c = table_->getCell(shownCol, tableRow)) {
                cellFlags = c->flags();
                if (auto *g = dynamic_cast<graphCell *>(c))
                    bars = *g;
                else if (std::optional<vstring> t = c->text(false))
                    text = t->toStdString();
            }
        }
        if (spanCell) {
            // Moving the loop variable makes the span count as one cell: the next pass takes the
            // column left of spanStart, or the loop ends.
            col = spanStart;
            left = std::max(-1, e[static_cast<std::size_t>(spanStart)] - scrollX_ - gridShift);
            const int tw = textWidth(dc, text);
            // The band reaches at least to the edge of rangeColumns_ and grows with its text, but
            // ends at the client area. With left 0, inset 1 and a text of 300 it wants 303; an
            // edge at 250 doesn't hold it back, while a client area 280 wide does.
            right =
                std::min(clientRect().right, std::max(left + tw + 2 * state.inset + 1,
                                                      e[static_cast<std::size_t>(rangeColumns_)] -
                                                          scrollX_ - gridShift));
            // Wipes the grid lines already drawn across the band, from the line above the row on.
            dc.fillRect({left, top - 1, right, bottom}, state.background);
            if (gridLines_)
                dc.frameRect({left, top - 1, right, bottom}, platform::solidBrush(gridPen.colour));
            state.textSpace = right - left;
        }

        // Current cell and selection.
        state.editState = 0;
        if (field && displayRow == currentRow_ &&
            (col == currentColumn_ ||
             (spanCell && currentColumn_ >= (table_->fixedLeftColumn() ? 1 : 0)))) {
            // State 2 makes the cell show the editor's text in place of the stored one. It needs a
            // changed editor and a cell that isn't read-only; otherwise the current cell shows its
            // stored content.
            state.editState = field->editDirty() && (cellFlags & cellReadOnly) == 0 ? 2 : 1;
            state.frame = {left, top - 1, right + 1, bottom};
            state.hasFrame = true;
        }
        const int fixedLeft = table_->fixedLeftColumn() ? 1 : 0;
        // The current cell is left out of the highlight and marked by its frame alone. Both ends
        // of the selected range belong to it.
        const bool highlighted = state.editState == 0 && selectionShown_ &&
                                 displayRow >= selFirstRow_ && displayRow <= selLastRow_ &&
                                 ((col >= selFirstColumn_ && col <= selLastColumn_) ||
                                  (spanCell && selFirstColumn_ > fixedLeft));
        if (highlighted) {
            dc.fillRect({left, top, right + 1, bottom + 1}, highlightBrush());
            dc.setTextColour(platform::systemColour(SystemColour::highlightText));
            dc.setBackgroundColour(platform::systemColour(SystemColour::highlight));
        }

        if (state.editState == 2)
            text = firstCharacters(field->text(), maxEditorText);
        // A leading apostrophe is not drawn, whether it comes from the cell or from the editor.
        if (!text.empty() && text[0] == '\'')
            text.erase(0, 1);
        const int cellLeft = left;
        int cellRight = right;
        // A header's sunken box goes under its text: the face drawn is taller than the row
        // measured from the table font, so a tail below the baseline (Q, y, g) reaches the
        // box's light bottom edge, which drawn afterwards would cut it off.
        if (!grid)
            drawInsetBox(dc, cellLeft, top, right, bottom);
        int drawnWidth = 0;
        // Text goes before bars, so a bar cell being edited shows what is typed. When both are
        // missing, textSpace is kept for the column to the left.
        if (!text.empty()) {
            drawnWidth = textWidth(dc, text);
            drawCellText(state, text, col, cellFlags, rowFlags, left, cellRight);
        } else if (bars) {
            drawBarCell(state, *bars, col, left);
        }

        // Rules of the cell.
        if (cellFlags & cellDoubleRuleBit) {
            // With a line height of 20 the two rules lie 8 and 12 pixels below the top of the row.
            const int y1 = top + lineHeight_ * 2 / 5;
            const int y2 = top + lineHeight_ * 3 / 5;
            line(dc, cellLeft, y1, right, y1);
            line(dc, cellLeft, y2, right, y2);
        }
        if (cellFlags & cellUnderRuleBit)
            line(dc, cellLeft, top + lineHeight_ - 1, right, top + lineHeight_ - 1);
        if (cellFlags & cellRightRuleBit)
            line(dc, right, top, right, bottom);
        if (highlighted) {
            if (gridLines_ && (rowFlags & rowDoubleRule) == 0) {
                const platform::Pen oldPen = dc.selectPen(gridPen);
                dc.selectBrush(hollowBrush());
                dc.rectangle({cellLeft, top - (sheetStyle_ ? 1 : 0),
                              cellLeft + std::max(drawnWidth, right - cellLeft + 1), bottom});
                dc.selectPen(oldPen);
            }
            // The next cell to the left expects the normal colours, so the highlight's are taken
            // back here.
            dc.setTextColour(state.textColour);
            dc.setBackgroundColour(state.backColour);
        }
        // The left side of this cell is the right side of the next one. For a span this is the
        // left end of the whole band.
        right = cellLeft;
    }

    // Row rules across the table.
    if (!grid)
        return;
    const int x1 = std::max(state.clip.left, margin_ / 2 - scrollX_);
    const int x2 = std::min(
        state.clip.right,
        e[static_cast<std::size_t>(std::min(paneColumns_, static_cast<int>(e.size()) - 1))] +
            margin_ - scrollX_);
    if (x1 >= x2)
        return;
    if (rowFlags & rowDoubleRule) {
        line(dc, x1, top + rowHeight_ * 2 / 5, x2, top + rowHeight_ * 2 / 5);
        line(dc, x1, top + rowHeight_ * 3 / 5, x2, top + rowHeight_ * 3 / 5);
    }
    // Lies on the same pixels as the grid line below the row and covers it in the text colour.
    if (rowFlags & rowSingleRule)
        line(dc, x1, bottom - 1, x2, bottom - 1);
}

void TTableWindow::drawCellText(PaintState &state, std::string text, int col, int cellFlags,
                                int rowFlags, int &left, int &right)
{
    DeviceContext &dc = state.dc;
    const int room = state.textSpace - 2 * state.inset;
    // Starts from an estimate, so that a very long text isn't measured in full: a space of 100
    // with an average width of 5 allows at most 20 bytes. Measuring then only lowers n. A negative
    // space counts as 0.
    std::size_t n = std::min(
        text.size(), static_cast<std::size_t>(std::max(state.textSpace, 0) / state.averageWidth));
    while (n > 0 && textWidth(dc, firstCharacters(text, n)) > room)
        --n;
    if (n < text.size()) {
        // Cut: the characters that fit, ending in "..." however short it gets.
        text = firstCharacters(text, n) + "...";
        while (text.size() > 3 && textWidth(dc, text) > room) {
            // Takes one byte off and writes the dots anew, so "abc..." becomes "ab...". At three
            // characters it stops, even if the dots alone are too wide.
            text.pop_back();
            text.replace(text.size() - 3, 3, "...");
        }
    }
    // w includes the inset on both sides, which the offsets below rely on. For a cell from 0 to
    // 100, inset 1 and a text of 38, w is 40 and centring gives (1 + 100 - 40 + 1) / 2 = 31.
    // Right-aligned in a column of 60, a text of 40 has w = 42 and offset 19, ending one pixel
    // before the edge.
    const int w = textWidth(dc, text) + 2 * state.inset;
    const std::vector<int> &e = *columnEdges_;
    const int columnWidth = e[static_cast<std::size_t>(col + 1)] - e[static_cast<std::size_t>(col)];
    int offset = 0;
    if ((cellFlags & cellCentreBit) || (rowFlags & rowSpanning))
        offset = std::max(state.inset, (state.inset + right - left - w + 1) / 2);
    else if (cellFlags & cellRightBit)
        offset = state.inset + columnWidth - w;
    else
        offset = state.inset > 0 || col != 0 ? state.inset : 2;
    const int top = state.rowTop + (rowHeight_ - lineHeight_) / 2;
    if (state.editState == 2)
        dc.setTextColour(platform::rgb(0, 0, 255));
    dc.textOut({left + offset, top}, text);
    if (state.editState == 2)
        dc.setTextColour(state.textColour);
    if (cellFlags & cellUnderlineBit)
        line(dc, left + offset, state.rowTop + lineHeight_ - 1, left + offset + w,
             state.rowTop + lineHeight_ - 1);
    if (state.grid)
        right = std::max(right, left + offset + w);
    // The space is taken, so a text further left must not run into this one.
    state.textSpace = 0;
}

void TTableWindow::drawBarCell(PaintState &state, const graphCell &bars, int col, int left)
{
    DeviceContext &dc = state.dc;
    const std::vector<int> &e = *columnEdges_;
    int space = state.textSpace;
    // In a sheet the empty columns beyond the table would add to the space and stretch the scale,
    // so it ends at the table's last column.
    if (sheetMode_ && table_->columnCount() < static_cast<int>(e.size()))
        space = std::min(space, e[static_cast<std::size_t>(table_->columnCount())] -
                                    e[static_cast<std::size_t>(col)]);
    // Scales a mark to the space: with 200 pixels, mark 126 lies at 126 * 200 / 253 = 99 and mark
    // 253 at the right end. Unset marks have to be sorted out first, as 255 would land beyond it.
    const auto x = [&](int mark) { return left + mark * space / markRange; };
    const auto isSet = [&](int i) { return bars.mark(i) != markUnset; };
    const int top = state.rowTop;
    const int bottom = top + rowHeight_;
    for (int i = 3; i <= 7; ++i) {
        if (!isSet(i))
            continue;
        // Marks 6 and 7 are shortened by a third of the row at both ends; 3 to 5 take the full
        // height.
        const int cut = i >= 6 ? rowHeight_ / 3 : 0;
        line(dc, x(bars.mark(i)), top + cut, x(bars.mark(i)), bottom - cut);
    }
    if (!isSet(0) && isSet(1) && isSet(2)) {
        const int inset = rowHeight_ / 5;
        // The bar from mark 1 to mark 2 is drawn only without mark 0. The extra pixel keeps it
        // visible when both marks are equal.
        dc.fillRect({x(bars.mark(1)), top + inset, x(bars.mark(2)) + 1, bottom - inset},
                    highlightBrush());
    }
    if (isSet(0)) {
        const int cx = x(bars.mark(0));
        const int cy = top + rowHeight_ / 2;
        const int radius = rowHeight_ / 4 - 1;
        const platform::Brush old = dc.selectBrush(highlightBrush());
        dc.ellipse({cx - radius, cy - radius, cx + radius, cy + radius});
        dc.selectBrush(old);
        // Marks 8 and 9 place the far ends of these lines at mid-height of the row above and the
        // row below, so that points in successive rows can be joined.
        if (isSet(8))
            line(dc, x(bars.mark(8)), cy - rowHeight_, cx, cy);
        if (isSet(9))
            line(dc, cx, cy, x(bars.mark(9)), cy + rowHeight_);
    }
    state.textSpace = 0;
}

void TTableWindow::fillHeaderMargin(PaintState &state)
{
    DeviceContext &dc = state.dc;
    if (tableKind_ == topHeaderKind && state.extraWidth > 0) {
        // Goes on with empty boxes as wide as the last column, so the header has no gap to the
        // right of it.
        for (int x = state.cellsRight; x < state.clip.right; x += state.extraWidth)
            drawInsetBox(dc, x, 0, x + state.extraWidth, rowHeight_);
        return;
    }
    if (tableKind_ != leftHeaderKind || columnEdges_->size() < 2)
        return;
    const int width = (*columnEdges_)[1];
    // Starts below the pane's last row and fills the rest of the left header with empty boxes of
    // row height.
    for (int y = paneRows_ * rowHeight_ + margin_ - scrollY_; y < state.clip.bottom;
         y += rowHeight_)
        drawInsetBox(dc, 0, y, width, y + rowHeight_);
}

} // namespace zolvin
