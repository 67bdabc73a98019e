// var_object.cpp: the VAR object: construction, results, specification, copies, the keyword
// table and the restriction-text procedures.
#include "var/var_object.h"

#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/text_object.h"
#include "var/coint/johansen.h"
#include "var/svar/svar_results.h"
#include "workfile/store/workfile.h"

#include <string>

namespace zolvin {

namespace {

// Stored view codes from this one on open the output or the specification.
constexpr int firstUnkeptViewCode = 13;
// The view code of the estimation output.
constexpr int viewEstimationOutput = 1;

// The VAR's views and procedures by name, first match wins: "WHITE" always
// finds 24 (no cross terms); 26 comes only from the menu.
const KeywordEntry keywordTable[] = {
    {"REPRESENTATIONS", varViewRepresentations, varViewRepresentations},
    {"SPEC", varViewRepresentations, varViewRepresentations},
    {"STATS", varViewOutput, varViewOutput},
    {"OUTPUT", varViewOutput, varViewOutput},
    {"RESULTS", varViewOutput, varViewOutput},
    {"RESIDCOV", varViewResidualCovariance, varViewResidualCovariance},
    {"RESIDCOVARIANCE", varViewResidualCovariance, varViewResidualCovariance},
    {"GRAPH", varViewResidualGraphs, varViewResidualGraphs},
    {"RESIDGRAPH", varViewResidualGraphs, varViewResidualGraphs},
    {"RESIDS", varViewResidualGraphs, varViewResidualGraphs},
    {"IMPULSE", varViewImpulse, varViewImpulse},
    {"ENDOG", varViewEndogenousSheet, varViewEndogenousSheet},
    {"DECOMP", varViewDecomp, varViewDecomp},
    {"COINT", varViewCointegration, varViewCointegration},
    {"RESIDCOR", varViewResidualCorrelation, varViewResidualCorrelation},
    {"LAGLEN", varViewLagLength, varViewLagLength},
    {"ARROOTS", varViewArRoots, varViewArRoots},
    {"QSTATS", varViewQStatistics, varViewQStatistics},
    {"JBERA", varViewNormality, varViewNormality},
    {"CORREL", varViewCorrelogram, varViewCorrelogram},
    {"ARLM", varViewLmTest, varViewLmTest},
    {"WHITE", varViewWhite, varViewWhite},
    {"SVAROUT", varViewStructuralOutput, varViewStructuralOutput},
    {"WHITE", varViewWhiteCross, varViewWhiteCross},
    {"COINTGRAPH", varViewCointegrationGraph, varViewCointegrationGraph},
    {"TESTEXOG", varViewExogeneity, varViewExogeneity},
    {"TESTLAGS", varViewLagExclusion, varViewLagExclusion},
    {"LS", varProcEstimate, varProcEstimate},
    {"EST", varProcEstimate, varProcEstimate},
    {"EC", varProcEstimateVec, varProcEstimateVec},
    {"MAKERESIDS", varProcMakeResiduals, varProcMakeResiduals},
    {"MAKERESID", varProcMakeResiduals, varProcMakeResiduals},
    {"MODEL", varProcMakeModel, varProcMakeModel},
    {"MAKEMODEL", varProcMakeModel, varProcMakeModel},
    {"MAKEENDOG", varProcMakeEndogenous, varProcMakeEndogenous},
    {"MAKESYSTEM", varProcMakeSystem, varProcMakeSystem},
    {"MAKECOINT", varProcMakeCointegration, varProcMakeCointegration},
    {"SVAR", varProcStructural, varProcStructural},
    {"CLEARTEXT", varProcClearText, varProcClearText},
    {"APPEND", varProcAppend, varProcAppend},
    {"DEFAULT", varViewOutput, varViewOutput},
    {nullptr, -1},
};

} // namespace

// The pointer stays valid for the whole run, since the array has static storage. It carries no
// length: a reader walks it until the entry whose name is null. `getAttributes` hands out the same
// array through `varAttributes`.
const KeywordEntry *varKeywordTable()
{
    return keywordTable;
}

namespace {

// One attribute record serves all VARs. It is built on the first call, and the language guarantees
// that the initializer runs once. The reference is not const, so a change made through it is seen
// by every VAR.
NobAttr &varAttributes()
{
    static NobAttr attributes = [] {
        NobAttr made;
        made.keywords = keywordTable;
        return made;
    }();
    return attributes;
}

// The current workfile's sample text; empty without one.
vstring currentSampleText()
{
    // The workfile is tested before its sample is asked for, so neither a missing workfile nor a
    // missing sample is dereferenced; both end in the empty text.
    if (const workfile *wf = currentWorkfile(); wf && wf->currentSample())
        return wf->currentSample()->text();
    return vstring();
}

// A copy of a matrix, or null for null.
template <typename Kind> std::unique_ptr<Kind> copyOf(const std::unique_ptr<Kind> &source)
{
    // Null stays null, so a matrix that is absent in the original is also absent, not empty, in
    // the copy made by `VAR::copy`.
    return source ? std::make_unique<Kind>(*source) : nullptr;
}

// The restriction text an option selects, or null with error 998 (the
// message names what was to be done).
std::unique_ptr<TextObject> *selectRestrictionText(VAR &var, const vstring &option,
                                                   const char *message)
{
    // The address of the member is returned, not the text itself. The caller can thus tell a wrong
    // option (null) from a text that does not exist yet (a pointer to an empty `unique_ptr`), and
    // `appendRestrictionText` can create the text in place.
    if (option == "SVAR")
        return &var.svarRestrictionText;
    if (option == "COINT")
        return &var.cointRestrictionText;
    setErrorWithCStrings(errMessageInSubject, message, nullptr);
    return nullptr;
}

} // namespace

// These are defaulted here, where the matrix headers are included, because a `unique_ptr` can
// destroy its object only where the pointed-to type is complete. The move assignment is what
// `acceptEstimation` uses to swap in new results.
VarEstimates::VarEstimates() = default;
VarEstimates::~VarEstimates() = default;
VarEstimates::VarEstimates(VarEstimates &&) noexcept = default;
VarEstimates &VarEstimates::operator=(VarEstimates &&) noexcept = default;
VecRelationEstimates::VecRelationEstimates() = default;
VecRelationEstimates::~VecRelationEstimates() = default;

// The sample is read once, as text, so a later change of the workfile's sample does not alter this
// VAR. The lag text is a list of pairs: "1 2" is one pair and means lags 1 to 2, not two separate
// entries.
VAR::VAR()
{
    exogenousText = vstring("C");
    sampleText = currentSampleText();
    lagText = vstring("1 2");
}

// Only the results and the cointegration settings are released by the call; the restriction texts
// and the remaining members go with their own destructors afterwards.
VAR::~VAR()
{
    clearAll();
}

int VAR::typeCode() const
{
    return typeVar;
}

NobAttr &VAR::getAttributes()
{
    return varAttributes();
}

int VAR::viewMenuIndex() const
{
    // This test comes first, so a VEC that is not estimated gets 30 and not 87.
    if (estimated == 0)
        return 30;
    if (kind == 1)
        return 87;
    // 86 is reached only by an estimated object that is not a VEC and holds structural results
    // with a status other than `svarNotConverged`; without such results the index is 6.
    return structuralResults && structuralResults->convergenceStatus != svarNotConverged ? 86 : 6;
}

int VAR::procMenuIndex() const
{
    if (estimated == 0)
        return 31;
    return kind == 1 ? 88 : 7;
}

int VAR::currentViewCode() const
{
    // An unestimated VAR shows its specification: the workfile loader puts the
    // stored view code into the header after the record is read, so the rule of
    // the record reader (view 0 when not estimated) is kept here.
    if (estimated == 0)
        return 0;
    // The limit itself is excluded: a stored 12 is returned as 12, while a stored 13 or 20 becomes
    // 1, so a menu procedure or test kept in the header is not run again when the object opens.
    const int stored = currentView();
    return stored < firstUnkeptViewCode ? stored : viewEstimationOutput;
}

std::int64_t VAR::estimationTime() const
{
    return estimated != 0 ? estimatedAt : 0;
}

// Copies member by member into a VAR built by the default constructor, so a new member must be
// added here or the copy keeps its default. Plain values are assigned, matrices go through
// `copyOf`, and sub-objects are duplicated and tied to the new VAR. Both exits pass through
// `finishCopy`; with an error pending it receives the VAR as constructed.
nobject *VAR::copy(const vstring &newName)
{
    auto *made = new VAR();
    if (errorPending())
        return finishCopy(*this, made, newName);
    made->kind = kind;
    made->endogenousText = endogenousText;
    made->exogenousText = exogenousText;
    made->sampleText = sampleText;
    made->lagText = lagText;
    made->trendCase = trendCase;
    made->cointCount = cointCount;
    made->coefficients = copyOf(coefficients);
    made->coefficientSE = copyOf(coefficientSE);
    made->equationSums = copyOf(equationSums);
    made->cointVectors = copyOf(cointVectors);
    made->cointVectorSE = copyOf(cointVectorSE);
    made->residualCovariance = copyOf(residualCovariance);
    made->inverseMoments = copyOf(inverseMoments);
    made->dependentNames = dependentNames;
    made->regressorNames = regressorNames;
    made->levelsNames = levelsNames;
    made->impulseTexts = impulseTexts;
    made->impulsePeriods = impulsePeriods;
    made->impulseAsTable = impulseAsTable;
    made->impulseAsMultipleGraphs = impulseAsMultipleGraphs;
    made->impulseIsResponse = impulseIsResponse;
    made->coefficientCount = coefficientCount;
    made->equationCount = equationCount;
    made->observationCount = observationCount;
    made->estimatedAt = estimatedAt;
    made->headerLineCount = headerLineCount;
    for (int i = 0; i < headerLineCount && i < varHeaderLineSlots; ++i)
        made->headerLines[static_cast<std::size_t>(i)] = headerLines[static_cast<std::size_t>(i)];
    made->estimated = estimated;
    if (estimated == 1)
        made->setCurrentView(viewEstimationOutput);
    made->lagCount = lagCount;
    made->maxLag = maxLag;
    made->normalityFactorization = normalityFactorization;
    made->correlogramLayout = correlogramLayout;
    made->correlogramLags = correlogramLags;
    made->portmanteauLags = portmanteauLags;
    made->lmTestLags = lmTestLags;
    made->lagLengthMaxLag = lagLengthMaxLag;
    made->adjustmentCoefficients = copyOf(adjustmentCoefficients);
    made->adjustmentStdErrors = copyOf(adjustmentStdErrors);
    if (impulseSettings) {
        made->impulseSettings = std::make_unique<ImpRsp>(*impulseSettings);
        // The settings refer back to their VAR, so the owner is set to the new one; the original
        // can be deleted independently of its copy.
        made->impulseSettings->owner = made;
    }
    if (johansenSpec) {
        // These settings receive their VAR through the constructor and their values through
        // `copyFrom`, so no owner has to be set afterwards as for the impulse settings and the
        // structural results.
        made->johansenSpec = std::make_unique<JohansenSpec>(made);
        made->johansenSpec->copyFrom(*johansenSpec);
    }
    if (svarRestrictionText)
        made->svarRestrictionText = std::make_unique<TextObject>(*svarRestrictionText);
    if (structuralResults) {
        made->structuralResults = std::make_unique<SVARresults>(*structuralResults);
        made->structuralResults->owner = made;
    }
    if (cointRestrictionText)
        made->cointRestrictionText = std::make_unique<TextObject>(*cointRestrictionText);
    return finishCopy(*this, made, newName);
}

// `code` is both input and output: it comes in as the view or procedure to run and leaves as the
// view the caller is to treat as current. A returned object is shown directly; with null, the
// outcome is in `code` and the pending error. Each case must therefore finish reading `code`
// before overwriting it.
viewObject *VAR::runCommand(int &code, std::span<const vstring> options, const vstring &arguments)
{
    // A negative code asks for the current view. It is resolved before the switch, so an
    // unestimated VAR continues with 0, its specification.
    if (code < 0)
        code = currentViewCode();
    const vstring firstOption = options.empty() ? vstring() : options[0];
    switch (code) {
    case varViewImpulse:
    case varViewDecomp: {
        if (estimated == 0) {
            // The command layer asks makeView for the current view, which reports 635.
            code = -1;
            return nullptr;
        }
        // The view is made before the work estimate is asked for below, because
        // `impulseWorkEstimate` reads the kept settings and a successful call here replaces them.
        // A cheap decomposition also leaves with `varViewImpulse`, not `varViewDecomp`.
        viewObject *view = makeImpulseView(arguments, options, code == varViewImpulse ? 0 : 1);
        // A costly view is not reopened by itself: the output is the current view.
        code = (!view || impulseWorkEstimate() != 0) ? varViewOutput : varViewImpulse;
        return view;
    }
    case varViewEndogenousSheet:
        // Any first option starting with "G", such as "G" or "GRAPH", switches from the sheet to
        // the graph. Without options the text is empty and its substring from 0 is empty too, so
        // the sheet stays. The view is left to `makeView` in both cases.
        if (firstOption.view().substr(0, 1) == "G")
            code = varViewEndogenousGraph;
        return nullptr;
    case varViewCointegration:
        if (estimated == 0) {
            code = -1;
            return nullptr;
        }
        // Set before the test runs, so the output becomes the current view whether or not the test
        // answers a table.
        code = varViewOutput;
        return makeCointegrationTest(*this, arguments, options, 1);
    case varViewQStatistics:
    case varViewCorrelogram:
    case varViewLmTest: {
        // `code` selects the function here and is replaced only afterwards. The estimation check
        // is left to the functions called, so `code` has to distinguish the two outcomes itself:
        // output for an estimated VAR, -1 otherwise.
        viewObject *view = code == varViewCorrelogram ? makeCorrelogramView(options, 0)
                           : code == varViewQStatistics ? makePortmanteauTable(options)
                                                        : makeSerialCorrelationLMTable(options);
        code = estimated != 0 ? varViewOutput : -1;
        return view;
    }
    case varViewNormality:
    case varViewWhite: {
        // False means that cross terms are off at the start; the options can still turn them on.
        // The name "WHITE" leads here, since its first table entry is `varViewWhite`.
        viewObject *view = code == varViewNormality ? makeNormalityTable(options)
                                                    : makeWhiteTable(options, false);
        code = estimated != 0 ? varViewOutput : -1;
        return view;
    }
    case varViewLagLength:
    case varViewArRoots:
    case varViewExogeneity:
    case varViewLagExclusion: {
        // The mode passed to `makeLagTests` is 0 for lag exclusion and 1 for exogeneity.
        viewObject *view = code == varViewLagLength ? makeLagLengthTable(options)
                           : code == varViewArRoots
                               ? makeARRootsView(options, false)
                               : makeLagTests(code == varViewLagExclusion ? 0 : 1, options);
        code = estimated != 0 ? varViewOutput : -1;
        return view;
    }
    case varProcMakeCointegration:
        makeCointegrationSeries(arguments);
        return nullptr;
    case varProcMakeSystem:
        makeSystem(options, 1);
        return nullptr;
    case varProcStructural:
        (void)estimateStructural(options);
        // The answer of `estimateStructural` is not used, and a failed run keeps the earlier
        // structural results. The error test is thus needed: without it, old converged results
        // would be shown as if they were the outcome of this command. In all other cases the
        // representations view, 0, follows.
        code = structuralResults && structuralResults->convergenceStatus != svarNotConverged &&
                       !errorPending()
                   ? varViewStructuralOutput
                   : 0;
        return nullptr;
    case varProcEstimate:
    case varProcEstimateVec:
        // The subtraction turns the procedure code into the kind: 100 gives 0, a VAR, and 101
        // gives 1, a VEC. An answer of 1 only says that the specification was complete, so
        // `estimated` and the pending error are checked as well. If a check fails, `code` keeps
        // the procedure number.
        if (estimateFromCommand(code - varProcEstimate, arguments, options) == 1 &&
            estimated != 0 && !errorPending())
            code = varViewOutput;
        return nullptr;
    case varProcMakeResiduals:
        makeResiduals(arguments, options);
        return nullptr;
    case varProcMakeModel:
        if (estimated == 0)
            setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        else
            (void)makeModel(options, arguments);
        return nullptr;
    case varProcMakeEndogenous:
        makeEndogenousGroup(arguments);
        return nullptr;
    case varProcClearText:
        // Without options `firstOption` is empty, which matches neither text and ends in the error
        // set by `selectRestrictionText`.
        clearRestrictionText(firstOption);
        return nullptr;
    case varProcAppend:
        appendRestrictionText(arguments, firstOption);
        return nullptr;
    default:
        // Views without options are made through makeView by the command layer.
        return runCommonProcedure(code, options, arguments);
    }
}

// Can be called repeatedly, as resetting an absent matrix does nothing. The observation count, the
// time stamp and the name lists also keep their values, so a caller that reuses the object has to
// overwrite them, as `moveResultsTo` does.
void VAR::clearResults()
{
    residualCovariance.reset();
    coefficients.reset();
    coefficientSE.reset();
    equationSums.reset();
    cointVectors.reset();
    cointVectorSE.reset();
    for (vstring &line : headerLines)
        line = vstring();
    headerLineCount = 3;
    equationCount = 0;
    coefficientCount = 0;
    impulseSettings.reset();
    adjustmentCoefficients.reset();
    adjustmentStdErrors.reset();
    inverseMoments.reset();
    structuralResults.reset();
}

// The return type cuts the object down to its `VarSpecification` part and copies it, so edits to
// the record do not reach the VAR until an estimation with it is accepted.
VarSpecification VAR::specification() const
{
    return *this;
}

// The outcome is taken by value so that its parts can be moved out. The order matters: the guard
// comes before any write, the specification before the steps that read `kind` and
// `endogenousText`, and `estimated` is set last.
bool VAR::acceptEstimation(VarEstimationOutcome outcome)
{
    if (!outcome.results || errorPending())
        return false;
    // The cast limits the assignment to the specification part; view settings, sub-objects and
    // results are untouched. From here on `kind` and `vecSettings` are those of the new
    // specification.
    static_cast<VarSpecification &>(*this) = std::move(outcome.specification);
    // A VEC's settings follow the specification it was estimated with; the
    // relation settings given with it live in the cointegration settings only.
    if (kind == 1) {
        // This call makes `johansenSpec` when it is absent, which is why the lines below can
        // dereference it without a test.
        handSpecificationToCointegrationSettings(*this);
        if (vecSettings) {
            johansenSpec->restrict = vecSettings->restrict;
            johansenSpec->maxIterations = vecSettings->maxIterations;
            johansenSpec->convergence = vecSettings->convergence;
            // A null restriction text means that none was given; an existing text of the VAR then
            // stays as it is.
            if (vecSettings->restrictionText) {
                if (!cointRestrictionText)
                    cointRestrictionText = std::make_unique<TextObject>();
                (void)cointRestrictionText->setText(*vecSettings->restrictionText);
            }
        }
    }
    // Dropped once transferred, so a later `specification()` does not carry the relation settings
    // of this estimation into the next one.
    vecSettings.reset();
    // The settings and sub-results of the earlier estimates go with them; a
    // VEC's relations come with the outcome.
    impulseSettings.reset();
    // Structural estimates belong to the residuals they were estimated from.
    structuralResults.reset();
    // These four matrices are members of `VAR`, not of the `VarEstimates` part, so the assignment
    // of the results below would not replace them. Without the resets, a VAR estimated after a VEC
    // would keep the VEC's relations.
    if (kind == 0) {
        cointVectors.reset();
        cointVectorSE.reset();
        adjustmentCoefficients.reset();
        adjustmentStdErrors.reset();
    } else if (outcome.relations) {
        acceptRelations(*outcome.relations);
    }
    static_cast<VarEstimates &>(*this) = std::move(*outcome.results);
    // Empty levels names in the outcome leave the previous names in place.
    if (!outcome.levelsNames.isEmpty())
        levelsNames = outcome.levelsNames;
    // Has to follow the assignment of the specification, because it copies the new
    // `endogenousText`.
    resetImpulseTexts();
    estimated = 1;
    return true;
}

// The matrices are moved, so a null matrix in the record also removes the one held before. The
// scalar outcome goes into the cointegration settings, where it stands beside the restrictions it
// belongs to.
void VAR::acceptRelations(VecRelationEstimates &relations)
{
    cointVectors = std::move(relations.cointVectors);
    cointVectorSE = std::move(relations.cointVectorSE);
    adjustmentCoefficients = std::move(relations.adjustmentCoefficients);
    adjustmentStdErrors = std::move(relations.adjustmentStdErrors);
    if (!johansenSpec)
        johansenSpec = std::make_unique<JohansenSpec>(this);
    JohansenSpec &settings = *johansenSpec;
    settings.estimationConverged = relations.converged;
    settings.restrictionsIdentify = relations.identified;
    settings.iterationCount = relations.iterations;
    settings.restrictionTestDF = relations.degreesOfFreedom;
    settings.restrictionTestLR = relations.lrStatistic;
    settings.restrictedLogLikelihood = relations.logLikelihood;
}

void VAR::clearAll()
{
    clearResults();
    johansenSpec.reset();
}

// Stores first and checks last, so the caller has to look at the pending error to learn that the
// specification was too long. Nothing is estimated here and `estimated` is not changed.
void VAR::setSpecification(const vstring &endogenous, const vstring &lags, int newKind,
                           const vstring *exogenous, int newTrendCase, int newCointCount,
                           const vstring *sample)
{
    endogenousText = endogenous;
    kind = newKind;
    lagText = lags;
    exogenousText = exogenous ? *exogenous : vstring();
    sampleText = sample ? *sample : currentSampleText();
    trendCase = newTrendCase;
    cointCount = newCointCount;
    // Comes after `endogenousText` is stored; earlier, the impulse texts would take the old names.
    resetImpulseTexts();
    if (kind == 1)
        handSpecificationToCointegrationSettings(*this);
    // The limit is inclusive: 30 words pass and 31 set the error.
    if (endogenousText.countTokens() > varMaxEndogenous)
        setErrorCode(errTooManyVarEndogenous);
}

// Writes only these four settings; the restriction switch, the iteration limits and the outcome of
// the last estimation stay. Values are read from `next`, which need not be this VAR.
void VAR::handSpecificationToCointegrationSettings(const VarSpecification &next)
{
    if (!johansenSpec)
        johansenSpec = std::make_unique<JohansenSpec>(this);
    johansenSpec->trendCase = next.trendCase;
    johansenSpec->exogenousText = next.exogenousText;
    johansenSpec->lagText = next.lagText;
    johansenSpec->cointegratingCount = next.cointCount;
}

// Resets ordering, responses and shocks together: with endogenous "Y1 Y2" all three become "Y1
// Y2", so none of them can name a variable of an earlier specification.
void VAR::resetImpulseTexts()
{
    for (command &text : impulseTexts)
        text = endogenousText;
}

// The target must be another VAR: its results are cleared first, so passing this one would delete
// what is to be moved. Descriptive values are copied and stay here, while the matrices are moved
// and leave null pointers behind.
void VAR::moveResultsTo(VAR &target)
{
    target.clearResults();
    target.kind = kind;
    target.endogenousText = endogenousText;
    target.exogenousText = exogenousText;
    target.sampleText = sampleText;
    target.lagText = lagText;
    target.trendCase = trendCase;
    target.cointCount = cointCount;
    target.dependentNames = dependentNames;
    target.regressorNames = regressorNames;
    target.levelsNames = levelsNames;
    target.impulseTexts = impulseTexts;
    target.impulsePeriods = impulsePeriods;
    target.impulseAsTable = impulseAsTable;
    target.impulseAsMultipleGraphs = impulseAsMultipleGraphs;
    target.impulseIsResponse = impulseIsResponse;
    target.equationCount = equationCount;
    target.observationCount = observationCount;
    target.estimatedAt = estimatedAt;
    target.headerLineCount = headerLineCount;
    target.headerLines = headerLines;
    target.estimated = estimated;
    target.lagCount = lagCount;
    target.maxLag = maxLag;
    target.normalityFactorization = normalityFactorization;
    target.correlogramLayout = correlogramLayout;
    target.correlogramLags = correlogramLags;
    target.portmanteauLags = portmanteauLags;
    target.lmTestLags = lmTestLags;
    target.lagLengthMaxLag = lagLengthMaxLag;
    target.coefficients = std::move(coefficients);
    target.coefficientSE = std::move(coefficientSE);
    target.equationSums = std::move(equationSums);
    target.cointVectors = std::move(cointVectors);
    target.cointVectorSE = std::move(cointVectorSE);
    target.residualCovariance = std::move(residualCovariance);
    target.inverseMoments = std::move(inverseMoments);
    target.impulseSettings = std::move(impulseSettings);
    // The moved settings still name this VAR as their owner, so they are tied to the target; the
    // structural results below need the same step.
    if (target.impulseSettings)
        target.impulseSettings->owner = &target;
    target.adjustmentCoefficients = std::move(adjustmentCoefficients);
    target.adjustmentStdErrors = std::move(adjustmentStdErrors);
    target.structuralResults = std::move(structuralResults);
    if (target.structuralResults)
        target.structuralResults->owner = &target;
    // The count is copied before it is set to 0, which matches the coefficient matrix this VAR has
    // just given up.
    target.coefficientCount = coefficientCount;
    coefficientCount = 0;
}

// Values flow only from the sub-objects to the VAR's own fields. An absent sub-object leaves its
// fields as they were, so a VAR without kept impulse settings retains the values it already had.
void VAR::syncSettingsFromSubObjects()
{
    if (impulseSettings) {
        const ImpRsp &settings = *impulseSettings;
        impulseTexts[0] = settings.orderingText;
        impulseTexts[1] = settings.responsesText;
        impulseTexts[2] = settings.shocksText;
        impulsePeriods = settings.periods;
        // One display value becomes two flags: the table gives 1 and 0, multiple graphs give 0 and
        // 1, and any other display gives 0 and 0. The flags are never both 1.
        impulseAsTable = settings.display == ImpRsp::displayTable ? 1 : 0;
        impulseAsMultipleGraphs = settings.display == ImpRsp::displayMultipleGraphs ? 1 : 0;
        impulseIsResponse = settings.mode != 1 ? 1 : 0;
        impulseRepetitions = settings.repetitions;
        // A factorization other than 0 forces kind 0, whatever was chosen. With factorization 0,
        // kinds 1 and 2 pass and anything else becomes 0: factorization 0 with kind 2 gives 2,
        // factorization 3 with kind 2 gives 0.
        if (settings.factorization != 0)
            impulseStdErrorKind = 0;
        else if (settings.stdErrorKind == 1 || settings.stdErrorKind == 2)
            impulseStdErrorKind = settings.stdErrorKind;
        else
            impulseStdErrorKind = 0;
    }
    // This is the reverse of `handSpecificationToCointegrationSettings`, but only for the count
    // and the trend case; the lag and exogenous texts are not read back. It does not depend on
    // `kind`, so a VAR that holds such settings takes their values too.
    if (johansenSpec) {
        cointCount = johansenSpec->cointegratingCount;
        trendCase = johansenSpec->trendCase;
    }
}

void VAR::clearRestrictionText(const vstring &option)
{
    if (errorPending())
        return;
    std::unique_ptr<TextObject> *text = selectRestrictionText(
        *this, option,
        "Text type to clear (SVAR or COINT) not specified correctly in required option "
        "argument.");
    // Two cases end here: a wrong option, with the error already set, and a text that was never
    // made, which is no error. In neither case is the object marked as modified.
    if (!text || !*text)
        return;
    (void)(*text)->setText(std::string_view());
    (*text)->trimBuffer();
    // Reached only when a text existed and was emptied. The text object itself is kept, so the
    // member does not become null.
    markModified();
}

void VAR::appendRestrictionText(const vstring &line, const vstring &option)
{
    if (errorPending())
        return;
    std::unique_ptr<TextObject> *text = selectRestrictionText(
        *this, option,
        "Text type to append (SVAR or COINT) not specified correctly in required option "
        "argument.");
    if (!text)
        return;
    // `text` points to the VAR's own member, so this assignment stores the new text in the VAR. An
    // empty text left by `clearRestrictionText` is reused.
    if (!*text)
        *text = std::make_unique<TextObject>();
    (*text)->appendLine(line);
    markModified();
}

VAR *asVAR(object *obj)
{
    // Null is answered before the type code is asked for. The cast still checks the class, so an
    // object that reports `typeVar` without being a `VAR` also gives null.
    return obj && obj->typeCode() == typeVar ? dynamic_cast<VAR *>(obj) : nullptr;
}

} // namespace zolvin
