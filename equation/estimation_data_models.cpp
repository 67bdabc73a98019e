// estimation_data_models.cpp: the data set-up of the censored, ordered and count models: the
// screening of the dependent variable and of the censoring points, and the coefficients these
// models add to the regression.
#include "equation/estimation_engine.h"

#include "core/dates/basedate.h"
#include "core/dates/sample_data.h"
#include "core/text/command.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/estimator_types.h"
#include "expr/scalar_evaluation.h"
#include "series/series.h"
#include "series/series_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

// The ordered models' logistic and extreme-value methods (probit: methodOrderedProbit).
constexpr int methodOrderedLogit = 31;
constexpr int methodOrderedExtreme = 32;
// Limit-point and regression coefficients together of an ordered model.
constexpr int maxOrderedCoefficients = 750;
// Below this distance the dependent variable lies at its censoring point.
constexpr double censoringTolerance = 1e-32;
constexpr double largest = std::numeric_limits<double>::max();

// The value of a series at observation t read at the lag (NA outside it).
double valueAt(const series *s, int lag, int t)
{
    const int at = t + lag;
    if (!s || at < 0 || at >= s->length())
        return naValue;
    return *s->elementAddress(0, at);
}

// A value-less option word of the options (letter case ignored).
bool hasOptionWord(std::span<const vstring> options, char letter)
{
    for (const vstring &option : options)
        if (option.length() == 1 && (option[0] == letter || option[0] == letter + ('a' - 'A')))
            return true;
    return false;
}

// The text after "=" of the last option whose name is the letter; empty when none.
vstring optionValue(std::span<const vstring> options, char letter)
{
    vstring value;
    for (const vstring &option : options)
        if ((option[0] == letter || option[0] == letter + ('a' - 'A')) && option[1] == '=')
            value = option.right(option.length() - 2);
    return value;
}

// The values of a censoring text at every observation: a number is the same
// everywhere, any other text a series or an expression read at its lag.
bool censoringValues(const vstring &text, int nobs, std::vector<double> &out)
{
    const std::string_view view = text.view();
    double number = 0.0;
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), number);
    if (ec == std::errc() && end == view.data() + view.size()) {
        out.assign(static_cast<std::size_t>(nobs), number);
        return true;
    }
    series_list list(1);
    list.addSeriesByName(text, false, true, -1, true, 1, false, false, false, false);
    if (errorPending())
        return false;
    const auto *source = dynamic_cast<const series *>(list.getMember(0));
    out.resize(static_cast<std::size_t>(nobs));
    for (int t = 0; t < nobs; ++t)
        out[static_cast<std::size_t>(t)] = valueAt(source, list.memberLag(0), t);
    return true;
}

// An integer category value as its label text: "Limit_2:", "Limit_-1:".
vstring integerText(double value)
{
    return vstring(std::to_string(static_cast<long long>(value)));
}

} // namespace

void EquationEngine::addExtraCoefficient(const vstring &label, bool clear)
{
    ++coefficientCount_;
    const vstring name("C(" + std::to_string(coefficientCount_) + ")");
    vstring names = equation_.coefficientNames.value_or(vstring());
    // Texts kept from an estimation name the coefficient already.
    if (command(names).countTokens() < coefficientCount_) {
        // Names stay blank-separated when several are added one after another.
        const bool separated = names.isEmpty() || names.view().back() == ' ';
        equation_.coefficientNames = (separated ? names : names + " ") + name;
        vstring labels = clear ? vstring() : equation_.varianceLabels.value_or(vstring());
        equation_.varianceLabels = labels + label + name;
    }
}

bool EquationEngine::prepareModel()
{
    switch (estimatorType_) {
    case EstimatorKind::censored:
        return prepareCensored();
    case EstimatorKind::ordered:
        return prepareOrdered();
    case EstimatorKind::count:
        return prepareCount();
    case EstimatorKind::binary:
        return screenDependentValues(false);
    case EstimatorKind::leastSquares:
    case EstimatorKind::twoStage:
    case EstimatorKind::arch:
    case EstimatorKind::gmm:
    case EstimatorKind::leastSquaresDropping:
        return !errorPending();
    }
    unreachable();
}

bool EquationEngine::screenDependentValues(bool singleValueAllowed)
{
    if (errorPending() || !sample_ || !regressors_)
        return false;
    if (coefficientCount_ == 0 && estimatorType_ != EstimatorKind::ordered) {
        setErrorCode(errNoCoefficients);
        return false;
    }
    if (observationCount_ < coefficientCount_) {
        setErrorCode(errInsufficientObservations);
        if (estimatorType_ == EstimatorKind::binary)
            appendErrorDetailText("after excluding missing and non-(0-1) observations");
        return false;
    }
    const auto *dependent = dynamic_cast<const series *>(regressors_->getMember(0));
    const int lag = regressors_->memberLag(0);
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    const std::span<const std::int16_t> included = sample_->includeFlags();
    const int last = std::min(sample_->last(), static_cast<int>(included.size()) - 1);
    // The distinct values and their counts: a short list searched from the
    // last value found (a discrete dependent variable has few values), then
    // a map once the list is full.
    constexpr std::size_t listed = 32;
    std::vector<std::pair<double, int>> recent;
    std::map<double, int> counts;
    std::size_t hint = 0;
    for (int t = std::max(sample_->first(), 0); t <= last; ++t) {
        if (included[static_cast<std::size_t>(t)] == 0)
            continue;
        const double y = valueAt(dependent, lag, t);
        if (isNA(y))
            continue;
        if (std::floor(y) != std::ceil(y)) {
            setErrorWithText(errDependentNotInteger, vstring(),
                             sample_->obsToText(t, 0, 0, dayFirst));
            return false;
        }
        // Category values are written as integers in the labels: a value
        // beyond a 64-bit integer has no such text.
        if (std::fabs(y) >= 9.2e18) {
            setErrorWithText(errDependentNotInteger, vstring(),
                             sample_->obsToText(t, 0, 0, dayFirst) +
                                 ": the value lies beyond the integer range");
            return false;
        }
        if (hint < recent.size() && recent[hint].first == y) {
            ++recent[hint].second;
            continue;
        }
        hint = 0;
        while (hint < recent.size() && recent[hint].first != y)
            ++hint;
        if (hint < recent.size()) {
            ++recent[hint].second;
        } else if (recent.size() < listed) {
            recent.emplace_back(y, 1);
        } else {
            ++counts[y];
            hint = 0;
        }
    }
    for (const auto &[value, count] : recent)
        counts[value] += count;
    if (counts.size() < 2 && !singleValueAllowed) {
        setErrorCode(errNoVariance);
        return false;
    }
    DependentCategories &categories = model_.categories;
    categories = DependentCategories{};
    for (const auto &[value, count] : counts) {
        categories.values.push_back(value);
        categories.counts.push_back(count);
    }
    categories.categoryOf.assign(static_cast<std::size_t>(std::max(sample_->nobs(), 0)), 0);
    const double *values = categories.values.data();
    const std::size_t valueCount = categories.values.size();
    std::size_t previous = 0;
    for (int t = std::max(sample_->first(), 0); t <= last; ++t) {
        const double y = valueAt(dependent, lag, t);
        if (included[static_cast<std::size_t>(t)] == 0 || isNA(y))
            continue;
        // The category of the previous observation first, else a search.
        if (values[previous] != y)
            previous =
                static_cast<std::size_t>(std::lower_bound(values, values + valueCount, y) - values);
        categories.categoryOf[static_cast<std::size_t>(t)] = static_cast<int>(previous) + 1;
    }
    return true;
}

bool EquationEngine::prepareOrdered()
{
    if (!screenDependentValues(false))
        return false;
    const DependentCategories &categories = model_.categories;
    const int total = categories.count() + coefficientCount_;
    if (total > maxOrderedCoefficients) {
        setErrorWithText(
            errTooManyCoefficients, vstring(),
            vstring(std::to_string(total) + ">" + std::to_string(maxOrderedCoefficients)));
        return false;
    }
    // One limit point between each pair of neighbouring values.
    for (int j = 1; j < categories.count(); ++j)
        addExtraCoefficient("Limit_" + integerText(categories.values[j]) + ":", j == 1);
    if (errorPending())
        return false;
    writeOrderedEquation();
    return true;
}

void EquationEngine::writeOrderedEquation()
{
    const vstring *old = equation_.estimationEquation();
    const DependentCategories &categories = model_.categories;
    const auto *dependent = dynamic_cast<const series *>(regressors_->getMember(0));
    if (!old || categories.count() < 2 || !dependent || dependent->name()[0] == '\0')
        return;
    const std::string name = std::string(dependent->name()).substr(0, 12);
    const std::string index = "I_" + name;
    const std::string_view text = old->view();
    const std::size_t equal = text.find('=');
    // Texts kept from an estimation are written already.
    if (equal == std::string_view::npos || text.substr(0, index.size() + 2) == index + " =")
        return;
    const char *cdf = methodCode_ == methodOrderedLogit     ? "@CLOGISTIC"
                      : methodCode_ == methodOrderedExtreme ? "@CEXTREME"
                                                            : "@CNORM";
    // The limit points' names follow the regressors' names.
    command names(equation_.coefficientNames.value_or(vstring()));
    for (int i = 0; i < coefficientCount_ - (categories.count() - 1); ++i)
        (void)names.nextToken();
    std::vector<std::string> limits;
    for (int j = 1; j < categories.count(); ++j)
        limits.emplace_back(names.nextToken().view());
    const auto probability = [&](int j) {
        return std::string(cdf) + "(" + limits[j] + "-" + index + ")";
    };
    const auto valueName = [&](int j) {
        return name + "_" + std::string(integerText(categories.values[j]).view()) + " = ";
    };
    std::string out = index + " = " + std::string(text.substr(equal + 1)) + "\r\n\r\n";
    out += valueName(0) + probability(0) + "\r\n";
    const int last = categories.count() - 1;
    for (int j = 1; j < last; ++j)
        out += valueName(j) + probability(j) + " - " + probability(j - 1) + "\r\n";
    out += valueName(last) + "1 - " + probability(last - 1);
    const vstring rewritten(out);
    equation_.setEstimationEquation(&rewritten);
}

bool EquationEngine::prepareCount()
{
    model_.qmlParameter = 1.0;
    if (methodCode_ == methodCountNegbinMl)
        addExtraCoefficient(vstring("SHAPE:"), true);
    if (methodCode_ == methodCountNormalQml || methodCode_ == methodCountNegbinQml) {
        for (const vstring &option : equation_.options) {
            if ((option[0] != 'V' && option[0] != 'v') || option[1] != '=')
                continue;
            const double value = evaluateScalarExpression(option.right(option.length() - 2));
            if (errorPending())
                return false;
            if (!isNA(value) && value > 0.0)
                model_.qmlParameter = value;
        }
    }
    // A count that never changes is a model still: one value is no error.
    if (!screenDependentValues(true))
        return false;
    // Except when it is 0 everywhere: the likelihood then rises without end
    // as C falls, and no estimate exists.
    const DependentCategories &categories = model_.categories;
    if (categories.count() == 1 && categories.values[0] == 0.0) {
        setErrorCode(errNoVariance);
        return false;
    }
    // A negative count has no likelihood: refused here, at its observation.
    if (categories.count() == 0 || categories.values[0] >= 0.0)
        return true;
    const auto first = std::find(categories.categoryOf.begin(), categories.categoryOf.end(), 1);
    const int t = static_cast<int>(first - categories.categoryOf.begin());
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    setErrorWithText(errNonPositiveLikelihood, vstring(),
                     sample_->obsToText(t, 0, 0, dayFirst) + ": count data must be non-negative");
    return false;
}

bool EquationEngine::parseCensoringOptions()
{
    CensoringPoints &censoring = model_.censoring;
    censoring = CensoringPoints{};
    censoring.leftText = optionValue(equation_.options, 'L');
    censoring.rightText = optionValue(equation_.options, 'R');
    censoring.isIndex = hasOptionWord(equation_.options, 'I');
    censoring.isTruncated = hasOptionWord(equation_.options, 'T');
    if (censoring.isIndex && censoring.isTruncated) {
        setErrorCode(errIndexedTruncation);
        return false;
    }
    if (censoring.leftText.isEmpty() && censoring.rightText.isEmpty())
        censoring.leftText = vstring("0");
    return true;
}

bool EquationEngine::prepareCensored()
{
    if (!parseCensoringOptions() || !screenCensoring())
        return false;
    addExtraCoefficient(vstring("SCALE:"), true);
    return !errorPending() && writeCensoredEquation();
}

bool EquationEngine::screenCensoring()
{
    if (errorPending() || !sample_ || !regressors_)
        return false;
    // The starting values regress the dependent variable as written: a lagged
    // one cannot be censored at its own observations.
    if (regressors_->memberLag(0) != 0) {
        setErrorCode(errNoStartingValues);
        return false;
    }
    CensoringPoints &censoring = model_.censoring;
    const bool hasLeft = !censoring.leftText.isEmpty();
    const bool hasRight = !censoring.rightText.isEmpty();
    const int nobs = std::max(sample_->nobs(), 0);
    std::vector<double> leftValues;
    std::vector<double> rightValues;
    if ((hasLeft && !censoringValues(censoring.leftText, nobs, leftValues)) ||
        (hasRight && !censoringValues(censoring.rightText, nobs, rightValues)))
        return false;
    const auto pointAt = [](const std::vector<double> &values, int t) {
        return values.empty() ? naValue : values[static_cast<std::size_t>(t)];
    };
    // Observations without their censoring points leave the sample.
    std::vector<double> marker(static_cast<std::size_t>(nobs), 0.0);
    for (int t = 0; t < nobs; ++t)
        if ((hasLeft && isNA(pointAt(leftValues, t))) ||
            (hasRight && isNA(pointAt(rightValues, t))))
            marker[static_cast<std::size_t>(t)] = naValue;
    sample_->excludeMissingOfSeries(marker, 0);
    std::fill(marker.begin(), marker.end(), 0.0);
    censoring.left.assign(static_cast<std::size_t>(nobs), -largest);
    censoring.right.assign(static_cast<std::size_t>(nobs), largest);
    const auto *dependent = dynamic_cast<const series *>(regressors_->getMember(0));
    for (int t = sample_->first(); t <= sample_->last(); ++t) {
        if (!sample_->isIncluded(t))
            continue;
        const auto at = static_cast<std::size_t>(t);
        const double y = valueAt(dependent, 0, t);
        const double l = pointAt(leftValues, t);
        const double r = pointAt(rightValues, t);
        int error = 0;
        if (censoring.isIndex) {
            if (hasLeft && hasRight && l == 1.0 && r == 1.0)
                error = errBothCensoringIndicators;
            else if ((hasLeft && l != 0.0 && l != 1.0) || (hasRight && r != 0.0 && r != 1.0))
                error = errCensoringIndicatorValue;
            if (hasLeft && l == 1.0) {
                censoring.left[at] = y;
                marker[at] = naValue;
            }
            if (hasRight && r == 1.0) {
                censoring.right[at] = y;
                marker[at] = naValue;
            }
        } else {
            if (hasLeft && hasRight && l >= r)
                error = errCensoringLimitsOrder;
            else if ((hasLeft && l > y) || (hasRight && r < y))
                error = errOutsideCensoringLimits;
            if (hasLeft) {
                censoring.left[at] = l;
                if (std::fabs(y - l) < censoringTolerance)
                    marker[at] = naValue;
            }
            if (hasRight) {
                censoring.right[at] = r;
                if (std::fabs(y - r) < censoringTolerance)
                    marker[at] = naValue;
            }
        }
        if (error != 0) {
            const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
            setErrorWithText(error, vstring(), sample_->obsToText(t, 0, 0, dayFirst));
            return false;
        }
    }
    // A truncated sample holds only the observations between the points.
    if (censoring.isTruncated)
        sample_->excludeMissingOfSeries(marker, 0);
    observationCount_ = sample_->included();
    return refuseOneSidedCensoring();
}

} // namespace zolvin
