// graph_hook.h: what the object core asks of the graph layer (attribute records, graph views),
// installed by that layer at start-up.
#pragma once

#include <memory>

namespace zolvin {

class GraphAttributeRecord;
class IOSpecification;
class nobject;
class viewObject;

// The graphs as the object core sees them. The graph layer installs its
// implementation; the defaults answer as a program without graphs: no
// attribute records, nothing to synchronise.
class GraphHook {
public:
    virtual ~GraphHook() = default;

    // A new graph-attribute record copied from the program's default record.
    // Default: null (no graph layer).
    virtual std::unique_ptr<GraphAttributeRecord> makeDefaultGraphAttributes();
    // Writes the object's graph-attribute record when it has one; answers
    // whether one was written. Default: 0 (no graphs, no records).
    virtual int writeGraphAttributes(nobject &obj, IOSpecification &stream);
    // Synchronises a graph view made for its owner with the owner's saved
    // graph attributes. Default: nothing.
    virtual void syncGraphView(viewObject &graph, nobject &owner);
};

// The installed hook (the defaults until the graph layer installs its own).
GraphHook &graphHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installGraphHook(GraphHook *hook);

} // namespace zolvin
