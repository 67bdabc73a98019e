// graph_procedures_test.cpp: the graph procedures and their option words, run through the
// graph's keyword table and dispatcher on graphs built here.
#include "graph/graph_procedures.h"

#include "core/objects/keyword.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/graph_option_words.h"
#include "graph/line_shade.h"
#include "graph/plot_fixture_test_internal.h"

#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using testing::annualRange;

// A graph of the type over annual columns from 1990 with their legend texts.
std::unique_ptr<Graph> graphOf(int type, int seriesCount = 2, int observations = 10)
{
    // The default record is built before the graph is constructed, an order that multipleOf and
    // the Nile test also keep. The DEFAULT 11 case later compares a series with this same record,
    // read through defaultAttributes().
    buildDefaultRecord();
    auto graph = std::make_unique<Graph>(type, nullptr, nullptr);
    std::vector<std::vector<double>> columns;
    std::vector<vstring> names;
    for (int s = 0; s < seriesCount; ++s) {
        std::vector<double> values;
        // Each column has its own hundred: series 2 at observation index 3 is 100 * 2 + 3 = 203.
        // The columns stay apart as long as a test asks for no more than 100 observations.
        for (int obs = 0; obs < observations; ++obs)
            values.push_back(100.0 * (s + 1) + obs);
        columns.push_back(values);
        // Legend names count from 1 while the series entries count from 0, so entry 0 carries
        // "S1". Later tests look for "S1" to show that a command left the legend text alone.
        names.push_back(vstring("S" + std::to_string(s + 1)));
    }
    graph->fillFromColumns(annualRange(observations), columns, names);
    return graph;
}

// A multiple graph of line sub-graphs with two series each.
std::unique_ptr<Graph> multipleOf(int parts)
{
    buildDefaultRecord();
    auto multiple = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
    for (int i = 0; i < parts; ++i) {
        // The sub-graph gets its parent at construction but is owned by the local pointer until
        // appendChild takes it over. After that move sub is null, so tests reach the parts through
        // subgraphs().
        auto sub = std::make_unique<Graph>(graphTypeLine, multiple.get(), nullptr);
        // Both columns hold the same values 1 to 5, and no names are passed. The SeriesNames test
        // relies on this: it expects the legend text of a sub-graph's first series to have length
        // 0.
        sub->fillFromColumns(annualRange(5), std::vector<std::vector<double>>(2, {1, 2, 3, 4, 5}),
                             {});
        multiple->appendChild(std::move(sub));
    }
    return multiple;
}

// What a command left: its error code and detail (then cleared).
struct Outcome {
    // Zero means the command left no error. An empty detail by itself says nothing about success,
    // since an error may come without one.
    int code = 0;
    std::string detail;
};

// Runs the procedure word on the graph as the command road does: options in
// upper case, the argument text as typed.
Outcome run(Graph &graph, const char *word, std::vector<std::string> options, const char *arguments)
{
    // A word missing from the table gives -1, which is passed on to runCommand as it is. A
    // misspelt word in a test therefore does not stop here.
    int code = lookupKeyword(graphKeywordTable(), word);
    std::vector<vstring> items;
    for (const std::string &option : options)
        items.emplace_back(option);
    // The option list is padded with empty strings to 20 entries, so an absent option reads as an
    // empty one. A longer list would be cut to 20 without notice.
    items.resize(20);
    (void)graph.runCommand(code, items, vstring(arguments));
    // The result of runCommand is dropped; success is judged by the global error state alone. It
    // must be copied before clearError wipes it, and it must be cleared so that one command's
    // error is not taken for the next one's.
    Outcome outcome{errorCode(), errorDetail().toStdString()};
    clearError();
    return outcome;
}

TEST(GraphKeywords, TableOrderAndCodes)
{
    const KeywordEntry *table = graphKeywordTable();
    // SCALE stands as 104 and again as 112; the lookup finds the first.
    int scales = 0;
    // After the loop count is the index of the nameless end entry, so it serves both as the number
    // of keywords and as the place where the code -1 is checked.
    int count = 0;
    for (; table[count].name; ++count)
        if (std::string(table[count].name) == "SCALE")
            scales += table[count].code;
    // The sum catches a missing or doubled entry: 104 + 112 = 216 needs both, while one of them
    // alone would give 104 or 112.
    EXPECT_EQ(scales, 104 + 112);
    EXPECT_EQ(count, 37);
    EXPECT_EQ(table[count].code, -1);
    EXPECT_EQ(std::string(table[0].name), "GRAPH");
    // The lookup ignores case and takes the first match, so "scale" gives 104. Code 112 is reached
    // by the word SCALES.
    EXPECT_EQ(lookupKeyword(table, "scale"), 104);
    EXPECT_EQ(lookupKeyword(table, "SCALES"), 112);
    EXPECT_EQ(lookupKeyword(table, "SCATPAIR"), 149);
    EXPECT_EQ(lookupKeyword(table, "XYPAIRS"), 150);
    // A failed lookup returns the same -1 that the end entry carries as its code.
    EXPECT_EQ(lookupKeyword(table, "NOSUCH"), -1);
}

TEST(GraphOptionWords, EditsTheRecordWordByWord)
{
    // Each case: words typed, the record before, what must hold after.
    struct Case {
        const char *words;
        // May be null, in which case the graph keeps the settings graphOf gave it. The last member
        // takes a Graph that is not const and not just its record, because the size cases also
        // call frameWidth().
        void (*before)(GrAttributes &);
        bool (*after)(Graph &);
    };
    const Case cases[] = {
        {"size(3,4)", nullptr,
         [](Graph &g) {
             const GrAttributes &a = g.attributes();
             return a.frameSize == 4 && std::string(a.customWidth) == "3.00" &&
                    std::string(a.customHeight) == "4.00";
         }},
        // 0.3 inches is kept as typed (from 0.25 up) but read back as too small.
        {"size(\"0.3\", 2)", nullptr,
         [](Graph &g) {
             // The stored text is tested before frameWidth() is called, because that call changes
             // it: customWidth goes from "0.30" to "4.00" and the width returned is 4 * 7200 =
             // 28800. Testing in the other order would fail.
             const bool stored =
                 std::string(g.attributes().customWidth) == "0.30" && g.attributes().frameSize == 5;
             return stored && g.frameWidth() == 28800 &&
                    std::string(g.attributes().customWidth) == "4.00";
         }},
        {"-barlabelabove", [](GrAttributes &a) { a.barLabelAbove = a.barLabelInside = 1; },
         [](Graph &g) {
             // The minus form clears just its own flag, so barLabelInside stays 1. The plain word
             // in the next case is different: setting the inside label also turns the one above
             // off.
             return g.attributes().barLabelAbove == 0 && g.attributes().barLabelInside == 1;
         }},
        {"barlabelinside", [](GrAttributes &a) { a.barLabelAbove = 1; },
         [](Graph &g) {
             return g.attributes().barLabelAbove == 0 && g.attributes().barLabelInside == 1;
         }},
        {"-lineauto", [](GrAttributes &a) { a.solidAlways = 1; },
         [](Graph &g) {
             // With the minus sign lineauto still ends with both flags at 0, even though
             // solidAlways started at 1.
             return g.attributes().solidAlways == 0 && g.attributes().patternAlways == 0;
         }},
        {"linepat", nullptr,
         [](Graph &g) {
             return g.attributes().solidAlways == 0 && g.attributes().patternAlways == 1;
         }},
        {"-inbox +indent -color stack -barspace pielabel -legend", nullptr,
         [](Graph &g) {
             // One argument text holds several words split by blanks. A word may stand bare, with
             // a plus or with a minus: +indent and stack both give 1, -inbox gives 0.
             const GrAttributes &a = g.attributes();
             return a.boxed == 0 && a.indent == 1 && a.useColour == 0 && a.stacked == 1 &&
                    a.spaceBars == 0 && a.pieLabels == 1 && a.legendShown == 0;
         }},
        {"barlabelnone", [](GrAttributes &a) { a.barLabelAbove = 1; },
         [](Graph &g) {
             return g.attributes().barLabelAbove == 0 && g.attributes().barLabelInside == 0;
         }},
    };
    for (const Case &c : cases) {
        auto graph = graphOf(graphTypeLine);
        // The preparation runs after graphOf, so its values replace the ones the new graph came
        // with. A fresh graph for each case keeps one case's flags out of the next.
        if (c.before)
            c.before(graph->attributes());
        const Outcome outcome = run(*graph, "OPTIONS", {}, c.words);
        EXPECT_EQ(outcome.code, 0) << c.words;
        EXPECT_TRUE(c.after(*graph)) << c.words;
    }
}

TEST(GraphOptionWords, AnUnknownWordStopsWithTheWordsBeforeKept)
{
    auto graph = graphOf(graphTypeLine);
    const Outcome outcome = run(*graph, "OPTION", {}, "-inbox wobble indent");
    EXPECT_EQ(outcome.code, 831);
    // The detail names the offending word in upper case, although it was typed in lower case.
    EXPECT_EQ(outcome.detail, "WOBBLE");
    EXPECT_EQ(graph->attributes().boxed, 0);
    // indent stands after the bad word and is not reached, whereas -inbox before it has taken
    // effect. There is no rollback, so a failed command can leave the record partly changed.
    EXPECT_EQ(graph->attributes().indent, 0);
    // Too many size arguments are the argument reader's error.
    EXPECT_EQ(run(*graph, "OPTIONS", {}, "size(1,2,3)").code, 216);
}

TEST(GraphOptionWords, LettersSetScalesGridsAndSwitches)
{
    auto graph = graphOf(graphTypeLine);
    EXPECT_EQ(run(*graph, "OPTIONS", {"L", "H", "-B", "Z", "K"}, "").code, 0);
    // The reference looks at the live record, so the checks after the second command below see
    // that command's changes without fetching the record again.
    const GrAttributes &a = graph->attributes();
    // L and Z go to all three axis blocks at once. The blocks are indexed 0 for left, 1 for right
    // and 2 for bottom, as the axis letters of the SCALE and SHADE tests show.
    for (const AxisSettings &block : a.axis) {
        EXPECT_EQ(block.scaleType, 2);
        EXPECT_EQ(block.zeroLine, 1);
    }
    // The grid letters name the direction of the lines and not the axis: H sets the grid of block
    // 2 and V that of block 0. Neither letter touches the other's block.
    EXPECT_EQ(a.axis[2].grid, 1);
    EXPECT_EQ(a.axis[0].grid, 0);
    EXPECT_EQ(a.boxed, 0);
    // A minus before a letter undoes it: -L returns the scale type from 2 to 0 and -H clears the
    // grid set above, while V in the same list is switched on.
    EXPECT_EQ(run(*graph, "OPTIONS", {"-L", "V", "-H"}, "").code, 0);
    EXPECT_EQ(a.axis[1].scaleType, 0);
    EXPECT_EQ(a.axis[0].grid, 1);
    EXPECT_EQ(a.axis[2].grid, 0);
}

TEST(GraphOptionWords, SeriesOnAxes)
{
    // Mode letters and the axes of series 1 to 3 with the crossing flag after.
    struct Case {
        std::vector<std::string> letters;
        int type;
        int axes[3];
        int crossing;
    };
    const Case cases[] = {
        {{"D"}, graphTypeLine, {0, 1, 1}, 0},
        {{"X"}, graphTypeLine, {0, 1, 1}, 1},
        {{"A"}, graphTypeLine, {0, 0, 0}, 0},
        {{"-D"}, graphTypeLine, {0, 0, 0}, 0},
        // XY graphs keep their first series as the X values: the walk starts at the second.
        {{"D"}, graphTypeXYLine, {3, 0, 1}, 0},
    };
    for (const Case &c : cases) {
        auto graph = graphOf(c.type, 3);
        // Neither 7 here nor the axis number 3 below is a result these modes produce. A value the
        // command fails to write therefore shows up, and the first series of the XY case must
        // still hold its 3.
        graph->attributes().dualScaleCrossing = 7;
        for (int i = 0; i < 3; ++i)
            graph->attributes().seriesEntry(i, true)->axisRequested = 3;
        graph->attributes().seriesEntry(1, true)->axisRequested = 3;
        EXPECT_EQ(run(*graph, "OPTIONS", c.letters, "").code, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(graph->attributes().seriesEntry(i, false)->axisRequested, c.axes[i])
                << c.letters[0] << " series " << i;
        EXPECT_EQ(graph->attributes().dualScaleCrossing, c.crossing) << c.letters[0];
    }
    // A graph without series to walk is left as it was.
    auto empty = graphOf(graphTypeXYLine, 1);
    // With one series an XY graph has nothing left to walk after its X values. The flag starts at
    // 1 because mode D would otherwise set it to 0, so an unchanged 1 proves the early return.
    empty->attributes().dualScaleCrossing = 1;
    empty->assignSeriesAxes('D');
    EXPECT_EQ(empty->attributes().dualScaleCrossing, 1);
}

TEST(GraphScaleWords, AxisLettersAndWords)
{
    auto graph = graphOf(graphTypeLine);
    const GrAttributes &a = graph->attributes();
    // The letter T sends the words to block 2. A range of two limits gives mode 2, where
    // range(minmax) gives 1 and an untouched axis has 0.
    EXPECT_EQ(run(*graph, "SCALE", {"T"}, "range(-5, 1e3) invert ticksin -label font(9)").code, 0);
    EXPECT_EQ(a.axis[2].rangeMode, 2);
    EXPECT_STREQ(a.axis[2].minText, "-5");
    // Limits are kept as text and not as numbers, in upper case like the rest of the word: 1e3 is
    // stored as "1E3" and not as 1000.
    EXPECT_STREQ(a.axis[2].maxText, "1E3");
    EXPECT_EQ(a.axis[2].invert, 1);
    EXPECT_EQ(a.axis[2].ticks, 1);
    EXPECT_EQ(a.axis[2].labelsHidden, 1);
    // Font heights are stored negative in hundredths of a point: font(9) gives -900, just as
    // font(10) in the legend test gives -1000.
    EXPECT_EQ(a.axis[2].labelFont.height, -900);
    EXPECT_EQ(a.axis[0].invert, 0);
    EXPECT_EQ(a.axis[0].rangeMode, 0);

    // SCALE, SCALES and the second SCALE code run the same words; no letter: all three axes.
    EXPECT_EQ(run(*graph, "SCALES", {}, "log grid").code, 0);
    // The code is passed straight to runCommand, so the helper's clearError does not run here. The
    // error state has to be checked by hand after the call.
    int code = graphProcedureScales;
    std::vector<vstring> none(20);
    (void)graph->runCommand(code, none, vstring("-invert overlap dual range(minmax)"));
    EXPECT_FALSE(errorPending());
    for (const AxisSettings &block : a.axis) {
        // Scale type 2 and the grid come from the SCALES command before this one. Words that are
        // not named leave earlier settings in place, so the two commands add up.
        EXPECT_EQ(block.scaleType, 2);
        EXPECT_EQ(block.grid, 1);
        EXPECT_EQ(block.invert, 0);
        EXPECT_EQ(block.rangeMode, 1);
    }
    EXPECT_EQ(a.dualScaleCrossing, 1);
    EXPECT_EQ(a.labelBothAxes, 1);

    // With both axes labelled, a request for the left axis, which carries no
    // series yet, is served by the right axis block.
    EXPECT_EQ(run(*graph, "SCALE", {"L"}, "ticksboth").code, 0);
    // The request named the left axis, yet the value 2 lands in block 1 and block 0 keeps 0. Code
    // that reads the axis letter alone would look in the wrong block while labelBothAxes is set.
    EXPECT_EQ(a.axis[1].ticks, 2);
    EXPECT_EQ(a.axis[0].ticks, 0);
    // The redirection has to be switched off here. The next command also names the left axis, and
    // its zeroline is expected in block 0.
    EXPECT_EQ(run(*graph, "SCALE", {}, "-dual").code, 0);

    // Bad words and arguments: 839 with the whole token; the words before stay.
    const Outcome range = run(*graph, "SCALE", {"L"}, "zeroline range(1, high) grid");
    EXPECT_EQ(range.code, 839);
    // The token runs to its closing bracket, so the blank after the comma is part of the detail.
    EXPECT_EQ(range.detail, "RANGE(1, HIGH)");
    EXPECT_EQ(a.axis[0].zeroLine, 1);
    EXPECT_EQ(run(*graph, "SCALE", {"R"}, "font(big)").code, 839);
    EXPECT_EQ(run(*graph, "SCALE", {"R"}, "linear sideways").code, 839);
    // The word linear was applied before sideways failed: the type of the right axis went from 2,
    // set by log above, to 0.
    EXPECT_EQ(a.axis[1].scaleType, 0);
}

TEST(GraphDateWords, FormatsIntervalsAndErrors)
{
    struct Case {
        const char *words;
        int error;
        int format;
        int separator;
        int mode;
        const char *step;
        const char *start;
    };
    // A value refused with 846 leaves its target untouched: format(yyyy, --) has a good format but
    // a separator of two characters, and dateFormat stays 0. A step of 0 is an error, but a step
    // that is no number, as in interval(every, many), becomes "1".
    const Case cases[] = {
        {"format(yyyy:q, -)", 0, 5, '-', 0, "", ""},
        {"format(MM:DD:YY)", 0, 10, 0, 0, "", ""},
        {"format(yyyy, --)", 846, 0, 0, 0, "", ""},
        {"format(decade)", 846, 0, 0, 0, "", ""},
        {"interval(quarter, 0)", 846, 0, 0, 0, "", ""},
        {"interval(q)", 0, 0, 0, 5, "1", ""},
        {"interval(y, 10, 1900)", 0, 0, 0, 4, "10", "1900"},
        {"interval(every, many)", 0, 0, 0, 2, "1", ""},
        {"interval(weekly)", 846, 0, 0, 0, "", ""},
        {"-minor -span", 0, 0, 0, 0, "", ""},
        {"fortnight", 846, 0, 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        auto graph = graphOf(graphTypeLine);
        const GrAttributes &a = graph->attributes();
        EXPECT_EQ(run(*graph, "DATES", {}, c.words).code, c.error) << c.words;
        EXPECT_EQ(a.dateFormat, c.format) << c.words;
        EXPECT_EQ(a.dateSeparator, c.separator) << c.words;
        EXPECT_EQ(a.dateTickMode, c.mode) << c.words;
        EXPECT_STREQ(a.dateTickStep, c.step) << c.words;
        EXPECT_STREQ(a.dateTickStart, c.start) << c.words;
    }
    auto graph = graphOf(graphTypeLine);
    EXPECT_EQ(run(*graph, "DATE", {}, "-minor -span").code, 0);
    // These flags are stored in the negative sense, so the minus form of the word sets them:
    // -minor gives noMinorTicks = 1.
    EXPECT_EQ(graph->attributes().noMinorTicks, 1);
    EXPECT_EQ(graph->attributes().noIntervalLabels, 1);
}

TEST(GraphTypeWord, WordsAndLetters)
{
    struct Case {
        const char *word;
        const char *letter;
        int type;
        int stacked;
    };
    // The expected types show how L works: it adds 0x1000 to the base type, so bar 0x20 becomes
    // 0x1020 and spike 0x40 becomes 0x1040. The letter "b" in the scatter case shows that option
    // case does not matter.
    const Case cases[] = {
        {"bar", "L", 0x1020, 0},
        {"xy", "B", 2, 0},
        {"scat", "b", 0x20002, 0},
        {"line", "S", 0x10, 1},
        {"bar", "S", 0x20, 1},
        {"spike", "L", 0x1040, 0},
        {"xy", "", 1, 0},
        {"errbar", "S", 0x80, 0},
        {"hilo", "", 0x100, 0},
        // B leaves XYLINE and PIE as they are: the next codes name no graph kind.
        {"xyline", "B", 0x10001, 0},
        {"pie", "B", 3, 0},
        {"xypair", "", 2, 0},
    };
    for (const Case &c : cases) {
        auto graph = graphOf(graphTypeLine);
        // stacked starts at 1 so that an expected 0 proves the command cleared it. It stays 1 for
        // S with line or bar, but S with errbar still ends at 0.
        graph->attributes().stacked = 1;
        EXPECT_EQ(run(*graph, "TYPE", {c.letter}, c.word).code, 0) << c.word << c.letter;
        EXPECT_EQ(graph->attributes().graphType, c.type) << c.word << c.letter;
        EXPECT_EQ(graph->attributes().stacked, c.stacked) << c.word << c.letter;
    }
    auto graph = graphOf(graphTypeBar);
    const Outcome outcome = run(*graph, "TYPE", {}, "area");
    EXPECT_EQ(outcome.code, 838);
    EXPECT_EQ(outcome.detail, "AREA");
    // An unknown type word is refused before the record is touched, so the graph is still a bar
    // graph.
    EXPECT_EQ(graph->attributes().graphType, graphTypeBar);
    // The scatter kinds get their square frame.
    EXPECT_EQ(run(*graph, "TYPE", {}, "scat").code, 0);
    EXPECT_EQ(graph->attributes().frameSize, 3);
}

TEST(GraphElementWords, StylesOfOneSeries)
{
    auto graph = graphOf(graphTypeLine, 3);
    // The reference is held over all the commands of this test, so it depends on the series entry
    // staying where it is in memory. A command that rebuilt the series list would leave it
    // dangling.
    const GrSeriesAttr &second = *graph->attributes().seriesEntry(1, false);
    EXPECT_EQ(run(*graph, "SETELEM", {"2"},
                  "lcolor(255,0,0) lwidth(2) symbol(circle) fcolor(blue) gray(16) hatch(vertical) "
                  "axis(r)")
                  .code,
              0);
    // Red sits in the lowest byte of a colour, so (255,0,0) is 255. Blue sits in the third byte,
    // which makes fcolor(blue) 255 * 65536 = 16711680.
    EXPECT_EQ(second.lineColour, 255u);
    EXPECT_EQ(second.widthIndex, 5); // 2 points: entry 5 of the width table
    EXPECT_EQ(second.symbolByte, 0);
    EXPECT_EQ(second.fillColour, 16711680u);
    // Shades are typed from 1 and stored from 0, so 16 becomes 15. Symbols work the same way:
    // sym(3) is stored as 2 further down.
    EXPECT_EQ(second.greyShade, 15);
    EXPECT_EQ(second.hatch, 4);
    EXPECT_EQ(second.axisRequested, 1);

    // Symbols and patterns: the last number of each list is NONE, which
    // keeps the other part drawn.
    EXPECT_EQ(run(*graph, "ELEM", {"2"}, "symbol(13)").code, 0);
    // Bit 0x80 of the symbol or line byte means that part is not drawn. Hiding one clears the bit
    // in the other, so a series cannot lose both its line and its symbols through these two words.
    EXPECT_EQ(second.symbolByte & 0x80, 0x80);
    EXPECT_EQ(second.lineByte & 0x80, 0);
    EXPECT_EQ(run(*graph, "ELEMENT", {"2"}, "sym(3) linepattern(11)").code, 0);
    EXPECT_EQ(second.symbolByte, 2);
    EXPECT_EQ(second.lineByte & 0x80, 0x80);
    EXPECT_EQ(run(*graph, "SETELEM", {"2"}, "lpat(dash4) gray(17) lwidth(-1)").code, 0);
    // Choosing a real pattern writes the whole byte, which also removes the hidden bit that
    // linepattern(11) had set.
    EXPECT_EQ(second.lineByte, 4);
    // Numbers out of range are dropped without an error for these two words: gray(17) leaves 15
    // and lwidth(-1) leaves width entry 5. Text that is no number is different, and lwidth(thick)
    // below gives 832.
    EXPECT_EQ(second.greyShade, 15);
    EXPECT_EQ(second.widthIndex, 5);

    struct Bad {
        const char *words;
        int code;
    };
    // The code tells which kind of argument failed: 833 colour, 834 symbol, 835 line pattern, 836
    // hatch, 837 axis. The rest, such as a missing argument or preset(0), give 832.
    const Bad bad[] = {
        {"symbol(0)", 834},       {"symbol(14)", 834},     {"linecolor(255,0)", 833},
        {"lcolor(256,0,0)", 833}, {"lcolor(purple)", 833}, {"lpat(12)", 835},
        {"hatch(dots)", 836},     {"axis(middle)", 837},   {"lcolor", 832},
        {"preset(0)", 832},       {"lwidth(thick)", 832},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(run(*graph, "SETELEM", {"2"}, b.words).code, b.code) << b.words;
    // The error ends the words; those before it stay.
    EXPECT_EQ(run(*graph, "SETELEM", {"2"}, "hatch(cross) symbol(0) hatch(none)").code, 834);
    // The value 5 comes from hatch(cross), the word before the error. Had the reader gone on,
    // hatch(none) would have replaced it.
    EXPECT_EQ(second.hatch, 5);
}

TEST(GraphElementWords, LegendsPresetsAndSeriesNumbers)
{
    auto graph = graphOf(graphTypeLine, 3);
    GrAttributes &a = graph->attributes();
    // The legend text as typed, blanks and commas included, quotes removed.
    EXPECT_EQ(run(*graph, "SETELEM", {"3"}, "legend(\"Flow, at Aswan\") lwidth(1)").code, 0);
    EXPECT_EQ(a.seriesEntry(2, false)->legendText.toStdString(), "Flow, at Aswan");
    EXPECT_EQ(run(*graph, "SETELEM", {"3"}, "leg(Low water, high water, mean, none)").code, 0);
    EXPECT_EQ(a.seriesEntry(2, false)->legendText.toStdString(),
              "Low water, high water, mean, none");
    // No option is series 1; a number past the last series changes nothing.
    EXPECT_EQ(run(*graph, "SETELEM", {}, "hatch(cross)").code, 0);
    EXPECT_EQ(a.seriesEntry(0, false)->hatch, 5);
    EXPECT_EQ(run(*graph, "SETELEM", {"9"}, "hatch(cross) symbol(0)").code, 0);
    // Series 9 is not created by being named, and its words are not judged either: symbol(0) would
    // be error 834 on an existing series, yet this command returns 0.
    EXPECT_EQ(a.seriesEntryCount(), 3);
    // PRESET 13 is palette entry 3: its colour and pattern, 0.75 points, no symbols.
    EXPECT_EQ(run(*graph, "SETELEM", {"1"}, "preset(13)").code, 0);
    EXPECT_EQ(a.seriesEntry(0, false)->lineColour, defaultSeriesColor(3));
    EXPECT_EQ(a.seriesEntry(0, false)->lineByte, 3);
    EXPECT_EQ(a.seriesEntry(0, false)->widthIndex, 2);
    EXPECT_EQ(a.seriesEntry(0, false)->symbolByte, 0x80);
    // DEFAULT 11 copies entry 1 of the default record, not its legend.
    EXPECT_EQ(run(*graph, "SETELEM", {"1"}, "default(11)").code, 0);
    EXPECT_EQ(a.seriesEntry(0, false)->lineColour, defaultAttributes()->seriesEntry(1)->lineColour);
    // The legend is still the text given by graphOf, so copying a default entry changes how a
    // series is drawn but not what it is called.
    EXPECT_EQ(a.seriesEntry(0, false)->legendText.toStdString(), "S1");
}

TEST(GraphLegendWords, OptionLettersAndWords)
{
    auto graph = graphOf(graphTypeLine);
    const GrAttributes &a = graph->attributes();
    // Two leading numbers are the place of the legend, but the letter R after them decides the
    // position code, giving 4. The numbers are still stored as text.
    EXPECT_EQ(run(*graph, "LEGEND", {"0.5", "1", "R"}, "").code, 0);
    EXPECT_EQ(a.legendShown, 1);
    EXPECT_EQ(a.legendSettings.legendPosition, 4);
    EXPECT_STREQ(a.legendSettings.legendXText, "0.5");
    EXPECT_STREQ(a.legendSettings.legendYText, "1");
    EXPECT_EQ(a.legendSettings.legendInBox, 0);

    // The box flag is set by hand so that the check after the next command shows that BL, X and S
    // leave it alone.
    graph->attributes().legendSettings.legendInBox = 1;
    EXPECT_EQ(run(*graph, "LEGEND", {"BL", "X", "S"}, "").code, 0);
    EXPECT_EQ(a.legendSettings.legendPosition, 1);
    EXPECT_EQ(a.legendSettings.legendInBox, 1);
    EXPECT_EQ(a.legendSettings.legendColumns[0], '1');
    EXPECT_EQ(run(*graph, "LEGEND", {"OFF", "R"}, "").code, 0);
    EXPECT_EQ(a.legendShown, 0);
    // OFF ends the handling of the letters: the R after it does not move the legend, which keeps
    // position 1 from the command before.
    EXPECT_EQ(a.legendSettings.legendPosition, 1);

    EXPECT_EQ(run(*graph, "LEGEND", {}, "display columns(3) pos(botright) -inbox font(10)").code,
              0);
    EXPECT_EQ(a.legendShown, 1);
    EXPECT_EQ(a.legendSettings.legendColumns[0], '3');
    EXPECT_EQ(a.legendSettings.legendPosition, 2);
    EXPECT_EQ(a.legendSettings.legendInBox, 0);
    // The legend's font word writes the text font of the whole record and not a field of
    // legendSettings.
    EXPECT_EQ(a.textFont.height, -1000);
    EXPECT_EQ(run(*graph, "LEGEND", {}, "position(1.25, 0.75)").code, 0);
    // Two numbers select position 5, the free place, and fill the two texts. A named corner such
    // as botright gives a code of its own, here 2.
    EXPECT_EQ(a.legendSettings.legendPosition, 5);
    EXPECT_STREQ(a.legendSettings.legendXText, "1.25");
    EXPECT_STREQ(a.legendSettings.legendYText, "0.75");

    for (const char *words : {"position(middle)", "font(large)", "hidden", "position(1, up)"}) {
        const Outcome outcome = run(*graph, "LEGEND", {}, words);
        EXPECT_EQ(outcome.code, 840) << words;
    }
    // None of the refused words changed the position code, not even position(1, up), whose first
    // number is valid.
    EXPECT_EQ(a.legendSettings.legendPosition, 5);
}

TEST(GraphProcedures, GraphTypeKeywordsWithTheirOptions)
{
    auto graph = graphOf(graphTypeLine, 3);
    EXPECT_EQ(run(*graph, "BAR", {"S", "L"}, "").code, 0);
    EXPECT_EQ(graph->attributes().graphType, graphTypeMixedBarLine);
    EXPECT_EQ(graph->attributes().stacked, 1);

    // Assigning the new graph destroys the old one, so no reference into the first graph's record
    // may be used past this point.
    graph = graphOf(graphTypeBar, 3);
    EXPECT_EQ(run(*graph, "LINE", {"S"}, "").code, 0);
    EXPECT_EQ(graph->attributes().graphType, graphTypeLine);
    EXPECT_EQ(graph->attributes().stacked, 1);

    // D puts the later series on the right; N normalises the left axis.
    EXPECT_EQ(run(*graph, "SPIKE", {"D"}, "").code, 0);
    EXPECT_EQ(graph->attributes().graphType, graphTypeSpike);
    EXPECT_EQ(graph->attributes().seriesEntry(2, false)->axisRequested, 1);
    EXPECT_EQ(run(*graph, "PLOT", {"N"}, "").code, 0);
    EXPECT_EQ(graph->attributes().axis[0].scaleType, 3);
    // The third series was put on the right by SPIKE with D. A later type keyword without D brings
    // it back to the left, so the axis choice does not outlive the command that made it.
    EXPECT_EQ(graph->attributes().seriesEntry(2, false)->axisRequested, 0);

    // The keywords run one after another on the same graph, so each must replace the type left by
    // the one before it and not merely add to it.
    for (auto [word, type] :
         {std::pair{"SCATPAIR", graphTypeScatterPairs}, std::pair{"XYPAIRS", graphTypeXYPairs},
          std::pair{"XY", graphTypeXYLine}, std::pair{"PIE", graphTypePie},
          std::pair{"HILO", graphTypeHighLow}, std::pair{"ERRBAR", graphTypeErrorBar}}) {
        EXPECT_EQ(run(*graph, word, {}, "").code, 0) << word;
        EXPECT_EQ(graph->attributes().graphType, type) << word;
    }
}

TEST(GraphProcedures, TextObjectsFromTheCommand)
{
    auto graph = graphOf(graphTypeLine);
    // A graph may already have children, so new text objects are looked up relative to this count
    // and not from index 0.
    const int before = graph->childCount();
    EXPECT_EQ(run(*graph, "ADDTEXT", {"T"}, "  \"Annual flow\"  ").code, 0);
    ASSERT_EQ(graph->childCount(), before + 1);
    auto *title = dynamic_cast<GrTextObject *>(graph->child(before));
    ASSERT_NE(title, nullptr);
    // Outer blanks are removed first and then the quotes, leaving the inner blank alone.
    EXPECT_EQ(title->text.toStdString(), "Annual flow");
    EXPECT_EQ(title->top, 1);
    EXPECT_EQ(title->user, 0);
    EXPECT_EQ(title->box, 0);

    // x = 0 keeps the automatic horizontal place; y 0.5 inches is 3600 units.
    EXPECT_EQ(run(*graph, "TEXT", {"0", "0.5", "X", "F=10"}, "note in Mixed Case").code, 0);
    auto *note = dynamic_cast<GrTextObject *>(graph->child(before + 1));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text.toStdString(), "note in Mixed Case");
    EXPECT_EQ(note->x, 0);
    EXPECT_EQ(note->y, 3600);
    EXPECT_EQ(note->user, 1);
    EXPECT_EQ(note->box, 1);
    EXPECT_EQ(note->ownFontRecord()->height, -1000);
    EXPECT_EQ(run(*graph, "TEXT", {"1.5", "R"}, "side").code, 0);
    auto *side = dynamic_cast<GrTextObject *>(graph->child(before + 2));
    ASSERT_NE(side, nullptr);
    // A single number is taken as x: 1.5 * 7200 = 10800.
    EXPECT_EQ(side->x, 10800);
    EXPECT_EQ(side->rightRotated, 1);
    // An empty text adds nothing.
    EXPECT_EQ(run(*graph, "TEXT", {"T"}, " \"\" ").code, 0);
    // Three texts were added by the commands above; the fourth, empty once its quotes are gone, is
    // not counted and raises no error.
    EXPECT_EQ(graph->childCount(), before + 3);
}

TEST(GraphProcedures, SeriesNames)
{
    auto graph = graphOf(graphTypeLine, 2);
    // An object is planted in slot 4, one of the fixed slots 0 to 5, to show that renaming a
    // series empties this slot.
    graph->setChild(4, std::make_unique<GrTextObject>(graph.get(), true));
    EXPECT_EQ(run(*graph, "NAME", {"2"}, " Lake Huron ").code, 0);
    EXPECT_EQ(graph->attributes().seriesEntry(1, false)->legendText.toStdString(), "Lake Huron");
    EXPECT_EQ(graph->child(4), nullptr);
    // Numbers count from 1 and there are two series, so 0 and 3 lie just outside. Those, an empty
    // index and a word are passed over without an error.
    for (const char *index : {"0", "3", "", "x"}) {
        EXPECT_EQ(run(*graph, "NAMES", {index}, "Other").code, 0);
        EXPECT_EQ(graph->attributes().seriesEntry(0, false)->legendText.toStdString(), "S1");
        EXPECT_EQ(graph->attributes().seriesEntry(1, false)->legendText.toStdString(),
                  "Lake Huron");
    }
    auto multiple = multipleOf(2);
    EXPECT_EQ(run(*multiple, "NAME", {"1"}, "Other").code, 0);
    // NAME is not handed down to the sub-graphs, in contrast to the commands of the MultipleGraphs
    // test, so the legend text is as empty as multipleOf left it.
    EXPECT_EQ(multiple->subgraphs()[0]->attributes().seriesEntry(0, false)->legendText.length(), 0);
}

// The user objects (lines and shades) of a graph.
std::vector<DrawObj *> drawings(Graph &graph)
{
    // The pointers are borrowed: the graph owns the objects, so a result is good just as long as
    // those children stay in the graph.
    std::vector<DrawObj *> found;
    // The list of children can hold empty slots, so the null test must come before kind(). The
    // kind check is what makes the unchecked static_cast valid.
    for (auto &child : graph.children())
        if (child && child->kind() == graphObjectDrawing)
            found.push_back(static_cast<DrawObj *>(child.get()));
    return found;
}

TEST(GraphProcedures, ShadesAndLines)
{
    // On the dates of a line graph positions are dates: 1992-1995 are
    // observations 2 to 5 of the range from 1990.
    auto dated = graphOf(graphTypeLine, 2, 10);
    // The first option is the kind, the second the axis, and the rest style the object. The same
    // letter can thus mean two things: L is the axis in {"D", "L"} but the kind in {"L", "B"}.
    EXPECT_EQ(run(*dated, "SHADE", {"S", "B", "RGB(10, 20, 300)"}, "1992 1995").code, 0);
    ASSERT_EQ(drawings(*dated).size(), 1u);
    DrawObj &band = *drawings(*dated)[0];
    EXPECT_FALSE(band.line);
    EXPECT_EQ(band.axis, 2);
    EXPECT_DOUBLE_EQ(band.from, 2);
    EXPECT_DOUBLE_EQ(band.to, 5);
    // A colour part above 255 is limited and not wrapped or refused: 300 becomes 255.
    EXPECT_EQ(band.shadeColour, platform::rgb(10, 20, 255));
    EXPECT_EQ(run(*dated, "DRAW", {"D", "L", "WIDTH(2)"}, "50+50").code, 0);
    ASSERT_EQ(drawings(*dated).size(), 2u);
    DrawObj &level = *drawings(*dated)[1];
    EXPECT_TRUE(level.line);
    EXPECT_EQ(level.linePattern, 1);
    EXPECT_EQ(level.widthIndex, 5);
    // The left axis holds values even on a dated graph, so the text is evaluated as an expression,
    // 50 + 50 = 100, and not looked up as a date.
    EXPECT_DOUBLE_EQ(level.from, 100);
    // DRAW(L, B) on a dated graph: the position stays a date.
    EXPECT_EQ(run(*dated, "DRAW", {"L", "B"}, "1997").code, 0);
    ASSERT_EQ(drawings(*dated).size(), 3u);
    // The position is the observation index counted from the start of the range: 1997 - 1990 = 7.
    EXPECT_DOUBLE_EQ(drawings(*dated)[2]->from, 7);
    // A date the graph does not know is dropped without an error.
    EXPECT_EQ(run(*dated, "DRAW", {"L", "B"}, "not-a-date").code, 0);
    EXPECT_EQ(drawings(*dated).size(), 3u);
    // Kinds and axes other than the listed letters do nothing.
    EXPECT_EQ(run(*dated, "SHADE", {"Q", "B"}, "1992 1995").code, 0);
    EXPECT_EQ(run(*dated, "SHADE", {"S", "Y"}, "1992 1995").code, 0);
    EXPECT_EQ(drawings(*dated).size(), 3u);

    // On an XY graph the bottom axis holds values: the positions are evaluated.
    auto xy = graphOf(graphTypeXYLine, 2, 10);
    EXPECT_EQ(run(*xy, "DRAW", {"L", "B"}, "2*3").code, 0);
    ASSERT_EQ(drawings(*xy).size(), 1u);
    EXPECT_DOUBLE_EQ(drawings(*xy)[0]->from, 6);
    // A failed expression ends the command with its error.
    EXPECT_NE(run(*xy, "DRAW", {"L", "B"}, "2*(").code, 0);
    EXPECT_EQ(drawings(*xy).size(), 1u);
}

TEST(GraphProcedures, MetafileAndAlign)
{
    auto graph = graphOf(graphTypeLine);
    EXPECT_EQ(run(*graph, "METAFILE", {}, "  ").code, 465);
    // Without two numbers ALIGN leaves the sub-graphs where they are.
    auto multiple = multipleOf(3);
    // The lists are too short or have a word where the first gap belongs. Each is ignored without
    // an error, so the caller gets no sign that nothing was moved.
    for (std::vector<std::string> options :
         {std::vector<std::string>{}, {"2"}, {"2", "0.5"}, {"2", "x", "0.5"}})
        EXPECT_EQ(run(*multiple, "ALIGN", options, "").code, 0);
    for (Graph *part : multiple->subgraphs())
        EXPECT_EQ(part->x + part->y, 0);
    // Two columns of 4-inch frames half an inch apart (28800 + 3600) and rows
    // of 3-inch frames a quarter inch apart (21600 + 1800).
    EXPECT_EQ(run(*multiple, "ALIGN", {"2", "0.5", "0.25"}, "").code, 0);
    const std::vector<Graph *> parts = multiple->subgraphs();
    // The parts fill the rows from left to right: with two columns index 1 stands beside index 0,
    // and index 2 starts the second row at x = 0 and y = 21600 + 1800 = 23400.
    EXPECT_EQ(parts[1]->x, 32400);
    EXPECT_EQ(parts[1]->y, 0);
    EXPECT_EQ(parts[2]->x, 0);
    EXPECT_EQ(parts[2]->y, 23400);
}

TEST(GraphProcedures, Templates)
{
    auto source = graphOf(graphTypeBar, 2);
    GrAttributes &theirs = source->attributes();
    theirs.boxed = 0;
    theirs.axis[0].scaleType = 2;
    theirs.legendSettings.legendPosition = 3;
    theirs.seriesEntry(0, true)->lineColour = platform::rgb(1, 2, 3);
    theirs.seriesEntry(0, true)->legendText = vstring("Theirs");
    (void)source->addTextObject(vstring("Template title"), 0, false, 1);
    (void)source->addTextObject(vstring("Template note"), 0, false, 0);

    auto graph = graphOf(graphTypeLine, 2);
    (void)graph->addTextObject(vstring("Own title"), 0, false, 1);
    (void)graph->addTextObject(vstring("Own note"), 0, false, 0);
    graph->applyTemplateGraph(*source, true);
    const GrAttributes &ours = graph->attributes();
    EXPECT_EQ(ours.boxed, 0);
    EXPECT_EQ(ours.axis[0].scaleType, 2);
    EXPECT_EQ(ours.graphType, graphTypeBar);
    EXPECT_EQ(ours.seriesEntry(0)->lineColour, platform::rgb(1, 2, 3));
    // Colours and the other series settings come from the template, but legend texts stay the
    // graph's own, so "Theirs" must not appear here.
    EXPECT_EQ(ours.seriesEntry(0)->legendText.toStdString(), "S1");
    // The template's own objects are copied; the graph's objects kept by
    // templates (layer bit 4) follow them; its other objects go.
    std::vector<std::string> texts;
    for (auto &child : graph->children())
        if (child && child->kind() == graphObjectText)
            texts.push_back(static_cast<GrTextObject &>(*child).text.toStdString());
    // Of the four texts two are left, in this order. The template's title replaces the graph's own
    // title, while the notes go the other way: the template's is not copied and the graph's stays.
    EXPECT_EQ(texts, (std::vector<std::string>{"Template title", "Own note"}));

    // A template of another special kind keeps the graph's fixed objects
    // (slots 0-5: scales, legend, axis labels) and its settings come over.
    auto special = graphOf(graphTypeLine, 2);
    special->attributes().specialKind = 1;
    special->setChild(4, std::make_unique<GrTextObject>(special.get(), true));
    // The address is kept to test identity: after the template is applied slot 4 must hold this
    // very object and not a new one with equal contents. The pointer is compared and never read
    // through.
    GraphObject *label = special->child(4);
    special->applyTemplateGraph(*source, true);
    EXPECT_EQ(special->child(4), label);
    EXPECT_EQ(special->attributes().legendSettings.legendPosition, 3);

    // TEMPLATE of a name that is no graph does nothing.
    auto plain = graphOf(graphTypeLine, 2);
    EXPECT_EQ(run(*plain, "TEMPLATE", {"T"}, "nosuchgraph").code, 0);
    EXPECT_EQ(plain->attributes().boxed, 1);
    EXPECT_EQ(plain->attributes().graphType, graphTypeLine);
}

TEST(GraphProcedures, MultipleGraphs)
{
    auto multiple = multipleOf(2);
    // The parts are fetched once and must remain the same objects through all the commands, so
    // these commands have to edit the sub-graphs in place.
    const std::vector<Graph *> parts = multiple->subgraphs();
    EXPECT_EQ(run(*multiple, "SCALE", {"L"}, "range(0, 10)").code, 0);
    EXPECT_EQ(run(*multiple, "DATES", {}, "format(yyyy)").code, 0);
    EXPECT_EQ(run(*multiple, "TYPE", {}, "bar").code, 0);
    EXPECT_EQ(run(*multiple, "SETELEM", {"2"}, "lcolor(red)").code, 0);
    EXPECT_EQ(run(*multiple, "LEGEND", {"L"}, "").code, 0);
    // Letters and words travel in one command but have different reach. -B and -color act on the
    // parts and on the multiple graph itself, while D and size act on the parts alone.
    EXPECT_EQ(run(*multiple, "OPTIONS", {"D", "-B"}, "size(5, 2) -color").code, 0);
    for (Graph *part : parts) {
        const GrAttributes &a = part->attributes();
        EXPECT_EQ(a.axis[0].rangeMode, 2);
        EXPECT_EQ(a.dateFormat, 3);
        EXPECT_EQ(a.graphType, graphTypeBar);
        EXPECT_EQ(a.seriesEntry(1)->lineColour, 255u);
        EXPECT_EQ(a.legendSettings.legendPosition, 3);
        EXPECT_EQ(a.frameSize, 5);
        EXPECT_STREQ(a.customWidth, "5.00");
        EXPECT_EQ(a.seriesEntry(1)->axisRequested, 1);
        EXPECT_EQ(a.useColour, 0);
        EXPECT_EQ(a.boxed, 0);
    }
    // The option codes are the multiple graph's too; its size and axes are not.
    const GrAttributes &own = multiple->attributes();
    // These two checks and the ones after them mark the border: switches are written to the parent
    // as well, but its frame size, axes and type keep their starting values.
    EXPECT_EQ(own.useColour, 0);
    EXPECT_EQ(own.boxed, 0);
    EXPECT_EQ(own.frameSize, 2);
    EXPECT_EQ(own.axis[0].rangeMode, 0);
    EXPECT_EQ(own.graphType, graphTypeLine);
}

TEST(GraphProcedures, OtherCodesGoToTheCommonProcedures)
{
    auto graph = graphOf(graphTypeLine);
    // This code lies outside the graph procedures of the header, which end at 113 before the type
    // words begin at 130. It is passed by number because the helper looks words up in the graph
    // table only.
    int code = 182; // DISPLAYNAME
    std::vector<vstring> none(20);
    (void)graph->runCommand(code, none, vstring("Annual flows"));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(graph->displayName().toStdString(), "Annual flows");
}

// The Nile flows of 1871-1970 from the test data.
std::vector<double> nileFlows()
{
    const std::string folder = std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/";
    std::istringstream csv(file_testing::fileText(folder + "nile.csv"));
    std::string line;
    // The first line holds column titles and is read just to skip it.
    std::getline(csv, line);
    std::vector<double> flows;
    // The value starts after the first comma. A line without a comma is read from its start, since
    // npos + 1 wraps to 0; a line with no number there makes stod throw.
    while (std::getline(csv, line))
        flows.push_back(std::stod(line.substr(line.find(',') + 1)));
    return flows;
}

TEST(GraphProcedures, AStyledGraphDrawsAsItsCommandsSay)
{
    const std::vector<double> flows = nileFlows();
    ASSERT_EQ(flows.size(), 100u);
    // The second series is half of the first, so the two curves run at different heights and can
    // be told apart in the recorded drawing.
    std::vector<double> half;
    for (double flow : flows)
        half.push_back(flow / 2);
    buildDefaultRecord();
    Graph graph(graphTypeLine, nullptr, nullptr);
    const vstring names[2] = {vstring("NILE"), vstring("HALF")};
    const std::vector<std::vector<double>> columns{flows, half};
    graph.fillFromColumns(annualRange(100, "1871"), columns, names);
    auto owned = std::make_unique<platform::RecordingDevice>(96);
    // The reference must be taken before the pointer is moved into the graph's device. From then
    // on the graph side owns the recorder, so it can be read just while the graph lives.
    platform::RecordingDevice &device = *owned;
    graph.device().attachOwned(std::move(owned));
    graph.device().setColour(1);
    graph.device().setDrawingRect({0, 0, 900, 500});

    EXPECT_EQ(run(graph, "OPTIONS", {}, "size(6,3) -inbox").code, 0);
    EXPECT_EQ(run(graph, "SCALE", {"L"}, "range(0, 1500) grid").code, 0);
    EXPECT_EQ(run(graph, "SETELEM", {"2"}, "lcolor(255,0,0) lwidth(2) symbol(circle)").code, 0);
    EXPECT_EQ(run(graph, "LEGEND", {"R"}, "-inbox").code, 0);
    EXPECT_EQ(run(graph, "ADDTEXT", {"T"}, "\"Annual flow\"").code, 0);
    EXPECT_EQ(run(graph, "SHADE", {"S", "B"}, "1900 1920").code, 0);
    EXPECT_EQ(run(graph, "DATES", {}, "format(yyyy) interval(y, 10)").code, 0);
    EXPECT_EQ(run(graph, "NAME", {"1"}, "Nile").code, 0);
    // The commands above only change settings and objects; the recorder is examined after this
    // single paint, so a command placed later would not show up in the checks.
    graph.paint();
    ASSERT_FALSE(errorPending());

    // A frame of 6 by 3 inches.
    EXPECT_EQ(graph.frameWidth(), 6 * 7200);
    EXPECT_EQ(graph.frameHeight(), 3 * 7200);
    const platform::Rect plot = graph.plotRect;
    EXPECT_NEAR(double(plot.right - plot.left) / (plot.bottom - plot.top), 2.0, 0.05);
    // The left axis runs from 0 to 1500 with grid lines across the plot.
    const AxisSettings &left = graph.attributes().axis[0];
    EXPECT_DOUBLE_EQ(left.scale.bottom, 0);
    EXPECT_DOUBLE_EQ(left.scale.top, 1500);
    // Grid lines are walked dot by dot in grey: rows of dots across the plot.
    std::set<int> gridRows;
    std::vector<platform::Point> first;
    int secondSegments = 0, secondWidth = 0, firstWidth = 0;
    std::set<std::pair<int, int>> circles;
    std::vector<std::pair<std::string, platform::Point>> texts;
    std::vector<platform::Rect> shades;
    for (const platform::DrawCommand &c : device.commands()) {
        // The emptiness test comes first because commands drawn by a rectangle may have no points.
        // Testing the first point against the plot keeps legend samples and labels out of the
        // counts.
        const bool inside = !c.points.empty() && c.points[0].x >= plot.left &&
                            c.points[0].x <= plot.right && c.points[0].y >= plot.top &&
                            c.points[0].y <= plot.bottom;
        if (c.kind == platform::DrawKind::line && c.pen.colour == platform::rgb(192, 192, 192) &&
            inside && c.points[0].y == c.points[1].y)
            gridRows.insert(c.points[0].y);
        // Series 2 arrives as separate red segments, 99 of them to join 100 points, and not as one
        // polyline. The colour 255 is red, as its low byte is the red part.
        if (c.kind == platform::DrawKind::line && c.pen.colour == 255 && inside) {
            ++secondSegments;
            secondWidth = c.pen.width;
        }
        // Series 1 is recognised by its shape: a polyline with one point per observation. Its
        // points also give the pixel position of each year for the band check at the end.
        if (c.kind == platform::DrawKind::polyline && c.points.size() == 100) {
            first = c.points;
            firstWidth = c.pen.width;
        }
        // A circle is keyed by the sum of its opposite edges, twice its centre, which avoids
        // halves. The set counts a circle drawn twice once, and the margin of 10 admits points on
        // the border but not the legend's sample.
        if (c.kind == platform::DrawKind::ellipse && c.pen.colour == 255 &&
            c.rect.left > plot.left - 10 && c.rect.right < plot.right + 10)
            circles.insert({c.rect.left + c.rect.right, c.rect.top + c.rect.bottom});
        if (c.kind == platform::DrawKind::text)
            texts.emplace_back(c.text, c.points.empty() ? platform::Point{} : c.points[0]);
        // The band may reach the device as a filled or as an outlined rectangle, so both kinds are
        // accepted and the grey brush colour decides.
        if ((c.kind == platform::DrawKind::fillRect || c.kind == platform::DrawKind::rectangle) &&
            c.brush.colour == platform::rgb(224, 224, 224))
            shades.push_back(c.rect);
    }
    // Ticks of 500 (0, 500, 1000, 1500): the two inner ones have grid lines at least.
    EXPECT_GE(gridRows.size(), 2u);
    // Series 2 in red, wider than series 1, with a circle at each of its 100 points.
    ASSERT_EQ(first.size(), 100u);
    EXPECT_GE(secondSegments, 99);
    EXPECT_GT(secondWidth, firstWidth);
    EXPECT_EQ(circles.size(), 100u);
    // The title above the plot (a fitted text, drawn letter by letter) and the
    // legend entry at its right.
    std::string above;
    platform::Point nile{};
    // Pieces above the plot are joined in drawing order, so the title can be compared as one text
    // even though its letters come singly.
    for (const auto &[text, at] : texts) {
        if (at.y < plot.top)
            above += text;
        if (text == "Nile")
            nile = at;
    }
    EXPECT_EQ(above, "Annual flow");
    EXPECT_GT(nile.x, plot.right);
    // The band from 1900 to 1920 (observations 29 and 49).
    ASSERT_EQ(shades.size(), 1u);
    // The edges may lie anywhere in the gap to the neighbouring year: the left one after 1899
    // (index 28) and no later than 1900 (29), the right one from 1920 (49) to before 1921 (50).
    // Indexes count from 1871.
    EXPECT_LE(shades[0].left, first[29].x);
    EXPECT_GE(shades[0].right, first[49].x);
    EXPECT_GT(shades[0].left, first[28].x);
    EXPECT_LT(shades[0].right, first[50].x);
}

} // namespace
} // namespace zolvin
