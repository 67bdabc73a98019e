// graph_attributes.h: the graph-attribute record of a named object, as the object core sees it.
#pragma once

#include <memory>

namespace zolvin {

// What a graph-attribute record is to its named object.
enum GraphAttributeKind : int {
    graphAttributesNew = 0,       // made and not yet handed out
    graphAttributesInUse = 1,     // handed out to a graph
    graphAttributesPermanent = 2, // kept with the object whatever its graphs do
};

// The saved graph settings of a named object (graph type, scales, lines,
// per-series entries). The graph layer derives its attribute record from this
// class and fills it; the object core only keeps it in the object's header,
// reads its kind and destroys it with the object.
class GraphAttributeRecord {
public:
    GraphAttributeRecord() = default;
    virtual ~GraphAttributeRecord() = default;
    GraphAttributeRecord(const GraphAttributeRecord &) = delete;
    GraphAttributeRecord &operator=(const GraphAttributeRecord &) = delete;

    // A deep copy (the graph layer's record with its entries, texts and chain);
    // here null, a record without settings of its own.
    virtual std::unique_ptr<GraphAttributeRecord> clone() const { return nullptr; }

    int kind = graphAttributesNew; // a GraphAttributeKind
};

} // namespace zolvin
