// sparse_lu_test.cpp: the sparse LU (KLU) against the dense one (LAPACK) on seeded random
// sparse blocks, refactoring with new values, and the near-singular rule on both paths.
#include "platform/linalg/sparse_lu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace zolvin::platform {
namespace {

constexpr SparseLuKind bothKinds[] = {SparseLuKind::sparse, SparseLuKind::dense};

// A pattern with its values, column by column.
struct SparseMatrix {
    SparsePattern pattern;
    std::vector<double> values;
};

// A seeded random n x n matrix with about density x n entries per column off
// the diagonal, values uniform in (-1, 1); the diagonal holds scale x (1 + u)
// with u uniform in (0, 1), so scale decides how far from singular it is.
SparseMatrix randomMatrix(std::mt19937_64 &generator, int n, double density, double scale)
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::bernoulli_distribution present(density);
    SparseMatrix m;
    m.pattern.order = n;
    m.pattern.columnStarts.push_back(0);
    for (int col = 0; col < n; ++col) {
        for (int row = 0; row < n; ++row) {
            if (row == col) {
                m.pattern.rowIndices.push_back(row);
                m.values.push_back(scale * (1.5 + 0.5 * uniform(generator)));
            } else if (present(generator)) {
                m.pattern.rowIndices.push_back(row);
                m.values.push_back(uniform(generator));
            }
        }
        m.pattern.columnStarts.push_back(static_cast<std::int32_t>(m.pattern.rowIndices.size()));
    }
    return m;
}

// The same pattern with new values drawn afresh (the diagonal as randomMatrix makes it).
std::vector<double> newValues(std::mt19937_64 &generator, const SparseMatrix &m, double scale)
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> values(m.values.size());
    for (int col = 0; col < m.pattern.order; ++col)
        for (int at = m.pattern.columnStarts[col]; at < m.pattern.columnStarts[col + 1]; ++at)
            values[at] = m.pattern.rowIndices[at] == col ? scale * (1.5 + 0.5 * uniform(generator))
                                                         : uniform(generator);
    return values;
}

// A x for the pattern with the values.
std::vector<double> times(const SparsePattern &pattern, const std::vector<double> &values,
                          const std::vector<double> &x)
{
    std::vector<double> product(pattern.order, 0.0);
    for (int col = 0; col < pattern.order; ++col)
        for (int at = pattern.columnStarts[col]; at < pattern.columnStarts[col + 1]; ++at)
            product[pattern.rowIndices[at]] += values[at] * x[col];
    return product;
}

// The largest |a - b| over the largest |b|.
double relativeDifference(const std::vector<double> &a, const std::vector<double> &b)
{
    double difference = 0, size = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference = std::max(difference, std::fabs(a[i] - b[i]));
        size = std::max(size, std::fabs(b[i]));
    }
    return difference / size;
}

// The exact reciprocal condition in the 1-norm from the factors: 1 / (|A|_1 |A^-1|_1),
// with |A^-1|_1 the largest column sum of the inverse, its columns solved one by one.
double exactReciprocalCondition(SparseLu &lu, const SparseMatrix &m)
{
    const int n = m.pattern.order;
    double normA = 0, normInverse = 0;
    for (int col = 0; col < n; ++col) {
        double sum = 0;
        for (int at = m.pattern.columnStarts[col]; at < m.pattern.columnStarts[col + 1]; ++at)
            sum += std::fabs(m.values[at]);
        normA = std::max(normA, sum);
        std::vector<double> unit(n, 0.0);
        unit[col] = 1;
        EXPECT_TRUE(lu.solve(unit.data()));
        sum = 0;
        for (double value : unit)
            sum += std::fabs(value);
        normInverse = std::max(normInverse, sum);
    }
    return 1.0 / (normA * normInverse);
}

TEST(SparseLu, RandomSparseBlocksAgreeWithTheDensePath)
{
    std::mt19937_64 generator(20261215);
    struct Case {
        int order;
        double density;
        double scale; // the diagonal's size: small scales give poorly conditioned blocks
    };
    const Case cases[] = {{1, 0.0, 1.0},  {2, 1.0, 0.1},    {7, 0.3, 1.0},
                          {30, 0.1, 0.2}, {120, 0.03, 0.5}, {300, 0.01, 0.05}};
    for (const Case &test : cases) {
        for (int draw = 0; draw < 5; ++draw) {
            const SparseMatrix m = randomMatrix(generator, test.order, test.density, test.scale);
            std::vector<double> x(test.order);
            std::uniform_real_distribution<double> uniform(-10.0, 10.0);
            for (double &value : x)
                value = uniform(generator);
            const std::vector<double> b = times(m.pattern, m.values, x);
            auto sparse = makeSparseLu(SparseLuKind::sparse);
            auto dense = makeSparseLu(SparseLuKind::dense);
            ASSERT_EQ(sparse->analyse(m.pattern), SparseLuStatus::factored);
            ASSERT_EQ(dense->analyse(m.pattern), SparseLuStatus::factored);
            EXPECT_EQ(sparse->order(), test.order);
            ASSERT_EQ(sparse->factor(m.values.data()), SparseLuStatus::factored);
            ASSERT_EQ(dense->factor(m.values.data()), SparseLuStatus::factored);
            std::vector<double> sparseX = b, denseX = b;
            ASSERT_TRUE(sparse->solve(sparseX.data()));
            ASSERT_TRUE(dense->solve(denseX.data()));
            const double exact = exactReciprocalCondition(*dense, m);
            // Both solutions agree with each other and with x to what the condition allows:
            // a backward-stable solve loses about log10(1 / rcond) of 16 digits. The
            // blocks' exact reciprocal conditions run from 1 down to 3.4e-11; the
            // errors found stay below 1e-15 / rcond, a tenth of what is allowed.
            const double allowed = 1e-14 / exact;
            EXPECT_LT(relativeDifference(sparseX, denseX), allowed) << test.order;
            EXPECT_LT(relativeDifference(sparseX, x), allowed) << test.order;
            // The 1-norm estimates (Hager and Higham's) bound |A^-1|_1 from below, so the
            // reciprocal estimates lie at or above the exact value (itself computed from
            // solves with the relative error above); on these blocks within a factor of 3.
            for (const SparseLu *lu : {sparse.get(), dense.get()}) {
                EXPECT_GE(lu->reciprocalCondition(), exact * (1 - allowed)) << test.order;
                EXPECT_LE(lu->reciprocalCondition(), exact * 3) << test.order;
            }
        }
    }
}

TEST(SparseLu, RefactorTakesNewValuesOfThePattern)
{
    std::mt19937_64 generator(7);
    const SparseMatrix m = randomMatrix(generator, 60, 0.05, 0.3);
    auto sparse = makeSparseLu(SparseLuKind::sparse);
    auto dense = makeSparseLu(SparseLuKind::dense);
    for (auto *lu : {sparse.get(), dense.get()}) {
        ASSERT_EQ(lu->analyse(m.pattern), SparseLuStatus::factored);
        ASSERT_EQ(lu->factor(m.values.data()), SparseLuStatus::factored);
    }
    for (int round = 0; round < 4; ++round) {
        const std::vector<double> values = newValues(generator, m, 0.3);
        std::vector<double> x(60, 1.0);
        x[round] = -3;
        const std::vector<double> b = times(m.pattern, values, x);
        std::vector<double> sparseX = b, denseX = b;
        ASSERT_EQ(sparse->refactor(values.data()), SparseLuStatus::factored);
        ASSERT_EQ(dense->refactor(values.data()), SparseLuStatus::factored);
        ASSERT_TRUE(sparse->solve(sparseX.data()));
        ASSERT_TRUE(dense->solve(denseX.data()));
        EXPECT_LT(relativeDifference(sparseX, x), 1e-11);
        EXPECT_LT(relativeDifference(sparseX, denseX), 1e-11);
        // Two estimates of one number: within a factor of 3 of each other.
        EXPECT_LT(std::fabs(std::log(sparse->reciprocalCondition() / dense->reciprocalCondition())),
                  std::log(3.0));
    }
}

TEST(SparseLu, RefactorPivotsAfreshWhenTheKeptPivotTurnsZero)
{
    // The full 2 x 2 pattern. [[2, 1], [1, 1]] pivots on the 2; the new values
    // [[0, 1], [1, 1]] put a zero there, yet the matrix is far from singular
    // (its inverse is [[-1, 1], [1, 0]]: x = (1, 2) solves b = (2, 3)).
    SparsePattern full{2, {0, 2, 4}, {0, 1, 0, 1}};
    const double first[] = {2, 1, 1, 1};
    const double second[] = {0, 1, 1, 1};
    for (SparseLuKind kind : bothKinds) {
        auto lu = makeSparseLu(kind);
        ASSERT_EQ(lu->analyse(full), SparseLuStatus::factored);
        ASSERT_EQ(lu->factor(first), SparseLuStatus::factored);
        ASSERT_EQ(lu->refactor(second), SparseLuStatus::factored);
        double b[] = {2, 3};
        ASSERT_TRUE(lu->solve(b));
        EXPECT_DOUBLE_EQ(b[0], 1);
        EXPECT_DOUBLE_EQ(b[1], 2);
        // |A|_1 = 2, |A^-1|_1 = 2: the reciprocal condition is 1/4. The estimates
        // find |A^-1|_1 from below (4/3 and 5/3 here), so they lie above 1/4.
        EXPECT_GE(lu->reciprocalCondition(), 0.25);
        EXPECT_LE(lu->reciprocalCondition(), 0.5);
    }
}

TEST(SparseLu, NearSingularMatricesAreRefusedOnBothPaths)
{
    const double nan = std::nan("");
    const double tiny = std::ldexp(1.0, -52); // [[1,1],[1,1+2^-52]]: rcond about 2^-54
    struct Case {
        const char *what;
        SparsePattern pattern;
        std::vector<double> values; // empty: the pattern alone is refused
        SparseLuStatus status;
    };
    const std::vector<Case> cases = {
        // Rows 1 and 2 hold entries in column 0 alone: no values make it non-singular.
        {"structurally singular",
         {3, {0, 3, 4, 5}, {0, 1, 2, 0, 0}},
         {},
         SparseLuStatus::nearSingular},
        {"an empty column", {2, {0, 2, 2}, {0, 1}}, {}, SparseLuStatus::nearSingular},
        {"exactly singular",
         {2, {0, 2, 4}, {0, 1, 0, 1}},
         {1, 2, 2, 4},
         SparseLuStatus::nearSingular},
        {"a zero diagonal", {2, {0, 1, 2}, {0, 1}}, {3, 0}, SparseLuStatus::nearSingular},
        {"below 2^-53",
         {2, {0, 2, 4}, {0, 1, 0, 1}},
         {1, 1, 1, 1 + tiny},
         SparseLuStatus::nearSingular},
        {"above 2^-53",
         {2, {0, 2, 4}, {0, 1, 0, 1}},
         {1, 1, 1, 1 + 1e-10},
         SparseLuStatus::factored},
        {"NA", {2, {0, 1, 2}, {0, 1}}, {1, nan}, SparseLuStatus::nearSingular},
        {"infinite", {2, {0, 1, 2}, {0, 1}}, {HUGE_VAL, 1}, SparseLuStatus::nearSingular},
    };
    for (const Case &test : cases) {
        for (SparseLuKind kind : bothKinds) {
            auto lu = makeSparseLu(kind);
            const SparseLuStatus analysed = lu->analyse(test.pattern);
            if (test.values.empty()) {
                EXPECT_EQ(analysed, test.status) << test.what;
                EXPECT_EQ(lu->order(), 0) << test.what;
                EXPECT_EQ(lu->factor(std::vector<double>(5, 1.0).data()),
                          SparseLuStatus::badPattern);
                continue;
            }
            ASSERT_EQ(analysed, SparseLuStatus::factored) << test.what;
            EXPECT_EQ(lu->factor(test.values.data()), test.status) << test.what;
            double b[] = {1, 1};
            const bool factored = test.status == SparseLuStatus::factored;
            EXPECT_EQ(lu->solve(b), factored) << test.what;
            EXPECT_EQ(lu->reciprocalCondition() > 0, factored) << test.what;
            if (!factored) {
                EXPECT_EQ(b[0], 1) << test.what; // untouched
            }
            // A refactor to the same values answers the same.
            EXPECT_EQ(lu->refactor(test.values.data()), test.status) << test.what;
        }
    }
}

TEST(SparseLu, MalformedPatternsAreRefused)
{
    const std::vector<SparsePattern> patterns = {
        {0, {0}, {}},              // no rows
        {2, {0, 1}, {0}},          // too few column starts
        {2, {1, 2, 3}, {0, 1, 1}}, // does not start at 0
        {2, {0, 2, 1}, {0, 1}},    // starts go back
        {2, {0, 1, 2}, {0, 2}},    // a row out of range
        {2, {0, 2, 3}, {1, 0, 1}}, // rows not increasing in column 0
        {2, {0, 2, 3}, {0, 0, 1}}, // a row twice in a column
        {2, {0, 1, 4}, {0, 1}},    // the last start is past the entries
    };
    for (std::size_t at = 0; at < patterns.size(); ++at) {
        for (SparseLuKind kind : bothKinds) {
            auto lu = makeSparseLu(kind);
            EXPECT_EQ(lu->analyse(patterns[at]), SparseLuStatus::badPattern) << at;
        }
    }
    const SparsePattern wellFormed{2, {0, 1, 3}, {0, 0, 1}}; // [[x, x], [0, x]]
    for (SparseLuKind kind : bothKinds) {
        auto lu = makeSparseLu(kind);
        const double values[] = {1, 1, 1};
        EXPECT_EQ(lu->factor(values), SparseLuStatus::badPattern); // nothing analysed
        EXPECT_EQ(lu->refactor(values), SparseLuStatus::badPattern);
        EXPECT_FALSE(lu->solve(std::vector<double>(2).data()));
        EXPECT_EQ(lu->analyse(wellFormed), SparseLuStatus::factored);
    }
}

} // namespace
} // namespace zolvin::platform
