// list_sub.cpp: the list pane: layout, hit test, scrolling, item invalidation, the mouse
// selection with its auto-scroll timer, and painting with the label text.
#include "shell/list_sub.h"

#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "output/text_object.h"
#include "platform/draw/device_context.h"
#include "platform/ui/name_drag.h"
#include "platform/ui/resources.h"
#include "shell/nob_window.h"
#include "shell/shell_state.h"

#include <algorithm>
#include <vector>

namespace zolvin {

namespace {

constexpr int minimumRowHeight = 15;
constexpr int iconHeight = 12;
constexpr int iconGap = 19;          // the icon and its gap before the name
constexpr int labelNameWidth = 500;  // the name width limit in label mode
constexpr int labelColumnUnits = 60; // the horizontal range in label mode
constexpr int wholePaneSelection = 501;
constexpr int noBitmapCode = 69;
constexpr int errorEntryCode = 70;
constexpr int labelToggleId = 231; // Label +/-

// Answers 16 until the shell state holds a positive height. Layout, hit test and painting all take
// a quarter of this value as the top margin, so they must all get it here to agree.
int charHeight()
{
    return shellState().guiCharHeight > 0 ? shellState().guiCharHeight : 16;
}

bool leftOf(platform::Point point)
{
    return point.x < 0;
}

} // namespace

// One state shared by every list pane, so code that ends a gesture in one pane must clear
// `dragging`, or the next pane to see a mouse move would treat it as a drag.
ListDragState &listDragState()
{
    static ListDragState state;
    return state;
}

// ---- Scroller -------------------------------------------------------------------------------

TListScroller::TListScroller(TListSub &pane)
    : TSubScroller(&pane, std::max(pane.columnWidth, 1), std::max(pane.rowHeight, 1), 0, 0),
      pane_(pane)
{
}

void TListScroller::scrollTo(long x, long y)
{
    // Callers may pass positions out of range: the auto-scroll timer simply asks for one step more
    // or less and relies on this clamp. A negative range counts as 0.
    const long newX = std::clamp(x, 0L, std::max(xRange_, 0L));
    const long newY = std::clamp(y, 0L, std::max(yRange_, 0L));
    if (newX != xPosition_) {
        // The columns below the header move; the header stays.
        const platform::Rect client = pane_.clientRect();
        // The strip starts one pixel above the first row because a row's highlight does too.
        pane_.invalidateRect({client.left, pane_.firstRowTop - 1, client.right, client.bottom});
        xPosition_ = newX;
    }
    if (newY != yPosition_) {
        pane_.invalidate();
        yPosition_ = newY;
    }
    syncThumbs();
    // The visible range must follow the new position before `dragSelect` runs, since `itemRect`
    // uses it to place the items whose selection changes.
    pane_.setVisibleRange(xPosition_, yPosition_);
    if (listDragState().dragging)
        pane_.dragSelect();
    pane_.UpdateWindow();
}

// ---- The pane -------------------------------------------------------------------------------

TListSub::TListSub(TBaseWindow *parent, objectList *list, viewObject *view)
    : TSubWindow(parent, nullptr, view, listPane), list_(list)
{
    style().border = false;
    // A new pane has no anchor for a Shift click yet.
    listDragState().anchor = -1;
    // Computed before the scroller is built, because the scroller takes its horizontal unit from
    // `columnWidth` in its constructor.
    columnWidth = getListColumnWidth(characterWidth, nameCharacters);
    scroller_ = std::make_unique<TListScroller>(*this);
    // The window's Label +/- runs on the pane.
    addCommand(labelToggleId, [this] { toggleLabel(); });
}

TListSub::~TListSub() = default;

// With an average width of 7 and 18 characters a column is 7 * 18 + 23 = 149 pixels.
int TListSub::getListColumnWidth(int width, int n)
{
    // n average character widths of the list font, and room for the icon.
    return width * n + 23;
}

int TListSub::textWidth(std::string_view text) const
{
    return platform::measureTextWidth(text);
}

int TListSub::itemCount() const
{
    return list_ ? list_->count() : 0;
}

// The cursor moves on even when the entry is not an `nobject`, so null can also come from within
// the list. Loops that stop at null stop there as well.
nobject *TListSub::nextObject()
{
    if (cursor_ < 0 || cursor_ >= itemCount())
        return nullptr;
    return dynamic_cast<nobject *>(list_->at(cursor_++));
}

nobject *TListSub::objectAt(int index)
{
    if (index < 0 || index >= itemCount())
        return nullptr;
    // This moves the cursor shared with `nextObject`, so a walk under way must seek again after
    // calling `objectAt`.
    seek(index);
    return nextObject();
}

// An object is appended only when it is not yet selected. The selection therefore holds no
// duplicates from here, which the countdown of selected rows in `paintList` relies on.
void TListSub::selectObject(nobject &obj, bool selected)
{
    if (!selected)
        (void)selection_.removePointer(&obj, false);
    else if (!isObjectSelected(obj))
        (void)selection_.append(&obj);
}

bool TListSub::isObjectSelected(const nobject &obj)
{
    return selectionList().indexOfPointer(const_cast<nobject *>(&obj), false) >= 0;
}

void TListSub::clearSelectionList()
{
    selection_.detachAll();
}

// ---- Layout ---------------------------------------------------------------------------------

bool TListSub::SetupWindow()
{
    if (!TSubWindow::SetupWindow())
        return false;
    // The list font measured: rows at least 15 pixels, the icon centred in a row.
    const int leading = 0;
    // Layout and hit test divide by the row height, so it must be fixed before either runs.
    rowHeight = std::max(rowHeight, minimumRowHeight);
    // With a character height of 16, two header rows and rows of 15 this gives 4 + 30 + 3 = 37.
    // `hitTest` takes off the same margin: (37 - 7) / 15 - 2 is row 0.
    firstRowTop = charHeight() / 4 + headerRows * rowHeight + 3;
    listDragState().iconOffset = (leading + rowHeight - iconHeight) / 2;
    digitWidth = characterWidth;
    columnWidth = getListColumnWidth(characterWidth, nameCharacters);
    // The scroller gets its units at construction, so it is built anew from the final column width
    // and row height, and before `updateLayout` sets its ranges.
    scroller_ = std::make_unique<TListScroller>(*this);
    updateLayout();
    return true;
}

void TListSub::updateLayout()
{
    const platform::Rect client = clientRect();
    const int width = client.width();
    const int height = client.height();
    const int count = itemCount();
    const int visibleColumns = (width + 1) / std::max(columnWidth, 1);
    int h = 0;
    // Two passes, because a horizontal bar costs height, which can cost a row and so add a column.
    // With client 300 by 187, columns of 149, rows of 15, character height 16 and 30 items in name
    // mode, pass one finds 10 rows, 3 columns and h = 1. Pass two takes off the bar and finds 9
    // rows, 4 columns and h = 2.
    for (int pass = 0; pass < 2; ++pass) {
        const int bar = h > 0 ? rowHeight : 0; // the horizontal bar's height
        // At least one row, even in a pane too low for its header, because the column count and
        // the hit test's inverse in `itemRect` divide by this.
        rowsPerColumn = std::max((height - charHeight() / 4 - bar - 3) / rowHeight - headerRows, 1);
        columns = count > 0 ? 1 + (count - 1) / rowsPerColumn : 1;
        if (labelMode)
            h = labelColumnUnits;
        else if (width + 1 < columns * columnWidth - 2 && h < columns - visibleColumns)
            h = columns - visibleColumns;
    }
    horizontalRange = h;
    if (labelMode) {
        // The range goes one row past the last full page: 40 items with 10 rows give 31, so at the
        // end items 31 to 39 show with a blank row below.
        scroller_->setRange(labelColumnUnits, std::max(count - rowsPerColumn + 1, 0));
        // The header rows do not scroll, so a page is shorter by them, but stays at least one row.
        scroller_->yPage = std::max(scroller_->yPage - headerRows, 1L);
    } else {
        scroller_->setRange(h, 0);
    }
    // A new row count changes which items a scroll position shows, even when the position itself
    // is the same.
    setVisibleRange(scroller_->xPosition(), scroller_->yPosition());
}

void TListSub::setVisibleRange(long x, long y)
{
    if (labelMode) {
        firstVisible = static_cast<int>(y);
        // Inclusive, so one row more than fits is counted: the partly shown row at the bottom.
        lastVisible = static_cast<int>(y) + rowsPerColumn;
        return;
    }
    firstVisible = static_cast<int>(x) * rowsPerColumn;
    // Also inclusive, with the partly shown column at the right. With 9 rows, columns of 149, a
    // width of 300 and x = 1 the range is 9 to 9 * (2 + 1 + 1) - 1 = 35.
    lastVisible = rowsPerColumn *
                      (clientRect().width() / std::max(columnWidth, 1) + static_cast<int>(x) + 1) -
                  1;
}

void TListSub::toggleLabel()
{
    // The mode flips first because `scrollTo` sets the visible range by it. The row count is still
    // that of the old mode at that point, and `updateLayout` at the end puts both right.
    labelMode = !labelMode;
    scroller_->scrollTo(0, 0);
    invalidate();
    updateLayout();
}

void TListSub::redraw()
{
    invalidate();
    updateLayout();
}

void TListSub::EvSize(int sizeType, platform::Size clientSize)
{
    // The whole pane, since a new height changes the rows per column and moves items into other
    // columns.
    invalidate();
    TSubWindow::EvSize(sizeType, clientSize);
    updateLayout();
}

// ---- Hit test and invalidation --------------------------------------------------------------

int TListSub::hitTest(int x, int y) const
{
    // The row counts from the first item row, so a point in the header gives a negative one. The
    // answer may also lie past the last item; callers compare it with the item count or go through
    // `objectAt`.
    const int row = (y - charHeight() / 4 - 3) / rowHeight - headerRows;
    if (row >= rowsPerColumn)
        return hitBelow;
    // A point in the header answers a negative number for its line: with rows of 15, y = 5 gives
    // -1 and y = 20 gives -2. Like `hitBelow`, this fails a test for hit < 0 as an item.
    if (row < 0)
        return -(y / rowHeight) - 1;
    if (labelMode)
        return row + static_cast<int>(scroller_->yPosition());
    // Items run down a column, then on to the next. With columns of 149, 9 rows and a scroll of 1,
    // x = 160 in row 3 is column (160 + 149) / 149 = 2, so item 3 + 2 * 9 = 21.
    return row + ((x + static_cast<int>(scroller_->xPosition()) * columnWidth) / columnWidth) *
                     rowsPerColumn;
}

// The inverse of `hitTest`, widened to cover the highlight that `paintList` draws. With first
// visible item 9, 9 rows, columns of 149, rows of 15 and character height 16, item 21 is in column
// 1, row 3: left 147, right 299, top 81, bottom 98.
platform::Rect TListSub::itemRect(int index) const
{
    if (index < firstVisible || index > lastVisible)
        return {};
    int column = 0;
    platform::Rect rect;
    if (labelMode) {
        rect.left = 0;
        // Far wider than the name column, because the label text and the highlight run on to the
        // right.
        rect.right = columnWidth * 100;
    } else {
        column = (index - firstVisible) / rowsPerColumn;
        rect.left = column * columnWidth - 2;
        rect.right = rect.left + columnWidth + 3;
    }
    rect.top = (index + headerRows - firstVisible - column * rowsPerColumn) * rowHeight +
               charHeight() / 4 + 2;
    rect.bottom = rect.top + rowHeight + 2;
    return rect;
}

void TListSub::invalidateItem(int index)
{
    const platform::Rect rect = itemRect(index);
    if (!rect.isEmpty())
        invalidateRect(rect);
}

void TListSub::invalidateSelection()
{
    objectList &selection = selectionList();
    if (selection.count() >= wholePaneSelection) {
        invalidate();
        return;
    }
    // Every selected object is searched for from item 0, so the cost grows with the selection
    // times the list; the limit above bounds it. The walk also leaves the cursor moved.
    for (int i = 0; i < selection.count(); ++i) {
        seek(0);
        for (int index = 0; nobject *obj = nextObject(); ++index)
            if (obj == selection.at(i)) {
                invalidateItem(index);
                break;
            }
    }
}

// ---- Mouse selection ------------------------------------------------------------------------

void TListSub::EvLButtonDown(int keyFlags, platform::Point point)
{
    if (ignoreNextPress) {
        ignoreNextPress = false;
        return;
    }
    ListDragState &drag = listDragState();
    mouse_ = point;
    drag.itemCount = itemCount();
    if (keyFlags & platform::modifierControl) {
        ctrlClick(point);
        return;
    }
    const int hit = hitTest(point.x, point.y);
    drag.lastHit = hit;
    if (hit < 0 || hit >= drag.itemCount) {
        // The old selection is invalidated before it is cleared, because `invalidateSelection`
        // finds the rows to repaint from the selection list.
        invalidateSelection();
        clearSelectionList();
        return;
    }
    nobject *obj = objectAt(hit);
    // An existing selection keeps its anchor, so repeated Shift clicks extend from the same item.
    // With nothing selected the pressed item becomes the anchor.
    if (selectionList().count() > 0)
        invalidateSelection();
    else
        drag.anchor = hit;
    if (keyFlags & platform::modifierShift) {
        if (drag.anchor < 0 || drag.anchor > drag.itemCount)
            drag.anchor = hit;
        clearSelectionList();
        // The range runs upwards whichever end was pressed: anchor 7 and hit 3 select items 3 to
        // 7. A Shift click ends here, without capture or timer, so no drag follows it.
        const int last = std::max(hit, drag.anchor);
        seek(std::min(hit, drag.anchor));
        for (int k = std::min(hit, drag.anchor); k <= last; ++k)
            if (nobject *item = nextObject())
                selectObject(*item, true);
        invalidateSelection();
        return;
    }
    drag.anchor = drag.rangeStart = drag.rangeEnd = hit;
    // A press on a selected object keeps the selection (and becomes the anchor of a Shift
    // click): a drag of it may follow.
    if (obj && isObjectSelected(*obj)) {
        // Capture keeps mouse moves coming after the pointer has left the pane, which is what
        // starts the name drag in `EvMouseMove`. Neither `dragging` nor the timer is set for this
        // kind of press.
        pressedItem_ = hit;
        setCapture();
        return;
    }
    drag.dragging = true;
    setCapture();
    // The timer scrolls while the pointer rests outside the pane and sends no moves. Its id is
    // kept so that the button release or the cleanup can stop it.
    setTimer(dragTimerId, dragInterval);
    dragTimer = dragTimerId;
    clearSelectionList();
    if (obj)
        selectObject(*obj, true);
    invalidateSelection();
}

void TListSub::ctrlClick(platform::Point point)
{
    ListDragState &drag = listDragState();
    const int hit = hitTest(point.x, point.y);
    nobject *obj = objectAt(hit);
    if (!obj)
        return;
    drag.rangeStart = drag.rangeEnd = drag.anchor = hit;
    drag.dragging = true;
    setCapture();
    setTimer(dragTimerId, dragInterval);
    dragTimer = dragTimerId;
    // Toggles this one object and leaves the others alone; a drag that follows starts from it as
    // the anchor.
    selectObject(*obj, !isObjectSelected(*obj));
    invalidateItem(hit);
}

void TListSub::EvMouseWheel(int, int delta, platform::Point)
{
    if (scroller_)
        scroller_->wheel(delta, !labelMode);
}

void TListSub::EvMouseMove(int, platform::Point point)
{
    mouse_ = point;
    if (listDragState().dragging)
        dragSelect();
    // Once the name drag is active, further moves must not begin another.
    if (pressedItem_ < 0 || platform::nameDragActive())
        return;
    // The selection is dragged once the pointer leaves the pane.
    const platform::Rect client = clientRect();
    if (point.x >= 0 && point.y >= 0 && point.x < client.right && point.y < client.bottom)
        return;
    // The names are copied as strings, so the drag carries no pointers to the objects.
    std::vector<std::string> names;
    objectList &selection = selectionList();
    for (int i = 0; i < selection.count(); ++i)
        if (auto *obj = dynamic_cast<nobject *>(selection.at(i)))
            names.push_back(obj->nameText().toStdString());
    platform::beginNameDrag(*this, std::move(names));
}

void TListSub::EvLButtonUp(int, platform::Point point)
{
    mouse_ = point;
    // A press on a selected item ends here: released without a name drag, it leaves the whole
    // selection as it was. The timer and `dragging` belong to the other kind of press, handled
    // below.
    if (pressedItem_ >= 0) {
        pressedItem_ = -1;
        if (captureWindow() == this)
            releaseCapture();
        const platform::Point origin = clientOrigin();
        if (platform::nameDragActive())
            (void)platform::dropDraggedNames({origin.x + point.x, origin.y + point.y});
        return;
    }
    if (dragTimer != 0) {
        killTimer(dragTimer);
        dragTimer = 0;
    }
    if (captureWindow() == this)
        releaseCapture();
    listDragState().dragging = false;
}

// One step per tick in each direction the pointer lies outside. `scrollTo` itself calls
// `dragSelect`, so the selection grows without any mouse move.
void TListSub::EvTimer(int timerId)
{
    if (timerId != dragTimerId)
        return;
    const platform::Rect client = clientRect();
    const long x = scroller_->xPosition();
    const long y = scroller_->yPosition();
    if (leftOf(mouse_))
        scroller_->scrollTo(x - 1, y);
    else if (mouse_.x > client.width())
        scroller_->scrollTo(x + 1, y);
    // The position is read again here because the horizontal step may have changed it; passing the
    // old x would undo that step.
    if (mouse_.y < 0)
        scroller_->scrollTo(scroller_->xPosition(), scroller_->yPosition() - 1);
    else if (mouse_.y > client.height())
        scroller_->scrollTo(scroller_->xPosition(), scroller_->yPosition() + 1);
}

void TListSub::dragSelect()
{
    ListDragState &drag = listDragState();
    const int width = clientRect().width();
    const int bottom = (rowsPerColumn + headerRows) * rowHeight;
    int x = mouse_.x;
    int y = mouse_.y;
    // Past the right edge the drag reaches the bottom row of the column there, past the left edge
    // the top row of the first visible column, so the selection takes in whole columns as the pane
    // scrolls.
    if (x > width) {
        x = width;
        y = bottom;
    } else if (x < 0) {
        x = 0;
        y = firstRowTop + 2;
    } else {
        // Keeps the point within the item rows, so the header and the space below do not break off
        // a drag. The inner maximum keeps the upper bound from falling below the lower one, which
        // `std::clamp` requires.
        y = std::clamp(y, firstRowTop + 2, std::max(bottom, firstRowTop + 2));
    }
    int hit = hitTest(x, y);
    if (hit == drag.lastHit || !drag.dragging)
        return;
    drag.lastHit = hit;
    const int count = itemCount();
    // Blank space after the last item counts as the last item. In an empty list this gives -1, and
    // the next test returns.
    if (hit >= count)
        hit = count - 1;
    // The anchor is one end of the range, so a hit on the other end changes nothing. A hit on the
    // anchor itself must go on, to shrink the range back to one item.
    if (hit < 0 || ((hit == drag.rangeStart || hit == drag.rangeEnd) && hit != drag.anchor))
        return;
    if (drag.rangeStart < 0) {
        drag.rangeStart = drag.rangeEnd = hit;
        if (nobject *obj = objectAt(hit))
            selectObject(*obj, true);
        invalidateItem(hit);
    } else {
        const int start = std::min(drag.anchor, hit);
        const int end = std::max(drag.anchor, hit);
        // Walks the union of the old and new ranges and changes just the items that differ. With
        // anchor 5, old range 5 to 9 and hit 3, it goes over 3 to 9, selects 3 and 4, keeps 5 and
        // drops 6 to 9. Items outside the union keep their state, as after a Ctrl click.
        const int from = std::min(start, drag.rangeStart);
        const int to = std::max(end, drag.rangeEnd);
        seek(from);
        for (int k = from; k <= to; ++k) {
            nobject *obj = nextObject();
            if (!obj)
                break;
            const bool inside = k >= start && k <= end;
            if (inside != isObjectSelected(*obj)) {
                selectObject(*obj, inside);
                invalidateItem(k);
            }
        }
        drag.rangeStart = start;
        drag.rangeEnd = end;
    }
    UpdateWindow();
}

// A point on a selected object keeps the whole selection; a point on no object clears it.
void TListSub::selectItemAt(platform::Point point)
{
    nobject *obj = objectAt(hitTest(point.x, point.y));
    if (obj && isObjectSelected(*obj))
        return;
    clearSelectionList();
    if (obj)
        selectObject(*obj, true);
    invalidate();
}

void TListSub::CleanupWindow()
{
    if (dragTimer != 0) {
        killTimer(dragTimer);
        dragTimer = 0;
    }
    // The drag state is shared, so `dragging` is reset only when this pane holds the capture;
    // another pane's drag is left alone.
    if (captureWindow() == this) {
        releaseCapture();
        listDragState().dragging = false;
    }
    if (pressedItem_ >= 0) {
        pressedItem_ = -1;
        platform::cancelNameDrag();
    }
    TSubWindow::CleanupWindow();
}

// ---- Printing -------------------------------------------------------------------------------

std::string TListSub::sheetText()
{
    // Gathered through `nextObject`, so a subclass's own sequence is what gets printed.
    objectList items(std::max(itemCount(), 1), false);
    seek(0);
    while (nobject *obj = nextObject())
        (void)items.append(obj);
    // Copied into a string because the view refers to a temporary that is gone after this
    // statement.
    const std::string listing(items.listingText().view());
    items.detachAll();
    // The listing's lines as tab-separated fields, then aligned.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> widths;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find("\r\n", start);
        if (end == std::string::npos)
            end = listing.size();
        std::vector<std::string> fields;
        std::size_t from = start;
        for (;;) {
            const std::size_t tab = listing.find('\t', from);
            // A tab beyond the line's end belongs to a later line, so the rest of this line is its
            // last field. Each line thus gives at least one field, possibly empty, and `fields[0]`
            // exists.
            if (tab == std::string::npos || tab > end) {
                fields.push_back(listing.substr(from, end - from));
                break;
            }
            fields.push_back(listing.substr(from, tab - from));
            from = tab + 1;
        }
        if (lowerCaseNames)
            for (char &c : fields[0])
                c = asciiLower(c);
        if (widths.size() < fields.size())
            widths.resize(fields.size(), 0);
        for (std::size_t k = 0; k < fields.size(); ++k)
            widths[k] = std::max(widths[k], fields[k].size());
        rows.push_back(std::move(fields));
        // Skips the line break. After a last line without one this passes the end of the listing,
        // which ends the loop.
        start = end + 2;
    }
    std::string text;
    for (const std::vector<std::string> &fields : rows) {
        std::string line;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            line += fields[k];
            // Pads to the widest entry and two blanks: a field of 5 in a column of 8 gets 5
            // blanks, and the next starts at 10. The last field is not padded.
            if (k + 1 < fields.size())
                line.append(widths[k] + 2 - fields[k].size(), ' ');
        }
        // Empty fields at the end of a line would otherwise leave their padding behind.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\r\n";
    }
    return text;
}

void TListSub::print(const std::string &title)
{
    if (errorPending() || itemCount() == 0)
        return;
    TextObject sheet(0);
    if (!errorPending() && sheet.setText(sheetText()))
        sheet.print(vstring(title));
}

// ---- Painting -------------------------------------------------------------------------------

std::string TListSub::fittedName(const std::string &name, int limit) const
{
    if (static_cast<int>(name.size()) <= nameCharacters * 3 / 5 || textWidth(name) <= limit)
        return name;
    std::size_t prefix = 0;
    while (prefix < name.size() && textWidth(std::string_view(name).substr(0, prefix + 1)) <= limit)
        ++prefix;
    // Starts one character short of the longest prefix that fits, then shortens until the ending
    // fits as well. At 7 pixels a character and a limit of 127, a name of 20 has a prefix of 18,
    // starts at 17 and ends with 15 characters and " ..", 126 pixels wide. At a cut of 0 the
    // ending stands alone, whatever its width.
    std::size_t cut = prefix > 0 ? prefix - 1 : 0;
    std::string fitted = name.substr(0, cut) + " ..";
    while (cut > 0 && textWidth(fitted) > limit)
        fitted = name.substr(0, --cut) + " ..";
    return fitted;
}

std::string TListSub::fittedQuotedName(const std::string &name, int nameColumn) const
{
    const std::string ellipsis = " ..\"";
    if (textWidth(name) <= nameColumn - 27)
        return name;
    // The ending's width is taken off beforehand, so no second fitting is needed. At 7 pixels a
    // character and a name column of 149, 94 pixels remain, 13 characters fit and 12 are kept
    // before the ending.
    const int available = nameColumn - 27 - textWidth(ellipsis);
    std::size_t prefix = 0;
    while (prefix < name.size() &&
           textWidth(std::string_view(name).substr(0, prefix + 1)) <= available)
        ++prefix;
    // Dots and blanks just before the cut would run into those of the ending.
    while (prefix > 0 && (name[prefix - 1] == '.' || name[prefix - 1] == ' '))
        --prefix;
    if (prefix >= name.size())
        return name;
    return name.substr(0, prefix > 0 ? prefix - 1 : 0) + ellipsis;
}

int TListSub::drawDetailText(platform::DeviceContext &dc, int x, int y, std::string_view text) const
{
    std::size_t start = 0;
    while (start < text.size()) {
        if (static_cast<unsigned char>(text[start]) >= 128)
            break;
        const std::size_t mark = text.find('\1', start);
        const std::string_view segment =
            text.substr(start, mark == std::string_view::npos ? text.size() - start : mark - start);
        if (!segment.empty())
            dc.textOut({x, y}, segment);
        if (mark == std::string_view::npos || mark + 1 >= text.size())
            break;
        // The step counts from the start of the segment, not from the end of its text. With a
        // digit width of 7, a segment at 100 followed by byte 5 puts the next at 135, however wide
        // the first was drawn. The cast keeps bytes of 128 and more from turning negative.
        x += static_cast<unsigned char>(text[mark + 1]) * digitWidth;
        start = mark + 2;
    }
    return x;
}

void TListSub::Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area)
{
    eraseArea(device, erase, area);
    paintList(device, area);
}

void TListSub::eraseArea(platform::DeviceContext &device, bool erase, const platform::Rect &area)
{
    // What was drawn there before (a longer name, a row since gone) goes first.
    if (erase)
        device.fillRect(
            area.isEmpty() ? clientRect() : area,
            platform::solidBrush(platform::systemColour(platform::SystemColour::window)));
}

void TListSub::paintList(platform::DeviceContext &dc, const platform::Rect &area)
{
    using platform::SystemColour;
    const platform::Rect client = clientRect();
    (void)dc.setBackgroundColour(platform::systemColour(SystemColour::window));
    (void)dc.setTextColour(platform::systemColour(SystemColour::windowText));
    const int nameLimit = labelMode ? labelNameWidth : columnWidth - 22;
    int first = 0;
    int x = 3;
    int nameColumn = columnWidth;
    int last = 0;
    const long scrollX = scroller_->xPosition();
    if (labelMode) {
        first = static_cast<int>(scroller_->yPosition());
        firstVisible = first;
        lastVisible = first + rowsPerColumn;
        x = 3 - static_cast<int>(scrollX) * columnWidth;
        nameColumn = nameColumnPercent * columnWidth / 100;
        last = firstVisible + rowsPerColumn;
    } else {
        firstVisible = static_cast<int>(scrollX) * rowsPerColumn;
        lastVisible = (client.right / columnWidth + 1) * rowsPerColumn + firstVisible - 1;
        // Starts at the first column the area touches. With columns of 149, 9 rows, a scroll of 1
        // and an area from 160 to 290, c is 1, so painting starts at item 18 with x = 152, and
        // `last` is 27.
        const int c = (area.left + 1) / columnWidth;
        first = c * rowsPerColumn + firstVisible;
        x = c * columnWidth + 3;
        last = (area.right / columnWidth + 1) * rowsPerColumn + firstVisible;
    }
    int y = firstRowTop;
    int row = 0;
    // Counts down as selected rows are drawn, so that the selection is no longer searched once all
    // of them have been met.
    int selectedLeft = selectionList().count();
    seek(first);
    for (int index = first; index <= last; ++index) {
        nobject *obj = nextObject();
        if (!obj)
            break;
        vstring nameText;
        int code = 0;
        vstring label;
        obj->describeForList(nameText, code, labelMode ? &label : nullptr, detailFlag);
        std::string name = nameText.toStdString();
        if (lowerCaseNames)
            for (char &ch : name)
                ch = asciiLower(ch);
        (void)dc.setTextColour(static_cast<platform::Colour>(obj->listColour()));
        int detailStart = x + nameColumn;
        const int highlightRight = labelMode ? client.right : x + nameColumn - 1;
        if (!labelMode) {
            name = fittedName(name, nameLimit);
        } else if (static_cast<int>(name.size()) > nameCharacters * 3 / 5 && name.back() == '"') {
            name = fittedQuotedName(name, nameColumn);
        } else if (static_cast<int>(name.size()) > nameCharacters * 3 / 5) {
            // A long name without a closing quote stays whole and pushes its label right in steps
            // of a third of the name column, so pushed labels still line up. With a column of 149,
            // x = 3 and a name 180 wide, the excess is 52, two steps of 49, and the label moves
            // from 152 to 250.
            const int third = std::max(nameColumn / 3, 1);
            const int excess = textWidth(name) + x - detailStart + 21;
            if (excess > 0)
                detailStart += (excess / third + 1) * third;
        }
        platform::Colour afterName = platform::systemColour(SystemColour::windowText);
        if (selectedLeft > 0 && isObjectSelected(*obj)) {
            (void)dc.setTextColour(platform::systemColour(SystemColour::highlightText));
            // Filled before the icon and text, which are drawn over it. The margins around the row
            // must match `itemRect`, or a deselected row would leave traces of its highlight.
            dc.fillRect({x - 2, y - 1, highlightRight, y + rowHeight + 1},
                        platform::solidBrush(platform::systemColour(SystemColour::highlight)));
            --selectedLeft;
            afterName = platform::systemColour(SystemColour::highlightText);
        }
        // The type's icon; code 69 has none.
        if (code != noBitmapCode)
            (void)platform::drawBitmap(dc, objectTypeBitmap(code),
                                       {x, y + listDragState().iconOffset});
        const std::string labelText = label.toStdString();
        // For these two codes the label text takes the place of the name.
        if (code == noBitmapCode || code == errorEntryCode) {
            dc.textOut({x + iconGap, y}, labelText);
            (void)dc.setTextColour(afterName);
        } else {
            dc.textOut({x + iconGap, y}, name);
            (void)dc.setTextColour(afterName);
            if (!labelText.empty())
                (void)drawDetailText(dc, detailStart, y, labelText);
        }
        y += rowHeight;
        ++row;
        // In name mode a full column continues at the top of the next one; label mode has a single
        // column and keeps going down.
        if (!labelMode && row == rowsPerColumn) {
            x += columnWidth;
            y = firstRowTop;
            row = 0;
        }
    }
}

} // namespace zolvin
