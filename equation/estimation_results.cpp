// estimation_results.cpp: the results of an estimation, its summary statistics and the
// equation's @-members.
#include "equation/estimation_results.h"

#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/objects/object_values.h"
#include "core/objects/string_object.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/clock/clock.h"
#include "series/coef_list.h"

#include <cmath>
#include <string_view>

namespace zolvin {

namespace {

// The equation's own member code beyond the statistic indexes and the
// shared member codes.
constexpr int memberHannanQuinn = 34;

const KeywordEntry equationMembers[] = {
    {"@AIC", statAkaike, memberKindScalar},
    {"@COEF", memberCodeCoefficients, memberKindObject},
    {"@COEFCOV", memberCodeCovariance, memberKindObject},
    {"@COEFS", memberCodeCoefficients, memberKindObject},
    {"@COV", memberCodeCovariance, memberKindObject},
    {"@COVARIANCE", memberCodeCovariance, memberKindObject},
    {"@DW", statDurbinWatson, memberKindScalar},
    {"@F", statF, memberKindScalar},
    {"@HQ", memberHannanQuinn, memberKindScalar},
    {"@JSTAT", statJ, memberKindScalar},
    {"@LOGL", statLogLikelihood, memberKindScalar},
    {"@MEANDEP", statMeanDependent, memberKindScalar},
    {"@NAME", memberCodeName, memberKindObject},
    {"@NCOEF", statCoefficients, memberKindScalar},
    {"@NCOEFS", statCoefficients, memberKindScalar},
    {"@R2", statR2, memberKindScalar},
    {"@RBAR2", statAdjustedR2, memberKindScalar},
    {"@REGOBS", statObservations, memberKindScalar},
    {"@SC", statSchwarz, memberKindScalar},
    {"@SCHWARZ", statSchwarz, memberKindScalar},
    {"@SDDEP", statSdDependent, memberKindScalar},
    {"@SE", statRegressionSe, memberKindScalar},
    {"@SSR", statSumSquaredResid, memberKindScalar},
    {"@STDERR", memberCodeStandardErrors, memberKindObject},
    {"@STDERRS", memberCodeStandardErrors, memberKindObject},
    {"@TSTAT", memberCodeTStatistics, memberKindObject},
    {"@TSTATS", memberCodeTStatistics, memberKindObject},
    {nullptr, -1, 0},
};

// Whether a member code reads one fixed statistic.
bool isStatisticMember(int code)
{
    return (code >= 0 && code <= 10) || code == statJ || code == statCoefficients ||
           code == statObservations;
}

ObjectRef ownedScalar(double value)
{
    return ObjectRef{new Scalar(value), 1};
}

// Diagonal element i of the covariance; NA outside it.
double covarianceDiagonal(const TriangularMatrix &covariance, int i)
{
    const double *element = covariance.elementAddress(i, i);
    return element ? *element : naValue;
}

// A new column vector of the values.
ObjectRef ownedVector(const std::vector<double> &values)
{
    auto *made = new Vector(static_cast<int>(values.size()));
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        if (double *element = made->elementAddress(0, i))
            *element = values[static_cast<std::size_t>(i)];
    return ObjectRef{made, 1};
}

// The coefficient estimate a name such as C(2) or c(1+1) stands for, by its
// place among the coefficient names; error 105 when none matches.
ObjectRef coefficientMember(const Equation &equation, const vstring &member)
{
    if (equation.hasEstimates() && equation.coefficientNames && member.findChar('(') > 0) {
        vstring wanted = evaluateIndexSuffix(member);
        if (errorPending())
            return {};
        wanted.upperCaseOutsideQuotes();
        command names(*equation.coefficientNames);
        names.upperCaseOutsideQuotes();
        const std::vector<double> &values = equation.results()->values();
        for (std::size_t i = 0;; ++i) {
            const vstring token = names.nextToken();
            if (token.isEmpty() || errorPending())
                break;
            if (token == wanted && i < values.size())
                return ownedScalar(values[i]);
        }
    }
    setErrorWithText(errNotAMember, member, equation.nameText());
    return {};
}

} // namespace

// ---- summary_stat --------------------------------------------------------------------------

summary_stat::summary_stat(int extraCount)
    : values_(static_cast<std::size_t>(summaryFixedCount + std::max(extraCount, 0)), naValue),
      labels_(static_cast<std::size_t>(std::max(extraCount, 0)))
{
}

void summary_stat::setExtraCount(int n)
{
    if (n <= 0)
        return;
    values_.assign(values_.begin(), values_.begin() + summaryFixedCount);
    values_.resize(static_cast<std::size_t>(summaryFixedCount + n), naValue);
    labels_.assign(static_cast<std::size_t>(n), vstring());
}

void summary_stat::setExtra(int index, double value, const vstring &label)
{
    if (index < 0 || index > summaryFixedCount || index >= extraCount()) {
        setErrorCode(errSilent);
        return;
    }
    values_[static_cast<std::size_t>(summaryFixedCount + index)] = value;
    labels_[static_cast<std::size_t>(index)] = label;
}

double summary_stat::value(int i) const
{
    return i >= 0 && i < valueCount() ? values_[static_cast<std::size_t>(i)] : naValue;
}

void summary_stat::setValue(int i, double v)
{
    if (i >= 0 && i < valueCount())
        values_[static_cast<std::size_t>(i)] = v;
}

void summary_stat::assignFromRecord(std::vector<double> values, std::vector<vstring> labels)
{
    const int extras = std::max(static_cast<int>(values.size()) - summaryFixedCount, 0);
    values.resize(static_cast<std::size_t>(summaryFixedCount + extras), naValue);
    labels.resize(static_cast<std::size_t>(extras));
    values_ = std::move(values);
    labels_ = std::move(labels);
}

// ---- EqEstimates ---------------------------------------------------------------------------

EqEstimates::EqEstimates(Equation *owner, int covarianceOrder, int length, bool weighted)
    : timeStamp(platform::programClock().wallSeconds()),
      statistics(std::make_unique<summary_stat>()),
      covariance(std::make_unique<TriangularMatrix>(std::max(covarianceOrder, 0))), owner_(owner),
      values_(static_cast<std::size_t>(std::max(length, 0)), 0.0)
{
    if (weighted)
        unweightedStatistics = std::make_unique<summary_stat>();
}

EqEstimates::~EqEstimates() = default;

std::unique_ptr<EqEstimates> EqEstimates::copyFor(Equation *newOwner) const
{
    auto made = std::make_unique<EqEstimates>(newOwner, 0, 0);
    made->values_ = values_;
    made->timeStamp = timeStamp;
    made->sampleText = sampleText;
    made->noteCount = noteCount;
    made->notes = notes;
    made->statistics = std::make_unique<summary_stat>(*statistics);
    made->covariance = std::make_unique<TriangularMatrix>(*covariance);
    if (unweightedStatistics)
        made->unweightedStatistics = std::make_unique<summary_stat>(*unweightedStatistics);
    if (pdlStandardErrors)
        made->pdlStandardErrors = std::make_unique<std::vector<double>>(*pdlStandardErrors);
    if (extraMatrix)
        made->extraMatrix = std::make_unique<Matrix>(*extraMatrix);
    return made;
}

void EqEstimates::clear()
{
    noteCount = sampleNoteLines;
    notes = {};
    statistics = std::make_unique<summary_stat>();
    covariance = std::make_unique<TriangularMatrix>(0);
    unweightedStatistics.reset();
    pdlStandardErrors.reset();
    extraMatrix.reset();
}

void EqEstimates::addMessage(const vstring &text)
{
    if (noteCount >= maxNoteLines)
        return;
    notes[static_cast<std::size_t>(noteCount)] = text;
    ++noteCount;
}

void EqEstimates::storeCoefficientValues()
{
    if (errorPending() || !owner_ || !owner_->coefficientNames)
        return;
    const coef_list list(*owner_->coefficientNames);
    storeCoefficientValues(list);
}

void EqEstimates::storeCoefficientValues(const coef_list &list)
{
    if (errorPending())
        return;
    Vector current(list.count());
    list.getRow(current);
    for (int i = 0; i < list.count() && i < static_cast<int>(values_.size()); ++i)
        values_[static_cast<std::size_t>(i)] = *current.elementAddress(0, i);
}

int EqEstimates::coefficientCount() const
{
    return covariance ? covariance->order() : 0;
}

// ---- The equation's @-members --------------------------------------------------------------

const KeywordEntry *Equation::dataMemberTable() const
{
    return equationMembers;
}

ObjectRef Equation::evaluateDataMember(const vstring &member)
{
    if (errorPending())
        return {};
    vstring word = member.trimmed();
    word.upperCaseOutsideQuotes();
    const int code = lookupKeyword(equationMembers, word.view());
    if (code == memberCodeName)
        return ObjectRef{new StringObject(nameText()), 1};
    if (code == -1)
        return coefficientMember(*this, word);
    if (!results_) {
        setErrorWithText(errNoEstimates, vstring(), vstring());
        return {};
    }
    const EqEstimates *results = results_.get();
    const int k = results->coefficientCount();
    const TriangularMatrix &covariance = *results->covariance;
    if (isStatisticMember(code))
        return ownedScalar(results->statistics->value(code));
    switch (code) {
    case memberCodeCoefficients:
        return ownedVector(std::vector<double>(
            results->values().begin(),
            results->values().begin() + std::min<std::size_t>(k, results->values().size())));
    case memberCodeCovariance:
        return ObjectRef{new TriangularMatrix(covariance), 1};
    case memberCodeStandardErrors: {
        std::vector<double> errors(static_cast<std::size_t>(k));
        for (int i = 0; i < k; ++i)
            errors[static_cast<std::size_t>(i)] = std::sqrt(covarianceDiagonal(covariance, i));
        return ownedVector(errors);
    }
    case memberCodeTStatistics: {
        // Every element is computed; a zero or missing standard error leaves
        // its element NA and error 66 pending.
        std::vector<double> ratios(static_cast<std::size_t>(k), naValue);
        bool dividedByZero = false;
        for (int i = 0; i < k; ++i) {
            const double se = std::sqrt(covarianceDiagonal(covariance, i));
            const double value = i < static_cast<int>(results->values().size())
                                     ? results->values()[static_cast<std::size_t>(i)]
                                     : naValue;
            if (isNA(se) || se <= 0.0)
                dividedByZero = true;
            else
                ratios[static_cast<std::size_t>(i)] = value / se;
        }
        ObjectRef made = ownedVector(ratios);
        if (dividedByZero)
            setErrorWithText(errDivisionByZero, vstring(), vstring());
        return made;
    }
    case memberHannanQuinn: {
        const double n = results->statistics->value(statObservations);
        const double k2 = results->statistics->value(statCoefficients);
        const double logL = results->statistics->value(statLogLikelihood);
        if (isNA(n) || n <= 0.0)
            return ownedScalar(naValue);
        const double hq = (2.0 * k2 * std::log(std::log(n)) - 2.0 * logL) / n;
        return ownedScalar(std::isfinite(hq) ? hq : naValue);
    }
    default:
        return {};
    }
}

} // namespace zolvin
