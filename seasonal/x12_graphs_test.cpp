// x12_graphs_test.cpp: the seasonal graph view (SEASPLOT and its lines form) against tables R
// builds from AirPassengers and UKgas (testdata/make_seasonal_graph_reference.R), its checks,
// and the spectrum graphs of an X-12 run with the stand-in program.
#include "seasonal/x12_graphs.h"

#include "seasonal/seasonal_test_session.h"
#include "seasonal/x12_options.h"
#include "seasonal/x12_run.h"

#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "graph/graph_attributes.h"
#include "graph/line_shade.h"
#include "numeric/matrix/matrix.h"
#include "series/series_view_codes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using namespace seasonal_testing;

// A table of testdata/seasonal_graph_reference.txt ("NA" read as NaN).
const std::vector<double> &graphReference(const std::string &name)
{
    // Parsed on the first call and kept for the whole test program, so later lookups cost one map
    // search. If the file cannot be read the map stays empty, and every lookup then fails at the
    // check below with the name it asked for.
    static const std::map<std::string, std::vector<double>> tables = [] {
        std::map<std::string, std::vector<double>> read;
        std::ifstream in(testdata("seasonal_graph_reference.txt"));
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            // The first word of a line is the table's name and the rest are its cells. The entry
            // is created by the first cell, so a blank line or a name without cells leaves no
            // table, and a name repeated on a later line appends to the earlier cells.
            for (std::string word; fields >> word;)
                read[key].push_back(word == "NA" ? std::numeric_limits<double>::quiet_NaN()
                                                 : std::stod(word));
        }
        return read;
    }();
    // The function returns a reference, so the fallback must outlive the call; a local vector
    // would dangle.
    static const std::vector<double> none;
    const auto found = tables.find(name);
    // An ASSERT cannot be used in a function that returns a value, so a missing name is recorded
    // as a failure and an empty table is returned. The size check in expectSameCells then stops
    // before any cell is read.
    EXPECT_NE(found, tables.end()) << name;
    return found == tables.end() ? none : found->second;
}

// Equal to a relative 1e-13, both NA or neither.
void expectSameCells(const std::vector<double> &got, const std::vector<double> &want,
                     const std::string &what)
{
    // Unequal sizes end this helper at once, which keeps want[i] inside its bounds below. The
    // ASSERT leaves the helper, not the calling test.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // NaN never compares as near to anything, itself included, so a wanted NA needs its own
        // test. The opposite case, a NaN where a number is wanted, fails in EXPECT_NEAR.
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << what << " row " << i << " is " << got[i];
            continue;
        }
        // The tolerance scales with the wanted value: 115 allows 1.15e-11, while a wanted 0 allows
        // no difference at all.
        EXPECT_NEAR(got[i], want[i], 1e-13 * std::fabs(want[i])) << what << " row " << i;
    }
}

// One column as a vector in row order. elementAddress takes the column first and the row second,
// the reverse of the usual matrix notation; the direct cell checks in the tests follow the same
// order.
std::vector<double> matrixColumn(const Matrix &m, int col)
{
    std::vector<double> values;
    for (int row = 0; row < m.rowCount(); ++row)
        values.push_back(*m.elementAddress(col, row));
    return values;
}

// Fixture for the seasonal graph tests. A test calls airWindow or gasWindow, which create a
// workfile and put one series with known gaps into it, then either fills the tables directly from
// sampleOf and valuesOf or builds the whole view with seasplot and inspects it through graph and
// texts.
class SeasonalGraphs : public SeasonalSession {
protected:
    void SetUp() override
    {
        SeasonalSession::SetUp();
        buildDefaultRecord();
    }
    // AIR over a monthly workfile of 1949:04-1954:12 (AirPassengers' observations 4-72).
    void airWindow()
    {
        ASSERT_EQ(run("create m 1949:04 1954:12"), 0);
        const std::vector<double> all = csvColumn("air.csv");
        // The end iterator is exclusive, so indices 3 to 71 are taken: 69 values, matching 9
        // months of 1949 plus 5 x 12 for 1950 to 1954.
        makeSeries("AIR", std::vector<double>(all.begin() + 3, all.begin() + 72));
    }
    // GAS over a quarterly workfile of 1960:1-1966:4 holding UKgas over 1961:2-1965:1 only
    // (NA ends) and an NA at 1963:3.
    void gasWindow()
    {
        ASSERT_EQ(run("create q 1960:1 1966:4"), 0);
        const std::vector<double> all = csvColumn("ukgas.csv");
        // 28 quarters run from 1960:1 to 1966:4, all NA at first. The file starts at 1960:1 too,
        // so an observation has the same index in the file and in the workfile: 5 is 1961:2 and 20
        // is 1965:1.
        std::vector<double> values(28, std::nan(""));
        for (int obs = 5; obs <= 20; ++obs)
            values[static_cast<std::size_t>(obs)] = all[static_cast<std::size_t>(obs)];
        // 1963:3 is index 3 x 4 + 2 = 14, so the gap falls inside the data and cannot be trimmed
        // away like the ends.
        values[14] = std::nan("");
        makeSeries("GAS", values);
    }
    // The workfile sample without the series' NAs.
    static std::unique_ptr<sample> sampleOf(const char *name)
    {
        series *s = seriesNamed(name);
        // The exclusion of missing values is applied to a separate sample filled from the
        // workfile's, because the workfile's current sample has to stay whole for the code under
        // test.
        auto over = std::make_unique<sample>(-1, nullptr);
        EXPECT_TRUE(over->assign(*currentWorkfile()->currentSample()));
        (void)over->excludeMissingOfSeries(
            std::span<const double>(s->storage(), static_cast<std::size_t>(s->length())), 0);
        return over;
    }
    // The span points into the series' own storage and copies nothing, so it must not be used
    // after the series is deleted or its workfile replaced.
    static std::span<const double> valuesOf(const char *name)
    {
        series *s = seriesNamed(name);
        return {s->storage(), static_cast<std::size_t>(s->length())};
    }
    // The SEASPLOT view of the series with the option text (none: null); the error code
    // (cleared), the graph in view.
    int seasplot(const char *name, const char *option)
    {
        const vstring text(option ? option : "");
        // The new view is built before reset destroys the previous one. Pointers taken from an
        // earlier graph() or texts() are dead after this line. A null option stays distinct from
        // an empty text, since the address is passed only when an option was given.
        view.reset(seasonalGraphView(*seriesNamed(name), option ? &text : nullptr));
        // The code is read before it is cleared; clearing keeps an expected failure from being
        // still pending at the next call.
        const int code = errorCode();
        clearError();
        return code;
    }
    // Null when the last seasplot failed or made something other than a graph, so tests assert the
    // returned code before they use it.
    Graph *graph() const { return dynamic_cast<Graph *>(view.get()); }
    // The text objects of the graph, in child order.
    std::vector<GrTextObject *> texts() const
    {
        std::vector<GrTextObject *> found;
        for (auto &child : graph()->children())
            if (auto *text = dynamic_cast<GrTextObject *>(child.get()))
                found.push_back(text);
        return found;
    }

    // Owns the graph of the latest seasplot call; the pointers handed out by graph() and texts()
    // borrow from it.
    std::unique_ptr<viewObject> view;
};

TEST_F(SeasonalGraphs, BlocksAndLinesEqualRsTables)
{
    struct Case {
        const char *series;
        const char *prefix;
        int rows;
        int periods;
        int firstYear;
    };
    // (Y + 1) s - 1 rows: air 6 years (1949-1954), gas 5 years (1961-1965) once the NA ends
    // are trimmed.
    const Case cases[] = {{"AIR", "air", 83, 12, 1949}, {"GAS", "gas", 23, 4, 1961}};
    for (const Case &c : cases) {
        // Each helper creates a new workfile, so the sample and the spans have to be taken after
        // this, inside the same pass.
        if (c.periods == 12)
            airWindow();
        else
            gasWindow();
        const std::unique_ptr<sample> over = sampleOf(c.series);
        SeasonTable blocks;
        ASSERT_TRUE(fillSeasonBlocks(valuesOf(c.series), *over, blocks)) << c.series;
        EXPECT_EQ(blocks.periods, c.periods);
        EXPECT_EQ(blocks.firstYear, c.firstYear);
        ASSERT_EQ(blocks.blocks->rowCount(), c.rows) << c.series;
        ASSERT_EQ(blocks.blocks->columnCount(), 2);
        const std::string prefix = c.prefix;
        expectSameCells(matrixColumn(*blocks.blocks, 0), graphReference(prefix + "_blocks_values"),
                        prefix + " values");
        expectSameCells(matrixColumn(*blocks.blocks, 1), graphReference(prefix + "_blocks_means"),
                        prefix + " means");
        SeasonTable lines;
        ASSERT_TRUE(fillSeasonLines(valuesOf(c.series), *over, lines));
        // The columns are joined period by period, each with its years in order: 12 x 6 = 72 cells
        // for AIR and 4 x 5 = 20 for GAS. The reference tables hold the cells in this order.
        std::vector<double> cells;
        for (const std::vector<double> &column : lines.lines)
            cells.insert(cells.end(), column.begin(), column.end());
        expectSameCells(cells, graphReference(prefix + "_lines"), prefix + " lines");
    }
}

// The cells the acceptance names, by hand from AirPassengers: January 1949 lies before the
// window, January 1950 is 115, April 1949 129; the means are R's tapply over the window.
TEST_F(SeasonalGraphs, AirBlocksAtTheNamedCells)
{
    airWindow();
    SeasonTable table;
    // The sample is a temporary that ends with this statement. That is enough, because the table
    // keeps its own matrix and plain numbers and no reference to the sample.
    ASSERT_TRUE(fillSeasonBlocks(valuesOf("AIR"), *sampleOf("AIR"), table));
    const Matrix &m = *table.blocks;
    EXPECT_TRUE(std::isnan(*m.elementAddress(0, 0)));
    EXPECT_EQ(*m.elementAddress(0, 1), 115);
    EXPECT_EQ(*m.elementAddress(0, 3 * 7), 129); // April block
    // Each block is 6 years plus one separator, so separators stand at rows 6, 13 ... 76. The next
    // would be row 83, just past the last row (82), which the loop bound excludes since the final
    // block has none.
    for (int separator = 6; separator < 83; separator += 7) {
        EXPECT_TRUE(std::isnan(*m.elementAddress(0, separator))) << separator;
        EXPECT_TRUE(std::isnan(*m.elementAddress(1, separator))) << separator;
    }
    // January has five values, 1950 to 1954: (115 + 145 + 171 + 196 + 204) / 5 = 166.2. Counting
    // the missing January 1949 in the divisor would give 138.5. The mean is checked on row 0,
    // whose own value is NA, because it is repeated on every row of the block.
    EXPECT_NEAR(*m.elementAddress(1, 0), 166.2, 1e-13 * 166.2);
    // April has all six years: 1070 / 6. The literal is cut at twelve decimals, about 3e-13 from
    // the exact quotient, which the 1e-12 tolerance covers.
    EXPECT_NEAR(*m.elementAddress(1, 3 * 7), 178.333333333333, 1e-12);
    EXPECT_NEAR(*m.elementAddress(1, 11 * 7), 174.666666666667, 1e-12);
}

TEST_F(SeasonalGraphs, TheViewChecksFrequencyAndLength)
{
    struct Case {
        const char *create;
        int observations; // filled from the first observation on, the rest NA
        int code;
    };
    // The limits are tested from both sides: 7 and 8 quarters, 23 and 24 months. The annual and
    // undated workfiles hold far more than two years' worth of observations, so they can fail on
    // the frequency alone.
    const Case cases[] = {
        {"create a 1950 1980", 31, errSeasonalGraphFrequency},
        {"create u 40", 40, errSeasonalGraphFrequency},
        {"create q 1990:1 1991:3", 7, errSeasonalGraphTooShort},
        {"create q 1990:1 1991:4", 8, 0},
        // Seven values with NA ends in a longer workfile: still seven.
        {"create q 1989:1 1993:4", 7, errSeasonalGraphTooShort},
        {"create m 1990:01 1991:11", 23, errSeasonalGraphTooShort},
        {"create m 1990:01 1991:12", 24, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.create), 0) << c.create;
        const int n = currentWorkfile()->currentSample()->nobs();
        std::vector<double> values(static_cast<std::size_t>(n), std::nan(""));
        // A series shorter than its workfile starts at index 2, which leaves NAs at both ends: 7
        // values in the 20 quarters of 1989:1 to 1993:4 fill indices 2 to 8. The length check must
        // therefore count the trimmed sample and not the workfile.
        const int start = c.observations < n ? 2 : 0;
        for (int i = 0; i < c.observations; ++i)
            values[static_cast<std::size_t>(start + i)] = 10 + i % 4;
        makeSeries("X", values);
        EXPECT_EQ(seasplot("X", nullptr), c.code) << c.create;
        // A view comes back exactly when no error was set, so a failing call may not hand out a
        // half-built graph.
        EXPECT_EQ(view != nullptr, c.code == 0) << c.create;
    }
    // The graph itself refuses other dates with 500 and its subject.
    ASSERT_EQ(run("create a 1950 1980"), 0);
    makeSeries("X", std::vector<double>(31, 1.0));
    // Built directly, past the view's own frequency check, to reach the refusal inside the
    // constructor. The object exists even so, with no series in it, and is destroyed normally at
    // the end of the test.
    const X12GraphBySeason annual(seriesNamed("X"), *currentWorkfile()->currentSample(),
                                  graphTypeLine, nullptr, nullptr);
    EXPECT_EQ(errorCode(), errInternal);
    EXPECT_EQ(errorSubject().toStdString(),
              "X12GraphBySeason currently only for monthly and quarterly data");
    EXPECT_EQ(annual.seriesCount, 0);
    clearError();
    // The message text of an error code is found in the string table at 2000 plus the code.
    EXPECT_STREQ(stringTableText(2000 + errSeasonalGraphFrequency),
                 "Seasonal line graph is available only for quarterly and monthly data");
    EXPECT_STREQ(stringTableText(2000 + errSeasonalGraphTooShort),
                 "Seasonal line graph requires at least 2 years of data");
}

// The subseries graph of AIR over 1949:04-1954:12, worked by hand: 83 rows on a frame of 5 by
// 2 inches (36000 by 14400 units), a row w = 36000 / 83 = 433.7 -> 433 units wide, the label
// of April (p = 3) at x = 3 x (6 + 1) x 433 = 9093, y = 7200 x 2 = 14400.
TEST_F(SeasonalGraphs, TheSubseriesGraphOfMonthlyData)
{
    airWindow();
    ASSERT_EQ(seasplot("AIR", nullptr), 0);
    Graph &g = *graph();
    EXPECT_EQ(g.seriesCount, 2);
    EXPECT_EQ(g.observationCount, 83);
    EXPECT_TRUE(g.attributes().isGraphType(graphTypeLine));
    EXPECT_EQ(g.legendText(0).toStdString(), "AIR");
    EXPECT_EQ(g.legendText(1).toStdString(), "Means by Season");
    EXPECT_EQ(g.frameWidth(), 36000);
    EXPECT_EQ(g.frameHeight(), 14400);
    // Axis 2 is the bottom axis. Its own labels are hidden, since they would number the matrix
    // rows; the period names are separate text objects, checked below.
    EXPECT_EQ(g.axisRecord(2).ticks, 3);
    EXPECT_EQ(g.axisRecord(2).labelsHidden, 1);
    // The recorded data: January 1949 missing, January 1950 115, a separator missing.
    EXPECT_TRUE(std::isnan(g.series(0)->rawValue(0)));
    EXPECT_NEAR(g.series(0)->rawValue(1), 115, 0.01);
    EXPECT_TRUE(std::isnan(g.series(0)->rawValue(6)));
    // Row 21 = 3 x 7 opens the April block, so this is the April mean.
    EXPECT_NEAR(g.series(1)->rawValue(21), 178.333333, 0.01);
    const std::vector<GrTextObject *> labels = texts();
    // Twelve period names plus the title. The texts come in child order, which puts the title
    // last, at index 12.
    ASSERT_EQ(labels.size(), 13u);
    const std::vector<vstring> months = seasonNames(12);
    for (int p = 0; p < 12; ++p) {
        EXPECT_EQ(labels[static_cast<std::size_t>(p)]->text, months[static_cast<std::size_t>(p)]);
        EXPECT_EQ(labels[static_cast<std::size_t>(p)]->x, p * 7 * 433) << p;
        EXPECT_EQ(labels[static_cast<std::size_t>(p)]->y, 14400) << p;
        EXPECT_EQ(labels[static_cast<std::size_t>(p)]->tabWidth, 8);
    }
    EXPECT_EQ(labels[3]->text.toStdString(), "Apr");
    EXPECT_EQ(labels[3]->x, 9093);
    EXPECT_EQ(labels[12]->text.toStdString(), "AIR by Season");
    EXPECT_EQ(labels[12]->top, 1);
}

// GAS over 1961Q2-1965Q1: 5 years, 23 rows on 4 by 3 inches (28800 by 21600 units); a row is
// 28800 / 23 = 1252.2 -> 1252 units, x0 = 1252 x 5 / 4 = 1565, Q3 (p = 2) at 1565 + 2 x 6 x
// 1252 = 16589, y = 21600.
TEST_F(SeasonalGraphs, TheSubseriesGraphOfQuarterlyData)
{
    gasWindow();
    // An option other than "M" gives the subseries form, just as no option does.
    ASSERT_EQ(seasplot("GAS", "A"), 0);
    Graph &g = *graph();
    EXPECT_EQ(g.observationCount, 23);
    EXPECT_EQ(g.frameWidth(), 28800);
    EXPECT_EQ(g.frameHeight(), 21600);
    const std::vector<GrTextObject *> labels = texts();
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0]->text.toStdString(), "Q1");
    // Quarterly names are shifted right by x0, unlike monthly ones, which start at the left edge
    // of their block.
    EXPECT_EQ(labels[0]->x, 1565);
    EXPECT_EQ(labels[2]->text.toStdString(), "Q3");
    EXPECT_EQ(labels[2]->x, 16589);
    EXPECT_EQ(labels[2]->y, 21600);
    // The NA inside is a missing cell of its block (1963 is row 2 of the Q3 block, row 14).
    EXPECT_TRUE(std::isnan(g.series(0)->rawValue(14)));
    // The Q3 block covers rows 12 to 16. Row 14 still carries the mean although its value is
    // missing. 1963 is NA and 1965:3 lies after the data, so three values remain: (84.8 + 89.7 +
    // 89.7) / 3 = 88.0667.
    EXPECT_NEAR(g.series(1)->rawValue(14), 88.0666667, 0.01);
}

TEST_F(SeasonalGraphs, TheLinesForm)
{
    airWindow();
    ASSERT_EQ(seasplot("AIR", "M"), 0);
    Graph &g = *graph();
    ASSERT_EQ(g.seriesCount, 12);
    EXPECT_EQ(g.observationCount, 6);
    // The horizontal axis is now years, so the graph has an annual sample of its own that starts
    // at the table's first year, unrelated to the monthly workfile sample.
    const sample &years = *g.graphSample();
    EXPECT_EQ(years.frequency, freqAnnual);
    EXPECT_EQ(years.baseDate[0], 1949);
    const std::vector<vstring> months = seasonNames(12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(g.legendText(i), months[static_cast<std::size_t>(i)]);
        const std::uint8_t style = g.attributes().seriesEntry(i, false)->lineByte;
        // The mask drops the top bit and compares the low seven, which are 0 for the first ten
        // lines and 1 for the eleventh and twelfth.
        EXPECT_EQ(style & 0x7F, i < 10 ? 0 : 1) << i;
    }
    // The series index is the period and the value index is the year counted from 1949, so
    // December 1954 is series 11, value 5.
    EXPECT_TRUE(std::isnan(g.series(0)->rawValue(0))); // January 1949
    EXPECT_NEAR(g.series(0)->rawValue(1), 115, 0.01);  // January 1950
    EXPECT_NEAR(g.series(3)->rawValue(0), 129, 0.01);  // April 1949
    EXPECT_NEAR(g.series(11)->rawValue(5), 229, 0.01); // December 1954
    EXPECT_EQ(g.attributes().patternAlways, 1);
    const LegendPosition &legend = g.attributes().legendSettings;
    EXPECT_EQ(legend.legendPosition, 4);
    EXPECT_EQ(legend.legendColumns[0], '1');
    EXPECT_EQ(legend.legendInBox, 1);
    // The title is the sole text object here: the periods are named by the legend, so no labels
    // are placed along the bottom.
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0]->text.toStdString(), "AIR by Season");

    // The top bit of a style byte is kept.
    gasWindow();
    // This replaces the AIR graph, so g, years and legend above now refer to a destroyed object;
    // the checks below fetch the graph again.
    ASSERT_EQ(seasplot("GAS", "M"), 0);
    ASSERT_EQ(graph()->seriesCount, 4);
    EXPECT_EQ(graph()->legendText(3).toStdString(), "Q4");
    EXPECT_EQ(graph()->observationCount, 5);
}

TEST_F(SeasonalGraphs, ViewSlotsAreInstalled)
{
    airWindow();
    for (int code : {25, 26}) {
        const std::vector<vstring> none;
        // The request carries no option text, so slot 25 falls back to the subseries form with its
        // two series, while slot 26 gives twelve lines without needing an option.
        ViewRequest request{*seriesNamed("AIR"), code, none, vstring(), true};
        std::unique_ptr<viewObject> made(buildRegisteredView(ViewClassKind::series, request));
        ASSERT_NE(made, nullptr) << code << " " << errorCode();
        // The cast to a reference throws if the view is not a graph, which fails the test instead
        // of reading through a null pointer.
        EXPECT_EQ(dynamic_cast<Graph &>(*made).seriesCount, code == 25 ? 2 : 12);
    }
    // The series' command road hands SEASPLOT's option text on.
    const vstring lines[] = {vstring("M")};
    int code = seriesSeasonalStacked;
    std::unique_ptr<viewObject> made(seriesNamed("AIR")->runCommand(code, lines, vstring()));
    ASSERT_NE(made, nullptr) << errorCode();
    // Twelve series instead of two show that the "M" reached the view through the command.
    EXPECT_EQ(dynamic_cast<Graph &>(*made).seriesCount, 12);
}

// ---- Spectra --------------------------------------------------------------------------------

TEST(SpectrumMarks, SingleTradingDayConstantsWidened)
{
    // numpy: float(np.float32(0.3482)) and the like.
    const std::vector<SpectrumMark> monthly = spectrumMarks(12);
    ASSERT_EQ(monthly.size(), 7u);
    // 3/12 comes first as 0.25, and 6/12, the right end of the axis, is not marked. Exact equality
    // is meant: the same divisions in double give the same bits.
    const double want[] = {0.25, 1.0 / 12, 2.0 / 12, 4.0 / 12, 5.0 / 12};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(monthly[static_cast<std::size_t>(i)].frequency, want[i]);
        EXPECT_EQ(monthly[static_cast<std::size_t>(i)].colour, 255u);
        EXPECT_EQ(monthly[static_cast<std::size_t>(i)].pattern, 1);
    }
    // 0.3482 held in single precision and widened to double is about 6.6e-9 below the decimal
    // value. The 1e-15 tolerance tells the two apart, so changing the constant to a double would
    // fail here.
    EXPECT_NEAR(monthly[5].frequency, 0.348199993371964, 1e-15);
    EXPECT_NEAR(monthly[6].frequency, 0.432000011205673, 1e-15);
    EXPECT_EQ(monthly[5].colour, 0u);
    EXPECT_EQ(monthly[6].pattern, 2);
    const std::vector<SpectrumMark> quarterly = spectrumMarks(4);
    ASSERT_EQ(quarterly.size(), 3u);
    EXPECT_NEAR(quarterly[1].frequency, 0.0445999987423420, 1e-16);
    EXPECT_NEAR(quarterly[2].frequency, 0.0892999991774559, 1e-16);
}

// Fixture for the spectrum tests: it installs the program that the X-12 procedure runs, and reads
// the stored graphs back out of the workfile by name. The helpers return borrowed pointers, and a
// later run or delete can end the graphs behind them.
class SpectrumGraphs : public OutsideRunSession {
protected:
    void SetUp() override
    {
        OutsideRunSession::SetUp();
        buildDefaultRecord();
        installProgram("x12_standin", {"X12A"});
        // The flag is shared program state that the tests switch on to have graphs stored; it is
        // saved here and put back in TearDown so that it does not leak into other tests.
        savedRunning = programState().programRunning;
    }
    void TearDown() override
    {
        programState().programRunning = savedRunning;
        OutsideRunSession::TearDown();
    }
    int x12(const char *name, std::vector<std::string> items, const char *arguments)
    {
        std::vector<vstring> options;
        for (std::string item : items) {
            // The loop works on a copy of each item. The cast to unsigned char is required because
            // toupper is undefined for negative character values.
            for (char &c : item)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            options.emplace_back(item.c_str());
        }
        lastTable.reset(x12Procedure(*seriesNamed(name), options, vstring(arguments)));
        const int code = errorCode();
        clearError();
        return code;
    }
    static Graph *graphNamed(const char *name)
    {
        auto *found =
            dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
        // Null when the name is unknown and also when it belongs to an object of another type, so
        // a series of that name does not count as a graph.
        return found && found->typeCode() == typeGraph ? dynamic_cast<Graph *>(found) : nullptr;
    }
    // The lines keep the child order, which lets a test compare them index by index with
    // spectrumMarks.
    static std::vector<DrawObj *> lines(Graph &g)
    {
        std::vector<DrawObj *> found;
        for (auto &child : g.children())
            if (auto *line = dynamic_cast<DrawObj *>(child.get()))
                found.push_back(line);
        return found;
    }
    static std::string title(Graph &g)
    {
        // The first text object found is taken as the title; a graph without text gives an empty
        // string.
        for (auto &child : g.children())
            if (auto *text = dynamic_cast<GrTextObject *>(child.get()))
                return text->text.toStdString();
        return std::string();
    }

    bool savedRunning = false;
};

TEST_F(SpectrumGraphs, AProgramStoresTheSpectraAndASecondRunReplacesThem)
{
    ASSERT_EQ(run("create m 1949:01 1960:12"), 0);
    makeSeries("SALES", csvColumn("air.csv"));
    programState().programRunning = true;
    ASSERT_EQ(x12("SALES", {"plotspectra"}, ""), 0);
    // SALES without its last three characters is SA, which with the prefix and the suffix _SP
    // makes GR_SA_SP.
    Graph *first = graphNamed("GR_SA_SP");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isMultiple());
    const std::vector<Graph *> panels = first->subgraphs();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(title(*panels[0]), "Spectrum of difference of adjusted series");
    EXPECT_EQ(title(*panels[1]), "Spectrum of irregular");
    for (Graph *panel : panels) {
        EXPECT_TRUE(panel->attributes().isGraphType(graphTypeXYLineStored));
        EXPECT_EQ(panel->legendText(0).toStdString(), "Frequency");
        EXPECT_EQ(panel->legendText(1).toStdString(), "10*log(spectrum)");
        const AxisSettings &axis = panel->axisRecord(2);
        // The range is fixed by the graph and not fitted to the data, and its ends are stored as
        // text, hence the string comparisons.
        EXPECT_EQ(axis.rangeMode, 2);
        EXPECT_EQ(std::string(axis.minText), "0");
        EXPECT_EQ(std::string(axis.maxText), "0.5");
        const std::vector<DrawObj *> drawn = lines(*panel);
        const std::vector<SpectrumMark> marks = spectrumMarks(12);
        ASSERT_EQ(drawn.size(), marks.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i]->axis, 2);
            EXPECT_TRUE(drawn[i]->line);
            EXPECT_EQ(drawn[i]->from, marks[i].frequency) << i;
            EXPECT_EQ(drawn[i]->lineColour, marks[i].colour) << i;
            EXPECT_EQ(drawn[i]->linePattern, marks[i].pattern) << i;
        }
        // The stand-in's spectrum: row r is frequency r / 120.
        EXPECT_NEAR(panel->series(0)->rawValue(60), 0.5, 1e-4);
    }
    ASSERT_EQ(x12("SALES", {"plotspectra"}, ""), 0);
    // The graph is looked up again because the second run replaced the first one, so first and
    // panels may no longer be used. Two panels, not four, show that the spectra were not appended
    // to the old graph.
    Graph *second = graphNamed("GR_SA_SP");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->subgraphs().size(), 2u);

    // A series holding the name: 83, and the graph shown instead.
    ASSERT_EQ(run("delete gr_sa_sp"), 0);
    // The name must be freed by the delete before a series can take it. The run below then finds
    // an object of another type there and must leave it in place.
    ASSERT_EQ(run("series gr_sa_sp"), 0);
    EXPECT_EQ(x12("SALES", {"plotspectra"}, ""), errWrongType);
    EXPECT_NE(seriesNamed("GR_SA_SP"), nullptr);
}

TEST_F(SpectrumGraphs, OnlyWholeSpectraArePanels)
{
    ASSERT_EQ(run("create q 1960:1 1986:4"), 0);
    makeSeries("SALES", csvColumn("ukgas.csv"));
    // Matrix takes the columns first: this one has 60 rows, one short of a whole spectrum, so it
    // must be passed over without an error.
    auto sp1 = std::make_unique<Matrix>(2, 60);
    // After the rename the workfile owns the matrix, so the unique_ptr gives it up; otherwise it
    // would be destroyed a second time.
    ASSERT_TRUE(sp1->rename(vstring("SALES_SP1"), true, true));
    (void)sp1.release();
    auto sp2 = std::make_unique<Matrix>(2, 61);
    for (int row = 0; row < 61; ++row) {
        *sp2->elementAddress(0, row) = row / 120.0;
        *sp2->elementAddress(1, row) = row;
    }
    ASSERT_TRUE(sp2->rename(vstring("SALES_SP2"), true, true));
    (void)sp2.release();
    X12Options options;
    options.baseName = vstring("SALES");
    options.plotSpectra = true;
    options.source = seriesNamed("SALES");
    const sample over(-1, nullptr);
    const std::vector<series *> saved;
    programState().programRunning = true;
    showX12Graphs(options, over, saved);
    ASSERT_FALSE(errorPending()) << errorCode();
    Graph *stored = graphNamed("GR_SA_SP");
    ASSERT_NE(stored, nullptr);
    const std::vector<Graph *> panels = stored->subgraphs();
    // The single panel carries the title that goes with _SP2, so skipping the first spectrum does
    // not shift the titles.
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(title(*panels[0]), "Spectrum of irregular");
    const std::vector<DrawObj *> drawn = lines(*panels[0]);
    // Three lines are the quarterly set; the monthly set would have seven.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_NEAR(drawn[1]->from, 0.0445999987423420, 1e-16);

    // Without the option nothing is drawn; a base of three characters or fewer leaves "GR__SP".
    ASSERT_EQ(run("delete gr_sa_sp"), 0);
    // The earlier graph was deleted first, since otherwise it would still be found and the null
    // check below would prove nothing.
    options.plotSpectra = false;
    showX12Graphs(options, over, saved);
    EXPECT_EQ(graphNamed("GR_SA_SP"), nullptr);
    options.plotSpectra = true;
    // Removing three characters from ABC leaves nothing between the prefix and the suffix: GR_ +
    // _SP. No ABC_SP1 or ABC_SP2 exists in the workfile, so the multiple graph is stored without
    // panels and no error is set.
    options.baseName = vstring("ABC");
    showX12Graphs(options, over, saved);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(graphNamed("GR__SP"), nullptr);
    EXPECT_TRUE(graphNamed("GR__SP")->subgraphs().empty());
}

} // namespace
} // namespace zolvin
