// svar_handler.h: `SVARhandler`, the worker of one structural VAR estimation: its options, the
// restrictions on A and B from pattern matrices or text, and estimation by scoring; and the
// structural VAR options sheet the set-up asks outside programs.
#pragma once

#include "core/text/vstring.h"
#include "expr/arrays/expression_array.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/optim/maximizer.h"
#include "var/svar/svar_dense_internal.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zolvin {

class SVARresults;
class VAR;
class coef_list;

// The values the structural VAR options sheet edits: what the handler fills
// before the sheet runs and reads back after OK.
struct SVARTransfer {
    std::string restrictionText; // the VAR's restriction text (CR LF lines)
    std::string helpText;        // the restriction help (read only)
    std::string aName, bName, lrName;
    int form = 0;                // 1 matrix, short run; 2 matrix, long run; 0 text
    std::string maxIterations;   // as text
    std::string convergence;     // as text
    int signNormalization = 1;
    int startKind = 0;           // 0 fixed, 1 uniform, 2 normal, 3 user-specified
    std::string fixedStart;      // the fixed starting value as text
};

// The structural VAR options sheet. The default is the "SVAR Options"
// property sheet; another may be installed (tests).
class SVAROptionsSheet {
public:
    virtual ~SVAROptionsSheet() = default;
    // Runs the sheet over the VAR with the record: true after OK.
    virtual bool run(VAR &var, SVARTransfer &record) = 0;
};
SVAROptionsSheet &svarOptionsSheet();
// Installs a sheet (null: the default); the caller keeps it alive.
void installSVAROptionsSheet(SVAROptionsSheet *sheet);

// One structural VAR estimation: A e = B u, E[uu'] = I, e the VAR's
// residuals. Made on the stack by `VAR::estimateStructural` over the VAR and
// the results it fills; `setup` then `estimate`. Every operation returns at
// once (0) while an error is pending. The free elements of A and B are
// elements of the workfile's coefficient vectors, which hold the estimates
// afterwards.
class SVARhandler : public BaseHandler {
public:
    SVARhandler(VAR &var, SVARresults &results);
    ~SVARhandler() override;

    // With options (the command's upper-cased option slots): parses them and
    // sets the restrictions up. Without options: outside programs the options
    // sheet until a set-up succeeds or the sheet is cancelled; in a program
    // nothing (0, no error). 1 when set up.
    int setup(std::optional<std::span<const vstring>> options);
    // The option table, then `setupRestrictions`.
    int parseOptions(std::span<const vstring> options);
    // A and B for the restriction type; completes the estimation settings.
    int setupRestrictions();
    // Estimation by scoring; 1 when results were stored, 0 when the user
    // declined the fixed-B question (no error) or on an error.
    int estimate();

    // The restriction help of the options sheet for an endogenous list.
    static std::string makeRestrictionHelp(const vstring &endogenous);
    void fillDialogBuffer(SVARTransfer &record) const;
    void readDialogBuffer(const SVARTransfer &record);

    // --- For tests ---
    const UpdateMatrix &matrixA() const { return a_; }
    const UpdateMatrix &matrixB() const { return b_; }
    // The long-run response pattern; null for the short-run forms.
    const UpdateMatrix *matrixLR() const { return lr_.get(); }
    const std::string &coefficientNameText() const { return names_; }
    int traceInterval() const { return traceInterval_; }
    double fixedStartValue() const { return fixedStart_; }
    // Parameter names, independence check, S and the pure-pattern flags.
    void collectParameters();

private:
    int readPatternMatrix(const vstring &name, UpdateMatrix &target);
    int parseTextRestrictions();
    void parseShortRunRestriction(const vstring &line, const MathExpr &variables,
                                  const MathSymTable &table, int row);
    // One "@LRr(@Uj) = value" line into LR.
    void parseLongRunRestriction(const vstring &line);
    // Every unspecified element of the target becomes a new coefficient, column by column.
    void addFreeElements(UpdateMatrix &target);
    // B = M LR, M = I - A1 - ... - Ap: the long-run responses M^-1 B meet the pattern.
    int buildLongRunB();
    // The long-run pattern, made n x n and unspecified when absent.
    UpdateMatrix &longRunPattern();
    int checkFixedMatrices();
    void setStartingValues();
    void checkStartingValues();
    bool isPurePattern(const UpdateMatrix &m, int parameters) const;
    // A and B at the current parameters (unless fixed).
    void evaluateMatrices();
    bool valuesOf(const UpdateMatrix &m, svar_dense::Dense &out) const;
    // K and B^-1 at the current parameters; false when B is singular.
    bool computeK(svar_dense::Dense &k, svar_dense::Dense &bInverse);
    bool computeGradientAndInformation(svar_dense::Dense &gradient, svar_dense::Dense &information);
    int storeResults();
    void normalizeSigns();
    int computeCovariance();

    static double objectiveCallback(BaseHandler *handler, double *out);
    static void gradientCallback(BaseHandler *handler, TriangularMatrix *moments);
    double objective();

    VAR &var_;
    SVARresults &results_;
    int n_ = 0;
    int observations_ = 0;
    double fixedStart_ = 0.1;
    svar_dense::Dense sigma_;
    int counter_ = 0;             // numbers the coefficients pattern reading creates
    std::string names_;           // parameter names, blank-separated
    int aParameters_ = 0;
    int pureA_ = 0;
    int pureB_ = 0;
    int traceInterval_ = 0;
    int noStop_ = 0;
    UpdateMatrix a_;
    UpdateMatrix b_;
    std::unique_ptr<UpdateMatrix> lr_; // long-run forms only
    std::vector<double> flips_;        // per element of (vec A, vec B): -1 where normalised
    svar_dense::Dense s_;         // 2n^2 x k
    std::unique_ptr<coef_list> parameters_;
    std::unique_ptr<TriangularMatrix> work_;
};

} // namespace zolvin
