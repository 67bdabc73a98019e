// graph_window_test.cpp: the graph pane of an object window: its picture at the terminal,
// selection by clicks, and the Zoom +/- and Remove selected commands.
#include "shell/graph_window.h"

#include "command/command_interpreter.h"
#include "core/objects/type_codes.h"
#include "graph/graph.h"
#include "graph/graph_dialogs.h"
#include "graph/graph_objects.h"
#include "graph/paint_thread.h"
#include "output/print_options.h"
#include "platform/draw/cairo_device.h"
#include "platform/draw/device_context.h"
#include "platform/fs/paths.h"
#include "platform/testing/metafile_reader.h"
#include "platform/testing/test_files.h"
#include "platform/ui/backend.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/property_sheet.h"
#include "series/series.h"
#include "shell/base_window.h"
#include "shell/print_setup_dialog.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "workfile/store/workfile.h"

#include <string>
#include <vector>

namespace zolvin {
namespace {

// The application with an annual workfile 1990-2001 holding X = 1, 4, 9, ...; pictures go
// to the test's scratch folder.
class GraphPaneTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        setErrorBoxEnabled(false);
        zolvinIni().currentFolder = vstring(pictures.path().c_str());
        ASSERT_TRUE(executeCommandText(vstring("CREATE A 1990 2001")));
        ASSERT_TRUE(executeCommandText(vstring("SERIES X = (@TREND + 1)^2")));
        x = dynamic_cast<series *>(currentWorkfile()->findObject(vstring("X"), typeSeries, false));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        setErrorBoxEnabled(true);
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    TGraphSubWindow *pane() const
    {
        auto *window = dynamic_cast<TBaseWindow *>(x->window());
        return window ? dynamic_cast<TGraphSubWindow *>(window->pane()) : nullptr;
    }
    // A click of the left button: pressed and let go at the point.
    void click(platform::Window &window, platform::Point point)
    {
        driver.pressMouse(window, point);
        driver.releaseMouse(window, point);
        driver.pump();
    }

    platform::ScratchFolder pictures;
    series *x = nullptr;
};

TEST_F(GraphPaneTest, AShownGraphViewIsAGraphPaneWithItsPicture)
{
    ASSERT_TRUE(executeCommandText(vstring("SHOW X.BAR")));
    TGraphSubWindow *graphPane = pane();
    ASSERT_NE(graphPane, nullptr);
    EXPECT_EQ(graphPane->GetClassName(), "GrWindow");
    EXPECT_EQ(graphPane->paneKind(), int(zolvin::graphPane));
    ASSERT_TRUE(showGraphPicture(graphPane->graph()));
    EXPECT_TRUE(platform::isExistingFile(pictures.file("X_BAR.png")));
    EXPECT_EQ(graphPane->graph().laidOut, 1);
}

// The templates the print options were asked with, and the answer given.
std::vector<std::string> askedPrintOptions;
int printOptionsAnswer = 1;

int answerPrintOptions(platform::Window *, const char *templateName)
{
    askedPrintOptions.emplace_back(templateName);
    return printOptionsAnswer;
}

TEST_F(GraphPaneTest, PrintAsksTheGraphOptionsThenPrintsOnThePrinter)
{
    // The graph's own print options first; OK prints the page on the chosen printer (the PDF
    // file, named as the graph's pictures are), Cancel prints nothing.
    ASSERT_TRUE(
        zolvinIni().writeString(SettingsSection::printers, SettingsKey::printer, "PDF file"));
    ASSERT_TRUE(zolvinIni().writeString(SettingsSection::printers, SettingsKey::driver, "PDF"));
    ASSERT_TRUE(zolvinIni().writeString(SettingsSection::printers, SettingsKey::port, "file"));
    ASSERT_TRUE(executeCommandText(vstring("SHOW X.LINE")));
    TGraphSubWindow *graphPane = pane();
    ASSERT_NE(graphPane, nullptr);
    installPrintOptionsAsker(answerPrintOptions);
    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        askedPrintOptions.clear();
        printOptionsAnswer = answer;
        graphPane->print("X");
        EXPECT_FALSE(errorPending()) << errorMessageText().toStdString();
        EXPECT_EQ(askedPrintOptions, std::vector<std::string>{"GRPRINTOPT"});
        EXPECT_EQ(platform::isExistingFile(pictures.file("X_LINE.pdf")), answer == 1);
    }
    installPrintOptionsAsker(nullptr);
    installPrintSetup();
    const std::string page = file_testing::fileText(pictures.file("X_LINE.pdf"));
    EXPECT_EQ(page.rfind("%PDF-", 0), 0u);
    // The pane paints on screen again: the printer's device is let go.
    EXPECT_EQ(graphPane->graph().device().printing(), 0);
    EXPECT_EQ(graphPane->graph().device().colour(), 1);
}

TEST_F(GraphPaneTest, ClicksSelectAndDeselectAndTheCommandsActOnTheGraph)
{
    ASSERT_TRUE(executeCommandText(vstring("SHOW X.LINE")));
    TGraphSubWindow *graphPane = pane();
    ASSERT_NE(graphPane, nullptr);
    Graph &graph = graphPane->graph();
    ASSERT_TRUE(showGraphPicture(graph));
    Legend *legend = graph.legend();
    ASSERT_NE(legend, nullptr);
    const platform::Rect box = legend->selectionRect(0);
    const platform::Point middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    click(*graphPane, middle);
    EXPECT_EQ(graphPane->selection().selected, legend);
    EXPECT_TRUE(graphPane->selection().frameShown);
    click(*graphPane, middle);
    EXPECT_EQ(graphPane->selection().selected, nullptr);

    // Zoom +/-: the wide margin, the layout out of date.
    graphPane->paneCommand(474);
    EXPECT_EQ(graph.wideMargin, 1);
    EXPECT_EQ(graph.laidOut, 0);
    graphPane->paneCommand(474);
    EXPECT_EQ(graph.wideMargin, 0);

    // Remove selected on the legend hides it; with nothing selected nothing happens.
    ASSERT_TRUE(showGraphPicture(graph));
    click(*graphPane, middle);
    ASSERT_EQ(graphPane->selection().selected, graph.legend());
    graphPane->paneCommand(475);
    EXPECT_EQ(graph.attributes().legendShown, 0);
    EXPECT_EQ(graphPane->selection().selected, nullptr);
    graphPane->paneCommand(475);
    EXPECT_FALSE(errorPending());
}

TEST_F(GraphPaneTest, CopyPlacesTheMetafileThenAPngAndView8WritesAFile)
{
    ASSERT_TRUE(executeCommandText(vstring("SHOW X.LINE")));
    TGraphSubWindow *graphPane = pane();
    ASSERT_NE(graphPane, nullptr);
    zolvinIni().metafileFourth = true; // enhanced metafiles
    zolvinIni().metafileDialog = false;
    platform::emptyClipboard();
    graphPane->copy();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(platform::backend().clipboardFormats(),
              (std::vector<std::string>{"image/emf", "image/png"}));
    const std::optional<std::string> emf = platform::clipboardData("image/emf");
    ASSERT_TRUE(emf);
    EXPECT_TRUE(metafile_testing::readEnhancedMetafile({emf->begin(), emf->end()}).valid);
    // The pane's command 8 exports to the file chosen, named as typed.
    platform::scriptedFileDialogs().queueAnswer({{"XLine"}, 1, -1});
    graphPane->paneCommand(8);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(
        metafile_testing::readEnhancedMetafile(file_testing::fileBytes(pictures.file("XLine.emf")))
            .valid);
}

// The graph drawn straight into a recording of the pane's size, as the
// pane's paint must show it.
class DirectGraphPaint final : public GraphPaintPane {
public:
    platform::DeviceContext *beginPaint() override { return &device; }
    void endPaint(bool) override {}
    GraphObject *framedSelection() const override { return framed; }
    void invalidatePane() override {}

    platform::RecordingDevice device;
    GraphObject *framed = nullptr;
};

// One operation as text: its kind, places, text and every selection it was drawn with.
std::string describeOperation(const platform::DrawCommand &c)
{
    std::string text = std::to_string(int(c.kind)) + " " + std::to_string(c.rect.left) + "," +
                       std::to_string(c.rect.top) + "," + std::to_string(c.rect.right) + "," +
                       std::to_string(c.rect.bottom) + " [";
    for (const platform::Point &point : c.points)
        text += std::to_string(point.x) + "," + std::to_string(point.y) + " ";
    text += "] '" + c.text + "' text " + std::to_string(c.textColour) + " back " +
            std::to_string(int(c.backgroundMode)) + "/" + std::to_string(c.backgroundColour) +
            (c.clipped ? " clip" : "");
    return text;
}

TEST_F(GraphPaneTest, ThePanesPaintDrawsTheGraphWithItsSelectionFramed)
{
    ASSERT_TRUE(executeCommandText(vstring("SHOW X.LINE")));
    TGraphSubWindow *graphPane = pane();
    ASSERT_NE(graphPane, nullptr);
    Graph &graph = graphPane->graph();
    const platform::Rect client = graphPane->clientRect();
    ASSERT_GT(client.width(), 0);

    // Nothing selected, then the legend selected with its frame shown: each
    // paint draws on the window what the graph draws, selections and all.
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "legend framed" : "nothing selected");
        if (framed) {
            Legend *legend = graph.legend();
            ASSERT_NE(legend, nullptr);
            const platform::Rect box = legend->selectionRect(0);
            click(*graphPane, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
            ASSERT_TRUE(graphPane->selection().frameShown);
        }
        graphPane->invalidate();
        const std::vector<platform::DrawCommand> shown = driver.paintOf(*graphPane);

        DirectGraphPaint direct;
        direct.framed = framed ? graphPane->selection().selected : nullptr;
        graph.device().setDrawingRect({0, 0, client.width(), client.height()});
        ASSERT_TRUE(graph.startPaintThread(direct, true));
        const std::vector<platform::DrawCommand> &expected = direct.device.commands();
        ASSERT_GT(expected.size(), 10u);
        ASSERT_EQ(shown.size(), expected.size());
        bool hasText = false;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(describeOperation(shown[i]), describeOperation(expected[i]))
                << "operation " << i;
            EXPECT_EQ(shown[i].pen, expected[i].pen) << "operation " << i;
            EXPECT_EQ(shown[i].brush, expected[i].brush) << "operation " << i;
            if (expected[i].kind == platform::DrawKind::text) {
                EXPECT_EQ(shown[i].font, expected[i].font) << "operation " << i;
                hasText = true;
            }
        }
        EXPECT_TRUE(hasText);
    }
}

// A picture takes the graph's own size: a line graph of the default 4 by 3 inch frame is its
// frame (384 by 288 pixels at 96 dots per inch) with the axes, legend and margin around it, and
// a multiple graph of nine such panels in three rows of three keeps each panel at that size.
// A named graph's window: the pane shows the graph itself, and the window's view items 2-7 are
// the graph's dialogs on the pane's selection.
class GraphWindowTest : public GraphPaneTest {
protected:
    void SetUp() override
    {
        GraphPaneTest::SetUp();
        dialogState().dialogsAvailable = true;
        ASSERT_TRUE(executeCommandText(vstring("SERIES Y = X / 2")));
        ASSERT_TRUE(executeCommandText(vstring("GRAPH G1.LINE X Y")));
        ASSERT_TRUE(executeCommandText(vstring("SHOW G1")));
        g1 = dynamic_cast<Graph *>(currentWorkfile()->findObject(vstring("G1"), typeGraph, false));
        ASSERT_NE(g1, nullptr);
        window = dynamic_cast<TGraphWindow *>(g1->window());
        ASSERT_NE(window, nullptr);
        graphPane = dynamic_cast<TGraphSubWindow *>(window->pane());
        ASSERT_NE(graphPane, nullptr);
        (void)driver.paintOf(*graphPane); // laid out for the pane
    }
    std::vector<GrTextObject *> labels() const
    {
        std::vector<GrTextObject *> found;
        for (auto &child : g1->children())
            if (child && child->kind() == graphObjectText)
                found.push_back(static_cast<GrTextObject *>(child.get()));
        return found;
    }
    static platform::Point middleOf(const platform::Rect &box)
    {
        return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    }

    Graph *g1 = nullptr;
    TGraphWindow *window = nullptr;
    TGraphSubWindow *graphPane = nullptr;
};

TEST_F(GraphWindowTest, ViewItemsOpenTheDialogsOnTheNamedGraph)
{
    EXPECT_EQ(&graphPane->graph(), g1);
    EXPECT_EQ(window->viewMenuIndex(), 21);
    // 5: a new label through "Text Labels", in the named graph itself.
    driver.scriptDialog("GRTEXT")
        .set(textLabelEdit, "Peak")
        .set(textLabelBottom, "1")
        .press(platform::buttonOk);
    (void)window->runViewMenuItem(5);
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels()[0]->text.toStdString(), "Peak");
    EXPECT_EQ(labels()[0]->bottom, 1);
    EXPECT_TRUE(graphPane->isInvalid());

    // 7 with the label selected edits it; 7 with nothing selected opens the options sheet.
    graphPane->selection().selected = labels()[0];
    driver.scriptDialog("GRTEXT").set(textLabelEdit, "Trough").press(platform::buttonOk);
    (void)window->runViewMenuItem(7);
    EXPECT_EQ(labels()[0]->text.toStdString(), "Trough");
    graphPane->selection().selected = nullptr;
    driver.scriptDialog("GraphOptions").press(platform::buttonCancel);
    (void)window->runViewMenuItem(7);
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "GraphOptions");

    // 6 and 3: a line or shade; 4: the template dialog; 2 does nothing on a plain graph.
    driver.scriptDialog("SHADEDLG").press(platform::buttonOk);
    (void)window->runViewMenuItem(6);
    driver.scriptDialog("GRTEMPLATE").press(platform::buttonCancel);
    (void)window->runViewMenuItem(4);
    const std::size_t before = driver.dialogs().runs().size();
    (void)window->runViewMenuItem(2);
    EXPECT_EQ(driver.dialogs().runs().size(), before);
    int shades = 0;
    for (auto &child : g1->children())
        shades += child && child->kind() == graphObjectDrawing ? 1 : 0;
    EXPECT_EQ(shades, 1);
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "GRTEMPLATE");
}

TEST_F(GraphWindowTest, DraggedLabelsSnapToTheGrid)
{
    GrTextObject *label = g1->addTextAt(vstring("note"), 3610, 3610, 0, false, 8, 1);
    (void)driver.paintOf(*graphPane);
    struct Case {
        int dx, dy; // device units
    };
    for (const Case c : {Case{40, 13}, Case{-7, 29}, Case{3, 0}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        g1->invalidateLayout();
        graphPane->invalidate();
        (void)driver.paintOf(*graphPane);
        const platform::Rect box = label->selectionRect(0);
        const platform::Point from = middleOf(box);
        int ax = 0, ay = 0;
        label->absolutePosition(ax, ay);
        const int oldX = label->x, oldY = label->y;
        driver.pressMouse(*graphPane, from);
        driver.moveMouse(*graphPane, {from.x + c.dx, from.y + c.dy});
        driver.pump();
        EXPECT_TRUE(graphPane->isDragging());
        EXPECT_EQ(graphPane->dragOutline().left, box.left + c.dx);
        // The outline is drawn over the last picture.
        const std::vector<platform::DrawCommand> shown = driver.paintOf(*graphPane);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().kind, platform::DrawKind::rectangle);
        EXPECT_EQ(shown.back().rect.left, box.left + c.dx);
        driver.releaseMouse(*graphPane, {from.x + c.dx, from.y + c.dy});
        driver.pump();
        EXPECT_FALSE(graphPane->isDragging());
        // Where the box was dropped, in 1/7200 inch, then (value + 40) / 50 x 50.
        const int rawX = oldX + static_cast<int>((box.left + c.dx) / g1->zoomX - ax);
        const int rawY = oldY + static_cast<int>((box.top + c.dy) / g1->zoomY - ay);
        EXPECT_EQ(label->x, (rawX + 40) / 50 * 50);
        EXPECT_EQ(label->y, (rawY + 40) / 50 * 50);
        EXPECT_EQ(label->user, 1);
        EXPECT_EQ(graphPane->selection().selected, nullptr);
    }

    // A press and a release without a move leaves it where it was, selected.
    graphPane->invalidate();
    (void)driver.paintOf(*graphPane);
    const int x = label->x;
    click(*graphPane, middleOf(label->selectionRect(0)));
    EXPECT_EQ(label->x, x);
    EXPECT_EQ(graphPane->selection().selected, label);

    // So does a move of one unit, and the label stays where the program placed it.
    GrTextObject *placed = g1->addTextAt(vstring("other"), 1800, 5400, 0, false, 8, 1);
    placed->user = 0;
    placed->bottom = 1;
    g1->invalidateLayout();
    graphPane->invalidate();
    (void)driver.paintOf(*graphPane);
    const platform::Point from = middleOf(placed->selectionRect(0));
    const int placedX = placed->x, placedY = placed->y;
    driver.pressMouse(*graphPane, from);
    driver.moveMouse(*graphPane, {from.x + 1, from.y});
    driver.pump();
    EXPECT_FALSE(graphPane->isDragging());
    driver.releaseMouse(*graphPane, {from.x + 1, from.y});
    driver.pump();
    EXPECT_EQ(placed->x, placedX);
    EXPECT_EQ(placed->y, placedY);
    EXPECT_EQ(placed->user, 0);
    EXPECT_EQ(graphPane->selection().selected, placed);
}

TEST_F(GraphWindowTest, DoubleClicksOpenTheDialogOfWhatIsUnderTheCursor)
{
    const auto doubleClick = [&](platform::Point point) {
        platform::Message twice{platform::MessageKind::leftDoubleClick, graphPane->windowId()};
        twice.point = point;
        driver.post(twice);
        driver.pump();
    };
    GrTextObject *label = g1->addTextAt(vstring("note"), 3600, 3600, 0, false, 8, 1);
    label->recordFont = 0;
    g1->invalidateLayout();
    graphPane->invalidate();
    (void)driver.paintOf(*graphPane);
    driver.scriptDialog("GRTEXT").set(textLabelEdit, "edited").press(platform::buttonOk);
    doubleClick(middleOf(label->selectionRect(0)));
    EXPECT_EQ(label->text.toStdString(), "edited");
    EXPECT_EQ(graphPane->selection().selected, nullptr);

    (void)driver.paintOf(*graphPane);
    std::string page;
    driver.scriptDialog("GraphOptions")
        .then([&](platform::Dialog &d) {
            page = dynamic_cast<platform::PropertySheet &>(d).activePage()->title();
        })
        .press(platform::buttonCancel);
    doubleClick(middleOf(g1->legend()->selectionRect(0)));
    EXPECT_EQ(page, "Legend");
}

TEST_F(GraphWindowTest, RightClickStopsThePaintAndShowsTheGraphsMenu)
{
    (void)driver.paintOf(*graphPane);
    const platform::Point legend = middleOf(g1->legend()->selectionRect(0));
    driver.clickMouse(*graphPane, legend, true);
    driver.pump();
    EXPECT_EQ(graphPane->selection().selected, g1->legend());
    EXPECT_TRUE(graphPane->selection().frameShown);
    EXPECT_FALSE(g1->hasPaintThread());
    EXPECT_EQ(graphPane->lastContextMenu(), 18);
    ASSERT_FALSE(driver.screen().trackedPopups().empty());
    EXPECT_EQ(driver.screen().trackedPopups().back().first, graphContextMenu(18).texts());

    // Its Remove selected item reaches the pane.
    driver.choosePopupItem(475);
    driver.clickMouse(*graphPane, legend, true);
    driver.pump();
    EXPECT_EQ(g1->attributes().legendShown, 0);

    // A new size: the layout out of date, the whole pane to paint.
    (void)driver.paintOf(*graphPane);
    EXPECT_EQ(g1->laidOut, 1);
    window->moveWindow(0, 0, 500, 420);
    EXPECT_EQ(g1->laidOut, 0);
    EXPECT_TRUE(graphPane->isInvalid());
}

TEST_F(GraphPaneTest, APictureTakesTheGraphsOwnSize)
{
    ASSERT_TRUE(executeCommandText(vstring("SHOW X.LINE")));
    TGraphSubWindow *single = pane();
    ASSERT_NE(single, nullptr);
    ASSERT_TRUE(showGraphPicture(single->graph()));
    platform::PictureImage one;
    ASSERT_TRUE(platform::readPngPicture(pictures.file("X_LINE.png"), one));
    EXPECT_GT(one.width, 384);
    EXPECT_LT(one.width, 384 + 192);
    EXPECT_GT(one.height, 288);
    EXPECT_LT(one.height, 288 + 192);

    std::string members;
    for (int k = 1; k <= 9; ++k) {
        const std::string name = "X" + std::to_string(k);
        ASSERT_TRUE(executeCommandText(
            vstring(("SERIES " + name + " = X + " + std::to_string(k)).c_str())));
        members += " " + name;
    }
    ASSERT_TRUE(executeCommandText(vstring(("GROUP NINE" + members).c_str())));
    ASSERT_TRUE(executeCommandText(vstring("FREEZE(PANELS) NINE.LINE(M)")));
    auto *panels =
        dynamic_cast<Graph *>(currentWorkfile()->findObject(vstring("PANELS"), 0, false));
    ASSERT_NE(panels, nullptr);
    ASSERT_TRUE(showGraphPicture(*panels));
    platform::PictureImage nine;
    ASSERT_TRUE(platform::readPngPicture(pictures.file("PANELS.png"), nine));
    EXPECT_GT(nine.width, 3 * 384);
    EXPECT_GT(nine.height, 3 * 288);
    EXPECT_LT(nine.width, 3 * (384 + 192));
    EXPECT_LT(nine.height, 3 * (288 + 192));
}

} // namespace
} // namespace zolvin
