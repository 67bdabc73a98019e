// logl_members.cpp: the likelihood object's @-members (@LOGL, @AIC, @COEFS, C(i), ...).
#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/objects/string_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "system/logl_object.h"
#include "system/logl_text.h"

#include <cmath>
#include <string>

namespace zolvin {

namespace {

// Answers a member expression such as @AIC or C(2) on a likelihood object with a newly made value
// object. The text is upper-cased and parted from its parenthesised group, the bare name is looked
// up in the keyword table, and the code found selects a scalar, a copy of a stored matrix or a
// vector computed on the spot. A name that matches no case is tried as a coefficient name.
// Everything but the name member needs estimates; without them an error is set and an empty
// reference returned.
enum LoglMember : int {
    loglMemberAic = 5,
    loglMemberSc = 7,
    loglMemberLogL = 8,
    loglMemberNCoef = 15,
    loglMemberRegObs = 16,
    loglMemberCoefs = 20,
    loglMemberCoefCov = 21,
    loglMemberStdErrs = 23,
    loglMemberTStats = 24,
    loglMemberHq = 34,
    loglMemberName = 1327,
};

// Third column of the table: 263 goes with members answered by a Scalar, 264 with those answered
// by a vector, matrix or string object.
constexpr int loglScalarKind = 263;
constexpr int loglObjectKind = 264;

// Several spellings share one code, so a new alias needs only a row here; a new code also needs a
// case in evaluateDataMember, or it ends up in the coefficient lookup.
const KeywordEntry loglMemberTable[] = {
    {"@AIC", loglMemberAic, loglScalarKind},
    {"@COEF", loglMemberCoefs, loglObjectKind},
    {"@COEFCOV", loglMemberCoefCov, loglObjectKind},
    {"@COEFS", loglMemberCoefs, loglObjectKind},
    {"@COV", loglMemberCoefCov, loglObjectKind},
    {"@COVARIANCE", loglMemberCoefCov, loglObjectKind},
    {"@HQ", loglMemberHq, loglScalarKind},
    {"@LOGL", loglMemberLogL, loglScalarKind},
    {"@NAME", loglMemberName, loglObjectKind},
    {"@NCOEF", loglMemberNCoef, loglScalarKind},
    {"@NCOEFS", loglMemberNCoef, loglScalarKind},
    {"@REGOBS", loglMemberRegObs, loglScalarKind},
    {"@SC", loglMemberSc, loglScalarKind},
    {"@SCHWARZ", loglMemberSc, loglScalarKind},
    {"@STDERR", loglMemberStdErrs, loglObjectKind},
    {"@STDERRS", loglMemberStdErrs, loglObjectKind},
    {"@TSTAT", loglMemberTStats, loglObjectKind},
    {"@TSTATS", loglMemberTStats, loglObjectKind},
    {nullptr, memberCodeUnknown, 0},
};

// Sets the error and returns an empty reference, so a caller can refuse in a single return
// statement.
ObjectRef loglMembersNotEstimated()
{
    setErrorWithCStrings(errEstimatesInvalid, "LogL", nullptr);
    return {};
}

ObjectRef loglScalar(double value)
{
    return ObjectRef{new Scalar(value), 1};
}

// The member's name and whether a parenthesised group follows it.
struct LoglCall {
    vstring text;
    vstring name;
    bool hasGroup = false;
};

LoglCall splitLoglCall(const vstring &member)
{
    LoglCall call;
    call.text = member.trimmed().upperCased();
    call.name = call.text;
    call.name.stripArguments();
    // The lengths differ only if a group was cut off: C(1+1) leaves the name C and sets the flag,
    // while @AIC stays whole.
    call.hasGroup = call.name.length() != call.text.length();
    return call;
}

std::unique_ptr<Vector> loglStandardErrors(const LogL &logl)
{
    const int k = logl.covariance->columnCount();
    auto made = std::make_unique<Vector>(k);
    for (int i = 0; i < k; ++i) {
        // A negative or NaN variance fails this test and gives NA for that coefficient alone; the
        // others keep their standard errors.
        const double variance = *logl.covariance->elementAddress(i, i);
        made->storage()[i] = variance >= 0.0 ? std::sqrt(variance) : naValue;
    }
    return made;
}

// C(1+1) reads C(2): the index expression evaluated, then the name compared.
ObjectRef loglEstimatedCoefficient(LogL &logl, const LoglCall &call)
{
    if (!logl.hasEstimates() || !logl.coefficients)
        return loglMembersNotEstimated();
    // Without a group the whole upper-cased text is the name to look for.
    vstring wanted = call.text;
    if (call.hasGroup) {
        const std::string text(call.text.view());
        const std::size_t open = text.find('(');
        // Takes what lies between the opening parenthesis and the last character: in C(1+1) the
        // parenthesis is at 1 and the size is 6, so three characters from position 2 give 1+1.
        const std::string inside = text.substr(open + 1, text.size() - open - 2);
        const int index = evaluateIntegerExpression(vstring(std::string_view(inside)));
        if (errorPending())
            return {};
        wanted = call.name + vstring("(" + std::to_string(index) + ")");
    }
    // Names and values are matched by position: word i of coefficientNames belongs to element i of
    // the vector. The length test keeps a surplus name from reading past the values.
    const std::vector<vstring> names = splitLoglWords(vstring(logl.coefficientNames));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].upperCased() == wanted && static_cast<int>(i) < logl.coefficients->length())
            return loglScalar(logl.coefficients->storage()[i]);
    // The error quotes the text as asked for, not the name rebuilt from the evaluated index.
    setErrorWithText(errNotAMember, call.text, logl.nameText());
    return {};
}

} // namespace

const KeywordEntry *LogL::dataMemberTable() const
{
    return loglMemberTable;
}

ObjectRef LogL::evaluateDataMember(const vstring &member)
{
    if (errorPending())
        return {};
    const LoglCall call = splitLoglCall(member);
    const int code = lookupKeyword(loglMemberTable, call.name.view());
    const bool valid = hasEstimates();
    switch (code) {
    case loglMemberAic:
    case loglMemberSc:
    case loglMemberLogL:
    case loglMemberNCoef:
    case loglMemberRegObs:
    case loglMemberHq:
        if (!valid)
            return loglMembersNotEstimated();
        if (call.hasGroup) {
            setErrorWithText(errTakesNoEquationIndex, call.name, vstring());
            return {};
        }
        // The second switch lets the six scalar members share the two checks above; its default is
        // the observation count.
        switch (code) {
        case loglMemberAic:
            return loglScalar(akaike());
        case loglMemberSc:
            return loglScalar(schwarz());
        case loglMemberHq:
            return loglScalar(hannanQuinn());
        case loglMemberLogL:
            return loglScalar(logLikelihood);
        case loglMemberNCoef:
            // A negative count stands for unknown and is reported as NA.
            return loglScalar(coefficientCount < 0 ? naValue : coefficientCount);
        default:
            return loglScalar(includedObservations < 0 ? naValue : includedObservations);
        }
    case loglMemberCoefs:
        if (!valid || !coefficients)
            return loglMembersNotEstimated();
        // A copy is handed out, so changing the result leaves the stored estimates alone.
        return {new Vector(*coefficients), 1};
    case loglMemberCoefCov:
        if (!valid || !covariance)
            return loglMembersNotEstimated();
        return {new TriangularMatrix(*covariance), 1};
    case loglMemberStdErrs:
        if (!valid || !covariance)
            return loglMembersNotEstimated();
        return {loglStandardErrors(*this).release(), 1};
    case loglMemberTStats: {
        if (!valid || !covariance || !coefficients)
            return loglMembersNotEstimated();
        // The vector starts as the standard errors and is overwritten in place: a coefficient of 3
        // with standard error 1.5 becomes 2.
        std::unique_ptr<Vector> t = loglStandardErrors(*this);
        for (int i = 0; i < t->length() && i < coefficients->length(); ++i) {
            const double se = t->storage()[i];
            // One zero, negative or non-finite standard error fails the whole request; the partly
            // converted vector is freed on return.
            if (!std::isfinite(se) || se <= 0.0) {
                setErrorCode(errDivisionByZero);
                return {};
            }
            t->storage()[i] = coefficients->storage()[i] / se;
        }
        return {t.release(), 1};
    }
    case loglMemberName:
        return {new StringObject(nameText()), 1};
    default:
        return loglEstimatedCoefficient(*this, call);
    }
}

} // namespace zolvin
