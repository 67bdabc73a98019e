// block_solvers.h: the solvers of a model, block by block for one observation: `RPNsolver` (what
// every method shares: blocks, current values, convergence, report, trace and log), Gauss-Seidel,
// Newton with an LU solve, and the minimisers (steepest descent and the Broyden family).
#pragma once

#include "core/text/vstring.h"
#include "expr/scalar_program.h"
#include "model/equation_set/block_structure.h"
#include "platform/linalg/sparse_lu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zolvin {

class DenseTable;
class EqNode;
class MessageLog;
class Model;
class RPNArray;
class sample;
class TextObject;

// Blocks of more equations than this go through the sparse factorisation.
inline constexpr int denseBlockLimit = 50;

// The common part of a model's solvers. Made for one solve of a model: it
// takes the model's equation set (the compiled equations in model order),
// its settings, its trace table and its message log, and orders the
// equations into blocks once, marking the model's equations recursive or not.
// The driver sets the observation and calls `solvePeriod`; the methods give
// `startBlock` and `iterate` of a simultaneous block.
class RPNsolver {
public:
    explicit RPNsolver(Model &model);
    virtual ~RPNsolver();
    RPNsolver(const RPNsolver &) = delete;
    RPNsolver &operator=(const RPNsolver &) = delete;

    // The method's display name.
    virtual vstring name() const = 0;

    // Solves every block at observation t in order (after the model's set-up
    // of the period when setUp); 1023 for a block left unconverged; with
    // interactions 0 the values go to the variables at the end. Reports and
    // traces at the level.
    void solvePeriod(int t, bool setUp, int traceLevel);

    // Re-reads the equations' data after the variables switched series.
    void rebind();
    // Prepares the trace table; tracing is off when no equation is traced.
    void initTrace();
    // The block report into the text.
    void writeBlockStructure(TextObject &text) const;

    const EqBlockArray &blocks() const { return blocks_; }
    int naGenerated() const { return naGenerated_; }
    void setLogLevel(int level) { logLevel_ = level; }
    int iterations() const { return iterations_; }
    double change() const { return change_; }
    double damping() const { return damping_; }

protected:
    virtual void prepareBlock() = 0;
    virtual int iterate() = 0;
    virtual void startBlock() = 0;
    // Whether fitted values (interactions 0) come from the method's own
    // iterations; otherwise each equation is evaluated once.
    virtual bool iteratesFit() const { return false; }

    // Evaluates the current recursive block once, in order.
    void solveRecursiveBlock();
    // Gauss-Seidel's update of one equation (also the recursive evaluation).
    void updateEquation(int e, bool recursive);
    // The starting values of the current block's equations.
    void startingValues();
    // The starting values of period t of every equation's variable: the
    // actuals (or the previous period's values), NA and values beyond 1e10
    // replaced, leads filled.
    void setUpPeriod(int t);
    void reportBlock(int level);
    void writeLog(const vstring &text, int level);
    void traceIteration(int count);

    // The value of equation e's variable at the observation.
    double &cell(int e, int t) { return data_[e][t]; }
    bool isExcluded(int e, int t) const;
    // The active (not excluded) equations of the current block.
    void activeEquations(std::vector<int> &out) const;
    vstring dateText(int t) const;

    Model &model_;
    RPNArray &set_;
    std::vector<EqNode *> nodes_;          // by equation position
    std::vector<double *> data_;           // each variable's values, by equation position
    std::vector<int> lengths_;             // their lengths
    std::vector<int> leads_;               // each variable's largest lead
    std::vector<const sample *> excluded_; // each equation's exclusion sample; null: none
    // Each equation's and residual form's program, by equation position (bound with them).
    std::vector<ScalarProgram> programs_, residualPrograms_;
    EqBlockArray blocks_;
    DenseTable *trace_ = nullptr; // null: nothing traced
    int traceRow_ = 0;
    std::vector<int> traceColumn_; // by equation position; -1 untraced
    MessageLog *log_ = nullptr;
    const sample *dates_ = nullptr;
    double change_ = 0.0;
    double previousChange_ = 0.0;
    int block_ = 0;
    int obs_ = 0;
    int naGenerated_ = 0;
    int iterations_ = 0;
    double damping_ = 1.0;
    std::vector<double> values_;
    int equationCount_ = 0;
    double lastStep_ = 0.0;
    int position_ = 0;
    double convergence_ = 1e-8;
    int maxIterations_ = 5000;
    int dynamic_ = 1;
    int extendedSearch_ = 0;
    int interactions_ = 1;
    int stopOnMissing_ = 1;
    int startFromActuals_ = 1;
    int logLevel_ = 2;
    int scenarioRow_ = 0; // 0 active, 1 alternate
};

// Damped Gauss-Seidel, with the extended search's adaptive damping.
class GSSolver : public RPNsolver {
public:
    explicit GSSolver(Model &model) : RPNsolver(model) {}
    vstring name() const override { return vstring("Gauss-Seidel"); }

protected:
    void prepareBlock() override;
    int iterate() override;
    void startBlock() override;
    bool iteratesFit() const override { return true; }

private:
    std::vector<double> work_;
    double bestSum_ = 0.0;
    int badSteps_ = 0;
};

// Newton's method: the step solves J d = r by an LU factorisation (dense for
// blocks of up to `denseBlockLimit` equations, sparse beyond), halved while
// the sum of squared residuals rises. Each block's pattern is analysed once
// and again only when its active equations change.
class NewtonSolver : public RPNsolver {
public:
    explicit NewtonSolver(Model &model);
    ~NewtonSolver() override;
    vstring name() const override { return vstring("Newton"); }
    // The step by the explicit inverse of J (the classic form), for comparisons.
    void setDenseInverse(bool on) { denseInverse_ = on; }

protected:
    void prepareBlock() override;
    int iterate() override;
    void startBlock() override;

private:
    // d = J^-1 r: false with error 15 when J is singular or nearly so.
    bool solveStep();

    struct Factorisation {
        std::vector<int> list;              // the active equations analysed
        std::vector<std::int32_t> elements; // the Jacobian's element of each pattern entry
        bool gathered = false;              // elements read for list
        std::unique_ptr<platform::SparseLu> lu;
    };
    std::vector<Factorisation> factors_; // per block
    std::vector<int> active_;
    std::vector<double> r_, d_, z_, jacobianValues_;
    double sumOfSquares_ = 0.0;
    bool denseInverse_ = false;
};

// Minimising the block's sum of squared residuals along a search direction:
// a bracketing step, then Brent's minimisation along the line (at most 100
// iterations). The convergence measure is the objective's relative decrease.
class MinimizationSolver : public RPNsolver {
public:
    explicit MinimizationSolver(Model &model) : RPNsolver(model) {}

    // The step length of the last line search.
    double stepLength() const { return stepLength_; }
    // Iterations of the last `minimizeAlongLine`.
    int lineIterations() const { return lineIterations_; }

protected:
    void prepareBlock() override;
    int iterate() override;
    void startBlock() override;
    virtual void updateAfterStep() {}
    // Sets the direction; 0 (change 0) when it is zero.
    virtual int searchDirection() = 0;

    // The objective at point + t direction (written into the variables).
    double objectiveAlong(double t);
    double lineSearch();
    double bracketStep(double t);
    double minimizeAlongLine(double upper, double tolerance);
    bool computeGradient();
    const std::vector<double> &gradient() const;

    std::vector<double> direction_, trial_, point_;
    double objective_ = 0.0;
    double stepLength_ = 0.0;
    int lineIterations_ = 0;
    std::vector<int> active_;
};

class SteepestDescentMinimizer : public MinimizationSolver {
public:
    explicit SteepestDescentMinimizer(Model &model) : MinimizationSolver(model) {}
    vstring name() const override { return vstring("Steepest Descent"); }

protected:
    int searchDirection() override;
};

// The Broyden family: phi 0 DFP, 1 BFGS, between them a mixture. An update
// whose s'y or y'Hy is negligible against the norms involved is skipped.
class BroydenMinimizer : public MinimizationSolver {
public:
    BroydenMinimizer(Model &model, double phi) : MinimizationSolver(model), phi_(phi) {}
    vstring name() const override;
    // The inverse-Hessian estimate, k x k by rows; and how many updates were skipped.
    const std::vector<double> &inverseHessian() const { return h_; }
    int skippedUpdates() const { return skipped_; }
    int resets() const { return resets_; }

protected:
    void prepareBlock() override;
    void startBlock() override;
    void updateAfterStep() override;
    int searchDirection() override;

private:
    void setIdentity();
    double phi_;
    int k_ = 0;
    std::vector<double> h_, y_, previousGradient_, hy_;
    int skipped_ = 0;
    int resets_ = 0;
};

// Brent's minimisation without derivatives of the objective on [0, b] to the
// tolerance: at most 100 iterations (the best point so far then); an NA
// objective is error 52 and ends it as an evaluation error does (answer 0).
// iterations receives the count.
double minimizeOnLine(const std::function<double(double)> &objective, double b, double tol,
                      int &iterations);

// The solver of a solver code (0 Gauss-Seidel, 1 Newton, 2 steepest descent,
// 3 to 5 Broyden with phi 0, 1 and 0.5); null with error 500 for another code.
std::unique_ptr<RPNsolver> makeModelSolver(Model &model, int solverCode);

// The Broyden update of the k x k inverse-Hessian estimate h (by rows) by the
// step s and the gradient change y, with the mixing phi; skipped (h unchanged,
// false) when |s'y| < 1e-12 |s| |y| or |y'Hy| < 1e-12 |y| |Hy|.
bool broydenUpdate(std::vector<double> &h, const std::vector<double> &s,
                   const std::vector<double> &y, double phi);

} // namespace zolvin
