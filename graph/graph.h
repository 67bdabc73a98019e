// graph.h: the graph view: owner of the attribute record, the plotted series, the sample and the
// object tree, with the queries of the legend and the setters other subsystems call.
#pragma once

#include "core/objects/view_object.h"
#include "graph/graph_attributes.h"
#include "graph/graph_objects.h"
#include "graph/plotted_series.h"

#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace zolvin {

class sample;
class vmatrix;
class graphPaintThread;
class GraphPaintPane;
class DrawObj;
struct GraphSelection;
struct StyleScale;
namespace platform {
class Window;
}

// How a printed graph is sized on its page (the print settings).
struct GraphPrintLayout {
    bool scaleToPage = true; // fitted to the page; else the graph's own size
    int sizeChoice = 0;      // 0 normal, 1 small (75%), 2 large (125%)
    bool topOfPage = false;
    bool centred = true; // else at the bottom of the page
};

// The extent of the object and its children (relative positions added up):
// left and top are the object's position unless a child reaches further out.
void measureTree(const GraphObject &object, int &left, int &top, int &right, int &bottom);
// A position snapped to the grid of 50 units: (value + 40) / 50 x 50.
int snapGraphPosition(int value);

// A graph: a view object of type 4 and the root of its own object tree (or a
// sub-graph of a multiple graph). It owns its attribute record (except the
// chain behind it, which belongs to its sub-graphs), its series entries and its
// sample; the saved record of its owner is only pointed at. Positions are in
// 1/7200 inch. A top graph lays itself out on its device and paints in two
// passes; a paint thread may stop the passes between any two drawing steps.
class Graph : public viewObject, public GraphObject {
public:
    // A graph of the type under the parent (null: a top graph with its own
    // device), synchronised later with the saved record when one is given.
    Graph(int graphType, GraphObject *parent, GrAttributes *saved);
    ~Graph() override;

    int typeCode() const override; // 4
    // Prints the graph as one page of a job of the printer object, named as its pictures are
    // (`graphPictureName`): the page body of a graph, the orientation, colour, size and
    // position the print options choose. On the standard output printer the page goes to
    // the PDF file printer (a picture has no text form).
    void print(const vstring &options) override;
    // A copy of the graph (`clone` without a parent): a plain graph that no
    // longer follows the data it was made from.
    nobject *freezeCopy() override;
    // A graph object shows itself through a copy (named for its pictures after
    // the graph); view codes of its own it has none.
    viewObject *makeView(int viewCode, int flag) override;
    viewObject *makeDetachedView(int viewCode) override;

    // --- Graph-object operations ---
    int kind() const override { return graphObjectGraph; }
    void draw() override { paint(); }
    // The options sheet, opened by the graph type; 1.
    int editDialog() override
    {
        (void)showOptions();
        return 1;
    }
    // Settles type, series counts, size, scales, legend and axis labels, lays
    // out the children and, for a top graph, places the tree. Nothing when
    // laid out already or while an error is pending.
    void layout() override;
    // Zoom (fitted for a top graph), snapped position, thin pen, children,
    // plot and frame rectangles and axis transforms.
    void place() override;
    Graph *asGraph() override { return this; }
    std::unique_ptr<GraphObject> cloneInto(GraphObject &newParent) const override
    {
        return clone(&newParent);
    }
    // A deep copy as a plain graph of the same type under the new parent (null:
    // a top graph): sample, record with its texts (synchronised), counts,
    // arrangement, resolution, series entries and every child.
    std::unique_ptr<Graph> clone(GraphObject *newParent) const;
    double unitsPerPointX() const override { return zoomXPercent(); }
    double unitsPerPointY() const override { return zoomYPercent(); }
    int resolution() const override { return resolution_; }
    // Rescales the children, then the record's fonts and the own geometry.
    void rescale(int n) override { setResolution(n); }
    void setResolution(int n);
    // The resolution as stored, without rescaling anything.
    void setStoredResolution(int n) { resolution_ = n; }
    double zoomXPercent() const { return zoomX * 100; }
    double zoomYPercent() const { return zoomY * 100; }

    // Back to an empty graph: six empty slots, no sample or series, a record
    // from the default record with the saved record's settings over it.
    void reset();

    // --- Attributes ---
    GrAttributes &attributes() const { return *attributes_; }
    // Replaces the record (a record read from a file); the old one's chain is cut first.
    void takeAttributes(std::unique_ptr<GrAttributes> record);
    GrAttributes *savedAttributes() const { return savedAttributes_; }
    void setSavedAttributes(GrAttributes *saved) { savedAttributes_ = saved; }
    // Points the series at their entries and settles the record with the saved one.
    void syncAttributes(bool force);
    void resetStylesForType();
    bool isMultiple() const { return attributes_->isMultiple != 0; }
    // Whether the graph follows the data it was made from when asked to rebuild.
    virtual bool isLiveView() const { return false; }
    // The sub-graphs of a multiple graph in child order (the graph itself otherwise).
    std::vector<Graph *> subgraphs();
    // On a multiple graph: the sub-graphs' records linked, in walk order, as
    // the chain behind the graph's own record.
    void chainSubgraphAttributes();
    // On a multiple graph: the chain linked, then the setting groups of the
    // record's apply flags copied into every sub-graph's record.
    void propagateAttributes();
    // When the top graph's owner keeps a saved record that is synchronised,
    // the record and its chain are copied into it (without texts), state 2.
    void saveAttributesToOwner();
    // The "Graph Options" sheet in the window (null: the active object
    // window) opened on the page of the code (graph_options_sheet.h); answers
    // its result, 1 for OK.
    int showOptionsSheet(platform::Window *window, int pageCode);
    // The options sheet in the graph's window, opened by the graph type.
    int showOptions();

    // --- Queries of layout and legend ---
    bool isXYPairsGraph() const;
    int lineSeriesCount();
    int barSeriesCount();
    int maxSubgraphSeries();
    double defaultLineWidth() const;
    // The index of the first drawn series on a horizontal axis (the X values); -1 none.
    int xSeriesIndex() const;
    // The legend text of entry i (a pair's "(X, Y)" on XY-pairs graphs).
    vstring legendText(int i) const;
    // The number of entries with text; with the entries drawing a line and a symbol.
    int legendEntryCount(int &lineEntries, int &symbolEntries) const;
    // The series an entry stands for (-1 for none).
    int legendSeries(int entry) const;
    int legendSlotCount() const;
    Legend *legend() const;

    // --- Setters of other subsystems ---
    // Sets option code to value (also in every sub-graph of a multiple graph);
    // 0 when the code is unknown or the value refused.
    int setOption(int code, int value);
    void setAxisScale(int axis, int scaleType, int invert);
    void setAxisTicks(int axis, int ticks);
    void setAxisLabels(int axis, bool shown);
    void setAxisZeroLine(int axis, bool on);
    void setAxisRange(int axis, int mode, double low, double high);
    // The settings block of an axis (0 left, 1 right, 2 and above bottom): its `ticks` is the
    // mode field (3 none) and `labelsHidden` the flag of callers that draw their own labels.
    AxisSettings &axisRecord(int axis);
    // A straight line the way DRAW makes one: orientation 2 a vertical line at the value of
    // the horizontal axis (an observation on a time axis), 0 or 1 a horizontal line at a
    // value of the left or right axis; colour -1 keeps the default, pattern 0 solid, 1 dashed,
    // 2 dotted; a negative width gives the thinnest line. Null for another orientation or an
    // NA position.
    DrawObj *addLineObject(int orientation, double position, platform::Colour colour, int pattern,
                           double widthPoints);
    // The legend settings of LEGEND: the position text (LEGEND's words) and its option
    // letters ("R" right, "S" one column, "X" boxed, ...); false with the error of a bad word.
    [[nodiscard]] bool setLegendOptions(const vstring &position, std::span<const vstring> words);
    // The frame in 1/7200 inch; an unreadable custom size is rewritten to 4 by 3.
    int frameWidth();
    int frameHeight();
    GrTextObject *addTextObject(const vstring &text, double points, bool box, int flag);
    GrTextObject *addTextAt(const vstring &text, int x, int y, double points, bool box,
                            int tabWidth, int flag);
    void setSeriesStyle(int index, platform::Colour colour, std::uint8_t lineByte,
                        double widthPoints, std::uint8_t symbolByte);
    void setSeriesColor(int index, int palette);

    // --- Procedures of the command language (graph_procedures.cpp) ---
    // The class record with the graph keyword table.
    NobAttr &getAttributes() override;
    // Runs the procedure of the keyword code (a negative code: the current
    // view's) with the command's options and its argument text as typed;
    // other codes go to the procedures every object has. Answers the graph.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // LINE, BAR, SCAT, ... (word = keyword code - 100) on every graph of the
    // sub-graph walk: the type with its letters, a template option, the scales.
    void setTypeFromCommand(int word, std::span<const vstring> options);
    // The first of the first ten options starting "T" or "O" with a text after
    // "=" names a template, applied with objects copied for "T".
    void applyTemplateOptions(std::span<const vstring> options);
    // The graph of the current workfile of that name (upper-cased) as a
    // template; nothing for an empty name (no dialog here) or no such graph.
    void applyTemplate(const vstring &name, bool copyObjects, bool refresh);
    // The settings (all but the legend texts) and font of the template, and
    // with copyObjects its objects; a multiple graph takes it in every sub-graph.
    void applyTemplateGraph(Graph &templateGraph, bool copyObjects);
    // METAFILE name: error 465 without a file name. Option "O" writes a
    // placeable Windows metafile (name.wmf), otherwise an enhanced one
    // (name.emf); "C" in colour. The name's extension gives way to the
    // format's, the case is kept, and a relative name goes to the default
    // directory. Error 48 naming the file when it cannot be written.
    [[nodiscard]] bool saveMetafile(const vstring &arguments, std::span<const vstring> options);

    // --- Metafile export (graph_metafile.cpp) ---
    // The export of the metafile settings, through the "Graph Metafile"
    // dialog when they ask for it (anything but OK ends it): to a file chosen
    // in the file dialog (to file), else onto the clipboard as the metafile
    // and a PNG of the same picture. False when it did not export (the error
    // state set when something failed).
    bool exportMetafile(bool toFile);
    // The enhanced or Windows metafile of the graph into the file, or onto
    // the clipboard for none. False with the error state set on a failure.
    [[nodiscard]] bool exportEnhancedMetafile(const std::string *fileName, bool colour);
    [[nodiscard]] bool exportWindowsMetafile(const std::string *fileName, bool colour);
    // 0 and 1 the options sheet; 2 the alignment dialog; 3 a line or shade
    // with the pane's selection cleared first; 4 a template chosen in its
    // dialog; 5 a new text label; 6 a line or shade; 7 the selection edited
    // (the options sheet without one); 8 exports the graph as a metafile to a
    // file; other codes as every view.
    void viewCommand(int commandCode) override;

    // --- Dialogs (graph_dialogs.cpp) ---
    // A new label in the default graph font, selected while "Text Labels"
    // edits it; Cancel on it leaves none.
    void addTextLabel(GraphSelection *selection);
    // A new line or band through "Lines & Shading" on the selected sub-graph,
    // or the graph; on a multiple graph without one every sub-graph gets its
    // own from one dialog (a sub-graph whose range fails gets none).
    void addLineOrShade(GraphSelection *selection);
    // "Multiple Graph Alignment", then `alignSubgraphs`; spacings that are not
    // numbers change nothing. Only for a multiple graph.
    void showAlignDialog();
    // "Graph Template": false on Cancel or an empty name; else the name and
    // whether texts and shading are copied.
    bool askTemplate(vstring &name, bool &copyObjects);
    // The graph's context menu: 18, or for a multiple graph 50 with nothing
    // (or itself) selected, 51 with a sub-graph selected, 68 with another object.
    int contextMenuCode(const GraphObject *selected) const;
    // The index of the graph's View popup.
    int windowKindCode() const { return 21; }
    // TEXT: the text (trimmed, one pair of quotes removed) as a new text object,
    // placed by the options: x and y in inches, side T, L, R or B, X boxed, F=points.
    void addTextCommand(const vstring &text, std::span<const vstring> options);
    // NAME(i): the legend text of series i (1-based); nothing for a multiple
    // graph, i < 1 or i past the series.
    void setSeriesName(const vstring &text, std::span<const vstring> options);
    // SHADE and DRAW (kind D, L or S; axis L, R or B): a line or band at the
    // positions; values are evaluated as expressions except on the bottom axis
    // of a graph with an observation axis. A failed expression ends it with its
    // error; a position the graph rejects drops the object silently.
    [[nodiscard]] bool addShadeCommand(const vstring &positions, std::span<const vstring> options);
    // ALIGN(columns, h, v); nothing without two numbers.
    [[nodiscard]] bool alignCommand(std::span<const vstring> options);

    // --- Option words (graph_option_words.cpp) ---
    // Each stops at the first bad word with its error (831 to 840, 846; 216
    // for a surplus argument) and keeps what the words before it did. The
    // words are compared in upper case; quoted texts keep their case.
    // OPTIONS: option letters, then option words (INBOX ... SIZE(w, h) ... LEGEND).
    [[nodiscard]] bool applyOptionWords(const vstring &words, std::span<const vstring> options);
    // SCALE: the axis of the first option (L, R, B or T; else all three) and its words.
    [[nodiscard]] bool applyScaleWords(const vstring &words, std::span<const vstring> options);
    // DATES: MINOR, SPAN, FORMAT(format[, delimiter]), INTERVAL(mode[, steps[, start]]).
    [[nodiscard]] bool applyDateWords(const vstring &words, std::span<const vstring> options);
    // TYPE: one type word, changed by the option letter B, L or S.
    [[nodiscard]] bool applyTypeWord(const vstring &words, std::span<const vstring> options);
    // SETELEM(n): the style words of series n (1-based; none 1).
    [[nodiscard]] bool applyElementWords(const vstring &words, std::span<const vstring> options);
    // LEGEND: the short letters and numbers of the options, then the words.
    [[nodiscard]] bool applyLegendWords(const vstring &words, std::span<const vstring> options);
    // The requested axis of each series: the first walked left, the later ones
    // right for D and X, left for A; XY kinds walk from the second series.
    // Crossing for X only. Nothing for a graph without series to walk.
    void assignSeriesAxes(char mode);

    // --- Data ---
    // Plots the columns of the data (at most 30) over its rows; names give the
    // legend texts (else the column labels, or the display name of one column,
    // whose absence hides the legend). Nothing while an error is pending.
    void fillFromData(const vmatrix &data, std::span<const vstring> names,
                      const vstring &displayName, bool isGroup);
    // Plots the columns (values indexed by observation of the range) over a copy
    // of the sample; names give the legend texts. At most 30 columns.
    void fillFromColumns(const sample &range, std::span<const std::vector<double>> columns,
                         std::span<const vstring> names);
    // The same from views of values the caller keeps (a series' own storage), read while
    // the call runs; an observation past a view's end is missing.
    void fillFromColumns(const sample &range, std::span<const std::span<const double>> columns,
                         std::span<const vstring> names);
    void createSeriesEntries();
    GrSeries *series(int i) const;
    const sample *graphSample() const { return sample_.get(); }
    // Takes the sample the series are drawn over (null for none).
    void setGraphSample(std::unique_ptr<sample> over);
    // Stops the tree's paint thread (a stopped paint asks for a new one) and
    // marks the top graph not laid out.
    void invalidateLayout();

    // --- Multiple graphs (multiple_graph.cpp) ---
    // The column count of a grid of count sub-graphs (count < 1 adds the
    // number of sub-graphs): the stored count when the stored sub-graph count
    // is count and the stored columns lie in 1..count; else 1 up to 3, 2 up to
    // 6, 3 up to 9, floor(sqrt(count - 1)) + 1 from 10 on, stored. Sets the
    // text size: 12 points below 3 sub-graphs, 14 below 10, 16 below 26, else 20.
    int subgraphColumns(int count);
    // Places the sub-graphs of a multiple graph in a grid of the columns (0 or
    // less: chosen) with gaps from their measured trees or their legends and
    // axes; answers the graph type for a graph that is not multiple, else 0.
    int arrangeSubgraphs(int columns);
    // Places the sub-graphs row by row, columns per row (0 or less: chosen),
    // spaced by the largest frame plus the spacings in hundredths of an inch
    // (below -4 taken as -5), rounded to 50 units; stores the arrangement.
    void alignSubgraphs(int columns, int horizontal, int vertical);

    // --- Layout (graph_paint.cpp) ---
    // The type a graph can draw with its series: a one-series graph of a kind
    // that needs two becomes a line graph, a line over fewer than two
    // observations a bar graph (with `statusText` set), XY pairs of fewer
    // than four series XY line; a stack needs a line or bar graph.
    void validateGraphType();
    // The legend (slot 3) and the XY axis labels (slots 4 and 5) anew.
    void updateAxisLabels();
    // Sub-graphs moved to a 750-unit margin; the multiple graph's size.
    void measureSubgraphs();
    // Zoom and position that fit the tree with its margin into the device's
    // drawing rectangle, keeping zoomY / zoomX = dpiY / dpiX; centred on a
    // screen, sized by `printLayout` on a printer.
    void fitToDevice();
    // The tree's extent with the margin, and the graph moved by it.
    void measureWithMargin(int &extentX, int &extentY);

    // --- Paint (graph_paint.cpp) ---
    // Both passes.
    void paint();
    // Layout, device set-up and the background (top graph).
    void paintBackground();
    void fillBackground();
    // The objects beneath the plot, the plot, the frame and the objects on top;
    // each step ends the pass on an error or a stop request.
    void paintContents();
    // Whether the tree's paint thread has been asked to stop.
    bool stopRequested();

    // --- Paint thread (paint_thread.cpp) ---
    // Stops any paint of the tree, then starts one into the pane; while a
    // program runs, or with waitForEnd, it is joined before this returns (a
    // user break ends the wait: the paint is stopped and the break stays
    // pending for the command), else the caller sleeps 10 ms and goes on. Null with the error set
    // when no thread can be made.
    std::shared_ptr<graphPaintThread> startPaintThread(GraphPaintPane &pane,
                                                       bool waitForEnd = false);
    // Stops the tree's paint thread and waits for it to end; repaint tells
    // whether the stopped paint asks its pane for a new one.
    void stopPaintThread(bool repaint);
    // The paint thread of the top graph, or null.
    graphPaintThread *rootPaintThread();
    bool hasPaintThread();
    // The worker's last act: the graph lets go of the thread.
    void releasePaintThread(graphPaintThread *thread);

    // --- Axes (axis_scales.cpp) ---
    // The block of an axis (0 left, 1 right, 2 and above bottom); with substitute
    // and `labelBothAxes`, an empty vertical axis answers the other one's block.
    AxisSettings &axisSettings(int axis, bool substitute);
    // Settles the axis each series is drawn against: XY graphs keep one series
    // on the horizontal axis (x, when not -1, names the one kept), other kinds
    // draw against the vertical axes, `sharesOneAxis` graphs against one. With
    // keep the requested axes become the ones in use. Recounts the blocks.
    void normaliseSeriesAxes(bool keep, int x);
    // Scale objects in slots 0-2 with their ranges and steps (nothing for pies
    // beyond the series' ranges); clears clip-to-plot, which ranges may set.
    void rebuildScales();
    // Range, tick step and label format of the axis from its series, its user
    // lines and shades and its limits; numeric limits become limit texts.
    void computeAxisRange(int axis);
    // The tick step of the range; sets first tick, ratio and label format of
    // the block and, when automatic, widens lo and hi to whole ticks.
    double chooseTickStep(double &lo, double &hi, double &firstTick, AxisSettings &block,
                          bool automatic);
    // Multiplicative ticks of a log axis; the start tick is returned.
    double chooseLogTicks(double &lo, double &hi, double &firstTick, AxisSettings &block,
                          bool automatic);
    // Width.decimals label format and label length for ticks of the step from
    // first to top (exponent form from 1e7 on and for tiny values).
    static void computeLabelFormat(double top, double first, double step, int e,
                                   AxisSettings &block);
    // Device transforms of the axes over the plot rectangle; the series'
    // device positions follow.
    void computeAxisTransforms();
    // Length of the axis in inches (hundredths kept), from the frame.
    double axisLengthInches(int axis);
    // Start and step in device units of the observation positions; offset 1
    // puts them at the slot starts of bar kinds, 0 at their centres.
    void observationAxis(double &start, double &step, int offset);
    bool hasTimeAxis() const;
    bool sharesOneAxis() const;
    bool logScaleAllowed(int axis);
    // Both vertical axes have series.
    bool hasDualAxes() const;
    void alignDualAxes();
    // Left-axis series into a band at the bottom of the plot and right-axis
    // series into a band above it, as far apart as their overlap asks.
    void splitDualAxes();
    // Whether the type draws bars in slots (bar, spike, error bar, high-low and mixed kinds).
    bool isSlotKind() const;
    bool isBarKind() const;

    // --- Plots (plots.cpp) ---
    struct BarGeometry {
        double slotWidth = 0; // device units
        double gap = 0;       // before each observation's group
        int indent = 0;
        int slots = 0;
        bool spaced = false;
    };
    BarGeometry barGeometry();
    // The plot of the graph type inside the plot rectangle (clipped with clip-to-plot).
    void drawPlot();
    void drawLinePlot(double offset);
    void drawBarPlot();
    void drawSpikePlot();
    void drawErrorBarPlot();
    void drawHighLowPlot();
    void drawXYPlot();
    void drawXYPairsPlot();
    void drawPiePlot();
    // The frame around the plot rectangle.
    void drawPlotFrame();
    // A thin grey dotted line across the plot at x (when inside), else at y.
    void drawGuideLine(int x, int y);
    // The style scale of the graph's zoom, colour and forcing switches.
    struct StyleScale styleScale();

    // --- Fields ---
    int seriesCount = 0;
    int drawnSeriesCount = 0;
    int observationCount = 0;
    int wideMargin = 0;
    int clipToPlot = 0;
    platform::Rect plotRect;
    platform::Rect frameRect;
    double zoomX = 0; // device units per 1/7200 inch
    double zoomY = 0;
    int thinPenWidth = 1;
    int laidOut = 0;
    float arrangementValues[6] = {};
    GraphPrintLayout printLayout;
    vstring pictureName; // the object's name and view word ("NILE_LINE") of a view; may be empty
    vstring statusText;  // what the last layout has to say on the status line; shown by the pane
    platform::Window *paneWindow = nullptr;  // the pane showing the top graph; null for none
    GraphSelection *paneSelection = nullptr; // that pane's selection

private:
    friend class GrConfigGraph; // edits a record it does not own in place of the graph's own

    std::shared_ptr<graphPaintThread> paintThreadReference();

    std::shared_ptr<graphPaintThread> paintThread_; // the top graph's only; guarded below
    std::mutex paintThreadMutex_;
    std::unique_ptr<GrAttributes> attributes_;
    GrAttributes *savedAttributes_ = nullptr;
    std::vector<std::unique_ptr<GrSeries>> series_;
    std::unique_ptr<sample> sample_;
    int resolution_ = 72;
};

} // namespace zolvin
