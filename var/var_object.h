// var_object.h: `VAR`, the workfile object of one vector autoregression or vector
// error-correction model: its specification, results, view settings and sub-objects, and the
// matrices built from its coefficients.
#pragma once

#include "core/objects/nobject.h"
#include "core/text/command.h"
#include "core/text/vstring.h"
#include "var/imp_rsp.h"
#include "var/johansen_spec.h"
#include "var/var_estimates.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zolvin {

class DenseTable;
class Matrix;
class SVARresults;
class Table;
class TextObject;
class TriangularMatrix;
class series_list;

// Most endogenous variables a VAR takes.
inline constexpr int varMaxEndogenous = 30;

// The views and procedures of the VAR that this version runs.
inline constexpr int varViewRepresentations = 0;
inline constexpr int varViewOutput = 1;
inline constexpr int varViewResidualCovariance = 2;
inline constexpr int varViewResidualGraphs = 3;
inline constexpr int varViewImpulse = 4;
inline constexpr int varViewEndogenousSheet = 5;
inline constexpr int varViewDecomp = 6;
inline constexpr int varViewCointegration = 7;
inline constexpr int varViewEndogenousGraph = 8;
inline constexpr int varViewResidualCorrelation = 9;
inline constexpr int varViewMakeResiduals = 10;
inline constexpr int varViewMakeModel = 11;
inline constexpr int varViewMakeEndogenous = 12;
inline constexpr int varViewMakeCointegration = 16; // MAKECOINT from the menu, no name
inline constexpr int varViewCointegrationGraph = 28; // COINTGRAPH
inline constexpr int varViewStructuralOutput = 25;
inline constexpr int varViewStructuralEstimate = 23; // SVAR from the menu
inline constexpr int varViewLagLength = 15;         // LAGLEN
inline constexpr int varViewArRoots = 17;           // ARROOTS
inline constexpr int varViewArRootsGraph = 27;      // ARROOTS(G) from the menu
inline constexpr int varViewMakeSystem = 13;        // MAKESYSTEM from the menu, by variable
inline constexpr int varViewMakeSystemByLag = 14;   // MAKESYSTEM from the menu, by lag
inline constexpr int varViewQStatistics = 18;       // QSTATS
inline constexpr int varViewNormality = 19;         // JBERA
inline constexpr int varViewCorrelogram = 20;       // CORREL
inline constexpr int varViewLmTest = 21;            // ARLM
inline constexpr int varViewWhite = 24;             // WHITE, no cross terms
inline constexpr int varViewWhiteCross = 26;        // WHITE with cross terms (the menu's)
inline constexpr int varViewExogeneity = 29;        // TESTEXOG
inline constexpr int varViewLagExclusion = 40;      // TESTLAGS
inline constexpr int varProcMakeSystem = 113;       // MAKESYSTEM
inline constexpr int varProcStructural = 123;       // SVAR
inline constexpr int varProcEstimate = 100;
inline constexpr int varProcEstimateVec = 101;
inline constexpr int varProcMakeResiduals = 110;
inline constexpr int varProcMakeModel = 111;
inline constexpr int varProcMakeEndogenous = 112;
inline constexpr int varProcMakeCointegration = 116; // MAKECOINT
inline constexpr int varProcClearText = 130;
inline constexpr int varProcAppend = 131;

// One VAR (kind 0) or VEC (kind 1) of a workfile: its specification (the
// `VarSpecification` part), the results of its last successful estimation
// (the `VarEstimates` part), view settings and sub-objects. An estimation
// works on a copy of a specification and hands back a `VarEstimationOutcome`;
// `acceptEstimation` is the only writer of the results and the
// specification after an estimation, so a failed estimation leaves both as
// they were and nothing is cleared or kept aside beforehand. Owns its result
// matrices, its sub-objects (impulse settings, cointegration settings) and
// its two restriction texts; never the objects of the workfile its texts
// name; no estimation worker outlives the call that made it.
//
// Coefficient layout: column e of `coefficients` is equation e (the e-th
// dependent variable). A VAR's row v*L + j holds variable v at the j-th listed
// lag, the exogenous terms following from row n*L; a VEC's rows 0 .. r-1 hold
// the adjustment coefficients, row r + v*L + j the difference of variable v
// at the j-th listed lag. Orderings are arrays of n distinct variable indices;
// results "in the ordering" index variables by position.
class VAR : public nobject, public VarSpecification, public VarEstimates {
public:
    // An empty, unestimated VAR: exogenous "C", lags "1 2", the current
    // workfile's sample text, the view settings' defaults.
    VAR();
    ~VAR() override;

    // --- Object protocol ---
    int typeCode() const override; // 10
    NobAttr &getAttributes() override;
    // 30 unestimated, 87 a VEC, 6 otherwise.
    int viewMenuIndex() const override;
    // 31 unestimated, 88 a VEC, 7 otherwise.
    int procMenuIndex() const override;
    // 0 (the specification) when not estimated; else the stored view code when
    // below 13, otherwise 1 (the estimation output).
    int currentViewCode() const override;
    // The estimation time stamp when estimated, else 0.
    std::int64_t estimationTime() const override;
    // A copy with independent results and sub-objects (standard-error method
    // and repetitions at their defaults), named through `finishCopy`; an
    // estimated copy opens on view 1.
    nobject *copy(const vstring &newName) override;
    // LS and EST (100) and EC (101) through `estimateFromCommand` (code 1
    // afterwards when the VAR is estimated), MAKERESIDS (110), CLEARTEXT (130)
    // and APPEND (131) with the first option; the views with options
    // (IMPULSE, DECOMP, the residual tests, LAGLEN, ARROOTS, TESTLAGS,
    // TESTEXOG) and MAKESYSTEM (113); the procedures of every object; the
    // output view (1) and the views without options are left to `makeView`.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // View 1, the estimation output (error 635 "VAR" when not estimated),
    // and the views and menu procedures of the window (13 and 14 MAKESYSTEM
    // by variable and by lag, 27 the roots graph) with their defaults.
    viewObject *makeView(int viewCode, int flag) override;
    // The @-members (@R2(i), @COEFMAT, C(i,j), ...): a new scalar, matrix,
    // sym or string owned by the reference; the empty reference with the
    // error pending on failure (635 not estimated, 804 a bad equation
    // number, 638 an index given to a system member, 800 A or B of a VAR, 33
    // a coefficient index out of range, 105 no such member).
    ObjectRef evaluateDataMember(const vstring &member) override;
    const KeywordEntry *dataMemberTable() const override;
    // The estimated equations as a new text (owned by the caller), each line
    // followed by an empty one: form 0 writes the coefficient values ("%.10g",
    // the sign as the separator), any other form the placeholders @COEF(j) of
    // the model link. Null while an error is pending or without coefficients.
    nobject *makeRepresentationText(int form) override;

    // --- Smaller views ---
    // The representations text (view 0), new, owned by the caller: the
    // estimation command, the equations with C(i,h) names and, when there are
    // coefficients, the substituted equations; "VAR does not have estimates"
    // alone when not estimated.
    TextObject *makeRepresentationsView();
    // The relation a "CointEq<N>" regressor of a VEC stands for, written over
    // the levels names with zero terms dropped: "( Y1(-1) - 0.5*Y2(-1) + 2.3 )".
    vstring cointegratingRelationText(const vstring &term) const;
    // sqrt(SSR_i / (T - k)) of equation i (from 0); NA while an error is
    // pending, when not estimated or for i outside 0 .. n - 1.
    double regressionStandardError(int equation) const override;
    // The coefficients of equation i (from 0), column i of `coefficients`,
    // with the covariance s_i^2 (X'X)^-1 factored for coefficient draws: a
    // new `SimulationCoef` owned by the caller. Null when not estimated or
    // for i outside 0 .. n - 1.
    nobject *makeSimulationCoef(int equation) override;
    // The residual covariance (views 2) or correlation (view 9) as a labelled
    // table titled "Residual Covariance Matrix" or "Residual Correlation
    // Matrix"; null without a covariance matrix.
    viewObject *makeResidualMatrixView(bool correlation);
    // A new group of the endogenous series, owned by the caller; null with
    // the error pending when the names fail or name nothing.
    series_list *makeEndogenousList();
    // The residual graphs (view 3) through the graph builder: one line graph
    // per equation of y - Xb over the estimation sample with bands of
    // +- sqrt(SSR_i / (T - k)), titled by the name and " Residuals". The
    // builder's view, or null (the recorder shows none).
    viewObject *makeResidualGraph();
    // The endogenous graph (view 8): a line graph (type 16) of the endogenous
    // group over the current sample through the graph builder; null as above.
    viewObject *makeEndogenousGraph();
    // The endogenous spreadsheet (view 5): the sheet of the endogenous group
    // over the current workfile, one series per column (error 636 for a list
    // naming nothing); null with the error pending.
    viewObject *makeEndogenousSpreadsheet();
    // MAKEENDOG: the endogenous group, named when a name is given (a failed
    // rename is shown and the unnamed group opened); opened unless named in a
    // running program.
    void makeEndogenousGroup(const vstring &name);

    // --- Life cycle ---
    // Deletes the results, the VEC's relations, the impulse settings and the
    // inverse moments; the header lines empty (count 3), n = k = 0. Leaves
    // `estimated`, the texts, the cointegration settings and the restriction
    // texts.
    void clearResults();
    // `clearResults` and the cointegration settings.
    void clearAll();
    // The specification part, as a record to edit or estimate.
    VarSpecification specification() const;
    // Estimates the VAR from its own specification (`estimateWith`).
    bool estimate();
    // Estimates the specification given (not yet the VAR's) and hands the
    // outcome to `acceptEstimation`: true when the VAR took new results. On
    // failure the error stays pending and the VAR keeps its specification,
    // results and `estimated` as they were.
    bool estimateWith(const VarSpecification &next);
    // Takes an estimation's outcome: with results and no error pending, the
    // specification it was made with and its results become the VAR's (a
    // VEC's trend case, texts, count and relation settings go into its
    // cointegration settings, made when absent; the
    // impulse settings of the earlier results dropped, the impulse texts
    // reset to the endogenous text, a VAR's relations and adjustment
    // coefficients dropped; a VEC takes the relations of the outcome and
    // their outcome words into its cointegration settings, made when
    // absent), `estimated` becomes 1 and the answer is true. Without
    // results, or with an error pending, the outcome is dropped and nothing
    // changes (false). The only way results change after an estimation.
    bool acceptEstimation(VarEstimationOutcome outcome);
    // The LS, EST and EC procedures and the VAR command: reads lag pairs,
    // endogenous names and "@ " exogenous terms from the arguments and the
    // VEC options into a new specification, and estimates the VAR (kind 0)
    // or VEC (kind 1) with it (`estimateWith`): on any failure the VAR keeps
    // its previous specification, results and cointegration settings, the
    // error pending. Errors: 28 a lag without its partner (and in a program
    // no lags), 78 in a program no endogenous names, those of the names, 1114
    // more than 30 endogenous names, those of the estimation. An incomplete
    // specification outside a program, or the option "?", asks for the
    // specification dialog: error 950 in this version. Answers 1, or 0 when
    // the specification was incomplete. After success the current view is 1.
    int estimateFromCommand(int newKind, const vstring &arguments,
                            std::span<const vstring> options);
    // The options of EC into the specification next (only for a VEC, kind
    // 1): trend letters A, B, D, E (3, 4, 1, 2), a number for the
    // cointegrating count (outside 1 .. 11 it becomes 1), and its relation
    // settings (`vecSettings`, starting from the VAR's cointegration settings
    // or their defaults): RESTRICT (only with a cointegration restriction
    // text), MAXITER= or M=, CVG= or C= (non-positive values take the
    // defaults). The VAR is not changed.
    void parseEstimationOptions(VarSpecification &next, std::span<const vstring> options) const;
    // MAKERESIDS: one residual series per equation (the names given, then
    // RESID01, ...) holding y - Xb over the estimation sample; the group is
    // named by option N=, shown outside programs and otherwise deleted
    // unnamed. Error 635 "VAR" when not estimated.
    void makeResiduals(const vstring &names, std::span<const vstring> options);
    // The estimation output table (view 1), new, owned by the caller.
    DenseTable *makeOutputTable();
    // The body of a VEC's estimation output from row on (row ends on the row
    // after the last error-correction block): the restrictions block when
    // its settings restrict, the cointegrating equations (standard errors in
    // "( )" and t-statistics in "[ ]" only where a standard error exceeds
    // 2^-52 and the restrictions identify), the error-correction equations
    // (the first r rows the adjustment coefficients and their standard
    // errors). Reads the VAR only.
    void writeCointegrationRestrictionSummary(Table &table, int &row) const;
    // COINTGRAPH (view 28): one line graph per stored relation over the
    // estimation sample (a VAR tested with COINT, which stores none: per
    // eigenvector of that test, run again from the kept settings), legends
    // "Cointegrating relation i", in a multiple graph through the graph
    // builder. Errors: 635 "VAR/VEC" when not estimated; 998 without
    // cointegration settings, or a VEC without stored relations.
    // The builder's view, or null (the recorder shows none).
    viewObject *makeCointegrationGraph();
    // MAKECOINT (procedure 116, menu view 16 without a name): one new series
    // COINTEQ01, COINTEQ02, ... (the first free names) per relation over the
    // estimation sample, in a group named by the name (upper-cased) when one
    // is given; outside a program the group is shown, in a program an
    // unnamed group goes and its series stay. Error 635 "VEC" when not an
    // estimated VEC.
    void makeCointegrationSeries(const vstring &name);
    // The IMPULSE (mode 0) and DECOMP (mode 1) views: a copy of the kept
    // impulse settings (made when absent) parses the options and computes;
    // on success it replaces the kept settings and the view is answered,
    // otherwise the kept settings stay and null comes back with the error.
    viewObject *makeImpulseView(const vstring &arguments, std::span<const vstring> options,
                                int mode);
    // n*n*k*H, times 0 without standard errors and times repetitions/10 for
    // simulated ones, over 1800, capped at 30000; 0 without kept settings.
    int impulseWorkEstimate() const;
    // The residual autocorrelation views (var/diagnostics): CORREL (view 20;
    // preset 1 from the menu starts from the graph), QSTATS (18) and ARLM
    // (21). Each reads its options (a number sets the lags and suppresses the
    // dialog; SAVE= or NAME= a matrix name), asks its dialog at an
    // interactive command without a number, keeps the settings used and
    // answers the table or graph; null after Cancel (no error), when the
    // builder shows no graph, or with the error pending: 635 "VAR" not
    // estimated, 8 a save name held by an object, 1110 QSTATS lags outside
    // (maxLag, T), 29 ARLM lags of T or more (CORREL beyond 32767), and the
    // engine's.
    viewObject *makeCorrelogramView(std::span<const vstring> options, int preset);
    viewObject *makePortmanteauTable(std::span<const vstring> options);
    viewObject *makeSerialCorrelationLMTable(std::span<const vstring> options);
    // The residual normality view JBERA (19): F= or FACTOR= (CHOL, COV, COR,
    // SVAR; any value suppresses the dialog, an unknown one keeps the
    // setting), SAVE= or NAME=; without F= the "MultJBera" dialog where
    // `shouldShowDialog` holds. The setting used stays in
    // `normalityFactorization`; SVAR without an estimated A and B becomes 0.
    // Null after Cancel or with the error pending: 635, 8, 15, 29.
    viewObject *makeNormalityTable(std::span<const vstring> options);
    // White's test WHITE (24, cross false; the menu's 26, cross true): "C"
    // or "CROSS" turns cross terms on; SAVE= or NAME=. No dialog. Errors as
    // makeNormalityTable.
    viewObject *makeWhiteTable(std::span<const vstring> options, bool cross);
    // LAGLEN (view 15): the lag-order selection table of orders up to the
    // maximum lag (a number option, else the dialog "LagSpec" where
    // `shouldShowDialog` holds, else the remembered `lagLengthMaxLag`);
    // VNAME= or VSAVE= saves the five choices, MNAME= or MSAVE= the criteria
    // matrix. Null after Cancel (no error) or with the error pending: 635
    // "VAR" not estimated, 1108 a VEC, 29 too few observations, 1109 a
    // maximum lag below 1, 8 a name in use, 15 a near-singular moment block.
    viewObject *makeLagLengthTable(std::span<const vstring> options);
    // ARROOTS (view 17; the menu's graph 27 with graph set): the eigenvalues
    // of the companion matrix by decreasing modulus as a table, or with "G"
    // or "GRAPH" against the unit circle; SAVE= or NAME= saves them. Errors:
    // 635 not estimated, 1106 a VAR without lags, 8, 998.
    viewObject *makeARRootsView(std::span<const vstring> options, bool graph);
    // TESTLAGS (mode 0, view 40) and TESTEXOG (mode 1, view 29): the Wald
    // tables; the first option NAME= or SAVE= saves the statistics. Errors:
    // 635 not estimated, 1106 no lags, 626 TESTEXOG of one variable, 8, 15.
    viewObject *makeLagTests(int mode, std::span<const vstring> options);
    // MAKESYSTEM (procedure 113; menu views 13 by variable, 14 by lag): a new
    // system holding `makeSystemText`, named by N= (a failed rename shown,
    // the system left unnamed) or shown. BYLAG orders by lag. Error 635 "VAR"
    // when not estimated.
    void makeSystem(std::span<const vstring> options, int mode);
    // The equations with C(n) coefficients numbered over all equations, each
    // line followed by an empty one; mode 1 terms by variable, 0 by lag; a
    // VEC's cointegrating terms written out as their relations. Null while
    // an error is pending.
    std::unique_ptr<TextObject> makeSystemText(int mode) const;
    // Stores a new specification (see the argument names); no exogenous text
    // empties the list, no sample takes the current workfile's. A VEC hands
    // its trend case, exogenous text, lags and count to its cointegration
    // settings (made when absent). The three impulse texts become the
    // endogenous text. More than 30 endogenous words: error 1114, the texts
    // already stored. Results are left as they are (tests and set-up; the
    // estimate procedures estimate a specification record instead).
    void setSpecification(const vstring &endogenous, const vstring &lags, int newKind,
                          const vstring *exogenous, int newTrendCase, int newCointCount,
                          const vstring *sample);
    // A VEC's trend case, exogenous text, lags and relation count into its
    // cointegration settings, made when absent.
    void handSpecificationToCointegrationSettings(const VarSpecification &next);
    // The three impulse texts become copies of the endogenous text.
    void resetImpulseTexts();
    // Makes target the holder of this VAR's specification and results: the
    // target's results are cleared, texts and counts copied, result matrices,
    // impulse settings and k moved (this VAR keeps k = 0). The cointegration
    // settings, the restriction texts, the standard-error method and the
    // repetitions stay.
    void moveResultsTo(VAR &target);
    // Copies the impulse mirrors from the kept impulse settings and the trend
    // case and relation count from the cointegration settings (before a write).
    void syncSettingsFromSubObjects();

    // --- Lags and coefficient matrices (nothing while an error is pending) ---
    // The expanded list of `lagText` (the text known valid), L entries.
    std::vector<int> lagList() const;
    // A_lag(e, v) of an unrestricted VAR; 0 for a lag not in the list.
    double lagCoefficient(int lag, int equation, int variable) const;
    // The np x np companion matrix in the ordering (empty span: own order) of
    // an unrestricted VAR; a VEC's is `vecCompanionMatrix`.
    void companionMatrix(Matrix &result, std::span<const int> order = {}) const;
    // Pi = alpha beta' (n x n) of an estimated VEC; nothing otherwise.
    void vecLongRunImpact(Matrix &result) const;
    // The companion matrix of the levels form of an estimated VEC, n(p+1)
    // square; nothing otherwise.
    void vecCompanionMatrix(Matrix &result) const;
    // The levels-form lag coefficients of an estimated VEC (n columns, n(p+1)
    // rows in the VAR layout with lags 1 .. p+1) and that lag list; nothing
    // otherwise.
    void levelsLagCoefficients(Matrix &result, std::vector<int> &lags) const;
    // I - sum of A_l, inverted when invert is set (error 15 when singular).
    void longRunMatrix(Matrix &result, bool invert) const;
    // Phi_0 .. Phi_{H-1} in the ordering: n columns, nH rows, block h at rows
    // n*h .. n*h+n-1.
    void movingAverageMatrices(std::span<const int> order, Matrix &result, int periods) const;
    // G_h = d vec(Phi_h) / d vec(A_1 .. A_p)' in the ordering: n^2 p columns,
    // n^2 H rows, G_0 = 0, G_h = sum over m < h of J (F')^(h-1-m) (x) Phi_m
    // with F the companion matrix and J its first n rows.
    void movingAverageDerivatives(int periods, std::span<const int> order, const Matrix &phi,
                                  Matrix &result) const;
    // The asymptotic covariance of vec(A_1 .. A_p) in the ordering (n^2 p
    // square; lags not in the list give zero rows and columns): T times the
    // lagged regressors' block of the inverse moments (x) Sigma. Factorization
    // 5 error 950 (structural VAR); without inverse moments error 950.
    void lagCoefficientCovariance(Matrix &result, std::span<const int> order,
                                  int factorization) const;
    // The covariance over the listed lags spread over lags 1 .. p.
    void expandLagCovariance(const Matrix &listed, Matrix &result) const;
    // The asymptotic covariance of vech(Sigma) in the ordering: 2 D+ (S (x) S) D+'.
    void vechCovariance(std::span<const int> order, Matrix &result) const;
    // d vec(P) / d vech(Sigma)' (n^2 x n(n+1)/2) for the factorization: 0 and
    // 6 from the Cholesky factor held in factored (lower triangle), 1 and 2
    // from the residual covariance; 5 error 950; others error 998.
    void factorizationDerivative(const TriangularMatrix &factored, Matrix &result,
                                 int factorization) const;
    // (X'X)^-1 times SSR_e / (T - k) as a new symmetric matrix. Errors: 635
    // "VAR" when not estimated, 998 for an equation out of range, 950 without
    // inverse moments.
    std::unique_ptr<TriangularMatrix> equationCoefCovariance(int equation) const;

    // --- Structural VAR (var/svar) ---
    // SVAR (procedure 123, menu view 23 without options): error 635
    // "Unrestricted VAR" when not estimated, 400 for a VEC; otherwise a copy of
    // the kept structural results (or new ones) is set up from the options
    // (none: the options sheet outside programs, nothing in a program) and
    // estimated, and replaces the kept results only when both succeed with no
    // error pending (true).
    bool estimateStructural(std::optional<std::span<const vstring>> options);
    // The " Structural VAR Estimates" table (view 25), new, owned by the
    // caller; null when there are no results or their status is 4.
    DenseTable *makeStructuralOutput();

    // --- Restriction texts ---
    // CLEARTEXT: "SVAR" or "COINT" (exact) empties that text when it exists;
    // another option error 998.
    void clearRestrictionText(const vstring &option);
    // APPEND: the line and CR LF onto the "SVAR" or "COINT" text, made when
    // absent; another option error 998.
    void appendRestrictionText(const vstring &line, const vstring &option);

    // --- Specification (the `VarSpecification` part) and state ---
    int estimated = 0; // 1 after a successful estimation
    // --- Mirrors of the kept impulse settings, for the record ---
    std::array<command, 3> impulseTexts; // ordering, responses, shocks
    int impulsePeriods = 10;
    int impulseAsTable = 0;          // 1 when the display is the table
    int impulseAsMultipleGraphs = 0; // 1 when the display is multiple graphs
    int impulseIsResponse = 1;       // 0 for a variance decomposition
    int impulseStdErrorKind = 1;     // 0 none, 1 analytic, 2 Monte Carlo
    int impulseRepetitions = 100;
    // --- Results (the `VarEstimates` part) and the VEC's relations ---
    std::unique_ptr<Matrix> cointVectors;  // VEC: one column per relation
    std::unique_ptr<Matrix> cointVectorSE; // VEC: their standard errors
    command levelsNames;                   // VEC: members of the levels list
    // --- View settings ---
    int normalityFactorization = 0; // 0 CHOL, 1 COV, 2 COR, 3 SVAR
    int correlogramLayout = 2;      // 0 by lag, 1 by variable, 2 graph
    int correlogramLags = 12;
    int portmanteauLags = 12;
    int lmTestLags = 12;
    int lagLengthMaxLag = 0; // below 1: not set; not in the record
    // --- Sub-objects ---
    std::unique_ptr<ImpRsp> impulseSettings;
    std::unique_ptr<TextObject> svarRestrictionText;
    std::unique_ptr<SVARresults> structuralResults; // the last structural estimates
    std::unique_ptr<JohansenSpec> johansenSpec;
    std::unique_ptr<TextObject> cointRestrictionText;
    std::unique_ptr<Matrix> adjustmentCoefficients; // restricted alpha, n x r
    std::unique_ptr<Matrix> adjustmentStdErrors;    // their standard errors

private:
    // A VEC's relations into its result matrices, their outcome words into
    // the cointegration settings (made when absent); the record is emptied.
    void acceptRelations(VecRelationEstimates &relations);
};

// The text form of a lag-pair list: "1 2 4 5" reads "1 to 2, 4 to 5", a
// list starting with 0 "No lags", an empty list an empty text.
vstring formatLagIntervals(const command &lags);

// The VAR an object is, or null.
VAR *asVAR(object *obj);

// The VAR's views and procedures by word (its attributes' keyword table).
const KeywordEntry *varKeywordTable();

} // namespace zolvin
