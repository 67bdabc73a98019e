// line_shade.h: user lines and shaded bands of a graph at values of a value axis or at dates of
// the observation axis (`DrawObj`).
#pragma once

#include "core/text/vstring.h"
#include "graph/graph_objects.h"

namespace zolvin {

class sample;

// A line or a shaded band the user adds to a graph, on the horizontal axis
// (vertical lines and bands at observations or values) or on a value axis
// (horizontal ones). A child of the graph from slot 6 on; bands are drawn
// beneath everything, lines beneath the plot.
class DrawObj : public GraphObject {
public:
    // A line at from, or a band from from to to, on the axis (2 horizontal, 0
    // or 1 a value axis); colour -1 keeps the defaults; a negative width gives
    // width index 1. A missing from becomes 0 and a missing to the from value.
    DrawObj(GraphObject *parent, int axis, double from, double to, bool line,
            platform::Colour colour, int pattern, double widthPoints);

    int kind() const override { return graphObjectDrawing; }
    void layout() override;
    void draw() override;
    // Positions at observations are carried to the same dates of the new
    // graph's sample: refused (null) for another frequency or a range wholly
    // outside that sample, clamped into it otherwise.
    std::unique_ptr<GraphObject> cloneInto(GraphObject &newParent) const override;
    // "Lines & Shading" on the object, opened again after a range the check
    // refuses (841 shown) until it is valid: 1; Cancel leaves it as it was: 0.
    int editDialog() override;

    // Sets from and to from texts: dates of the graph's sample on a time axis
    // (clamped into it; date errors pass through), numbers on a value axis
    // (error 841 "Bad Line/Shade specification" for a from text that is no
    // number). With check, an axis the graph does not have gives 841.
    [[nodiscard]] bool setRange(const vstring &fromText, const vstring &toText, bool check);
    // The axis exists on the graph.
    bool isValid() const;

    int axis = 2;
    bool timeAxis = false;
    double from = 0, to = 0;
    bool line = true;
    platform::Colour shadeColour = platform::rgb(224, 224, 224);
    platform::Colour lineColour = 0;
    int linePattern = 0;
    int widthIndex = 1;
    bool valid = false;
    double startPosition = 0; // along the time axis, graph units from the plot's left
    double endPosition = 0;

private:
    Graph *graph() const;
    // A band of no width on a graph without slots is a line.
    void settleZeroWidth();
};

} // namespace zolvin
