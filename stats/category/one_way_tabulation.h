// one_way_tabulation.h: the frequency table of a series (series view 13: ONEWAY, TABULATE, FREQ)
// and the start-up call that fills the tabulation views.
#pragma once

#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

class DenseTable;
class series;

// The frequency table of the series over the current workfile's sample: its
// categories by distinct value, or automatic bins when there are too many
// values or too few observations per value, with counts, percentages and
// their cumulatives. options is null from a menu, else the command's option
// items. A new table owned by the caller; null with the error set: the option
// errors (80, 999, an option value's evaluation), no observation (29), too
// many categories (628), a refused large grid (56, 999) or a break. Null at
// once while an error is pending.
DenseTable *makeOneWayTabulation(series &values, const std::vector<vstring> *options);

// Fills series views 13 (tabulation) and 15 (statistics by classification) and group view 13
// (N-way tabulation) and registers their dialogs.
void installCategoryServices();

} // namespace zolvin
