// model_object.h: `Model`, the workfile object of a simultaneous model: its specification text,
// scenarios, solve options, trace table and message log, with its views and procedures.
#pragma once

#include "core/objects/object_list.h"
#include "model/model_variable_context.h"
#include "model/rpn_model.h"
#include "model/scenario.h"
#include "model/solve_spec.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class DenseTable;
class coefficient;
class EqNode;
class MessageLog;
class ModEqSpec;
class ModNode;
class ModSerList;
class ModSeries;
struct ModelResultRecords;
class QuantileFilter;
class RPNsolver;
class SimulationInnov;
struct SimulationFactorMemo;
class TriangularMatrix;
class sample;
class series;

// View codes of the model (the keyword table's and the menus').
inline constexpr int modelViewEquations = 0;
inline constexpr int modelViewVariables = 1;
inline constexpr int modelViewText = 2;
inline constexpr int modelViewUpdate = 3;
inline constexpr int modelViewBlocks = 6;
inline constexpr int modelViewTrace = 7;
inline constexpr int modelViewMessages = 9;
inline constexpr int modelViewSeriesTable = 10;
inline constexpr int modelViewSeriesGraph = 11;
inline constexpr int modelViewBreakLinks = 26;
inline constexpr int modelViewStoreSeries = 27;
inline constexpr int modelViewFetchSeries = 28;
inline constexpr int modelViewDeleteSeries = 29;
inline constexpr int modelViewMergeDialog = 30;
inline constexpr int modelViewScenarios = 31;
inline constexpr int modelViewSolveOptions = 32;
inline constexpr int modelViewMakeGroup = 33;
inline constexpr int modelViewMakeGraph = 34;
inline constexpr int modelViewControl = 35;
inline constexpr int modelViewAddFactorAssign = 36;
inline constexpr int modelViewAddFactorSet = 37;
inline constexpr int modelViewAddFactorOverrides = 38;
inline constexpr int modelViewLabel = 80;
// Procedure codes.
inline constexpr int modelProcSolve = 101;
inline constexpr int modelProcSolveOptions = 102;
inline constexpr int modelProcAppend = 103;
inline constexpr int modelProcScenario = 104;
inline constexpr int modelProcMakeGraph = 105;
inline constexpr int modelProcMakeGroup = 106;
inline constexpr int modelProcMerge = 107;
inline constexpr int modelProcOverride = 108;
inline constexpr int modelProcExclude = 109;
inline constexpr int modelProcMakeResiduals = 110;
inline constexpr int modelProcControl = 111;
inline constexpr int modelProcAddAssign = 112;
inline constexpr int modelProcAddInit = 113;
inline constexpr int modelProcUnlink = 114;

// Add-factor assignment choices and set-value methods.
inline constexpr int addFactorIntercept = 0;
inline constexpr int addFactorVariableShift = 1;
inline constexpr int addFactorNone = 2;
inline constexpr int addFactorZero = 0;
inline constexpr int addFactorNoResidualAtActuals = 1;
inline constexpr int addFactorEqualToBaseline = 2;
inline constexpr int addFactorNoResidualAtActives = 3;

// Variable kinds as the scenario flags read them.
inline constexpr int modelVariableEndogenous = 0;

// One model variable as the scenario flags see it.
struct ScenarioFlagVariable {
    vstring name;             // upper case
    int kind = 0;             // 0 endogenous, 1 exogenous, 2 add factor, ...
    bool hasEquation = false; // an endogenous variable with its equation
};

// What applying the scenario flags asks of the model's variables, which the
// variable list answers: the variables, and the flags to set. Not owned by
// the model; the installer keeps it alive while installed.
class ScenarioFlagTarget {
public:
    virtual ~ScenarioFlagTarget() = default;
    virtual std::vector<ScenarioFlagVariable> variables() const = 0;
    // The variable's override flags: 1 overridden in the first scenario, 2 in
    // the second (0 for endogenous variables).
    virtual void setOverrideFlags(const vstring &name, int flags) = 0;
    // The tracked or traced flag of the equation of an endogenous variable.
    virtual void setEquationTracked(const vstring &name, int on) = 0;
    virtual void setEquationTraced(const vstring &name, int on) = 0;
    // The flags of the variable at the index of the latest `variables` answer
    // (of that name): its override flags, then, with withEquation, the tracked
    // and traced flags of its equation. By default through the calls by name
    // above, in that order.
    virtual void setVariableFlags(int index, const vstring &name, int overrideFlags,
                                  bool withEquation, int tracked, int traced);
};

// The transfer record of a scenario copy: replace or merge the lists, make
// the destination's override series, and the two positions in the list (a
// destination equal to the count makes a new scenario).
struct ScenarioCopyData {
    int replace = 1;
    int merge = 0;
    int createSeries = 1;
    int sourceIndex = 2;
    int destinationIndex = 2;
};

// A simultaneous model (type code 8): an equation set specified as text with
// the scenarios it is solved under, the solve options, the trace table and
// the message log. Owns all of these; never the objects its text links to
// nor the series its scenarios name. A scenario list always holds the active
// scenario. Owns its variable list, whose variables ask the model (as their
// `ModelVariableContext`) for the scenarios and options in force. The member
// list and the solver come later; the views and procedures that need them
// answer error 950 naming them.
class Model : public RPNModel, public ModelVariableContext {
public:
    // A text of capacity bytes; with names, one link line ":" + name for each
    // blank-separated word.
    explicit Model(int capacity = 0, const vstring &names = vstring());
    // For the record reader: scenarios empty unless withDefaultScenarios.
    Model(int capacity, bool withDefaultScenarios);
    ~Model() override;

    // --- Object protocol ---
    int typeCode() const override; // 8
    NobAttr &getAttributes() override;
    int viewMenuIndex() const override; // 8
    int procMenuIndex() const override; // 9
    // A new model with the text, the scenarios from the third on (replacing
    // or appending, the choices kept when among them) and the solve
    // options; named through `finishCopy`. Null on error.
    nobject *copy(const vstring &newName) override;
    // The views: 2 the model itself (its text), 7 a copy of the trace table,
    // 9 a copy of the message log, 80 the label; the views of later parts
    // (equations, variables, blocks, dialogs, ...) error 950 naming them.
    viewObject *makeView(int viewCode, int flag) override;
    // SOLVEOPT (102) applies the options; SOLVE (101) applies them and then
    // answers 950 (solving); SCENARIO (104), OVERRIDE (108), EXCLUDE (109);
    // the other procedures of the table error 950 naming them; views are left
    // to `makeView` (those not available error 950); any other code the
    // procedures of every object.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;

    // --- Settings ---
    SolveSpec &solveSpec() { return solveSpec_; }
    const SolveSpec &solveSpec() const { return solveSpec_; }
    ScenarioList &scenarios() { return scenarios_; }
    const ScenarioList &scenarios() const { return scenarios_; }
    Scenario *activeScenario() const { return scenarios_.active(); }
    // The alternate scenario; null when there is none.
    Scenario *alternateScenario() const { return scenarios_.alternate(); }
    MessageLog &messages() { return *messages_; }
    DenseTable &traceTable() { return *trace_; }
    // The model's variables (one per name its equations use).
    ModSerList &variables() { return *variables_; }
    const ModSerList &variables() const { return *variables_; }
    // The object the scenario flags go to: the model's own variables unless
    // another is set; null restores the variables.
    void setScenarioFlagTarget(ScenarioFlagTarget *target);

    // --- What the variables ask (ModelVariableContext) ---
    vstring activeScenarioAlias() const override;
    vstring activeScenarioName() const override;
    bool hasAlternateScenario() const override;
    vstring alternateScenarioAlias() const override;
    vstring alternateScenarioName() const override;
    bool isFirstScenario(int row) const override;
    bool isStochastic() const override;
    bool tracksMean(int row) const override;
    bool tracksStandardDeviation(int row) const override;
    bool tracksBounds(int row) const override;
    bool initExcludedFromActuals() const override;
    workfile *bindingWorkfile() const override;

    // --- Procedures ---
    // SOLVEOPT: the option list (`SolveSpec::applyOptions`); false on error.
    bool applySolveOptions(std::span<const vstring> options);
    // The options' echo at the head of a solve's log (the log's section must
    // be begun): "Solve Options: ", the direction and kind of simulation, a
    // forward solution, no interactions, the solver, iterations and
    // convergence, and for a stochastic solve the repetitions, coefficient
    // uncertainty and what is tracked.
    void logSolveOptions();
    // The largest lead of an endogenous variable (0 until compiling sets it).
    int largestEndogenousLead() const { return largestEndogenousLead_; }
    void setLargestEndogenousLead(int lead) { largestEndogenousLead_ = lead; }
    // SCENARIO: the scenario named by the typed argument text (cut before a
    // comment, trimmed, unquoted) is made (N), deleted (D), given an alias
    // (A=), given another's lists (I=) and made active, or alternate with C
    // (or an option "A"). Errors: 873 no name; 871 a bad alias or one another
    // scenario uses; 853 a missing scenario or source; 870 a new name that
    // exists; 872 a protected scenario deleted, re-aliased or given lists.
    // The first error ends the command with no further change.
    void scenarioCommand(const vstring &arguments, std::span<const vstring> options);
    // OVERRIDE and EXCLUDE: the active scenario's list becomes the arguments,
    // or with a first option M the words not in it are appended (EXCLUDE
    // compares names without their samples). Error 1028 on a protected
    // active scenario. Then the scenario flags are re-applied.
    void overrideCommand(const vstring &arguments, std::span<const vstring> options);
    void excludeCommand(const vstring &arguments, std::span<const vstring> options);

    // --- Single-variable toggles (answer 1 unless said) ---
    // On, or with trackAll off: the name enters or leaves trackedList.
    // Turning off with trackAll on asks whether to turn Track All off: Yes
    // turns it off and removes the name; No changes nothing and answers 0.
    int setTracked(const vstring &name, bool on);
    int setTraced(const vstring &name, bool on);
    int setOverridden(const vstring &name, bool on);
    // A sample other than "@ALL" (trimmed, upper-cased) is kept with the
    // name as NAME("SAMPLE").
    int setExcluded(const vstring &name, const vstring &sampleText, bool on);

    // --- Scenario operations (the scenario pages' actions) ---
    // A new scenario, made the active one.
    Scenario *createScenario();
    // Deletes a writable scenario: the last scenario becomes active (a new
    // one when none is left); a deleted alternate is replaced by the
    // scenario at position 1, else the new active one. Error 872 for a
    // protected scenario.
    void deleteScenario(Scenario *scenario);
    // The first of text, text1 .. text9 that names no scenario becomes the
    // scenario's name; the name stays when all are taken or the text is
    // empty. Error 872 for a protected scenario.
    void renameScenario(Scenario *scenario, const vstring &text);
    // User protection on or off; built-in scenarios keep theirs.
    void protectScenario(Scenario *scenario, bool on);
    // Copies overrides and excludes between scenarios: replace, or merge the
    // entries the destination lacks; with createSeries, every override entry
    // E gets its destination series E + alias from E + the source alias (or
    // from E when that is missing and E is a model variable) over the current
    // sample. A destination index equal to the count makes a new scenario.
    // Errors: 1029 same positions, 1030 a protected destination.
    void copyScenario(const ScenarioCopyData &data);
    // After an OK to the question, every override entry E with a series
    // E + alias copies it into E (made when missing) over the current sample.
    // Built-in scenarios are refused (872).
    void applyScenarioToBaseline(Scenario *scenario);

    // --- Scenario flags ---
    // Re-applies the override flags (first, second: null means the active
    // and the alternate scenario) and the tracked and traced flags through
    // the flag target; nothing without one.
    void applyScenarioFlags(const Scenario *first = nullptr, const Scenario *second = nullptr);

    // --- Members (model_members.cpp) ---
    ModEqSpec &members() { return *members_; }
    // The variables windows' shared selection: the model's variables, not
    // owned (a recompile may delete some; users drop those first).
    objectList &variablesSelection() { return variablesSelection_; }
    // Counts the compiles that made the member list anew: a member pointer
    // kept from an earlier count names no member any more.
    int memberGeneration() const { return memberGeneration_; }
    // Whether the member list is the specification (the compiled state).
    bool membersCurrent() const { return parsed_ != 0; }
    // The compiled equations in order (their numbers 0 .. n - 1).
    const std::vector<EqNode *> &equationArray() const { return equationArray_; }
    // A new member of the text read at the position (< 0: the end); answers
    // position + 1, or the position unchanged when a compile met a break.
    int insertMember(const vstring &text, int position);
    int memberIndex(const ModNode *member) const;
    // Classifies and reads the member's text from scratch: comment, link,
    // "@ADD" / "@INNOV" line or inline equation; a failure makes it an error
    // member holding the message.
    void parseMember(ModNode &member);
    // Turns a pending error into the member's (kind 70, equations deleted);
    // a user break while compiling is raised again. 1 when there was one.
    int markMemberError(ModNode &member);
    // UNLINK of one member: each linked equation becomes an inline member
    // with the estimates written in; the link member goes.
    void unlinkMember(ModNode &member);
    // Every member from the last to the first.
    void unlinkAll();
    // The UNLINK procedure: the model is made ready first (1017 when it has
    // errors); "@ALL"/"@A" unlinks all; other words name endogenous
    // variables whose members are unlinked (182 not a variable, 1019 not
    // endogenous: nothing unlinked); no word 1039.
    void unlinkCommand(const vstring &text);
    // Re-reads a link member from its object's current estimates, its
    // "@ADD"/"@INNOV" lines appended; with finish the compile is finished.
    // 1 when done, 0 for an inline member or while an error is pending.
    int updateMember(ModNode &member, bool finish);
    // Puts back a member from its written lines (`ModNode::writeLines`):
    // unless keepText, the first line (not an "@ADD" line) becomes its text,
    // read again; then each "@ADD" line naming one of its equations attaches
    // that factor (created when missing; a name in use as another kind is
    // passed over) and, with innovations, each "@INNOV" line sets its
    // equation's standard deviation or identity. The compile is not finished.
    void restoreAddFactors(ModNode &member, const std::vector<vstring> &lines, bool keepText,
                           bool innovations);

    // --- Specification text (model_text.cpp) ---
    // The source text into members, then `finishCompile`; statements run and
    // leave the text. A break or error leaves the source state.
    void compile();
    // Endogenous claims, leads and lags, add-factor and innovation lines, the
    // equation array, unused variables dropped, counts and scenario flags;
    // with reparse error members are read again first.
    void finishCompile(bool reparse);
    // Compiles when not in the compiled state; error 1017 when a member is an
    // error member. True when compiled and no error is pending.
    bool ensureCompiled();
    // Back to the source state (the members written into the text first).
    void invalidateMembers();
    // The members as text into the target (null: the model's own text);
    // nothing in the source state.
    void writeSpecification(TextObject *target = nullptr);
    // "@ADD[(V|N)] ENDOGENOUS ADDFACTOR": errors 1016, 6, 1019, 1020, 1004.
    void applyAddFactorLine(const vstring &line);
    // "@INNOV NAME VALUE": errors 1026, 6, 1019.
    void applyInnovationLine(const vstring &line);
    // Runs a statement line (ASSIGN, @ASSIGN, @PREFIX, @POSTFIX, @EXCLUDE,
    // @TRACE).
    void executeStatement(const vstring &line);
    // Pairs "@ALL alias": the active scenario's alias; an alias that does
    // not make legal names or that another scenario uses is error 871.
    void assignStatement(const vstring &text);
    void traceStatement(const vstring &text);
    // Dates (one: from it to it; three or more: error 41) then names.
    void excludeStatement(const vstring &text);
    // APPEND: a statement runs; in the compiled state the line is inserted
    // as members at the end and compiled, in the source state appended to
    // the text. Nothing for an empty line.
    void appendLine(const vstring &line);
    using TextObject::appendLine;
    // MERGE: an object of the workfile (error 6 when missing) as a link line,
    // or with option T the non-blank lines of a text file (stopping at the
    // first error; the path must be a regular file).
    void merge(const vstring &name, std::span<const vstring> options);
    // Lines of text inserted as members at the position (insert mode), or
    // the member at the position re-read from the first line and the rest
    // inserted after it; then the compile is finished.
    void editMembers(int position, bool insertMode, const vstring &text);
    // The same with the lines typed in the SpecInsert dialog (edit mode: the
    // member's text shown); nothing on Cancel; error 80 while a program runs.
    void editMemberInDialog(int position, bool insertMode, const vstring &text = vstring());
    // Paste at the position (32000: the end). With the names of the objects
    // a workfile window copied: each equation, model, system or VAR of the
    // current workfile (not this model) is offered as a link line with the
    // "Insert link to ..." question (Yes, All, No, Cancel). Without (null):
    // the clipboard's text in the SpecInsert dialog; error 418 shown when it
    // cannot be read.
    void pasteIntoMembers(int position, const std::vector<vstring> *copiedNames);
    // Deletes the variables no equation uses any more (kind 100).
    void dropUnusedVariables();
    // The statements of an old record's text run and leave the text.
    void convertStoredStatements();
    // The equations view as text: the header and one row per member.
    TextObject *makeEquationsText();

    // --- Solving (model_solve.cpp) ---
    // SOLVE: the model made ready, the solve sample, exclusion samples, the
    // variables bound to the active scenario's series, the solver, the log
    // header; then the periods (static last to first, dynamic first to last,
    // passes for a model with leads) and the alternate scenario when asked;
    // the results rounded and labelled. Clean-up runs in every case.
    void solve();
    // SOLVE's two ends: everything up to the periods (-1 when nothing was
    // begun, 0 begun with the error pending, 1 ready), and the clean-up that
    // every begun solve runs.
    int beginSolve();
    void endSolve();
    // The solve sample from the text (null: the solve options' text, else
    // the workfile's current sample), trimmed for the lags and leads; error
    // 1024 when nothing is left.
    bool setSolveSample(const vstring *text);
    // The solve sample while a solve or residual computation runs; null otherwise.
    const sample *solveSample() const { return solveSample_.get(); }
    // The solver while a solve runs; null otherwise.
    RPNsolver *solver() const { return solver_.get(); }
    // 0 while the active scenario is solved, 1 the alternate.
    int scenarioInSolve() const { return scenarioInSolve_; }
    // Whether the model's window is open (the detailed block report needs one).
    bool hasOpenWindow() const;
    // MAKERESIDS: per equation the series NAME_R of its residuals over the
    // solve sample, in an untitled group (answered; null on error).
    viewObject *makeResiduals();
    // The block report view (a new text); null on error.
    viewObject *makeBlockView();
    // The solver the benchmark and tests ask for: the Newton step by the
    // explicit inverse of the Jacobian.
    void setNewtonDenseInverse(bool on) { newtonDenseInverse_ = on; }
    // The passes of the last forward solution.
    int forwardPasses() const { return forwardPasses_; }

    // --- Add factors (model_add_factors.cpp) ---
    // The endogenous variables of the equations the text names: "@ALL"/"@A",
    // "@STOCHASTIC"/"@S", "@IDENTITY"/"@I" (with addFactorsOnly those
    // without a factor passed over), or endogenous names (6 not a variable,
    // 1019 not endogenous, 1032 no factor with addFactorsOnly); no word 1033.
    // The text is upper-cased in place. False on error, the list holding the
    // names before it.
    bool selectAddFactorEquations(vstring &text, std::vector<ModSeries *> &list,
                                  bool addFactorsOnly);
    // Gives each variable's equation a factor NAME_A of the choice's type
    // (addFactorIntercept, addFactorVariableShift), changes an existing one's
    // type only with changeExistingTypes, or removes it (addFactorNone, or
    // an identity with dropIdentities); with createBaseline the baseline
    // series is made (NA) when missing. Then recompiles, an error kept pending.
    void assignAddFactors(const std::vector<ModSeries *> &variables, int choice,
                          bool changeExistingTypes, bool createBaseline, bool dropIdentities);
    // ADDASSIGN: options N (remove), V (variable shift), C (change types).
    void addAssignCommand(const vstring &text, std::span<const vstring> options);
    // Sets the factors of the variables' equations over the sample text
    // (upper-cased in place, "@ALL" when empty) by the method: zero or the
    // baseline series (every observation between the sample's ends), or no
    // residual at actuals / at the active scenario's values (included
    // observations). baselineTarget writes the baseline series instead of
    // the active scenario's; the baseline method and overridesOnly pass over
    // factors not overridden. 851 names the missing baseline series.
    void setAddFactorValues(const std::vector<ModSeries *> &variables, vstring &sampleText,
                            int method, bool baselineTarget, bool overridesOnly);
    // ADDINIT: V=N / B / A, S=O / B, over the workfile's sample.
    void addInitCommand(const vstring &text, std::span<const vstring> options);
    // The equation's factor of the series kind solved, observation by
    // observation from the last, so that the equation has no residual at the
    // actual (atActuals) or active scenario's values; NA where data are
    // missing, and NA with a report on the status line and in the message
    // log where no value solves it.
    void solveAddFactor(EqNode &node, const sample &range, bool atActuals, int kind);
    // Attaches the variable of the name as the equation's factor (made when
    // missing; 1004 when it is in use), replaces or (empty name) removes it.
    void setAddFactorName(EqNode &node, const vstring &name);

    // --- Dialogs (model_dialogs.cpp) ---
    // View 36: GlobalAFAssign, then the assignment it chooses over all equations.
    void addFactorAssignDialog();
    // View 37: GlobalAFSet, then the values it chooses.
    void setAddFactorsDialog();
    // View 38: GlobalAFOverride: every factor overridden or none in the active
    // scenario (1028 for a protected one, before anything opens).
    void addFactorOverrideDialog();
    // View 35: LEVERSEARCH, filled from the variable (an endogenous one as the
    // target and trajectory, another as the control), then `solveControl`.
    void openControlSearchDialog(ModSeries *variable);
    // FactorInit for the equation's factor, then the initialisation it chooses.
    void initializeAddFactor(EqNode &node);

    // --- Control search (model_control.cpp) ---
    // CONTROL: the next three words are control, target and trajectory.
    void runControlProcedure(const vstring &arguments);
    // Checks the names (849), suspends stochastic solving, refuses a control
    // that is not overridden in the active scenario (849: the search writes
    // the series the model reads, which would otherwise be the actuals) and
    // searches; the status line then names the control's series.
    void solveControl(const vstring &controlName, const vstring &targetName,
                      const vstring &trajectoryName, const vstring &sampleText);
    // The search itself: per period the control value that brings the
    // target's solution to the trajectory (847, 848 for the wrong kinds).
    void searchControl(ModSeries &control, ModSeries &target, series &trajectory,
                       const vstring *sampleText);

    // --- Stochastic solve (model_stochastic.cpp) ---
    // Innovation indices, cleared accumulators, quantile filters, the
    // innovation covariance and its factor; the error state on failure.
    void setUpStochastic();
    // The estimation sample of the innovation covariance: the option's text,
    // else the workfile's first observation to the one before the solve
    // start ("@ALL" when that start is below the 11th observation or
    // cannot be read).
    vstring innovationSampleText();
    // The innovation covariance over the sample for n stochastic equations:
    // residual products at actual values summed where both exist, divided
    // by the larger residual count, scaled and multiplied as the options
    // say. Null with the error pending on failure.
    std::unique_ptr<TriangularMatrix> innovationCovariance(const sample &smpl, int n,
                                                           bool messages);
    // The period's innovations into the vector; in a dynamic solve passed
    // through the equations' ARMA errors.
    void drawPeriodInnovations();
    // The start of a repetition: variables reset (exogenous shocks drawn),
    // linked coefficients drawn when asked, ARMA histories restarted.
    void drawRepetitionUncertainty();
    // One draw of the node's linked coefficient set, unless coefficient
    // uncertainty is off or the set is among those drawn this repetition.
    void drawCoefficientsOnce(EqNode &node, std::vector<const coefficient *> &drawn);
    // The repetitions, their accumulation and the final statistics.
    void solveStochastic();
    void runRepetition();
    // A successful repetition's paths join the buffer; a full buffer (or the
    // end of the run) goes into the sums and filters, repetitions in order.
    void accumulateRepetition();
    void flushRepetitions();
    // The rows a repetition buffers, per tracked variable in equation order:
    // the active values (row 0, y null), the alternate ones, and active minus
    // alternate (x - y), with the sums and filter each goes into. Gathered
    // once per solve (the series do not move while it runs), so that a
    // repetition reads its values without walking the variables again; both
    // the buffer's writer and its reader take the rows in this one order.
    void collectStochasticRows();
    void finishStochasticStatistics(int successes);
    void clearStochasticStatistics();
    SimulationInnov *simulationInnov() const { return innovations_.get(); }

    // --- Record ---
    // The text as the record stores it (the model's own text, written from
    // the members in the compiled state).
    std::string specificationText();

    // --- Result series (model_series_dialog.cpp) ---
    // The records of the result dialogs, made on first use; kept while the
    // program runs (the model's record has no place for them).
    ModelResultRecords &resultRecords();

    // The state of a model just made or read: not parsed, nothing solving,
    // counters 0, the text read from its start, the message log's pane without
    // word wrap.
    void resetState();

private:
    void buildMembers(bool withDefaultScenarios);
    // The 950 of a view or procedure a later part builds.
    void notAvailable(int code);
    // Views 30 to 32: the merge dialog, the scenario sheet or the solve
    // sheet (the batch-mode error when no dialog may open), then the
    // current view made again.
    viewObject *runDialogView(int viewCode, int flag);
    void editActiveList(bool excludes, const vstring &arguments, std::span<const vstring> options);
    bool isModelVariable(const vstring &name) const;

    ScenarioList scenarios_{false};
    SolveSpec solveSpec_;
    std::unique_ptr<MessageLog> messages_;
    std::unique_ptr<DenseTable> trace_;
    int armaCount_ = 0;       // equations with ARMA terms (set by compiling)
    int parsed_ = 0;          // 1 when the member list is the specification
    int scenarioInSolve_ = 0; // 0 active, 1 alternate
    int parseProgress_ = 0;
    int compiling_ = 0;
    int largestEndogenousLead_ = 0; // of the variables; 1 or more: a forward solution
    // Member reading (model_members.cpp).
    void readLink(ModNode &member);
    void readModelLink(ModNode &member, Model &linked);
    void readInlineEquation(ModNode &member);
    void claimEndogenous(ModNode &member);
    void showCompileProgress();
    // Compiles the upper-cased text into the node's equation with the
    // variables as names.
    bool compileEquation(EqNode &node, const vstring &text);
    // Compile steps (model_text.cpp).
    void assignEndogenous();
    void collectLeadsAndLags();
    void applyMemberStatements();
    void buildEquationArray();
    void appendLinesAsMembers(const std::vector<vstring> &lines);

    // Control search (model_control.cpp): the delay after which the target
    // reacts to the control over the solve sample (-1: none found), and the
    // log's header.
    int detectControlLag(ModSeries &control, ModSeries &target);
    void logControlSearchHeader(const ModSeries &control, const ModSeries &target,
                                const series &trajectory);

    // Solving (model_solve.cpp).
    bool bindVariables();
    // The lags before the solve sample and the leads after it that a
    // solution series lacks are taken from the actual series.
    void fillLagWindows();
    void releaseVariables();
    // Residuals at actual values: endogenous variables read their actuals,
    // the others their inputs (the base values of a shocked input); with
    // false, every variable back to its active working series.
    void useResidualData(bool actuals);
    void switchVariables(int kind);
    void buildExclusionSamples();
    void logSolveHeader();
    bool logTermination();
    void solveDeterministic();
    void solvePeriods(int kind, bool forward, int traceLevel);
    void runForwardPasses(int traceLevel);
    void applyTerminalConditions();
    void setPeriodNA(int t, int kind);
    void clearSolution(int kind);
    void roundSolution(int kind);
    void labelSolutionSeries(int kind);
    // Whether the alternate is solved and accumulated in a stochastic solve.
    bool stochasticAlternate() const;
    std::unique_ptr<sample> solveSample_;
    std::unique_ptr<RPNsolver> solver_;
    std::unique_ptr<SimulationInnov> innovations_; // while a stochastic solve runs
    // The last innovation covariance factored, and its factor (simulation_innov.h).
    std::unique_ptr<SimulationFactorMemo> factorMemo_;
    std::vector<EqNode *> undrawnLogged_; // coefficient sets reported as not drawn
    // Paths of successful repetitions not yet accumulated, one repetition
    // after the other (accumulateRepetition).
    std::vector<double> repetitionPaths_;
    struct StochasticRow {
        ModSeries *variable;
        int row;
        const double *x;
        const double *y; // null: x alone
        int length;
        double *sum;     // null when the row keeps none
        int sumLength;
        double *squares; // null without standard deviations
        int squaresLength;
        QuantileFilter *filter;
        std::vector<double> *shifts; // the first success's values
    };
    std::vector<StochasticRow> stochasticRows_;
    bool stochasticRowsReady_ = false;
    // How a repetition starts afresh, gathered at the first repetition of a
    // solve: the block copies of the variables that take their actual values
    // (ModSeries::planRepetitionCopies), then the other variables that reset
    // (ModSeries::resetsForRepetition) in list order.
    std::vector<RepetitionCopy> resetCopies_;
    std::vector<ModSeries *> resetVariables_;
    bool resetVariablesReady_ = false;
    int bufferedRepetitions_ = 0;
    std::size_t repetitionStride_ = 0; // values a repetition stores
    bool newtonDenseInverse_ = false;
    int forwardPasses_ = 0;
    std::unique_ptr<ModEqSpec> members_;
    objectList variablesSelection_{20};   // not owning
    int memberGeneration_ = 0;            // compiles that made the members anew
    std::vector<EqNode *> equationArray_; // the compiled equations; owned by the members
    std::unique_ptr<ModSerList> variables_;
    std::unique_ptr<ScenarioFlagTarget> variableFlags_; // the flags onto variables_
    ScenarioFlagTarget *flagTarget_ = nullptr;          // variableFlags_ or one set by the caller
    std::unique_ptr<ModelResultRecords> resultRecords_; // made on first use
};

// "\tRepetitions " + (c - a + 1) + "-" + c + ": successful " + the time when
// a = b, else ": " + (a - b) + " failure(s) " + the time.
vstring formatRepetitionReport(int a, int b, int c);

// The text of the current workfile's sample; "@ALL" without one.
vstring workfileSampleText();

// The model's keyword table.
const KeywordEntry *modelKeywordTable();
// Whether objects of the type code can be linked or merged into a model:
// equations, models, systems and VARs.
bool isModelLinkType(int typeCode);
// Whether the line is a model statement: its first word (of the first ten
// characters) is ASSIGN, @ASSIGN, @EXCLUDE, @TRACE, @POSTFIX or @PREFIX.
bool isModelStatement(const vstring &line);

} // namespace zolvin
