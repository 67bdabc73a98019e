// svar_estimation.cpp: the structural VAR's estimation by scoring: fixed matrices, starting
// values, the likelihood with its analytic gradient and information matrix, the optimiser run,
// sign normalisation and the stored results.
#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"
#include "numeric/optim/iteration_limits.h"
#include "series/coef_list.h"
#include "var/svar/svar_handler.h"
#include "var/svar/svar_results.h"
#include "var/var_object.h"

#include <cfloat>
#include <cmath>
#include <string>

namespace zolvin {

using svar_dense::Dense;

namespace {

// Whether the values are exactly the identity (no NA).
bool svarIsIdentity(const Dense &m)
{
    // The comparison has no tolerance: a diagonal of 1.0000001 is not an identity. A NaN compares
    // unequal and so gives false as well.
    for (int i = 0; i < m.rows; ++i)
        for (int j = 0; j < m.cols; ++j)
            if (m(i, j) != (i == j ? 1.0 : 0.0))
                return false;
    return true;
}

// Matrix takes the column first, both in its constructor and in elementAddress, so the indices are
// swapped here without transposing: d(0, 1) lands in row 0, column 1.
std::unique_ptr<Matrix> svarToMatrix(const Dense &d)
{
    auto m = std::make_unique<Matrix>(d.cols, d.rows);
    for (int i = 0; i < d.rows; ++i)
        for (int j = 0; j < d.cols; ++j)
            *m->elementAddress(j, i) = d(i, j);
    return m;
}

// Reads just the elements with i >= j, so the input must be square and symmetric; differences in
// its upper triangle are dropped.
std::unique_ptr<TriangularMatrix> svarToSym(const Dense &d)
{
    auto m = std::make_unique<TriangularMatrix>(d.rows);
    for (int j = 0; j < d.rows; ++j)
        for (int i = j; i < d.rows; ++i)
            *m->elementAddress(j, i) = d(i, j);
    return m;
}

// Inverse of svarToMatrix, with the same column-first addressing.
Dense svarFromMatrix(const Matrix &m)
{
    Dense d(m.rowCount(), m.columnCount());
    for (int i = 0; i < d.rows; ++i)
        for (int j = 0; j < d.cols; ++j)
            d(i, j) = *m.elementAddress(j, i);
    return d;
}

const char *const svarSingularAMessage =
    "Structural VAR matrix A is singular at starting values. Reset starting values or respecify "
    "restrictions to ensure that A is nonsingular.";
const char *const svarSingularBMessage =
    "Structural VAR matrix B is singular at starting values. Reset starting values or respecify "
    "restrictions to ensure that B is nonsingular.";
const char *const svarSingularInformationMessage =
    "Hessian of Structural VAR likelihood is singular at starting values. Reset starting values "
    "or respecify restrictions to ensure that the model is (locally) identified.";

} // namespace

// Replaces out with a fresh n_ x n_ matrix, so callers can pass an empty Dense. It reads stored
// element values; evaluateMatrices has to run first when the coefficients have changed.
bool SVARhandler::valuesOf(const UpdateMatrix &m, Dense &out) const
{
    out = Dense(n_, n_);
    for (int i = 0; i < n_; ++i)
        for (int j = 0; j < n_; ++j)
            out(i, j) = m.value(i, j);
    return true;
}

// A matrix flagged as fixed is skipped and keeps the values it has, so the flags must be set by
// checkFixedMatrices before this is used.
void SVARhandler::evaluateMatrices()
{
    if (!results_.aFixed)
        (void)a_.evaluateAll();
    if (!results_.bFixed)
        (void)b_.evaluateAll();
}

// Returns 0 to stop the estimation, on an error or on a refused question, and 1 to go on. The two
// flags it sets mean "exactly the identity", which is what lets later steps skip an inverse or a
// product.
int SVARhandler::checkFixedMatrices()
{
    if (errorPending())
        return 0;
    Dense values;
    valuesOf(b_, values);
    const bool bConstant = b_.equationCount() == 0;
    // A constant B that is not the identity, such as diag(2, 2), still leaves bFixed at 0, because
    // its inverse is needed in K.
    results_.bFixed = bConstant && svarIsIdentity(values) ? 1 : 0;
    // The question depends on B being constant, identity or not, and is not asked while a program
    // runs.
    if (!programState().programRunning && bConstant) {
        const vstring question("The B matrix is fixed and the structural innovation variances are "
                               "not estimated. Are you sure you want to proceed?");
        if (showQuestionDialog("YNQuestion", question) != answerYes)
            return 0;
    }
    if (results_.restrictionType == svarLongRunPattern ||
        results_.restrictionType == svarLongRunText) {
        // The long-run forms restrict B through the long-run responses: A is the identity.
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j)
                (void)a_.setElementValue(i == j ? 1.0 : 0.0, i, j);
        // With the flag set, evaluateMatrices leaves the identity just written in place.
        results_.aFixed = 1;
        return errorPending() ? 0 : 1;
    }
    valuesOf(a_, values);
    results_.aFixed = a_.equationCount() == 0 && svarIsIdentity(values) ? 1 : 0;
    return 1;
}

// Builds the coefficient list from names_, publishes its count and address for the optimiser, then
// fills in starting values. The order matters, as the count sizes the vector of values.
void SVARhandler::setStartingValues()
{
    if (errorPending())
        return;
    parameters_ = std::make_unique<coef_list>(vstring(std::string_view(names_)));
    if (errorPending())
        return;
    coefficientCount = parameters_->count();
    coefficientObject = parameters_.get();
    // User starting values are those the coefficients already hold, so nothing is written over
    // them.
    if (results_.startKind == svarStartUser)
        return;
    Vector values(coefficientCount);
    for (int i = 0; i < coefficientCount; ++i) {
        double x = fixedStart_;
        if (results_.startKind == svarStartUniform)
            x = uniformDraw();
        else if (results_.startKind == svarStartNormal)
            x = drawStandardNormal();
        *values.elementAddress(i, 0) = x;
    }
    parameters_->setRow(values, false, nullptr);
}

// Computes K = B^-1 A at the current coefficients and hands back B^-1 too, which the derivatives
// need. False means that B could not be inverted.
bool SVARhandler::computeK(Dense &k, Dense &bInverse)
{
    evaluateMatrices();
    Dense a;
    Dense b;
    valuesOf(a_, a);
    valuesOf(b_, b);
    if (results_.bFixed) {
        bInverse = svar_dense::identity(n_);
        k = a;
        return true;
    }
    double determinant = 0.0;
    if (!svar_dense::luInverse(b, determinant, &bInverse))
        return false;
    // With A the identity, B^-1 A is B^-1 itself, so the product is skipped.
    k = results_.aFixed ? bInverse : svar_dense::multiply(bInverse, a);
    return true;
}

// The value is log|K|^2 - tr(K Sigma K'), the log likelihood per observation times two, without
// its constant. For one variable with Sigma = 4, K = 0.5 gives log 0.25 - 1 = -2.386 and K = 1
// gives -4, so the first is the better fit.
double SVARhandler::objective()
{
    Dense k;
    Dense bInverse;
    // A singular B is reported as the worst possible value instead of an error, so that the search
    // can move away from it.
    if (!computeK(k, bInverse))
        return -DBL_MAX;
    // The result of luInverse can be ignored: for a singular K the determinant is 0, its logarithm
    // is minus infinity, and the finite test below turns that into -DBL_MAX.
    double determinant = 0.0;
    (void)svar_dense::luInverse(k, determinant, nullptr);
    const Dense kSigmaKt = svar_dense::multiply(svar_dense::multiply(k, sigma_), svar_dense::transpose(k));
    const double value = std::log(determinant * determinant) - svar_dense::trace(kSigmaKt);
    return std::isfinite(value) ? value : -DBL_MAX;
}

// Applies the chain rule from the coefficients through (vec A, vec B) to vec K. The gradient is
// that of objective(), and the information matrix is on the same scale, which is why
// computeCovariance rescales its inverse. False when B or K is singular.
bool SVARhandler::computeGradientAndInformation(Dense &gradient, Dense &information)
{
    Dense k;
    Dense bInverse;
    if (!computeK(k, bInverse))
        return false;
    const int nn = n_ * n_;
    const Dense identityN = svar_dense::identity(n_);
    // The derivative of vec(K) with respect to (vec A, vec B).
    Dense bracket(nn, 2 * nn);
    // From dK = B^-1 dA - B^-1 dB K, the A half of the bracket is I (x) B^-1 and the B half is
    // -(K' (x) B^-1).
    const Dense left = svar_dense::kronecker(identityN, bInverse);
    const Dense right = svar_dense::kronecker(svar_dense::transpose(k), bInverse);
    for (int r = 0; r < nn; ++r)
        for (int c = 0; c < nn; ++c) {
            bracket(r, c) = left(r, c);
            bracket(r, nn + c) = -right(r, c);
        }
    results_.derivativeBracket = svarToMatrix(bracket);
    // The columns of the bracket follow the column-major vec of A and then of B, so the rows of s_
    // must have that same order; d then has one column for each coefficient.
    const Dense d = svar_dense::multiply(bracket, s_);
    Dense kInverse;
    double determinant = 0.0;
    if (!svar_dense::luInverse(k, determinant, &kInverse))
        return false;
    // s = 2 vec(K'^-1 - K Sigma), column-major vec.
    const Dense kSigma = svar_dense::multiply(k, sigma_);
    Dense score(nn, 1);
    // kInverse(j, i) is element (i, j) of K'^-1, so no separate transpose is formed. With one
    // variable, K = 0.5 and Sigma = 4 give 2 * (2 - 2) = 0, the maximum.
    for (int j = 0; j < n_; ++j)
        for (int i = 0; i < n_; ++i)
            score(j * n_ + i, 0) = 2.0 * (kInverse(j, i) - kSigma(i, j));
    gradient = svar_dense::multiply(svar_dense::transpose(d), score);
    // N = I + K_nn; X = K^-1 (x) I; middle = 2 X N X'.
    Dense commutation = svar_dense::identity(nn);
    // The ones are added, not assigned, because for i == j they fall on the identity's diagonal,
    // which must become 2. With n_ = 2, elements (0, 0) and (3, 3) become 2, and (1, 2) and (2, 1)
    // become 1.
    for (int i = 0; i < n_; ++i)
        for (int j = 0; j < n_; ++j)
            commutation(i * n_ + j, j * n_ + i) += 1.0;
    const Dense x = svar_dense::kronecker(kInverse, identityN);
    Dense middle =
        svar_dense::multiply(svar_dense::multiply(x, commutation), svar_dense::transpose(x));
    for (double &value : middle.v)
        value *= 2.0;
    // Sigma does not enter here: this is the expected information, with K^-1 K'^-1 in the place of
    // Sigma, and not the Hessian at the sample moments.
    information = svar_dense::multiply(svar_dense::multiply(svar_dense::transpose(d), middle), d);
    return true;
}

double SVARhandler::objectiveCallback(BaseHandler *handler, double *out)
{
    const double value = static_cast<SVARhandler *>(handler)->objective();
    if (out)
        *out = value;
    return value;
}

// Fills the moments for the optimiser: the observation count at (0, 0), the gradient along (0, i),
// and the information matrix at (j, i) with j <= i. Coefficients therefore count from 1 here and
// from 0 in the dense matrices.
void SVARhandler::gradientCallback(BaseHandler *handler, TriangularMatrix *moments)
{
    auto *self = static_cast<SVARhandler *>(handler);
    Dense gradient;
    Dense information;
    const int k = self->coefficientCount;
    if (!self->computeGradientAndInformation(gradient, information)) {
        // On failure the moments are left untouched, so the optimiser has to be told not to use
        // them.
        if (self->maximizer)
            self->maximizer->setDerivativesFailed();
        return;
    }
    *moments->elementAddress(0, 0) = self->observations_;
    for (int i = 1; i <= k; ++i) {
        *moments->elementAddress(0, i) = gradient(i - 1, 0);
        for (int j = 1; j <= i; ++j)
            *moments->elementAddress(j, i) = information(i - 1, j - 1);
    }
}

// Tests A, then B, then the information matrix, so that the message names the first cause. A fixed
// matrix is the identity and needs no test.
void SVARhandler::checkStartingValues()
{
    if (errorPending())
        return;
    evaluateMatrices();
    Dense values;
    double determinant = 0.0;
    valuesOf(a_, values);
    if (!results_.aFixed && !svar_dense::luInverse(values, determinant, nullptr)) {
        setErrorWithCStrings(errMessageInSubject, svarSingularAMessage, "");
        return;
    }
    valuesOf(b_, values);
    if (!results_.bFixed && !svar_dense::luInverse(values, determinant, nullptr)) {
        setErrorWithCStrings(errMessageInSubject, svarSingularBMessage, "");
        return;
    }
    Dense gradient;
    Dense information;
    Dense inverse;
    // An information matrix that cannot be inverted means that some combination of coefficients
    // does not change K locally, hence the message about identification.
    if (!computeGradientAndInformation(gradient, information) ||
        !svar_dense::symmetricInverse(information, inverse))
        setErrorWithCStrings(errMessageInSubject, svarSingularInformationMessage, "");
}

// Each step uses what the one before it set: the fixed flags, then the parameters, their starting
// values, the workspace sized by their count, and the check of those values. It returns 0 when
// stopped and otherwise the result of storeResults, even if the search did not converge.
int SVARhandler::estimate()
{
    if (errorPending())
        return 0;
    if (checkFixedMatrices() == 0)
        return 0;
    collectParameters();
    setStartingValues();
    if (errorPending())
        return 0;
    work_ = std::make_unique<TriangularMatrix>(coefficientCount);
    covarianceTarget = work_.get();
    checkStartingValues();
    if (errorPending())
        return 0;
    Maximizer maximizer(this, &SVARhandler::objectiveCallback, &SVARhandler::gradientCallback);
    maximizer.runMarquardtTraced(1.0, 5e-05, traceInterval_, results_.trace, noStop_);
    // The Maximizer is a local object, so the member must not keep pointing to it after the
    // return; it is cleared before the error test so that both exits are covered.
    this->maximizer = nullptr;
    if (errorPending())
        return 0;
    results_.iterations = maximizer.iteration() - 1;
    // Convergence is tested first, so a run that meets the criterion in its last permitted
    // iteration counts as converged and not as stopped by the limit.
    if (maximizer.change() < currentIterationLimits().convergence)
        results_.convergenceStatus = svarConverged;
    else if (maximizer.stepRejected() != 0)
        results_.convergenceStatus = svarFailureToImprove;
    else if (results_.iterations >= currentIterationLimits().maxIterations)
        results_.convergenceStatus = svarMaximumIterations;
    else
        results_.convergenceStatus = svarNotConverged;
    clearStatusLine();
    return storeResults();
}

int SVARhandler::storeResults()
{
    if (errorPending())
        return 0;
    results_.bHasNoFreeElement = b_.equationCount() == 0 ? 1 : 0;
    // Brings A and B in line with the coefficients as the optimiser left them before values are
    // copied from them.
    evaluateMatrices();
    const int k = coefficientCount;
    Vector values(k);
    parameters_->getRow(values);
    results_.coefficients = std::make_unique<Vector>(values);
    std::string names;
    for (int i = 0; i < k; ++i)
        names += parameters_->getMemberText(i).toStdString() + " ";
    results_.coefficientNames = command(vstring(std::string_view(names)));
    Dense a;
    Dense b;
    valuesOf(a_, a);
    valuesOf(b_, b);
    results_.estimatedA = svarToMatrix(a);
    results_.estimatedB = svarToMatrix(b);
    results_.aText = command(a_.toText(vstring(", ")));
    results_.bText = command(b_.toText(vstring(", ")));
    const bool longRun = results_.restrictionType == svarLongRunPattern ||
                         results_.restrictionType == svarLongRunText;
    results_.lrText = longRun && lr_ ? command(lr_->toText(vstring(", "))) : command();
    // One sign for each element of vec A and then vec B, all +1 until normalizeSigns negates some.
    // computeCovariance reads them, so they are reset here for each run.
    flips_.assign(static_cast<std::size_t>(2 * n_ * n_), 1.0);
    if (results_.signNormalization != 0)
        normalizeSigns();
    // This runs after the sign normalisation, so that the impact matrix is built from the A and B
    // that are reported.
    results_.computeLikelihoodAndLRTest(sigma_.v.data(), k, observations_);
    if (errorPending())
        return 0;
    return computeCovariance();
}

// Changes the signs of the stored matrices alone; the coefficients keep theirs. Each sign change
// is noted in flips_ so that the covariance can follow it.
void SVARhandler::normalizeSigns()
{
    Dense a = svarFromMatrix(*results_.estimatedA);
    Dense b = svarFromMatrix(*results_.estimatedB);
    const int nn = n_ * n_;
    if (pureA_ != 0) {
        // Negating a row of A leaves the likelihood unchanged when B'B is the identity, so that
        // condition is checked first.
        const Dense btb = svar_dense::multiply(svar_dense::transpose(b), b);
        Dense aInverse;
        double determinant = 0.0;
        if (svarIsIdentity(btb) && svar_dense::luInverse(a, determinant, &aInverse))
            for (int i = 0; i < n_; ++i)
                if (aInverse(i, i) < 0.0)
                    for (int j = 0; j < n_; ++j) {
                        // Negating row i of A negates column i of A^-1, which makes the tested
                        // diagonal element positive. For n_ = 2 and i = 1 the signs at positions 1
                        // and 3 change.
                        a(i, j) = -a(i, j);
                        flips_[static_cast<std::size_t>(j * n_ + i)] = -1.0;
                    }
    }
    if (pureB_ != 0)
        for (int i = 0; i < n_; ++i)
            if (b(i, i) < 0.0)
                for (int r = 0; r < n_; ++r) {
                    // Negating a column of B leaves B B' as it was, and so the likelihood. For n_
                    // = 2 and i = 1 the signs at 4 + 2 + 0 = 6 and at 7 change.
                    b(r, i) = -b(r, i);
                    flips_[static_cast<std::size_t>(nn + i * n_ + r)] = -1.0;
                }
    results_.estimatedA = svarToMatrix(a);
    results_.estimatedB = svarToMatrix(b);
}

// Works from the coefficients, whose signs were not normalised, and applies flips_ at the end.
// Returns 1 even when the information matrix cannot be inverted; the coefficient covariance is
// then NA.
int SVARhandler::computeCovariance()
{
    if (errorPending())
        return 0;
    const int k = coefficientCount;
    Dense gradient;
    Dense information;
    Dense covariance(k, k, naValue);
    if (computeGradientAndInformation(gradient, information)) {
        Dense inverse;
        if (svar_dense::symmetricInverse(information, inverse)) {
            // The objective is the log likelihood times 2 / T, so its inverse information has to
            // be scaled by 2 / T. With one variable, K = 0.5 and T = 100, the information is 4 /
            // 0.25 = 16 and the variance 0.02 / 16 = 0.00125.
            covariance = inverse;
            for (double &x : covariance.v)
                x *= 2.0 / observations_;
        }
    }
    results_.coefficientCovariance = svarToSym(covariance);
    Dense ab =
        svar_dense::multiply(svar_dense::multiply(s_, covariance), svar_dense::transpose(s_));
    // The covariance of the normalised A and B: a negated element changes the
    // sign of its covariances with the elements that kept theirs.
    if (flips_.size() == static_cast<std::size_t>(ab.rows))
        for (int i = 0; i < ab.rows; ++i)
            for (int j = 0; j < ab.cols; ++j)
                ab(i, j) *= flips_[static_cast<std::size_t>(i)] * flips_[static_cast<std::size_t>(j)];
    results_.covarianceAB = svarToSym(ab);
    return 1;
}

// Needs estimatedA and estimatedB, and n * n values at sigmaValues, stored by rows. A singular A
// sets an error and leaves early, while a singular B leaves the likelihood and the LR statistic
// NA.
void SVARresults::computeLikelihoodAndLRTest(const double *sigmaValues, int k, int observations)
{
    if (errorPending() || !estimatedA || !estimatedB)
        return;
    const Dense a = svarFromMatrix(*estimatedA);
    const Dense b = svarFromMatrix(*estimatedB);
    const int n = a.rows;
    Dense sigma(n, n);
    for (int i = 0; i < n * n; ++i)
        sigma.v[static_cast<std::size_t>(i)] = sigmaValues[i];
    double determinant = 0.0;
    Dense aInverse;
    // The impact matrix is A^-1 B, which is B itself when A is the identity.
    if (aFixed) {
        impactMatrix = svarToMatrix(b);
    } else {
        if (!svar_dense::luInverse(a, determinant, &aInverse)) {
            setErrorCode(errNearSingular);
            return;
        }
        impactMatrix = svarToMatrix(svar_dense::multiply(aInverse, b));
    }
    Dense kMatrix = a;
    if (!bFixed) {
        Dense bInverse;
        if (svar_dense::luInverse(b, determinant, &bInverse))
            kMatrix = svar_dense::multiply(bInverse, a);
        else
            kMatrix = Dense(n, n, naValue);
    }
    const double T = observations;
    // tr(K'K Sigma) equals the tr(K Sigma K') of the objective; this product is kept because the
    // LR test also needs its determinant.
    const Dense kks = svar_dense::multiply(
        svar_dense::multiply(svar_dense::transpose(kMatrix), kMatrix), sigma);
    double detK = 0.0;
    const bool regular = svar_dense::luInverse(kMatrix, detK, nullptr);
    const bool finite = std::isfinite(kMatrix.v.empty() ? 0.0 : kMatrix.v[0]) && !isNA(kks(0, 0));
    if (!finite)
        logLikelihood = naValue;
    else
        logLikelihood = T / 2.0 *
                        ((regular ? std::log(detK * detK) : -HUGE_VAL) -
                         n * std::log(2.0 * M_PI) - svar_dense::trace(kks));
    // A singular K gives the logarithm of zero above, and the resulting infinity is stored as NA.
    if (!std::isfinite(logLikelihood))
        logLikelihood = naValue;
    // Sigma has n(n + 1) / 2 distinct elements. With n = 3 that is 6, so five coefficients leave
    // one degree of freedom, while six leave none and the statistic stays NA.
    overIdentificationDF = n * (n + 1) / 2 - k;
    lrStatistic = naValue;
    if (overIdentificationDF >= 1) {
        double d = 0.0;
        if (svar_dense::luInverse(kks, d, nullptr) && d > 0.0) {
            // The statistic is zero when K'K Sigma is the identity. With n = 2, T = 100 and
            // diag(1.1, 1) it is 100 * (2.1 - 0.0953 - 2) = 0.47. A value below zero, as rounding
            // can give, is left as NA.
            const double lr = T * (svar_dense::trace(kks) - std::log(d) - n);
            if (lr >= 0.0)
                lrStatistic = lr;
        }
    }
}

} // namespace zolvin
