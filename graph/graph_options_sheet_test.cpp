// graph_options_sheet_test.cpp: the "Graph Options" sheet driven by scripts: the page it opens on,
// the type list, control actions against the record and against the equivalent option words,
// multiple graphs (apply to all, own settings, undo, cancel after Apply) and the global defaults.
#include "graph/graph_options_sheet.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "graph/axis_scales.h"
#include "graph/date_axes.h"
#include "graph/graph.h"
#include "graph/graph_procedures.h"
#include "graph/graph_services.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "platform/ui/colour_dialog.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::Dialog;
using platform::DropDownList;
using platform::PropertySheet;

// Name the sheet goes by in the test driver. Scripts are queued under it and each recorded run
// reports it as `templateName`, so it must match the name the sheet opens with, or the queued
// steps are not the ones it gets.
const char *const sheetName = "GraphOptions";

// `count` periods starting at `first`, which has to be written in the notation of the frequency:
// "1990" for annual data, "1990:1" for quarterly, "1/3/1990" for five-day weeks.
sample rangeOf(int frequency, const char *first, int count)
{
    vstring base(first);
    return sample(frequency, base, count);
}

// A top graph of the type over n series of annual (or the frequency's) data.
std::unique_ptr<Graph> makeGraph(int type, int n, int frequency = freqAnnual,
                                 const char *first = "1990")
{
    // The default record must exist before a `Graph` is constructed, because a new graph takes its
    // settings from it.
    buildDefaultRecord();
    auto graph = std::make_unique<Graph>(type, nullptr, nullptr);
    std::vector<std::vector<double>> columns;
    // Series i holds 1+i, 2+i, 3, 4-i, 5, so series 1 is 2, 3, 3, 3, 5. The five values per column
    // match the count of 5 in the range below; change both together.
    for (int i = 0; i < n; ++i)
        columns.push_back({1.0 + i, 2.0 + i, 3.0, 4.0 - i, 5.0});
    graph->fillFromColumns(rangeOf(frequency, first, 5), columns, {});
    // Set after the fill, so that the record carries the requested type whatever the earlier steps
    // left in it.
    graph->attributes().setGraphType(type);
    return graph;
}

// A multiple graph of n line sub-graphs of two series each.
std::unique_ptr<Graph> makeMultiple(int n)
{
    buildDefaultRecord();
    // The parent has no columns of its own. The data and the line settings that the tests compare
    // sit in its sub-graphs.
    auto graph = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
        auto sub = std::make_unique<Graph>(graphTypeLine, graph.get(), nullptr);
        // Both columns have three values to match the range of three periods. Only the last value
        // of the second column differs between sub-graphs: 1, 2, 3 for i = 0, 1, 2.
        std::vector<std::vector<double>> columns = {{1, 2, 3}, {3, 2, 1.0 + i}};
        sub->fillFromColumns(rangeOf(freqAnnual, "1990", 3), columns, {});
        // A different line byte per sub-graph (1, 2, 3 for n = 3) lets a test tell whether a
        // sub-graph kept its own lines or received those of another. `true` is passed because the
        // entry is to be written.
        sub->attributes().seriesEntry(0, true)->lineByte = static_cast<std::uint8_t>(i + 1);
        // The parent takes ownership here and `sub` is empty afterwards, so everything that needs
        // the pointer comes before this line.
        graph->appendChild(std::move(sub));
    }
    return graph;
}

// Null when the sheet has no such control or it is not a list; a step can use that to see whether
// the list is on the page shown. Ids such as 2001 to 2005 recur on several pages with different
// meanings, so select the page before asking for the list.
DropDownList *listOf(Dialog &sheet, int id)
{
    return dynamic_cast<DropDownList *>(sheet.control(id));
}

bool isChecked(Dialog &sheet, int id)
{
    return platform::isControlChecked(sheet, id);
}

bool isEnabled(Dialog &sheet, int id)
{
    // An absent control gives false, the same answer as a disabled one.
    platform::Window *found = sheet.control(id);
    return found && found->isEnabled();
}

// The settings and entries a record is compared by.
std::string describe(const GrAttributes &r)
{
    // Builds one line of name=value pairs, so that two records compare as strings and a failed
    // comparison prints the differing field. Only the fields added here take part: a new setting
    // that the sheet can change has to be added, or the comparisons will not notice it.
    std::string s;
    // Widening to `long long` lets flags, bytes, colours and characters share one path. A
    // character therefore shows as its code: legend columns 'A' print as lcol=65.
    const auto add = [&s](const char *name, long long v) {
        s += name;
        s += '=';
        s += std::to_string(v);
        s += ' ';
    };
    add("frame", r.frameSize);
    // `strnlen` stops at six characters, so a size text that fills its field without a terminating
    // zero is not read past its end.
    s += std::string(r.customWidth, strnlen(r.customWidth, 6)) + "x" +
         std::string(r.customHeight, strnlen(r.customHeight, 6)) + " ";
    add("boxed", r.boxed);
    add("indent", r.indent);
    add("colour", r.useColour);
    add("yellow", r.yellowBackground);
    add("fwidth", r.frameWidthIndex);
    add("solid", r.solidAlways);
    add("pattern", r.patternAlways);
    add("above", r.barLabelAbove);
    add("inside", r.barLabelInside);
    add("space", r.spaceBars);
    add("pie", r.pieLabels);
    add("legend", r.legendShown);
    add("lpos", r.legendSettings.legendPosition);
    add("lbox", r.legendSettings.legendInBox);
    add("lcol", r.legendSettings.legendColumns[0]);
    add("font", r.textFont.height);
    add("cross", r.dualScaleCrossing);
    add("dformat", r.dateFormat);
    add("dmode", r.dateTickMode);
    s += std::string("start=") + r.dateTickStart + " ";
    for (const AxisSettings &a : r.axis) {
        add("scale", a.scaleType);
        add("ticks", a.ticks);
        add("range", a.rangeMode);
        add("grid", a.grid);
        s += std::string(a.maxText) + "/" + a.minText + " ";
    }
    add("stacked", r.stacked);
    add("type", r.graphType);
    // The entry count is part of what is compared: a record with one more entry gives a longer
    // string even when the shared entries are equal.
    for (int i = 0; i < r.seriesEntryCount(); ++i) {
        const GrSeriesAttr &e = *r.seriesEntry(i);
        s += "[";
        add("lc", e.lineColour);
        add("fc", e.fillColour);
        add("lb", e.lineByte);
        add("sb", e.symbolByte);
        add("w", e.widthIndex);
        add("g", e.greyShade);
        add("h", e.hatch);
        add("ax", e.axisRequested);
        s += e.legendText.toStdString() + "]";
    }
    return s;
}

// Base of the sheet tests. `run` queues a script with the driver, opens the sheet and returns its
// result; the steps run while the sheet is open, and the test checks the record after the call.
// The variables the steps capture by reference are therefore filled once `run` has returned.
class GraphSheetTest : public ::testing::Test {
protected:
    // The error state lives outside the fixture, so it is cleared on both sides: an error from an
    // earlier test must not be read here, nor one from here in the next.
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }

    // Runs the sheet with the steps, then presses the closing button (0: none).
    int run(Graph *graph, int pageCode, std::function<void(Dialog &)> steps, int closing)
    {
        // The script has to be queued before the sheet opens, because `showGraphOptionsSheet`
        // returns only when the sheet has closed and leaves no later moment to press anything.
        platform::DialogScript &script = driver.scriptDialog(sheetName);
        script.then(std::move(steps));
        if (closing)
            script.press(closing);
        return showGraphOptionsSheet(graph, nullptr, pageCode);
    }

    // A member, so queued scripts and the list of recorded dialog runs start empty for each test.
    // Run counts can be compared with fixed numbers for that reason.
    platform::TestDriver driver;
};

TEST_F(GraphSheetTest, OpensOnThePageOfTheCallerOrTheGraphType)
{
    struct Case {
        const char *name;
        int type;
        int pageCode;
        const char *title;
    };
    // Codes 9 and 11 name a page whatever the graph type: the bar graph with 11 opens on the axes,
    // not on its bars. Codes 1 and -1 follow the type: lines for a line graph, bars for bar and
    // pie, and the Type page for scatter and error bars.
    const Case cases[] = {
        {"legend double click", graphTypeLine, 9, "Legend"},
        {"right axis", graphTypeBar, 11, "Axes & Scaling"},
        {"line graph", graphTypeLine, 1, "Lines & Symbols"},
        {"bar graph", graphTypeBar, -1, "Bars & Pies"},
        {"pie", graphTypePie, 1, "Bars & Pies"},
        {"scatter", graphTypeScatter, 1, "Type"},
        {"error bars", graphTypeErrorBar, 1, "Type"},
    };
    for (const Case &c : cases) {
        auto graph = makeGraph(c.type, 3);
        std::string shown, axis;
        std::vector<std::string> titles;
        // Starts as the opposite of what is expected, so the check fails if the steps never run.
        // The global part below starts it at true for the same reason.
        bool apply = false;
        run(
            graph.get(), c.pageCode,
            [&](Dialog &d) {
                auto &sheet = dynamic_cast<PropertySheet &>(d);
                shown = sheet.activePage()->title();
                titles = sheet.tabTitles();
                apply = d.control(PropertySheet::buttonApply) != nullptr;
                // Filled only when the page shown has the axis list; on the other pages `axis`
                // stays empty and is not checked.
                if (DropDownList *axes = listOf(d, 444))
                    axis = axes->items()[static_cast<std::size_t>(axes->selected())];
            },
            platform::buttonCancel);
        EXPECT_EQ(shown, c.title) << c.name;
        EXPECT_TRUE(apply) << c.name;
        EXPECT_EQ(titles, (std::vector<std::string>{"Type", "General", "Axes & Scaling", "Legend",
                                                    "Lines & Symbols", "Bars & Pies"}))
            << c.name;
        if (c.pageCode == 11)
            EXPECT_EQ(axis, "Right Axis and Scale");
    }

    // The global mode: no Type page and no Apply; the same numbers pick the page after.
    std::vector<std::string> titles;
    std::string shown;
    bool apply = true;
    run(
        nullptr, graphSheetGlobal,
        [&](Dialog &d) {
            auto &sheet = dynamic_cast<PropertySheet &>(d);
            titles = sheet.tabTitles();
            shown = sheet.activePage()->title();
            apply = d.control(PropertySheet::buttonApply) != nullptr;
        },
        platform::buttonCancel);
    // Without the Type page the shared pages move down by one: General is page 0 here and page 1
    // on a graph's sheet. Metafiles takes index 5, which on a graph's sheet is Bars & Pies, so
    // `selectPage` numbers cannot be carried from one mode to the other.
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Axes & Scaling", "Legend",
                                                "Lines & Symbols", "Bars & Pies", "Metafiles"}));
    EXPECT_FALSE(apply);
    EXPECT_EQ(shown, "General");
}

// OPTIONS without words, its option slots all empty as a command passes them, opens the sheet
// where a dialog may show (here its General page answered by the page's template, then the
// sheet's OK); any word applies the words and opens nothing; in a program nothing opens.
TEST_F(GraphSheetTest, OptionsWithoutWordsOpenTheSheet)
{
    // These two states are shared by the whole program, so the three flags changed below are saved
    // first and put back at the end.
    ProgramState &program = programState();
    DialogState &dialogs = dialogState();
    const bool savedCommand = program.commandInProgress, savedRunning = program.programRunning;
    const bool savedAvailable = dialogs.dialogsAvailable;
    // The combination under which the empty command opens the sheet: a command in progress, no
    // program running and dialogs available. The last part of the test turns only `programRunning`
    // on and expects no dialog.
    program.commandInProgress = true;
    program.programRunning = false;
    dialogs.dialogsAvailable = true;
    const std::vector<vstring> noOptions(20);
    auto graph = makeGraph(graphTypeLine, 2);
    // Fixes the starting value at 1, so that the 0 found afterwards can only come from the answer
    // "0" given to control 466.
    ASSERT_EQ(graph->attributes().yellowBackground, 1);
    driver.scriptDialog("OPTIONGENERAL").set(466, "0");
    driver.scriptDialog(sheetName).press(platform::buttonOk);
    int code = graphProcedureOptions;
    (void)graph->runCommand(code, noOptions, vstring(""));
    // Two runs, in this order: the General page answered by its own template, then the sheet that
    // holds it. The count is asserted before the entries are indexed.
    ASSERT_EQ(driver.dialogs().runs().size(), 2U);
    EXPECT_EQ(driver.dialogs().runs()[0].templateName, "OPTIONGENERAL");
    EXPECT_EQ(driver.dialogs().runs()[1].templateName, sheetName);
    EXPECT_EQ(graph->attributes().yellowBackground, 0);

    (void)graph->runCommand(code, noOptions, vstring("-inbox"));
    // The word takes effect although it is in lower case. That neither this command nor the one in
    // a running program opened a dialog is checked by the run count below, which is still 2.
    EXPECT_EQ(graph->attributes().boxed, 0);
    program.programRunning = true;
    (void)graph->runCommand(code, noOptions, vstring(""));
    EXPECT_EQ(driver.dialogs().runs().size(), 2U);
    EXPECT_FALSE(errorPending());
    program.commandInProgress = savedCommand;
    program.programRunning = savedRunning;
    dialogs.dialogsAvailable = savedAvailable;
}

TEST_F(GraphSheetTest, GraphObjectsOpenTheSheetOnTheirPage)
{
    auto graph = makeGraph(graphTypeBar, 2);
    // The objects are built on the graph and declared after it, so they are destroyed before it.
    // Keep that order when adding one.
    Legend legend(*graph);
    DataScaleObject right(*graph, 1);
    TimeScaleObject dates(*graph);
    GrTextObject label(graph.get(), false);
    struct Case {
        GraphObject *object;
        const char *title;
        int axis;
    };
    // The axis is the index in list 444: 1 for the right scale, 2 for the date scale at the
    // bottom. -1 means the page is not the axes page and the list is not read. The graph itself
    // opens by its type, here bars.
    for (const Case &c :
         {Case{&legend, "Legend", -1}, Case{&right, "Axes & Scaling", 1},
          Case{&dates, "Axes & Scaling", 2}, Case{graph.get(), "Bars & Pies", -1}}) {
        std::string shown;
        int axis = -1;
        // The step captures `c` and the locals by reference. That holds because `editDialog` below
        // runs the script within the same pass of the loop.
        driver.scriptDialog(sheetName)
            .then([&](Dialog &d) {
                shown = dynamic_cast<PropertySheet &>(d).activePage()->title();
                if (c.axis >= 0)
                    axis = listOf(d, 444)->selected();
            })
            .press(platform::buttonCancel);
        // The answer is 1 although the sheet was cancelled, so it does not tell whether anything
        // changed. The label's own text dialog below answers 0.
        EXPECT_EQ(c.object->editDialog(), 1) << c.title;
        EXPECT_EQ(shown, c.title);
        EXPECT_EQ(axis, c.axis) << c.title;
    }
    // A label of its own font opens its text dialog, not the sheet; one in the
    // record's font opens the legend page.
    const std::size_t runs = driver.dialogs().runs().size();
    EXPECT_EQ(label.editDialog(), 0);
    ASSERT_EQ(driver.dialogs().runs().size(), runs + 1);
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "GRTEXT");
    // This field alone changes the route: the same label now opens the sheet, and the run count
    // goes up by one more.
    label.recordFont = 1;
    driver.scriptDialog(sheetName).press(platform::buttonCancel);
    EXPECT_EQ(label.editDialog(), 1);
    EXPECT_EQ(driver.dialogs().runs().size(), runs + 2);
}

TEST_F(GraphSheetTest, TypeListFollowsTheSeriesAndSetsTheType)
{
    {
        // Three series give one X-Y entry, so index 2 is the pie. With four series, below, the X-Y
        // entry splits into "one X" and "pairs", and the same index 2 picks the pairs type. An
        // index in this list has a meaning only together with the series count.
        auto graph = makeGraph(graphTypeLine, 3);
        std::vector<std::string> items;
        run(
            graph.get(), 1,
            [&](Dialog &d) {
                // Page code 1 opens a line graph on Lines & Symbols, so the Type page has to be
                // selected before its list can be used.
                d.selectPage(0);
                items = listOf(d, 350)->items();
                listOf(d, 350)->choose(2);
            },
            platform::buttonOk);
        EXPECT_EQ(items,
                  (std::vector<std::string>{"Time/Observation Plot", "X-Y Graph", "Pie Chart"}));
        EXPECT_EQ(graph->attributes().graphType, graphTypePie);
    }
    {
        auto graph = makeGraph(graphTypeLine, 4);
        std::vector<std::string> items;
        run(
            graph.get(), 1,
            [&](Dialog &d) {
                d.selectPage(0);
                items = listOf(d, 350)->items();
                listOf(d, 350)->choose(2);
            },
            platform::buttonOk);
        EXPECT_EQ(items, (std::vector<std::string>{
                             "Time/Observation Plot", "X-Y Graph - (one X, multiple Y's)",
                             "X-Y Graph - (data in X-Y pairs)", "Pie Chart"}));
        EXPECT_EQ(graph->attributes().graphType, graphTypeXYPairs);
    }
    {
        auto graph = makeGraph(graphTypeLine, 3);
        // With this field set to 5 the list shrinks to the single item "Special" and is disabled,
        // although the series count and line type are the ones that gave three items above.
        graph->attributes().specialKind = 5;
        std::vector<std::string> items;
        bool enabled = true;
        run(
            graph.get(), 1,
            [&](Dialog &d) {
                d.selectPage(0);
                items = listOf(d, 350)->items();
                enabled = isEnabled(d, 350);
            },
            platform::buttonCancel);
        EXPECT_EQ(items, (std::vector<std::string>{"Special"}));
        EXPECT_FALSE(enabled);
    }
    // "Stack lines & bars": two series besides the X series, on XY, line or bar graphs.
    struct Stack {
        int type;
        int series;
        bool enabled;
    };
    // An XY line graph spends one series on X: with 2 series only one is left to stack and the box
    // is disabled, with 3 two are left and it is enabled. A line graph has no X series, so 2 are
    // enough. Spike and pie stay disabled even with 3.
    for (const Stack &c : {Stack{graphTypeLine, 2, true}, Stack{graphTypeLine, 1, false},
                           Stack{graphTypeBar, 2, true}, Stack{graphTypeXYLine, 2, false},
                           Stack{graphTypeXYLine, 3, true}, Stack{graphTypeSpike, 3, false},
                           Stack{graphTypePie, 3, false}}) {
        auto graph = makeGraph(c.type, c.series);
        // Starts as the opposite of the expected value, so a case cannot pass without its steps
        // having run.
        bool enabled = !c.enabled;
        run(
            graph.get(), 1,
            [&](Dialog &d) {
                d.selectPage(0);
                enabled = isEnabled(d, 455);
            },
            platform::buttonCancel);
        EXPECT_EQ(enabled, c.enabled) << c.type << " " << c.series;
    }
    // A detailed type: bar.
    auto graph = makeGraph(graphTypeLine, 3);
    run(
        graph.get(), 1,
        [&](Dialog &d) {
            d.selectPage(0);
            // List 479 holds the detailed types; its item 1 is the bar type, while list 350 offers
            // only the broad kinds.
            listOf(d, 479)->choose(1);
        },
        platform::buttonOk);
    EXPECT_EQ(graph->attributes().graphType, graphTypeBar);
}

TEST_F(GraphSheetTest, ControlActionsWriteTheRecord)
{
    // One row per control action. `prepare` may be null and changes the graph before the sheet
    // opens; `steps` acts on the open sheet and can note what it saw in the string; `check` gets
    // the graph and that string after OK.
    struct Case {
        const char *name;
        int type;
        int frequency;
        std::function<void(Graph &)> prepare;
        std::function<void(Dialog &, std::string &)> steps;
        std::function<void(Graph &, const std::string &)> check;
    };
    const auto click = [](Dialog &d, int id) {
        // The assertion leaves only this helper, not the test: a missing button is reported and
        // not dereferenced, and the remaining steps still run. It also requires the lambda to
        // return nothing.
        auto *b = dynamic_cast<platform::Button *>(d.control(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    };
    const auto type = [](Dialog &d, int id, const char *text) {
        auto *e = dynamic_cast<platform::Edit *>(d.control(id));
        ASSERT_NE(e, nullptr) << id;
        e->type(text);
    };
    // The rows capture `click` and `type` by reference, so both must be declared before the table
    // and live as long as it does.
    const std::vector<Case> cases = {
        {"custom size enables the edits, a preset disables them", graphTypeLine, freqAnnual,
         nullptr,
         [&](Dialog &d, std::string &seen) {
             // Button 451 chooses the custom size and enables both size edits; 447 chooses a
             // preset, stored as frame size 1, and disables them again. The first half is true
             // only if both edits are on, the second reads "off" only if both are off.
             d.selectPage(1);
             click(d, 451);
             seen += isEnabled(d, 453) && isEnabled(d, 454) ? "on " : "off ";
             click(d, 447);
             seen += isEnabled(d, 453) || isEnabled(d, 454) ? "on" : "off";
         },
         [](Graph &g, const std::string &seen) {
             EXPECT_EQ(seen, "on off");
             EXPECT_EQ(g.attributes().frameSize, 1);
         }},
        {"custom size texts", graphTypeLine, freqAnnual, nullptr,
         [&](Dialog &d, std::string &) {
             d.selectPage(1);
             // The custom size has to be chosen first, since that is what enables the two edits.
             // It is stored as frame size 5, and the texts are kept as typed: 453 goes into the
             // height, 454 into the width.
             click(d, 451);
             type(d, 453, "2.5");
             type(d, 454, "6");
         },
         [](Graph &g, const std::string &) {
             EXPECT_EQ(g.attributes().frameSize, 5);
             EXPECT_STREQ(g.attributes().customHeight, "2.5");
             EXPECT_STREQ(g.attributes().customWidth, "6");
         }},
        {"legend columns 0 becomes A", graphTypeLine, freqAnnual,
         [](Graph &g) { g.attributes().legendSettings.legendColumns[0] = '2'; },
         [&](Dialog &d, std::string &) {
             // The record starts with '2', so an 'A' afterwards can only come from the typed 0.
             // The field is not read while typing but when the page is left or the sheet ends,
             // here at OK.
             d.selectPage(3);
             type(d, 397, "0");
         },
         [](Graph &g, const std::string &) {
             EXPECT_EQ(g.attributes().legendSettings.legendColumns[0], 'A');
         }},
        {"legend columns x becomes A, 3 stays", graphTypeLine, freqAnnual, nullptr,
         [&](Dialog &d, std::string &seen) {
             d.selectPage(3);
             type(d, 397, "x");
             d.selectPage(4); // leaving the page reads it
             d.selectPage(3);
             seen = dynamic_cast<platform::Edit *>(d.control(397))->text();
             type(d, 397, "3");
         },
         [](Graph &g, const std::string &seen) {
             EXPECT_EQ(seen, "A");
             EXPECT_EQ(g.attributes().legendSettings.legendColumns[0], '3');
         }},
        {"right axis radio re-sorts the series", graphTypeLine, freqAnnual, nullptr,
         [&](Dialog &d, std::string &) {
             d.selectPage(2);
             // Row 1 is picked before the axis button, because the button acts on the current
             // series. Series 1 then has axis 1 both as requested and as in use, while series 0
             // stays on axis 0.
             listOf(d, 2005)->choose(1);
             click(d, 440);
         },
         [](Graph &g, const std::string &) {
             EXPECT_EQ(g.attributes().seriesEntry(1)->axisRequested, 1);
             EXPECT_EQ(g.attributes().seriesEntry(1)->axisInUse, 1);
             EXPECT_EQ(g.attributes().seriesEntry(0)->axisInUse, 0);
         }},
        {"annual dates offer 4 intervals aligned on 1900", graphTypeLine, freqAnnual, nullptr,
         [&](Dialog &d, std::string &seen) {
             d.selectPage(2);
             // Choosing the bottom axis is the only action, yet the record holds a start of "1900"
             // and a step of "1" after OK: showing the date settings fills them in the notation of
             // the graph's frequency.
             listOf(d, 444)->choose(2);
             seen = std::to_string(listOf(d, 471)->items().size());
         },
         [](Graph &g, const std::string &seen) {
             EXPECT_EQ(seen, "4");
             EXPECT_STREQ(g.attributes().dateTickStart, "1900");
             EXPECT_STREQ(g.attributes().dateTickStep, "1");
         }},
        {"quarterly dates offer 5", graphTypeLine, freqQuarterly, nullptr,
         [&](Dialog &d, std::string &seen) {
             d.selectPage(2);
             listOf(d, 444)->choose(2);
             seen = std::to_string(listOf(d, 471)->items().size());
         },
         [](Graph &g, const std::string &seen) {
             EXPECT_EQ(seen, "5");
             EXPECT_STREQ(g.attributes().dateTickStart, "1900:1");
         }},
        {"monthly dates offer 6", graphTypeLine, freqMonthly, nullptr,
         [&](Dialog &d, std::string &seen) {
             d.selectPage(2);
             listOf(d, 444)->choose(2);
             seen = std::to_string(listOf(d, 471)->items().size());
         },
         [](Graph &g, const std::string &seen) {
             EXPECT_EQ(seen, "6");
             EXPECT_STREQ(g.attributes().dateTickStart, "1900:1");
         }},
        {"daily dates offer 7, a stored mode past them becomes automatic", graphTypeLine,
         freqFiveDay, [](Graph &g) { g.attributes().dateTickMode = 9; },
         [&](Dialog &d, std::string &seen) {
             // The list has 7 items, so the valid modes are 0 to 6. The stored 9 has no item to
             // show and is replaced in the record by 0, automatic, without the list being touched.
             d.selectPage(2);
             listOf(d, 444)->choose(2);
             seen = std::to_string(listOf(d, 471)->items().size());
         },
         [](Graph &g, const std::string &seen) {
             EXPECT_EQ(seen, "7");
             EXPECT_STREQ(g.attributes().dateTickStart, "1/1/1900");
             EXPECT_EQ(g.attributes().dateTickMode, 0);
         }},
        {"a pattern for a series without a line shows line and symbol", graphTypeLine, freqAnnual,
         [](Graph &g) { g.attributes().seriesEntry(0, true)->lineByte = 0x80; },
         [&](Dialog &d, std::string &seen) {
             d.selectPage(4);
             // Bit 0x80 of the line byte marks a series drawn without a line. Picking pattern 4
             // stores plain 4, which drops that bit, and the same bit in the symbol byte is clear
             // as well, so line and symbol are both drawn.
             listOf(d, 2002)->choose(4);
             seen = isChecked(d, 372) ? "both" : "other";
         },
         [](Graph &g, const std::string &seen) {
             EXPECT_EQ(seen, "both");
             EXPECT_EQ(g.attributes().seriesEntry(0)->lineByte, 4);
             EXPECT_EQ(g.attributes().seriesEntry(0)->symbolByte & 0x80, 0);
         }},
        {"symbol only clears the line", graphTypeLine, freqAnnual, nullptr,
         [&](Dialog &d, std::string &) {
             d.selectPage(4);
             // The series comes first, then the "symbol only" button, then the symbol. The button
             // sets bit 0x80 in the line byte of series 1, and symbol 6 is stored as exactly 6, so
             // that bit is clear in the symbol byte.
             listOf(d, 2001)->choose(1);
             click(d, 371);
             listOf(d, 2003)->choose(6);
         },
         [](Graph &g, const std::string &) {
             EXPECT_NE(g.attributes().seriesEntry(1)->lineByte & 0x80, 0);
             EXPECT_EQ(g.attributes().seriesEntry(1)->symbolByte, 6);
         }},
        {"mixed bar and line: the first line row edits the second series", graphTypeMixedBarLine,
         freqAnnual, nullptr,
         [&](Dialog &d, std::string &) {
             d.selectPage(4);
             // No row is picked, so row 0 is edited. The first series is drawn as a bar and has no
             // row here, which makes row 0 series 1: a row number is not an entry number on this
             // type.
             listOf(d, 2005)->choose(7);
         },
         [](Graph &g, const std::string &) {
             EXPECT_EQ(g.attributes().seriesEntry(1)->widthIndex, 7);
             EXPECT_NE(g.attributes().seriesEntry(0)->widthIndex, 7);
         }},
        {"bars: shade, hatch and labels", graphTypeBar, freqAnnual, nullptr,
         [&](Dialog &d, std::string &) {
             d.selectPage(5);
             // On this page 2001 picks the series, 2002 the shade and 2003 the hatch; on the lines
             // page the same ids are the series, the pattern and the symbol. Button 377 moves the
             // bar labels inside and clears "above", as the two exclude each other.
             listOf(d, 2001)->choose(2);
             listOf(d, 2002)->choose(9);
             listOf(d, 2003)->choose(5);
             click(d, 377);
         },
         [](Graph &g, const std::string &) {
             EXPECT_EQ(g.attributes().seriesEntry(2)->greyShade, 9);
             EXPECT_EQ(g.attributes().seriesEntry(2)->hatch, 5);
             EXPECT_EQ(g.attributes().barLabelInside, 1);
             EXPECT_EQ(g.attributes().barLabelAbove, 0);
         }},
        {"legend text of a series", graphTypeLine, freqAnnual, nullptr,
         [&](Dialog &d, std::string &) {
             d.selectPage(3);
             // The series must be picked before the text is typed, as the edit belongs to the
             // series selected at that time. The text reaches the entry of series 1.
             listOf(d, 464)->choose(1);
             type(d, 465, "Imports");
         },
         [](Graph &g, const std::string &) {
             EXPECT_EQ(g.attributes().seriesEntry(1)->legendText.toStdString(), "Imports");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The start date is written in the notation of the row's frequency; the annual form is the
        // fallback, so a row with a new frequency needs its own branch here.
        auto graph = makeGraph(c.type, 3, c.frequency,
                               c.frequency == freqFiveDay     ? "1/3/1990"
                               : c.frequency == freqQuarterly ? "1990:1"
                               : c.frequency == freqMonthly   ? "1990:01"
                                                              : "1990");
        if (c.prepare)
            c.prepare(*graph);
        std::string seen;
        // The result of the sheet is checked too: the OK button's code shows that it closed
        // through OK. Every row opens with page code 1 and so selects its own page first.
        EXPECT_EQ(run(
                      graph.get(), 1, [&](Dialog &d) { c.steps(d, seen); }, platform::buttonOk),
                  platform::buttonOk);
        c.check(*graph, seen);
    }
}

TEST_F(GraphSheetTest, SheetEditsEqualTheOptionWords)
{
    // Each row makes the same change twice, once through the controls and once through option
    // words, on two graphs built alike. Neither result is compared with fixed values, only with
    // the other.
    struct Case {
        const char *name;
        std::function<void(Dialog &)> steps;
        std::function<bool(Graph &)> words;
    };
    const std::vector<Case> cases = {
        {"no box",
         [](Dialog &d) {
             d.selectPage(1);
             dynamic_cast<platform::Button *>(d.control(373))->click();
         },
         [](Graph &g) { return g.applyOptionWords(vstring("-INBOX"), {}); }},
        {"solid lines always",
         [](Dialog &d) {
             d.selectPage(4);
             dynamic_cast<platform::Button *>(d.control(368))->click();
         },
         [](Graph &g) { return g.applyOptionWords(vstring("LINESOLID"), {}); }},
        {"dash pattern 3 on the second series",
         [](Dialog &d) {
             d.selectPage(4);
             // The list counts series from 0 and the option words from 1: row 1 here and "2" in
             // the words below both mean the second series.
             listOf(d, 2001)->choose(1);
             listOf(d, 2002)->choose(3);
         },
         [](Graph &g) {
             const vstring options[] = {vstring("2")};
             return g.applyElementWords(vstring("LPAT(DASH3)"), options);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bySheet = makeGraph(graphTypeLine, 3);
        auto byWords = makeGraph(graphTypeLine, 3);
        run(bySheet.get(), 1, c.steps, platform::buttonOk);
        // Asserted, because words that were refused would leave the second graph unchanged and the
        // comparison would fail for a misleading reason.
        ASSERT_TRUE(c.words(*byWords));
        EXPECT_EQ(describe(bySheet->attributes()), describe(byWords->attributes()));
    }
}

TEST_F(GraphSheetTest, ColourDialogCancelLeavesTheSeriesAndThePage)
{
    auto graph = makeGraph(graphTypeLine, 2);
    const Colour before = graph->attributes().seriesEntry(0)->lineColour;
    // The queue of colour answers is outside the fixture, so it is emptied before use and again at
    // the end, so that no answer is left for another test.
    platform::scriptedColourDialogs().clear();
    platform::scriptedColourDialogs().queueCancel();
    // Both start at true, the opposite of what a cancelled colour dialog must leave, so the two
    // checks need the steps to have run.
    bool undo = true, applyAll = true;
    run(
        graph.get(), 1,
        [&](Dialog &d) {
            d.selectPage(4);
            dynamic_cast<LColorCombo *>(d.control(2004))->chooseColour();
            // 1021 and 1001 are 1020 and 1000 plus 1, the group index of the lines page: its "Undo
            // Edits" button and its "Apply page to all graphs" box.
            undo = isEnabled(d, 1021);
            applyAll = isChecked(d, 1001);
        },
        platform::buttonOk);
    EXPECT_EQ(graph->attributes().seriesEntry(0)->lineColour, before);
    EXPECT_FALSE(undo);
    EXPECT_FALSE(applyAll);
    // 0x202 tests two flags at once, 0x002 and 0x200. Both must be clear, as cancelling the colour
    // dialog counts as no edit of the page at all.
    EXPECT_EQ(graph->attributes().applyFlags & 0x202u, 0u);

    // The same graph is used again, this time with a chosen colour. The series takes it and the
    // page now counts as edited, which shows that the first run was quiet because of the cancel.
    platform::scriptedColourDialogs().queueChoice(platform::rgb(1, 2, 3));
    run(
        graph.get(), 1,
        [&](Dialog &d) {
            d.selectPage(4);
            dynamic_cast<LColorCombo *>(d.control(2004))->chooseColour();
            undo = isEnabled(d, 1021);
        },
        platform::buttonOk);
    EXPECT_EQ(graph->attributes().seriesEntry(0)->lineColour, platform::rgb(1, 2, 3));
    EXPECT_TRUE(undo);
    platform::scriptedColourDialogs().clear();
}

TEST_F(GraphSheetTest, MultipleGraphsApplyToAllKeepOwnUndoAndCancel)
{
    // The line byte of the first series of every sub-graph in order, for instance "1 2 3 " for a
    // fresh graph of three. The trailing blank is part of the expected strings.
    const auto subPatterns = [](Graph &g) {
        std::string s;
        for (Graph *sub : g.subgraphs())
            s += std::to_string(sub->attributes().seriesEntry(0)->lineByte) + " ";
        return s;
    };
    {
        // A pattern change marks the page and checks the box; OK copies the lines group.
        auto graph = makeMultiple(3);
        EXPECT_EQ(subPatterns(*graph), "1 2 3 ");
        bool boxShown = false, boxChecked = false, undo = false;
        run(
            graph.get(), 1,
            [&](Dialog &d) {
                d.selectPage(4);
                boxShown = d.control(1001)->isVisible();
                // One change by control checks the "apply to all" box by itself; the script never
                // presses it. OK then gives all three sub-graphs pattern 6.
                listOf(d, 2002)->choose(6);
                boxChecked = isChecked(d, 1001);
                undo = isEnabled(d, 1021);
            },
            platform::buttonOk);
        EXPECT_TRUE(boxShown);
        EXPECT_TRUE(boxChecked);
        EXPECT_TRUE(undo);
        EXPECT_EQ(subPatterns(*graph), "6 6 6 ");
    }
    {
        // Unchecking the box gives each sub-graph its own lines back.
        auto graph = makeMultiple(3);
        run(
            graph.get(), 1,
            [&](Dialog &d) {
                d.selectPage(4);
                listOf(d, 2002)->choose(6);
                // The choice above has already checked the box, so this press unchecks it. Pattern
                // 6 then stays in no sub-graph, not even the first, and the group's flag 2 is
                // cleared.
                d.pressButton(1001);
            },
            platform::buttonOk);
        EXPECT_EQ(subPatterns(*graph), "1 2 3 ");
        EXPECT_EQ(graph->attributes().applyFlags & 2u, 0u);
    }
    {
        // Undo puts the page's group back in the record and the chain.
        auto graph = makeMultiple(2);
        int shownPattern = -1;
        bool undo = true;
        run(
            graph.get(), 1,
            [&](Dialog &d) {
                d.selectPage(4);
                listOf(d, 2002)->choose(6);
                // "Undo Edits" of the lines page. The list is read straight after it, while the
                // sheet is still open, to show that the page reloads its controls and does not
                // only restore the record.
                d.pressButton(1021);
                shownPattern = listOf(d, 2002)->selected();
                undo = isEnabled(d, 1021);
            },
            platform::buttonOk);
        EXPECT_EQ(shownPattern, 1); // the first sub-graph's own
        EXPECT_FALSE(undo);
        EXPECT_EQ(subPatterns(*graph), "1 2 ");
    }
    {
        // Apply shows the change in every sub-graph; Cancel then restores
        // the graph and every sub-graph record by record.
        auto graph = makeMultiple(3);
        std::vector<std::string> before;
        // The parent's record comes first and the sub-graphs follow in order, four strings for
        // three sub-graphs. The list after the cancel is built the same way, so a difference
        // points to its record.
        before.push_back(describe(graph->attributes()));
        for (Graph *sub : graph->subgraphs())
            before.push_back(describe(sub->attributes()));
        std::string applied;
        run(
            graph.get(), 1,
            [&](Dialog &d) {
                d.selectPage(4);
                listOf(d, 2002)->choose(6);
                d.selectPage(1);
                // A second page is edited as well, so the cancel has two setting groups to
                // restore, the frame box and the lines.
                dynamic_cast<platform::Button *>(d.control(373))->click();
                d.pressButton(PropertySheet::buttonApply);
                // Read while the sheet is open, between Apply and Cancel. After `run` has returned
                // the patterns are the old ones again.
                applied = subPatterns(*graph);
            },
            platform::buttonCancel);
        EXPECT_EQ(applied, "6 6 6 ");
        std::vector<std::string> after;
        after.push_back(describe(graph->attributes()));
        for (Graph *sub : graph->subgraphs())
            after.push_back(describe(sub->attributes()));
        EXPECT_EQ(after, before);
    }
}

TEST_F(GraphSheetTest, GlobalSheetSetsTheDefaultsAndTheMetafileSettings)
{
    buildDefaultRecord();
    TZolvinIni &ini = zolvinIni();
    const bool savedFourth = ini.metafileFourth, savedColour = ini.metafileColor;
    // Both settings start at true, so the false found after OK comes from the sheet and not from
    // what the program had before.
    ini.metafileFourth = true;
    ini.metafileColor = true;
    // Given null, `copyTo` makes a new record, which the pointer owns. At the end the same call
    // with the default record as target writes the contents back into it, so the address other
    // code holds stays the same.
    std::unique_ptr<GrAttributes> keep(defaultAttributes()->copyTo(true, nullptr));
    bool metafileRadio = false;
    run(
        nullptr, graphSheetGlobal,
        [&](Dialog &d) {
            // The global sheet opens on General, so its box button can be clicked without
            // selecting a page first.
            dynamic_cast<platform::Button *>(d.control(373))->click();
            d.selectPage(5);
            // Read before anything is clicked: 581 is checked because the setting was true on
            // opening. 580 then picks the other metafile type and 578 turns colour off.
            metafileRadio = isChecked(d, 581);
            dynamic_cast<platform::Button *>(d.control(580))->click();
            dynamic_cast<platform::Button *>(d.control(578))->click();
        },
        platform::buttonOk);
    EXPECT_TRUE(metafileRadio);
    EXPECT_FALSE(ini.metafileFourth);
    EXPECT_FALSE(ini.metafileColor);
    // The change is checked through a newly made graph, since it is new graphs that the default
    // record serves.
    auto made = std::make_unique<Graph>(graphTypeLine, nullptr, nullptr);
    EXPECT_EQ(made->attributes().boxed, 0);

    // Cancel changes neither.
    run(
        nullptr, graphSheetGlobal,
        [&](Dialog &d) {
            dynamic_cast<platform::Button *>(d.control(373))->click();
            d.selectPage(5);
            dynamic_cast<platform::Button *>(d.control(581))->click();
        },
        platform::buttonCancel);
    // The box was already 0 from the first run; the click turned it to 1 and Cancel put it back to
    // 0. The metafile type likewise stays at the value OK gave it.
    EXPECT_EQ(defaultAttributes()->boxed, 0);
    EXPECT_FALSE(ini.metafileFourth);
    // The default record and the settings are shared with the other tests, so both are put back to
    // what they were on entry.
    keep->copyTo(true, defaultAttributes());
    ini.metafileFourth = savedFourth;
    ini.metafileColor = savedColour;
}

TEST_F(GraphSheetTest, DefaultsGraphEditsARecordItDoesNotOwn)
{
    buildDefaultRecord();
    std::unique_ptr<GrAttributes> record(defaultAttributes()->copyTo(true, nullptr));
    const std::int32_t type = record->graphType;
    {
        // The inner block sets the moment the graph is destroyed. Inside it the record has the
        // defaults type; the checks after the block see the record handed back.
        GrConfigGraph graph(record.get());
        EXPECT_EQ(&graph.attributes(), record.get());
        EXPECT_EQ(graph.attributes().graphType, graphTypeDefaults);
        EXPECT_EQ(graph.seriesCount, 30);
        EXPECT_EQ(graph.drawnSeriesCount, 30);
        ASSERT_NE(graph.series(29), nullptr);
        // Compares addresses: the graph's last series points at the record's own entry, not at a
        // copy. An edit through the graph is therefore an edit of the record.
        EXPECT_EQ(graph.series(29)->attributes, record->seriesEntry(29, false));
        graph.attributes().boxed = 0;
    }
    // The record outlives the graph with its edit and its own type.
    EXPECT_EQ(record->graphType, type);
    // The edit survives the graph while the type has gone back to its earlier value: the
    // destructor undoes only what the graph changed for itself. Reading the record here also
    // requires that the graph did not delete it.
    EXPECT_EQ(record->boxed, 0);
    EXPECT_EQ(record->seriesEntryCount(), 30);
}

// A session's defaults written into "Graph.ini" and read back as the next start reads them.
class GraphDefaultsFileTest : public GraphSheetTest {
protected:
    void SetUp() override
    {
        // The base comes first here and last in `TearDown`, so the error state is cleared before
        // the setup starts and after the restoring is done.
        GraphSheetTest::SetUp();
        installGraphServices();
        buildDefaultRecord();
        keep.reset(defaultAttributes()->copyTo(true, nullptr));
        savedIniPath = zolvinIni().iniPath;
        // "Graph.ini" is looked for in this folder, so pointing it at the scratch folder keeps the
        // tests away from the user's own file. `TearDown` puts the saved path back.
        zolvinIni().iniPath = vstring(std::string_view(folder.path()));
    }
    void TearDown() override
    {
        keep->copyTo(true, defaultAttributes());
        zolvinIni().iniPath = savedIniPath;
        GraphSheetTest::TearDown();
    }

    // As a member the folder outlives `TearDown`, so it still exists while the settings path is
    // being restored.
    platform::ScratchFolder folder;
    std::unique_ptr<GrAttributes> keep; // the program's own defaults
    vstring savedIniPath;
};

TEST_F(GraphDefaultsFileTest, GlobalSheetOkIsReadBackAtTheNextStart)
{
    // The start value must be 1, because the click on the box button toggles it and the rest of
    // the test looks for 0.
    ASSERT_EQ(defaultAttributes()->boxed, 1);
    run(
        nullptr, graphSheetGlobal,
        [&](Dialog &d) { dynamic_cast<platform::Button *>(d.control(373))->click(); },
        platform::buttonOk);
    // A colour of one series is changed as well, so the round trip covers the series entries and
    // not just the settings of the record itself.
    defaultAttributes()->seriesEntry(2, false)->lineColour = platform::rgb(1, 2, 3);
    saveGraphDefaultSettings(); // as the Options menu does after OK
    ASSERT_FALSE(errorPending()) << std::string(errorMessageText().view());
    const std::string graphFile = folder.file("Graph.ini");
    ASSERT_TRUE(std::filesystem::exists(graphFile));

    // The next start: the program's own defaults, then the settings read.
    keep->copyTo(true, defaultAttributes());
    // The line above has put the box back to 1 and the colour back to its old value, so the values
    // checked below can only have come from the file.
    zolvinIni().readGraphSettings();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(defaultAttributes()->boxed, 0);
    EXPECT_EQ(defaultAttributes()->seriesEntry(2, false)->lineColour, platform::rgb(1, 2, 3));
    // The file holds a graph of the defaults type, but the default record keeps its own type.
    // Otherwise that type would get into the defaults of new graphs.
    EXPECT_EQ(defaultAttributes()->graphType, keep->graphType);
    EXPECT_EQ(defaultAttributes()->seriesEntryCount(), keep->seriesEntryCount());
    auto made = std::make_unique<Graph>(graphTypeLine, nullptr, nullptr);
    EXPECT_EQ(made->attributes().boxed, 0);
    EXPECT_EQ(made->attributes().graphType, graphTypeLine);

    // Cancel writes nothing and leaves the defaults.
    const auto before = std::filesystem::last_write_time(graphFile);
    run(
        nullptr, graphSheetGlobal,
        [&](Dialog &d) { dynamic_cast<platform::Button *>(d.control(373))->click(); },
        platform::buttonCancel);
    EXPECT_EQ(defaultAttributes()->boxed, 0);
    // The write time was taken after the save, so any write by the cancelled sheet after that
    // would move it.
    EXPECT_EQ(std::filesystem::last_write_time(graphFile), before);
}

TEST_F(GraphDefaultsFileTest, AMissingOrDamagedFileLeavesTheDefaults)
{
    struct Case {
        const char *name;
        const char *contents; // null: no file
    };
    // "text" does contain boxed=0, yet it is no graph image, so the box must stay at 1. "empty"
    // differs from "missing": an empty string still creates the file, null does not.
    const Case cases[] = {
        {"missing", nullptr},
        {"text", "[Options]\nboxed=0\n"},
        {"empty", ""},
    };
    for (const Case &c : cases) {
        const std::string path = folder.file(std::string("Graph_") + c.name + ".ini");
        if (c.contents)
            file_testing::writeFileText(path, c.contents);
        // Set anew for each row, so a row does not depend on what the one before it left in the
        // record.
        defaultAttributes()->boxed = 1;
        EXPECT_FALSE(loadGraphDefaults(vstring(std::string_view(path)))) << c.name;
        EXPECT_TRUE(errorPending()) << c.name;
        // The failed load has left its error set, as checked above. It is cleared so that the next
        // row has to set its own.
        clearError();
        EXPECT_EQ(defaultAttributes()->boxed, 1) << c.name;
        EXPECT_EQ(defaultAttributes()->seriesEntryCount(), 30) << c.name;
    }
    // Starting with a damaged file keeps the defaults and leaves no error behind.
    file_testing::writeFileText(folder.file("Graph.ini"), "no graph here");
    // Reads from the scratch folder set in `SetUp`. Unlike the direct load above, which leaves the
    // error for its caller, reading at the start ends without one.
    zolvinIni().readGraphSettings();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(defaultAttributes()->boxed, 1);
}

TEST(GraphSheetLabels, SeriesLabelsAreCut)
{
    EXPECT_EQ(seriesLabelText(2, "GDP", false), "#2  GDP");
    EXPECT_EQ(seriesLabelText(3, "", false), "#3  Series 3");
    // The full label "#1  A rather long legend text" has 29 characters, more than 20. Its first 18
    // are "#1  A rather long " with the blank at the end, and " .." is added, which explains the
    // two blanks before the dots.
    EXPECT_EQ(seriesLabelText(1, "A rather long legend text", false), "#1  A rather long  ..");
    // The "none" flag decides alone: neither the number 0 nor the empty legend, which would
    // otherwise give "Series 0", appears in the text.
    EXPECT_EQ(seriesLabelText(0, "", true), "None in this Graph");
}

} // namespace
} // namespace zolvin
