// sum_of_values.h: the sum alone of the values a statistic reads (@SUM), without the sum of
// squares the first moment pass keeps beside it.
#pragma once

#include "stats/index/statistics_record.h"

namespace zolvin {

// Fills count and sum as sumsOf does, with the same digits (the other fields
// are not touched): one addition per value instead of two and a product.
void sumOf(StatisticsRecord &record, const StretchSource &stretches, bool keepNA);

} // namespace zolvin
