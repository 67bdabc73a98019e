// x12_graphs.h: the seasonal graphs: a quarterly or monthly series drawn by season (the series
// views SEASPLOT and the split seasonal view), and the spectra an X-12 run leaves as matrices.
#pragma once

#include "graph/series_graph.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class Matrix;
class sample;
class series;
struct X12Options;

// The names of the periods of a year: "Q1" ... "Q4" for 4 periods, "Jan" ... "Dec" otherwise.
std::vector<vstring> seasonNames(int periods);

// A series laid out by season over the included observations of a sample of quarterly or
// monthly dates: the years run from the year of the first included observation to that of the
// last one.
struct SeasonTable {
    int periods = 0;   // 4 or 12
    int firstYear = 0; // year of the first included observation
    int years = 0;     // last year - first year + 1
    // The subseries form: 2 columns and (years + 1) x periods - 1 rows; block p (calendar
    // order) holds rows p (years + 1) ... p (years + 1) + years - 1, year k at its row k, then
    // one NA separator row (none after the last block). Column 0: the value of the period and
    // year (NA without an included observation); column 1: the mean of the period's values
    // that are not NA on every row of its block. Empty for the lines form.
    std::unique_ptr<Matrix> blocks;
    // The lines form: one column per period, one row per year, NA without an included
    // observation. Empty for the subseries form.
    std::vector<std::vector<double>> lines;
};

// The subseries form of the values (indexed by observation of the sample's dates) over the
// included observations; false with error 500 ("X12GraphBySeason currently only for monthly
// and quarterly data") for other dates, and for no included observation.
[[nodiscard]] bool fillSeasonBlocks(std::span<const double> values, const sample &over,
                                    SeasonTable &table);
// The lines form; the same failures.
[[nodiscard]] bool fillSeasonLines(std::span<const double> values, const sample &over,
                                   SeasonTable &table);

// A quarterly or monthly series by season, a line graph (type 16): either the subseries form
// (each period's values over the years side by side as blocks, beside the period's mean), or
// the lines form (one line per period across the years over an annual sample). The graph owns
// nothing beyond what every graph owns; a construction that ends with the error set leaves the
// graph as far as it was built, for the caller to destroy.
class X12GraphBySeason : public Graph {
public:
    // The subseries form of the series over the sample (the error set: nothing built).
    X12GraphBySeason(const zolvin::series *data, const sample &over, int graphType,
                     GraphObject *parent, GrAttributes *saved);
    // The lines form (the flag only selects this constructor).
    X12GraphBySeason(bool lines, const zolvin::series *data, const sample &over, int graphType,
                     GraphObject *parent, GrAttributes *saved);
    ~X12GraphBySeason() override;

    // One series per period over an annual sample from the table's first year for its years,
    // named with the period names.
    void setSeriesData(const SeasonTable &table);
    // The period names along the bottom of the subseries form: with R rows of the block
    // matrix and a frame of W by H inches, a row is w = W x 7200 / R units (truncated); name
    // p stands at x = x0 + p (years + 1) w, y = 7200 H, x0 = w years / 4 for quarterly data
    // and 0 for monthly data.
    void addSeasonLabels(const SeasonTable &table);
};

// The spectrum of an X-12 run (a 61 by 2 matrix: frequency and 10 log of the spectrum), an
// XY line graph inside a multiple graph with its title, the frequency axis fixed to 0 ... 0.5
// and vertical lines at the seasonal and trading-day frequencies of the run's dates.
class X12SpectrumGraph : public MatrixGraph {
public:
    X12SpectrumGraph(const Matrix &spectrum, Graph *multiple, const sample &runSample,
                     const vstring &title);
    ~X12SpectrumGraph() override;
};

// The seasonal and trading-day frequencies an X-12 spectrum graph marks, for 4 or 12 periods.
struct SpectrumMark {
    double frequency = 0;
    platform::Colour colour = 0;
    int pattern = 0;
};
std::vector<SpectrumMark> spectrumMarks(int periods);

// The graphs of one X-12 run, made after a successful run that saved its output.
class X12Graphs {
public:
    X12Graphs(const X12Options &options, series &original, const sample &runSample,
              const std::vector<series *> &saved);

    // The spectra when the options ask for them.
    void drawRequested();
    // The spectra found as base + "_SP1" and base + "_SP2" (61 by 2 matrices; anything else
    // is passed over without a message), in one multiple graph, shown or stored.
    void drawSpectra();
    // Outside a program the graph is shown in a window of its own; in a program it is stored
    // in the current workfile as "GR_" + the base name without its last three characters +
    // the suffix, replacing a graph of that name. A name held by an object of another type:
    // the graph is shown instead and error 83 is set with the name as subject.
    void showOrStore(std::unique_ptr<Graph> graph, const char *suffix);

private:
    const X12Options &options_;
    series &original_;
    const sample &runSample_;
    const std::vector<series *> &saved_;
    vstring baseName_;
    vstring savedTables_;
};

// Called by the X12 procedure last after a successful run: nothing while an error is pending
// or without the original series; otherwise `X12Graphs::drawRequested`.
void showX12Graphs(const X12Options &options, const sample &runSample,
                   const std::vector<series *> &saved);

// The series view SEASPLOT: the current workfile must be quarterly or monthly (1119); the
// workfile sample without the series' missing values must hold at least two years of
// observations (1124). The option text "M" gives the lines form, anything else the subseries
// form. Null with the error set.
viewObject *seasonalGraphView(series &source, const vstring *option);
// The graph of the chosen form over the sample: the subseries form names its series after the
// source's display name and "Means by Season"; both carry the title display name +
// " by Season". Null with the error set.
std::unique_ptr<Graph> makeSeasonalGraph(series &source, const sample &over, bool lines);

// Fills the series view slots 25 (SEASPLOT with its option text) and 26 (the lines form).
void installSeasonalGraphViews();

} // namespace zolvin
