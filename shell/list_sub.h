// list_sub.h: `TListSub`, the list pane: objects shown as icon and name in columns (name mode) or
// one a row with their label text (label mode); hit test, scrolling, invalidation of items,
// click, Shift, Ctrl and drag selection with auto-scroll, the drag of the selection onto
// another window, painting and the label text.
#pragma once

#include "core/objects/object_list.h"
#include "platform/draw/geometry.h"
#include "platform/ui/backend.h"
#include "shell/sub_window.h"

#include <memory>
#include <string>
#include <string_view>

namespace zolvin {

class TListSub;
class nobject;

// The scroller of a list pane: columns (name mode) or rows (label mode) as
// units; the pane computes every drawing position itself.
class TListScroller final : public TSubScroller {
public:
    explicit TListScroller(TListSub &pane);
    // Clamps to the ranges; a horizontal move scrolls the columns, a vertical
    // one (label mode) repaints; the visible range follows, and a drag under
    // way extends the selection over what came into view.
    void scrollTo(long x, long y) override;

private:
    TListSub &pane_;
};

// The selection state of a drag: one drag happens at a time in the program.
struct ListDragState {
    int anchor = -1;
    int rangeStart = -1;
    int rangeEnd = -1;
    int itemCount = 0;
    int lastHit = -1;
    bool dragging = false;
    int iconOffset = 0; // the icon's vertical offset within a row
};
ListDragState &listDragState();

// A list of objects in a pane. Items are reached only through seek,
// nextObject and itemCount, the selection only through the selection hooks:
// a subclass may show its own sequence and keep its own selection.
class TListSub : public TSubWindow {
public:
    static constexpr int dragTimerId = 990;
    static constexpr int dragInterval = 60; // milliseconds between auto-scroll steps
    static constexpr int detailFlag = 2048;
    // Hit-test answer below the last row of a column.
    static constexpr int hitBelow = -99;

    // A pane over the list (not owned; may be null) shown in the window.
    TListSub(TBaseWindow *parent, objectList *list, viewObject *view = nullptr);
    ~TListSub() override;
    std::string GetClassName() const override { return "TListSub"; }
    int paneKind() const override { return listPane; }

    // --- Items ---
    virtual int hitTest(int x, int y) const;
    virtual void seek(int index) { cursor_ = index; }
    // The object at the cursor, the cursor moved on; null at or past the count.
    virtual nobject *nextObject();
    virtual int itemCount() const;
    // The object at the index; null outside the items.
    nobject *objectAt(int index);

    // --- Selection ---
    // The selected objects (the pane's operation); the pane's own list here.
    virtual objectList &selectionList() { return selection_; }
    virtual void selectObject(nobject &obj, bool selected);
    virtual bool isObjectSelected(const nobject &obj);
    virtual void clearSelectionList();
    int paneOperation(int operation) override { return selectionList().count(); }

    // Prints the list as a sheet: a line per object with its name, its type
    // and its label text in aligned columns. Nothing without items.
    void print(const std::string &title) override;
    // The sheet printed: the columns padded to their widest entry and two blanks.
    std::string sheetText();

    // --- Layout and scrolling ---
    // Column width for names of n characters of the list font.
    static int getListColumnWidth(int characterWidth, int n);
    void updateLayout();
    TListScroller &scroller() { return *scroller_; }
    // Label +/-: flips the mode, scrolls home and lays the pane out again.
    void toggleLabel();
    void redraw() override;

    // --- Invalidation ---
    // The rectangle of a visible item; empty outside the visible range.
    platform::Rect itemRect(int index) const;
    void invalidateItem(int index);
    // 501 or more selected objects invalidate the whole pane.
    void invalidateSelection();

    // --- Drag selection ---
    // A press on a selected object keeps the selection; when the pointer then
    // leaves the pane the selected names are dragged (platform/ui/name_drag.h)
    // and dropped on the window under the pointer where the button is released.
    void dragSelect();
    void ctrlClick(platform::Point point);
    // The right button: the object there becomes the selection unless it is selected.
    void rightClick(int keyFlags, platform::Point point) override { selectItemAt(point); }
    void selectItemAt(platform::Point point);

    // --- Painting ---
    void paintList(platform::DeviceContext &dc, const platform::Rect &area);
    // With erase, fills the area (the client area when empty) with the window colour.
    void eraseArea(platform::DeviceContext &device, bool erase, const platform::Rect &area);
    // Segments separated by byte 1 and a byte n; each segment drawn at x, x
    // then moved on n digit widths. A segment beginning with a byte of 128 or
    // more ends the text. Answers the x after the last segment.
    int drawDetailText(platform::DeviceContext &dc, int x, int y, std::string_view text) const;
    // Fits a name into the width (" .." replacing its end); names of
    // nameCharacters * 3 / 5 characters or fewer stay whole.
    std::string fittedName(const std::string &name, int limit) const;
    // A name ending in a double quote fitted before the label column (label
    // mode): its end replaced by " ..\"" when it is wider than the column less 27.
    std::string fittedQuotedName(const std::string &name, int nameColumn) const;
    // The width of a text in the list font.
    int textWidth(std::string_view text) const;

    // The fields of the pane.
    int rowsPerColumn = 1;
    int columns = 1;
    int rowHeight = 15;
    int columnWidth = 0;
    int headerRows = 2;
    int firstVisible = 0;
    int lastVisible = 0;
    int digitWidth = 7;
    bool lowerCaseNames = true;
    int firstRowTop = 0;
    int dragTimer = 0;
    bool ignoreNextPress = false;
    bool labelMode = true;
    int nameColumnPercent = 100;
    int nameCharacters = 18;
    // The average character width of the list font (the GUI font the pane draws in).
    int characterWidth = platform::measureAverageCharacterWidth();
    // Horizontal range of the last layout (columns beyond the visible ones).
    int horizontalRange = 0;

protected:
    bool SetupWindow() override;
    void Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area) override;
    void EvSize(int sizeType, platform::Size clientSize) override;
    void EvLButtonDown(int keyFlags, platform::Point point) override;
    void EvLButtonUp(int keyFlags, platform::Point point) override;
    void EvMouseMove(int keyFlags, platform::Point point) override;
    // The wheel scrolls three rows a notch in label mode, three columns in name mode.
    void EvMouseWheel(int keyFlags, int delta, platform::Point point) override;
    void EvTimer(int timerId) override;
    void CleanupWindow() override;

    objectList *list_; // not owned; may be null

private:
    friend class TListScroller;
    // The visible range after a scroll to (x, y).
    void setVisibleRange(long x, long y);

    int cursor_ = 0;
    objectList selection_{20};
    std::unique_ptr<TListScroller> scroller_;
    platform::Point mouse_; // the last mouse position seen, client coordinates
    int pressedItem_ = -1;  // a selected item pressed: the selection may be dragged; -1 for none
};

// The list pane of the window for a holder's view (a workfile window's
// list); null when the window makes none, and the plain pane is used.
TSubWindow *makeListPaneFor(viewObject &view, TBaseWindow &window);

} // namespace zolvin
