// graph_objects.h: the nodes of a graph's object tree: the base `GraphObject`, text labels
// (`GrTextObject`) and the legend (`Legend`), laid out and drawn on the graph device.
#pragma once

#include "core/text/vstring.h"
#include "graph/graph_device.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zolvin {

class Graph;
struct GrSeriesAttr;
struct LegendPosition;
struct StyleScale;

// Kinds of graph objects.
enum GraphObjectKind : int {
    graphObjectGraph = 0,
    graphObjectLegend = 1,
    graphObjectText = 2,
    graphObjectDataScale = 3,
    graphObjectTimeScale = 4,
    graphObjectUserScale = 5,
    graphObjectDrawing = 6,
};

// value x n / old to the nearest integer (a rescale of positions and font heights).
int mulDiv(int value, int n, int old);

// Bits of the layer word.
enum GraphObjectLayer : std::uint16_t {
    layerAfterPlot = 1, // drawn last, over the plot
    layerBeneath = 2,   // drawn first, beneath the plot
    layerKeptByTemplate = 4,
};

// A node of a graph's object tree. Positions and sizes are integers in the
// units of the graph's resolution (1/7200 inch at 72), relative to the parent.
// A node owns its font record (when it has one), its font object and its
// children; a node without a parent owns the drawing device of the tree.
class GraphObject {
public:
    explicit GraphObject(GraphObject *parent);
    virtual ~GraphObject();
    GraphObject(const GraphObject &) = delete;
    GraphObject &operator=(const GraphObject &) = delete;

    // --- Operations of every kind ---
    virtual int kind() const { return graphObjectGraph; }
    virtual void draw() {}
    virtual void layout() {}
    virtual void place() {}
    // Device units per point: the parent graph's zoom times 100.
    virtual double unitsPerPointX() const;
    virtual double unitsPerPointY() const;
    // Position, size and own font height scaled from the current resolution to n.
    virtual void rescale(int n);
    // The resolution of the tree (the parent's).
    virtual int resolution() const;
    virtual void movedByUser() {}
    virtual bool isMovable() const { return parent_ != nullptr; }
    // The own font record, else the parent's (null at a root without one).
    virtual const platform::LogicalFont *fontRecord() const;
    virtual void fontChanged() {}
    virtual int editDialog() { return 0; }
    virtual void remove() { removeFromParent(); }

    // The graph this object is (for kind 0), else null.
    virtual Graph *asGraph() { return nullptr; }
    // A copy of the object (children included) made under the new parent;
    // null for a kind that is not copied (and for a draw object whose dates
    // the new parent's sample cannot hold).
    virtual std::unique_ptr<GraphObject> cloneInto(GraphObject &newParent) const;
    // Copies position, size, layer word and font record into the target, and
    // replaces the target's children by clones of this object's children (an
    // empty slot, or a child that is not copied, stays an empty slot).
    void copyTo(GraphObject &target) const;

    // --- Tree ---
    GraphObject *parent() const { return parent_; }
    GraphDC &device() const { return *device_; }
    // The nearest graph at or above the parent (null without one).
    Graph *parentGraph() const;
    // The top of the tree as a graph (null when the top is no graph).
    Graph *topGraph();
    std::vector<std::unique_ptr<GraphObject>> &children() { return children_; }
    const std::vector<std::unique_ptr<GraphObject>> &children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GraphObject *child(int index) const;
    // Appends empty slots until there are n, or cuts the list to n.
    void growChildList(int n);
    // Appends the object as the last child; answers it.
    GraphObject *appendChild(std::unique_ptr<GraphObject> object);
    // Puts the object into slot index (growing the list as needed).
    GraphObject *setChild(int index, std::unique_ptr<GraphObject> object);
    // Takes the object out of its parent and destroys it: the entry leaves the
    // list above slot 5 or under a multiple graph, else the slot is emptied.
    void removeFromParent();

    // --- Geometry and font ---
    int x = 0, y = 0, width = 0, height = 0;
    std::uint16_t layer = layerAfterPlot;
    // The sum of the positions up the parent chain.
    void absolutePosition(int &ax, int &ay) const;
    // The top graph's zoom (device units per unit of position); 0 without a graph.
    void rootZoom(double &zx, double &zy);
    // The object's absolute box times the zoom (integer parts), widened by
    // 6 x margin device units on every side.
    platform::Rect selectionRect(int margin);
    // The object under (x, y), in units of position: the children from the
    // last to the first (first skipping graphs, then allowing them), then the
    // object itself (edges included) unless it is a graph and graphs are
    // skipped. Null when nothing is hit.
    GraphObject *hitTest(int px, int py, bool skipGraphs);
    void setFontRecord(const platform::LogicalFont &font);
    // No own font record from now on (the parent's is used).
    void clearFontRecord() { font_.reset(); }
    platform::LogicalFont *ownFontRecord() { return font_.get(); }
    // Makes the font object at the top graph's vertical zoom and the given width,
    // selects and measures it on the device when one is attached.
    FontSlot &createScaledFont(int fontWidth);
    void releaseFont();

protected:
    // The base rescale of position, size and (when includeFont) the own font height.
    void rescaleBase(int n, bool includeFont);

    std::unique_ptr<platform::LogicalFont> font_; // own font record, or none

private:
    GraphObject *parent_ = nullptr;
    GraphDC *device_ = nullptr;
    std::unique_ptr<GraphDC> ownDevice_; // only at the top of a tree
    FontSlot fontObject_;
    std::vector<std::unique_ptr<GraphObject>> children_; // slots may be empty
};

// A text label: lines separated by CR LF, placed on a side of the plot or at
// a user position, optionally boxed, fitted to a remembered width.
class GrTextObject : public GraphObject {
public:
    // Left-justified and user-placed, tab width 8; its font is a copy of the top
    // record's text font (useRecordFont) or of the parent's font.
    GrTextObject(GraphObject *parent, bool useRecordFont);

    int kind() const override { return graphObjectText; }
    void layout() override { measureAndDraw(false); }
    void draw() override { measureAndDraw(true); }
    void rescale(int n) override;
    void movedByUser() override;
    void fontChanged() override { fixedWidth = 0; }
    void remove() override;
    // A label in the record's text font opens the options sheet on its Legend
    // page, where that font is edited (1). Other labels open "Text Labels": OK
    // takes the text, the nine states and the position (1); an empty text
    // after OK, or Cancel on a label without text, removes the label (0);
    // Cancel on another label keeps it as it was (0).
    int editDialog() override;
    std::unique_ptr<GraphObject> cloneInto(GraphObject &newParent) const override;

    // Lays the text out and, with drawing set, draws it.
    void measureAndDraw(bool drawing);

    // The lines of a text: cut at CR (the next line starts after the LF), at most 20.
    static std::vector<std::string_view> splitLines(std::string_view text);
    // For each line, the device units its first tab moves on so that the text after the first
    // tab of every line with one starts in one column (the furthest stop any line reaches).
    static std::vector<int> tabShifts(GraphDC &dc, const std::vector<std::string_view> &lines,
                                      int tabCharacters);

    vstring text;
    std::uint8_t left = 1, right = 0, centre = 0;
    std::uint8_t box = 0;
    std::uint8_t top = 0, bottom = 0, leftRotated = 0, rightRotated = 0;
    std::uint8_t user = 1;
    std::int32_t carried = 0;    // kept in the record only
    std::int32_t fixedWidth = 0; // > 0 the width fitted to; <= 0 not fixed (-last width)
    std::int32_t tabWidth = 8;   // characters
    std::uint8_t recordFont = 0; // the font was copied from the record's text font

private:
    // Places the object on its side of the parent (nothing for a user position).
    void placeOnSide();
    void drawLines(const std::vector<std::string_view> &lines, const std::vector<int> &tabShifts,
                   double advance, int widest, double fit, int r, int marginH, int marginV);
};

// The legend of a graph: one entry per plotted series with text, in columns,
// at one of five places or where the user put it. Its font is the attribute
// record's text font itself; its place is the record's legend settings.
class Legend : public GraphObject {
public:
    explicit Legend(Graph &graph);

    int kind() const override { return graphObjectLegend; }
    void layout() override { layoutAndDraw(false); }
    void draw() override;
    void rescale(int n) override;
    void movedByUser() override;
    void remove() override;
    // The options sheet of the graph holding it, on its Legend page; 1.
    int editDialog() override;
    const platform::LogicalFont *fontRecord() const override;
    std::unique_ptr<GraphObject> cloneInto(GraphObject &newParent) const override;

    void layoutAndDraw(bool drawing);
    // Writes the position in inches with two decimals into the record's texts;
    // a position beyond 49.9 inches is held there, so that it reads back.
    void storePosition();

    int rows = 0;
    int columns = 1;          // 1-5
    int sampleLength = 0;     // 1/7200 inch
    int columnWidths[5] = {}; // 1/7200 inch
    double storedZoom = 0;    // horizontal zoom at the last layout

private:
    LegendPosition &settings() const;
    // The entries drawn: legend slots with a series and a text.
    std::vector<int> entryList() const;
    void placeByCode(int rowHeight);
    void drawEntries(const std::vector<int> &entries, int g1, int g2, int t);
    void drawSample(const GrSeriesAttr &entry, const StyleScale &scale, int left, int rowTop,
                    int g1, int t, bool spikeSample);

    Graph &graph_;
};

} // namespace zolvin
