// table_window.h: the grid pane that shows any table view, its header panes and scroller, and
// the object window of a table object.
#pragma once

#include "shell/nob_window.h"
#include "shell/sub_window.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

class Table;
class TEditField;
class TTableWindow;

namespace platform {
class DeviceContext;
}

// Kind codes of the tables the grid pane treats apart.
inline constexpr int groupSheetKind = 2;
inline constexpr int seriesSheetKind = 3;
inline constexpr int matrixSheetKind = 4;
inline constexpr int labelViewKind = 7;

// The kinds of grid panes (`TTableWindow::tableKind`).
enum TablePaneKind : int {
    gridPaneKind = 0,
    topHeaderKind = 1,
    leftHeaderKind = 2,
    cornerHeaderKind = 3,
};

// The scroller of the grid and its header panes: positions are rows and
// either whole columns or horizontal units; a move sets the pane's pixel
// offsets and keeps the grid and its headers together. It never owns its pane.
class TTableScroller : public TSubScroller {
public:
    TTableScroller(TTableWindow *pane, int xUnit, int yUnit, long xRange, long yRange);
    // Limits the position to the ranges; nothing when it is unchanged. Else
    // the pane's offsets follow, the pane is repainted and the grid's headers
    // (or, from a header, the grid) take the same position.
    void scrollTo(long x, long y) override;

private:
    TTableWindow *pane_; // not owned
};

// The grid pane of a table view (pane kind 0), also the base of the header
// panes. It shows the table's display rows (rows shown on screen) in pixel
// columns, with a title band and, for an editable table, the in-cell editor
// above it. The grid pane owns its table unless the table is the window's
// object or the pane is being replaced by a fresh pane on the same table
// (`keepTable`); header panes never own it. The headers and the editor are
// children of the object window that the grid pane creates and shuts down.
class TTableWindow : public TSubWindow {
public:
    TTableWindow(TBaseWindow *parent, Table *table, int kind, viewObject *hostView = nullptr);
    ~TTableWindow() override;
    std::string GetClassName() const override { return "TTableWindow"; }

    // --- Pane protocol ---
    viewObject *getView() const override;
    viewObject *commandView() const override { return getView(); }
    bool isStale() const override;
    bool showsWorkfileData() const override { return true; }
    // A grid whose view is computed from other objects (it has a dependency specification):
    // its window's refresh makes it afresh from its owner.
    bool isDependentView() const override;
    bool wantsFocus() const override { return editor() != nullptr; }
    bool isEditing() const override { return editor() != nullptr; }
    void redraw() override;
    // Prints the table (`Table::print` asking for options, over this pane); a header pane
    // does not print.
    void print(const std::string &title) override;
    // The grid's columns (right of a fixed left column), its margins and the
    // vertical scroll bar; 0 for a header pane.
    int preferredWidth() const override;
    // Shuts the headers and the editor down, keeps a sheet's state in the
    // sheet, then the pane itself.
    void ShutDownWindow() override;

    // --- State ---
    Table *table() const { return table_; }
    int tableKind() const { return tableKind_; }
    int paneRows() const { return paneRows_; }
    int paneColumns() const { return paneColumns_; }
    int rangeColumns() const { return rangeColumns_; }
    const std::vector<int> &columnEdges() const { return *columnEdges_; }
    bool sheetStyle() const { return sheetStyle_; }
    bool gridLines() const { return gridLines_; }
    bool sheetMode() const { return sheetMode_; }
    int rowHeight() const { return rowHeight_; }
    int margin() const { return margin_; }
    int lineHeight() const { return lineHeight_; }
    int charWidth() const { return charWidth_; }
    int scrollX() const { return scrollX_; }
    int scrollY() const { return scrollY_; }
    bool columnScrolling() const { return columnScrolling_; }
    TTableScroller *scroller() const { return scroller_.get(); }
    TEditField *editor() const;
    TTableWindow *topHeader() const;
    TTableWindow *leftHeader() const;
    TTableWindow *cornerHeader() const;
    int currentColumn() const { return currentColumn_; }
    int currentRow() const { return currentRow_; }
    int selFirstColumn() const { return selFirstColumn_; }
    int selLastColumn() const { return selLastColumn_; }
    int selFirstRow() const { return selFirstRow_; }
    int selLastRow() const { return selLastRow_; }
    bool selectionShown() const { return selectionShown_; }
    void setSelectionShown(bool shown) { selectionShown_ = shown; }
    void setKeepTable(bool keep) { keepTable_ = keep; }

    // --- Layout ---
    // Band height under the button bar: 0 without a title and editor, else
    // max(19, lineHeight + 6).
    int titleBandHeight() const;
    // The width of the title area of the band (0: the title is not drawn).
    int titleWidth() const;
    // Places the pane, its headers and its editor and sets the scroll ranges.
    void layout();
    // After the table changed size: counts, edges and layout again.
    void relayout();
    // The pane and its top and left headers repainted.
    void invalidateAll();
    // Moves the scroller one step in each direction the cell sticks out.
    void scrollIntoView(int col, int row);

    // --- Current cell ---
    // Makes (col, row) the current cell and the only selected one.
    void setCurrentCell(int col, int row);
    // The table row of a display row (purpose 0); -1 when there is none.
    int tableRowOf(int displayRow) const;
    // The table row a write at a display row goes to: the display row's row,
    // or in sheet mode beyond the table the display row itself (the table
    // grows); -1 for none.
    int writableRowOf(int displayRow) const;
    // Gives the editor the focus when the pane's window is the active object
    // window, else the command window.
    void focusEditor();

    // --- Selection (the grid pane and the headers, each its own block) ---
    // The column and display row under a client point: the point less the
    // margin (not below 0); the first column whose right edge lies beyond it,
    // else the last covered column; the row at most the last covered one.
    platform::Point hitTest(platform::Point point) const;
    // The block spanned by the current cell and (col, row) becomes the
    // selection; only the rectangles that changed are repainted. False when
    // the block is unchanged.
    bool extendSelection(int col, int row);
    // extendSelection to the cell under the mouse cursor.
    void extendToCursor();
    // Invalidates the block's rectangle (rows limited to those on screen):
    // the full client width outside sheet style, in sheet mode, or when a row
    // of the block is display row 0 or carries row flag 0x20 or 0x02.
    void invalidateBlock(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // The selection repainted away and gone (-1).
    void clearSelection();
    // The block from (firstCol, firstRow), the current cell, to (lastCol,
    // lastRow) selected as a drag between them would select it (grid pane).
    void selectBlock(int firstCol, int firstRow, int lastCol, int lastRow);
    // Whether a mouse drag runs in any grid pane.
    static bool isDragging();

    // --- Clipboard and the pane's small commands ---
    // Copies the selected block as rich text, then as tab-separated UTF-8
    // text with CR LF rows, at the precision the "CopyFormat" dialog chooses.
    void copy() override;
    void cut() override { copy(); }
    // Pastes the clipboard's text cell by cell from the selection's corner
    // through the table's setter: 408 when the table is not editable, 418
    // when the clipboard holds no text or text that is not UTF-8 (before any
    // cell is written).
    void paste() override;
    // The items of the right-button menu for this pane's table and window.
    platform::Menu contextMenuItems() const;
    // Selects the cell under the point when it is outside the selection,
    // then shows the right-button menu there.
    void contextMenu(platform::Point point);
    void rightClick(int keyFlags, platform::Point point) override { contextMenu(point); }
    // The "TableTitle" dialog over the table's title; OK sets it and rebuilds the pane.
    void editTitle();
    // The font dialog over the table's font; OK sets the size chosen (rounded
    // to whole points) and rebuilds the pane.
    void chooseFont();

    // --- Commands of table views ---
    // A fresh grid pane on the same table replaces this one (which is then destroyed).
    void rebuildPane();
    // Flips the table's edit mode and rebuilds the pane.
    void toggleEdit();
    // Series and group sheets: the display-units dialog; OK rebuilds the pane.
    void chooseUnits();
    // Series sheets: the insert/delete dialog at the current cell.
    void insertDelete();
    // Series and matrix sheets: the label rows shown or hidden.
    void toggleLabels();
    // Sheets: only the sample's rows or all rows.
    void toggleSample();
    void transposeTable();
    // Group reports (menus 2900 and 2910): the "GRS_Table" dialog on the
    // report's specification; on OK the report is laid out anew and the pane
    // redraws. False when the pane shows no group report.
    bool groupReportTableOptions();
    // The report locates the member of the current row (row 1 at least) and
    // the "GRS_Entry" dialog edits that member's rows (opened again on the
    // member chosen in its list); on OK the report is laid out anew and the
    // pane redraws. False when the pane shows no group report.
    bool groupReportRowOptions();

    // --- Painting (the grid pane's and the headers' own paint) ---
    void paintGrid(platform::DeviceContext &dc, const platform::Rect &clip);
    // The title band of the object window (title and the editor's frame).
    void paintTitleBand(platform::DeviceContext &dc);
    void paintOwnerBand(platform::DeviceContext &dc) override { paintTitleBand(dc); }

    // Called by the scroller after its position moved.
    void scrolled(long x, long y);

protected:
    bool SetupWindow() override;
    void Paint(platform::DeviceContext &dc, bool erase, const platform::Rect &area) override;
    void EvSize(int sizeType, platform::Size clientSize) override;
    // The wheel scrolls the grid pane by rows, over the grid or its headers.
    void EvMouseWheel(int keyFlags, int delta, platform::Point point) override;
    // Over the grid or a header pane the horizontal wheel scrolls the grid across.
    void EvMouseHorizontalWheel(int keyFlags, int delta, platform::Point point) override;
    void EvLButtonDown(int keyFlags, platform::Point point) override;
    void EvLButtonUp(int keyFlags, platform::Point point) override { mouseUp(); }
    void EvMouseMove(int keyFlags, platform::Point point) override;
    void EvTimer(int timerId) override;

    // The left button: selects the cell under the point and starts a drag.
    void mouseDown(platform::Point point);
    // The end of a drag: the block extended to the cursor, the editor
    // reloaded; false when no drag ran.
    virtual bool mouseUp();
    // A header's block made the grid's selection of whole columns (top) or rows (left).
    void selectFromHeader();

private:
    friend class THeader;
    struct PaintState; // the working state of one paint

    void computeMetrics();
    void buildColumnEdges();
    void countPane();
    void createEditor();
    void createHeaders();
    // Places the editor and the headers around the placed pane.
    void placeChildren(TBaseWindow &owner);
    void shutDownChildren();
    // Pixel width of a table column (tenths of a character x charWidth / 10).
    int pixelWidth(int col) const;
    TTableWindow *gridPane() const;
    TTableWindow *childPane(int windowId) const;
    // The selection made the one cell (col, row), repainted.
    void selectCell(int col, int row);
    // Writes the clipboard text from the selection's corner; answers the
    // last display row and the largest column written.
    void pasteText(std::string_view text, int &lastRow, int &lastColumn);

    // Painting steps.
    void paintRow(PaintState &state, int displayRow);
    void drawCellText(PaintState &state, std::string text, int col, int cellFlags, int rowFlags,
                      int &left, int &right);
    void drawBarCell(PaintState &state, const class graphCell &bars, int col, int left);
    void drawGridLines(PaintState &state);
    void fillHeaderMargin(PaintState &state);

    Table *table_;         // shown; owned by the grid pane (see class)
    int tableKind_;        // TablePaneKind
    int paneRows_ = 0;     // display rows covered (+20 in sheet mode)
    int paneColumns_ = 0;  // columns covered (+20 in sheet mode)
    int rangeColumns_ = 0; // columns of the horizontal extent
    std::shared_ptr<std::vector<int>>
        columnEdges_;         // left edges from column 0; shared with the top header
    bool sheetStyle_ = false; // cellBoxes or sheet mode
    bool gridLines_ = false;  // grid pane only: the table's showGrid
    bool sheetMode_ = false;  // the table's allRowsVisible
    int rowHeight_ = 0;       // lineHeight + showGrid
    int margin_ = 0;          // offset of column 0 and row 0, pixels
    int topHeaderId_ = 0;     // window ids of the headers; 0 none
    int leftHeaderId_ = 0;
    int cornerHeaderId_ = 0;
    int editorId_ = 0; // window id of the editor; 0 none
    int scrollX_ = 0;  // pixels scrolled
    int scrollY_ = 0;
    bool columnScrolling_ = false; // horizontal positions are column indices
    bool selectionShown_ = false;  // the selection is highlighted
    int currentColumn_ = -1;       // the current cell; -1 none
    int currentRow_ = -1;          // display row
    int selFirstColumn_ = -1;      // the selected block, inclusive; -1 none
    int selFirstRow_ = -1;
    int selLastColumn_ = -1;
    int selLastRow_ = -1;
    int lineHeight_ = 0; // table font, pixels
    int charWidth_ = 0;
    bool keepTable_ = false;                   // the dying pane leaves the table to its successor
    bool ownsTable_ = false;                   // the grid pane releases the table when it goes
    bool laying_ = false;                      // inside layout: size messages wait
    std::unique_ptr<TTableScroller> scroller_; // null for the corner
};

// A header pane of a grid pane: the table's first row (top header), first
// column (left header) or their corner, or the column letters and row
// numbers of a sheet. It reads the grid's table and never releases it.
class THeader : public TTableWindow {
public:
    THeader(TBaseWindow *parent, TTableWindow &grid, int kind);
    std::string GetClassName() const override { return "Header"; }
    TTableWindow *grid() const;
    // Takes the grid's counts, row height and edges (its own edges for the
    // left header in sheet mode).
    void takeGridLayout();

protected:
    bool SetupWindow() override;

private:
    int gridId_; // window id of the grid pane
};

// Its release selects whole columns of the grid.
class TTopHeader : public THeader {
public:
    TTopHeader(TBaseWindow *parent, TTableWindow &grid) : THeader(parent, grid, topHeaderKind) {}

protected:
    bool mouseUp() override;
};

// Its release selects whole rows of the grid.
class TLeftHeader : public THeader {
public:
    TLeftHeader(TBaseWindow *parent, TTableWindow &grid) : THeader(parent, grid, leftHeaderKind) {}

protected:
    bool mouseUp() override;
};

// The object window of a table object (a frozen, named or unnamed table):
// sized to the table at first, no narrower than 40 and no wider than 80
// character widths, and no higher than its rows need.
class TBaseTableWindow : public TNOBWindow {
public:
    TBaseTableWindow(platform::MdiClient &client, Table &table);
    std::string GetClassName() const override { return "TBaseTableWindow"; }
    // The first client width for the table, pixels.
    static int initialWidth(const Table &table);
    // The most the window's height may be for the table, pixels, with the
    // button bar's height given.
    static int heightLimit(const Table &table, int buttonBarHeight);

protected:
    bool SetupWindow() override;
};

// The grid pane of a table view in the window (not yet created).
TTableWindow *makeTablePane(Table &table, viewObject *hostView, TBaseWindow *window);

// Installs the table windows as the output layer's hook.
void installTableWindows();

} // namespace zolvin
