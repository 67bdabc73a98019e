// axis_scales.h: the value axes of a graph: the scale object that lays out and draws one axis,
// the device position of a value and the waste of a tick step.
#pragma once

#include "graph/graph_objects.h"

#include <cstdint>

namespace zolvin {

struct AxisSettings;

// The device coordinate of a value on the axis: missingDeviceCoordinate for a
// missing value (and on a log axis for a value at or below 0), else the
// integer part of scale x value (or ln value) + offset + 0.001.
std::int32_t axisValueToDevice(const AxisSettings &block, double value);

// The room a tick step s leaves unused beyond hi and below lo:
// (s ceil(hi / s) - hi) + (lo - s floor(lo / s)).
double tickWaste(double hi, double lo, double s);

// The label of a tick value in the block's format, leading blanks removed
// (the caller drops the leading zero while every label is a fraction).
vstring axisLabelText(const AxisSettings &block, double value);

// The scale object of a value axis (0 left, 1 right, 2 bottom, 3 top): a fixed
// child 0-2 of its graph, made by `Graph::rebuildScales`. Its font is the
// axis font of its block; it never moves.
class DataScaleObject : public GraphObject {
public:
    DataScaleObject(Graph &graph, int axis);

    int kind() const override { return graphObjectDataScale; }
    void layout() override;
    void draw() override { drawAxis(); }
    bool isMovable() const override { return false; }
    const platform::LogicalFont *fontRecord() const override;
    // The axis disappears (no ticks, no labels) but the object stays.
    void remove() override;
    // The options sheet on its Axes page with this axis (the bottom one at most); 1.
    int editDialog() override;
    std::unique_ptr<GraphObject> cloneInto(GraphObject &newParent) const override;

    // Ticks, labels, grid and zero line of the axis along the plot rectangle.
    void drawAxis();

    int axis() const { return axis_; }

private:
    AxisSettings &block() const;

    Graph &graph_;
    int axis_;
};

} // namespace zolvin
