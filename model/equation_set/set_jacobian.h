// set_jacobian.h: `SetJacobian`, the Jacobian of an equation set kept as the elements an equation
// can have (its own variable and the variables it reads at their lags), each unspecified, a
// constant or an element equation, with the values of the last evaluation.
#pragma once

#include "platform/linalg/sparse_lu.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {

class RPNequation;

// The Jacobian of n equations by their n variables. Row i holds the elements
// (i, j) for j = i and for every variable j equation i reads at the
// variable's lag, columns ascending; every other element is the constant 0,
// which is what both the analytic and the numeric derivative give there.
// Memory grows with the number of such references, never with n x n.
//
// An element is unspecified (differentiated numerically at each
// evaluation), a constant, or an element equation of a kind (element_class.h:
// 1 random, 3 fixed, 4 and 5 varying). Built by `RPNArray::analyzeJacobian`.
class SetJacobian {
public:
    // The structure in compressed rows: row i's columns are
    // columns[rowStarts[i]] .. columns[rowStarts[i + 1] - 1], ascending, i
    // among them. Every element unspecified, every value 0.
    SetJacobian(int order, std::vector<std::int32_t> rowStarts, std::vector<std::int32_t> columns);
    ~SetJacobian();
    SetJacobian(const SetJacobian &) = delete;
    SetJacobian &operator=(const SetJacobian &) = delete;

    int order() const { return order_; }
    // Elements held (the structural nonzeros).
    std::int64_t elementCount() const { return static_cast<std::int64_t>(columns_.size()); }
    // Row i's elements are rowBegin(i) .. rowEnd(i) - 1.
    int rowBegin(int i) const { return rowStarts_[i]; }
    int rowEnd(int i) const { return rowStarts_[i + 1]; }
    int column(int e) const { return columns_[e]; }
    // The element (i, j); -1 when it is a structural zero.
    int find(int i, int j) const;

    int kind(int e) const { return kinds_[e]; }
    double value(int e) const { return values_[e]; }
    RPNequation *elementEquation(int e) const { return elementEquations_[e].get(); }
    // The value of (i, j): 0 for a structural zero.
    double valueAt(int i, int j) const;

    void setValue(int e, double value) { values_[e] = value; }
    void setConstant(int e, double value);
    void setEquation(int e, std::unique_ptr<RPNequation> equation, int kind);

    // Whether every element is specified / every element of the rows and
    // columns listed.
    bool isFullySpecified() const;
    bool isBlockFullySpecified(const std::vector<int> &list) const;
    // Whether every element is a constant or a fixed element equation.
    bool isAnalytic() const;
    bool hasRandomElements() const;

    // The pattern of the block of the rows and columns listed (position a of
    // the list is row and column a) in compressed columns, for the sparse
    // factorisation; `blockValues` gives its values in the same order.
    platform::SparsePattern blockPattern(const std::vector<int> &list) const;
    std::vector<double> blockValues(const std::vector<int> &list) const;
    // The element of each entry of `blockPattern(list)`, in its order: the
    // block's values are then value(elements[p]), gathered without a search.
    std::vector<std::int32_t> blockElements(const std::vector<int> &list) const;

private:
    // Position in the list of each equation of the list, -1 for the others
    // (a scratch array of n, reset after each use).
    void markList(const std::vector<int> &list) const;
    void unmarkList(const std::vector<int> &list) const;

    int order_ = 0;
    std::vector<std::int32_t> rowStarts_; // n + 1
    std::vector<std::int32_t> columns_;   // per element, ascending within a row
    std::vector<std::int8_t> kinds_;      // per element
    std::vector<double> values_;          // per element
    std::vector<std::unique_ptr<RPNequation>> elementEquations_; // per element; mostly null
    mutable std::vector<std::int32_t> listPosition_;             // scratch: n entries of -1
};

} // namespace zolvin
