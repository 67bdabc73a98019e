// table_window.cpp: the grid pane's construction, metrics, layout, scrolling and refresh, its
// header panes, the window of a table object and the hook that makes them for tables.
#include "shell/table_window.h"

#include "core/app/shell_services.h"
#include "core/objects/view_object.h"
#include "core/settings/fonts.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/display_units_dialog.h"
#include "output/group_report.h"
#include "output/group_report_dialogs.h"
#include "output/screen_font.h"
#include "output/spreadsheet.h"
#include "output/table.h"
#include "output/table_window_hook.h"
#include "platform/ui/backend.h"
#include "shell/command_window.h"
#include "shell/edit_field.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"
#include "shell/table_dialogs.h"
#include "shell/view_window.h"

#include <algorithm>

namespace zolvin {

namespace {

// Menu commands of table panes.
constexpr int editToggleCommand = 481;
constexpr int titleCommand = 482;
constexpr int fontCommand = 232;
constexpr int unitsCommand = 292;
constexpr int sampleCommand = 230;
constexpr int labelCommand = 231;
constexpr int transposeCommand = 284;
constexpr int insertDeleteCommand = 264;

constexpr int sheetExtra = 20;            // empty rows and columns a sheet shows beyond its table
constexpr int wideTableWidth = 2000;      // tenths: from here wide tables scroll by columns
constexpr int widestScrolledColumn = 500; // tenths: a wider column keeps pixel scrolling

// The window layer's answers to the table operations that open windows.
class TableWindows final : public TableWindowHook {
public:
    // Makes the window in the frame's client area and links the table to it only once it has
    // opened. Null means failure: without a frame an error is set here, and when opening fails the
    // window gives up its object and the table gets no window pointer.
    ObjectWindow *openTableWindow(Table &table) override
    {
        TZolvinFrame *frame = shellState().frame;
        if (!frame || !frame->mdiClient()) {
            setErrorWithText(errNotAvailable, vstring("Table windows without the frame"),
                             vstring());
            return nullptr;
        }
        auto *window = new TBaseTableWindow(*frame->mdiClient(), table);
        if (!TBaseWindow::openForObject(window, nullptr)) {
            window->giveBackObject();
            return nullptr;
        }
        table.setWindow(window);
        return window;
    }
    ObjectPane *makeTablePane(Table &table, viewObject *hostView, ObjectWindow *window) override
    {
        // The zolvin:: qualifier is needed, since the bare name would find this member again. The
        // cast yields null for any window that is not a TBaseWindow, and the free function turns
        // that null into an error.
        return zolvin::makeTablePane(table, hostView, dynamic_cast<TBaseWindow *>(window));
    }
    // The block of the grid pane of the table's window; until a block is dragged the current
    // cell alone. The window of a table object may show a detached copy of it (SHOW shows one),
    // laid out cell for cell as the table: its selection is the table's.
    TableBlock selectedBlock(Table &table) override
    {
        auto *window = dynamic_cast<TBaseWindow *>(table.window());
        auto *grid = window ? dynamic_cast<TTableWindow *>(window->pane()) : nullptr;
        if (!grid || (grid->table() != &table && window->getObject() != &table))
            return {};
        // Negative indexes mean that nothing is set, so the order is the dragged block, then the
        // current cell as a block of one, then a default block.
        if (grid->selFirstColumn() >= 0 && grid->selFirstRow() >= 0)
            return {grid->selFirstColumn(), grid->selFirstRow(), grid->selLastColumn(),
                    grid->selLastRow()};
        if (grid->currentColumn() >= 0 && grid->currentRow() >= 0)
            return {grid->currentColumn(), grid->currentRow(), grid->currentColumn(),
                    grid->currentRow()};
        return {};
    }
};

} // namespace

// ---- Scroller ---------------------------------------------------------------------------

TTableScroller::TTableScroller(TTableWindow *pane, int xUnit, int yUnit, long xRange, long yRange)
    : TSubScroller(pane, xUnit, yUnit, xRange, yRange), pane_(pane)
{
}

// Tells the pane only of a real change, comparing positions after the base class has settled them.
// This stops the echo between grid and headers: the grid moves to (3, 2), the top header follows
// to column 3 and asks the grid for column 3 again, which changes nothing and ends the chain.
void TTableScroller::scrollTo(long x, long y)
{
    const long oldX = xPosition_;
    const long oldY = yPosition_;
    Scroller::scrollTo(x, y);
    if (xPosition_ == oldX && yPosition_ == oldY)
        return;
    pane_->scrolled(xPosition_, yPosition_);
}

// ---- Construction and lifecycle ---------------------------------------------------------

TTableWindow::TTableWindow(TBaseWindow *parent, Table *table, int kind, viewObject *hostView)
    : TSubWindow(parent, hostView, nullptr, tablePane), table_(table), tableKind_(kind),
      columnEdges_(std::make_shared<std::vector<int>>())
{
    // Without a table there are no metrics, commands or scroller, which is why other methods test
    // table_ and scroller_ before using them.
    if (!table_)
        return;
    // A grid pane owns its table unless the table is the window's own object. Headers never take
    // ownership, as they borrow the grid's table.
    if (kind == gridPaneKind) {
        table_->setModifiedFlag(0);
        ownsTable_ = !(parent && parent->getObject() == table_);
    }
    sheetMode_ = table_->allRowsVisible();
    // Must come before the row height, margin and scroll unit below, which are built from
    // lineHeight_ and charWidth_.
    computeMetrics();
    sheetStyle_ = table_->cellBoxes() || sheetMode_;
    selectionShown_ = table_->editable();
    rowHeight_ = (table_->showGrid() ? 1 : 0) + lineHeight_;
    const bool plain = !table_->cellBoxes() && !table_->fixedTopRow() &&
                       !table_->fixedLeftColumn() && !table_->allRowsVisible();
    // Only a table without boxes, fixed row, fixed column or full row display gets a margin, one
    // character wide. Panes with headers keep 0, so their cells line up with the header cells.
    margin_ = plain ? charWidth_ : 0;
    if (kind == gridPaneKind)
        gridLines_ = table_->showGrid();
    if (sheetStyle_) {
        columnScrolling_ = true;
    } else {
        int widest = 0;
        for (int col = 0; col < table_->columnCount(); ++col)
            widest = std::max(widest, table_->columnWidth(col));
        // Widths are in tenths of a character. A total of 2400 with a widest column of 80 scrolls
        // by columns; a total of 2100 with one column of 700 scrolls by pixels, as a single step
        // over that column would skip too much.
        columnScrolling_ =
            table_->totalWidth(-1) >= wideTableWidth && widest <= widestScrolledColumn;
    }
    // Headers are built by this constructor too, so the test keeps them from registering the same
    // commands.
    if (kind == gridPaneKind) {
        // The window menu's table commands, run on the pane.
        addCommand(editToggleCommand, [this] { toggleEdit(); });
        addCommand(titleCommand, [this] { editTitle(); });
        addCommand(fontCommand, [this] { chooseFont(); });
        addCommand(unitsCommand, [this] { chooseUnits(); });
        addCommand(sampleCommand, [this] { toggleSample(); });
        addCommand(labelCommand, [this] { toggleLabels(); });
        addCommand(transposeCommand, [this] { transposeTable(); });
        addCommand(insertDeleteCommand, [this] { insertDelete(); });
    }
    // The corner never scrolls and has no scroller. For the others the units are kept at 1 or
    // more, even for a first column of no width, and the range of 10 by 10 only holds until
    // layout() sets the real one.
    if (kind != cornerHeaderKind) {
        const int xUnit = columnScrolling_ ? pixelWidth(0) : 2 * charWidth_;
        scroller_ = std::make_unique<TTableScroller>(this, std::max(xUnit, 1),
                                                     std::max(rowHeight_, 1), 10, 10);
    }
}

TTableWindow::~TTableWindow()
{
    // keepTable_ is set by rebuildPane() when a new pane has taken over the table; releasing it
    // here as well would pull it from under that pane.
    if (ownsTable_ && !keepTable_ && table_)
        (void)releaseIfUnnamed(table_);
}

viewObject *TTableWindow::getView() const
{
    // Headers answer null, so a table is represented by its grid pane alone.
    return tableKind_ == gridPaneKind ? table_ : nullptr;
}

TTableWindow *TTableWindow::childPane(int windowId) const
{
    // Child panes are remembered by window id and looked up at each use, so a child that has gone
    // gives null instead of a dangling pointer. An id of 0 means no child.
    return windowId ? dynamic_cast<TTableWindow *>(platform::findWindow(windowId)) : nullptr;
}

TEditField *TTableWindow::editor() const
{
    return editorId_ ? dynamic_cast<TEditField *>(platform::findWindow(editorId_)) : nullptr;
}

TTableWindow *TTableWindow::topHeader() const
{
    return childPane(topHeaderId_);
}

TTableWindow *TTableWindow::leftHeader() const
{
    return childPane(leftHeaderId_);
}

TTableWindow *TTableWindow::cornerHeader() const
{
    return childPane(cornerHeaderId_);
}

TTableWindow *TTableWindow::gridPane() const
{
    if (tableKind_ == gridPaneKind)
        return const_cast<TTableWindow *>(this);
    // The static cast relies on each pane that is not of the grid kind being a THeader. The result
    // is null once the grid's window is gone, so callers test it.
    return static_cast<const THeader *>(this)->grid();
}

int TTableWindow::pixelWidth(int col) const
{
    // Column widths are tenths of a character: 125 with characters 8 pixels wide gives 1000 / 10 =
    // 100 pixels. The division drops fractions, so 105 at 7 pixels gives 73.
    return table_ ? table_->columnWidth(col) * charWidth_ / 10 : 0;
}

int TTableWindow::tableRowOf(int displayRow) const
{
    // Display rows count only the rows shown, while cell access needs the table's own row. A
    // negative display row gives -1, and callers must expect a negative result.
    if (!table_ || displayRow < 0)
        return -1;
    return table_->visibleRowToRow(displayRow, purposeScreen);
}

void TTableWindow::computeMetrics()
{
    const FontMetrics metrics = measureFontMetrics(table_->font());
    lineHeight_ = metrics.lineHeight;
    // The average width of the font as drawn (the larger of 2/17 of
    // "Coefficient" and a digit): a column of n characters holds an n-digit
    // number of its display format.
    charWidth_ = std::max(screenFontHook().characterWidth(table_->font()), 1);
}

void TTableWindow::countPane()
{
    // A sheet of 3 columns gets 23, the last 20 being empty. rangeColumns_ can exceed paneColumns_
    // when the table counts more columns than it has so far, and it is the one that sets how far
    // the pane scrolls.
    const int extra = sheetMode_ ? sheetExtra : 0;
    paneRows_ = table_->countVisibleRows(purposeScreen) + extra;
    paneColumns_ = table_->columnCount() + extra;
    rangeColumns_ = std::max(paneColumns_, table_->countedColumns());
}

void TTableWindow::buildColumnEdges()
{
    // One entry more than the counts reach, so that the right edge of the
    // last covered column always exists.
    const int n = std::max(rangeColumns_, paneColumns_ + 10) + 1;
    // A new vector is filled and swapped in, since the headers share the old one. They go on with
    // a complete set of edges until takeGridLayout() hands them the new one.
    auto edges = std::make_shared<std::vector<int>>(static_cast<std::size_t>(n), 0);
    std::vector<int> &e = *edges;
    for (int i = 0; i + 1 < n; ++i) {
        // Entry i is the left edge of column i and entry i + 1 its right edge. Columns beyond the
        // table repeat the last width: widths 80 and 60 give 0, 80, 140, then 2 * 140 - 80 = 200,
        // then 260.
        if (i < table_->columnCount())
            e[i + 1] = e[i] + pixelWidth(i);
        else if (i > 0)
            e[i + 1] = 2 * e[i] - e[i - 1];
        else
            e[i + 1] = 10 * charWidth_; // a table of no columns: one of 10 characters
    }
    columnEdges_ = std::move(edges);
}

bool TTableWindow::SetupWindow()
{
    if (!TSubWindow::SetupWindow())
        return false;
    if (!table_)
        return true;
    // Counts come before edges, as the edge vector is sized from them, and both come before the
    // headers, which copy them when they are created.
    countPane();
    buildColumnEdges();
    TBaseWindow *owner = ownerWindow();
    if (!owner)
        return true;
    const int headerHeight = table_->fixedTopRow() || sheetMode_ ? rowHeight_ : 0;
    const int top = owner->buttonBarHeight() + titleBandHeight() + headerHeight;
    // Room for the left header: six characters and a pixel for a sheet, the same width
    // takeGridLayout() gives the header's single column, otherwise the width of the fixed column
    // itself.
    const int left = sheetMode_                  ? 6 * charWidth_ + 1
                     : table_->fixedLeftColumn() ? pixelWidth(0)
                                                 : 0;
    setPaneOrigin(*owner, left, top);
    long startX = 0;
    long startY = 0;
    auto *sheet = sheetMode_ ? dynamic_cast<DenseSheet *>(table_) : nullptr;
    // A sheet carries its pane state between panes: ShutDownWindow() stores it and it is taken up
    // here, so a rebuilt pane returns to the same cell and scroll position.
    if (sheet) {
        const SheetPaneState &kept = sheet->paneState();
        selFirstColumn_ = kept.selFirstColumn;
        selLastColumn_ = kept.selLastColumn;
        currentColumn_ = kept.currentColumn;
        selFirstRow_ = kept.selFirstRow;
        selLastRow_ = kept.selLastRow;
        currentRow_ = kept.currentRow;
        selectionShown_ = kept.selectionShown;
        startX = kept.scrollX;
        startY = kept.scrollY;
    } else if (columnScrolling_) {
        // Position 1 moves the fixed row or column, which has a header pane of its own, just out
        // of the grid. layout() keeps a range of at least 1 where a header exists, so that this
        // position can be reached.
        startY = table_->fixedTopRow() ? 1 : 0;
        startX = table_->fixedLeftColumn() ? 1 : 0;
    } else {
        startY = table_->fixedTopRow() ? 1 : 0;
    }
    // Runs after the sheet state is restored. For a sheet createEditor() leaves the current cell
    // alone; for other tables it chooses the first one.
    if (table_->editable() && !editor())
        createEditor();
    createHeaders();
    // Cleared before the pane is first shown, so that isStale() does not lay it out again for
    // changes it already contains.
    table_->setModifiedFlag(0);
    layout();
    owner->invalidateRect({0, 0, 5000, 3 * rowHeight_});
    // Has to follow layout(): until then the scroller still has its provisional range, and a
    // restored position could lie outside it.
    if (scroller_)
        scroller_->scrollTo(startX, startY);
    if (zolvinIni().commandFocus && getFocusedObjectWindow() != owner)
        focusCommandWindow();
    else
        focusEditor();
    return true;
}

void TTableWindow::createEditor()
{
    TBaseWindow *owner = ownerWindow();
    auto *field = new TEditField(owner, *this);
    // If the field cannot be created, editorId_ stays 0 and the pane goes on without an editor or
    // a chosen cell.
    if (!field->Create())
        return;
    editorId_ = field->windowId();
    if (sheetMode_)
        return;
    // The first cell below the fixed row and right of the fixed column: the
    // column follows the top-row flag and the row the left-column flag.
    int col = table_->fixedTopRow() ? 1 : 0;
    int row = table_->fixedLeftColumn() ? 1 : 0;
    if (table_->kindCode() == labelViewKind)
        col = row = 1;
    // Past read-only cells, at most 5 rows down and never past the pane.
    for (int step = 0; step < 5 && row + 1 < paneRows_; ++step) {
        // Stops at the first row that can be edited or has no table row. Starting at row 1 with
        // rows 1 and 2 read-only, it ends on row 3.
        const int tableRow = tableRowOf(row);
        if (tableRow < 0 || (table_->cellFlags(col, tableRow) & cellReadOnly) == 0)
            break;
        ++row;
    }
    currentColumn_ = selFirstColumn_ = selLastColumn_ = col;
    currentRow_ = selFirstRow_ = selLastRow_ = row;
}

void TTableWindow::createHeaders()
{
    TBaseWindow *owner = ownerWindow();
    const bool top = table_->fixedTopRow() || sheetMode_;
    const bool left = table_->fixedLeftColumn() || sheetMode_;
    // The id is stored only when creation succeeds, so a header that failed is simply absent for
    // topHeader(), leftHeader() and cornerHeader().
    const auto make = [](THeader *header, int &id) {
        if (header->Create())
            id = header->windowId();
    };
    if (top)
        make(new TTopHeader(owner, *this), topHeaderId_);
    if (left)
        make(new TLeftHeader(owner, *this), leftHeaderId_);
    if (top || left)
        make(new THeader(owner, *this, cornerHeaderKind), cornerHeaderId_);
}

void TTableWindow::shutDownChildren()
{
    for (int *id : {&leftHeaderId_, &topHeaderId_, &cornerHeaderId_, &editorId_}) {
        // The ids are zeroed as the children close, so later lookups of the headers or the editor
        // give null.
        if (platform::Window *child = platform::findWindow(*id))
            child->ShutDownWindow();
        *id = 0;
    }
}

void TTableWindow::ShutDownWindow()
{
    if (tableKind_ == gridPaneKind && table_) {
        // Saved first, while the scroller and selection are still in place. Scroll positions are
        // kept in scroller units, not pixels, because SetupWindow() passes them straight to
        // scrollTo().
        if (auto *sheet = sheetMode_ ? dynamic_cast<DenseSheet *>(table_) : nullptr) {
            SheetPaneState &kept = sheet->paneState();
            kept.selFirstColumn = selFirstColumn_;
            kept.selLastColumn = selLastColumn_;
            kept.currentColumn = currentColumn_;
            kept.selFirstRow = selFirstRow_;
            kept.selLastRow = selLastRow_;
            kept.currentRow = currentRow_;
            kept.scrollX = scroller_ ? static_cast<int>(scroller_->xPosition()) : 0;
            kept.scrollY = scroller_ ? static_cast<int>(scroller_->yPosition()) : 0;
            kept.selectionShown = selectionShown_;
        }
        shutDownChildren();
    }
    TSubWindow::ShutDownWindow();
}

// ---- Layout -----------------------------------------------------------------------------

int TTableWindow::titleBandHeight() const
{
    // The band holds the title and also the edit field, so an editable table has one even with an
    // empty title.
    if (!table_ || (table_->title().isEmpty() && !table_->editable()))
        return 0;
    // A line height of 16 gives 22 pixels; a line height of 12 would give 18 and is raised to 19.
    return std::max(19, lineHeight_ + 6);
}

void TTableWindow::EvMouseWheel(int keyFlags, int delta, platform::Point point)
{
    // Headers pass the wheel to the grid's scroller, whose move then carries the headers along
    // through scrolled().
    TTableWindow *grid = gridPane();
    if (grid && grid->scroller_)
        grid->scroller_->wheel(delta);
    else
        TSubWindow::EvMouseWheel(keyFlags, delta, point);
}

bool TTableWindow::isDependentView() const
{
    const viewObject *view = getView();
    return tableKind_ == gridPaneKind && view && view->dependency() != nullptr;
}

void TTableWindow::EvMouseHorizontalWheel(int keyFlags, int delta, platform::Point point)
{
    TTableWindow *grid = gridPane();
    if (grid && grid->scroller_)
        grid->scroller_->wheel(delta, true);
    else
        TSubWindow::EvMouseHorizontalWheel(keyFlags, delta, point);
}

void TTableWindow::EvSize(int sizeType, platform::Size)
{
    if (sizeType != 1) // not when minimised
        layout();
}

void TTableWindow::layout()
{
    // laying_ guards against re-entry: moving windows below can send a size event, and EvSize()
    // calls layout() again. The edges are empty until SetupWindow() has built them, and reading
    // them before that would run past the vector.
    if (laying_ || !table_ || !hasHandle() || columnEdges_->empty())
        return;
    laying_ = true;
    TBaseWindow *owner = ownerWindow();
    const std::vector<int> &edges = *columnEdges_;
    const int totalWidth = edges[static_cast<std::size_t>(rangeColumns_)] + 2 * margin_;
    const int totalHeight = paneRows_ * rowHeight_ + margin_;
    const bool grid = tableKind_ == gridPaneKind;
    // Done before the client area is read, since placing the pane may change its size.
    if (grid && owner)
        owner->layoutPane();
    const platform::Rect client = clientRect();
    const int bar = platform::systemMetrics().scrollBarWidth;
    bool horizontal = false;
    bool vertical = false;
    // Each bar takes room from the other direction, so the test is repeated until it settles. With
    // a client of 400 by 300, a bar of 16 and content of 390 by 310, the first round finds only
    // the vertical bar; in the second 390 + 16 exceeds 400 and the horizontal one joins it.
    for (int round = 0; round < 3; ++round) {
        horizontal = totalWidth + (vertical ? bar : 0) > client.width() || columnScrolling_;
        vertical = totalHeight + (horizontal ? bar : 0) > client.height() || columnScrolling_;
    }
    long xRange = 0;
    long yRange = 0;
    if (grid) {
        if (columnScrolling_) {
            // The last column's width stands for all columns when counting how many fit; outside
            // sheets the first column's width is used if larger. With 30 columns, a unit of 80 and
            // 640 free pixels, 8 fit and the range is 22.
            int unit = edges[static_cast<std::size_t>(paneColumns_)] -
                       edges[static_cast<std::size_t>(std::max(paneColumns_ - 1, 0))];
            if (!sheetMode_)
                unit = std::max(unit, pixelWidth(0));
            unit = std::max(unit, 1);
            const int fit = std::max(0, client.width() - (vertical ? bar : 0)) / unit;
            xRange = rangeColumns_ - fit >= 2 ? rangeColumns_ - fit : 1;
            xRange = std::min<long>(xRange, rangeColumns_ - 1);
        } else if (horizontal) {
            // The hidden pixels in scroll units, plus one so that the remainder can be reached:
            // content of 900, a client of 600, a bar of 16 and a unit of 16 give 316 / 16 + 1 =
            // 20.
            xRange = (totalWidth + (vertical ? bar : 0) - client.width()) /
                         std::max(scroller_->xUnit(), 1) +
                     1;
        }
        // At least one step, even if everything fits, so the fixed column can be scrolled out from
        // under its header. The row range below follows the same rule.
        if (leftHeader())
            xRange = std::max(xRange, 1L);
        const int sheetLess = sheetMode_ ? 1 : 0;
        // Rows work like pixels above, with one step less for a sheet: content of 1000, a bar of
        // 16, a client of 300 and rows of 20 give 36, or 35 for a sheet.
        yRange = vertical ? (totalHeight + (horizontal ? bar : 0) - client.height()) /
                                    std::max(rowHeight_, 1) +
                                1 - sheetLess
                          : -sheetLess;
        if (topHeader())
            yRange = std::max(yRange, 1L);
    } else if (TTableWindow *gridOwner = gridPane(); gridOwner && gridOwner->scroller_) {
        // A header takes the grid's range along its own direction only.
        if (tableKind_ == topHeaderKind)
            xRange = gridOwner->scroller_->xRange();
        if (tableKind_ == leftHeaderKind)
            yRange = gridOwner->scroller_->yRange();
    }
    if (scroller_) {
        // Only the grid shows bars; the headers have scrollers but follow the grid.
        scroller_->hasHorizontalBar = grid && horizontal;
        scroller_->hasVerticalBar = grid && vertical;
        scroller_->setRange(xRange, yRange);
        scroller_->setPageSize();
    }
    // Comes after setRange(), because the headers laid out here copy the grid's new range.
    if (grid && owner)
        placeChildren(*owner);
    invalidate();
    laying_ = false;
}

void TTableWindow::placeChildren(TBaseWindow &owner)
{
    const platform::Rect pane = windowRect();
    const int headerHeight = table_->fixedTopRow() || sheetMode_ ? rowHeight_ : 0;
    if (TEditField *field = editor()) {
        const int bandTop = owner.buttonBarHeight();
        field->moveWindow(3, bandTop + 1, std::max(pane.right - titleWidth() - 6, 0),
                          std::max(titleBandHeight() - 4, 0));
        // A field with an edit under way is not loaded again, so a mere resize does not replace
        // what the user is typing.
        if (!field->editDirty())
            field->loadCell(currentColumn_, currentRow_);
    }
    // The headers lie outside the pane's rectangle, in the strips above and to the left that
    // SetupWindow() reserved with setPaneOrigin(). The corner fills the square where the strips
    // meet.
    if (TTableWindow *top = topHeader())
        top->moveWindow(pane.left, pane.top - headerHeight, pane.width(), headerHeight);
    if (TTableWindow *left = leftHeader())
        left->moveWindow(0, pane.top, pane.left, pane.height());
    if (TTableWindow *corner = cornerHeader()) {
        corner->moveWindow(0, pane.top - headerHeight, pane.left, headerHeight);
        corner->invalidate();
    }
    // Called outright, because a header whose size did not change may get no size event although
    // the grid's range did. The corner has no scroller and needs only repainting.
    for (TTableWindow *header : {topHeader(), leftHeader()})
        if (header)
            header->layout();
    if (!table_->title().isEmpty())
        owner.invalidateRect(
            {0, owner.buttonBarHeight(), pane.right, owner.buttonBarHeight() + titleBandHeight()});
}

void TTableWindow::relayout()
{
    if (!table_)
        return;
    // The order matters: the filter decides which rows count, the counts size the edges, the
    // headers then copy both, and layout() finally works out ranges and places everything.
    table_->reapplyRowFilter();
    const int oldRows = paneRows_;
    countPane();
    buildColumnEdges();
    // A changed row count can leave the current row on other data or past the end, so it goes back
    // to row 1. The columns stay, and sheets keep their cell.
    if (!sheetMode_ && paneRows_ != oldRows && editor()) {
        currentRow_ = selFirstRow_ = selLastRow_ = 1;
    }
    // The cast of a missing header's null stays null. Without this step the header would keep the
    // old counts and edges and no longer match the grid.
    if (auto *top = static_cast<THeader *>(topHeader()))
        top->takeGridLayout();
    if (auto *left = static_cast<THeader *>(leftHeader()))
        left->takeGridLayout();
    layout();
    invalidateAll();
    focusEditor();
}

void TTableWindow::invalidateAll()
{
    invalidate();
    for (TTableWindow *header : {topHeader(), leftHeader()})
        if (header)
            header->invalidate();
}

void TTableWindow::scrolled(long x, long y)
{
    const std::vector<int> &edges = *columnEdges_;
    const long lastEdge = static_cast<long>(edges.size()) - 1;
    // Here x is a column index, so the pixel offset is that column's edge. The margin is added
    // once past the start, so that the column, drawn at edge + margin_ - scrollX_, begins exactly
    // at 0.
    if (columnScrolling_)
        scrollX_ =
            edges[static_cast<std::size_t>(std::clamp(x, 0L, lastEdge))] + (x > 0 ? margin_ : 0);
    else
        scrollX_ = static_cast<int>(x) * (scroller_ ? scroller_->xUnit() : 1);
    // Vertical positions are whole rows in both scrolling modes: position 3 with rows of 20 pixels
    // gives 60.
    scrollY_ = static_cast<int>(y) * rowHeight_;
    invalidate();
    if (tableKind_ == gridPaneKind) {
        // Each header follows along its own direction and stays at 0 in the other.
        if (TTableWindow *top = topHeader(); top && top->scroller_)
            top->scroller_->scrollTo(x, 0);
        if (TTableWindow *left = leftHeader(); left && left->scroller_)
            left->scroller_->scrollTo(0, y);
        return;
    }
    TTableWindow *grid = gridPane();
    if (!grid || !grid->scroller_)
        return;
    // A header that was scrolled itself moves the grid in its direction and keeps the grid's other
    // position. The grid's answer back to the header ends in TTableScroller::scrollTo(), as the
    // position no longer changes.
    if (tableKind_ == topHeaderKind)
        grid->scroller_->scrollTo(x, grid->scroller_->yPosition());
    else if (tableKind_ == leftHeaderKind)
        grid->scroller_->scrollTo(grid->scroller_->xPosition(), y);
}

void TTableWindow::scrollIntoView(int col, int row)
{
    if (!table_ || table_->kindCode() == labelViewKind || !scroller_ || col < 0 || row < 0)
        return;
    const std::vector<int> &edges = *columnEdges_;
    // The cell's right edge is entry col + 1, so it must exist as well.
    if (col + 1 >= static_cast<int>(edges.size()))
        return;
    const platform::Rect client = clientRect();
    const int left = edges[static_cast<std::size_t>(col)] + margin_ - scrollX_;
    const int right = edges[static_cast<std::size_t>(col + 1)] + margin_ - scrollX_;
    const int top = row * rowHeight_ + margin_ - scrollY_;
    const int bottom = top + rowHeight_;
    // One call moves at most one scroller unit each way, a step towards the cell rather than a
    // jump to it. With a client 400 wide and a right edge at 420, dx is 1. The right and bottom
    // edges are tested first, so they win for a cell larger than the pane.
    const long dx = right > client.right ? 1 : (left < 0 ? -1 : 0);
    const long dy = bottom > client.bottom ? 1 : (top < 0 ? -1 : 0);
    if (dx != 0 || dy != 0)
        scroller_->scrollBy(dx, dy);
}

// ---- Current cell and refresh -----------------------------------------------------------

void TTableWindow::setCurrentCell(int col, int row)
{
    // Collapses the selected block to this one cell. Neither the scroll position nor the edit
    // field is touched here.
    currentColumn_ = selFirstColumn_ = selLastColumn_ = col;
    currentRow_ = selFirstRow_ = selLastRow_ = row;
    invalidate();
}

void TTableWindow::focusEditor()
{
    if (tableKind_ != gridPaneKind)
        return;
    TEditField *field = editor();
    // Focus moves only while the parent is active, so refreshing a window in the background does
    // not take the keyboard away. A pane without an editor passes it to the command window.
    if (field && isParentActive(*this))
        field->SetFocus();
    else if (isParentActive(*this))
        focusCommandWindow();
}

void TTableWindow::redraw()
{
    if (!table_)
        return;
    // An edited label view (flag 3) laid out its rows again from its object: taken once.
    const bool editedLabels = table_->modifiedFlag() == 3;
    // refresh() stands first in the condition so that it runs for edited labels too; the other way
    // round they would skip it.
    if (table_->refresh(this) || editedLabels)
        relayout();
    if (editedLabels)
        table_->setModifiedFlag(0);
    if (TBaseWindow *owner = ownerWindow())
        owner->stampUpdate();
    invalidateAll();
}

int TTableWindow::preferredWidth() const
{
    // The edges are empty before setup, which makes the column count -1 and the result 0.
    if (!table_ || tableKind_ != gridPaneKind || !columnEdges_)
        return 0;
    const std::vector<int> &e = *columnEdges_;
    const int columns = std::min(table_->columnCount(), static_cast<int>(e.size()) - 1);
    if (columns <= 0)
        return 0;
    // The fixed column is shown by the left header, so the pane does not need room for it. Edges
    // of 0, 60, 140 and 220 with no margin and a bar of 16 give 220 - 60 + 16 + 2 = 178.
    const int fixedLeft = table_->fixedLeftColumn() && columns > 1 ? e[1] : 0;
    return e[static_cast<std::size_t>(columns)] - fixedLeft + 2 * margin_ +
           platform::systemMetrics().scrollBarWidth + 2;
}

bool TTableWindow::isStale() const
{
    if (!table_ || tableKind_ != gridPaneKind)
        return TSubWindow::isStale();
    // Despite being const, this query acts on the table's flag: 1 and 2 lay the pane out again,
    // and 5 only repaints it. 2 and 3 always report stale; 3 is left for redraw(), which does the
    // layout and clears the flag.
    auto *self = const_cast<TTableWindow *>(this);
    switch (table_->modifiedFlag()) {
    case 1:
        self->relayout();
        return TSubWindow::isStale();
    case 2:
        self->relayout();
        return true;
    case 3:
        return true;
    case 5:
        self->invalidateAll();
        return TSubWindow::isStale();
    default:
        return TSubWindow::isStale();
    }
}

// ---- Commands ---------------------------------------------------------------------------

void TTableWindow::rebuildPane()
{
    TBaseWindow *owner = ownerWindow();
    if (!owner || !table_ || tableKind_ != gridPaneKind)
        return;
    auto *fresh = new TTableWindow(owner, table_, gridPaneKind, hostView());
    // Ownership passes in two halves: the new pane takes over the flag and this one is told to
    // keep its hands off, so the table is released once at most.
    fresh->ownsTable_ = ownsTable_;
    keepTable_ = true;
    // Closing may destroy this pane, so from here on only the locals owner and fresh are used.
    owner->closePane();
    installPane(*owner, fresh);
    if (!fresh->Create()) {
        // The window lets go of the new pane before it is deleted, so it holds no dangling
        // pointer. With no pane left to show, the window closes too and the pending error is
        // reported.
        installPane(*owner, nullptr);
        delete fresh;
        owner->shutDown();
        showPendingError();
        return;
    }
    owner->layoutPane();
    owner->invalidate();
    if (owner == getActiveObjectWindow())
        fresh->focusEditor();
}

void TTableWindow::print(const std::string &title)
{
    if (!table_ || tableKind_ != gridPaneKind) {
        TSubWindow::print(title);
        return;
    }
    table_->print(vstring(title.c_str()), true, this);
}

void TTableWindow::toggleEdit()
{
    if (!table_)
        return;
    table_->setEditable(!table_->editable());
    (void)table_->saveDisplaySettings();
    // A rebuild rather than a repaint, because the selection display, the edit field and the title
    // band are all settled while a pane is constructed and set up.
    rebuildPane();
}

void TTableWindow::chooseUnits()
{
    auto *sheet = dynamic_cast<SpreadSheet *>(table_);
    if (!sheet || (table_->kindCode() != groupSheetKind && table_->kindCode() != seriesSheetKind))
        return;
    int code = sheet->displayTransform();
    // Any answer but 1 leaves the sheet and the pane as they were.
    if (chooseDisplayUnits(code) != 1)
        return;
    sheet->setDisplayTransform(code);
    rebuildPane();
}

void TTableWindow::insertDelete()
{
    if (!table_)
        return;
    int col = currentColumn_;
    int row = currentRow_;
    table_->adjustCurrentCell(col, row);
    redraw();
}

void TTableWindow::toggleLabels()
{
    // A missing table gives kind -1, which fails the test below. Label rows exist here only for
    // series and matrix sheets.
    const int kind = table_ ? table_->kindCode() : -1;
    auto *sheet = dynamic_cast<MatrixTable *>(table_);
    if (!sheet || (kind != seriesSheetKind && kind != matrixSheetKind))
        return;
    if (sheet->showLabelRows()) {
        sheet->hideLabelRows();
        sheet->setShowLabelRows(false);
    } else {
        sheet->setShowLabelRows(true);
        sheet->openLabelRows();
    }
    (void)sheet->saveDisplaySettings();
    // Showing or hiding label rows changes the row count, so counts, edges and headers are renewed
    // before the refresh.
    relayout();
    redraw();
    focusEditor();
}

void TTableWindow::toggleSample()
{
    if (!table_)
        return;
    if (table_->sampleRowsOnly())
        table_->showAllRows();
    else
        table_->hideRowsOutsideSample();
    (void)table_->saveDisplaySettings();
    // isStale() may already lay the pane out or repaint it, depending on the table's flag; the
    // full refresh follows only if it reports stale.
    if (isStale())
        redraw();
}

void TTableWindow::transposeTable()
{
    if (!table_)
        return;
    table_->transpose();
    // Rows and columns have changed places, so counts and edges are both out of date.
    relayout();
}

bool TTableWindow::groupReportTableOptions()
{
    auto *report = dynamic_cast<GroupReport *>(table_);
    // The result says whether the table is a group report, not whether anything changed: a
    // cancelled dialog also gives true.
    if (!report)
        return false;
    if (runReportTableDialog(report->group()) == 1) {
        report->layout(true);
        redraw();
    }
    return true;
}

bool TTableWindow::groupReportRowOptions()
{
    auto *report = dynamic_cast<GroupReport *>(table_);
    if (!report)
        return false;
    // Turns the current display row into a report row, so that the report's cursor names the
    // member to edit. With no current cell, -1 becomes display row 0, and a result below 1 is
    // raised to 1; a negative member is likewise taken as 0.
    report->locate(0, std::max(report->visibleRowToRow(std::max(currentRow_, 0), 0), 1));
    if (runReportEntryDialog(report->group(), std::max(report->cursorMember(), 0)) == 1) {
        report->layout(true);
        redraw();
    }
    return true;
}

// ---- Headers ----------------------------------------------------------------------------

THeader::THeader(TBaseWindow *parent, TTableWindow &grid, int kind)
    : TTableWindow(parent, grid.table(), kind), gridId_(grid.windowId())
{
}

TTableWindow *THeader::grid() const
{
    // Held by id like the child panes, so a header that outlives its grid gets null here.
    return dynamic_cast<TTableWindow *>(platform::findWindow(gridId_));
}

void THeader::takeGridLayout()
{
    TTableWindow *owner = grid();
    if (!owner)
        return;
    paneRows_ = owner->paneRows_;
    rowHeight_ = owner->rowHeight_;
    paneColumns_ = owner->paneColumns_;
    rangeColumns_ = owner->rangeColumns_;
    // Shares the grid's vector rather than copying it. As the grid replaces the vector on each
    // rebuild, this must be called again after every buildColumnEdges().
    columnEdges_ = owner->columnEdges_;
    // A top header keeps all columns and one row, a left header all rows and one column, and the
    // corner one of each. Outside sheets the single column is the table's first, so the grid's
    // edges still fit.
    if (tableKind() != topHeaderKind) {
        paneColumns_ = rangeColumns_ = 1;
        // A sheet's row header is no table column and needs edges of its own: with characters 8
        // pixels wide they are 0 and 49, matching the left origin set for the grid.
        if (sheetMode())
            columnEdges_ =
                std::make_shared<std::vector<int>>(std::vector<int>{0, 6 * charWidth() + 1});
    }
    if (tableKind() != leftHeaderKind)
        paneRows_ = 1;
}

bool THeader::SetupWindow()
{
    // Goes past TTableWindow::SetupWindow() on purpose: that would create an editor and headers
    // for the header itself. The grid's placeChildren() lays it out later.
    if (!platform::Window::SetupWindow())
        return false;
    takeGridLayout();
    return true;
}

// ---- The window of a table object ---------------------------------------------------------

TBaseTableWindow::TBaseTableWindow(platform::MdiClient &client, Table &table)
    : TNOBWindow(client, table, initialWidth(table))
{
}

int TBaseTableWindow::initialWidth(const Table &table)
{
    // Runs while the base class is still being constructed, so it relies on the table and program
    // settings alone and not on any member.
    const int c = std::max(screenFontHook().characterWidth(programFonts().table), 1);
    const platform::SystemMetrics &system = platform::systemMetrics();
    const int wanted =
        table.totalWidth(-1) * c / 10 + 6 * c + 2 * system.frameWidth + system.scrollBarWidth + 2;
    // Between 40 and 80 characters wide. With c at 8, a total width of 500, frames of 4 and a bar
    // of 16, it wants 400 + 48 + 8 + 16 + 2 = 474, which lies within 320 to 640.
    return std::clamp(wanted, 40 * c, 80 * c);
}

int TBaseTableWindow::heightLimit(const Table &table, int buttonBarHeight)
{
    const int line = measureFontMetrics(programFonts().table).lineHeight;
    const platform::SystemMetrics &system = platform::systemMetrics();
    // One row more than the visible ones, and never fewer than 4, so a nearly empty table still
    // gets a usable window. Ten rows with a line of 16 and grid lines give 11 * 19 = 209 pixels
    // before the bars and frame.
    const int rows = std::max(4, table.countVisibleRows(purposeScreen) + 1);
    const bool band = table.editable() || !table.title().isEmpty();
    return rows * ((table.showGrid() ? 1 : 0) + line + 2) + buttonBarHeight +
           (band ? line + 8 : 0) + system.captionHeight + 2 * system.frameHeight +
           system.scrollBarWidth;
}

bool TBaseTableWindow::SetupWindow()
{
    if (!TNOBWindow::SetupWindow())
        return false;
    auto *table = dynamic_cast<Table *>(getObject());
    if (!table)
        return true;
    const platform::Rect rect = windowRect();
    const int limit = heightLimit(*table, buttonBarHeight());
    // The limit only ever shrinks the window; one that opens lower than this is left alone.
    if (rect.height() > limit)
        moveWindow(rect.left, rect.top, rect.width(), limit);
    return true;
}

// ---- Making panes -------------------------------------------------------------------------

TTableWindow *makeTablePane(Table &table, viewObject *hostView, TBaseWindow *window)
{
    // An error already pending is left as it is, and no pane is made on top of it.
    if (errorPending())
        return nullptr;
    if (!window) {
        setErrorWithText(errNotAvailable, vstring("Table panes outside a window"), vstring());
        return nullptr;
    }
    // The pane is only constructed here; its window, editor and headers appear when it is created.
    return new TTableWindow(window, &table, gridPaneKind, hostView);
}

void installTableWindows()
{
    // The hook is installed by address, so it must outlive this call; a static local does, and it
    // is built only once.
    static TableWindows hook;
    installTableWindowHook(&hook);
    installTableDialogs();
}

} // namespace zolvin
