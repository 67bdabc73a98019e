// axis_scales_test.cpp: value axes (range, tick step, label format, limits), the axes series are
// drawn against, and the ticks and labels of a value axis on the recording device; the expected
// figures are worked by hand from the steps of the range and tick-step rules.
#include "graph/axis_scales.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "graph/plot_fixture_test_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;
using testing::annualRange;
using testing::PlotFixture;

struct RangeCase {
    const char *name;
    std::vector<double> values;
    int rangeMode;
    const char *minText, *maxText;
    double bottom, top, step, format;
    bool clipped;
};

// Data on the 3-inch left axis of a 4 by 3 inch line graph (axis length 3 inches).
TEST(ValueAxis, RangeStepAndFormatByHand)
{
    const std::vector<RangeCase> cases = {
        // m = 0.74 x 0.008 = 0.00592: range 0.12408-0.87592 before ticks; d = 0.75184
        // reaches 4L = 12 at o = 2 (75.184), auto d = 88 - 12 = 76, w = 25.3 > 12 so
        // o = 1: d = 9 - 1 = 8, w = 2.67 <= 3: b = 1, step 0.1, ticks 0.1-0.9;
        // format: digits 2, decimals 1 (remainder 0.1 at f = 1), width 4: 4.1.
        {"fractions", {0.13, 0.5, 0.87}, 0, "", "", 0.1, 0.9, 0.1, 4.1, false},
        // m = 0.716 and 99.5 + m >= 100: the top stays; lo = 9.284. o = 0: d = 100 - 9
        // = 91, w = 30.3; o = -1: d = 10 - 0 = 10, w = 3.33 > 3: b = 2, step 20;
        // 0-100; digits of 100: 4, no decimals: 4.0.
        {"percentages", {10, 50, 99.5}, 0, "", "", 0, 100, 20, 4.0, false},
        // No width: 4.75-5.25; o = 2: d = 525 - 475 = 50, w = 16.7; o = 1: d = 53 - 47
        // = 6, w = 2: step 0.1, ticks 4.7-5.3; 4.1.
        {"constant 5", {5, 5, 5}, 0, "", "", 4.7, 5.3, 0.1, 4.1, false},
        // -1 to 1; o = 1, d = 20, w = 6.67 > 5: waste 0 for 0.5 against 0.4 for 0.4:
        // b = 5, step 0.5; decimals from the remainder 0.5: 1; 4.1.
        {"constant 0", {0, 0, 0}, 0, "", "", -1, 1, 0.5, 4.1, false},
        // Limits 0 and 50 as text: margin 0.00001, the range becomes [0, 50] and the
        // data beyond it ask for the clip; o = 0, d = 50, w = 16.7; o = -1, d = 5,
        // w = 1.67: step 10; 3.0.
        {"user limits", {10, 35, 60}, 2, "0", "50", 0, 50, 10, 3.0, true},
    };
    for (const RangeCase &c : cases) {
        PlotFixture f(graphTypeLine, annualRange(3), {c.values});
        f.axis(0).rangeMode = c.rangeMode;
        setFixedText(f.axis(0).minText, c.minText);
        setFixedText(f.axis(0).maxText, c.maxText);
        f.graph->rebuildScales();
        const AxisScaleValues &s = f.axis(0).scale;
        EXPECT_NEAR(s.bottom, c.bottom, 1e-12) << c.name;
        EXPECT_NEAR(s.firstTick, c.bottom, 1e-12) << c.name;
        EXPECT_NEAR(s.top, c.top, 1e-12) << c.name;
        EXPECT_NEAR(s.step, c.step, 1e-12) << c.name;
        EXPECT_NEAR(s.labelFormat, c.format, 1e-9) << c.name;
        EXPECT_EQ(f.graph->clipToPlot, c.clipped ? 1 : 0) << c.name;
        EXPECT_EQ(s.ratio, 0) << c.name;
    }
}

// Values far below 1: 1e-52 to 3e-52 is a range of width 2e-52, not a range
// of no width (which opened around the top, 2.85e-52 to 3.15e-52, and drew the
// line outside the frame): the axis holds the data with ticks as 1 to 3 would
// get them (0.8 to 3.2 by 0.4), scaled by 1e-52. A range of 0 to 1e-300 keeps its limits, and a
// value of 1 on it lies off the page at a clamped coordinate, never at one
// wrapped through the int range.
TEST(ValueAxis, TinyRangesKeepTheirWidthAndCoordinatesAreClamped)
{
    PlotFixture f(graphTypeLine, annualRange(3), {{1e-52, 2e-52, 3e-52}});
    f.graph->rebuildScales();
    const AxisScaleValues &s = f.axis(0).scale;
    EXPECT_NEAR(s.bottom, 0.8e-52, 1e-64);
    EXPECT_NEAR(s.top, 3.2e-52, 1e-64);
    EXPECT_NEAR(s.step, 0.4e-52, 1e-64);
    f.place(100, 50, 384, 288);
    EXPECT_EQ(axisValueToDevice(f.axis(0), s.bottom), 338);
    EXPECT_EQ(axisValueToDevice(f.axis(0), s.top), 50);
    // The same data in units: the same ticks.
    PlotFixture units(graphTypeLine, annualRange(3), {{1, 2, 3}});
    units.graph->rebuildScales();
    EXPECT_NEAR(units.axis(0).scale.bottom, 0.8, 1e-12);
    EXPECT_NEAR(units.axis(0).scale.step, 0.4, 1e-12);

    PlotFixture g(graphTypeLine, annualRange(3), {{0, 1, 2}});
    g.axis(0).rangeMode = 2;
    setFixedText(g.axis(0).minText, "0");
    setFixedText(g.axis(0).maxText, "1e-300");
    g.graph->rebuildScales();
    EXPECT_EQ(g.axis(0).scale.top, 1e-300);
    g.place(100, 50, 384, 288);
    const std::int32_t far = axisValueToDevice(g.axis(0), 1.0);
    EXPECT_LT(far, -1000000);
    EXPECT_NE(far, missingDeviceCoordinate);
}

// The tick rule alone on the range before ticks of the first case: o = 1.
TEST(ValueAxis, TickStepOfAGivenRange)
{
    PlotFixture f(graphTypeLine, annualRange(2), {{0.13, 0.87}});
    f.graph->normaliseSeriesAxes(false, -1);
    double lo = 0.12408, hi = 0.87592, first = 0;
    const double step = f.graph->chooseTickStep(lo, hi, first, f.axis(0), true);
    EXPECT_NEAR(step, 0.1, 1e-15);
    EXPECT_NEAR(first, 0.1, 1e-15);
    EXPECT_NEAR(lo, 0.1, 1e-15);
    EXPECT_NEAR(hi, 0.9, 1e-15);
    // Not automatic: the range stays and the first tick moves up into it.
    lo = 0.12408, hi = 0.87592;
    f.graph->chooseTickStep(lo, hi, first, f.axis(0), false);
    EXPECT_EQ(lo, 0.12408);
    EXPECT_NEAR(first, 0.2, 1e-15);
    // (1.2 - 1) + (-1 + 1.2) = 0.4.
    EXPECT_NEAR(tickWaste(1, -1, 0.4), 0.4, 1e-12);
    EXPECT_NEAR(tickWaste(1, -1, 0.5), 0.0, 1e-12);
}

TEST(ValueAxis, NumericLimitsBecomeTextsAndLargeValuesUseExponents)
{
    // Limits 0 and 50 by number widen the data 10-40: 0-50.4 with its margin,
    // o = -1, step 10, top tick 60; written back in format 3.0 as "60" and "0".
    PlotFixture f(graphTypeLine, annualRange(2), {{10, 40}});
    f.graph->setAxisRange(0, 3, 0, 50);
    f.graph->rebuildScales();
    EXPECT_EQ(f.axis(0).rangeMode, 2);
    EXPECT_STREQ(f.axis(0).maxText, "60");
    EXPECT_STREQ(f.axis(0).minText, "0");
    EXPECT_EQ(f.axis(0).minLimit, 1e200);
    EXPECT_EQ(f.axis(0).maxLimit, -1e200);

    // 0 to 2e7: top 2.016e7, step 4e6 (w = 7: neither waste halves the other),
    // top tick 2.4e7 > 1e7: exponent form with one decimal, labels like "2.0E+07".
    PlotFixture large(graphTypeLine, annualRange(2), {{0, 2e7}});
    large.graph->rebuildScales();
    const AxisSettings &block = large.axis(0);
    EXPECT_NEAR(block.scale.step, 4e6, 1e-3);
    EXPECT_LT(block.scale.labelFormat, 1);
    EXPECT_EQ(axisLabelText(block, 2e7).trimmed(), "2.0E+07");
}

TEST(ValueAxis, LogAxisTicksMultiply)
{
    // 1 to 1000 on a log axis: the ticks are powers of a ratio, each above the last.
    PlotFixture f(graphTypeLine, annualRange(3), {{1, 30, 1000}});
    f.graph->setAxisScale(0, 2, 0);
    f.graph->rebuildScales();
    const AxisScaleValues &s = f.axis(0).scale;
    EXPECT_EQ(s.logAxis, 1);
    EXPECT_NE(s.ratio, 0);
    EXPECT_LE(s.bottom, 1);
    EXPECT_GE(s.top, 1000);
    // A value at or below 0 has no place on a log axis.
    f.place(100, 50, 384, 288);
    EXPECT_EQ(axisValueToDevice(f.axis(0), 0.0), missingDeviceCoordinate);
    EXPECT_EQ(axisValueToDevice(f.axis(0), s.bottom), 338);
    EXPECT_EQ(axisValueToDevice(f.axis(0), s.top), 50);
}

TEST(SeriesAxes, WhichSeriesGoesWhere)
{
    // An XY graph where no series asks for the horizontal axis: series 0 goes
    // there (series 1 when the X argument is 0).
    PlotFixture xy(graphTypeXYLine, annualRange(3), {{1, 2, 3}, {2, 3, 4}, {5, 6, 7}});
    xy.graph->normaliseSeriesAxes(false, -1);
    EXPECT_EQ(xy.graph->attributes().seriesEntry(0)->axisInUse, 2);
    EXPECT_EQ(xy.graph->xSeriesIndex(), 0);
    EXPECT_EQ(xy.axis(2).seriesOnAxis, 1);
    EXPECT_EQ(xy.axis(0).seriesOnAxis, 2);
    // Two ask for it: the first keeps it, unless X names the other.
    xy.graph->attributes().seriesEntry(2, true)->axisInUse = 3;
    xy.graph->normaliseSeriesAxes(false, 2);
    EXPECT_EQ(xy.graph->attributes().seriesEntry(0)->axisInUse, 0);
    EXPECT_EQ(xy.graph->attributes().seriesEntry(2)->axisInUse, 3);

    // A high-low graph shares one axis: every series follows the X series.
    PlotFixture hl(graphTypeHighLow, annualRange(3), {{3, 4, 5}, {1, 2, 3}, {2, 3, 4}});
    hl.graph->attributes().seriesEntry(1, true)->axisInUse = 1;
    hl.graph->normaliseSeriesAxes(false, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hl.graph->attributes().seriesEntry(i)->axisInUse, 1) << i;
    EXPECT_EQ(hl.axis(1).seriesOnAxis, 3);
    // Other kinds never draw against the horizontal axis; keep makes it the request.
    PlotFixture line(graphTypeLine, annualRange(3), {{1, 2, 3}, {4, 5, 6}});
    line.graph->attributes().seriesEntry(1, true)->axisRequested = 2;
    line.graph->normaliseSeriesAxes(true, -1);
    EXPECT_EQ(line.graph->attributes().seriesEntry(1)->axisInUse, 0);
    EXPECT_EQ(line.graph->attributes().seriesEntry(1)->axisRequested, 0);

    // Interval mode 6 needs monthly or finer data: an annual graph falls back to 0.
    line.graph->attributes().dateTickMode = 6;
    line.graph->normaliseSeriesAxes(false, -1);
    EXPECT_EQ(line.graph->attributes().dateTickMode, 0);
    PlotFixture monthly(graphTypeLine, testing::rangeOf(freqMonthly, "1990:1", 3), {{1, 2, 3}});
    monthly.graph->attributes().dateTickMode = 6;
    monthly.graph->normaliseSeriesAxes(false, -1);
    EXPECT_EQ(monthly.graph->attributes().dateTickMode, 6);
}

// Series on both vertical axes that would cross: the left axis is squeezed
// into a band at the bottom (its range from B up to T + F) and the right one
// into a band F units higher (from B - F up to T).
TEST(ValueAxis, DualAxesSplitIntoBands)
{
    PlotFixture f(graphTypeLine, annualRange(4), {{9, 10, 9, 10}, {1, 1.1, 1, 1.1}});
    f.graph->attributes().seriesEntry(1, true)->axisInUse = 1;
    f.graph->attributes().seriesEntry(1, true)->axisRequested = 1;
    f.graph->rebuildScales();
    f.graph->normaliseSeriesAxes(true, -1);
    f.graph->rebuildScales();
    ASSERT_TRUE(f.graph->hasDualAxes());
    f.place(100, 50, 384, 288);
    const AxisSettings &left = f.axis(0), &right = f.axis(1);
    const int leftTop = axisValueToDevice(left, left.scale.top);
    const int rightBottom = axisValueToDevice(right, right.scale.bottom);
    const int shift = 338 - rightBottom;
    EXPECT_GT(shift, 0);
    EXPECT_NEAR(axisValueToDevice(left, left.scale.bottom), 338, 1);
    EXPECT_NEAR(leftTop, 50 + shift, 1);
    EXPECT_NEAR(axisValueToDevice(right, right.scale.top), 50, 1);
    for (int obs = 0; obs < 4; ++obs) {
        EXPECT_GE(f.graph->series(0)->deviceCoordinate(obs), 50 + shift - 1) << obs;
        EXPECT_LE(f.graph->series(1)->deviceCoordinate(obs), 338 - shift + 1) << obs;
    }
    // With crossing scales the axes keep the whole plot.
    f.graph->attributes().dualScaleCrossing = 1;
    f.graph->rebuildScales();
    f.place(100, 50, 384, 288);
    EXPECT_NEAR(axisValueToDevice(f.axis(1), f.axis(1).scale.bottom), 338, 1);
}

// Crossing dual scales get as many intervals on both sides. Left 0-10:
// 10.08 with its margin, o = 0, d = 11, w = 3.67: step 2, 0-12, 6 intervals.
// Right 0-3: 3.024, o = 1, d = 31, w = 10.3: waste 0.176 for 0.4 against 0.476
// for 0.5: step 0.4, 0-3.2, 8 intervals. The left axis ends at zero and
// grows at its top by 2 steps: 0-16. Right -3 to 0 ends at zero at its top:
// the left one (-12 to 0) grows downward instead.
TEST(ValueAxis, CrossingDualScalesAlignTheirTicks)
{
    struct Case {
        double leftLow, leftHigh, rightLow, rightHigh;
        double bottom, top;
    };
    for (const Case c : {Case{0, 10, 0, 3, 0, 16}, Case{-10, 0, -3, 0, -16, 0}}) {
        PlotFixture f(graphTypeLine, annualRange(2),
                      {{c.leftLow, c.leftHigh}, {c.rightLow, c.rightHigh}});
        f.graph->attributes().seriesEntry(1, true)->axisInUse = 1;
        f.graph->attributes().dualScaleCrossing = 1;
        f.graph->rebuildScales();
        EXPECT_NEAR(f.axis(0).scale.step, 2, 1e-12);
        EXPECT_NEAR(f.axis(1).scale.step, 0.4, 1e-12);
        EXPECT_NEAR(f.axis(0).scale.bottom, c.bottom, 1e-9) << c.leftHigh;
        EXPECT_NEAR(f.axis(0).scale.top, c.top, 1e-9) << c.leftHigh;
    }
}

// The first case on the recording device: plot (100, 50)-(484, 338). scale =
// -288.00000288 / 0.8, offset = 338 + 0.1 x 360.0000036; tick k at 338 - 36 k
// (the first tick is read at v + eps, the others at v - eps, so each lies 0.00018
// inside its whole unit). Outside ticks on the left run from the middle of the
// frame and plot edges (100) to frame left - Ty, Ty = int(3.5 x 4/3 + 1) = 5.
TEST(ValueAxis, TicksAndLabelsAtTheirPositions)
{
    PlotFixture f(graphTypeLine, annualRange(3), {{0.13, 0.5, 0.87}});
    f.scaleAndPlace();
    auto *scale = dynamic_cast<DataScaleObject *>(f.graph->child(0));
    ASSERT_NE(scale, nullptr);
    f.graph->device().sharedFramePen().set(platform::PenStyle::solid, 1, 0, &f.graph->device());
    f.device->clear();
    scale->draw();
    std::vector<int> tickY;
    for (const DrawCommand &c : f.of(DrawKind::line)) {
        EXPECT_EQ(c.points[0].x, 100);
        EXPECT_EQ(c.points[1].x, 95);
        EXPECT_EQ(c.points[0].y, c.points[1].y);
        tickY.push_back(c.points[0].y);
    }
    EXPECT_EQ(tickY, (std::vector<int>{338, 302, 266, 230, 194, 158, 122, 86, 50}));
    std::vector<std::string> labels;
    const std::vector<DrawCommand> texts = f.of(DrawKind::text);
    for (const DrawCommand &c : texts)
        labels.push_back(c.text);
    EXPECT_EQ(labels,
              (std::vector<std::string>{".1", ".2", ".3", ".4", ".5", ".6", ".7", ".8", ".9"}));
    // Each label stands at the same height against its tick and ends at the
    // anchor frame left - Ty - q - 0.75 x 4/3 = 94 - q, q a quarter of "0".
    ASSERT_EQ(texts.size(), 9u);
    f.device->selectFont(texts[0].font);
    EXPECT_EQ(texts[0].font.height, -16); // 12 points at 96 dots per inch
    const int anchor = static_cast<int>(94 - f.device->textExtent("0").width / 4.0);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        EXPECT_EQ(texts[k].points[0].y - tickY[k], texts[0].points[0].y - tickY[0]) << k;
        EXPECT_EQ(texts[k].points[0].x + f.device->textExtent(texts[k].text).width, anchor) << k;
    }
}

} // namespace
} // namespace zolvin
