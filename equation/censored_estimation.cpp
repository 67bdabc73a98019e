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
#include "numeric/linalg/linalg.h"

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
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Estimates a regression whose dependent variable is censored or truncated at given points, by
// maximum likelihood. The run starts in estimateCensored, which builds a model over the included
// rows, records the class counts and notes, sets a start, maximises, then fills the statistics and
// applies the covariance option. The steps share the engine's sample, the regressor list with the
// dependent variable as member 0, and the points in model_.censoring. The coefficients are the p
// slopes followed by the scale, so k = p + 1. Failures travel as a pending error plus a false or
// null return, and a step must not go on past one.
constexpr int methodLogisticCensored = 28;
// The logistic scale of unit standard deviation: sqrt(3) / pi.
constexpr double logisticScaleOfDeviation = 0.55132889542;
// Widenings of the starting scale tried while an observation has no likelihood.
constexpr int scaleRetries = 100;

// The option texts after "L=" and "R=", in option order, with their letters.
std::vector<std::pair<char, vstring>> censoringOptionTexts(std::span<const vstring> options)
{
    // An option counts only with text after the equal sign: "l=0" has length 3 and gives the pair
    // L and "0", while a bare "L=" is skipped. Repeated options are all kept, in their order.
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
    // The model's last coefficient is the scale, which least squares does not estimate, so only
    // the p slopes enter. The sums run in long double and are rounded once, when they are copied
    // into the system.
    const int p = model.coefficientCount() - 1;
    const int n = model.observationCount();
    std::vector<long double> xty(static_cast<std::size_t>(p), 0.0L);
    std::vector<long double> xtx(static_cast<std::size_t>(p) * p, 0.0L);
    for (int row = 0; row < n; ++row) {
        const long double y = model.dependent(row);
        for (int j = 0; j < p; ++j) {
            const long double xj = model.regressor(row, j);
            xty[static_cast<std::size_t>(j)] += xj * y;
            // The cross products are symmetric, so only the elements with q >= j are summed and
            // later copied.
            for (int q = j; q < p; ++q)
                xtx[static_cast<std::size_t>(j) * p + q] += xj * model.regressor(row, q);
        }
    }
    // Index 0 belongs to y and indices 1 to p to the regressors. With p = 2 the elements (0,1) and
    // (0,2) hold X'y, and (1,1), (1,2) and (2,2) hold X'X. Element (0,0) would be y'y; it stays 0
    // because the sum of squares is formed from the residuals below.
    TriangularMatrix system(p + 1);
    system.fill(0.0);
    for (int j = 0; j < p; ++j) {
        *system.elementAddress(0, j + 1) = static_cast<double>(xty[static_cast<std::size_t>(j)]);
        for (int q = j; q < p; ++q)
            *system.elementAddress(j + 1, q + 1) =
                static_cast<double>(xtx[static_cast<std::size_t>(j) * p + q]);
    }
    // A singular system shows only as a pending error, so it is tested before the factor is used
    // to solve.
    system.factorCholesky(1, choleskyTolerance);
    if (errorPending())
        return false;
    Vector solution(p);
    system.solveCholesky(solution, nullptr);
    if (errorPending())
        return false;
    b.assign(static_cast<std::size_t>(p), 0.0);
    for (int j = 0; j < p; ++j)
        b[static_cast<std::size_t>(j)] = *solution.elementAddress(0, j);
    // A second pass over the rows squares the actual residuals. Taking the sum as a difference of
    // large moments would lose digits when the fit is close.
    long double ssr = 0.0L;
    for (int row = 0; row < n; ++row) {
        long double fit = 0.0L;
        for (int j = 0; j < p; ++j)
            fit +=
                static_cast<long double>(b[static_cast<std::size_t>(j)]) * model.regressor(row, j);
        const long double e = model.dependent(row) - fit;
        ssr += e * e;
    }
    // Without a spare degree of freedom there is no standard error. The NA is not a failure:
    // censoredStartingValues replaces it by a tiny positive scale.
    se = n > p ? std::sqrt(static_cast<double>(ssr / (n - p))) : naValue;
    return true;
}

} // namespace

// True means the estimation may go on, which includes the cases that are not tested here: a
// truncated sample, no observations, or no sample or regressors yet. False comes with the error
// set.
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
        // The points are looked up by observation number, not by row, so both vectors must reach
        // the last included observation. A value equal to a point counts as censored, and one that
        // meets both points counts as left only.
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
    // One observation outside the class is enough to pass: with n = 50, 49 left-censored values
    // are accepted and 50 are refused. The comparison relies on observationCount_ being the number
    // of included observations.
    if (left != n && right != n)
        return true;
    setErrorWithText(errInsufficientObservations, vstring(),
                     vstring("all " + std::to_string(n) + " observations are " +
                             (left == n ? "left" : "right") + " censored"));
    return false;
}

// Replaces the stored equation text by two equations: the linear index under its own name, then
// the dependent variable as its expected value given that index. When there is no text or no named
// dependent series, nothing changes and the result is still true; only an unknown distribution
// fails.
bool EquationEngine::writeCensoredEquation()
{
    const vstring *old = equation_.estimationEquation();
    const auto *dependent =
        regressors_ ? dynamic_cast<const series *>(regressors_->getMember(0)) : nullptr;
    if (!old || !dependent || dependent->name()[0] == '\0')
        return true;
    const CensoredDistribution *dist = censoredDistribution(methodCode_);
    if (!dist) {
        setErrorCode(errErrorDistribution);
        return false;
    }
    const CensoringPoints &censoring = model_.censoring;
    // For a dependent variable Y the index is called i_Y. The name is cut to 12 characters, and
    // the test for a text already rewritten compares against this same cut name, so both must be
    // formed alike.
    const std::string name = std::string(dependent->name()).substr(0, 12);
    const std::string index = "i_" + name;
    const std::string_view text = old->view();
    // The text before the first equal sign is the left side and the rest is the index expression.
    // Leaving a text that starts with the index name alone makes a second call harmless; otherwise
    // the expected value would be taken as an index and wrapped again.
    const std::size_t equal = text.find('=');
    // Texts kept from an estimation are written already.
    if (equal == std::string_view::npos || text.substr(0, index.size() + 2) == index + " =")
        return true;
    // The scale's name: the k-th coefficient name.
    command names(equation_.coefficientNames.value_or(vstring()));
    // Each pass overwrites the name, so after k tokens the last one remains. It is the scale
    // because the scale follows the slopes.
    std::string scale;
    for (int i = 0; i < coefficientCount_; ++i)
        scale = std::string(names.nextToken().view());
    // A point can be an expression. It must act as one operand both in the difference from the
    // index and in the product with its probability.
    const auto pointText = [](const vstring &pointOption) {
        vstring t(pointOption);
        t.parenthesizeUnlessName();
        return std::string(t.view());
    };
    const bool hasLeft = !censoring.leftText.isEmpty();
    const bool hasRight = !censoring.rightText.isEmpty();
    const std::string lt = hasLeft ? pointText(censoring.leftText) : std::string();
    const std::string rt = hasRight ? pointText(censoring.rightText) : std::string();
    // zL and zR are the standardised points, and dF is the probability of lying between them. With
    // both points it is F(zR)-F(zL), with only a left one 1-F(zL), and with only a right one
    // F(zR). The strings for an absent point are built but not used.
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
        // Each point contributes its value times the probability of being censored there. The
        // trailing plus sign is completed by the term for the uncensored range. A truncated sample
        // has no mass at its points and so skips this.
        if (hasLeft)
            out += lt + "*" + fL + " + ";
        if (hasRight)
            out += rt + "*" + "(1 - " + fR + ") + ";
    }
    // 4. The partial-moment difference between the points.
    std::string rightPart;
    std::string leftPart;
    // The parts form the integral of z times the density from zL to zR, as the value at zR minus
    // the value at zL. An absent side takes its limit at infinity. For the normal the integral is
    // the density at zL minus the density at zR, hence the signs.
    switch (methodCode_) {
    case 27:
        if (hasRight)
            rightPart = "-@DNORM(" + zR + ")";
        if (hasLeft)
            leftPart = (hasRight ? "+" : "") + std::string("@DNORM(") + zL + ")";
        break;
    // For the logistic the integral up to z equals log F(z) - z*(1-F(z)). It tends to 0 at both
    // ends, so an absent point needs no term. At z = 0 it is log(0.5), about -0.693.
    case 28: {
        const std::string cR = "@CLOGISTIC(" + zR + ")";
        const std::string cL = "@CLOGISTIC(" + zL + ")";
        if (hasRight)
            rightPart = "@LOG(" + cR + ") - " + zR + "*(1-" + cR + ")";
        if (hasLeft)
            leftPart = "-(@LOG(" + cL + ") - " + zL + "*(1-" + cL + "))";
        break;
    }
    // Here z is treated as the log of a unit exponential variable. The integral up to z is then
    // the derivative of the incomplete gamma function at shape 1, taken at exp(z). Without a right
    // point it reaches its full value, digamma(1), about -0.577, so rightPart is never empty in
    // this case.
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
    // With a normal distribution, a left point of 0, an index of 0 and a scale of 1, this is about
    // 0.399 and dF is 0.5. The censored mean is then 0.399, while the truncated one divides by dF
    // and gives 0.798. The factor dF>0 turns the censored term to zero when no probability lies
    // between the points.
    const std::string mt = "(" + rightPart + leftPart + ")";
    // 5. The expected value of y.
    if (censoring.isTruncated)
        out += index + "+" + scale + "*" + mt + "/(" + dF + ")";
    else
        out +=
            "(" + dF + ">" + "0" + ")" + "*(" + index + "*(" + dF + ")+" + scale + "*" + mt + ")";
    const vstring rewritten(out);
    equation_.setEstimationEquation(&rewritten);
    return true;
}

// The model may read series storage and the screening's points in place, so these must stay put
// while it is in use. Columns that cannot be read in place are copied into the data that moves
// into the model.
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
    // When the sample has no gaps the observation list stays empty and row r is simply first + r.
    // With first = 10 and last = 19, ten included observations need no list, but eight are listed
    // one by one.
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
        // The lag shifts the start of the column: first = 10 with lag -1 begins at element 9, and
        // n = 10 rows then need a length of at least 19. With first = 0 the same lag would start
        // before the data, so the column is copied.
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
    // The points of the rows: a span into the screening's points when the
    // rows are one run inside them, else a copy.
    const auto points = [&](const std::vector<double> &byObservation, double none,
                            std::vector<double> &copy) {
        // An observation beyond the end of the vector gets the value that stands for no point, so
        // it is not censored on that side.
        if (data.observations.empty() && first >= 0 &&
            static_cast<std::size_t>(first) + static_cast<std::size_t>(n) <= byObservation.size())
            return std::span<const double>(byObservation.data() + first,
                                           static_cast<std::size_t>(n));
        copy.resize(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row) {
            const auto t = static_cast<std::size_t>(observationOf(row));
            copy[static_cast<std::size_t>(row)] =
                t < byObservation.size() ? byObservation[t] : none;
        }
        return std::span<const double>(copy);
    };
    data.left = points(censoring.left, noLeftPoint, data.leftCopy);
    data.right = points(censoring.right, noRightPoint, data.rightCopy);
    if (!coefficientAddresses(coefficients, k, data.coefficients))
        return nullptr;
    data.dateOf = observationDateText();
    return std::make_unique<CensoredRegressionModel>(std::move(data));
}

// The table has eight columns: left, uncensored, right and all, then the same four again for the
// standard deviations. Row 0 holds the counts and row i + 1 belongs to member i. With countsOnly
// just row 0 exists, still eight wide.
std::unique_ptr<Matrix> EquationEngine::censoringClassStatistics(bool countsOnly) const
{
    if (errorPending() || !regressors_ || !sample_)
        return nullptr;
    const CensoringPoints &censoring = model_.censoring;
    const MemberValues dependent(*regressors_, 0);
    // 1. The class of an included observation: 0 left, 1 uncensored, 2 right.
    const auto classOf = [&](int t) {
        const auto at = static_cast<std::size_t>(t);
        const double left = at < censoring.left.size() ? censoring.left[at] : noLeftPoint;
        const double right = at < censoring.right.size() ? censoring.right[at] : noRightPoint;
        const double y = dependent.at(t);
        return static_cast<std::size_t>(y <= left ? 0 : y >= right ? 2 : 1);
    };
    const int members = countsOnly ? 0 : regressors_->count();
    auto table = std::make_unique<Matrix>(8, members + 1);
    for (int row = 0; row <= members; ++row)
        for (int col = 0; col < 8; ++col)
            *table->elementAddress(col, row) = 0.0;
    // 2. The counts by class and in all.
    std::array<long double, 4> count{0.0L, 0.0L, 0.0L, 0.0L};
    for (int t = sample_->first(); t <= sample_->last(); ++t) {
        if (!sample_->isIncluded(t))
            continue;
        count[classOf(t)] += 1.0L;
        count[3] += 1.0L;
    }
    for (int col = 0; col < 4; ++col)
        *table->elementAddress(col, 0) = static_cast<double>(count[static_cast<std::size_t>(col)]);
    // 3. Means and standard deviations (divisor count - 1) of each member by
    // class and overall; a class without observations keeps its zeros.
    for (int member = 0; member < members; ++member) {
        const MemberValues values(*regressors_, member);
        std::array<long double, 4> sum{0.0L, 0.0L, 0.0L, 0.0L};
        for (int t = sample_->first(); t <= sample_->last(); ++t) {
            if (!sample_->isIncluded(t))
                continue;
            const long double x = values.at(t);
            sum[classOf(t)] += x;
            sum[3] += x;
        }
        std::array<long double, 4> mean{0.0L, 0.0L, 0.0L, 0.0L};
        for (std::size_t c = 0; c < 4; ++c)
            mean[c] = count[c] > 0.0L ? sum[c] / count[c] : 0.0L;
        // The deviations need the finished means, hence the second pass. The overall squares are
        // taken around the overall mean, so they are not the sum of the three class values.
        std::array<long double, 4> squares{0.0L, 0.0L, 0.0L, 0.0L};
        for (int t = sample_->first(); t <= sample_->last(); ++t) {
            if (!sample_->isIncluded(t))
                continue;
            const long double x = values.at(t);
            const std::size_t c = classOf(t);
            squares[c] += (x - mean[c]) * (x - mean[c]);
            squares[3] += (x - mean[3]) * (x - mean[3]);
        }
        const int row = member + 1;
        for (std::size_t c = 0; c < 4; ++c) {
            // A class with a single observation gets its mean and an NA standard deviation, since
            // the divisor would be 0.
            if (count[c] == 0.0L)
                continue;
            *table->elementAddress(static_cast<int>(c), row) = static_cast<double>(mean[c]);
            *table->elementAddress(4 + static_cast<int>(c), row) =
                count[c] < 2.0L ? naValue
                                : std::sqrt(static_cast<double>(squares[c] / (count[c] - 1.0L)));
        }
    }
    return table;
}

void EquationEngine::noteCensoring()
{
    // 1. The counts-only class table: left, uncensored, right, all.
    results_->extraMatrix = censoringClassStatistics(true);
    // 2. The notes.
    const CensoringPoints &censoring = model_.censoring;
    if (censoring.isTruncated)
        addMessage(vstring("Truncated sample"));
    const vstring kind(censoring.isIndex ? " (indicator)" : " (value)");
    const auto texts = censoringOptionTexts(equation_.options);
    // The notes quote the options as given: "l=0" with value points yields "Left censoring (value)
    // series: 0". A truncated sample gets these lines as well as its own.
    for (const auto &[letter, text] : texts)
        addMessage(vstring(letter == 'L' ? "Left" : "Right") + " censoring" + kind +
                   " series: " + text);
    if (texts.empty())
        addMessage("Left censoring" + kind + (censoring.isIndex ? " is always zero" : " at zero"));
}

// The fraction s0 selects the start: 0 means zero slopes, 1 plain least squares, and other
// non-negative values scaled least squares. When it is NA or negative, the present coefficients
// are kept and only the scale is checked.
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
        // A logistic variable with scale s has standard deviation s*pi/sqrt(3), so a deviation of
        // 2 becomes a scale of about 1.103.
        if (methodCode_ == methodLogisticCensored)
            sigma *= logisticScaleOfDeviation;
        // 5. S=x shrinks the coefficients and widens the scale.
        if (s0 != 1.0) {
            // With s0 = 0.5 a slope of 4 and a scale of 2 become 2 and 4. An s0 of 0 also comes
            // through here, which is why the division of the scale is guarded.
            for (int j = 0; j < p; ++j)
                model.setCoefficient(j, s0 * model.coefficient(j));
            if (s0 != 0.0)
                sigma /= s0;
        }
        model.setCoefficient(p, sigma);
        // A start where some observation has no likelihood: a wider scale.
        (void)model.logLikelihood();
        // Only the non-positive likelihood error is retried, and it must be dropped before the
        // next evaluation can be judged. The widening compounds, so 100 steps reach about 2.7
        // times the first scale. Any other error, or the same one after the last try, is still
        // pending below and ends the run.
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
        // This test matters chiefly for a scale kept from the present coefficients, as the
        // computed start is given a positive one.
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
    // The scratch vector lives for the whole method because the residual span may point into it.
    std::vector<double> scratch;
    const std::span<double> byObservation =
        residualsByObservation(residualTarget, model.residualTargetLength(), scratch);
    SummaryStatistics statistics = emptySummaryStatistics();
    if (!model.isIndex()) {
        // 1. The least-squares statistics of y - E(y).
        const double ssr = model.residuals(byObservation, ResidualKind::ordinary);
        if (errorPending())
            return false;
        // The residuals of the rows: where they lie in one run, read in place.
        std::vector<double> rowResiduals;
        std::vector<std::int64_t> positions;
        std::span<const double> residuals;
        // Rows in one run can be read straight from the residuals by observation. With gaps they
        // are packed: rows at observations 3, 4 and 7 give three adjacent residuals and the
        // positions 3, 4 and 7.
        if (!model.hasGaps() && n > 0) {
            residuals = std::span<const double>(byObservation.data() + model.observation(0),
                                                static_cast<std::size_t>(n));
        } else {
            for (int row = 0; row < n; ++row) {
                rowResiduals.push_back(
                    byObservation[static_cast<std::size_t>(model.observation(row))]);
                positions.push_back(model.observation(row));
            }
            residuals = rowResiduals;
        }
        RegressionStatisticsInput input;
        input.residuals = residuals;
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
        // The mean is defined from one observation on and the standard deviation from two;
        // otherwise they are NA. The statistics not set in this branch keep their empty values.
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
    // The constant is recognised by its text, in either case, and not by its values: a series that
    // happens to be constant does not count. The search starts at 1 because member 0 is the
    // dependent variable.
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

// The coefficient list is declared before the model so that it outlives it, since the model is
// given the addresses of its coefficients. The statistics come after the maximisation because they
// evaluate the likelihood and residuals at the coefficients it leaves, and the same run settings
// then go to the covariance step.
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
    noteCensoring();
    if (errorPending())
        return false;
    if (!censoredStartingValues(*model))
        return false;
    LikelihoodRunSettings run;
    if (!maximizeLikelihoodModel(*model, coefficients, run, 0.0001))
        return false;
    if (!censoredStatistics(*model, residualTarget))
        return false;
    return applyLikelihoodCovarianceOption(*model, run);
}

} // namespace zolvin
