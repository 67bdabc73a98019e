// kept_list_parse.cpp: the engine's record of a list specification it parsed, kept in the
// equation and taken in place of the next parse of the same text over the same series.
#include "equation/estimation_engine.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/base_matrix.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_cast.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <string_view>

namespace zolvin {
namespace {

// The name of a member written as a name alone or as a name and an integer
// lag in parentheses (X, X(-1), C); empty for any other text.
vstring plainMemberBase(const vstring &text)
{
    const std::string_view view = text.view();
    const auto isNameChar = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_';
    };
    std::size_t end = 0;
    while (end < view.size() && isNameChar(view[end]))
        ++end;
    if (end == 0 || std::isdigit(static_cast<unsigned char>(view[0])))
        return vstring();
    if (end == view.size())
        return vstring(view);
    // "(", an optional sign, digits, ")" and nothing after it.
    std::size_t at = end;
    if (view[at++] != '(')
        return vstring();
    if (at < view.size() && (view[at] == '-' || view[at] == '+'))
        ++at;
    const std::size_t digits = at;
    while (at < view.size() && std::isdigit(static_cast<unsigned char>(view[at])))
        ++at;
    if (at == digits || at + 1 != view.size() || view[at] != ')')
        return vstring();
    return vstring(view.substr(0, end));
}

// The object a member's name finds as the list parse looks it up: the
// workfile's constant for C, else the series of that name; null when the
// name finds anything else or nothing.
const nobject *seriesOfName(const workfile &wf, const vstring &base)
{
    if (base == "C")
        return wf.constant();
    const object *found = wf.findObject(base, 0, false);
    return found && found->typeCode() == typeSeries ? asNamedObject(found) : nullptr;
}

// The parsed form without ARMA terms, field by field (the ARMA terms are
// owned and never kept).
void copyParsedList(const ParsedList &from, ParsedList &to)
{
    to.members = from.members;
    to.lagTable = from.lagTable;
    to.armaCounts = from.armaCounts;
    to.pdlTerms = from.pdlTerms;
    to.pdlCoefficientTotal = from.pdlCoefficientTotal;
    to.pdlLagTotal = from.pdlLagTotal;
    to.regressionCount = from.regressionCount;
    to.armaCoefficientCount = from.armaCoefficientCount;
    to.coefficientCount = from.coefficientCount;
    to.totalCount = from.totalCount;
    to.backcast = from.backcast;
    to.arma.reset();
    to.arch = from.arch;
    to.permanentCount = from.permanentCount;
    to.varianceTerms = from.varianceTerms;
}

// The coefficient object a name finds as a coefficient list looks it up: a
// coefficient vector or a vector; null for anything else or nothing.
nobject *coefficientsOfName(const workfile &wf, const vstring &base)
{
    object *found = wf.findObject(base, typeMatrixFamily, false);
    if (!found || (found->typeCode() != typeCoef && found->typeCode() != typeVector))
        return nullptr;
    return asNamedObject(found);
}

// The number of elements the object holds; 0 for an object without data.
int storedElements(const nobject &object)
{
    const auto *data = asStoredMatrix(&object);
    return data && data->storage() ? data->storedElementCount() : 0;
}

// The name an element's text starts with: C of C(2).
vstring elementBase(const vstring &text)
{
    const std::string_view view = text.view();
    return vstring(view.substr(0, view.find('(')));
}

} // namespace

std::unique_ptr<coef_list> EquationEngine::takeKeptCoefficients(const vstring &names)
{
    const KeptCoefficientList *kept = caches().coefficients.get();
    const workfile *wf = currentWorkfile();
    if (!kept || !wf || errorPending() || kept->names != names)
        return nullptr;
    // Each name must find the object it found, of the same kind, still
    // holding the element: anything else is read from the names afresh.
    for (const KeptCoefficientList::Member &member : kept->members) {
        const nobject *found = coefficientsOfName(*wf, member.base);
        if (found != member.object || found->typeCode() != member.typeCode ||
            member.position >= storedElements(*found))
            return nullptr;
    }
    auto list = std::make_unique<coef_list>(static_cast<int>(kept->members.size()));
    for (const KeptCoefficientList::Member &member : kept->members)
        (void)list->insertMember(member.object, member.position, false, listAppendPosition, true,
                                 &member.text);
    if (errorPending())
        return nullptr;
    return list;
}

void EquationEngine::keepCoefficients(const vstring &names, const coef_list &list)
{
    caches().coefficients.reset();
    const workfile *wf = currentWorkfile();
    if (!wf || errorPending())
        return;
    auto kept = std::make_unique<KeptCoefficientList>();
    kept->names = names;
    for (int i = 0; i < list.count(); ++i) {
        KeptCoefficientList::Member member;
        member.object = list.getMember(i);
        member.text = list.getMemberText(i);
        member.base = elementBase(member.text);
        member.position = list.memberLag(i);
        if (!member.object || coefficientsOfName(*wf, member.base) != member.object)
            return;
        member.typeCode = member.object->typeCode();
        kept->members.push_back(std::move(member));
    }
    caches().coefficients = std::move(kept);
}

namespace {

// The kept parse when it was made from the same inputs as a parse of the
// equation by the method and type would use now and each member's name finds
// the object it found then; null otherwise.
const KeptListParse *keptParseThatHolds(const KeptListParse *kept, const Equation &equation,
                                        int methodCode, EstimatorKind type)
{
    const workfile *wf = currentWorkfile();
    if (!kept || !wf || errorPending() || kept->wf != wf || kept->methodCode != methodCode ||
        kept->estimatorType != type || kept->specification != equation.specification ||
        kept->options != equation.options ||
        kept->varianceRegressors != equation.varianceRegressors)
        return nullptr;
    // Each name must find the object it found: a series deleted, replaced or
    // made into another kind of object since then is parsed afresh.
    for (const KeptListParse::Member &member : kept->members)
        if (seriesOfName(*wf, member.base) != member.object)
            return nullptr;
    return kept;
}

} // namespace

bool EquationEngine::checkWithKeptParse(Equation &equation)
{
    const std::shared_ptr<EstimationCaches> held = findEstimationCaches(equation);
    const KeptListParse *kept = keptParseThatHolds(held ? held->parse.get() : nullptr, equation,
                                                   equation.methodCode(), equation.estimatorType());
    if (!kept)
        return false;
    storeRepresentations(equation, kept->texts);
    return true;
}

bool EquationEngine::takeKeptParse()
{
    const KeptListParse *kept =
        keptParseThatHolds(caches().parse.get(), equation_, methodCode_, estimatorType_);
    if (!kept)
        return false;
    auto list = std::make_unique<series_list>(30);
    for (const KeptListParse::Member &member : kept->members)
        (void)list->insertMember(member.object, member.lag, false, listAppendPosition, true,
                                 &member.text);
    if (errorPending())
        return false;
    isList_ = true;
    regressors_ = std::move(list);
    copyParsedList(kept->parsed, parsed_);
    coefficientCount_ = parsed_.coefficientCount;
    storeRepresentations(equation_, kept->texts);
    return true;
}

void EquationEngine::keepParse(const std::vector<vstring> &typed, const RepresentationTexts &texts)
{
    const workfile *wf = currentWorkfile();
    const bool keepable = wf && regressors_ && !errorPending() &&
                          (estimatorType_ == EstimatorKind::leastSquares ||
                           estimatorType_ == EstimatorKind::twoStage) &&
                          !parsed_.arma && parsed_.pdlTerms.empty() &&
                          parsed_.varianceTerms.empty() &&
                          static_cast<int>(typed.size()) == regressors_->count();
    caches().parse.reset();
    if (!keepable)
        return;
    auto kept = std::make_unique<KeptListParse>();
    // Every member as typed must be a name that found its series (or C): a
    // group, an expression or a name made on the way is parsed each time.
    for (int i = 0; i < regressors_->count(); ++i) {
        KeptListParse::Member member;
        member.base = plainMemberBase(typed[static_cast<std::size_t>(i)]);
        member.object = regressors_->getMember(i);
        if (member.base.isEmpty() || !member.object ||
            seriesOfName(*wf, member.base) != member.object)
            return;
        member.text = regressors_->getMemberText(i);
        member.lag = regressors_->memberLag(i);
        kept->members.push_back(std::move(member));
    }
    kept->wf = wf;
    kept->methodCode = methodCode_;
    kept->estimatorType = estimatorType_;
    kept->specification = equation_.specification;
    kept->options = equation_.options;
    kept->varianceRegressors = equation_.varianceRegressors;
    copyParsedList(parsed_, kept->parsed);
    kept->texts = texts;
    caches().parse = std::move(kept);
}

} // namespace zolvin
