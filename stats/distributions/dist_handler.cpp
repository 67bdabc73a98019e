// dist_handler.cpp: the maximum-likelihood driver of the fitted distributions: the borrowed
// coefficients C(1) .. C(k), the objective and moment callbacks of the optimiser, and the method
// lines of the output.
#include "stats/distributions/fitted_distributions.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/optim/iteration_limits.h"
#include "series/coef_list.h"
#include "stats/distributions/distributions_internal.h"
#include "stats/distributions/edf_procedure.h"

#include <cmath>

namespace zolvin {

namespace {

// A number in the best fit of 8 characters without its leading blanks.
vstring compactNumber(double value)
{
    // The blanks are cut so that the number can stand directly after an equals sign in the method
    // lines.
    return formatNumberInField(value, -8).trimmedLeft();
}

} // namespace

namespace dist_detail {

void readWorkfileCoefficients(Vector &values)
{
    // The caller's vector sets how many coefficients are read. With length 0 or an error pending
    // it is left unchanged, as is an element whose address is null.
    const int k = values.length();
    if (k == 0 || errorPending())
        return;
    coef_list list(k);
    list.addCoefficientRange(k, 1);
    if (errorPending())
        return;
    for (int i = 0; i < k; ++i)
        if (const double *address = list.elementAddress(i, 0))
            values.storage()[i] = *address;
}

} // namespace dist_detail

// --- Distribution side ---

void basic_dist::createHandler(const DistData &data, DistObservations observations)
{
    // The handler gets this distribution as its owner and calls back into it for densities, scores
    // and parameters; a handler from an earlier run is replaced.
    handler = std::make_unique<DistHandler>(*this, data, observations);
}

void basic_dist::releaseHandler()
{
    // The covariance and the coefficient list belong to the handler and go with it, so results
    // must be read before this call.
    handler.reset();
}

void basic_dist::addMethodLines(const Vector &start)
{
    // With no estimated parameters there was no likelihood search to describe, so no line is
    // written.
    if (errorPending() || estimatedCount() == 0)
        return;
    addNote(vstring("Method: Maximum Likelihood ") + (usesBHHH() ? "(BHHH)" : "(Marquardt)"));
    if (!hasOptionWord("SHOWOPTS"))
        return;
    // The tolerance is read from the limits in force now, so the options must have been parsed
    // before this method runs.
    addNote("Estimation settings: tol=" + compactNumber(currentIterationLimits().convergence));
    vstring values("Initial Values: ");
    // Storage counts from 0 and coefficients from 1, so two starts of 0.5 and 2 are listed as
    // C(1)=0.5, C(2)=2.
    for (int i = 0; i < start.length(); ++i) {
        if (i > 0)
            values += ", ";
        values += "C(" + formatInt(i + 1) + ")=" + compactNumber(start.storage()[i]);
    }
    addNote(values);
}

// --- DistHandler ---

DistHandler::DistHandler(basic_dist &owner, const DistData &values, DistObservations order)
    : distribution(owner), observations(order), data(values)
{
    // The count is taken once, here; a later change in what the owner estimates is not noticed.
    coefficientCount = owner.estimatedCount();
}

// Defined in this file, where coef_list is a complete type, as a unique_ptr needs in order to
// delete its object.
DistHandler::~DistHandler() = default;

void DistHandler::addMessage(const vstring &text, int)
{
    // The optimiser's messages become notes of the distribution's output; the second argument is
    // not used.
    distribution.addNote(text);
}

void DistHandler::storeCoefficients(const Vector &values)
{
    if (!coefficients)
        return;
    // Writes through to the borrowed coefficients themselves. The loop stops at the shorter of the
    // two lengths, and before the list exists nothing is written.
    for (int i = 0; i < values.length() && i < coefficients->count(); ++i)
        if (double *address = coefficients->elementAddress(i, 0))
            *address = values.storage()[i];
}

void DistHandler::saveCoefficients(Vector &values) const
{
    if (!coefficients)
        return;
    // The reverse of storeCoefficients: entries without a matching coefficient keep the value they
    // had in the caller's vector.
    for (int i = 0; i < values.length() && i < coefficients->count(); ++i)
        if (const double *address = coefficients->elementAddress(i, 0))
            values.storage()[i] = *address;
}

void DistHandler::setParametersFromCoefficients()
{
    // The borrowed coefficients hold the current trial point, so both callbacks come through here
    // before they use the distribution.
    Vector current(coefficientCount);
    saveCoefficients(current);
    distribution.setFromCoefficients(current);
}

int DistHandler::runMaximumLikelihood(const Vector *start)
{
    // 1. Nothing to do.
    int status = 3;
    // Status 3 is the answer whenever the iterations do not start: here, when the coefficients
    // cannot be borrowed, and when the likelihood fails at the start.
    if (errorPending() || distribution.parametersReady == 1 || distribution.anyEstimated() != 1)
        return status;
    const int k = coefficientCount;
    // 2-3. Borrow C(1) .. C(k), keeping their values.
    coefficients = std::make_unique<coef_list>(k);
    coefficients->addCoefficientRange(k, 1);
    if (errorPending())
        return status;
    // This and covarianceTarget are plain pointers to objects that the unique_ptrs keep, valid
    // until the handler is destroyed or another run replaces them.
    coefficientObject = coefficients.get();
    covariance = std::make_unique<TriangularMatrix>(k);
    covarianceTarget = covariance.get();
    // The user's values must be saved before the start is stored, since that overwrites them in
    // place.
    savedCoefficients = std::make_unique<Vector>(k);
    saveCoefficients(*savedCoefficients);
    // 4. The start: the given values, or the user's C(1) .. C(k).
    if (start)
        storeCoefficients(*start);
    // Read back from the coefficients so that the method lines show the true start whether it was
    // given or came from the user.
    Vector startValues(k);
    saveCoefficients(startValues);
    // 5-6. Options (the optimiser's limits) and method lines.
    EdfOptions scratch;
    // The parsed record itself is discarded. The call must precede addMethodLines, which prints
    // the tolerance in force.
    parseEdfOptions(scratch, distribution.optionWords);
    distribution.addMethodLines(startValues);
    // 7. The likelihood at the start.
    double objective = 0.0;
    (void)logLikelihood(this, &objective);
    // The general message from evaluateLikelihood is replaced by one that names the distribution
    // and the starting values. A non-positive density keeps its own message, which names the
    // observation.
    if (errorCode() == errInvalidParameter)
        forceError(errInvalidParameter, vstring(errorSubject()),
                   distribution.name() +
                       " distribution. Unable to evaluate likelihood at starting values.");
    // 8. The iterations.
    if (!errorPending()) {
        // Both methods use the same two callbacks, which find their way back to this handler
        // through the pointer passed first.
        Maximizer maximizer(this, logLikelihood, accumulateScores);
        status = distribution.usesBHHH() ? maximizer.runLineSearch(0.5)
                                         : maximizer.runMarquardt(0.1, 0.001);
    }
    // 9-10. The covariance note; the estimates.
    distribution.addNote(vstring("Covariance matrix computed using second derivatives"));
    // The last evaluation may have been at a trial point, so the distribution is set again from
    // the final coefficients. This must come before they are restored: with a user value of 0.5
    // and an estimate of 2, the distribution gets 2 and C(1) returns to 0.5.
    if (!errorPending())
        setParametersFromCoefficients();
    // 11. C(1) .. C(k) as they were.
    storeCoefficients(*savedCoefficients);
    clearStatusLine();
    return status;
}

double DistHandler::evaluateLikelihood()
{
    // Each failure returns failedLikelihood with an error pending, so a repeated call stops here.
    if (errorPending())
        return failedLikelihood;
    setParametersFromCoefficients();
    if (distribution.parametersValid() != 1) {
        setErrorWithText(errInvalidParameter, vstring(), vstring("distribution"));
        return failedLikelihood;
    }
    double sum = 0.0;
    for (const int obs : observations) {
        const double x = data.at(obs);
        const double f = distribution.density(x);
        // The logarithm needs a positive density, so one bad observation fails the whole
        // evaluation instead of being skipped.
        if (isNA(f) || f <= 0.0) {
            setErrorWithText(errNonPositiveLikelihood, vstring(),
                             data.observationText(obs) +
                                 ": possible domain error for data or parameters from assumed "
                                 "distribution");
            return failedLikelihood;
        }
        // Logarithms are added because a product of many densities would soon underflow. Densities
        // of 0.5 and 0.25 give about -0.693 - 1.386 = -2.079.
        sum += std::log(f);
    }
    return sum;
}

double DistHandler::logLikelihood(BaseHandler *base, double *objectiveOut)
{
    // The cast relies on the optimiser handing back the pointer it was given, which
    // runMaximumLikelihood sets to a DistHandler.
    auto *self = static_cast<DistHandler *>(base);
    const double value = self->evaluateLikelihood();
    *objectiveOut = value;
    return value;
}

void DistHandler::accumulateScores(BaseHandler *base, TriangularMatrix *moments)
{
    auto *self = static_cast<DistHandler *>(base);
    if (errorPending())
        return;
    self->setParametersFromCoefficients();
    const int k = self->coefficientCount;
    // The sums start from zero on each call. Row 0 holds the observation count and the score sums,
    // the rest the second-derivative terms, and only elements with row not below col are touched:
    // for k = 2 that is six.
    for (int col = 0; col <= k; ++col)
        for (int row = col; row <= k; ++row)
            *moments->elementAddress(col, row) = 0.0;
    const basic_dist &dist = self->distribution;
    int seen = 0;
    for (const int obs : self->observations) {
        // The pump once per block: a break still stops inside an iteration.
        if (seen++ % distPumpBlock == 0 && pumpAndCheckBreak() != 0)
            return;
        const double x = self->data.at(obs);
        if (isNA(x))
            continue;
        *moments->elementAddress(0, 0) += 1.0;
        // Index 0 is taken by the count, so parameter i - 1 of the distribution lands in element
        // i.
        for (int i = 1; i <= k; ++i)
            *moments->elementAddress(0, i) += dist.score(i - 1, x);
        for (int j = 1; j <= k; ++j)
            for (int i = j; i <= k; ++i)
                *moments->elementAddress(j, i) += dist.hessianTerm(j - 1, i - 1, x);
    }
}

} // namespace zolvin
