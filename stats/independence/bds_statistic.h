// bds_statistic.h: the core of the BDS independence test: the choice of epsilon, the bit-parallel
// correlation-integral counts of m-histories, the BDS statistics with their standard errors and
// the result rows of the test's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {

class DenseTable;

// How epsilon is chosen: the identifiers of the options dialog's radio buttons.
enum BdsEpsilonMethod : int {
    bdsFractionOfPairs = 2530,
    bdsStandardDeviations = 2531,
    bdsFractionOfRange = 2532,
    bdsFixedValue = 2533,
};

// The memory the full bit matrix may take, bytes: n + D up to 11585 counts by the matrix.
constexpr std::size_t bdsMemoryLimit = 8388608;

// The correlation-integral counts of one series at one epsilon and maximum dimension D.
struct BdsCounts {
    double pairSum = 0.0;   // sum over i of N_i, N_i the observations within epsilon of i (i too)
    double tripleSum = 0.0; // sum over i of N_i^2
    // 2D elements: [0] C(1,n); [m-1] C(m,n) for m = 2..D; [D] C(1,n); [D+l] C(1,n-l), l = 1..D-1.
    std::vector<double> counts;
};

// Which method counted.
enum class BdsCountingKind { bitMatrix, rowRing };

// Epsilon for the values x (no NA) sorted by order (x[order[0]] <= x[order[1]] ...): fraction of
// pairs (`epsilonForPairFraction`, tolerance 0.005), value standard deviations (divisor n),
// value times the range, or the value itself; 0 for another method. 0 while an error is pending.
double bdsEpsilon(std::span<const double> x, std::span<const std::int32_t> order, int method,
                  double value);

// The epsilon that puts the fraction f of the n(n-1)/2 pairs within epsilon, to the tolerance,
// by interpolating between a bracket of epsilons whose counts are known: 0 when floor(P f) is
// 0, the range when it is P. When ties make the band unreachable the search ends with the
// current epsilon or the bracket end, whichever fraction is nearer to f (the current epsilon
// while the bracket end is still the initial 0 or range). achieved (when given) receives the
// fraction of pairs within the returned epsilon.
double epsilonForPairFraction(std::span<const double> x, std::span<const std::int32_t> order,
                              double f, double tolerance, double *achieved = nullptr);

// The counts of the values x sorted by order at epsilon for dimensions up to D (2 <= D < n):
// the full bit matrix while (n + D)^2 / 16 <= memoryLimit and it can be allocated, else the row
// ring. used (when given) receives the method. False with error 1 when a user break stops the
// row ring (then counts is incomplete); false at once while an error is pending.
bool countCorrelationIntegrals(std::span<const double> x, std::span<const std::int32_t> order,
                               int D, double epsilon, std::size_t memoryLimit, BdsCounts &counts,
                               BdsCountingKind *used = nullptr);
// The two methods on their own. The matrix answers false without an error when its block
// cannot be allocated; the ring shows "Observation s..." and runs the busy-time pump every half
// second, and answers false with error 1 on a break.
bool countByBitMatrix(std::span<const double> x, std::span<const std::int32_t> order, int D,
                      double epsilon, BdsCounts &counts);
bool countByRowRing(std::span<const double> x, std::span<const std::int32_t> order, int D,
                    double epsilon, BdsCounts &counts);

// Copies count bits of the 64-bit-word bit array source from bit first to the start of
// destination (bit first of source becomes bit 0); the bits of the last destination word above
// the copied ones are cleared. Answers the number of destination words written.
std::size_t copyBits(std::uint64_t *destination, const std::uint64_t *source, std::size_t first,
                     std::size_t count);

// The statistics of n observations at the dimensions 2..D from the counts: stats receives
// 3(D-1) values, the BDS statistics w_2..w_D, their standard errors, their z-statistics (NA
// where the standard error is 0). With a table, writes the result rows 6 .. 2D+11 (the
// probability column "Prob.", or "Normal Prob." and "Bootstrap Prob." when bootstrap, D-1
// probabilities, is given).
void bdsStatistics(DenseTable *table, int n, int D, double epsilon, const BdsCounts &counts,
                   const double *bootstrap, std::vector<double> &stats);

} // namespace zolvin
