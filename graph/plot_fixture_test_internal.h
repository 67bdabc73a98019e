// plot_fixture_test_internal.h: a graph over annual data drawing on a recording device of 96
// dots per inch with its plot rectangle given, for the tests of axes and plots, and the box
// around a graph's tree of objects.
#pragma once

#include "core/dates/sample.h"
#include "core/text/na.h"
#include "graph/graph.h"
#include "graph/plot_sheet.h"
#include "platform/draw/device_context.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace zolvin::testing {

// Annual observations from the year.
inline sample annualRange(int count, const char *first = "1990")
{
    vstring base(first);
    return sample(freqAnnual, base, count);
}

inline sample rangeOf(int frequency, const char *first, int count)
{
    vstring base(first);
    return sample(frequency, base, count);
}

// A top graph of the type over the columns at zoom 96 / 7200 (4 by 3 inches
// unless changed), thin pen 1, on a recording device.
struct PlotFixture {
    std::unique_ptr<Graph> graph;
    platform::RecordingDevice *device = nullptr;

    PlotFixture(int type, const sample &range, const std::vector<std::vector<double>> &columns)
    {
        buildDefaultRecord();
        graph = std::make_unique<Graph>(type, nullptr, nullptr);
        graph->fillFromColumns(range, columns, {});
        auto owned = std::make_unique<platform::RecordingDevice>(96);
        device = owned.get();
        graph->device().attachOwned(std::move(owned));
        graph->device().setColour(1);
        graph->zoomX = graph->zoomY = 96.0 / 7200;
        graph->thinPenWidth = 1;
        graph->width = graph->frameWidth();
        graph->height = graph->frameHeight();
    }

    // The plot rectangle (frame one unit wider at the right and bottom, as
    // the 1-point frame pen of 96 dots per inch leaves it) and the transforms.
    void place(int left, int top, int width, int height)
    {
        graph->plotRect = {left, top, left + width, top + height};
        graph->frameRect = {left, top, left + width + 1, top + height + 1};
        graph->computeAxisTransforms();
    }

    // Scales, then the plot rectangle at (100, 50) over the frame.
    void scaleAndPlace()
    {
        graph->rebuildScales();
        place(100, 50, static_cast<int>(graph->frameWidth() * graph->zoomX),
              static_cast<int>(graph->frameHeight() * graph->zoomY));
    }

    std::vector<platform::DrawCommand> of(platform::DrawKind kind) const
    {
        std::vector<platform::DrawCommand> found;
        for (const platform::DrawCommand &c : device->commands())
            if (c.kind == kind)
                found.push_back(c);
        return found;
    }

    AxisSettings &axis(int a) { return graph->attributes().axis[a]; }
};

// Every object of the tree, the root first.
inline void collect(GraphObject &object, std::vector<GraphObject *> &found)
{
    found.push_back(&object);
    for (auto &child : object.children())
        if (child)
            collect(*child, found);
}

// The box around every object of the tree, in absolute units of position.
inline void treeBox(GraphObject &root, int &left, int &top, int &right, int &bottom)
{
    std::vector<GraphObject *> tree;
    collect(root, tree);
    left = top = 1 << 30;
    right = bottom = -(1 << 30);
    for (GraphObject *object : tree) {
        int ax = 0, ay = 0;
        object->absolutePosition(ax, ay);
        left = std::min(left, ax);
        top = std::min(top, ay);
        right = std::max(right, ax + object->width);
        bottom = std::max(bottom, ay + object->height);
    }
}

} // namespace zolvin::testing
