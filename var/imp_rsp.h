// imp_rsp.h: `ImpRsp`, the impulse-response and variance-decomposition settings a VAR keeps,
// with its workfile record (type 51).
#pragma once

#include "core/objects/object.h"
#include "core/text/command.h"
#include "core/text/vstring.h"
#include "numeric/matrix/dense_matrix.h"

#include <span>
#include <vector>

namespace zolvin {

class DenseTable;
class Matrix;
class VAR;
class viewObject;
class diskBuffer;
class nobject;
class workIOFile;
struct ObjEntry;
struct ImpRspTransfer;
struct VDecompTransfer;

// Main-part bytes of record type 51 before its names, and the spare bytes the
// writer reserves after the seven words.
inline constexpr int impRspFixedBytes = 68;
inline constexpr int impRspSpareBytes = 2;
// Periods and repetitions are kept in 16 bits: their ranges once checked.
inline constexpr int impRspMinPeriods = 2;
inline constexpr int impRspMaxPeriods = 1000;
inline constexpr int impRspMinRepetitions = 10;
inline constexpr int impRspMaxRepetitions = 32767;
// Longest output-matrix name; longer names are cut.
inline constexpr int impRspOutputNameLength = 12;

// The results of one impulse-response computation (n variables, H periods),
// in the program's (column, row) order; positions index the ordering.
struct ImpulseResults {
    int n = 0;
    int periods = 0;
    std::vector<int> order; // position i holds variable order[i]
    DenseMatrix factor;     // n x n: the lower Cholesky factor of the ordered covariance
    DenseMatrix impact;     // n x n: the impact matrix P, (shock, response) positions
    std::vector<int> lags;  // the lag list of the recursion
    // n^2 columns x H rows: column s*n + j, row t the response at period t + 1
    // of position j to the shock at position s (variance shares in a
    // decomposition).
    DenseMatrix responses;
    DenseMatrix stdErrors;         // same shape, when standard errors are computed
    DenseMatrix forecastErrors;    // n x H: column v the forecast standard error of VAR variable v
    std::vector<int> responseList; // positions of the responses shown
    std::vector<int> shockList;    // positions of the shocks shown
};

// The settings of the IMPULSE and DECOMP views of one VAR. The VAR owns the
// one it keeps; the settings own their texts and names, never the VAR or the
// user matrix they point to.
class ImpRsp : public object {
public:
    // Display codes.
    static constexpr int displayCombinedGraphs = 0;
    static constexpr int displayMultipleGraphs = 1;
    static constexpr int displayTable = 2;

    // New settings for the VAR in mode 0 (impulse responses) or 1 (variance
    // decomposition): 10 periods, 100 repetitions, analytic standard errors,
    // Cholesky, not accumulated; the table display for mode 1, multiple
    // graphs otherwise; the VAR's dependent names (one per equation) as
    // variable names and its endogenous text as the three lists.
    ImpRsp(VAR &owner, int mode);
    // A copy of the texts, the seven settings, the variable names, the three
    // matrix names and the user matrix; the owner stays the other's.
    ImpRsp(const ImpRsp &other);
    // Empty settings for the record reader; the owner is set by the VAR.
    ImpRsp();
    ImpRsp &operator=(const ImpRsp &) = delete;
    ~ImpRsp() override;

    // Record type 51: the three texts, one string record per variable name,
    // the seven 16-bit words and two spare bytes. Nothing while an error is
    // pending; false with the error set.
    [[nodiscard]] bool writeRecord(workIOFile &file, ObjEntry &entry);
    // The fields of a loaded record 51. The number of names comes from the
    // record's length: (length - 68) / 18, the spare bytes of the writer
    // ignored; any other length is error 47. False with the error set.
    [[nodiscard]] bool readRecord(diskBuffer &buffer);

    // --- Computation (each step does nothing while an error is pending) ---
    // The view options (upper-cased) and the argument text "responses [@
    // shocks [@ ordering]]". Any option resets factorization, standard errors
    // and accumulation first. Without options, with fewer than 2 periods or
    // without arguments, outside a program, the settings are asked ("Impulse
    // Responses" for mode 0, "VAR Variance Decompositions" for mode 1).
    // Answers 1 to go on; 0 after Cancel (no error) or with an error pending.
    int parseOptions(const vstring &arguments, std::span<const vstring> options);
    // The settings to and from the records of the impulse sheet and the
    // decomposition dialog (texts in the dialog case; numbers that are no
    // numbers read as 0).
    void fillImpulseDialog(ImpRspTransfer &record) const;
    void readImpulseDialog(const ImpRspTransfer &record);
    void fillDecompDialog(VDecompTransfer &record) const;
    void readDecompDialog(const VDecompTransfer &record);
    // The dialog of the mode over the settings: true after OK.
    bool askSettings();
    // Clamps periods and repetitions, finds the user matrix, adjusts the
    // settings to the mode, and refuses output names that exist: the name
    // cut to 12 characters, then it and each "_SE"/"_FSE" companion the run
    // makes checked against every object (error 8).
    void checkSettings();
    // The whole computation and its view (a table or graphs), and
    // the output matrices. Null with the error pending on failure.
    viewObject *computeTable();
    // The ordering from `orderingText` (0 .. n-1 for factorizations other
    // than 0 and 6; error 81 for a bad one) and the Cholesky factor of the
    // ordered residual covariance (error 15).
    void orderCovariance(ImpulseResults &results) const;
    // The impact matrix P of the factorization.
    void factorizationMatrix(ImpulseResults &results);
    // The lag list and coefficients (a VEC's levels form), the recursion and
    // the running sums when accumulated.
    void computeResponses(ImpulseResults &results) const;
    // Row t of the responses: sum over lags l <= t of A_l R(t - l), from P.
    void movingAverageResponses(ImpulseResults &results, const DenseMatrix &coefficients,
                                int lagRowCount) const;
    // Responses turned into cumulative variance shares (percent) and the
    // forecast standard errors.
    void varianceDecomposition(ImpulseResults &results) const;
    // Positions of a response or shock list: names, or numbers p naming the
    // p-th endogenous variable (its position in the ordering); error 82.
    std::vector<int> parseVariableList(const vstring &text, const std::vector<int> &order) const;
    // Standard errors of the responses into results.stdErrors (H x n^2, the
    // layout of the responses), by the kept method: analytic (delta method),
    // Monte Carlo, or bootstrap (error 400). Nothing while an error is pending.
    void computeStandardErrors(ImpulseResults &results) const;
    // Delta method over the whole vectorised response matrix: a coefficient
    // term from the lag coefficients' covariance and, unless the impulse
    // matrix is fixed (unit and user impulses), a factor term from the
    // covariance of vech(Sigma). Serves every impulse type and accumulation.
    // A variance that rounds below 0 gives NA in that cell.
    void deltaMethodStandardErrors(ImpulseResults &results) const;
    // Cholesky responses, not accumulated: per period and response row, only
    // the derivative block of that row of Phi_h over the lag coefficients and
    // an n x n covariance, never the full Jacobian; the factor term from the
    // covariance of vech(P). Period 0 holds the factor's own standard errors
    // (0 above the diagonal). A variance below 0 gives NA in that cell.
    void choleskyStandardErrors(ImpulseResults &results) const;
    // Unit impulses: the coefficient term alone (F = I).
    void unitImpulseStandardErrors(ImpulseResults &results) const;
    // Monte Carlo: the standard deviation (divisor R) of the responses, or of
    // the variance shares in a decomposition, over R repetitions drawn from
    // the seeded normal generator: Sigma* = W^-1 with W = E'E/T, E = Z U,
    // U'U = Sigma^-1; the lag coefficients perturbed by P* Z2' with Z2 of
    // covariance (X'X)^-1. Each repetition takes T n then k n deviates, column
    // by column. It works on a copy of the coefficients: the VAR's own never
    // change. A variance below 0 gives NA.
    void simulateStandardErrors(ImpulseResults &results) const;
    // The impulse matrix of one draw (n x n) from Sigma* and its Cholesky
    // factor P*, both in positions.
    DenseMatrix factorFromDraw(const ImpulseResults &results, const DenseMatrix &sigmaDraw,
                               const DenseMatrix &factorDraw) const;
    // The table view of the results, new, owned by the caller.
    DenseTable *makeResponseTable(const ImpulseResults &results) const;
    // The graphs of the results through the installed graph builder: one line graph, or a
    // multiple graph of one panel per response (combined) or per response and shock
    // (multiple, or more than 10 shocks); with standard errors the bands of 2 S.E. on
    // either side. The builder's view, owned by the caller (null from the recorder).
    viewObject *makeResponseGraph(const ImpulseResults &results) const;
    // MATBYS (byResponse false) or MATBYR output matrices under the name;
    // the name is emptied afterwards.
    void storeOutputMatrices(const ImpulseResults &results, vstring &name, bool byResponse) const;
    // Column j*n + s of the result = column s*n + j of the source (n^2 x H).
    static DenseMatrix reorderByResponse(const DenseMatrix &source, int n);
    // @IMPFACT, @LRRSP, @LRRSPSE into an n x n target.
    void impulseFactorMatrix(Matrix &target);
    void longRunResponses(Matrix &target);
    void longRunResponseStdErrors(Matrix &target);

    VAR *owner = nullptr;                // the VAR whose results are used; not owned
    command orderingText;                // Cholesky ordering: names or 1-based numbers
    command responsesText;               // variables whose responses are shown
    command shocksText;                  // shocks whose impulses are shown
    int periods = 10;                    // H, 2 .. 1000 once checked
    int display = displayMultipleGraphs; // displayCombinedGraphs .. displayTable
    int mode = 0;                        // 0 impulse responses, 1 variance decomposition
    int repetitions = 100;               // Monte Carlo repetitions, >= 10 once checked
    int stdErrorKind = 1;                // 0 none, 1 analytic, 2 Monte Carlo, 3 bootstrap
    int factorization = 0;               // 0 .. 6, the factorization codes
    int accumulate = 0;                  // 1 for accumulated responses
    vstring userMatrixName;              // FNAME=; not in the record
    vstring byShockMatrixName;           // MATBYS= of one run; not in the record
    vstring byResponseMatrixName;        // MATBYR= of one run; not in the record
    std::vector<vstring> variableNames;  // the VAR's endogenous names, one per equation
    nobject *userMatrix = nullptr;       // the matrix found for userMatrixName; not owned
};

} // namespace zolvin
