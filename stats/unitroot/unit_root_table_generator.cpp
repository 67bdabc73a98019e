// unit_root_table_generator.cpp: the simulation of the Dickey-Fuller statistics, their quantiles
// and the response surfaces of the table file.
#include "stats/unitroot/unit_root_table_generator.h"

#include "numeric/dist/distributions.h"
#include "stats/unitroot/unit_root_values.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace zolvin {

namespace {

constexpr int walkCount = 12;
// Columns of the moment matrix: the 12 walks, then 1, t/T, (t/T)^2.
constexpr int momentColumns = walkCount + 3;

// The deterministic terms of a case: itv 1 none, 2 the constant, 3 and the
// trend, 4 and the squared trend.
int termCount(int itv)
{
    return itv - 1;
}

// Solves the symmetric positive definite system a x = b of order n (a
// row-major n x n, overwritten) by Cholesky; false when it is not positive
// definite.
bool solveSymmetric(std::vector<double> &a, std::vector<double> &b, int n)
{
    for (int col = 0; col < n; ++col) {
        double diagonal = a[col * n + col];
        for (int k = 0; k < col; ++k)
            diagonal -= a[col * n + k] * a[col * n + k];
        if (!(diagonal > 0.0))
            return false;
        const double root = std::sqrt(diagonal);
        a[col * n + col] = root;
        for (int row = col + 1; row < n; ++row) {
            double sum = a[row * n + col];
            for (int k = 0; k < col; ++k)
                sum -= a[row * n + k] * a[col * n + k];
            a[row * n + col] = sum / root;
        }
    }
    for (int row = 0; row < n; ++row) {
        for (int k = 0; k < row; ++k)
            b[row] -= a[row * n + k] * b[k];
        b[row] /= a[row * n + row];
    }
    for (int row = n - 1; row >= 0; --row) {
        for (int k = row + 1; k < n; ++k)
            b[row] -= a[k * n + row] * b[k];
        b[row] /= a[row * n + row];
    }
    return true;
}

// The t-ratio and normalized bias of the regression of dy on y (and the
// columns of z), given the moments: yy, y dy, dy dy, and those with z.
void dickeyFuller(double yy, double ydy, double dydy, int T, int regressors, double &tRatio,
                  double &bias)
{
    const double rho = ydy / yy;
    const double ssr = dydy - rho * ydy;
    const double s2 = ssr / (T - regressors);
    tRatio = rho / std::sqrt(s2 / yy);
    bias = T * rho;
}

// The statistics of niv 1: D(w1) on w1(-1) and the terms, over t = 1 .. T,
// with the terms partialled out of both (Frisch-Waugh).
void singleSeriesStatistics(const std::vector<double> &w, int T, double out[96])
{
    // Moments of (dy, y(-1), 1, s, s^2) with s = t / T.
    std::array<double, 25> m{};
    for (int t = 1; t <= T; ++t) {
        const double s = static_cast<double>(t) / T;
        const double z[5] = {w[t] - w[t - 1], w[t - 1], 1.0, s, s * s};
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col <= row; ++col)
                m[row * 5 + col] += z[row] * z[col];
    }
    for (int itv = 1; itv <= 4; ++itv) {
        const int k = termCount(itv);
        // Residual moments of dy and y(-1) on the k terms.
        double partial[2][2] = {{m[0], m[5]}, {m[5], m[6]}};
        if (k > 0) {
            std::vector<double> a(static_cast<std::size_t>(k * k));
            for (int row = 0; row < k; ++row) {
                for (int col = 0; col < k; ++col) {
                    const int r = 2 + std::max(row, col);
                    const int c = 2 + std::min(row, col);
                    a[row * k + col] = m[r * 5 + c];
                }
            }
            for (int target = 0; target < 2; ++target) {
                std::vector<double> factor = a;
                std::vector<double> rhs(static_cast<std::size_t>(k));
                for (int row = 0; row < k; ++row)
                    rhs[row] = m[(2 + row) * 5 + target];
                if (!solveSymmetric(factor, rhs, k))
                    return;
                for (int other = 0; other < 2; ++other) {
                    double projected = 0.0;
                    for (int row = 0; row < k; ++row)
                        projected += rhs[row] * m[(2 + row) * 5 + other];
                    partial[target][other] -= projected;
                }
            }
        }
        double tRatio = 0.0;
        double bias = 0.0;
        dickeyFuller(partial[1][1], partial[0][1], partial[0][0], T, 1 + k, tRatio, bias);
        out[unitRootTableIndex(1, 1, itv)] = tRatio;
        out[unitRootTableIndex(1, 2, itv)] = bias;
    }
}

// The statistics of niv >= 2: the residuals u of w1 on w2 .. w_niv and the
// terms over t = 0 .. T, then D(u) on u(-1) over t = 1 .. T.
//
// Nothing is computed per combination over the sample. With z_t the 15
// columns (the walks, 1, s, s^2) and u_t = a'z_t, the sums the Dickey-Fuller
// regression needs are quadratic forms in two moment matrices, M of z over
// t = 0 .. T and D of the differences dz over t = 1 .. T:
//   sum u(t-1)^2     = a'M a - u_T^2
//   sum du^2         = a'D a
//   sum u(t-1) du(t) = (u_T^2 - u_0^2 - sum du^2) / 2
// (the last because u_t^2 - u_(t-1)^2 = 2 u_(t-1) du_t + du_t^2). With the
// regressors ordered terms first, then w2 .. w12, the Cholesky factor of each
// case's largest moment matrix holds those of all its smaller ones, so one
// factorisation per case serves its eleven numbers of series.
void residualStatistics(const std::vector<std::vector<double>> &walks, int T, double out[96])
{
    constexpr int n = momentColumns;
    std::array<double, n * n> m{};
    std::array<double, n * n> d{};
    std::array<double, n> z{};
    std::array<double, n> dz{};
    std::array<const double *, walkCount> w{};
    for (int walk = 0; walk < walkCount; ++walk)
        w[walk] = walks[walk].data();
    for (int t = 0; t <= T; ++t) {
        const double s = static_cast<double>(t) / T;
        for (int walk = 0; walk < walkCount; ++walk)
            z[walk] = w[walk][t];
        z[walkCount] = 1.0;
        z[walkCount + 1] = s;
        z[walkCount + 2] = s * s;
        for (int row = 0; row < n; ++row)
            for (int col = 0; col <= row; ++col)
                m[row * n + col] += z[row] * z[col];
        if (t == 0)
            continue;
        const double previous = static_cast<double>(t - 1) / T;
        for (int walk = 0; walk < walkCount; ++walk)
            dz[walk] = w[walk][t] - w[walk][t - 1];
        dz[walkCount] = 0.0;
        dz[walkCount + 1] = s - previous;
        dz[walkCount + 2] = s * s - previous * previous;
        for (int row = 0; row < n; ++row)
            for (int col = 0; col <= row; ++col)
                d[row * n + col] += dz[row] * dz[col];
    }
    auto sym = [](const std::array<double, n * n> &a, int r, int c) {
        return a[std::max(r, c) * n + std::min(r, c)];
    };
    // z_0 and z_T for the ends of the residual.
    std::array<double, n> first{};
    std::array<double, n> last{};
    for (int walk = 0; walk < walkCount; ++walk) {
        first[walk] = w[walk][0];
        last[walk] = w[walk][T];
    }
    first[walkCount] = 1.0;
    last[walkCount] = 1.0;
    last[walkCount + 1] = 1.0;
    last[walkCount + 2] = 1.0;
    constexpr int most = walkCount + 2; // 3 terms and 11 walks
    for (int itv = 1; itv <= 4; ++itv) {
        const int terms = termCount(itv);
        int columns[most];
        int count = 0;
        for (int term = 0; term < terms; ++term)
            columns[count++] = walkCount + term;
        for (int walk = 1; walk < walkCount; ++walk)
            columns[count++] = walk;
        // Cholesky factor L (lower) of the moments of the columns, as far as
        // it is positive definite, and y = L^-1 (moments with w1).
        double factor[most][most];
        double y[most];
        int valid = 0;
        for (int col = 0; col < count; ++col) {
            double diagonal = sym(m, columns[col], columns[col]);
            for (int k = 0; k < col; ++k)
                diagonal -= factor[col][k] * factor[col][k];
            if (!(diagonal > 0.0))
                break;
            const double root = std::sqrt(diagonal);
            factor[col][col] = root;
            for (int row = col + 1; row < count; ++row) {
                double sum = sym(m, columns[row], columns[col]);
                for (int k = 0; k < col; ++k)
                    sum -= factor[row][k] * factor[col][k];
                factor[row][col] = sum / root;
            }
            double rhs = sym(m, columns[col], 0);
            for (int k = 0; k < col; ++k)
                rhs -= factor[col][k] * y[k];
            y[col] = rhs / root;
            valid = col + 1;
        }
        for (int niv = 2; niv <= walkCount; ++niv) {
            const int k = terms + niv - 1;
            if (k > valid)
                continue;
            double b[most];
            for (int row = k - 1; row >= 0; --row) {
                double sum = y[row];
                for (int other = row + 1; other < k; ++other)
                    sum -= factor[other][row] * b[other];
                b[row] = sum / factor[row][row];
            }
            // a: 1 on w1, -b on the regressors.
            int index[most + 1];
            double a[most + 1];
            index[0] = 0;
            a[0] = 1.0;
            for (int j = 0; j < k; ++j) {
                index[j + 1] = columns[j];
                a[j + 1] = -b[j];
            }
            double all = 0.0;
            double differences = 0.0;
            double uFirst = 0.0;
            double uLast = 0.0;
            for (int i = 0; i <= k; ++i) {
                double rowM = 0.0;
                double rowD = 0.0;
                for (int j = 0; j <= k; ++j) {
                    rowM += sym(m, index[i], index[j]) * a[j];
                    rowD += sym(d, index[i], index[j]) * a[j];
                }
                all += a[i] * rowM;
                differences += a[i] * rowD;
                uFirst += a[i] * first[index[i]];
                uLast += a[i] * last[index[i]];
            }
            const double yy = all - uLast * uLast;
            const double ydy = 0.5 * (uLast * uLast - uFirst * uFirst - differences);
            double tRatio = 0.0;
            double bias = 0.0;
            dickeyFuller(yy, ydy, differences, T, 1, tRatio, bias);
            out[unitRootTableIndex(niv, 1, itv)] = tRatio;
            out[unitRootTableIndex(niv, 2, itv)] = bias;
        }
    }
}

// The empirical quantile of sorted values at level p: the order statistic
// round(p R), kept within 1 .. R.
double orderStatistic(const std::vector<float> &sorted, double p)
{
    const auto count = static_cast<long>(sorted.size());
    long k = std::lround(p * static_cast<double>(count));
    k = std::clamp(k, 1L, count);
    return sorted[static_cast<std::size_t>(k - 1)];
}

// The quantiles of one (size, experiment): 96 x 221, by record then level.
std::vector<double> runExperiment(const UnitRootTablePlan &plan, int T, int experiment)
{
    std::seed_seq seeds{plan.seed, static_cast<std::uint32_t>(T),
                        static_cast<std::uint32_t>(experiment)};
    std::mt19937 generator(seeds);
    // Standard normal steps by the polar method from the generator's words.
    bool kept = false;
    double keptValue = 0.0;
    auto uniform = [&generator] { return (generator() + 0.5) / 4294967296.0; };
    auto normal = [&] {
        if (kept) {
            kept = false;
            return keptValue;
        }
        for (;;) {
            const double a = 2.0 * uniform() - 1.0;
            const double b = 2.0 * uniform() - 1.0;
            const double r = a * a + b * b;
            if (r >= 1.0 || r == 0.0)
                continue;
            const double factor = std::sqrt(-2.0 * std::log(r) / r);
            keptValue = b * factor;
            kept = true;
            return a * factor;
        }
    };
    const int R = plan.replications;
    std::vector<std::vector<float>> values(unitRootCombinationCount,
                                           std::vector<float>(static_cast<std::size_t>(R)));
    std::vector<std::vector<double>> walks(walkCount,
                                           std::vector<double>(static_cast<std::size_t>(T + 1)));
    double out[unitRootCombinationCount];
    for (int rep = 0; rep < R; ++rep) {
        for (auto &walk : walks) {
            walk[0] = 0.0;
            for (int t = 1; t <= T; ++t)
                walk[t] = walk[t - 1] + normal();
        }
        std::fill(std::begin(out), std::end(out), 0.0);
        singleSeriesStatistics(walks[0], T, out);
        residualStatistics(walks, T, out);
        for (int idx = 0; idx < unitRootCombinationCount; ++idx)
            values[idx][static_cast<std::size_t>(rep)] = static_cast<float>(out[idx]);
    }
    std::vector<double> quantiles(
        static_cast<std::size_t>(unitRootCombinationCount * unitRootLevelCount));
    for (int idx = 0; idx < unitRootCombinationCount; ++idx) {
        std::sort(values[idx].begin(), values[idx].end());
        for (int level = 0; level < unitRootLevelCount; ++level)
            quantiles[static_cast<std::size_t>(idx * unitRootLevelCount + level)] =
                orderStatistic(values[idx], unitRootTableLevel(level));
    }
    return quantiles;
}

// Appends a little-endian value.
template <typename T> void put(std::vector<unsigned char> &bytes, T value)
{
    unsigned char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// Weighted least squares of q on 1, 1/T, ... (terms coefficients): the
// coefficients and their standard errors.
void fitSurface(const std::vector<double> &sizes, const std::vector<double> &q,
                const std::vector<double> &se, int terms, std::vector<double> &beta,
                std::vector<double> &betaSe)
{
    const int n = static_cast<int>(sizes.size());
    std::vector<double> a(static_cast<std::size_t>(terms * terms));
    std::vector<double> b(static_cast<std::size_t>(terms));
    for (int i = 0; i < n; ++i) {
        const double w = 1.0 / (se[i] * se[i]);
        double x[4];
        for (int term = 0; term < terms; ++term)
            x[term] = std::pow(sizes[i], -term);
        for (int row = 0; row < terms; ++row) {
            b[row] += w * x[row] * q[i];
            for (int col = 0; col < terms; ++col)
                a[row * terms + col] += w * x[row] * x[col];
        }
    }
    // The diagonal of the inverse, one unit vector at a time.
    std::vector<double> diagonal(static_cast<std::size_t>(terms));
    for (int term = 0; term < terms; ++term) {
        std::vector<double> copy = a;
        std::vector<double> unit(static_cast<std::size_t>(terms), 0.0);
        unit[term] = 1.0;
        if (!solveSymmetric(copy, unit, terms))
            diagonal[term] = std::nan("");
        else
            diagonal[term] = unit[term];
    }
    beta = b;
    if (!solveSymmetric(a, beta, terms)) {
        beta.assign(static_cast<std::size_t>(terms), std::nan(""));
        betaSe.assign(static_cast<std::size_t>(terms), std::nan(""));
        return;
    }
    // The weighted residual variance scales the standard error when the fit
    // leaves degrees of freedom and misses by more than the experiments say.
    double scale = 1.0;
    if (n > terms) {
        double ssr = 0.0;
        for (int i = 0; i < n; ++i) {
            double fitted = 0.0;
            for (int term = 0; term < terms; ++term)
                fitted += beta[term] * std::pow(sizes[i], -term);
            ssr += (q[i] - fitted) * (q[i] - fitted) / (se[i] * se[i]);
        }
        scale = std::max(1.0, ssr / (n - terms));
    }
    betaSe.resize(static_cast<std::size_t>(terms));
    for (int term = 0; term < terms; ++term)
        betaSe[term] = std::sqrt(diagonal[term] * scale);
}

} // namespace

UnitRootTablePlan fullUnitRootTablePlan(std::uint32_t seed)
{
    UnitRootTablePlan plan;
    plan.sizes = {20,  25,  30,  35,  40,  45,  50,  60,  70,  80,   90,   100,
                  125, 150, 175, 200, 250, 300, 400, 500, 750, 1000, 1500, 2000};
    plan.experiments = 40;
    plan.replications = 100000;
    plan.seed = seed;
    return plan;
}

int unitRootSmallestSize(int niv, int itv)
{
    return std::max(20, 3 * (niv + itv - 1));
}

void unitRootStatistics(const std::vector<std::vector<double>> &walks, int T, double out[96])
{
    singleSeriesStatistics(walks[0], T, out);
    residualStatistics(walks, T, out);
}

void generateUnitRootTables(const UnitRootTablePlan &plan, int threads,
                            std::vector<unsigned char> &bytes, std::string &report)
{
    // 1. Every (size, experiment) on the threads; results by unit index.
    const int sizeCount = static_cast<int>(plan.sizes.size());
    const int units = sizeCount * plan.experiments;
    std::vector<std::vector<double>> results(static_cast<std::size_t>(units));
    std::atomic<int> next{0};
    // The largest sizes first, so that no thread is left with a long unit at
    // the end.
    auto work = [&] {
        for (int taken = next++; taken < units; taken = next++) {
            const int unit = units - 1 - taken;
            results[static_cast<std::size_t>(unit)] =
                runExperiment(plan, plan.sizes[unit / plan.experiments], unit % plan.experiments);
        }
    };
    std::vector<std::thread> pool;
    for (int thread = 1; thread < std::max(1, threads); ++thread)
        pool.emplace_back(work);
    work();
    for (auto &thread : pool)
        thread.join();
    // 2. The header pairs.
    bytes.clear();
    for (int level = 0; level < unitRootLevelCount; ++level) {
        put(bytes, unitRootTableLevel(level));
        put(bytes, normalQuantile(unitRootTableLevel(level)));
    }
    char line[256];
    report =
        "Response surfaces q(T) = b0 + b1/T + b2/T^2 (+ b3/T^3), each with its standard error\n";
    std::snprintf(line, sizeof line, "seed %u, %d experiments of %d replications, sizes", plan.seed,
                  plan.experiments, plan.replications);
    report += line;
    for (int T : plan.sizes)
        report += " " + std::to_string(T);
    report += "\n";
    // 3. Each record: mean quantiles and their standard errors by size, the fit.
    for (int idx = 0; idx < unitRootCombinationCount; ++idx) {
        const int niv = idx / 8 + 1;
        const int itt = idx % 8 / 4 + 1;
        const int itv = idx % 4 + 1;
        const int n = unitRootCoefficientCount(idx);
        const int smallest = unitRootSmallestSize(niv, itv);
        put(bytes, static_cast<std::int32_t>(niv));
        put(bytes, static_cast<std::int32_t>(itt));
        put(bytes, static_cast<std::int32_t>(n - 1));
        put(bytes, static_cast<std::int32_t>(smallest));
        std::snprintf(line, sizeof line, "record %d: niv %d itt %d itv %d n %d H4 %d\n", idx, niv,
                      itt, itv, n, smallest);
        report += line;
        for (int level = 0; level < unitRootLevelCount; ++level) {
            std::vector<double> sizes, means, errors;
            for (int size = 0; size < sizeCount; ++size) {
                if (plan.sizes[size] < smallest)
                    continue;
                double sum = 0.0, squares = 0.0;
                for (int experiment = 0; experiment < plan.experiments; ++experiment) {
                    const double q =
                        results[static_cast<std::size_t>(size * plan.experiments + experiment)]
                               [static_cast<std::size_t>(idx * unitRootLevelCount + level)];
                    sum += q;
                    squares += q * q;
                }
                const double E = plan.experiments;
                const double mean = sum / E;
                const double variance = E > 1 ? (squares - E * mean * mean) / (E - 1) : 0.0;
                sizes.push_back(plan.sizes[size]);
                means.push_back(mean);
                // A floor keeps the weights finite where experiments agree exactly.
                errors.push_back(std::sqrt(std::max(variance / E, 1e-12)));
            }
            const int terms = std::min(n, static_cast<int>(sizes.size()));
            std::vector<double> beta, betaSe;
            fitSurface(sizes, means, errors, terms, beta, betaSe);
            beta.resize(static_cast<std::size_t>(n), 0.0);
            betaSe.resize(static_cast<std::size_t>(n), 0.0);
            for (int term = 0; term < n; ++term)
                put(bytes, beta[static_cast<std::size_t>(term)]);
            put(bytes, betaSe[0]);
            std::snprintf(line, sizeof line, "  %.4f", unitRootTableLevel(level));
            report += line;
            for (int term = 0; term < n; ++term) {
                std::snprintf(line, sizeof line, " %.6g (%.3g)",
                              beta[static_cast<std::size_t>(term)],
                              betaSe[static_cast<std::size_t>(term)]);
                report += line;
            }
            report += "\n";
        }
    }
}

} // namespace zolvin
