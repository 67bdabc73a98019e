// cross_tabulation.h: the N-way tabulation of a group (group view 13: XTAB, CROSSTAB, FREQ) with
// its tests of independence and measures of association.
#pragma once

#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

class DenseTable;
class series_list;

// The cross-classification of the group's series over the current workfile's
// sample: one dimension per member (distinct values, or automatic bins when a
// member has too many values or too few observations per value), laid out as
// two-way tables of the first two members for every combination of the others
// (or as a list), with counts, expected counts and percentages, and with the
// tests flag Pearson's X2 and the likelihood ratio G2 of independence for the
// whole grid and every two-way table, Phi, Cramer's V and the contingency
// coefficient, and a note on small expected counts. A group of one member
// gives the one-way table of that member with the same options. options is
// null from a menu, else the command's option items. A new table owned by the
// caller; null with the error set: the option errors (80, 999, an option
// value's evaluation), a member that is no series (156), no member or no
// observation (29), too many categories (628), a refused large grid (56, 999)
// or a break. Null at once while an error is pending.
DenseTable *makeCrossTabulation(series_list &group, const std::vector<vstring> *options);

// Fills group view 13 (XTAB, CROSSTAB, FREQ).
void installCrossTabulationView();

} // namespace zolvin
