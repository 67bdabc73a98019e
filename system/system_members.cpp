// system_members.cpp: the system's @-members (@R2(i), @COEFS, @AIC, C(i), ...) and their table.
#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/objects/string_object.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "system/system_object.h"

#include <cmath>
#include <string>

namespace zolvin {

namespace {

constexpr int memberScalar = memberKindScalar;
constexpr int memberObject = memberKindObject;

// Member codes: the per-equation ones are the rows of the statistics.
enum SystemMember : int {
    // These codes do double duty: evaluateDataMember passes them to equationStatistic, which uses
    // them unchanged as row numbers in equationStatistics. Keep them tied to the systemRow
    // constants, and give a new member a value that none of them has, since one switch tells them
    // all apart.
    memberR2 = systemRowRSquared,
    memberMeanDep = systemRowMeanDependent,
    memberRBar2 = systemRowAdjustedRSquared,
    memberSdDep = systemRowSdDependent,
    memberSe = systemRowStandardError,
    memberSsr = systemRowSsr,
    memberDw = systemRowDurbinWatson,
    memberEqNCoef = systemRowCoefficients,
    memberEqRegObs = systemRowObservations,
    memberJStat = 12,
    memberCoefs = memberCodeCoefficients,
    memberCoefCov = memberCodeCovariance,
    memberResidCov = memberCodeResidualCovariance,
    memberStdErrs = memberCodeStandardErrors,
    memberTStats = memberCodeTStatistics,
    memberNEqn = 25,
    memberDetResid = 27,
    memberNCoef = 28,
    memberAic = 30,
    memberSc = 31,
    memberLogL = 32,
    memberHq = 35,
    memberRegObs = 36,
    memberTotalObs = 37,
    memberName = memberCodeName,
};

// Keywords are in upper case because splitCall raises the member's name before the lookup. Several
// spellings may share a code, as @COEFCOV, @COV and @COVARIANCE do. The third column must agree
// with what evaluateDataMember builds for the code: a Scalar for memberScalar, a vector, matrix or
// string object for memberObject.
const KeywordEntry memberTable[] = {
    {"@DW", memberDw, memberScalar},
    {"@EQNCOEF", memberEqNCoef, memberScalar},
    {"@EQNCOEFS", memberEqNCoef, memberScalar},
    {"@EQREGOBS", memberEqRegObs, memberScalar},
    {"@MEANDEP", memberMeanDep, memberScalar},
    {"@R2", memberR2, memberScalar},
    {"@RBAR2", memberRBar2, memberScalar},
    {"@SDDEP", memberSdDep, memberScalar},
    {"@SE", memberSe, memberScalar},
    {"@SSR", memberSsr, memberScalar},
    {"@AIC", memberAic, memberScalar},
    {"@COEF", memberCoefs, memberObject},
    {"@COEFCOV", memberCoefCov, memberObject},
    {"@COEFS", memberCoefs, memberObject},
    {"@COV", memberCoefCov, memberObject},
    {"@COVARIANCE", memberCoefCov, memberObject},
    {"@DETRESID", memberDetResid, memberScalar},
    {"@HQ", memberHq, memberScalar},
    {"@JSTAT", memberJStat, memberScalar},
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
    {"@STDERR", memberStdErrs, memberObject},
    {"@STDERRS", memberStdErrs, memberObject},
    {"@TOTALOBS", memberTotalObs, memberScalar},
    {"@TSTAT", memberTStats, memberObject},
    {"@TSTATS", memberTStats, memberObject},
    {nullptr, memberCodeUnknown, 0},
};

ObjectRef scalar(double value)
{
    return ObjectRef{new Scalar(value), 1};
}

// Error 635 "System"; the empty reference.
ObjectRef notEstimated()
{
    setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
    return {};
}

// A member text split into its name and its trailing parenthesised argument group.
struct MemberCall {
    vstring text;          // as given, upper case, trimmed
    vstring name;          // without the argument group
    vstring argument;      // the group's first item; empty without one
    bool hasGroup = false; // the text ends in a parenthesised group
    int index = -1;        // the first item's value less one; -1 without one
};

// Cuts the text at the parenthesis that matches its last character. "c(1+(2))" gives the name C,
// the argument "1+(2)" and the index 2; "@R2(2,1)" gives the argument "2" and the index 1.
// Evaluating the argument can raise an error, which the caller has to check before it uses the
// index.
MemberCall splitCall(const vstring &member)
{
    MemberCall call;
    call.text = member.trimmed();
    call.text.upperCaseOutsideQuotes();
    call.name = call.text;
    const std::string text(call.text.view());
    // The empty test comes first because back() on an empty string is undefined. Text without a
    // closing parenthesis is all name, with the index left at -1.
    if (text.empty() || text.back() != ')')
        return call;
    int depth = 0;
    std::size_t open = std::string::npos;
    // Scanning backwards and counting depth finds the partner of the final parenthesis, so
    // parentheses nested in the argument don't end the scan early.
    for (std::size_t at = text.size(); at-- > 0;) {
        if (text[at] == ')')
            ++depth;
        else if (text[at] == '(' && --depth == 0) {
            open = at;
            break;
        }
    }
    // An unmatched closing parenthesis leaves the whole text as the name, with no group.
    if (open == std::string::npos)
        return call;
    call.hasGroup = true;
    call.name = vstring(text.substr(0, open));
    // The 2 taken off stands for the two parentheses: in "@R2(2)" the size is 6 and open is 3, so
    // one character is taken from position 4.
    const std::string inside = text.substr(open + 1, text.size() - open - 2);
    call.argument = vstring(inside.substr(0, inside.find(','))).trimmed();
    // An empty group, as in "@R2()", keeps the index at -1 but still counts as a group, so
    // equationStatistic refuses the index and systemScalar refuses the group.
    if (!call.argument.isEmpty())
        call.index = evaluateIntegerExpression(call.argument) - 1;
    return call;
}

// The square roots of the covariance's diagonal.
std::unique_ptr<Vector> standardErrors(const System &system)
{
    // Callers check that the covariance exists before they come here.
    const int k = system.coefficientCovariance->columnCount();
    auto made = std::make_unique<Vector>(k);
    for (int i = 0; i < k; ++i) {
        const double variance = *system.coefficientCovariance->elementAddress(i, i);
        // A negative variance has no real root and gives NA; a NaN fails the comparison and gives
        // NA too.
        made->storage()[i] = variance >= 0.0 ? std::sqrt(variance) : naValue;
    }
    return made;
}

// Builds a new object from the stored estimates for each request. Every case checks the very
// pointer it reads as well as hasEstimates, so a result that is absent gives error 635 instead of
// a null dereference.
ObjectRef resultObject(const System &system, int code)
{
    const bool estimated = system.hasEstimates != 0;
    switch (code) {
    case memberCoefs:
        if (!estimated || !system.coefficientValues)
            return notEstimated();
        return {new Vector(*system.coefficientValues), 1};
    case memberCoefCov:
        if (!estimated || !system.coefficientCovariance)
            return notEstimated();
        return {new TriangularMatrix(*system.coefficientCovariance), 1};
    case memberResidCov:
        if (!estimated || !system.residualCovariance)
            return notEstimated();
        return {new TriangularMatrix(*system.residualCovariance), 1};
    case memberStdErrs:
        if (!estimated || !system.coefficientCovariance)
            return notEstimated();
        return {standardErrors(system).release(), 1};
    default:
        break;
    }
    // Only the t-statistics get here; they need both the covariance and the coefficients.
    if (!estimated || !system.coefficientCovariance || !system.coefficientValues)
        return notEstimated();
    std::unique_ptr<Vector> t = standardErrors(system);
    const int k = std::min(t->length(), system.coefficientValues->length());
    for (int i = 0; i < k; ++i) {
        const double se = t->storage()[i];
        // One unusable standard error fails the whole vector: the division error is set and the
        // partly filled vector is freed on return.
        if (!std::isfinite(se) || se <= 0.0) {
            setErrorCode(errDivisionByZero);
            return {};
        }
        // The vector starts out holding standard errors and is overwritten in place, which is why
        // se is read first.
        t->storage()[i] = system.coefficientValues->storage()[i] / se;
    }
    return {t.release(), 1};
}

// Reads one cell of the statistics, where the column is the equation and the row is the member's
// code. Users count equations from 1, so @R2(1) reads column 0.
ObjectRef equationStatistic(const System &system, int row, const MemberCall &call)
{
    if (system.hasEstimates == 0 || !system.equationStatistics)
        return notEstimated();
    if (errorPending())
        return {};
    const int i = call.index;
    // A member given without an equation number arrives as -1 and is refused here along with
    // numbers that are too large.
    if (i < 0 || i >= system.equationCount || i >= system.equationStatistics->columnCount()) {
        setErrorWithText(errInvalidEquationNumber, vstring(), "in " + call.text);
        return {};
    }
    return scalar(*system.equationStatistics->elementAddress(i, row));
}

// Criterion (penalty - 2L) / f, NA unless f > 0 and L is a number.
double criterion(double penalty, double logL, double f)
{
    // Written as a negation so that a NaN f is refused as well.
    if (!(f > 0.0) || !std::isfinite(logL))
        return naValue;
    // With k = 7, L = -50 and f = 20, the Akaike penalty is 14 and the result (14 + 100) / 20 =
    // 5.7.
    return (penalty - 2.0 * logL) / f;
}

ObjectRef systemScalar(const System &system, int code, const MemberCall &call)
{
    if (system.hasEstimates == 0 || !system.equationStatistics)
        return notEstimated();
    // These figures belong to the whole system, so @AIC(1) is an error rather than @AIC with its
    // index dropped.
    if (call.hasGroup) {
        setErrorWithText(errTakesNoEquationIndex, call.name, vstring());
        return {};
    }
    // The criteria scale by the average number of observations per equation, which need not be
    // whole: 775 observations over 2 equations give 387.5. No equations give 0, which the criteria
    // turn into NA.
    const double f = system.equationCount > 0
                         ? static_cast<double>(system.totalObservations) / system.equationCount
                         : 0.0;
    const double k = system.coefficientCount;
    const double logL = system.logLikelihood;
    switch (code) {
    case memberAic:
        return scalar(criterion(2.0 * k, logL, f));
    case memberSc:
        return scalar(f > 0.0 ? criterion(k * std::log(f), logL, f) : naValue);
    case memberHq:
        // log(log(f)) needs f above 1: at f = 1 the inner logarithm is 0 and the outer one has no
        // finite value.
        return scalar(f > 1.0 ? criterion(2.0 * k * std::log(std::log(f)), logL, f) : naValue);
    case memberLogL:
        return scalar(logL);
    case memberJStat:
        return scalar(system.jStatistic);
    case memberNCoef:
        return scalar(k);
    case memberNEqn:
        return scalar(system.equationCount);
    case memberTotalObs:
        return scalar(system.totalObservations);
    case memberRegObs:
        // A negative count is reported as NA.
        return scalar(system.sampleObservations < 0 ? naValue : system.sampleObservations);
    default:
        // Within evaluateDataMember's dispatch only @DETRESID reaches this default.
        return scalar(system.residualCovariance ? system.residualCovariance->determinant()
                                                : naValue);
    }
}

// The estimate of a coefficient named by the member (its index expression
// evaluated: C(1+1) is C(2)); error 105 when no estimated coefficient has the name.
ObjectRef estimatedCoefficient(const System &system, const MemberCall &call)
{
    if (system.hasEstimates == 0 || !system.coefficientValues)
        return notEstimated();
    vstring wanted = call.text;
    if (call.hasGroup && !call.argument.isEmpty()) {
        if (errorPending())
            return {};
        // The name is rebuilt from the evaluated index, which is stored less one, so 1 is added
        // back.
        wanted = call.name + vstring("(" + std::to_string(call.index + 1) + ")");
    }
    command names(static_cast<const vstring &>(system.coefficientNames));
    // Counts the names passed so far, so coefficientNames must list them in the order of
    // coefficientValues.
    int position = 0;
    for (vstring token = names.nextToken(); !token.isEmpty(); token = names.nextToken()) {
        // A lone "@" ends the search; names after it are not matched.
        if (token == "@")
            break;
        if (token == wanted && position < system.coefficientValues->length())
            return scalar(system.coefficientValues->storage()[position]);
        ++position;
    }
    setErrorWithText(errNotAMember, call.text, system.nameText());
    return {};
}

} // namespace

const KeywordEntry *System::dataMemberTable() const
{
    return memberTable;
}

// Splits the member, looks its name up and hands it to the helper for its group of codes. Failure
// shows as an empty reference with the error state set. An error already pending on entry is left
// as it is and nothing is evaluated.
ObjectRef System::evaluateDataMember(const vstring &member)
{
    if (errorPending())
        return {};
    const MemberCall call = splitCall(member);
    // Catches an index expression that failed in splitCall, before its value can select anything.
    if (errorPending())
        return {};
    const int code = lookupKeyword(memberTable, call.name.view());
    switch (code) {
    case memberR2:
    case memberMeanDep:
    case memberRBar2:
    case memberSdDep:
    case memberSe:
    case memberSsr:
    case memberDw:
    case memberEqNCoef:
    case memberEqRegObs:
        return equationStatistic(*this, code, call);
    case memberCoefs:
    case memberCoefCov:
    case memberResidCov:
    case memberStdErrs:
    case memberTStats:
        return resultObject(*this, code);
    case memberName:
        // The name needs no estimates, unlike the other members.
        return {new StringObject(nameText()), 1};
    case memberJStat:
    case memberNEqn:
    case memberDetResid:
    case memberNCoef:
    case memberAic:
    case memberSc:
    case memberLogL:
    case memberHq:
    case memberRegObs:
    case memberTotalObs:
        return systemScalar(*this, code, call);
    default:
        // Names not in the table are tried as coefficients, so a misspelt member gives error 635
        // before estimation and error 105 after it.
        return estimatedCoefficient(*this, call);
    }
}

} // namespace zolvin
