// pool_object.cpp: the pool object: identifiers and their maintenance, the "?" expansion, the
// LS procedure and the stacking of its series, the results, the members, copies, the keyword
// table and the views of this version (output and coefficient covariance).
#include "system/pool_object.h"

#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/estimation_output_table.h"
#include "equation/residual_views.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/iteration_limits.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/var_list.h"
#include "system/pool_estimation.h"
#include "system/pool_views.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace zolvin {

namespace {

// The first pair of menus is for a pool that has estimates and the second for one that has none;
// viewMenuIndex and procMenuIndex ask hasEstimates() on every call, so the menus follow an
// estimation without further steps.
constexpr int poolViewMenuEstimated = 36;
constexpr int poolProcMenuEstimated = 37;
constexpr int poolViewMenuUnestimated = 82;
constexpr int poolProcMenuUnestimated = 83;

// Several spellings share one code, and the code is what runCommand and makeView switch on. The
// null entry with -1 closes the table, so new words belong above it.
const KeywordEntry poolKeywords[] = {
    {"REPRESENTATIONS", poolViewRepresentations},
    {"RESULTS", poolViewOutput},
    {"OUTPUT", poolViewOutput},
    {"STATS", poolViewOutput},
    {"RESIDUAL", poolViewResidualTable},
    {"RESID", poolViewResidualTable},
    {"RESIDS", poolViewResidualTable},
    {"RESIDUALGRAPH", poolViewResidualGraphs},
    {"RESIDGRAPH", poolViewResidualGraphs},
    {"GRAPH", poolViewResidualGraphs},
    {"COVARIANCE", poolViewCoefficientCovariance},
    {"COEFCOV", poolViewCoefficientCovariance},
    {"COV", poolViewCoefficientCovariance},
    {"DESCRIBE", poolViewDescriptiveStatistics},
    {"RESIDCOV", poolViewResidualCovariance},
    {"RESIDCOR", poolViewResidualCorrelation},
    {"WALD", poolViewWald},
    {"SPREADSHEET", poolViewSpreadsheet},
    {"SHEET", poolViewSpreadsheet},
    {"TABLE", poolViewSpreadsheet},
    {"UPDATECOEF", poolViewUpdateCoefficients},
    {"UPDATECOEFS", poolViewUpdateCoefficients},
    {"LS", poolProcEstimate},
    {"EST", poolProcEstimate},
    {"GENR", poolProcGenerate},
    {"DEF", poolProcDefine},
    {"DEFINE", poolProcDefine},
    {"SPEC", poolProcDefine},
    {"SYSTEM", poolProcMakeSystem},
    {"MAKESYSTEM", poolProcMakeSystem},
    {"MODEL", poolProcMakeModel},
    {"MAKEMODEL", poolProcMakeModel},
    {"STORE", poolProcStore},
    {"D", poolProcDelete},
    {"DELETE", poolProcDelete},
    {"GROUP", poolProcMakeGroup},
    {"MAKEGROUP", poolProcMakeGroup},
    {"FETCH", poolProcFetch},
    {"READ", poolProcRead},
    {"WRITE", poolProcWrite},
    {"ADD", poolProcAdd},
    {"DROP", poolProcDrop},
    {"MAKERESID", poolProcMakeResiduals},
    {"MAKERESIDS", poolProcMakeResiduals},
    {"MAKESTAT", poolProcMakeStatistics},
    {"MAKESTATS", poolProcMakeStatistics},
    {"DEFAULT", poolViewOutput},
    {nullptr, -1},
};

// Codes of the members a pool answers itself. A new one needs an entry in poolMembers and a case
// in evaluateDataMember; a name missing from the table goes on to the Equation members instead.
enum PoolMember : int {
    poolMemberNCross = 25,
    poolMemberNCrossEst = 26,
    poolMemberRegObs = 36,
    poolMemberTotalObs = 37,
    poolMemberEffects = 38,
};

// @EFFECTS is of the object kind because it yields a whole Vector when written without an
// argument; the others yield a single number.
const KeywordEntry poolMembers[] = {
    {"@EFFECTS", poolMemberEffects, memberKindObject},
    {"@NCROSS", poolMemberNCross, memberKindScalar},
    {"@NCROSSEST", poolMemberNCrossEst, memberKindScalar},
    {"@REGOBS", poolMemberRegObs, memberKindScalar},
    {"@TOTALOBS", poolMemberTotalObs, memberKindScalar},
    {nullptr, -1, 0},
};

// The pool class's record (its bar 866 once the window layer registered it).
NobAttr &poolAttributes()
{
    return classAttributes(AttributeClassKind::pool, poolKeywords);
}

vstring poolUpperCased(const vstring &text)
{
    vstring upper = text;
    upper.upperCaseOutsideQuotes();
    return upper;
}

// The identifiers joined by single blanks.
vstring joinWords(const std::vector<vstring> &words)
{
    vstring text;
    // The blank goes in front of each word but the first, so the text has none at either end, and
    // poolWords splits it into the same words again.
    for (const vstring &word : words)
        text += (text.isEmpty() ? "" : " ") + word;
    return text;
}

// The head of a word before "(" and the integer in the parentheses.
bool splitTerm(const vstring &word, vstring &head, int &order)
{
    // Positions count from 1 and 0 means not found. For "AR(2)" open is 3, head becomes "AR",
    // inside starts as "2)" and loses its last character, and order is 2. A lagged series such as
    // "X?(-1)" splits too, into "X?" and -1, so callers must look at the head.
    const int open = word.findChar('(');
    if (open == 0)
        return false;
    head = word.left(open - 1);
    vstring inside = word.mid(open + 1);
    if (inside.length() > 0 && inside.view().back() == ')')
        inside = inside.left(inside.length() - 1);
    const double value = toNumberLenient(inside.trimmed().view());
    // Text that is not a number gives order 0, which takeArTerms then refuses for an AR word.
    order = isNA(value) ? 0 : static_cast<int>(value);
    return true;
}

// Takes the AR terms out of the words into lags (in order): MA, SAR and SMA
// are 85, an order of 0 or below 430, a 25th term 30.
bool takeArTerms(std::vector<vstring> &words, std::vector<int> &lags)
{
    // The words that stay are gathered apart and assigned back only at the end, so a refused term
    // leaves the caller's list as it was. The lags found before the refusal do remain in lags.
    std::vector<vstring> kept;
    for (const vstring &word : words) {
        vstring head;
        int order = 0;
        if (!splitTerm(word, head, order)) {
            kept.push_back(word);
            continue;
        }
        if (head == "MA" || head == "SAR" || head == "SMA") {
            setErrorCode(errArmaNotInSystems);
            return false;
        }
        // A word with parentheses but another head is a series with a lag, such as "X?(-1)"; it
        // stays whole, for the workfile lookup to resolve.
        if (head != "AR") {
            kept.push_back(word);
            continue;
        }
        if (order <= 0) {
            setErrorCode(errNonPositiveArmaLag);
            return false;
        }
        // The test comes before the push, so 24 terms pass and the next one fails. The limit holds
        // for each call, thus for the common and the specific part separately.
        if (lags.size() >= 24) {
            setErrorCode(errTooManyArmaTerms);
            return false;
        }
        lags.push_back(order);
    }
    words = kept;
    return true;
}

// The series of a name in the workfile, or null with the error set.
series *findSeries(workfile &wf, const vstring &name)
{
    object *found = wf.findObject(name, 0, false);
    // The cast of a null pointer is null as well, so one test covers both a missing name and an
    // object of another type; found then decides which of the two errors is set.
    auto *s = dynamic_cast<series *>(found);
    if (!s)
        setErrorWithText(found ? errWrongType : errNotDefined, name, vstring());
    return s;
}

// The values of a series (or the intercept) as the stacking reads them.
struct SeriesValues {
    // A borrowed pointer into the series' own storage. It holds only as long as the series exists
    // and its storage does not move, so nothing may resize a series while these are in use.
    const double *values = nullptr; // null: the intercept
    int length = 0;

    explicit SeriesValues(const series *s)
        : values(s ? s->storage() : nullptr), length(s ? s->length() : 0)
    {
    }
    // The value at an observation; NA outside the storage.
    double at(int obs) const
    {
        // This test must come before the range check: the intercept has length 0 and would
        // otherwise read as missing everywhere.
        if (!values)
            return 1.0;
        // Callers may ask for an observation before the first or past the end of a short series;
        // NA makes such a row unavailable instead of reading outside the storage.
        return obs >= 0 && obs < length ? values[obs] : naValue;
    }
};

// The memory of the stacked data, kept by the thread between estimations:
// taken by a PoolData for its life and handed back after it. An estimation
// that starts inside another finds none and makes its own.
class KeptStackedData {
public:
    // The PoolData must still have empty vectors here. The swap leaves those empty ones with the
    // thread, which is why a nested estimation finds nothing to take and allocates its own.
    explicit KeptStackedData(PoolData &data) : data_(data)
    {
        data_.columns.swap(columns());
        data_.own.swap(own());
    }
    // Hands the memory back on every way out, early error returns included. The PoolData must
    // outlive this object, so it has to be declared before it.
    ~KeptStackedData()
    {
        data_.columns.swap(columns());
        data_.own.swap(own());
    }
    // A copy would swap the same vectors a second time when it is destroyed, so copying is ruled
    // out.
    KeptStackedData(const KeptStackedData &) = delete;
    KeptStackedData &operator=(const KeptStackedData &) = delete;

private:
    static std::vector<double> &columns()
    {
        // One vector per thread, made on first use; no lock is needed because no other thread
        // reaches it through this function.
        static thread_local std::vector<double> kept;
        return kept;
    }
    static std::vector<std::uint8_t> &own()
    {
        static thread_local std::vector<std::uint8_t> kept;
        return kept;
    }
    PoolData &data_;
};

// The specification split for estimation.
struct PoolSpecification {
    std::vector<vstring> mainWords;     // dependent, common regressors (C placed)
    std::vector<vstring> specificWords; // after "@ "
    std::vector<int> arLags;            // AR orders of the specific part, else the common
    bool arSpecific = false;            // the AR terms are in the specific part
};

// With common effects "Y? C X? @ Z? AR(1)" gives mainWords Y?, C, X?, specificWords Z? and arLags
// {1} with arSpecific true. The text should come from specificationWithGroups, which upper-cases
// it and ends each word with a blank; the tests for "C" and "AR" here match upper case only.
PoolSpecification splitSpecification(const vstring &text, int effects)
{
    PoolSpecification spec;
    // The marker is "@" followed by a blank, so that an "@" inside a word does not split the text.
    // In the example above it is found at position 9: left(8) is the common part and mid(10) the
    // specific one.
    const int at = text.find("@ ");
    const vstring main = at == 0 ? text : text.left(at - 1);
    const vstring specific = at == 0 ? vstring() : text.mid(at + 1);
    // A C written in the common part is dropped here. Whether the common regressors have an
    // intercept depends on the effects alone: with fixed effects each cross section has its own,
    // and with none there is none.
    for (const vstring &word : poolWords(main))
        if (word != "C")
            spec.mainWords.push_back(word);
    // The intercept goes to place 1, right after the dependent variable, so it is the first
    // coefficient. The labels, the stacked columns and residualValues all rely on word 0 being the
    // dependent variable.
    if ((effects == poolEffectsCommon || effects == poolEffectsRandom) && !spec.mainWords.empty())
        spec.mainWords.insert(spec.mainWords.begin() + 1, vstring("C"));
    spec.specificWords = poolWords(specific);
    std::vector<int> mainLags;
    // On an error the specification comes back half filled with the error set, so callers must
    // test errorPending() before they use it.
    if (!takeArTerms(spec.mainWords, mainLags) || !takeArTerms(spec.specificWords, spec.arLags))
        return spec;
    spec.arSpecific = !spec.arLags.empty();
    if (!spec.arSpecific)
        spec.arLags = mainLags;
    return spec;
}

// The specification upper-cased, each word without "?" that names a group
// replaced by the group's members.
vstring specificationWithGroups(const vstring &specification, workfile &wf)
{
    // Only a word with neither "?" nor "(" is looked up as a group; a pool series or a lagged one
    // passes as written. The blank after each word also lets splitSpecification find an "@" that
    // ends the text.
    vstring text;
    for (const vstring &word : poolWords(poolUpperCased(specification))) {
        const auto *group = word.findChar('?') == 0 && word.findChar('(') == 0
                                ? dynamic_cast<var_list *>(wf.findObject(word, 0, false))
                                : nullptr;
        text += (group ? group->getNamesText(true, false) : word) + " ";
    }
    return text;
}

// The coefficient labels of the output: common regressors, specific ones per
// identifier, then "@ " and id--C with fixed or random effects.
vstring coefficientLabelText(const PoolSpecification &spec, const std::vector<vstring> &ids,
                             int effects)
{
    // The order of the labels must be that of the coefficient vector, since outputTable pairs them
    // by position. With identifiers US and UK, common words Y?, C, X? and the specific word Z? the
    // text is "C X? US--ZUS UK--ZUK ". Word 0, the dependent variable, has no coefficient and is
    // skipped.
    vstring labels;
    for (std::size_t w = 1; w < spec.mainWords.size(); ++w)
        labels += spec.mainWords[w] + " ";
    for (const vstring &word : spec.specificWords)
        for (const vstring &id : ids)
            labels += id + "--" + substituteIdentifier(word, id) + " ";
    const auto arLabel = [](int lag) { return vstring("AR(" + std::to_string(lag) + ")"); };
    // Specific AR terms run the other way round from specific regressors: all lags of one
    // identifier, then those of the next. residualValues indexes them in the same order, as k + i
    // * q + a.
    if (spec.arSpecific) {
        for (const vstring &id : ids)
            for (const int lag : spec.arLags)
                labels += id + "--" + arLabel(lag) + " ";
    } else {
        for (const int lag : spec.arLags)
            labels += arLabel(lag) + " ";
    }
    if (effects == poolEffectsFixed || effects == poolEffectsRandom) {
        // The "@" stands after the last label that has a standard error; outputTable stops at the
        // coefficient count and so reads neither it nor the effect labels behind it.
        labels += "@ ";
        for (const vstring &id : ids)
            labels += id + "--C ";
    }
    return labels;
}

// "C(1) C(2) ... C(u) ".
std::string coefficientNamesText(int u)
{
    // The text ends in a blank, which the callers trim; for u of 2 it is "C(1) C(2) ", and for 0
    // it is empty.
    std::string names;
    for (int c = 1; c <= u; ++c)
        names += "C(" + std::to_string(c) + ") ";
    return names;
}

ObjectRef scalarRef(double value)
{
    return ObjectRef{new Scalar(value), 1};
}

} // namespace

// Splits at blanks and tabs, but not inside parentheses, so "X?( -1 ) Y?" gives the two words "X?(
// -1 )" and "Y?". The words returned are never empty, and a text of blanks alone gives none.
std::vector<vstring> poolWords(const vstring &text)
{
    std::vector<vstring> words;
    std::string_view rest = text.view();
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        // A word runs to a blank outside parentheses.
        std::size_t end = 0;
        int depth = 0;
        // With a parenthesis left open the word runs to the end of the text. A stray ")" takes
        // depth below 0, which still lets the next blank end the word.
        while (end < rest.size() && (depth > 0 || (rest[end] != ' ' && rest[end] != '\t'))) {
            depth += rest[end] == '(' ? 1 : rest[end] == ')' ? -1 : 0;
            ++end;
        }
        words.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return words;
}

// Replaces every "?" and keeps all other characters, so a lag survives: "GDP?(-1)" with US becomes
// "GDPUS(-1)". A word without "?" comes back unchanged, the same for every cross section.
vstring substituteIdentifier(const vstring &word, const vstring &identifier)
{
    std::string out;
    for (const char c : word.view()) {
        if (c == '?')
            out += identifier.view();
        else
            out += c;
    }
    return vstring(std::string_view(out));
}

Panel::Panel() = default;

Panel::Panel(const vstring &identifierText)
{
    // Upper-casing and joining give the list one standard form, which the other methods compare
    // and split. Unlike setIdentifiers, this does not check the characters of the words.
    identifiers = joinWords(poolWords(poolUpperCased(identifierText)));
    estimatedIdentifiers = identifiers;
}

Panel::~Panel()
{
    // An open identifier screen is let go before the pool's members are destroyed.
    if (identifierScreen)
        identifierScreen->detach();
}

int Panel::typeCode() const
{
    return typePool;
}

const KeywordEntry *poolKeywordTable()
{
    return poolKeywords;
}

NobAttr &Panel::getAttributes()
{
    return poolAttributes();
}

int Panel::viewMenuIndex() const
{
    return hasEstimates() ? poolViewMenuEstimated : poolViewMenuUnestimated;
}

int Panel::procMenuIndex() const
{
    return hasEstimates() ? poolProcMenuEstimated : poolProcMenuUnestimated;
}

const KeywordEntry *Panel::dataMemberTable() const
{
    return poolMembers;
}

// The name is looked up in the pool's own table first and handed to Equation if it is not there.
// Returns an empty reference whenever an error is pending or set here.
ObjectRef Panel::evaluateDataMember(const vstring &member)
{
    if (errorPending())
        return {};
    vstring name = poolUpperCased(member.trimmed());
    vstring argument;
    // For "@EFFECTS(2)" open is 9, so the name is "@EFFECTS" and the argument "2)"; the closing
    // parenthesis stays on until the argument is read below.
    if (const int open = name.findChar('('); open != 0) {
        argument = name.mid(open + 1);
        name = name.left(open - 1);
    }
    const int code = lookupKeyword(poolMembers, name.view());
    // The member goes on as it was given, argument included, because Equation does its own reading
    // of it.
    if (code < 0)
        return Equation::evaluateDataMember(member);
    // @NCROSS counts the identifiers as they stand now, so it needs no estimates. @NCROSSEST
    // counts those of the last estimation, which can be fewer when cross sections were dropped or
    // the list was changed since.
    if (code != poolMemberNCross && !hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return {};
    }
    switch (code) {
    case poolMemberNCross:
        return scalarRef(static_cast<double>(poolWords(identifiers).size()));
    case poolMemberNCrossEst:
        return scalarRef(static_cast<double>(poolWords(estimatedIdentifiers).size()));
    case poolMemberRegObs:
        // A negative count is reported as NA.
        return scalarRef(regressionObservations < 0 ? naValue : regressionObservations);
    case poolMemberTotalObs:
        return scalarRef(results()->statistics->value(statObservations));
    case poolMemberEffects: {
        if (effects != poolEffectsFixed && effects != poolEffectsRandom) {
            setErrorCode(errNotEffectsSpecification);
            return {};
        }
        const int n = static_cast<int>(poolWords(estimatedIdentifiers).size());
        // The effects follow the k coefficients in the same vector. With k of 3 and two cross
        // sections they are values[3] and values[4]; a place past the end gives NA.
        const int k = results()->coefficientCount();
        const std::vector<double> &values = results()->values();
        auto *vector = new Vector(n);
        for (int i = 0; i < n; ++i) {
            const std::size_t at = static_cast<std::size_t>(k + i);
            vector->storage()[i] = at < values.size() ? values[at] : naValue;
        }
        // One argument: that element, 1-based.
        if (!argument.isEmpty()) {
            vstring inside = argument.left(argument.length() - 1);
            const double index = toNumberLenient(inside.trimmed().view());
            // From here on the vector is owned, so it is freed both when the index is refused and
            // when a single element is returned. Without an argument it goes out in the reference
            // instead.
            std::unique_ptr<Vector> held(vector);
            if (isNA(index) || index < 1 || index > n) {
                setErrorWithText(errNotAMember, member, nameText());
                return {};
            }
            // The index counts from 1 and a fraction is cut off: both 2 and 2.7 give storage
            // element 1, provided that n is at least 3 for the latter.
            return scalarRef(held->storage()[static_cast<int>(index) - 1]);
        }
        return ObjectRef{vector, 1};
    }
    default:
        setErrorWithText(errNotAMember, member, nameText());
        return {};
    }
}

// Letters, digits and underscores pass, also with a digit in front, since an identifier is only a
// part of a series name. An empty text passes too, so a list can be cleared. With report, the
// error names the first word refused.
bool validIdentifierText(const vstring &text, bool report)
{
    for (const vstring &word : poolWords(text)) {
        const bool fragment = std::all_of(word.view().begin(), word.view().end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '_';
        });
        if (!fragment) {
            if (report)
                setErrorWithText(errIllegalName, word, vstring());
            return false;
        }
    }
    return true;
}

void Panel::setIdentifiers(const vstring &text)
{
    // The check comes before any change, so a refused text leaves the list and its open screen as
    // they were.
    if (errorPending() || !validIdentifierText(text, true))
        return;
    // The screen belongs to the old text; it is let go and forgotten before the new text is
    // stored, so no later commit can go through this pointer.
    if (identifierScreen)
        identifierScreen->detach();
    identifierScreen = nullptr;
    // Only the current list changes. estimatedIdentifiers stays, because the results still held
    // are numbered by it.
    identifiers = joinWords(poolWords(poolUpperCased(text)));
    markModified();
}

void Panel::addIdentifiers(const vstring &text)
{
    // The old and the new words are checked together, so one bad word adds nothing. The extra
    // blank when the list is empty does no harm, as setIdentifiers joins the words afresh.
    setIdentifiers(identifiers + " " + text);
}

void Panel::dropIdentifiers(const vstring &text)
{
    std::vector<vstring> kept = poolWords(identifiers);
    // Each word given is removed wherever it occurs in the list, and one that is not in it is
    // passed over. Both sides are upper case, so the comparison is exact.
    for (const vstring &word : poolWords(poolUpperCased(text)))
        kept.erase(std::remove(kept.begin(), kept.end(), word), kept.end());
    setIdentifiers(joinWords(kept));
}

vstring Panel::expandSeriesList(const vstring &text) const
{
    const std::vector<vstring> ids = poolWords(identifiers);
    // Without identifiers the result is empty even when no word holds a "?", so callers cannot
    // tell that case from an empty list.
    if (ids.empty())
        return vstring();
    vstring out;
    for (const vstring &word : poolWords(text)) {
        if (word.findChar('?') == 0) {
            out += word + " ";
            continue;
        }
        // The order is word by word, with all identifiers inside: "X? Z Y?" with US and UK gives
        // "XUS XUK Z YUS YUK ". The current identifiers are used here, not the estimated ones.
        for (const vstring &id : ids)
            out += substituteIdentifier(word, id) + " ";
    }
    return out;
}

// Copies only the fields a pool adds to an equation; the callers copy specification, options and
// names themselves. estimateFromCommand uses it both to save a pool and to restore it, so a new
// pool field missing here would not come back after a failed estimation.
void Panel::copyPoolFieldsTo(Panel &target) const
{
    target.identifiers = identifiers;
    target.estimatedIdentifiers = estimatedIdentifiers;
    target.effects = effects;
    target.weighting = weighting;
    target.regressionObservations = regressionObservations;
    target.balancedFlag = balancedFlag;
    target.poolMethod_ = poolMethod_;
}

nobject *Panel::copy(const vstring &newName)
{
    if (errorPending())
        return nullptr;
    auto *made = new Panel(identifiers);
    made->specification = specification;
    made->sampleText = sampleText;
    made->options = options;
    made->dependentText = dependentText;
    made->coefficientNames = coefficientNames;
    made->coefficientLabels = coefficientLabels;
    copyPoolFieldsTo(*made);
    made->estimatedIdentifiers = estimatedIdentifiers;
    // The results are copied for the new pool rather than shared, so either pool can be estimated
    // again or destroyed without touching the other's.
    if (results()) {
        (void)made->acceptEstimation(EstimationOutcome{results()->copyFor(made)});
        made->setCurrentView(poolViewOutput);
    }
    return finishCopy(*this, made, newName);
}

// ---- Estimation -----------------------------------------------------------------------------

namespace {

// One try of the estimation with the identifiers given; 464 with the kept
// identifiers in kept when some cross sections have no observations.
bool estimateOnce(Panel &pool, const std::vector<vstring> &ids, vstring &kept)
{
    // The pool is read through its specification, effects, weighting and options, but the cross
    // sections come from ids, which may be fewer than its identifiers. Its results and names are
    // replaced only after the numbers have been computed.
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    if (ids.empty()) {
        setErrorCode(errNoIdentifiers);
        return false;
    }
    const PoolSpecification spec =
        splitSpecification(specificationWithGroups(pool.specification, *wf), pool.effects);
    if (errorPending())
        return false;
    if (spec.mainWords.empty()) {
        setErrorCode(errIncompleteSpecification);
        return false;
    }
    // m counts the dependent variable and the intercept, so there are m - 1 common regressors.
    // Column c below m is common word c; column m + s is specific word s.
    const int n = static_cast<int>(ids.size());
    const int m = static_cast<int>(spec.mainWords.size());
    const int o = static_cast<int>(spec.specificWords.size());
    // The series of each cross section, column by column (null: the intercept).
    std::vector<std::vector<series *>> columns(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto add = [&](const vstring &word) {
            if (word == "C") {
                columns[static_cast<std::size_t>(i)].push_back(nullptr);
                return;
            }
            series *s =
                findSeries(*wf, substituteIdentifier(word, ids[static_cast<std::size_t>(i)]));
            columns[static_cast<std::size_t>(i)].push_back(s);
        };
        for (const vstring &word : spec.mainWords)
            add(word);
        for (const vstring &word : spec.specificWords)
            add(word);
        // This must be tested before the columns are used: a series not found is stored as null,
        // which would otherwise read as the intercept.
        if (errorPending())
            return false;
    }
    // The series' values, read in place.
    std::vector<std::vector<SeriesValues>> values(static_cast<std::size_t>(n));
    // These hold raw pointers into the series, so the series must not be resized or deleted until
    // the estimation is over.
    for (int i = 0; i < n; ++i)
        for (const series *s : columns[static_cast<std::size_t>(i)])
            values[static_cast<std::size_t>(i)].emplace_back(s);
    const int obsCount = wf->obsCount();
    const sample &current = *wf->currentSample();
    const bool balancedOption = std::any_of(pool.options.begin(), pool.options.end(),
                                            [](const vstring &o) { return o == "B"; });
    // Stays 0 without AR terms, and much below turns on that. With AR(1) AR(4) it is 4, although
    // only the lags 1 and 4 must have values for an observation to count.
    int largestLag = 0;
    for (const int lag : spec.arLags)
        largestLag = std::max(largestLag, lag);
    // Every series of the cross section has a value at the observation and,
    // with AR terms, at each lag before it.
    const auto available = [&](int i, int obs) {
        for (const SeriesValues &s : values[static_cast<std::size_t>(i)]) {
            if (isNA(s.at(obs)))
                return false;
            for (const int lag : spec.arLags)
                if (obs - lag < 0 || isNA(s.at(obs - lag)))
                    return false;
        }
        return true;
    };
    std::vector<std::uint8_t> inSample(static_cast<std::size_t>(obsCount), 0);
    for (int obs = 0; obs < obsCount; ++obs)
        inSample[static_cast<std::size_t>(obs)] = current.isIncluded(obs) ? 1 : 0;
    // An observation missing in one cross section is taken out for all of them; the inner loop
    // ends at the first that lacks it. available() reads the series and not the flags, so clearing
    // flags on the way does not affect later tests.
    if (balancedOption) {
        bool any = false;
        for (int obs = 0; obs < obsCount; ++obs) {
            for (int i = 0; i < n && inSample[static_cast<std::size_t>(obs)]; ++i)
                if (!available(i, obs))
                    inSample[static_cast<std::size_t>(obs)] = 0;
            any = any || inSample[static_cast<std::size_t>(obs)];
        }
        if (!any) {
            // The detail text matters beyond the message: estimatePool tries again only when this
            // code comes without a detail, and dropping cross sections is not done for a balanced
            // sample.
            setErrorWithText(errNoValidObservations, vstring(), vstring("in balanced sample"));
            return false;
        }
    }
    // The stacked data are written cross section by cross section while its
    // series are read for their samples: first over a grid of every
    // observation of the sample (with AR terms, and the largestLag ones
    // before each), then, should some of them be in no cross section's
    // sample in use, packed down to the union of those (T' periods).
    std::vector<int> grid;
    // Maps an observation to its place in the grid, or -1. With sample observations 5 to 7 and a
    // largest lag of 2, the grid is 3 to 7, so gridIndex[3] is 0 and gridIndex[7] is 4.
    std::vector<int> gridIndex(static_cast<std::size_t>(obsCount), -1);
    for (int obs = 0; obs < obsCount; ++obs) {
        bool wanted = false;
        for (int lag = 0; lag <= largestLag && !wanted; ++lag)
            wanted = obs + lag < obsCount && inSample[static_cast<std::size_t>(obs + lag)];
        if (!wanted)
            continue;
        gridIndex[static_cast<std::size_t>(obs)] = static_cast<int>(grid.size());
        grid.push_back(obs);
    }
    const int gridPeriods = static_cast<int>(grid.size());
    PoolData data;
    data.n = n;
    data.periods = gridPeriods;
    data.m = m;
    data.o = o;
    data.arLags = spec.arLags;
    data.arSpecific = spec.arSpecific;
    // The stacked data take the memory of the thread's last estimation, so
    // that one of the same size writes no fresh pages; every element read
    // is written below (in place, those of the cross sections put there).
    const KeptStackedData keptMemory(data);
    data.own.resize(static_cast<std::size_t>(data.rows()));
    // One mean per column and cross section, at c * n + i.
    data.means.assign(static_cast<std::size_t>(m + o) * n, 0.0);
    // The within transformation's moments, of each cross section while its
    // rows are at hand.
    const bool within = pool.effects == poolEffectsFixed || pool.effects == poolEffectsRandom;
    if (within)
        data.withinMoments.resize(static_cast<std::size_t>(data.withinMomentCount()) * n);
    // With fixed effects those of the differences too, for the statistics.
    if (pool.effects == poolEffectsFixed) {
        // Sized from withinMoments, which therefore has to be set up first.
        data.differenceMoments.resize(data.withinMoments.size());
        data.differenceCounts.resize(static_cast<std::size_t>(n));
    }
    // Each cross section's sample in use over the grid: 1 its estimation
    // sample; with AR terms 2 the largestLag observations before each of
    // those at which its series all have values (its lags, which the
    // estimation sample guarantees, among them). The samples compared for
    // balance are these.
    const auto allValues = [&](int i, int obs) {
        for (const SeriesValues &s : values[static_cast<std::size_t>(i)])
            if (isNA(s.at(obs)))
                return false;
        return true;
    };
    std::vector<vstring> keptIds;
    // Two different marks: unionFlags runs over the workfile's observations and takes the
    // estimation samples alone, while inUse runs over the grid and takes the rows needed as lags
    // too.
    std::vector<std::uint8_t> unionFlags(static_cast<std::size_t>(obsCount), 0);
    std::vector<std::uint8_t> inUse(static_cast<std::size_t>(gridPeriods), 0);
    std::vector<int> &counts = data.counts;
    counts.assign(static_cast<std::size_t>(n), 0);
    bool balanced = true;
    // The estimation sample over the grid: the flags of every cross section
    // whose series have all their values there.
    std::vector<std::uint8_t> sampleFlags(static_cast<std::size_t>(gridPeriods));
    int sampleCount = 0;
    // Grid rows that are there only as lags of a sample observation get flag 0 here.
    for (int t = 0; t < gridPeriods; ++t) {
        sampleFlags[static_cast<std::size_t>(t)] =
            inSample[static_cast<std::size_t>(grid[static_cast<std::size_t>(t)])];
        sampleCount += sampleFlags[static_cast<std::size_t>(t)];
    }
    // Its runs of consecutive periods, [from, to).
    std::vector<std::pair<int, int>> sampleRuns;
    for (int t = 0; t < gridPeriods; ++t) {
        if (!sampleFlags[static_cast<std::size_t>(t)])
            continue;
        // The end is exclusive, so a run goes on while its end equals t. The flags 1 1 0 1 give
        // the runs [0, 2) and [3, 4).
        if (sampleRuns.empty() || sampleRuns.back().second < t)
            sampleRuns.emplace_back(t, t + 1);
        else
            sampleRuns.back().second = t + 1;
    }
    bool sampleMarked = false; // inUse and unionFlags hold the sample's flags
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(gridPeriods));
    // The flags of the first cross section with observations, against which each later one is
    // compared. Equality with the first is enough to show that all are the same.
    std::vector<std::uint8_t> firstFlags;
    // Without AR terms over a grid of consecutive observations, a series'
    // values are read as one stretch, column by column.
    const bool stretch =
        largestLag == 0 && gridPeriods > 0 && grid.back() - grid.front() + 1 == gridPeriods;
    const int firstObs = gridPeriods > 0 ? grid.front() : 0;
    // Over a stretch in the sample throughout, a cross section whose series
    // hold all their values there is not copied: the estimation reads its
    // rows where the series keep them (through data.sources), the intercept
    // from a column of ones. Weighted estimations, whose loop lets the
    // program take its messages, read copies.
    const bool inPlace = stretch && sampleCount == gridPeriods &&
                         (pool.weighting & 0x0f) == poolWeightingNone;
    // data.sources points into this vector, so it must live until estimatePoolData is done and
    // must not be resized once its address is taken.
    std::vector<double> ones;
    if (inPlace) {
        // Every cross section's where its series reach over the stretch;
        // those that do not, or that miss a value there, are put in the
        // block below.
        data.sources.assign(static_cast<std::size_t>(n) * (m + o), nullptr);
        ones.assign(static_cast<std::size_t>(gridPeriods), 1.0);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < m + o; ++c) {
                const SeriesValues &s =
                    values[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
                if (!s.values || s.length >= firstObs + gridPeriods)
                    data.sources[static_cast<std::size_t>(i) * (m + o) + c] =
                        s.values ? s.values + firstObs : ones.data();
            }
    } else {
        data.columns.resize(static_cast<std::size_t>(m + o) * data.rows());
    }
    // Column c of cross section i in the stacked block, which in place is
    // made on the first cross section that needs it and is then read there.
    const auto blockColumn = [&](int c, int i) {
        // The size is the same on each call, so the block is allocated at most once. A later
        // reallocation would leave the pointers already put into data.sources dangling.
        const std::size_t size = static_cast<std::size_t>(m + o) * data.rows();
        if (data.columns.size() != size)
            data.columns.resize(size);
        double *column = &data.at(c, static_cast<std::int64_t>(i) * gridPeriods);
        if (inPlace)
            data.sources[static_cast<std::size_t>(i) * (m + o) + c] = column;
        return column;
    };
    // Each cross section goes one of two ways. If its series cover the whole sample, it is copied
    // or read in place with the common flags; otherwise it gets flags of its own and its rows are
    // written into the block. Either way its count, own flags and moments are set before the
    // samples are merged.
    for (int i = 0; i < n; ++i) {
        int &count = counts[static_cast<std::size_t>(i)];
        const std::int64_t start = static_cast<std::int64_t>(i) * gridPeriods;
        std::uint8_t *own = data.own.data() + start;
        // Over a stretch each series is read once: its runs in the sample
        // copied, 0 elsewhere. Its sum over them, which the means take, is
        // finite unless a value there is missing (NA is not finite): only a
        // cross section with one takes flags of its own, below.
        bool copied = stretch;
        for (int c = 0; c < m + o && copied; ++c) {
            const SeriesValues &s =
                values[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
            // A series that ends inside the stretch cannot be read as a whole; the cross section
            // goes to the second way, where the values past its end count as missing.
            if (s.values && s.length < firstObs + gridPeriods) {
                copied = false;
                break;
            }
            // Nothing to copy in place; the loop goes on only to check the lengths of the other
            // series.
            if (inPlace)
                continue;
            double *column = blockColumn(c, i);
            int done = 0;
            // The gaps between runs are set to 0, since the kept memory may hold old values. With
            // the runs [0, 2) and [3, 4) in 5 periods: rows 0 and 1 are copied, 2 is cleared, 3 is
            // copied, and the last fill clears 4.
            for (const auto &[from, to] : sampleRuns) {
                std::fill(column + done, column + from, 0.0);
                if (s.values)
                    std::copy(s.values + firstObs + from, s.values + firstObs + to, column + from);
                else
                    std::fill(column + from, column + to, 1.0);
                done = to;
            }
            std::fill(column + done, column + gridPeriods, 0.0);
        }
        if (copied) {
            // These flags assume that no value is missing. Should a mean turn out not finite,
            // copied becomes false and the block below writes the flags, the count, the columns
            // and the moments again.
            std::copy(sampleFlags.begin(), sampleFlags.end(), own);
            count = sampleCount;
            takeCrossSectionMoments(data, i, within);
            for (int c = 0; c < m + o; ++c)
                copied = copied && std::isfinite(data.means[static_cast<std::size_t>(c) * n + i]);
        }
        const std::vector<std::uint8_t> &crossFlags = copied ? sampleFlags : flags;
        // The cross section has a series that is too short or a value missing, or the grid has
        // gaps or lag rows. The flags are worked out first and the columns filled from them.
        if (!copied) {
            count = 0;
            if (stretch) {
                flags = sampleFlags;
                for (const SeriesValues &s : values[static_cast<std::size_t>(i)]) {
                    if (!s.values)
                        continue;
                    if (s.length < firstObs + gridPeriods) {
                        for (int t = 0; t < gridPeriods; ++t)
                            flags[static_cast<std::size_t>(t)] &= isNA(s.at(firstObs + t)) ? 0 : 1;
                        continue;
                    }
                    const double *x = s.values + firstObs;
                    std::uint8_t *f = flags.data();
                    // The difference is 0 for a finite number and not a number for NA or an
                    // infinity, so the comparison yields 1 or 0 without a call. It rests on the
                    // usual floating-point rules; a build that assumes finite arithmetic would
                    // break it.
                    for (int t = 0; t < gridPeriods; ++t)
                        f[t] &= static_cast<std::uint8_t>(x[t] - x[t] == 0.0);
                }
                for (int t = 0; t < gridPeriods; ++t)
                    count += flags[static_cast<std::size_t>(t)];
            } else {
                for (int t = 0; t < gridPeriods; ++t) {
                    const int obs = grid[static_cast<std::size_t>(t)];
                    const bool in = inSample[static_cast<std::size_t>(obs)] && available(i, obs);
                    flags[static_cast<std::size_t>(t)] = in ? 1 : 0;
                    count += in ? 1 : 0;
                }
            }
            // Only rows flagged 1 reach back, so a row marked 2 never marks more. Take a largest
            // lag of 2 and a cross section available at 5 to 7: observation 5 marks 3 and 4 if all
            // its series have values there.
            if (largestLag > 0)
                for (int t = 0; t < gridPeriods; ++t) {
                    if (flags[static_cast<std::size_t>(t)] != 1)
                        continue;
                    const int obs = grid[static_cast<std::size_t>(t)];
                    for (int lag = 1; lag <= largestLag && obs - lag >= 0; ++lag) {
                        // Never -1: the grid holds the largestLag observations before every one in
                        // the sample, and only those from 0 on are asked for.
                        const int before = gridIndex[static_cast<std::size_t>(obs - lag)];
                        std::uint8_t &flag = flags[static_cast<std::size_t>(before)];
                        if (flag == 0 && allValues(i, obs - lag))
                            flag = 2;
                    }
                }
            // Rows out of use are written as 0 and not NA, so sums over a column stay finite. In
            // place, blockColumn also turns this cross section's sources to the block, for all its
            // columns.
            for (int c = 0; c < m + o; ++c) {
                const SeriesValues &s =
                    values[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
                double *column = blockColumn(c, i);
                const std::uint8_t *f = flags.data();
                if (stretch && (!s.values || s.length >= firstObs + gridPeriods)) {
                    const double *x = s.values ? s.values + firstObs : nullptr;
                    for (int t = 0; t < gridPeriods; ++t)
                        column[t] = f[t] ? (x ? x[t] : 1.0) : 0.0;
                } else {
                    for (int t = 0; t < gridPeriods; ++t)
                        column[t] = f[t] ? s.at(grid[static_cast<std::size_t>(t)]) : 0.0;
                }
            }
            // Rows held only for lags carry flag 2 and are not the cross section's own, so they
            // become 0 here while their values stay in the columns.
            for (int t = 0; t < gridPeriods; ++t)
                own[t] = flags[static_cast<std::size_t>(t)] == 1 ? 1 : 0;
            takeCrossSectionMoments(data, i, within);
        }
        // The sample in use and the union of the estimation samples; those
        // of cross sections with the sample's flags only once.
        if (!copied || !sampleMarked)
            for (int t = 0; t < gridPeriods; ++t) {
                const std::uint8_t flag = crossFlags[static_cast<std::size_t>(t)];
                inUse[static_cast<std::size_t>(t)] |= flag != 0 ? 1 : 0;
                if (flag == 1)
                    unionFlags[static_cast<std::size_t>(grid[static_cast<std::size_t>(t)])] = 1;
            }
        // Once the sample's flags have been merged, merging them again for another complete cross
        // section would change nothing, so it is skipped.
        sampleMarked = sampleMarked || copied;
        // A cross section without observations is not kept and has no say in whether the panel is
        // balanced.
        if (count == 0)
            continue;
        keptIds.push_back(ids[static_cast<std::size_t>(i)]);
        if (firstFlags.empty())
            firstFlags = crossFlags;
        else if (crossFlags != firstFlags)
            balanced = false;
    }
    // One empty cross section is enough to stop this try. The code is set without a detail and
    // kept names the others, from which estimatePool starts the second try; kept is empty if there
    // are none.
    if (static_cast<int>(keptIds.size()) < n) {
        kept = joinWords(keptIds);
        setErrorCode(errNoValidObservations);
        return false;
    }
    // The periods of the stacked data: the union of the samples in use (T').
    std::vector<int> periods;
    for (int t = 0; t < gridPeriods; ++t)
        if (inUse[static_cast<std::size_t>(t)])
            periods.push_back(grid[static_cast<std::size_t>(t)]);
    const int extendedPeriods = static_cast<int>(periods.size());
    // Some grid period is used by no cross section, for instance a sample observation at which
    // every one has a value missing. The rows are closed up so that each cross section has the
    // same, shorter number of periods.
    if (extendedPeriods < gridPeriods) {
        // Every cross section's rows into the block first.
        if (!data.sources.empty()) {
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < m + o; ++c) {
                    const double *from =
                        data.sources[static_cast<std::size_t>(i) * (m + o) + c];
                    double *to = blockColumn(c, i);
                    // A cross section already in the block is its own source and is left alone.
                    // The source is read before blockColumn replaces the pointer.
                    if (from != to)
                        std::copy(from, from + gridPeriods, to);
                }
            // With no sources left the data are read from the block, which now holds every cross
            // section.
            data.sources.clear();
        }
        // Pack each cross section's rows down to the union, in place: a
        // kept row never moves up.
        const std::int64_t oldRows = data.rows();
        std::int64_t to = 0;
        // With two cross sections, 4 periods and use flags 1 0 1 1, the old rows 0, 2, 3, 4, 6, 7
        // of the first column become rows 0 to 5. The target never passes the source, so no value
        // is overwritten before it is moved.
        for (int c = 0; c < m + o; ++c)
            for (int i = 0; i < n; ++i)
                for (int t = 0; t < gridPeriods; ++t)
                    if (inUse[static_cast<std::size_t>(t)])
                        data.columns[static_cast<std::size_t>(to++)] =
                            data.columns[static_cast<std::size_t>(
                                c * oldRows + static_cast<std::int64_t>(i) * gridPeriods + t)];
        to = 0;
        for (int i = 0; i < n; ++i)
            for (int t = 0; t < gridPeriods; ++t)
                if (inUse[static_cast<std::size_t>(t)])
                    data.own[static_cast<std::size_t>(to++)] = data.own[static_cast<std::size_t>(
                        static_cast<std::int64_t>(i) * gridPeriods + t)];
        data.periods = extendedPeriods;
        // Rows on either side of a period dropped are consecutive now.
        data.differenceMoments.clear();
        data.differenceCounts.clear();
        // The period count is already the new one here, so this cuts off the tail left behind by
        // the packing.
        data.columns.resize(static_cast<std::size_t>(m + o) * data.rows());
        data.own.resize(static_cast<std::size_t>(data.rows()));
    }
    int estimationPeriods = 0;
    std::vector<int> periodOf(static_cast<std::size_t>(obsCount), -1);
    for (int t = 0; t < extendedPeriods; ++t)
        periodOf[static_cast<std::size_t>(periods[static_cast<std::size_t>(t)])] = t;
    // Counts the periods of the estimation samples alone. With a sample of 5 to 7 and two lag
    // periods before it there are 5 stacked periods but 3 estimation periods.
    for (int obs = 0; obs < obsCount; ++obs)
        estimationPeriods += unionFlags[static_cast<std::size_t>(obs)];
    data.estimationPeriods = estimationPeriods;
    const std::size_t q = spec.arLags.size();
    // For lag a and stacked period t this holds the stacked period that lies arLags[a]
    // observations earlier, or -1. With periods 3 to 7 and AR(2), t = 2 is observation 5, whose
    // lag 3 is period 0; t = 0 has none.
    data.lagPeriods.assign(q * static_cast<std::size_t>(extendedPeriods), -1);
    for (std::size_t a = 0; a < q; ++a)
        for (int t = 0; t < extendedPeriods; ++t) {
            const int obs = periods[static_cast<std::size_t>(t)] - spec.arLags[a];
            if (obs >= 0)
                data.lagPeriods[a * static_cast<std::size_t>(extendedPeriods) +
                                static_cast<std::size_t>(t)] =
                    periodOf[static_cast<std::size_t>(obs)];
        }

    PoolSettings settings;
    settings.effects = pool.effects;
    // The low four bits hold the kind of weighting and the iterate flag is separate, so the two
    // can be set in either order.
    settings.weightingKind = pool.weighting & 0x0f;
    settings.iterate = (pool.weighting & poolWeightingIterate) != 0;
    settings.white = std::any_of(pool.options.begin(), pool.options.end(),
                                 [](const vstring &o) { return o == "H"; });
    // The options are applied before the limits are read, so the order of these two statements
    // matters.
    applyIterationOptions(pool.options);
    const IterationLimits limits = currentIterationLimits();
    settings.iterationLimit = limits.maxIterations;
    settings.tolerance = limits.convergence;
    PoolEstimates estimates;
    // Up to here no field of the pool has been written, so a failure leaves its earlier results in
    // place, though estimatePool has already set estimatedIdentifiers.
    if (!estimatePoolData(data, settings, estimates))
        return false;

    // The results.
    const int k = data.coefficientCount() + data.arCoefficientCount();
    const int u = static_cast<int>(estimates.coefficients.size());
    const bool weighted = !estimates.unweighted.empty();
    auto results = std::make_unique<EqEstimates>(&pool, k, u, weighted);
    results->values() = estimates.coefficients;
    // The estimates hold the full k by k matrix row by row; only the half from the diagonal on is
    // written.
    for (int c = 0; c < k; ++c)
        for (int r = c; r < k; ++r)
            *results->covariance->elementAddress(c, r) =
                estimates.covariance[static_cast<std::size_t>(c) * k + r];
    for (int i = 0; i < summaryFixedCount; ++i) {
        results->statistics->setValue(i, estimates.statistics[static_cast<std::size_t>(i)]);
        if (weighted)
            results->unweightedStatistics->setValue(
                i, estimates.unweighted[static_cast<std::size_t>(i)]);
    }
    // Starts from the current sample and takes out the observations no cross section used. The
    // count is made again after the flags change and before the text is described. residualValues
    // later parses the text kept here to find the same observations.
    sample used(current);
    for (int obs = 0; obs < obsCount; ++obs)
        if (!unionFlags[static_cast<std::size_t>(obs)] && used.isIncluded(obs))
            used.setFlag(obs, false);
    used.countObs();
    (void)used.describe(results->notes.data());
    results->sampleText = vstring(used.text());
    results->addMessage(vstring("Number of cross-sections used: ") + vstring(std::to_string(n)));
    results->addMessage(vstring("Total panel (") + (balanced ? "balanced" : "unbalanced") +
                        ") observations: " + vstring(std::to_string(data.observationCount())));
    for (const vstring &message : estimates.messages)
        results->addMessage(message);
    const vstring names(std::string_view(coefficientNamesText(u)));
    const std::vector<vstring> estimatedIds = ids;
    // The names, the labels and the counts describe the results stored next, so they have to be
    // set together with them.
    pool.coefficientNames = names.trimmed();
    pool.coefficientLabels = coefficientLabelText(spec, estimatedIds, pool.effects);
    pool.dependentText = spec.mainWords.front();
    pool.regressionObservations = extendedPeriods;
    pool.balancedFlag = balanced ? 1 : 0;
    pool.setPoolMethod(estimates.method);
    if (!pool.acceptEstimation(EstimationOutcome{std::move(results)}))
        return false;
    // The estimates go into C as far as it reaches: with many cross sections
    // the effects may number more than C's elements, and they stay in the
    // results (@EFFECTS) without failing the estimation.
    const int room = wf->coefs() ? wf->coefs()->length() : u;
    // The names are distinct: the list is not searched for each before it
    // is added.
    coef_list written(std::min(u, room));
    // With 12 estimates and a C of 10 elements the list is C(1) to C(10), and the last two
    // estimates are found only in the results.
    written.addNameList(u <= room
                            ? *pool.coefficientNames
                            : vstring(std::string_view(coefficientNamesText(room))).trimmed(),
                        false, true, 1);
    std::unique_ptr<coef_list> savedList;
    std::unique_ptr<Vector> savedValues;
    if (!errorPending())
        pool.updateCoefficients(0, savedList, savedValues, &written);
    return !errorPending();
}

} // namespace

bool Panel::estimatePool()
{
    if (errorPending())
        return false;
    // Set before the try, since the results it stores are numbered by these identifiers. When the
    // estimation fails, estimateFromCommand puts the earlier list back if there were estimates.
    estimatedIdentifiers = identifiers;
    vstring kept;
    if (estimateOnce(*this, poolWords(identifiers), kept))
        return true;
    // Any other error, or this code with a detail as from the balanced sample, is final; only the
    // plain code means that some cross sections were empty.
    if (errorCode() != errNoValidObservations || !errorDetail().isEmpty())
        return false;
    // Some cross sections had no observations: once more without them,
    // unless none had any.
    if (kept.isEmpty())
        return false;
    // The pending error has to go first, or the second try would stop at its first errorPending()
    // test.
    if (!dropRecoverableError())
        return false;
    // From here on, the results, their labels and @EFFECTS go by the shorter list, while
    // identifiers keeps all the names.
    estimatedIdentifiers = kept;
    vstring again;
    if (!estimateOnce(*this, poolWords(kept), again))
        return false;
    results()->addMessage(vstring("Cross sections without valid observations dropped"));
    return true;
}

// Works the residuals out again from the stored coefficients and the series as they are now. On
// success out has one row per estimated identifier and one column per workfile observation, NA
// where there is no residual.
bool Panel::residualValues(std::vector<std::vector<double>> &out)
{
    if (errorPending())
        return false;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return false;
    }
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    const PoolSpecification spec =
        splitSpecification(specificationWithGroups(specification, *wf), effects);
    if (errorPending())
        return false;
    // The estimated identifiers and not the current ones: cross section i here must be the i the
    // coefficients were stored under.
    const std::vector<vstring> ids = poolWords(estimatedIdentifiers);
    const int n = static_cast<int>(ids.size());
    const int m = static_cast<int>(spec.mainWords.size());
    const int o = static_cast<int>(spec.specificWords.size());
    const int q = static_cast<int>(spec.arLags.size());
    // Unlike k in estimateOnce, this leaves out the AR terms. The vector holds k regressor
    // coefficients, then arCount AR ones, then the effects. With m = 3, one specific word, two
    // cross sections and one common AR term, k is 4, the AR coefficient is b[4] and the effects
    // are b[5] and b[6].
    const int k = m - 1 + o * n;
    const int arCount = q * (spec.arSpecific ? n : 1);
    const std::vector<double> &b = results()->values();
    const bool withEffects = effects == poolEffectsFixed || effects == poolEffectsRandom;
    // Guards the indexing below: if the specification now calls for more coefficients than the
    // results hold, nothing is read.
    if (m == 0 || static_cast<int>(b.size()) < k + arCount + (withEffects ? n : 0)) {
        setErrorCode(errInternal);
        return false;
    }
    // The estimation's sample: the union of the cross sections' estimation
    // samples the results keep (the pool's sample text for results without
    // it), and with B the observations at which every cross section has all
    // its values.
    sample used(*wf->currentSample());
    const vstring &usedText = results()->sampleText.isEmpty() ? sampleText : results()->sampleText;
    if (!usedText.isEmpty() && !used.parse(usedText, 0))
        return false;
    const int obsCount = wf->obsCount();
    std::vector<std::vector<SeriesValues>> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (const vstring &word : spec.mainWords) {
            series *s =
                word == "C"
                    ? nullptr
                    : findSeries(*wf, substituteIdentifier(word, ids[static_cast<std::size_t>(i)]));
            values[static_cast<std::size_t>(i)].emplace_back(s);
        }
        for (const vstring &word : spec.specificWords)
            values[static_cast<std::size_t>(i)].emplace_back(
                findSeries(*wf, substituteIdentifier(word, ids[static_cast<std::size_t>(i)])));
        // As in the estimation, a series not found must stop the work here, before its null is
        // read as an intercept.
        if (errorPending())
            return false;
    }
    int largestLag = 0;
    for (const int lag : spec.arLags)
        largestLag = std::max(largestLag, lag);
    const auto allValues = [&](int i, int obs) {
        if (obs < 0)
            return false;
        for (const SeriesValues &v : values[static_cast<std::size_t>(i)])
            if (isNA(v.at(obs)))
                return false;
        return true;
    };
    const auto available = [&](int i, int obs) {
        if (!allValues(i, obs))
            return false;
        for (const int lag : spec.arLags)
            if (!allValues(i, obs - lag))
                return false;
        return true;
    };
    const bool balancedOption =
        std::any_of(options.begin(), options.end(), [](const vstring &o) { return o == "B"; });
    std::vector<std::uint8_t> inSample(static_cast<std::size_t>(obsCount), 0);
    for (int obs = 0; obs < obsCount; ++obs) {
        bool in = used.isIncluded(obs);
        for (int i = 0; in && balancedOption && i < n; ++i)
            in = available(i, obs);
        inSample[static_cast<std::size_t>(obs)] = in ? 1 : 0;
    }
    // u = y - effect - Xb; with AR terms the innovation u - sum rho u(-lag).
    const auto structural = [&](int i, int obs) {
        // The index follows the layout of the labels. With m = 2, one specific word and n = 3, the
        // third cross section (i = 2) reads its specific coefficient at b[1 + 0 + 2] = b[3].
        const std::vector<SeriesValues> &v = values[static_cast<std::size_t>(i)];
        double u = v[0].at(obs);
        for (int c = 1; c < m; ++c)
            u -= b[static_cast<std::size_t>(c - 1)] * v[static_cast<std::size_t>(c)].at(obs);
        for (int s = 0; s < o; ++s)
            u -= b[static_cast<std::size_t>(m - 1 + s * n + i)] *
                 v[static_cast<std::size_t>(m + s)].at(obs);
        if (withEffects)
            u -= b[static_cast<std::size_t>(k + arCount + i)];
        return u;
    };
    out.assign(static_cast<std::size_t>(n),
               std::vector<double>(static_cast<std::size_t>(obsCount), naValue));
    for (int i = 0; i < n; ++i)
        for (int obs = 0; obs < obsCount; ++obs) {
            // available() vouches for the lags too, so structural() below never meets a missing
            // value or a negative observation.
            if (!inSample[static_cast<std::size_t>(obs)] || !available(i, obs))
                continue;
            double e = structural(i, obs);
            // The structural residual of each lag is taken off, times its AR coefficient. With a
            // residual of 1.0 now, 0.5 one period before and a coefficient of 0.4, the innovation
            // is 1.0 - 0.4 * 0.5 = 0.8.
            for (int a = 0; a < q; ++a) {
                const int at = spec.arSpecific ? k + i * q + a : k + a;
                e -= b[static_cast<std::size_t>(at)] *
                     structural(i, obs - spec.arLags[static_cast<std::size_t>(a)]);
            }
            out[static_cast<std::size_t>(i)][static_cast<std::size_t>(obs)] = e;
        }
    return true;
}

bool Panel::estimateFromCommand(const vstring &text, std::span<const vstring> given)
{
    if (errorPending())
        return false;
    // The earlier state, put back when the estimation fails.
    std::unique_ptr<Panel> backup;
    // Only a pool that has estimates is saved. The results are copied for the backup, because a
    // try that succeeds in part may already have replaced the pool's own.
    if (hasEstimates()) {
        backup = std::make_unique<Panel>();
        backup->specification = specification;
        backup->sampleText = sampleText;
        backup->options = options;
        backup->dependentText = dependentText;
        backup->coefficientNames = coefficientNames;
        backup->coefficientLabels = coefficientLabels;
        copyPoolFieldsTo(*backup);
        (void)backup->acceptEstimation(EstimationOutcome{results()->copyFor(backup.get())});
    }
    specification = poolUpperCased(text.trimmed());
    workfile *wf = currentWorkfile();
    sampleText = wf && wf->currentSample() ? vstring(wf->currentSample()->text()) : vstring();
    // Each command starts from common effects and no weighting; nothing carries over from the last
    // estimation.
    effects = poolEffectsCommon;
    weighting = 0;
    std::array<vstring, equationOptionCount> kept{};
    std::size_t next = 0;
    for (const vstring &raw : given) {
        const vstring option = poolUpperCased(raw.trimmed());
        if (option.isEmpty())
            continue;
        // Only the first letter decides, so an option may be written out. Of several letters for
        // effects, or for the kind of weighting, the last one counts; unknown letters are ignored.
        switch (option.view().front()) {
        case 'B':
        case 'C':
        case 'H':
        case 'M':
            // These are kept as text for estimateOnce and the iteration limits to read. Once the
            // slots are full, further ones are ignored.
            if (next < kept.size())
                kept[next++] = option;
            break;
        case 'F':
            effects = poolEffectsFixed;
            break;
        case 'N':
            effects = poolEffectsNone;
            break;
        case 'R':
            effects = poolEffectsRandom;
            break;
        case 'I':
            weighting |= poolWeightingIterate;
            break;
        case 'W':
            // W and S replace one another but keep the iterate bit, so "I, W" and "W, I" come to
            // the same.
            weighting = (weighting & poolWeightingIterate) | poolWeightingCrossSection;
            break;
        case 'S':
            weighting = (weighting & poolWeightingIterate) | poolWeightingSur;
            break;
        default:
            break;
        }
    }
    options = kept;
    if (estimatePool())
        return true;
    // Without a backup the new specification and options stay in the pool although the estimation
    // failed.
    if (backup) {
        const int code = errorCode();
        const vstring subject = errorSubject();
        const vstring detail = errorDetail();
        // The error is cleared while the state is put back, as pool methods return early when one
        // is pending, and raised again afterwards so the caller sees why the estimation failed.
        forceError(errNone, vstring(), vstring());
        specification = backup->specification;
        sampleText = backup->sampleText;
        options = backup->options;
        dependentText = backup->dependentText;
        coefficientNames = backup->coefficientNames;
        coefficientLabels = backup->coefficientLabels;
        backup->copyPoolFieldsTo(*this);
        (void)acceptEstimation(EstimationOutcome{backup->results()->copyFor(this)});
        forceError(code, subject, detail);
    }
    return false;
}

// ---- Views and procedures -------------------------------------------------------------------

namespace {

// The place of a label is the index of its statistic in the summary record, so the two orders must
// stay the same; the loop below reads 12 of them.
constexpr const char *poolStatisticLabels[] = {
    "R-squared",          "Mean dependent var",    "Adjusted R-squared", "S.D. dependent var",
    "S.E. of regression", "Akaike info criterion", "Sum squared resid",  "Schwarz criterion",
    "Log likelihood",     "F-statistic",           "Durbin-Watson stat", "Prob(F-statistic)",
};

// The statistics two to a row, NA ones left out.
void writePoolStatistics(Table &table, const summary_stat &record, int &row)
{
    // A statistic that is NA takes no cell, so those after it move up and may change sides. The
    // row advances after a right-hand entry, and once more at the end if the last entry stood
    // alone on the left.
    bool right = false;
    for (int index = 0; index < 12; ++index) {
        const double value = record.value(index);
        if (isNA(value))
            continue;
        const bool fraction = index == statR2 || index == statAdjustedR2 || index == statProbF;
        const double spec = fraction ? 9.6 : -9;
        if (!right) {
            table.setTextWithFlags(0, row, vstring(poolStatisticLabels[index]), 0);
            table.setNumberWithFlags(1, row, value, spec, cellRightJustified);
        } else {
            table.setTextWithFlags(2, row, "    " + vstring(poolStatisticLabels[index]), 0);
            table.setNumberWithFlags(4, row, value, spec, cellRightJustified);
            ++row;
        }
        right = !right;
    }
    if (right)
        ++row;
}

} // namespace

viewObject *Panel::outputTable()
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    }
    const EqEstimates &r = *results();
    const std::vector<vstring> ids = poolWords(estimatedIdentifiers);
    auto table = std::make_unique<ExtendedRegTable>(*this, static_cast<int>(ids.size()) + 20);
    if (errorPending())
        return nullptr;
    int row = 0;
    vstring dependent = dependentText.value_or(vstring());
    dependent.toOutputCase();
    table->setTextWithFlags(0, row++, "Dependent Variable: " + dependent, 0);
    table->setTextWithFlags(0, row++, vstring("Method: ") + methodNameText(poolMethod_), 0);
    const auto stamp = static_cast<std::time_t>(r.timeStamp);
    table->setTextWithFlags(0, row++,
                            "Date: " + formatDate(stamp) + "   Time: " + formatTimeOfDay(stamp), 0);
    for (int line = 0; line < r.noteCount && line < maxNoteLines; ++line)
        if (!r.notes[static_cast<std::size_t>(line)].isEmpty())
            table->setTextWithFlags(0, row++, r.notes[static_cast<std::size_t>(line)], 0);
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row, vstring("Variable"), cellCentred);
    table->setTextWithFlags(1, row, vstring("Coefficient"), cellRightJustified);
    table->setTextWithFlags(2, row, vstring("Std. Error"), cellRightJustified);
    table->setTextWithFlags(3, row, vstring("t-Statistic"), cellRightJustified);
    table->setTextWithFlags(4, row, vstring("Prob.  "), cellRightJustified);
    ++row;
    table->addDoubleRule(row++);
    const std::vector<vstring> labels = poolWords(coefficientLabels.value_or(vstring()));
    const int k = r.coefficientCount();
    const double df = r.statistics->value(statObservations) - r.statistics->value(statCoefficients);
    std::size_t label = 0;
    // Stops at the k coefficients that have standard errors, so the "@" and the effect labels that
    // follow in the text are not shown as coefficients.
    for (int i = 0; i < k && label < labels.size(); ++i, ++label) {
        vstring text = labels[label];
        const double value = r.values()[static_cast<std::size_t>(i)];
        const double variance = *r.covariance->elementAddress(i, i);
        // A negative variance would have no root; the standard error is then shown as NA.
        const double se = variance >= 0 ? std::sqrt(variance) : naValue;
        double statistic = naValue;
        // The t-statistic comes back through the pointer, so it stays NA when there are no degrees
        // of freedom left.
        const double probability =
            df > 0 ? tTestProbability(value, se, df, &statistic, 0) : naValue;
        table->setTextWithFlags(0, row, text.toOutputCase(), cellCentred);
        table->setNumberWithFlags(1, row, value, -9, cellRightJustified);
        table->setNumberWithFlags(2, row, se, -9, cellRightJustified);
        table->setNumberWithFlags(3, row, statistic, -9, cellRightJustified);
        table->setNumberWithFlags(4, row, probability, 6.4, cellRightJustified);
        ++row;
    }
    const bool random = poolMethod_ == poolMethodRandom;
    if (effects == poolEffectsFixed || effects == poolEffectsRandom) {
        table->setTextWithFlags(0, row++, vstring(random ? "Random Effects" : "Fixed Effects"), 0);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // The effects stand right after the k coefficients and are printed without standard
            // errors, since the covariance does not cover them.
            const std::size_t at = static_cast<std::size_t>(k) + i;
            vstring text = ids[i] + "--C";
            table->setTextWithFlags(0, row, text.toOutputCase(), cellCentred);
            table->setNumberWithFlags(1, row, at < r.values().size() ? r.values()[at] : naValue, -9,
                                      cellRightJustified);
            ++row;
        }
    }
    table->addDoubleRule(row++);
    // Null unless the estimation was weighted. It decides both whether the first block gets a
    // heading and whether the second block is written.
    const summary_stat *second = r.unweightedStatistics.get();
    if (second) {
        table->setTextWithFlags(
            0, row, vstring(random ? "GLS Transformed Regression" : "Weighted Statistics"), 0);
        table->setRowFlags(row++, rowSpanning);
        table->addDoubleRule(row++);
    }
    writePoolStatistics(*table, *r.statistics, row);
    if (second) {
        table->addDoubleRule(row++);
        table->setTextWithFlags(0, row,
                                vstring(random ? "Unweighted Statistics including Random Effects"
                                               : "Unweighted Statistics"),
                                0);
        table->setRowFlags(row++, rowSpanning);
        table->addDoubleRule(row++);
        writePoolStatistics(*table, *second, row);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    return table.release();
}

viewObject *Panel::covarianceTable()
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    }
    return new CovarianceTable(*this, currentWorkfile());
}

// True means that the code was a procedure, not that it worked; a failure shows only in the error
// state. makeView then attaches no view.
bool Panel::runMenuProcedure(int code)
{
    // The Procs menu's view codes: each procedure with an empty argument asks for what it needs.
    static const struct {
        int viewCode;
        int procedure;
    } procedures[] = {
        {14, poolProcMakeGroup},
        {15, poolProcStore},
        {16, poolProcDelete},
        {18, poolProcGenerate},
        {19, poolProcMakeModel},
        {21, poolProcFetch},
        {22, poolProcRead},
        {23, poolProcWrite},
        {24, poolProcMakeResiduals},
        {25, poolProcMakeStatistics},
        {33, poolViewUpdateCoefficients},
    };
    if (code == 17) {
        (void)makeSystemFromDialog();
        return true;
    }
    for (const auto &entry : procedures) {
        if (entry.viewCode != code)
            continue;
        // A copy, because runCommand may change the code it is given and the table is constant. A
        // view it returns is owned by unused and freed at once.
        int procedure = entry.procedure;
        std::unique_ptr<viewObject> unused(runCommand(procedure, {}, vstring()));
        return true;
    }
    return false;
}

bool Panel::isViewWithoutEstimates(int code)
{
    // The ranges leave out 19 and 24, making a model and making residuals, which need estimates,
    // as does 33, the coefficient update.
    return code == poolViewIdentifiers || code == poolViewDescriptiveStatistics ||
           (code >= 14 && code <= 18) || (code >= 20 && code <= 23) || code == 25 ||
           code == poolViewLabel;
}

viewObject *Panel::makeView(int viewCode, int flag)
{
    const bool report = flag != 0;
    int code = viewCode < 0 ? currentViewCode() : viewCode;
    // Done before the checks, so that identifiers just typed on an open screen count in them.
    commitIdentifierScreen();
    // A refused view sets its error; attaching nothing then shows the identifier screen.
    if (code != poolViewIdentifiers && code != poolViewLabel && identifiers.isEmpty()) {
        // An error already pending is the earlier cause and is not replaced.
        if (!errorPending())
            setErrorCode(errNoIdentifiers);
        return attachView(code, nullptr, nullptr, report);
    }
    if (!hasEstimates() && !isViewWithoutEstimates(code)) {
        if (!errorPending())
            setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return attachView(code, nullptr, nullptr, report);
    }
    if (runMenuProcedure(code))
        return nullptr;
    viewObject *view = nullptr;
    switch (code) {
    case poolViewOutput:
        view = outputTable();
        break;
    case poolViewCoefficientCovariance:
        view = covarianceTable();
        break;
    case poolViewResidualTable:
    case poolViewResidualGraphs:
        view = residualsView(code == poolViewResidualGraphs);
        break;
    case poolViewResidualCovariance:
    case poolViewResidualCorrelation:
        view = residualMatrixView(code == poolViewResidualCorrelation);
        break;
    case poolViewRepresentations:
        view = representationsView();
        break;
    case poolViewWald:
        // The view is recorded under the output's code, so the test's result does not become a
        // view code of its own.
        code = poolViewOutput;
        view = waldView(vstring());
        break;
    case poolViewDescriptiveStatistics:
        view = statisticsFromCommand(vstring(), {});
        break;
    case poolViewSpreadsheet:
        view = stackedSheetView(vstring());
        break;
    case poolViewIdentifiers:
    case poolViewLabel:
        break;
    default:
        if (!errorPending())
            setErrorWithText(errNotAvailable, vstring("This view of pools"), vstring());
        break;
    }
    // Only the identifiers code gets a screen here; the label code goes on to attachView with no
    // view. After an error no screen is made either.
    if (code == poolViewIdentifiers && !view && !errorPending())
        view = new PanelDefScreen(*this);
    return attachView(code, view, nullptr, report);
}

// code is a result as well as an input. On return it names the view that goes with the command,
// such as the output after LS, and -1 stands for a view that could not be made. The pointer
// returned is null unless the command built the view itself.
viewObject *Panel::runCommand(int &code, std::span<const vstring> given, const vstring &arguments)
{
    if (errorPending())
        return nullptr;
    commitIdentifierScreen();
    switch (code) {
    case poolProcEstimate:
        // The code changes only on success, so a failed estimation does not ask for the output.
        if (estimateFromCommand(arguments, given))
            code = poolViewOutput;
        return nullptr;
    case poolProcDefine:
        setIdentifiers(arguments);
        code = poolViewIdentifiers;
        return nullptr;
    case poolProcAdd:
        addIdentifiers(arguments);
        return nullptr;
    case poolProcDrop:
        dropIdentifiers(arguments);
        return nullptr;
    case poolProcGenerate:
        (void)generateSeries(arguments, vstring());
        return nullptr;
    case poolProcMakeGroup:
        (void)makeGroup(arguments, given.empty() ? vstring() : given.front());
        return nullptr;
    case poolProcDelete:
        (void)deleteSeries(arguments);
        return nullptr;
    case poolProcStore:
        (void)transferSeries("STORE", arguments, given);
        return nullptr;
    case poolProcFetch:
        (void)transferSeries("FETCH", arguments, given);
        return nullptr;
    case poolProcRead:
    case poolProcWrite:
        (void)readWriteSeries(code == poolProcWrite, arguments, given);
        return nullptr;
    case poolProcMakeResiduals: {
        vstring groupName;
        for (const vstring &option : given) {
            const vstring upper = poolUpperCased(option.trimmed());
            // The first option with text after "N=" gives the name: "n=res" becomes "N=RES", and
            // mid(3) is "RES". A bare "N=" is passed over.
            if (upper.length() > 2 && upper.left(2) == "N=") {
                groupName = upper.mid(3).trimmed();
                break;
            }
        }
        (void)makeResidualSeries(arguments, groupName);
        return nullptr;
    }
    case poolProcMakeStatistics:
        (void)makeStatisticsFromCommand(arguments, given);
        return nullptr;
    case poolProcMakeSystem:
        (void)makeSystem(arguments, given);
        return nullptr;
    case poolProcMakeModel:
        if (!hasEstimates()) {
            setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
            return nullptr;
        }
        (void)makeModel(given, vstring());
        return nullptr;
    case poolViewUpdateCoefficients:
        (void)updateCoefficientsFromPool();
        return nullptr;
    case poolViewOutput:
        if (!arguments.trimmed().isEmpty()) {
            // STATS with a list: the descriptive statistics of that list.
            viewObject *view = statisticsFromCommand(arguments, given);
            code = view ? poolViewDescriptiveStatistics : -1;
            return view;
        }
        if (!hasEstimates())
            setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    case poolViewDescriptiveStatistics: {
        viewObject *view = statisticsFromCommand(arguments, given);
        if (!view)
            code = -1;
        return view;
    }
    case poolViewResidualTable:
        // An option that begins with G asks for graphs in place of the table; only the first
        // option is looked at.
        if (!given.empty() && !given[0].isEmpty() && poolUpperCased(given[0]).view().front() == 'G')
            code = poolViewResidualGraphs;
        [[fallthrough]];
    case poolViewResidualGraphs:
    case poolViewCoefficientCovariance:
    case poolViewResidualCovariance:
    case poolViewResidualCorrelation:
    case poolViewRepresentations:
        // Only the conditions are checked here. No view is built; the code, left as it is, tells
        // the caller which one to show.
        if (identifiers.isEmpty())
            setErrorCode(errNoIdentifiers);
        else if (!hasEstimates())
            setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    case poolViewWald: {
        if (!hasEstimates()) {
            setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
            code = -1;
            return nullptr;
        }
        // The test's view comes back directly, and code names the output in either case, even if
        // no view was made.
        viewObject *view = waldView(arguments);
        code = poolViewOutput;
        return view;
    }
    case poolViewSpreadsheet: {
        if (identifiers.isEmpty()) {
            setErrorCode(errNoIdentifiers);
            return nullptr;
        }
        viewObject *view = stackedSheetView(arguments);
        if (!view)
            code = -1;
        return view;
    }
    case poolViewIdentifiers:
    case poolViewLabel:
        return runCommonProcedure(code, given, arguments);
    default:
        // The two branches differ only in the wording of the error: codes above 100 are reported
        // as procedures, the rest as views.
        if (code > 100)
            setErrorWithText(errNotAvailable, vstring("This procedure of pools"), vstring());
        else
            setErrorWithText(errNotAvailable, vstring("This view of pools"), vstring());
        return nullptr;
    }
}

Panel *asPanel(object *obj)
{
    // Gives null both for a null pointer and for an object that is no pool, so callers need one
    // test only.
    return dynamic_cast<Panel *>(obj);
}

} // namespace zolvin
