// logl_object.h: `LogL`, the workfile object of a log likelihood written as text (assignment
// lines and the @LOGL, @BYEQN, @BYOBS, @TEMP, @DERIV and @DERIVSTEP statements), estimated by
// maximum likelihood, with the results of its last estimation.
#pragma once

#include "core/text/command.h"
#include "core/text/na.h"
#include "model/rpn_model.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace zolvin {

class coef_list;
class DenseTable;
class LogLHandler;
class series_list;
class TriangularMatrix;
class Vector;
class viewObject;

// Type code of the likelihood object (core/objects/type_codes.h's "LOGL").
inline constexpr int loglTypeCode = 14;
inline constexpr int loglOptionSlots = 20; // option strings of the last estimation
inline constexpr int loglNoteSlots = 10;   // header lines of the last estimation

// View and procedure codes of the keyword table.
inline constexpr int loglViewSpecification = 0;
inline constexpr int loglViewOutput = 1;
inline constexpr int loglViewCovariance = 2;
inline constexpr int loglViewWald = 3;
inline constexpr int loglViewCheckDerivatives = 4;
inline constexpr int loglViewGradients = 5;
inline constexpr int loglViewMakeModel = 6;
inline constexpr int loglViewMakeGradients = 8;
inline constexpr int loglViewUpdateCoefficients = 9;
inline constexpr int loglViewGradientGraph = 10;
inline constexpr int loglViewGradientSummary = 11;
inline constexpr int loglViewLabel = 80;
inline constexpr int loglProcEstimate = 101;
inline constexpr int loglProcAppend = 102;
inline constexpr int loglProcMakeGradients = 103;
inline constexpr int loglProcMakeModel = 104;

// A likelihood object (type code 14, record 44): the text, the options and
// sample of its last estimation and the results of it. Every operation that
// needs the compiled likelihood builds a `LogLHandler`, uses it and
// releases it; the object keeps text, options, sample text and results in
// between. Views at the estimates put them into the workfile coefficients
// for their work and the user's values back afterwards (`useEstimates`,
// `restoreCoefficients`). Owns its handler, result objects, the coefficient
// list it writes through and the values it saved; never the workfile's
// coefficients or series.
class LogL : public RPNModel {
public:
    LogL();
    ~LogL() override;

    // --- Object protocol ---
    int typeCode() const override; // 14
    NobAttr &getAttributes() override;
    int viewMenuIndex() const override; // 78 with estimates, 80 without
    int procMenuIndex() const override; // 79 with estimates, 81 without
    int currentViewCode() const override;
    std::int64_t estimationTime() const override; // 0 without estimates
    // Text, sample, options, notes and results (independent copies of the
    // estimates and covariance); an estimated copy opens on its output.
    nobject *copy(const vstring &newName) override;
    // 0 the text, 1 the output, 2 the covariance, 3 an empty Wald test, 4
    // the derivative check, 5 and 10 the gradients as a sheet and a graph, 8
    // MAKEGRADS with GRAD names (the output shown), 9 UPDATECOEFS, 11 the
    // gradient summary, 80 the label; 1, 2, 3, 8 and 9 need estimates (635
    // "LogL", the text shown instead); the model answers 950.
    viewObject *makeView(int viewCode, int flag) override;
    // 3 WALD with the restrictions, 4 CHECKDERIV, 5 GRADS (option G the
    // graph, winning over T the sheet, else the summary; these views leave
    // the output, or the text, as the current view), 101 ML/EST, 102
    // APPEND/ADD, 103 MAKEGRADS with the names and N=, 104 MAKEMODEL (950
    // until models take a likelihood), the common procedures.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    ObjectRef evaluateDataMember(const vstring &member) override;
    const KeywordEntry *dataMemberTable() const override;

    // --- Results ---
    // No notes, estimates, covariance, coefficient list or saved values; L
    // NA; n and k 0; not valid. Options, sample text, coefficient names and
    // the @LOGL name stay.
    void clearResults();
    bool hasEstimates() const { return estimatesValid != 0; }
    // ML: the options (when given) replace the object's, the results are
    // cleared, the sample is the workfile's current one, then a handler is
    // built and runs. False with the error pending.
    bool estimate(std::span<const vstring> options);
    // The window's Estimate: the "MLAdvEst" dialog filled from the options,
    // flags and sample text; OK takes the pane's text (no question), clears
    // the results, takes the dialog's sample and rebuilds the options from
    // its answer, applies the PARAM statements and estimates. False after
    // Cancel (nothing changed) or with the error pending.
    bool estimateFromDialog();
    // Brings the options into effect: the BHHH, SHOWOPTS and fast-derivative
    // flags and the optimiser's current iteration limit and criterion.
    void applyOptions();
    // The save-changes question: with edits in the text pane, valid
    // estimates and no program running, "YNCQuestion" asks; Cancel keeps the
    // edits and No drops them (both false); Yes clears the results. Then the
    // pane's text is taken.
    bool syncFromWindow() override;

    // The next note line (those past the tenth are dropped).
    void addNote(const vstring &line);
    // Whether the options ask for BHHH steps (one of them starts with B).
    bool usesBhhh() const;
    // The output table; error 635 "LogL" without estimates.
    std::unique_ptr<DenseTable> outputTable();
    // The Wald test of the restrictions at the estimates; the coefficients
    // keep their values. Error 635 without estimates.
    std::unique_ptr<DenseTable> waldTest(const vstring &restrictions);
    // --- Derivative views (logl_views.cpp) ---
    // Each builds a handler at the estimates (without valid estimates at the
    // current coefficients) and releases it, the user's coefficient values
    // back, before it answers. Null with the error pending.
    // The derivative check; unestimated over the workfile's current sample.
    std::unique_ptr<DenseTable> checkDerivativesView();
    // The gradient summary over the sample of the last estimation (none:
    // the workfile's current sample).
    std::unique_ptr<DenseTable> gradientSummaryView();
    // The per-observation gradients as a read-only sheet over the sample, or
    // a multiple line graph over the observations where none is NA titled at
    // 24 points (from the graph builder; it may show none).
    viewObject *gradientView(bool sheet);
    // The gradient series (`LogLHandler::makeGradientSeries`); with
    // needEstimates error 635 "LogL" unless the estimates are valid.
    std::unique_ptr<series_list> makeGradientSeries(const vstring &names, bool temporary,
                                                    bool needEstimates);
    // MAKEGRADS: the series and their group, named by the option N=; the
    // group is shown outside programs; in a program an unnamed group is
    // dropped (its series stay).
    void makeGradientGroup(const vstring &names, std::span<const vstring> options);

    // The criteria from L, k and n: NA when n is 0 or less (or unknown).
    double akaike() const;
    double schwarz() const;
    double hannanQuinn() const;

    // --- Handler ---
    bool makeHandler();
    // Deletes the handler (its @TEMP series go) and clears the equation set.
    void releaseHandler();
    LogLHandler *handler() const { return handler_.get(); }

    // --- Estimates in the workfile coefficients ---
    // With valid estimates and no error: the estimates into the
    // coefficients; temporary keeps their values aside first and marks
    // nothing; otherwise the coefficients and the workfile are marked
    // modified.
    void useEstimates(bool temporary);
    // The values kept by a temporary `useEstimates` back, marking nothing.
    void restoreCoefficients();

    // --- Fields (record 44) ---
    command sampleText;                           // of the last estimation
    std::array<vstring, loglOptionSlots> options; // of the last estimation, upper case
    std::array<vstring, loglNoteSlots> notes;     // header lines of the last estimation
    int noteCount = 0;                            // 0 .. 10
    int estimatesValid = 0;                       // the results belong to the text
    std::int64_t estimatedAt = 0;                 // seconds since 1970 of the estimation
    vstring loglSeriesName;                       // found after @LOGL, upper case
    command coefficientNames;                     // estimation order, each and a blank
    double logLikelihood = naValue;               // L at the estimates
    int includedObservations = 0;                 // n; -1 when a record could not hold it
    int coefficientCount = 0;                     // k; -1 when a record could not hold it
    std::unique_ptr<Vector> coefficients;         // k estimates
    std::unique_ptr<TriangularMatrix> covariance; // k by k
    std::int16_t viewFlagWord = 1;                // the view base's word, carried
    // Derived from the options each time a handler is made (not stored).
    int bhhh = 0;            // an option starts with B
    int showOptions = 0;     // SHOWOPTS
    int fastDerivatives = 0; // DERIV=F

private:
    bool ensureCoefficientList(bool fresh);
    // The frame of the derivative views: the estimates in (kept aside) and a
    // handler made; `endDerivativeFrame` releases it and puts the values back.
    bool beginDerivativeFrame();
    void endDerivativeFrame();

    std::unique_ptr<LogLHandler> handler_;       // while an operation runs
    std::unique_ptr<coef_list> coefficientList_; // the coefficients of coefficientNames
    std::unique_ptr<Vector> savedCoefficients_;  // their values while estimates are used
};

// The likelihood object of an object, or null.
LogL *asLogL(object *obj);
// The keyword table of its views and procedures.
const KeywordEntry *loglKeywordTable();

} // namespace zolvin
