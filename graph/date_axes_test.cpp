// date_axes_test.cpp: label steps of date axes against the room of an observation, the alignment
// of steps, and the label step of bin axes; rooms are set through the plot or frame width.
#include "graph/date_axes.h"

#include "core/text/error_state.h"
#include "graph/plot_fixture_test_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;
using testing::PlotFixture;

// The width of "0" in the bottom axis font at 96 dots per inch.
int zeroWidthOf(PlotFixture &f)
{
    auto *axis = dynamic_cast<TimeScaleObject *>(f.graph->child(2));
    axis->createScaledFont(0);
    const int width = f.graph->device().textWidth("0");
    axis->releaseFont();
    return width;
}

// A line graph of n observations whose plot gives each observation `room`
// device units (the plot is room x (n - 1) wide); answers its date axis.
TimeScaleObject &withRoom(PlotFixture &f, double room)
{
    f.graph->rebuildScales();
    const int n = f.graph->observationCount;
    f.place(100, 50, static_cast<int>(std::lround(room * (n - 1))), 288);
    auto *axis = dynamic_cast<TimeScaleObject *>(f.graph->child(2));
    axis->chooseIntervals();
    return *axis;
}

struct StepCase {
    double need; // label width with its margin over the room of one observation
    int unit, step, style;
};

// Annual data: the two-digit label "90" needs (2 x 0.9 + 2) = 3.8 widths of "0"
// with its margin ("1990": 5.6). Needing 1.5 times the room steps by 2 (and
// 2 x room = 5.07 is too narrow for "1990"), 4 times by 5, 12 times by 25 (10 to
// 25 times), where 25 x 3.8 / 12 = 7.9 widths let "1990" back in.
TEST(DateAxis, AnnualLabelSteps)
{
    const std::vector<StepCase> cases = {{1.5, 0, 2, 3}, {4, 0, 5, 3}, {12, 0, 25, 2}};
    for (const StepCase &c : cases) {
        PlotFixture f(graphTypeLine, testing::annualRange(201, "1900"),
                      {std::vector<double>(201, 1.0)});
        f.graph->rebuildScales();
        const double z = zeroWidthOf(f);
        TimeScaleObject &axis = withRoom(f, 3.8 * z / c.need);
        EXPECT_EQ(axis.levels[0].unit, c.unit) << c.need;
        EXPECT_EQ(axis.levels[0].stepCount, c.step) << c.need;
        EXPECT_EQ(axis.levels[0].style, c.style) << c.need;
        EXPECT_FALSE(axis.levels[1].active) << c.need;
    }
}

// Monthly data: "90:01" needs 4 + 0.65 = 4.65 widths, 6.185 with the margin.
// From 6.2 times a month's room on the labels move to years (style 2, room 12
// months); from 3.2 times on, months step by 6; below, by 3 (quarters, style 6
// "1990:01" needs 7.985, within 3 x 6.185 / 2 = 9.28).
TEST(DateAxis, MonthlyLabelsMoveToYears)
{
    const std::vector<StepCase> cases = {{6.3, 0, 1, 2}, {5, 1, 6, 1}, {2, 1, 3, 6}};
    for (const StepCase &c : cases) {
        PlotFixture f(graphTypeLine, testing::rangeOf(freqMonthly, "1990:01", 241),
                      {std::vector<double>(241, 1.0)});
        f.graph->rebuildScales();
        const double z = zeroWidthOf(f);
        TimeScaleObject &axis = withRoom(f, 6.185 * z / c.need);
        EXPECT_EQ(axis.levels[0].unit, c.unit) << c.need;
        EXPECT_EQ(axis.levels[0].stepCount, c.step) << c.need;
        EXPECT_EQ(axis.levels[0].style, c.style) << c.need;
        // Periods get years above them, with longer ticks.
        EXPECT_EQ(axis.levels[1].active, c.unit == 1) << c.need;
    }
}

// Interval mode 3 steps by the step text from the alignment text; a text
// that is no date aligns to 1900 and leaves no error.
TEST(DateAxis, AlignmentOfSteps)
{
    struct Case {
        const char *start;
        int year;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"abc", 1900, {"1990", "1992", "1994", "1996", "1998"}},
        {"1991", 1991, {"1991", "1993", "1995", "1997", "1999"}},
        {"91", 1991, {"1991", "1993", "1995", "1997", "1999"}},
    };
    for (const Case &c : cases) {
        PlotFixture f(graphTypeLine, testing::annualRange(10), {std::vector<double>(10, 1.0)});
        f.graph->attributes().dateTickMode = 3;
        setFixedText(f.graph->attributes().dateTickStep, "2");
        setFixedText(f.graph->attributes().dateTickStart, c.start);
        f.graph->rebuildScales();
        f.place(100, 50, 900, 288);
        f.graph->device().sharedFramePen().set(platform::PenStyle::solid, 1, 0, &f.graph->device());
        f.device->clear();
        f.graph->child(2)->draw();
        EXPECT_FALSE(errorPending()) << c.start;
        auto &axis = dynamic_cast<TimeScaleObject &>(*f.graph->child(2));
        EXPECT_EQ(axis.alignYear, c.year) << c.start;
        std::vector<std::string> labels;
        for (const DrawCommand &t : f.of(DrawKind::text))
            labels.push_back(t.text);
        EXPECT_EQ(labels, c.labels) << c.start;
        // A tick at each labelled year, 100 units apart (900 / 9 per year).
        const std::vector<DrawCommand> ticks = f.of(DrawKind::line);
        ASSERT_EQ(ticks.size(), 5u) << c.start;
        EXPECT_EQ(ticks[1].points[0].x - ticks[0].points[0].x, 200) << c.start;
        clearError();
    }
}

// Monthly data with 20 units a month: labels of quarters ("90:01" needs about
// 2.75 months) and years below them with longer ticks. The quarters' ticks
// stand at their first months; the years' between December and January (the
// boundary before January 1990 lies 10 units left of the frame and is not
// drawn); no two labels of a row overlap.
TEST(DateAxis, TicksOnPeriodBoundariesAndLabelsApart)
{
    PlotFixture f(graphTypeLine, testing::rangeOf(freqMonthly, "1990:01", 48),
                  {std::vector<double>(48, 1.0)});
    f.graph->rebuildScales();
    f.place(100, 50, 940, 288);
    f.graph->device().sharedFramePen().set(platform::PenStyle::solid, 1, 0, &f.graph->device());
    f.device->clear();
    auto &axis = dynamic_cast<TimeScaleObject &>(*f.graph->child(2));
    axis.draw();
    ASSERT_EQ(axis.levels[0].unit, 1);
    ASSERT_EQ(axis.levels[0].stepCount, 3);
    ASSERT_TRUE(axis.levels[1].active);
    // Month k stands at 100 + 20 k.
    int shortTicks = 0, longTicks = 0;
    for (const DrawCommand &c : f.of(DrawKind::line)) {
        const int x = c.points[0].x;
        const int length = c.points[1].y - c.points[0].y;
        const int month = (x - 100 + 19) / 20; // the first month at or after the tick
        EXPECT_GT(x, 100 + 20 * (month - 1)) << x;
        EXPECT_LE(x, 100 + 20 * month) << x;
        if (length > axis.levels[0].tickLength) {
            ++longTicks;
            EXPECT_EQ(month % 12, 0) << x; // January
            EXPECT_LT(x, 100 + 20 * month) << x;
        } else {
            ++shortTicks;
            EXPECT_EQ(month % 3, 0) << x; // a quarter's first month
            EXPECT_EQ(x, 100 + 20 * month) << x;
        }
    }
    EXPECT_EQ(longTicks, 3);
    EXPECT_EQ(shortTicks, 16);
    std::map<int, std::vector<DrawCommand>> rows;
    for (const DrawCommand &c : f.of(DrawKind::text))
        rows[c.points[0].y].push_back(c);
    ASSERT_EQ(rows.size(), 2u);
    for (auto &entry : rows) {
        std::vector<DrawCommand> &labels = entry.second;
        ASSERT_GE(labels.size(), 4u);
        for (std::size_t k = 1; k < labels.size(); ++k) {
            f.device->selectFont(labels[k - 1].font);
            const int width = f.device->textExtent(labels[k - 1].text).width;
            EXPECT_GE(labels[k].points[0].x, labels[k - 1].points[0].x + width)
                << labels[k - 1].text << " " << labels[k].text;
        }
    }
    EXPECT_EQ(rows.rbegin()->second.front().text, "1990");
}

// Five-day data over two years on 800 units (about 1.5 a day): the labels
// move to coarser units, each row keeps its labels apart, and years stand on
// the last row.
TEST(DateAxis, DailyDataOverTwoYears)
{
    PlotFixture f(graphTypeLine, testing::rangeOf(freqFiveDay, "1/1/1990", 520),
                  {std::vector<double>(520, 1.0)});
    f.graph->rebuildScales();
    f.place(100, 50, 800, 288);
    f.graph->device().sharedFramePen().set(platform::PenStyle::solid, 1, 0, &f.graph->device());
    f.device->clear();
    auto &axis = dynamic_cast<TimeScaleObject &>(*f.graph->child(2));
    axis.draw();
    EXPECT_LT(axis.levels[0].unit, 2);
    std::map<int, std::vector<DrawCommand>> rows;
    for (const DrawCommand &c : f.of(DrawKind::text))
        rows[c.points[0].y].push_back(c);
    ASSERT_GE(rows.size(), 1u);
    ASSERT_LE(rows.size(), 3u);
    for (auto &entry : rows)
        for (std::size_t k = 1; k < entry.second.size(); ++k) {
            f.device->selectFont(entry.second[k - 1].font);
            EXPECT_GE(entry.second[k].points[0].x,
                      entry.second[k - 1].points[0].x +
                          f.device->textExtent(entry.second[k - 1].text).width);
        }
    EXPECT_EQ(rows.rbegin()->second.front().text.substr(0, 2), "19");
    for (const DrawCommand &c : f.of(DrawKind::line))
        EXPECT_TRUE(c.points[0].x >= 98 && c.points[0].x <= 902) << c.points[0].x;
}

// Undated observations have no coarser unit: the axis labels one row of
// observation numbers, whatever their step, and the groups it counts in leave
// no mark (no longer tick between two numbers). With room for every number the
// row reads 1 2 3 ... 24; on a narrow plot the numbers step apart but still
// stand on one row.
TEST(DateAxis, UndatedAxisHasOneRowOfNumbers)
{
    struct Case {
        int width;        // plot width in device units
        bool everyNumber; // whether each observation is labelled
    };
    for (const Case c : {Case{920, true}, Case{120, false}}) {
        PlotFixture f(graphTypeLine, testing::rangeOf(freqUndated, "1", 24),
                      {std::vector<double>(24, 1.0)});
        f.graph->rebuildScales();
        f.place(100, 50, c.width, 288);
        f.graph->device().sharedFramePen().set(platform::PenStyle::solid, 1, 0, &f.graph->device());
        f.device->clear();
        auto &axis = dynamic_cast<TimeScaleObject &>(*f.graph->child(2));
        axis.draw();
        std::map<int, std::vector<std::string>> rows;
        for (const DrawCommand &command : f.of(DrawKind::text))
            rows[command.points[0].y].push_back(command.text);
        ASSERT_EQ(rows.size(), 1u) << c.width;
        const std::vector<std::string> &labels = rows.begin()->second;
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(labels.front(), "1");
        if (c.everyNumber) {
            ASSERT_EQ(labels.size(), 24u);
            for (int k = 0; k < 24; ++k)
                EXPECT_EQ(labels[static_cast<std::size_t>(k)], std::to_string(k + 1));
        } else {
            EXPECT_LT(labels.size(), 24u);
        }
        EXPECT_EQ(axis.labelBottom - axis.labelTop, f.graph->device().lineHeight()) << c.width;
        // Every tick has the length of the first: none of a group's double length.
        std::vector<int> lengths;
        for (const DrawCommand &command : f.of(DrawKind::line))
            lengths.push_back(std::abs(command.points[1].y - command.points[0].y));
        for (int length : lengths)
            EXPECT_EQ(length, lengths.front()) << c.width;
    }
}

// The units a level ticks, by the plain rule: every included observation in
// turn, a unit starting where the key changes, its position the count of
// included observations before it less one for each gap (bar slots count
// every observation); then the units whose key is the alignment plus a
// multiple of the step.
std::vector<AxisUnit> unitsObservationByObservation(const sample &dates, bool slots,
                                                    long long alignKey, int stepCount,
                                                    const std::function<long long(int)> &key,
                                                    int &lastIndex)
{
    std::vector<AxisUnit> every;
    int index = -1;
    for (int obs = dates.first(); obs <= dates.last(); ++obs) {
        if (!dates.isIncluded(obs))
            continue;
        if (index < 0 || slots || dates.isIncluded(obs - 1))
            ++index;
        const long long k = key(obs);
        if (every.empty() || every.back().key != k)
            every.push_back(AxisUnit{index, obs, k, 0});
        ++every.back().count;
    }
    lastIndex = index;
    std::vector<AxisUnit> ticked;
    for (const AxisUnit &unit : every) {
        const long long r = (unit.key - alignKey) % stepCount;
        if (r == 0)
            ticked.push_back(unit);
    }
    return ticked;
}

// An undated sample of n observations: included from..to, less the holes.
sample undatedSample(int n, int from, int to, const std::function<bool(int)> &hole)
{
    vstring base("1");
    sample dates(freqUndated, base, n);
    dates.setRange(from, to);
    for (int obs = from; obs <= to; ++obs)
        if (hole(obs))
            dates.setFlag(obs, false);
    dates.countObs();
    return dates;
}

// Twelve observations without the fifth and sixth, units of three: unit 0
// holds observations 0-2 at positions 0-2, unit 1 only observation 3, unit 2
// observations 6-8, of which 6 stands at position 3 on a line graph (after
// the gap, where 3 stood) and at 4 with bar slots. Every second unit from 0.
TEST(DateAxisUnits, WorkedByHand)
{
    const sample dates = undatedSample(12, 0, 11, [](int obs) { return obs == 4 || obs == 5; });
    const auto thirds = [](int obs) { return static_cast<long long>(obs / 3); };
    int lastIndex = 0;
    EXPECT_EQ(tickedAxisUnits(dates, false, 0, 2, thirds, lastIndex),
              (std::vector<AxisUnit>{{0, 0, 0, 3}, {3, 6, 2, 3}}));
    EXPECT_EQ(lastIndex, 8);
    EXPECT_EQ(tickedAxisUnits(dates, true, 0, 2, thirds, lastIndex),
              (std::vector<AxisUnit>{{0, 0, 0, 3}, {4, 6, 2, 3}}));
    EXPECT_EQ(lastIndex, 9);
}

// The search over stretches of equal keys gives what the plain rule gives,
// over samples with holes, gaps at unit boundaries, units cut by gaps, a
// single observation, keys of equal, growing and negative groups, and steps
// and alignments that skip units.
TEST(DateAxisUnits, AgreeWithTheRuleObservationByObservation)
{
    struct SampleCase {
        const char *name;
        int n, from, to;
        std::function<bool(int)> hole;
    };
    const std::vector<SampleCase> samples = {
        {"whole", 1000, 0, 999, [](int) { return false; }},
        {"every seventh out", 1000, 0, 999, [](int obs) { return obs % 7 == 3; }},
        {"narrowed with a gap", 1000, 100, 900, [](int obs) { return obs >= 400 && obs < 450; }},
        {"gap at a boundary", 1000, 0, 999, [](int obs) { return obs >= 125 && obs < 250; }},
        {"every other", 1000, 1, 998, [](int obs) { return obs % 2 == 0; }},
        {"one observation", 1000, 500, 500, [](int) { return false; }},
        {"runs of random length", 1000, 3, 997, [](int obs) { return (obs * 7919 % 31) < 9; }},
    };
    struct KeyCase {
        const char *name;
        std::function<long long(int)> key;
    };
    const std::vector<KeyCase> keys = {
        {"each observation", [](int obs) { return static_cast<long long>(obs); }},
        {"fives below zero",
         [](int obs) {
             const long long n = obs - 37;
             return n / 5 - (n < 0);
         }},
        {"hundred and twenty-fives",
         [](int obs) {
             const long long n = obs - 300;
             return n / 125 - (n < 0);
         }},
        {"growing", [](int obs) { return static_cast<long long>(std::sqrt(obs)); }},
        {"one unit", [](int) { return 7LL; }},
    };
    for (const SampleCase &sc : samples) {
        const sample dates = undatedSample(sc.n, sc.from, sc.to, sc.hole);
        for (const KeyCase &kc : keys)
            for (const bool slots : {false, true})
                for (const int step : {1, 2, 5, 125})
                    for (const long long align : {0LL, 3LL, -7LL}) {
                        int expectedLast = 0, lastIndex = 0;
                        const std::vector<AxisUnit> expected = unitsObservationByObservation(
                            dates, slots, align, step, kc.key, expectedLast);
                        EXPECT_EQ(tickedAxisUnits(dates, slots, align, step, kc.key, lastIndex),
                                  expected)
                            << sc.name << ", " << kc.name << ", slots " << slots << ", step "
                            << step << ", align " << align;
                        EXPECT_EQ(lastIndex, expectedLast) << sc.name << ", " << kc.name;
                    }
    }
}

// A million observations in units of 125 with every fourth ticked: the
// stretches are found by search, not observation by observation (the axis
// of a long graph is drawn in each of the metafile export's passes).
TEST(DateAxisUnits, LongSampleAsksFewKeys)
{
    const sample dates = undatedSample(1000000, 0, 999999, [](int) { return false; });
    long long asked = 0;
    const auto key = [&asked](int obs) {
        ++asked;
        return static_cast<long long>(obs / 125);
    };
    int lastIndex = 0;
    const std::vector<AxisUnit> units = tickedAxisUnits(dates, false, 0, 4, key, lastIndex);
    ASSERT_EQ(units.size(), 2000u);
    EXPECT_EQ(units.back(), (AxisUnit{999500, 999500, 7996, 125}));
    EXPECT_EQ(lastIndex, 999999);
    EXPECT_LT(asked, 100000);
}

// Bins of width 1 from 0, 100 of them: labels 3 + 1.001 characters wide; the
// bins per label are int((4.001 x 1.05 + 1) x "0" width x 100 / frame) + 1,
// made 10 from 6 on and 5 from 3 on. The frame width sets the need.
TEST(BinAxis, LabelsEveryFewBins)
{
    struct Case {
        double need;
        double step;
    };
    for (const Case c : {Case{6.5, 10}, Case{2.5, 5}}) {
        PlotFixture f(graphTypeBarVariant, testing::annualRange(100),
                      {std::vector<double>(100, 1.0)});
        f.graph->rebuildScales();
        auto *scale = new UserScaleObject(*f.graph, 0, 1, 100, 0);
        f.graph->setChild(2, std::unique_ptr<GraphObject>(scale));
        scale->createScaledFont(0);
        const double z = f.graph->device().textWidth("0");
        scale->releaseFont();
        const double pixels = (4.001 * 1.05 + 1) * z * 100 / c.need;
        f.graph->attributes().setFrameSize(pixels / 96, 3, -1);
        scale->layout();
        EXPECT_EQ(scale->labelStep, c.step) << c.need;
        // Drawn: a label at every labelStep-th bin from 0.
        f.place(100, 50, static_cast<int>(pixels), 288);
        f.graph->device().sharedFramePen().set(platform::PenStyle::solid, 1, 0, &f.graph->device());
        f.device->clear();
        scale->draw();
        std::vector<std::string> labels;
        for (const DrawCommand &t : f.of(DrawKind::text))
            labels.push_back(t.text);
        std::vector<std::string> expected;
        for (int v = 0; v < 100; v += static_cast<int>(c.step))
            expected.push_back(std::to_string(v));
        EXPECT_EQ(labels, expected) << c.need;
        EXPECT_EQ(f.of(DrawKind::line).size(), 100u) << c.need;
    }
}

} // namespace
} // namespace zolvin
