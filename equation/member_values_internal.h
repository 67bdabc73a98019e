// member_values_internal.h: a list member's values by observation, bound once before the loops
// of an estimator.
#pragma once

#include "core/text/na.h"
#include "series/series.h"
#include "series/series_list.h"

#include <cstdint>

namespace zolvin {

// Member i of a regressor list by observation: the value at t + its lag, NA
// outside the series' data and for a member that is no series.
struct MemberValues {
    const double *values = nullptr;
    std::int64_t length = 0; // 0 when the member is not a series
    int lag = 0;

    MemberValues(const series_list &list, int i) : lag(list.memberLag(i))
    {
        if (const auto *s = dynamic_cast<const series *>(list.getMember(i))) {
            values = s->storage();
            length = s->length();
        }
    }
    double at(int t) const
    {
        const std::int64_t i = static_cast<std::int64_t>(t) + lag;
        return i >= 0 && i < length ? values[i] : naValue;
    }
};

} // namespace zolvin
