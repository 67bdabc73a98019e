// rpn_array.h: `RPNArray`, an ordered set of compiled equations that owns what it compiles, with
// the solved-for variable of each equation, evaluation over a sample, the Jacobian and the
// dependency graph that orders the equations into blocks.
#pragma once

#include "core/text/vstring.h"
#include "model/equation_set/set_jacobian.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zolvin {

class coef_list;
class ExpressionNameContext;
struct ObservationError;
class Matrix;
class nobject;
class RPNequation;
class sample;
class series_list;
class SparseGraph;
class Vector;

// Flag of `RPNArray::addEquation`: the text may be an expression without "=".
inline constexpr int equationSetExpressionFlag = 0x1000;

// Modes of `RPNArray::collectCoefficients`.
inline constexpr int armaCoefficientsLast = 1; // every equation's ARMA terms after all others
inline constexpr int armaCoefficientsInterleaved = 2; // each equation's ARMA terms after its own

// The steps the solvers differentiate with.
inline constexpr double solverRelativeStep = 1e-06;
inline constexpr double solverMinimumStep = 1e-09;

// An ordered set of compiled equations. Equations added with `addEquation`
// belong to the set and go with `clear` or the set; `reset` empties the list
// without deleting them, for owners that fill the list with equations held
// elsewhere (`adoptEquation`). The compile context is only pointed to.
//
// What the set derives from the list: the variable list (position j the
// variable solved by equation j), the Jacobian of the residual forms with
// respect to those variables (set_jacobian.h: only the elements an equation
// can have, never an n x n store), the dependency graph (block_structure.h)
// and a block's gradient. `reset` drops all of them.
//
// The operations that compile, collect, bind, evaluate or differentiate
// return at once while an error is pending and stop their loops over the
// equations when one is set; `clear`, `reset`, `dropJacobian`,
// `removeLastEquation` and the setters work regardless.
class RPNArray {
public:
    RPNArray();
    ~RPNArray();
    RPNArray(const RPNArray &) = delete;
    RPNArray &operator=(const RPNArray &) = delete;

    // The object handed to the compiler with every equation added later.
    void setCompileContext(const nobject *context) { compileContext_ = context; }
    const nobject *compileContext() const { return compileContext_; }
    // The model's variable list as the name context of every equation compiled
    // later (`RPNequation::setNameContext`): their series names become the
    // model's variables. Null: the workfile's series, as a plain compile.
    void setModelContext(ExpressionNameContext *context) { nameContext_ = context; }
    ExpressionNameContext *modelContext() const { return nameContext_; }

    // --- The list ---
    // Lets the busy-time pump run, then compiles the text (upper-cased in
    // place) with the flags and the compile context and appends it: its number
    // is the old count. Nothing for an empty text or when the pump reports a
    // break (error 1 pending) or an error is pending. Error 14 for a text
    // without "=" unless the flags hold 0x1000; on any error the detail is
    // extended by " in " and the first 80 characters of the text in double
    // quotes, and nothing is added. True when the equation was added.
    [[nodiscard]] bool addEquation(vstring &text, int flags);
    // Compiles the text as `addEquation` does into a new equation that takes
    // the place of equation k (deleted when owned); on failure equation k
    // stays as it was and the error is pending. True when replaced.
    [[nodiscard]] bool replaceEquation(int k, vstring &text, int flags);
    // Appends an equation owned elsewhere (taken back by `reset`).
    void adoptEquation(RPNequation *equation);
    // Exchanges the equations at positions i and j.
    void swapEquations(int i, int j);
    // Deletes the last equation (unless adopted) and shortens the set by one;
    // nothing on an empty set.
    void removeLastEquation();
    // Deletes every owned equation, then `reset`.
    void clear();
    // Empties the list without deleting any equation; the variable list, the
    // Jacobian and the gradient go.
    void reset();

    int count() const { return static_cast<int>(equations_.size()); }
    RPNequation *equation(int i) const { return equations_[i].equation; }

    // --- Solved-for variables ---
    // A new list of the equations' dependent variables, in equation order:
    // the first reference of each (the second when the first is the
    // workfile's zero series); an unnamed expression series stands for the
    // first object its formula reads (the next reference when it reads
    // nothing). Unless allowDuplicates an object listed already at the same
    // lag is not added again. Null while an error is pending.
    std::unique_ptr<series_list> makeVariableList(bool allowDuplicates) const;
    // Builds the set's variable list when there is none (no duplicates);
    // error 636 when it does not hold one variable per equation (the list is
    // kept). True when the list holds one per equation.
    bool ensureVariableList();
    // The variable list; null until `ensureVariableList`.
    series_list *variables() const { return variables_.get(); }

    // --- Coefficients, binding and evaluation ---
    // A new list of the coefficients the equations use, each once at its first
    // appearance; with armaCoefficientsInterleaved each equation's ARMA
    // coefficients follow its own, with armaCoefficientsLast all equations'
    // ARMA coefficients follow all others. In those modes an equation whose
    // ARMA terms follow no coefficient is error 856. Null for an empty set and
    // on error.
    std::unique_ptr<coef_list> collectCoefficients(int armaMode) const;
    // Binds every equation's data pointers. False on error.
    bool bindTargets();
    // Builds every missing residual form (with the compile context) and binds
    // them all; with only, those of the equations flagged in it (one flag per
    // equation) and no others. False on error.
    bool buildResidualForms(const std::vector<char> *only = nullptr);
    // Evaluates the equations into their targets over the sample's included
    // observations. byEquation 0: every equation at one observation before the
    // next, so an equation reads what earlier equations stored at the same
    // observation (the whole-sample statistics of every equation computed
    // before the first); the error raised is the first one met in that order.
    // byEquation 1: each equation over every observation before the next, its
    // statistics computed just before it (equations without a target are
    // skipped); the error raised is the first one of the first equation that
    // meets one. Targets are marked modified; values stored before the error
    // stay, those after it are unspecified. False on error.
    //
    // How the values are computed does not show in them: an equation whose
    // values cannot depend on the order of its observations goes through the
    // strip evaluator over the whole sample at once (`RPNequation::
    // evaluateSampleInStrips`), the others one observation at a time; and
    // observation order runs as equation order wherever the two give the same
    // values (see `observationOrderRunsByEquation`).
    // With only, the equations flagged in it (one flag per equation) and no
    // others, in the same order and with the same rules.
    bool evaluateOverSample(const sample &smpl, int byEquation,
                            const std::vector<char> *only = nullptr);
    // One flag per equation: those whose values the series target takes
    // within a pass, its writers and, through every lead and lag, the writers
    // of what they read; and every equation that writes no series. The
    // flagged equations evaluated alone give target the values a pass over
    // all of them gives it where `evaluationIsRepeatable` holds.
    std::vector<char> equationsFeeding(const nobject *target) const;
    // Whether evaluation observation by observation gives the same values
    // when it runs equation by equation: every equation writes a series of
    // its own at lag 0 (no coefficient target, no expression without target,
    // no ARMA term, random draw or model context, no expression series read),
    // and an equation reads another's target only where both orders have it
    // in the same state: an earlier equation's at a lag or unlagged (written
    // in both), a later one's unlagged or at a lead (written in neither).
    bool observationOrderRunsByEquation() const;
    // Whether a successful `evaluateOverSample` in the order given leaves
    // values that depend on the data and the coefficients alone, not on what
    // the targets held before it: every equation writes a series of its own at
    // lag 0 or nothing (no ARMA term, random draw, whole-sample statistic,
    // model context or expression series read), and every read of a target
    // finds it written earlier in the same pass wherever the sample includes
    // the observation read (by observation: at a lag, or unlagged after its
    // equation; by equation: any lead or lag of an earlier equation's, or a
    // lag of its own). Cells the sample leaves out are never written, so
    // reading them reads constants. Then evaluating again at the same
    // coefficients gives the same values.
    bool evaluationIsRepeatable(int byEquation) const;
    // The ARMA backcast of every equation (flag passed through). False on error.
    bool computeArmaBackcasts(const sample &smpl, int flag);
    // Drops the prepared ARMA forecasts of every equation and residual form.
    void resetArmaState();
    // Stores the value in the extended-range flag of every equation and of its
    // residual form.
    void setExtendedRangeFlag(int value);

    // --- The Jacobian (jacobian.cpp) ---
    // Builds the Jacobian's structure and its analytic elements: the variable
    // list first (error 636), then each equation's residual text (coefficients
    // as their values) differentiated with respect to the variables it reads.
    // A derivative that is a number becomes a constant; any other becomes an
    // element equation when allDerivatives is nonzero and stays numeric
    // otherwise. An equation its model context places in a recursive block is
    // skipped. Error 707 when an element equation draws random numbers.
    bool analyzeJacobian(int allDerivatives);
    // Drops the Jacobian only.
    void dropJacobian();
    const SetJacobian *jacobian() const { return jacobian_.get(); }
    int needsNumeric() const { return needsNumeric_; }
    int blockNeedsNumeric() const { return blockNeedsNumeric_; }
    // The Jacobian's values at obs: element equations evaluated (fixed ones
    // only at obs 0), then every unspecified element differentiated
    // numerically (step max(|x| relativeStep, minimumStep), refined unless
    // fast). Errors: a failing derivative keeps its code with detail "in
    // evaluating" and the residual text; an NA one is error 633. False then.
    bool computeJacobian(int obs, double relativeStep, double minimumStep, int fast);
    // Whether every element is a constant or a fixed expression.
    bool isJacobianAnalytic() const;
    // Evaluates the fixed-expression elements; true when there was one.
    bool updateJacobianEntries();
    // |det J| of the current values; NA when it is NA or an error is pending.
    double jacobianAbsDeterminant();
    // The values as a dense n x n matrix (row i, column j), for small sets:
    // one matrix the set keeps, refilled from the current values at each call.
    Matrix &jacobianValues();

    // --- Blocks of the Jacobian (equation index lists: rows and columns) ---
    // Analyses when there is no Jacobian yet; blockNeedsNumeric 1 unless
    // every element of the block is specified.
    bool prepareBlockJacobian(const std::vector<int> &list, int allDerivatives);
    // Evaluates the block's fixed-expression elements.
    bool evaluateBlockFixedEntries(const std::vector<int> &list);
    // The block's values at obs (evaluation errors of element equations are
    // dropped and leave the old value; numeric elements as `computeJacobian`).
    bool computeBlockJacobian(const std::vector<int> &list, int obs, double relativeStep,
                              double minimumStep, int fast);
    // target(a, b) = J(list[a], list[b]); target is k x k.
    void copyBlockJacobian(Matrix &target, const std::vector<int> &list) const;
    // The sum of the squared residuals of the listed equations at obs (NA when
    // one is NA); the residual forms must be bound.
    double blockSumOfSquares(int obs, const std::vector<int> &list);
    // Writes point[i] into the variable of equation list[i] at obs, then
    // `blockSumOfSquares`.
    double setBlockValues(int obs, const std::vector<int> &list, const std::vector<double> &point);
    // A new zero gradient of the list's length, then the block's Jacobian
    // prepared and its fixed elements evaluated. Nothing for an empty list.
    bool prepareBlockGradient(const std::vector<int> &list, int allDerivatives);
    // gradient[i] = sum over k of 2 r_k J(list[k], list[i]) at obs.
    bool computeBlockGradient(const std::vector<int> &list, int obs, double relativeStep,
                              double minimumStep, int fast);
    const std::vector<double> &gradient() const { return gradient_; }

    // --- The dependency graph (block_structure.cpp) ---
    // The variable list first (error 636 stops it); then the edge i -> j for
    // every variable j that equation i reads at the variable's lag (j = i only
    // when the equation reads its own variable unlagged on its right side),
    // found through an index of the variables, not a scan of every pair.
    // Error 298 (subject the target's name, "temp_" dropped) or 94 (no name)
    // when two equations share a target; the edges are complete then.
    bool buildDependencyGraph(SparseGraph &graph);
    // The positions of the variables equation i reads at their lags, other
    // than its own, ascending; the index is built on first need (the
    // variable list must exist).
    void contemporaneousReads(int i, std::vector<int> &out);

private:
    // A new equation compiled from the text (upper-cased in place); null with
    // the error pending, its detail extended by the quoted text.
    std::unique_ptr<RPNequation> compileEquation(vstring &text, int flags) const;
    // Drops what is derived from the list.
    void dropDerived();
    // The index (object, lag) -> variable position, from the variable list.
    void buildVariableIndex();
    // The numeric derivative of residual i by variable j into element e.
    bool numericElement(int i, int j, int e, int obs, double relativeStep, double minimumStep,
                        int fast);
    // Evaluates equation e over the included observations first .. last into
    // its series target (strips when `stripsWriteTarget`, else one
    // observation after another, stopping at its first error). Its first
    // error goes into firstError (obs, code and texts) and answers true; false
    // for a user break or out of memory, which stay pending.
    bool evaluateEquationOver(int e, const sample &smpl, int first, int last,
                              ObservationError &firstError);
    // Whether equation e can write its target through the strip evaluator:
    // a series target at lag 0 that the code never reads.
    bool stripsWriteTarget(int e) const;
    // Evaluates element equations of the rows and columns listed (all when
    // null), kinds chosen; errors dropped when dropErrors.
    bool evaluateElements(const std::vector<int> *list, int obs, bool fixedOnly, bool dropErrors);

    struct Entry {
        RPNequation *equation = nullptr;
        bool owned = false; // added by addEquation: deleted by clear and the set
    };
    struct VariableKey {
        const nobject *object;
        int lag;
        bool operator==(const VariableKey &) const = default;
    };
    struct VariableKeyHash {
        std::size_t operator()(const VariableKey &key) const;
    };
    const nobject *compileContext_ = nullptr;      // not owned; may be null
    ExpressionNameContext *nameContext_ = nullptr; // not owned; null: the workfile's series
    std::vector<Entry> equations_;                 // in order; owned entries are deleted
    std::unique_ptr<series_list> variables_;       // one per equation once ensured; null until then
    std::unique_ptr<SetJacobian> jacobian_;        // null until analysed
    std::unique_ptr<Matrix> denseValues_;          // `jacobianValues`; null until asked for
    std::vector<double> gradient_;                 // a block's gradient
    int needsNumeric_ = 1;
    int blockNeedsNumeric_ = 1;
    // (object, lag) of each variable -> its position; built on first need.
    std::unordered_map<VariableKey, int, VariableKeyHash> variableIndex_;
    bool variableIndexBuilt_ = false;
    // Scratch of the block operations: 1 for the equations of the list, one
    // entry per equation, all 0 between uses.
    std::vector<char> inList_;
    // Marks the list in inList_ (sized to the Jacobian's order) / clears the marks.
    const std::vector<char> &markBlock(const std::vector<int> &list);
    void unmarkBlock(const std::vector<int> &list);
};

} // namespace zolvin
