// johansen.h: `Johansen`, the reduced-rank regression of the Johansen cointegration test (eigen
// solution, rank statistics, normalized relations), and the built-in critical values.
#pragma once

#include "core/dates/sample.h"
#include "core/text/vstring.h"
#include "numeric/matrix/vector.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zolvin {

class DenseTable;
class JohansenSpec;
class nobject;
class VAR;
struct VarSpecification;
struct VecRelationEstimates;
class series_list;
class TextObject;
struct CointTestTransfer;
class viewObject;

// The data of one test, aligned on its included observations: D(y) (k
// columns); y(-1), then @TREND in cases D and E, then C but in case A; the
// short-run terms (D(y)(-lag) series by series, C in cases C, D and E,
// @TREND in case E, the exogenous series); T rows each.
struct JohansenDesign {
    Matrix dependent;
    Matrix levels;
    Matrix shortRun;
    int lagCount = 0;                         // L, lags per series
    std::vector<int> observations;            // the workfile observation of each row
    std::vector<std::string> endogenousNames; // member texts of the series
    std::vector<std::string> levelNames;      // headings of the first s level columns
    std::unique_ptr<sample> estimationSample; // the sample the rows were taken from
};

// Deterministic-term cases of the test, by the code the VAR keeps.
inline constexpr int johansenCaseC = 0; // constant outside the relations
inline constexpr int johansenCaseD = 1; // constant outside, trend inside
inline constexpr int johansenCaseE = 2; // constant and trend outside
inline constexpr int johansenCaseA = 3; // no deterministic terms
inline constexpr int johansenCaseB = 4; // constant inside the relations only
// Common trends the critical-value tables cover.
inline constexpr int johansenTableTrends = 11;

// The critical value of the trace (traceFlag 1) or maximum-eigenvalue (0)
// test at level 5 or 1 (percent) for trend case 0-4 and index = common trends
// minus one, as stored (single precision). NA for a case of 5 or more, an
// index outside 0 .. 10 or another level.
float johansenCriticalValue(int trendCase, int index, int level, int traceFlag);

// The lag pairs as the output shows them: "1 2 4 5" as "1 to 2, 4 to 5", a
// first 0 as "No lags".
std::string johansenLagPairsText(const std::string &text);

// s, the order of the eigenproblem: k + 1 for cases B and D, else k.
int johansenAugmentedCount(int trendCase, int endogenousCount);

// The reduced-rank core shared by the test and the VAR handler: R0 and R1
// are the residuals of the dependent columns and of the first s level
// columns after least squares on the short-run columns (none: the data
// themselves); S00, S11, S01 their cross products divided by divisor (T for
// the test, 1 for the handler's sums); the eigenvalues, descending, of
// L^-1 S10 S00^-1 S01 L^-T with S11 = L L' (pivot ratio 1e-11); beta = L^-T V
// with each eigenvector's largest-magnitude element positive, so that
// beta' S11 beta = I; alpha = S01 beta. Error 15 for near-singular short-run
// moments, S11 or S00, 122 when the eigen iterations fail; false with the
// error pending.
// Shapes: S00 k x k, S11 s x s, S01 k x s, eigenvalues s, beta s x s,
// alpha k x s.
[[nodiscard]] bool johansenReducedRank(const Matrix &dependent, const Matrix &levels, int s,
                                       const Matrix &shortRun, double divisor, Matrix &s00,
                                       Matrix &s11, Matrix &s01, Vector &eigenvalues, Matrix &beta,
                                       Matrix &alpha);

// The working state of `Johansen::parseRestrictions`: one row per stored
// restriction, alpha's k*k columns equation-major (for each equation its k
// relation coefficients), beta's s*k columns relation-major (for each
// relation its s variable coefficients), beta's targets (minus the constant).
struct RestrictionWork {
    Matrix alphaRestrictions;        // k*k x k*k
    Matrix betaRestrictions;         // s*k x s*k
    std::vector<double> betaTargets; // s*k
    int alphaCount = 0;              // alpha restrictions stored
    int betaCount = 0;               // beta restrictions stored
    int maxAlphaRelation = 0;        // largest relation named in A(i,j); 0 when none
    int maxBetaRelation = 0;         // largest relation named in B(i,j); 0 when none
};

// The working values of one restricted estimation (restricted_relations.cpp).
struct SwitchingState;

// What a restricted estimation of the relations gives besides the estimates.
struct RestrictedOutcome {
    int converged = 0;          // 1 when phi and psi stopped moving within the tolerance
    int identified = 0;         // 1 when the restrictions identify every relation
    int iterations = 0;         // switching steps run
    int degreesOfFreedom = 0;   // (k + s - r) r less the rank of the derivatives
    double lrStatistic = 0.0;   // T (ln det Omega restricted - unrestricted); NA below 1 df
    double logDet = 0.0;        // ln det Omega of the restricted estimates; NA when det <= 0
    double logLikelihood = 0.0; // -T/2 (k (1 + ln 2 pi) + logDet) (VEC road only)
};

// The free forms of a restriction text for the test's restricted section
// (`Johansen::parseRestrictions`) and the text itself (not owned).
struct JohansenRestrictionForms {
    Matrix betaBasis;           // Hbeta
    Matrix betaOffset;          // hbeta
    Matrix alphaBasis;          // Halpha
    TextObject *text = nullptr; // the VAR's restriction text
};

// The numbers of one Johansen test of k series over T included observations.
// The caller gives the data already aligned on the estimation sample: the
// differences D(y) (k columns), the members of the relations (y(-1), then
// the restricted deterministic terms; at least s columns) and the short-run
// terms (lagged differences, unrestricted deterministic terms, exogenous
// series; possibly no column), each with T rows. Owns its matrices only.
class Johansen {
public:
    explicit Johansen(int trendCase);

    using Design = JohansenDesign;

    // --- The view ---
    // The test's data from the workfile: the specification's endogenous
    // series (a VAR's own, or the one a VEC estimation is trying), the
    // test's exogenous text and lag pairs, the specification's sample (else
    // the current one) without the observations where a value is missing.
    // Errors: 28 bad lag pairs, the list's errors for unknown names, 29 when
    // no observation is left.
    [[nodiscard]] bool prepareData(const VarSpecification &var, Design &design);
    // The "Johansen Cointegration Test" table (new, owned by the caller), with
    // the normalized relations of ranks 1 .. n - 1 (n: the VAR's estimated
    // equations, or the series of a group's test), or with restrictions their
    // restricted section. With a SAVE name the (k + 1) x 4 matrix of
    // eigenvalues, maximum-eigenvalue and trace statistics and log
    // likelihoods is stored first (its fourth column then the restricted log
    // likelihoods). Null with the error pending.
    DenseTable *makeOutput(VAR &var, int n, JohansenRestrictionForms *restrictions = nullptr);
    // One rank-test block (trace or maximum eigenvalue) with its stars and
    // selection sentences.
    void writeRankTest(DenseTable &table, int &row, const Matrix &statistics, int traceFlag) const;
    void writeUnrestrictedCoefficients(DenseTable &table, int &row, const Design &design,
                                       int ruleEnd) const;
    // False with the error pending when a rank's estimation fails.
    [[nodiscard]] bool writeNormalizedRelations(DenseTable &table, int &row, const Design &design,
                                                const Matrix &statistics, int n, int ruleEnd);

    // A VEC's relation estimate into the target record: cointVectors and
    // cointVectorSE get r columns, the s rows of the normalized relations and
    // then the rows of `relationDeterministics` (standard error 0); the
    // adjustment matrices are copies of the normalized ones; the outcome
    // words: converged, identified, iterations, degrees of freedom, LR
    // statistic and log likelihood. Needs `estimateNormalizedRelations`.
    void storeVECResults(VecRelationEstimates &target, int converged, int identified,
                         int iterations, int degreesOfFreedom, double lrStatistic,
                         double logLikelihood) const;

    // The VEC road of the relations' estimation: with restrict set and a
    // restriction text, its free forms (`parseRestrictions`, checked before
    // any data is read), the test's data and eigen solution and
    // `estimateRestrictedVEC` for r = `cointegratingCount`; otherwise (no
    // text imposes nothing) the r normalized relations with converged,
    // identified and iterations 1, degrees of freedom (k + s - r) r - (s -
    // r) r - r s (0 with s = k, -r with s = k + 1) and LR NA. Error 92 unless
    // 1 <= r < k. Then their deterministic terms and `storeVECResults`.
    // False with the error pending; the target is then incomplete and meant
    // to be dropped. The data are those of `spec`, the specification being
    // estimated, not yet the VAR's own; no VAR is written.
    [[nodiscard]] bool estimateRestricted(const VarSpecification &spec,
                                          VecRelationEstimates &target);

    // --- Restricted relations (restricted_relations.cpp) ---
    // Adds extra free relations behind the d = rows of hbeta / s restricted ones: Hbeta keeps its
    // block and takes the identity for the new s extra elements, hbeta grows by zeros, Halpha
    // takes for each equation its d old rows and then extra rows each freeing one new element.
    // A side with one row (fixed) keeps no column. Error 500 when extra < 1 or d + extra >= k.
    void extendRestrictions(Matrix &betaBasis, Matrix &betaOffset, Matrix &alphaBasis,
                            int extra) const;
    // Maximum likelihood of r relations under vec(beta) = Hbeta phi + hbeta and vec(alpha') =
    // Halpha psi (a basis of one row: that side fixed, beta at hbeta, alpha at zero) by
    // switching from the unrestricted eigen solution (`computeEigenvalues`): a beta step and an
    // alpha step by generalised least squares, then Omega, until the larger relative change of
    // phi and psi is at most the tolerance or the limit is reached. Fills `normalizedBeta`,
    // `normalizedAlpha`, `residualCovariance`, their standard errors (divisor T - m - r of the
    // VEC, r = `cointegratingCount`), `logDetResidualCovariance` (the unrestricted rank-r value)
    // and the outcome. Answers 1 when converged, 0 otherwise (also with an error pending:
    // 998 for alpha fixed at zero, 15 for a singular step, 1 for a user break between steps).
    int estimateRestrictedRelations(int r, const Matrix &betaBasis, const Matrix &betaOffset,
                                    const Matrix &alphaBasis, int iterationLimit, double tolerance,
                                    RestrictedOutcome &outcome);
    // The VEC's relations under the restrictions: d = rows of hbeta / s above r =
    // `cointegratingCount` is error 998 "Restrictions not consistent with specified number of
    // cointegrating relations.", below it the forms are extended by r - d free relations; then
    // `estimateRestrictedRelations` with `maxIterations` and `convergence` and the log
    // likelihood. False with the error pending.
    [[nodiscard]] bool estimateRestrictedVEC(Matrix &betaBasis, Matrix &betaOffset,
                                             Matrix &alphaBasis, RestrictedOutcome &outcome);
    // -T/2 (k (1 + ln 2 pi) + logDet); NA for an NA logDet.
    double restrictedLogLikelihood(double logDet) const;
    // The test's restricted section: the restriction lines, the LR test of every rank d .. k - 1
    // and the restricted relations and adjustments of each; the SAVE matrix's fourth column
    // then holds the restricted log likelihood of the tested ranks, NA in the other rows.
    // False with the error pending (the rows written so far stay).
    [[nodiscard]] bool writeRestrictedResults(DenseTable &table, int &row, const Design &design,
                                              Matrix &betaBasis, Matrix &betaOffset,
                                              Matrix &alphaBasis, TextObject *text, Matrix *saved,
                                              int ruleEnd);

    // --- Restrictions (coint_restrictions.cpp) ---
    // Reads the restriction text (blank lines and leading blanks skipped) with
    // bounds (k, k, s, k), k = `endogenousCount` set by the caller and s from
    // the trend case, into the free forms vec(beta) = Hbeta phi + hbeta (s*d
    // rows) and vec(alpha') = Halpha psi (k*d rows), d the largest relation
    // named; identities and a zero offset for a side without restriction.
    // Answers 1, or 0: at once without error for a null text; error 998
    // "Restriction syntax error:" with the parser's message, the messages of
    // `addRestriction`, d outside 1 .. k - 1 (also for a text without any
    // restriction), more restrictions than k*d or s*d, alpha restricted to
    // zero entirely; 1113 for dependent restrictions.
    int parseRestrictions(Matrix &betaBasis, Matrix &betaOffset, Matrix &alphaBasis,
                          TextObject *text);
    // Classifies one parsed restriction c0 + c1 x1 + ... + cn xn = 0 as an
    // alpha or a beta restriction and stores it. Errors 998 for a joint or a
    // non-homogeneous alpha restriction, 1113 beyond k*k alpha or s*k beta
    // restrictions. Needs `endogenousCount` and `augmentedCount`.
    void addRestriction(const std::vector<double> &c, RestrictionWork &work) const;
    // H and h of R x = q (R m x n): error 1113 when R's rank is below m.
    static void restrictionsToFreeForm(const Matrix &r, const Matrix &q, Matrix &basis,
                                       Matrix &offset);

    // --- Settings ---
    // Reads the command's option words (upper-cased by the command layer,
    // each compared whole): "A" "B" "C" "D" "E" set case 3, 4, 0, 1, 2, "F"
    // or "S" case 5, the last one winning; "R" or "RESTRICT" the restrict
    // flag; an integer 0 the lags "0 0", n > 0 the lags "1 n" (negative:
    // ignored); MAXITER= or M=, CVG= or C= ("NA" gives NA) and SAVE=. Then
    // the arguments: the text after "@ " becomes the exogenous text, and a
    // remaining text whose first word is an integer the lag text. Without a
    // lag text the fallback's is taken and the trend counts as not given.
    // Answers 1 when a trend was given (after `validateSettings`), else 0.
    int parseOptions(const vstring &arguments, std::span<const vstring> options,
                     const std::string &fallbackLagText);
    // Drops the token "C" from the exogenous text; a case outside 0-5
    // becomes 0; an iteration limit <= 0 and a negative or NA convergence
    // take the settings' defaults; restrict is cleared unless restrictions
    // are allowed. Always 1.
    int validateSettings();
    // The settings into the test sheet's record: the exogenous text
    // upper-cased without "C" (the field itself changes) and the lags in the
    // dialog case; the restriction text when given, the impose flag with it
    // when restrict is set; the case's flag (C for codes outside 0 .. 5);
    // the iteration limit as an integer and the convergence with 10 digits.
    void fillDialogRecord(CointTestTransfer &record, const TextObject *restrictionText);
    // The record into the settings: the exogenous text upper-cased without
    // "C", the lags as typed; with the impose flag the restriction text
    // (made when absent) takes a record text that is not blank and restrict
    // is set, without it restrict is cleared; the case of the first flag set
    // (none: error 500, false); the iteration limit and the convergence read
    // from their texts.
    [[nodiscard]] bool readDialogRecord(const CointTestTransfer &record,
                                        std::unique_ptr<TextObject> &restrictionText);
    // Copies trend case, exogenous text, lag text, SAVE name, restrict flag,
    // iteration limit, convergence and cointegrating count from the kept
    // settings.
    void loadSpecification(const JohansenSpec &spec);
    // Copies the same eight fields back. The test's numbers (`beta` and the
    // rest) stay in this record: no VAR's results are written.
    void storeSpecification(JohansenSpec &spec) const;

    // Steps of the reduced-rank regression: R0 and R1 are the residuals of the
    // differences and of the first s level members after least squares on the
    // short-run terms; S00 = R0'R0/T, S11 = R1'R1/T, S01 = R0'R1/T; the
    // eigenvalues (descending) of L^-1 S10 S00^-1 S01 L^-T with S11 = L L';
    // `beta` = L^-T V (each eigenvector's largest-magnitude element made
    // positive, the first on ties) so that beta' S11 beta = I; `alpha` = S01
    // beta. lagCount is L, the lags per series among the short-run terms.
    // Errors: 29 when T < k(L + 2) + 3; 15 when the short-run moments, S11
    // or S00 are near singular; 122 when the eigen iterations fail. False
    // with the error pending.
    [[nodiscard]] bool computeEigenvalues(const Matrix &dependent, const Matrix &levels,
                                          const Matrix &shortRun, int lagCount);
    // 3 columns, k + 1 rows: row i = k - 1 - r holds for the hypothesis of at
    // most r relations the maximum-eigenvalue statistic -T ln(1 - lambda_r),
    // the trace statistic and the log likelihood with k - i relations; row k
    // only the log likelihood with none, -T/2 (k + k ln 2 pi + ln det S00).
    void computeRankStatistics(Matrix &statistics) const;
    // The first r whose statistic lies below its critical value at the level
    // (a statistic equal to it is a rejection, an NA value none); k when
    // every hypothesis is rejected.
    int countCointegratingEquations(const Matrix &statistics, int level, int traceFlag) const;
    // The r relations normalized on the first r series (`normalizedBeta`,
    // s x r, identity on top), their adjustment coefficients by least squares
    // given beta, the residual covariance Omega, their standard errors with
    // divisor T - p (p = shortRunCount + r; 0 for the first r rows of beta)
    // and the log likelihood -T/2 (k (1 + ln 2 pi) + ln det Omega) (NA when
    // det Omega <= 0). Needs `computeEigenvalues`; r in 1 .. s - 1. Error 15
    // when the free block of the eigenvectors is near singular.
    [[nodiscard]] bool estimateNormalizedRelations(int r, double &logLikelihood);
    // The coefficients of the unrestricted deterministic terms in each
    // normalized relation (cases C, D, E: the trend in case E, then the
    // constant), chosen so that the relation has mean zero against them over
    // the sample: one row per term, r columns, in `relationDeterministics`.
    // levels as given to `computeEigenvalues`; nothing in cases A and B.
    [[nodiscard]] bool fitRelationDeterministics(const Matrix &levels);

    int trendCase;                         // 0-4, the case codes above (5: the five-case summary)
    std::string exogenousText;             // exogenous series after "@", without "C"
    std::string lagText;                   // lag pairs in first differences
    std::string saveName;                  // SAVE= matrix name; empty: none
    int restrict = 0;                      // 1: impose the VAR's cointegration restrictions
    int maxIterations = 0;                 // iteration limit of restricted estimation
    double convergence = 0.0;              // convergence criterion of restricted estimation
    int cointegratingCount = 1;            // r of a VEC
    int allowRestrictions = 1;             // 0 on a group's test: restrict is dropped
    TextObject *restrictionText = nullptr; // the VAR's restriction text; not owned, may be null
    int endogenousCount = 0;               // k
    int augmentedCount = 0;                // s
    int observationCount = 0;              // T
    int shortRunCount = 0;                 // m, columns of the short-run terms
    Matrix s00, s11, s01;                  // k x k, s x s, k x s moment matrices (divided by T)
    Vector eigenvalues;                    // s, descending
    Matrix beta;                           // s x s, columns in eigenvalue order
    Matrix alpha;                          // k x s
    Matrix normalizedBeta;                 // s x r
    Matrix normalizedAlpha;                // k x r
    Matrix normalizedBetaStdErrors;        // s x r
    Matrix normalizedAlphaStdErrors;       // k x r
    Matrix residualCovariance;             // k x k, Omega
    Matrix relationDeterministics;         // q x r
    double logDetResidualCovariance = 0.0; // ln det Omega, NA when det <= 0

private:
    // Every line of the text through the parser into the working state;
    // false with the error pending.
    [[nodiscard]] bool readRestrictionText(TextObject &text, RestrictionWork &work);
    // The steps of `estimateRestrictedRelations` (restricted_relations.cpp): the unrestricted
    // rank-r values, the restricted beta nearest them and a first alpha step (a singular one
    // starting alpha from small random numbers); ln det Omega into logDet.
    [[nodiscard]] bool restrictedStartingValues(SwitchingState &state, double &logDet);
    [[nodiscard]] bool restrictedStdErrors(SwitchingState &state);
    // The rank of the derivatives of vec(beta alpha'), the identified flag and the degrees of
    // freedom into the outcome.
    void identificationRank(const SwitchingState &state, RestrictedOutcome &outcome) const;
};

// The numbers of the five-model summary: for each model (trend case code
// 0-4) and rank 0 .. k the log likelihood from the eigenvalues, the Akaike
// and Schwarz criteria from ln det Omega (ln det S00/T at rank 0, the direct
// determinant at ranks 1 .. k) with np = k^2 L + 2kr plus the model's terms,
// and the number of relations each rank test selects at 5% (k when none of
// its statistics falls below the critical value; not set for k > 11).
struct JohansenSummary {
    int endogenousCount = 0;                  // k
    int lagCount = 0;                         // L
    int observationCount = 0;                 // T
    std::vector<double> logLikelihood[5];     // k + 1 each
    std::vector<double> akaike[5];            // k + 1 each
    std::vector<double> schwarz[5];           // k + 1 each
    std::vector<double> logDetByRank[5];      // k + 1 each; entry 0 stays 0
    int traceSelection[5] = {};               // relations at 5% by the trace test
    int maxEigenSelection[5] = {};            // relations at 5% by the maximum-eigenvalue test
    std::unique_ptr<sample> estimationSample; // of the last model
};

// Estimates the test under the five trend cases on the VAR's series with the
// exogenous and lag texts given; the pump runs before each model and a user
// break ends with error 1. Any model's error (29, 15, ...) fails the whole.
// False with the error pending.
[[nodiscard]] bool computeJohansenSummary(VAR &var, const std::string &exogenousText,
                                          const std::string &lagText, JohansenSummary &summary);
// The "Johansen Cointegration Test Summary" table (new, owned by the
// caller); null with the error pending.
DenseTable *makeJohansenSummaryTable(VAR &var, const std::string &exogenousText,
                                     const std::string &lagText);

// The COINT view of a VAR: settings from the kept JohansenSpec, then the
// option words and arguments; the table; afterwards the JohansenSpec is made
// when absent and, unless the VAR is a VEC, takes the settings used and the
// VAR's cointVectors the first k eigenvectors. No trend option: error 998 in
// a program, 950 naming the dialog at the terminal. Case 5 (options F or S)
// shows the five-model summary; with R and a restriction text the restricted section. Null
// with the error pending.
// Without a trend option at the terminal the "Johansen" dialog asks for the
// settings (the VAR's option bytes 2 and 3; dialogShown set when it ran); a
// dialog ended otherwise than by OK gives null without an error. With a group (its scratch VAR
// unestimated) the normalized relations of ranks 1 .. k - 1 of the group's k series are shown,
// the same text as a VAR's test over those series; without one, those of the VAR's estimated
// equations.
viewObject *makeCointegrationTest(VAR &var, const vstring &arguments,
                                  std::span<const vstring> options, int allowRestrictions,
                                  bool *dialogShown = nullptr, const series_list *group = nullptr);
// The COINT view of a group: a scratch VAR over its series starting from the
// group's remembered settings, which the group keeps after a successful test.
viewObject *makeGroupCointegrationTest(series_list &group, const vstring &arguments,
                                       std::span<const vstring> options);
// Fills the group's view slot 7 (COINT) and registers the test's dialog.
void installCointegrationViews();
// Installs the cointegration services of a VEC (var/vec_services.h).
void installCointegrationVecServices();

// The record of the "Johansen" options dialog, its fields in control order:
// the trend-case radios 691 (C), 692 (D), 694 (E), 693 (A), 741 (B) and 740
// (the summary), indexed by case code; the lag pairs (edit 701) and the
// exogenous series (edit 690), 127 characters each.
struct CointDialogRecord {
    int trendRadio[6] = {};
    std::string lagText;
    std::string exogenousText;
};
// Runs the "Johansen" dialog for the object (a group, or the VAR standing
// for one). It opens on the trend case of option byte 2 modulo 7 (case C
// for the summary), the lag text ("0 0" for one starting with 0; without
// one "1 " + option byte 3 - 1, or the sample's default lag count when
// none is kept, "0" for no lags) and the exogenous text in the dialog case.
// After every run, Cancel included: option byte 2 keeps its quotient by 7
// and takes the chosen case; the lag text becomes the edit's ("0 0" for one
// starting with 0, "1 n" for a single word n > 0); option byte 3 becomes
// n + 1 for the last lag n, or 0 when n > 24, n < 0 or n is the sample's
// default; the exogenous text the edit's in upper case. Answers the
// dialog's result (1 OK).
int runCointegrationDialog(nobject &owner, std::string &lagText, std::string &exogenousText);
void registerCointegrationDialog();

// The settings a group's next test starts from, from its option bytes 2
// and 3: the trend case is byte 2 modulo 7; byte 3 holds the last lag plus
// 1, or 0 when nothing is remembered, and then the last lag is 1, 2 or 4 by
// the observations of the current sample (up to 60, up to 100, more). Lag
// text "0 0" for a last lag 0, else "1 " and the lag.
void cointegrationDefaults(int optionByte2, int optionByte3, int observations, int &trendCase,
                           std::string &lagText);
// Keeps a group's test settings in its option bytes: byte 2 = trend case +
// 7 x (old byte 2 div 7); byte 3 = the lag text's last word plus 1, or 0
// when that word is below 0 or above 24.
void rememberCointegrationSettings(int &optionByte2, int &optionByte3, int trendCase,
                                   const std::string &lagText);

} // namespace zolvin
