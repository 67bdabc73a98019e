// var_members.cpp: the VAR's @-members (@R2(i), @COEFMAT, @LOGL, C(i,j), ...) and their table.
#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/objects/string_object.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/dense_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "var/svar/svar_results.h"
#include "var/var_object.h"
#include "var/var_statistics.h"

#include <array>
#include <memory>

namespace zolvin {

namespace {

// Member kinds: a number, an object, a number of two arguments.
constexpr int memberScalar = memberKindScalar;
// An object kind yields a matrix or a string instead of a number.
constexpr int memberObject = memberKindObject;
// The pair kind serves A, B and C, which take a row and a column argument.
constexpr int memberElement = memberKindPair;

// Member numbers.
enum VarMember : int {
    // Zero is a valid member number, so it cannot serve as a mark for "no member"; the table ends
    // with memberCodeUnknown for that.
    memberR2 = 0,
    memberMeanDep = 1,
    memberRBar2 = 2,
    memberSdDep = 3,
    memberSe = 4,
    memberEqAic = 5,
    memberSsr = 6,
    memberEqSc = 7,
    memberEqLogL = 8,
    memberF = 9,
    memberEqNCoef = 15,
    memberEqRegObs = 16,
    memberResidCov = 22,
    memberCoefSe = 23,
    memberNEqn = 25,
    memberDetResid = 27,
    memberNCoef = 28,
    memberCoefficient = 29,
    memberAic = 30,
    memberSc = 31,
    memberLogL = 32,
    memberEqHq = 34,
    memberHq = 35,
    memberRegObs = 36,
    memberTotalObs = 37,
    memberCoefMat = 39,
    memberLrRsp = 40,
    memberLrRspSe = 41,
    memberImpFact = 42,
    memberSvarAMat = 43,
    memberSvarBMat = 44,
    memberSvarRCov = 45,
    memberSvarCovAB = 46,
    memberSvarOverId = 47,
    memberCointVec = 48,
    memberCointSe = 49,
    memberSvarCvgType = 50,
    // Takes its number from the shared member codes instead of this enum's own series.
    memberName = memberCodeName,
};

// Several names may share one number, as @SC and @SCHWARZ do. A, B and C share one too, and
// coefficientElement tells them apart by their first letter. A new member needs a row here and a
// case in evaluateDataMember; without the case it is refused as not a member. The null name closes
// the table.
const KeywordEntry memberTable[] = {
    {"A", memberCoefficient, memberElement},
    {"B", memberCoefficient, memberElement},
    {"C", memberCoefficient, memberElement},
    {"@EQAIC", memberEqAic, memberScalar},
    {"@EQLOGL", memberEqLogL, memberScalar},
    {"@EQHQ", memberEqHq, memberScalar},
    {"@EQNCOEF", memberEqNCoef, memberScalar},
    {"@EQNCOEFS", memberEqNCoef, memberScalar},
    {"@EQREGOBS", memberEqRegObs, memberScalar},
    {"@EQSC", memberEqSc, memberScalar},
    {"@F", memberF, memberScalar},
    {"@EQSCHWARZ", memberEqSc, memberScalar},
    {"@MEANDEP", memberMeanDep, memberScalar},
    {"@R2", memberR2, memberScalar},
    {"@RBAR2", memberRBar2, memberScalar},
    {"@SDDEP", memberSdDep, memberScalar},
    {"@SE", memberSe, memberScalar},
    {"@SSR", memberSsr, memberScalar},
    {"@AIC", memberAic, memberScalar},
    {"@DETRESID", memberDetResid, memberScalar},
    {"@HQ", memberHq, memberScalar},
    {"@LOGL", memberLogL, memberScalar},
    {"@NAME", memberName, memberObject},
    {"@NCOEF", memberNCoef, memberScalar},
    {"@NCOEFS", memberNCoef, memberScalar},
    {"@NEQN", memberNEqn, memberScalar},
    {"@REGOBS", memberRegObs, memberScalar},
    {"@RESIDCOV", memberResidCov, memberObject},
    {"@RESIDCOVA", memberResidCov, memberObject},
    {"@SC", memberSc, memberScalar},
    {"@SCHWARZ", memberSc, memberScalar},
    {"@TOTALOBS", memberTotalObs, memberScalar},
    {"@COEFMAT", memberCoefMat, memberObject},
    {"@COEFSE", memberCoefSe, memberObject},
    {"@LRRSP", memberLrRsp, memberObject},
    {"@LRRSPSE", memberLrRspSe, memberObject},
    {"@IMPFACT", memberImpFact, memberObject},
    {"@SVARAMAT", memberSvarAMat, memberObject},
    {"@SVARBMAT", memberSvarBMat, memberObject},
    {"@SVARRCOV", memberSvarRCov, memberObject},
    {"@SVARCOVAB", memberSvarCovAB, memberObject},
    {"@SVAROVERID", memberSvarOverId, memberScalar},
    {"@SVARCVGTYPE", memberSvarCvgType, memberScalar},
    {"@COINTVEC", memberCointVec, memberObject},
    {"@COINTSE", memberCointSe, memberObject},
    {nullptr, memberCodeUnknown, 0},
};

// The convergence state of absent structural results.
constexpr int structuralNotEstimated = 4;

ObjectRef scalar(double value)
{
    // The new object is handed over to the reference, so callers return the result directly and
    // free nothing.
    return ObjectRef{new Scalar(value), 1};
}

// Error 635 with the subject; the empty reference.
ObjectRef notEstimated(const char *subject)
{
    // The error and the empty reference go together: callers return this result unchanged, and the
    // error tells why there is no value.
    setErrorWithCStrings(errEstimatesInvalid, subject, nullptr);
    return {};
}

// The member text and its parsed arguments.
struct MemberCall {
    // The full text is kept beside the name because error messages quote the call with its
    // arguments, while the table lookup needs the bare name.
    vstring text;                                     // as given, upper case
    vstring name;                                     // without its arguments
    std::array<vstring, argumentSlotCount> arguments; // the arguments, empty when absent
};

// The integer value of an argument less one (1-based to 0-based); -1 for an
// empty argument.
int indexOf(const vstring &argument)
{
    // The text "1" gives 0, while a blank argument and the text "0" both give -1, which the range
    // checks of the callers refuse.
    if (argument.trimmed().isEmpty())
        return -1;
    // The argument may be an expression, and evaluating it may fail. Callers therefore look at
    // errorPending before they use the index.
    return evaluateIntegerExpression(argument) - 1;
}

// Statistic code of equation statistics: value of the statistic.
double equationValue(const VAR &var, int member, int i)
{
    // The statistics of the equation are computed afresh on each call, and one of them is picked.
    // The caller must have checked that the equation exists.
    const VarEquationStatistics s = varEquationStatistics(var, i);
    switch (member) {
    case memberR2:
        return s.rSquared;
    case memberMeanDep:
        return s.meanDependent;
    case memberRBar2:
        return s.adjustedRSquared;
    case memberSdDep:
        return s.sdDependent;
    case memberSe:
        return s.standardError;
    case memberEqAic:
        return s.akaike;
    case memberSsr:
        return s.ssr;
    case memberEqSc:
        return s.schwarz;
    case memberEqLogL:
        return s.logLikelihood;
    case memberF:
        return s.fStatistic;
    case memberEqNCoef:
        // This count and the number of observations come from the VAR itself and are the same for
        // each equation; the index is required all the same.
        return var.coefficientCount;
    case memberEqRegObs:
        return var.observationCount;
    // Stands for @EQHQ, so a new equation statistic needs a case of its own above.
    default:
        return s.hannanQuinn;
    }
}

ObjectRef equationStatistic(const VAR &var, int member, const MemberCall &call)
{
    // The estimates are checked before the argument is evaluated, so an unestimated VAR reports
    // that first, whatever the index.
    if (var.estimated == 0 || !var.equationSums)
        return notEstimated("VAR");
    const int i = indexOf(call.arguments[0]);
    // An error from evaluating the argument is kept; the range check below would otherwise replace
    // it with its own.
    if (errorPending())
        return {};
    // The index must lie within both the equation count and the stored sums. With three equations,
    // @R2(4) gives i = 3 and is refused, as is @R2 without an argument, where i is -1.
    if (i < 0 || i >= var.equationCount || i >= var.equationSums->columnCount()) {
        setErrorWithText(errInvalidEquationNumber, vstring(), "in " + call.text);
        return {};
    }
    return scalar(equationValue(var, member, i));
}

// Refuses an argument of a count or system statistic (error 638).
bool takesNoArgument(const MemberCall &call)
{
    // A blank argument counts as none, so empty parentheses are accepted.
    if (call.arguments[0].trimmed().isEmpty())
        return true;
    setErrorWithText(errTakesNoEquationIndex, call.name, vstring());
    return false;
}

ObjectRef countMember(const VAR &var, int member, const MemberCall &call)
{
    if (var.estimated == 0 || !var.equationSums)
        return notEstimated("VAR");
    if (!takesNoArgument(call))
        return {};
    // Held as a double, so the products below are not formed in integer arithmetic and cannot
    // overflow an int.
    const double n = var.equationCount;
    switch (member) {
    case memberNEqn:
        return scalar(n);
    case memberNCoef:
        // The total over the system: 3 equations with 7 coefficients each give 21. @TOTALOBS
        // multiplies in the same way, so 200 observations give 600.
        return scalar(n * var.coefficientCount);
    case memberRegObs:
        return scalar(var.observationCount);
    default:
        return scalar(n * var.observationCount);
    }
}

ObjectRef systemStatistic(const VAR &var, int member, const MemberCall &call)
{
    // System statistics depend on the residual covariance, whereas the count members ask for the
    // equation sums.
    if (var.estimated == 0 || !var.residualCovariance)
        return notEstimated("VAR");
    if (!takesNoArgument(call))
        return {};
    const VarSystemStatistics s = varSystemStatistics(var);
    switch (member) {
    case memberDetResid:
        return scalar(s.determinant);
    case memberAic:
        return scalar(s.akaike);
    case memberSc:
        return scalar(s.schwarz);
    case memberLogL:
        return scalar(s.logLikelihood);
    // Stands for @HQ; any further system statistic needs its own case above.
    default:
        return scalar(s.hannanQuinn);
    }
}

// A(i, j), B(i, j) or C(i, j).
ObjectRef coefficientElement(const VAR &var, const MemberCall &call)
{
    // Rows of the coefficient matrix are coefficients and columns are equations, and
    // elementAddress takes the column first. In a VEC the first r rows are the adjustment
    // coefficients reached by A, and C starts after them.
    if (var.estimated == 0 || !var.coefficients)
        return notEstimated("VAR");
    // The cointegration count matters only for a VEC; otherwise r is 0 and C begins at the first
    // row.
    const int r = var.kind == 1 ? var.cointCount : 0;
    // The name is known to be A, B or C, as the table lookup has matched it, so it has a first
    // character.
    const char letter = call.name.view().front();
    // A and B exist only with at least one cointegrating relation; C is available in either kind
    // of VAR.
    if (letter != 'C' && r <= 0) {
        setErrorWithText(errOnlyInVec, call.text, vstring());
        return {};
    }
    const int i = indexOf(call.arguments[0]);
    const int j = indexOf(call.arguments[1]);
    // One check covers both arguments, and it comes before the index error so that the evaluation
    // error is the one reported.
    if (errorPending())
        return {};
    const Matrix &b = *var.coefficients;
    // The smaller of the stated count and the actual size is used, so that counts at odds with the
    // matrix cannot lead to a read outside it.
    const int n = std::min(var.equationCount, b.columnCount());
    const int k = std::min(var.coefficientCount, b.rowCount());
    bool valid = i >= 0 && j >= 0;
    double value = naValue;
    if (valid && letter == 'A') {
        // The second index must stay below r, or A would run on into the coefficients that belong
        // to C.
        valid = i < n && j < r && j < k;
        value = valid ? *b.elementAddress(i, j) : naValue;
    } else if (valid && letter == 'B') {
        // For B the first index selects the cointegrating relation, a column of the vectors, and
        // the second the element within it. These vectors may be absent even if the coefficients
        // are present.
        valid = var.cointVectors && i < r && i < var.cointVectors->columnCount() &&
                j < var.cointVectors->rowCount();
        value = valid ? *var.cointVectors->elementAddress(i, j) : naValue;
    } else if (valid) {
        // With r = 1, C(2, 3) reads column 1 and row 2 + 1 = 3; with r = 0 it reads row 2.
        valid = i < n && j + r < k;
        value = valid ? *b.elementAddress(i, j + r) : naValue;
    }
    // A value is returned only for a valid index; the NA set above is a filler that never leaves
    // through this path.
    if (!valid) {
        setErrorWithText(errInvalidIndex, vstring(), "in " + call.text);
        return {};
    }
    return scalar(value);
}

// @IMPFACT, @LRRSP, @LRRSPSE: n x n of NA while the VAR keeps no impulse
// settings, else computed from the kept settings.
ObjectRef impulseMember(const VAR &var, int member)
{
    // Each member asks only for what it requires: the standard errors for the coefficients, the
    // other two for the residual covariance.
    const bool estimated =
        var.estimated != 0 &&
        (member == memberLrRspSe ? var.coefficients != nullptr : var.residualCovariance != nullptr);
    if (!estimated)
        return notEstimated("VAR");
    // The impulse factor matrix stays available for a VEC; only the two long-run members are
    // refused.
    if (var.kind == 1 && member != memberImpFact) {
        setErrorWithCStrings(errMessageInSubject,
                             member == memberLrRsp ? "@LRRSP is not available for VECs."
                                                   : "@LRRSPSE is not available for VECs.",
                             nullptr);
        return {};
    }
    const int n = var.equationCount;
    auto made = std::make_unique<Matrix>(n, n);
    // Absent settings are not an error: the result has the usual size, but each element is NA.
    if (!var.impulseSettings) {
        for (int col = 0; col < n; ++col)
            for (int row = 0; row < n; ++row)
                *made->elementAddress(col, row) = naValue;
        return ObjectRef{made.release(), 1};
    }
    // The kept settings are worked on in a copy, so that a member changes nothing.
    ImpRsp settings(*var.impulseSettings);
    // The copy is attached to this VAR. The owner field takes a pointer without const, hence the
    // cast.
    settings.owner = const_cast<VAR *>(&var);
    if (member == memberImpFact)
        settings.impulseFactorMatrix(*made);
    else if (member == memberLrRsp)
        settings.longRunResponses(*made);
    else
        settings.longRunResponseStdErrors(*made);
    // After a failure the unfinished matrix is freed with its unique_ptr; only a complete result
    // is released to the reference.
    if (errorPending())
        return {};
    return ObjectRef{made.release(), 1};
}

template <typename Kind>
ObjectRef copyOrNotEstimated(const std::unique_ptr<Kind> &source, bool estimated,
                             const char *subject)
{
    // Either a cleared flag or an empty pointer means there is nothing to copy. Callers that pass
    // true rely on the pointer alone.
    if (!estimated || !source)
        return notEstimated(subject);
    // The caller receives an object of its own, so the VAR keeps ownership of the source.
    return ObjectRef{new Kind(*source), 1};
}

// The members of the structural estimates; error 635 "Structural VAR" without them.
ObjectRef structuralMember(const VAR &var, int member)
{
    const SVARresults *results = var.structuralResults.get();
    // The presence of the results object takes the place of the estimated flag here, which is why
    // the copies below pass true.
    if (!results)
        return notEstimated("Structural VAR");
    switch (member) {
    case memberSvarAMat:
        return copyOrNotEstimated(results->estimatedA, true, "Structural VAR");
    case memberSvarBMat:
        return copyOrNotEstimated(results->estimatedB, true, "Structural VAR");
    case memberSvarCovAB:
        return copyOrNotEstimated(results->covarianceAB, true, "Structural VAR");
    case memberSvarRCov: {
        if (!results->impactMatrix)
            return notEstimated("Structural VAR");
        // The residual covariance implied by the structural estimates is not stored but formed as
        // F F' from the impact matrix. With F rows (2, 0) and (1, 3), the product has rows (4, 2)
        // and (2, 10).
        const DenseMatrix f = denseFromMatrix(*results->impactMatrix);
        auto product = std::make_unique<Matrix>(f.rows, f.rows);
        storeDense(denseProduct(f, denseTranspose(f)), *product);
        if (errorPending())
            return {};
        return ObjectRef{product.release(), 1};
    }
    default:
        // This branch is @SVAROVERID. Without convergence the statistic is refused as not
        // estimated. A converged but just-identified model has no restrictions to test, so zero
        // degrees of freedom give NA and no error.
        if (results->convergenceStatus == svarNotConverged)
            return notEstimated("Structural VAR");
        return scalar(results->overIdentificationDF > 0 ? results->lrStatistic : naValue);
    }
}

} // namespace

const KeywordEntry *VAR::dataMemberTable() const
{
    // The table is static and shared by all VARs; the caller does not own it.
    return memberTable;
}

ObjectRef VAR::evaluateDataMember(const vstring &member)
{
    // An error that is already pending ends the call at once, so the first cause is the one that
    // stays reported.
    if (errorPending())
        return {};
    // The order matters: the text is trimmed and put in upper case first, then copied to the name,
    // and only then does the split below take the arguments out of the name. The text keeps them
    // for the error messages.
    MemberCall call;
    call.text = member.trimmed();
    call.text.upperCaseOutsideQuotes();
    call.name = call.text;
    (void)splitArguments(call.name, call.arguments.data(), static_cast<int>(call.arguments.size()));
    if (errorPending())
        return {};
    // The lookup sees the name without arguments, so @R2 and @R2(1) reach the same case, and the
    // member function decides whether an argument is wanted.
    const int number = lookupKeyword(memberTable, call.name.view());
    const bool isEstimated = estimated != 0;
    switch (number) {
    case memberR2:
    case memberMeanDep:
    case memberRBar2:
    case memberSdDep:
    case memberSe:
    case memberEqAic:
    case memberSsr:
    case memberEqSc:
    case memberEqLogL:
    case memberF:
    case memberEqNCoef:
    case memberEqRegObs:
    case memberEqHq:
        return equationStatistic(*this, number, call);
    case memberNEqn:
    case memberNCoef:
    case memberRegObs:
    case memberTotalObs:
        return countMember(*this, number, call);
    case memberDetResid:
    case memberAic:
    case memberSc:
    case memberLogL:
    case memberHq:
        return systemStatistic(*this, number, call);
    case memberCoefficient:
        return coefficientElement(*this, call);
    case memberResidCov:
        return copyOrNotEstimated(residualCovariance, isEstimated, "VAR");
    case memberCoefMat:
        return copyOrNotEstimated(coefficients, isEstimated, "VAR");
    case memberCoefSe:
        return copyOrNotEstimated(coefficientSE, isEstimated, "VAR");
    case memberLrRsp:
    case memberLrRspSe:
    case memberImpFact:
        return impulseMember(*this, number);
    case memberSvarAMat:
    case memberSvarBMat:
    case memberSvarRCov:
    case memberSvarCovAB:
    case memberSvarOverId:
        return structuralMember(*this, number);
    case memberSvarCvgType:
        // Absent results are themselves a state here, reported as 4, so this member gives a number
        // where the other structural members raise an error.
        return scalar(structuralResults ? structuralResults->convergenceStatus
                                        : structuralNotEstimated);
    case memberCointVec:
        // The estimated flag is not consulted; a VAR without cointegrating vectors is refused with
        // "VEC" as the subject.
        return copyOrNotEstimated(cointVectors, true, "VEC");
    case memberCointSe:
        return copyOrNotEstimated(cointVectorSE, true, "VEC");
    case memberName:
        // The name needs no estimates, so this works on a VAR that was only specified.
        return ObjectRef{new StringObject(nameText()), 1};
    default:
        setErrorWithText(errNotAMember, call.text, nameText());
        return {};
    }
}

} // namespace zolvin
