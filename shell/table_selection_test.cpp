// table_selection_test.cpp: the grid pane's mouse and header selections with their repaints, the
// drag's scrolling, copy and paste through the clipboard, the editor's caret mode and long edits,
// the right-button menu, the title and the font.
#include "shell/table_window.h"

#include "command/command_interpreter.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "numeric/testing/longley.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/output_filter.h"
#include "output/spool.h"
#include "output/spreadsheet.h"
#include "output/table_window_hook.h"
#include "platform/clock/clock.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "shell/base_window.h"
#include "shell/edit_field.h"
#include "shell/nob_window.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::Point;
using platform::Rect;

class TableSelection : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        installTableWindows();
        setErrorBoxEnabled(false);
        platform::scriptedFontDialogs().clear();
    }
    void TearDown() override
    {
        for (TBaseWindow *window : opened_)
            if (platform::findWindow(window->windowId()))
                window->shutDown();
        platform::deleteCondemnedWindows();
        installTableWindowHook(nullptr);
        setErrorBoxEnabled(true);
        platform::scriptedFontDialogs().clear();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }

    // Opens the table's own window, big enough for every cell used here, and answers its grid.
    TTableWindow &open(Table *table)
    {
        auto *window = dynamic_cast<TBaseWindow *>(table->openWindow());
        EXPECT_NE(window, nullptr);
        opened_.push_back(window);
        window->moveWindow(0, 0, 700, 500);
        auto *pane = dynamic_cast<TTableWindow *>(window->pane());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    // The grid now in the window of a pane that was rebuilt.
    static TTableWindow *paneOf(TBaseWindow *window)
    {
        platform::deleteCondemnedWindows();
        return dynamic_cast<TTableWindow *>(window->pane());
    }
    // A client point inside the cell (col, display row) of a pane.
    static Point cellPoint(const TTableWindow &pane, int col, int row)
    {
        const std::vector<int> &edges = pane.columnEdges();
        return {edges[static_cast<std::size_t>(col)] + pane.margin() - pane.scrollX() + 3,
                row * pane.rowHeight() + pane.margin() - pane.scrollY() + 2};
    }
    static std::vector<int> selectionOf(const TTableWindow &pane)
    {
        return {pane.selFirstColumn(), pane.selFirstRow(), pane.selLastColumn(), pane.selLastRow()};
    }
    static std::string textAt(Table &table, int col, int row)
    {
        std::optional<vstring> text = table.cellText(col, row, true);
        return text ? text->toStdString() : std::string();
    }
    // A table with cell boxes (sheet style, not a sheet): blocks repaint only their columns.
    static DenseTable *boxedTable(int columns, int rows)
    {
        auto *table = new DenseTable(columns, rows, 100, false);
        table->setCellBoxes(true);
        return table;
    }
    static DenseSheet *editableSheet(int columns, int rows)
    {
        auto *sheet = new DenseSheet(columns, rows, 100, false);
        sheet->setEditable(true);
        return sheet;
    }
    std::vector<Rect> invalidated(const TTableWindow &pane)
    {
        return driver.screen().takeInvalidatedAreas(pane.windowId());
    }
    void putClipboardText(const std::string &text)
    {
        platform::emptyClipboard();
        platform::setClipboardData(platform::clipboardTextFormat, text);
    }

    std::vector<TBaseWindow *> opened_;
};

// ---- Selection ------------------------------------------------------------------------------

TEST_F(TableSelection, AClickSelectsOneCellAndCommitsThePendingEdit)
{
    DenseSheet *sheet = editableSheet(3, 3);
    TTableWindow &pane = open(sheet);
    TEditField &field = *pane.editor();
    pane.selectBlock(0, 0, 0, 0);
    for (char c : std::string("12"))
        driver.typeCharacter(field, c);
    driver.pump();
    ASSERT_TRUE(field.editDirty());
    driver.clickMouse(pane, cellPoint(pane, 2, 1));
    driver.releaseMouse(pane, cellPoint(pane, 2, 1));
    driver.pump();
    EXPECT_EQ(textAt(*sheet, 0, 0), "12");
    EXPECT_FALSE(field.editDirty());
    EXPECT_EQ(selectionOf(pane), (std::vector<int>{2, 1, 2, 1}));
    EXPECT_EQ(pane.currentColumn(), 2);
    EXPECT_EQ(pane.currentRow(), 1);
    EXPECT_TRUE(pane.selectionShown());
    EXPECT_FALSE(TTableWindow::isDragging());
    EXPECT_EQ(platform::Window::captureWindow(), nullptr);
}

TEST_F(TableSelection, ADragSelectsTheBlockBetweenItsEnds)
{
    TTableWindow &pane = open(boxedTable(6, 8));
    // B2 to D5, and back over the start: the current cell stays where the drag began.
    driver.dragMouse(pane, cellPoint(pane, 1, 1), cellPoint(pane, 3, 4));
    driver.pump();
    EXPECT_EQ(selectionOf(pane), (std::vector<int>{1, 1, 3, 4}));
    EXPECT_EQ(pane.currentColumn(), 1);
    EXPECT_EQ(pane.currentRow(), 1);
    driver.dragMouse(pane, cellPoint(pane, 4, 5), cellPoint(pane, 2, 3));
    driver.pump();
    EXPECT_EQ(selectionOf(pane), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(pane.currentColumn(), 4);
    EXPECT_EQ(pane.currentRow(), 5);
}

TEST_F(TableSelection, EachMoveRepaintsOnlyTheRectanglesThatChanged)
{
    TTableWindow &pane = open(boxedTable(6, 8));
    ASSERT_EQ(pane.margin(), 0);
    const int h = pane.rowHeight();
    const std::vector<int> &e = pane.columnEdges();
    // The rectangle of rows r1..r2 and columns c1..c2, worked from the edges and the row height.
    const auto block = [&](int r1, int c1, int r2, int c2) {
        return Rect{e[static_cast<std::size_t>(c1)] - 2, r1 * h - 2,
                    e[static_cast<std::size_t>(c2 + 1)] + 1, (r2 + 1) * h + 1};
    };
    struct Case {
        const char *name;
        std::vector<int> start; // current cell, then the far end of the block
        int col, row;           // extended to
        std::vector<Rect> repainted;
    };
    const Case cases[] = {
        // B2:C3 to B2:D5: the far corner moved; the rows 3-5 strip, then the columns C-D strip.
        {"far corner", {1, 1, 2, 2}, 3, 4, {block(2, 1, 4, 3), block(1, 2, 4, 3)}},
        // D5 current, C3:D5 to B2:D5: the near corner moved; rows 2-3, then columns B-C.
        {"near corner", {3, 4, 2, 2}, 1, 1, {block(1, 1, 2, 3), block(1, 1, 4, 2)}},
        // C3 current, C3:D5 to B2:C3: both corners moved; the old block, then the new.
        {"crossing", {2, 2, 3, 4}, 1, 1, {block(2, 2, 4, 3), block(1, 1, 2, 2)}},
        // Only the far row moved: one strip.
        {"rows only", {1, 1, 2, 2}, 2, 4, {block(2, 1, 4, 2)}},
        // Unchanged: nothing.
        {"unchanged", {1, 1, 2, 2}, 2, 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane.selectBlock(c.start[0], c.start[1], c.start[2], c.start[3]);
        (void)invalidated(pane);
        EXPECT_EQ(pane.extendSelection(c.col, c.row), !c.repainted.empty());
        EXPECT_EQ(invalidated(pane), c.repainted);
    }
    // A block not shown yet is shown and repainted whole.
    pane.selectBlock(1, 1, 1, 1);
    pane.setSelectionShown(false);
    (void)invalidated(pane);
    EXPECT_TRUE(pane.extendSelection(2, 3));
    EXPECT_TRUE(pane.selectionShown());
    EXPECT_EQ(invalidated(pane), (std::vector<Rect>{block(1, 1, 3, 2)}));
}

TEST_F(TableSelection, BlocksOverRowZeroSpanningRowsOrWithoutBoxesRepaintTheWholeWidth)
{
    DenseTable *boxed = boxedTable(6, 8);
    boxed->setRowFlags(3, rowSpanning);
    TTableWindow &pane = open(boxed);
    const int h = pane.rowHeight();
    const int width = pane.clientRect().width();
    const auto full = [&](int r1, int r2) { return Rect{0, r1 * h - 2, width, (r2 + 1) * h + 1}; };
    pane.selectBlock(1, 1, 1, 1);
    (void)invalidated(pane);
    pane.invalidateBlock(0, 1, 1, 2); // display row 0
    pane.invalidateBlock(2, 1, 3, 2); // a spanning row
    EXPECT_EQ(invalidated(pane), (std::vector<Rect>{full(0, 1), full(2, 3)}));
    // Rows below the client area are left out; a block wholly below it repaints nothing.
    const int shown = pane.clientRect().height() / h;
    pane.invalidateBlock(shown + 5, 1, shown + 9, 2);
    EXPECT_TRUE(invalidated(pane).empty());

    // Without cell boxes every block is as wide as the pane.
    auto *plain = new DenseTable(6, 8, 100, false);
    TTableWindow &wide = open(plain);
    const int m = wide.margin();
    const int hh = wide.rowHeight();
    (void)invalidated(wide);
    wide.invalidateBlock(2, 1, 3, 2);
    EXPECT_EQ(
        invalidated(wide),
        (std::vector<Rect>{Rect{0, 2 * hh + m - 2, wide.clientRect().width(), 4 * hh + m + 1}}));
}

TEST_F(TableSelection, ADragHeldBelowThePaneScrollsEveryTwentyMilliseconds)
{
    platform::TestClock clock(1'700'000'000);
    platform::ScopedClock scoped(clock);
    TTableWindow &pane = open(boxedTable(4, 200));
    ASSERT_EQ(pane.scroller()->yPosition(), 0);
    driver.pressMouse(pane, cellPoint(pane, 1, 1));
    driver.moveMouse(pane, {cellPoint(pane, 1, 1).x, pane.clientRect().bottom + 10});
    driver.pump();
    EXPECT_TRUE(TTableWindow::isDragging());
    const int lastShown = pane.selLastRow();
    EXPECT_EQ(pane.scroller()->yPosition(), 0); // no tick yet
    for (int tick = 1; tick <= 3; ++tick) {
        clock.advance(20'000'000);
        driver.pump();
        EXPECT_EQ(pane.scroller()->yPosition(), tick);
        EXPECT_EQ(pane.selLastRow(), lastShown + tick); // the block follows the cursor
    }
    clock.advance(10'000'000); // half a period: nothing
    driver.pump();
    EXPECT_EQ(pane.scroller()->yPosition(), 3);
    driver.releaseMouse(pane, {cellPoint(pane, 1, 1).x, pane.clientRect().bottom + 10});
    driver.pump();
    clock.advance(100'000'000); // the timer ended with the drag
    driver.pump();
    EXPECT_EQ(pane.scroller()->yPosition(), 3);
    EXPECT_FALSE(TTableWindow::isDragging());
}

TEST_F(TableSelection, HeaderReleasesSelectWholeColumnsOrRows)
{
    DenseSheet *sheet = editableSheet(4, 5);
    TTableWindow &pane = open(sheet);
    TTableWindow &top = *pane.topHeader();
    TTableWindow &left = *pane.leftHeader();
    // Columns B to C in the top header: every display row of those columns.
    driver.dragMouse(top, cellPoint(top, 1, 0), cellPoint(top, 2, 0));
    driver.pump();
    EXPECT_EQ(selectionOf(pane), (std::vector<int>{1, 0, 2, pane.paneRows() - 1}));
    EXPECT_EQ(pane.currentColumn(), 1);
    EXPECT_EQ(pane.currentRow(), 0);
    EXPECT_EQ(selectionOf(top), (std::vector<int>{-1, -1, -1, -1})); // the header's own is gone
    // Rows 2 to 4 in the left header, dragged upwards: every column of those rows.
    driver.dragMouse(left, cellPoint(left, 0, 3), cellPoint(left, 0, 1));
    driver.pump();
    EXPECT_EQ(selectionOf(pane), (std::vector<int>{0, 1, pane.paneColumns() - 1, 3}));
    EXPECT_EQ(pane.currentColumn(), 0);
    EXPECT_EQ(pane.currentRow(), 1);
    EXPECT_EQ(selectionOf(left), (std::vector<int>{-1, -1, -1, -1}));
    // A click in the grid clears nothing more and takes one cell again.
    driver.dragMouse(pane, cellPoint(pane, 2, 2), cellPoint(pane, 2, 2));
    driver.pump();
    EXPECT_EQ(selectionOf(pane), (std::vector<int>{2, 2, 2, 2}));
}

TEST_F(TableSelection, ARightClickOutsideTheSelectionSelectsThatCellFirst)
{
    TTableWindow &pane = open(boxedTable(6, 8));
    pane.selectBlock(1, 1, 3, 3);
    // Inside the block: the block stays.
    driver.clickMouse(pane, cellPoint(pane, 2, 2), true);
    driver.pump();
    EXPECT_EQ(selectionOf(pane), (std::vector<int>{1, 1, 3, 3}));
    // Outside: that cell alone, then the menu.
    const std::size_t menus = driver.screen().trackedPopups().size();
    driver.clickMouse(pane, cellPoint(pane, 5, 6), true);
    driver.pump();
    EXPECT_EQ(selectionOf(pane), (std::vector<int>{5, 6, 5, 6}));
    ASSERT_EQ(driver.screen().trackedPopups().size(), menus + 1);
    EXPECT_EQ(driver.screen().trackedPopups().back().first.front(), "C&opy");
}

// ---- The right-button menu ------------------------------------------------------------------

class TableMenus : public TableSelection {
protected:
    void SetUp() override
    {
        TableSelection::SetUp();
        ASSERT_TRUE(executeCommandText(vstring("CREATE U 4")));
        ASSERT_TRUE(executeCommandText(vstring("SERIES X")));
        x = dynamic_cast<series *>(currentWorkfile()->findObject(vstring("X"), typeSeries, false));
        ASSERT_NE(x, nullptr);
    }
    // The menu of a table of the kind shown in the series' window (not a table object).
    std::vector<std::pair<int, std::string>> menuOfKind(int kind)
    {
        auto *table = new DenseSheet(3, 3, 100, false);
        table->setStoredKindCode(kind);
        auto *window = dynamic_cast<TBaseWindow *>(x->show(table, 0));
        EXPECT_NE(window, nullptr);
        auto *pane = window ? dynamic_cast<TTableWindow *>(window->pane()) : nullptr;
        EXPECT_NE(pane, nullptr);
        return pane ? items(pane->contextMenuItems()) : decltype(menuOfKind(0)){};
    }
    static std::vector<std::pair<int, std::string>> items(const platform::Menu &menu)
    {
        std::vector<std::pair<int, std::string>> listed;
        for (int at = 0; at < menu.itemCount(); ++at)
            listed.emplace_back(menu.itemAt(at)->id, menu.itemAt(at)->text);
        return listed;
    }

    series *x = nullptr;
};

TEST_F(TableMenus, TheMenuFollowsTheWindowsObjectAndTheTableKind)
{
    using Items = std::vector<std::pair<int, std::string>>;
    // A table object in its own window.
    TTableWindow &object = open(new DenseSheet(3, 3, 100, false));
    EXPECT_EQ(items(object.contextMenuItems()), (Items{{24323, "C&opy"},
                                                       {24324, "&Paste"},
                                                       {481, "&Edit +/-"},
                                                       {1009, "&Grid+-"},
                                                       {232, "&Font..."},
                                                       {1010, "&Insert-Delete..."},
                                                       {1006, "&Column Width..."},
                                                       {1007, "&Number Cell Format..."},
                                                       {1008, "&Justification..."},
                                                       {1011, "Horizontal Lines..."},
                                                       {482, "&Title..."}}));
    EXPECT_EQ(menuOfKind(2), (Items{{24323, "C&opy"},
                                    {24324, "&Paste"},
                                    {292, "&Units..."},
                                    {481, "&Edit +/-"},
                                    {230, "&Sample +/-"},
                                    {284, "&Transpose+/-"},
                                    {264, "&InsDel"},
                                    {482, "&Title..."}}));
    EXPECT_EQ(menuOfKind(3), (Items{{24323, "C&opy"},
                                    {24324, "&Paste"},
                                    {292, "&Units..."},
                                    {481, "&Edit +/-"},
                                    {230, "&Sample +/-"},
                                    {231, "&Label +/-"},
                                    {284, "&Wide+/-"},
                                    {264, "&InsDel"},
                                    {482, "&Title..."}}));
    EXPECT_EQ(menuOfKind(10), (Items{{24323, "C&opy"},
                                     {24324, "&Paste"},
                                     {481, "&Edit +/-"},
                                     {2900, "Table &options..."},
                                     {2910, "&Row options..."},
                                     {482, "&Title..."}}));
    EXPECT_EQ(menuOfKind(1),
              (Items{{24323, "C&opy"}, {24324, "&Paste"}, {481, "&Edit +/-"}, {482, "&Title..."}}));
}

TEST_F(TableMenus, EditModeOfASeriesSheetIsKeptBySaveAndLoad)
{
    platform::ScratchFolder folder;
    const std::string path = folder.file("edited.zf1");
    x->setOptionByte(0, sheetLabelsHidden);
    auto *window =
        dynamic_cast<TBaseWindow *>(x->show(new SeriesSpreadSheet(*x, currentWorkfile()), 0));
    ASSERT_NE(window, nullptr);
    auto *first = dynamic_cast<TTableWindow *>(window->pane());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->editor(), nullptr);
    EXPECT_EQ(first->titleWidth(), first->windowRect().right); // the band holds the title alone
    // Edit +/- turns editing on: option byte 0 keeps it; the pane has its editor in the band.
    driver.chooseMenuCommand(*window, 481);
    driver.pump();
    EXPECT_EQ(x->optionByte(0) & sheetEditable, sheetEditable);
    TTableWindow *edited = paneOf(window);
    ASSERT_NE(edited, nullptr);
    EXPECT_NE(edited->editor(), nullptr);
    EXPECT_GE(edited->titleBandHeight(), 19);
    EXPECT_LT(edited->titleWidth(), edited->windowRect().right); // the editor beside the title
    ASSERT_TRUE(executeCommandText(vstring(("SAVE " + path).c_str())));
    window->shutDown();
    openWorkfiles().removeAll();
    platform::deleteCondemnedWindows();
    ASSERT_TRUE(executeCommandText(vstring(("LOAD " + path).c_str())));
    auto *loaded =
        dynamic_cast<series *>(currentWorkfile()->findObject(vstring("X"), typeSeries, false));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->optionByte(0) & sheetEditable, sheetEditable);
    // And off again: no editor, no band.
    auto *again = dynamic_cast<TBaseWindow *>(
        loaded->show(new SeriesSpreadSheet(*loaded, currentWorkfile()), 0));
    ASSERT_NE(again, nullptr);
    ASSERT_NE(dynamic_cast<TTableWindow *>(again->pane())->editor(), nullptr);
    driver.chooseMenuCommand(*again, 481);
    driver.pump();
    EXPECT_EQ(loaded->optionByte(0) & sheetEditable, 0);
    TTableWindow *plain = paneOf(again);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->editor(), nullptr);
    EXPECT_EQ(plain->titleWidth(), plain->windowRect().right);
    again->shutDown();
}

// ---- Copy -----------------------------------------------------------------------------------

TEST_F(TableSelection, CopyWithoutASelectionOrCancelledLeavesTheClipboardAlone)
{
    putClipboardText("kept");
    auto *table = new DenseTable(3, 3, 100, false);
    ASSERT_TRUE(table->setText(0, 0, vstring("a")));
    TTableWindow &pane = open(table);
    ASSERT_EQ(pane.selFirstColumn(), -1);
    const int beeps = platform::beepCount();
    pane.copy();
    EXPECT_EQ(platform::statusText(), "Nothing has been selected");
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(platform::clipboardData(platform::clipboardTextFormat), "kept");
    // One cell still asks for the precision; Cancel copies nothing.
    pane.selectBlock(0, 0, 0, 0);
    pane.copy();
    ASSERT_FALSE(driver.dialogs().runs().empty());
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "CopyFormat");
    EXPECT_EQ(driver.dialogs().runs().back().result, 2);
    EXPECT_EQ(platform::backend().clipboardFormats(),
              (std::vector<std::string>{platform::clipboardTextFormat}));
    EXPECT_EQ(platform::clipboardData(platform::clipboardTextFormat), "kept");
}

TEST_F(TableSelection, CopyWritesRichTextThenTabSeparatedUtf8Text)
{
    auto *sheet = new DenseSheet(3, 3, 100, false);
    ASSERT_TRUE(sheet->setText(0, 0,
                               vstring("Gr\xC3\xB6\xC3\x9F"
                                       "e")));
    sheet->setNumber(1, 0, 2.0 / 3.0, 8.3);
    ASSERT_TRUE(sheet->setText(0, 1, vstring("x")));
    TTableWindow &pane = open(sheet);
    pane.selectBlock(0, 0, 1, 1);
    // A series spreadsheet's kind copies at full precision unless Formatted is chosen.
    sheet->setStoredKindCode(3);
    driver.scriptDialog("CopyFormat").press(1);
    pane.copy();
    EXPECT_EQ(platform::backend().clipboardFormats(),
              (std::vector<std::string>{"Rich Text Format", "Text"}));
    // Cells separated by tabs, rows ended by CR LF, no closing zero byte; the number at its
    // full-precision text, then as the grid shows it.
    const auto cellText = [&](bool full) { return sheet->cellText(1, 0, full)->toStdString(); };
    EXPECT_EQ(*platform::clipboardData("Text"), "Gr\xC3\xB6\xC3\x9F"
                                                "e\t" +
                                                    cellText(true) + "\r\nx\t\r\n");
    driver.scriptDialog("CopyFormat").check(870).press(1);
    pane.copy();
    EXPECT_EQ(*platform::clipboardData("Text"), "Gr\xC3\xB6\xC3\x9F"
                                                "e\t" +
                                                    cellText(false) + "\r\nx\t\r\n");
}

// The Longley regression (NIST StRD) in its equation's window, its output copied.
class LongleyCopy : public TableSelection {
protected:
    void SetUp() override
    {
        TableSelection::SetUp();
        ASSERT_TRUE(executeCommandText(vstring("CREATE U 16")));
        const char *names[] = {"Y", "X1", "X2", "X3", "X4", "X5", "X6"};
        for (int column = 0; column < longley::regressors; ++column) {
            ASSERT_TRUE(executeCommandText(vstring(std::string("SERIES ") + names[column])));
            auto *values = dynamic_cast<series *>(
                currentWorkfile()->findObject(vstring(names[column]), 0, false));
            ASSERT_NE(values, nullptr);
            for (int obs = 0; obs < longley::observations; ++obs)
                *values->elementAddress(0, obs) = longley::data[obs][column];
        }
        ASSERT_TRUE(executeCommandText(vstring("EQUATION EQ1.LS Y C X1 X2 X3 X4 X5 X6")));
    }
};

TEST_F(LongleyCopy, TheOutputTableCopiesAsShownOrAtFullPrecision)
{
    auto *equation = asEquation(currentWorkfile()->findObject(vstring("EQ1"), 0, false));
    ASSERT_NE(equation, nullptr);
    auto *window = dynamic_cast<TBaseWindow *>(equation->openWindow());
    ASSERT_NE(window, nullptr);
    opened_.push_back(window);
    ASSERT_TRUE(window->dispatchCommand(1001)); // the estimation output
    auto *pane = dynamic_cast<TTableWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    Table &table = *pane->table();
    // The row of the constant, and its coefficient and standard error beside it.
    int row = -1;
    for (int display = 0; display < pane->paneRows() && row < 0; ++display)
        if (textAt(table, 0, pane->tableRowOf(display)) == "C")
            row = display;
    ASSERT_GE(row, 0);
    pane->selectBlock(1, row, 2, row + 1);
    driver.scriptDialog("CopyFormat").press(1); // Formatted, the default of output tables
    pane->copy();
    const auto shown = [&](int col, int display) {
        std::optional<vstring> text = table.cellText(col, pane->tableRowOf(display), false);
        return text ? text->trimmed().toStdString() : std::string();
    };
    const std::string formatted = *platform::clipboardData("Text");
    EXPECT_EQ(formatted, shown(1, row) + "\t" + shown(2, row) + "\r\n" + shown(1, row + 1) + "\t" +
                             shown(2, row + 1) + "\r\n");
    // The rich text is the RTF filter's own output for the block.
    RamSpool spool(100);
    std::unique_ptr<OutputFilter> rtf = makeOutputFilter(2);
    rtf->begin(spool, table.font());
    rtf->writeTable(spool, table, row, 2, 1, 2, false);
    rtf->end(spool);
    EXPECT_EQ(*platform::clipboardData("Rich Text Format"), std::string(spool.view()));

    driver.scriptDialog("CopyFormat").check(871).press(1);
    pane->copy();
    const std::string full = *platform::clipboardData("Text");
    // NIST StRD certified values: the constant and X1, each with its standard error.
    const double certified[] = {longley::certifiedBeta[0], longley::certifiedSe[0],
                                longley::certifiedBeta[1], longley::certifiedSe[1]};
    const char *at = full.c_str();
    for (double value : certified) {
        char *end = nullptr;
        const double copied = std::strtod(at, &end);
        ASSERT_NE(end, at) << full;
        EXPECT_NEAR(copied, value, std::abs(value) * 1e-9) << full;
        at = end + 1;
    }
    EXPECT_GT(full.size(), formatted.size()); // more digits than shown
}

// ---- Paste ----------------------------------------------------------------------------------

TEST_F(TableSelection, PasteFillsTheBlockFromTheSelectionsCorner)
{
    struct Case {
        const char *name;
        std::string text;
        int col, row;                                            // the corner
        std::vector<std::tuple<int, int, std::string>> expected; // col, row, text
    };
    const std::string longField(5000, 'z');
    const std::vector<Case> cases = {
        {"2 x 2", "1\t2\r\n3\t4", 1, 1, {{1, 1, "1"}, {2, 1, "2"}, {1, 2, "3"}, {2, 2, "4"}}},
        {"trailing line end", "5\t6\r\n", 0, 0, {{0, 0, "5"}, {1, 0, "6"}, {0, 1, ""}}},
        {"LF CR", "7\n\r8", 0, 0, {{0, 0, "7"}, {0, 1, "8"}, {0, 2, ""}}},
        {"UTF-8",
         "Gr\xC3\xB6\xC3\x9F"
         "e\t5",
         0,
         3,
         {{0, 3,
           "Gr\xC3\xB6\xC3\x9F"
           "e"},
          {1, 3, "5"}}},
        {"a long field", longField, 2, 3, {{2, 3, longField}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DenseSheet *sheet = editableSheet(4, 4);
        TTableWindow &pane = open(sheet);
        pane.selectBlock(c.col, c.row, c.col, c.row);
        putClipboardText(c.text);
        pane.paste();
        EXPECT_FALSE(errorPending());
        for (const auto &[col, row, text] : c.expected)
            EXPECT_EQ(textAt(*sheet, col, row), text) << col << "," << row;
        EXPECT_EQ(pane.editor()->text(), textAt(*sheet, c.col, c.row)); // reloaded
    }
}

TEST_F(TableSelection, PasteSkipsRowsHiddenFromTheScreen)
{
    auto *table = new DenseTable(2, 5, 100, false);
    table->setEditable(true);
    table->setRowFlags(2, rowNotOnScreen);
    TTableWindow &pane = open(table);
    pane.selectBlock(0, 1, 0, 1); // display row 1 is table row 1
    putClipboardText("a\r\nb\r\nc");
    pane.paste();
    EXPECT_EQ(textAt(*table, 0, 1), "a");
    EXPECT_EQ(textAt(*table, 0, 2), ""); // hidden: skipped
    EXPECT_EQ(textAt(*table, 0, 3), "b");
    EXPECT_EQ(textAt(*table, 0, 4), "c");
}

TEST_F(TableSelection, PasteRefusesWithoutEditingSelectionOrUtf8Text)
{
    // Not editable: 408.
    auto *fixed = new DenseTable(2, 2, 100, false);
    TTableWindow &readOnly = open(fixed);
    readOnly.selectBlock(0, 0, 0, 0);
    putClipboardText("1");
    readOnly.paste();
    EXPECT_NE(platform::statusText().find("Window can not be edited or Edit Mode not turned on"),
              std::string::npos)
        << platform::statusText();
    EXPECT_EQ(textAt(*fixed, 0, 0), "");

    DenseSheet *sheet = editableSheet(3, 3);
    TTableWindow &pane = open(sheet);
    ASSERT_TRUE(sheet->setText(0, 0, vstring("old")));
    // No selection: the status line asks for one.
    pane.clearSelection();
    pane.paste();
    EXPECT_EQ(platform::statusText(), "You must select the upper-left corner of the paste area");
    EXPECT_EQ(textAt(*sheet, 0, 0), "old");
    // No text on the clipboard, or text that is not UTF-8: 418, no cell written.
    pane.selectBlock(0, 0, 0, 0);
    for (const std::string &bytes : {std::string(), std::string("new\tGr\xF6\xDF"
                                                                "e")}) {
        platform::emptyClipboard();
        if (!bytes.empty())
            platform::setClipboardData(platform::clipboardTextFormat, bytes);
        else
            platform::setClipboardData(platform::clipboardRichTextFormat, "{\\rtf1 x}");
        platform::setStatusText("");
        pane.paste();
        EXPECT_NE(platform::statusText().find("Unable to paste - Incompatible clipboard"),
                  std::string::npos)
            << platform::statusText();
        EXPECT_EQ(textAt(*sheet, 0, 0), "old");
        EXPECT_EQ(textAt(*sheet, 1, 0), "");
    }
}

// ---- The editor -----------------------------------------------------------------------------

TEST_F(TableSelection, CaretModeReadOnlyCellsAndLongEdits)
{
    DenseSheet *sheet = editableSheet(3, 3);
    ASSERT_TRUE(sheet->setText(0, 0, vstring("abc")));
    ASSERT_TRUE(sheet->setText(1, 1, vstring("fixed")));
    sheet->addFlagsToCell(1, 1, cellReadOnly);
    TTableWindow &pane = open(sheet);
    TEditField &field = *pane.editor();
    pane.selectBlock(0, 0, 0, 0);
    // A click in the editor: caret mode, the cell drawn from the editor.
    driver.clickMouse(field, {5, 3});
    driver.pump();
    EXPECT_TRUE(field.caretMode());
    EXPECT_TRUE(field.editDirty());
    // Esc reloads the cell and leaves caret mode.
    driver.pressKey(field, platform::keyEscape);
    driver.pump();
    EXPECT_FALSE(field.caretMode());
    EXPECT_EQ(field.text(), "abc");
    // F2 then Left moves the caret, not the cell; a second F2 gives the arrows back.
    driver.pressKey(field, 0x71);
    driver.pressKey(field, platform::keyRight);
    driver.pump();
    EXPECT_EQ(pane.currentColumn(), 0);
    EXPECT_TRUE(field.caretMode());
    driver.pressKey(field, 0x71);
    driver.pressKey(field, platform::keyRight);
    driver.pump();
    EXPECT_EQ(pane.currentColumn(), 1);
    // Down onto the read-only cell.
    driver.pressKey(field, platform::keyDown);
    driver.pump();
    EXPECT_EQ(field.text(), "cell can not be edited");
    // A 5,000-character edit is committed whole.
    pane.selectBlock(2, 2, 2, 2);
    const std::string typed(5000, 'q'); // letters: a text cell, not a number
    for (char c : typed)
        driver.typeCharacter(field, c);
    driver.pressKey(field, platform::keyReturn);
    driver.pump();
    EXPECT_EQ(textAt(*sheet, 2, 2), typed);
}

// ---- Title and font -------------------------------------------------------------------------

TEST_F(TableSelection, TheEditingDialogsStartFromTheDraggedBlock)
{
    DenseTable *table = boxedTable(4, 4);
    TTableWindow &pane = open(table);
    TBaseWindow *window = pane.ownerWindow();
    driver.dragMouse(pane, cellPoint(pane, 1, 1), cellPoint(pane, 2, 2));
    driver.pump();
    // OK with the width typed over the offered one: the dragged columns B and C only.
    std::string offered;
    driver.scriptDialog("COLUMNWIDTH")
        .then([&offered](platform::Dialog &dialog) {
            for (const int id : {880, 881, 879})
                if (auto *control = dynamic_cast<platform::Control *>(dialog.control(id)))
                    offered += control->text() + "|";
        })
        .type(882, "25")
        .press(1);
    driver.chooseMenuCommand(*window, 1006);
    driver.pump();
    EXPECT_EQ(offered, "B|C|&Selected:|");
    EXPECT_EQ((std::vector<int>{table->columnWidth(0), table->columnWidth(1), table->columnWidth(2),
                                table->columnWidth(3)}),
              (std::vector<int>{100, 250, 250, 100}));
    // A block dragged in the rebuilt pane, B3 to D3: OK on the lines dialog's offer lines it.
    TTableWindow *rebuilt = paneOf(window);
    ASSERT_NE(rebuilt, nullptr);
    driver.dragMouse(*rebuilt, cellPoint(*rebuilt, 1, 2), cellPoint(*rebuilt, 3, 2));
    driver.pump();
    driver.scriptDialog("TABLELINE").press(1);
    driver.chooseMenuCommand(*window, 1011);
    driver.pump();
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ((table->cellFlags(col, 2) & cellDoubleRule) != 0, col >= 1) << col;
}

TEST_F(TableSelection, TitleAndFontRebuildThePane)
{
    auto *table = new DenseTable(2, 2, 100, false);
    TTableWindow &first = open(table);
    TBaseWindow *window = first.ownerWindow();
    EXPECT_EQ(first.titleBandHeight(), 0);
    driver.scriptDialog("TableTitle").type(340, "Prices").press(1);
    driver.chooseMenuCommand(*window, 482);
    driver.pump();
    EXPECT_EQ(table->title().toStdString(), "Prices");
    TTableWindow *titled = paneOf(window);
    ASSERT_NE(titled, nullptr);
    EXPECT_NE(titled, &first);
    EXPECT_GE(titled->titleBandHeight(), 19);
    // Cancel keeps the title.
    driver.chooseMenuCommand(*window, 482);
    driver.pump();
    EXPECT_EQ(table->title().toStdString(), "Prices");

    // A 12-point font chosen (120 tenths) is stored as (120 + 5) / 10 points; the
    // request gives the old size as a height at 96 pixels to the inch.
    const int oldPoints = std::abs(table->font().height == 0 ? 10 : table->font().height);
    platform::scriptedFontDialogs().queueChoice("Courier New", 124);
    driver.chooseMenuCommand(*window, 232);
    driver.pump();
    ASSERT_EQ(platform::scriptedFontDialogs().requests().size(), 1u);
    EXPECT_EQ(platform::scriptedFontDialogs().requests()[0].height, -(oldPoints * 96 / 72));
    EXPECT_EQ(platform::scriptedFontDialogs().requests()[0].minimumPoints, 2);
    EXPECT_EQ(platform::scriptedFontDialogs().requests()[0].maximumPoints, 72);
    EXPECT_EQ(std::abs(table->font().height), 12);
    EXPECT_EQ(table->font().faceName.toStdString(), "Courier New");
    TTableWindow *resized = paneOf(window);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->lineHeight(), measureFontMetrics(table->font()).lineHeight);
    // Cancel (nothing queued) changes nothing.
    driver.chooseMenuCommand(*window, 232);
    driver.pump();
    EXPECT_EQ(std::abs(table->font().height), 12);
    EXPECT_EQ(paneOf(window), resized);
}

} // namespace
} // namespace zolvin
