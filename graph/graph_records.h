// graph_records.h: the records of graphs in workfiles, one-object images and databases: the
// graph record (46, or 56 above ten series), the attribute record (47), plotted series (48) and
// the records of the objects of a graph's tree (20, 21, 25-28).
#pragma once

#include <memory>

namespace zolvin {

class diskBuffer;
class Graph;
class GrAttributes;
class GraphObject;
class workIOFile;
struct ObjEntry;

// Most records nested inside one another while a graph tree is read.
inline constexpr int maxGraphRecordDepth = 64;

// Writes the attribute record (tag 47), the records of its chain first, and
// fills the entry; with cutChain the chain is left out (a sub-graph writes its
// own). False with the error set.
[[nodiscard]] bool writeAttributeRecord(const GrAttributes &record, workIOFile &file,
                                        ObjEntry &entry, bool cutChain);
// Reads an attribute record whose main part the buffer holds, with its chain.
// Null with the error set: 502 for a count the record cannot hold, a chain
// that returns to a record being read or nests deeper than 64; 504 for an axis
// without its label font.
std::unique_ptr<GrAttributes> readAttributeRecord(diskBuffer &buffer);

// Writes the graph's record (46, or 56 above ten series) with its attribute
// record, sample, series and children before it, and fills the entry.
[[nodiscard]] bool writeGraphRecord(Graph &graph, workIOFile &file, ObjEntry &entry);
// Reads a graph record (46 or 56) whose main part the buffer holds, under the
// parent (null: a top graph). Null with the error set (502 as above).
std::unique_ptr<Graph> readGraphRecord(diskBuffer &buffer, GraphObject *parent);

// Reads the record of a graph object (tags 20, 21, 25-28, and 46 or 56 for a
// sub-graph) under the parent; null for another tag or a cleared entry, and
// with the error set on failure.
std::unique_ptr<GraphObject> readGraphObjectRecord(workIOFile &file, const ObjEntry &entry,
                                                   GraphObject &parent);

// Registers the graph's record writer and readers and the attribute codec.
void installGraphRecords();

} // namespace zolvin
