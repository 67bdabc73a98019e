// estimation_engine.cpp: construction, data set-up and dispatch of the equation engine.
#include "equation/estimation_engine.h"

#include "core/app/shell_services.h"
#include "core/dates/sample_data.h"
#include "core/dates/sample_services.h"
#include "core/text/command.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/derivative_matrix.h"
#include "equation/estimator_types.h"
#include "equation/member_values_internal.h"
#include "equation/specification_texts.h"
#include "equation/test_series_scope.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_cast.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace zolvin {
namespace {

// The members of a list as the sample's columns.
SeriesColumnVector columnsOf(const var_list &list)
{
    SeriesColumnVector columns;
    for (int i = 0; i < list.count(); ++i) {
        const auto *s = asSeriesObject(list.getMember(i));
        // Members that are no series, or that hold no values, get no column, so a column's
        // position can differ from the member's position in the list.
        if (!s || s->length() == 0)
            continue;
        // The span refers to the series' own storage, and the member's lag travels beside it
        // instead of shifting the start.
        columns.add(std::span<const double>(s->elementAddress(0, 0), s->length()),
                    list.memberLag(i));
    }
    return columns;
}

// Decides whether parseSpecification may retry a failed list as an equation. ARCH is left out
// although parseExplicit accepts it, so a failed ARCH list keeps its first error.
bool isLeastSquaresFamily(EstimatorKind type)
{
    return type == EstimatorKind::leastSquares || type == EstimatorKind::twoStage ||
           type == EstimatorKind::gmm;
}

// Adds a specification member by name: series, lagged series, groups,
// expressions as auto series and the constant.
bool addMember(series_list &list, const vstring &text)
{
    // A test's work series (Fitted^2) is found by its word before the word
    // could be read as an expression of a user's series.
    if (series *work = findTestSeries(text)) {
        // The trimmed word goes in with the work series, so the list has the typed text to show
        // for it.
        const vstring word = text.trimmed();
        (void)list.insertMember(work, 0, false, list.count(), true, &word);
        return !errorPending();
    }
    list.addSeriesByName(text, false, true, -1, true, 1, false, false, false, false);
    return !errorPending();
}

// Whether two texts are the same but for the case of their letters.
bool sameLetters(vstring a, vstring b)
{
    return a.upperCaseOutsideQuotes() == b.upperCaseOutsideQuotes();
}

// Whether a sample text holds observation numbers and dates alone: every
// word starts with a digit and holds digits, letters, ':', '.' or '/' only
// (1 100, 1990Q1 2000Q4). No sample name, @ word, offset or condition, whose
// meaning would depend on more than the workfile's dates and length.
bool isPlainDateText(const vstring &text)
{
    // With "1990Q1 2000Q4" both words start with a digit and pass. "@all" fails at its first
    // character, and "1 100 if x" fails at the "i", which starts a word without a digit. Blank
    // text also gives false, because no word was seen.
    const std::string_view view = text.view();
    bool sawWord = false;
    for (std::size_t at = 0; at < view.size(); ++at) {
        const auto ch = static_cast<unsigned char>(view[at]);
        if (ch == ' ' || ch == '\t')
            continue;
        // A word starts at the beginning of the text or straight after a blank or tab. Letters are
        // therefore accepted inside a word, as the Q in 1990Q1, but not at its front.
        const bool wordStart = at == 0 || view[at - 1] == ' ' || view[at - 1] == '\t';
        if (wordStart && !std::isdigit(ch))
            return false;
        if (!std::isalnum(ch) && ch != ':' && ch != '.' && ch != '/')
            return false;
        sawWord = true;
    }
    return sawWord;
}

bool sameDateOptions(const DateDisplayOptions &a, const DateDisplayOptions &b)
{
    // A kept sample is reused only while both options are unchanged, because they belong to the
    // conditions under which its text was read.
    return a.dayFirst == b.dayFirst && a.freqInDateFormat == b.freqInDateFormat;
}

// Whether two date records have the same frequency and base date.
bool sameDateFields(const basedate &a, const basedate &b)
{
    return a.frequency == b.frequency && a.periods == b.periods && a.dateFields == b.dateFields &&
           a.fiveDayShift == b.fiveDayShift && std::equal(a.baseDate, a.baseDate + 3, b.baseDate);
}

// Whether two samples have the same frequency, base date and length, so that
// a date text names the same observations in both.
bool sameDateRecord(const sample &a, const sample &b)
{
    return sameDateFields(a, b) && a.nobs() == b.nobs();
}

} // namespace

// Sets up in stages: parse, update the coefficients, build the data, then write the extra
// estimates. A stage that fails ends the constructor early but still leaves an object, so a caller
// has to look at the error state before estimating.
EquationEngine::EquationEngine(Equation &equation, bool prepare, bool reparse, int saveMode,
                               bool forEstimation)
    : equation_(equation), sampleTextScope_(equation.sampleText),
      estimatorType_(equation.estimatorType()), methodCode_(equation.methodCode()),
      forEstimation_(forEstimation)
{
    // Preparing forces a parse even for an equation parsed before: prepareData reads parsed_,
    // regressors_ and compiled_, which belong to this engine and start out empty.
    const bool wasParsed = equation.hasParsedSpecification();
    if ((!wasParsed || reparse || prepare) && !parseSpecification())
        return;
    // The list and values filled here are what the destructor hands to restoreCoefficients, so the
    // change lasts only as long as the engine.
    if (saveMode != 0)
        equation_.updateCoefficients(saveMode, savedCoefficientList_, savedCoefficients_);
    if (errorPending())
        return;
    // The names are counted before prepareData, because names can be added during the set-up.
    // putExtraEstimates treats every name from this position on as an extra.
    const int named = command(equation_.coefficientNames.value_or(vstring())).countTokens();
    if (prepare && prepareData() && saveMode != 0)
        putExtraEstimates(named);
}

EquationEngine::~EquationEngine()
{
    // Saved coefficient values come back whatever the outcome (the extra
    // coefficients' first: the other list may hold them too); the
    // expression sample text goes back as the scope member ends.
    Equation::restoreCoefficients(savedExtraList_, savedExtraValues_);
    Equation::restoreCoefficients(savedCoefficientList_, savedCoefficients_);
}

// Gives the coefficients whose names were added after the count their stored estimates. With named
// = 2 and four names now present, the third and fourth coefficients take estimates[2] and
// estimates[3].
void EquationEngine::putExtraEstimates(int named)
{
    const EqEstimates *results = equation_.results();
    if (!results || !equation_.coefficientNames || errorPending())
        return;
    command scan(*equation_.coefficientNames);
    vstring extra;
    int position = 0;
    for (vstring name = scan.nextToken(); !name.isEmpty(); name = scan.nextToken(), ++position)
        if (position >= named)
            extra += name + " ";
    if (extra.isEmpty())
        return;
    auto list = std::make_unique<coef_list>(extra);
    if (errorPending())
        return;
    const int count = list->count();
    Vector values(count);
    // The current values are read before anything is overwritten, and a copy is kept for the
    // destructor to restore.
    list->getRow(values);
    savedExtraValues_ = std::make_unique<Vector>(values);
    const std::vector<double> &estimates = results->values();
    // Stops at the shorter of the two lists. An extra coefficient without a stored estimate keeps
    // the value just read, which setRow then writes back unchanged.
    for (int i = 0; i < count && named + i < static_cast<int>(estimates.size()); ++i)
        *values.elementAddress(0, i) = estimates[static_cast<std::size_t>(named + i)];
    list->setRow(values, false, nullptr);
    savedExtraList_ = std::move(list);
}

// Tries the explicit form first when an equal sign is found, otherwise the list form. Some list
// failures lead to a second attempt as an equation, so a false result can come from either parser.
bool EquationEngine::parseSpecification()
{
    if (findEquationEqualSign(equation_.specification.view()) > 0)
        return parseExplicit();
    if (parseList())
        return true;
    const int code = errorCode();
    // The retry is for lists that hold coefficients, or that name something undefined while at
    // most the dependent variable had been added. An unknown name further along the list is
    // reported as it stands.
    if (!isLeastSquaresFamily(estimatorType_) ||
        !(code == errListHasCoefficients ||
          (code == errNotDefined && (!regressors_ || regressors_->count() <= 1))))
        return false;
    // A list that may be an equation written without "=": try it so.
    const vstring subject = errorSubject();
    // Subject and detail are read before the error is dropped, since they are needed again if the
    // list's error has to be raised anew.
    const vstring detail = errorDetail();
    (void)dropRecoverableError();
    if (parseExplicit())
        return true;
    // A mere syntax error from the second attempt gives way to the list's own error, which fits
    // what was typed. Other errors of the explicit parse stand.
    if (errorCode() == errSyntax)
        forceError(code, subject, detail);
    return false;
}

bool EquationEngine::parseList()
{
    // A kept parse replaces all the work below, including the member checks. It was stored by
    // keepParse at the end of an earlier successful run.
    if (takeKeptParse())
        return true;
    const vstring *variance =
        equation_.varianceRegressors ? &*equation_.varianceRegressors : nullptr;
    if (!parseListSpecification(equation_.specification, estimatorType_, equation_.options,
                                variance, parsed_))
        return false;
    // Set before the checks, so it stays true if they fail; parseExplicit turns it off when it
    // takes over.
    isList_ = true;
    if (!checkListMembers())
        return false;
    // The members as the workfile knows them: a group stands for its members,
    // each a regressor with its own coefficient and its own output row (an
    // empty group for none). A member added as typed keeps the text typed.
    regressors_ = std::make_unique<series_list>(30);
    // Copied before replaceListMembers rewrites the members, because keepParse needs the list as
    // typed as well as the expanded texts.
    const std::vector<vstring> typed = parsed_.members;
    std::vector<vstring> listed;
    for (const vstring &member : parsed_.members) {
        // These names are listed but get no entry in regressors_, so with an in-mean term the
        // positions in parsed_.members and in regressors_ no longer agree after it.
        if (member == "SQR(GARCH)" || member == "GARCH") {
            // The in-mean series is filled by the ARCH estimator.
            listed.push_back(member);
            continue;
        }
        const int before = regressors_->count();
        if (!addMember(*regressors_, member))
            return false;
        // A group of three series gives added = 3, and its three member texts replace the one
        // name. A group of one gives added = 1 but another text, so it is replaced too. An empty
        // group gives 0 and lists nothing.
        const int added = regressors_->count() - before;
        if (added == 1 && sameLetters(regressors_->getMemberText(before), member)) {
            listed.push_back(member);
            continue;
        }
        for (int i = before; i < regressors_->count(); ++i)
            listed.push_back(regressors_->getMemberText(i));
    }
    if (!replaceListMembers(parsed_, std::move(listed)))
        return false;
    // Read after the members were replaced, so that a group counts one coefficient for each of its
    // members.
    coefficientCount_ = parsed_.coefficientCount;
    RepresentationTexts texts = listRepresentations(parsed_, estimatorType_, methodCode_);
    storeRepresentations(equation_, texts);
    // Reached only when every step above succeeded, so a failed parse is not kept for reuse.
    keepParse(typed, texts);
    return true;
}

// Compiles each regressor expression on its own to reject coefficients and random draws before
// anything joins the list. Member 0, the dependent variable, is not checked here.
bool EquationEngine::checkListMembers()
{
    for (std::size_t i = 1; i < parsed_.members.size(); ++i) {
        const vstring &member = parsed_.members[i];
        // A plain name is a series; "@" starts a function such as @RNORM.
        if (member.findChar('(') == 0 && member.findChar('+') == 0 && member.findChar('*') == 0 &&
            member.findChar('/') == 0 && member.findChar('^') == 0 && member.findChar('-') == 0 &&
            member.findChar('@') == 0)
            continue;
        if (member == "SQR(GARCH)" || findTestSeries(member))
            continue;
        RPNequation formula;
        // A member that does not compile is passed over here and its error dropped. If the error
        // cannot be dropped, the check stops and leaves it pending.
        if (!formula.compile(member, compileExistingSeriesFirst)) {
            // The list reports the member's own error when it adds it.
            if (!dropRecoverableError())
                return false;
            continue;
        }
        // This error is one of the two that let parseSpecification try the text again as an
        // equation, so changing the code here would also switch off that retry.
        if (formula.hasCoefficients()) {
            // The message ends "... or correct error in": the member completes it.
            setErrorWithText(errListHasCoefficients, vstring(), member);
            return false;
        }
        // Code that cannot be evaluated in strips draws random numbers: a
        // regressor expression has neither ARMA terms nor a target. A lone
        // uniform or normal draw can be evaluated in strips: asked apart.
        if (formula.drawsRandomNumbers() || !formula.canEvaluateInStrips()) {
            setErrorWithText(errRandomNotAllowed, vstring(), vstring("in equation specification"));
            return false;
        }
    }
    return true;
}

bool EquationEngine::parseExplicit()
{
    isList_ = false;
    if (estimatorType_ != EstimatorKind::leastSquares &&
        estimatorType_ != EstimatorKind::twoStage && estimatorType_ != EstimatorKind::arch &&
        estimatorType_ != EstimatorKind::gmm) {
        setErrorCode(errExplicitNotAllowed);
        return false;
    }
    // An in-mean term is filled in by way of the list members, so an explicit equation cannot
    // carry one.
    if (estimatorType_ == EstimatorKind::arch &&
        parseArchOptions(equation_.options).archInMean != 0) {
        setErrorCode(errArchMeanNeedsList);
        return false;
    }
    compiled_ = std::make_unique<RPNequation>();
    const vstring text = explicitEquationText();
    // Both stored equations are cleared before compiling, so a failed compile does not leave those
    // of an earlier specification behind.
    equation_.setEstimationEquation(nullptr);
    equation_.setForecastingEquation(nullptr);
    if (!compiled_->compile(text, 0x9000 | compileExistingSeriesFirst))
        return false;
    equation_.dependentText = command(equation_.specification).nextToken();
    return finishExplicitParse();
}

// Narrows the sample by one more list and refreshes the observation count, which would otherwise
// still count the observations just removed. Without a sample, or with an error pending, nothing
// happens.
void EquationEngine::excludeMissingOf(const var_list &list)
{
    if (errorPending() || !sample_)
        return;
    sample_->excludeMissing(columnsOf(list), nullptr, 0, 0, 9999);
    observationCount_ = sample_->included();
}

// The order matters: the sample comes first, then the columns that can narrow it (regressors, PDL
// variables, instruments, weights), and last the lagged sample and the observation count, which
// must see the final sample.
bool EquationEngine::prepareData()
{
    if (errorPending())
        return false;
    if (!makeEstimationSample())
        return false;
    // The PDL variables join regressors_ before the instruments are built, because
    // addPdlInstruments copies them from there, and before the test for missing values, which has
    // to cover them.
    if (isList_ && !parsed_.pdlTerms.empty() && regressors_) {
        pdl_ = std::make_unique<PDL_list>(parsed_.pdlTerms);
        if (!pdl_->buildVariables(*regressors_, 0))
            return false;
    }
    if ((estimatorType_ == EstimatorKind::twoStage || estimatorType_ == EstimatorKind::gmm) &&
        !buildInstruments())
        return false;
    excludeMissingObservations();
    applyIterationOptions(equation_.options);
    if (errorPending())
        return false;
    if ((estimatorType_ == EstimatorKind::leastSquares ||
         estimatorType_ == EstimatorKind::twoStage) &&
        !parsed_.arma) {
        vstring weightText;
        // The last non-empty weight option wins. "W=POP" has five characters, so its right three,
        // "POP", become the weight text; a bare "W=" is ignored.
        for (const vstring &option : equation_.options)
            if ((option[0] == 'W' || option[0] == 'w') && option[1] == '=' && option.length() > 2)
                weightText = option.right(option.length() - 2);
        if (!weightText.isEmpty() && !setUpWeights(weightText))
            return false;
    }
    // The two longest lags are added: AR terms up to 2 and an MA term at 1 give 3.
    const int maxLag = parsed_.arma ? parsed_.arma->maxArLag() + parsed_.arma->maxMaLag() : 0;
    if (maxLag > 0) {
        // The lags are included in a copy, so sample_ keeps just the observations that enter the
        // estimation.
        laggedSample_ = std::make_unique<sample>(*sample_);
        laggedSample_->includeLags(maxLag, nullptr, 0);
    }
    // Counted here because the weights may have excluded observations after the main test for
    // missing values.
    observationCount_ = sample_->included();
    if (!prepareModel())
        return false;
    if ((regressors_ && regressors_->containsResid(true)) ||
        (instruments_ && instruments_->containsResid(true)))
        return false;
    return !errorPending();
}

// Fetched on first use and then shared by later calls, so an engine that never needs a cache does
// not ask for one.
EstimationCaches &EquationEngine::caches()
{
    if (!caches_)
        caches_ = estimationCachesFor(equation_);
    return *caches_;
}

bool EquationEngine::makeEstimationSample()
{
    const DateDisplayOptions dateOptions = dateDisplayOptions();
    const KeptEstimationSample *kept = caches().sample.get();
    // The same text is not enough: the date options must agree as well before the kept sample
    // counts as a match.
    const bool keptHolds = kept && kept->text == equation_.sampleText &&
                           sameDateOptions(kept->dateOptions, dateOptions);
    // A new sample takes the current sample's dates and the workfile's length:
    // a kept one with the same needs no new sample of its own to compare with.
    if (const sample *current = sampleContext().currentSample();
        keptHolds && current && !errorPending() && sameDateFields(*kept->parsed, *current) &&
        kept->parsed->nobs() == std::max(sampleContext().observationCount(), 0)) {
        // A copy is taken because the later exclusions change sample_, while the kept sample must
        // stay as it was parsed.
        sample_ = std::make_unique<sample>(*kept->parsed);
        if (errorPending())
            return false;
        // A copy of another length is taken to mean that its storage could not be allocated.
        if (sample_->nobs() != kept->parsed->nobs()) {
            setErrorCode(errOutOfMemory);
            return false;
        }
        return true;
    }
    sample_ = std::make_unique<sample>(-1, nullptr);
    if (errorPending())
        return false;
    // Second chance for the kept sample: the new sample now supplies the frequency, base date and
    // length to compare with.
    if (keptHolds && sameDateRecord(*kept->parsed, *sample_))
        return sample_->assign(*kept->parsed);
    // From here on the pointer kept is no longer valid. Dropping the entry also discards its
    // stored description, which belonged to the old text.
    caches().sample.reset();
    if (!sample_->parse(equation_.sampleText, 0))
        return false;
    // Other texts are parsed afresh each time, since a sample name or a condition can change its
    // meaning while the text stays the same.
    if (!isPlainDateText(equation_.sampleText))
        return true;
    auto made = std::make_unique<KeptEstimationSample>();
    made->text = equation_.sampleText;
    made->dateOptions = dateOptions;
    // Copied straight after parsing, before any exclusion for missing values, so that it suits
    // later estimations with other regressors.
    made->parsed = std::make_unique<sample>(*sample_);
    if (errorPending())
        return false;
    caches().sample = std::move(made);
    return true;
}

namespace {

// Whether two samples are in the same state for `sample::describe`: dates,
// range, counts, text and every observation's flag.
bool sameDescribedState(const sample &kept, const sample &now)
{
    if (!sameDateRecord(kept, now) || kept.first() != now.first() || kept.last() != now.last() ||
        kept.included() != now.included() || kept.excluded() != now.excluded() ||
        kept.gaps() != now.gaps() || kept.text() != now.text())
        return false;
    const std::span<const std::int16_t> a = kept.includeFlags();
    const std::span<const std::int16_t> b = now.includeFlags();
    // Both ends are passed, so flag lists of different length count as different instead of being
    // read past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

// Describing a sample also changes it, so the cache holds the state before, the state after and
// the lines. On a match the later state is assigned to sample_ and the lines are copied. The
// caller must provide room for as many lines as describedLines holds.
int EquationEngine::describeEstimationSample(vstring *lines)
{
    KeptEstimationSample *kept = caches().sample.get();
    if (kept && kept->describedFrom && sameDescribedState(*kept->describedFrom, *sample_) &&
        sample_->assign(*kept->described)) {
        std::copy(kept->describedLines.begin(), kept->describedLines.end(), lines);
        return kept->describedAdjustments;
    }
    std::unique_ptr<sample> before;
    // Taken before describe runs, because afterwards the state to compare with next time would be
    // gone. Without a kept sample there is nowhere to store it, so the copy is skipped.
    if (kept)
        before = std::make_unique<sample>(*sample_);
    const int adjustments = sample_->describe(lines);
    if (!kept || !before || errorPending())
        return adjustments;
    kept->describedFrom = std::move(before);
    kept->described = std::make_unique<sample>(*sample_);
    std::copy(lines, lines + kept->describedLines.size(), kept->describedLines.begin());
    kept->describedAdjustments = adjustments;
    return adjustments;
}

bool EquationEngine::buildInstruments()
{
    std::vector<vstring> texts;
    InstrumentPdlTerms pdlTerms;
    if (!parseInstrumentTexts(equation_.instruments.value_or(vstring()), texts, &pdlTerms))
        return false;
    instruments_ = std::make_unique<series_list>(30);
    for (const vstring &text : texts)
        if (!addMember(*instruments_, text))
            return false;
    if (!addPdlInstruments(pdlTerms))
        return false;
    if (!parsed_.arma || !regressors_)
        return true;
    // The lagged regressors that ARMA terms need as instruments.
    const ARMAstruct &arma = *parsed_.arma;
    // A lag of the constant is the constant again and would add nothing as an instrument, so it is
    // looked up here and skipped below.
    nobject *constant =
        currentWorkfile() ? currentWorkfile()->findSeries(vstring(constantSeriesName), false, false)
                          : nullptr;
    // Starts at 0, so lags of the dependent variable become instruments as well.
    for (int i = 0; i < regressors_->count(); ++i) {
        nobject *member = regressors_->getMember(i);
        if (!member || member == constant)
            continue;
        // The term's lag is taken off the member's own. A member at -1 with an AR lag of 2 joins
        // at -3; with an MA lag of 2 it joins at -3 and at -4.
        const int lag = regressors_->memberLag(i);
        for (int a = 0; a < arma.expandedArCount(); ++a)
            instruments_->insertMember(member, lag - arma.lag(a), false, -1, true);
        for (int m = 0; m < arma.expandedMaCount(); ++m) {
            const int maLag = arma.lag(arma.maStart() + m);
            instruments_->insertMember(member, lag - maLag, false, -1, true);
            instruments_->insertMember(member, lag - maLag - 1, false, -1, true);
        }
    }
    return !errorPending();
}

bool EquationEngine::addPdlInstruments(const InstrumentPdlTerms &terms)
{
    // Needs the variables that prepareData has already built into regressors_; they start one
    // position after firstIndex(). Each keeps its text from there.
    if (terms.regressorVariables && pdl_ && regressors_) {
        const int first = pdl_->firstIndex() + 1;
        for (int i = first; i < first + pdl_->variableCount(); ++i) {
            const vstring text = regressors_->getMemberText(i);
            instruments_->insertMember(regressors_->getMember(i), 0, true, -1, true, &text);
        }
    }
    if (terms.terms.empty())
        return !errorPending();
    // This list serves only to build its variables into instruments_, and unlike pdl_ it is not
    // kept.
    PDL_list own(terms.terms);
    return own.buildVariables(*instruments_, 1);
}

namespace {

// The fewest observations whose test for missing values may wait for the
// moment pass: below this the separate test costs nothing worth saving.
constexpr int deferredScanMinimum = 65536;

} // namespace

// Answers whether the regressors' test can be left to the moment pass. That holds only when the
// test could do nothing but drop NA observations, so each condition rules out a case where lags,
// other lists or weights need the final sample earlier.
bool EquationEngine::deferMissingScan() const
{
    if (!forEstimation_ || !sample_ || !regressors_ || !isList_ || parsed_.arma || pdl_ ||
        instruments_ || (compiled_ && compiled_->seriesList()) ||
        (estimatorType_ != EstimatorKind::leastSquares &&
         estimatorType_ != EstimatorKind::leastSquaresDropping))
        return false;
    // Weights are divided by their mean over the included observations, so the sample must be
    // settled before they are set up.
    for (const vstring &option : equation_.options)
        if ((option[0] == 'W' || option[0] == 'w') && option[1] == '=')
            return false;
    const int first = sample_->first();
    const int last = sample_->last();
    // The included observations must form one unbroken run. With first = 0 and last = 99999,
    // included() has to be 100000; a single gap makes the two sides differ.
    if (sample_->included() < deferredScanMinimum || first < 0 ||
        last - first + 1 != sample_->included())
        return false;
    // Plain series, each covering the sample: the test could only remove
    // observations where a value is NA.
    const SeriesColumnVector columns = columnsOf(*regressors_);
    // A value must exist at index last, so the size has to exceed it: last = 99999 needs at least
    // 100000 values. A lagged member is refused because its reads would be shifted.
    for (int i = 0; i < columns.memberCount(); ++i)
        if (columns.memberShift(i) != 0 ||
            static_cast<std::int64_t>(columns.memberValues(i).size()) <= last)
            return false;
    return true;
}

// Each test narrows the same sample further, so the result is the set of observations usable in
// all the lists.
void EquationEngine::excludeMissingObservations()
{
    if (!sample_ || errorPending())
        return;
    // While this is true, sample_ may still include observations with NA regressors, and a count
    // taken from it includes them too.
    missingScanDeferred_ = deferMissingScan();
    if (regressors_ && !missingScanDeferred_) {
        const SeriesColumnVector columns = columnsOf(*regressors_);
        sample_->excludeMissing(columns, nullptr, parsed_.arma ? parsed_.arma->maxArLag() : 0, 0,
                                9999);
    }
    if (compiled_ && compiled_->seriesList()) {
        // The bracket's AR terms read the observations before each one.
        const ARMAstruct *terms = arma();
        sample_->excludeMissing(columnsOf(*compiled_->seriesList()), nullptr,
                                terms ? terms->maxArLag() : 0, 0, 9999);
    }
    if (instruments_) {
        const SeriesColumnVector columns = columnsOf(*instruments_);
        sample_->excludeMissing(columns, nullptr, 0, 0, 9999);
    }
    if (estimatorType_ == EstimatorKind::binary && regressors_) {
        // Member 0 is the dependent variable. If it is not a series, or is empty, the test for
        // binary values is skipped.
        const auto *dependent = dynamic_cast<const series *>(regressors_->getMember(0));
        if (dependent && dependent->length() > 0)
            sample_->excludeNonBinary(
                std::span<const double>(dependent->elementAddress(0, 0), dependent->length()));
    }
    excludeMissingVarianceRegressors();
}

// Scales the weights to a mean of 1 over the included observations. Weights 1, 2 and 3 sum to 6
// with mean 2, and become 0.5, 1 and 1.5.
bool EquationEngine::setUpWeights(const vstring &text)
{
    if (!sample_ || errorPending())
        return false;
    for (const vstring &option : equation_.options)
        if (option == "N" || option == "n") {
            setErrorCode(errNeweyWestWeighting);
            return false;
        }
    series_list source(1);
    if (!addMember(source, text))
        return false;
    // Observations with a missing weight leave the sample first, so that no NA can enter the sum.
    sample_->excludeMissing(columnsOf(source), nullptr, 0, 0, 9999);
    const MemberValues weight(source, 0);
    double sum = 0.0;
    const int n = sample_->included();
    for (int t = sample_->first(); t <= sample_->last(); ++t)
        if (sample_->isIncluded(t))
            sum += weight.at(t);
    // Guards the division by the mean below. Weights of -1 and 1 are refused as well, because they
    // also sum to zero.
    if (sum == 0.0 || n == 0) {
        setErrorCode(errZeroMeanWeights);
        return false;
    }
    // A private work series: never joins the workfile, so a user's series of
    // any name is neither replaced nor in the way.
    weights_.assign(static_cast<std::size_t>(sample_->nobs()), naValue);
    const double mean = sum / n;
    for (int t = sample_->first(); t <= sample_->last(); ++t)
        if (sample_->isIncluded(t))
            weights_[static_cast<std::size_t>(t)] = weight.at(t) / mean;
    weightText_ = text;
    return true;
}

// The last S option decides: "S" gives the marker -1, "S=0.3" gives 0.3, and no option gives 1.
// The marker is not a factor, so a caller must deal with it before scaleStartingValues, which
// would multiply by it.
double EquationEngine::startingValueFraction() const
{
    double fraction = 1.0;
    for (const vstring &option : equation_.options) {
        if (option == "S" || option == "s") {
            fraction = -1.0;
            continue;
        }
        if ((option[0] != 'S' && option[0] != 's') || option[1] != '=')
            continue;
        const std::string_view value = option.view().substr(2);
        double x = 0.0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), x);
        // The whole text must be a number. "S=0.3x" stops before the end, and "S=1.5" lies outside
        // 0 to 1, so both fall back to 1.
        const bool number = ec == std::errc() && end == value.data() + value.size();
        fraction = number && x >= 0.0 && x <= 1.0 ? x : 1.0;
    }
    return fraction;
}

// Shrinks the starting values towards a model with only a constant: each is multiplied by x, and
// the constant also gains (1 - x) times the dependent mean. With x = 0.25, a constant of 8 and a
// mean of 4, it becomes 2 + 3 = 5.
void EquationEngine::scaleStartingValues(std::vector<double> &values, double x, int count) const
{
    if (x >= 1.0 || errorPending())
        return;
    // Zero means no constant, which is unambiguous because member 0 is the dependent variable. The
    // coefficient of member i sits at i - 1.
    int constant = 0;
    for (std::size_t i = 1; i < parsed_.members.size(); ++i)
        if (parsed_.members[i] == "C" || parsed_.members[i] == "c")
            constant = static_cast<int>(i);
    double mean = 0.0;
    if (constant > 0 && regressors_ && sample_) {
        const MemberValues dependent(*regressors_, 0);
        int n = 0;
        for (int t = sample_->first(); t <= sample_->last(); ++t)
            if (sample_->isIncluded(t)) {
                mean += dependent.at(t);
                ++n;
            }
        // An empty sample gives a mean of 0, so the constant is then scaled like the others
        // without a shift.
        mean = n > 0 ? mean / n : 0.0;
    }
    for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i)
        values[static_cast<std::size_t>(i)] *= x;
    if (constant > 0 && constant - 1 < static_cast<int>(values.size()))
        values[static_cast<std::size_t>(constant - 1)] += (1.0 - x) * mean;
}

bool EquationEngine::prepareResults()
{
    if (errorPending())
        return false;
    // As many observations as coefficients is still accepted: 5 and 5 pass, 4 and 5 do not.
    if (observationCount_ < coefficientCount_) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    if (coefficientCount_ == 0) {
        setErrorCode(errNoCoefficients);
        return false;
    }
    if (!robustCovarianceHasObservations(observationCount_, coefficientCount_))
        return false;
    // A list with PDL terms needs extra room for the lag coefficients worked out from the
    // estimated ones.
    const int length = coefficientCount_ + (isList_ ? parsed_.pdlLagTotal : 0);
    EqEstimates &results = beginResults(coefficientCount_, length, !weights_.empty());
    // The sample lines first, then the notes of the set-up.
    if (sample_) {
        // The description comes before the sample text is read, because it can change the sample.
        endpointAdjustments_ = describeEstimationSample(results.notes.data());
        results.sampleText = sample_->text();
    }
    if (!weights_.empty())
        addMessage("Weighting series: " + weightText_);
    clearStatusLine();
    return true;
}

// Replaces any earlier results. The reference holds only until results_ is replaced, moved out or
// reset.
EqEstimates &EquationEngine::beginResults(int k, int length, bool weighted)
{
    results_ = std::make_unique<EqEstimates>(&equation_, k, length, weighted);
    return *results_;
}

bool EquationEngine::robustCovarianceHasObservations(int n, int k) const
{
    // Only these methods are tested for the covariance choice; the others pass without a look at
    // the options.
    if (estimatorType_ != EstimatorKind::leastSquares &&
        estimatorType_ != EstimatorKind::twoStage &&
        estimatorType_ != EstimatorKind::leastSquaresDropping)
        return true;
    return hasObservationsForCovariance(covarianceOfOptions(equation_.options), n, k);
}

// Each step runs only if the one before succeeded. The results move to the caller after
// finishEstimation; on failure the outcome holds none and the partly filled results are discarded.
EstimationOutcome EquationEngine::estimate(series *target)
{
    residualTarget_ = target;
    EstimationOutcome outcome;
    if (prepareResults() && runEstimator() && finishEstimation())
        outcome.results = std::move(results_);
    results_.reset();
    return outcome;
}

bool EquationEngine::runEstimator()
{
    switch (estimatorType_) {
    case EstimatorKind::leastSquares:
    case EstimatorKind::twoStage:
        // Four routes for these methods: a list without ARMA terms is linear, a list with them
        // goes to the ARMA estimator, an explicit equation without them is estimated directly, and
        // one with them goes through the system estimator.
        if (isList_ && !parsed_.arma)
            return estimateLinear(residualTarget_);
        if (isList_)
            return estimateWithArma(residualTarget_);
        if (!isList_ && compiled_ && !compiled_->armaTerms())
            return estimateExplicit(residualTarget_);
        if (!isList_ && compiled_)
            return estimateBySystem(residualTarget_);
        setErrorWithText(errNotAvailable, vstring("This estimator"), vstring());
        return false;
    case EstimatorKind::leastSquaresDropping:
        if (isList_ && !parsed_.arma)
            return estimateDroppingCollinear(residualTarget_);
        // Dropping collinear regressors works on list members, so explicit equations and ARMA
        // terms end here with an error.
        setErrorWithText(errNotAvailable, vstring("This estimator"), vstring());
        return false;
    case EstimatorKind::binary:
        return estimateBinary(residualTarget_);
    case EstimatorKind::gmm:
        // GMM takes the system route for lists and explicit equations alike.
        return estimateBySystem(residualTarget_);
    case EstimatorKind::ordered:
        return estimateOrdered(residualTarget_);
    case EstimatorKind::count:
        return estimateCount(residualTarget_);
    case EstimatorKind::censored:
        return estimateCensored(residualTarget_);
    case EstimatorKind::arch:
        return estimateArch(residualTarget_);
    }
    // Every case above returns, so a new estimator kind needs its own case or control would arrive
    // here.
    unreachable();
}

} // namespace zolvin
