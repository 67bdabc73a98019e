// unit_root_table_generator.h: the simulation that makes the response-surface table file
// urctab.bin: Dickey-Fuller statistics of independent Gaussian random walks, their quantiles at
// the 221 levels over a plan of sample sizes, and the surfaces fitted to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

// What to simulate. Each (size, experiment) pair draws from its own Mersenne
// Twister stream seeded from (seed, size, experiment), so the result does not
// depend on the number of threads.
struct UnitRootTablePlan {
    std::vector<int> sizes;    // T, rising; a combination uses those from its H4 on
    int experiments = 40;      // experiments per size
    int replications = 100000; // replications per experiment
    std::uint32_t seed = 0;    // the plan's seed
};

// The plan of the committed table file: T = 20 ... 2000 (24 sizes), 40
// experiments of 100,000 replications.
UnitRootTablePlan fullUnitRootTablePlan(std::uint32_t seed);

// The smallest sample size of a combination: max(20, 3 (niv + itv - 1)).
int unitRootSmallestSize(int niv, int itv);

// The t-ratio and normalized bias of every combination at one size, from one
// set of walks: 12 walks w[0..T] from 0 with standard normal steps. niv 1:
// the Dickey-Fuller regression of D(w1) on w1(-1) and the deterministic terms
// over t = 1 .. T; niv >= 2: w1 on w2 .. w_niv and the terms over t = 0 .. T,
// then D(u) on u(-1) alone for the residuals u. out[idx] by the record index
// (unitRootTableIndex). The terms are 1, t/T and (t/T)^2 by case.
void unitRootStatistics(const std::vector<std::vector<double>> &walks, int T, double out[96]);

// Runs the plan on the given number of threads (at least 1) and fits the
// surfaces: bytes receives the table file (795,368 bytes), report a text
// giving every coefficient with its standard error. Plain least squares on
// the levels' quantiles averaged over the experiments, weighted by their
// standard errors; as many coefficients as the layout gives the combination
// and its sizes allow; D = the standard error of the limit.
void generateUnitRootTables(const UnitRootTablePlan &plan, int threads,
                            std::vector<unsigned char> &bytes, std::string &report);

} // namespace zolvin
