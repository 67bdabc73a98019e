// count_models.cpp: the log likelihood, curvature and residuals of the count models.
#include "equation/count_models.h"
#include "equation/likelihood_strips_internal.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/special_functions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/elementary_functions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zolvin {
namespace {

// ln(2 pi) / 2, the normal density's constant.
constexpr double halfLogTwoPi = 0.9189385332046727;

// The negative binomial terms of a row at eta^2 = e2 (a = 1 / e2) beyond
// those in y and mu: lnGamma(y + a) - lnGamma(a) - lnGamma(y + 1).
double gammaTerms(double y, double a, double logFactorialY)
{
    // At y = 0 the first two terms are equal and ln 0! is 0, so the result is 0. At a = 1 it is ln
    // y! - 0 - ln y! = 0 for every y, which is why the caller can skip the call when eta^2 is
    // exactly 1.
    return logGamma(y + a) - logGamma(a) - logFactorialY;
}

} // namespace

// Work arrays are borrowed from the caller's keptArrays by swapping, so a later model can reuse
// their storage; the destructor swaps them back. Whatever the pointers refer to must therefore
// outlive the model. A null pointer leaves the model with its own array.
CountModel::CountModel(CountModelData data)
    : data_(std::move(data)), k_(static_cast<int>(data_.rows.coefficients.size())),
      n_(data_.rows.rowCount)
{
    // The maximum likelihood negative binomial has one coefficient more than it has regressors:
    // SHAPE, at index p_. With k_ = 4 it has regressors 0..2 and SHAPE at 3; for the other methods
    // p_ equals k_.
    p_ = data_.methodCode == methodCountNegativeBinomialMl ? k_ - 1 : k_;
    // The order of this list ties each array to its slot in keptArrays and must stay the same as
    // in the destructor.
    std::vector<double> *arrays[] = {&index_, &score_, &logFactorials_};
    for (std::size_t i = 0; i < 3; ++i)
        if (data_.keptArrays[i])
            arrays[i]->swap(*data_.keptArrays[i]);
    // A borrowed array may still hold another model's values. Clearing drops them but keeps the
    // capacity, and the array stays empty for methods that do not use ln y!.
    logFactorials_.clear();
    // NA marks rows that no likelihood evaluation has filled yet; curvature and residuals read
    // these two arrays and do not compute x'b themselves.
    index_.assign(static_cast<std::size_t>(n_), naValue);
    score_.assign(static_cast<std::size_t>(n_), naValue);
    // ln y! for the methods that use it; y >= 0 after the screening.
    const int method = data_.methodCode;
    if (method == methodCountPoissonMl || method == methodCountNegativeBinomialMl ||
        method == methodCountNegativeBinomialQml) {
        // The exponential and normal quasi-likelihoods never get here, so their code must not
        // index logFactorials_.
        logFactorials_.resize(static_cast<std::size_t>(n_));
        // Counts are mostly small whole numbers: ln y! of each is formed once.
        constexpr int tabled = 1024;
        std::vector<double> table(tabled, naValue);
        for (int row = 0; row < n_; ++row) {
            const double y = data_.rows.dependent[static_cast<std::size_t>(row)];
            double &target = logFactorials_[static_cast<std::size_t>(row)];
            // The range is tested before y serves as an index. For y = 3 the first row stores ln 6
            // = 1.7918 in table[3] and later rows with 3 copy it; 2.5 and 1024 go to the direct
            // computation, and so does NaN, which fails the comparisons.
            if (y >= 0.0 && y < tabled && y == std::floor(y)) {
                double &known = table[static_cast<std::size_t>(y)];
                if (isNA(known))
                    known = logGamma(y + 1.0);
                target = known;
            } else {
                target = y >= 0.0 ? logGamma(y + 1.0) : naValue;
            }
        }
    }
}

CountModel::~CountModel()
{
    // The second swap returns the filled buffers to their slots and takes back the vectors the
    // constructor left there.
    std::vector<double> *arrays[] = {&index_, &score_, &logFactorials_};
    for (std::size_t i = 0; i < 3; ++i)
        if (data_.keptArrays[i])
            data_.keptArrays[i]->swap(*arrays[i]);
}

int CountModel::residualTargetLength() const
{
    // The residual target is indexed by observation, not by row, so it must reach the last row's
    // observation: rows for observations 5..9 need length 10. This relies on the last row having
    // the highest observation.
    return n_ == 0 ? 0 : data_.rows.observation(n_ - 1) + 1;
}

double CountModel::indexOf(const std::vector<double> &b, int row) const
{
    // The sum stops at p_, so a SHAPE coefficient in b never enters x'b.
    double z = 0.0;
    for (int j = 0; j < p_; ++j)
        z += b[static_cast<std::size_t>(j)] *
             data_.rows.regressors[static_cast<std::size_t>(j)][static_cast<std::size_t>(row)];
    return z;
}

// As a side effect this fills index_ and score_, which poissonCurvature and residuals read
// afterwards. When it returns NA, the strips after the failing one have not been updated.
double CountModel::poissonLogLikelihood(const std::vector<double> &b)
{
    // The general loop's arithmetic for the Poisson likelihood strip by strip:
    // the indices x'b column by column (each row's terms in the coefficients'
    // order), mu = exp(x'b) by the library's strip function (within 0.52
    // ulp), l = y x'b - mu - ln y! and h = y - mu, the sum in long double in
    // the rows' order.
    constexpr int strip = 256;
    const double *y = data_.rows.dependent.data();
    const double *logFactorials = logFactorials_.data();
    double *index = index_.data();
    double *score = score_.data();
    std::vector<const double *> columns(static_cast<std::size_t>(p_));
    for (int j = 0; j < p_; ++j)
        columns[static_cast<std::size_t>(j)] =
            data_.rows.regressors[static_cast<std::size_t>(j)].data();
    double mu[strip];
    double l[strip];
    long double sum = 0.0L;
    for (int from = 0; from < n_; from += strip) {
        // The last strip may be shorter: 600 rows give strips of 256, 256 and 88.
        const int length = std::min(strip, n_ - from);
        double *z = index + from;
        // z points into index_, so the strip's indices are stored in place and need no copy
        // afterwards.
        indexStrip(columns.data(), b.data(), p_, from, length, z);
        (void)elementaryExpStrip(z, length, mu);
        // Only a false return costs a row by row search, which finds the first row whose term or
        // score is not finite. If the search finds none, the strip is summed as usual.
        if (!poissonTermStrip(z, mu, y + from, logFactorials + from, length, l, score + from)) {
            for (int i = 0; i < length; ++i)
                if (!std::isfinite(l[i]) || !std::isfinite(score[from + i])) {
                    // The row passed on counts from the start of the sample: i = 10 in the strip
                    // from 256 is row 266.
                    data_.rows.nonPositiveLikelihood(from + i);
                    return naValue;
                }
        }
        for (int i = 0; i < length; ++i)
            sum += l[i];
    }
    return static_cast<double>(sum);
}

double CountModel::logLikelihood()
{
    if (errorPending())
        return naValue;
    // The optimiser and the statistics may ask for the same point again. A match returns the
    // stored value and leaves index_ and score_ as the last evaluation filled them, so every new
    // evaluation has to go through record.
    if (last_.matches(data_.rows.coefficients))
        return last_.value();
    const double sum = methodLogLikelihood();
    last_.record(data_.rows.coefficients, sum);
    return sum;
}

// Evaluates without consulting the stored value. Besides the sum it leaves x'b in index_ and the
// row score h in score_ for curvature and residuals.
double CountModel::methodLogLikelihood()
{
    if (data_.methodCode == methodCountPoissonMl) {
        std::vector<double> b(static_cast<std::size_t>(k_));
        for (int j = 0; j < k_; ++j)
            b[static_cast<std::size_t>(j)] = coefficient(j);
        return poissonLogLikelihood(b);
    }
    std::vector<double> b(static_cast<std::size_t>(k_));
    for (int j = 0; j < k_; ++j)
        b[static_cast<std::size_t>(j)] = coefficient(j);
    const int method = data_.methodCode;
    const double v = data_.qmlParameter;
    // eta^2 of the negative binomial: estimated (34) or fixed (37).
    const double s =
        method == methodCountNegativeBinomialMl ? b[static_cast<std::size_t>(p_)] : 0.0;
    // SHAPE is the log of eta^2, so the optimiser can move it freely while eta^2 stays positive;
    // SHAPE = 0 means eta^2 = 1.
    const double eta2 = method == methodCountNegativeBinomialMl ? std::exp(s) : v;
    const double a = 1.0 / eta2;
    const double logGammaA = logGamma(a);
    // With v = 1, a is 1 and the gamma terms sum to zero, so the logGamma calls per row can be
    // left out.
    const bool gammaCancels = method == methodCountNegativeBinomialQml && v == 1.0;
    // v acts as the fixed variance of the normal density; at v = 1 the constant is -0.9189.
    const double normalConstant = -0.5 * std::log(v) - halfLogTwoPi;
    long double sum = 0.0L;
    for (int row = 0; row < n_; ++row) {
        const double y = data_.rows.dependent[static_cast<std::size_t>(row)];
        const double z = indexOf(b, row);
        const double mu = std::exp(z);
        double l = naValue;
        double h = naValue;
        switch (method) {
        case methodCountPoissonMl:
            l = y * z - mu - logFactorials_[static_cast<std::size_t>(row)];
            h = y - mu;
            break;
        case methodCountNegativeBinomialMl: {
            const double w = mu * eta2;
            // y (z + s) stands for y ln(mu eta^2) without taking a log of the product. With y = 2,
            // z = 0 and s = 0: mu = 1, a = 1, w = 1, the gamma terms cancel and l = -3 ln 2 =
            // -2.079, a probability of 1/8.
            l = logGamma(y + a) - logGammaA - logFactorials_[static_cast<std::size_t>(row)] +
                y * (z + s) - (y + a) * logOnePlus(w);
            h = (y - mu) / (1.0 + w);
            break;
        }
        case methodCountExponentialQml:
            // z is ln mu, so this is -ln mu - y / mu; y = 3 at mu = 1 gives l = -3 and h = 2.
            l = -z - y / mu;
            h = (y - mu) / mu;
            break;
        case methodCountNormalQuasi:
            l = normalConstant - 0.5 * (y - mu) * (y - mu) / v;
            // The factor 1 / v is left out here and also in curvature's weight mu (2 mu - y), so
            // gradient and second derivatives share one scale. A change to one must be made to the
            // other.
            h = (y - mu) * mu;
            break;
        case methodCountNegativeBinomialQml: {
            // At a very negative index mu underflows to 0 and ln w is minus infinity; without the
            // test on y below, 0 times that would be NaN and the row would fail.
            const double w = mu * v;
            // y ln W is 0 at y = 0 whatever W.
            l = (y > 0.0 ? y * std::log(w) : 0.0) - (y + a) * logOnePlus(w);
            if (!gammaCancels)
                l += gammaTerms(y, a, logFactorials_[static_cast<std::size_t>(row)]);
            h = (y - mu) / (1.0 + w);
            break;
        }
        default:
            setErrorCode(errInternal);
            return naValue;
        }
        // Stored before the finiteness test, so after a failure the arrays also hold the failing
        // row's values, while later rows keep their old ones.
        index_[static_cast<std::size_t>(row)] = z;
        score_[static_cast<std::size_t>(row)] = h;
        // An index above about 709 overflows exp to infinity and ends here. The evaluation stops
        // at the first such row and returns NA instead of a partial sum.
        if (!std::isfinite(l) || !std::isfinite(h)) {
            data_.rows.nonPositiveLikelihood(row);
            return naValue;
        }
        sum += l;
    }
    return static_cast<double>(sum);
}

namespace {

// The sums over a strip's rows, each in the rows' order and in long double
// as the general loop forms them: the gradient's h x_j, then the block's
// (w x_j) x_q (j <= q), in named accumulators the processor keeps in
// registers.
template <int K>
void addPoissonMoments(const double *const *x, const double *h, const double *w, int from,
                       int length, long double *gradient, long double *block)
{
    // Sums start from the caller's totals and are written back at the end, so successive strips
    // continue one running sum.
    long double g[K];
#pragma GCC unroll 4
    for (int j = 0; j < K; ++j)
        g[j] = gradient[j];
    for (int i = 0; i < length; ++i) {
#pragma GCC unroll 4
        // h and w start at the strip, whereas the columns in x start at the sample, hence the
        // offset on x alone.
        for (int j = 0; j < K; ++j)
            g[j] += h[i] * x[j][from + i];
    }
#pragma GCC unroll 4
    for (int j = 0; j < K; ++j)
        gradient[j] = g[j];
    // The block row by row of the lower triangle (q, j), as the general loop keeps it.
#pragma GCC unroll 4
    for (int q = 0; q < K; ++q) {
        long double c[K];
#pragma GCC unroll 4
        // Row q of the packed lower triangle starts at q (q + 1) / 2, so (2, 1) is element 4. Only
        // the first q + 1 entries of c are set and used.
        for (int j = 0; j <= q; ++j)
            c[j] = block[q * (q + 1) / 2 + j];
        const double *xq = x[q] + from;
        for (int i = 0; i < length; ++i) {
#pragma GCC unroll 4
            // The bracketing matches the general loop, which forms w x_j first and then multiplies
            // by x_q; another order could round differently.
            for (int j = 0; j <= q; ++j)
                c[j] += (w[i] * x[j][from + i]) * xq[i];
        }
#pragma GCC unroll 4
        for (int j = 0; j <= q; ++j)
            block[q * (q + 1) / 2 + j] = c[j];
    }
}

} // namespace

// Needs index_ and score_ from an evaluation at the current coefficients, between one and four
// coefficients, and a matrix the caller has already cleared.
bool CountModel::poissonCurvature(TriangularMatrix &moments)
{
    // The general loop's arithmetic for the Poisson likelihood with second
    // derivatives: score h x_j with h of the last evaluation, weight mu =
    // exp(x'b) as the likelihood forms it, strip by strip.
    constexpr int strip = 256;
    std::vector<long double> gradient(static_cast<std::size_t>(k_), 0.0L);
    std::vector<long double> block(static_cast<std::size_t>(k_) * (k_ + 1) / 2, 0.0L);
    std::vector<const double *> x(static_cast<std::size_t>(k_));
    for (int j = 0; j < k_; ++j)
        x[static_cast<std::size_t>(j)] = data_.rows.regressors[static_cast<std::size_t>(j)].data();
    double mu[strip];
    for (int from = 0; from < n_; from += strip) {
        const int length = std::min(strip, n_ - from);
        (void)elementaryExpStrip(index_.data() + from, length, mu);
        const double *h = score_.data() + from;
        switch (k_) {
        case 1:
            addPoissonMoments<1>(x.data(), h, mu, from, length, gradient.data(), block.data());
            break;
        case 2:
            addPoissonMoments<2>(x.data(), h, mu, from, length, gradient.data(), block.data());
            break;
        case 3:
            addPoissonMoments<3>(x.data(), h, mu, from, length, gradient.data(), block.data());
            break;
        default:
            // curvature admits at most four coefficients, so the default means exactly four.
            // Raising that limit needs a new case here, or the further coefficients would be left
            // out of the sums.
            addPoissonMoments<4>(x.data(), h, mu, from, length, gradient.data(), block.data());
            break;
        }
    }
    *moments.elementAddress(0, 0) = n_;
    for (int j = 0; j < k_; ++j) {
        *moments.elementAddress(0, j + 1) =
            static_cast<double>(gradient[static_cast<std::size_t>(j)]);
        // The block is packed as a lower triangle (q, j) but written to the matrix as (j + 1, q +
        // 1) with j <= q; row 0 holds the row count and the gradient.
        for (int q = j; q < k_; ++q)
            *moments.elementAddress(j + 1, q + 1) =
                static_cast<double>(block[static_cast<std::size_t>(q) * (q + 1) / 2 + j]);
    }
    return true;
}

// Call after a successful logLikelihood at the same coefficients: x'b and h come from that
// evaluation, while SHAPE is read from the current coefficients. With secondDerivatives the block
// is the negative Hessian, otherwise the sum of outer products of the row scores.
bool CountModel::curvature(TriangularMatrix &moments, bool secondDerivatives, Matrix *scores)
{
    if (errorPending())
        return false;
    // The strip version covers only small Poisson models with second derivatives and no request
    // for row scores; other combinations take the general loop below.
    if (data_.methodCode == methodCountPoissonMl && secondDerivatives && !scores && k_ >= 1 &&
        k_ <= 4) {
        moments.fill(0.0);
        return poissonCurvature(moments);
    }
    moments.fill(0.0);
    // Column 0 of the score matrix is set to ones; the coefficients' scores follow from column 1.
    // The first argument of elementAddress is the column here.
    if (scores)
        for (int row = 0; row < std::min(n_, scores->rowCount()); ++row)
            *scores->elementAddress(0, row) = 1.0;
    const int method = data_.methodCode;
    const bool negativeBinomial = method == methodCountNegativeBinomialMl;
    const double v = data_.qmlParameter;
    const double s = negativeBinomial ? coefficient(p_) : 0.0;
    const double eta2 = negativeBinomial ? std::exp(s) : v;
    const double a = 1.0 / eta2;
    const double digammaA = negativeBinomial ? digamma(a) : 0.0;
    const double trigammaA = negativeBinomial ? trigamma(a) : 0.0;
    std::vector<long double> gradient(static_cast<std::size_t>(k_), 0.0L);
    // The block over 1..k, row-major lower triangle.
    std::vector<long double> block(static_cast<std::size_t>(k_) * (k_ + 1) / 2, 0.0L);
    // Valid for col <= row only, which is why the loops below pass the larger index first.
    const auto at = [](int row, int col) {
        return static_cast<std::size_t>(row) * (row + 1) / 2 + static_cast<std::size_t>(col);
    };
    std::vector<double> score(static_cast<std::size_t>(k_));
    std::vector<double> x(static_cast<std::size_t>(k_), 0.0);
    for (int row = 0; row < n_; ++row) {
        const double y = data_.rows.dependent[static_cast<std::size_t>(row)];
        const double z = index_[static_cast<std::size_t>(row)];
        const double h = score_[static_cast<std::size_t>(row)];
        const double mu = std::exp(z);
        for (int j = 0; j < p_; ++j)
            x[static_cast<std::size_t>(j)] =
                data_.rows.regressors[static_cast<std::size_t>(j)][static_cast<std::size_t>(row)];
        for (int j = 0; j < p_; ++j)
            score[static_cast<std::size_t>(j)] = h * x[static_cast<std::size_t>(j)];
        // The weights of the regression block, of its cross terms with
        // SHAPE, and of SHAPE with itself (negative second derivatives).
        double w = 0.0;
        double ws = 0.0;
        double wss = 0.0;
        if (negativeBinomial) {
            const double wmu = mu * eta2;
            const double onePlus = 1.0 + wmu;
            // SHAPE acts through a = exp(-s) as well as through w, so its score is h - a d. For y
            // = 2, mu = 1, eta^2 = 1: d = 1.5 - ln 2 = 0.807, h = 0.5, and the score is -0.307.
            const double d = digamma(y + a) - digammaA - logOnePlus(wmu);
            score[static_cast<std::size_t>(p_)] = h - a * d;
            if (secondDerivatives) {
                const double t = trigamma(y + a) - trigammaA;
                // Minus the derivative of h with respect to x'b. For y = 2, mu = 1, eta^2 = 1 it
                // is 1 * 3 / 4 = 0.75.
                w = mu * (1.0 + eta2 * y) / (onePlus * onePlus);
                ws = wmu * (y - mu) / (onePlus * onePlus);
                // Minus the derivative of h - a d with respect to SHAPE, where ws is the part from
                // h. In the same example t = -1.25 and wss = 0.25 - 0.807 + 1.25 - 0.5 = 0.193.
                wss = ws - a * d - a * a * t - a * wmu / onePlus;
            }
        } else if (secondDerivatives) {
            switch (method) {
            case methodCountPoissonMl:
                w = mu;
                break;
            case methodCountExponentialQml:
                w = y / mu;
                break;
            case methodCountNormalQuasi:
                // Negative when y exceeds 2 mu: y = 5 at mu = 2 gives -2. The block need not be
                // positive definite away from the optimum.
                w = mu * (2.0 * mu - y);
                break;
            case methodCountNegativeBinomialQml:
                w = mu * (1.0 + y * v) / ((1.0 + mu * v) * (1.0 + mu * v));
                break;
            default:
                setErrorCode(errInternal);
                return false;
            }
        }
        for (int j = 0; j < k_; ++j)
            gradient[static_cast<std::size_t>(j)] += score[static_cast<std::size_t>(j)];
        // Rows and columns beyond the matrix the caller supplied are dropped, while the gradient
        // still counts every row.
        if (scores && row < scores->rowCount())
            for (int j = 0; j < k_ && j + 1 < scores->columnCount(); ++j)
                *scores->elementAddress(j + 1, row) = score[static_cast<std::size_t>(j)];
        if (!secondDerivatives) {
            for (int j = 0; j < k_; ++j)
                for (int q = j; q < k_; ++q)
                    block[at(q, j)] +=
                        score[static_cast<std::size_t>(j)] * score[static_cast<std::size_t>(q)];
            // The outer product already covers all k_ coefficients, SHAPE included, so the
            // weighted sums below must not be added to it.
            continue;
        }
        for (int j = 0; j < p_; ++j) {
            const double wx = w * x[static_cast<std::size_t>(j)];
            for (int q = j; q < p_; ++q)
                block[at(q, j)] += wx * x[static_cast<std::size_t>(q)];
        }
        // SHAPE is the last coefficient, so its cross terms fill the last row of the triangle:
        // with p_ = 2 these are elements 3 and 4, and its own term is element 5.
        if (negativeBinomial) {
            for (int j = 0; j < p_; ++j)
                block[at(p_, j)] += ws * x[static_cast<std::size_t>(j)];
            block[at(p_, p_)] += wss;
        }
    }
    *moments.elementAddress(0, 0) = n_;
    for (int j = 0; j < k_; ++j) {
        *moments.elementAddress(0, j + 1) =
            static_cast<double>(gradient[static_cast<std::size_t>(j)]);
        for (int q = j; q < k_; ++q)
            *moments.elementAddress(j + 1, q + 1) = static_cast<double>(block[at(q, j)]);
    }
    return true;
}

double CountModel::residuals(std::span<double> target, ResidualKind kind)
{
    // Makes sure index_ belongs to the current coefficients before mu is rebuilt from it; if the
    // likelihood cannot be evaluated, target is left untouched.
    if (isNA(logLikelihood()) || errorPending())
        return naValue;
    const int method = data_.methodCode;
    const double v = data_.qmlParameter;
    const double eta2 = method == methodCountNegativeBinomialMl ? std::exp(coefficient(p_)) : v;
    long double squares = 0.0L;
    bool missing = false;
    for (int row = 0; row < n_; ++row) {
        const double y = data_.rows.dependent[static_cast<std::size_t>(row)];
        const double mu = std::exp(index_[static_cast<std::size_t>(row)]);
        const double e = y - mu;
        double value = e;
        // Divides by the square root of the variance the method implies. Negative binomial with mu
        // = 2 and eta^2 = 0.5 has variance 2 * (1 + 1) = 4, so y = 5 gives 3 / 2 = 1.5.
        if (kind == ResidualKind::standardized) {
            double variance = mu;
            if (method == methodCountNegativeBinomialMl)
                variance = mu * (1.0 + eta2 * mu);
            else if (method == methodCountExponentialQml)
                variance = mu * mu;
            else if (method == methodCountNormalQuasi)
                variance = v;
            else if (method == methodCountNegativeBinomialQml)
                variance = mu * (1.0 + v * mu);
            // mu can underflow to 0, and the variance with it; the row then becomes NA and makes
            // the returned sum NA as well.
            value = variance > 0.0 ? e / std::sqrt(variance) : naValue;
        } else if (kind == ResidualKind::generalized) {
            // These are the row scores h of the likelihood, so the formulas must follow
            // methodLogLikelihood. Poisson needs no branch because its h is y - mu itself.
            if (method == methodCountNegativeBinomialMl)
                value = e / (1.0 + eta2 * mu);
            else if (method == methodCountExponentialQml)
                value = e / mu;
            else if (method == methodCountNormalQuasi)
                value = e * mu;
            else if (method == methodCountNegativeBinomialQml)
                value = e / (1.0 + v * mu);
        }
        const auto t = static_cast<std::size_t>(data_.rows.observation(row));
        // A row beyond the target is not written but still enters the sum, so an empty target
        // yields just the sum of squares. Observations without a row are not touched.
        if (t < target.size())
            target[t] = value;
        missing = missing || isNA(value);
        squares += static_cast<long double>(value) * value;
    }
    return missing ? naValue : static_cast<double>(squares);
}

// Slope of (y - mu)^2 - mu on mu^2 through the origin, weighting nothing further. It computes x'b
// afresh and leaves index_, score_ and the stored likelihood alone.
double CountModel::shapeMomentEstimate() const
{
    std::vector<double> b(static_cast<std::size_t>(k_));
    for (int j = 0; j < k_; ++j)
        b[static_cast<std::size_t>(j)] = coefficient(j);
    long double numerator = 0.0L;
    long double denominator = 0.0L;
    for (int row = 0; row < n_; ++row) {
        const double y = data_.rows.dependent[static_cast<std::size_t>(row)];
        const double mu = std::exp(indexOf(b, row));
        const double mu2 = mu * mu;
        // One row with y = 5 and mu = 2 adds 4 * (9 - 2) = 28 here and 16 below, an estimate of
        // 1.75. Data less spread than Poisson give a negative result, which countStartingValues
        // replaces by 1.
        numerator += mu2 * ((y - mu) * (y - mu) - mu);
        denominator += mu2 * mu2;
    }
    // The denominator is zero when there are no rows or every mu^4 underflows; the caller treats
    // the NA like a negative estimate.
    return denominator == 0.0L ? naValue : static_cast<double>(numerator / denominator);
}

// Every row gets the same mean m, so no optimiser run is needed; countStatistics passes the mean
// of the dependent variable. The stored rows' indices and scores are not changed.
double CountModel::constantOnlyLogLikelihood(double m) const
{
    const int method = data_.methodCode;
    const double v = data_.qmlParameter;
    const double n = n_;
    long double sum = 0.0L;
    for (int row = 0; row < n_; ++row) {
        const double y = data_.rows.dependent[static_cast<std::size_t>(row)];
        switch (method) {
        case methodCountPoissonMl:
        case methodCountNegativeBinomialMl:
            // The maximum likelihood negative binomial is compared with a plain Poisson, so its
            // restricted model has no SHAPE. The -m of each row is added once after the loop as -n
            // m.
            sum += y * std::log(m) - logGamma(y + 1.0);
            break;
        case methodCountExponentialQml:
            sum += y / m;
            break;
        case methodCountNormalQuasi:
            sum += (y - m) * (y - m);
            break;
        default:
            sum += (y > 0.0 ? y * std::log(v * m) : 0.0) - (y + 1.0 / v) * logOnePlus(v * m);
            // Same shortcut as in the likelihood: at v = 1 the gamma terms sum to zero.
            if (v != 1.0)
                sum += logGamma(1.0 / v + y) - logGamma(1.0 / v) - logGamma(1.0 + y);
            break;
        }
    }
    const double total = static_cast<double>(sum);
    switch (method) {
    case methodCountPoissonMl:
    case methodCountNegativeBinomialMl:
        // For y = 1 and 3 with m = 2: total = 4 ln 2 - ln 6 = 0.981, and the result is -4 + 0.981
        // = -3.019.
        return -n * m + total;
    case methodCountExponentialQml:
        return -n * std::log(m) - total;
    case methodCountNormalQuasi:
        // The same data with v = 1 give squares of 2 and a result of -1.838 - 1 = -2.838.
        return n * (-halfLogTwoPi - 0.5 * std::log(v)) - total / (2.0 * v);
    default:
        // The negative binomial terms were added in full row by row, so nothing remains to be
        // added.
        return total;
    }
}

} // namespace zolvin
