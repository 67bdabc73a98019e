// graph_hook.cpp: the answers of a program without graphs.
#include "core/objects/graph_hook.h"

#include "core/objects/graph_attributes.h"
#include "core/objects/installed_hook.h"

namespace zolvin {

namespace {

// Reaches the graph layer through one static slot, built on first use so that it exists whenever
// an installer runs, and supplies the base-class answers given while no other hook is installed.
InstalledHook<GraphHook> &graphSlot()
{
    static InstalledHook<GraphHook> installed;
    return installed;
}

} // namespace

GraphHook &graphHook()
{
    return graphSlot().current();
}

void installGraphHook(GraphHook *hook)
{
    graphSlot().install(hook);
}

std::unique_ptr<GraphAttributeRecord> GraphHook::makeDefaultGraphAttributes()
{
    return nullptr;
}

int GraphHook::writeGraphAttributes(nobject &obj, IOSpecification &stream)
{
    return 0;
}

void GraphHook::syncGraphView(viewObject &graph, nobject &owner) {}

} // namespace zolvin
