// pool_object.h: `Panel`, the pool: an equation estimated over the cross sections named by its
// identifiers, with "?" in a series name standing for each identifier.
#pragma once

#include "core/text/vstring.h"
#include "equation/equation_object.h"
#include "system/pool_codes.h"

#include <span>
#include <string>
#include <vector>

namespace zolvin {

class DenseTable;
class PanelDefScreen;
class series_list;
class System;
class TriangularMatrix;

// Effects of a pooled estimation (`Panel::effects`).
inline constexpr int poolEffectsNone = 0;
inline constexpr int poolEffectsCommon = 1;
inline constexpr int poolEffectsFixed = 2;
inline constexpr int poolEffectsRandom = 3;
// Weighting kinds (`Panel::weighting`, low bits) and the iterate bit.
inline constexpr int poolWeightingNone = 0;
inline constexpr int poolWeightingCrossSection = 1;
inline constexpr int poolWeightingSur = 2;
inline constexpr int poolWeightingIterate = 0x10;
// The pool's estimator codes (its method line).
inline constexpr int poolMethodRandom = 7;
inline constexpr int poolMethodSur = 8;
inline constexpr int poolMethodWeighted = 9;
inline constexpr int poolMethodLeastSquares = 10;

// The words of a text separated by blanks, in order.
std::vector<vstring> poolWords(const vstring &text);
// The word with every "?" replaced by the identifier.
vstring substituteIdentifier(const vstring &word, const vstring &identifier);
// Whether every word of the text is a name fragment (letters, digits, "_"),
// the only words an identifier may be: pasted into a series name it cannot
// change what a formula or command text means. Otherwise, with report, the
// name error (17) naming the word.
bool validIdentifierText(const vstring &text, bool report);

// The statistics of MAKESTATS, in their order (flags of makePeriodStatistics).
inline constexpr int poolStatisticCount = 10;
extern const char *const poolStatisticWords[poolStatisticCount];
// The sample kinds of the period statistics.
inline constexpr int poolSampleIndividual = 0;
inline constexpr int poolSampleCommon = 1;
inline constexpr int poolSampleBalanced = 2;

// The pool (type code 12): the equation part keeps specification, sample,
// options and results; the pool adds its identifier lists, the effects and
// weighting of its last or next estimation and a few results of its own.
// Results become valid only through the estimation (pool_estimation.cpp), so
// a failed LS keeps the earlier ones.
class Panel : public Equation {
public:
    // A pool with no identifiers.
    Panel();
    // A pool of the identifiers (upper-cased into both lists), common
    // intercept, no weighting, nothing estimated.
    explicit Panel(const vstring &identifierText);
    ~Panel() override;

    int typeCode() const override; // 12
    ObjectRef evaluateDataMember(const vstring &member) override;
    const KeywordEntry *dataMemberTable() const override;
    NobAttr &getAttributes() override;
    int viewMenuIndex() const override;
    int procMenuIndex() const override;
    nobject *copy(const vstring &newName) override;
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // The views of the pool codes (0 a new identifier screen). With no
    // identifiers any other view is 446, without estimates any but 0, 5, 14
    // to 18, 20 to 23, 25 and 80 is 635 "Pool": the error is shown with the
    // identifier screen.
    viewObject *makeView(int viewCode, int flag) override;
    // The codes shown without estimates.
    static bool isViewWithoutEstimates(int code);
    // The procedures of the Procs menu's view codes (14 to 19, 21 to 25,
    // 33), run with an empty argument; false for any other code.
    bool runMenuProcedure(int code);

    // identifiers := text (upper-cased), marked modified.
    void setIdentifiers(const vstring &text);
    // ADD: the words appended to the identifiers.
    void addIdentifiers(const vstring &text);
    // DROP: every occurrence of each word goes.
    void dropIdentifiers(const vstring &text);
    // The text with each word holding "?" written once per identifier ("?"
    // replaced), the others once; every word followed by a blank. Empty
    // with no identifiers.
    vstring expandSeriesList(const vstring &text) const;
    // The LS procedure: effects and weighting from the option letters (F,
    // N, R; W, S, I), B, C=, H and M= kept as options, the specification
    // estimated over the current sample. A failure puts the earlier results
    // back and leaves the error pending.
    bool estimateFromCommand(const vstring &specification, std::span<const vstring> options);
    // Estimates the pool as it is specified, retrying once without the
    // cross sections that have no observations. False with the error set.
    bool estimatePool();
    // The estimation output table, new, owned by the caller; null with the
    // error set (635 without estimates).
    viewObject *outputTable();
    // The coefficient covariance as a table labelled by the coefficients.
    viewObject *covarianceTable();
    // --- Procedures on pool series (pool_procedures.cpp) ---
    // The list a procedure uses when none is given: lastSeriesList, else
    // the specification without its first "@ ", parenthesised arguments and
    // AR words (then kept as lastSeriesList).
    vstring defaultSeriesList();
    // The series list of a procedure: an empty text with remember becomes
    // the default list, else is asked for where a dialog can be shown;
    // with remember it is kept; with expand the "?" words are expanded.
    vstring seriesListArgument(const vstring &text, bool remember, bool expand);
    // GENR: the formula evaluated once per identifier, "?" replaced, over
    // the sample text (the workfile sample when empty). Arithmetic errors
    // (60 to 70) of one cross section let the others go on; the first is
    // reported at the end. Without a formula: 80 where nothing can ask.
    bool generateSeries(const vstring &formula, const vstring &sampleText);
    // GROUP: a group of the expanded list, named by the name when given.
    series_list *makeGroup(const vstring &list, const vstring &name);
    // DELETE: "D " and the expanded list run as a command.
    bool deleteSeries(const vstring &list);
    // STORE or FETCH: the word, the option part and the expanded list run as
    // a command. The command text built is left in builtText when given.
    bool transferSeries(const char *word, const vstring &list, std::span<const vstring> given,
                        vstring *builtText = nullptr);
    // READ (false) or WRITE (true) of pool series, stacked by cross section.
    bool readWriteSeries(bool isWrite, const vstring &text, std::span<const vstring> given);
    // MAKERESIDS: one residual series per estimated identifier (the pattern
    // "RESID?" unless the text holds "?"), NA outside the cross section's
    // estimation sample; the group named by the name when given.
    series_list *makeResidualSeries(const vstring &text, const vstring &groupName);
    // The residuals of each estimated cross section at every observation:
    // y less its effect and Xb (with AR terms the innovations), NA outside
    // the cross section's estimation sample. False with the error set.
    bool residualValues(std::vector<std::vector<double>> &out);
    // MAKESTATS from the command's text ("names @ words") and options.
    series_list *makeStatisticsFromCommand(const vstring &text, std::span<const vstring> given);
    // The per-period statistics series of the names (flags in the order of
    // poolStatisticWords), over the current sample of the kind; the series
    // are found or made in the workfile by their names when named, else
    // unnamed series the group owns, headed by those names (the views). A
    // new group, or null (nothing found, or the error set).
    series_list *makePeriodStatistics(const bool (&flags)[poolStatisticCount], const vstring &names,
                                      int kind, bool named);
    // The equations text, one equation per identifier followed by an empty
    // line: mode 0 the estimated values, 1 C(n), 2 @COEF(n); instruments
    // appended with " @" when asked and the pool has them.
    vstring equationsText(int mode, bool withInstruments);
    // The equations text with the estimated values in a new text object.
    nobject *makeRepresentationText(int form) override;
    // MAKESYSTEM: a new system of the pool's equations (per cross section,
    // shared slopes, its own intercept with effects); the pool's estimates
    // and settings as they were. The system, or null with the error set.
    System *makeSystem(const vstring &text, std::span<const vstring> given);
    // UPDATECOEFS: the estimates copied into C(1) ... C(u).
    bool updateCoefficientsFromPool();

    // --- Dialogs (pool_dialog.cpp) ---
    // The "PanelEq" dialog (estimating) or "PanelToSys" on the pool's
    // settings; OK writes them back (1), Cancel leaves them (0).
    int openEstimationDialog(bool estimating);
    // MAKESYSTEM from the menu: the "PanelToSys" dialog on the settings
    // (effects other than none shown as fixed); OK makes the system, shown
    // unnamed. The pool's settings and estimates are put back either way.
    // The system, or null (Cancel, or the error set).
    System *makeSystemFromDialog();
    // The window's Estimate: the "PanelEq" dialog, then the estimation; a
    // failure is shown and the dialog opens again on what was typed; Cancel
    // leaves the settings and the estimates as they were before. True once
    // an estimation succeeded.
    bool estimateFromDialog();

    // --- Views (pool_views.cpp) ---
    // Commits the pending edits of the identifier screen, when one is shown.
    void commitIdentifierScreen();
    // The effects and weighting letters of the estimation command: "N", "F"
    // or "R" (nothing for common effects), then "W" or "S" and ",I" with the
    // iterate bit ("I" alone without weighting), joined by ",".
    vstring optionLetters() const;
    // "EST", then "(" the option letters and the option strings joined by
    // "," ")" when there are any.
    vstring estimationCommand() const;
    // The representations text: the estimation command, the equations with
    // C(n) and with the estimated values. Null with 635 without estimates.
    viewObject *representationsView();
    // The residuals of the estimated cross sections as a spreadsheet
    // (graphs: the multiple residual graph) over the union of their samples,
    // columns "Res-" and the identifier; the series made for it are gone
    // before it returns. Null with the error set (635 without estimates).
    viewObject *residualsView(bool graphs);
    // The residual covariance of the estimated cross sections: S(i,j) =
    // sum e_i e_j / max(n_i, n_j) over the periods at which both have
    // residuals (n_i: the residuals of cross section i); with correlation the
    // correlations (NA where a variance product is not positive). New, owned
    // by the caller; null with the error set (635 without estimates).
    TriangularMatrix *residualCovarianceMatrix(bool correlation);
    // The matrix above as a table labelled by the estimated identifiers.
    viewObject *residualMatrixView(bool correlation);
    // The Wald test of the restrictions on C(1) ... C(K) at the estimates;
    // the workfile's coefficients put back afterwards. Null with 635
    // without estimates, or the errors of the test.
    viewObject *waldView(const vstring &restrictions);
    // The stacked spreadsheet of a "?" list (the default list when empty),
    // missing series made: one row per cross section and observation of the
    // current sample, labelled identifier "-" date. Null with the error set.
    viewObject *stackedSheetView(const vstring &list);
    // The descriptive statistics of the list with the organisation
    // (poolStats...) and the sample kind (poolSample...). Null when nothing
    // is found or with the error set.
    viewObject *descriptiveStatisticsView(const vstring &list, int organisation, int kind);
    // The stacked statistics table (organisation stacked or means removed);
    // null when no name is found or with the error set.
    DenseTable *stackedStatisticsTable(const vstring &list, bool meansRemoved, int kind);
    // STATS with a list and options: I individual, B balanced (default
    // common); M means removed, C cross-section specific, T time-period
    // specific (default stacked). An empty list takes the default one at a
    // terminal, and makes no view in a program.
    viewObject *statisticsFromCommand(const vstring &list, std::span<const vstring> given);

    // Copies the pool fields (effects, weighting, identifiers, observation
    // counts) into the target.
    void copyPoolFieldsTo(Panel &target) const;
    // The pool's method code for the output (7 to 10).
    int poolMethod() const { return poolMethod_; }
    void setPoolMethod(int code) { poolMethod_ = code; }

    vstring identifiers;             // cross-section identifiers, blank-separated, upper case
    vstring estimatedIdentifiers;    // those of the last estimation that had observations
    vstring lastSeriesList;          // the list last given to a pool procedure
    int weighting = 0;               // 0, 1 or 2, with bit 0x10: iterate
    int effects = poolEffectsCommon; // 0 none, 1 common, 2 fixed, 3 random
    int regressionObservations = -1; // periods of the last estimation; -1 unknown
    int balancedFlag = 0;            // 1 when every cross section had the same sample
    PanelDefScreen *identifierScreen = nullptr; // the screen shown; not owned; null when none

private:
    int poolMethod_ = poolMethodLeastSquares; // the estimator code of the results
};

// The pool a named object is, or null.
Panel *asPanel(object *obj);
// The pool's keyword table.
const KeywordEntry *poolKeywordTable();

} // namespace zolvin
