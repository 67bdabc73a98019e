// model_object.cpp: the model's construction, copy, keyword table, views and procedure dispatch.
#include "model/model_object.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "model/block_solvers.h"
#include "model/message_log.h"
#include "model/model_equations_view.h"
#include "model/model_members.h"
#include "model/model_results.h"
#include "model/model_series_dialog.h"
#include "model/model_variables.h"
#include "model/model_variables_view.h"
#include "model/simulation_innov.h"
#include "model/solve_sheet.h"
#include "output/dense_table.h"
#include "workfile/store/workfile.h"

#include <string_view>
#include <utility>

namespace zolvin {

namespace {

// The trace table of a new model: one cell, default width 100, no standard layout.
constexpr int traceColumnWidth = 100;

// Several keywords may share a code, as EQS and EQUATIONS do. The table is handed around as a bare
// pointer with no count, so the entry with the null name marks its end, and new keywords must go
// before it.
const KeywordEntry keywordTable[] = {
    {"EQS", modelViewEquations},
    {"EQUATIONS", modelViewEquations},
    {"VARS", modelViewVariables},
    {"VARIABLES", modelViewVariables},
    {"TEXT", modelViewText},
    {"SPEC", modelViewText},
    {"UPDATE", modelViewUpdate},
    {"BLOCK", modelViewBlocks},
    {"BLOCKS", modelViewBlocks},
    {"TRACE", modelViewTrace},
    {"MSG", modelViewMessages},
    {"MSGS", modelViewMessages},
    {"MESSAGES", modelViewMessages},
    {"LABEL", modelViewLabel},
    {"SOLVE", modelProcSolve},
    {"SOLVEOPT", modelProcSolveOptions},
    {"APPEND", modelProcAppend},
    {"ADD", modelProcAppend},
    {"SCENARIO", modelProcScenario},
    {"MAKEGRAPH", modelProcMakeGraph},
    {"GRAPH", modelProcMakeGraph},
    {"MAKEGROUP", modelProcMakeGroup},
    {"TABLE", modelProcMakeGroup},
    {"MERGE", modelProcMerge},
    {"OVERRIDE", modelProcOverride},
    {"EXCLUDE", modelProcExclude},
    {"MAKERESIDS", modelProcMakeResiduals},
    {"CONTROL", modelProcControl},
    {"ADDASSIGN", modelProcAddAssign},
    {"ADDINIT", modelProcAddInit},
    {"UNLINK", modelProcUnlink},
    {nullptr, -1},
};

// The views and procedures that later parts of the model build, by the name
// their error 950 gives them.
struct Unavailable {
    // Compared as is with the code given to makeView or runCommand, so one list serves views and
    // procedures alike.
    int code;
    const char *name;
};
constexpr Unavailable unavailable[] = {
    {modelViewBreakLinks, "Breaking model links"},
};

// Linear search of the short list. Null means the code is not listed, and makeView and runCommand
// use that as their test for whether to raise the error at all.
const char *unavailableName(int code)
{
    for (const Unavailable &entry : unavailable)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

} // namespace

const KeywordEntry *modelKeywordTable()
{
    return keywordTable;
}

// The object types that can be linked into a model; every other type code gives false.
bool isModelLinkType(int typeCode)
{
    return typeCode == typeEquation || typeCode == typeModel || typeCode == typeSystem ||
           typeCode == typeVar;
}

// Builds the members with the default scenarios, then turns each blank-separated name into a line
// of its own with a leading colon: "EQ1 EQ2" gives the lines ":EQ1" and ":EQ2". The qualified call
// goes straight to the text base class and past anything the model itself does on appending. Empty
// names leave the text untouched.
Model::Model(int capacity, const vstring &names) : RPNModel(capacity)
{
    buildMembers(true);
    for (const std::string_view word : splitBlankWords(names.view())) {
        // Tested before each word, so an error raised while the members were built also keeps
        // every line out.
        if (errorPending())
            break;
        TextObject::appendLine(vstring(":") + word);
    }
}

// Starts without any text and lets the caller choose whether the default scenarios are made.
Model::Model(int capacity, bool withDefaultScenarios) : RPNModel(capacity)
{
    buildMembers(withDefaultScenarios);
}

// The general route: the place in the list is ignored and each flag is set through the by-name
// methods, at the cost of a search for each. VariableFlagTarget overrides this and comes back here
// when the place does not match the name.
void ScenarioFlagTarget::setVariableFlags(int, const vstring &name, int overrideFlags,
                                          bool withEquation, int tracked, int traced)
{
    setOverrideFlags(name, overrideFlags);
    // Without an equation the tracked and traced values carry no meaning and are dropped.
    if (!withEquation)
        return;
    setEquationTracked(name, tracked);
    setEquationTraced(name, traced);
}

namespace {

// The scenario flags written onto a model's variables and the tracked and
// traced flags onto their equations.
class VariableFlagTarget : public ScenarioFlagTarget {
public:
    // Keeps only a reference, so the variable list must outlive this target.
    explicit VariableFlagTarget(ModSerList &variables) : variables_(variables) {}

    // A snapshot in list order, so an entry's position here is the index setVariableFlags expects,
    // as long as the list has not changed since. Names are given in upper case.
    std::vector<ScenarioFlagVariable> variables() const override
    {
        std::vector<ScenarioFlagVariable> out;
        out.reserve(static_cast<std::size_t>(variables_.count()));
        for (int i = 0; i < variables_.count(); ++i) {
            const ModSeries *variable = variables_.variable(i);
            out.push_back({variable->nameText().upperCased(), variable->variableKind(),
                           variable->equationLink() != nullptr});
        }
        return out;
    }
    // A name that is not in the list is ignored without an error.
    void setOverrideFlags(const vstring &name, int flags) override
    {
        if (ModSeries *variable = variables_.findVariable(name))
            variable->setOverrideFlags(flags);
    }
    void setEquationTracked(const vstring &name, int on) override
    {
        if (EqNode *node = equationOf(name))
            node->tracked = on;
    }
    void setEquationTraced(const vstring &name, int on) override
    {
        if (EqNode *node = equationOf(name))
            node->traced = on;
    }
    // The variable by its place in the list: no search by name for each of a
    // large model's variables.
    void setVariableFlags(int index, const vstring &name, int overrideFlags, bool withEquation,
                          int tracked, int traced) override
    {
        // The index is only a hint. The name decides, because the list may have changed since the
        // caller took its snapshot.
        ModSeries *found = variables_.variable(index);
        // This comparison is exact, including case. A missing variable or a differing name goes
        // through the search by name instead, so flags never land on the wrong variable.
        if (!found || name.view() != std::string_view(found->name())) {
            ScenarioFlagTarget::setVariableFlags(index, name, overrideFlags, withEquation, tracked,
                                                 traced);
            return;
        }
        found->setOverrideFlags(overrideFlags);
        if (!withEquation)
            return;
        // A link that is null or not an EqNode is skipped; the override flags above have been set
        // by then regardless.
        if (auto *node = dynamic_cast<EqNode *>(found->equationLink())) {
            node->tracked = tracked;
            node->traced = traced;
        }
    }

private:
    // Null both for an unknown name and for a variable whose link is absent or of another type, so
    // the callers need a single test.
    EqNode *equationOf(const vstring &name) const
    {
        ModSeries *variable = variables_.findVariable(name);
        return variable ? dynamic_cast<EqNode *>(variable->equationLink()) : nullptr;
    }

    ModSerList &variables_;
};

} // namespace

// Shared by both constructors. The order counts: the flag target takes a reference to the variable
// list, and resetState uses the message log, so both must exist beforehand.
void Model::buildMembers(bool withDefaultScenarios)
{
    if (withDefaultScenarios)
        scenarios_ = ScenarioList(true);
    variables_ = std::make_unique<ModSerList>(this);
    members_ = std::make_unique<ModEqSpec>();
    variableFlags_ = std::make_unique<VariableFlagTarget>(*variables_);
    // A plain pointer that owns nothing. It starts at the model's own target, which variableFlags_
    // keeps alive, and setScenarioFlagTarget can point it elsewhere.
    flagTarget_ = variableFlags_.get();
    messages_ = std::make_unique<MessageLog>(this, 0, 0);
    trace_ = std::make_unique<DenseTable>(1, 1, traceColumnWidth, false);
    resetState();
}

// Marks the model as not parsed, so the next equations or variables view compiles first. The
// message log must already exist, since its wrap setting is restored here.
void Model::resetState()
{
    parsed_ = 0;
    armaCount_ = 0;
    parseProgress_ = 0;
    compiling_ = 0;
    scenarioInSolve_ = 0;
    setReadCursor(0);
    messages_->setNoWordWrap(1);
}

// The variable list is not released here: as a member it is destroyed after this body ends, which
// is what the order below relies on.
Model::~Model()
{
    // The members' equations hold references to the variables' proxies: they
    // go first, while the variable list still owns what they release.
    solver_.reset();
    solveSample_.reset();
    equationArray_.clear();
    members_.reset();
}

// Null goes back to the model's own target. Any other target stays the caller's property and must
// live for as long as it is set here.
void Model::setScenarioFlagTarget(ScenarioFlagTarget *target)
{
    flagTarget_ = target ? target : variableFlags_.get();
}

// Empty when no scenario is active; the three accessors for names and aliases below treat a
// missing scenario the same way.
vstring Model::activeScenarioAlias() const
{
    const Scenario *active = activeScenario();
    return active ? active->alias : vstring();
}

vstring Model::activeScenarioName() const
{
    const Scenario *active = activeScenario();
    return active ? active->name : vstring();
}

bool Model::hasAlternateScenario() const
{
    return alternateScenario() != nullptr;
}

vstring Model::alternateScenarioAlias() const
{
    const Scenario *alternate = alternateScenario();
    return alternate ? alternate->alias : vstring();
}

vstring Model::alternateScenarioName() const
{
    const Scenario *alternate = alternateScenario();
    return alternate ? alternate->name : vstring();
}

// Every row except the alternate one is answered for the active scenario, the deviations row
// included. False when the chosen scenario is missing.
bool Model::isFirstScenario(int row) const
{
    const Scenario *chosen = row == alternateScenarioRow ? alternateScenario() : activeScenario();
    return chosen && scenarios_.indexOf(chosen) == 0;
}

bool Model::isStochastic() const
{
    return solveSpec_.stochastic != 0;
}

namespace {

// The tracking grid's flag of a row (active, alternate, deviations) and column.
bool trackFlag(const SolveSpec &spec, int row, int column)
{
    // Rows outside the grid count as not tracked, which also keeps the index below within the
    // three known rows.
    if (row < activeScenarioRow || row > deviationsRow)
        return false;
    const int rowStart = row == activeScenarioRow      ? trackRowActive
                         : row == alternateScenarioRow ? trackRowAlternate
                                                       : trackRowDeviations;
    // The grid is one flat array: the row's start plus the column gives the cell. The column is
    // not checked, so callers must pass one of the track constants.
    return spec.trackGrid[static_cast<std::size_t>(rowStart + column)] != 0;
}

} // namespace

bool Model::tracksMean(int row) const
{
    return trackFlag(solveSpec_, row, trackMean);
}

bool Model::tracksStandardDeviation(int row) const
{
    return trackFlag(solveSpec_, row, trackStdDev);
}

bool Model::tracksBounds(int row) const
{
    return trackFlag(solveSpec_, row, trackBounds);
}

bool Model::initExcludedFromActuals() const
{
    return solveSpec_.initExcludedFromActuals != 0;
}

// Looked up on each call and not remembered, so the answer follows a change of the current
// workfile.
workfile *Model::bindingWorkfile() const
{
    return currentWorkfile();
}

int Model::typeCode() const
{
    return typeModel;
}

NobAttr &Model::getAttributes()
{
    return classAttributes(AttributeClassKind::model, keywordTable);
}

int Model::viewMenuIndex() const
{
    return 8;
}

int Model::procMenuIndex() const
{
    return 9;
}

// The specification is written out before the text is read, so the order must stay. The result is
// an independent string that later changes to the model's text do not affect.
std::string Model::specificationText()
{
    (void)syncFromWindow();
    writeSpecification();
    return std::string(view());
}

// The copy is rebuilt from the specification text, then given the scenarios, the scenario choices
// and the solve options, which are carried over separately. Each stage is skipped once an error is
// pending, but the new object still goes to finishCopy.
nobject *Model::copy(const vstring &newName)
{
    if (errorPending())
        return nullptr;
    auto *made = new Model(0);
    if (!errorPending())
        (void)made->setText(specificationText());
    if (!errorPending()) {
        ScenarioList &target = made->scenarios_;
        // Places 0 and 1 are not copied; the new model keeps those it was constructed with. With
        // four scenarios here and two there, places 2 and 3 are appended in order and so keep
        // their index, which the choices below depend on.
        for (int i = 2; i < scenarios_.count(); ++i) {
            const Scenario &source = *scenarios_.at(i);
            if (Scenario *same = target.at(i))
                source.copyInto(*same);
            else
                (void)target.append(std::make_unique<Scenario>(source));
        }
        // The choices are carried over as places, since pointers into this list mean nothing in
        // the other one. An active scenario at place 3 becomes the copy's own scenario at place 3;
        // a place below 2 leaves the copy's choice as it is.
        const int active = scenarios_.indexOf(scenarios_.active());
        const int alternate = scenarios_.indexOf(scenarios_.alternate());
        if (active >= 2)
            target.setActive(target.at(active));
        if (alternate >= 2)
            target.setAlternate(target.at(alternate));
        (void)solveSpec_.copy(&made->solveSpec_);
    }
    return finishCopy(*this, made, newName);
}

// Raises the error with the listed name, or with a general wording for a code that is not in the
// list.
void Model::notAvailable(int code)
{
    const char *name = unavailableName(code);
    setErrorWithText(errNotAvailable, vstring(name ? name : "This model view"), vstring());
}

// A negative code means the current view. Most cases leave their result in view, which may stay
// null, and end in attachView; with an error already pending the switch is skipped but attachView
// is still called.
viewObject *Model::makeView(int viewCode, int flag)
{
    if (viewCode < 0)
        viewCode = currentViewCode();
    viewObject *view = nullptr;
    if (!errorPending()) {
        switch (viewCode) {
        case modelViewText:
            writeSpecification();
            // The text view is the model itself, not a new object.
            view = this;
            break;
        case modelViewEquations:
            // Compiles only when needed; the compile may raise an error, so it is tested again
            // before the view is built.
            if (!parsed_)
                compile();
            if (!errorPending())
                view = new ModEqSpecView(*this);
            break;
        case modelViewVariables:
            if (!parsed_)
                compile();
            if (!errorPending())
                view = new ModSerView(*this);
            break;
        case modelViewUpdate:
            // Unlike the equations view, this compiles even when the model is already parsed, then
            // shows the same kind of view.
            compile();
            if (!errorPending())
                view = new ModEqSpecView(*this);
            break;
        case modelViewTrace:
            view = dynamic_cast<viewObject *>(trace_->freezeCopy());
            break;
        case modelViewMessages: {
            // The view gets a text object of its own, so messages logged later do not appear in
            // it. The wrap setting is set on it explicitly.
            auto *copy = new TextObject(*messages_);
            copy->setNoWordWrap(messages_->noWordWrap());
            view = copy;
            break;
        }
        case modelViewBlocks:
            view = makeBlockView();
            break;
        case modelViewLabel:
            break; // the label view of every object
        case modelViewControl:
        case modelViewAddFactorAssign:
        case modelViewAddFactorSet:
        case modelViewAddFactorOverrides:
            // Dialogs: the overrides of a protected scenario are refused
            // before anything opens; a program asks for no input.
            if (viewCode == modelViewAddFactorOverrides && activeScenario() &&
                activeScenario()->isProtected())
                setErrorCode(errActiveScenarioProtected);
            else if (programState().programRunning)
                setErrorCode(errBatchMode);
            else if (viewCode == modelViewControl)
                openControlSearchDialog(nullptr);
            else if (viewCode == modelViewAddFactorAssign)
                addFactorAssignDialog();
            else if (viewCode == modelViewAddFactorSet)
                setAddFactorsDialog();
            else
                addFactorOverrideDialog();
            break;
        case modelViewMergeDialog:
        case modelViewScenarios:
        case modelViewSolveOptions:
            // Returns directly, so the attachView call at the end is not made for these codes.
            return runDialogView(viewCode, flag);
        case modelViewSeriesTable:
            view = modelSeriesTableView(*this, nullptr);
            break;
        case modelViewMakeGroup:
            view = modelMakeGroupView(*this, nullptr);
            break;
        case modelViewSeriesGraph:
        case modelViewMakeGraph:
            view = modelSeriesGraphView(*this, nullptr);
            break;
        case modelViewStoreSeries:
            // Storing, fetching and deleting act on the series and produce no view, so view stays
            // null.
            modelStoreSeries(*this, nullptr);
            break;
        case modelViewFetchSeries:
            modelFetchSeries(*this, nullptr);
            break;
        case modelViewDeleteSeries:
            modelDeleteSeries(*this, nullptr);
            break;
        default:
            // A code that is neither handled nor listed raises no error here and simply yields no
            // view.
            if (unavailableName(viewCode))
                notAvailable(viewCode);
            break;
        }
    }
    return attachView(viewCode, view, nullptr, flag != 0);
}

// Dispatches a procedure by its code and does nothing while an error is pending. Only the
// residuals procedure and the common procedures can return a view; the others return null, and
// failure shows in the error state.
viewObject *Model::runCommand(int &code, std::span<const vstring> options, const vstring &arguments)
{
    if (errorPending())
        return nullptr;
    switch (code) {
    case modelProcSolve:
        // Options are applied to the model's solve settings first, and a refusal keeps the solve
        // from starting. Accepted options stay in those settings after the solve.
        if (applySolveOptions(options))
            solve();
        return nullptr;
    case modelProcMakeResiduals:
        return makeResiduals();
    case modelProcSolveOptions:
        (void)applySolveOptions(options);
        return nullptr;
    case modelProcScenario:
        scenarioCommand(arguments, options);
        return nullptr;
    case modelProcOverride:
        overrideCommand(arguments, options);
        return nullptr;
    case modelProcExclude:
        excludeCommand(arguments, options);
        return nullptr;
    case modelProcAppend:
        appendLine(arguments);
        return nullptr;
    case modelProcMerge:
        merge(arguments, options);
        return nullptr;
    case modelProcUnlink:
        unlinkCommand(arguments);
        return nullptr;
    case modelProcAddAssign:
        addAssignCommand(arguments, options);
        return nullptr;
    case modelProcAddInit:
        addInitCommand(arguments, options);
        return nullptr;
    case modelProcControl:
        runControlProcedure(arguments);
        return nullptr;
    case modelProcMakeGroup:
        makeGroupCommand(*this, arguments, options);
        return nullptr;
    case modelProcMakeGraph:
        makeGraphCommand(*this, arguments, options);
        return nullptr;
    default:
        break;
    }
    // Codes below 100 are views, and must not reach the common procedures.
    if (code < 100) {
        // Views are made by makeView; those of later parts fail here already.
        if (unavailableName(code))
            notAvailable(code);
        return nullptr;
    }
    if (unavailableName(code)) {
        notAvailable(code);
        return nullptr;
    }
    return runCommonProcedure(code, options, arguments);
}

// Writes into the model's own settings, which the tracking queries, copy and logSolveOptions read.
bool Model::applySolveOptions(std::span<const vstring> options)
{
    return solveSpec_.applyOptions(options);
}

namespace {

// Any code without a case of its own is reported as Gauss-Seidel, so a new solver needs a case
// here to be named correctly in the log.
vstring solverName(int code)
{
    switch (code) {
    case solverNewton:
        return vstring("Newton");
    case solverSteepestDescent:
        return vstring("Steepest Descent");
    case solverBroydenNoMixing:
        return vstring("DFP");
    case solverBroydenFullMixing:
        return vstring("BFGS");
    case solverBroydenHalfMixing:
        // The step is passed through formatNumber, like the other fractional numbers in the log.
        return vstring("Broyden, BFGS step contributing ") + formatNumber(0.5);
    default:
        return vstring("Gauss-Seidel");
    }
}

} // namespace

// Describes the current settings in the message log and changes none of them. The heading,
// simulation type, solver and iteration lines are written for every solve; the rest depends on the
// settings.
void Model::logSolveOptions()
{
    const SolveSpec &s = solveSpec_;
    MessageLog &log = *messages_;
    log.addLine(vstring("Solve Options: "));
    log.addLine(vstring(s.dynamic ? "\tDynamic" : "\tStatic") +
                (s.stochastic ? "-Stochastic Simulation" : "-Deterministic Simulation"));
    if (largestEndogenousLead_ >= 1)
        log.addLine(vstring("\tForward Solution"));
    if (s.interactions == 0)
        log.addLine(vstring("\tNo interactions between periods "));
    log.addLine(vstring("\tSolver: ") + solverName(s.solverCode) +
                (s.extendedSearch ? "(extended search)" : ""));
    log.addLine(vstring("\tMax iterations = ") + formatInt(s.maxIterations) +
                ", Convergence = " + formatNumber(s.convergence));
    // What follows concerns repetitions and tracking, which a deterministic solve does not report.
    if (s.stochastic == 0)
        return;
    vstring repetitions = vstring("\tRequested repetitions = ") + formatInt(s.repetitions);
    // The fraction is shown as a percentage: 0.02 gives "2 percent failures". At zero the clause
    // is left out.
    if (s.failureFraction > 0)
        repetitions +=
            vstring(", Allow up to ") + formatNumber(100 * s.failureFraction) + " percent failures";
    log.addLine(repetitions);
    log.addLine(vstring("\tSolution ") +
                (s.coefficientUncertainty ? "accounts" : "does not account") +
                " for coefficient uncertainty in linked equations");
    // True if the column is set for the active, the alternate or the deviations row, so one
    // tracked row is enough for the log to mention it.
    const auto anyRow = [&s](int column) {
        return s.trackGrid[trackRowActive + column] || s.trackGrid[trackRowAlternate + column] ||
               s.trackGrid[trackRowDeviations + column];
    };
    // The mean is named without consulting the grid; only the other two statistics depend on it.
    vstring tracked("\tTrack endogenous: mean");
    if (anyRow(trackStdDev))
        tracked += ", standard deviation";
    // The tail probability is turned into the coverage of the interval: 0.05 gives 100 * (1 -
    // 0.05), a 95 % interval.
    if (anyRow(trackBounds))
        tracked +=
            vstring(", ") + formatNumber(100 * (1 - s.tailProbability)) + " % confidence interval";
    log.addLine(tracked);
}

} // namespace zolvin
