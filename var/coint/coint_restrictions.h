// coint_restrictions.h: `LinearRestrictions`, one set of linear restrictions on a vector x
// turned into the free form x = H phi + h.
#pragma once

#include "numeric/matrix/matrix.h"

#include <memory>

namespace zolvin {

// Kinds of `LinearRestrictions`.
enum LinearRestrictionKind : int {
    patternRestrictions = 1,  // a pattern: NA elements free, others fixed at their value
    linearRestrictions = 2,   // R x = q
    freeFormRestrictions = 3, // H and h given directly
};

// One set of linear restrictions on the n elements of x. Every x = H phi + h
// satisfies R x = q, and phi maps to x one to one (H has full column rank n -
// m). Owns copies of what it was given; a local object of its caller.
class LinearRestrictions {
public:
    // kind 1: first the pattern, second the weights (used when it has rows
    // and columns); kind 2: R (m x n) and q (m x 1); kind 3: H and h. Error
    // 500 when the first matrix is empty, for another kind and for malformed
    // inputs (`validate`).
    LinearRestrictions(const Matrix &first, const Matrix &second, int kind);

    // H and h into the outputs (resized), derived first when not yet made:
    // kind 1 through its linear form, kind 2 by `solveFreeForm`, kind 3
    // without H and h error 500. False with the error pending.
    [[nodiscard]] bool getFreeForm(Matrix &freeBasis, Matrix &freeOffset);

private:
    void copyInputs(const Matrix &first, const Matrix &second);
    // Error 500 for shapes that do not fit or an NA element.
    void validate();
    // The pattern's fixed elements as rows of R (1 at the element, or the
    // weights' row) and their values as q; error 998 without a fixed element.
    [[nodiscard]] bool patternToLinearForm();
    // Gauss-Jordan elimination of R with column pivoting into [I | B] in
    // permuted order; error 1113 when R's rank is below its row count.
    [[nodiscard]] bool solveFreeForm();

    int kind;                                   // 1 pattern, 2 R x = q, 3 free form
    std::unique_ptr<Matrix> pattern;            // kind 1: NA free, else fixed
    std::unique_ptr<Matrix> weights;            // kind 1: may be absent
    std::unique_ptr<Matrix> restrictionMatrix;  // R, m x n
    std::unique_ptr<Matrix> restrictionTargets; // q, m x 1
    std::unique_ptr<Matrix> freeBasis;          // H, n x (n - m), 1 x 1 when m >= n
    std::unique_ptr<Matrix> freeOffset;         // h, n x 1
};

} // namespace zolvin
