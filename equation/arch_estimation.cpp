// arch_estimation.cpp: the engine's ARCH estimation: the model bound to the equation's data and
// coefficients, the starting values, the optimiser on numeric per-observation scores, the
// statistics, the Bollerslev-Wooldridge covariance and the conditional-variance services. The
// mean equation is a list or an explicit equation, either with ARMA terms (the MA innovations).
#include "equation/arch_chains_internal.h"
#include "equation/arch_variance.h"
#include "equation/arma_struct.h"
#include "equation/derivative_matrix.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_options.h"
#include "equation/estimation_results.h"
#include "equation/member_values_internal.h"
#include "equation/regression_statistics.h"
#include "numeric/linalg/linalg.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/optim/iteration_limits.h"
#include "numeric/optim/maximizer.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zolvin {

struct EquationEngine::ArchRun {
    ArchRun(const ArchShape &shape, int n) : model(shape, n) {}

    ArchVarianceModel model;
    std::unique_ptr<coef_list> coefficients;
    std::vector<double *> addresses;           // k coefficient values
    std::vector<double> work;                  // k working values
    std::vector<std::vector<double>> copies;   // columns that could not be borrowed
    std::unique_ptr<series_list> varianceList; // the variance regressors' series
    int first = 0;                             // first included observation
    bool fast = false;                         // one-sided differences
    bool inOptimiser = false;
    Maximizer *maximizer = nullptr;
    // The per-observation scores: column j for coefficient j, n rows each.
    std::vector<std::vector<double>> scores;
    std::vector<double> steps;
    std::vector<double> base, plus, minus, plusHalf, minusHalf;
    // An explicit mean equation: its f coefficients, their derivative matrix
    // over the sample and the left side's values.
    std::unique_ptr<coef_list> meanCoefficients;
    std::unique_ptr<DerivativeMatrix> meanMatrix;
    std::vector<double> dependentValues;
    // ARMA terms in a list's mean equation: the members by observation (the
    // dependent variable first), the samples, u filtered in place by
    // observation, and the innovations' work array.
    ARMAstruct *terms = nullptr;
    std::vector<MemberValues> members;
    const sample *estimation = nullptr;
    const sample *lagged = nullptr;
    // ARMA terms in an explicit equation's bracket: the equation, the sample
    // widened by the AR lags and the structural residuals by observation.
    RPNequation *compiled = nullptr;
    std::unique_ptr<sample> widened;
    std::unique_ptr<series> structural;
    int laggedFirst = 0;
    std::vector<double> filtered;
    std::vector<double> innovations;
    // The batched scores of a GARCH(1,1) model: the likelihoods of a group,
    // the mean residuals of its chains that move a mean coefficient, one set
    // of coefficients, and the likelihood of the pass's first chain.
    std::vector<GarchChain> chains;
    std::vector<std::vector<double>> chainResiduals;
    std::vector<double> trial;
    double firstTotal = 0.0;
    // The last few good likelihoods the optimiser asked for and their
    // coefficients: the scores at one of those points need not evaluate it
    // again.
    static constexpr std::size_t rememberedCount = 4;
    std::vector<double> rememberedPoints[rememberedCount];
    double rememberedValues[rememberedCount] = {};
    std::size_t nextRemembered = 0;

    void remember(double value)
    {
        rememberedPoints[nextRemembered] = work;
        rememberedValues[nextRemembered] = value;
        nextRemembered = (nextRemembered + 1) % rememberedCount;
    }
    // The remembered likelihood at the working values, or null.
    const double *remembered() const
    {
        for (std::size_t i = 0; i < rememberedCount; ++i)
            if (rememberedPoints[i].size() == work.size() &&
                std::equal(
                    work.begin(), work.end(), rememberedPoints[i].begin(), [](double a, double b) {
                        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
                    }))
                return &rememberedValues[i];
        return nullptr;
    }

    int k() const { return static_cast<int>(addresses.size()); }
    int n() const { return model.observationCount(); }
    void load()
    {
        for (std::size_t i = 0; i < addresses.size(); ++i)
            work[i] = *addresses[i];
    }
    void store()
    {
        for (std::size_t i = 0; i < addresses.size(); ++i)
            *addresses[i] = work[i];
    }
    // The mean coefficients of values into the equation's elements, which
    // the explicit equation and the ARMA terms read.
    void storeMean(std::span<const double> values)
    {
        const int f = model.shape().meanCount;
        for (int i = 0; i < f; ++i)
            *addresses[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
    }
    // The log likelihood at the working values.
    double evaluate(bool recompute, bool normalise, double *perObservation, bool *bad)
    {
        return model.logLikelihood(work, recompute, normalise, perObservation, bad);
    }
};

namespace {

// The residuals of an explicit mean equation at the coefficients.
bool explicitMeanResiduals(EquationEngine::ArchRun &run, std::span<const double> c, double *base)
{
    run.storeMean(c);
    (void)run.meanMatrix->computeResidualsAndSSR({});
    if (errorPending())
        return false;
    const std::span<const double> e = run.meanMatrix->column(0);
    std::copy(e.begin(), e.end(), base);
    return true;
}

// The residuals u (by observation, in run.filtered) through the AR filter,
// then the MA innovations (backcast as the terms decide) into base.
bool filterArmaResiduals(EquationEngine::ArchRun &run, double *base);

// The innovations of a list's mean equation with ARMA terms at the
// coefficients: u = y - x'b over the sample widened by the lags, through the
// AR filter, then the MA innovations (backcast as the terms decide).
bool armaMeanResiduals(EquationEngine::ArchRun &run, std::span<const double> c, double *base)
{
    run.storeMean(c);
    ARMAstruct &terms = *run.terms;
    terms.expandCoefficients();
    const int regressions = static_cast<int>(run.members.size()) - 1;
    // The ARCH-in-mean coefficient leads; its term joins after the filters.
    const std::size_t offset = run.model.shape().inMean != 0 ? 1 : 0;
    double *u = run.filtered.data();
    const int rows = static_cast<int>(run.filtered.size());
    for (int obs = run.laggedFirst; obs < rows; ++obs) {
        double value = naValue;
        if (run.lagged->isIncluded(obs)) {
            value = run.members[0].at(obs);
            for (int j = 0; j < regressions; ++j)
                value -= c[static_cast<std::size_t>(j) + offset] *
                         run.members[static_cast<std::size_t>(j) + 1].at(obs);
        }
        u[obs] = isNA(value) ? naValue : value;
    }
    return filterArmaResiduals(run, base);
}

// The innovations of an explicit equation with an ARMA bracket: its
// structural residuals y - f(x, b) over the sample widened by the AR lags,
// then the filters as above.
bool explicitArmaResiduals(EquationEngine::ArchRun &run, std::span<const double> c, double *base)
{
    run.storeMean(c);
    run.terms->expandCoefficients();
    if (!run.compiled->computeResiduals(*run.structural, *run.widened))
        return false;
    const double *values = run.structural->storage();
    const auto length = static_cast<int>(run.structural->length());
    const int rows = static_cast<int>(run.filtered.size());
    for (int obs = run.laggedFirst; obs < rows; ++obs)
        run.filtered[static_cast<std::size_t>(obs)] =
            obs < length && run.widened->isIncluded(obs) ? values[obs] : naValue;
    return filterArmaResiduals(run, base);
}

bool filterArmaResiduals(EquationEngine::ArchRun &run, double *base)
{
    ARMAstruct &terms = *run.terms;
    if (terms.expandedArCount() > 0 && !terms.applyArFilter(run.filtered, *run.estimation))
        return false;
    const int n = run.n();
    if (terms.expandedMaCount() > 0) {
        if (!terms.computeInnovations(run.filtered, *run.estimation, nullptr, 0, &run.innovations))
            return false;
        const auto q = static_cast<std::size_t>(terms.maxMaLag());
        std::copy_n(run.innovations.begin() + static_cast<std::ptrdiff_t>(q), n, base);
    } else {
        std::copy_n(run.filtered.begin() + run.first, n, base);
    }
    return true;
}

// The preliminary least squares of an explicit mean equation that is
// nonlinear in its coefficients: minus the sum of squared residuals and the
// cross products of the residuals and the derivatives.
class MeanSquaresHandler final : public BaseHandler {
public:
    explicit MeanSquaresHandler(DerivativeMatrix &matrix) : matrix_(matrix) {}
    void addMessage(const vstring &text, int) override { messages.push_back(text); }

    std::vector<vstring> messages; // the optimiser's closing notes, in order

    static double objective(BaseHandler *base, double *out)
    {
        auto *self = static_cast<MeanSquaresHandler *>(base);
        const double ssr = self->matrix_.computeResidualsAndSSR({});
        *out = isNA(ssr) ? -std::numeric_limits<double>::max() : -ssr;
        return ssr;
    }
    static void gradient(BaseHandler *base, TriangularMatrix *moments)
    {
        auto *self = static_cast<MeanSquaresHandler *>(base);
        DerivativeMatrix &m = self->matrix_;
        (void)m.evaluate(self->maximizer);
        if (errorPending())
            return;
        const int order = m.coefficientCount() + 1;
        const int rows = m.rowCount();
        bool finite = true;
        for (int i = 0; i < order; ++i) {
            const std::span<const double> a = m.column(i);
            for (int j = i; j < order; ++j) {
                const std::span<const double> b = m.column(j);
                long double sum = 0.0L;
                for (int t = 0; t < rows; ++t)
                    sum += static_cast<long double>(a[static_cast<std::size_t>(t)]) *
                           b[static_cast<std::size_t>(t)];
                const double value = static_cast<double>(sum);
                finite = finite && !isNA(value) && std::isfinite(value);
                *moments->elementAddress(i, j) = value;
            }
        }
        if (!finite && self->maximizer)
            self->maximizer->setDerivativesFailed();
    }

private:
    DerivativeMatrix &matrix_;
};

// The convergence criterion is five sixths of the program's for the run;
// the exact value in force before the run is put back whichever way it ends.
class ConvergenceScope {
public:
    ConvergenceScope() : saved_(currentIterationLimits())
    {
        setCurrentIterationLimits(saved_.maxIterations, saved_.convergence * 0.8333333333333334);
    }
    ~ConvergenceScope() { setCurrentIterationLimits(saved_.maxIterations, saved_.convergence); }
    ConvergenceScope(const ConvergenceScope &) = delete;
    ConvergenceScope &operator=(const ConvergenceScope &) = delete;

private:
    IterationLimits saved_;
};

// Least squares of y on the columns over n rows by Cholesky of the moment
// matrix; error 15 when a pivot falls below choleskyTolerance of its diagonal.
bool solveLeastSquares(std::span<const double> y, const std::vector<std::span<const double>> &x,
                       int n, std::vector<double> &b)
{
    const std::size_t k = x.size();
    std::vector<long double> a(k * k, 0.0L), r(k, 0.0L);
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            long double sum = 0.0L;
            for (int t = 0; t < n; ++t)
                sum += static_cast<long double>(x[i][static_cast<std::size_t>(t)]) *
                       x[j][static_cast<std::size_t>(t)];
            a[i * k + j] = sum;
        }
        long double sum = 0.0L;
        for (int t = 0; t < n; ++t)
            sum += static_cast<long double>(x[i][static_cast<std::size_t>(t)]) *
                   y[static_cast<std::size_t>(t)];
        r[i] = sum;
    }
    for (std::size_t j = 0; j < k; ++j) {
        const long double diagonal = a[j * k + j];
        long double d = diagonal;
        for (std::size_t m = 0; m < j; ++m)
            d -= a[j * k + m] * a[j * k + m];
        if (!(d > static_cast<long double>(choleskyTolerance) * diagonal) || diagonal <= 0.0L) {
            setErrorCode(errNearSingular);
            return false;
        }
        d = std::sqrt(d);
        a[j * k + j] = d;
        for (std::size_t i = j + 1; i < k; ++i) {
            long double s = a[i * k + j];
            for (std::size_t m = 0; m < j; ++m)
                s -= a[i * k + m] * a[j * k + m];
            a[i * k + j] = s / d;
        }
    }
    std::vector<long double> z(k);
    for (std::size_t i = 0; i < k; ++i) {
        long double s = r[i];
        for (std::size_t m = 0; m < i; ++m)
            s -= a[i * k + m] * z[m];
        z[i] = s / a[i * k + i];
    }
    b.assign(k, 0.0);
    for (std::size_t i = k; i-- > 0;) {
        long double s = z[i];
        for (std::size_t m = i + 1; m < k; ++m)
            s -= a[m * k + i] * static_cast<long double>(b[m]);
        b[i] = static_cast<double>(s / a[i * k + i]);
    }
    return true;
}

// The optimiser's client over one ARCH run.
class ArchHandler final : public BaseHandler {
public:
    ArchHandler(EquationEngine &engine, EquationEngine::ArchRun &run,
                const std::function<void(ArchHandler &, TriangularMatrix &)> &gradient)
        : engine_(engine), run_(run), gradient_(gradient)
    {
    }
    void addMessage(const vstring &text, int) override { engine_.addMessage(text); }

    static double objective(BaseHandler *base, double *out)
    {
        auto *self = static_cast<ArchHandler *>(base);
        self->run_.load();
        bool bad = false;
        const double value = self->run_.evaluate(true, true, nullptr, &bad);
        if (!bad && !errorPending())
            self->run_.remember(value);
        self->run_.store(); // the component normalisation may have exchanged values
        *out = value;
        return value;
    }
    static void gradient(BaseHandler *base, TriangularMatrix *moments)
    {
        auto *self = static_cast<ArchHandler *>(base);
        self->gradient_(*self, *moments);
    }

private:
    EquationEngine &engine_;
    EquationEngine::ArchRun &run_;
    const std::function<void(ArchHandler &, TriangularMatrix &)> &gradient_;
};

// The initial steps of the numeric scores.
void derivativeSteps(EquationEngine::ArchRun &run)
{
    const ArchShape &shape = run.model.shape();
    const int k = run.k();
    const int f = shape.meanCount;
    const double sigma2 = run.model.presampleVariance;
    const Maximizer *m = run.inOptimiser ? run.maximizer : nullptr;
    bool previous = false;
    if (m) {
        const int iteration = m->iteration();
        const double change = m->change();
        previous =
            (iteration > 2 && change < 0.5) || (iteration > 1 && change < 0.05) || iteration > 5;
        previous = previous && m->direction().rowCount() >= k;
    }
    int transitoryFirst = -1;
    int transitoryLast = -1;
    if (shape.isComponent()) {
        transitoryFirst = f + 3 + shape.permanentCount;
        transitoryLast = transitoryFirst + (shape.model == 18 ? 2 : 1);
    }
    const int garchLast = f + shape.archOrder + shape.garchOrder + (shape.model == 16 ? 1 : 0);
    run.steps.assign(static_cast<std::size_t>(k), 0.0);
    for (int i = 0; i < k; ++i) {
        const double d = previous ? std::fabs(m->direction().storage()[i]) : 0.0;
        double t = 0.0001 * std::fabs(run.work[static_cast<std::size_t>(i)]);
        if (i == f && shape.model != 1) {
            t = std::max(10.0 * t, 1e-6 * sigma2);
            if (previous)
                t = std::max(t, 0.01 * d);
            t = std::min(t, 0.001 * sigma2);
        } else {
            t = std::max(t, 1e-10);
            if (previous)
                t = std::max(0.01 * t, 0.2 * d);
            const bool varianceLag = i >= f + 1 && i <= garchLast;
            const bool transitory = i >= transitoryFirst && i <= transitoryLast;
            if (varianceLag || transitory) {
                t = std::min(std::max(t, 0.00001), 0.01);
                if (shape.isComponent())
                    t = std::max(t, 0.001);
            }
        }
        run.steps[static_cast<std::size_t>(i)] = t;
    }
}

// Where the contributions of a batch's chains go: chain c of the pass is the
// likelihood at the working values (coefficient -1) or the one with
// coefficient `coefficient` moved up (plus) or down by its step (or half of
// it in the second pass); a coefficient's downward chain follows its upward
// one in the same group.
struct ChainRole {
    int coefficient = -1;
    bool plus = true;
};

struct ChainPass {
    EquationEngine::ArchRun *run = nullptr;
    const ChainRole *roles = nullptr; // of the group being run
    bool second = false;
};

// The contributions of a strip into the scores, in the arithmetic of the
// one-at-a-time differences.
void chainStrip(void *context, int count, int from, int length, const double *contributions)
{
    const ChainPass &pass = *static_cast<const ChainPass *>(context);
    EquationEngine::ArchRun &run = *pass.run;
    for (int c = 0; c < count; ++c) {
        const ChainRole &role = pass.roles[c];
        const double *own = contributions + static_cast<std::ptrdiff_t>(c) * garchStripLength;
        if (role.coefficient < 0) {
            std::copy_n(own, length, run.base.data() + from);
            continue;
        }
        const auto at = static_cast<std::size_t>(role.coefficient);
        const double h = run.steps[at];
        double *column = run.scores[at].data() + from;
        if (pass.second) {
            archExtrapolatedDifferences(own, own + garchStripLength, h, length, column);
            ++c;
            continue;
        }
        const double *upper = own;
        const double *lower = run.fast ? run.base.data() + from : own + garchStripLength;
        archStepDifferences(upper, lower, run.fast ? h : 2.0 * h, length, column);
        if (!run.inOptimiser)
            for (int t = 0; t < length; ++t)
                if (upper[t] <= archBadObservation || lower[t] <= archBadObservation)
                    column[t] = naValue;
        if (!run.fast)
            ++c;
    }
}

// One pass of the batched scores: the chains of the roles, in groups of at
// most eight that keep a coefficient's two chains together; a chain that
// moves a mean coefficient reads residuals of its own, formed for its group.
// False when a likelihood of the pass is bad.
bool runChainPass(EquationEngine::ArchRun &run, const std::vector<ChainRole> &roles, bool second)
{
    ArchVarianceModel &model = run.model;
    const int f = model.shape().meanCount;
    const auto total = static_cast<int>(roles.size());
    const int groups = (total + 7) / 8;
    const int target = (total + groups - 1) / groups;
    ChainPass pass;
    pass.run = &run;
    pass.second = second;
    for (int first = 0; first < total;) {
        int end = first;
        while (end < total) {
            const ChainRole &role = roles[static_cast<std::size_t>(end)];
            const int unit = role.coefficient >= 0 && !(run.fast && !second) ? 2 : 1;
            if (end > first && end + unit - first > target)
                break;
            end += unit;
        }
        run.chains.assign(static_cast<std::size_t>(end - first), GarchChain{});
        std::size_t ownResiduals = 0;
        for (int c = first; c < end; ++c) {
            const ChainRole &role = roles[static_cast<std::size_t>(c)];
            run.trial = run.work;
            const double *residuals = model.residuals().data();
            if (role.coefficient >= 0) {
                const auto at = static_cast<std::size_t>(role.coefficient);
                const double value = run.work[at];
                const double h = run.steps[at];
                if (second)
                    run.trial[at] = role.plus ? value + h / 2.0 : value - h / 2.0;
                else
                    run.trial[at] = role.plus ? value + h : value - h;
                if (role.coefficient < f) {
                    if (run.chainResiduals.size() <= ownResiduals)
                        run.chainResiduals.resize(ownResiduals + 1);
                    std::vector<double> &own = run.chainResiduals[ownResiduals++];
                    own.resize(static_cast<std::size_t>(run.n()));
                    model.meanResidualsAt(run.trial, own.data());
                    residuals = own.data();
                }
            }
            GarchChain &chain = run.chains[static_cast<std::size_t>(c - first)];
            chain.omega = run.trial[static_cast<std::size_t>(f)];
            chain.alpha = run.trial[static_cast<std::size_t>(f + 1)];
            chain.beta = run.trial[static_cast<std::size_t>(f + 2)];
            chain.residuals = residuals;
        }
        pass.roles = roles.data() + first;
        if (!model.garchChains(run.chains, &chainStrip, &pass))
            return false;
        if (first == 0)
            run.firstTotal = run.chains.front().total;
        first = end;
    }
    return true;
}

// numericScores for a GARCH(1,1) model: the likelihoods of each pass side by
// side, the same values bit for bit. False, having changed nothing that
// numericScores does not set again, when a likelihood of a pass is bad:
// numericScores then halves the steps as it goes. The model's variances are
// left as they were.
bool chainedScores(EquationEngine::ArchRun &run, double &logL)
{
    ArchVarianceModel &model = run.model;
    if (!model.chainsApply() || errorPending() || pumpAndCheckBreak() != 0)
        return false;
    const int k = run.k();
    const auto size = static_cast<std::size_t>(run.n());
    run.scores.resize(static_cast<std::size_t>(k));
    for (auto &column : run.scores)
        column.resize(size);
    run.base.resize(size);
    model.takeMeanResiduals(run.work);
    derivativeSteps(run);
    // Accurate derivatives do not read the contributions at the working
    // values: a likelihood the optimiser had there serves.
    const double *known = run.fast ? nullptr : run.remembered();
    std::vector<ChainRole> roles;
    if (!known)
        roles.push_back(ChainRole{});
    for (int i = k - 1; i >= 0; --i) {
        roles.push_back(ChainRole{i, true});
        if (!run.fast)
            roles.push_back(ChainRole{i, false});
    }
    if (!runChainPass(run, roles, false))
        return false;
    logL = known ? *known : run.firstTotal;
    if (run.fast)
        return true;
    if (pumpAndCheckBreak() != 0)
        return true;
    if (!known)
        roles.erase(roles.begin());
    return runChainPass(run, roles, true);
}

// The numeric per-observation scores at the working values into run.scores;
// answers the log likelihood there. Coefficients whose likelihood stays bad
// after halving the step to 1e-5 of its first size tell the optimiser.
double numericScores(EquationEngine::ArchRun &run)
{
    double chained = 0.0;
    if (chainedScores(run, chained)) {
        return chained;
    }
    const int k = run.k();
    const int n = run.n();
    const int f = run.model.shape().meanCount;
    const auto size = static_cast<std::size_t>(n);
    run.scores.resize(static_cast<std::size_t>(k));
    for (auto &column : run.scores)
        column.assign(size, 0.0);
    run.base.assign(size, 0.0);
    run.plus.assign(size, 0.0);
    run.minus.assign(size, 0.0);
    bool bad = false;
    const double logL = run.evaluate(true, false, run.base.data(), &bad);
    if (errorPending())
        return logL;
    derivativeSteps(run);
    std::vector<bool> marked(static_cast<std::size_t>(k), false);
    for (int i = k - 1; i >= 0; --i) {
        if (pumpAndCheckBreak() != 0)
            return logL;
        const auto at = static_cast<std::size_t>(i);
        const bool recompute = i < f;
        const double value = run.work[at];
        const double initial = run.steps[at];
        double h = initial;
        bool failed = false;
        do {
            if (!dropRecoverableError())
                return logL;
            bool bad1 = false;
            bool bad0 = false;
            run.work[at] = value + h;
            (void)run.evaluate(recompute, false, run.plus.data(), &bad1);
            if (!run.fast) {
                run.work[at] = value - h;
                (void)run.evaluate(recompute, false, run.minus.data(), &bad0);
            }
            run.work[at] = value;
            failed = bad1 || bad0 || errorPending();
            if (failed)
                h /= 2.0;
        } while (failed && h > 0.00001 * initial);
        run.steps[at] = h;
        if (failed) {
            if (run.maximizer && run.inOptimiser)
                run.maximizer->setDerivativesFailed();
            marked[at] = true;
            if (errorPending())
                return logL;
        }
        const double *lower = run.fast ? run.base.data() : run.minus.data();
        const double divisor = run.fast ? h : 2.0 * h;
        double *column = run.scores[at].data();
        const double *upper = run.plus.data();
        for (int t = 0; t < n; ++t)
            column[t] = (upper[t] - lower[t]) / divisor;
        if (!run.inOptimiser)
            for (int t = 0; t < n; ++t)
                if (upper[t] <= archBadObservation || lower[t] <= archBadObservation)
                    column[t] = naValue;
    }
    if (run.fast) {
        // The mean equation read the last step from the coefficients.
        run.store();
        return logL;
    }
    // Accurate derivatives: the central differences at h and h/2
    // extrapolated to step zero. The variance coefficients reuse the mean
    // residuals at the working values.
    bool bad0 = false;
    (void)run.evaluate(true, false, nullptr, &bad0);
    for (int i = k - 1; i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        if (marked[at])
            continue;
        if (pumpAndCheckBreak() != 0)
            return logL;
        const bool recompute = i < f;
        const double value = run.work[at];
        const double h = run.steps[at];
        bool bad1 = false;
        bool bad2 = false;
        run.work[at] = value + h / 2.0;
        (void)run.evaluate(recompute, false, run.plus.data(), &bad1);
        run.work[at] = value - h / 2.0;
        (void)run.evaluate(recompute, false, run.minus.data(), &bad2);
        run.work[at] = value;
        if (!bad1 && !bad2 && !errorPending()) {
            double *column = run.scores[at].data();
            const double *upper = run.plus.data();
            const double *lower = run.minus.data();
            for (int t = 0; t < n; ++t)
                column[t] = (4.0 * (upper[t] - lower[t]) / h - column[t]) / 3.0;
        } else if (!dropRecoverableError()) {
            return logL;
        }
    }
    (void)run.evaluate(true, false, nullptr, &bad0);
    return logL;
}

// The most sums of one pass of the scores' cross products.
constexpr int maxCrossProductSums = 5;

// The sums over t of a_m(t) b_m(t) for Count pairs of columns (of a_m(t)
// alone, a product with ones, when Plain), each in long double in the order of
// t, side by side in one pass: each sum is a chain of dependent additions,
// which the others fill the wait of.
template <int Count, bool Plain>
void crossProductSums(const double *const *a, const double *const *b, int n, long double *sums)
{
    static_assert(Count >= 1 && Count <= maxCrossProductSums);
    // Named accumulators, so that they stay in the processor's registers: five
    // of the eight, with room left for a product and its factor (clang keeps
    // a sixth in memory, loaded and stored at each row).
    long double s0 = 0.0L, s1 = 0.0L, s2 = 0.0L, s3 = 0.0L, s4 = 0.0L;
    const auto pick = [&](const double *const *columns, int m) {
        return columns[m < Count ? m : 0];
    };
    const double *a0 = pick(a, 0), *a1 = pick(a, 1), *a2 = pick(a, 2), *a3 = pick(a, 3);
    const double *a4 = pick(a, 4);
    const double *b0 = Plain ? a0 : pick(b, 0), *b1 = Plain ? a0 : pick(b, 1);
    const double *b2 = Plain ? a0 : pick(b, 2), *b3 = Plain ? a0 : pick(b, 3);
    const double *b4 = Plain ? a0 : pick(b, 4);
    // x times 1 is x exactly, so a plain sum adds the values themselves.
    const auto term = [](const double *x, const double *y, int t) {
        if constexpr (Plain)
            return static_cast<long double>(x[t]);
        else
            return static_cast<long double>(x[t]) * y[t];
    };
    for (int t = 0; t < n; ++t) {
        s0 += term(a0, b0, t);
        if constexpr (Count > 1)
            s1 += term(a1, b1, t);
        if constexpr (Count > 2)
            s2 += term(a2, b2, t);
        if constexpr (Count > 3)
            s3 += term(a3, b3, t);
        if constexpr (Count > 4)
            s4 += term(a4, b4, t);
    }
    const long double s[maxCrossProductSums] = {s0, s1, s2, s3, s4};
    for (int m = 0; m < Count; ++m)
        sums[m] = s[m];
}

template <bool Plain>
void crossProductPass(int count, const double *const *a, const double *const *b, int n,
                      long double *sums)
{
    switch (count) {
    case 1:
        crossProductSums<1, Plain>(a, b, n, sums);
        break;
    case 2:
        crossProductSums<2, Plain>(a, b, n, sums);
        break;
    case 3:
        crossProductSums<3, Plain>(a, b, n, sums);
        break;
    case 4:
        crossProductSums<4, Plain>(a, b, n, sums);
        break;
    default:
        crossProductSums<5, Plain>(a, b, n, sums);
        break;
    }
}

// The cross product of the scores into the moments of order k + 1: the
// plain sum of each column (its product with ones, which is exact) and the
// products of the columns, up to five sums a pass, the plain sums in passes
// of their own.
void scoreMoments(EquationEngine::ArchRun &run, TriangularMatrix &moments)
{
    const int k = run.k();
    const int n = run.n();
    *moments.elementAddress(0, 0) = n;
    struct Product {
        int row, column; // of the moments
        const double *a, *b;
    };
    std::vector<Product> plain;
    std::vector<Product> products;
    for (int j = 0; j < k; ++j) {
        const double *a = run.scores[static_cast<std::size_t>(j)].data();
        plain.push_back(Product{0, j + 1, a, nullptr});
        for (int i = j; i < k; ++i)
            products.push_back(
                Product{j + 1, i + 1, a, run.scores[static_cast<std::size_t>(i)].data()});
    }
    const auto sumAll = [&](const std::vector<Product> &list, bool isPlain) {
        const auto total = static_cast<int>(list.size());
        const int passes = (total + maxCrossProductSums - 1) / maxCrossProductSums;
        const int perPass = passes > 0 ? (total + passes - 1) / passes : 0;
        for (int first = 0; first < total; first += perPass) {
            const int count = std::min(perPass, total - first);
            const double *a[maxCrossProductSums] = {};
            const double *b[maxCrossProductSums] = {};
            for (int m = 0; m < count; ++m) {
                a[m] = list[static_cast<std::size_t>(first + m)].a;
                b[m] = list[static_cast<std::size_t>(first + m)].b;
            }
            long double sums[maxCrossProductSums] = {};
            if (isPlain)
                crossProductPass<true>(count, a, b, n, sums);
            else
                crossProductPass<false>(count, a, b, n, sums);
            for (int m = 0; m < count; ++m) {
                const Product &product = list[static_cast<std::size_t>(first + m)];
                *moments.elementAddress(product.row, product.column) =
                    static_cast<double>(sums[m]);
            }
        }
    };
    sumAll(plain, true);
    sumAll(products, false);
}

// The Bollerslev-Wooldridge covariance A B A into covariance; false (error
// state as it was) when it cannot be formed.
bool bollerslevWooldridge(EquationEngine::ArchRun &run, TriangularMatrix &covariance)
{
    const int k = run.k();
    const int n = run.n();
    const auto size = static_cast<std::size_t>(n);
    bool bad = false;
    run.load();
    (void)run.evaluate(true, false, nullptr, &bad);
    if (errorPending())
        return false;
    const std::vector<double> e = run.model.residuals();
    const std::vector<double> h = run.model.variances();
    double d = 0.0;
    for (int i = 0; i < k; ++i)
        d += std::max(0.00001 * std::fabs(run.work[static_cast<std::size_t>(i)]), 1e-8);
    d /= k;
    std::vector<std::vector<double>> dm(static_cast<std::size_t>(k), std::vector<double>(size));
    std::vector<std::vector<double>> dh(static_cast<std::size_t>(k), std::vector<double>(size));
    std::vector<double> mean[4], variance[4];
    const double offsets[4] = {d, -d, d / 2.0, -d / 2.0};
    for (int i = 0; i < k; ++i) {
        if (pumpAndCheckBreak() != 0)
            return false;
        const auto at = static_cast<std::size_t>(i);
        const double value = run.work[at];
        for (int j = 0; j < 4; ++j) {
            run.work[at] = value + offsets[j];
            (void)run.evaluate(true, false, nullptr, &bad);
            // The mean y - e: only differences are used, so -e serves.
            mean[j] = run.model.residuals();
            variance[j] = run.model.variances();
        }
        run.work[at] = value;
        if (errorPending())
            return false;
        for (std::size_t t = 0; t < size; ++t) {
            const double m1 = -(mean[0][t] - mean[1][t]) / (2.0 * d);
            const double m2 = -(mean[2][t] - mean[3][t]) / d;
            const double h1 = (variance[0][t] - variance[1][t]) / (2.0 * d);
            const double h2 = (variance[2][t] - variance[3][t]) / d;
            dm[at][t] = (4.0 * m2 - m1) / 3.0;
            dh[at][t] = (4.0 * h2 - h1) / 3.0;
        }
    }
    (void)run.evaluate(true, false, nullptr, &bad);
    TriangularMatrix a(k);
    TriangularMatrix b(k);
    for (int i = 0; i < k; ++i)
        for (int j = i; j < k; ++j) {
            long double information = 0.0L;
            long double outer = 0.0L;
            for (std::size_t t = 0; t < size; ++t) {
                const double ht = h[t];
                const auto ui = static_cast<std::size_t>(i);
                const auto uj = static_cast<std::size_t>(j);
                information += dm[ui][t] * dm[uj][t] / ht + dh[ui][t] * dh[uj][t] / (2.0 * ht * ht);
                const double si =
                    dm[ui][t] * e[t] / ht + 0.5 * dh[ui][t] * (e[t] * e[t] - ht) / (ht * ht);
                const double sj =
                    dm[uj][t] * e[t] / ht + 0.5 * dh[uj][t] * (e[t] * e[t] - ht) / (ht * ht);
                outer += static_cast<long double>(si) * sj;
            }
            *a.elementAddress(i, j) = static_cast<double>(information);
            *b.elementAddress(i, j) = static_cast<double>(outer);
        }
    a.invertInPlace();
    if (errorPending())
        return false;
    const auto at = [](const TriangularMatrix &m, int i, int j) {
        return i <= j ? *m.elementAddress(i, j) : *m.elementAddress(j, i);
    };
    std::vector<double> ba(static_cast<std::size_t>(k) * k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            long double sum = 0.0L;
            for (int r = 0; r < k; ++r)
                sum += static_cast<long double>(at(b, i, r)) * at(a, r, j);
            ba[static_cast<std::size_t>(i) * k + j] = static_cast<double>(sum);
        }
    TriangularMatrix v(k);
    for (int i = 0; i < k; ++i)
        for (int j = i; j < k; ++j) {
            long double sum = 0.0L;
            for (int r = 0; r < k; ++r)
                sum +=
                    static_cast<long double>(at(a, i, r)) * ba[static_cast<std::size_t>(r) * k + j];
            *v.elementAddress(i, j) = static_cast<double>(sum);
        }
    for (int i = 0; i < k; ++i) {
        const double diagonal = *v.elementAddress(i, i);
        if (!(diagonal > 1e-90) || isNA(diagonal))
            return false;
    }
    for (int i = 0; i < k; ++i)
        for (int j = i; j < k; ++j)
            *covariance.elementAddress(i, j) = *v.elementAddress(i, j);
    return true;
}

} // namespace

std::unique_ptr<EquationEngine::ArchRun> EquationEngine::makeArchRun()
{
    if (errorPending())
        return nullptr;
    const bool listMean = isList_ && regressors_;
    const bool explicitMean = !isList_ && compiled_;
    // A bracket whose values are numbers keeps them fixed: it has no
    // coefficients of its own.
    ARMAstruct *bracket = explicitMean ? arma() : nullptr;
    if ((!listMean && !explicitMean) || (explicitMean && compiled_->armaTerms() && !bracket) ||
        !sample_ || !equation_.coefficientNames) {
        setErrorWithText(errNotAvailable, vstring("This estimator"), vstring());
        return nullptr;
    }
    const int first = sample_->first();
    const int n = sample_->included();
    if (n <= 0 || sample_->last() - first + 1 != n) {
        setErrorCode(errArchContinuousSample);
        return nullptr;
    }
    const ArchSettings &arch = parsed_.arch;
    ArchShape shape;
    shape.model = arch.varianceModel;
    shape.archOrder = arch.archOrder;
    shape.garchOrder = arch.garchOrder;
    shape.inMean = arch.archInMean;
    shape.backcast = parsed_.backcast;
    shape.meanCount = isList_ ? parsed_.totalCount
                              : coefficientCount_ - static_cast<int>(parsed_.varianceTerms.size());
    shape.permanentCount = parsed_.permanentCount;
    int regressorTerms = 0;
    for (const VarianceTerm &term : parsed_.varianceTerms)
        if (term.source == VarianceSource::regressor)
            ++regressorTerms;
    shape.varianceRegressorCount =
        regressorTerms - (shape.isComponent() ? shape.permanentCount : 0);
    if (shape.meanCount < 0 || shape.coefficientCount() != coefficientCount_) {
        setErrorWithCStrings(errInternal, "",
                             "ARCH coefficients that differ from the variance terms");
        return nullptr;
    }
    auto run = std::make_unique<ArchRun>(shape, n);
    run->first = first;
    // A column from the first included observation to the end of its data:
    // borrowed from the series when it is one, else copied.
    const auto column = [&](const series_list &list, int member, int length) {
        const MemberValues values(list, member);
        const std::int64_t from = static_cast<std::int64_t>(first) + values.lag;
        if (values.values && from >= 0 && from + length <= values.length)
            return std::span<const double>(values.values + from,
                                           static_cast<std::size_t>(values.length - from));
        std::vector<double> &copy = run->copies.emplace_back(static_cast<std::size_t>(length));
        for (int row = 0; row < length; ++row)
            copy[static_cast<std::size_t>(row)] = values.at(first + row);
        return std::span<const double>(copy);
    };
    ArchVarianceModel &model = run->model;
    ArchRun *bound = run.get();
    if (listMean) {
        model.dependent = column(*regressors_, 0, n);
        for (int j = 1; j < regressors_->count(); ++j)
            model.meanRegressors.push_back(column(*regressors_, j, n));
        const int armaCount = parsed_.arma ? parsed_.arma->coefficientCount() : 0;
        if (static_cast<int>(model.meanRegressors.size()) + (shape.inMean ? 1 : 0) + armaCount !=
            shape.meanCount) {
            setErrorWithCStrings(errInternal, "",
                                 "ARCH mean regressors that differ from the coefficients");
            return nullptr;
        }
        if (parsed_.arma) {
            run->terms = parsed_.arma.get();
            for (int j = 0; j < regressors_->count(); ++j)
                run->members.emplace_back(*regressors_, j);
            run->estimation = sample_.get();
            run->lagged = laggedSample_ ? laggedSample_.get() : sample_.get();
            run->laggedFirst = std::max(run->lagged->first(), 0);
            run->filtered.assign(static_cast<std::size_t>(sample_->last()) + 1, naValue);
            run->innovations.reserve(static_cast<std::size_t>(n) +
                                     2 * static_cast<std::size_t>(run->terms->maxMaLag()));
            model.meanResiduals = [bound](std::span<const double> c, double *base) {
                return armaMeanResiduals(*bound, c, base);
            };
        }
    } else {
        // The explicit equation's own coefficients lead the names, then its
        // bracket's; the derivative matrix works over the first alone.
        const int regressions = shape.meanCount - (bracket ? bracket->coefficients().count() : 0);
        command names(*equation_.coefficientNames);
        vstring meanNames;
        for (int i = 0; i < regressions; ++i)
            meanNames += names.nextToken() + " ";
        run->meanCoefficients = std::make_unique<coef_list>(meanNames);
        if (errorPending())
            return nullptr;
        const EqOpTransfer options(estimatorType_, equation_.options.data());
        const vstring *text = equation_.estimationEquation();
        run->meanMatrix = std::make_unique<DerivativeMatrix>(
            *compiled_, *run->meanCoefficients, text ? *text : equation_.specification, *sample_,
            options.numericDerivatives == 0, options.fastDerivatives != 0);
        if (run->meanMatrix->rowCount() != n ||
            run->meanMatrix->coefficientCount() != regressions) {
            setErrorWithCStrings(errInternal, "", "an ARCH mean equation off its sample");
            return nullptr;
        }
        if (!run->meanMatrix->computeDependent(run->dependentValues))
            return nullptr;
        model.dependent = std::span<const double>(run->dependentValues);
        model.meanResiduals = [bound](std::span<const double> c, double *base) {
            return explicitMeanResiduals(*bound, c, base);
        };
        if (bracket) {
            run->terms = bracket;
            run->compiled = compiled_.get();
            run->estimation = sample_.get();
            run->widened = std::make_unique<sample>(*sample_);
            if (bracket->maxArLag() > 0)
                run->widened->includeLags(bracket->maxArLag(), nullptr, 0);
            run->lagged = run->widened.get();
            run->laggedFirst = std::max(run->widened->first(), 0);
            run->structural = std::make_unique<series>();
            run->filtered.assign(static_cast<std::size_t>(sample_->last()) + 1, naValue);
            run->innovations.reserve(static_cast<std::size_t>(n) +
                                     2 * static_cast<std::size_t>(bracket->maxMaLag()));
            model.meanResiduals = [bound](std::span<const double> c, double *base) {
                return explicitArmaResiduals(*bound, c, base);
            };
        }
    }
    if (regressorTerms > 0) {
        run->varianceList = std::make_unique<series_list>(30);
        for (const VarianceTerm &term : parsed_.varianceTerms)
            if (term.source == VarianceSource::regressor)
                run->varianceList->addNameList(term.seriesText, false, true, 1, false, false);
        if (errorPending())
            return nullptr;
        if (run->varianceList->count() != regressorTerms) {
            setErrorWithCStrings(errInternal, "", "ARCH variance regressors that are no series");
            return nullptr;
        }
        for (int j = 0; j < regressorTerms; ++j) {
            const std::span<const double> values = column(*run->varianceList, j, n);
            if (j < (shape.isComponent() ? shape.permanentCount : 0))
                model.permanentRegressors.push_back(values);
            else
                model.varianceRegressors.push_back(values);
        }
    }
    run->coefficients = std::make_unique<coef_list>(*equation_.coefficientNames);
    if (errorPending())
        return nullptr;
    for (int j = 0; j < coefficientCount_; ++j) {
        double *value = run->coefficients->elementAddress(j, 0);
        if (!value) {
            setErrorWithText(errInternal, run->coefficients->getMemberText(j),
                             vstring("a coefficient of the ARCH model has no value"));
            return nullptr;
        }
        run->addresses.push_back(value);
    }
    run->work.assign(run->addresses.size(), 0.0);
    run->load();
    // On re-estimation the previous run's pre-sample variance.
    if (const EqEstimates *previous = equation_.results();
        previous && equation_.estimatorType() == EstimatorKind::arch && previous->statistics)
        model.presampleVariance = previous->statistics->value(14);
    return run;
}

void EquationEngine::archVarianceStartingValues(ArchRun &run, double sigma2)
{
    const ArchShape &shape = run.model.shape();
    std::vector<double> &c = run.work;
    const int f = shape.meanCount;
    const int k = run.k();
    const int p = shape.archOrder;
    const int q = shape.garchOrder;
    const int last = shape.lastGarch();
    const int r = k - last - 1;
    if (run.terms && run.terms->coefficients().count() < run.terms->coefficientCount()) {
        // A bracket that fixes some values: the coefficients it names, at
        // the end of the mean coefficients, start as plain ARMA terms.
        for (int i = f - run.terms->coefficients().count(); i < f; ++i)
            c[static_cast<std::size_t>(i)] = 0.005;
    } else if (run.terms) {
        // The ARMA coefficients follow the regressions: AR, SAR, MA, SMA.
        const ARMAstruct &terms = *run.terms;
        const int start = f - terms.coefficientCount();
        const int sar = start + terms.arCount();
        const int ma = sar + terms.sarCount();
        const int sma = ma + terms.maCount();
        for (int i = start; i < f; ++i) {
            const bool seasonal = (i >= sar && i < ma) || i >= sma;
            c[static_cast<std::size_t>(i)] = seasonal ? 0.01 : 0.005;
        }
    }
    if (shape.model == 1) {
        c[static_cast<std::size_t>(f)] = std::log(sigma2);
        for (int i = f + 1; i < k; ++i)
            c[static_cast<std::size_t>(i)] = 0.01;
    } else {
        const int component = shape.isComponent() ? 1 : 0;
        const double w = 0.4 / ((component + 1) * (p + q) + 6);
        for (int i = f + 2; i <= last; ++i)
            c[static_cast<std::size_t>(i)] = w;
        if (component) {
            c[static_cast<std::size_t>(f + 1)] = 0.5;
            c[static_cast<std::size_t>(last)] = 0.4 * w;
            c[static_cast<std::size_t>(f)] = sigma2;
        } else {
            if (q > 0)
                c[static_cast<std::size_t>(shape.lastBeforeGarch() + 1)] = 12.0 * w;
            c[static_cast<std::size_t>(f + 1)] = 3.0 * w;
            c[static_cast<std::size_t>(f)] = r > 0 ? sigma2 : (1.0 - (q + 6) * w) * sigma2;
        }
    }
    for (int i = last + 1; i < k; ++i)
        c[static_cast<std::size_t>(i)] = 0.0;
    if (shape.isComponent())
        for (int i = 0; i < shape.permanentCount; ++i)
            c[static_cast<std::size_t>(shape.lastBeforeGarch() + 1 + i)] = 0.0;
    run.model.presampleVariance = sigma2;
}

bool EquationEngine::archExplicitStartingValues(ArchRun &run)
{
    DerivativeMatrix &matrix = *run.meanMatrix;
    const int f = matrix.coefficientCount(); // without the bracket's ARMA coefficients
    const int n = run.n();
    if (!compiled_->isNonlinearInCoefficients()) {
        // Linear: from zero coefficients the residuals are the dependent
        // variable less the terms without coefficients, and one solve on the
        // derivatives gives the least-squares coefficients.
        for (int i = 0; i < f; ++i)
            *run.addresses[static_cast<std::size_t>(i)] = 0.0;
        (void)matrix.evaluate(nullptr);
        if (errorPending())
            return false;
        std::vector<std::span<const double>> columns;
        for (int i = 1; i <= f; ++i)
            columns.push_back(matrix.column(i));
        std::vector<double> b;
        if (f > 0 && !solveLeastSquares(matrix.column(0), columns, n, b))
            return false;
        for (int i = 0; i < f; ++i)
            *run.addresses[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)];
    } else if (f > 0) {
        // Nonlinear: least squares by the optimiser from the values held.
        TriangularMatrix covariance(f);
        MeanSquaresHandler handler(matrix);
        handler.coefficientCount = f;
        handler.estimatorType = estimatorNumber(EstimatorKind::leastSquares);
        handler.coefficientObject = run.meanCoefficients.get();
        handler.covarianceTarget = &covariance;
        Maximizer maximizer(&handler, &MeanSquaresHandler::objective,
                            &MeanSquaresHandler::gradient);
        const int status = maximizer.runLeastSquares(1.0, 0.001, 0);
        if (errorPending())
            return false;
        for (std::size_t i = 0; i < handler.messages.size(); ++i)
            addMessage(handler.messages[i] + (status == 0 && i + 1 == handler.messages.size()
                                                  ? vstring(" (for starting values)")
                                                  : vstring()));
    }
    run.load();
    const double ssr = matrix.computeResidualsAndSSR({});
    if (errorPending())
        return false;
    if (isNA(ssr)) {
        setErrorCode(errArchMissingObservations);
        return false;
    }
    archVarianceStartingValues(run, ssr / n);
    return !errorPending();
}

bool EquationEngine::archStartingValues(ArchRun &run)
{
    const double x = startingValueFraction();
    if (isNA(x) || x < 0.0)
        return true;
    ArchVarianceModel &model = run.model;
    const ArchShape &shape = model.shape();
    const int n = run.n();
    const auto size = static_cast<std::size_t>(n);
    if (run.meanMatrix)
        return archExplicitStartingValues(run);
    const bool inMean = shape.inMean != 0;
    const int offset = inMean ? 1 : 0;
    const int k0 = static_cast<int>(model.meanRegressors.size());
    std::vector<double> b;
    std::vector<std::span<const double>> columns;
    for (const auto &column : model.meanRegressors)
        columns.push_back(column.first(size));
    const std::span<const double> y = model.dependent.first(size);
    if (k0 > 0) {
        if (!solveLeastSquares(y, columns, n, b))
            return false;
        scaleStartingValues(b, x, k0);
        for (int j = 0; j < k0; ++j)
            run.work[static_cast<std::size_t>(j + offset)] = b[static_cast<std::size_t>(j)];
    }
    const auto residualsOf = [&](std::vector<double> &e) {
        e.assign(size, 0.0);
        for (int t = 0; t < n; ++t) {
            double v = y[static_cast<std::size_t>(t)];
            for (int j = 0; j < k0; ++j)
                v -= run.work[static_cast<std::size_t>(j + offset)] *
                     columns[static_cast<std::size_t>(j)][static_cast<std::size_t>(t)];
            e[static_cast<std::size_t>(t)] = v;
        }
    };
    std::vector<double> e;
    residualsOf(e);
    long double sum = 0.0L;
    for (double v : e)
        sum += static_cast<long double>(v) * v;
    double sigma2 = static_cast<double>(sum / n);
    if (inMean) {
        // Regressions of the squared residuals on a proxy of their variance
        // give the in-mean series until the residual variance settles.
        std::vector<double> &g = model.inMeanSeries;
        std::vector<double> u(size), m(size);
        for (std::size_t t = 0; t < size; ++t) {
            u[t] = e[t] * e[t];
            m[t] = t > 0 ? u[t - 1] : 0.0;
        }
        g = u;
        double previous = 0.0;
        for (int round = 1;; ++round) {
            long double sm = 0.0L, smm = 0.0L, sum_ = 0.0L, su = 0.0L;
            for (std::size_t t = 0; t < size; ++t) {
                sm += m[t];
                smm += static_cast<long double>(m[t]) * m[t];
                sum_ += static_cast<long double>(u[t]) * m[t];
                su += u[t];
            }
            const long double d = n * smm - sm * sm;
            const double c1 = d != 0.0L ? static_cast<double>((n * sum_ - sm * su) / d) : 0.0;
            const double c0 = static_cast<double>((su - c1 * sm) / n);
            for (int t = n - 1; t >= 0; --t) {
                double v = 0.0;
                const auto at = static_cast<std::size_t>(t);
                if (t > 1)
                    v = c0 + c1 * (0.4 * g[at - 1] + 0.3 * g[at - 2] + 0.3 * sigma2);
                else if (t == 1)
                    v = c0 + c1 * (0.4 * g[at - 1] + 0.6 * sigma2);
                else
                    v = c0 + c1 * sigma2;
                g[at] = shape.inMean == 1 ? std::sqrt(std::max(v, 0.0)) : v;
            }
            if (std::fabs(previous - sigma2) / (previous + sigma2) < 0.0001 || round >= 21)
                break;
            previous = sigma2;
            std::vector<std::span<const double>> all;
            all.push_back(std::span<const double>(g));
            for (const auto &column : columns)
                all.push_back(column);
            std::vector<double> full;
            if (!solveLeastSquares(y, all, n, full))
                return false;
            for (std::size_t j = 0; j < full.size(); ++j)
                run.work[j] = full[j];
            long double s = 0.0L;
            std::vector<double> next(size);
            for (int t = 0; t < n; ++t) {
                const auto at = static_cast<std::size_t>(t);
                // The proxy reads this round's squared residuals.
                const double u2 = t >= 2 ? next[at - 2] : previous;
                const double u1 = t >= 1 ? next[at - 1] : previous;
                m[at] = 0.4 * u2 + 0.3 * u1 + 0.3 * previous;
                const double v = c0 + c1 * m[at];
                double residual = y[at];
                for (int j = 0; j < k0; ++j)
                    residual -= run.work[static_cast<std::size_t>(j + 1)] *
                                columns[static_cast<std::size_t>(j)][at];
                residual -= run.work[0] * (shape.inMean == 1 ? std::sqrt(std::max(v, 0.0)) : v);
                next[at] = residual * residual;
                s += next[at];
            }
            u = next;
            g = u;
            sigma2 = static_cast<double>(s / n);
        }
        if (x < 1.0) {
            std::vector<double> values(run.work.begin() + 1, run.work.begin() + 1 + k0);
            scaleStartingValues(values, x, k0);
            run.work[0] *= x;
            for (int j = 0; j < k0; ++j)
                run.work[static_cast<std::size_t>(j + 1)] = values[static_cast<std::size_t>(j)];
        }
    }
    archVarianceStartingValues(run, sigma2);
    return !errorPending();
}

bool EquationEngine::archStatistics(ArchRun &run, series *residualTarget)
{
    EqEstimates &results = *results_;
    const int n = run.n();
    const int k = run.k();
    bool bad = false;
    run.load();
    const double logL = run.evaluate(true, false, nullptr, &bad);
    if (errorPending())
        return false;
    const std::vector<double> &e = run.model.residuals();
    const double ssr = run.model.sumOfSquares();
    if (residualTarget) {
        double *values = residualTarget->storage();
        const std::int64_t length = residualTarget->length();
        std::fill(values, values + length, naValue);
        for (int t = 0; t < n; ++t)
            if (run.first + t < length)
                values[run.first + t] = e[static_cast<std::size_t>(t)];
        residualTarget->markModified();
    }
    RegressionStatisticsInput input;
    input.residuals = e;
    input.dependent = run.model.dependent.first(static_cast<std::size_t>(n));
    input.ssr = ssr;
    input.fSumOfSquares = ssr;
    input.coefficientCount = k;
    SummaryStatistics statistics = computeRegressionStatistics(input);
    statistics[statLogLikelihood] = logL;
    statistics[statAkaike] = (-2.0 * logL + 2.0 * k) / n;
    statistics[statSchwarz] = (k * std::log(static_cast<double>(n)) - 2.0 * logL) / n;
    statistics[14] = run.model.presampleVariance;
    storeStatistics(results, statistics, emptySummaryStatistics());
    return true;
}

bool EquationEngine::estimateArch(series *residualTarget)
{
    if (errorPending() || !results_)
        return false;
    if (sample_ && sample_->included() > 0 &&
        sample_->last() - sample_->first() + 1 != sample_->included()) {
        setErrorCode(errArchContinuousSample);
        return false;
    }
    std::unique_ptr<ArchRun> run = makeArchRun();
    if (!run)
        return false;
    // The values the equation holds stay when the run fails.
    const std::vector<double> saved = run->work;
    const auto restore = [&run, &saved] {
        run->work = saved;
        run->store();
    };
    if (!archStartingValues(*run)) {
        restore();
        return false;
    }
    run->store();
    const EqOpTransfer options(estimatorType_, equation_.options.data());
    run->fast = options.fastDerivatives != 0;
    if (options.showOptions != 0) {
        auto field = [](double value) { return formatNumberInField(value, -8.0f).trimmed(); };
        addMessage("Estimation settings: tol=" + field(currentIterationLimits().convergence) +
                   ", derivs=" + (run->fast ? "fast " : "accurate ") + "numeric");
        vstring line = "Initial Values: ";
        for (int i = 0; i < run->k(); ++i)
            line += (i > 0 ? ", " : "") + run->coefficients->getMemberText(i) + "=" +
                    field(run->work[static_cast<std::size_t>(i)]);
        addMessage(line);
    }
    {
        ConvergenceScope convergence;
        const std::function<void(ArchHandler &, TriangularMatrix &)> gradient =
            [&run](ArchHandler &, TriangularMatrix &moments) {
                run->load();
                (void)numericScores(*run);
                if (!errorPending())
                    scoreMoments(*run, moments);
            };
        ArchHandler handler(*this, *run, gradient);
        handler.coefficientCount = run->k();
        handler.estimatorType = estimatorNumber(EstimatorKind::arch);
        handler.coefficientObject = run->coefficients.get();
        handler.covarianceTarget = results_->covariance.get();
        Maximizer maximizer(&handler, &ArchHandler::objective, &ArchHandler::gradient);
        run->maximizer = &maximizer;
        run->inOptimiser = true;
        if (hasOptionWord("B", equation_.options.data()))
            (void)maximizer.runLineSearch(0.2);
        else
            (void)maximizer.runMarquardt(1.0, 0.001);
        run->inOptimiser = false;
        run->maximizer = nullptr;
    }
    if (errorPending() || !archStatistics(*run, residualTarget)) {
        restore();
        return false;
    }
    if (hasOptionWord("H", equation_.options.data())) {
        if (bollerslevWooldridge(*run, *results_->covariance)) {
            addMessage("Bollerslev-Wooldrige robust standard errors & covariance");
        } else {
            if (!dropRecoverableError()) {
                restore();
                return false;
            }
            showStatusText("Unable to compute robust standard errors");
        }
        run->load();
    }
    if (run->terms && !errorPending())
        results_->extraMatrix = run->terms->computeRoots(false);
    return !errorPending();
}

bool EquationEngine::forecastArchVariance(const sample &forecastSample, series &target)
{
    std::unique_ptr<ArchRun> run = makeArchRun();
    if (!run)
        return false;
    const int first = run->first;
    // Before the estimation sample the variance has no value: a forecast
    // sample that starts there forecasts from the sample's first observation.
    const int startRow = std::max(forecastSample.first() - first, 0);
    const int endRow = forecastSample.last() - first;
    double *values = target.storage();
    const std::int64_t length = target.length();
    std::fill(values, values + length, naValue);
    std::vector<double> out;
    if (endRow >= 0 && !run->model.forecast(run->work, startRow, endRow, out, nullptr))
        return false;
    target.markModified();
    for (int row = 0; row <= endRow; ++row)
        if (first + row < length)
            values[first + row] = out[static_cast<std::size_t>(row)];
    return true;
}

bool EquationEngine::forecastArchVariance(const sample &forecastSample, bool dynamic,
                                          std::vector<double> &variance)
{
    std::unique_ptr<ArchRun> run = makeArchRun();
    if (!run)
        return false;
    const int first = run->first;
    // Before the estimation sample the variance has no value (NA there).
    const int startRow = std::max(forecastSample.first() - first, 0);
    const int endRow = forecastSample.last() - first;
    variance.assign(static_cast<std::size_t>(std::max(first + endRow + 1, 0)), naValue);
    if (endRow < 0)
        return true;
    std::vector<double> out;
    const int fromRow = dynamic ? startRow : std::min(run->n(), endRow + 1);
    if (!run->model.forecast(run->work, fromRow, endRow, out, nullptr))
        return false;
    for (int row = startRow; row <= endRow; ++row)
        variance[static_cast<std::size_t>(first + row)] = out[static_cast<std::size_t>(row)];
    return true;
}

bool EquationEngine::takeConditionalVariance(std::unique_ptr<sample> &usedSample,
                                             std::unique_ptr<series> &variance)
{
    usedSample.reset();
    variance.reset();
    std::unique_ptr<ArchRun> run = makeArchRun();
    if (!run)
        return false;
    bool bad = false;
    (void)run->evaluate(true, false, nullptr, &bad);
    if (errorPending())
        return false;
    auto made = std::make_unique<series>();
    double *values = made->storage();
    const std::int64_t length = made->length();
    std::fill(values, values + length, naValue);
    const std::vector<double> &h = run->model.variances();
    for (int t = 0; t < run->n(); ++t)
        if (run->first + t < length)
            values[run->first + t] = h[static_cast<std::size_t>(t)];
    variance = std::move(made);
    usedSample = std::move(sample_);
    return true;
}

double EquationEngine::archScores(std::vector<std::vector<double>> &columns,
                                  std::vector<int> &observations)
{
    columns.clear();
    observations.clear();
    std::unique_ptr<ArchRun> run = makeArchRun();
    if (!run)
        return naValue;
    run->fast = EqOpTransfer(estimatorType_, equation_.options.data()).fastDerivatives != 0;
    const double logL = numericScores(*run);
    // The last evaluation may have left a perturbed value in the mean
    // equation's coefficients.
    run->store();
    if (errorPending())
        return naValue;
    columns = std::move(run->scores);
    for (int t = 0; t < run->n(); ++t)
        observations.push_back(run->first + t);
    return logL;
}

} // namespace zolvin
