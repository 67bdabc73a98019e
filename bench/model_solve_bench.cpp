// model_solve_bench.cpp: solving the backward model of bench/models/make_backward.py (7,000
// equations by default: 100 regions of 70, a simultaneous block of 800) over the 200 quarters
// 1960q1-2009q4, typed into the running program, beside floors written in plain C++ from the
// script's table of equations.
//
//   modelGaussSeidel/first    `back.solve(o=g, c=1e-8, g=n)` on a model just made (the model is
//                             made again, untimed, before each solve)
//   modelGaussSeidel/second   the same solve once more on the same model
//   modelNewton/first, /second  `back.solve(o=n, c=1e-8, g=n)`
//   floorGaussSeidel          the yardstick of (a): Tarjan's blocks of the table's equations in
//                             the model's block order (a simultaneous block in equation order),
//                             the same starting values (the actuals), damping (0.25, 1, then
//                             adaptive) and convergence test (the largest relative change,
//                             relative to max(|x|, 0.01), at most 1e-8)
//   floorNewton               the yardstick of (b): Newton with the table's analytic derivatives,
//                             the block's pattern analysed once by KLU and one refactor and solve
//                             an iteration (platform::makeSparseLu), the same halving rule
//   modelDenseInverse         Newton's step by the explicit inverse of J (the solver switch kept
//                             for comparisons) over the 4 quarters of 2009, with the time per
//                             quarter as the counter `perQuarter`
// The goals: the model within 5 times its floor (Gauss-Seidel and Newton), the whole solve
// under 20 s on one core. Before timing, each floor's solution is checked against the model's
// (every variable at every quarter to 1e-6 relative; the counter `largestDifference`).
// ZOLVIN_MODEL_REGIONS sets the regions (70 equations each; default 100). Run pinned to one
// core (`taskset -c N`) with the model and its floor in the same run: see bench/README.md.
//
// Figures of 2026-12-16 (Release -O2 unity build, 100 regions, 795 equations in the block;
// processor time, median of 3 repetitions, the model and its floor in the same run; before the
// compact programs, the best of three earlier runs: taskset -c 3 at a load average of 10-11;
// now three runs: taskset -c 4 at 13-15, taskset -c 4 at 10-12, taskset -c 6 at 8-11):
//                              before     run 1      run 2      run 3      times the floor now
//   floorGaussSeidel           138 ms     143 ms     229 ms     191 ms
//   modelGaussSeidel/first     2.15 s     745 ms     1.11 s     837 ms     5.2 / 4.8 / 4.4 (goal 5)
//   modelGaussSeidel/second    1.60 s     487 ms     878 ms     633 ms     3.4 / 3.8 / 3.3
//   floorNewton                 80 ms      87 ms     118 ms     106 ms
//   modelNewton/first          0.89 s     441 ms     704 ms     537 ms     5.1 / 6.0 / 5.1 (goal 5)
//   modelNewton/second         0.71 s     266 ms     391 ms     286 ms     3.1 / 3.3 / 2.7
//   modelDenseInverse          0.39 s                0.60 s a quarter
// (before, the same ratios were 15.6 and 11.6 for Gauss-Seidel, 11.2 and 8.9 for Newton.)
// What changed: each equation and residual form is read once per solve into a compact program
// (expr/scalar_program.h: series and elements resolved, leaf operands and constant-times-series
// terms fused into their operators), the solver's bound cells serve the period's starting values
// and the exclusion test, Newton gathers its block's Jacobian values through element positions
// found once and builds residual forms for the simultaneous blocks only. Where the rest goes
// (perf, callgrind): in a later solve the evaluations themselves (the system's own LOG and EXP,
// four of them in each log-linear equation, against the C library's in the floor) and the
// scattered series cells; in the first solve of a model just made, its compile (about a third of
// the difference to a later solve) and the 7,000 solution series made and filled; for Newton,
// KLU's condition estimate (as costly as the refactor, for the near-singularity rule).
//
// Figures of 2026-12-17 (taskset -c 3, load average 16-18, processor time, median of 5
// repetitions; the build before and after one after the other, twice):
//                              before     after      before     after
//   floorGaussSeidel           190 ms     218 ms     210 ms     135 ms
//   modelGaussSeidel/first     704 ms     627 ms     913 ms     665 ms   3.7 / 2.9 / 4.3 / 4.9
//   modelGaussSeidel/second    423 ms     663 ms     670 ms     418 ms   2.2 / 3.0 / 3.2 / 3.1
//   floorNewton                 76 ms     124 ms     108 ms     121 ms
//   modelNewton/first          456 ms     535 ms     609 ms     351 ms   6.0 / 4.3 / 5.6 / 2.9
//   modelNewton/second         268 ms     409 ms     339 ms     239 ms   3.5 / 3.3 / 3.1 / 2.0
// At this load the floors themselves move by a factor of 1.6 from run to run: the ratios of
// the first solves lie on both sides of 5 and the change below is smaller than the spread.
// What changed: a Gauss-Seidel solve binds its equations once (the solver binds them when it
// is made; only Newton's residual forms, read after that, need a second binding) and a
// compact program reserves its steps in one allocation. Where the first solve goes (perf
// with DWARF call graphs): Gauss-Seidel, the periods 52 %, the set-up 47 % (the compile of
// the 7,000 equations 27 %, making and filling the output series 14 %, blocks and programs
// 5 %); Newton, the set-up 70 % (compile 43 %, output series 16 %, blocks and programs 7 %,
// residual forms 2 %), the periods 28 %. About two fifths of the set-up are first touches of
// fresh pages in the object pools (SingleBlockListAllocator::carveChunk and the kernel): on
// this machine a small C probe measures 22 to 48 us for the first touch of a newly
// committed 4 KB page (mprotect alone 3 to 5 us; MADV_POPULATE_WRITE is no cheaper), so the
// 7,000 new output series (about 2 KB each, some 3,500 pages) cost about 90 ms in faults
// alone, while the floor reuses its arrays. Within the compile: the model's variables made
// at their first reference (seriesProxy made with one element and shrunk, the label copied
// from the workfile's series) a fifth, each variable's list of dependents a tenth.
//
// Figures of 2026-12-17, later (taskset -c 3, load average 9-10, processor time, median of 5
// repetitions; the build before and after one after the other, three pairs; ms):
//                              before             after              times the floor
//   floorGaussSeidel           127 / 126 / 119    121 / 118 / 120
//   modelGaussSeidel/first     518 / 446 / 422    437 / 434 / 444    4.1 3.5 3.5 -> 3.6 3.7 3.7
//   modelGaussSeidel/second    394 / 320 / 329    324 / 333 / 343    3.1 2.5 2.8 -> 2.7 2.8 2.9
//   floorNewton                 79 /  68 /  70     76 /  68 /  75
//   modelNewton/first          362 / 299 / 313    291 / 293 / 295    4.6 4.4 4.5 -> 3.8 4.3 3.9
//   modelNewton/second         204 / 189 / 189    204 / 209 / 202    2.6 2.8 2.7 -> 2.7 3.1 2.7
// What changed: a model variable is made without elements, each variable's dependents list
// is made to the number of its references instead of the room a first addition gives, the
// scenario flags reach each variable by its place in the list, and the member descriptions,
// the progress line and the equation text are built without intermediate texts. The first
// solve now (perf): periods 50 %, compile 34 %, solver and programs 7 %, binding the series
// 6 %; first touches of fresh pool pages about 9 %. The pools give emptied blocks back and
// decommit them at once by design, so a model made again pays these faults again. Tried and
// dropped: keeping the C heap's freed memory (glibc trim and mmap thresholds of 64 and 32 MB),
// no measurable difference.
#include "bench/app_session.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "platform/linalg/sparse_lu.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- The table's equations ----------------------------------------------------------------------

// One term of a right-hand side: constant * (variable at t + lag, or its logarithm); a constant
// alone when variable is -1.
struct Term {
    int variable = -1;
    int lag = 0;
    double coefficient = 1.0;
    bool logarithm = false;
};

// variable = sum of the terms in their order, or exp of that sum.
struct Equation {
    int variable = -1;
    bool exponential = false;
    std::vector<Term> terms;
};

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string withoutBlanks(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

class EquationTable {
public:
    // Reads backward_table.csv; false when a line is not of the script's forms.
    bool read(const std::string &path)
    {
        std::ifstream in(path);
        std::string line;
        if (!std::getline(in, line))
            return false;
        while (std::getline(in, line)) {
            const auto open = line.find('"');
            const auto close = line.rfind('"');
            if (open == std::string::npos || close <= open)
                return false;
            if (!parse(upper(line.substr(open + 1, close - open - 1))))
                return false;
        }
        return !equations.empty();
    }

    int variableIndex(const std::string &name)
    {
        const auto found = index_.find(name);
        if (found != index_.end())
            return found->second;
        names.push_back(name);
        index_.emplace(name, static_cast<int>(names.size()) - 1);
        return static_cast<int>(names.size()) - 1;
    }

    std::vector<Equation> equations;
    std::vector<std::string> names; // by variable index

private:
    bool parse(std::string text)
    {
        const std::string identity = "@IDENTITY";
        if (text.rfind(identity, 0) == 0)
            text = text.substr(identity.size());
        text = withoutBlanks(text);
        const auto equals = text.find('=');
        if (equals == std::string::npos)
            return false;
        Equation equation;
        equation.variable = variableIndex(text.substr(0, equals));
        std::string right = text.substr(equals + 1);
        if (right.rfind("EXP(", 0) == 0 && right.back() == ')') {
            equation.exponential = true;
            right = right.substr(4, right.size() - 5);
        }
        // Terms split at + and - outside parentheses.
        int depth = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= right.size(); ++i) {
            const char c = i < right.size() ? right[i] : '+';
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            if (depth == 0 && (c == '+' || c == '-') && i > start) {
                if (!parseTerm(right.substr(start, i - start), equation))
                    return false;
                start = i;
            }
        }
        equations.push_back(std::move(equation));
        return true;
    }

    bool parseTerm(std::string text, Equation &equation)
    {
        Term term;
        double sign = 1.0;
        if (text[0] == '+' || text[0] == '-') {
            sign = text[0] == '-' ? -1.0 : 1.0;
            text = text.substr(1);
        }
        if (std::isdigit(static_cast<unsigned char>(text[0])) &&
            text.find('*') == std::string::npos) {
            term.coefficient = sign * std::strtod(text.c_str(), nullptr);
            equation.terms.push_back(term);
            return true;
        }
        term.coefficient = sign;
        if (const auto star = text.find('*'); star != std::string::npos) {
            term.coefficient = sign * std::strtod(text.substr(0, star).c_str(), nullptr);
            text = text.substr(star + 1);
        }
        if (text.rfind("LOG(", 0) == 0 && text.back() == ')') {
            term.logarithm = true;
            text = text.substr(4, text.size() - 5);
        }
        if (const auto open = text.find('('); open != std::string::npos) {
            term.lag = std::atoi(text.substr(open + 1).c_str());
            text = text.substr(0, open);
        }
        if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
            return false;
        term.variable = variableIndex(text);
        equation.terms.push_back(term);
        return true;
    }

    std::map<std::string, int> index_;
};

// ---- The floors ---------------------------------------------------------------------------------

struct Block {
    bool simultaneous = false;
    std::vector<int> equations;
};

// The values of every variable over the workfile's observations.
using Values = std::vector<std::vector<double>>;

double rightSide(const Equation &e, const Values &x, int t)
{
    double sum = 0.0;
    bool first = true;
    for (const Term &term : e.terms) {
        double value = term.coefficient;
        if (term.variable >= 0) {
            const double v = x[term.variable][t + term.lag];
            value *= term.logarithm ? std::log(v) : v;
        }
        sum = first ? value : sum + value;
        first = false;
    }
    return e.exponential ? std::exp(sum) : sum;
}

double relativeChange(double step, double base)
{
    return std::abs(step) / std::max(std::abs(base), 0.01);
}

// Tarjan's strongly connected components of "equation i reads equation j's variable at lag 0",
// dependencies first; a simultaneous block's equations in equation order, neighbouring
// recursive components joined as the model joins them.
std::vector<Block> findBlocks(const std::vector<Equation> &equations, const std::vector<int> &owner)
{
    const int n = static_cast<int>(equations.size());
    std::vector<std::vector<int>> edges(n);
    for (int i = 0; i < n; ++i)
        for (const Term &term : equations[i].terms)
            if (term.variable >= 0 && term.lag == 0 && owner[term.variable] >= 0)
                edges[i].push_back(owner[term.variable]);
    std::vector<int> number(n, -1), low(n, 0), stack, next(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<Block> blocks;
    int counter = 0;
    for (int root = 0; root < n; ++root) {
        if (number[root] >= 0)
            continue;
        std::vector<int> calls{root};
        number[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = true;
        while (!calls.empty()) {
            const int v = calls.back();
            if (next[v] < static_cast<int>(edges[v].size())) {
                const int w = edges[v][next[v]++];
                if (number[w] < 0) {
                    number[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = true;
                    calls.push_back(w);
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], number[w]);
                }
                continue;
            }
            calls.pop_back();
            if (!calls.empty())
                low[calls.back()] = std::min(low[calls.back()], low[v]);
            if (low[v] != number[v])
                continue;
            std::vector<int> component;
            int w = -1;
            do {
                w = stack.back();
                stack.pop_back();
                onStack[w] = false;
                component.push_back(w);
            } while (w != v);
            bool simultaneous = component.size() > 1;
            for (const Term &term : equations[v].terms)
                simultaneous =
                    simultaneous || (term.lag == 0 && term.variable == equations[v].variable);
            if (!simultaneous && !blocks.empty() && !blocks.back().simultaneous) {
                blocks.back().equations.insert(blocks.back().equations.end(), component.begin(),
                                               component.end());
                continue;
            }
            if (simultaneous)
                std::sort(component.begin(), component.end());
            blocks.push_back(Block{simultaneous, component});
        }
    }
    return blocks;
}

constexpr double convergence = 1e-8;
constexpr int maxIterations = 5000;

// The pattern and value positions of a simultaneous block's Jacobian of the residuals
// x_i - rhs_i: position of the diagonal entry of each row, and each lag-0 term's entry.
struct BlockJacobian {
    zolvin::platform::SparsePattern pattern;
    std::vector<int> diagonal;                           // by row: the entry of (i, i)
    std::vector<std::vector<std::pair<int, int>>> terms; // by row: (term, entry)
    std::vector<double> values;
    std::unique_ptr<zolvin::platform::SparseLu> lu;
};

class Floor {
public:
    Floor(const EquationTable &table, Values actuals, int first, int last)
        : table_(table), actuals_(std::move(actuals)), first_(first), last_(last)
    {
        const int n = static_cast<int>(table.equations.size());
        std::vector<int> owner(table.names.size(), -1);
        for (int e = 0; e < n; ++e)
            owner[table.equations[e].variable] = e;
        blocks_ = findBlocks(table.equations, owner);
        jacobians_.resize(blocks_.size());
        for (std::size_t b = 0; b < blocks_.size(); ++b)
            if (blocks_[b].simultaneous)
                buildPattern(blocks_[b], owner, jacobians_[b]);
    }

    const std::vector<Block> &blocks() const { return blocks_; }
    const Values &solution() const { return x_; }

    // Solves the sample dynamically; false when a block does not converge.
    bool solve(bool newton)
    {
        // The actuals, copied into the same arrays each time.
        x_.resize(actuals_.size());
        for (std::size_t v = 0; v < actuals_.size(); ++v)
            x_[v].assign(actuals_[v].begin(), actuals_[v].end());
        for (std::size_t b = 0; b < blocks_.size(); ++b)
            if (newton && blocks_[b].simultaneous) {
                BlockJacobian &j = jacobians_[b];
                const int k = static_cast<int>(blocks_[b].equations.size());
                j.lu =
                    zolvin::platform::makeSparseLu(k > 50 ? zolvin::platform::SparseLuKind::sparse
                                                          : zolvin::platform::SparseLuKind::dense);
                if (j.lu->analyse(j.pattern) != zolvin::platform::SparseLuStatus::factored)
                    return false;
            }
        for (int t = first_; t <= last_; ++t)
            for (std::size_t b = 0; b < blocks_.size(); ++b) {
                const Block &block = blocks_[b];
                if (!block.simultaneous) {
                    for (int e : block.equations)
                        x_[table_.equations[e].variable][t] = rightSide(table_.equations[e], x_, t);
                    continue;
                }
                if (!(newton ? newtonBlock(block, jacobians_[b], t) : gaussSeidelBlock(block, t)))
                    return false;
            }
        return true;
    }

private:
    void buildPattern(const Block &block, const std::vector<int> &owner, BlockJacobian &j)
    {
        const int k = static_cast<int>(block.equations.size());
        std::vector<int> row(table_.equations.size(), -1);
        for (int i = 0; i < k; ++i)
            row[block.equations[i]] = i;
        // (column, row) pairs of the entries, the diagonal included.
        std::vector<std::vector<int>> columns(k);
        for (int i = 0; i < k; ++i) {
            columns[i].push_back(i);
            for (const Term &term : table_.equations[block.equations[i]].terms)
                if (term.variable >= 0 && term.lag == 0 && owner[term.variable] >= 0 &&
                    row[owner[term.variable]] >= 0)
                    columns[row[owner[term.variable]]].push_back(i);
        }
        j.pattern.order = k;
        j.pattern.columnStarts.assign(1, 0);
        std::vector<std::map<int, int>> entryOf(k); // by column: row -> entry
        for (int c = 0; c < k; ++c) {
            std::sort(columns[c].begin(), columns[c].end());
            columns[c].erase(std::unique(columns[c].begin(), columns[c].end()), columns[c].end());
            for (int r : columns[c]) {
                entryOf[c][r] = static_cast<int>(j.pattern.rowIndices.size());
                j.pattern.rowIndices.push_back(r);
            }
            j.pattern.columnStarts.push_back(static_cast<int>(j.pattern.rowIndices.size()));
        }
        j.diagonal.assign(k, 0);
        j.terms.assign(k, {});
        for (int i = 0; i < k; ++i) {
            j.diagonal[i] = entryOf[i][i];
            const auto &terms = table_.equations[block.equations[i]].terms;
            for (int m = 0; m < static_cast<int>(terms.size()); ++m) {
                const Term &term = terms[m];
                if (term.variable >= 0 && term.lag == 0 && owner[term.variable] >= 0 &&
                    row[owner[term.variable]] >= 0)
                    j.terms[i].emplace_back(m, entryOf[row[owner[term.variable]]][i]);
            }
        }
        j.values.assign(j.pattern.rowIndices.size(), 0.0);
    }

    bool gaussSeidelBlock(const Block &block, int t)
    {
        double change = 1.0;
        double previous = 0.0;
        double damping = 1.0;
        for (int iterations = 0; iterations <= maxIterations && change > convergence;
             ++iterations) {
            if (iterations == 0)
                damping = 0.25;
            else if (iterations == 1)
                damping = 1.0;
            else if (change > previous)
                damping = std::max(0.9 * damping, 0.6);
            else
                damping = damping + 0.95 * (1 - damping);
            previous = change;
            change = 0.0;
            for (int e : block.equations) {
                double &x = x_[table_.equations[e].variable][t];
                const double v = rightSide(table_.equations[e], x_, t);
                if (!std::isfinite(v))
                    return false;
                change = std::max(change, relativeChange(v - x, x));
                x = (1 - damping) * x + damping * v;
            }
        }
        return change <= convergence;
    }

    double sumOfSquares(const Block &block, int t, std::vector<double> &r) const
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < block.equations.size(); ++i) {
            const Equation &e = table_.equations[block.equations[i]];
            r[i] = x_[e.variable][t] - rightSide(e, x_, t);
            sum += r[i] * r[i];
        }
        return sum;
    }

    bool newtonBlock(const Block &block, BlockJacobian &j, int t)
    {
        const int k = static_cast<int>(block.equations.size());
        r_.resize(k);
        d_.resize(k);
        z_.resize(k);
        double sum = sumOfSquares(block, t, r_);
        double change = 1.0;
        for (int iterations = 0; iterations <= maxIterations && change > convergence;
             ++iterations) {
            // J = I - d rhs / dx, analytic.
            std::fill(j.values.begin(), j.values.end(), 0.0);
            for (int i = 0; i < k; ++i) {
                const Equation &e = table_.equations[block.equations[i]];
                j.values[j.diagonal[i]] += 1.0;
                const double scale = e.exponential ? rightSide(e, x_, t) : 1.0;
                for (const auto &[m, entry] : j.terms[i]) {
                    const Term &term = e.terms[m];
                    const double v = x_[term.variable][t];
                    j.values[entry] -=
                        term.logarithm ? scale * term.coefficient / v : scale * term.coefficient;
                }
            }
            d_ = r_;
            if (j.lu->refactor(j.values.data()) != zolvin::platform::SparseLuStatus::factored ||
                !j.lu->solve(d_.data()))
                return false;
            for (int i = 0; i < k; ++i)
                z_[i] = x_[table_.equations[block.equations[i]].variable][t] - d_[i];
            change = 0.0;
            // The step, halved once when the sum of squares rises.
            for (int tries = 2;;) {
                for (int i = 0; i < k; ++i) {
                    double &x = x_[table_.equations[block.equations[i]].variable][t];
                    change = std::max(change, relativeChange(d_[i], x));
                    x = z_[i];
                }
                const double next = sumOfSquares(block, t, r_);
                if (--tries <= 0 || (std::isfinite(next) && next <= sum)) {
                    sum = next;
                    break;
                }
                for (int i = 0; i < k; ++i) {
                    d_[i] *= 0.5;
                    z_[i] += d_[i];
                }
            }
        }
        return change <= convergence;
    }

    const EquationTable &table_;
    Values actuals_;
    int first_ = 0;
    int last_ = 0;
    std::vector<Block> blocks_;
    std::vector<BlockJacobian> jacobians_;
    Values x_;
    std::vector<double> r_, d_, z_;
};

// ---- The program ------------------------------------------------------------------------------

// The last line that failed, with its error code.
std::string lastFailure;

bool run(const std::string &line)
{
    const unsigned before = zolvin::shownCommandErrorCount();
    zolvin::RunCommandLine(zolvin::vstring(line));
    if (zolvin::shownCommandErrorCount() == before)
        return true;
    lastFailure =
        "\"" + line + "\" failed: error " + std::to_string(zolvin::lastShownCommandErrorCode());
    return false;
}

// The session with the workfile and model of the script, made once for every benchmark.
struct Fixture {
    zolvin::bench::AppSession session;
    EquationTable table;
    std::string failure; // empty when ready
    std::string folder;  // the script's files
    int first = 0;       // 1960q1, 0-based in the workfile
    int last = 0;        // 2009q4

    Fixture()
    {
        if (!session.ready()) {
            failure = "the main window could not be made";
            return;
        }
        const char *regions = std::getenv("ZOLVIN_MODEL_REGIONS");
        folder = session.file("");
        folder.pop_back(); // the separator
        const std::string command = std::string("python3 ") + ZOLVIN_SOURCE_DIR +
                                    "/bench/models/make_backward.py '" + folder + "' " +
                                    (regions ? regions : "100") + " > /dev/null";
        if (std::system(command.c_str()) != 0 || ::chdir(folder.c_str()) != 0) {
            failure = "make_backward.py failed";
            return;
        }
        if (!table.read(folder + "/backward_table.csv")) {
            failure = "the table of equations could not be read";
            return;
        }
        // The script's program up to the model (the workfile and its series), then the model,
        // each run as a program: DELETE asks no question there.
        std::ifstream program(folder + "/backward.prg");
        std::ofstream setUp(folder + "/set_up.prg");
        std::string line;
        while (std::getline(program, line) && line.rfind("model ", 0) != 0)
            setUp << line << "\n";
        setUp << "smpl 1960q1 2009q4\n";
        setUp.close();
        std::ofstream remake(folder + "/remake.prg");
        remake << "model back\nback.merge(t) " << folder << "/backward_eqs.txt\n";
        remake.close();
        std::ofstream drop(folder + "/delete.prg");
        drop << "delete back\n";
        drop.close();
        if (!run("run " + folder + "/set_up.prg") || !makeModel()) {
            failure = lastFailure;
            return;
        }
        zolvin::workfile *wf = zolvin::currentWorkfile();
        first = 40;      // 1960q1 from 1950q1
        last = 40 + 199; // 2009q4
        if (!wf || wf->obsCount() <= last)
            failure = "the workfile is not the script's";
    }

    // The model made anew from the equations.
    bool makeModel()
    {
        if (model() && (!run("run " + folder + "/delete.prg") || model()))
            return false;
        return run("run " + folder + "/remake.prg") && model() != nullptr;
    }

    // The last failed line, with the first member the model could not read.
    std::string describeFailure() const
    {
        std::string text = lastFailure;
        zolvin::Model *m = model();
        for (int i = 0; m && i < m->members().count(); ++i)
            if (const zolvin::ModNode *member = m->members().at(i);
                member->kind == zolvin::memberError) {
                text += " (" + std::string(member->text.view()) + ": " +
                        std::string(member->errorText.view()) + ")";
                break;
            }
        return text;
    }

    zolvin::Model *model() const
    {
        zolvin::workfile *wf = zolvin::currentWorkfile();
        return wf ? dynamic_cast<zolvin::Model *>(
                        wf->findObject(zolvin::vstring("BACK"), zolvin::typeModel, false))
                  : nullptr;
    }

    // Every variable's values over the workfile (the actuals): NA where a series is missing.
    Values actuals() const
    {
        zolvin::workfile *wf = zolvin::currentWorkfile();
        const int n = wf->obsCount();
        Values values(table.names.size(), std::vector<double>(n, std::nan("")));
        for (std::size_t v = 0; v < table.names.size(); ++v)
            if (zolvin::series *s = wf->findSeries(zolvin::vstring(table.names[v]), false, false))
                std::copy(s->storage(), s->storage() + std::min(n, s->length()), values[v].begin());
        return values;
    }

    // The largest relative difference between the floor's solution and the model's (the
    // series NAME_0) over the sample; infinity when a series is missing.
    double difference(const Floor &floor) const
    {
        zolvin::workfile *wf = zolvin::currentWorkfile();
        double largest = 0.0;
        for (const Equation &e : table.equations) {
            zolvin::series *s =
                wf->findSeries(zolvin::vstring(table.names[e.variable] + "_0"), false, false);
            if (!s || s->length() <= last)
                return INFINITY;
            for (int t = first; t <= last; ++t) {
                const double a = s->storage()[t];
                const double b = floor.solution()[e.variable][t];
                const double d = std::abs(a - b) / std::max(std::abs(a), 1.0);
                if (!(d <= largest))
                    largest = d;
            }
        }
        return largest;
    }
};

Fixture &fixture()
{
    // Kept to the end of the process: the program's objects outlive the benchmarks.
    static Fixture *made = new Fixture;
    return *made;
}

const char *solveCommand(bool newton)
{
    return newton ? "back.solve(o=n, c=1e-8, g=n)" : "back.solve(o=g, c=1e-8, g=n)";
}

// The model's solve; argument 0 the first solve of a model just made, 1 a later one.
void modelSolve(benchmark::State &state, bool newton)
{
    Fixture &f = fixture();
    if (!f.failure.empty()) {
        state.SkipWithError(f.failure.c_str());
        return;
    }
    const bool again = state.range(0) == 1;
    if (!f.makeModel() || (again && !run(solveCommand(newton)))) {
        state.SkipWithError("the model could not be made or solved");
        return;
    }
    for (auto _ : state) {
        if (!again) {
            state.PauseTiming();
            const bool made = f.makeModel();
            state.ResumeTiming();
            if (!made) {
                state.SkipWithError("the model could not be made");
                break;
            }
        }
        if (!run(solveCommand(newton))) {
            const std::string text = f.describeFailure();
            state.SkipWithError(text.c_str());
            break;
        }
    }
    state.counters["equations"] = static_cast<double>(f.table.equations.size());
}

void modelGaussSeidel(benchmark::State &state)
{
    modelSolve(state, false);
}
BENCHMARK(modelGaussSeidel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void modelNewton(benchmark::State &state)
{
    modelSolve(state, true);
}
BENCHMARK(modelNewton)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void floorSolve(benchmark::State &state, bool newton)
{
    Fixture &f = fixture();
    if (!f.failure.empty()) {
        state.SkipWithError(f.failure.c_str());
        return;
    }
    Floor floor(f.table, f.actuals(), f.first, f.last);
    // The model's solution by the same method to compare with.
    if (!f.makeModel() || !run(solveCommand(newton)) || !floor.solve(newton)) {
        state.SkipWithError("the model or the floor did not solve");
        return;
    }
    const double difference = f.difference(floor);
    if (!(difference <= 1e-6)) {
        const std::string text =
            "the floor's solution differs from the model's: " + std::to_string(difference);
        state.SkipWithError(text.c_str());
        return;
    }
    for (auto _ : state)
        if (!floor.solve(newton)) {
            state.SkipWithError("the floor did not converge");
            break;
        }
    int simultaneous = 0;
    for (const Block &b : floor.blocks())
        simultaneous += b.simultaneous ? static_cast<int>(b.equations.size()) : 0;
    state.counters["largestDifference"] = difference;
    state.counters["simultaneous"] = simultaneous;
}

void floorGaussSeidel(benchmark::State &state)
{
    floorSolve(state, false);
}
BENCHMARK(floorGaussSeidel)->Unit(benchmark::kMillisecond);

void floorNewton(benchmark::State &state)
{
    floorSolve(state, true);
}
BENCHMARK(floorNewton)->Unit(benchmark::kMillisecond);

// Newton's step by the explicit inverse of J over the 4 quarters of 2009.
void modelDenseInverse(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.failure.empty()) {
        state.SkipWithError(f.failure.c_str());
        return;
    }
    zolvin::Model *model = f.makeModel() ? f.model() : nullptr;
    if (!model || !run("smpl 2009q1 2009q4")) {
        state.SkipWithError("the model could not be made");
        return;
    }
    model->setNewtonDenseInverse(true);
    for (auto _ : state)
        if (!run(solveCommand(true))) {
            const std::string text = f.describeFailure();
            state.SkipWithError(text.c_str());
            break;
        }
    model->setNewtonDenseInverse(false);
    (void)run("smpl 1960q1 2009q4");
    state.counters["perQuarter"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 4,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(modelDenseInverse)->Unit(benchmark::kMillisecond);

} // namespace
