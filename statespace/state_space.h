// state_space.h: `StateSpace`, the workfile object of a state-space model: its specification
// text, the classification of that text into signal, state and error lines, and the results of
// its last estimation.
#pragma once

#include "core/objects/object.h"
#include "core/text/command.h"
#include "model/rpn_model.h"
#include "statespace/state_space_codes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

struct KeywordEntry;
class coef_list;
class series_list;
struct SSelectTransfer;
class DenseTable;
class Matrix;
class SSHandler;
class TriangularMatrix;
class Vector;
class viewObject;

// Kinds of classified specification lines (`StateSpace::lineKinds`).
enum class SpecificationLineKind : int {
    signal = 0,   // a signal (measurement) equation
    state = 1,    // a state (transition) equation
    variance = 2, // an @EVAR line
    errorName = 3 // an @ENAME line
};

// Option strings of a command or estimation dialog.
inline constexpr int stateSpaceOptionCount = 20;
// Rows of `StateSpace::signalStats`.
inline constexpr int signalStatisticRows = 20;

// A state-space model (type code 13): its specification text (the
// `RPNModel` part), the analysis of that text into lines, names and counts
// (`classifySpecificationLines`), the estimation options and the results of
// the last estimation, which never outlive the text they came from: every
// accepted change of the text clears them. Owns its result objects; never
// the workfile's coefficients, series or prior objects it names. Written to
// workfiles and databases as record 49 (statespace_record.h).
class StateSpace : public RPNModel {
public:
    // An empty specification with room for capacity bytes, every name list
    // empty, no results.
    explicit StateSpace(int capacity = 0);
    ~StateSpace() override;
    StateSpace(const StateSpace &) = delete;
    StateSpace &operator=(const StateSpace &) = delete;

    // --- Object protocol ---
    int typeCode() const override; // 13
    // The state-space class's registered record with the keyword table.
    NobAttr &getAttributes() override;
    int viewMenuIndex() const override; // 54 estimated, 57 otherwise
    int procMenuIndex() const override; // 55 estimated, 58 otherwise
    // The stored view code with estimates; the specification without.
    int currentViewCode() const override;
    std::int64_t estimationTime() const override; // estimatedAt, 0 without estimates
    // A new object with this one's text (taken back from its pane first),
    // names, counts, options, messages, estimates and copies of the result
    // objects; the analysis of the text is left to the copy's next
    // classification. An estimated copy opens on view 1. Named through
    // `finishCopy`.
    nobject *copy(const vstring &newName) override;
    // The view of a View or Procs menu code: view 0 is the object itself (the
    // output, view 1, too while there are no estimates); a view that fails
    // falls back to view 0; codes without a view (17-19, 25-29, above 38)
    // make nothing.
    viewObject *makeView(int viewCode, int flag) override;
    // APPEND and ADD (107): the argument text as a new line (through the
    // shown pane when there is one), taken back, results cleared, code 0;
    // refused by the pane: error 999. SPEC and TEXT (0): nothing here (the
    // command layer shows view 0). STATS without estimates: 635 "Sspace". MAKEFILTER (106): the new
    // object named by the first option, else the argument. MAKERESIDS (104): error 950 naming it.
    // Other codes: the procedures every object has.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // The text of a shown pane taken back. Edits of an estimated object
    // outside a program first ask "invalidate estimates" (Yes, No, Cancel):
    // Yes clears the results; No drops the pane's edits and answers false;
    // Cancel keeps them and answers false. A text taken back that differs
    // from the object's clears the results (in a program too). False when
    // storing failed.
    bool syncFromWindow() override;
    // Whether an edit waiting in a shown pane was taken back (`syncFromWindow`).
    bool confirmPendingEdit();

    // --- Life cycle ---
    // Empties sampleText, the analysis (`resetSpecificationAnalysis`) and
    // the results (`clearResults`).
    void reset();
    // No estimates: estimated 0, logLikelihood NA, the result counts 0, no
    // messages, every result object deleted.
    void clearResults();
    // This object takes the source's text (from its pane first), names,
    // counts, options, messages and estimates, with copies of its result
    // objects. Nothing while an error is pending.
    void copyFrom(StateSpace &source);
    // Adds an estimation header line; every line is kept, in order.
    void addMessage(const vstring &line);
    int messageCount() const { return static_cast<int>(messages.size()); }
    // Reads the estimation settings from the option strings: useBHHH when
    // an option starts with B; the current iteration limit and convergence
    // from the settings, then from M= (above 0) and C= (clamped to
    // [1e-24, 0.2], NA ignored); fastDerivatives and showOptions from
    // DERIV= and SHOWOPTS. Nothing while an error is pending; an error
    // raised evaluating C= or M= stays pending.
    void applyEstimationOptions();

    // --- Estimation (ss_estimation.cpp) ---
    // The ML procedure: the options (when given) replace the object's, the text is taken
    // back, the results cleared, the sample set to the workfile's current one; a new handler
    // estimates, and is deleted afterwards; the object is marked modified either way.
    void estimate(std::span<const vstring> given);
    // The window's Estimate: the "MLAdvEst" dialog filled from the options and the sample (the
    // workfile's when none), shown until its entries pass or it is cancelled; OK's answer
    // becomes the sample and the options ("B" for BHHH only, "M=", "C=", "DERIV=",
    // "+SHOWOPTS" or "-SHOWOPTS"), the window's text is taken back (a refusal: 999) and the
    // model estimated over that sample. True when the object holds estimates afterwards;
    // Cancel changes nothing (cancelled, when given, tells it apart from a failure).
    bool estimateFromDialog(bool *cancelled = nullptr);
    // A signal statistics matrix of 20 NA rows for the run; the observation count.
    void prepareResults(int observations);
    // Deletes the handler of the computation in hand, if any.
    void releaseHandler();
    // The estimated coefficients into the workfile's coefficient objects: with keep the old
    // values go to savedCoefs and nothing is marked; without, the members and the workfile
    // are marked modified. False (nothing done) without estimates or coefficients.
    bool installEstimatedCoefficients(bool keep);
    // savedCoefs back into the coefficient objects; without them a status line says so.
    void restoreCoefficients();

    // --- MAKEFILTER (ss_make_filter.cpp) and the auto-specification (ss_auto_spec.cpp) ---
    // A new unestimated state space whose text is this one's with the estimates written in place
    // of the coefficients: a comment line naming this object and the clock's date and time, then
    // an empty line before each line upper-cased, PARAM lines dropped; this object's sample.
    // Named when a name is given (a refused name is shown and the object stays unnamed);
    // unnamed, it is shown in its window. The workfile's coefficients are left as they were.
    // 635 "Sspace" without estimates.
    void makeFilter(const vstring &name);
    // Define State Space: the auto-specification sheet; on OK the results are cleared and the
    // text replaced by the generated lines. True when the text was replaced.
    bool autoSpecify();

    // --- Output and gradients (ss_output.cpp) ---
    // The estimation output; null with 635 when there are no estimates.
    std::unique_ptr<DenseTable> makeOutputTable();
    // The gradient spreadsheet (table) or graph at the estimates.
    viewObject *makeGradientsView(bool table);
    // The gradient summary table at the estimates (at the workfile's values without them).
    viewObject *makeGradientSummary();
    // MAKEGRADS: the named gradient series as a group.
    void makeGradients(const vstring &names, std::span<const vstring> given);
    // The coefficient covariance view; 24 without coefficients.
    viewObject *makeCoefficientCovarianceView();

    // --- Result runs and result series (ss_results.cpp) ---
    // The output names of the states or signals: each name mapped through a pattern with * or
    // ? (`applyNamePattern`), else the pattern as the list itself; error 716 "in state series
    // procedure" or "in signal series procedure", and the empty text, when their number is not
    // m (n).
    vstring makeOutputNames(bool states, const vstring &pattern);
    // The engine's result of the kind (ss_select.h: resultEngineFilter or
    // resultEngineSmoother) for every observation of the estimation sample, one row each, at
    // the estimates (workfile's coefficients put back bit for bit). Error 500 for a target
    // narrower than the kind or with fewer rows; the errors of the handler set-up.
    void resultMatrix(std::uint32_t kind, int engine, Matrix &target);
    // Whether the selection's names are usable for the signals or states: a plain list must
    // have one name each (716); a wildcard pattern for signals needs distinct signal names
    // without expressions (480) and must not be "*" (715). The status line says why not; the
    // error stays pending.
    bool checkResultNames(const SSelectTransfer &selection, bool states);
    // MAKESIGNALS and MAKESTATES: one result of every signal (state) into named series, NA
    // outside the estimation sample, through the options (T=, N=) and names, else the
    // selection dialog (error 80 where no one can answer it). Needs estimates (635).
    void makeSignalsOrStates(bool states, std::span<const vstring> given, const vstring &names);
    // MAKEENDOG: the group of the signal series, named when a name is given.
    void makeEndogenousGroup(const vstring &name);
    // The group of the signal dependents (expression signals as auto-series); null with the
    // error of the specification pending.
    std::unique_ptr<series_list> makeSignalGroup();
    // UPDATECOEFS: the estimates into the workfile's coefficients, marked modified; 24 "in state
    // space specification" without coefficients.
    void updateCoefficients();

    // --- Structure, state, residual and Wald views, the model-link text (ss_views.cpp) ---
    // STRUCTURE: the coefficients (c, T, d, Z) or the covariances (Q, H, G) of the system as
    // element texts (description) or as values. Values of a time-varying system are taken at
    // the observation of the date text, else (no program running) of the observation dialog
    // preset to the sample's first, else at the sample's first; 41 outside the workfile; null
    // without an error when the dialog is cancelled.
    viewObject *makeStructureView(bool coefficients, bool description, const vstring &dateText);
    // STATEINIT and STATEFINAL: the vector or covariance of the initial state (the priors of
    // the specification without estimates) or of the final state (635 without estimates).
    viewObject *makeStateVectorView(bool vector, bool initial);
    // The stored final state into a vector (sym) of order m; 635 without estimates.
    void copyFinalStateVector(Vector &target);
    void copyFinalStateCovariance(TriangularMatrix &target);
    // RESIDCOR and RESIDCOV: the moments of the (standardized) one-step residuals across the
    // signals over the rows without NA; 635 without estimates.
    viewObject *makeResidualMomentView(bool correlation, bool standardized);
    // WALD: the test of the restrictions at the estimates; 635 without estimates, 24 without
    // coefficients.
    viewObject *makeWaldTest(const vstring &restrictions);
    // The estimated signal and state equations, one line each followed by an empty one, with
    // the coefficients substituted (mode 0 values, else placeholders) and without bracket
    // terms; error, name and prior lines dropped. 635 without estimates.
    nobject *makeRepresentationText(int mode) override;
    // ENDOG: the signal series as a spreadsheet, or as a line graph.
    viewObject *makeEndogenousSheet();
    viewObject *makeEndogenousGraph();
    // The menu views above (View-menu codes 2-5, 7, 11-14, 20-23) and Make Model (38),
    // attached under their recorded codes.
    viewObject *makeSystemView(int code, bool report);
    // Whether a keyword code is one of STRUCTURE, WALD, RESIDCOR, RESIDCOV, ENDOG, STATEFINAL,
    // STATEINIT or MAKEMODEL.
    static bool isSystemViewCommand(int code);
    // Those commands with their options and arguments; the code becomes the View-menu code
    // recorded.
    viewObject *runSystemViewCommand(int &code, std::span<const vstring> given,
                                     const vstring &arguments);
    // --- Forecasts and result graphs (ss_forecast.cpp, ss_graphs.cpp) ---
    // FORECAST: the record from the defaults, options and names, run without its dialog when
    // words were given and a program runs or they pass the checks; else the dialog (error 80
    // where no one can answer it), again while the answer fails. The forecast series; with the
    // graph switch, the forecast graph (null from the recorder). 635 without estimates, 99 for
    // a sample with gaps, the runs' errors.
    viewObject *forecast(std::span<const vstring> given, const vstring &names);
    // SIGNALGRAPHS, STATEGRAPHS: option T= selects the result, else the graph dialog (nothing
    // where no one can answer: no options in a program draw the default). 635, 194.
    viewObject *makeResultGraphView(bool states, std::span<const vstring> given);
    // RESIDS: actual, predicted and standardized residual of every signal. 635.
    viewObject *makeResidualGraphs(bool smoothed);

    // --- @-members (ss_members.cpp) ---
    // The statistics, coefficients and filter and smoother results by member name (upper case
    // or not; the caller's text is not changed); every member but @NAME needs estimates (635).
    ObjectRef evaluateDataMember(const vstring &member) override;
    const KeywordEntry *dataMemberTable() const override;
    // The table's code and kind; any other word is a number member (code -1, kind 263) that
    // `evaluateDataMember` reads as a coefficient reference of the specification (105 when it
    // is none).
    int memberCode(const vstring &member, int *kind) const override;
    // The engine, kind and width of a result member (@PRED_STATE, ...); false with error 500
    // for another name.
    bool lookupFilterResult(const vstring &name, std::uint32_t &kind, int &engine,
                            int &columns) const;

    // --- The specification (state_space_classify.cpp) ---
    // Classifies the text's lines: kinds, line numbers, name lists and
    // counts. Errors: 84 for a text without lines; 14 "Syntax error" with
    // the detail "in " and the quoted upper-cased line (or bracket text);
    // 701, 702 for bracket terms; 713 "Illegal specification" with the
    // detail "- no state equations" or "- no signal equations" (the second
    // when both are missing); errors of the signal group. The scan stops at
    // the first error and keeps what it had found. Nothing while an error
    // is pending.
    [[nodiscard]] bool classifySpecificationLines();
    // Every count of the analysis 0, every name list empty, one line entry
    // holding -1.
    void resetSpecificationAnalysis();
    // The 0-based position of the name among errorNames, or -1 (also while
    // an error is pending).
    int namedErrorIndex(const vstring &name);
    // The error indexes of an @EVAR target VAR(E) or COV(E1, E2): error 14
    // "Syntax error" with the detail "in " + context for another head or a
    // missing argument, 216 for more than 20 arguments, 711 with the
    // context for an error name not declared.
    [[nodiscard]] bool parseCovarianceTarget(const vstring &target, int &first, int &second,
                                             const vstring &context);
    // The text line index of the k-th (from 0) state equation, signal
    // equation or @EVAR line; -1 when there are not that many.
    int lineOfStateEquation(int k) const;
    int lineOfSignalEquation(int k) const;
    int lineOfVarianceAssignment(int k) const;

    // --- Members: the specification's analysis ---
    std::array<vstring, stateSpaceOptionCount> options; // of the last ML command or dialog
    command sampleText;           // estimation sample, taken from the workfile when ML starts
    command coefNames;            // coefficient references of the specification, blank separated
    command allNames;             // stateNames then signalNames
    command signalNames;          // signal dependents in text order, each followed by a blank
    command stateNames;           // state names in text order, each followed by a blank
    command laggedStateNames;     // each state name with "(-1)", each followed by a blank
    command errorNames;           // named errors, distinct and sorted, single blanks between
    vstring meanPriorName;        // the name on the last @MPRIOR line; empty without
    vstring variancePriorName;    // the name on the last @VPRIOR line; empty without
    int sampleObs = 0;            // observations of the estimation sample (N)
    int informativeObs = 0;       // observations with at least one signal available
    int partialObs = 0;           // observations with some but not all signals missing
    int coefCount = 0;            // estimated coefficients (k)
    int evarCount = 0;            // @EVAR lines
    int stateCount = 0;           // state equations (m)
    int signalCount = 0;          // signal equations (n)
    int diffuseCount = 0;         // states whose initial variance is diffuse
    int namedErrorCount = 0;      // names in errorNames
    int inlineErrorCount = 0;     // bracket terms with a variance and no error name
    int useBHHH = 0;              // 1 when an option starts with B
    int showOptions = 0;          // SHOWOPTS
    int fastDerivatives = 0;      // 1 fast (one-sided) numeric derivatives, 0 accurate
    int duplicateSignals = 0;     // 1 when the signal names are not distinct
    int expressionSignals = 0;    // 1 when a signal dependent is an expression
    std::vector<int> lineKinds;   // per classified line: `SpecificationLineKind`; {-1} when none
    std::vector<int> lineNumbers; // per classified line: its index among the text's lines

    // The text base's view flag, carried by the record.
    std::int16_t viewFlagWord = 0;

    // --- Members: the results ---
    int estimated = 0;                               // 1 while the object holds valid estimates
    std::int64_t estimatedAt = 0;                    // seconds of the clock at the last estimation
    std::vector<vstring> messages;                   // estimation header lines, in the order added
    double logLikelihood = 0.0;                      // of the last run; NA when there is none
    std::unique_ptr<Matrix> signalStats;             // 20 statistic rows by n signals
    std::unique_ptr<Vector> startCoefs;              // coefficients at the start of the run (k)
    std::unique_ptr<Vector> coefs;                   // estimated coefficients (k)
    std::unique_ptr<Vector> initStateMean;           // (m)
    std::unique_ptr<Vector> finalStateMean;          // (m)
    std::unique_ptr<TriangularMatrix> coefCov;       // (k)
    std::unique_ptr<TriangularMatrix> signalCov;     // standardized prediction errors (n)
    std::unique_ptr<TriangularMatrix> initStateVar;  // (m)
    std::unique_ptr<TriangularMatrix> finalStateVar; // (m)
    std::unique_ptr<Vector> savedCoefs; // workfile coefficients kept while estimates are installed
    std::unique_ptr<SSHandler> handler; // the computation in hand; none between commands

private:
    // A filter or smoother result member over the estimation sample (ss_members.cpp).
    ObjectRef resultMember(const vstring &name);
    // The scan behind `classifySpecificationLines`.
    void scanSpecificationLines();
    // Records one classified line; false with the error pending.
    bool classifyLine(const vstring &line, int lineIndex);
    // The summaries after the scan: allNames, expressionSignals,
    // duplicateSignals, errorNames sorted.
    void finishSpecificationAnalysis();
    // The line number of the k-th classified line of the kind; -1 when none.
    int lineOfKind(SpecificationLineKind kind, int k) const;
};

// The bracket of a computation at the estimates: keeps the workfile's coefficient values
// itself, installs the estimated ones (when there are estimates) and, on every exit (errors
// and user breaks included), deletes the object's handler and puts the kept values back bit
// for bit.
class EstimatedCoefficientScope {
public:
    explicit EstimatedCoefficientScope(StateSpace &object);
    ~EstimatedCoefficientScope();
    EstimatedCoefficientScope(const EstimatedCoefficientScope &) = delete;
    EstimatedCoefficientScope &operator=(const EstimatedCoefficientScope &) = delete;

private:
    StateSpace &object_;
    std::unique_ptr<coef_list> list_;
    std::unique_ptr<Vector> saved_;
};

// The keyword table of state-space views and procedures.
const KeywordEntry *stateSpaceKeywordTable();
// The first word of the keyword table with the code; empty for none.
vstring stateSpaceKeywordOf(int code);
// The state space of an object, or null.
StateSpace *asStateSpace(object *obj);

// Whether the first token of a line (upper-cased by the caller) makes it a
// specification line: false for the empty token, the skipped keywords
// (INST, PARAM, @PARAM, ASSIGN, @ASSIGN, @TRACE, @EXCLUDE, @, @LOGL, @DERIV,
// @DERIVSTEP, @BYEQN, @BYOBS, @TEMP; exact comparison) and a comment.
bool isSpecificationLine(const vstring &firstToken);
// The error name and variance of a bracket term's comma-separated items:
// VAR, @VAR or @EVAR = the variance, ENAME or @ENAME = the error name, an
// item without "=" the variance; a later item replaces an earlier one of its
// kind. Error 14 with the detail "in " and the quoted upper-cased bracket
// text for another key. Both outputs emptied first; nothing else while an
// error is pending.
[[nodiscard]] bool parseBracketTerm(const vstring &bracket, vstring &errorName, vstring &variance);

} // namespace zolvin
