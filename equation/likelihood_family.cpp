// likelihood_family.cpp: the optimiser run, the likelihood statistics and the covariance options
// shared by the maximum-likelihood families.
#include "equation/likelihood_family.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/estimation_results.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/optim/maximizer.h"
#include "series/series.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Methods of the count family: negative binomial ML has no variance factor;
// the two quasi-likelihood methods take the sandwich by default.
constexpr int methodNegativeBinomialMl = 34;
constexpr int methodQuasiFirst = 35;
constexpr int methodQuasiLast = 36;

// The optimiser's client over one family.
class LikelihoodHandler final : public BaseHandler {
public:
    LikelihoodHandler(LikelihoodFamily &family, const LikelihoodRunSettings &settings)
        : family_(family), settings_(settings)
    {
        coefficientCount = family.coefficientCount();
        estimatorType = estimatorNumber(family.estimatorType());
        coefficientObject = settings.coefficients;
        covarianceTarget = settings.covariance;
    }

    void addMessage(const vstring &text, int) override
    {
        if (settings_.addNote)
            settings_.addNote(text);
    }

    static double objective(BaseHandler *base, double *objectiveOut)
    {
        auto *self = static_cast<LikelihoodHandler *>(base);
        const double value = self->family_.logLikelihood();
        *objectiveOut = value;
        return value;
    }

    static void gradient(BaseHandler *base, TriangularMatrix *moments)
    {
        auto *self = static_cast<LikelihoodHandler *>(base);
        (void)self->family_.curvature(*moments, !self->settings_.outerProduct, nullptr);
    }

private:
    LikelihoodFamily &family_;
    const LikelihoodRunSettings &settings_;
};

// Whether any element of the sym is NA.
bool holdsNA(const TriangularMatrix &sym)
{
    for (int col = 0; col < sym.order(); ++col)
        for (int row = col; row < sym.order(); ++row)
            if (isNA(*sym.elementAddress(col, row)))
                return true;
    return false;
}

// The symmetric product A W A of two syms of one order into target.
void sandwich(const TriangularMatrix &a, const TriangularMatrix &w, TriangularMatrix &target)
{
    const int k = a.order();
    const auto at = [](const TriangularMatrix &m, int i, int j) {
        return i >= j ? *m.elementAddress(j, i) : *m.elementAddress(i, j);
    };
    std::vector<double> wa(static_cast<std::size_t>(k) * k, 0.0); // (W A)(i, j) at i * k + j
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            long double sum = 0.0L;
            for (int r = 0; r < k; ++r)
                sum += static_cast<long double>(at(w, i, r)) * at(a, r, j);
            wa[static_cast<std::size_t>(i) * k + j] = static_cast<double>(sum);
        }
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row) {
            long double sum = 0.0L;
            for (int r = 0; r < k; ++r)
                sum += static_cast<long double>(at(a, row, r)) *
                       wa[static_cast<std::size_t>(r) * k + col];
            *target.elementAddress(col, row) = static_cast<double>(sum);
        }
}

// `EqHandler::makeQmlCovariance`: V := A W A, where without B (V the inverse
// negative Hessian) A = V and W the scores' outer product at the estimates,
// and with B (V the inverse outer product) A the inverse negative Hessian and
// W the outer product, V inverted.
bool makeQmlCovariance(LikelihoodFamily &family, TriangularMatrix &covariance,
                       bool firstDerivatives)
{
    const int k = family.coefficientCount();
    TriangularMatrix moments(k + 1);
    if (!family.curvature(moments, firstDerivatives, nullptr))
        return false;
    TriangularMatrix block(k);
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *block.elementAddress(col, row) = *moments.elementAddress(col + 1, row + 1);
    if (holdsNA(covariance))
        return true;
    TriangularMatrix result(k);
    if (!firstDerivatives) {
        sandwich(covariance, block, result);
    } else {
        TriangularMatrix middle(covariance);
        block.invertInPlace();
        middle.invertInPlace();
        if (errorPending())
            return false;
        sandwich(block, middle, result);
    }
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *covariance.elementAddress(col, row) = *result.elementAddress(col, row);
    return !errorPending();
}

// `EqHandler::makeGlmCovariance`: V times the mean squared standardized
// residual over n - k degrees of freedom, with its notes.
void makeGlmCovariance(LikelihoodFamily &family, TriangularMatrix &covariance,
                       const CovarianceOptionSettings &settings)
{
    const EstimatorKind type = family.estimatorType();
    if (type != EstimatorKind::binary && type != EstimatorKind::count)
        return;
    if (type == EstimatorKind::count && settings.methodCode == methodNegativeBinomialMl)
        return;
    const int n = family.observationCount();
    const int k = family.coefficientCount();
    std::vector<double> standardized;
    double squares = naValue;
    {
        // The target is indexed by observation number: room up to the last one.
        standardized.assign(static_cast<std::size_t>(family.residualTargetLength()), naValue);
        squares = family.residuals(standardized, ResidualKind::standardized);
    }
    if (isNA(squares) || n <= k)
        return;
    const double factor = squares / (n - k);
    for (int col = 0; col < covariance.order(); ++col)
        for (int row = col; row < covariance.order(); ++row)
            *covariance.elementAddress(col, row) *= factor;
    if (!settings.addNote)
        return;
    settings.addNote(vstring("GLM Robust Standard Errors & Covariance"));
    settings.addNote("Variance factor estimate = " + formatNumber(factor));
}

} // namespace

bool hasLetterWord(std::span<const vstring> options, char letter)
{
    const char lower = static_cast<char>(letter - 'A' + 'a');
    for (const vstring &option : options)
        if (option.length() == 1 && (option[0] == letter || option[0] == lower))
            return true;
    return false;
}

LikelihoodRunSettings likelihoodRunSettingsFor(std::span<const vstring> options,
                                               vmatrix &coefficients, TriangularMatrix *covariance,
                                               std::function<void(const vstring &)> addNote)
{
    LikelihoodRunSettings run;
    run.coefficients = &coefficients;
    run.covariance = covariance;
    run.outerProduct = hasLetterWord(options, 'B');
    run.lineSearch = run.outerProduct || hasLetterWord(options, 'R');
    run.addNote = std::move(addNote);
    return run;
}

bool LastEvaluation::matches(std::span<double *const> coefficients) const
{
    if (isNA(value_) || coefficients.size() != at_.size())
        return false;
    for (std::size_t i = 0; i < at_.size(); ++i)
        if (!(*coefficients[i] == at_[i]))
            return false;
    return true;
}

void LastEvaluation::record(std::span<double *const> coefficients, double value)
{
    value_ = value;
    at_.resize(coefficients.size());
    for (std::size_t i = 0; i < at_.size(); ++i)
        at_[i] = *coefficients[i];
}

std::vector<double> &likelihoodWorkArray(int slot)
{
    thread_local std::array<std::vector<double>, likelihoodWorkSlots> arrays;
    return arrays[static_cast<std::size_t>(slot)];
}

std::span<double> residualsByObservation(series *target, int length, std::vector<double> &scratch)
{
    if (target && target->length() >= length) {
        const std::span<double> values(target->storage(),
                                       static_cast<std::size_t>(target->length()));
        std::fill(values.begin(), values.end(), naValue);
        return values;
    }
    scratch.assign(static_cast<std::size_t>(length), naValue);
    return scratch;
}

int maximizeLikelihood(LikelihoodFamily &family, const LikelihoodRunSettings &settings)
{
    int status = 3;
    {
        LikelihoodHandler handler(family, settings);
        Maximizer maximizer(&handler, LikelihoodHandler::objective, LikelihoodHandler::gradient);
        status = settings.lineSearch ? maximizer.runLineSearch(1.0)
                                     : maximizer.runMarquardt(0.001, settings.lambdaFloor);
    }
    // The work values of the final estimates (the last evaluation may have
    // been a rejected trial).
    if (errorPending() || isNA(family.logLikelihood()))
        return status;
    if (!settings.covariance || holdsNA(*settings.covariance))
        return status;
    // The optimiser's covariance comes from the curvature at the start of its
    // last iteration; the one of the final estimates replaces it. Where that
    // cannot be formed or inverted the optimiser's stays.
    const int k = family.coefficientCount();
    TriangularMatrix moments(k + 1);
    if (!family.curvature(moments, !settings.outerProduct, nullptr)) {
        (void)dropRecoverableError();
        return status;
    }
    TriangularMatrix block(k);
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *block.elementAddress(col, row) = *moments.elementAddress(col + 1, row + 1);
    block.invertInPlace();
    if (!errorPending()) {
        for (int col = 0; col < k; ++col)
            for (int row = col; row < k; ++row)
                *settings.covariance->elementAddress(col, row) = *block.elementAddress(col, row);
    }
    (void)dropRecoverableError();
    return status;
}

int addLikelihoodStatistics(summary_stat &statistics, const LikelihoodStatisticsInput &input)
{
    const double k = input.coefficientCount;
    const double n = input.observationCount;
    const double logL = statistics.value(statLogLikelihood);
    // 1-2. The counts and the criteria over n.
    statistics.setValue(statCoefficients, k);
    statistics.setValue(statObservations, n);
    statistics.setValue(statAkaike, (-2.0 * logL + 2.0 * k) / n);
    statistics.setValue(statSchwarz, (std::log(n) * k - 2.0 * logL) / n);
    // 3. Without a constant the R-squared entries have no meaning.
    if (!input.hasConstant) {
        statistics.setValue(statR2, naValue);
        statistics.setValue(statAdjustedR2, naValue);
    }
    // 4. Six labelled extras, the first of them always Hannan-Quinn.
    statistics.setExtraCount(6);
    int row = 0;
    statistics.setExtra(row++, (2.0 * k * std::log(std::log(n)) - 2.0 * logL) / n,
                        vstring("Hannan-Quinn criter."));
    // 5. The likelihood-ratio test of the restrictions.
    const double r = input.restrictedLogLikelihood;
    const int d = input.hasConstant ? input.restrictions - 1 : input.restrictions;
    const double lr = -2.0 * (r - logL);
    const bool validTest = !isNA(r) && d > 0 && d < input.coefficientCount && lr >= 0.0;
    if (validTest)
        statistics.setExtra(row++, r, vstring("Restr. log likelihood"));
    // 6. The average log likelihood.
    statistics.setExtra(row++, logL / n, vstring("Avg. log likelihood"));
    if (!validTest)
        return row;
    // 7. The test rows.
    statistics.setExtra(row++, lr, "LR statistic (" + formatInt(d) + " df)");
    statistics.setExtra(row++, 1.0 - logL / r,
                        vstring(input.estimatorType == EstimatorKind::binary
                                    ? "McFadden R-squared"
                                    : "LR index (Pseudo-R2)"));
    statistics.setExtra(row++, chiSquareProbability(lr, d), vstring("Probability(LR stat)"));
    return row;
}

bool applyCovarianceOption(LikelihoodFamily &family, TriangularMatrix &covariance,
                           const CovarianceOptionSettings &settings)
{
    if (errorPending())
        return false;
    const bool h = hasLetterWord(settings.options, 'H');
    const bool g = hasLetterWord(settings.options, 'G');
    const bool b = hasLetterWord(settings.options, 'B');
    const bool quasiMethod =
        settings.methodCode >= methodQuasiFirst && settings.methodCode <= methodQuasiLast;
    // 1. The sandwich, which needs no derivative note.
    if (h || (quasiMethod && !g)) {
        if (!makeQmlCovariance(family, covariance, b))
            return false;
        if (settings.addNote)
            settings.addNote(vstring("QML (Huber/White) standard errors & covariance"));
        return true;
    }
    // 2. The variance factor.
    if (g)
        makeGlmCovariance(family, covariance, settings);
    if (errorPending())
        return false;
    // 3. Which curvature the covariance came from.
    if (settings.addNote)
        settings.addNote(vstring("Covariance matrix computed using ") + (b ? "first" : "second") +
                         " derivatives");
    return true;
}

} // namespace zolvin
