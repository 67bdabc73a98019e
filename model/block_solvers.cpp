// block_solvers.cpp: the block solvers of a model: the shared block loop, Gauss-Seidel, Newton
// and the minimisers.
#include "model/block_solvers.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/rpn_equation.h"
#include "model/block_report.h"
#include "model/equation_set/rpn_array.h"
#include "model/message_log.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "platform/linalg/linpack.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/var_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

namespace zolvin {

namespace {

// Solves a model one observation at a time, block by block. The RPNsolver constructor finds the
// blocks and binds the data; solvePeriod then sets starting values, computes recursive blocks in
// one pass and repeats iterate on simultaneous ones until change_ falls to convergence_.
// Gauss-Seidel, Newton and the minimisers supply startBlock and iterate, and share obs_, block_,
// change_ and values_ with the loop. Trial values go straight into the series storage, so the
// series change during a solve. Step sizes are relative, with the base held to at least 0.01 so
// that values near zero do not inflate them.
double relativeChange(double step, double base)
{
    return std::abs(step) / std::max(std::abs(base), 0.01);
}

// An empty vector gives 0, which the solvers read as a step of no length. A NaN element makes the
// result NaN, so it is not mistaken for 0.
double euclideanNorm(const std::vector<double> &v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x * x;
    return std::sqrt(sum);
}

// The time of the last status message of a block report, shared by every solve.
std::chrono::steady_clock::time_point lastStatusMessage;

} // namespace

// ---- RPNsolver ----------------------------------------------------------------------------------

RPNsolver::RPNsolver(Model &model) : model_(model), set_(model.equations())
{
    const SolveSpec &spec = model.solveSpec();
    convergence_ = spec.convergence;
    maxIterations_ = spec.maxIterations;
    dynamic_ = spec.dynamic;
    extendedSearch_ = spec.extendedSearch;
    interactions_ = spec.interactions;
    stopOnMissing_ = spec.stopOnMissing;
    startFromActuals_ = spec.startFromActuals;
    log_ = &model.messages();
    trace_ = &model.traceTable();
    dates_ = model.solveSample();
    nodes_ = model.equationArray();
    equationCount_ = static_cast<int>(nodes_.size());
    values_.assign(equationCount_, 0.0);
    // The set holds the model's compiled equations in model order.
    set_.reset();
    // Adopting in node order makes the equation numbers in the block lists valid indexes into
    // nodes_, values_ and the other arrays kept by equation.
    for (EqNode *node : nodes_)
        set_.adoptEquation(&node->equation);
    // The blocks.
    SparseGraph graph(equationCount_, blocks_, &set_);
    platform::setStatusText("Building dependency tree");
    if (set_.buildDependencyGraph(graph)) {
        platform::setStatusText("Solving dependency tree");
        graph.findBlocks();
    }
    if (!errorPending())
        for (int b = 0; b < blocks_.count(); ++b)
            for (int e : blocks_.block(b).equations)
                nodes_[e]->recursive = blocks_.isSimultaneous(b) ? 0 : 1;
    platform::setStatusText("");
    // Comes last because it relies on nodes_ and equationCount_.
    rebind();
}

RPNsolver::~RPNsolver()
{
    // The set was given pointers to equations inside the model's nodes, so it is emptied when the
    // solver goes.
    set_.reset();
}

// Caches raw pointers to each equation's series and exclusion sample for the scenario being
// solved, and builds the programs. It has to run again before the next period if the scenario or
// the series storage changes. On an error it stops, and the equations after that one keep null
// data.
void RPNsolver::rebind()
{
    scenarioRow_ = model_.scenarioInSolve();
    data_.assign(equationCount_, nullptr);
    lengths_.assign(equationCount_, 0);
    leads_.assign(equationCount_, 0);
    excluded_.assign(equationCount_, nullptr);
    // The programs keep their storage from one binding to the next.
    programs_.resize(equationCount_);
    residualPrograms_.resize(equationCount_);
    for (int e = 0; e < equationCount_; ++e) {
        programs_[e].clear();
        residualPrograms_[e].clear();
    }
    for (int e = 0; e < equationCount_ && !errorPending(); ++e) {
        EqNode *node = nodes_[e];
        excluded_[e] = node->excludeSamples[scenarioRow_].get();
        if (node->endogenous) {
            const series *values = node->endogenous->underlyingSeries();
            data_[e] = values->storage();
            lengths_[e] = values->length();
            leads_[e] = node->endogenous->largestLead();
        }
        if (!node->equation.bindData())
            return;
        // The residual form can be the equation itself, which is already bound; a separate one
        // needs its own binding.
        RPNequation *residual = node->equation.residualForm();
        if (residual && residual != &node->equation && !residual->bindData())
            return;
        // Without an add factor or an innovation the add-factor instructions add 0.
        const bool vanish = !node->addFactor && (node->innovationIndex < 0 || !node->innovations);
        // Without an add factor the instructions add the innovation, read where
        // the draws leave it (the vector stays for the stochastic run).
        const double *shift =
            !node->addFactor && !vanish ? node->innovations + node->innovationIndex : nullptr;
        (void)programs_[e].build(node->equation, vanish, shift);
        // Gets the same vanish and shift as the main program, so both forms of the equation see
        // the same innovation.
        if (residual)
            (void)residualPrograms_[e].build(*residual, vanish, shift);
    }
}

// An equation without an exclusion sample is solved at every observation.
bool RPNsolver::isExcluded(int e, int t) const
{
    const sample *excluded = excluded_[e];
    return excluded && excluded->isIncluded(t);
}

// Gives each equation's series a usable number at t before the blocks run, and fills missing leads
// from it. Equations without a series, or whose series ends before t, are skipped.
void RPNsolver::setUpPeriod(int t)
{
    const SolveSpec &spec = model_.solveSpec();
    const int terminal = spec.terminalCondition;
    const sample *solved = model_.solveSample();
    const int last = solved ? solved->last() : t;
    for (int e = 0; e < equationCount_; ++e) {
        double *x = data_[e];
        const int length = lengths_[e];
        if (!x || t >= length)
            continue;
        // The first observation has no predecessor and uses its own value. Both candidates are
        // read before x[t] is overwritten.
        const double prev = x[t > 0 ? t - 1 : 0];
        const double cur = x[t];
        const bool excluded = isExcluded(e, t);
        // An excluded equation keeps its value even when the solve starts from previous values.
        x[t] = excluded || spec.startFromActuals ? cur : prev;
        if (!excluded) {
            // A missing or very large start gives way to the other candidate if that is a number.
            // Starting from previous values, a missing previous value and a current 5 give 5; 3e12
            // with a missing current value stays 3e12; two missing values end as 1e-05.
            if (std::isnan(x[t]) || std::abs(x[t]) > 1e10) {
                const double other = spec.startFromActuals ? prev : cur;
                if (!std::isnan(other))
                    x[t] = other;
            }
            if (std::isnan(x[t]) || std::abs(x[t]) > 1e20)
                x[t] = 1e-05;
        }
        // Equations that look ahead need numbers there. Beyond the last solved observation the
        // gaps are filled just with a terminal condition set: with a lead of 2, t = 9, last = 10
        // and no condition, 10 is filled if missing and 11 is left.
        for (int j = 1; j <= leads_[e] && t + j < length; ++j)
            if (std::isnan(x[t + j]) && (t + j <= last || terminal != 0))
                x[t + j] = x[t];
    }
}

// Keeps the block's order. Newton and the minimisers index their vectors by place in this list,
// not by equation number.
void RPNsolver::activeEquations(std::vector<int> &out) const
{
    out.clear();
    for (int e : blocks_.block(block_).equations)
        if (!isExcluded(e, obs_))
            out.push_back(e);
}

vstring RPNsolver::dateText(int t) const
{
    return dates_ ? dates_->obsToText(t, 0, 0, 0) : vstring(formatInt(t + 1));
}

// Copies the block's current values into values_ and replaces missing ones first, with the
// previous observation or, if that is missing or beyond 1e20, with 1e-05. Since x is a reference,
// the replacement also reaches the series. An excluded equation keeps a missing value.
void RPNsolver::startingValues()
{
    for (int e : blocks_.block(block_).equations) {
        double &x = cell(e, obs_);
        if (isNA(x) && !isExcluded(e, obs_)) {
            const double previous = cell(e, obs_ > 0 ? obs_ - 1 : obs_);
            x = isNA(previous) || std::abs(previous) > 1e20 ? 1e-05 : previous;
        }
        values_[e] = x;
    }
}

// Evaluates one equation at obs_. With interactions the result goes into the series at once, so
// later equations of the same pass use it; without them it waits in values_ until solvePeriod
// copies it. The recursive flag means a single evaluation, with no part in the convergence
// measure.
void RPNsolver::updateEquation(int e, bool recursive)
{
    EqNode *node = nodes_[e];
    double &x = cell(e, obs_);
    if (isExcluded(e, obs_)) {
        values_[e] = x;
        return;
    }
    const ScalarProgram &program = programs_[e];
    // A program draws no random numbers.
    if (!program.ready())
        node->equation.setDrawFlag(iterations_ == 0 || recursive ? 1 : 0);
    const double before = x;
    const double v = program.evaluate(node->equation, obs_);
    if (!isNA(v)) {
        // A failing evaluation answers NA: no error is pending here.
        lastStep_ = recursive ? 1.0 : relativeChange(v - values_[e], values_[e]);
        // The block's change is the largest step of its equations, so one equation still moving
        // keeps the block iterating. The step is taken before values_ is overwritten.
        if (!recursive)
            change_ = std::max(change_, lastStep_);
        if (interactions_) {
            // With a damping of 0.25, an old value of 10 and a new one of 14 store 11. A missing
            // old value cannot be blended, so the new one is stored whole.
            x = isNA(x) ? v : (1 - damping_) * x + damping_ * v;
            values_[e] = x;
        } else {
            values_[e] = v;
        }
        return;
    }
    if (!errorPending()) {
        naGenerated_ = 1;
        // In an iterated block the message appears when the value turns from a number to NA, not
        // on each later pass that finds it NA.
        if (logLevel_ >= 1 && (!isNA(before) || recursive))
            writeLog(vstring("\t") + dateText(obs_) + "   NA generated for " +
                         node->endogenous->nameText(),
                     1);
        if (stopOnMissing_)
            setErrorCode(errMissingData);
        x = naValue;
        values_[e] = naValue;
    }
    if (errorPending()) {
        // In the first two passes of an iterated block a recoverable error may come from poor
        // starting values. It is dropped, and the large change_ keeps the block iterating. A user
        // break, a later error or one in a recursive block stays pending and gets the equation's
        // text.
        if (!recursive && iterations_ <= 1 && errorCode() != errUserBreak &&
            dropRecoverableError()) {
            change_ = 99;
        } else {
            x = v;
            appendErrorDetail(vstring(" in \"") + node->equation.text() + "\"");
        }
    }
}

void RPNsolver::solveRecursiveBlock()
{
    // Full damping stores each result unblended, since there is no second pass to close a gap.
    damping_ = 1.0;
    const std::vector<int> &list = blocks_.block(block_).equations;
    for (int k = 0; k < static_cast<int>(list.size()) && !errorPending(); ++k) {
        updateEquation(list[k], true);
        // position_ + 1 is the number of equations traced afterwards.
        position_ = k;
    }
}

// Solves all blocks for one observation, in block order, because later blocks may read what
// earlier ones stored. An error or a user break ends the period at once, leaving the blocks
// already solved in place.
void RPNsolver::solvePeriod(int t, bool setUp, int traceLevel)
{
    obs_ = t;
    if (setUp)
        setUpPeriod(t);
    for (block_ = 0; block_ < blocks_.count() && pumpAndCheckBreak() == 0; ++block_) {
        iterations_ = 0;
        change_ = 0.0;
        damping_ = 1.0;
        position_ = 0;
        if (!blocks_.isSimultaneous(block_)) {
            solveRecursiveBlock();
            if (traceLevel > 0)
                traceIteration(position_ + 1);
            reportBlock(traceLevel);
            if (errorPending())
                return;
            continue;
        }
        if (errorPending())
            return;
        if (!interactions_ && !iteratesFit()) {
            // Fitted values without Gauss-Seidel: each equation once at the
            // period's starting values.
            startingValues();
            // Passing true leaves change_ at 0, so unless an error is pending the report says
            // convergence after 1 iteration.
            for (int e : blocks_.block(block_).equations)
                if (!errorPending())
                    updateEquation(e, true);
            if (traceLevel > 0)
                traceIteration(blocks_.blockSize(block_));
            reportBlock(traceLevel);
            if (errorPending())
                return;
            continue;
        }
        change_ = 1.0;
        previousChange_ = 0.0;
        startBlock();
        if (errorPending())
            return;
        // Set again after startBlock, because the loop is entered just when change_ is above
        // convergence_.
        change_ = 1.0;
        previousChange_ = 0.0;
        while (iterations_ <= maxIterations_ && change_ > convergence_ &&
               pumpAndCheckBreak() == 0) {
            // Zero ends the loop for an error or because there is no step left to take. In the
            // second case the solver has set change_ to 0, so the test after the loop accepts the
            // block.
            if (!iterate()) {
                if (traceLevel > 0 && !errorPending())
                    traceIteration(position_ + 1);
                break;
            }
            if (traceLevel > 0)
                traceIteration(position_ + 1);
            ++iterations_;
        }
        // Reported before the error is raised; the report recognises a failure from change_
        // itself.
        reportBlock(traceLevel);
        if (change_ > convergence_ && !errorPending()) {
            setErrorCode(errConvergenceNotAchieved);
            return;
        }
        if (errorPending())
            return;
    }
    // Without interactions the series are written just here, so each equation was evaluated on the
    // same starting values. Excluded cells are left untouched.
    if (!interactions_ && !errorPending())
        for (int e = 0; e < equationCount_; ++e)
            if (!isExcluded(e, t))
                cell(e, t) = values_[e];
}

void RPNsolver::reportBlock(int level)
{
    if (level == 0)
        return;
    // Level 1, or a higher level without an open window, goes to the status line and not to the
    // log. There a period is reported at its last block or at an error.
    if (level == 1 || (level >= 2 && !model_.hasOpenWindow())) {
        const bool last = block_ == blocks_.count() - 1;
        if (!errorPending() && !last)
            return;
        const auto now = std::chrono::steady_clock::now();
        // At most one status message in 50 milliseconds, over all solvers together, so short
        // periods may pass without one.
        if (now - lastStatusMessage < std::chrono::milliseconds(50))
            return;
        lastStatusMessage = now;
        platform::setStatusText(
            (dateText(obs_) + " -  " + (errorPending() ? "Not solved" : "Solved successfully"))
                .view());
        return;
    }
    vstring text;
    if (!blocks_.isSimultaneous(block_)) {
        text = errorPending() ? vstring("Not solved") : vstring("Solved (recursive block)");
    } else {
        // The count is at least 1, for a block that stopped before its first iteration was
        // counted.
        text = change_ > convergence_ || errorPending() ? vstring("No convergence")
                                                        : vstring("Convergence");
        text += vstring(" after ") + formatInt(std::max(iterations_, 1)) + " iterations";
    }
    vstring label, size;
    // A model with a single block is reported without block number and size.
    if (blocks_.count() > 1) {
        label = vstring("Block ") + formatInt(block_ + 1);
        size = vstring(" - ") + formatInt(blocks_.blockSize(block_)) + " eqns    \t";
    }
    if (level > 0)
        writeLog(vstring("\t") + dateText(obs_) + "  \t" + label + size + " " + text, 1);
}

void RPNsolver::writeLog(const vstring &text, int level)
{
    if (!log_ || logLevel_ < level)
        return;
    log_->addLine(text, 128);
}

void RPNsolver::initTrace()
{
    // Columns 0 to 2 hold date, block and iteration, so traced equations start at 3, in block
    // order. -1 marks an equation that is not traced.
    traceColumn_.assign(equationCount_, -1);
    int traced = 0;
    for (int b = 0; b < blocks_.count(); ++b)
        for (int e : blocks_.block(b).equations)
            if (nodes_[e]->traced)
                traceColumn_[e] = 3 + traced++;
    if (traced == 0 || !trace_) {
        // A null table turns each later traceIteration call into a no-op.
        trace_ = nullptr;
        return;
    }
    traceRow_ = 1;
    (void)trace_->resize(1, 1);
    (void)trace_->resize(traced + 3, 50);
    (void)trace_->setCString(0, 0, "Date");
    (void)trace_->setCString(1, 0, "Block");
    (void)trace_->setCString(2, 0, "Iteration");
    for (int e = 0; e < equationCount_; ++e)
        if (traceColumn_[e] >= 0) {
            // The heading is the first series named in the equation, or the endogenous variable
            // when the equation lists none.
            const var_list *refs = nodes_[e]->equation.seriesList();
            vstring name = refs && refs->count() > 0 ? refs->getMemberText(0)
                                                     : nodes_[e]->endogenous->nameText();
            (void)trace_->setText(traceColumn_[e], 0, name);
        }
}

// Adds a row with the values of the first count equations of the block, so a pass cut short shows
// just the equations it reached.
void RPNsolver::traceIteration(int count)
{
    if (!trace_)
        return;
    const std::vector<int> &list = blocks_.block(block_).equations;
    // A block without traced equations adds no row.
    if (std::none_of(list.begin(), list.end(), [this](int e) { return traceColumn_[e] >= 0; }))
        return;
    GlobalErrorHolder keep;
    if (traceRow_ >= trace_->rowCount())
        (void)trace_->resize(trace_->columnCount(), trace_->rowCount() + 50);
    (void)trace_->setText(0, traceRow_, dateText(obs_));
    trace_->setNumber(1, traceRow_, block_, 0);
    trace_->setNumber(2, traceRow_, iterations_, 0);
    for (int k = 0; k < count && k < static_cast<int>(list.size()); ++k)
        if (const int c = traceColumn_[list[k]]; c >= 0)
            trace_->setNumber(c, traceRow_, values_[list[k]], 0);
    ++traceRow_;
}

void RPNsolver::writeBlockStructure(TextObject &text) const
{
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    zolvin::writeBlockStructure(text, blocks_, equationCount_, [this](int e) {
        return nodes_[e]->endogenous ? nodes_[e]->endogenous->nameText() : vstring();
    });
}

// ---- Gauss-Seidel -------------------------------------------------------------------------------

void GSSolver::prepareBlock()
{
    work_.assign(blocks_.blockSize(block_), 0.0);
    if (extendedSearch_) {
        // Larger than any sum expected, so the first pass sets the real reference.
        bestSum_ = 1e70;
        badSteps_ = 0;
    }
}

void GSSolver::startBlock()
{
    prepareBlock();
    startingValues();
}

// One pass over the block, where each equation uses the results of those before it when
// interactions are on. Apart from an error it answers 1, and the caller judges convergence from
// change_.
int GSSolver::iterate()
{
    // The first pass moves a quarter of the way and the second goes all the way. After that,
    // without the extended search, a growing change cuts the damping by a tenth, down to 0.6 at
    // least, and a shrinking one closes 95 percent of the gap to 1: 1.0 drops to 0.9, then rises
    // to 0.995.
    if (iterations_ == 0)
        damping_ = 0.25;
    else if (iterations_ == 1)
        damping_ = 1.0;
    else if (!extendedSearch_) {
        if (change_ > previousChange_)
            damping_ = std::max(0.9 * damping_, 0.6);
        else
            damping_ = damping_ + 0.95 * (1 - damping_);
    }
    // Saved before change_ restarts from 0 as the maximum of this pass.
    previousChange_ = change_;
    change_ = 0.0;
    double sum = 0.0;
    const std::vector<int> &list = blocks_.block(block_).equations;
    const int size = static_cast<int>(list.size());
    // The values before the pass, kept in case the extended search takes it back.
    for (int k = 0; k < size; ++k)
        work_[k] = cell(list[k], obs_);
    for (int k = 0; k < size; ++k) {
        updateEquation(list[k], false);
        if (extendedSearch_)
            sum += (lastStep_ / damping_) * (lastStep_ / damping_);
        position_ = k;
        if (errorPending())
            return 0;
    }
    if (!extendedSearch_)
        return 1;
    // With a best sum of 10, a sum of 4 raises the damping, 8 leaves it, 15 lowers it a little,
    // and 50 lowers it more and counts as a bad step if the damping is above 0.25.
    if (2 * sum < bestSum_ || iterations_ == 0) {
        damping_ = std::min(1.1 * damping_, 2.0);
    } else if (sum > 4 * bestSum_ && damping_ > 0.25) {
        damping_ *= 0.8265;
        ++badSteps_;
    } else if (sum > bestSum_) {
        damping_ *= 0.9091;
    }
    if (badSteps_ == 0 || badSteps_ >= 4) {
        bestSum_ = sum;
        badSteps_ = 0;
    } else {
        // Takes the pass back in the series and in values_ alike, because updateEquation reads
        // both.
        for (int k = 0; k < size; ++k) {
            cell(list[k], obs_) = work_[k];
            values_[list[k]] = work_[k];
        }
    }
    return 1;
}

// ---- Newton -------------------------------------------------------------------------------------

NewtonSolver::NewtonSolver(Model &model) : RPNsolver(model)
{
    // One factorisation for each block, kept from period to period so that unchanged blocks need
    // no new analysis.
    factors_.resize(blocks_.count());
}

NewtonSolver::~NewtonSolver() = default;

void NewtonSolver::prepareBlock()
{
    if (pumpAndCheckBreak() != 0)
        return;
    // Comes first because the vectors and the Jacobian are all sized by this list.
    activeEquations(active_);
    const std::size_t k = active_.size();
    r_.assign(k, 0.0);
    d_.assign(k, 0.0);
    z_.assign(k, 0.0);
    if (set_.prepareBlockJacobian(active_, 0))
        (void)set_.evaluateBlockFixedEntries(active_);
}

void NewtonSolver::startBlock()
{
    prepareBlock();
    if (errorPending())
        return;
    startingValues();
    // The residual forms were built and bound when the solve began.
    sumOfSquares_ = 0.0;
    // Sets the trial point z_ and the residuals r_ there. After an error the remaining residuals
    // become NA without being evaluated, and NA residuals stay out of the sum.
    for (std::size_t i = 0; i < active_.size(); ++i) {
        z_[i] = values_[active_[i]];
        const int e = active_[i];
        r_[i] = errorPending()
                    ? naValue
                    : residualPrograms_[e].evaluate(*nodes_[e]->equation.residualForm(), obs_);
        if (!isNA(r_[i]))
            sumOfSquares_ += r_[i] * r_[i];
    }
}

// Solves J d = r for the Newton step, which iterate then subtracts. A false answer comes with the
// error set.
bool NewtonSolver::solveStep()
{
    const int k = static_cast<int>(active_.size());
    const SetJacobian &jacobian = *set_.jacobian();
    // The block's elements are found once per list; each step gathers their values.
    Factorisation &f = factors_[block_];
    // The gathered elements and the analysed pattern fit one list of active equations. When
    // exclusions change the list, both are rebuilt.
    if (!f.gathered || f.list != active_) {
        f.list = active_;
        f.elements = jacobian.blockElements(active_);
        f.gathered = true;
        f.lu.reset();
    }
    jacobianValues_.resize(f.elements.size());
    for (std::size_t p = 0; p < f.elements.size(); ++p)
        jacobianValues_[p] = jacobian.value(f.elements[p]);
    // Tested before the factorisation so that a missing derivative is reported as such and not as
    // a singular matrix.
    if (std::any_of(jacobianValues_.begin(), jacobianValues_.end(),
                    [](double x) { return !std::isfinite(x); })) {
        setErrorCode(errNaInMatrix);
        return false;
    }
    // The sparse and dense factorisations solve in place, so d_ starts as the right-hand side.
    d_ = r_;
    if (denseInverse_) {
        // The explicit inverse through the LINPACK routines, then J^-1 r.
        std::vector<double> a(static_cast<std::size_t>(k) * k, 0.0);
        // LINPACK stores matrices by column: with k = 3, row 2 of column 1 lies at 1 * 3 + 2 = 5.
        for (int a1 = 0; a1 < k; ++a1)
            for (int b1 = 0; b1 < k; ++b1)
                a[static_cast<std::size_t>(b1) * k + a1] =
                    jacobian.valueAt(active_[a1], active_[b1]);
        std::vector<std::int32_t> pivots(k);
        std::vector<double> work(k);
        double rcond = 0.0;
        // The condition test is written as a negated >= so that a NaN estimate is refused too.
        if (!platform::linpack::dgeco(a.data(), k, k, pivots.data(), rcond, work.data()) ||
            !(rcond >= platform::sparseNearSingularLimit)) {
            setErrorCode(errNearSingular);
            return false;
        }
        double det[2];
        // Job 1 asks for the inverse alone, which overwrites a; the determinant is not computed.
        if (platform::linpack::dgedi(a.data(), k, k, pivots.data(), det, work.data(), 1) != 0) {
            setErrorCode(errNearSingular);
            return false;
        }
        for (int i = 0; i < k; ++i) {
            double sum = 0.0;
            for (int j = 0; j < k; ++j)
                sum += a[static_cast<std::size_t>(j) * k + i] * r_[j];
            d_[i] = sum;
        }
        return true;
    }
    // The pattern is analysed once and later steps just refactor with new values. Blocks above
    // denseBlockLimit use the sparse kind. A failed analysis drops the object, so the next step
    // analyses again.
    if (!f.lu) {
        f.lu = platform::makeSparseLu(k > denseBlockLimit ? platform::SparseLuKind::sparse
                                                          : platform::SparseLuKind::dense);
        if (f.lu->analyse(jacobian.blockPattern(active_)) != platform::SparseLuStatus::factored) {
            f.lu.reset();
            setErrorCode(errNearSingular);
            return false;
        }
    }
    if (f.lu->refactor(jacobianValues_.data()) != platform::SparseLuStatus::factored ||
        !f.lu->solve(d_.data())) {
        setErrorCode(errNearSingular);
        return false;
    }
    return true;
}

int NewtonSolver::iterate()
{
    const int k = static_cast<int>(active_.size());
    // With every equation of the block excluded there is nothing to solve, and a change of 0
    // counts as converged.
    if (k == 0) {
        change_ = 0.0;
        return 0;
    }
    if (!set_.computeBlockJacobian(active_, obs_, solverRelativeStep, solverMinimumStep, 0))
        return 0;
    // The number of trial points, the first one included.
    int tries = extendedSearch_ ? 10 : 2;
    if (!solveStep())
        return 0;
    // No step is left to take, so the current point is the solution.
    if (euclideanNorm(d_) == 0.0) {
        change_ = 0.0;
        return 0;
    }
    if (extendedSearch_)
        for (double &x : d_)
            x *= 0.5;
    // d_ keeps the step after it is applied, so that part of it can be taken back below.
    for (int i = 0; i < k; ++i)
        z_[i] -= d_[i];
    change_ = 0.0;
    // Without a usable starting sum, any trial with a number counts as an improvement.
    const double previousSum =
        isNA(sumOfSquares_) ? std::numeric_limits<double>::max() : sumOfSquares_;
    for (;;) {
        double g = 0.0;
        // Measured before values_ is overwritten below, so the base is the point before this
        // trial.
        for (int i = 0; i < k; ++i)
            g = std::max(g, relativeChange(d_[i], values_[active_[i]]));
        for (int i = 0; i < k; ++i) {
            values_[active_[i]] = z_[i];
            cell(active_[i], obs_) = z_[i];
        }
        change_ = std::max(change_, g);
        sumOfSquares_ = 0.0;
        for (int i = 0; i < k && !errorPending(); ++i) {
            const int e = active_[i];
            r_[i] = residualPrograms_[e].evaluate(*nodes_[e]->equation.residualForm(), obs_);
            sumOfSquares_ += r_[i] * r_[i];
        }
        const int code = errorCode();
        --tries;
        // A trial is accepted when the sum of squares has not grown.
        if ((code == errNone || code == errUserBreak) && !isNA(sumOfSquares_) &&
            sumOfSquares_ <= previousSum)
            break;
        if (tries <= 0 || code == errUserBreak || !dropRecoverableError())
            break;
        // Halves the step and goes back by that half: from 10 with a step of 4 the trials are 6, 8
        // and 9.
        for (int i = 0; i < k; ++i) {
            d_[i] *= 0.5;
            z_[i] += d_[i];
        }
        if (pumpAndCheckBreak() != 0)
            break;
    }
    // The whole block was updated together, so all of it is traced.
    position_ = blocks_.blockSize(block_) - 1;
    return errorPending() ? 0 : 1;
}

// ---- Minimisers ---------------------------------------------------------------------------------

const std::vector<double> &MinimizationSolver::gradient() const
{
    return set_.gradient();
}

void MinimizationSolver::prepareBlock()
{
    if (pumpAndCheckBreak() != 0)
        return;
    activeEquations(active_);
    // Direction, trial and point have one element for each active equation, in the order of
    // active_.
    const std::size_t k = active_.size();
    direction_.assign(k, 0.0);
    trial_.assign(k, 0.0);
    point_.assign(k, 0.0);
    (void)set_.prepareBlockGradient(active_, 0);
}

bool MinimizationSolver::computeGradient()
{
    return set_.computeBlockGradient(active_, obs_, solverRelativeStep, solverMinimumStep, 0);
}

void MinimizationSolver::startBlock()
{
    prepareBlock();
    if (errorPending())
        return;
    startingValues();
    // point_ holds the accepted point. Its objective and gradient are computed here because the
    // first iterate needs both.
    for (std::size_t i = 0; i < active_.size(); ++i)
        point_[i] = values_[active_[i]];
    objective_ = set_.blockSumOfSquares(obs_, active_);
    (void)computeGradient();
}

// Evaluates the sum of squares t steps along the direction. It writes the trial values into the
// series, so after a search these hold the last trial and not the best one.
double MinimizationSolver::objectiveAlong(double t)
{
    for (std::size_t i = 0; i < point_.size(); ++i)
        trial_[i] = point_[i] + t * direction_[i];
    return set_.setBlockValues(obs_, active_, trial_);
}

// Finds an upper end for the line search: a step beyond which the objective no longer falls. For
// (t - 3) squared, starting at 1, it tries 2 and then 4, where the value equals that at 2, and
// returns 4.
double MinimizationSolver::bracketStep(double t)
{
    if (errorPending())
        return t;
    double ft = objectiveAlong(t);
    // A step too long to evaluate is halved until it works or is no longer above the tolerance.
    while (errorPending() && t > convergence_) {
        if (!dropRecoverableError())
            return t;
        t /= 2;
        ft = objectiveAlong(t);
    }
    double fh = objectiveAlong(t / 2);
    while (fh > ft && !errorPending()) {
        fh = ft;
        const double previous = t;
        t *= 2;
        ft = objectiveAlong(t);
        // When the doubled step cannot be evaluated it shrinks by 5 percent at a time, but not
        // past the step that last worked.
        while (errorPending() && t > previous) {
            if (!dropRecoverableError())
                return t;
            t *= 0.95;
            ft = objectiveAlong(t);
        }
    }
    return t;
}

// Returns the place of the smallest value found on the interval, or 0 after an error, which makes
// the caller's step vanish.
double minimizeOnLine(const std::function<double(double)> &objective, double b, double tol,
                      int &iterations)
{
    // Brent's minimisation without derivatives on [0, b], at most 100
    // iterations (the best point so far then); an NA objective ends it as an
    // error does.
    const double c = (3 - std::sqrt(5.0)) / 2;
    // The square root of the double precision epsilon: near a minimum, relative differences in x
    // below about 1.5e-8 no longer show in the objective.
    const double eps = std::sqrt(2.22045e-16);
    double a = 0.0;
    // x is the best point, w the second best and v the one before w. The first trial lies at about
    // 0.382 of b, so at 1.53 for b = 4.
    double x = c * b, w = x, v = x;
    double fx = objective(x), fw = fx, fv = fx;
    iterations = 0;
    if (isNA(fx) && !errorPending())
        setErrorCode(errMissingData);
    while (!errorPending()) {
        const double xm = (a + b) / 2;
        const double tol1 = eps * std::abs(x) + tol / 3;
        // True when no point of the bracket is farther than 2 * tol1 from x.
        if (2 * std::abs(x - xm) + (b - a) <= 4 * tol1 || iterations >= 100)
            return x;
        ++iterations;
        // The golden section step goes into the longer part of the bracket and is the fallback
        // when the parabola is refused.
        double e = x >= xm ? a - x : b - x;
        double step = c * e;
        // Fits a parabola through x, w and v. If x and w nearly coincide the fit tells nothing, so
        // it is skipped.
        if (std::abs(x - w) >= tol1) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            else
                q = -q;
            // The parabola's step is taken when it is shorter than the golden section step and
            // lands inside the bracket with a margin. With q equal to 0 the first test fails, so
            // there is no division by zero.
            if (std::abs(step * q) > std::abs(p) && q * (a - x + 2 * tol1) < p &&
                q * (b - x - 2 * tol1) > p)
                step = p / q;
        }
        // A shorter step would compare two values that cannot be told apart.
        if (std::abs(step) < tol1)
            step = step > 0 ? tol1 : -tol1;
        const double u = x + step;
        const double fu = objective(u);
        if (errorPending())
            break;
        if (isNA(fu)) {
            setErrorCode(errMissingData);
            break;
        }
        // The new point is the best, or as good, so the old best becomes an end of the bracket and
        // the three points move down one place.
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w, fv = fw;
            w = x, fw = fx;
            x = u, fx = fu;
        } else {
            // The new point is worse, so it closes the bracket on its side and may still replace w
            // or v for the next parabola.
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w, fv = fw;
                w = u, fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u, fv = fu;
            }
        }
    }
    return 0.0;
}

double MinimizationSolver::minimizeAlongLine(double b, double tol)
{
    return minimizeOnLine([this](double t) { return objectiveAlong(t); }, b, tol, lineIterations_);
}

double MinimizationSolver::lineSearch()
{
    // The search starts from the full step of 1 along the direction.
    const double t = bracketStep(1.0);
    return minimizeAlongLine(t, convergence_);
}

int MinimizationSolver::iterate()
{
    if (!searchDirection())
        return 0;
    stepLength_ = lineSearch();
    for (std::size_t i = 0; i < point_.size(); ++i) {
        // direction_ now holds the step really taken, which updateAfterStep needs in that form.
        direction_[i] *= stepLength_;
        point_[i] += direction_[i];
    }
    // Puts the chosen point back into the series, where the line search left its last trial.
    const double newObjective = set_.setBlockValues(obs_, active_, point_);
    // Convergence is judged by the objective, not by the variables: a fall from 0.004 to 0.001
    // counts as 0.003 / 0.01 = 0.3.
    change_ = std::abs(objective_ - newObjective) / std::max(std::abs(objective_), 0.01);
    objective_ = newObjective;
    for (std::size_t i = 0; i < active_.size(); ++i)
        values_[active_[i]] = point_[i];
    position_ = blocks_.blockSize(block_) - 1;
    // The new gradient must be there before updateAfterStep, which compares it with the previous
    // one.
    if (!computeGradient())
        return 0;
    updateAfterStep();
    return errorPending() ? 0 : 1;
}

int SteepestDescentMinimizer::searchDirection()
{
    const std::vector<double> &g = gradient();
    for (std::size_t i = 0; i < direction_.size(); ++i)
        direction_[i] = -g[i];
    // A zero gradient leaves no way down, so the block ends with a change of 0, which counts as
    // converged.
    if (euclideanNorm(direction_) == 0.0) {
        change_ = 0.0;
        return 0;
    }
    return 1;
}

vstring BroydenMinimizer::name() const
{
    // The exact comparison works because the factory passes 0, 0.5 or 1, which a double holds
    // exactly.
    if (phi_ == 1.0)
        return vstring("BFGS");
    if (phi_ == 0.0)
        return vstring("DFP");
    return vstring("Broyden, BFGS step contributing ") + formatNumberWith(phi_, "%.10g");
}

// With the identity the next direction is that of steepest descent.
void BroydenMinimizer::setIdentity()
{
    h_.assign(static_cast<std::size_t>(k_) * k_, 0.0);
    for (int i = 0; i < k_; ++i)
        h_[static_cast<std::size_t>(i) * k_ + i] = 1.0;
}

void BroydenMinimizer::prepareBlock()
{
    // The base runs first because it fills active_, which gives k_.
    MinimizationSolver::prepareBlock();
    k_ = static_cast<int>(active_.size());
    setIdentity();
    y_.assign(k_, 0.0);
    previousGradient_.assign(k_, 0.0);
    hy_.assign(k_, 0.0);
}

void BroydenMinimizer::startBlock()
{
    MinimizationSolver::startBlock();
    if (errorPending())
        return;
    // The gradient at the starting point is the base of the first difference in updateAfterStep.
    previousGradient_ = gradient();
    setIdentity();
}

int BroydenMinimizer::searchDirection()
{
    const std::vector<double> &g = gradient();
    for (int i = 0; i < k_; ++i) {
        // The direction is -H g, where H approximates the inverse of the matrix of second
        // derivatives.
        double sum = 0.0;
        for (int j = 0; j < k_; ++j)
            sum += h_[static_cast<std::size_t>(i) * k_ + j] * g[j];
        direction_[i] = -sum;
    }
    if (euclideanNorm(direction_) == 0.0) {
        change_ = 0.0;
        return 0;
    }
    return 1;
}

void BroydenMinimizer::updateAfterStep()
{
    const std::vector<double> &g = gradient();
    for (int i = 0; i < k_; ++i) {
        // The difference is taken before the stored gradient is replaced.
        y_[i] = g[i] - previousGradient_[i];
        previousGradient_[i] = g[i];
    }
    // iterations_ counts the iterations completed before this one.
    if (extendedSearch_ && iterations_ != 0 && iterations_ % (equationCount_ + 1) == 0) {
        // The extended search forgets the curvature at regular intervals: with 4 equations, at
        // iterations_ 5, 10 and so on. The stored gradient is already current, so the next update
        // starts correctly.
        setIdentity();
        ++resets_;
        return;
    }
    if (!broydenUpdate(h_, direction_, y_, phi_))
        ++skipped_;
}

// Updates the inverse matrix h for a step s and the gradient change y it caused. phi blends the
// two classic formulas, 0 for DFP and 1 for BFGS. With one variable, h = 1, s = 1 and y = 2 give 1
// + 0.5 - 1 = 0.5, which is s / y.
bool broydenUpdate(std::vector<double> &h, const std::vector<double> &s,
                   const std::vector<double> &y, double phi)
{
    const std::size_t k = s.size();
    std::vector<double> hy(k, 0.0);
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j < k; ++j)
            hy[i] += h[i * k + j] * y[j];
    double a = 0.0, b = 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        a += s[i] * y[i];
        b += y[i] * hy[i];
    }
    const double ns = euclideanNorm(s), ny = euclideanNorm(y), nhy = euclideanNorm(hy);
    // Nearly zero products would blow up the divisions below. The negated comparisons also refuse
    // NaN, and h is still untouched at this point.
    if (!(std::abs(a) >= 1e-12 * ns * ny) || !(std::abs(b) >= 1e-12 * ny * nhy) || a == 0.0 ||
        b == 0.0)
        return false;
    for (std::size_t i = 0; i < k; ++i) {
        const double vi = s[i] / a - hy[i] / b;
        for (std::size_t j = 0; j < k; ++j) {
            const double vj = s[j] / a - hy[j] / b;
            h[i * k + j] += s[i] * s[j] / a - hy[i] * hy[j] / b + phi * b * vi * vj;
        }
    }
    return true;
}

// The caller owns the solver. An unknown code gives null with an error, but a constructor can also
// leave an error pending in a solver that is not null, so both have to be checked.
std::unique_ptr<RPNsolver> makeModelSolver(Model &model, int solverCode)
{
    std::unique_ptr<RPNsolver> made;
    switch (solverCode) {
    case solverGaussSeidel:
        made = std::make_unique<GSSolver>(model);
        break;
    case solverNewton:
        made = std::make_unique<NewtonSolver>(model);
        break;
    case solverSteepestDescent:
        made = std::make_unique<SteepestDescentMinimizer>(model);
        break;
    case solverBroydenNoMixing:
        made = std::make_unique<BroydenMinimizer>(model, 0.0);
        break;
    case solverBroydenFullMixing:
        made = std::make_unique<BroydenMinimizer>(model, 1.0);
        break;
    case solverBroydenHalfMixing:
        made = std::make_unique<BroydenMinimizer>(model, 0.5);
        break;
    default:
        setErrorCode(errInternal);
        return nullptr;
    }
    return made;
}

} // namespace zolvin
