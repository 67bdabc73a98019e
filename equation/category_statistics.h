// category_statistics.h: the table of counts, means and standard deviations of an estimation's
// variables within each category of its discrete dependent variable.
#pragma once

#include <memory>
#include <span>

namespace zolvin {

class Matrix;
class sample;
class series_list;

// The category table of a list whose member 0 is the dependent variable, over
// the included observations of the sample where the dependent value is not
// NA. Categories are the distinct dependent values in ascending order, m of
// them; r is the member count, or 0 with dependentOnly. The matrix has r + 1
// rows and m + 1 columns with meansOnly, else 2(m + 1):
// - row 0: the count of each category, then the total (the rest 0);
// - row i, 1 <= i < r: the mean of member i in each category, then overall;
//   unless meansOnly, from column m + 1 its standard deviation in each
//   category (divisor count - 1, NA below 2 observations), then overall;
// - row r: 0.
// Members are read at their lags (NA outside their data). With categoryOf
// (per observation the category number 1..categoryCount of a screening that
// put the values in ascending order, 0 where not included) the groups come
// from it, else from sorting the dependent values. Null with the error
// pending: 16 when a member is no series; nothing while an error is pending.
std::unique_ptr<Matrix> makeCategoryStatistics(const series_list &variables, const sample &smpl,
                                               bool meansOnly, bool dependentOnly,
                                               std::span<const int> categoryOf = {},
                                               int categoryCount = 0);

} // namespace zolvin
