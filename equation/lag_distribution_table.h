// lag_distribution_table.h: the lag distribution block of an estimation output table: one
// group per PDL term with a bar per lag, the lag coefficients, their standard errors and
// t-statistics, and the sum of the lags.
#pragma once

namespace zolvin {

class DenseTable;
class Equation;

// Writes the lag distributions of the equation's PDL terms into the table
// (6-column layout: column 0 the bars, 2 the lag, 3 the coefficient, 4 its
// standard error, 5 the t-statistic) from row on and answers the row after
// them. The groups follow the coefficient labels after the "@" that ends the
// coefficient rows: a group's first token names the term's series and labels
// its lag 0, each further token up to the next "@" one more lag. The lag
// values follow the estimated coefficients in the results (from statistic
// 15, the coefficient count), the standard errors come in order from the
// results' PDL array, each group closed by the sum of the lags and its
// standard error. A bar's mark 0 places the value on a scale from the
// group's smallest value (or 0) at 10 to its largest (or 0) at 230, mark 6
// the zero, marks 8 and 9 the previous and next lag's places (255 at the
// ends); with all values equal the scale is 0 and the zero mark 255. Nothing
// is written (row answered) without results or a PDL array; a group stops
// where the values or standard errors run out.
int writeLagDistributions(DenseTable &table, int row, const Equation &equation);

} // namespace zolvin
