// list_sub_test.cpp: the list pane over a workfile window: drag selection with auto-scroll by
// the test clock, item rectangles in both modes, whole-pane invalidation of large selections,
// Label +/-, the label text's segments and the fitting of long names.
#include "shell/list_sub.h"

#include "command/command_interpreter.h"
#include "core/settings/zolvin_ini.h"
#include "output/text_printing.h"
#include "platform/clock/clock.h"
#include "platform/draw/device_context.h"
#include "platform/ui/message.h"
#include "platform/ui/message_queue.h"
#include "shell/shell_state.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/wf_window.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::Message;
using platform::MessageKind;
using platform::Point;
using platform::Rect;

class ListPaneTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        openWorkfiles().removeAll();
        zolvinIni().workfileLowerCase = false;
    }
    void TearDown() override
    {
        openWorkfiles().removeAll();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static void run(const std::string &text)
    {
        EXPECT_TRUE(executeCommandText(vstring(text.c_str()))) << text;
    }
    // A workfile with the series S1 .. Sn after C and RESID; its list pane.
    static TListSub &paneWithSeries(int n)
    {
        run("create u 10");
        for (int k = 1; k <= n; ++k)
            run("series s" + std::to_string(k));
        TWFWindow *window = workfileWindowOf(*currentWorkfile());
        EXPECT_NE(window, nullptr);
        TListSub *pane = window->listPane();
        EXPECT_NE(pane, nullptr);
        pane->updateLayout();
        return *pane;
    }
    static void send(TListSub &pane, MessageKind kind, Point point, int modifiers = 0)
    {
        Message message(kind, pane.windowId());
        message.point = point;
        message.modifiers = modifiers;
        (void)pane.sendMessage(message);
    }
    static std::string selectedNames(TListSub &pane)
    {
        return pane.selectionList().namesText(false, true).toStdString();
    }
    static int quarter() { return shellState().guiCharHeight / 4; }
    // The y of a row of items.
    static int rowY(const TListSub &pane, int row)
    {
        return pane.firstRowTop + 1 + row * pane.rowHeight;
    }
};

TEST_F(ListPaneTest, WorkfileWindowShowsItsObjectsInAListPane)
{
    TListSub &pane = paneWithSeries(3);
    EXPECT_EQ(pane.paneKind(), listPane);
    EXPECT_FALSE(pane.labelMode);
    EXPECT_EQ(pane.itemCount(), 5); // C, RESID, S1, S2, S3
    EXPECT_EQ(pane.columnWidth, 18 * 7 + 23);
    EXPECT_EQ(pane.firstRowTop, quarter() + 2 * 15 + 3);
    // Painted: each name at the icon's gap after its column start, the
    // selected one on the highlight.
    TWFWindow &window = *workfileWindowOf(*currentWorkfile());
    window.leftClick(10, rowY(pane, 2), false, false);
    EXPECT_EQ(selectedNames(pane), "S1 ");
    platform::RecordingDevice device;
    pane.paintList(device, pane.clientRect());
    std::vector<std::pair<std::string, Point>> texts;
    int fills = 0;
    for (const platform::DrawCommand &command : device.commands()) {
        if (command.kind == platform::DrawKind::text)
            texts.emplace_back(command.text, command.points.at(0));
        if (command.kind == platform::DrawKind::fillRect && command.rect.left == 3 - 2)
            ++fills; // the highlight, from 2 pixels before the icon
    }
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], (std::pair<std::string, Point>{"C", {3 + 19, pane.firstRowTop}}));
    EXPECT_EQ(texts[2], (std::pair<std::string, Point>{"S1", {3 + 19, pane.firstRowTop + 2 * 15}}));
    EXPECT_EQ(fills, 1);
}

TEST_F(ListPaneTest, EachRowStartsWithTheIconOfItsObjectsType)
{
    run("create u 10");
    for (const char *line : {"equation e1", "group g", "series s1", "text tx"})
        run(line);
    TListSub &pane = *workfileWindowOf(*currentWorkfile())->listPane();
    pane.updateLayout();
    platform::RecordingDevice device;
    pane.paintList(device, pane.clientRect());
    const int offset = listDragState().iconOffset;
    // The picture of the icon of a row as the letters of the resource file's palette.
    const auto icon = [&](int row) {
        std::vector<std::string> grid(12, std::string(15, '.'));
        const int top = pane.firstRowTop + row * pane.rowHeight + offset;
        const std::vector<std::pair<platform::Colour, char>> palette{
            {platform::rgb(0, 0, 0), 'k'},   {platform::rgb(255, 255, 255), 'w'},
            {platform::rgb(0, 0, 128), 'b'}, {platform::rgb(192, 0, 0), 'r'},
            {platform::rgb(0, 0, 255), 'B'}, {platform::rgb(128, 128, 128), 'G'}};
        for (const platform::DrawCommand &fill : device.commands()) {
            if (fill.kind != platform::DrawKind::fillRect || fill.rect.top < top ||
                fill.rect.bottom > top + 12 || fill.rect.left < 3 || fill.rect.right > 3 + 15)
                continue;
            char letter = '?';
            for (const auto &[colour, name] : palette)
                if (fill.brush.colour == colour)
                    letter = name;
            for (int y = fill.rect.top; y < fill.rect.bottom; ++y)
                for (int x = fill.rect.left; x < fill.rect.right; ++x)
                    grid[static_cast<std::size_t>(y - top)][static_cast<std::size_t>(x - 3)] =
                        letter;
        }
        return grid;
    };
    // C, E1, G, RESID, S1, TX: coefficients, equation, group, two series, text.
    ASSERT_EQ(pane.itemCount(), 6);
    const std::vector<std::string> c = icon(0);
    EXPECT_EQ(c[0], "bbbbbbbbbbbbbbb");
    EXPECT_EQ(c[2], "bwwwwwrrrwwwwwb"); // the letter C in red
    EXPECT_EQ(icon(1)[4], "bwwwwkkkkkwwwwb"); // the = of an equation
    EXPECT_EQ(icon(2)[3], "brrrrbrrrrbrrrb");
    const std::vector<std::string> series = icon(3);
    EXPECT_EQ(series[1], "k..............");
    EXPECT_EQ(series[10], "kkkkkkkkkkkkkkk");
    EXPECT_EQ(icon(4), series);
    EXPECT_EQ(icon(5)[0], "kkkkkkkkkkk....");
}

TEST_F(ListPaneTest, DragLeftOfThePaneScrollsAColumnPerIntervalSelectingTheUncoveredItems)
{
    platform::TestClock clock(0);
    const platform::ScopedClock installed(clock);
    TListSub &pane = paneWithSeries(90);
    const int rows = pane.rowsPerColumn;
    const int count = pane.itemCount();
    ASSERT_GE(count, 6 * rows) << "the pane must be scrollable by two columns";
    pane.scroller().scrollTo(2, 0);
    ASSERT_EQ(pane.scroller().xPosition(), 2);
    ASSERT_EQ(pane.firstVisible, 2 * rows);
    // A press on the first visible item starts the drag; the mouse leaves left.
    send(pane, MessageKind::leftDown, {10, rowY(pane, 0)});
    EXPECT_EQ(pane.selectionList().count(), 1);
    EXPECT_EQ(pane.dragTimer, TListSub::dragTimerId);
    EXPECT_EQ(platform::Window::captureWindow(), &pane);
    send(pane, MessageKind::mouseMove, {-20, rowY(pane, 0)});
    driver.pump();
    EXPECT_EQ(pane.scroller().xPosition(), 2);
    struct Step {
        int milliseconds;
        long column;  // the scroll position after the step
        int selected; // items selected: from the anchor back to the column's first
    };
    const Step steps[] = {
        {59, 2, 1},
        {1, 1, rows + 1},
        {60, 0, 2 * rows + 1},
        {60, 0, 2 * rows + 1}, // at the first column nothing more is uncovered
    };
    for (const Step &step : steps) {
        clock.advance(static_cast<std::int64_t>(step.milliseconds) * 1'000'000);
        driver.pump();
        EXPECT_EQ(pane.scroller().xPosition(), step.column) << step.milliseconds;
        EXPECT_EQ(pane.selectionList().count(), step.selected) << step.milliseconds;
    }
    // Every item from the first to the anchor is selected.
    for (int k = 0; k <= 2 * rows; ++k)
        EXPECT_TRUE(pane.isObjectSelected(*pane.objectAt(k))) << k;
    EXPECT_FALSE(pane.isObjectSelected(*pane.objectAt(2 * rows + 1)));
    // The release stops the timer and the capture: scrolling right by hand
    // and waiting changes nothing.
    send(pane, MessageKind::leftUp, {-20, rowY(pane, 0)});
    EXPECT_EQ(pane.dragTimer, 0);
    EXPECT_EQ(platform::Window::captureWindow(), nullptr);
    EXPECT_FALSE(listDragState().dragging);
    pane.scroller().scrollTo(1, 0);
    clock.advance(300'000'000);
    driver.pump();
    EXPECT_EQ(pane.scroller().xPosition(), 1);
    EXPECT_EQ(pane.selectionList().count(), 2 * rows + 1);
}

TEST_F(ListPaneTest, DragBackOverTheAnchorShrinksAndFlipsTheRange)
{
    TListSub &pane = paneWithSeries(6); // C RESID S1 .. S6 in one column
    send(pane, MessageKind::leftDown, {10, rowY(pane, 3)});
    struct Move {
        int row;
        const char *selected;
    };
    const Move moves[] = {
        {5, "S2 S3 S4 "},    // down from the anchor S2
        {4, "S2 S3 "},       // back up: S4 leaves
        {1, "RESID S1 S2 "}, // over the anchor: the range flips
        {3, "S2 "},
    };
    for (const Move &move : moves) {
        send(pane, MessageKind::mouseMove, {10, rowY(pane, move.row)});
        std::string names;
        for (int k = 0; k < pane.itemCount(); ++k)
            if (pane.isObjectSelected(*pane.objectAt(k)))
                names += pane.objectAt(k)->nameText().toStdString() + " ";
        EXPECT_EQ(names, move.selected) << move.row;
    }
    send(pane, MessageKind::leftUp, {10, rowY(pane, 3)});
    // A right click on a selected item changes nothing; on another it selects that alone.
    send(pane, MessageKind::rightDown, {10, rowY(pane, 3)});
    EXPECT_EQ(selectedNames(pane), "S2 ");
    send(pane, MessageKind::rightDown, {10, rowY(pane, 6)});
    EXPECT_EQ(selectedNames(pane), "S5 ");
}

TEST_F(ListPaneTest, WorkfilePaneRightAndDoubleClicks)
{
    TListSub &pane = paneWithSeries(3);
    // A right click on an item selects it alone and tracks the menu for one object.
    auto &screen = driver.screen();
    const std::size_t popups = screen.trackedPopups().size();
    send(pane, MessageKind::rightDown, {10, rowY(pane, 3)});
    EXPECT_EQ(selectedNames(pane), "S2 ");
    EXPECT_EQ(screen.trackedPopups().size(), popups + 1);
    // A double click on an item makes it the selection the window's Open runs on.
    send(pane, MessageKind::leftDoubleClick, {10, rowY(pane, 4)});
    EXPECT_EQ(selectedNames(pane), "S3 ");
    // Below the items a double click changes nothing.
    send(pane, MessageKind::leftDoubleClick, {10, rowY(pane, 40)});
    EXPECT_EQ(selectedNames(pane), "S3 ");
}

TEST_F(ListPaneTest, ItemRectanglesInBothModes)
{
    TListSub &pane = paneWithSeries(3);
    pane.rowsPerColumn = 10;
    pane.firstVisible = 20;
    pane.lastVisible = 49;
    const int q = quarter();
    struct Case {
        bool labelMode;
        int index;
        Rect rect;
    };
    const Case cases[] = {
        // name mode: column (33 - 20) / 10 = 1, row 3 of it
        {false, 33, {149 - 2, 5 * 15 + q + 2, 149 - 2 + 149 + 3, 5 * 15 + q + 2 + 17}},
        {false, 20, {-2, 2 * 15 + q + 2, 150, 2 * 15 + q + 2 + 17}},
        {false, 19, {}}, // before the visible range
        {false, 50, {}}, // after it
        // label mode: the whole row, 100 column widths wide
        {true, 23, {0, 5 * 15 + q + 2, 14900, 5 * 15 + q + 2 + 17}},
    };
    for (const Case &c : cases) {
        pane.labelMode = c.labelMode;
        EXPECT_EQ(pane.itemRect(c.index), c.rect) << c.labelMode << " " << c.index;
    }
    // Invalidating an item records its rectangle.
    pane.labelMode = false;
    pane.UpdateWindow();
    ASSERT_FALSE(pane.isInvalid());
    pane.invalidateItem(33);
    EXPECT_EQ(pane.updateRect(), cases[0].rect);
}

TEST_F(ListPaneTest, ASelectionOf501ObjectsInvalidatesTheWholePane)
{
    TListSub &pane = paneWithSeries(499); // 501 items with C and RESID
    ASSERT_EQ(pane.itemCount(), 501);
    for (int k = 0; k < 500; ++k)
        pane.selectObject(*pane.objectAt(k), true);
    pane.UpdateWindow();
    pane.invalidateSelection();
    // 500: only the visible selected items, here the visible columns' rows.
    const Rect visible = pane.itemRect(pane.firstVisible).united(pane.itemRect(pane.lastVisible));
    EXPECT_EQ(pane.updateRect(), visible);
    EXPECT_NE(pane.updateRect(), pane.clientRect());
    pane.selectObject(*pane.objectAt(500), true);
    pane.UpdateWindow();
    pane.invalidateSelection();
    EXPECT_EQ(pane.updateRect(), pane.clientRect());
}

TEST_F(ListPaneTest, LabelToggleFlipsTheModeAndScrollsHome)
{
    TListSub &pane = paneWithSeries(90);
    pane.scroller().scrollTo(2, 0);
    ASSERT_EQ(pane.scroller().xPosition(), 2);
    pane.toggleLabel();
    EXPECT_TRUE(pane.labelMode);
    EXPECT_EQ(pane.scroller().xPosition(), 0);
    EXPECT_EQ(pane.scroller().yPosition(), 0);
    EXPECT_EQ(pane.scroller().xRange(), 60);
    EXPECT_EQ(pane.scroller().yRange(), pane.itemCount() - pane.rowsPerColumn + 1);
    // Label mode: one object a row, the hit test follows the vertical position.
    pane.scroller().scrollTo(0, 5);
    EXPECT_EQ(pane.hitTest(400, rowY(pane, 1)), 6);
    // Label +/- (231) sent to the workfile window reaches its pane.
    TWFWindow &window = *workfileWindowOf(*currentWorkfile());
    window.activate();
    ASSERT_TRUE(window.dispatchCommand(231));
    EXPECT_FALSE(pane.labelMode);
    EXPECT_EQ(pane.scroller().xPosition(), 0);
    EXPECT_EQ(pane.scroller().yPosition(), 0);
    EXPECT_EQ(pane.scroller().yRange(), 0);
}

// The wheel: three rows a notch in label mode, three columns in name mode,
// toward the start for a turn away from the user.
TEST_F(ListPaneTest, TheWheelScrollsRowsInLabelModeAndColumnsInNameMode)
{
    TListSub &pane = paneWithSeries(90);
    ASSERT_FALSE(pane.labelMode);
    ASSERT_GE(pane.scroller().xRange(), 4);
    driver.turnWheel(pane, -platform::wheelDelta);
    driver.pump();
    EXPECT_EQ(pane.scroller().xPosition(), 3);
    EXPECT_EQ(pane.scroller().yPosition(), 0);
    driver.turnWheel(pane, platform::wheelDelta / 3);
    driver.pump();
    EXPECT_EQ(pane.scroller().xPosition(), 2);
    pane.toggleLabel();
    ASSERT_TRUE(pane.labelMode);
    driver.turnWheel(pane, -2 * platform::wheelDelta);
    driver.pump();
    EXPECT_EQ(pane.scroller().yPosition(), 6);
    EXPECT_EQ(pane.hitTest(400, rowY(pane, 1)), 7);
    driver.turnWheel(pane, platform::wheelDelta);
    driver.pump();
    EXPECT_EQ(pane.scroller().yPosition(), 3);
    EXPECT_EQ(pane.scroller().xPosition(), 0);
    // In label mode the horizontal wheel scrolls across, and the vertical bar's thumb,
    // dragged, moves the rows.
    driver.turnWheel(pane, -platform::wheelDelta, {}, true);
    driver.scrollBar(pane, platform::ScrollBarKind::vertical, platform::scrollThumbTrack, 40);
    driver.pump();
    EXPECT_EQ(pane.scroller().xPosition(), 3);
    EXPECT_EQ(pane.scroller().yPosition(), 40);
    EXPECT_EQ(pane.hitTest(400, rowY(pane, 0)), 40);
    // In name mode a horizontal thumb moved to its end shows the last columns.
    pane.toggleLabel();
    driver.scrollBar(pane, platform::ScrollBarKind::horizontal, platform::scrollThumbPosition,
                     static_cast<int>(pane.scroller().xRange()));
    driver.pump();
    EXPECT_EQ(pane.scroller().xPosition(), pane.scroller().xRange());
}

// Lines printed by the last print.
std::vector<std::string> sheetLines;

class SheetPrinter final : public TextPrinter {
public:
    bool startDocument(const vstring &, bool) override { return true; }
    PageArea pageArea() const override { return {0, 0, 1000, 100000}; }
    int lineHeight() const override { return 10; }
    int textWidth(std::string_view text) const override { return static_cast<int>(text.size()); }
    void newPage() override {}
    void printTextAt(int, int, std::string_view text) override { sheetLines.emplace_back(text); }
    bool endDocument() override { return true; }
};

TEST_F(ListPaneTest, PrintsTheListAsAlignedColumns)
{
    installTextPrinterFactory(
        []() -> std::unique_ptr<TextPrinter> { return std::make_unique<SheetPrinter>(); });
    TListSub &pane = paneWithSeries(1);
    run("series gdp_per_head_real");
    run("group g s1");
    sheetLines.clear();
    pane.print("Workfile");
    ASSERT_EQ(sheetLines.size(), 5u); // C, G, GDP_PER_HEAD_REAL, RESID, S1
    // Name, type and label in columns: the types line up after the longest name.
    const std::size_t typeColumn = std::string("GDP_PER_HEAD_REAL").size() + 2;
    for (std::size_t k = 0; k < sheetLines.size(); ++k) {
        const std::string &line = sheetLines[k];
        ASSERT_GT(line.size(), typeColumn) << line;
        EXPECT_NE(line[typeColumn], ' ') << line;
        EXPECT_EQ(line[typeColumn - 1], ' ') << line;
    }
    EXPECT_EQ(sheetLines[0].substr(0, typeColumn + 6),
              "C" + std::string(typeColumn - 1, ' ') + "coef  ");
    EXPECT_EQ(sheetLines[2].substr(0, typeColumn + 6), "GDP_PER_HEAD_REAL  series");
    // A pane without a list prints nothing.
    TListSub empty(nullptr, nullptr);
    sheetLines.clear();
    empty.print("Empty");
    EXPECT_TRUE(sheetLines.empty());
    installTextPrinterFactory(nullptr);
}

TEST(ListPaneText, DetailSegmentsAdvanceDigitWidthsAndStopAtHighBytes)
{
    TListSub pane(nullptr, nullptr);
    pane.digitWidth = 7;
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, int>> drawn; // text, x
    };
    const Case cases[] = {
        {"12/01/99\x01\x0A"
         "Data\x01\x03x",
         {{"12/01/99", 100}, {"Data", 170}, {"x", 191}}},
        {"a\x01\x04", {{"a", 100}}},               // an empty last segment
        {"a\x01\x02\xC3\xA9 label", {{"a", 100}}}, // a segment of a high byte ends it
        {"\x01\x02"
         "b",
         {{"b", 114}}}, // an empty first segment
        {"", {}},
    };
    for (const Case &c : cases) {
        platform::RecordingDevice device;
        (void)pane.drawDetailText(device, 100, 40, c.text);
        std::vector<std::pair<std::string, int>> drawn;
        for (const platform::DrawCommand &command : device.commands())
            drawn.emplace_back(command.text, command.points.at(0).x);
        EXPECT_EQ(drawn, c.drawn) << c.text;
    }
}

TEST(ListPaneText, LongNamesEndInAnEllipsis)
{
    // Names are measured in the font the pane draws them in: the limits are
    // the drawn widths of the texts expected.
    TListSub pane(nullptr, nullptr);
    const auto width = [](std::string_view text) { return platform::measureTextWidth(text); };
    EXPECT_EQ(pane.textWidth("ABCDEFG .."), width("ABCDEFG .."));
    EXPECT_LT(width("iiiiiiiiii"), width("WWWWWWWWWW")); // not one fixed pitch
    struct Case {
        std::string name;
        int limit;
        std::string shown;
    };
    const Case cases[] = {
        {"ABCDEFGHIJ", 35, "ABCDEFGHIJ"}, // ten characters stay whole
        {"ABCDEFGHIJK", width("ABCDEFGHIJK"), "ABCDEFGHIJK"}, // fits exactly
        {"ABCDEFGHIJK", width("ABCDEFG .."), "ABCDEFG .."},
        {"ABCDEFGHIJK", width("ABCDEFG ..") - 1, "ABCDEF .."},
        {"LONGSERIESNAMEX", width("LONGSERIESNAMEX"), "LONGSERIESNAMEX"},
    };
    // Label mode: a name ending in a double quote keeps its quote after the
    // ellipsis; the column leaves room for nine characters and the ellipsis.
    const int column = 27 + width(" ..\"") + width("\"ABCDEFGHI");
    struct Quoted {
        std::string name;
        std::string shown;
    };
    const Quoted quoted[] = {
        {"\"short name\"", "\"short name\""},
        {"\"ABCDEFGHIJKLMNOPQR\"", "\"ABCDEFGH ..\""},
        {"\"ABCDEFGH. JKLMNOPQR\"", "\"ABCDEFG ..\""}, // dots and blanks before the cut go
    };
    for (const Quoted &q : quoted)
        EXPECT_EQ(pane.fittedQuotedName(q.name, column), q.shown) << q.name;
    for (const Case &c : cases) {
        const std::string shown = pane.fittedName(c.name, c.limit);
        EXPECT_EQ(shown, c.shown) << c.name;
        if (shown != c.name) {
            EXPECT_LE(pane.textWidth(shown), c.limit);
        }
    }
}

} // namespace
} // namespace zolvin
