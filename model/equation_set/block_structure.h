// block_structure.h: the dependency graph of an equation set and its decomposition into
// recursive and simultaneous blocks in solution order.
#pragma once

#include <cstdint>
#include <vector>

namespace zolvin {

class RPNArray;

// One block: its equation positions, in solution order for a recursive
// block and ascending for a simultaneous one.
struct EqBlock {
    int isSimultaneous = 0; // 0 recursive, 1 simultaneous
    std::vector<int> equations;
};

// The blocks of a decomposition in solution order: each block comes after
// every block it reads.
class EqBlockArray {
public:
    int count() const { return static_cast<int>(blocks_.size()); }
    int blockSize(int b) const { return static_cast<int>(blocks_[b].equations.size()); }
    int equationAt(int b, int k) const { return blocks_[b].equations[k]; }
    int isSimultaneous(int b) const { return blocks_[b].isSimultaneous; }
    const EqBlock &block(int b) const { return blocks_[b]; }
    int simultaneousCount() const;
    void clear() { blocks_.clear(); }

    // Appends a component found by the decomposition: a recursive one that
    // follows a recursive block joins it; a simultaneous one becomes a block
    // with its positions sorted.
    void addComponent(std::vector<int> &component, bool simultaneous);

private:
    std::vector<EqBlock> blocks_;
};

// The graph of contemporaneous dependencies of n equations: the edge i -> j
// when equation i reads the variable equation j solves at its lag. Each
// vertex keeps its edges in a list with the newest first (edges added in
// increasing j run in decreasing j). Lives while the blocks are built.
class SparseGraph {
public:
    // A graph of n vertices writing its blocks into the array; the set (may
    // be null) tells which single equations refer to themselves.
    SparseGraph(int n, EqBlockArray &blocks, const RPNArray *equations = nullptr);

    int vertexCount() const { return n_; }
    std::int64_t edgeCount() const { return static_cast<std::int64_t>(target_.size()); }
    void setEquations(const RPNArray *equations) { equations_ = equations; }
    // Puts the edge v -> w at the head of v's list.
    void addEdge(int v, int w);
    // v's edges in list order.
    std::vector<int> edgesOf(int v) const;

    // Tarjan's decomposition into strongly connected components, with an
    // explicit stack and the recursive algorithm's visit order: roots in
    // ascending position, each vertex's edges in list order; a component is
    // complete when its root's low link equals its visit number. A single
    // equation without an unlagged reference to its own variable is
    // recursive; consecutive recursive components share a block. Nothing
    // while an error is pending.
    void findBlocks();

private:
    int n_ = 0;
    std::vector<std::int32_t> head_;   // per vertex: first edge node, -1 none
    std::vector<std::int32_t> target_; // per edge node
    std::vector<std::int32_t> next_;   // per edge node: next node, -1 none
    EqBlockArray &blocks_;
    const RPNArray *equations_ = nullptr;
};

} // namespace zolvin
