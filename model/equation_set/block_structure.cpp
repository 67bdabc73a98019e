// block_structure.cpp: the dependency graph of an equation set, the check for duplicate
// dependent variables, and Tarjan's decomposition into blocks.
#include "model/equation_set/block_structure.h"

#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "expr/rpn_equation.h"
#include "model/equation_set/rpn_array.h"
#include "series/series_list.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace zolvin {

// --- EqBlockArray ---

int EqBlockArray::simultaneousCount() const
{
    return static_cast<int>(std::count_if(blocks_.begin(), blocks_.end(),
                                          [](const EqBlock &b) { return b.isSimultaneous != 0; }));
}

// The component vector is only read and its contents copied, so findBlocks can reuse one buffer
// for each component it closes.
void EqBlockArray::addComponent(std::vector<int> &component, bool simultaneous)
{
    // Only the last block can be extended, which keeps the solution order: after S[1 2] a
    // recursive 3 opens R[3], and a recursive 4 then joins it as R[3 4].
    if (!simultaneous && !blocks_.empty() && blocks_.back().isSimultaneous == 0) {
        blocks_.back().equations.insert(blocks_.back().equations.end(), component.begin(),
                                        component.end());
        return;
    }
    EqBlock block;
    block.isSimultaneous = simultaneous ? 1 : 0;
    block.equations = component;
    if (simultaneous)
        std::sort(block.equations.begin(), block.equations.end());
    blocks_.push_back(std::move(block));
}

// --- SparseGraph ---

SparseGraph::SparseGraph(int n, EqBlockArray &blocks, const RPNArray *equations)
    : n_(n), head_(static_cast<std::size_t>(n), -1), blocks_(blocks), equations_(equations)
{
}

// All vertices share target_ and next_, where one index is one edge node. The old head must go
// into next_ before head_ is overwritten, or the rest of v's list is lost.
void SparseGraph::addEdge(int v, int w)
{
    target_.push_back(w);
    next_.push_back(head_[v]);
    head_[v] = static_cast<std::int32_t>(target_.size()) - 1;
}

std::vector<int> SparseGraph::edgesOf(int v) const
{
    std::vector<int> edges;
    for (int node = head_[v]; node >= 0; node = next_[node])
        edges.push_back(target_[node]);
    return edges;
}

// Edges lead from an equation to those it reads, so a component closes only after the components
// it depends on. Handing each to addComponent as it closes therefore yields solution order without
// a further sort.
void SparseGraph::findBlocks()
{
    if (errorPending())
        return;
    // The recursive algorithm's state of each active call kept on an explicit
    // stack: the vertex, its next edge node and its low link.
    struct Frame {
        int vertex;
        int node;
        int low;
    };
    // -1 marks a vertex not yet visited; visit numbers then run from 1 to n_.
    std::vector<int> visitNumber(static_cast<std::size_t>(n_), -1);
    std::vector<int> stack;
    stack.reserve(30);
    std::vector<Frame> calls;
    std::vector<int> component;
    int counter = 0;
    auto enter = [&](int v) {
        ++counter;
        visitNumber[v] = counter;
        stack.push_back(v);
        calls.push_back(Frame{v, head_[v], counter});
    };
    for (int root = 0; root < n_; ++root) {
        if (visitNumber[root] != -1)
            continue;
        enter(root);
        while (!calls.empty()) {
            Frame &frame = calls.back();
            if (frame.node >= 0) {
                const int w = target_[frame.node];
                // Advance before enter: its push_back may reallocate calls and leave the frame
                // reference dangling.
                frame.node = next_[frame.node];
                if (visitNumber[w] == -1) {
                    enter(w); // its low link comes back when its call ends
                    continue;
                }
                // For n_ = 3 with edges 0 -> 1, 1 -> 0 and 2 -> 0, vertex 1 has number 2 and meets
                // 0 with number 1, so its low link becomes 1 and it stays on the stack until 0
                // closes both.
                frame.low = std::min(frame.low, visitNumber[w]);
                continue;
            }
            // Every edge followed: the call ends.
            const int v = frame.vertex;
            const int low = frame.low;
            if (visitNumber[v] == low) {
                component.clear();
                int w = -1;
                do {
                    w = stack.back();
                    stack.pop_back();
                    component.push_back(w);
                    // No visit number exceeds n_, so a later edge into this closed component
                    // cannot lower a low link. In the example above, vertex 2 has number 3, meets
                    // 0 now marked 3, and closes alone.
                    visitNumber[w] = n_;
                } while (w != v);
                // Size alone cannot tell a self-referring equation from a recursive one, so the
                // equation is asked. Without a set, single vertices count as recursive, even with
                // a self edge.
                const bool selfReferring = equations_ && component.size() == 1 &&
                                           equations_->equation(v)->refersToTarget();
                blocks_.addComponent(component, component.size() > 1 || selfReferring);
            }
            calls.pop_back();
            if (!calls.empty())
                calls.back().low = std::min(calls.back().low, low);
        }
    }
}

// --- The graph of an equation set ---

void RPNArray::buildVariableIndex()
{
    // Maps each variable and lag to its position in the variable list, which serves as the number
    // of the equation solving for it. emplace keeps the first position if a key repeats.
    variableIndex_.clear();
    if (variables_) {
        variableIndex_.reserve(static_cast<std::size_t>(variables_->count()));
        for (int j = 0; j < variables_->count(); ++j)
            variableIndex_.emplace(VariableKey{variables_->getMember(j), variables_->memberLag(j)},
                                   j);
    }
    variableIndexBuilt_ = true;
}

void RPNArray::contemporaneousReads(int i, std::vector<int> &out)
{
    out.clear();
    if (!variableIndexBuilt_)
        buildVariableIndex();
    const var_list *references = equations_[i].equation->seriesList();
    if (!references)
        return;
    for (int k = 0; k < references->count(); ++k) {
        const auto found =
            variableIndex_.find(VariableKey{references->getMember(k), references->memberLag(k)});
        // A reference to the equation's own variable is left out here; buildDependencyGraph adds
        // the self edge through refersToTarget.
        if (found != variableIndex_.end() && found->second != i)
            out.push_back(found->second);
    }
    // Repeated references collapse to one, so a pair of equations gets at most one edge.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool RPNArray::buildDependencyGraph(SparseGraph &graph)
{
    if (!ensureVariableList())
        return false;
    graph.setEquations(this);
    const int n = count();
    std::vector<int> reads;
    for (int i = 0; i < n; ++i) {
        contemporaneousReads(i, reads);
        // In increasing j, so that each list runs in decreasing j.
        const bool self = equations_[i].equation->refersToTarget();
        bool selfAdded = false;
        for (const int j : reads) {
            // With i = 2 and reads 1 and 4, edges are added as 1, 2, 4, and the list then runs 4,
            // 2, 1.
            if (self && !selfAdded && j > i) {
                graph.addEdge(i, i);
                selfAdded = true;
            }
            graph.addEdge(i, j);
        }
        if (self && !selfAdded)
            graph.addEdge(i, i);
    }
    // Two equations with one target: the first pair in the order of targets.
    if (n > 1) {
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        auto targetOf = [this](int i) { return equations_[i].equation->getTargetObject(); };
        // Sorting brings equal targets together, and stability keeps their equations ascending, so
        // the message names the lower number first. std::less gives a total order even for
        // pointers to unrelated objects.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return std::less<const nobject *>()(targetOf(a), targetOf(b));
        });
        for (int k = 1; k < n; ++k) {
            nobject *target = targetOf(order[k]);
            // Equations without a target object are not duplicates of each other.
            if (!target || target != targetOf(order[k - 1]))
                continue;
            const vstring detail = vstring(".  Duplicates are in equations ") +
                                   formatInt(order[k - 1] + 1) + " and " + formatInt(order[k] + 1);
            vstring name = target->name();
            // The prefix is matched in any case and dropped from the message: TEMP_GDP is reported
            // as GDP. A name of just the prefix becomes empty and takes the error without a
            // subject.
            if (name.length() >= 5) {
                std::string prefix(name.text(), 5);
                for (char &c : prefix)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (prefix == "temp_")
                    name = vstring(name.text() + 5);
            }
            if (name.isEmpty())
                setErrorWithText(errEquationCountMismatch, vstring(), detail);
            else
                setErrorWithText(errDuplicateDependent, name, detail);
            return false;
        }
    }
    return true;
}

} // namespace zolvin
