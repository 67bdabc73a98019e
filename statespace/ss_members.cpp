// ss_members.cpp: the state-space object's @-members: per-signal and whole-model statistics,
// the coefficients and their covariance, the filter and smoother results over the estimation
// sample, and the coefficient references of the specification.
#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/objects/object_values.h"
#include "core/objects/string_object.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_smoother.h"
#include "statespace/ss_select.h"
#include "statespace/state_space.h"

#include <array>
#include <cmath>
#include <memory>

namespace zolvin {

namespace {

// Member codes of the table.
enum SpaceMember : int {
    // This code and those of @SDDEP, @SSR, @EQNCOEF and @EQREGOBS are also row numbers in
    // signalStats: signalStatistic passes the code straight to elementAddress. Renumbering one
    // would make its member return another statistic.
    memberMeanDep = 1,
    memberSdDep = 3,
    memberSsr = 6,
    memberEqNCoef = 15,
    memberEqRegObs = 16,
    memberCoefs = memberCodeCoefficients,
    memberCoefCov = memberCodeCovariance,
    memberResidCov = memberCodeResidualCovariance,
    memberStdErrs = memberCodeStandardErrors,
    memberTStats = memberCodeTStatistics,
    memberNEqn = 25,
    memberNCoef = 28,
    memberAic = 30,
    memberSc = 31,
    memberLogL = 32,
    memberHq = 35,
    memberRegObs = 36,
    memberTotalObs = 37,
    // All filter and smoother results share this one code; resultMember tells them apart by name.
    memberResult = 51,
    memberName = memberCodeName,
};

constexpr int scalarKind = memberKindScalar;
constexpr int objectKind = memberKindObject;

// The result members: engine, kind and width (s for signals, m states; sym: packed triangle).
enum class Width { signals, states, signalSym, stateSym, stateBySignal };

struct ResultMember {
    // Upper case with its @, since lookupFilterResult compares it with a name that readCall has
    // already upper-cased.
    const char *name;
    int engine;
    // The number has meaning only together with the engine, as filter and smoother have separate
    // sets of kinds.
    std::uint32_t kind;
    // Gives the number of values per observation, which becomes the column count of the returned
    // matrix.
    Width width;
};

// A new result needs only a row here, because memberTable takes its size and its entries from this
// array. The order is free as the search is by name, but with a repeated name the first row would
// win.
const ResultMember resultMembers[] = {
    {"@PRED_SIGNAL", resultEngineFilter, kalmanPredictedSignal, Width::signals},
    {"@PRED_SIGNALCOV", resultEngineFilter, kalmanPredictedSignalVariance, Width::signalSym},
    {"@PRED_SIGNALSE", resultEngineFilter, kalmanPredictedSignalSe, Width::signals},
    {"@PRED_ERRCOV", resultEngineFilter, kalmanPredictionErrorVariance, Width::signalSym},
    {"@PRED_ERRCOVINV", resultEngineFilter, kalmanPredictionErrorInverse, Width::signalSym},
    {"@PRED_ERR", resultEngineFilter, kalmanPredictionError, Width::signals},
    {"@PRED_ERRSE", resultEngineFilter, kalmanPredictionErrorSe, Width::signals},
    {"@PRED_ERRSTD", resultEngineFilter, kalmanStandardisedError, Width::signals},
    {"@CURR_ERR", resultEngineFilter, kalmanFilteredSignalError, Width::signals},
    {"@CURR_GAIN", resultEngineFilter, kalmanPredictionGain, Width::stateBySignal},
    {"@PRED_STATEERR", resultEngineFilter, kalmanStateUpdate, Width::states},
    {"@CURR_STATE", resultEngineFilter, kalmanFilteredState, Width::states},
    {"@CURR_STATECOV", resultEngineFilter, kalmanFilteredStateVariance, Width::stateSym},
    {"@CURR_STATESE", resultEngineFilter, kalmanFilteredStateSe, Width::states},
    {"@PRED_STATE", resultEngineFilter, kalmanPredictedState, Width::states},
    {"@PRED_STATECOV", resultEngineFilter, kalmanPredictedStateVariance, Width::stateSym},
    {"@PRED_STATESE", resultEngineFilter, kalmanPredictedStateSe, Width::states},
    {"@SM_R", resultEngineSmoother, smootherStateWeight, Width::states},
    {"@SM_E", resultEngineSmoother, smootherSmoothingError, Width::signals},
    {"@SM_N", resultEngineSmoother, smootherStateWeightVariance, Width::stateSym},
    {"@SM_D", resultEngineSmoother, smootherErrorWeightVariance, Width::signalSym},
    {"@SM_DERIV", resultEngineSmoother, smootherDerivative, Width::signals},
    {"@SM_SIGNAL", resultEngineSmoother, smootherSignal, Width::signals},
    {"@SM_SIGNALCOV", resultEngineSmoother, smootherSignalVariance, Width::signalSym},
    {"@SM_SIGNALSE", resultEngineSmoother, smootherSignalSe, Width::signals},
    {"@SM_SIGNALERR", resultEngineSmoother, smootherSignalDisturbance, Width::signals},
    {"@SM_SIGNALERRCOV", resultEngineSmoother, smootherSignalDisturbanceVariance, Width::signalSym},
    {"@SM_SIGNALERRSE", resultEngineSmoother, smootherSignalDisturbanceSe, Width::signals},
    {"@SM_SIGNALERRSTD", resultEngineSmoother, smootherSignalDisturbanceStd, Width::signals},
    {"@SM_STATE", resultEngineSmoother, smootherState, Width::states},
    {"@SM_STATECOV", resultEngineSmoother, smootherStateVariance, Width::stateSym},
    {"@SM_STATESE", resultEngineSmoother, smootherStateSe, Width::states},
    {"@SM_STATEERR", resultEngineSmoother, smootherStateDisturbance, Width::states},
    {"@SM_STATEERRCOV", resultEngineSmoother, smootherStateDisturbanceVariance, Width::stateSym},
    {"@SM_STATEERRSE", resultEngineSmoother, smootherStateDisturbanceSe, Width::states},
    {"@SM_STATEERRSTD", resultEngineSmoother, smootherStateDisturbanceStd, Width::states},
    {"@SM_CROSSERRCOV", resultEngineSmoother, smootherCrossCovariance, Width::stateBySignal},
};

constexpr std::size_t resultMemberCount = std::size(resultMembers);

// The member table: the named members in their order, then the result members.
const std::array<KeywordEntry, 29 + resultMemberCount + 1> memberTable = [] {
    // The 29 is the number of entries in the list below and stands here and in the declaration
    // above. Whoever adds a member must raise both, since the entries are written without a bounds
    // check and the terminator needs the last place.
    std::array<KeywordEntry, 29 + resultMemberCount + 1> table{};
    // Several spellings share one code, so @COEF and @COEFS, or @SC and @SCHWARZ, take the same
    // path in evaluateDataMember.
    const KeywordEntry named[] = {
        {"@EQNCOEF", memberEqNCoef, scalarKind},
        {"@EQNCOEFS", memberEqNCoef, scalarKind},
        {"@EQREGOBS", memberEqRegObs, scalarKind},
        {"@MEANDEP", memberMeanDep, scalarKind},
        {"@SDDEP", memberSdDep, scalarKind},
        {"@SSR", memberSsr, scalarKind},
        {"@AIC", memberAic, scalarKind},
        {"@COEF", memberCoefs, objectKind},
        {"@COEFCOV", memberCoefCov, objectKind},
        {"@COEFS", memberCoefs, objectKind},
        {"@COV", memberCoefCov, objectKind},
        {"@COVARIANCE", memberCoefCov, objectKind},
        {"@HQ", memberHq, scalarKind},
        {"@LOGL", memberLogL, scalarKind},
        {"@NAME", memberName, objectKind},
        {"@NCOEF", memberNCoef, scalarKind},
        {"@NCOEFS", memberNCoef, scalarKind},
        {"@NEQN", memberNEqn, scalarKind},
        {"@NEQNS", memberNEqn, scalarKind},
        {"@REGOBS", memberRegObs, scalarKind},
        {"@RESIDCOV", memberResidCov, objectKind},
        {"@RESIDCOVA", memberResidCov, objectKind},
        {"@SC", memberSc, scalarKind},
        {"@SCHWARZ", memberSc, scalarKind},
        {"@STDERR", memberStdErrs, objectKind},
        {"@STDERRS", memberStdErrs, objectKind},
        {"@TSTAT", memberTStats, objectKind},
        {"@TOTALOBS", memberTotalObs, scalarKind},
        {"@TSTATS", memberTStats, objectKind},
    };
    std::size_t at = 0;
    for (const KeywordEntry &entry : named)
        table[at++] = entry;
    for (const ResultMember &entry : resultMembers)
        table[at++] = {entry.name, memberResult, objectKind};
    // The null name ends the table. Readers such as lookupKeyword receive only a pointer and no
    // length, so this entry must stay last.
    table[at] = {nullptr, memberCodeUnknown, 0};
    return table;
}();

ObjectRef scalar(double value)
{
    return ObjectRef{new Scalar(value), 1};
}

ObjectRef notEstimated()
{
    // The error is set and an empty reference returned in one step, so that callers can write
    // "return notEstimated()".
    setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
    return {};
}

// The member as written, upper case, and its name and first argument.
struct MemberCall {
    vstring text;     // upper case, trimmed
    vstring name;     // without its argument list
    vstring argument; // the first argument; empty without
    // "@SSR(2)" gives 1. Both a missing argument and an argument of 0 end as -1, which
    // signalStatistic refuses.
    int index = -1;   // the first argument less one when it is a number, else -1
};

MemberCall readCall(const vstring &member)
{
    MemberCall call;
    call.text = member.trimmed();
    call.text.upperCaseOutsideQuotes();
    // The name starts as the whole text and splitArguments then cuts the argument list from it.
    // The text itself stays complete, because coefficientReference has to see the parentheses.
    call.name = call.text;
    std::array<vstring, argumentSlotCount> arguments;
    (void)splitArguments(call.name, arguments.data(), static_cast<int>(arguments.size()));
    call.argument = arguments[0];
    // The argument is evaluated only when it is a plain number and the split raised no error;
    // otherwise the index keeps its -1.
    if (!errorPending() && isNumberText(call.argument.view()))
        call.index = evaluateIntegerExpression(call.argument) - 1;
    return call;
}

// The criteria of the output table (Akaike, Schwarz, Hannan-Quinn) with N = informativeObs.
double criterion(const StateSpace &space, int member)
{
    const double n = space.informativeObs;
    // Without a usable likelihood or at least one informative observation the result is NA, which
    // also keeps the divisions and logs below away from N = 0.
    if (std::isnan(space.logLikelihood) || space.informativeObs < 1)
        return naValue;
    const double k = space.coefCount;
    const double twiceLogL = 2.0 * space.logLikelihood;
    // With logL = -645, two coefficients and N = 100 this is (4 + 1290) / 100 = 12.94.
    if (member == memberAic)
        return (2.0 * k - twiceLogL) / n;
    // For the same figures the penalty is 2*log(100), about 9.21, giving about 12.99.
    if (member == memberSc)
        return (k * std::log(n) - twiceLogL) / n;
    // Reached for whatever code is neither of the two above, which in this file is @HQ: the
    // penalty 4*log(log(100)) is about 6.11, giving about 12.96.
    return (2.0 * k * std::log(std::log(n)) - twiceLogL) / n;
}

ObjectRef signalStatistic(const StateSpace &space, int member, const MemberCall &call)
{
    if (space.estimated == 0 || !space.signalStats)
        return notEstimated();
    // The index must fit the model and the stored table alike, as the table keeps the size it was
    // made with. A member written without an index is refused here too, because its index is -1.
    if (call.index < 0 || call.index >= space.signalCount ||
        call.index >= space.signalStats->columnCount()) {
        setErrorWithText(errInvalidEquationNumber, vstring(), "in " + call.text);
        return {};
    }
    // The column is the signal and the row is the member code, so "@SSR(2)" reads column 1, row 6.
    return scalar(*space.signalStats->elementAddress(call.index, member));
}

ObjectRef modelStatistic(const StateSpace &space, int member, const MemberCall &call)
{
    if (space.estimated == 0 || !space.signalStats)
        return notEstimated();
    // These figures belong to the whole model, so "@AIC(1)" is an error and the index is not
    // silently dropped.
    if (!call.argument.isEmpty()) {
        setErrorWithText(errTakesNoEquationIndex, call.name, vstring());
        return {};
    }
    switch (member) {
    case memberNEqn:
        // Variance assignments count as equations: five states, one signal and two assignments
        // give 8.
        return scalar(space.stateCount + space.signalCount + space.evarCount);
    case memberNCoef:
        return scalar(space.coefCount);
    case memberLogL:
        return scalar(space.logLikelihood);
    case memberRegObs:
        return scalar(space.informativeObs);
    case memberTotalObs: {
        double total = 0.0;
        // Adds up the observation counts of the signals, so two signals with 100 each give 200.
        // That can differ from @REGOBS, which reads the single count informativeObs.
        for (int i = 0; i < space.signalCount && i < space.signalStats->columnCount(); ++i)
            total += *space.signalStats->elementAddress(i, memberEqRegObs);
        return scalar(total);
    }
    default:
        // @AIC, @SC and @HQ arrive here. A code added to this group in evaluateDataMember needs
        // its own case above, or it would be answered with a criterion.
        return scalar(criterion(space, member));
    }
}

// The standard error of coefficient i: NA for a negative or NA variance.
double standardError(const TriangularMatrix &covariance, int i)
{
    const double variance = *covariance.elementAddress(i, i);
    return std::isnan(variance) || variance < 0.0 ? naValue : std::sqrt(variance);
}

ObjectRef coefficientStatistic(const StateSpace &space, int member)
{
    // The residual covariance comes from signalCov, not from the coefficients, so each member is
    // checked only for the matrices it reads. The switch below relies on that and follows the
    // pointers without further checks.
    const bool needsCovariance = member != memberCoefs && member != memberResidCov;
    const bool present = member == memberResidCov
                             ? space.signalCov != nullptr
                             : space.coefs != nullptr && (!needsCovariance || space.coefCov);
    if (space.estimated == 0 || !present)
        return notEstimated();
    const int k = space.coefs ? space.coefs->length() : 0;
    switch (member) {
    case memberCoefs:
        // A copy is returned here and for the two covariances, so a caller that changes the result
        // leaves the estimates alone.
        return ObjectRef{new Vector(*space.coefs), 1};
    case memberCoefCov:
        return ObjectRef{new TriangularMatrix(*space.coefCov), 1};
    case memberResidCov:
        return ObjectRef{new TriangularMatrix(*space.signalCov), 1};
    case memberStdErrs: {
        auto made = std::make_unique<Vector>(k);
        for (int i = 0; i < k; ++i)
            made->storage()[i] = standardError(*space.coefCov, i);
        return ObjectRef{made.release(), 1};
    }
    default: {
        // z-statistics: a coefficient without a positive standard error stays NA and says so.
        auto made = std::make_unique<Vector>(k, 0, true, naValue);
        for (int i = 0; i < k; ++i) {
            const double se = standardError(*space.coefCov, i);
            // The test is written as !(se > 0.0) beside the NaN check, so a zero standard error is
            // caught as well and never divides.
            if (std::isnan(se) || !(se > 0.0)) {
                // Only the first such coefficient raises the error, and one already pending is
                // kept. The loop goes on, so the other statistics are still filled and the vector
                // is returned along with the error.
                if (!errorPending())
                    setErrorCode(errDivisionByZero);
                continue;
            }
            made->storage()[i] = space.coefs->storage()[i] / se;
        }
        return ObjectRef{made.release(), 1};
    }
    }
}

// A coefficient reference of the specification: C(2), or C(1+1) for the same element.
ObjectRef coefficientReference(const StateSpace &space, const MemberCall &call)
{
    if (space.estimated == 0 || !space.coefs)
        return notEstimated();
    if (call.text.findChar('(') != 0) {
        // Index arithmetic is worked out first, so that C(1+1) becomes C(2) and can be matched as
        // text against the names of the specification.
        const vstring canonical = evaluateIndexSuffix(call.text).upperCased();
        if (errorPending())
            return {};
        command names(space.coefNames);
        int i = 0;
        // The position of the word counts, not the number inside it: with the names "C(1) C(3) ",
        // the reference C(3) is word 1 and returns storage()[1]. The estimates must therefore stay
        // in the order of coefNames.
        for (vstring word = names.nextToken(); !word.isEmpty(); word = names.nextToken(), ++i)
            if (word.upperCased() == canonical && i < space.coefs->length())
                return scalar(space.coefs->storage()[i]);
    }
    // Reached by misspelled members as well as by coefficients the specification does not use,
    // since every word outside the table is sent here.
    setErrorWithText(errNotAMember, call.text, space.nameText());
    return {};
}

} // namespace

const KeywordEntry *StateSpace::dataMemberTable() const
{
    return memberTable.data();
}

int StateSpace::memberCode(const vstring &member, int *kind) const
{
    // The inherited lookup goes first and, when it knows the word, also settles the kind.
    const int code = RPNModel::memberCode(member, kind);
    if (code != memberCodeUnknown)
        return code;
    // Any other word is read by evaluateDataMember: a coefficient of the specification or 105.
    if (kind)
        *kind = memberKindScalar;
    // Accepting the word here proves nothing about it: a wrong name is reported only when it is
    // evaluated.
    return -1;
}

// Translates a result name into the engine to run, its kind and the values per observation. The
// name must be upper case and without arguments. On failure the columns are set to 0 and an error
// is raised, while kind and engine keep what the caller put in.
bool StateSpace::lookupFilterResult(const vstring &name, std::uint32_t &kind, int &engine,
                                    int &columns) const
{
    const int m = stateCount;
    const int n = signalCount;
    for (const ResultMember &entry : resultMembers) {
        if (name != vstring(entry.name))
            continue;
        kind = entry.kind;
        engine = entry.engine;
        switch (entry.width) {
        case Width::signals:
            columns = n;
            break;
        case Width::states:
            columns = m;
            break;
        case Width::signalSym:
            // A symmetric matrix counts as its packed triangle, so three signals need 6 columns;
            // five states in the case below need 15.
            columns = n * (n + 1) / 2;
            break;
        case Width::stateSym:
            columns = m * (m + 1) / 2;
            break;
        case Width::stateBySignal:
            columns = m * n;
            break;
        }
        return true;
    }
    columns = 0;
    setErrorCode(errInternal);
    return false;
}

ObjectRef StateSpace::evaluateDataMember(const vstring &member)
{
    if (errorPending())
        return {};
    const MemberCall call = readCall(member);
    if (errorPending())
        return {};
    // The lookup uses the name without its arguments, so "@SSR(2)" finds @SSR. The whole call is
    // then handed to the branches that read the index or the text.
    const int code = lookupKeyword(memberTable.data(), call.name.view());
    switch (code) {
    case memberMeanDep:
    case memberSdDep:
    case memberSsr:
    case memberEqNCoef:
    case memberEqRegObs:
        return signalStatistic(*this, code, call);
    case memberNEqn:
    case memberNCoef:
    case memberAic:
    case memberSc:
    case memberLogL:
    case memberHq:
    case memberRegObs:
    case memberTotalObs:
        return modelStatistic(*this, code, call);
    case memberCoefs:
    case memberCoefCov:
    case memberResidCov:
    case memberStdErrs:
    case memberTStats:
        return coefficientStatistic(*this, code);
    case memberName:
        // Unlike the other members, the name is available before the object has been estimated.
        return ObjectRef{new StringObject(nameText()), 1};
    case memberResult:
        return resultMember(call.name);
    default:
        return coefficientReference(*this, call);
    }
}

ObjectRef StateSpace::resultMember(const vstring &name)
{
    if (estimated == 0)
        return notEstimated();
    std::uint32_t kind = 0;
    int engine = resultEngineFilter;
    int columns = 0;
    if (!lookupFilterResult(name, kind, engine, columns))
        return {};
    // The smoother keeps no such result: its width does not fit what the member promises.
    if (engine == resultEngineSmoother && kind == smootherDerivative) {
        setErrorWithText(errNotAvailable, name, vstring());
        return {};
    }
    const int rows = sampleObs;
    std::unique_ptr<Matrix> made;
    // Width decides the type the user gets: with one signal @PRED_SIGNAL is a vector, with two it
    // is a matrix of two columns. Both start filled with NA, so a cell that resultMatrix does not
    // write stays NA.
    if (columns > 1)
        made = std::make_unique<Matrix>(columns, rows, 0, 0, naValue);
    else
        made = std::make_unique<Vector>(rows, 0, true, naValue);
    resultMatrix(kind, engine, *made);
    // On an error the unique_ptr still owns the object and frees it; it is released only into the
    // returned reference.
    if (errorPending())
        return {};
    return ObjectRef{made.release(), 1};
}

} // namespace zolvin
