// mesh_layout.h: `MeshLayoutFormat`, the table layout shared by every procedure that prints
// per-cell results of a cell grid: cross tables of dimension 0 by dimension 1, or a list with one
// row per cell.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <span>

namespace zolvin {

class LabeledMesh;
class Table;

// How a grid's cells are laid out in a table. With at least two dimensions
// and list form 0: one cross table of dimension 0 (rows) by dimension 1
// (columns) per combination of the later dimensions; otherwise one row per
// cell. The procedures size the table with it, draw the frame, then write one
// statistic after another. Plain record; it keeps no reference to the grid.
class MeshLayoutFormat {
public:
    MeshLayoutFormat() = default;

    // Rows and columns the layout needs for the grid.
    int rowCount(const LabeledMesh &grid) const;
    int columnCount(const LabeledMesh &grid) const;
    // Titles, names, labels and rules from row firstRow on.
    void drawFrame(const LabeledMesh &grid, Table &table, int firstRow) const;
    // The values of statistic number statistic (0-based) in the number format
    // (w.d) with its name: inner data (K entries) or margin data (M entries,
    // totals shown where the layout has total rows, columns or tables).
    void writeCellValues(const LabeledMesh &grid, Table &table, int firstRow,
                         std::span<const double> inner, int statistic, double format,
                         const vstring &name) const;
    void writeCellCounts(const LabeledMesh &grid, Table &table, int firstRow,
                         std::span<const int> inner, int statistic, double format,
                         const vstring &name) const;
    void writeMarginValues(const LabeledMesh &grid, Table &table, int firstRow,
                           std::span<const double> margins, int statistic, double format,
                           const vstring &name) const;
    void writeMarginCounts(const LabeledMesh &grid, Table &table, int firstRow,
                           std::span<const int> margins, int statistic, double format,
                           const vstring &name) const;
    // In the cross-table form the first row after the body of table (or margin
    // combination) t, relative to the first row; -1 in the list form or when t
    // names a total without margins.
    int rowAfterTable(const LabeledMesh &grid, int t) const;

    // Whether the grid is laid out as a list.
    bool usesListForm(const LabeledMesh &grid) const;

    int listForm = 0;          // nonzero: one row per cell
    int statisticsPerCell = 1; // statistics each cell shows; 0 draws nothing
    vstring totalLabel;        // text of total rows, columns and list entries
    int extraRows = 0;         // rows after every cross table's body for the caller
    int gapRows = 2;           // rows after every cross table but the last
    int margins = 1;           // cross tables also for totals over dimensions 2..
    int rowTotals = 1;         // a total row under each cross table
    int columnTotals = 1;      // a total column
    int listMargins = 0;       // the list form lists margin cells, totals included
    int labelsOnce = 1;        // the list form writes a label on the first row of its run only

private:
    // The cross-table shape: tables P, title rows A, header rows H, lines per
    // row category L, row categories U and rows per table G.
    struct CrossShape {
        int tables = 0;
        int titleRows = 0;
        int headerRows = 0;
        int linesPerCategory = 0;
        int rowCategories = 0;
        int rowsPerTable = 0;
    };
    CrossShape crossShape(const LabeledMesh &grid) const;
    void drawListFrame(const LabeledMesh &grid, Table &table, int firstRow) const;
    void drawCrossFrame(const LabeledMesh &grid, Table &table, int firstRow) const;
    // Writes value(index) of every cell of the layout; margin says whether the
    // data are in margin numbering.
    void writeValues(const LabeledMesh &grid, Table &table, int firstRow, int statistic,
                     double format, const vstring &name, bool marginData,
                     const std::function<double(int)> &value) const;
};

} // namespace zolvin
