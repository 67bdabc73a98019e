// sparse_lu.cpp: the sparse LU over SuiteSparse's KLU and the dense LU over LAPACK, one
// near-singular rule for both.
#include "platform/linalg/sparse_lu.h"

#include "platform/linalg/linpack.h"

#include <btf.h>
#include <klu.h>

#include <cmath>
#include <cstddef>
#include <new>

namespace zolvin::platform {

namespace {

// The reciprocal pivot growth below which refactor's kept pivot order is
// given up for fresh pivots.
constexpr double refactorGrowthLimit = 1e-10;

// Whether the pattern keeps the rules of SparsePattern.
bool isWellFormed(const SparsePattern &pattern)
{
    const std::int32_t order = pattern.order;
    if (order < 1 || pattern.columnStarts.size() != static_cast<std::size_t>(order) + 1)
        return false;
    if (pattern.columnStarts.front() != 0 ||
        static_cast<std::size_t>(pattern.columnStarts.back()) != pattern.rowIndices.size())
        return false;
    for (std::int32_t col = 0; col < order; ++col) {
        const std::int32_t first = pattern.columnStarts[col];
        const std::int32_t end = pattern.columnStarts[col + 1];
        if (end < first)
            return false;
        for (std::int32_t at = first; at < end; ++at) {
            const std::int32_t row = pattern.rowIndices[at];
            if (row < 0 || row >= order || (at > first && row <= pattern.rowIndices[at - 1]))
                return false;
        }
    }
    return true;
}

// Whether every one of the count values is finite.
bool allFinite(const double *values, std::size_t count)
{
    for (std::size_t at = 0; at < count; ++at)
        if (!std::isfinite(values[at]))
            return false;
    return true;
}

// What both paths share: the checked pattern and its structural rank.
class PatternHolder : public SparseLu {
public:
    std::int32_t order() const override { return analysed_ ? order_ : 0; }

protected:
    // Keeps a copy of the pattern when it is well formed and structurally non-singular.
    SparseLuStatus takePattern(const SparsePattern &pattern)
    {
        analysed_ = false;
        if (!isWellFormed(pattern))
            return SparseLuStatus::badPattern;
        try {
            order_ = pattern.order;
            starts_ = pattern.columnStarts;
            rows_ = pattern.rowIndices;
            std::vector<int> match(order_), work(5 * static_cast<std::size_t>(order_));
            double effort = 0;
            // The largest matching of rows to columns (Duff's algorithm): fewer than
            // order matched means no values can make the matrix non-singular.
            const int matched = btf_maxtrans(order_, order_, starts_.data(), rows_.data(), 0.0,
                                             &effort, match.data(), work.data());
            if (matched < order_)
                return SparseLuStatus::nearSingular;
        } catch (const std::bad_alloc &) {
            return SparseLuStatus::noWorkSpace;
        }
        analysed_ = true;
        return SparseLuStatus::factored;
    }
    std::size_t entryCount() const { return rows_.size(); }

    bool analysed_ = false;   // a pattern was taken and passed the checks
    std::int32_t order_ = 0;  // the pattern's order while analysed_
    std::vector<int> starts_; // the pattern's column starts (KLU's Ap)
    std::vector<int> rows_;   // the pattern's row indices (KLU's Ai)
};

// The sparse path: KLU's symbolic analysis once, numeric factors per values.
class KluLu final : public PatternHolder {
public:
    KluLu()
    {
        klu_defaults(&common_);
        // Partial pivoting as the dense LU does it: the largest entry of the
        // column, not KLU's default that keeps the diagonal while it is within
        // a factor 1000 of the largest, whose growth costs digits on blocks
        // with weak diagonals.
        common_.tol = 1.0;
    }
    ~KluLu() override { release(); }
    KluLu(const KluLu &) = delete;
    KluLu &operator=(const KluLu &) = delete;

    SparseLuStatus analyse(const SparsePattern &pattern) override
    {
        release();
        const SparseLuStatus taken = takePattern(pattern);
        if (taken != SparseLuStatus::factored)
            return taken;
        symbolic_ = klu_analyze(order_, starts_.data(), rows_.data(), &common_);
        if (symbolic_)
            return SparseLuStatus::factored;
        analysed_ = false;
        return common_.status == KLU_OUT_OF_MEMORY ? SparseLuStatus::noWorkSpace
                                                   : SparseLuStatus::badPattern;
    }

    SparseLuStatus factor(const double *values) override
    {
        dropFactors();
        if (!analysed_)
            return SparseLuStatus::badPattern;
        if (!allFinite(values, entryCount()))
            return SparseLuStatus::nearSingular;
        numeric_ = klu_factor(starts_.data(), rows_.data(), const_cast<double *>(values), symbolic_,
                              &common_);
        if (!numeric_)
            return common_.status == KLU_OUT_OF_MEMORY ? SparseLuStatus::noWorkSpace
                                                       : SparseLuStatus::nearSingular;
        return judgeCondition(values);
    }

    SparseLuStatus refactor(const double *values) override
    {
        if (!numeric_)
            return factor(values);
        if (!allFinite(values, entryCount())) {
            dropFactors();
            return SparseLuStatus::nearSingular;
        }
        double *entries = const_cast<double *>(values);
        rcond_ = 0;
        const bool kept =
            klu_refactor(starts_.data(), rows_.data(), entries, symbolic_, numeric_, &common_) &&
            common_.status == KLU_OK &&
            klu_rgrowth(starts_.data(), rows_.data(), entries, symbolic_, numeric_, &common_) &&
            common_.rgrowth >= refactorGrowthLimit;
        if (!kept || judgeCondition(values) != SparseLuStatus::factored)
            return factor(values);
        return SparseLuStatus::factored;
    }

    bool solve(double *b) override
    {
        if (!numeric_)
            return false;
        return klu_solve(symbolic_, numeric_, order_, 1, b, &common_) != 0;
    }

    double reciprocalCondition() const override { return numeric_ ? rcond_ : 0.0; }

private:
    // The condition estimate of fresh factors: near singular (the factors
    // dropped) below the limit.
    SparseLuStatus judgeCondition(const double *values)
    {
        if (!klu_condest(starts_.data(), const_cast<double *>(values), symbolic_, numeric_,
                         &common_) ||
            !(common_.condest > 0) || 1.0 / common_.condest < sparseNearSingularLimit) {
            dropFactors();
            return SparseLuStatus::nearSingular;
        }
        rcond_ = 1.0 / common_.condest;
        return SparseLuStatus::factored;
    }
    void dropFactors()
    {
        if (numeric_)
            klu_free_numeric(&numeric_, &common_);
        numeric_ = nullptr;
        rcond_ = 0;
    }
    void release()
    {
        dropFactors();
        if (symbolic_)
            klu_free_symbolic(&symbolic_, &common_);
        symbolic_ = nullptr;
    }

    klu_common common_;                // KLU's settings and statistics
    klu_symbolic *symbolic_ = nullptr; // the analysis of the pattern; null before one
    klu_numeric *numeric_ = nullptr;   // the factors; null when there are none
    double rcond_ = 0;                 // 1 / KLU's 1-norm condition estimate of the factors
};

// The dense path: the pattern's values scattered into an order x order
// matrix, factored by the LINPACK contract (LAPACK's LU and 1-norm estimate).
class DenseLu final : public PatternHolder {
public:
    SparseLuStatus analyse(const SparsePattern &pattern) override
    {
        factored_ = false;
        return takePattern(pattern);
    }

    SparseLuStatus factor(const double *values) override
    {
        factored_ = false;
        if (!analysed_)
            return SparseLuStatus::badPattern;
        if (!allFinite(values, entryCount()))
            return SparseLuStatus::nearSingular;
        try {
            const std::size_t n = static_cast<std::size_t>(order_);
            matrix_.assign(n * n, 0.0);
            pivots_.resize(n);
            work_.resize(n);
        } catch (const std::bad_alloc &) {
            return SparseLuStatus::noWorkSpace;
        }
        for (std::int32_t col = 0; col < order_; ++col)
            for (int at = starts_[col]; at < starts_[col + 1]; ++at)
                matrix_[static_cast<std::size_t>(col) * order_ + rows_[at]] = values[at];
        if (!linpack::dgeco(matrix_.data(), order_, order_, pivots_.data(), rcond_, work_.data()))
            return SparseLuStatus::noWorkSpace;
        if (!(rcond_ >= sparseNearSingularLimit))
            return SparseLuStatus::nearSingular;
        factored_ = true;
        return SparseLuStatus::factored;
    }

    // Partial pivoting chooses its pivots from the values each time.
    SparseLuStatus refactor(const double *values) override { return factor(values); }

    bool solve(double *b) override
    {
        if (!factored_)
            return false;
        linpack::dgesl(matrix_.data(), order_, order_, pivots_.data(), b, 0);
        return true;
    }

    double reciprocalCondition() const override { return factored_ ? rcond_ : 0.0; }

private:
    bool factored_ = false;            // the factors below are those of the last values
    std::vector<double> matrix_;       // the LU factors, column-major, order x order
    std::vector<std::int32_t> pivots_; // LINPACK's 1-based pivot rows
    std::vector<double> work_;         // dgeco's work vector
    double rcond_ = 0;                 // dgeco's reciprocal condition estimate
};

} // namespace

std::unique_ptr<SparseLu> makeSparseLu(SparseLuKind kind)
{
    switch (kind) {
    case SparseLuKind::sparse:
        return std::make_unique<KluLu>();
    case SparseLuKind::dense:
        return std::make_unique<DenseLu>();
    }
    __builtin_unreachable();
}

} // namespace zolvin::platform
