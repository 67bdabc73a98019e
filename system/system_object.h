// system_object.h: `System`, the workfile object of a set of equations written as text and
// estimated together, with its settings, the results of its last estimation and its handler.
#pragma once

#include "model/rpn_model.h"
#include "system/system_estimates.h"

#include <memory>
#include <span>

namespace zolvin {

class coef_list;
class DenseTable;
class EqEstimates;
class Equation;
class series_list;
class SysHandler;
class System;
class Table;
class TextObject;
class Vector;

// Type code of the system (core/objects/type_codes.h's "SYSTEM").
inline constexpr int systemTypeCode = 9;

// The estimation of a system by its method, installed by the estimators'
// layer at start-up; the default answers error 950 naming the method.
class SystemEstimatorHook {
public:
    virtual ~SystemEstimatorHook() = default;
    // Estimates the system over the set-up handler with the option strings
    // and fills the results record (whose counts and names set-up wrote).
    // False with the error pending.
    virtual bool estimate(System &system, SysHandler &handler, std::span<const vstring> options,
                          SystemEstimates &results);
};
// The installed hook; the default one when none is installed.
SystemEstimatorHook &systemEstimatorHook();
// Installs a hook (not owned; kept alive while installed); null restores the default.
void installSystemEstimatorHook(SystemEstimatorHook *hook);

// A system (type code 9, record 37): equations and statement lines (INST,
// @INST, @STACKINST, PARAM) as text, the settings of its next estimation
// (the `SystemSettings` part) and the results of its last successful one
// (the `SystemEstimates` part). An estimation or a view that needs compiled
// equations builds a `SysHandler`, uses it and releases it;
// `acceptEstimation` is the only writer of the results after an
// estimation (a failed estimation leaves the system without them). Owns its
// handler, its result objects and the coefficient list it pushes estimates
// through; never the workfile's coefficients or series, nor the owner
// equation of a one-equation system.
class System : public RPNModel, public SystemSettings, public SystemEstimates {
public:
    // A new, empty system with room for initialTextSize bytes of text and,
    // for the one-equation system of an equation, its owner (not owned).
    explicit System(int initialTextSize = 1, Equation *ownerEquation = nullptr);
    ~System() override;

    // --- Object protocol ---
    int typeCode() const override; // 9
    NobAttr &getAttributes() override;
    // 10 with estimates, 32 without.
    int viewMenuIndex() const override;
    // 11 with estimates, 33 without.
    int procMenuIndex() const override;
    // 0 without estimates; else the stored view code.
    int currentViewCode() const override;
    // `estimationTime`, or 0 without estimates.
    std::int64_t estimationTime() const override;
    // A copy of the text, settings and results (deep copies of the result
    // objects), without handler, owner, pushed coefficients or compiled
    // equations; an estimated copy opens on view 1. Named through `finishCopy`.
    nobject *copy(const vstring &newName) override;
    // View 0 the specification text (the system itself), also for a view
    // that needs estimates while there are none; the gradients and
    // derivatives views (system_views.h); views this version does not have
    // error 950.
    viewObject *makeView(int viewCode, int flag) override;
    // APPEND and ADD (112): the argument text as a new line, results cleared,
    // the code 0; the estimators (100 + method): the method and sample set,
    // then `estimate` (code 1 afterwards with estimates); ENDOG with option G
    // becomes 7; a view that needs estimates, without them, error 635
    // "System"; the procedures every object has; other procedures 950.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // The @-members: per-equation statistics @R2(i) ..., system scalars
    // @AIC ..., the result objects @COEFS ..., @NAME, and an estimated
    // coefficient by its name (C(1+1) reads C(2)). A new object owned by the
    // reference; the empty reference with the error pending on failure (635
    // "System" without estimates, 804 a bad equation number, 638 an argument
    // of a system scalar, 66 a t-statistic over a zero variance, 105 no such
    // member, the subject the member and the detail the system's name).
    ObjectRef evaluateDataMember(const vstring &member) override;
    const KeywordEntry *dataMemberTable() const override;
    // The standard error of regression of equation i (from 0): row 4, or
    // sqrt(SSR / observations) when that is NA; NA without estimates or for
    // an i outside the statistics.
    double regressionStandardError(int equation) const override;

    // --- Life cycle ---
    // Deletes the result objects, the pushed coefficients and their list;
    // empties coefficientNames and the messages; hasEstimates 0; jStatistic
    // and logLikelihood NA. Counts, names of equations, time, settings stay.
    void clearResults();
    // Takes an estimation's results: with results and no error pending they
    // become the system's, hasEstimates 1, true. Otherwise nothing changes.
    bool acceptEstimation(std::unique_ptr<SystemEstimates> results);
    // Clears the results, builds a handler (its set-up errors stop here),
    // runs the installed estimator with the options (stored as the system's)
    // and takes its results. False with the error pending; the system is
    // then without estimates.
    bool estimate(std::span<const vstring> options);
    // The method's name ("Least Squares" ... "Full Information Maximum Likelihood").
    vstring methodName() const;
    static const char *methodName(int method);

    // --- Window ---
    // The estimation dialog ("SysEstimate", or "GMMEstimate" for GMM with a
    // HAC matrix), again for each switch of template, until OK or Cancel:
    // 1 after OK (settings and option strings updated), 0 after Cancel (the
    // settings as they were when the dialog opened) or an error.
    int openEstimationDialog();
    // The text of an open window taken over. An estimated system whose
    // window holds edits asks first ("YNCQuestion"), unless a program runs:
    // Yes clears the results and takes the text; No drops the edits and
    // Cancel keeps them in the window, both answering false without an error.
    // False with the error pending when storing failed.
    bool syncFromWindow() override;

    // --- Handler ---
    // A new handler over the system, set up, as `handler`; false with the
    // set-up error pending (the handler is then released).
    bool makeHandler();
    void releaseHandler();
    SysHandler *handler() const { return handler_.get(); }
    Equation *ownerEquation() const { return ownerEquation_; }

    // MAKERESIDS: the residuals at the estimates (the AR terms applied) as
    // series named by the blank-separated names, then RESID01, RESID02, ...
    // (the first unused), one per equation, written over each equation's own
    // sample, in a group named by the option N= (else untitled: shown, or
    // dropped while a program runs). Error 635 "System" without estimates;
    // the coefficients keep their values.
    void makeResiduals(const vstring &names, std::span<const vstring> options);

    // Residual graphs: one per equation at the estimates over the system
    // sample, titled by the equations' names, with bands at their standard
    // errors of regression, through the graph builder; the residual series
    // made for it are deleted again. Null without a view (the recorder) or
    // with the error pending (635 "System" without estimates).
    viewObject *makeResidualGraphs();

    // WALD: the Wald test of the comma-separated restrictions at the
    // estimates (put into the coefficients for the test, the earlier values
    // back afterwards), titled "System: " and the name ("Untitled" without
    // one). Null without an error for an empty text; error 635 "System"
    // without estimates; the test's errors.
    std::unique_ptr<DenseTable> waldTest(const vstring &restrictions);

    // The endogenous variables: the left-hand variables of the equations as
    // last estimated (their instruments dropped), else of the specification
    // compiled with 0x9006, one per variable. Error 416 when there are none.
    std::unique_ptr<series_list> endogenousGroup();
    // MAKEENDOG: the endogenous group, renamed to the name when one is given
    // (a failed rename shown), shown in its window unless it got its name
    // while a program runs.
    void makeEndogenousGroup(const vstring &name);
    // MAKEMODEL at the estimates (put into the coefficients for it, the
    // earlier values back afterwards): error 635 "System" without estimates.
    nobject *makeSystemModel(std::span<const vstring> options, const vstring &modelName);
    // JACOBIAN: the Jacobian of the residuals lhs - (rhs) with respect to the
    // endogenous variables at the estimates: the elements' texts
    // (description), or their values at the system sample's first
    // observation, at the observation the text names when the Jacobian
    // varies ("(t = " and the date in the title). Rows the variables,
    // columns the equations' names. Error 41 for an observation outside the
    // workfile; the set-up errors.
    std::unique_ptr<Table> makeJacobianView(bool description, const vstring &observation);

    // --- Estimates in the workfile coefficients ---
    // Nothing without estimates. Makes the coefficient list from
    // coefficientNames when missing; with save keeps the coefficients'
    // values aside, then writes the estimates into them (without save they
    // and the workfile are marked modified).
    void pushEstimates(bool save);
    // Writes the kept values back (nothing marked modified); nothing without
    // estimates or without kept values.
    void restoreCoefficients();

    // The text of the equations as last estimated: the equation set's
    // recorded specification, else the one read with the record; null when
    // there is none.
    const TextObject *estimatedText() const;

    std::int16_t viewFlagWord = 0;                   // the view object's flag word, stored as read
    std::unique_ptr<TextObject> storedEstimatedText; // the linked text read from a record
    EqEstimates *ownerNoteLines = nullptr; // one-equation system: where its flagged lines go

private:
    Equation *ownerEquation_ = nullptr;              // one-equation system only; not owned
    std::unique_ptr<SysHandler> handler_;            // while an estimation or a view runs
    std::unique_ptr<coef_list> coefficientObjects_;  // the coefficients of coefficientNames
    std::unique_ptr<Vector> savedCoefficientValues_; // their values while estimates are pushed
};

// The system of an object, or null.
System *asSystem(object *obj);

} // namespace zolvin
