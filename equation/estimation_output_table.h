// estimation_output_table.h: `ExtendedRegTable`, the dense table that holds an equation's
// estimation output, with its sizing rules.
#pragma once

#include "output/dense_table.h"

namespace zolvin {

class Equation;

// The estimation output of one equation (`Equation::buildOutputTable`): 5
// columns (labels, coefficient, standard error, statistic, probability), or
// 6 when the results hold PDL standard errors (a narrow column after the
// coefficient). Owned by whoever shows or freezes it; it keeps no reference
// to the equation.
class ExtendedRegTable : public DenseTable {
public:
    // A dense table of `columnsNeeded` columns and `rowsNeeded` + extraRows
    // rows, not of the standard layout, with the widths of the output.
    ExtendedRegTable(const Equation &equation, int extraRows);
    ~ExtendedRegTable() override;

    // 6 when the equation's results hold PDL standard errors, else 5.
    static int columnsNeeded(const Equation &equation);
    // Rows enough for every block: the results' values + 30 + the
    // specification's length / 40 + the rows of the results' extra matrix +
    // (1.2 x the PDL standard errors + 12) when there are any + 2 for ARCH.
    // 30 without results.
    static int rowsNeeded(const Equation &equation);
};

} // namespace zolvin
