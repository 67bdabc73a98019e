// graph_spec.cpp: the defaults of the graph hook and the helpers of a graph's description.
#include "graph/spec/graph_spec.h"

#include "core/objects/view_object.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

namespace zolvin {

namespace {

// Keeps the hook that turns a graph description into a view, with a fallback that reports an
// error, plus helpers that fill in a description.
GraphSpecHook *installedHook = nullptr;

} // namespace

GraphSpec::SeriesStyle &GraphSpec::style(int index)
{
    // Negative indexes share entry 0, and the list grows on demand: index 3 on an empty list
    // creates four entries.
    const auto at = static_cast<std::size_t>(index < 0 ? 0 : index);
    if (styles.size() <= at)
        styles.resize(at + 1);
    return styles[at];
}

void GraphSpec::addResidualLines(double band)
{
    // An NA band adds only the zero line.
    if (!isNA(band)) {
        lines.push_back({band, 1, 0.25});
        lines.push_back({-band, 1, 0.25});
    }
    lines.push_back({0, 0, 0.5});
}

std::unique_ptr<viewObject> GraphSpecHook::makeGraph(const GraphSpec &)
{
    setErrorWithText(errNotAvailable, vstring("Graph"), vstring());
    return nullptr;
}

GraphSpecHook &graphSpecHook()
{
    static GraphSpecHook defaults;
    return installedHook ? *installedHook : defaults;
}

void installGraphSpecHook(GraphSpecHook *hook)
{
    // The pointer is stored without taking ownership; passing null brings the default hook back.
    installedHook = hook;
}

} // namespace zolvin
