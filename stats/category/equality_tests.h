// equality_tests.h: the tests of equal means, medians or variances across the cells of a
// classification of a series (series view 16, TESTBY) or across the members of a group (group
// view 14, TESTBTW).
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

class DenseTable;
class series;
class series_list;

// The test table of the series over the current sample without its NAs,
// grouped by the cells of the classification by the series of the list
// (distinct values, or automatic bins by the binning options): one-way ANOVA
// F (and the t test for two cells), the median tests (Wilcoxon/Mann-Whitney,
// median chi-square, Kruskal-Wallis, van der Waerden) or the variance tests
// (F, Siegel-Tukey, Bartlett, Levene, Brown-Forsythe), each with category
// statistics. options are the command's option items; optionsGiven is false
// from a menu, where the dialog opens. A new table owned by the caller; null
// with the error set: the option errors (80, 999, an option value's
// evaluation), no observation (29), too many categories (628), a refused
// large grid (56, 999) or a break (1). Null at once while an error is pending.
DenseTable *makeTestBy(series &values, const vstring &classifierList,
                       std::span<const vstring> options, bool optionsGiven);

// The same tests with each member of the group as one group of values, over
// the current sample (with option C, only where no member is NA). Error 626
// for fewer than two members, 29 for no observation, 627 when the stacked
// values pass 4,000,000.
DenseTable *makeTestBetween(series_list &group, std::span<const vstring> options,
                            bool optionsGiven);

// Registers series view 16, group view 14 and the dialogs of both.
void installEqualityTests();

} // namespace zolvin
