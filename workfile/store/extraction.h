// extraction.h: extraction of a workfile's objects over a sample into a new workfile, with the
// dialog that chooses them.
#pragma once

#include "core/text/vstring.h"

#include <array>
#include <string>

namespace zolvin {

class sample;
class workfile;

// The classes of objects extraction can take, in the order of the dialog's check boxes.
enum class ExtractClassKind : int {
    series,           // series (44)
    groupsSamples,    // samples (1), groups (38)
    graphsTablesText, // graphs (4), tables (5), text (6)
    estimation,       // equations, systems, VARs, pools, state spaces, likelihood objects
    matrixAlgebra,    // scalars, syms, matrices, vectors, coefficient vectors
};
inline constexpr int extractClassCount = 5;

// Most characters of the sample, keep and except texts (2047) and of the
// identifier series' name (15), each counted with its terminating zero.
inline constexpr int extractTextField = 2048;
inline constexpr int extractNameField = 16;

// What the extraction dialog chose: its transfer record.
struct ExtractOptions {
    std::array<int, extractClassCount> classFlags{1, 1, 1, 1, 1}; // by ExtractClassKind
    std::string sampleText;       // edit 2551: the source sample's text at the start
    std::string keepList;         // edit 2552: the initial object list ("*" when none)
    std::string exceptList;       // edit 2553: empty at the start
    std::string identifierSeries; // edit 2554: empty at the start
};

// The CREATE letter of a frequency code: A, Q, M, W, D, 7, U, S for 0 to 7;
// any other code sets error 500 and gives an empty text.
vstring frequencyLetter(int frequency);

// Runs the extraction dialog ("WfExtract") on the options, the keep list
// starting as the initial object list ("*" when empty); with an initial list
// longer than 2048 characters the keep and except edits are disabled. True
// on OK (the options hold the answers); Cancel: error 999; no dialog
// possible (a program, batch input): error 80.
[[nodiscard]] bool askExtractionOptions(ExtractOptions &options, const vstring &initialList);

// Makes the new workfile of an extraction by running a CREATE command: the
// source's frequency letter and the date texts of the range's first and last
// observation when the source is dated and the range has no gaps, else an
// undated workfile of as many observations as the range includes. Error 29
// "for workfile extraction procedure" for a range that includes nothing;
// the CREATE command's own error is shown when it ends. The new workfile,
// now current, or null when none was made.
workfile *makeExtractionWorkfile(workfile &source, const sample &range);

} // namespace zolvin
