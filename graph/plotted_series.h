// plotted_series.h: a plotted series as a graph keeps it: its summary and one 16-bit code per
// observation of the graph's sample, read back as values, stacked values and device coordinates.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace zolvin {

class Graph;
class sample;
class vmatrix;
struct AxisSettings;
struct GrSeriesAttr;

// Codes of plotted values: 0-61439 from the minimum to the maximum.
inline constexpr int largestPlotCode = 61439;
inline constexpr std::uint16_t missingPlotCode = 0xF000; // 61440
// The device coordinate of a missing value.
inline constexpr std::int32_t missingDeviceCoordinate = static_cast<std::int32_t>(0xF0000000u);

// One plotted series of a graph. Owned by the graph's series list; points at
// the graph, its sample and its attribute entry without owning them.
class GrSeries {
public:
    GrSeries() = default;
    GrSeries(const GrSeries &) = delete;
    GrSeries &operator=(const GrSeries &) = delete;

    // Fills the codes from a column of the data over the graph's sample (row j
    // for observation j); values of observations the sample excludes are missing.
    void setFromMatrix(Graph &graph, const vmatrix &matrix, int column);
    // The same from values indexed by observation.
    void setFromValues(Graph &graph, std::span<const double> values);
    // setFromValues for two series of the graph, their passes over the values side by side.
    static void setPairFromValues(Graph &graph, GrSeries &first, GrSeries &second,
                                  std::span<const double> firstValues,
                                  std::span<const double> secondValues);
    // Takes the source's summary and codes for this graph.
    void copyFrom(Graph &graph, const GrSeries &source);
    // Settles axis, base, step and mode from the entry and the record.
    void prepare();

    // The value at an observation of the sample (NA for a missing code), read
    // with the sequential reader: code x plainStep + minimum.
    double rawValue(int observation);
    // As rawValue with base and step; stacked series add the raw values of the
    // earlier series on the same axis, missing ones counted as nothing.
    double value(int observation);
    // The device coordinate; missingDeviceCoordinate for a missing value.
    std::int32_t deviceCoordinate(int observation);
    double scaleMinimum() const;
    double scaleMaximum() const;

    std::uint16_t code(int k) const { return values ? values[k] : missingPlotCode; }

    AxisSettings *axis = nullptr;
    int index = 0;
    int sampleSpan = 0;
    int valueCount = 0;
    double minimum = 0, maximum = 0, mean = 0, deviation = 0;
    double base = 0, step = 0, plainStep = 0;
    double deviceScale = 0, deviceOffset = 0;
    int mode = 0; // 1 stacked, 2 normalised, 4 the axis maps values itself
    std::unique_ptr<std::uint16_t[]> values;
    const sample *graphSample = nullptr;
    Graph *owner = nullptr;
    GrSeriesAttr *attributes = nullptr;
    int cursorObservation = 4000000; // 4,000,000: unset
    int cursorIndex = 4000000;

private:
    // What setFromValues sets before the values' passes; the values of the sample's first
    // observation when the sample has no gaps and the values reach its last, else null.
    const double *startFromValues(Graph &graph, std::span<const double> data);
    // The summaries and codes of count series from such values, all finite; false, with
    // nothing more set, when one is missing.
    template <int count>
    static bool setFromStretches(GrSeries *const *series, const double *const *values);
    // The passes of setFromValues that test each observation.
    void setFromObservations(std::span<const double> data);
    // The code index of an observation (-1 outside the sample or excluded).
    int codeIndex(int observation);
    // The earlier series on the same axis.
    bool sharesAxisWith(const GrSeries &other) const { return other.axis == axis; }
};

} // namespace zolvin
