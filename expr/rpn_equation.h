// rpn_equation.h: `RPNequation`, a formula compiled to decoded instructions, with the series and
// coefficients it refers to and the state the interpreter reads.
#pragma once

#include "core/dates/basedate.h"
#include "core/text/command.h"
#include "core/text/vstring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

class ArmaTerms;
class BaseMatrix;
class ExpressionNameContext;
class coef_list;
class MathSymTable;
class object;
class nobject;
class sample;
class series;
class var_list;
struct descripStatSpec;

// Compile flags (one bit set shared by every caller).
inline constexpr int compileLeftSideOnly = 0x1;        // the right-hand side is not compiled
inline constexpr int compileWithCoefficientList = 0x2; // a coefficient list always
inline constexpr int compileExistingSeriesFirst = 0x4; // names added as existing series first
inline constexpr int compileNoSubexpressions = 0x8;    // no "->" pieces
inline constexpr int compileResidualForm = 0x20;       // build the residual form
inline constexpr int compileModelEquation = 0x40;      // add-factor instruction 77
inline constexpr int compileCreateTarget = 0x100;      // an unknown left-hand series is made
inline constexpr int compileCreateSeries = 0x200;      // unknown series are made anywhere
inline constexpr int compileLeftExpression = 0x1000;   // lhs-(rhs) or a coefficient target
inline constexpr int compileNormalise = 0x2000;        // left side an expression of its target
inline constexpr int compileHasLeftSide = 0x8000;      // the text is target = expression
// The flags of series generation.
inline constexpr int compileGenerateFlags = 0xa100;

// Entries of the value stack of an equation; the compiler refuses a formula
// that needs more (error 12).
inline constexpr int valueStackSize = 256;
// Number of "->" subexpression slots.
inline constexpr int subexpressionSlotCount = 10;
// Observations of one strip of the strip evaluator.
inline constexpr int stripLength = 256;
// Observations a generation evaluates between two calls of the busy-time pump.
inline constexpr int pumpObservations = 65536;

// The opcodes of the instructions (the token codes of the compiler).
enum Opcode : std::int32_t {
    opNA = 0,             // replaces the top by NA
    opSeries = 1,         // series member operand
    opConstant = 2,       // constant
    opCoefficient = 3,    // coefficient-list member
    opOwnCoefficient = 4, // own coefficient ("@COEF")
    opStatistic = 5,      // whole-sample statistic record
    opSubexpression = 6,  // subexpression slot
    opTrend = 7,          // observation + base
    opSeason = 8,         // season dummy (operand season, shift in shift)
    opUniform = 10,       // RND
    opNormal = 11,        // NRND, @RNORM
    opArma = 13,          // ARMA terms
    opExtremeDraw = 15,   // @REXTREME
    opLogisticDraw = 16,  // @RLOGISTIC
    opLaplaceDraw = 17,   // @RLAPLACE
    opYear = 18,          // date functions with an offset
    opQuarter = 19,
    opMonth = 20,
    opDay = 21,
    opWeekday = 22,
    opUnaryPlus = 24,
    opNegate = 25,
    opLog = 26,
    opSqrt = 27,
    opAbs = 28,
    opExp = 29,
    opDrawT = 71, // random draws with one parameter: @RTDIST
    opDrawExponential = 72,
    opDrawPoisson = 73,
    opDrawChiSquare = 74,
    opDrawGed = 75,
    opAddFactorPlus = 77, // model add factors
    opAddFactorMinus = 78,
    opTargetFactorPlus = 79,
    opTargetFactorMinus = 80,
    opAdd = 82,
    opSubtract = 83,
    opSubtractReversed = 84,
    opMultiply = 85,
    opDivide = 86,
    opDivideReversed = 87,
    opPower = 88,
    opPowerReversed = 89,
    opLogToBase = 90,
    opAnd = 91,
    opOr = 92,
    opEqual = 93,
    opGreater = 94,
    opLess = 95,
    opGreaterEqual = 96,
    opLessEqual = 97,
    opNotEqual = 98,
    opDrawF = 122, // random draws with two parameters: @RFDIST
    opDrawBeta = 123,
    opDrawGamma = 124,
    opDrawWeibull = 125,
    opDrawBinomial = 126,
    opDrawNegativeBinomial = 127,
    opDrawLognormal = 128,
    opDrawCauchy = 129,
    opDrawPareto = 130,
    opDrawUniform = 134, // @RUNIF
    opLogX = 139,        // @LOGX
    opEnd = 193,
    opStore = 197, // stores the top in a subexpression slot
};

// One decoded instruction: the opcode, its integer operand (member index,
// slot, offset, season) and, for constants and the trend base, a double.
struct Instruction {
    std::int32_t opcode = opEnd;
    std::int32_t operand = 0; // member, slot, record, date offset or season
    std::int32_t shift = 0;   // season dummy: the observation shift of a lagged argument
    double constant = 0.0;    // constant value; trend base
};

// What a model tells its equations (subsystem 10 implements it): the add
// factor at an observation, its kind and the equation shift.
class ModelEquationContext {
public:
    virtual ~ModelEquationContext() = default;
    // 1: the add factor applies to the equation's value; 2: to its target variable.
    virtual int addFactorKind() const = 0;
    // The add factor at an observation.
    virtual double addFactorAt(int obs) const = 0;
    // The equation's shift; 0 when the context has none.
    virtual double equationShift() const = 0;
    // Whether the model placed the equation in a recursive block, where it is
    // evaluated once in order and needs no derivatives; false here.
    virtual bool inRecursiveBlock() const { return false; }
};

// A series reference as the interpreter reads it: the member's data, its lag
// and its length. Entries outside 0 .. length - 1 read NA.
struct SeriesBinding {
    const double *data = nullptr; // first element of the member's series
    int lag = 0;                  // observation offset of the reference
    int length = 0;               // elements of the series
};

// The error met at one observation by a whole-range evaluation.
struct ObservationError {
    int obs = 0;     // observation of the first error there
    int code = 0;    // its code
    vstring subject; // its subject and detail texts
    vstring detail;
};

// A formula (type code 2): the text of an expression (X*2+1) or an equation
// (Y = C(1) + C(2)*X), its decoded instructions, the series and coefficient
// elements they refer to, and what the interpreter reads from it. Owns its
// lists, its value stack, strip buffers and subexpression slots; series and
// coefficient vectors belong to the workfile and are only pointed to. It is
// never written to workfiles: owners keep the text and compile it again.
//
// Lifecycle: constructed, compiled (`compile`), bound (`bindData`, again after
// anything moves series data), evaluated any number of times
// (`evaluateRpnAt`, `evaluateRange`).
class RPNequation {
public:
    RPNequation();
    explicit RPNequation(const vstring &text);
    ~RPNequation();
    RPNequation(const RPNequation &) = delete;
    RPNequation &operator=(const RPNequation &) = delete;

    int typeCode() const { return 2; }

    // --- Compiling ---
    // Compiles the text with the flags: the comment (after "'") and the option
    // text (after "@ ") are cut off first. Whole-sample statistics are
    // computed as they are compiled. Errors 12, 14, 17, 20, 23, 35, 112, 132,
    // 420, 421, 452, 463 (also D and the percent changes beyond 400 lag
    // coefficients), 467, 473, 807, 950 (ARMA terms, normalised left sides),
    // the statistics' (156, 194, 603, 606, 998, a bad sample) and those of the
    // name lookups stay pending; the code is unusable then. Nothing while an
    // error is pending or for an empty text.
    [[nodiscard]] bool compile(const vstring &text, int flags);
    // The same, with the context object of the compile recorded.
    [[nodiscard]] bool compile(const vstring &text, int flags, const nobject *context);
    // Compiles a sample IF condition: while it compiles, the whole-sample
    // statistics written without a sample take sampleText (empty: the
    // current workfile sample's text). On success the text comes back with
    // every such call naming its sample ("@MEAN(X)" becomes
    // "@MEAN(X, \"1990 1999\")"), so the condition keeps its meaning.
    [[nodiscard]] bool compileWithSubstitutions(vstring &text, int flags,
                                                const vstring &sampleText);

    // --- Whole-sample statistics (descrip_stat_spec.h) ---
    // Computes every statistic record again, in order, before an observation
    // loop; stops at the first error, which stays pending.
    [[nodiscard]] bool evaluateStatistics();
    int statisticCount() const { return static_cast<int>(statistics_.size()); }
    // Record i (0-based); the compiler's instruction 5 carries its index.
    const descripStatSpec &statistic(int i) const { return *statistics_[i]; }

    // --- Series generation (series_generation.cpp) ---
    // Compiles the text with the flags and writes its values over the sample
    // (null: the current workfile sample) into the explicit target when
    // given, else into the equation's target: a series (at the target's lag,
    // observation by observation in increasing order, so that Y = Y(-1) + 1
    // accumulates) or one coefficient element. Observations outside the
    // sample keep their values. Errors at single observations do not stop the
    // loop; after it the first one is set again with its texts (65 when
    // several codes met, subject "More than one" for 68 of several
    // functions). A formula that can use strips is evaluated over the whole
    // sample at once, shared by the worker pool's threads (see
    // `evaluateSampleInStrips`); one that cannot runs observation by
    // observation. The busy-time pump runs on the calling thread after each
    // 65,536 observations it has done: a user break stops the loop with error
    // 1, observations written keep their values. Answers the object written (marked
    // modified), or null: compile errors, error 481 for an auto series as
    // target, no target.
    nobject *generateInto(const vstring &text, sample *smpl, series *target, int flags);
    // `generateInto` with the code compiled already (the text is not read
    // again): for a caller that keeps a compiled formula while every name it
    // found still finds the same object.
    nobject *generateCompiled(sample *smpl, series *target);
    // The GENR entry: `generateInto` with the generation flags; with the
    // setting "Auto Label" on, the lower-case text goes to the series'
    // history over the sample; a pending evaluation error gets the detail
    // " - Missing data generated"; dependents hear of the change. The series
    // written, or null.
    series *generateSeries(const vstring &text, sample *smpl);
    // `generateSeries` with the code compiled by an earlier `generateSeries`
    // (see `holdsOnlySeriesReferences`), as that text would generate now.
    series *generateSeriesAgain(sample *smpl);
    // Whether the last compile succeeded and its code depends on nothing but
    // the series it names, the functions it calls and the workfile's
    // frequency: no value taken from a scalar, matrix, data member, evaluated
    // argument or date, no whole-sample statistic, coefficient, own
    // coefficient, ARMA term, add factor or equation form. Such code can be
    // used again while each of its series members is still the object its
    // name finds.
    bool holdsOnlySeriesReferences() const;

    // --- Binding and state ---
    // Caches the data pointers of the series and coefficient members, the
    // target's data, the workfile's dates, and sizes the value stack (the
    // strip buffers are sized when first used). Error 20 without a current
    // workfile when series are referenced; error 4 when memory runs out.
    [[nodiscard]] bool bindData();
    // The target object: series member 0 (kind 1), coefficient member 0 (kind
    // 3); null otherwise.
    nobject *getTargetObject() const;
    // Stores the value into the bound target at the observation: the target
    // series at obs plus the target's lag (nothing outside its data), or the
    // coefficient element. False when the equation has no bound target.
    bool storeTargetValue(int obs, double value);
    // Sets the target object when force is set or none is set yet.
    void setTargetObject(nobject *target, bool force);
    // True when a coefficient list with members exists, or an error is pending.
    bool hasCoefficients() const;
    // Over series members 1 .. n-1 that are member 0's object: the largest lag
    // as a positive number / the largest lead; 0 when none or while an error
    // is pending.
    int getMaxLagOfFirstMember() const;
    int getMaxLeadOfFirstMember() const;
    // The most negative lag of the series members as a positive number (X(-2)
    // gives 2); 0 without lags.
    int largestLag() const;
    // The own coefficient vector ("@COEF"): without one, a vector of
    // max(index, 8) NA rows is made; an index at or beyond the rows grows it
    // to index + 64 rows (index > 63) or 2 * index rows, new rows NA; the
    // count becomes max(count, index + 1); a value other than NA is stored
    // (unless an error is pending). Index 0-based.
    void setCoefElement(int index, double value);
    // Shares another's own coefficient vector with this equation (a bound
    // coefficient set is let go).
    void setCoefficientVector(int count, std::shared_ptr<std::vector<double>> vector);
    // The @COEF values are read in place from the set's storage from now on,
    // the set held by a counted reference shared with the other equations
    // bound to it, so a later change of the set's values (a coefficient draw)
    // moves them. The own vector is let go; @COEF indices the compiler meets
    // beyond the set's storage read NA. Null unbinds.
    void bindSourceCoefficients(std::shared_ptr<BaseMatrix> set);
    // Shares the other equation's coefficient binding: its bound set, else its
    // own vector.
    void bindCoefficients(const RPNequation &other);
    // The bound coefficient set; null when the equation reads its own vector.
    const std::shared_ptr<BaseMatrix> &sourceCoefficients() const { return sourceCoefficients_; }
    // The value behind @COEF(index + 1); NA outside the count.
    double ownCoefficientValue(int index) const;
    int ownCoefficientCount() const { return ownCoefficientCount_; }
    const std::vector<double> *ownCoefficients() const { return ownCoefficients_.get(); }
    // The own coefficient vector itself, for a holder that reads its values later.
    std::shared_ptr<std::vector<double>> sharedOwnCoefficients() const { return ownCoefficients_; }
    // The ARMA terms of a bracketed part ("+ [AR(1)=C(3)]"); null without one.
    // The bracket itself adds nothing to the value: the estimators apply the terms.
    ArmaTerms *armaTerms() const { return armaTerms_.get(); }

    // 1: random functions draw anew; 0: they repeat the last draw.
    void setDrawFlag(int flag) { drawFlag_ = flag; }
    int drawFlag() const { return drawFlag_; }
    double lastDraw() const { return lastDraw_; }
    // The model context that supplies add factors; null for none.
    void setModelContext(const ModelEquationContext *context) { modelContext_ = context; }
    const ModelEquationContext *modelContext() const { return modelContext_; }
    // The name context series references are resolved in by later compiles
    // (null: the current workfile's series); the pieces compiled apart and the
    // residual form take it too.
    void setNameContext(ExpressionNameContext *context) { nameContext_ = context; }
    ExpressionNameContext *nameContext() const { return nameContext_; }
    // Enters a series reference found by a name context: the member (not
    // shared) at the lag with the text as written, appended unless the same
    // object at the same lag is listed already, whose index is answered then.
    // 0 while an error is pending or when memory runs out (error 4).
    int addReferencedSeries(nobject *member, int lag, const vstring &text);
    // The extended-range flag a model sets on its equations while it solves
    // beyond the workfile sample; the equation only keeps it.
    void setExtendedRange(int flag) { extendedRange_ = flag; }
    int extendedRange() const { return extendedRange_; }
    // 0 disables the add-factor instructions 77-80.
    void setAddFactorSwitch(int on) { addFactorSwitch_ = on; }
    // Kept for callers that switch it; references outside a series always read NA.
    void setBoundsCheck(int on) { boundsCheck_ = on; }

    // --- Queries ---
    vstring text() const { return text_; }
    vstring optionText() const { return optionText_; }
    const vstring &targetText() const { return targetText_; }
    int targetKind() const { return targetKind_; }
    // The lag at which a series target is written (Y(1) = ... gives 1); 0 for
    // any other target.
    int targetLag() const;
    int compileFlags() const { return compileFlags_; }
    bool refersToTarget() const { return refersToTarget_; }
    const std::vector<Instruction> &instructions() const { return code_; }
    var_list *seriesList() const { return seriesList_.get(); }
    coef_list *coefficientList() const { return coefList_.get(); }
    // Largest number of value-stack entries the code needs.
    int stackDepth() const { return stackDepth_; }

    // --- Evaluation over a range ---
    // Whether evaluation order cannot matter: no random draw (but for one
    // uniform or normal draw that nothing able to fail precedes), no ARMA term,
    // no add factor with a model context, no reference to the target series.
    bool canEvaluateInStrips() const;
    // Whether the code draws a random number anywhere.
    bool drawsRandomNumbers() const;
    // Evaluates observations first .. first + count - 1 into out: through
    // strips when `canEvaluateInStrips`, else observation by observation.
    // Every observation gets the value `evaluateRpnAt` gives it; the error
    // each observation would raise is recorded in observation order in
    // errors, and the error state is left clear of them. False (nothing
    // evaluated) while an error is pending or when the equation is not bound;
    // false at once when an observation meets a user break or runs out of
    // memory, which stays pending.
    [[nodiscard]] bool evaluateRange(int first, int count, double *out,
                                     std::vector<ObservationError> &errors);
    // The observation-by-observation form of `evaluateRange`, for comparisons.
    [[nodiscard]] bool evaluateRangeByObservation(int first, int count, double *out,
                                                  std::vector<ObservationError> &errors);
    // The strip form; false with error 500 when the equation cannot use it.
    // A long range is shared by up to `stripWorkersFor(count)` threads of the
    // program's worker pool, with the same values and errors as on one; only
    // the calling thread returns to the caller.
    [[nodiscard]] bool evaluateRangeInStrips(int first, int count, double *out,
                                             std::vector<ObservationError> &errors);
    // The strip form over the observations first .. last that the sample
    // includes, observation first + k written to out[k]; the excluded ones
    // are not written. The range is shared by threads as in
    // `evaluateRangeInStrips` (`stripWorkersFor(last - first + 1)`), with the
    // same values and errors as one observation at a time. With pump set the
    // calling thread runs the busy-time pump after each 65,536 observations
    // of the range it has done itself and once at the end: a user break
    // starts no further part and answers false with error 1 pending, the
    // observations written keeping their values (with several threads not
    // only the first ones). False (nothing evaluated) while an error is
    // pending, error 500 when the equation cannot use strips.
    [[nodiscard]] bool evaluateSampleInStrips(const sample &smpl, int first, int last, double *out,
                                              std::vector<ObservationError> &errors, bool pump);
    // Threads the strip form gives a range of count observations: 1 for a
    // range under 65,536 observations or for code that calls the numerical
    // library, reads dates or may name LOGX's base in an error; else one per
    // part of 16,384 observations, at most the worker pool's participants
    // (one per usable processor, at most 8).
    int stripWorkersFor(int count) const;

    // --- Linearity, numeric derivatives and residuals (numeric_derivatives.cpp) ---
    // Whether the value is nonlinear in the coefficient-list elements: a
    // coefficient inside a function or an add factor, a product of two terms
    // holding coefficients, a coefficient in a divisor, a power or a
    // comparison. True while an error is pending; false without coefficients.
    bool isNonlinearInCoefficients() const;
    // Whether the series at the lag enters a function, a product with another
    // non-constant term, a divisor or a power; when the variable does not
    // appear, the formula of an auto series that is series member 0 is asked
    // in turn. False while an error is pending.
    bool isNonlinearInVariable(const nobject *variable, int lag) const;
    // The derivative of the value at the observation with respect to the
    // coefficient element written as coefficientName (C(2), any case), by
    // central differences with step max(|c| x relativeStep, minimumStep); unless
    // centralOnly, extrapolated over the steps h and h/2. 0 when the equation
    // does not use the element; NA when its value is NA, and NA with the error
    // pending when an evaluation fails. The element keeps its value.
    double coefficientDerivative(const vstring &coefficientName, int obs, double relativeStep,
                                 double minimumStep, bool centralOnly);
    // The same with respect to the value of variable at obs + offset: a NA
    // there is error 704 (detail "in computation of numeric derivative") and
    // NA, as is an observation outside the series. The value is restored after
    // every evaluation, also a failing one.
    double seriesDerivative(series &variable, int offset, int obs, double relativeStep,
                            double minimumStep, bool centralOnly);
    // Fills residuals with NA, then over the observations of the sample from
    // max(first, largestLag()) with the target minus the value (NA where
    // either is NA). False with the error pending when binding or an
    // evaluation fails; the loop stops there.
    [[nodiscard]] bool computeResiduals(series &residuals, const sample &smpl);
    // Sets the value of the series at the observation so that the equation
    // holds there: from its current value (0 when NA) a root of
    // `targetResidualAt` is bracketed and refined (numeric/roots). True when
    // solved; false with the root finder's error (1007, 1031) pending and
    // NA in the element, or at once while an error is pending.
    [[nodiscard]] bool solveForTarget(series &target, int obs);
    // The first series member's value at the observation (at its lag) minus
    // the equation's value there; NA when either is NA. Binds first.
    double targetResidualAt(int obs);
    // The ARMA state of the equation: nothing without ARMA terms; error 950
    // for an equation that has them.
    [[nodiscard]] bool prepareArmaTerms();
    // The disturbance forecasts of the ARMA terms over the sample (flag 1
    // dynamic, 0 static), which the ARMA-term instruction then adds: the
    // structural residuals of the residual form before the sample (dynamic)
    // or up to its end (static), from the largest AR lag before its start
    // (with MA terms, from the innovations' start). True and nothing done
    // without ARMA terms; false with the error set (32 for innovations over
    // a gap).
    [[nodiscard]] bool computeArmaBackcast(const sample &smpl, int flag);

    // --- Equation forms, substitutions and texts (equation_forms.cpp) ---
    // The form lhs-(rhs) compiled from the text with the model-equation flag
    // of this equation's flags and the context (null: the compile context),
    // sharing the own coefficient vector; an expression without "=" is its
    // own residual form. Errors of that compile stay pending.
    [[nodiscard]] bool buildResidualForm(const nobject *context);
    // The residual form: this equation, a separate one, or null when none is built.
    RPNequation *residualForm();
    bool isOwnResidualForm() const { return ownResidualForm_; }
    // True when the left side was an expression of its target, solved for it.
    bool leftSideIsExpression() const { return leftIsExpression_; }
    // Inserts 80 after every reference to the target at lag 0 and, unless
    // this is its own residual form, 79 before the end; in its own residual
    // form 77 and 78 exchange. Error 1011 (subject the target text) when no
    // series member is the target at lag 0. Nothing without series members.
    [[nodiscard]] bool insertAddFactorOps();
    // The position of the first reference to the series member at or after
    // from; -1 - (the position of the end instruction) when none.
    int findSeriesReference(int member, int from) const;
    // The position after the instruction at position.
    int nextInstruction(int position) const;
    // Inserts 80 after each reference position (ascending) and, unless
    // ownResidualForm, 79 before the end; in its own residual form 77 and 78
    // exchange.
    void rebuildCodeWithAddFactors(bool ownResidualForm, const std::vector<int> &positions);
    // Records the pair: with an empty newText, oldText is a list of pairs
    // ("old new old new") and each is added. Unless oldText begins with "@", a
    // trailing parenthesized group is removed from both; a pair whose texts
    // are equal, or whose old text is recorded already, is not added.
    void addSubstitution(const vstring &oldText, const vstring &newText);
    // Adds every pair of the other equation's list.
    void mergeSubstitutions(const RPNequation &other);
    // The list as "old new old new " ; empty when none.
    vstring substitutionText() const;
    // Rewrites the text with the recorded pairs, in order, and deletes the
    // list. Nothing while an error is pending.
    void applySubstitutions();
    // The text with each "@COEF(n)" replaced by its value ("%.15g"; NA; 0
    // outside the vector; a negative value flips the sign before it) and the
    // operators +, -, =, >, <, AND and OR spaced; the plain text without own
    // coefficients or while an error is pending.
    vstring textWithCoefficientValues() const;
    // The workfile objects named in the equation: error 950 until the
    // symbolic library is available (empty text then).
    vstring referencedObjectNames(int typeFilter, const MathSymTable *symbolTable,
                                  bool namesOnly) const;

private:
    friend class EquationParser;
    friend double evaluateRpnAt(RPNequation &equation, int obs);
    friend class StripEvaluator;
    friend class RecurrenceLoop;
    friend class ScalarProgram;

    // Empties what a compile fills.
    void clearCompiled();
    // The series part of `generateInto`: the values over the sample into the
    // column at the lag. False with the error pending (a user break).
    [[nodiscard]] bool generateSeriesValues(series &column, int lag, const sample &smpl);
    // The end of `generateSeries` for the series written (null: nothing).
    series *finishGeneration(series *written, sample *smpl);
    // Whether the strips of the code may run on several threads at once (see
    // `stripWorkersFor`).
    bool canSplitStripsAcrossThreads() const;
    // The strip form over the observations first .. first + count - 1 that
    // included marks (null: every one), in parts of whole strips, on as many
    // threads as `stripWorkersFor` gives; pump as in `evaluateSampleInStrips`.
    // False with the error pending (a user break, error 4).
    [[nodiscard]] bool evaluateStripParts(int first, int count, double *out,
                                          std::vector<ObservationError> &errors,
                                          const sample *included, bool pump);
    // The same over at most workers threads of the worker pool; false
    // (nothing evaluated) when memory for the workers' buffers runs out, else
    // true, also when the parts end with an error pending.
    [[nodiscard]] bool evaluateStripsOnThreads(int first, int count, double *out,
                                               std::vector<ObservationError> &errors, int workers,
                                               const sample *included, bool pump);
    // The strip form of the instructions at positions from .. to - 1, a piece
    // of the code that leaves one value and reads no subexpression slot, over
    // observations start .. start + length - 1 (length at most a strip) into
    // out with the end rule; each observation's error recorded as
    // `evaluateRange` records it. A user break or out of memory stays pending.
    void evaluatePieceInStrip(int from, int to, int start, int length, double *out,
                              std::vector<ObservationError> &errors);
    // Grows the strip buffers (stripStack_, stripSlots_, stripScratch_) to the
    // bound code's needs; they only grow. False with error 4 when memory runs
    // out.
    [[nodiscard]] bool reserveStripBuffers();
    // Points the read values at the bound set's storage or the own vector.
    void refreshOwnCoefficientData();
    // The doubles behind ownCoefficientData_.
    int ownCoefficientCapacity() const;
    // The stack depth of the code; error 12 when it exceeds the stack.
    [[nodiscard]] bool checkStackDepth();

    command text_;                            // the expression text as compiled
    vstring optionText_;                      // text after "@ "; empty when none
    vstring targetText_;                      // the left-hand side as typed
    std::vector<Instruction> code_;           // ends with opEnd
    std::unique_ptr<var_list> seriesList_;    // every referenced series with its lag
    std::unique_ptr<coef_list> coefList_;     // referenced coefficient elements; may be null
    std::unique_ptr<ArmaTerms> armaTerms_;    // the bracketed ARMA part; null when none
    int targetKind_ = 0;                      // 0 none, 1 series member, 3 coefficient member
    int targetIndex_ = 0;                     // member index of the target
    int compileFlags_ = 0;                    // flags of the last compile
    nobject *targetObject_ = nullptr;         // not owned
    const nobject *compileContext_ = nullptr; // not owned
    const ModelEquationContext *modelContext_ = nullptr;   // not owned
    ExpressionNameContext *nameContext_ = nullptr;         // not owned; null: the workfile
    int drawFlag_ = 1;                                     // 1 draw anew, 0 repeat the last draw
    double lastDraw_ = 0.0;                                // last random draw
    int addFactorSwitch_ = 1;                              // 0: instructions 77-80 add nothing
    int extendedRange_ = 0;                                // the owner's extended-range flag
    int ownCoefficientCount_ = 0;                          // one more than the highest @COEF index
    std::shared_ptr<std::vector<double>> ownCoefficients_; // values behind @COEF; shared
    std::shared_ptr<BaseMatrix> sourceCoefficients_;       // bound set; null: the own vector
    double *ownCoefficientData_ = nullptr; // the values read: the set's storage or the vector's
    bool refersToTarget_ = false;          // the right side reads series member 0
    int boundsCheck_ = 0;                  // the caller's switch; reads are always checked
    bool readsValues_ = true;              // the last compile took values into its code, or failed
    int stackDepth_ = 0;                   // value-stack entries the code needs
    // Equation forms.
    std::unique_ptr<RPNequation> separateResidualForm_; // lhs-(rhs); null when none or own
    bool ownResidualForm_ = false;                      // the equation is its residual form
    bool leftIsExpression_ = false;                     // the left side was solved for its target
    std::vector<std::pair<std::string, std::string>> substitutions_; // (old, new), first wins

    // Bound state (bindData).
    bool bound_ = false;
    std::vector<SeriesBinding> seriesData_;       // one per series member
    std::vector<const double *> coefficientData_; // one per coefficient member
    double *targetData_ = nullptr;                // the target's element or column
    basedate dates_;                              // the workfile's dates (scratch date is ours)
    std::vector<double> stack_;                   // value stack, stackDepth_ + 1 entries
    std::array<double, subexpressionSlotCount> slots_{}; // subexpression values
    std::vector<double> stripStack_;                     // stackDepth_ + 1 strips
    std::vector<double> stripSlots_;                     // one strip per subexpression slot
    std::vector<double> stripScratch_; // one strip: results before their domain test ends
    std::vector<double> workerStrips_; // the other threads' strip buffers; made when first needed

    // Whole-sample statistics.
    std::vector<std::unique_ptr<descripStatSpec>> statistics_; // instruction 5's records
};

// The value of a bound equation at an observation (0-based in the workfile
// range). NA at once while an error is pending. An error met on the way (66
// division by zero, 64 log, 67 square root, 60 overflow, 61, 194, the
// numerical library's errors) ends the evaluation with NA and stays pending.
// A finite result comes back as it is; NaN and infinity come back as the NA
// bit pattern.
double evaluateRpnAt(RPNequation &equation, int obs);

// The text with "*", "/", ",", "=" (not after "<" or ">"), and "+" and "-" (not
// after "(" and not an exponent's sign) between single blanks, runs of blanks
// and control characters made one blank (none at the start or after an
// operator's blank), quoted texts copied as they are.
vstring normalizeOperatorSpacing(const vstring &text);

} // namespace zolvin
