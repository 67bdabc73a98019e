// graph_procedures.h: the keyword table of graph procedures and the graph type set by a
// graph-type keyword with its option letters.
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

struct KeywordEntry;
class GrAttributes;

// Keyword codes of the graph view (0), the procedures (101 and up) and graph-type words (130
// and up: 100 above the group view code of the type).
enum GraphProcedureCode : int {
    graphViewGraph = 0,
    graphProcedureTemplate = 101,
    graphProcedureMetafile = 102,
    graphProcedureOptions = 103,
    graphProcedureScale = 104,
    graphProcedureText = 105,
    graphProcedureName = 106,
    graphProcedureLegend = 107,
    graphProcedureShade = 108,
    graphProcedureElement = 109,
    graphProcedureAlign = 110,
    graphProcedureType = 111,
    graphProcedureScales = 112,
    graphProcedureDates = 113,
    graphWordLine = 130,
    graphWordBar = 131,
    graphWordScatter = 132,
    graphWordXyLine = 133,
    graphWordSpike = 134,
    graphWordErrorBar = 138,
    graphWordPie = 139,
    graphWordHighLow = 148,
    graphWordScatterPairs = 149,
    graphWordXyPairs = 150,
};

// The graph keywords: GRAPH (0), the procedures and the graph-type words, in
// their fixed order (SCALE stands twice, as 104 and 112), ended by an entry
// without a name of code -1.
const KeywordEntry *graphKeywordTable();

// The type a graph-type keyword (its code less 100: 30 LINE, 31 BAR, 32 SCAT,
// 33 XY, 34 SPIKE, 38 ERRBAR, 39 PIE, 48 HILO, 49 SCATPAIR, 50 XYPAIR) sets in
// the record, with the whole option words S (stacked), L (with a line) and B
// (pairs), compared without regard to case. Other words change nothing.
void setTypeFromCommand(GrAttributes &record, int word, std::span<const vstring> options);

// Registers the graph keyword table as the graph class's. Called once at start-up.
void installGraphKeywords();

} // namespace zolvin
