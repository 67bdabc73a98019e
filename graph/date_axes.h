// date_axes.h: the horizontal axes that count observations: dates by frequency on time-series
// graphs (`TimeScaleObject`) and bins of equal width on histograms (`UserScaleObject`).
#pragma once

#include "graph/graph_objects.h"

#include <functional>
#include <string>
#include <vector>

namespace zolvin {

class sample;

// One unit of a date axis level along the observations shown.
struct AxisUnit {
    int index = 0; // position of its first observation among the included ones
    int obs = 0;   // its first included observation
    long long key = 0;
    int count = 0; // included observations in the unit
    friend bool operator==(const AxisUnit &, const AxisUnit &) = default;
};

// The units of the sample's included observations (first .. last) whose key,
// the unit index `key` gives an observation, is `alignKey` plus a multiple of
// `stepCount`: the units a level ticks. Keys never fall as observations rise,
// so each unit is one stretch of observations; a unit a gap of the sample
// cuts goes on after it. Positions count the included observations, except
// that the observation after a gap stands at the position before it unless
// `slots` (bar plots give each observation its own slot). lastIndex is the
// position of the last included observation, -1 when none is.
std::vector<AxisUnit> tickedAxisUnits(const sample &dates, bool slots, long long alignKey,
                                      int stepCount, const std::function<long long(int)> &key,
                                      int &lastIndex);

// One label level of a date axis: ticks every `stepCount` units, labels in a style.
struct DateAxisLevel {
    int unit = 0;      // 0 years, 1 periods, 2 sub-periods (observations of daily data)
    int stepCount = 1; // units between ticks
    int style = 0;     // `basedate::dateText` label style
    int tickLength = 0;
    bool active = false;
    bool labelled = true;
    long long alignKey = 0; // the unit index ticks count from
};

// The date axis of a time-series graph: slot 2 of its object tree. It reads
// the graph's sample and the date settings of the record at every draw; its
// font is the bottom axis font. It never moves.
class TimeScaleObject : public GraphObject {
public:
    explicit TimeScaleObject(Graph &graph);

    int kind() const override { return graphObjectTimeScale; }
    void layout() override;
    void draw() override;
    bool isMovable() const override { return false; }
    const platform::LogicalFont *fontRecord() const override;
    // Ticks none and labels hidden; the object stays.
    void remove() override;
    // The options sheet on its Axes page with the bottom axis; 1.
    int editDialog() override;
    std::unique_ptr<GraphObject> cloneInto(GraphObject &newParent) const override;

    // Width in device units of a sample label in the style: 1 "0" width per
    // digit, 1.2 per capital, 0.65 per other character; with margin
    // (sum x 0.9 + 2) widths. The fixed widths 7.3 and 5.3 for styles 8 and 9
    // of monthly data.
    double labelWidth(int style, bool margin);
    // Units, steps and styles of the three levels from the room per observation.
    void chooseIntervals();
    // The alignment date (year, period) the steps count from: the record's
    // start text in interval modes 3-6, else 1900 period 1. A text that is no
    // date leaves no error.
    void alignStart();

    DateAxisLevel levels[3];
    double start = 0;   // device position of the first observation
    double step = 0;    // device units per observation
    int dateStyle = -1; // -1 automatic, else the label style
    int intervalMode = 0;
    int labelTop = 0;
    int labelBottom = 0;
    int alignYear = 1900;
    int alignPeriod = 1;
    bool pending = true; // the intervals are chosen at the next draw

protected:
    // Draws the ticks and labels of one level over the graph's sample.
    void drawLevel(int level, bool last);
    // The unit index of an observation for the level's unit.
    long long unitKey(int obs, int unit);
    // The date text of an observation in a style.
    std::string dateLabel(int obs, int style);

    Graph &graph_;
    int periodsPerYear_ = 1;
    int subPeriods_ = 1;
    int ownUnit_ = 0;
    bool quarterable_ = false;
};

// The bin axis of a histogram: labels every `labelStep` bins of `binWidth` from `startValue`.
class UserScaleObject : public TimeScaleObject {
public:
    UserScaleObject(Graph &graph, double start, double binWidth, int count, int offset);

    int kind() const override { return graphObjectUserScale; }
    void layout() override;
    void draw() override;
    std::unique_ptr<GraphObject> cloneInto(GraphObject &newParent) const override;

    double startValue = 0;
    double binWidth = 1;
    int binCount = 0;
    int binOffset = 0;     // bins drawn after the last observation
    double labelStep = 1;  // a multiple of the bin width
    double labelChars = 0; // width in characters, with a part for decimals
    int decimals = 0;
};

} // namespace zolvin
