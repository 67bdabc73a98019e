// labeled_tables.cpp: the labelled matrix sheet and the string-matrix table.
#include "output/labeled_tables.h"

#include "core/text/command.h"
#include "core/text/error_state.h"
#include "numeric/matrix/base_matrix.h"

namespace zolvin {

namespace {

constexpr int labeledColumnWidth = 120; // tenths of a character
constexpr int stringColumnWidth = 100;
constexpr std::uint8_t headerFlags = cellCentred;
constexpr std::uint8_t readOnlyFlags = cellCentred | cellReadOnly;

// Both constructors size their base before any body check can run, so a null matrix must count as
// 0 here; the sheet is then 1 x 1, just the empty corner.
int columnsOf(const BaseMatrix *matrix)
{
    return matrix ? matrix->columnCount() : 0;
}

int rowsOf(const BaseMatrix *matrix)
{
    return matrix ? matrix->rowCount() : 0;
}

vstring textOrEmpty(const vstring *text)
{
    return text ? *text : vstring();
}

} // namespace

// Scans from the start on each call and stops at the first empty token. With "r1 r2 r3", k = 2
// takes two tokens and gives "r2", k = 4 runs out and gives an empty text; k = 0 reads nothing and
// is empty too.
vstring labelWord(const vstring &labels, int k)
{
    command words(labels);
    vstring word;
    for (int i = 0; i < k; ++i) {
        word = words.nextToken(' ');
        if (word.isEmpty())
            return vstring();
    }
    return word;
}

// ---- LabeledMatrixTable -------------------------------------------------------------

LabeledMatrixTable::LabeledMatrixTable(BaseMatrix *matrix, workfile *wf,
                                       const vstring *columnLabels, const vstring *rowLabels,
                                       const vstring *title, bool ownsObject)
    : SpreadSheet(matrix, columnsOf(matrix) + 1, rowsOf(matrix) + 1, wf, ownsObject,
                  labeledColumnWidth),
      columnLabels_(textOrEmpty(columnLabels)), rowLabels_(textOrEmpty(rowLabels))
{
    // The base constructor may have left an error pending; the sheet then keeps its label texts
    // but gets no kind, title or rule.
    if (errorPending())
        return;
    setKindCode(tableKindPlain);
    if (title)
        setTitle(*title);
    setEditable(false);
    setRuleAfterRow(0);
}

// Header cells share one prototype that the next header request overwrites, so a caller must
// finish with the returned cell before asking for another.
cell *LabeledMatrixTable::getCell(int col, int row)
{
    if (!checkIndex(col, row, false) || (col == 0 && row == 0))
        return nullptr;
    // Row and column 0 hold the labels, hence the shift by one; the last argument stays the
    // table's own column, which picks the format.
    if (col >= 1 && row >= 1)
        return matrixElementCell(row - 1, col - 1, col);
    strRefCell &text = textPrototype();
    text.setFlags(headerFlags);
    text.setText(row == 0 ? labelWord(columnLabels_, col) : labelWord(rowLabels_, row));
    return &text;
}

// ---- VStringMatrixTable -------------------------------------------------------------

VStringMatrixTable::VStringMatrixTable(vstringMatrix *strings, const vstring *columnLabels,
                                       const vstring *rowLabels, const vstring *title,
                                       bool ownsStrings)
    : Table((strings ? strings->columns : 0) + 1, (strings ? strings->rows : 0) + 1,
            stringColumnWidth),
      ownsStrings_(ownsStrings), strings_(strings), columnLabels_(textOrEmpty(columnLabels)),
      rowLabels_(textOrEmpty(rowLabels))
{
    if (title)
        setTitle(*title);
    setEditable(false);
    if (errorPending())
        return;
    textPrototype().setFlags(readOnlyFlags);
    setFixedTopRow(true);
    setFixedLeftColumn(true);
    setShowGrid(true);
    setCellBoxes(true);
    setRuleAfterRow(0);
}

VStringMatrixTable::~VStringMatrixTable()
{
    if (ownsStrings_)
        delete strings_;
}

// Data and header cells alike come back in the one shared prototype, so each call replaces the
// text of the cell returned before.
cell *VStringMatrixTable::getCell(int col, int row)
{
    if (!checkIndex(col, row, false) || (col == 0 && row == 0))
        return nullptr;
    strRefCell &text = textPrototype();
    text.setFlags(readOnlyFlags);
    if (col >= 1 && row >= 1) {
        // With 3 rows, cell (2, 1) is entry 1 x 3 + 0 = 3. Both factors are widened before
        // multiplying so that the product is not formed in int.
        const std::size_t at =
            static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(strings_->rows) +
            static_cast<std::size_t>(row - 1);
        // A vector holding fewer than columns x rows entries shows empty cells for the rest
        // instead of being read past its end.
        text.setText(at < strings_->strings.size() ? strings_->strings[at] : vstring());
        return &text;
    }
    text.setText(row == 0 ? labelWord(columnLabels_, col) : labelWord(rowLabels_, row));
    return &text;
}

} // namespace zolvin
