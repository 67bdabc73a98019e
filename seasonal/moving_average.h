// moving_average.h: seasonal adjustment by ratio to (or difference from) a centred moving
// average, with its table of seasonal indices.
#pragma once

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class DenseTable;
class sample;
class vstring;

// The seasonal indices of the values x[first .. last] of a quarterly (s = 4) or monthly
// (s = 12) series whose observation first falls in period firstPeriod (0 the first quarter or
// January): index p is the mean over the observations of period p that centre a full window
// of x minus (additive) or x over (multiplicative) the centred 2 x s moving average, the
// indices then centred to a sum of 0 or scaled to a product of 1. Error 405 with fewer than
// 4 s values, 404 (multiplicative) when a window centre or a window sum is not above 0; empty
// then.
std::vector<double> seasonalIndices(std::span<const double> x, int first, int last, int s,
                                    int firstPeriod, bool additive);

// Adjusts the series values x over the sample's first .. last by the indices: adjusted (over
// that range only) and, when factors is not empty, every observation's index. Returns the
// table of indices ("Ratio to Moving Average" or "Difference from Moving Average"), or null
// with the error set; on an error nothing is written.
std::unique_ptr<DenseTable> adjustByMovingAverage(std::span<const double> x,
                                                  std::span<double> adjusted,
                                                  std::span<double> factors, bool additive,
                                                  sample &smpl, const vstring &originalName,
                                                  const vstring &adjustedName);

} // namespace zolvin
