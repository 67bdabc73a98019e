// polynomial_lags.cpp: the Almon variables of PDL terms and their lag distributions.
#include "equation/polynomial_lags.h"

#include "core/dates/sample.h"
#include "core/dates/sample_data.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/estimation_results.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_list.h"

#include <cmath>
#include <memory>
#include <string>

namespace zolvin {
namespace {

// x^n by repeated multiplication, x^0 = 1 (0^0 too).
double power(double x, int n)
{
    double result = 1.0;
    for (int i = 0; i < n; ++i)
        result *= x;
    return result;
}

// The member text of variable number of the mode: "PDL" + mode + number.
vstring variableText(int mode, int number)
{
    // The number is not padded, so variable 1 of mode 0 is PDL01 and variable 10 is PDL010.
    return vstring(std::string_view("PDL" + std::to_string(mode) + std::to_string(number)));
}

// The values of the list's only member as the term's series; error 71 for a
// group of several series.
const series *termSeries(const series_list &source, const PdlTerm &term)
{
    // A single member that is not a series fails the cast and ends in the same error as a group of
    // several.
    const auto *s =
        source.count() == 1 ? dynamic_cast<const series *>(source.getMember(0)) : nullptr;
    if (!s)
        setErrorWithText(errIncompletePdl, term.seriesText, vstring("the term needs one series"));
    return s;
}

// Sum over the lags l of weights[l] * values[at - l]; NA when one of them
// lies outside the values.
double weightedLags(std::span<const double> values, int at, const std::vector<double> &weights)
{
    const int lags = static_cast<int>(weights.size()) - 1;
    // The sum reads values[at - lags] up to values[at], so both ends are checked. With five
    // weights the first usable position is 4; a term series with a lead can push at past the last
    // value.
    if (at - lags < 0 || at >= static_cast<int>(values.size()))
        return naValue;
    double sum = 0.0;
    for (int lag = 0; lag <= lags; ++lag)
        sum += weights[static_cast<std::size_t>(lag)] * values[static_cast<std::size_t>(at - lag)];
    return sum;
}

} // namespace

PdlShape PdlShape::of(const PdlTerm &term)
{
    PdlShape shape;
    shape.lags = term.lags;
    shape.degree = term.degree;
    shape.nearEnd = term.constraint == 1 || term.constraint == 3 ? 1 : 0;
    shape.farEnd = term.constraint >= 2 ? 1 : 0;
    // Centring keeps the powers small: with L = 4 the positions run from -2 to 2 and s^2 stays
    // within 4, not 16. The division truncates, so L = 3 gives centre 1 and positions -1 to 2. A
    // near end needs its zero at position 0 and so rules centring out.
    shape.centre = shape.nearEnd ? 0 : term.lags / 2;
    shape.firstPower = shape.nearEnd;
    shape.lastPower = term.degree - shape.farEnd;
    shape.firstPosition = shape.nearEnd - shape.centre;
    // This is the position of lag L + 1. For L = 4 with only the far end it is 4 + 1 + 0 - 2 = 3,
    // and degree 2 makes farPower 9.
    shape.farPoint = term.lags + 1.0 + shape.nearEnd - shape.centre;
    shape.farPower = power(shape.farPoint, term.degree);
    return shape;
}

double PdlShape::weight(int powerIndex, int position) const
{
    const double s = position;
    double r = power(s, powerIndex);
    // At s = farPoint the subtracted part equals u^j, so each weight vanishes there whatever the
    // coefficients are. This is how the far end takes up the highest power, which is then not
    // estimated.
    if (farEnd)
        r -= power(s, degree) * power(farPoint, powerIndex) / farPower;
    return r;
}

// The counts come from the shapes alone, so mapLagCoefficients also works on a list whose
// variables were never built, given the right first index.
PDL_list::PDL_list(std::span<const PdlTerm> terms, int firstIndex)
    : terms_(terms.begin(), terms.end()), firstIndex_(firstIndex)
{
    for (const PdlTerm &term : terms_) {
        variableCount_ += PdlShape::of(term).powerCount();
        lagTotal_ += term.lags + 1;
    }
}

bool PDL_list::buildVariables(series_list &target, int mode)
{
    if (errorPending())
        return false;
    // Member 0 of a regressor list is the dependent variable, so a member's coefficient index is
    // its position less one: after Y and C the first variable is member 2 and has index 1. An
    // empty target gives -1, which mapLagCoefficients refuses.
    firstIndex_ = target.count() - 1;
    // The constructor has already filled both totals, so they restart here or they would be
    // counted twice.
    variableCount_ = 0;
    lagTotal_ = 0;
    for (const PdlTerm &term : terms_) {
        const PdlShape shape = PdlShape::of(term);
        lagTotal_ += term.lags + 1;
        series_list source(1);
        source.addSeriesByName(term.seriesText, false, true, -1, false, 1, false, false, false,
                               false);
        if (errorPending())
            return false;
        const series *x = termSeries(source, term);
        if (!x)
            return false;
        // The lag written in the term's own text, -1 for X(-1), is added to t when values are
        // read, so lag l of that term reads x[t - 1 - l].
        const int shift = source.memberLag(0);
        const std::span<const double> values(x->elementAddress(0, 0), x->length());

        // The observations where the series and its lags 1 .. L have values,
        // over the whole workfile range.
        sample included(-1, nullptr);
        if (errorPending())
            return false;
        SeriesColumnVector column;
        column.add(values, shift);
        // Passing the term's lag count drops an observation when a lag is missing too: with two
        // lags, a gap at 20 also removes 21 and 22.
        included.excludeMissing(column, nullptr, term.lags, 0, 9999);

        // The weights depend on the power and the lag but not on t, so they are worked out once
        // per variable. A shape without estimated powers skips the loop and adds nothing.
        for (int j = shape.firstPower; j <= shape.lastPower; ++j) {
            std::vector<double> weights(static_cast<std::size_t>(term.lags) + 1);
            for (int lag = 0; lag <= term.lags; ++lag)
                weights[static_cast<std::size_t>(lag)] = shape.weight(j, shape.firstPosition + lag);
            auto *variable = new series();
            const int n = variable->length();
            double *out = variable->elementAddress(0, 0);
            // Observations skipped here keep the value the new series started with. The test on n
            // keeps the writes inside the series.
            for (int t = included.first(); t <= included.last() && t < n; ++t) {
                if (!included.isIncluded(t))
                    continue;
                out[t] = weightedLags(values, t + shift, weights);
            }
            // The count rises before the text is made, so numbering starts at 1 and carries on
            // from one term to the next.
            ++variableCount_;
            const vstring text = variableText(mode, variableCount_);
            target.insertMember(variable, 0, true, -1, true, &text);
            // Variables inserted before a failure stay in the target.
            if (errorPending())
                return false;
        }
    }
    return true;
}

double PDL_list::lagStandardError(const TriangularMatrix &covariance, std::span<const double> r,
                                  int first)
{
    double variance = 0.0;
    // Both indices run over all powers, so each covariance enters twice: for two powers the sum is
    // r0^2 V00 + 2 r0 r1 V01 + r1^2 V11.
    for (std::size_t i = 0; i < r.size(); ++i)
        for (std::size_t j = 0; j < r.size(); ++j)
            variance += r[i] * r[j] *
                        *covariance.elementAddress(first + static_cast<int>(j),
                                                   first + static_cast<int>(i));
    // Rounding can leave a variance that should be 0 slightly negative, and its root would be NaN.
    return std::sqrt(std::max(0.0, variance));
}

bool PDL_list::mapLagCoefficients(std::span<const double> coefficients,
                                  const TriangularMatrix &covariance, PdlLagDistribution &out) const
{
    if (errorPending())
        return false;
    const int needed = firstIndex_ + variableCount_;
    if (firstIndex_ < 0 || static_cast<int>(coefficients.size()) < needed ||
        covariance.rowCount() < needed) {
        setErrorWithText(
            errInternal, vstring(),
            vstring(std::string_view("PDL coefficients end at " + std::to_string(needed) +
                                     ", results hold " + std::to_string(coefficients.size()))));
        return false;
    }
    out.lagCoefficients.clear();
    out.standardErrors.assign(2 * terms_.size() + static_cast<std::size_t>(lagTotal_) + 1, 0.0);
    // Two cursors run across the terms: next through the standard error array, first through the
    // coefficients.
    std::size_t next = 0;
    int first = firstIndex_;
    for (const PdlTerm &term : terms_) {
        const PdlShape shape = PdlShape::of(term);
        // With lags of 0 or more u is at least 1, so this stops terms with a negative lag count,
        // such as L = -1, where u = 0.
        if (shape.farEnd && shape.farPower == 0.0) {
            setErrorCode(errDivisionByZero);
            return false;
        }
        const auto powers = static_cast<std::size_t>(shape.powerCount());
        std::vector<double> r(powers);
        std::vector<double> summedWeights(powers, 0.0);
        double sum = 0.0;
        for (int lag = 0; lag <= term.lags; ++lag) {
            double beta = 0.0;
            for (std::size_t j = 0; j < powers; ++j) {
                r[j] =
                    shape.weight(shape.firstPower + static_cast<int>(j), shape.firstPosition + lag);
                beta += r[j] * coefficients[static_cast<std::size_t>(first) + j];
                // The sum of the lags is linear in the coefficients with these summed weights, so
                // its standard error takes in the covariances between lags, which adding up the
                // single errors would miss.
                summedWeights[j] += r[j];
            }
            out.lagCoefficients.push_back(beta);
            sum += beta;
            out.standardErrors[next++] = lagStandardError(covariance, r, first);
        }
        out.standardErrors[next++] = sum;
        out.standardErrors[next++] = lagStandardError(covariance, summedWeights, first);
        first += static_cast<int>(powers);
    }
    return true;
}

bool PDL_list::mapLagCoefficients(EqEstimates &results, Vector *coefficientVector) const
{
    const int k = results.coefficientCount();
    std::vector<double> &values = results.values();
    if (static_cast<int>(values.size()) < k) {
        setErrorWithText(errInternal, vstring(),
                         vstring("results hold fewer values than PDL needs"));
        return false;
    }
    PdlLagDistribution distribution;
    // The view stops at k, so values stored behind the estimates cannot pass for coefficients. The
    // map fills a local distribution, so a failure leaves the results as they were.
    if (!mapLagCoefficients(std::span<const double>(values.data(), static_cast<std::size_t>(k)),
                            *results.covariance, distribution))
        return false;
    // The size is set from k, not from the current length, so a second call overwrites the lags
    // instead of appending them again.
    values.resize(static_cast<std::size_t>(k) + distribution.lagCoefficients.size());
    for (std::size_t i = 0; i < distribution.lagCoefficients.size(); ++i) {
        values[static_cast<std::size_t>(k) + i] = distribution.lagCoefficients[i];
        const int element = k + static_cast<int>(i);
        // Lags beyond the end of the vector are kept in the results only.
        if (coefficientVector && element < coefficientVector->rowCount())
            *coefficientVector->elementAddress(0, element) = distribution.lagCoefficients[i];
    }
    results.pdlStandardErrors =
        std::make_unique<std::vector<double>>(std::move(distribution.standardErrors));
    return true;
}

} // namespace zolvin
