// sparse_lu.h: LU factorisation of a square sparse matrix shaped like a model solver's task:
// analyse a pattern once, factor and refactor with new values, solve, condition estimate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin::platform {

// The pattern of a square sparse matrix in compressed columns: the entries of
// column col are rowIndices[columnStarts[col]] .. rowIndices[columnStarts[col + 1] - 1].
// Values handed to a factorisation follow the same order.
struct SparsePattern {
    std::int32_t order = 0;                 // rows and columns, at least 1
    std::vector<std::int32_t> columnStarts; // order + 1 positions: 0 first, non-decreasing
    std::vector<std::int32_t> rowIndices;   // rows 0..order-1, strictly increasing in a column
};

// What an analysis or factorisation gave. Near singular is an answer, not an
// error: the caller that cannot go on sets the near-singular error (15).
enum class SparseLuStatus {
    factored,     // analysed, or factored with a usable condition
    nearSingular, // see the rule below
    badPattern,   // the pattern breaks a rule of SparsePattern, or values were given without one
    noWorkSpace,  // the memory for the factors could not be had
};

// The near-singular rule, the same for both paths and the same as the dense
// solve of the numerical library: a matrix is near singular when its pattern
// has no full matching of rows to columns (structurally singular: refused by
// analyse, whatever the values), when a value is NA (NaN or infinite), when a
// pivot is exactly zero, or when the reciprocal condition estimate in the
// 1-norm, 1 / (|A|_1 |A^-1|_1 estimated), falls below 2^-53.
inline constexpr double sparseNearSingularLimit = 1.1102230246251565e-16;

// The two implementations behind the one interface: SuiteSparse's KLU, and a
// dense LU (LAPACK's, through the LINPACK contracts) of the matrix the pattern
// and values make, for small blocks and as the reference of the sparse one.
enum class SparseLuKind { sparse, dense };

// One factorisation, owned by its caller; holds the analysed pattern, the
// values of the last factorisation and its factors. Never touches the error state.
class SparseLu {
public:
    virtual ~SparseLu() = default;

    // Checks and analyses the pattern (fill-reducing order, structural rank);
    // forgets earlier factors. badPattern for a malformed pattern,
    // nearSingular for a structurally singular one; neither leaves a pattern.
    [[nodiscard]] virtual SparseLuStatus analyse(const SparsePattern &pattern) = 0;
    // Factors the matrix of the analysed pattern with these values (as many
    // as the pattern has entries), choosing pivots afresh. badPattern when no
    // pattern was analysed. Any answer but factored leaves no factors.
    [[nodiscard]] virtual SparseLuStatus factor(const double *values) = 0;
    // Factors new values of the same pattern, keeping the pivot order of the
    // last factorisation where it stays sound: when the kept order meets a
    // zero pivot, a reciprocal pivot growth below 1e-10 or a condition below
    // the limit, the values are factored afresh and that answer stands. With
    // no earlier factors, the same as factor.
    [[nodiscard]] virtual SparseLuStatus refactor(const double *values) = 0;
    // Solves A x = b with the factors: b (order values) becomes x. False,
    // with b untouched, when there are no factors.
    [[nodiscard]] virtual bool solve(double *b) = 0;
    // The reciprocal condition estimate of the factored matrix in the 1-norm
    // (1 for the identity, small when nearly singular); 0 without factors.
    virtual double reciprocalCondition() const = 0;
    // The order of the analysed pattern; 0 before one.
    virtual std::int32_t order() const = 0;
};

// A new factorisation of the kind, with no pattern analysed yet.
std::unique_ptr<SparseLu> makeSparseLu(SparseLuKind kind);

} // namespace zolvin::platform
