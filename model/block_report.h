// block_report.h: the report of a model's block structure, written into a text view.
#pragma once

#include "core/text/vstring.h"

#include <functional>

namespace zolvin {

class EqBlockArray;
class TextObject;

// Marks the text for a fixed-pitch font and appends the counts of equations,
// blocks, simultaneous and recursive blocks, an empty line, then for each
// block "Block b: k Simultaneous Equations" (or Recursive) and the line of
// its equations, each " \t" + variable + "(" + equation number from 1 + ")"
// lower-cased and padded to 26 characters, and an empty line.
// entryName(i) gives the variable of equation i.
void writeBlockStructure(TextObject &text, const EqBlockArray &blocks, int equationCount,
                         const std::function<vstring(int)> &entryName);

} // namespace zolvin
