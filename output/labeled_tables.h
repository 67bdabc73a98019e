// labeled_tables.h: two read-only sheets with labelled headers: a live sheet of a matrix whose
// header row and column come from label texts, and the table of a matrix of strings.
#pragma once

#include "output/spreadsheet.h"

#include <vector>

namespace zolvin {

class BaseMatrix;

// A matrix of strings stored column by column: string (col, row) is entry col x rows + row.
struct vstringMatrix {
    int columns = 0;
    int rows = 0;
    std::vector<vstring> strings; // columns x rows entries
};

// The live sheet of a matrix with a header row of column labels and a
// header column of row labels (label texts are blank-separated words, word
// k labelling column or row k; quotes and parentheses keep a word whole), and
// a title. Kind 11, not editable, a double rule under row 0. It owns the
// matrix only when told to.
class LabeledMatrixTable : public SpreadSheet {
public:
    // Any of the texts may be null.
    LabeledMatrixTable(BaseMatrix *matrix, workfile *wf, const vstring *columnLabels,
                       const vstring *rowLabels, const vstring *title, bool ownsObject);

    // Nothing outside the table or at (0, 0); a data cell the matrix element
    // (row - 1, col - 1) in the column's format; a header cell its label word
    // (empty when the text has fewer words).
    cell *getCell(int col, int row) override;

private:
    vstring columnLabels_; // the column labels' text
    vstring rowLabels_;    // the row labels' text
};

// The table of a matrix of strings with label texts as above: read-only
// cells, the header row and column kept in place, grid and cell boxes on.
// Kind 11. It deletes the strings only when it owns them.
class VStringMatrixTable : public Table {
public:
    VStringMatrixTable(vstringMatrix *strings, const vstring *columnLabels,
                       const vstring *rowLabels, const vstring *title, bool ownsStrings);
    ~VStringMatrixTable() override;
    VStringMatrixTable(const VStringMatrixTable &) = delete;
    VStringMatrixTable &operator=(const VStringMatrixTable &) = delete;

    cell *getCell(int col, int row) override;

private:
    bool ownsStrings_;
    vstringMatrix *strings_; // may be null
    vstring columnLabels_;
    vstring rowLabels_;
};

// Word k (from 1) of a blank-separated label text; empty when it has fewer words.
vstring labelWord(const vstring &labels, int k);

} // namespace zolvin
