// system_residuals.cpp: the stacked layout of a system: fitted values, residuals with the AR
// filter, the residual covariance, the weighting matrix and the weighted moments of a step.
#include "system/system_fiml.h"
#include "system/system_gmm.h"
#include "system/system_stack.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/arma_struct.h"
#include "equation/derivative_matrix.h"
#include "equation/estimation_options.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/coef_list.h"
#include "series/var_list.h"
#include "system/sys_handler.h"
#include "system/system_codes.h"
#include "system/system_object.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zolvin {

// Holds the numerical core of a system's estimation step in arrays where each equation owns one
// contiguous run of positions. The constructor fixes the positions and row lists that later loops
// walk. Fitted values feed the residuals, residuals feed the covariance, the covariance feeds the
// weighting, and weighting, residuals and regressors together give the moments, so these must run
// in that order; `gradientAtCurrent` chains them for each method. Derivative storage passes from
// one stack to the next through a per-thread pool, and a generation count tells the moment pass
// whether its cached products still hold.
SystemStack::SystemStack(SysHandler &handler) : handler_(handler)
{
    equations_ = handler.equationCount();
    const sample &all = handler.estimationSample();
    for (int t = std::max(all.first(), 0); t <= all.last(); ++t)
        if (all.isIncluded(t))
            positions_.push_back(t);
    observations_ = static_cast<int>(positions_.size());
    if (!positions_.empty()) {
        // Maps an observation number back to its position without a search. With positions 10, 11
        // and 14 the table has 14 - 10 + 1 = 5 entries, 0, 1, -1, -1, 2, so `positionOf(14)` gives
        // 2 and `positionOf(12)` gives -1.
        positionIndex_.assign(static_cast<std::size_t>(positions_.back() - positions_.front()) + 1,
                              -1);
        for (int k = 0; k < observations_; ++k)
            positionIndex_[static_cast<std::size_t>(positions_[k] - positions_.front())] = k;
    }
    // Two row lists per equation, both holding positions k and not observation numbers: the lagged
    // rows are where fitted and unfiltered values are computed, the own rows are the equation's
    // own sample. Observations outside the system sample enter neither list.
    for (int i = 0; i < equations_; ++i) {
        const sample &lagged = handler.laggedEquationSample(i);
        std::vector<int> &rows = laggedRows_.emplace_back();
        for (int k = 0; k < observations_; ++k)
            if (lagged.isIncluded(positions_[k]))
                rows.push_back(k);
        const sample &own = handler.equationSample(i);
        std::vector<int> &ownRows = ownRows_.emplace_back();
        for (int k = 0; k < observations_; ++k)
            if (own.isIncluded(positions_[k]))
                ownRows.push_back(k);
    }
    structuralCount_ = handler.structuralCoefficientCount();
    if (const coef_list *list = handler.coefficients()) {
        coefficientCount_ = list->count();
        for (int c = 0; c < coefficientCount_; ++c)
            names_.push_back(list->getMemberText(c));
    }
    EqOpTransfer options;
    options.parseCommonOptions(handler.system().options.data());
    analyticAllowed_ = options.numericDerivatives == 0;
    fastDerivatives_ = options.fastDerivatives != 0;
}

namespace {

// Stacked columns kept from one estimation for the next: a stack that ends
// leaves its column arrays here, and a later stack of the same shape takes
// them and clears only the blocks written into them, instead of filling and
// first touching a new array. Arrays above spareColumnBytes are let go.
struct SpareColumns {
    int equations = 0;
    int observations = 0;
    int columns = 0;
    std::vector<double> values;
    std::vector<char> support; // the blocks written, as SystemStack marks them
};
// 16 shifted left by 20 is 16 MiB, which is 2,097,152 doubles for one array.
constexpr std::size_t spareColumnBytes = std::size_t{16} << 20;
constexpr std::size_t spareCount = 3;

std::vector<SpareColumns> &spareColumns()
{
    // One pool per thread, so stacks on different threads never share a spare and no lock is
    // needed.
    thread_local std::vector<SpareColumns> spares;
    return spares;
}

} // namespace

// Moves up to three column arrays into the pool. The support marks must travel with the values,
// since the next stack relies on them to know which blocks to clear.
SystemStack::~SystemStack()
{
    const auto length = static_cast<std::size_t>(observations_);
    for (auto [values, support] :
         {std::pair{&derivatives_, &derivativeSupport_}, std::pair{&projected_, &projectedSupport_},
          std::pair{&arRegressors_, &arSupport_}}) {
        // One support entry per block, so the size test proves that marks and values describe the
        // same shape. With 2 equations, 100 observations and 3 columns there are 6 blocks and 600
        // values, and 6 / 2 recovers the 3 columns for the record.
        const std::size_t blocks = support->size();
        if (values->empty() || blocks == 0 || equations_ == 0 ||
            values->size() != blocks * length || values->size() * sizeof(double) > spareColumnBytes)
            continue;
        std::vector<SpareColumns> &spares = spareColumns();
        // The oldest spare sits at the front and goes first once three are held.
        if (spares.size() >= spareCount)
            spares.erase(spares.begin());
        spares.push_back({equations_, observations_, static_cast<int>(blocks) / equations_,
                          std::move(*values), std::move(*support)});
    }
}

void SystemStack::prepare(std::vector<double> &target, int columns) const
{
    target.assign(static_cast<std::size_t>(columns) * equations_ * observations_, 0.0);
}

// Gives zeroed column storage by the cheapest of three routes: clear the marked blocks of the
// present array, adopt a spare of equal shape, or fill a new array. This rests on one rule: code
// that writes a block must also mark it in `support`, or old values would survive the next call
// and `blockSupport` would report the block as empty.
void SystemStack::prepare(std::vector<double> &target, std::vector<char> &support, int columns)
{
    const auto length = static_cast<std::size_t>(observations_);
    const auto blocks = static_cast<std::size_t>(columns) * equations_;
    if (target.size() == blocks * length && support.size() == blocks) {
        // Only the blocks written last time can hold anything but 0.
        for (std::size_t b = 0; b < blocks; ++b)
            if (support[b] != 0)
                std::fill_n(target.data() + b * length, length, 0.0);
    } else {
        std::vector<SpareColumns> &spares = spareColumns();
        // Equations, observations and columns must all agree. An equal total size is not enough,
        // because the block boundaries would then fall elsewhere and the marks would clear the
        // wrong ranges.
        const auto spare =
            std::find_if(spares.begin(), spares.end(), [&](const SpareColumns &kept) {
                return kept.equations == equations_ && kept.observations == observations_ &&
                       kept.columns == columns;
            });
        if (spare != spares.end()) {
            target = std::move(spare->values);
            for (std::size_t b = 0; b < blocks; ++b)
                if (spare->support[b] != 0)
                    std::fill_n(target.data() + b * length, length, 0.0);
            spares.erase(spare);
        } else {
            prepare(target, columns);
        }
    }
    support.assign(blocks, 0);
    // Raised even when the same memory is reused, because the address alone cannot show that the
    // contents are about to change. This is what makes the cached products in
    // `buildMomentMatrices` stale.
    ++generation_;
}

// Recognises the stack's own matrices by their data address, so a span must start at the first
// column to use the recorded marks. A marked block may still be all zeros; an unmarked one never
// needs reading.
std::vector<char> SystemStack::blockSupport(std::span<const double> matrix, int m) const
{
    const auto blocks = static_cast<std::size_t>(m) * equations_;
    const std::vector<char> *known = nullptr;
    if (matrix.data() == derivatives_.data())
        known = &derivativeSupport_;
    else if (matrix.data() == projected_.data())
        known = &projectedSupport_;
    else if (matrix.data() == arRegressors_.data())
        known = &arSupport_;
    if (known && !matrix.empty() && known->size() >= blocks)
        return std::vector<char>(known->begin(),
                                 known->begin() + static_cast<std::ptrdiff_t>(blocks));
    std::vector<char> support(blocks, 0);
    const auto length = static_cast<std::size_t>(observations_);
    // For a foreign matrix each block is scanned for its first nonzero value. NaN compares unequal
    // to 0, so a block holding it counts as filled. Blocks that reach past the end of the span
    // stay 0.
    for (std::size_t b = 0; b < blocks && (b + 1) * length <= matrix.size(); ++b) {
        const double *x = matrix.data() + b * length;
        support[b] = std::any_of(x, x + length, [](double v) { return v != 0.0; }) ? 1 : 0;
    }
    return support;
}

// An index below 0 or a column that does not fit completely in the matrix gives an empty span.
std::span<const double> SystemStack::column(std::span<const double> matrix, int c) const
{
    const auto length = static_cast<std::size_t>(equations_) * observations_;
    if (c < 0 || (static_cast<std::size_t>(c) + 1) * length > matrix.size())
        return {};
    return matrix.subspan(static_cast<std::size_t>(c) * length, length);
}

int SystemStack::positionOf(int obs) const
{
    if (positions_.empty() || obs < positions_.front() || obs > positions_.back())
        return -1;
    return positionIndex_[static_cast<std::size_t>(obs - positions_.front())];
}

int SystemStack::coefficientPosition(const vstring &name) const
{
    for (std::size_t c = 0; c < names_.size(); ++c)
        if (names_[c] == name)
            return static_cast<int>(c);
    return -1;
}

// Fills the fitted values equation by equation, either one observation at a time or over the whole
// range in strips. The array is zeroed first, so positions outside an equation's lagged sample
// read as 0 in later sums.
bool SystemStack::computeFittedValues()
{
    if (errorPending())
        return false;
    prepare(fitted_, 1);
    if (observations_ == 0)
        return true;
    const int first = positions_.front();
    const int last = positions_.back();
    std::vector<double> range;
    std::vector<ObservationError> errors;
    for (int i = 0; i < equations_; ++i) {
        RPNequation &eq = handler_.equation(i);
        if (!eq.bindData())
            return false;
        double *target = &fitted_[static_cast<std::size_t>(i) * observations_];
        const std::vector<int> &rows = laggedRows_[static_cast<std::size_t>(i)];
        if (!eq.canEvaluateInStrips()) {
            for (const int k : rows)
                target[k] = evaluateRpnAt(eq, positions_[k]);
            if (errorPending())
                return false;
            continue;
        }
        // The whole range at once; the values at the positions of the
        // equation's sample are kept, as is the first error met at one.
        range.resize(static_cast<std::size_t>(last - first) + 1);
        // The strip evaluation collects its errors instead of stopping at them, and may cover
        // observations that the system sample skips. An error at such an observation is dropped,
        // since its value is never copied; the first one at a position of the system sample is
        // raised and ends the computation.
        errors.clear();
        if (!eq.evaluateSampleInStrips(handler_.laggedEquationSample(i), first, last, range.data(),
                                       errors, false))
            return false;
        for (const ObservationError &met : errors)
            if (positionOf(met.obs) >= 0) {
                setErrorWithText(met.code, met.subject, met.detail);
                return false;
            }
        for (const int k : rows)
            target[k] = range[static_cast<std::size_t>(positions_[k] - first)];
    }
    return !errorPending();
}

// Recomputes the fitted values first, so the residuals always match the current coefficients. When
// filtering, the differences go to `structural_` and the filter writes `residuals_`; otherwise
// they go straight to `residuals_`. With AR terms but `applyAr` false, `structural_` is left at
// zeros.
bool SystemStack::computeResiduals(bool applyAr)
{
    if (!computeFittedValues())
        return false;
    const bool filter = handler_.hasAR() && applyAr;
    prepare(residuals_, 1);
    if (handler_.hasAR())
        prepare(structural_, 1);
    else
        structural_.clear();
    std::vector<double> &target = filter ? structural_ : residuals_;
    for (int i = 0; i < equations_; ++i) {
        const var_list::MemberColumn dependent = handler_.equation(i).seriesList()->memberColumn(0);
        for (const int k : laggedRows_[static_cast<std::size_t>(i)]) {
            const std::size_t row = static_cast<std::size_t>(i) * observations_ + k;
            // A null address for the dependent variable's value is treated as a missing value,
            // which then enters the residual.
            const double *y = dependent.at(positions_[k]);
            target[row] = (y ? *y : naValue) - fitted_[row];
        }
    }
    if (!filter || pumpAndCheckBreak() != 0)
        return !errorPending();
    for (int i = 0; i < equations_; ++i) {
        auto *terms = dynamic_cast<ARMAstruct *>(handler_.equation(i).armaTerms());
        // The expansion comes before the count, lags and values are read below, so the filter
        // works with terms refreshed from the current coefficients.
        if (terms)
            terms->expandCoefficients();
        const int p = terms ? terms->expandedArCount() : 0;
        const sample &own = handler_.equationSample(i);
        const std::size_t block = static_cast<std::size_t>(i) * observations_;
        for (int k = 0; k < observations_; ++k) {
            if (!own.isIncluded(positions_[k]))
                continue;
            // Subtracts each AR value times the structural residual that many positions earlier.
            // With one term of 0.5 at lag 1, a structural residual of 3 preceded by 2 gives 3 -
            // 0.5 x 2 = 2. A lag reaching before position 0 takes the missing value instead of
            // reading into the previous equation's block.
            double value = structural_[block + k];
            for (int s = 0; s < p; ++s) {
                const int lagged = k - terms->lag(s);
                value -= terms->value(s) * (lagged >= 0 ? structural_[block + lagged] : naValue);
            }
            residuals_[block + k] = value;
        }
    }
    return !errorPending();
}

// The pending error and the user break are tested before the resize, which is why a break leaves
// the target untouched. Only elements with j >= i are computed.
bool SystemStack::computeResidualCovariance(TriangularMatrix &target)
{
    if (errorPending() || pumpAndCheckBreak() != 0)
        return false;
    target.resizeOrder(equations_, 0.0, false);
    if (errorPending())
        return false;
    const auto length = static_cast<std::size_t>(observations_);
    const auto put = [&](int i, int j, long double sum) {
        // The divisor is the larger of the two equations' own sample sizes. A cross product of 100
        // between equations with 40 and 50 observations becomes 100 / 50 = 2. Positions that one
        // equation leaves out hold 0 and add nothing to the sum.
        const int divisor =
            std::max(handler_.equationSample(i).included(), handler_.equationSample(j).included());
        *target.elementAddress(i, j) = static_cast<double>(sum) / divisor;
    };
    for (int i = 0; i < equations_; ++i) {
        const double *x = &residuals_[i * length];
        // Starts on the diagonal. With 6 equations and i = 0 the grouped loop handles j = 0 to 3
        // and the loop after it handles 4 and 5.
        int j = i;
        // Four sums at once, each over the positions in order.
        for (; j + 4 <= equations_; j += 4) {
            const double *y0 = &residuals_[j * length];
            const double *y1 = y0 + length;
            const double *y2 = y1 + length;
            const double *y3 = y2 + length;
            long double s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L;
            for (std::size_t k = 0; k < length; ++k) {
                const long double v = x[k];
                s0 += v * y0[k];
                s1 += v * y1[k];
                s2 += v * y2[k];
                s3 += v * y3[k];
            }
            put(i, j, s0);
            put(i, j + 1, s1);
            put(i, j + 2, s2);
            put(i, j + 3, s3);
        }
        for (; j < equations_; ++j) {
            long double sum = 0.0L;
            for (std::size_t k = 0; k < length; ++k)
                sum += static_cast<long double>(x[k]) * residuals_[j * length + k];
            put(i, j, sum);
        }
    }
    return true;
}

// Gathers one residual per equation across the blocks, stopping at the shorter of the equation
// count and `out`. The position k is not checked, so the caller must keep it between 0 and T - 1.
void SystemStack::residualsAt(int k, std::span<double> out) const
{
    for (int i = 0; i < equations_ && i < static_cast<int>(out.size()); ++i)
        out[static_cast<std::size_t>(i)] =
            residuals_[static_cast<std::size_t>(i) * observations_ + k];
}

bool SystemStack::makeWeightingMatrix(int w, const TriangularMatrix *covariance)
{
    if (errorPending())
        return false;
    const int n = equations_;
    weighting_.assign(static_cast<std::size_t>(n) * n, 0.0);
    const int method = handler_.system().method;
    const bool diagonal =
        method == systemMethodWeightedLeastSquares || method == systemMethodWeightedTsls;
    const bool full = method == systemMethodSur || method == systemMethodThreeStage ||
                      method == systemMethodGmmEstimation;
    // Falls back to the identity before the first weight iteration, without a covariance of
    // matching order, or for a method that uses no covariance weighting. Later code can therefore
    // apply the weights in the same way for every method.
    if (w < 1 || !covariance || covariance->order() != n || (!diagonal && !full)) {
        for (int i = 0; i < n; ++i)
            weighting_[static_cast<std::size_t>(i) * n + i] = 1.0;
        return true;
    }
    if (diagonal) {
        // Each equation is weighted by the inverse of its own variance: a variance of 4 gives the
        // weight 0.25. Off-diagonal elements stay 0, so equations do not interact.
        for (int i = 0; i < n; ++i)
            weighting_[static_cast<std::size_t>(i) * n + i] =
                1.0 / *covariance->elementAddress(i, i);
        return true;
    }
    // Inverts a copy, because the caller's covariance is const and is still wanted after the
    // weighting is made. The result is then spread from triangular storage to a full n x n array,
    // which the moment pass indexes directly.
    TriangularMatrix inverse(*covariance);
    inverse.invertInPlace();
    if (errorPending())
        return false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            weighting_[static_cast<std::size_t>(i) * n + j] = *inverse.elementAddress(i, j);
    return true;
}

namespace {

// Positions summed together before the sums of a block are added up: the
// blocks of every segment stay in the first-level cache together.
constexpr int momentBlockPositions = 128;

// The cross products of a block of positions: sums[a * s + b] (b >= a) gains
// sum_k x_a[k] x_b[k] over the count positions, x_a = segments[a] + from.
// Four products share each load of x_a.
void addSegmentProducts(const std::vector<const double *> &segments, std::size_t from, int count,
                        std::vector<double> &sums)
{
    // Adds to `sums` instead of overwriting it, so the caller zeroes it once and calls this for
    // successive ranges of positions. Entries with b < a are never written and must not be read.
    const auto s = segments.size();
    for (std::size_t a = 0; a < s; ++a) {
        const double *x = segments[a] + from;
        double *row = &sums[a * s];
        std::size_t b = a;
        for (; b + 4 <= s; b += 4) {
            const double *y0 = segments[b] + from;
            const double *y1 = segments[b + 1] + from;
            const double *y2 = segments[b + 2] + from;
            const double *y3 = segments[b + 3] + from;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (int k = 0; k < count; ++k) {
                const double v = x[k];
                s0 += v * y0[k];
                s1 += v * y1[k];
                s2 += v * y2[k];
                s3 += v * y3[k];
            }
            row[b] += s0;
            row[b + 1] += s1;
            row[b + 2] += s2;
            row[b + 3] += s3;
        }
        for (; b < s; ++b) {
            const double *y = segments[b] + from;
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
                sum += x[k] * y[k];
            row[b] += sum;
        }
    }
}

} // namespace

bool SystemStack::buildMomentMatrices(std::span<const double> regressors, int m,
                                      TriangularMatrix &moments, std::vector<double> &vector)
{
    if (errorPending())
        return false;
    const int n = equations_;
    const auto length = static_cast<std::size_t>(n) * observations_;
    // The weighting must have been made before this call, and the regressors must supply at least
    // m full stacked columns; otherwise the internal error is raised before either output is
    // touched.
    if (regressors.size() < static_cast<std::size_t>(m) * length ||
        weighting_.size() != static_cast<std::size_t>(n) * n) {
        setErrorCode(errInternal);
        return false;
    }
    moments.resizeOrder(m, 0.0, false);
    vector.assign(static_cast<std::size_t>(m), 0.0);
    if (errorPending())
        return false;
    // X_t is mostly zeros (a coefficient belongs to few equations): only the
    // segments, the blocks (column c, equation i) that may hold values, enter.
    // With G the cross products of the segments over the positions,
    // X'WX(c, d) = sum over segments a of c and b of d of w(i_a, i_b) G(a, b)
    // and X'We(c) = sum over segments a of c of x_a'u_(i_a), u_i = sum_j w_ij e_j.
    // G depends on the regressors alone: a step over the stack's own
    // columns, unchanged since the last step (a linear system's), takes the
    // products made then.
    const bool own = regressors.data() == derivatives_.data() ||
                     regressors.data() == projected_.data() ||
                     regressors.data() == arRegressors_.data();
    ProductCache &cache = products_;
    // All of address, column count and generation must match before the products are reused.
    // Weights and residuals are deliberately not part of the key, because they enter only after
    // the products, so an iteration that changes just those can still reuse them.
    if (!(own && cache.valid && cache.source == regressors.data() && cache.columns == m &&
          cache.generation == generation_)) {
        // Marked invalid before the rebuild begins, so that a user break halfway through cannot
        // leave partial sums that look usable.
        cache.valid = false;
        const std::vector<char> support = blockSupport(regressors, m);
        std::vector<const double *> segments;
        cache.columnOf.clear();
        cache.equationOf.clear();
        for (int c = 0; c < m; ++c)
            for (int i = 0; i < n; ++i)
                if (support[static_cast<std::size_t>(c) * n + i] != 0) {
                    segments.push_back(regressors.data() + static_cast<std::size_t>(c) * length +
                                       static_cast<std::size_t>(i) * observations_);
                    cache.columnOf.push_back(c);
                    cache.equationOf.push_back(i);
                }
        const std::size_t count = segments.size();
        cache.sums.assign(count * count, 0.0);
        const auto t = static_cast<std::size_t>(observations_);
        // Walks the positions in runs of 128, the last one possibly shorter. Since 2048 / 128 =
        // 16, the break check runs at every sixteenth run, starting with the first.
        for (std::size_t from = 0; from < t; from += momentBlockPositions) {
            // The pump by blocks of positions, not at each one.
            if (from % 2048 == 0 && pumpAndCheckBreak() != 0)
                return false;
            const int block =
                static_cast<int>(std::min<std::size_t>(momentBlockPositions, t - from));
            addSegmentProducts(segments, from, block, cache.sums);
        }
        cache.source = regressors.data();
        cache.columns = m;
        cache.generation = generation_;
        // Products of a foreign matrix serve this call only: the generation count does not follow
        // its contents, and its address could later hold other values.
        cache.valid = own;
    }
    const std::vector<int> &columnOf = cache.columnOf;
    const std::vector<int> &equationOf = cache.equationOf;
    const std::vector<double> &sums = cache.sums;
    const std::size_t s = columnOf.size();
    const auto t = static_cast<std::size_t>(observations_);
    const auto w = [&](int i, int j) { return weighting_[static_cast<std::size_t>(i) * n + j]; };
    // Segments are ordered by column and then by equation, so b >= a meets every pair once.
    for (std::size_t a = 0; a < s; ++a)
        for (std::size_t b = a; b < s; ++b) {
            const int c = columnOf[a];
            const int d = columnOf[b];
            const int i = equationOf[a];
            const int j = equationOf[b];
            // Two different segments of the same column stand for both (i, j) and (j, i) in the
            // full sum, hence the second term. A coefficient in equations 0 and 1 with product 10
            // and weights of -0.5 both ways adds -5 - 5 = -10 to its diagonal moment. Pairs from
            // different columns need one term, as only one triangle is stored.
            double term = w(i, j) * sums[a * s + b];
            if (c == d && a != b)
                term += w(j, i) * sums[a * s + b];
            *moments.elementAddress(std::min(c, d), std::max(c, d)) += term;
        }
    // u = We over the positions, then each segment's product with its equation's u.
    std::vector<double> u(length, 0.0);
    // Weighting the residuals once per equation spares repeating the sum over j for every segment.
    // Skipping zero weights reduces this to one pass per equation when the weighting is diagonal.
    for (int i = 0; i < n; ++i) {
        double *target = &u[static_cast<std::size_t>(i) * observations_];
        for (int j = 0; j < n; ++j) {
            const double wij = w(i, j);
            if (wij == 0.0)
                continue;
            const double *e = &residuals_[static_cast<std::size_t>(j) * observations_];
            for (std::size_t k = 0; k < t; ++k)
                target[k] += wij * e[k];
        }
    }
    for (std::size_t a = 0; a < s; ++a) {
        // The address is rebuilt from the cached column and equation, because the list of segment
        // pointers exists only when the products were just computed. Segments of one column add
        // into the same vector element.
        const double *x = regressors.data() + static_cast<std::size_t>(columnOf[a]) * length +
                          static_cast<std::size_t>(equationOf[a]) * observations_;
        const double *ui = &u[static_cast<std::size_t>(equationOf[a]) * observations_];
        double sum = 0.0;
        for (std::size_t k = 0; k < t; ++k)
            sum += x[k] * ui[k];
        vector[static_cast<std::size_t>(columnOf[a])] += sum;
    }
    return !errorPending();
}

// Chooses among three routes by method: GMM, FIML, and least squares or instruments for the rest.
// Each one recomputes the residual covariance for the caller.
bool SystemStack::gradientAtCurrent(TriangularMatrix &covariance, std::vector<double> &g,
                                    TriangularMatrix &moments)
{
    if (errorPending())
        return false;
    const int method = handler_.system().method;
    if (method == systemMethodGmmEstimation) {
        // q'Wq: W the inverse long-run covariance of the moments here, the
        // raw derivatives against the instruments.
        if (!analyzeDerivatives() || !computeResiduals(true))
            return false;
        // The moment series come from the residuals just computed, the long-run covariance from
        // those series and the weighting from that covariance, so the three calls cannot change
        // places.
        SystemGmm gmm(handler_, *this, gmmWeightingSettings(handler_.system()));
        TriangularMatrix omega(0);
        if (!gmm.computeMomentSeries() || !gmm.updateWeighting(omega) || !gmm.makeWeighting(omega))
            return false;
        const std::span<const double> regressors = stepRegressors(false);
        if (regressors.empty())
            return false;
        // With AR terms the step regressors have a column for every coefficient, AR ones included;
        // without them, only the structural columns exist. The count passed on must match what
        // `stepRegressors` returned.
        const int m = handler_.hasAR() ? coefficientCount_ : structuralCount_;
        if (!gmm.buildMomentMatrices(regressors, m, moments, g))
            return false;
        for (double &value : g)
            value *= -2.0;
        return computeResidualCovariance(covariance);
    }
    if (method == systemMethodFiml) {
        // The score of the concentrated likelihood and its information matrix.
        SystemFiml fiml(handler_, *this);
        if (!fiml.prepare() || !fiml.information(g, moments))
            return false;
        return computeResidualCovariance(covariance);
    }
    // The residuals must be current before the covariance, and the covariance before the
    // weighting. Passing iteration 1 below selects the covariance-based weights for methods that
    // have them, where 0 would give the identity.
    if (!analyzeDerivatives() || !computeResiduals(true) || !computeResidualCovariance(covariance))
        return false;
    // The weighting the method's next step would take at this covariance.
    if (!makeWeightingMatrix(1, &covariance))
        return false;
    const std::span<const double> regressors = stepRegressors(handler_.usesInstruments());
    if (regressors.empty())
        return false;
    const int m = handler_.hasAR() ? coefficientCount_ : structuralCount_;
    if (!buildMomentMatrices(regressors, m, moments, g))
        return false;
    // The moment pass returns X'We; the derivative of e'We with respect to the coefficients is -2
    // times that, as e falls when the fitted values rise.
    for (double &value : g)
        value *= -2.0;
    return true;
}

} // namespace zolvin
