// table_window_test.cpp: the grid pane's layout, painting on the recording device, the in-cell
// editor's commit, discard and moves, and the window of a table object.
#include "shell/table_window.h"

#include "command/command_interpreter.h"
#include "core/objects/object_label.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/label_table.h"
#include "output/screen_font.h"
#include "output/spreadsheet.h"
#include "output/table_window_hook.h"
#include "platform/draw/device_context.h"
#include "platform/ui/backend.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "shell/base_window.h"
#include "shell/edit_field.h"
#include "shell/nob_window.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;

class TableWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        start();
        installTableWindows();
    }
    void TearDown() override
    {
        for (TBaseWindow *window : opened_)
            if (platform::findWindow(window->windowId()))
                window->shutDown();
        platform::deleteCondemnedWindows();
        installTableWindowHook(nullptr);
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }

    // Opens the table's own window (the window holds the table) and answers its grid pane.
    TTableWindow &open(Table *table)
    {
        auto *window = dynamic_cast<TBaseTableWindow *>(table->openWindow());
        EXPECT_NE(window, nullptr);
        opened_.push_back(window);
        auto *pane = dynamic_cast<TTableWindow *>(window->pane());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }

    // A plain table of text cells (no fixed row or column, no boxes, not a sheet).
    static DenseTable *plainTable(int columns, int rows, int width = 100)
    {
        return new DenseTable(columns, rows, width, false);
    }

    // The texts a paint of the pane's whole client area draws, with their origins.
    static std::vector<DrawCommand> paintTexts(TTableWindow &pane)
    {
        platform::RecordingDevice dc;
        pane.paintGrid(dc, pane.clientRect());
        std::vector<DrawCommand> texts;
        for (const DrawCommand &command : dc.commands())
            if (command.kind == DrawKind::text)
                texts.push_back(command);
        return texts;
    }
    static std::vector<std::string> textsOf(const std::vector<DrawCommand> &commands)
    {
        std::vector<std::string> texts;
        for (const DrawCommand &command : commands)
            texts.push_back(command.text);
        return texts;
    }

    std::vector<TBaseWindow *> opened_;
};

TEST_F(TableWindows, TitleBandMarginAndSheetModeFollowTheTable)
{
    // A plain table without title, not editable: no band, drawn one
    // character in from the left and the top, scrolling by pixels.
    TTableWindow &plain = open(plainTable(3, 4));
    EXPECT_EQ(plain.titleBandHeight(), 0);
    EXPECT_EQ(plain.margin(), plain.charWidth());
    EXPECT_GT(plain.margin(), 0);
    EXPECT_FALSE(plain.sheetMode());
    EXPECT_EQ(plain.paneRows(), 4);
    EXPECT_EQ(plain.paneColumns(), 3);
    EXPECT_EQ(plain.topHeader(), nullptr);
    EXPECT_EQ(plain.editor(), nullptr);

    // An editable one always has the band, at least 19 pixels, and an editor.
    DenseTable *editable = plainTable(3, 4);
    editable->setEditable(true);
    TTableWindow &edited = open(editable);
    EXPECT_GE(edited.titleBandHeight(), 19);
    EXPECT_EQ(edited.titleBandHeight(), std::max(19, edited.lineHeight() + 6));
    ASSERT_NE(edited.editor(), nullptr);

    // A sheet (a table object): margin 0, 20 more rows and columns, headers
    // of letters and numbers, a row-number column of 6 characters plus 1.
    auto *sheet = new DenseSheet(3, 4, 100, false);
    sheet->setText(0, 0, vstring("first"));
    TTableWindow &grid = open(sheet);
    EXPECT_TRUE(grid.sheetMode());
    EXPECT_EQ(grid.margin(), 0);
    EXPECT_EQ(grid.paneRows(), 24);
    EXPECT_EQ(grid.paneColumns(), 23);
    EXPECT_TRUE(grid.columnScrolling());
    ASSERT_NE(grid.topHeader(), nullptr);
    ASSERT_NE(grid.leftHeader(), nullptr);
    ASSERT_NE(grid.cornerHeader(), nullptr);
    const std::vector<int> rowNumbers = grid.leftHeader()->columnEdges();
    ASSERT_EQ(rowNumbers.size(), 2u);
    EXPECT_EQ(rowNumbers[1], 6 * grid.charWidth() + 1);
    EXPECT_EQ(grid.windowRect().left, 6 * grid.charWidth() + 1);
    const std::vector<std::string> letters = textsOf(paintTexts(*grid.topHeader()));
    ASSERT_GE(letters.size(), 3u);
    EXPECT_EQ(letters[letters.size() - 1], "A"); // cells are drawn right to left
    EXPECT_EQ(letters[letters.size() - 2], "B");
    EXPECT_EQ(letters[letters.size() - 3], "C");
    const std::vector<std::string> numbers = textsOf(paintTexts(*grid.leftHeader()));
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_EQ(numbers[0], "1");
    EXPECT_EQ(numbers[1], "2");
    EXPECT_EQ(textsOf(paintTexts(grid)).back(), "first");
}

TEST_F(TableWindows, WideTablesScrollByColumnsOnlyWhenNoColumnIsWide)
{
    struct Case {
        std::vector<int> widths; // tenths of a character
        bool byColumns;
    };
    const Case cases[] = {
        {{1000, 999}, false},                   // 1999 in all: pixels
        {{510, 490, 500, 500}, false},          // 2000 with a column of 510: pixels
        {{500, 500, 500, 500}, true},           // 2000, none over 500: columns
        {{100, 400, 500, 500, 500, 300}, true}, // 2300, none over 500
    };
    for (const Case &c : cases) {
        DenseTable *table = plainTable(static_cast<int>(c.widths.size()), 3);
        for (std::size_t col = 0; col < c.widths.size(); ++col)
            table->setColumnWidth(static_cast<int>(col), c.widths[col]);
        TTableWindow &pane = open(table);
        EXPECT_EQ(pane.columnScrolling(), c.byColumns) << table->totalWidth(-1);
        // Column edges follow the widths in tenths of the character width.
        EXPECT_EQ(pane.columnEdges()[1], c.widths[0] * pane.charWidth() / 10);
    }
}

TEST_F(TableWindows, ScrollingMovesTheHeadersWithTheGrid)
{
    // A table of 30 columns of 100 tenths with a fixed top row and left
    // column: 3000 tenths, so positions are columns. It starts one row down
    // and one column right, under its headers.
    DenseTable *table = plainTable(30, 60, 100);
    table->setFixedTopRow(true);
    table->setFixedLeftColumn(true);
    TTableWindow &pane = open(table);
    ASSERT_TRUE(pane.columnScrolling());
    ASSERT_NE(pane.topHeader(), nullptr);
    ASSERT_NE(pane.leftHeader(), nullptr);
    EXPECT_EQ(pane.scrollX(), pane.columnEdges()[1]);
    EXPECT_EQ(pane.scrollY(), pane.rowHeight());
    EXPECT_EQ(pane.topHeader()->scrollX(), pane.scrollX());
    EXPECT_EQ(pane.leftHeader()->scrollY(), pane.scrollY());

    // The grid moves by columns and rows; the headers follow, each along its own axis.
    pane.scroller()->scrollTo(4, 7);
    EXPECT_EQ(pane.scrollX(), pane.columnEdges()[4]);
    EXPECT_EQ(pane.scrollY(), 7 * pane.rowHeight());
    EXPECT_EQ(pane.topHeader()->scrollX(), pane.scrollX());
    EXPECT_EQ(pane.topHeader()->scrollY(), 0);
    EXPECT_EQ(pane.leftHeader()->scrollY(), pane.scrollY());
    EXPECT_EQ(pane.leftHeader()->scrollX(), 0);
    // A header moved makes the grid follow.
    pane.topHeader()->scroller()->scrollTo(2, 0);
    EXPECT_EQ(pane.scrollX(), pane.columnEdges()[2]);
    EXPECT_EQ(pane.scrollY(), 7 * pane.rowHeight());
    // Positions stop at the ranges.
    pane.scroller()->scrollTo(1000, 1000);
    EXPECT_EQ(pane.scroller()->xPosition(), pane.scroller()->xRange());
    EXPECT_EQ(pane.scroller()->yPosition(), pane.scroller()->yRange());
    EXPECT_LT(pane.scroller()->xRange(), 30);
    EXPECT_LT(pane.scroller()->yRange(), 60);

    // The wheel scrolls the grid three rows a notch, turned over the grid or
    // over a header, and leaves the columns where they are.
    pane.scroller()->scrollTo(2, 20);
    driver.turnWheel(pane, -platform::wheelDelta);
    driver.pump();
    EXPECT_EQ(pane.scroller()->yPosition(), 23);
    driver.turnWheel(*pane.leftHeader(), 2 * platform::wheelDelta);
    driver.turnWheel(*pane.topHeader(), platform::wheelDelta);
    driver.pump();
    EXPECT_EQ(pane.scroller()->yPosition(), 14);
    EXPECT_EQ(pane.scroller()->xPosition(), 2);
    EXPECT_EQ(pane.leftHeader()->scrollY(), pane.scrollY());
    // The horizontal wheel scrolls three columns a notch, over the grid or the column heads,
    // and leaves the rows; the bars' requests move the grid as their codes say.
    driver.turnWheel(pane, -platform::wheelDelta, {}, true);
    driver.pump();
    EXPECT_EQ(pane.scroller()->xPosition(), 5);
    driver.turnWheel(*pane.topHeader(), platform::wheelDelta / 3, {}, true);
    driver.pump();
    EXPECT_EQ(pane.scroller()->xPosition(), 4);
    EXPECT_EQ(pane.scroller()->yPosition(), 14);
    EXPECT_EQ(pane.topHeader()->scrollX(), pane.scrollX());
    driver.scrollBar(pane, platform::ScrollBarKind::vertical, platform::scrollThumbTrack, 9);
    driver.scrollBar(pane, platform::ScrollBarKind::horizontal, platform::scrollLineUp);
    driver.pump();
    EXPECT_EQ(pane.scroller()->yPosition(), 9);
    EXPECT_EQ(pane.scroller()->xPosition(), 3);
    EXPECT_EQ(pane.scrollBar(platform::ScrollBarKind::vertical).position, 9);
}

TEST_F(TableWindows, EditModeRebuildsThePaneOnTheSameTable)
{
    DenseTable *table = plainTable(3, 3);
    ASSERT_TRUE(table->setText(1, 1, vstring("kept")));
    table->setTitle(vstring("A title"));
    TTableWindow &first = open(table);
    TBaseWindow *window = first.ownerWindow();
    EXPECT_EQ(first.editor(), nullptr);
    first.toggleEdit();
    platform::deleteCondemnedWindows(); // the replaced pane goes; the table stays
    auto *second = dynamic_cast<TTableWindow *>(window->pane());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, &first);
    EXPECT_EQ(second->table(), table);
    EXPECT_TRUE(table->editable());
    ASSERT_NE(second->editor(), nullptr);
    EXPECT_EQ(textsOf(paintTexts(*second)).size(), 1u);
    // The title shows beside the editor while the pane is wide enough for
    // the title and 200 pixels of editor, and is hidden when it is not.
    window->moveWindow(0, 0, 700, 300);
    EXPECT_GT(second->titleWidth(), 0);
    EXPECT_GE(second->windowRect().right - second->titleWidth(), 200);
    // A title longer than the band's least width (a label view's) is drawn in bold whole inside
    // the band: its frame is sized by the bold text as the window draws it.
    for (const char *title : {"A title", "Series Description", "Coefficient Covariance Matrix"}) {
        table->setTitle(vstring(title));
        platform::RecordingDevice dc;
        second->paintTitleBand(dc);
        const auto drawn =
            std::find_if(dc.commands().begin(), dc.commands().end(),
                         [](const DrawCommand &c) { return c.kind == DrawKind::text; });
        ASSERT_NE(drawn, dc.commands().end()) << title;
        EXPECT_EQ(drawn->text, title);
        const int right = second->windowRect().right;
        EXPECT_GE(drawn->points[0].x, right - second->titleWidth()) << title;
        EXPECT_LE(drawn->points[0].x + platform::measureTextWidth(title, drawn->font), right)
            << title;
    }
    table->setTitle(vstring("A title"));
    window->moveWindow(0, 0, 230, 300);
    EXPECT_EQ(second->titleWidth(), 0);
    second->toggleEdit();
    platform::deleteCondemnedWindows();
    auto *third = dynamic_cast<TTableWindow *>(window->pane());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->editor(), nullptr);
    EXPECT_FALSE(table->editable());
    EXPECT_EQ(third->titleWidth(), third->windowRect().right); // not editable: the whole band
}

TEST_F(TableWindows, ATableObjectsWindowIsSizedByTheTable)
{
    // The table font's average width as drawn.
    const int c = screenFontHook().characterWidth(programFonts().table);
    ASSERT_GT(c, 0);
    // Narrow and wide tables: between 40 and 80 character widths.
    EXPECT_EQ(TBaseTableWindow::initialWidth(*std::unique_ptr<Table>(plainTable(1, 2, 50))),
              40 * c);
    EXPECT_EQ(TBaseTableWindow::initialWidth(*std::unique_ptr<Table>(plainTable(20, 2, 200))),
              80 * c);
    std::unique_ptr<Table> middle(plainTable(5, 2, 100)); // 50 characters + 6 + frames
    const int middleWidth = TBaseTableWindow::initialWidth(*middle);
    EXPECT_GT(middleWidth, 56 * c);
    EXPECT_LT(middleWidth, 62 * c);

    // Tables of 1 to 3 rows get the height of 4; more rows are higher.
    std::unique_ptr<Table> two(plainTable(2, 2));
    std::unique_ptr<Table> three(plainTable(2, 3));
    std::unique_ptr<Table> nine(plainTable(2, 9));
    EXPECT_EQ(TBaseTableWindow::heightLimit(*two, 0), TBaseTableWindow::heightLimit(*three, 0));
    const int perRow = measureFontMetrics(programFonts().table).lineHeight + 2;
    EXPECT_EQ(TBaseTableWindow::heightLimit(*nine, 0) - TBaseTableWindow::heightLimit(*two, 0),
              6 * perRow);

    // The window opened for a 2-row table is lowered to that height.
    DenseTable *table = plainTable(2, 2);
    TTableWindow &pane = open(table);
    const TBaseWindow *window = pane.ownerWindow();
    EXPECT_EQ(window->windowRect().height(),
              TBaseTableWindow::heightLimit(*table, window->buttonBarHeight()));
    EXPECT_EQ(window->windowRect().width(), 40 * c);
}

TEST_F(TableWindows, TextOverflowsIntoEmptyNeighboursAndIsCutWithDots)
{
    DenseTable *table = plainTable(3, 3, 50);
    table->setColumnWidth(1, 300);
    table->setColumnWidth(2, 300);
    const std::string longText = "a text much longer than one column";
    ASSERT_TRUE(table->setText(0, 0, vstring(longText))); // neighbours empty: whole
    ASSERT_TRUE(table->setText(0, 1, vstring(longText))); // neighbour filled: cut
    ASSERT_TRUE(table->setText(1, 1, vstring("B")));
    ASSERT_TRUE(table->setText(0, 2, vstring("'12"))); // apostrophe: 12
    ASSERT_TRUE(table->setText(1, 2, vstring("'")));   // a lone apostrophe: nothing
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            table->setCellFlags(col, row, 0); // left-justified
    TTableWindow &pane = open(table);
    // Wide enough for the whole text over three columns.
    pane.ownerWindow()->moveWindow(0, 0, 900, 400);
    const std::vector<std::string> texts = textsOf(paintTexts(pane));
    EXPECT_NE(std::find(texts.begin(), texts.end(), longText), texts.end());
    const auto cut = std::find_if(texts.begin(), texts.end(), [&](const std::string &t) {
        return t != longText && t.rfind("a t", 0) == 0;
    });
    ASSERT_NE(cut, texts.end()) << ::testing::PrintToString(texts);
    EXPECT_LT(cut->size(), longText.size());
    EXPECT_EQ(cut->substr(cut->size() - 3), "...");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "12"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "'12"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "'"), texts.end());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string()), 0);
}

TEST_F(TableWindows, TheFixedTopRowNeverOverflows)
{
    DenseTable *table = plainTable(3, 3, 50);
    table->setColumnWidth(1, 400);
    table->setColumnWidth(2, 400);
    table->setFixedTopRow(true);
    const std::string heading = "a heading far wider than its column";
    ASSERT_TRUE(table->setText(0, 0, vstring(heading)));
    ASSERT_TRUE(table->setText(0, 1, vstring(heading)));
    TTableWindow &pane = open(table);
    pane.ownerWindow()->moveWindow(0, 0, 900, 400);
    ASSERT_NE(pane.topHeader(), nullptr);
    // The body row runs into its empty neighbours; the top row, in the grid
    // and in its header, is cut to its own column.
    const std::vector<std::string> body = textsOf(paintTexts(pane));
    EXPECT_NE(std::find(body.begin(), body.end(), heading), body.end());
    const std::vector<std::string> top = textsOf(paintTexts(*pane.topHeader()));
    ASSERT_FALSE(top.empty());
    for (const std::string &text : top)
        EXPECT_NE(text, heading);
}

// Whether a drawing command puts pixels inside the area (right and bottom excluded).
bool paintsInto(const DrawCommand &command, const platform::Rect &area)
{
    const auto meets = [&](int left, int top, int right, int bottom) {
        return left < area.right && right > area.left && top < area.bottom && bottom > area.top;
    };
    const platform::Rect &r = command.rect;
    switch (command.kind) {
    case DrawKind::fillRect:
        return meets(r.left, r.top, r.right, r.bottom);
    case DrawKind::rectangle:
    case DrawKind::frameRect:
        if (command.kind == DrawKind::rectangle &&
            command.brush.style != platform::BrushStyle::hollow &&
            meets(r.left, r.top, r.right, r.bottom))
            return true;
        return meets(r.left, r.top, r.right, r.top + 1) ||
               meets(r.left, r.bottom - 1, r.right, r.bottom) ||
               meets(r.left, r.top, r.left + 1, r.bottom) ||
               meets(r.right - 1, r.top, r.right, r.bottom);
    case DrawKind::line: {
        // From the first point toward the second, which is left out.
        const platform::Point a = command.points[0];
        const platform::Point b = command.points[1];
        const auto span = [](int from, int to) {
            return from < to   ? std::pair{from, to}
                   : from > to ? std::pair{to + 1, from + 1}
                               : std::pair{from, from + 1};
        };
        const auto [left, right] = span(a.x, b.x);
        const auto [top, bottom] = span(a.y, b.y);
        return meets(left, top, right, bottom);
    }
    default:
        return false;
    }
}

TEST_F(TableWindows, NothingDrawnLaterCoversAHeadingsText)
{
    // Headings whose glyphs reach below the baseline: the tail of the Q, the y.
    DenseTable *table = plainTable(3, 3, 100);
    table->setFixedTopRow(true);
    const std::vector<std::string> headings = {"Q1", "Qy", "Year"};
    for (int col = 0; col < 3; ++col)
        ASSERT_TRUE(table->setText(col, 0, vstring(headings[static_cast<std::size_t>(col)])));
    TTableWindow &pane = open(table);
    pane.ownerWindow()->moveWindow(0, 0, 600, 300);
    TTableWindow *header = pane.topHeader();
    ASSERT_NE(header, nullptr);

    platform::RecordingDevice dc;
    header->paintGrid(dc, header->clientRect());
    const std::vector<DrawCommand> &commands = dc.commands();
    int found = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const DrawCommand &text = commands[i];
        if (text.kind != DrawKind::text)
            continue;
        ++found;
        EXPECT_GE(text.font.weight, 700) << text.text; // the header's bold face
        // The text's box in the selected face, down to the bottom of its row.
        platform::RecordingDevice measure;
        measure.selectFont(text.font);
        const platform::Size extent = measure.textExtent(text.text);
        const platform::Point at = text.points[0];
        const platform::Rect area{at.x, at.y, at.x + extent.width,
                                  std::min(at.y + extent.height, header->rowHeight())};
        ASSERT_LT(area.top, area.bottom);
        for (std::size_t j = i + 1; j < commands.size(); ++j)
            EXPECT_FALSE(paintsInto(commands[j], area))
                << "\"" << text.text << "\" is covered by command " << j << " of kind "
                << static_cast<int>(commands[j].kind);
    }
    EXPECT_EQ(found, 3);
}

TEST_F(TableWindows, ASelectedCellKeepsItsGridOutlineButNotOnADoubleRuleRow)
{
    DenseTable *table = plainTable(3, 3, 100);
    table->setShowGrid(true);
    table->setCellBoxes(true);
    ASSERT_TRUE(table->setText(1, 0, vstring("on")));
    ASSERT_TRUE(table->setText(1, 1, vstring("rule")));
    table->setRowFlags(1, rowDoubleRule);
    TTableWindow &pane = open(table);
    ASSERT_TRUE(pane.gridLines());
    pane.setSelectionShown(true);
    const platform::Colour highlight = platform::systemColour(platform::SystemColour::highlight);
    // After the highlight fill, the outline in the grid pen comes back.
    const auto outlinedAfterHighlight = [&](int col, int row) {
        pane.setCurrentCell(col, row);
        platform::RecordingDevice dc;
        pane.paintGrid(dc, pane.clientRect());
        const std::vector<DrawCommand> &drawn = dc.commands();
        const auto fill = std::find_if(drawn.begin(), drawn.end(), [&](const DrawCommand &c) {
            return c.kind == DrawKind::fillRect && c.brush.colour == highlight;
        });
        EXPECT_NE(fill, drawn.end());
        return std::any_of(fill, drawn.end(), [&](const DrawCommand &c) {
            return c.kind == DrawKind::rectangle && c.pen.colour == platform::rgb(128, 128, 128);
        });
    };
    EXPECT_TRUE(outlinedAfterHighlight(1, 0));
    EXPECT_FALSE(outlinedAfterHighlight(1, 1));
}

TEST_F(TableWindows, ASpanningRowIsCentredAcrossTheTable)
{
    DenseTable *table = plainTable(4, 2, 100);
    ASSERT_TRUE(table->setText(1, 0, vstring("Centre")));
    table->setRowFlags(0, rowSpanning);
    ASSERT_TRUE(table->setText(1, 1, vstring("Left")));
    table->setCellFlags(1, 1, 0);
    TTableWindow &pane = open(table);
    pane.ownerWindow()->moveWindow(0, 0, 900, 400);
    const std::vector<DrawCommand> texts = paintTexts(pane);
    const auto find = [&](const std::string &text) {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const DrawCommand &c) { return c.text == text; });
    };
    ASSERT_NE(find("Centre"), texts.end());
    ASSERT_NE(find("Left"), texts.end());
    // The span runs from column 1 (its text is there) to the table's right
    // edge: its text's middle lies in the middle of columns 1 to 3.
    platform::RecordingDevice measure;
    measure.selectFont(find("Centre")->font);
    const int width = measure.textExtent("Centre").width;
    const std::vector<int> &e = pane.columnEdges();
    const int middle = find("Centre")->points[0].x + width / 2;
    const int spanMiddle = (e[1] + e[4]) / 2 - pane.scrollX();
    EXPECT_NEAR(middle, spanMiddle, 3);
    // A left-justified cell starts at its column's left edge.
    EXPECT_EQ(find("Left")->points[0].x, e[1] + pane.margin() - pane.scrollX() - 1);
}

TEST_F(TableWindows, AResidualPlotCellDrawsItsDotAndLinesToTheNeighbours)
{
    // A bar cell with its dot at mark 100, the point above at 50, below at 200.
    graphCell bars;
    bars.setMark(0, 100);
    bars.setMark(8, 50);
    bars.setMark(9, 200);
    bars.setMark(3, 126);
    platform::RecordingDevice dc;
    // Draw the cell alone, through a one-cell table that answers it.
    class BarTable final : public Table {
    public:
        explicit BarTable(const graphCell &bars) : Table(1, 3, 253), bars_(bars)
        {
            setAllRowsVisible(true);
        }
        cell *getCell(int col, int row) override { return col == 0 && row == 1 ? &bars_ : nullptr; }

    private:
        graphCell bars_;
    };
    auto *barTable = new BarTable(bars);
    TTableWindow &barPane = open(barTable);
    ASSERT_TRUE(barPane.sheetMode());
    barPane.paintGrid(dc, barPane.clientRect());
    std::vector<DrawCommand> lines;
    const DrawCommand *dot = nullptr;
    for (const DrawCommand &command : dc.commands()) {
        if (command.kind == DrawKind::line)
            lines.push_back(command);
        if (command.kind == DrawKind::ellipse)
            dot = &command;
    }
    ASSERT_NE(dot, nullptr);
    const int space = barPane.columnEdges()[1]; // the column's width: 253 tenths
    const int rowHeight = barPane.rowHeight();
    const int top = rowHeight - barPane.scrollY(); // display row 1
    const int left = -1;                           // column 0 in the grid pane
    const auto x = [&](int mark) { return left + mark * space / 253; };
    const int cy = top + rowHeight / 2;
    EXPECT_EQ((dot->rect.left + dot->rect.right) / 2, x(100));
    EXPECT_EQ((dot->rect.top + dot->rect.bottom) / 2, cy);
    const auto hasLine = [&](platform::Point from, platform::Point to) {
        return std::any_of(lines.begin(), lines.end(), [&](const DrawCommand &c) {
            return c.points.size() == 2 && c.points[0] == from && c.points[1] == to;
        });
    };
    EXPECT_TRUE(hasLine({x(50), cy - rowHeight}, {x(100), cy}));    // mark 8: one row up
    EXPECT_TRUE(hasLine({x(100), cy}, {x(200), cy + rowHeight}));   // mark 9: one row down
    EXPECT_TRUE(hasLine({x(126), top}, {x(126), top + rowHeight})); // mark 3: the whole row
}

TEST_F(TableWindows, AnUnnamedFrozenTableShownAsItselfOpensATableWindowThatHoldsIt)
{
    installObjectWindows();
    auto *frozen = new DenseSheet(2, 2, 100, false);
    ASSERT_TRUE(frozen->setText(0, 0, vstring("Mean")));
    const std::size_t printed = platform::textWindows().size();
    auto *window = dynamic_cast<TBaseTableWindow *>(frozen->show(nullptr, 0));
    ASSERT_NE(window, nullptr);
    opened_.push_back(window);
    EXPECT_EQ(frozen->window(), window);
    EXPECT_EQ(window->getObject(), frozen);
    auto *pane = dynamic_cast<TTableWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->table(), frozen);
    // The text form is printed once, as every shown view is.
    ASSERT_EQ(platform::textWindows().size(), printed + 1);
    EXPECT_NE(platform::textWindows().back()->text.find("Mean"), std::string::npos);
    // Shown again: the same window, nothing printed again.
    EXPECT_EQ(frozen->show(nullptr, 0), window);
    EXPECT_EQ(platform::textWindows().size(), printed + 1);
    installWindowHook(nullptr);
}

// ---- Editing --------------------------------------------------------------------------------

class TableEditing : public TableWindows {
protected:
    // An editable sheet of 2 x 2 numbers 1 2 / 3 4 in its own window.
    TTableWindow &openNumbers()
    {
        sheet_ = new DenseSheet(2, 2, 100, false);
        sheet_->setEditable(true);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                EXPECT_TRUE(
                    sheet_->setCString(col, row, std::to_string(1 + col + 2 * row).c_str()));
        TTableWindow &pane = open(sheet_);
        EXPECT_NE(pane.editor(), nullptr);
        pane.setCurrentCell(0, 0);
        pane.editor()->loadCell(0, 0);
        return pane;
    }
    std::string cellText(int col, int row)
    {
        std::optional<vstring> text = sheet_->cellText(col, row, true);
        return text ? text->toStdString() : std::string();
    }
    void type(TEditField &field, const std::string &text)
    {
        for (char c : text)
            driver.typeCharacter(field, c);
        driver.pump();
    }
    void press(TEditField &field, int key)
    {
        driver.pressKey(field, key);
        driver.pump();
    }

    DenseSheet *sheet_ = nullptr;
};

TEST_F(TableEditing, EscRestoresTheCellAndUpStoresIt)
{
    TTableWindow &pane = openNumbers();
    TEditField &field = *pane.editor();
    EXPECT_EQ(field.text(), "1");
    EXPECT_EQ(field.selection().start, 0); // selected whole: typing replaces it
    EXPECT_EQ(field.selection().end, 1);

    // Esc throws the typed text away: the cell and the editor show 1 again.
    pane.setCurrentCell(0, 1);
    field.loadCell(0, 1);
    type(field, "77");
    EXPECT_TRUE(field.editDirty());
    EXPECT_EQ(field.text(), "77");
    press(field, platform::keyEscape);
    EXPECT_FALSE(field.editDirty());
    EXPECT_EQ(cellText(0, 1), "3");
    EXPECT_EQ(field.text(), "3");
    EXPECT_EQ(pane.currentRow(), 1);

    // Up stores the typed text in the cell it was typed in, then moves up.
    type(field, "42");
    press(field, platform::keyUp);
    EXPECT_EQ(cellText(0, 1), "42");
    EXPECT_EQ(pane.currentRow(), 0);
    EXPECT_EQ(field.text(), "1");
    // Up at row 0 and Left at column 0 stay where they are.
    press(field, platform::keyUp);
    press(field, platform::keyLeft);
    EXPECT_EQ(pane.currentRow(), 0);
    EXPECT_EQ(pane.currentColumn(), 0);
}

TEST_F(TableEditing, RightOrEnterInTheLastColumnWrapsToTheNextRow)
{
    TTableWindow &pane = openNumbers();
    TEditField &field = *pane.editor();
    // A sheet has 20 empty columns beyond its own; the last covered one wraps
    // to the next row's first data column (1: the sheet has a left header).
    for (int key : {platform::keyRight, platform::keyReturn}) {
        SCOPED_TRACE(key);
        const int last = pane.paneColumns() - 1;
        pane.setCurrentCell(last, 0);
        field.loadCell(last, 0);
        press(field, key);
        EXPECT_EQ(pane.currentRow(), 1);
        EXPECT_EQ(pane.currentColumn(), 1);
        EXPECT_EQ(pane.selFirstColumn(), 1);
        EXPECT_EQ(pane.selLastRow(), 1);
    }
    // Enter stores and moves right inside the row.
    pane.setCurrentCell(0, 1);
    field.loadCell(0, 1);
    type(field, "9");
    press(field, platform::keyReturn);
    EXPECT_EQ(cellText(0, 1), "9");
    EXPECT_EQ(pane.currentColumn(), 1);
    EXPECT_EQ(field.text(), "4");
}

TEST_F(TableEditing, ASheetKeepsItsCurrentCellAndScrollBetweenPanes)
{
    TTableWindow &pane = openNumbers();
    TBaseWindow *window = pane.ownerWindow();
    pane.setCurrentCell(1, 1);
    pane.scroller()->scrollTo(2, 3);
    pane.rebuildPane();
    platform::deleteCondemnedWindows();
    auto *fresh = dynamic_cast<TTableWindow *>(window->pane());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->currentColumn(), 1);
    EXPECT_EQ(fresh->currentRow(), 1);
    EXPECT_EQ(fresh->selLastColumn(), 1);
    EXPECT_EQ(fresh->scroller()->xPosition(), 2);
    EXPECT_EQ(fresh->scroller()->yPosition(), 3);
    EXPECT_EQ(fresh->editor()->text(), "4");
}

TEST_F(TableEditing, TheEditedCellIsDrawnFromTheEditorInBlue)
{
    TTableWindow &pane = openNumbers();
    TEditField &field = *pane.editor();
    type(field, "5");
    bool blue = false;
    for (const DrawCommand &command : paintTexts(pane))
        if (command.text == "5" && command.textColour == platform::rgb(0, 0, 255))
            blue = true;
    EXPECT_TRUE(blue);
    EXPECT_EQ(cellText(0, 0), "1"); // not stored before a move
}

// ---- A series sheet in its object's window ---------------------------------------------------

class SeriesSheetPane : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        setErrorBoxEnabled(false);
        ASSERT_TRUE(executeCommandText(vstring("CREATE Q 1990Q1 1991Q4")));
        ASSERT_TRUE(executeCommandText(vstring("SERIES X")));
        x = dynamic_cast<series *>(currentWorkfile()->findObject(vstring("X"), typeSeries, false));
        ASSERT_NE(x, nullptr);
        int obs = 0;
        for (double value : {100.0, 110.0, 121.0, 133.1})
            x->storage()[obs++] = value;
        x->setOptionByte(0, sheetEditable | sheetLabelsHidden);
    }
    void TearDown() override
    {
        setErrorBoxEnabled(true);
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    TTableWindow *pane() const
    {
        auto *window = dynamic_cast<TBaseWindow *>(x->window());
        return window ? dynamic_cast<TTableWindow *>(window->pane()) : nullptr;
    }
    double level(int obs) const { return x->storage()[obs]; }

    series *x = nullptr;
};

TEST_F(SeriesSheetPane, DisplayUnitsRebuildThePaneAndEditsAreStoredAsLevels)
{
    auto *sheet = new SeriesSpreadSheet(*x, currentWorkfile());
    ASSERT_NE(x->show(sheet, 0), nullptr);
    TTableWindow *grid = pane();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->editor(), nullptr);
    // The first data cell is current: column 1, display row 1 (row 0 heads the sheet).
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->editor()->text(), "100");

    // "1 Period % Change": OK gives a fresh pane over the same sheet.
    driver.scriptDialog("SERIESTRANSFORM").choose(1602, 3).press(1);
    driver.chooseMenuCommand(*grid, 292); // the pane's "&Units..."
    driver.pump();
    platform::deleteCondemnedWindows();
    TTableWindow *fresh = pane();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->table(), sheet);
    EXPECT_EQ(sheet->displayTransform(), 3);
    TEditField &field = *fresh->editor();
    fresh->setCurrentCell(1, 2);
    field.loadCell(1, 2);
    EXPECT_DOUBLE_EQ(std::stod(field.text()), 10); // 110 over 100

    // 20 typed there stores 100 x 1.2 and keeps the later changes of 10%.
    for (char c : std::string("20"))
        driver.typeCharacter(field, c);
    driver.pressKey(field, platform::keyDown);
    driver.pump();
    EXPECT_DOUBLE_EQ(level(0), 100);
    EXPECT_NEAR(level(1), 120, 1e-9);
    EXPECT_NEAR(level(2), 132, 1e-9);
    EXPECT_NEAR(level(3), 145.2, 1e-9);
    EXPECT_EQ(fresh->currentRow(), 3);
    EXPECT_DOUBLE_EQ(std::stod(field.text()), 10);

    // Cancel keeps the units and the pane.
    driver.scriptDialog("SERIESTRANSFORM").choose(1602, 1).press(2);
    fresh->chooseUnits();
    EXPECT_EQ(pane(), fresh);
    EXPECT_EQ(sheet->displayTransform(), 3);
}

TEST_F(SeriesSheetPane, TypingIntoTheLabelViewChangesTheObjectAndItsWindow)
{
    ASSERT_NE(x->show(makeLabelTable(*x), 0), nullptr);
    TTableWindow *grid = pane();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->table(), nullptr);
    EXPECT_EQ(grid->table()->kindCode(), labelViewKind);
    ASSERT_NE(grid->editor(), nullptr);
    currentWorkfile()->setModified(false);
    // Types into the display row showing the table row, then moves down to store it.
    const auto typeInto = [&](int tableRow, const std::string &text) {
        TTableWindow *shown = pane();
        ASSERT_NE(shown, nullptr);
        int displayRow = 0;
        while (shown->tableRowOf(displayRow) != tableRow && displayRow < 40)
            ++displayRow;
        ASSERT_EQ(shown->tableRowOf(displayRow), tableRow);
        shown->setCurrentCell(1, displayRow);
        TEditField &field = *shown->editor();
        field.loadCell(1, displayRow);
        field.setText("");
        for (char c : text)
            driver.typeCharacter(field, c);
        driver.pressKey(field, platform::keyDown);
        driver.pump();
        bringWindowsUpToDate();
        driver.pump();
    };
    typeInto(4, "Household spending");
    EXPECT_EQ(x->labelField(labelDescription).toStdString(), "Household spending");
    EXPECT_TRUE(currentWorkfile()->isModified());
    typeInto(1, "spend");
    EXPECT_EQ(std::string(x->name()), "SPEND");
    // The window follows: its caption names the new name, its view shows the edit.
    auto *window = dynamic_cast<TBaseWindow *>(x->window());
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->caption().find("SPEND"), std::string::npos) << window->caption();
    TTableWindow *shown = pane();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->table()->cellText(1, 4, false).value_or(vstring()).toStdString(),
              "Household spending");
    EXPECT_EQ(shown->table()->cellText(1, 1, false).value_or(vstring()).toStdString(), "SPEND");
    // Brought up to date once, the window does not refresh again and again.
    bringWindowsUpToDate();
    EXPECT_FALSE(window->needsUpdate());
}

} // namespace
} // namespace zolvin
