// set_jacobian.cpp: the element store of an equation set's Jacobian and its block patterns.
#include "model/equation_set/set_jacobian.h"

#include "expr/element_class.h"
#include "expr/rpn_equation.h"

#include <algorithm>
#include <utility>

namespace zolvin {

// Stores an equation set's Jacobian in compressed rows and cuts out blocks of it in compressed
// columns. Columns, kinds, values and element equations are parallel arrays that share one element
// number, which the lookup by row and column yields. The block queries mark their list in a shared
// scratch array, walk the listed rows and clear the marks again, so even const calls on one object
// must not overlap. The per-element arrays take their size from the column member, which must
// therefore stay declared before them.
SetJacobian::SetJacobian(int order, std::vector<std::int32_t> rowStarts,
                         std::vector<std::int32_t> columns)
    : order_(order), rowStarts_(std::move(rowStarts)), columns_(std::move(columns)),
      kinds_(columns_.size(), static_cast<std::int8_t>(elementUnspecified)),
      values_(columns_.size(), 0.0), elementEquations_(columns_.size()),
      listPosition_(static_cast<std::size_t>(order), -1)
{
}

SetJacobian::~SetJacobian() = default;

// Binary search within row i, which relies on its columns ascending. The result counts from the
// start of all elements, not of the row: with row starts 0, 2, 3, 4 and columns 0, 2, 1, 2, (0, 2)
// gives 1 and (0, 1) gives -1.
int SetJacobian::find(int i, int j) const
{
    const auto begin = columns_.begin() + rowStarts_[i];
    const auto end = columns_.begin() + rowStarts_[i + 1];
    const auto at = std::lower_bound(begin, end, j);
    return at != end && *at == j ? static_cast<int>(at - columns_.begin()) : -1;
}

double SetJacobian::valueAt(int i, int j) const
{
    const int e = find(i, j);
    return e < 0 ? 0.0 : values_[e];
}

void SetJacobian::setConstant(int e, double value)
{
    // Frees an earlier element equation, so that a constant element holds none.
    elementEquations_[e].reset();
    kinds_[e] = elementConstant;
    values_[e] = value;
}

// The stored value stays as it was until a later setValue.
void SetJacobian::setEquation(int e, std::unique_ptr<RPNequation> equation, int kind)
{
    elementEquations_[e] = std::move(equation);
    kinds_[e] = static_cast<std::int8_t>(kind);
}

bool SetJacobian::isFullySpecified() const
{
    return std::none_of(kinds_.begin(), kinds_.end(),
                        [](std::int8_t k) { return k == elementUnspecified; });
}

bool SetJacobian::isAnalytic() const
{
    return std::all_of(kinds_.begin(), kinds_.end(),
                       [](std::int8_t k) { return k == elementConstant || k == elementFixed; });
}

bool SetJacobian::hasRandomElements() const
{
    return std::any_of(kinds_.begin(), kinds_.end(),
                       [](std::int8_t k) { return k == elementRandom; });
}

// The list must name each equation once: a repeat overwrites the earlier position, whose block
// column would then come out empty.
void SetJacobian::markList(const std::vector<int> &list) const
{
    for (std::size_t a = 0; a < list.size(); ++a)
        listPosition_[list[a]] = static_cast<std::int32_t>(a);
}

void SetJacobian::unmarkList(const std::vector<int> &list) const
{
    for (const int i : list)
        listPosition_[i] = -1;
}

bool SetJacobian::isBlockFullySpecified(const std::vector<int> &list) const
{
    markList(list);
    bool specified = true;
    // A miss ends the scan through the flag rather than a return, so the marks are still cleared.
    for (const int i : list)
        for (int e = rowStarts_[i]; e < rowStarts_[i + 1] && specified; ++e)
            if (listPosition_[columns_[e]] >= 0 && kinds_[e] == elementUnspecified)
                specified = false;
    unmarkList(list);
    return specified;
}

platform::SparsePattern SetJacobian::blockPattern(const std::vector<int> &list) const
{
    platform::SparsePattern pattern;
    const int k = static_cast<int>(list.size());
    pattern.order = k;
    pattern.columnStarts.assign(static_cast<std::size_t>(k) + 1, 0);
    markList(list);
    // Count the entries of each block column, then place them row by row:
    // rows are taken in ascending list position, so each column's rows ascend.
    for (const int i : list)
        for (int e = rowStarts_[i]; e < rowStarts_[i + 1]; ++e)
            if (const int b = listPosition_[columns_[e]]; b >= 0)
                ++pattern.columnStarts[b + 1];
    // Counts were stored one place up, so running sums turn them into starts: for the list 2, 0 in
    // the example at find, 0, 2, 1 becomes 0, 2, 3.
    for (int b = 0; b < k; ++b)
        pattern.columnStarts[b + 1] += pattern.columnStarts[b];
    pattern.rowIndices.assign(pattern.columnStarts[k], 0);
    // The next free slot of each column, kept apart because placing entries advances it while
    // columnStarts must stay intact.
    std::vector<std::int32_t> fill(pattern.columnStarts.begin(), pattern.columnStarts.end() - 1);
    for (int a = 0; a < k; ++a) {
        const int i = list[a];
        for (int e = rowStarts_[i]; e < rowStarts_[i + 1]; ++e)
            if (const int b = listPosition_[columns_[e]]; b >= 0)
                pattern.rowIndices[fill[b]++] = a;
    }
    unmarkList(list);
    return pattern;
}

std::vector<double> SetJacobian::blockValues(const std::vector<int> &list) const
{
    const std::vector<std::int32_t> elements = blockElements(list);
    std::vector<double> values(elements.size(), 0.0);
    for (std::size_t p = 0; p < elements.size(); ++p)
        values[p] = values_[elements[p]];
    return values;
}

std::vector<std::int32_t> SetJacobian::blockElements(const std::vector<int> &list) const
{
    const platform::SparsePattern pattern = blockPattern(list);
    std::vector<std::int32_t> elements(pattern.rowIndices.size(), 0);
    // Every pattern entry came from a held element, so find cannot return -1 here.
    for (int b = 0; b < pattern.order; ++b)
        for (int p = pattern.columnStarts[b]; p < pattern.columnStarts[b + 1]; ++p)
            elements[p] = find(list[pattern.rowIndices[p]], list[b]);
    return elements;
}

} // namespace zolvin
