// sample_data.cpp: the shift range of series lists and the largest ARMA lag.
#include "core/dates/sample_data.h"

#include <algorithm>

namespace zolvin {

int SeriesColumnList::smallestShift(int from, int to) const
{
    // Starts at 0, so leads alone, or an empty list, give 0; shifts 0, 1 and -2 give -2.
    int smallest = 0;
    for (int i = std::max(from, 0); i <= std::min(to, memberCount() - 1); ++i)
        smallest = std::min(smallest, memberShift(i));
    return smallest;
}

int SeriesColumnList::largestShift(int from, int to) const
{
    int largest = 0;
    // With from 0 and to 9999 on three members, i runs 0 .. 2; a from beyond the end skips the
    // loop.
    for (int i = std::max(from, 0); i <= std::min(to, memberCount() - 1); ++i)
        largest = std::max(largest, memberShift(i));
    return largest;
}

int ArmaLags::largestAutoregressive() const
{
    int largest = 0;
    for (int lag : autoregressive)
        largest = std::max(largest, lag);
    return largest;
}

} // namespace zolvin
