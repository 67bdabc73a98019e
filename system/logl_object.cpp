// logl_object.cpp: the likelihood object: construction, results, estimation, the estimates
// used in the workfile coefficients, copies, the output table, the views and procedures.
#include "system/logl_object.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/keyword.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "equation/estimation_options.h"
#include "equation/views/wald_view.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "output/labeled_tables.h"
#include "series/coef_list.h"
#include "system/logl_handler.h"
#include "system/logl_text.h"
#include "system/ml_estimation_dialog.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <ctime>
#include <string>

namespace zolvin {

namespace {

// Keeps a likelihood object's results and serves its views, commands and copies from them. Both
// estimation paths bring the window's text in, clear the old results, set the sample, build a
// handler that compiles and maximises, and release it again; an error pending at the end clears
// the results once more. Views and commands that need estimates test for them first and set an
// error when there are none. Code that needs the estimates in the workfile's coefficients puts
// them there with useEstimates and, for a passing use, takes them out with restoreCoefficients.
constexpr int logl_viewMenuEstimated = 78;
constexpr int logl_procMenuEstimated = 79;
constexpr int logl_viewMenuUnestimated = 80;
constexpr int logl_procMenuUnestimated = 81;

// Command and view words with their codes. Several words may share a code, and DEFAULT leads to
// the output view; the null row closes the table.
const KeywordEntry loglKeywords[] = {
    {"SPECIFICATION", loglViewSpecification},
    {"SPEC", loglViewSpecification},
    {"TEXT", loglViewSpecification},
    {"RESULTS", loglViewOutput},
    {"OUTPUT", loglViewOutput},
    {"STATS", loglViewOutput},
    {"COVARIANCE", loglViewCovariance},
    {"COV", loglViewCovariance},
    {"COEFCOV", loglViewCovariance},
    {"WALD", loglViewWald},
    {"CHECKDERIV", loglViewCheckDerivatives},
    {"CHECKDERIVS", loglViewCheckDerivatives},
    {"GRAD", loglViewGradients},
    {"GRADS", loglViewGradients},
    {"UPDATECOEF", loglViewUpdateCoefficients},
    {"UPDATECOEFS", loglViewUpdateCoefficients},
    {"EST", loglProcEstimate},
    {"ML", loglProcEstimate},
    {"APPEND", loglProcAppend},
    {"ADD", loglProcAppend},
    {"MAKEGRADS", loglProcMakeGradients},
    {"MAKEGRAD", loglProcMakeGradients},
    {"MAKEMODEL", loglProcMakeModel},
    {"DEFAULT", loglViewOutput},
    {nullptr, -1},
};

// The codes that makeView and runCommand refuse without estimates. The derivative check and the
// gradient views are not among them, so this test lets them through on a specification that has
// not been estimated.
bool loglNeedsEstimates(int code)
{
    switch (code) {
    case loglViewOutput:
    case loglViewCovariance:
    case loglViewWald:
    case loglViewMakeModel:
    case loglViewMakeGradients:
    case loglViewUpdateCoefficients:
        return true;
    default:
        return false;
    }
}

// Whether an option is the one letter (either case).
bool loglHasOptionWord(std::span<const vstring> options, char letter)
{
    // The whole trimmed option has to be the letter: " g " matches 'G' but "GRAPH" does not. The
    // option is upper-cased and the letter is not, so callers pass a capital.
    for (const vstring &option : options)
        if (option.trimmed().upperCased() == vstring(std::string(1, letter)))
            return true;
    return false;
}

void loglNotEstimated()
{
    setErrorWithCStrings(errEstimatesInvalid, "LogL", nullptr);
}

// Copies the object behind the pointer, so the two owners share nothing; a null source gives null.
template <typename Kind> std::unique_ptr<Kind> loglCopyOf(const std::unique_ptr<Kind> &source)
{
    return source ? std::make_unique<Kind>(*source) : nullptr;
}

vstring loglDisplayName(const LogL &logl)
{
    return logl.nameText().isEmpty() ? vstring("Untitled") : logl.nameText();
}

} // namespace

const KeywordEntry *loglKeywordTable()
{
    return loglKeywords;
}

LogL::LogL() : RPNModel(1)
{
    clearResults();
    sampleText = command();
}

LogL::~LogL()
{
    // The handler goes first: it holds a reference to this object, and its destructor still has
    // temporary series to delete from the workfile.
    releaseHandler();
    clearResults();
}

int LogL::typeCode() const
{
    return loglTypeCode;
}

NobAttr &LogL::getAttributes()
{
    return classAttributes(AttributeClassKind::likelihood, loglKeywords);
}

int LogL::viewMenuIndex() const
{
    return hasEstimates() ? logl_viewMenuEstimated : logl_viewMenuUnestimated;
}

int LogL::procMenuIndex() const
{
    return hasEstimates() ? logl_procMenuEstimated : logl_procMenuUnestimated;
}

int LogL::currentViewCode() const
{
    // Without estimates the remembered view is ignored and the text is shown.
    return hasEstimates() ? nobject::currentViewCode() : loglViewSpecification;
}

std::int64_t LogL::estimationTime() const
{
    // clearResults leaves estimatedAt as it was, so the old time must be hidden while there are no
    // estimates.
    return hasEstimates() ? estimatedAt : 0;
}

// Drops what an estimation produced but keeps the text, options, sample text and coefficient
// names. The cached coefficient list has to go too: ensureCoefficientList builds one only when
// there is none, and would otherwise go on using a list made from earlier names.
void LogL::clearResults()
{
    noteCount = 0;
    for (vstring &note : notes)
        note = vstring();
    coefficients.reset();
    covariance.reset();
    savedCoefficients_.reset();
    coefficientList_.reset();
    logLikelihood = naValue;
    includedObservations = 0;
    coefficientCount = 0;
    estimatesValid = 0;
}

void LogL::addNote(const vstring &line)
{
    // Notes beyond the last slot are dropped without an error, which keeps the index inside the
    // array.
    if (noteCount >= loglNoteSlots)
        return;
    notes[static_cast<std::size_t>(noteCount++)] = line;
}

// Set-up happens in the handler's constructor, which can report failure only through the pending
// error. A handler whose set-up failed stays in handler_, so callers release it whatever the
// result.
bool LogL::makeHandler()
{
    releaseHandler();
    if (errorPending())
        return false;
    handler_ = std::make_unique<LogLHandler>(*this);
    return !errorPending();
}

void LogL::releaseHandler()
{
    // The compiled equations go before the handler, whose destructor deletes the @TEMP series that
    // those equations may use.
    equations().clear();
    handler_.reset();
}

bool LogL::estimate(std::span<const vstring> given)
{
    if (errorPending())
        return false;
    // An empty list keeps the options of the last run. A list with entries replaces them all:
    // three given options fill slots 0 to 2 and blank the rest, and entries beyond the last slot
    // are ignored.
    if (!given.empty())
        for (std::size_t i = 0; i < options.size(); ++i)
            options[i] = i < given.size() ? given[i] : vstring();
    // Comes before clearResults, so a user who declines to save the edited text keeps the old
    // estimates. The false result may then come without a pending error.
    if (!syncFromWindow())
        return false;
    clearResults();
    const workfile *wf = currentWorkfile();
    // The sample is fixed here as text, before the handler is built, because its constructor sets
    // the sample up from this member. Without a workfile or a current sample the text is empty.
    sampleText = wf && wf->currentSample() ? command(wf->currentSample()->text()) : command();
    // The result of the run is not needed: success is judged below by the pending error and by
    // whether estimates were stored, which also happens for a run that did not converge.
    if (makeHandler())
        (void)handler_->estimate();
    releaseHandler();
    // An error may come after some results were written, so they are all cleared rather than left
    // half filled.
    if (errorPending())
        clearResults();
    return !errorPending() && hasEstimates();
}

// Derives the flags from the option words; estimateFromDialog calls it so that the dialog opens
// with the settings of the last run.
void LogL::applyOptions()
{
    bhhh = usesBhhh() ? 1 : 0;
    EqOpTransfer parsed;
    parsed.parseCommonOptions(options.data());
    fastDerivatives = parsed.fastDerivatives;
    showOptions = parsed.showOptions;
}

bool LogL::estimateFromDialog()
{
    if (errorPending())
        return false;
    applyOptions();
    MLDialogSettings settings;
    settings.bhhh = bhhh != 0;
    settings.showOptions = showOptions != 0;
    settings.fastDerivatives = fastDerivatives != 0;
    settings.sampleText = vstring(sampleText);
    // Any answer but 1 ends here, with the text, sample, options and earlier results as they were.
    if (runMLEstimationDialog(settings) != 1)
        return false;
    const MLAdvEstTransfer &record = mlAdvEstTransfer();
    // The pane's text as it stands: the dialog's OK is the answer to any question.
    if (!TextObject::syncFromWindow())
        return false;
    clearResults();
    // The sample comes from the dialog, not from the workfile's current sample as in estimate.
    sampleText = command(vstring(record.sample));
    const std::array<vstring, 20> answer = mlEstimationOptions(record);
    // The dialog's answers replace every option slot; slots beyond the 20 answers are blanked so
    // that no earlier option survives.
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i] = i < answer.size() ? answer[i] : vstring();
    (void)hasParamStatement(*this);
    if (makeHandler())
        (void)handler_->estimate();
    releaseHandler();
    if (errorPending())
        clearResults();
    return !errorPending() && hasEstimates();
}

bool LogL::syncFromWindow()
{
    TextPaneLink *pane = shownPane();
    // The question is put only when there is something to lose: unsaved edits in a shown pane and
    // estimates that saving would invalidate. While a program runs it is not asked, and the text
    // is brought in directly.
    if (pane && pane->hasEdits() && hasEstimates() && !programState().programRunning) {
        const int answer = showQuestionDialog(
            "YNCQuestion", vstring("Changes have been made to the LogL object. Saving changes "
                                   "will invalidate estimates.\n\nSave changes?"));
        // No throws the edits away and still returns false, so the operation that asked for the
        // text stops as well.
        if (answer == answerNo) {
            pane->discardEdits();
            return false;
        }
        // Any other answer keeps the edits in the pane and stops the operation. No error is set
        // here; callers that need one, such as copy, set errSilent themselves.
        if (answer != answerYes)
            return false;
        // The estimates belong to the old text and go before the new text is taken over.
        clearResults();
    }
    return TextObject::syncFromWindow();
}

// The list is built from coefficientNames on first use and kept until clearResults. With fresh
// set, a new vector with one place per coefficient is made to take the values about to be
// replaced.
bool LogL::ensureCoefficientList(bool fresh)
{
    if (!coefficientList_) {
        coefficientList_ = std::make_unique<coef_list>(vstring(coefficientNames));
        if (errorPending()) {
            // A list that failed to build is dropped, so the next call tries again instead of
            // using it.
            coefficientList_.reset();
            return false;
        }
    }
    if (fresh)
        savedCoefficients_ = std::make_unique<Vector>(coefficientList_->count());
    return true;
}

// Writes the estimates into the workfile's coefficients. A temporary use saves the values it
// replaces for restoreCoefficients; a lasting one saves nothing. Under a pending error or without
// estimates it does nothing and sets no error, so callers test for estimates themselves.
void LogL::useEstimates(bool temporary)
{
    if (errorPending() || !hasEstimates() || !coefficients)
        return;
    if (!ensureCoefficientList(temporary))
        return;
    if (temporary) {
        coefficientList_->setRow(*coefficients, false, savedCoefficients_.get());
        return;
    }
    coefficientList_->setRow(*coefficients, true, nullptr);
}

void LogL::restoreCoefficients()
{
    // Does nothing while an error is pending, so a caller that must restore after a failure has to
    // set the error aside first, as waldTest does.
    if (errorPending() || !hasEstimates() || !coefficientList_ || !savedCoefficients_)
        return;
    coefficientList_->setRow(*savedCoefficients_, false, nullptr);
}

double LogL::akaike() const
{
    const double n = includedObservations;
    // Per observation: a log likelihood of -100 with 3 coefficients and 50 observations gives (200
    // + 6) / 50 = 4.12. Without observations the result is NA.
    return n > 0 && coefficientCount >= 0 ? (-2.0 * logLikelihood + 2.0 * coefficientCount) / n
                                          : naValue;
}

double LogL::schwarz() const
{
    const double n = includedObservations;
    // The penalty is log(n) per coefficient instead of 2: with -100, 3 and 50 it is 3 * 3.912, and
    // the criterion is about 4.235.
    return n > 0 && coefficientCount >= 0
               ? (coefficientCount * std::log(n) - 2.0 * logLikelihood) / n
               : naValue;
}

double LogL::hannanQuinn() const
{
    const double n = includedObservations;
    // Needs n above 1, because at n = 1 log(n) is 0 and its logarithm is minus infinity. With
    // -100, 3 and 50 the result is about 4.164.
    return n > 1 && coefficientCount >= 0
               ? (2.0 * coefficientCount * std::log(std::log(n)) - 2.0 * logLikelihood) / n
               : naValue;
}

std::unique_ptr<DenseTable> LogL::outputTable()
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates() || !coefficients || !covariance) {
        loglNotEstimated();
        return nullptr;
    }
    const int k = coefficients->length();
    // An upper estimate, since the table's size is set before it is filled: the fixed lines take
    // fewer than 20 rows, and the unused rows are hidden at the end. Each note counts one row per
    // 50 characters begun, so 120 characters make (120 + 49) / 50 = 3 rows.
    int rows = 20 + k;
    for (int i = 0; i < noteCount; ++i)
        rows += (notes[static_cast<std::size_t>(i)].length() + 49) / 50;
    auto table = std::make_unique<DenseTable>(5, rows, 110, false);
    table->setColumnWidth(0, 180);
    table->setColumnWidth(4, 90);
    int row = 0;
    const vstring name = nameText().isEmpty() ? vstring("Untitled") : nameText().upperCased();
    (void)table->setTextWithFlags(0, row++, "LogL: " + name, 0);
    (void)table->setTextWithFlags(0, row++,
                                  vstring(usesBhhh() ? "Method: Maximum Likelihood (BHHH)"
                                                     : "Method: Maximum Likelihood (Marquardt)"),
                                  0);
    const auto when = static_cast<std::time_t>(estimatedAt);
    (void)table->setTextWithFlags(
        0, row++, "Date: " + formatDate(when) + "   Time: " + formatTimeOfDay(when), 0);
    for (int i = 0; i < noteCount; ++i) {
        const vstring &note = notes[static_cast<std::size_t>(i)];
        if (note.isEmpty())
            continue;
        table->writeWrappedText(row, note);
        ++row;
    }
    table->addDoubleRule(row++);
    (void)table->setCStringWithFlags(1, row, "Coefficient", cellRightJustified);
    (void)table->setCStringWithFlags(2, row, "Std. Error", cellRightJustified);
    (void)table->setCStringWithFlags(3, row, "z-Statistic", cellRightJustified);
    (void)table->setCStringWithFlags(4, row, "Prob.  ", cellRightJustified);
    ++row;
    table->addDoubleRule(row++);
    // Row labels are matched to the coefficients by position; a coefficient without a name gets a
    // blank label.
    const std::vector<vstring> names = splitLoglWords(vstring(coefficientNames));
    for (int i = 0; i < k; ++i, ++row) {
        const double b = coefficients->storage()[i];
        const double variance = *covariance->elementAddress(i, i);
        const double se = variance >= 0.0 ? std::sqrt(variance) : naValue;
        double z = naValue;
        // Returns the probability and fills z through the pointer. A recoverable error from it is
        // dropped right after, so one coefficient without a usable standard error does not stop
        // the table.
        const double p = normalTestProbability(b, se, &z, 0);
        (void)dropRecoverableError();
        (void)table->setTextWithFlags(
            0, row,
            i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : vstring(), 0);
        table->setNumberWithFlags(1, row, b, -9.0, cellRightJustified);
        table->setNumberWithFlags(2, row, se, -9.0, cellRightJustified);
        table->setNumberWithFlags(3, row, z, -9.0, cellRightJustified);
        table->setNumberWithFlags(4, row, p, 6.4, cellRightJustified);
    }
    table->addDoubleRule(row++);
    const double n = includedObservations;
    // Each entry is one printed row: a statistic in columns 0 and 1, and an information criterion
    // labelled in column 2 with its value in column 4.
    const struct {
        const char *left;
        double value;
        double spec;
        const char *right;
        double criterion;
    } lines[] = {
        {"Log likelihood", logLikelihood, -9.0, "    Akaike info criterion", akaike()},
        {"Avg. log likelihood", n > 0 ? logLikelihood / n : naValue, -9.0, "    Schwarz criterion",
         schwarz()},
        {"Number of Coefs.", coefficientCount < 0 ? naValue : double(coefficientCount), 7.0,
         "    Hannan-Quinn criter.", hannanQuinn()},
    };
    for (const auto &line : lines) {
        (void)table->setCStringWithFlags(0, row, line.left, 0);
        table->setNumberWithFlags(1, row, line.value, line.spec, cellRightJustified);
        (void)table->setCStringWithFlags(2, row, line.right, 0);
        table->setNumberWithFlags(4, row, line.criterion, -9.0, cellRightJustified);
        ++row;
    }
    table->addDoubleRule(row++);
    // row is now the first unused row, so the surplus from the estimate above disappears from
    // view.
    table->hideRowsFrom(row);
    return table;
}

std::unique_ptr<DenseTable> LogL::waldTest(const vstring &restrictions)
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates() || !covariance) {
        loglNotEstimated();
        return nullptr;
    }
    // The restrictions are tested with the estimates standing in the workfile's coefficients, so
    // these are swapped in for the length of the test.
    useEstimates(true);
    std::unique_ptr<DenseTable> table;
    if (!errorPending())
        table = computeWaldTest(restrictions, *covariance, vstring(coefficientNames), 0,
                                "LogL: " + loglDisplayName(*this));
    // Sets aside an error from the test: restoreCoefficients returns at once under a pending
    // error, and the user's coefficients would keep the estimates.
    GlobalErrorHolder held;
    restoreCoefficients();
    return table;
}

nobject *LogL::copy(const vstring &newName)
{
    // A declined save cancels the copy. It may have set no error, so errSilent is set to make the
    // null result count as a failure.
    if (!syncFromWindow()) {
        if (!errorPending())
            setErrorCode(errSilent);
        return nullptr;
    }
    auto *made = new LogL();
    if (errorPending())
        return finishCopy(*this, made, newName);
    // Text, settings and results are carried over. The handler, the coefficient list and the saved
    // coefficients are not: they serve a running operation or can be rebuilt from the names when
    // the copy needs them.
    made->appendText(this);
    made->sampleText = sampleText;
    made->options = options;
    made->notes = notes;
    made->noteCount = noteCount;
    made->estimatesValid = estimatesValid;
    made->estimatedAt = estimatedAt;
    made->loglSeriesName = loglSeriesName;
    made->coefficientNames = coefficientNames;
    made->logLikelihood = logLikelihood;
    made->includedObservations = includedObservations;
    made->coefficientCount = coefficientCount;
    made->bhhh = bhhh;
    made->showOptions = showOptions;
    made->coefficients = loglCopyOf(coefficients);
    made->covariance = loglCopyOf(covariance);
    made->viewFlagWord = viewFlagWord;
    // A copy with estimates opens on its output.
    if (hasEstimates())
        made->setCurrentView(loglViewOutput);
    return finishCopy(*this, made, newName);
}

viewObject *LogL::makeView(int viewCode, int flag)
{
    const bool report = flag != 0;
    // A negative code asks for the current view, which is the text when there are no estimates.
    int code = viewCode < 0 ? currentViewCode() : viewCode;
    // Without estimates such a view is replaced by the text, and an error explains why. An error
    // already pending is kept rather than overwritten.
    if (loglNeedsEstimates(code) && !hasEstimates()) {
        if (!errorPending())
            loglNotEstimated();
        code = loglViewSpecification;
    }
    switch (code) {
    case loglViewSpecification:
        if (errorPending()) {
            // The text stands in for a view that needs estimates, the error kept for the
            // command: `attachView` would destroy a view made under an error, here the object.
            setPaneCode(code);
            setButtonBar(getAttributes().buttonBar.get());
            return this;
        }
        return attachView(code, this, nullptr, report);
    case loglViewOutput:
        return attachView(code, outputTable().release(), nullptr, report);
    case loglViewCovariance: {
        const vstring labels(coefficientNames);
        const vstring title("Coefficient Covariance Matrix");
        auto *view = new LabeledMatrixTable(new TriangularMatrix(*covariance), currentWorkfile(),
                                            &labels, &labels, &title, true);
        return attachView(code, view, nullptr, report);
    }
    // The Wald table is attached under the output view's code, not under one of its own.
    case loglViewWald:
        return attachView(loglViewOutput, waldTest(vstring()).release(), nullptr, report);
    // An action rather than a view: the estimates are written for good and no view object is
    // attached.
    case loglViewUpdateCoefficients:
        useEstimates(false);
        if (!errorPending())
            showStatusText("Coefficient vector has been updated from LogL.");
        return attachView(code, nullptr, nullptr, report);
    case loglViewLabel:
        return attachView(code, nullptr, nullptr, report);
    case loglViewCheckDerivatives:
        return attachView(code, checkDerivativesView().release(), nullptr, report);
    case loglViewGradientSummary:
        return attachView(code, gradientSummaryView().release(), nullptr, report);
    case loglViewGradients:
    case loglViewGradientGraph:
        return attachView(code, gradientView(code == loglViewGradients), nullptr, report);
    // Makes the gradient series as a side effect; what is then shown is the output table.
    case loglViewMakeGradients:
        makeGradientGroup(vstring(), {});
        return attachView(loglViewOutput, outputTable().release(), nullptr, report);
    default:
        if (!errorPending())
            setErrorWithText(errNotAvailable, vstring("This view of likelihood objects"),
                             vstring());
        // An unknown code still leaves a view code in place: output with estimates, the text
        // without.
        return attachView(hasEstimates() ? loglViewOutput : loglViewSpecification, nullptr, nullptr,
                          report);
    }
}

// code works both ways: it comes in as the command and is changed to the view that goes with the
// result. The returned object is a view to show, or null when the command only acts or has failed.
viewObject *LogL::runCommand(int &code, std::span<const vstring> given, const vstring &arguments)
{
    if (errorPending())
        return nullptr;
    switch (code) {
    case loglViewWald: {
        std::unique_ptr<DenseTable> table = waldTest(arguments);
        // Set after the test has run, so the Wald result is filed under the output view.
        code = hasEstimates() ? loglViewOutput : loglViewSpecification;
        return table.release();
    }
    case loglViewUpdateCoefficients:
        if (!hasEstimates()) {
            loglNotEstimated();
            return nullptr;
        }
        useEstimates(false);
        if (!errorPending())
            showStatusText("Coefficient vector has been updated from LogL.");
        return nullptr;
    case loglViewCheckDerivatives:
    case loglViewGradients: {
        // GRADS: G the graph (winning over T), T the sheet, else the summary.
        viewObject *view = nullptr;
        if (code == loglViewCheckDerivatives)
            view = checkDerivativesView().release();
        else if (loglHasOptionWord(given, 'G'))
            view = gradientView(false);
        else if (loglHasOptionWord(given, 'T'))
            view = gradientView(true);
        else
            view = gradientSummaryView().release();
        code = hasEstimates() ? loglViewOutput : loglViewSpecification;
        return view;
    }
    case loglProcMakeGradients:
        makeGradientGroup(arguments, given);
        return nullptr;
    case loglProcEstimate:
        // The code changes only on success; after a failed run it remains the estimation command.
        if (estimate(given))
            code = loglViewOutput;
        return nullptr;
    case loglProcAppend:
        appendLineShown(arguments);
        if (errorPending())
            return nullptr;
        // The appended line reaches the object's text only through this call, so a refusal has to
        // fail the command; errSilent is set when no error is pending.
        if (!syncFromWindow()) {
            if (!errorPending())
                setErrorCode(errSilent);
            return nullptr;
        }
        // The text has changed, so any estimates left no longer describe it.
        clearResults();
        code = loglViewSpecification;
        return nullptr;
    case loglProcMakeModel:
        if (!hasEstimates()) {
            loglNotEstimated();
            return nullptr;
        }
        setErrorWithText(errNotAvailable, vstring("Models of likelihood objects"), vstring());
        return nullptr;
    default:
        // Only codes below 100 are tested for estimates here; the rest go straight to the common
        // procedures.
        if (code < 100 && loglNeedsEstimates(code) && !hasEstimates()) {
            loglNotEstimated();
            return nullptr;
        }
        return runCommonProcedure(code, given, arguments);
    }
}

bool LogL::usesBhhh() const
{
    // The first letter of any option decides, in either case: "B" and "bhhh" both choose BHHH. The
    // text is not trimmed, so a leading blank prevents the match. Without such an option the
    // output table names the method Marquardt.
    for (const vstring &option : options)
        if (!option.isEmpty() && (option.view().front() == 'B' || option.view().front() == 'b'))
            return true;
    return false;
}

LogL *asLogL(object *obj)
{
    // Gives null for an object of another type and for a null pointer, so the result must be
    // tested before use.
    return dynamic_cast<LogL *>(obj);
}

} // namespace zolvin
