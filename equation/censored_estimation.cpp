// censored_estimation.cpp: the engine's censored and truncated regression (TOBIT, CENSORED): the
// model over the included observations, the refusal of one-sided samples, the expected-value
// equation text, the class counts and notes, the starting values, the optimiser run, the
// statistics and the covariance options.
#include "equation/censored_regression.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/likelihood_family.h"
#include "equation/member_values_internal.h"
#include "equation/regression_statistics.h"

#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

constexpr int methodLogisticCensored = 28;
// The logistic scale of unit standard deviation: sqrt(3) / pi.
constexpr double logisticScaleOfDeviation = 0.55132889542;
// Widenings of the starting scale tried while an observation has no likelihood.
constexpr int scaleRetries = 100;

// The option texts after "L=" and "R=", in option order, with their letters.
std::vector<std::pair<char, vstring>> censoringOptionTexts(std::span<const vstring> options)
{
    std::vector<std::pair<char, vstring>> texts;
    for (const vstring &option : options) {
        if (option.length() < 3 || option[1] != '=')
            continue;
        const char letter = option[0] == 'l' ? 'L' : option[0] == 'r' ? 'R' : option[0];
        if (letter == 'L' || letter == 'R')
            texts.emplace_back(letter, option.right(option.length() - 2));
    }
    return texts;
}

// The least-squares coefficients of y on the model's regressors and the
// S.E. of regression: false with error 15 when the moment matrix is singular.
bool leastSquaresStart(const CensoredRegressionModel &model, std::vector<double> &b, double &se)
{
    const int p = model.coefficientCount() - 1;
    const int n = model.observationCount();
    std::vector<long double> xty(static_cast<std::size_t>(p), 0.0L);
    std::vector<long double> xtx(static_cast<std::size_t>(p) * p, 0.0L);
    for (int row = 0; row < n; ++row) {
        const long double y = model.dependent(row);
        for (int j = 0; j < p; ++j) {
            const long double xj = model.regressor(row, j);
            xty[static_cast<std::size_t>(j)] += xj * y;
            for (int q = j; q < p; ++q)
                xtx[static_cast<std::size_t>(j) * p + q] += xj * model.regressor(row, q);
        }
    }
    TriangularMatrix system(p + 1);
    system.fill(0.0);
    for (int j = 0; j < p; ++j) {
        *system.elementAddress(0, j + 1) = static_cast<double>(xty[static_cast<std::size_t>(j)]);
        for (int q = j; q < p; ++q)
            *system.elementAddress(j + 1, q + 1) =
                static_cast<double>(xtx[static_cast<std::size_t>(j) * p + q]);
    }
    system.factorCholesky(1, 1e-11);
    if (errorPending())
        return false;
    Vector solution(p);
    system.solveCholesky(solution, nullptr);
    if (errorPending())
        return false;
    b.assign(static_cast<std::size_t>(p), 0.0);
    for (int j = 0; j < p; ++j)
        b[static_cast<std::size_t>(j)] = *solution.elementAddress(0, j);
    long double ssr = 0.0L;
    for (int row = 0; row < n; ++row) {
        long double fit = 0.0L;
        for (int j = 0; j < p; ++j)
            fit += static_cast<long double>(b[static_cast<std::size_t>(j)]) * model.regressor(row, j);
        const long double e = model.dependent(row) - fit;
        ssr += e * e;
    }
    se = n > p ? std::sqrt(static_cast<double>(ssr / (n - p))) : naValue;
    return true;
}

} // namespace

bool EquationEngine::refuseOneSidedCensoring()
{
    const CensoringPoints &censoring = model_.censoring;
    if (censoring.isTruncated || observationCount_ <= 0 || !sample_ || !regressors_)
        return true;
    const MemberValues dependent(*regressors_, 0);
    int left = 0;
    int right = 0;
    for (int t = sample_->first(); t <= sample_->last(); ++t) {
        if (!sample_->isIncluded(t))
            continue;
        const auto at = static_cast<std::size_t>(t);
        const double y = dependent.at(t);
        if (y <= censoring.left[at])
            ++left;
        else if (y >= censoring.right[at])
            ++right;
    }
    // Every term of the likelihood can be pushed towards 1 by the constant:
    // the likelihood has no maximum.
    const int n = observationCount_;
    if (left != n && right != n)
        return true;
    setErrorWithText(errInsufficientObservations, vstring(),
                     vstring("all " + std::to_string(n) + " observations are " +
                             (left == n ? "left" : "right") + " censored"));
    return false;
}

bool EquationEngine::writeCensoredEquation()
{
    const vstring *old = equation_.estimationEquation();
    const auto *dependent = regressors_ ? dynamic_cast<const series *>(regressors_->getMember(0))
                                        : nullptr;
    if (!old || !dependent || dependent->name()[0] == '\0')
        return true;
    const CensoredDistribution *dist = censoredDistribution(methodCode_);
    if (!dist) {
        setErrorCode(errErrorDistribution);
        return false;
    }
    const CensoringPoints &censoring = model_.censoring;
    const std::string name = std::string(dependent->name()).substr(0, 12);
    const std::string index = "i_" + name;
    const std::string_view text = old->view();
    const std::size_t equal = text.find('=');
    // Texts kept from an estimation are written already.
    if (equal == std::string_view::npos || text.substr(0, index.size() + 2) == index + " =")
        return true;
    // The scale's name: the k-th coefficient name.
    command names(equation_.coefficientNames.value_or(vstring()));
    std::string scale;
    for (int i = 0; i < coefficientCount_; ++i)
        scale = std::string(names.nextToken().view());
    const auto pointText = [](const vstring &pointOption) {
        vstring t(pointOption);
        t.parenthesizeUnlessName();
        return std::string(t.view());
    };
    const bool hasLeft = !censoring.leftText.isEmpty();
    const bool hasRight = !censoring.rightText.isEmpty();
    const std::string lt = hasLeft ? pointText(censoring.leftText) : std::string();
    const std::string rt = hasRight ? pointText(censoring.rightText) : std::string();
    const std::string g = dist->cdfName;
    const std::string zL = "(" + lt + " - " + index + ")/" + scale;
    const std::string zR = "(" + rt + " - " + index + ")/" + scale;
    const std::string fL = g + "(" + zL + ")";
    const std::string fR = hasRight ? g + "(" + zR + ")" : std::string("1");
    const std::string dF = fR + (hasLeft ? "-" + fL : std::string());
    // 1. The index line, then the dependent variable's line.
    std::string out = index + " = " + std::string(text.substr(equal + 1)) + "\r\n\r\n" +
                      std::string(text.substr(0, equal + 1));
    // 2. Indicators leave the expected value unknown.
    if (censoring.isIndex) {
        const vstring rewritten(out + "NA");
        equation_.setEstimationEquation(&rewritten);
        return true;
    }
    // 3. The masses at the points.
    if (!censoring.isTruncated) {
        if (hasLeft)
            out += lt + "*" + fL + " + ";
        if (hasRight)
            out += rt + "*" + "(1 - " + fR + ") + ";
    }
    // 4. The partial-moment difference between the points.
    std::string rightPart;
    std::string leftPart;
    switch (methodCode_) {
    case 27:
        if (hasRight)
            rightPart = "-@DNORM(" + zR + ")";
        if (hasLeft)
            leftPart = (hasRight ? "+" : "") + std::string("@DNORM(") + zL + ")";
        break;
    case 28: {
        const std::string cR = "@CLOGISTIC(" + zR + ")";
        const std::string cL = "@CLOGISTIC(" + zL + ")";
        if (hasRight)
            rightPart = "@LOG(" + cR + ") - " + zR + "*(1-" + cR + ")";
        if (hasLeft)
            leftPart = "-(@LOG(" + cL + ") - " + zL + "*(1-" + cL + "))";
        break;
    }
    default: {
        const std::string eR = "@EXP(" + zR + ")";
        const std::string eL = "@EXP(" + zL + ")";
        rightPart = hasRight ? "@DIGAMMA(1)*@GAMMAINC(" + eR + ",1)+@GAMMAINCDER(" + eR + ",1,2)"
                             : std::string("@DIGAMMA(1)");
        if (hasLeft)
            leftPart = "-(@DIGAMMA(1)*@GAMMAINC(" + eL + ",1)+@GAMMAINCDER(" + eL + ",1,2))";
        break;
    }
    }
    const std::string mt = "(" + rightPart + leftPart + ")";
    // 5. The expected value of y.
    if (censoring.isTruncated)
        out += index + "+" + scale + "*" + mt + "/(" + dF + ")";
    else
        out += "(" + dF + ">" + "0" + ")" + "*(" + index + "*(" + dF + ")+" + scale + "*" + mt + ")";
    const vstring rewritten(out);
    equation_.setEstimationEquation(&rewritten);
    return true;
}

std::unique_ptr<CensoredRegressionModel>
EquationEngine::makeCensoredModel(coef_list &coefficients) const
{
    const int k = coefficientCount_;
    const int p = k - 1;
    const CensoringPoints &censoring = model_.censoring;
    if (!regressors_ || !sample_ || regressors_->count() - 1 != p || coefficients.count() < k ||
        !censoredDistribution(methodCode_)) {
        setErrorWithCStrings(errInternal, "",
                             "a censored model whose regressors and coefficients differ");
        return nullptr;
    }
    CensoredRegressionData data;
    data.methodCode = methodCode_;
    data.isTruncated = censoring.isTruncated;
    data.isIndex = censoring.isIndex;
    const int n = std::max(sample_->included(), 0);
    const int first = sample_->first();
    if (n > 0 && sample_->last() - first + 1 != n)
        for (int t = first; t <= sample_->last(); ++t)
            if (sample_->isIncluded(t))
                data.observations.push_back(t);
    data.firstObservation = first;
    const auto observationOf = [&](int row) {
        return data.observations.empty() ? first + row
                                         : data.observations[static_cast<std::size_t>(row)];
    };
    data.copies.reserve(static_cast<std::size_t>(k));
    // A member's column over the rows: a span into its series when the rows
    // are one run inside its data, else a copy.
    const auto column = [&](int member) {
        const MemberValues values(*regressors_, member);
        const std::int64_t from = static_cast<std::int64_t>(first) + values.lag;
        if (data.observations.empty() && values.values && from >= 0 && from + n <= values.length)
            return std::span<const double>(values.values + from, static_cast<std::size_t>(n));
        std::vector<double> &copy = data.copies.emplace_back(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row)
            copy[static_cast<std::size_t>(row)] = values.at(observationOf(row));
        return std::span<const double>(copy);
    };
    data.dependent = column(0);
    for (int j = 1; j <= p; ++j)
        data.regressors.push_back(column(j));
    data.left.resize(static_cast<std::size_t>(n));
    data.right.resize(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row) {
        const auto t = static_cast<std::size_t>(observationOf(row));
        data.left[static_cast<std::size_t>(row)] =
            t < censoring.left.size() ? censoring.left[t] : noLeftPoint;
        data.right[static_cast<std::size_t>(row)] =
            t < censoring.right.size() ? censoring.right[t] : noRightPoint;
    }
    for (int j = 0; j < k; ++j) {
        double *value = coefficients.elementAddress(j, 0);
        if (!value) {
            setErrorWithText(errInternal, coefficients.getMemberText(j),
                             vstring("a coefficient of the censored model has no value"));
            return nullptr;
        }
        data.coefficients.push_back(value);
    }
    const sample *smpl = sample_.get();
    data.dateOf = [smpl](int t) {
        return smpl->obsToText(t, 0, 0, dateDisplayOptions().dayFirst ? 1 : 0);
    };
    return std::make_unique<CensoredRegressionModel>(std::move(data));
}

void EquationEngine::noteCensoring(const CensoredRegressionModel &model)
{
    // 1. The counts-only class table: left, uncensored, right, all.
    const std::array<int, 3> counts = model.classCounts();
    results_->extraMatrix = std::make_unique<Matrix>(8, 1);
    for (int col = 0; col < 8; ++col)
        *results_->extraMatrix->elementAddress(col, 0) = 0.0;
    for (int c = 0; c < 3; ++c)
        *results_->extraMatrix->elementAddress(c, 0) = counts[static_cast<std::size_t>(c)];
    *results_->extraMatrix->elementAddress(3, 0) = model.observationCount();
    // 2. The notes.
    const CensoringPoints &censoring = model_.censoring;
    if (censoring.isTruncated)
        addMessage(vstring("Truncated sample"));
    const vstring kind(censoring.isIndex ? " (indicator)" : " (value)");
    const auto texts = censoringOptionTexts(equation_.options);
    for (const auto &[letter, text] : texts)
        addMessage(vstring(letter == 'L' ? "Left" : "Right") + " censoring" + kind + " series: " +
                   text);
    if (texts.empty())
        addMessage("Left censoring" + kind +
                   (censoring.isIndex ? " is always zero" : " at zero"));
}

bool EquationEngine::censoredStartingValues(CensoredRegressionModel &model)
{
    const double s0 = startingValueFraction();
    const int p = model.coefficientCount() - 1;
    double sigma = model.coefficient(p);
    if (!isNA(s0) && s0 >= 0.0) {
        // 2-3. Zeros with the root mean square of y, or least squares.
        double sd0 = naValue;
        if (s0 == 0.0) {
            long double squares = 0.0L;
            for (int row = 0; row < model.observationCount(); ++row)
                squares += static_cast<long double>(model.dependent(row)) * model.dependent(row);
            for (int j = 0; j < p; ++j)
                model.setCoefficient(j, 0.0);
            if (model.observationCount() > 0)
                sd0 = std::sqrt(static_cast<double>(squares / model.observationCount()));
        } else {
            std::vector<double> b;
            if (!leastSquaresStart(model, b, sd0))
                return false;
            for (int j = 0; j < p; ++j)
                model.setCoefficient(j, b[static_cast<std::size_t>(j)]);
        }
        // 4. The scale of the distribution from the standard deviation.
        sigma = isNA(sd0) || sd0 <= 0.0 ? 1e-6 : sd0;
        if (methodCode_ == methodLogisticCensored)
            sigma *= logisticScaleOfDeviation;
        // 5. S=x shrinks the coefficients and widens the scale.
        if (s0 != 1.0) {
            for (int j = 0; j < p; ++j)
                model.setCoefficient(j, s0 * model.coefficient(j));
            if (s0 != 0.0)
                sigma /= s0;
        }
        model.setCoefficient(p, sigma);
        // A start where some observation has no likelihood: a wider scale.
        (void)model.logLikelihood();
        for (int retry = 0; retry < scaleRetries && errorCode() == errNonPositiveLikelihood;
             ++retry) {
            if (!dropRecoverableError())
                return false;
            sigma *= 1.01;
            model.setCoefficient(p, sigma);
            (void)model.logLikelihood();
        }
        if (errorPending())
            return false;
    }
    // 6. The scale the optimiser starts from.
    if (isNA(sigma) || sigma <= 0.0) {
        setErrorCode(errNonPositiveScale);
        return false;
    }
    return true;
}

bool EquationEngine::censoredStatistics(CensoredRegressionModel &model, series *residualTarget)
{
    EqEstimates &results = *results_;
    const int n = model.observationCount();
    const int k = model.coefficientCount();
    const double logL = model.logLikelihood();
    if (errorPending())
        return false;
    std::vector<double> scratch;
    std::span<double> byObservation;
    if (residualTarget && residualTarget->length() >= model.residualTargetLength()) {
        byObservation = std::span<double>(residualTarget->storage(),
                                          static_cast<std::size_t>(residualTarget->length()));
        std::fill(byObservation.begin(), byObservation.end(), naValue);
    } else {
        scratch.assign(static_cast<std::size_t>(model.residualTargetLength()), naValue);
        byObservation = scratch;
    }
    SummaryStatistics statistics = emptySummaryStatistics();
    if (!model.isIndex()) {
        // 1. The least-squares statistics of y - E(y).
        const double ssr = model.residuals(byObservation, ResidualKind::ordinary);
        if (errorPending())
            return false;
        std::vector<double> rowResiduals(static_cast<std::size_t>(n));
        std::vector<std::int64_t> positions;
        for (int row = 0; row < n; ++row)
            rowResiduals[static_cast<std::size_t>(row)] =
                byObservation[static_cast<std::size_t>(model.observation(row))];
        if (model.hasGaps())
            for (int row = 0; row < n; ++row)
                positions.push_back(model.observation(row));
        RegressionStatisticsInput input;
        input.residuals = rowResiduals;
        input.dependent = model.dependentValues();
        input.positions = positions;
        input.ssr = ssr;
        input.fSumOfSquares = ssr;
        input.coefficientCount = k;
        statistics = computeRegressionStatistics(input);
    } else {
        // 2. Generalized residuals; only the dependent variable's moments.
        (void)model.residuals(byObservation, ResidualKind::generalized);
        if (errorPending())
            return false;
        showStatusText("RESID contains the generalized residuals");
        long double sum = 0.0L;
        for (int row = 0; row < n; ++row)
            sum += model.dependent(row);
        const long double mean = n > 0 ? sum / n : 0.0L;
        long double squares = 0.0L;
        for (int row = 0; row < n; ++row)
            squares += (model.dependent(row) - mean) * (model.dependent(row) - mean);
        statistics[statMeanDependent] = n > 0 ? static_cast<double>(mean) : naValue;
        statistics[statSdDependent] =
            n > 1 ? std::sqrt(static_cast<double>(squares / (n - 1))) : naValue;
    }
    if (residualTarget)
        residualTarget->markModified();
    // 3. The likelihood at the estimates; no F or Durbin-Watson.
    statistics[statLogLikelihood] = logL;
    for (const SummaryStatIndex index : {statF, statProbF, statDurbinWatson})
        statistics[index] = naValue;
    storeStatistics(results, statistics, emptySummaryStatistics());
    // 4. The criteria and the average log likelihood, without a test.
    bool hasConstant = false;
    for (int i = 1; i < regressors_->count(); ++i)
        hasConstant = hasConstant || regressors_->getMemberText(i).upperCaseOutsideQuotes() == "C";
    LikelihoodStatisticsInput likelihood;
    likelihood.coefficientCount = k;
    likelihood.observationCount = n;
    likelihood.hasConstant = hasConstant;
    likelihood.estimatorType = EstimatorKind::censored;
    (void)addLikelihoodStatistics(*results.statistics, likelihood);
    return !errorPending();
}

bool EquationEngine::estimateCensored(series *residualTarget)
{
    if (errorPending() || !results_ || !equation_.coefficientNames)
        return false;
    coef_list coefficients(*equation_.coefficientNames);
    if (errorPending())
        return false;
    std::unique_ptr<CensoredRegressionModel> model = makeCensoredModel(coefficients);
    if (!model)
        return false;
    noteCensoring(*model);
    if (!censoredStartingValues(*model))
        return false;
    reportSettings();
    if (errorPending())
        return false;
    const std::span<const vstring> options(equation_.options);
    LikelihoodRunSettings run;
    run.coefficients = &coefficients;
    run.covariance = results_->covariance.get();
    run.outerProduct = hasLetterWord(options, 'B');
    run.lineSearch = run.outerProduct || hasLetterWord(options, 'R');
    run.lambdaFloor = 0.0001;
    run.addNote = [this](const vstring &text) { addMessage(text); };
    (void)maximizeLikelihood(*model, run);
    if (errorPending())
        return false;
    if (!censoredStatistics(*model, residualTarget))
        return false;
    CovarianceOptionSettings covariance;
    covariance.options = options;
    covariance.methodCode = methodCode_;
    covariance.addNote = run.addNote;
    return applyCovarianceOption(*model, *results_->covariance, covariance);
}

} // namespace zolvin
