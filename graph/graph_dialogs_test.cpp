// graph_dialogs_test.cpp: the graph dialogs driven by scripts: text labels, lines and shades,
// the alignment of a multiple graph, templates and fonts, each against the equivalent option
// words where one exists.
#include "graph/graph_dialogs.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/session_test.h"
#include "core/dates/sample.h"
#include "core/objects/keyword.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/graph_procedures.h"
#include "graph/graph_selection.h"
#include "graph/graph_services.h"
#include "graph/line_shade.h"
#include "graph/plot_fixture_test_internal.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/test_driver.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::Dialog;

// A graph of the type over n series of quarterly data from 1990Q1 (5 observations).
std::unique_ptr<Graph> quarterlyGraph(int type, int n)
{
    buildDefaultRecord();
    auto graph = std::make_unique<Graph>(type, nullptr, nullptr);
    std::vector<std::vector<double>> columns;
    // Series i holds 1+i, 2+i, 3, 4-i, 5: the first is 1, 2, 3, 4, 5 and the second 2, 3, 3, 3, 5.
    // For these two every value lies between 1 and 5.
    for (int i = 0; i < n; ++i)
        columns.push_back({1.0 + i, 2.0 + i, 3.0, 4.0 - i, 5.0});
    vstring base("1990Q1");
    // Five quarters from 1990Q1 run to 1991Q1, which is why the shade test expects the dialog to
    // open on 1990:1 and 1991:1.
    graph->fillFromColumns(sample(freqQuarterly, base, 5), columns, {});
    graph->attributes().setGraphType(type);
    return graph;
}

// A multiple graph of n line sub-graphs over annual data.
std::unique_ptr<Graph> multipleGraph(int n)
{
    buildDefaultRecord();
    auto graph = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
        // The sub-graph is given its parent as a plain pointer here, and the parent takes
        // ownership when the sub-graph is moved into appendChild below. The sub-graphs differ only
        // in their last value, 4+i, and all cover 1990 to 1993.
        auto sub = std::make_unique<Graph>(graphTypeLine, graph.get(), nullptr);
        vstring base("1990");
        sub->fillFromColumns(sample(freqAnnual, base, 4),
                             std::vector<std::vector<double>>{{1, 2, 3, 4.0 + i}}, {});
        graph->appendChild(std::move(sub));
    }
    return graph;
}

std::string controlText(const Dialog &d, int id)
{
    auto *control = dynamic_cast<platform::Control *>(d.control(id));
    return control ? control->text() : "<none>";
}

// A missing control counts as disabled, so a false answer alone does not show that the control
// exists.
bool controlEnabled(const Dialog &d, int id)
{
    platform::Window *control = d.control(id);
    return control && control->isEnabled();
}

// The text objects among the graph's own children, in child order; objects inside sub-graphs are
// not searched. Empty slots are skipped, and the kind is checked before the static_cast because
// the cast itself checks nothing. The pointers are borrowed from the graph and must not be used
// once their object is removed.
std::vector<GrTextObject *> labelsOf(Graph &graph)
{
    std::vector<GrTextObject *> found;
    for (auto &child : graph.children())
        if (child && child->kind() == graphObjectText)
            found.push_back(static_cast<GrTextObject *>(child.get()));
    return found;
}

// The same walk for lines and shaded bands, which share one kind; the object's `line` field tells
// the two apart.
std::vector<DrawObj *> drawingsOf(Graph &graph)
{
    std::vector<DrawObj *> found;
    for (auto &child : graph.children())
        if (child && child->kind() == graphObjectDrawing)
            found.push_back(static_cast<DrawObj *>(child.get()));
    return found;
}

class GraphDialogsTest : public ::testing::Test {
protected:
    // The error state outlives a single test, so it is cleared on both sides: a test neither
    // starts with an error left behind nor passes its own on.
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }

    // Scripts are queued here before the call that opens the dialog, because that call runs the
    // dialog to its end before it returns. Each test has its own driver, so its log of runs starts
    // afresh.
    platform::TestDriver driver;
};

TEST_F(GraphDialogsTest, TextLabelsAreAddedEditedAndRemoved)
{
    auto graph = quarterlyGraph(graphTypeLine, 2);
    GraphSelection selection;

    // Cancel on a new label leaves none; the label was selected while it was edited.
    GraphObject *selectedWhileEdited = nullptr;
    // No button is pressed in this script, and the run is expected to end as a Cancel. The lambda
    // writes to locals by reference, which is sound because the dialog runs inside the
    // addTextLabel call below.
    driver.scriptDialog("GRTEXT").then([&](Dialog &) { selectedWhileEdited = selection.selected; });
    graph->addTextLabel(&selection);
    EXPECT_TRUE(labelsOf(*graph).empty());
    EXPECT_NE(selectedWhileEdited, nullptr);
    EXPECT_EQ(selection.selected, nullptr);

    // OK on an empty text leaves none either.
    driver.scriptDialog("GRTEXT").press(platform::buttonOk);
    graph->addTextLabel(&selection);
    EXPECT_TRUE(labelsOf(*graph).empty());

    // Enter in the text starts a new line; the radios and the box are the label's states.
    driver.scriptDialog("GRTEXT")
        .type(textLabelEdit, "Peak")
        .then([](Dialog &d) {
            // Enter is sent in two ways: as a character to the edit, which appends the line break,
            // and then as a key press to the dialog itself, which must not take it as OK.
            platform::Message enter(platform::MessageKind::character,
                                    d.control(textLabelEdit)->windowId());
            enter.code = platform::keyReturn;
            (void)d.control(textLabelEdit)->sendMessage(enter);
            platform::Message key(platform::MessageKind::keyDown, d.windowId());
            key.code = platform::keyReturn;
            (void)d.sendMessage(key); // the dialog stays open
            // Typing replaces the whole text, so the present text is read and put in front:
            // "Peak\r\n" plus "1991Q2" gives the two lines expected below.
            auto *edit = dynamic_cast<platform::Edit *>(d.control(textLabelEdit));
            (void)edit->type(edit->text() + "1991Q2");
        })
        .check(textLabelCentre)
        .check(textLabelBox)
        .check(textLabelBottom)
        .press(platform::buttonOk);
    graph->addTextLabel(&selection);
    ASSERT_EQ(labelsOf(*graph).size(), 1u);
    GrTextObject &label = *labelsOf(*graph).front();
    EXPECT_EQ(label.text.toStdString(), "Peak\r\n1991Q2");
    // The fields are listed in the order of GrTextRecord::states, with the box in fourth place
    // between centre and top. Centre, box and bottom are all 1, so checking Bottom did not undo
    // the earlier choice of Centre.
    EXPECT_EQ(std::vector<int>({label.left, label.right, label.centre, label.box, label.top,
                                label.bottom, label.leftRotated, label.rightRotated, label.user}),
              std::vector<int>({0, 0, 1, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(label.fontRecord()->height, defaultGraphFont().height);

    // Cancel on a label with text keeps it as it was.
    driver.scriptDialog("GRTEXT").type(textLabelEdit, "changed").press(platform::buttonCancel);
    EXPECT_EQ(label.editDialog(), 0);
    ASSERT_EQ(labelsOf(*graph).size(), 1u);
    EXPECT_EQ(label.text.toStdString(), "Peak\r\n1991Q2");

    // The text deleted: the label disappears on OK.
    driver.scriptDialog("GRTEXT").type(textLabelEdit, "").press(platform::buttonOk);
    // The answer is 0 although OK was pressed, since the label has been taken out of the graph.
    // The reference `label` must not be used from here on.
    EXPECT_EQ(label.editDialog(), 0);
    EXPECT_TRUE(labelsOf(*graph).empty());
}

TEST_F(GraphDialogsTest, TypedPositionsMoveTheLabelWithinFiftyInches)
{
    struct Case {
        const char *x, *y;
        int expectedX, expectedY;
    };
    // Inches x 7200, truncated; 50 and beyond, or no number, leave the coordinate.
    const Case cases[] = {
        {"1.5", "0.25", 10800, 1800},    {"-2.0001", "49.99", -14400, 359928},
        {"60", "-50", 3600, 7200},       {"abc", "0.00005", 3600, 0},
        {"-49.999", "1", -359992, 7200},
    };
    auto graph = quarterlyGraph(graphTypeLine, 1);
    // Worked values: 1.5 x 7200 = 10800, and -2.0001 x 7200 = -14400.72, which truncates towards
    // zero to -14400 where rounding would give -14401. 0.00005 inches is 0.36 units and becomes 0.
    // The limits are strict, so -50 is refused and y stays 7200. Each coordinate is judged alone:
    // "abc" leaves x at 3600 while y still moves.
    for (const Case &c : cases) {
        // Each case starts from a new label at 3600 and 7200, shown as 0.50 and 1.00 inches, so a
        // refused text can be told by the coordinate keeping its starting value.
        GrTextObject *label = graph->addTextAt(vstring("note"), 3600, 7200, 0, false, 8, 1);
        // With recordFont at 1 the label's edit opens the graph options sheet instead of GRTEXT,
        // as the next test shows, so it is set to 0 before the scripted dialog.
        label->recordFont = 0;
        std::string shownX, shownY;
        driver.scriptDialog("GRTEXT")
            .then([&](Dialog &d) {
                shownX = controlText(d, positionXEdit);
                shownY = controlText(d, positionYEdit);
            })
            .type(positionXEdit, c.x)
            .type(positionYEdit, c.y)
            .press(platform::buttonOk);
        // OK answers 1 even when both positions were refused, as with "60" and "-50".
        EXPECT_EQ(label->editDialog(), 1) << c.x;
        EXPECT_EQ(shownX, "0.50");
        EXPECT_EQ(shownY, "1.00");
        EXPECT_EQ(label->x, c.expectedX) << c.x;
        EXPECT_EQ(label->y, c.expectedY) << c.y;
        label->remove();
    }

    // Texts left as shown keep the position exactly (no rounding through inches).
    GrTextObject *label = graph->addTextAt(vstring("note"), 3601, 7199, 0, false, 8, 1);
    label->recordFont = 0;
    driver.scriptDialog("GRTEXT").press(platform::buttonOk);
    EXPECT_EQ(label->editDialog(), 1);
    EXPECT_EQ(label->x, 3601);
    EXPECT_EQ(label->y, 7199);
}

TEST_F(GraphDialogsTest, ALabelInTheRecordFontOpensTheLegendPage)
{
    auto graph = quarterlyGraph(graphTypeLine, 2);
    GrTextObject *label = graph->addTextObject(vstring("Title"), 0, false, 1);
    label->recordFont = 1;
    std::string shown;
    driver.scriptDialog("GraphOptions")
        .then([&](Dialog &d) {
            // The cast to a reference throws if the dialog is no property sheet. The page has to
            // be read here, while the sheet is open.
            shown = dynamic_cast<platform::PropertySheet &>(d).activePage()->title();
        })
        .press(platform::buttonCancel);
    // The answer is 1 although the sheet was cancelled, unlike GRTEXT, where Cancel answers 0.
    EXPECT_EQ(label->editDialog(), 1);
    EXPECT_EQ(shown, "Legend");
    EXPECT_FALSE(driver.dialogs().hasScript("GRTEXT"));
    // The log of runs names the template of every dialog that was opened, so it shows that GRTEXT
    // did not come up before or after the sheet.
    for (const auto &run : driver.dialogs().runs())
        EXPECT_NE(run.templateName, "GRTEXT");
}

TEST_F(GraphDialogsTest, ShadeDialogLabelsFollowTheAxisAndTheKind)
{
    auto graph = quarterlyGraph(graphTypeLine, 2);
    GraphSelection selection;
    struct Seen {
        std::string start, end, startText, endText;
        bool endEnabled = false, left = false, right = false;
    };
    // Makes a script step that photographs the dialog into the given Seen. The step keeps a
    // reference, so the Seen must live until the dialog has closed.
    const auto look = [](Seen &seen) {
        return [&seen](Dialog &d) {
            // The values are assigned by position and must follow the order in which Seen declares
            // its members: the four texts, then the end edit, the left scale and the right scale.
            seen = {controlText(d, shadeStartLabel),        controlText(d, shadeEndLabel),
                    controlText(d, shadeStartEdit),         controlText(d, shadeEndEdit),
                    controlEnabled(d, shadeEndEdit),        controlEnabled(d, shadeHorizontalLeft),
                    controlEnabled(d, shadeHorizontalRight)};
        };
    };
    // A new vertical band on a dated graph: dates of the graph's sample.
    Seen band, line, horizontal;
    // The first look comes before any choice and so records the opening state. The script returns
    // to the vertical band before typing, because the typed texts are dates and belong to the
    // observation axis.
    driver.scriptDialog("SHADEDLG")
        .then(look(band))
        .check(shadeLineRadio)
        .then(look(line))
        .check(shadeAreaRadio)
        .check(shadeHorizontalLeft)
        .then(look(horizontal))
        .check(shadeVertical)
        .type(shadeStartEdit, "1990Q2")
        .type(shadeEndEdit, "1990Q4")
        .press(platform::buttonOk);
    graph->addLineOrShade(&selection);
    EXPECT_EQ(band.start, "Left obs:");
    EXPECT_EQ(band.end, "Right obs:");
    EXPECT_EQ(band.startText, "1990:1");
    EXPECT_EQ(band.endText, "1991:1");
    EXPECT_TRUE(band.endEnabled);
    // Only the left axis carries series: the right scale cannot be chosen.
    EXPECT_TRUE(band.left);
    EXPECT_FALSE(band.right);
    // A line needs one position only, so the end label is emptied and the end edit disabled;
    // choosing the area again brings both labels back.
    EXPECT_EQ(line.start, "Observation:");
    EXPECT_EQ(line.end, "");
    EXPECT_FALSE(line.endEnabled);
    EXPECT_EQ(horizontal.start, "Top value:");
    EXPECT_EQ(horizontal.end, "Bottom value:");

    // As SHADE(B) 1990Q2 1990Q4 would make it.
    ASSERT_EQ(drawingsOf(*graph).size(), 1u);
    const DrawObj &made = *drawingsOf(*graph).front();
    const sample &dates = *graph->graphSample();
    EXPECT_FALSE(made.line);
    EXPECT_TRUE(made.timeAxis);
    EXPECT_EQ(made.axis, 2);
    // Observations are counted from the start of the sample: 1990Q2 is one quarter after 1990Q1
    // and 1990Q4 three after.
    EXPECT_EQ(made.from, dates.first() + 1);
    EXPECT_EQ(made.to, dates.first() + 3);

    // A cancelled new one leaves nothing behind.
    driver.scriptDialog("SHADEDLG").press(platform::buttonCancel);
    graph->addLineOrShade(&selection);
    EXPECT_EQ(drawingsOf(*graph).size(), 1u);
}

TEST_F(GraphDialogsTest, ABadRangeShowsItsErrorAndOpensTheDialogAgain)
{
    // Laid out: the scales a horizontal band is checked against exist.
    testing::PlotFixture fixture(graphTypeLine, testing::annualRange(5), {{1, 2, 3, 4, 5}});
    fixture.scaleAndPlace();
    Graph *graph = fixture.graph.get();
    DrawObj *object = graph->addLineObject(0, 2.5, -1, 0, -1);
    ASSERT_NE(object, nullptr);
    // A horizontal band on the left scale whose start is no number: 841, then
    // the dialog again on the fields just entered, the range as it was.
    int again = -1, againAxis = -1;
    std::string againStart;
    // Two scripts are queued for one call of editDialog: the first is used by the run that fails
    // on "high", the second by the dialog that opens again after the error box.
    driver.scriptDialog("SHADEDLG")
        .check(shadeAreaRadio)
        .type(shadeStartEdit, "high")
        .type(shadeEndEdit, "1")
        .press(platform::buttonOk);
    driver.scriptDialog("SHADEDLG")
        .then([&](Dialog &d) {
            again = platform::isControlChecked(d, shadeAreaRadio) ? 1 : 0;
            // Gives 0 for the left scale and 2 for either other choice, following the axis numbers
            // of GrShadeRecord.
            againAxis = platform::isControlChecked(d, shadeHorizontalLeft) ? 0 : 2;
            againStart = controlText(d, shadeStartEdit);
        })
        .type(shadeStartEdit, "1")
        .type(shadeEndEdit, "3")
        .press(platform::buttonOk);
    // The list of questions is shared beyond this test, so it is emptied here and the message
    // found below must come from this edit.
    platform::scriptedQuestions().clearAsked();
    EXPECT_EQ(object->editDialog(), 1);
    // Two runs of the dialog with the error box between them.
    std::vector<std::string> order;
    for (const auto &r : driver.dialogs().runs())
        order.push_back(r.templateName);
    EXPECT_EQ(order, (std::vector<std::string>{"SHADEDLG", "ErrorBox", "SHADEDLG"}));
    ASSERT_FALSE(platform::scriptedQuestions().asked().empty());
    EXPECT_NE(platform::scriptedQuestions().asked().back().text.find("Bad Line/Shade"),
              std::string::npos);
    // The range error is used up by the error box, so the caller of editDialog sees a plain
    // success once the second run is accepted.
    EXPECT_FALSE(errorPending());
    // The choice of area survives the failed run, but the start field shows the object's old 2.5
    // and not the rejected "high".
    EXPECT_EQ(again, 1);
    EXPECT_EQ(againAxis, 0);
    // Compared as a number, so the check does not depend on how many decimals the dialog shows.
    EXPECT_EQ(std::stod(againStart), 2.5);
    EXPECT_FALSE(object->line);
    EXPECT_EQ(object->from, 1);
    EXPECT_EQ(object->to, 3);

    // An end before the start is put in order, as SHADE does.
    driver.scriptDialog("SHADEDLG")
        .type(shadeStartEdit, "4")
        .type(shadeEndEdit, "2")
        .press(platform::buttonOk);
    EXPECT_EQ(object->editDialog(), 1);
    EXPECT_EQ(object->from, 2);
    EXPECT_EQ(object->to, 4);

    // Cancel changes nothing.
    driver.scriptDialog("SHADEDLG").type(shadeStartEdit, "9").press(platform::buttonCancel);
    EXPECT_EQ(object->editDialog(), 0);
    EXPECT_EQ(object->from, 2);
}

TEST_F(GraphDialogsTest, OneDialogShadesEverySubgraphThatTakesIt)
{
    auto graph = multipleGraph(3);
    // The second sub-graph has no sample: its range fails and it gets none.
    Graph &bare = *graph->subgraphs()[1];
    // Without a sample the typed years cannot be turned into observations for this sub-graph.
    bare.setGraphSample(nullptr);
    GraphSelection selection;
    driver.scriptDialog("SHADEDLG")
        .type(shadeStartEdit, "1991")
        .type(shadeEndEdit, "1992")
        .press(platform::buttonOk);
    graph->addLineOrShade(&selection);
    // The failure in one sub-graph must neither stop the others nor leave an error pending for the
    // caller.
    EXPECT_FALSE(errorPending());
    const std::vector<Graph *> parts = graph->subgraphs();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(drawingsOf(*parts[1]).size(), 0u);
    for (Graph *sub : {parts[0], parts[2]}) {
        ASSERT_EQ(drawingsOf(*sub).size(), 1u);
        const DrawObj &band = *drawingsOf(*sub).front();
        EXPECT_FALSE(band.line);
        // The sub-graphs begin in 1990, so 1991 is the first observation plus 1 and 1992 plus 2.
        EXPECT_EQ(band.from, sub->graphSample()->first() + 1);
        EXPECT_EQ(band.to, sub->graphSample()->first() + 2);
    }
    // With a sub-graph selected only that one gets the new band.
    selection.selected = parts[2];
    driver.scriptDialog("SHADEDLG")
        .type(shadeStartEdit, "1990")
        .type(shadeEndEdit, "1991")
        .press(platform::buttonOk);
    graph->addLineOrShade(&selection);
    // The first sub-graph still has its one band, while the selected third now has two.
    EXPECT_EQ(drawingsOf(*parts[0]).size(), 1u);
    EXPECT_EQ(drawingsOf(*parts[2]).size(), 2u);
}

TEST_F(GraphDialogsTest, AlignmentDialogPlacesSubgraphsAsAlignDoes)
{
    // Two identical graphs, one aligned through the dialog and one through the words of the
    // command, so that the positions can be compared without writing out any coordinates.
    auto viaDialog = multipleGraph(10);
    auto viaWords = multipleGraph(10);
    std::string columns, horizontal, vertical;
    driver.scriptDialog("MULTALIGN")
        .then([&](Dialog &d) {
            columns = controlText(d, alignColumnsEdit);
            horizontal = controlText(d, alignHorizontalEdit);
            vertical = controlText(d, alignVerticalEdit);
        })
        .type(alignColumnsEdit, "2")
        .type(alignHorizontalEdit, "0.5")
        .type(alignVerticalEdit, "0.25")
        .press(platform::buttonOk);
    viaDialog->showAlignDialog();
    // Ten sub-graphs without a stored alignment: floor(sqrt(10)) columns, 1.25 inches.
    EXPECT_EQ(columns, "3");
    EXPECT_EQ(horizontal, "1.25");
    EXPECT_EQ(vertical, "1.25");
    // The order is columns, horizontal, vertical, whereas the control ids put the vertical edit
    // (426) before the horizontal one (427).
    const std::vector<vstring> words = {vstring("2"), vstring("0.5"), vstring("0.25")};
    ASSERT_TRUE(viaWords->alignCommand(words));
    const std::vector<Graph *> a = viaDialog->subgraphs(), b = viaWords->subgraphs();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k]->x, b[k]->x) << k;
        EXPECT_EQ(a[k]->y, b[k]->y) << k;
    }
    // With two columns the second sub-graph stands beside the first, and the third wraps round to
    // the first column again.
    EXPECT_NE(a[1]->x, a[0]->x);
    EXPECT_EQ(a[2]->x, a[0]->x);

    // Stored now: the dialog offers what was stored; a spacing that is no number changes nothing.
    driver.scriptDialog("MULTALIGN")
        .then([&](Dialog &d) {
            columns = controlText(d, alignColumnsEdit);
            horizontal = controlText(d, alignHorizontalEdit);
        })
        .type(alignColumnsEdit, "5")
        .type(alignVerticalEdit, "wide")
        .press(platform::buttonOk);
    viaDialog->showAlignDialog();
    EXPECT_EQ(columns, "2");
    EXPECT_EQ(horizontal, "0.5");
    // The other graph still has its two columns, so equal positions show that the valid "5" was
    // dropped together with the bad spacing: the three fields are taken as a whole or not at all.
    for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_EQ(a[k]->x, b[k]->x) << k;

    // Not a multiple graph: no dialog.
    auto plain = quarterlyGraph(graphTypeLine, 1);
    const std::size_t runs = driver.dialogs().runs().size();
    plain->showAlignDialog();
    EXPECT_EQ(driver.dialogs().runs().size(), runs);
}

TEST_F(GraphDialogsTest, FontDialogStoresPointsTimesHundredAtTheResolution)
{
    platform::LogicalFont font = defaultGraphFont();
    // A value other than zero, so that losing the escapement would show.
    font.escapement = 900;
    platform::scriptedFontDialogs().clear();
    // The size is queued in tenths of a point: 120 is 12 points.
    platform::scriptedFontDialogs().queueChoice("Courier New", 120);
    ASSERT_TRUE(chooseGraphFont(&font, 72, nullptr));
    EXPECT_EQ(font.height, -1200); // 12 points x 100 at 72 units an inch
    EXPECT_EQ(font.escapement, 900);
    EXPECT_EQ(font.faceNameText(), "Courier New");
    platform::scriptedFontDialogs().queueChoice("Arial", 95);
    ASSERT_TRUE(chooseGraphFont(&font, 144, nullptr));
    // 9.5 x 100 x 144 / 72 = 1900, negative as all heights stored by this dialog are.
    EXPECT_EQ(font.height, -1900); // 9.5 points at 144 units an inch
    // Cancel (an empty queue) changes nothing; no font answers false at once.
    const platform::LogicalFont before = font;
    EXPECT_FALSE(chooseGraphFont(&font, 72, nullptr));
    EXPECT_EQ(font, before);
    // The count of requests shows that a null font is turned away before the font dialog is asked
    // for at all.
    const std::size_t asked = platform::scriptedFontDialogs().requests().size();
    EXPECT_FALSE(chooseGraphFont(nullptr, 72, nullptr));
    EXPECT_EQ(platform::scriptedFontDialogs().requests().size(), asked);

    // The pane's font command: the selected object's font, else the graph's.
    auto graph = quarterlyGraph(graphTypeLine, 1);
    GrTextObject *label = graph->addTextAt(vstring("note"), 0, 0, 10, false, 8, 1);
    GraphSelection selection;
    selection.selected = label;
    platform::scriptedFontDialogs().queueChoice("Arial", 180);
    EXPECT_TRUE(editGraphFont(*graph, &selection));
    // 180 tenths are 18 points and give 1800 units, so the graph's own resolution is 72 here.
    EXPECT_EQ(label->fontRecord()->height, -1800);
    selection.selected = nullptr;
    platform::scriptedFontDialogs().queueChoice("Arial", 140);
    EXPECT_TRUE(editGraphFont(*graph, &selection));
    EXPECT_EQ(graph->fontRecord()->height, -1400);
    // The label keeps its own font when the graph's font is changed.
    EXPECT_EQ(label->fontRecord()->height, -1800);
    EXPECT_FALSE(editGraphFont(*graph, &selection));
    EXPECT_EQ(graph->fontRecord()->height, -1400);
    // The queue is shared between tests, so nothing may be left in it.
    platform::scriptedFontDialogs().clear();
}

TEST_F(GraphDialogsTest, ContextMenuFollowsTheSelection)
{
    auto plain = quarterlyGraph(graphTypeLine, 1);
    auto multiple = multipleGraph(2);
    GrTextObject *note = multiple->addTextObject(vstring("note"), 0, false, 1);
    // Nothing selected and the graph itself selected give the same menu; a sub-graph and a text
    // label each have a code of their own.
    EXPECT_EQ(plain->contextMenuCode(nullptr), 18);
    EXPECT_EQ(plain->contextMenuCode(plain.get()), 18);
    EXPECT_EQ(multiple->contextMenuCode(nullptr), 50);
    EXPECT_EQ(multiple->contextMenuCode(multiple.get()), 50);
    EXPECT_EQ(multiple->contextMenuCode(multiple->subgraphs()[0]), 51);
    EXPECT_EQ(multiple->contextMenuCode(note), 68);
    EXPECT_EQ(plain->windowKindCode(), 21);
}

// Templates need named graphs of a workfile.
class GraphTemplateDialogTest : public session_testing::SessionTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the commands and services are installed before the
        // graphs are made through them. G0 then gets options, a text and a band, so a template has
        // something of each sort to pass on, while G1 and G2 stay plain line graphs.
        SessionTest::SetUp();
        installObjectCommands();
        installGraphServices();
        openWorkfile("W", freqAnnual, "1991", "2000");
        countingSeries("X");
        run("SERIES Y = X * X");
        run("GRAPH G0.BAR X Y");
        procedure("G0", "OPTIONS", {}, "-INBOX LINEPAT");
        procedure("G0", "TEXT", {"T"}, "\"Template note\"");
        procedure("G0", "SHADE", {"S", "B"}, "1993 1995");
        run("GRAPH G1.LINE X Y");
        run("GRAPH G2.LINE X Y");
    }
    // The graph's procedure of the word, as the command road runs it.
    static void procedure(const char *name, const char *word, std::vector<std::string> options,
                          const char *arguments)
    {
        int code = lookupKeyword(graphKeywordTable(), word);
        std::vector<vstring> items;
        for (const std::string &option : options)
            items.emplace_back(option);
        // The list is filled up with empty words to twenty entries, so runCommand gets the same
        // length whether or not options were given.
        items.resize(20);
        (void)graphNamed(name).runCommand(code, items, vstring(arguments));
        EXPECT_FALSE(errorPending()) << name << "." << word << ": " << errorCode();
        // Cleared after the check so that one failed procedure is reported once and does not make
        // the following ones fail too.
        clearError();
    }
    static void run(const std::string &text)
    {
        const bool done = executeCommandText(vstring(text));
        // When a command fails, the last question asked is added to the failure text, which names
        // the cause.
        const auto &asked = platform::scriptedQuestions().asked();
        EXPECT_TRUE(done) << text << ": " << (asked.empty() ? "" : asked.back().text);
    }
    static Graph &graphNamed(const char *name)
    {
        // The name must belong to a graph in the current workfile, since the pointer is
        // dereferenced without a check.
        return *dynamic_cast<Graph *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
};

// What a template gives a graph: its type, settings and objects.
std::string describeGraph(Graph &graph)
{
    // Everything goes into one string, so two graphs are compared with a single EXPECT_EQ that
    // prints both. Objects appear in child order, so a copy that reorders them counts as
    // different.
    std::string s = "type=" + std::to_string(graph.attributes().graphType) +
                    " boxed=" + std::to_string(graph.attributes().boxed) +
                    " pattern=" + std::to_string(graph.attributes().patternAlways);
    for (auto &child : graph.children()) {
        if (!child)
            continue;
        if (child->kind() == graphObjectText)
            s += " text:" + static_cast<GrTextObject &>(*child).text.toStdString();
        if (child->kind() == graphObjectDrawing) {
            const auto &band = static_cast<DrawObj &>(*child);
            s += " band:" + std::to_string(band.from) + "-" + std::to_string(band.to);
        }
    }
    return s;
}

TEST_F(GraphTemplateDialogTest, TemplateDialogCopiesAsTheTemplateWordDoes)
{
    // G2 is the model, made by the word with its T option, which matches the objects radio chosen
    // in the dialog for G1. The name typed there is in lower case and must still find G0.
    procedure("G2", "TEMPLATE", {"T"}, "G0");
    driver.scriptDialog("GRTEMPLATE")
        .type(templateNameEdit, "g0")
        .check(templateObjectsRadio)
        .press(platform::buttonOk);
    procedure("G1", "TEMPLATE", {}, "");
    // The script has been used, so TEMPLATE without an argument did open the dialog.
    EXPECT_FALSE(driver.dialogs().hasScript("GRTEMPLATE"));
    EXPECT_EQ(describeGraph(graphNamed("G1")), describeGraph(graphNamed("G2")));
    // Two graphs that had both received no objects would also compare equal, so the text and the
    // band are looked for by themselves.
    EXPECT_NE(describeGraph(graphNamed("G1")).find("text:Template note"), std::string::npos);
    EXPECT_NE(describeGraph(graphNamed("G1")).find("band:"), std::string::npos);

    // "Copy options" alone leaves the objects; Cancel changes nothing.
    run("GRAPH G3.LINE X Y");
    run("GRAPH G4.LINE X Y");
    procedure("G4", "TEMPLATE", {}, "G0");
    // No radio is touched, so this run relies on the dialog opening with "Copy options" chosen;
    // G4, made by the word without T, is the model.
    driver.scriptDialog("GRTEMPLATE").type(templateNameEdit, "G0").press(platform::buttonOk);
    procedure("G3", "TEMPLATE", {}, "");
    EXPECT_EQ(describeGraph(graphNamed("G3")), describeGraph(graphNamed("G4")));
    const std::string before = describeGraph(graphNamed("G3"));
    driver.scriptDialog("GRTEMPLATE").type(templateNameEdit, "G2").press(platform::buttonCancel);
    procedure("G3", "TEMPLATE", {}, "");
    EXPECT_EQ(describeGraph(graphNamed("G3")), before);

    // In a program no dialog opens.
    programState().programRunning = true;
    const std::size_t runs = driver.dialogs().runs().size();
    // The helper also checks for a pending error, so a TEMPLATE without a name has to pass quietly
    // in a program.
    procedure("G3", "TEMPLATE", {}, "");
    // The flag belongs to the shared program state and is put back before the last check.
    programState().programRunning = false;
    EXPECT_EQ(driver.dialogs().runs().size(), runs);
}

} // namespace
} // namespace zolvin
