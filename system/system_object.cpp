// system_object.cpp: the system object: construction, results, copies, the estimates pushed into
// the workfile coefficients, the keyword table and the views and procedures of this version.
#include "system/system_object.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "output/table.h"
#include "output/text_object.h"
#include "series/coef_list.h"
#include "series/series_list.h"
#include "system/sys_handler.h"
#include "system/system_codes.h"
#include "system/system_records.h"
#include "system/system_views.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <utility>

namespace zolvin {

namespace {

// View menus with and without estimates; Procs menus likewise.
constexpr int viewMenuEstimated = 10;
constexpr int viewMenuUnestimated = 32;
constexpr int procMenuEstimated = 11;
constexpr int procMenuUnestimated = 33;

// The system's views and procedures by name, first match wins.
const KeywordEntry keywordTable[] = {
    {"SPEC", systemViewSpecification},
    {"TEXT", systemViewSpecification},
    {"STATS", systemViewOutput},
    {"RESULTS", systemViewOutput},
    {"OUTPUT", systemViewOutput},
    {"RESIDCOV", systemViewResidualCovariance},
    {"RESIDCOVARIANCE", systemViewResidualCovariance},
    {"RESIDGRAPH", systemViewResidualGraphs},
    {"RESIDS", systemViewResidualGraphs},
    {"COEFCOV", systemViewCoefficientCovariance},
    {"COEFCOVARIANCE", systemViewCoefficientCovariance},
    {"COV", systemViewCoefficientCovariance},
    {"ENDOG", systemViewEndogenous},
    {"WALD", systemViewWald},
    {"RESIDCOR", systemViewResidualCorrelation},
    {"GRAD", systemViewGradients},
    {"GRADS", systemViewGradients},
    {"DERIV", systemViewDerivatives},
    {"DERIVS", systemViewDerivatives},
    {"JACOBIAN", systemViewJacobian},
    {"UPDATECOEF", systemViewUpdateCoefficients},
    {"UPDATECOEFS", systemViewUpdateCoefficients},
    {"LS", systemProcLeastSquares},
    {"TSLS", systemProcTwoStage},
    {"WLS", systemProcWeightedLeastSquares},
    {"WTSLS", systemProcWeightedTwoStage},
    {"SUR", systemProcSur},
    {"3SLS", systemProcThreeStage},
    {"FIML", systemProcFiml},
    {"GMM", systemProcGmm},
    {"MAKERESIDS", systemProcMakeResiduals},
    {"MAKERESID", systemProcMakeResiduals},
    {"MODEL", systemProcMakeModel},
    {"MAKEMODEL", systemProcMakeModel},
    {"APPEND", systemProcAppend},
    {"ADD", systemProcAppend},
    {"MAKEENDOG", systemProcMakeEndogenous},
    {"DEFAULT", systemViewOutput},
    {nullptr, -1},
};

// The class's registered record (its window's bar, untitled window and close
// settings); before registration the extension is set here.
NobAttr &systemAttributes()
{
    NobAttr &attributes = classAttributes(AttributeClassKind::system, keywordTable);
    // Only an empty extension is filled in, so one set by registration stays. The pointer is
    // dereferenced here and must not be null.
    if (*attributes.defaultExtension == '\0')
        attributes.defaultExtension = ".dbs";
    return attributes;
}

// Indexed directly by the method code, which runCommand derives as code minus systemProcEstimate,
// so the order here must follow the method constants. A bound larger than the list would leave
// null names at the end.
const char *const methodNames[systemMethodCount] = {
    "Least Squares",
    "Weighted Least Squares",
    "Seemingly Unrelated Regression",
    "Two-Stage Least Squares",
    "Weighted Two-Stage Least Squares",
    "Three-Stage Least Squares",
    "Generalized Method of Moments",
    "Full Information Maximum Likelihood",
};

// Deep copy through the copy constructor of Kind; a missing result object stays missing in the
// copy.
template <typename Kind> std::unique_ptr<Kind> copyOf(const std::unique_ptr<Kind> &source)
{
    return source ? std::make_unique<Kind>(*source) : nullptr;
}

// Returns a reference to the pointer itself, so installing and looking up share one slot. As a
// function-local static it is ready on first use, whatever the order of static initialization.
SystemEstimatorHook *&installedEstimator()
{
    static SystemEstimatorHook *hook = nullptr;
    return hook;
}

// Whether a view can be made before an estimation.
bool isViewWithoutEstimates(int code)
{
    // A code not listed here counts as needing estimates: makeView then shows the specification
    // instead, and runCommand refuses it with an error. A new view that works on bare text has to
    // be added to the list.
    switch (code) {
    case systemViewSpecification:
    case systemViewEndogenous:
    case systemViewEndogenousGraph:
    case systemViewMakeEndogenous:
    case systemViewGradients:
    case systemViewDerivatives:
    case systemViewJacobian:
    case systemViewLabel:
        return true;
    default:
        return false;
    }
}

} // namespace

// These members are defined here, where the matrix and vector headers are included, because
// destroying or move-assigning a unique_ptr needs its complete type.
SystemEstimates::SystemEstimates() = default;
SystemEstimates::~SystemEstimates() = default;
SystemEstimates::SystemEstimates(SystemEstimates &&) noexcept = default;
SystemEstimates &SystemEstimates::operator=(SystemEstimates &&) noexcept = default;

bool SystemEstimatorHook::estimate(System &system, SysHandler &, std::span<const vstring>,
                                   SystemEstimates &)
{
    // The results record is left untouched; the pending error is what System::estimate reports to
    // its caller.
    setErrorWithText(errNotAvailable, "System estimation by " + system.methodName(), vstring());
    return false;
}

SystemEstimatorHook &systemEstimatorHook()
{
    static SystemEstimatorHook defaultHook;
    // The slot is read on each call, so a hook installed or removed between two estimations takes
    // effect at the next one.
    SystemEstimatorHook *hook = installedEstimator();
    return hook ? *hook : defaultHook;
}

void installSystemEstimatorHook(SystemEstimatorHook *hook)
{
    installedEstimator() = hook;
}

System::System(int initialTextSize, Equation *ownerEquation)
    : RPNModel(initialTextSize), ownerEquation_(ownerEquation)
{
    // Gives a new system the same state as one whose results were dropped, with the J statistic
    // and log likelihood at NA rather than zero.
    clearResults();
}

System::~System()
{
    // The handler was built over this system, so it goes first, while the members it may refer to
    // still exist.
    releaseHandler();
    clearResults();
}

int System::typeCode() const
{
    return typeSystem;
}

NobAttr &System::getAttributes()
{
    return systemAttributes();
}

int System::viewMenuIndex() const
{
    return hasEstimates != 0 ? viewMenuEstimated : viewMenuUnestimated;
}

int System::procMenuIndex() const
{
    return hasEstimates != 0 ? procMenuEstimated : procMenuUnestimated;
}

int System::currentViewCode() const
{
    return hasEstimates != 0 ? nobject::currentViewCode() : systemViewSpecification;
}

std::int64_t System::estimationTime() const
{
    // The qualified name is needed because this method hides the data member of the same name in
    // the SystemEstimates part.
    return hasEstimates != 0 ? SystemEstimates::estimationTime : 0;
}

const KeywordEntry *systemKeywordTable()
{
    return keywordTable;
}

void System::clearResults()
{
    coefficientValues.reset();
    coefficientCovariance.reset();
    residualCovariance.reset();
    equationStatistics.reset();
    // Once the kept values are gone, restoreCoefficients does nothing, so a temporary push must be
    // undone before the results are cleared.
    savedCoefficientValues_.reset();
    // The list was built from coefficientNames, which is emptied next. A list that survived would
    // make a later push write into the coefficients of the earlier specification.
    coefficientObjects_.reset();
    coefficientNames = command();
    hasEstimates = 0;
    messageCount = 0;
    for (vstring &line : messages)
        line = vstring();
    jStatistic = naValue;
    logLikelihood = naValue;
}

bool System::acceptEstimation(std::unique_ptr<SystemEstimates> results)
{
    if (!results || errorPending())
        return false;
    // Needed although the assignment below replaces the result objects: the coefficient list and
    // the kept values belong to System, not to SystemEstimates, and would otherwise outlive the
    // results they were made for.
    clearResults();
    // The cast limits the assignment to the estimates part, so text, settings and handler stay as
    // they are.
    static_cast<SystemEstimates &>(*this) = std::move(*results);
    // Set after the move, which overwrites the flag with whatever the incoming record holds.
    hasEstimates = 1;
    return true;
}

bool System::estimate(std::span<const vstring> given)
{
    // Returns before anything is cleared, so an error that was already pending does not cost the
    // system its earlier results.
    if (errorPending())
        return false;
    // Each stored option is overwritten, so none lingers from an earlier run: with two strings
    // given, slots 0 and 1 take them and the rest become empty. Strings beyond the stored size are
    // dropped.
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i] = i < given.size() ? given[i] : vstring();
    // A failed estimation leaves the system without estimates (the
    // coefficients where its last step left them).
    clearResults();
    if (!makeHandler())
        return false;
    // The estimator fills the handler's record, which set-up began and the
    // handler's note lines go to.
    const bool estimated =
        systemEstimatorHook().estimate(*this, *handler_, options, handler_->results);
    // The results live inside the handler, so they are moved out before releaseHandler destroys
    // it.
    auto results = std::make_unique<SystemEstimates>(std::move(handler_->results));
    releaseHandler();
    // A pending error discards the results even when the estimator answered true.
    if (!estimated || errorPending())
        return false;
    return acceptEstimation(std::move(results));
}

const char *System::methodName(int method)
{
    // A code outside the table gives an empty string, so callers can build messages from it
    // without checking the range.
    return method >= 0 && method < systemMethodCount ? methodNames[method] : "";
}

vstring System::methodName() const
{
    return vstring(methodName(method));
}

bool System::makeHandler()
{
    // Any earlier handler goes before the new one is built, so two never exist for one system at
    // the same time.
    releaseHandler();
    if (errorPending())
        return false;
    handler_ = std::make_unique<SysHandler>(*this);
    // Set-up reports failure through the error state, not a return value, so it is checked after
    // construction and a handler whose set-up failed is not kept.
    if (!errorPending())
        return true;
    releaseHandler();
    return false;
}

void System::releaseHandler()
{
    handler_.reset();
}

void System::pushEstimates(bool save)
{
    if (hasEstimates == 0 || !coefficientValues)
        return;
    // The list is made once and reused by later pushes until clearResults drops it.
    if (!coefficientObjects_) {
        coefficientObjects_ = std::make_unique<coef_list>(vstring(coefficientNames));
        if (errorPending()) {
            // A list made with an error is dropped, so the next push builds it again instead of
            // writing through an incomplete one.
            coefficientObjects_.reset();
            return;
        }
    }
    if (save) {
        // Pair each saving push with a restore. If a coefficient is 0.5 and its estimate 2, the
        // first push keeps 0.5 and writes 2; a second push before the restore would keep 2, and
        // the 0.5 would be lost.
        savedCoefficientValues_ = std::make_unique<Vector>(coefficientObjects_->count());
        coefficientObjects_->setRow(*coefficientValues, false, savedCoefficientValues_.get());
        return;
    }
    coefficientObjects_->setRow(*coefficientValues, true, nullptr);
}

void System::restoreCoefficients()
{
    if (hasEstimates == 0 || !coefficientObjects_ || !savedCoefficientValues_)
        return;
    // The kept values are not dropped here, so a second restore writes them again, over anything
    // assigned in between.
    coefficientObjects_->setRow(*savedCoefficientValues_, false, nullptr);
}

const TextObject *System::estimatedText() const
{
    // The recorded specification wins over the text read from a file. Either pointer stays owned
    // by the system, so callers must not delete it.
    if (const RPNModel *recorded = estimatedSpecification())
        return recorded;
    return storedEstimatedText.get();
}

double System::regressionStandardError(int equation) const
{
    // The statistics hold one column per equation and one row per statistic, hence the column
    // check and the column-first element addresses below.
    if (hasEstimates == 0 || !equationStatistics || equation < 0 ||
        equation >= equationStatistics->columnCount())
        return naValue;
    const double se = *equationStatistics->elementAddress(equation, systemRowStandardError);
    if (std::isfinite(se))
        return se;
    const double ssr = *equationStatistics->elementAddress(equation, systemRowSsr);
    const double obs = *equationStatistics->elementAddress(equation, systemRowObservations);
    // The fallback divides by the observations without a degrees-of-freedom correction: an SSR of
    // 50 over 2 observations gives 5.
    return std::sqrt(ssr / obs);
}

nobject *System::copy(const vstring &newName)
{
    auto *made = new System(1, nullptr);
    if (errorPending())
        return finishCopy(*this, made, newName);
    (void)syncFromWindow();
    // The window is synchronized before this because taking over its edits can clear the results;
    // the fields below must be copied from the state after that. A refused synchronization does
    // not stop the copy, which then uses the stored text.
    made->appendText(this);
    static_cast<SystemSettings &>(*made) = static_cast<const SystemSettings &>(*this);
    // The estimates part holds unique pointers and cannot be copy-assigned like the settings
    // above, so its fields are copied one by one. A field added to SystemEstimates needs a line
    // here too.
    made->hasEstimates = hasEstimates;
    made->instrumentTotal = instrumentTotal;
    made->bandwidth = bandwidth;
    made->SystemEstimates::estimationTime = SystemEstimates::estimationTime;
    made->coefficientCount = coefficientCount;
    made->equationCount = equationCount;
    made->totalObservations = totalObservations;
    made->coefficientNames = coefficientNames;
    made->equationNames = equationNames;
    made->jStatistic = jStatistic;
    made->logLikelihood = logLikelihood;
    made->sampleObservations = sampleObservations;
    made->balanced = balanced;
    made->messageCount = messageCount;
    made->messages = messages;
    made->coefficientValues = copyOf(coefficientValues);
    made->coefficientCovariance = copyOf(coefficientCovariance);
    made->residualCovariance = copyOf(residualCovariance);
    made->equationStatistics = copyOf(equationStatistics);
    made->viewFlagWord = viewFlagWord;
    // Without estimates the copy keeps its initial view, since the output view would have nothing
    // to show.
    if (hasEstimates != 0)
        made->setCurrentView(systemViewOutput);
    return finishCopy(*this, made, newName);
}

viewObject *System::makeView(int viewCode, int flag)
{
    const bool report = flag != 0;
    // A negative code asks for the view the object currently shows, which is the specification
    // when there are no estimates.
    int code = viewCode < 0 ? currentViewCode() : viewCode;
    // Without estimates the object shows its specification (a view asked
    // for by its word is refused first, by `runCommand`).
    if (hasEstimates == 0 && !isViewWithoutEstimates(code))
        code = systemViewSpecification;
    if (code == systemViewSpecification)
        return attachView(code, this, nullptr, report);
    // The release calls in this method hand the new view to attachView as a raw pointer; the local
    // owner no longer deletes it.
    if (code == systemViewGradients || code == systemViewDerivatives)
        return attachView(code,
                          makeSystemDerivativeView(*this, code == systemViewGradients).release(),
                          nullptr, report);
    switch (code) {
    case systemViewOutput: {
        std::unique_ptr<Table> table = makeSystemOutputTable(*this);
        return attachView(code, table.release(), nullptr, report);
    }
    case systemViewResidualCovariance:
    case systemViewCoefficientCovariance:
    case systemViewResidualCorrelation:
        return attachView(code, makeSystemMatrixView(*this, code), nullptr, report);
    case systemViewUpdateCoefficients:
        pushEstimates(false);
        if (!errorPending())
            showStatusText("Coefficient vector has been updated from System.");
        return attachView(code, nullptr, nullptr, report);
    case systemViewWald:
        // Attached under the output code, so the Wald table does not become a view code of its
        // own.
        return attachView(systemViewOutput, waldTest(vstring()).release(), nullptr, report);
    case systemViewMakeResiduals:
        // This case and the two other making cases are actions: they produce their own objects and
        // return null instead of attaching a view.
        makeResiduals(vstring(), {});
        return nullptr;
    case systemViewResidualGraphs:
        return attachView(code, makeResidualGraphs(), nullptr, report);
    case systemViewMakeModel:
        (void)makeSystemModel({}, vstring());
        return nullptr;
    case systemViewMakeEndogenous:
        makeEndogenousGroup(vstring());
        return nullptr;
    case systemViewEndogenous:
    case systemViewEndogenousGraph: {
        std::unique_ptr<series_list> group = endogenousGroup();
        // The spreadsheet view takes the group over. The graph view gets a plain pointer, and the
        // group is deleted at the end of this block.
        viewObject *view = code == systemViewEndogenous ? makeSpreadsheetView(std::move(group))
                                                        : makeGraphView(group.get());
        return attachView(code, view, nullptr, report);
    }
    case systemViewJacobian:
    case systemViewJacobianValues:
        return attachView(code, makeJacobianView(code == systemViewJacobian, vstring()).release(),
                          nullptr, report);
    default:
        break;
    }
    // The label code has no case above and is attached with a null view and no error. For other
    // unknown codes an error already pending is kept rather than replaced.
    if (code != systemViewLabel && !errorPending())
        setErrorWithText(errNotAvailable, vstring("This view of systems"), vstring());
    return attachView(code, nullptr, nullptr, report);
}

viewObject *System::runCommand(int &code, std::span<const vstring> given, const vstring &arguments)
{
    if (errorPending())
        return nullptr;
    // Estimator codes are a base of 100 plus the method, so code 102 selects method 2, Seemingly
    // Unrelated Regression.
    if (code >= systemProcEstimate && code < systemProcEstimate + systemMethodCount) {
        method = code - systemProcEstimate;
        const workfile *wf = currentWorkfile();
        // The sample is stored as text at the time of the command; without a workfile or a current
        // sample the text is empty.
        sampleText = wf && wf->currentSample() ? command(wf->currentSample()->text()) : command();
        // GMM settings left by an earlier run or dialog are reset, so the command starts from
        // these values. The other methods leave them alone.
        if (method == systemMethodGmmEstimation) {
            whiteCovariance = 0;
            prewhitening = 0;
            quadraticKernel = 0;
            bandwidthMethod = 0;
            fixedBandwidth = -1;
        }
        // The code moves to the output view only on success; after a failure the caller still sees
        // the estimator's code.
        if (estimate(given) && hasEstimates != 0)
            code = systemViewOutput;
        return nullptr;
    }
    switch (code) {
    case systemViewUpdateCoefficients:
        // An action, not a view: the window keeps what it shows.
        if (hasEstimates == 0) {
            setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
            return nullptr;
        }
        pushEstimates(false);
        if (!errorPending())
            showStatusText("Coefficient vector has been updated from System.");
        // Replaces the action's code with that of the view already shown, so the window does not
        // change.
        code = currentViewCode();
        return nullptr;
    case systemProcAppend:
        appendLineShown(arguments);
        if (errorPending())
            return nullptr;
        if (!syncFromWindow()) {
            // Synchronizing can answer false without an error, when the user declines. The silent
            // error code then tells the caller that the command did not complete.
            if (!errorPending())
                setErrorCode(errSilent);
            return nullptr;
        }
        // The results belong to the text before the new line, so they are cleared once the append
        // and the synchronization have both succeeded.
        clearResults();
        code = systemViewSpecification;
        return nullptr;
    case systemViewEndogenous:
        // Only the first option is looked at, and only its first character, as a capital G.
        if (!given.empty() && !given[0].isEmpty() && given[0].view().front() == 'G')
            code = systemViewEndogenousGraph;
        return nullptr;
    case systemViewWald: {
        if (hasEstimates == 0) {
            setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
            code = -1;
            return nullptr;
        }
        // An empty restriction text yields a null table without an error, and the command then
        // ends on the output view.
        std::unique_ptr<DenseTable> table = waldTest(arguments);
        code = systemViewOutput;
        return table.release();
    }
    case systemProcMakeResiduals:
        makeResiduals(arguments, given);
        return nullptr;
    case systemProcMakeModel:
        (void)makeSystemModel(given, arguments);
        return nullptr;
    case systemProcMakeEndogenous:
        makeEndogenousGroup(arguments);
        return nullptr;
    case systemViewJacobian: {
        const bool values = hasOptionLetter('V', given);
        if (values)
            code = systemViewJacobianValues;
        // The description needs no estimates because it shows the elements as text; the values are
        // computed at the estimates and so require them.
        if (values && hasEstimates == 0) {
            setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
            return nullptr;
        }
        return makeJacobianView(!values, arguments).release();
    }
    default:
        // Codes below the estimator base are views. Procedures at or above it are not stopped here
        // and go on to runCommonProcedure even without estimates.
        if (code < systemProcEstimate && hasEstimates == 0 && !isViewWithoutEstimates(code)) {
            // The command's error; its window falls back to the specification.
            setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
            return nullptr;
        }
        // Views are made through makeView by the command layer.
        return runCommonProcedure(code, given, arguments);
    }
}

System *asSystem(object *obj)
{
    return dynamic_cast<System *>(obj);
}

} // namespace zolvin
