// sys_handler.cpp: the set-up of a system: compiled equations, their names, the instrument
// statements and lists, the equation and system samples, and the coefficient lists.
#include "system/sys_handler.h"

#include "core/dates/sample.h"
#include "core/dates/sample_data.h"
#include "core/text/error_state.h"
#include "equation/arma_struct.h"
#include "equation/equation_object.h"
#include "equation/estimation_results.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "system/system_codes.h"
#include "system/system_object.h"
#include "workfile/store/workfile.h"

#include <string>
#include <string_view>

namespace zolvin {

namespace {

// Room of a new instrument group; more members grow it.
constexpr int instrumentGroupRoom = 30;

// A list of series as the sample's adjustments read it.
class ListColumns final : public SeriesColumnList {
public:
    // The list is held by reference, so it must outlive this object. The uses below pass it to a
    // call at once or keep it for the length of one method.
    explicit ListColumns(const var_list &list) : list_(list) {}
    int memberCount() const override { return list_.count(); }
    int memberShift(int i) const override { return list_.memberLag(i); }
    std::span<const double> memberValues(int i) const override
    {
        // A member that is not a series gives an empty span, so a reader has to accept a column
        // without values.
        const auto *s = dynamic_cast<const series *>(list_.getMember(i));
        if (!s)
            return {};
        return {s->storage(), static_cast<std::size_t>(s->length())};
    }

private:
    const var_list &list_;
};

// The text in double quotes.
vstring quoted(const vstring &text)
{
    return "\"" + text + "\"";
}

// The text before a comment (an apostrophe outside double quotes).
std::string withoutComment(std::string_view text)
{
    // A quote left open hides a later apostrophe: in X "it's Y the whole text comes back, while X
    // 'note gives X and a blank.
    bool inQuotes = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"')
            inQuotes = !inQuotes;
        else if (text[at] == '\'' && !inQuotes)
            return std::string(text.substr(0, at));
    }
    return std::string(text);
}

// The blank-separated tokens of a text; a parenthesised group stays with its token.
std::vector<std::string> tokensOf(std::string_view text)
{
    // Blanks split tokens at depth 0 only. LOG( X ) Y gives two tokens, LOG( X ) and Y, but A (X
    // Y) gives A and (X Y), because the blank before the parenthesis is outside it. An unclosed
    // parenthesis keeps the rest of the text in one token.
    std::vector<std::string> tokens;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if ((c == ' ' || c == '\t') && depth == 0) {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

// Trims blanks on both sides.
std::string trimmedText(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A token's name part (before its first parenthesis) and its top-level
// parenthesised items.
struct TokenParts {
    std::string name;
    std::vector<std::string> items;
    bool hasItems = false;
};

// Walks the text after the first parenthesis and cuts it at commas of depth 0. (X1,LOG(X2)) gives
// an empty name and the items X1 and LOG(X2). Text after the matching closing parenthesis is
// dropped.
TokenParts splitToken(const std::string &token)
{
    TokenParts parts;
    const std::size_t open = token.find('(');
    parts.name = trimmedText(std::string_view(token).substr(0, open));
    if (open == std::string::npos)
        return parts;
    parts.hasItems = true;
    std::string item;
    int depth = 0;
    for (std::size_t at = open + 1; at < token.size(); ++at) {
        const char c = token[at];
        if (c == '(')
            ++depth;
        if (c == ')' && depth == 0)
            break;
        if (c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            parts.items.push_back(trimmedText(item));
            item.clear();
            continue;
        }
        item += c;
    }
    // The last item has no comma after it and is added here, also when it is empty: () gives one
    // empty item, not none.
    parts.items.push_back(trimmedText(item));
    return parts;
}

} // namespace

// The outcome of setUp cannot be returned from here, so whoever creates a handler has to look at
// the pending error before using the samples and lists.
SysHandler::SysHandler(System &system) : system_(system)
{
    // A declined save-changes question stops silently.
    if (!system_.syncFromWindow()) {
        // An error already raised by the sync is kept; the silent code is set just when there is
        // none, so that callers still see a failure.
        if (!errorPending())
            setErrorCode(errSilent);
        return;
    }
    releaseWorkData();
    (void)setUp();
}

// The release also clears the system's compiled equations, so they are not available through the
// system once the handler is gone.
SysHandler::~SysHandler()
{
    releaseWorkData();
}

int SysHandler::equationCount() const
{
    return system_.equations().count();
}

RPNequation &SysHandler::equation(int i) const
{
    return *system_.equations().equation(i);
}

// Only an equation with AR terms has a widened sample; for the others the slot is null and the
// equation's own sample serves. The index is zero-based and not checked.
const sample &SysHandler::laggedEquationSample(int i) const
{
    return laggedSamples_[i] ? *laggedSamples_[i] : *equationSamples_[i];
}

// Null is a normal answer: the lists are first made when a @STACKINST line is read, so without one
// the vector is empty.
const series_list *SysHandler::stackedInstruments(int i) const
{
    if (i < 0 || i >= static_cast<int>(stackedInstrumentLists_.size()))
        return nullptr;
    return stackedInstrumentLists_[i].get();
}

// The list, its count and the system total change together, since the count and total are stored
// and not recomputed. Indexes out of range are ignored. The instrument text stays as it was.
void SysHandler::removeInstrument(int i, int m)
{
    if (i < 0 || i >= static_cast<int>(instrumentLists_.size()))
        return;
    series_list &list = *instrumentLists_[i];
    if (m < 0 || m >= list.count())
        return;
    list.removeMember(m);
    --instrumentCounts_[i];
    --results.instrumentTotal;
}

// Works because makeInstrumentList puts the stacked members first, so entry e has the same
// position in an equation's full list and in its stacked list. With 2 equations, removing one of 3
// entries lowers the instrument total by 2 and the entry count to 2.
void SysHandler::removeStackedEntry(int e)
{
    if (e < 0 || e >= stackedInstrumentCount_)
        return;
    for (int i = 0; i < static_cast<int>(instrumentLists_.size()); ++i) {
        removeInstrument(i, e);
        if (i < static_cast<int>(stackedInstrumentLists_.size()) &&
            e < stackedInstrumentLists_[i]->count())
            stackedInstrumentLists_[i]->removeMember(e);
    }
    --stackedInstrumentCount_;
}

// Returns the handler to its state before setUp. The null coefficient list matters most, since
// collectCoefficients does nothing while one exists. The results are left alone.
void SysHandler::releaseWorkData()
{
    equationSamples_.clear();
    laggedSamples_.clear();
    estimationSample_.reset();
    instrumentLists_.clear();
    stackedInstrumentLists_.clear();
    instrumentCounts_.clear();
    instrumentTexts_.clear();
    commonInstruments_.reset();
    structuralCoefficients_.reset();
    coefficients_.reset();
    stackedInstrumentCount_ = 0;
    structuralCoefficientCount_ = 0;
    usesInstruments_ = false;
    system_.equations().clear();
}

// The order of the steps matters. Compiling gives the equation count, the instrument lists must
// exist before the samples because their missing values narrow them, and the samples set hasAR_,
// which collectCoefficients reads.
bool SysHandler::setUp()
{
    if (errorPending())
        return false;
    system_.equations().setCompileContext(&system_);
    if (!system_.compileSpecification(systemCompileFlags))
        return false;
    results.equationCount = equationCount();
    nameEquations();
    const int method = system_.method;
    // Instrument statements are read for these four methods only; under another method they have
    // no effect here.
    usesInstruments_ = method == systemMethodTsls || method == systemMethodWeightedTsls ||
                       method == systemMethodThreeStage || method == systemMethodGmmEstimation;
    if (usesInstruments_ && !buildInstrumentLists())
        return false;
    if (!buildSamples() || !collectCoefficients())
        return false;
    const int n = equationCount();
    // A covariance matrix of the right size keeps its values from earlier; a new one is made and
    // zeroed only when there is none or the equation count has changed.
    if (!results.residualCovariance || results.residualCovariance->columnCount() != n) {
        results.residualCovariance = std::make_unique<TriangularMatrix>(n);
        results.residualCovariance->fill(0.0);
    }
    return !errorPending();
}

void SysHandler::nameEquations()
{
    vstring names;
    // The names count from 1, while equation() counts from 0: Equation(1) is equation(0).
    for (int i = 1; i <= equationCount(); ++i)
        names += vstring("Equation(" + std::to_string(i) + ") ");
    results.equationNames = command(names);
}

bool SysHandler::buildInstrumentLists()
{
    if (!readInstrumentLines())
        return false;
    const int n = equationCount();
    // Results are not reset by releaseWorkData, so the total has to start from zero here.
    results.instrumentTotal = 0;
    instrumentTexts_.assign(static_cast<std::size_t>(n), vstring());
    for (int i = 0; i < n; ++i) {
        if (!makeInstrumentList(i))
            return false;
        // makeInstrumentList adds its list at the end, so back() is the list of equation i. The
        // count includes stacked members and an added C.
        const int count = instrumentLists_.back()->count();
        instrumentCounts_.push_back(count);
        results.instrumentTotal += count;
    }
    return true;
}

// Goes through the specification lines again after compiling and picks those that start with an
// instrument keyword; the others are passed over. Several INST lines add up in one common list.
bool SysHandler::readInstrumentLines()
{
    for (std::optional<vstring> line = system_.firstLine(skipEmptyLines); line && !errorPending();
         line = system_.readLine(skipEmptyLines, 0)) {
        vstring upper = *line;
        // Keywords match in either case this way, while quoted text keeps its own.
        upper.upperCaseOutsideQuotes();
        const std::string text(upper.view());
        const std::string first = tokensOf(text).empty() ? std::string() : tokensOf(text)[0];
        const std::size_t at = text.find(first);
        // The rest starts right after the keyword and ends at a comment: INST X Z 'note leaves X Z
        // with blanks around it. On a line without tokens the keyword is empty and matches neither
        // test.
        const std::string rest = withoutComment(std::string_view(text).substr(at + first.size()));
        if (first == "INST" || first == "@INST") {
            if (!commonInstruments_)
                commonInstruments_ = std::make_unique<series_list>(instrumentGroupRoom);
            commonInstruments_->addNameList(vstring(rest), false, false, 0, false, false);
        } else if (first == "@STACKINST") {
            (void)addStackedInstruments(vstring(rest));
        }
    }
    return !errorPending();
}

// A stacked instrument may differ by equation, so there is one list for each equation, all made
// before the first token is added. The caller drops the result; a failure that sets the error ends
// its loop.
bool SysHandler::addStackedInstruments(const vstring &rest)
{
    if (system_.method == systemMethodGmmEstimation) {
        setErrorWithText(errStackedInstrumentsInGmm, vstring(), rest.trimmed());
        return false;
    }
    const int n = equationCount();
    while (static_cast<int>(stackedInstrumentLists_.size()) < n)
        stackedInstrumentLists_.push_back(std::make_unique<series_list>(instrumentGroupRoom));
    for (const std::string &token : tokensOf(rest.view()))
        if (!addStackedToken(vstring(token)))
            return false;
    return true;
}

// Accepts two forms, a parenthesised list of items or the name of a stored group, and gives each
// equation its part. A name with parentheses, such as LOG(X), is refused. One accepted token
// counts as one stacked entry, and removal by position relies on it having the same position in
// every equation's list.
bool SysHandler::addStackedToken(const vstring &token)
{
    const int n = equationCount();
    const TokenParts parts = splitToken(std::string(token.view()));
    if (!parts.name.empty() && parts.hasItems) {
        setErrorWithText(errNotStackedGroup, vstring(), token);
        return false;
    }
    if (parts.name.empty()) {
        const int items = static_cast<int>(parts.items.size());
        // With 3 equations, 5 or more items are too many, while 4 items, or 2 without the star,
        // get the count error below. (X1,X2,X3) and (X,*) pass.
        if (items > n + 1) {
            setErrorWithText(errTooManyArguments, vstring(), token);
            return false;
        }
        // (x1, ..., xn) gives equation j the item xj; (x, *) gives every equation x.
        const bool toAll = items == 2 && parts.items[1] == "*" && n > 1;
        bool complete = items != n + 1 && !(toAll && parts.items[0].empty());
        for (int j = 0; j < n && complete && !toAll; ++j)
            complete = j < items && !parts.items[j].empty();
        if (!complete) {
            setErrorWithText(errStackedInstrumentCount, vstring(), token);
            return false;
        }
        for (int j = 0; j < n; ++j) {
            const std::string &item = toAll ? parts.items[0] : parts.items[j];
            stackedInstrumentLists_[j]->addNameList(vstring(item), false, true, 0, false, false);
            if (errorPending())
                return false;
        }
        ++stackedInstrumentCount_;
        return true;
    }
    workfile *wf = currentWorkfile();
    // Without a workfile the name counts as not defined.
    object *found = wf ? wf->findObject(vstring(parts.name), 0, false) : nullptr;
    if (!found) {
        setErrorWithText(errNotDefined, vstring(parts.name), vstring());
        return false;
    }
    const auto *group = dynamic_cast<const series_list *>(found);
    if (!group) {
        setErrorWithText(errNotStackedGroup, vstring(), token);
        return false;
    }
    // Member j of the group goes to equation j, so the sizes must match exactly.
    if (group->count() != n) {
        setErrorWithText(errStackedInstrumentCount, vstring(), token);
        return false;
    }
    for (int j = 0; j < n; ++j)
        (void)stackedInstrumentLists_[j]->appendMemberOf(*group, j);
    ++stackedInstrumentCount_;
    return !errorPending();
}

// Builds the list in a fixed order: stacked members, then the equation's own instruments or else
// the common ones, then C. The stacked ones must stay first for removeStackedEntry. The list is
// stored only on success, so its index stays that of the equation.
bool SysHandler::makeInstrumentList(int i)
{
    auto list = std::make_unique<series_list>(instrumentGroupRoom);
    if (const series_list *stacked = stackedInstruments(i))
        list->appendMembers(*stacked);
    vstring own(withoutComment(equation(i).optionText().view()));
    own.upperCaseOutsideQuotes();
    own = own.trimmed();
    vstring &text = instrumentTexts_[i];
    // Own instruments replace the common list and are not added to it. The text leaves out the
    // stacked members in both cases.
    if (own.isEmpty()) {
        if (commonInstruments_) {
            list->appendMembers(*commonInstruments_);
            text = commonInstruments_->getNamesText(true, false).trimmed();
        }
    } else {
        list->addNameList(own, false, false, 0, false, false);
        text = own;
    }
    if (errorPending())
        return false;
    // Checked before C is added, since the constant alone must not pass for an instrument list.
    if (list->count() == 0) {
        setErrorCode(errNoInstrumentList);
        return false;
    }
    // A negative position means C is not in the list yet. Own text X Z then becomes X Z C, and a
    // list that already names C stays as it is.
    if (list->findMemberText(vstring("C")) < 0) {
        list->addNameList(vstring("C"), false, false, 0, false, false);
        text = text.trimmed() + " C";
    }
    if (errorPending())
        return false;
    instrumentLists_.push_back(std::move(list));
    return true;
}

// Starts from one system sample, narrows a copy of it for each equation, then combines the copies
// again. Widening for AR lags comes last, so that the sample description shows the observations
// without the extra lags.
bool SysHandler::buildSamples()
{
    isFIML_ = system_.method == systemMethodFiml;
    isBalanced_ = true;
    isLinear_ = true;
    hasAR_ = false;
    estimationSample_ = std::make_unique<sample>(-1, nullptr);
    if (errorPending())
        return false;
    const workfile *wf = currentWorkfile();
    // An empty sample text takes the workfile's current sample; without a workfile or a current
    // sample the empty text is parsed like another.
    if (system_.sampleText.isEmpty() && wf && wf->currentSample()) {
        if (!estimationSample_->assign(*wf->currentSample()))
            return false;
    } else if (!estimationSample_->parse(system_.sampleText, 0)) {
        return false;
    }
    const int n = equationCount();
    for (int i = 0; i < n; ++i)
        if (!setUpEquationSample(i))
            return false;
    std::vector<const sample *> samples;
    for (const auto &own : equationSamples_)
        samples.push_back(own.get());
    // With equations valid on 1 to 100 and 5 to 98, the union is 1 to 100 and each equation keeps
    // its own sample; under FIML both are cut to 5 to 98.
    if (!isFIML_ || isBalanced_) {
        estimationSample_->unionOf(samples);
    } else {
        // FIML takes the observations every equation has, and is balanced then.
        estimationSample_->intersectionOf(samples);
        for (int i = 0; i < n; ++i) {
            if (!equationSamples_[i]->assign(*estimationSample_))
                return false;
            // The widened sample was made from the longer own sample, so it is built again from
            // the common one.
            if (laggedSamples_[i] && !widenForAr(i))
                return false;
        }
        isBalanced_ = true;
    }
    (void)estimationSample_->describe(sampleLines_.data());
    std::vector<const sample *> lagged;
    for (int i = 0; i < n; ++i)
        lagged.push_back(&laggedEquationSample(i));
    // The observations the AR terms need before the sample count; the text stays.
    estimationSample_->unionOf(lagged);
    // Counted after the second union: if an equation's own sample 2 to 100 is widened to 1 to 100
    // for one AR lag, this gives 100, though the description was written for 2 to 100.
    results.sampleObservations = estimationSample_->included();
    results.balanced = isBalanced_ ? 1 : 0;
    return !errorPending();
}

// Must be called for i = 0, 1, 2 and so on, because the samples are added at the end and then read
// by index. The own sample narrows in steps, for the equation's series, its instruments and its AR
// lags, and must keep at least one observation after each.
bool SysHandler::setUpEquationSample(int i)
{
    RPNequation &eq = equation(i);
    equationSamples_.push_back(std::make_unique<sample>(*estimationSample_));
    laggedSamples_.push_back(nullptr);
    sample &own = *equationSamples_.back();
    const var_list *series = eq.seriesList();
    const ArmaTerms *arma = eq.armaTerms();
    if (!series || series->count() == 0) {
        setErrorWithText(errInvalidSystemEquation, quoted(eq.text()), vstring());
        return false;
    }
    // An equation with neither coefficients nor ARMA terms has nothing to estimate and is refused
    // as an identity.
    if (!eq.hasCoefficients() && !arma) {
        setErrorWithText(errInvalidSystemEquation, quoted(eq.text()),
                         vstring(", identities not allowed"));
        return false;
    }
    const ListColumns columns(*series);
    (void)own.excludeMissing(columns, nullptr, 0, 0, 9999);
    if (own.included() <= 0) {
        setErrorWithText(errNoValidObservations, vstring(), "in equation " + quoted(eq.text()));
        return false;
    }
    // One nonlinear equation makes the whole system nonlinear; no later equation sets the flag
    // back.
    if (eq.isNonlinearInCoefficients())
        isLinear_ = false;
    if (usesInstruments_) {
        (void)own.excludeMissing(ListColumns(*instrumentLists_[i]), nullptr, 0, 0, 9999);
        if (own.included() <= 0) {
            setErrorWithText(errNoValidObservations, vstring(), "in equation " + quoted(eq.text()));
            return false;
        }
    }
    if (arma) {
        const auto *terms = dynamic_cast<const ARMAstruct *>(arma);
        // Plain AR terms are the only ARMA terms accepted; MA and seasonal terms stop the set-up.
        if (arma->largestMaLag() > 0 || (terms && terms->sarCount() + terms->smaCount() > 0)) {
            setErrorCode(errArmaNotInSystems);
            return false;
        }
        if (arma->largestArLag() > 0) {
            hasAR_ = true;
            // An observation whose AR lags have no data (before the workfile's
            // first, or NA) has no filtered residual.
            (void)own.excludeMissing(columns, nullptr, arma->largestArLag(), 0, 9999);
            if (own.included() <= 0) {
                setErrorWithText(errNoValidObservations, vstring(),
                                 "in equation " + quoted(eq.text()));
                return false;
            }
            if (!widenForAr(i))
                return false;
        }
    }
    // Comparing with the first equation is enough: if each sample equals the first, they all equal
    // each other. The comparison comes after all narrowing, AR lags included.
    if (i > 0 && isBalanced_ && !own.compare(*equationSamples_[0]))
        isBalanced_ = false;
    return !errorPending();
}

// Needs the equation's AR terms and its own sample in place. It widens a copy, so the own sample
// still holds just the observations to be fitted.
bool SysHandler::widenForAr(int i)
{
    RPNequation &eq = equation(i);
    auto lagged = std::make_unique<sample>(*equationSamples_[i]);
    if (errorPending())
        return false;
    const ListColumns columns(*eq.seriesList());
    lagged->includeLags(eq.armaTerms()->largestArLag(), &columns, 0);
    laggedSamples_[i] = std::move(lagged);
    return !errorPending();
}

// Keeps two lists: the structural coefficients alone, and the full list that also takes in AR
// coefficients. Where nothing is collected and no error is pending it still succeeds, so later
// users must allow for null lists.
bool SysHandler::collectCoefficients()
{
    if (coefficients_)
        return true;
    structuralCoefficients_ = system_.equations().collectCoefficients(0);
    if (!structuralCoefficients_)
        return !errorPending();
    coefficients_ = hasAR_ ? system_.equations().collectCoefficients(armaCoefficientsLast)
                           : std::make_unique<coef_list>(30);
    if (!coefficients_)
        return false;
    // Without AR terms the full list is a copy of the structural one, so both counts agree.
    if (!hasAR_)
        coefficients_->assign(*structuralCoefficients_);
    coefficients_->markMembersModified();
    results.coefficientCount = coefficients_->count();
    structuralCoefficientCount_ = structuralCoefficients_->count();
    return !errorPending();
}

// A message for an equation goes to the owner equation's estimates if there is an owner, and is
// dropped if it has none. Otherwise it takes the next free slot in the system results; once the
// slots are full, further messages are dropped.
void SysHandler::addMessage(const vstring &text, bool forEquation)
{
    if (Equation *owner = system_.ownerEquation(); owner && forEquation) {
        EqEstimates *estimates = system_.ownerNoteLines ? system_.ownerNoteLines : owner->results();
        if (estimates)
            estimates->addMessage(text);
        return;
    }
    if (results.messageCount >= systemMessageSlots)
        return;
    results.messages[static_cast<std::size_t>(results.messageCount++)] = text;
}

// Names, values and count are taken from the same full list, so they describe the same
// coefficients. Without a list the earlier results stay.
void SysHandler::storeCoefficientResults()
{
    if (!coefficients_)
        return;
    results.coefficientNames = command(coefficients_->getNamesText(true, false));
    auto values = std::make_unique<Vector>(coefficients_->count());
    coefficients_->getRow(*values);
    results.coefficientValues = std::move(values);
    results.coefficientCount = coefficients_->count();
}

// Compares the sum of the equations' own counts with the merged lists. Lists of C(1), C(2) and
// C(2), C(3) sum to 4 but merge to 3 distinct coefficients, so one is shared. AR terms are tested
// the same way: 4 own coefficients and 2 AR terms need a full list of 6.
bool SysHandler::hasCrossEquationCoefficients() const
{
    int own = 0;
    int arTerms = 0;
    for (int i = 0; i < equationCount(); ++i) {
        const RPNequation &eq = equation(i);
        if (const coef_list *list = eq.coefficientList())
            own += list->count();
        if (const auto *terms = dynamic_cast<const ARMAstruct *>(eq.armaTerms()))
            arTerms += terms->arCount();
    }
    const int structural = structuralCoefficients_ ? structuralCoefficients_->count() : 0;
    const int all = coefficients_ ? coefficients_->count() : 0;
    return structural != own || all != own + arTerms;
}

} // namespace zolvin
