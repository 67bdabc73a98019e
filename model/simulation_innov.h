// simulation_innov.h: `SimulationInnov`, the current innovation vector of a stochastic model
// solve with the square-root factor of the innovation covariance, and the eigen factor itself.
#pragma once

#include "numeric/matrix/vector.h"

#include <memory>
#include <vector>

namespace zolvin {

class Matrix;
class TriangularMatrix;

// F with F F' = S on the eigenvectors whose eigenvalues reach
// lambda_max n 2^-52 (F resized to n rows by r columns, column c the c-th
// largest eigenvalue's root times its eigenvector). Rank 0 (n = 0 too):
// error 500 with the subject "Matrix has rank 0\n". False on error.
bool eigenSquareRootFactor(const TriangularMatrix &covariance, Matrix &factor);

// The last covariance factored and its factor (r x n, as `SimulationInnov`
// stores it), so that a model solved again over the same residuals skips the
// decomposition.
struct SimulationFactorMemo {
    std::vector<double> covariance; // the packed lower triangle's bits
    std::unique_ptr<Matrix> factor;
    SimulationFactorMemo();
    ~SimulationFactorMemo();
};

// One double per stochastic equation: the innovations of the period being
// solved, element i belonging to the equation with innovation index i.
// Owns the factor, stored transposed (r rows by n columns).
class SimulationInnov : public Vector {
public:
    // With a covariance, `setCovariance`.
    explicit SimulationInnov(std::unique_ptr<TriangularMatrix> covariance);
    ~SimulationInnov() override;

    // The vector sized to the covariance's order and the eigen factor kept;
    // on an error no factor (the error stays pending). The covariance goes.
    void setCovariance(std::unique_ptr<TriangularMatrix> covariance);
    // The same, except that a covariance holding the memo's bits takes a copy
    // of the memo's factor (the decomposition gives the same bits again);
    // another covariance is decomposed and becomes the memo (an error
    // empties it).
    void setCovariance(std::unique_ptr<TriangularMatrix> covariance, SimulationFactorMemo &memo);
    // element i = sum over j < r of F[i][j] z[j], z the next r standard
    // normal draws. 0, or -1 while an error is pending or without a factor.
    int draw();
    // The retained rank (columns of F); 0 without a factor. (Vector::rank is
    // the vector's own rank as a matrix.)
    int factorRank() const;
    // F[i][j]; the factor as F (not transposed).
    double factorAt(int i, int j) const;

private:
    std::unique_ptr<Matrix> factor_; // r x n: row j is column j of F
    std::vector<double> draws_;      // the period's r standard normal draws
};

} // namespace zolvin
