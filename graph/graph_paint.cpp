// graph_paint.cpp: the graph's layout, place, fit and measure passes and its two paint passes,
// which a paint thread can stop between any two drawing steps.
#include "graph/graph.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "graph/drawing_styles.h"
#include "graph/paint_thread.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace zolvin {

namespace {

// z rounded to the nearest integer.
int nearest(double z)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(z));
}

// The snap of a position to the grid of 50 units.
int snapToGrid(int value)
{
    // A remainder of 10 or more goes up and a smaller one down: 1009 gives 1000, 1010 gives 1050.
    // The division truncates toward zero, so -89 through 9 all give 0. A multiple of 50 comes back
    // unchanged, which lets a position be snapped twice.
    return (value + 40) / 50 * 50;
}

// Product truncated toward zero.
int truncatedProduct(double zoom, int value)
{
    return static_cast<int>(zoom * value);
}

// The margin m applied to one direction: origin is where the tree starts
// (at or before the object's own position), extent its length. A tree that
// starts before 0 moves into the positive range; an origin off the grid of
// 50 moves up to it; the extent grows by the margin on both sides and the
// object moves by it.
void applyMargin(int &position, int origin, int &extent, int m)
{
    // With position 0, origin -120, extent 1000 and m 50, the position becomes 120 and then 170,
    // and the extent 1100.
    if (origin < 0) {
        position -= origin;
        origin = 0;
    }
    // r lies between -40 and 9. fitToDevice() measures from position 0, where the origin is never
    // positive, so r is 0 on that path.
    const int r = origin - 50 * ((origin + 40) / 50);
    if (r > 0) {
        position += 50;
        extent += 100;
    }
    extent += 2 * (m - r);
    position += m;
}

} // namespace

int snapGraphPosition(int value)
{
    return snapToGrid(value);
}

// Boxes are relative to the parent, so each level adds its own x and y to what its children
// report. An object without children reports just its own box.
void measureTree(const GraphObject &object, int &left, int &top, int &right, int &bottom)
{
    right = object.x + object.width;
    bottom = object.y + object.height;
    int childLeft = 0, childTop = 0, childRight = 0, childBottom = 0;
    bool any = false;
    for (const auto &child : object.children()) {
        if (!child)
            continue;
        int l = 0, t = 0, r = 0, b = 0;
        measureTree(*child, l, t, r, b);
        // The first child seeds the extremes; starting from 0 would pull 0 into the box of
        // children that all lie beyond it.
        childLeft = any ? std::min(childLeft, l) : l;
        childTop = any ? std::min(childTop, t) : t;
        childRight = any ? std::max(childRight, r) : r;
        childBottom = any ? std::max(childBottom, b) : b;
        any = true;
    }
    left = object.x;
    top = object.y;
    if (!any)
        return;
    right = std::max(right, object.x + childRight);
    bottom = std::max(bottom, object.y + childBottom);
    // A child moves the left edge only when it reaches below 0 in the parent's coordinates. With x
    // = 0 and childLeft = -40 the edge is -40; with x = 100 it stays 100.
    if (object.x + childLeft < 0)
        left = object.x + childLeft;
    if (object.y + childTop < 0)
        top = object.y + childTop;
}

void Graph::measureWithMargin(int &extentX, int &extentY)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    measureTree(*this, left, top, right, bottom);
    const GraphDC &dc = device();
    const int largest = std::max(right, bottom);
    int m = 0;
    if (dc.printing())
        m = 0;
    else if (!wideMargin || dc.kind() != 0) {
        // A fortieth of the larger extent, snapped to 50 and at least 50: 4000 gives 100, and 1000
        // gives 25 and so 50.
        const int q = (nearest(0.025 * largest) + 40) / 50;
        m = q <= 1 ? 50 : 50 * q;
    } else
        m = 50 * ((largest / 6 + 90) / 50);
    extentX = right - left;
    extentY = bottom - top;
    // This changes the graph's own x and y. A caller has to reset them first, as fitToDevice()
    // does, or the margin adds up from one layout to the next.
    applyMargin(x, left, extentX, m);
    applyMargin(y, top, extentY, m);
}

// ---- Layout ---------------------------------------------------------------------------------

void Graph::layout()
{
    if (errorPending())
        return;
    Graph *up = parentGraph();
    // The parent's flag is set only at the end of its layout, so its subgraphs are all laid out
    // again whenever it is.
    if (up && !up->laidOut)
        laidOut = 0;
    if (laidOut)
        return;
    syncAttributes(false);
    GraphDC &dc = device();
    if (up) {
        zoomX = up->zoomX;
        zoomY = up->zoomY;
    } else {
        // 7200 graph units make an inch, so 720 dots per inch give 0.1. This zoom is provisional:
        // place() replaces it through fitToDevice() once the tree can be measured.
        zoomX = dc.logPixelsX() / 7200.0;
        zoomY = dc.logPixelsY() / 7200.0;
    }
    createScaledFont(0);
    releaseFont();
    if (isMultiple()) {
        drawnSeriesCount = 0;
        measureSubgraphs();
    } else {
        // The type has to settle before the series are counted: XY pairs with three series turn
        // into an XY line, which draws all three instead of two.
        validateGraphType();
        const int type = attributes().graphType;
        drawnSeriesCount = seriesCount;
        if (type == graphTypeErrorBar)
            drawnSeriesCount = std::min(drawnSeriesCount, 3);
        else if (type == graphTypeHighLow)
            drawnSeriesCount = std::min(drawnSeriesCount, 4);
        else if (type == graphTypeXYPairs || type == graphTypeScatterPairs)
            drawnSeriesCount -= drawnSeriesCount % 2;
        width = frameWidth();
        height = frameHeight();
        rebuildScales();
        // The legend and labels are created before the loop over the children, so the same pass
        // lays them out.
        updateAxisLabels();
    }
    for (auto &child : children())
        if (child && !errorPending())
            child->layout();
    // After an error laidOut stays 0, and the next call tries again.
    if (errorPending())
        return;
    // Only the top graph starts placing; place() goes down the tree itself, when the final zoom is
    // known.
    if (!up)
        place();
    laidOut = 1;
}

void Graph::validateGraphType()
{
    GrAttributes &record = attributes();
    const int type = record.graphType;
    // The checks run in this order because one fallback can lead to the next: a pie of one series
    // with one observation becomes a line here and a bar below, and the later status text replaces
    // the earlier one.
    if (type != graphTypeBarVariant && type != graphTypeBar && type != graphTypeLine &&
        type != graphTypeSpike && seriesCount < 2) {
        record.setGraphType(graphTypeLine);
        statusText = vstring("Two series are required for specified graph");
    }
    if ((record.graphType == graphTypeXYPairs || record.graphType == graphTypeScatterPairs) &&
        seriesCount < 4)
        record.setGraphType(graphTypeXYLineStored);
    // An odd type number means an XY graph, with pie as the exception.
    const bool xy = (record.graphType & 1) != 0 && record.graphType != graphTypePie;
    if (!xy && record.graphType != graphTypeLine && record.graphType != graphTypeBar &&
        seriesCount > 1)
        setOption(3, 0);
    const int gaps = graphSample() ? graphSample()->gaps() : 0;
    if (record.graphType == graphTypeLine && observationCount - gaps < 2) {
        record.setGraphType(graphTypeBar);
        statusText = vstring("Too few observations for line graph");
    }
}

void Graph::updateAxisLabels()
{
    // Slots 3 to 5 are emptied first, so a repeated layout builds them anew and nothing stays from
    // a former type or a hidden legend.
    for (int slot = 3; slot <= 5; ++slot)
        if (GraphObject *object = child(slot))
            object->removeFromParent();
    int lines = 0, symbols = 0;
    const int n = legendEntryCount(lines, symbols);
    const int type = attributes().graphType;
    const bool xy = (type & 1) != 0 && type != graphTypePie && !isXYPairsGraph();
    const bool shown = attributes().legendShown != 0;
    if (n > 0 && shown && !xy && type != graphTypeHighLow && type != graphTypeErrorBar)
        setChild(3, std::make_unique<Legend>(*this));
    if (!xy || !shown)
        return;
    // A negative index counts as series 0. The other axis takes its text from the other of the
    // first two series: i = 0 gives j = 1, i = 1 gives j = 0.
    const int i = std::max(xSeriesIndex(), 0);
    const int j = std::max(1 - i, 0);
    const GrSeriesAttr *xEntry = attributes().seriesEntry(i, false);
    if (xEntry && !xEntry->legendText.isEmpty()) {
        auto label = std::make_unique<GrTextObject>(this, true);
        label->text = xEntry->legendText;
        label->bottom = 1;
        label->user = 0;
        setChild(4, std::move(label));
    }
    const GrSeriesAttr *yEntry = attributes().seriesEntry(j, false);
    if (!yEntry || yEntry->legendText.isEmpty())
        return;
    // With legend entries to show, a whole legend takes the place of the plain rotated label.
    if (symbols != 0 || n != 0) {
        setChild(5, std::make_unique<Legend>(*this));
        return;
    }
    auto label = std::make_unique<GrTextObject>(this, true);
    label->text = yEntry->legendText;
    label->leftRotated = 1;
    label->left = 0;
    label->user = 0;
    setChild(5, std::move(label));
}

void Graph::measureSubgraphs()
{
    int smallestX = 32000, largestX = 0, smallestY = 32000, largestY = 0;
    std::vector<Graph *> graphs;
    for (auto &object : children()) {
        Graph *sub = object ? object->asGraph() : nullptr;
        if (!sub)
            continue;
        graphs.push_back(sub);
        smallestX = std::min(smallestX, sub->x);
        smallestY = std::min(smallestY, sub->y);
        largestX = std::max(largestX, sub->x + sub->frameWidth());
        largestY = std::max(largestY, sub->y + sub->frameHeight());
    }
    if (graphs.empty())
        return;
    for (Graph *sub : graphs) {
        // Subgraphs at 1000 and 6000, each 4000 wide, move to 750 and 5750. The width becomes 9000
        // + 1500 = 10500, which leaves 750 on both sides.
        sub->x += 750 - smallestX;
        sub->y += 750 - smallestY;
    }
    width = largestX - smallestX + 1500;
    height = largestY - smallestY + 1500;
}

// ---- Place and fit --------------------------------------------------------------------------

void Graph::place()
{
    Graph *up = parentGraph();
    if (up) {
        zoomX = up->zoomX;
        zoomY = up->zoomY;
    } else
        fitToDevice();
    // A fitted top graph is already on the grid; this matters for subgraphs.
    x = snapToGrid(x);
    y = snapToGrid(y);
    GraphDC &dc = device();
    {
        GraphLine thin(dc, styleScale(), 0, 0.65, 0, 0x80, false);
        thinPenWidth = thin.penWidth() > 1 ? thin.penWidth() : 1;
    }
    releaseFont();
    int ax = 0, ay = 0;
    absolutePosition(ax, ay);
    // Children come after the graph's own zoom and position are final, because a subgraph copies
    // the zoom and positions are relative to the parent.
    for (auto &child : children())
        if (child)
            child->place();
    platform::Rect &plot = plotRect;
    if (isMultiple()) {
        plot = {truncatedProduct(zoomX, x), truncatedProduct(zoomY, y),
                truncatedProduct(zoomX, x) + truncatedProduct(zoomX, width),
                truncatedProduct(zoomY, y) + truncatedProduct(zoomY, height)};
        for (auto &child : children())
            if (Graph *sub = child ? child->asGraph() : nullptr)
                sub->computeAxisTransforms();
        return;
    }
    // Position and size are truncated separately, so the plot's size doesn't depend on where it
    // stands: at zoom 0.25, x = 50 and width = 50 give 12 and 24, not 25.
    plot.left = truncatedProduct(zoomX, ax);
    plot.right = plot.left + truncatedProduct(zoomX, frameWidth());
    plot.top = truncatedProduct(zoomY, ay);
    plot.bottom = plot.top + truncatedProduct(zoomY, frameHeight());
    GraphLine frame(dc, styleScale(), 0, defaultLineWidth(), 0, 0, false);
    const int w = frame.penWidth();
    // The outer edge allows for the pen: width 1 gives lo 0 and hi 1, width 3 gives lo 3 and hi 2.
    const int lo = w < 2 ? w - 1 : w;
    const int hi = w < 2 ? 2 * (w / 2) + 1 : 2 * (w / 2);
    frameRect = {plot.left - lo, plot.top - lo, plot.right + hi, plot.bottom + hi};
    // A subgraph leaves this to its parent, which does it after all its children are placed.
    if (!up)
        computeAxisTransforms();
}

void Graph::fitToDevice()
{
    GraphDC &dc = device();
    x = y = 0;
    int W = 0, H = 0;
    measureWithMargin(W, H);
    // An empty tree keeps the zoom set by layout() and avoids a division by zero.
    if (W <= 0 || H <= 0)
        return;
    platform::Rect area = dc.drawingRect();
    const double dpiX = dc.logPixelsX();
    const double dpiY = dc.logPixelsY();
    const double across = area.right - area.left;
    const double down = area.bottom - area.top;
    // Both shapes are compared in inches, hence the resolutions in d. On a pane of 576 by 432 with
    // equal resolutions d is 1.33; a tree of 6000 by 4000 has a = 1.5, so the width decides and
    // the zoom is 0.096.
    const double a = static_cast<double>(W) / H;
    const double d = down > 0 ? across * dpiY / (down * dpiX) : a;
    if (a > d) {
        zoomX = across / W;
        zoomY = across * dpiY / (W * dpiX);
    } else {
        zoomY = down * dpiY / (H * dpiX);
        zoomX = down / H;
    }
    if (dc.printing() && !printLayout.scaleToPage) {
        // More units per inch make a smaller graph: s is 7200, 9600 or 6000, at 720 dots per inch
        // a zoom of 0.1, 0.075 or 0.12.
        double s = 7200;
        if (printLayout.sizeChoice == 1)
            s *= 4.0 / 3.0;
        else if (printLayout.sizeChoice == 2)
            s *= 5.0 / 6.0;
        const double vX = dpiX / s, vY = dpiY / s;
        // The fixed size is used only if it is below the fitted one both ways; on a smaller page
        // the fitted zoom stays.
        if (zoomX > vX && zoomY > vY) {
            const int dx = nearest((zoomX - vX) * across * 0.5);
            const int dy = nearest((zoomY - vY) * down * 0.5);
            area = {area.left + dx, area.top + dy, area.right - dx, area.bottom - dy};
            dc.setDrawingRect(area);
            zoomX = vX;
            zoomY = vY;
        }
    }
    if (dc.kind() == 0) {
        // Half the sum of the edges is the middle of the area, so an area that doesn't start at 0
        // is centred too.
        int v = (nearest((area.bottom + area.top) / zoomY) - H) / 2;
        if (dc.printing()) {
            // Three quarters of an inch from the page's edge, in graph units like v (0.75 x
            // dpiY alone is device units: 1/16 inch at the fixed size, outside the page body).
            const int w = nearest(0.75 * dpiY / zoomY);
            if (printLayout.topOfPage)
                v = std::min(v, w);
            else if (!printLayout.centred)
                v = std::max(2 * v - w, 0);
        }
        // Added to x and y, not assigned: they already hold the margin and the shift of a tree
        // that starts below 0.
        x += (nearest((area.right + area.left) / zoomX) - W) / 2;
        y += v;
    }
    x = snapToGrid(x);
    y = snapToGrid(y);
}

// ---- Paint ----------------------------------------------------------------------------------

bool Graph::stopRequested()
{
    // Without a paint thread the answer is false, so a paint on the calling thread runs through.
    graphPaintThread *thread = rootPaintThread();
    return thread && thread->checkPoint();
}

void Graph::paint()
{
    paintBackground();
    paintContents();
}

void Graph::paintBackground()
{
    if (errorPending() || stopRequested())
        return;
    if (parentGraph())
        return;
    layout();
    // Checked again because layout() can raise an error or take long enough for a stop to arrive.
    if (errorPending() || stopRequested())
        return;
    GraphDC &dc = device();
    platform::DeviceContext *target = dc.device();
    if (!target)
        return;
    target->setBackgroundMode(platform::BackgroundMode::transparent);
    target->setTextColour(0);
    target->selectBrush(platform::stockBrush(platform::StockBrush::hollow));
    // The pen stays set for the whole paint and is restored at the end of paintContents(). Its
    // width comes from place(), so layout() has to run first.
    dc.sharedFramePen().set(platform::PenStyle::solid, thinPenWidth, 0, &dc);
    fillBackground();
    std::this_thread::yield();
}

void Graph::fillBackground()
{
    GraphDC &dc = device();
    platform::DeviceContext *target = dc.device();
    if (!target || dc.printing() || dc.kind() != 0)
        return;
    const platform::Brush white = platform::stockBrush(platform::StockBrush::white);
    const int type = attributes().graphType;
    if (parentGraph()) {
        if (type != graphTypePie)
            target->fillRect(plotRect, white);
        return;
    }
    const bool yellow =
        attributes().yellowBackground && dc.colour() && (attributes().boxed || isMultiple());
    const platform::Brush background =
        yellow ? platform::solidBrush(platform::rgb(255, 255, 204)) : white;
    if (isMultiple() || type == graphTypePie)
        dc.fillAround(background);
    else {
        dc.fillAround(background, &plotRect);
        drawPlotFrame();
    }
    if (!isMultiple())
        return;
    for (auto &child : children()) {
        Graph *sub = child ? child->asGraph() : nullptr;
        // A pie keeps the common background and gets no frame.
        if (!sub || sub->attributes().graphType == graphTypePie)
            continue;
        target->fillRect(sub->plotRect, white);
        sub->drawPlotFrame();
    }
}

void Graph::paintContents()
{
    GraphDC &dc = device();
    auto &list = children();
    const int count = static_cast<int>(list.size());
    // Asked before each object, so a stop or an error takes effect between two of them.
    const auto going = [this] { return !errorPending() && !stopRequested(); };
    // The first six children of a single graph are its own parts, such as the legend and labels in
    // slots 3 to 5, and are drawn separately below; a multiple graph has no such slots.
    const int userStart = isMultiple() ? 0 : 6;
    for (int k = userStart; k < count && going(); ++k)
        if (list[k] && !list[k]->asGraph() && (list[k]->layer & layerBeneath))
            list[k]->draw();
    // Subgraphs are drawn here whatever their layer.
    for (int k = userStart; k < count && going(); ++k)
        if (list[k] && (list[k]->asGraph() || !(list[k]->layer & (layerBeneath | layerAfterPlot))))
            list[k]->draw();
    if (!isMultiple())
        for (int k = 0; k < 6 && k < count && going(); ++k)
            if (list[k] && !(list[k]->layer & layerAfterPlot))
                list[k]->draw();
    if (going() && !isMultiple())
        drawPlot();
    // Drawn after the data, so that lines along the plot's edge don't cover the frame.
    if (going() && !isMultiple() && attributes().graphType != graphTypePie)
        drawPlotFrame();
    for (int k = 0; k < count && going(); ++k)
        if (list[k] && !list[k]->asGraph() && (list[k]->layer & layerAfterPlot))
            list[k]->draw();
    // The loops above end without returning, so a stopped or failed paint also gets here and gives
    // back the pen and font.
    dc.sharedFramePen().restore(&dc);
    releaseFont();
}

} // namespace zolvin
