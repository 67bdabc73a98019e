// estimator_types.h: the estimator type codes of equations, which choose the estimator and
// which options and terms an equation takes.
#pragma once

namespace zolvin {

// The estimator family of an equation (its method code chooses one).
inline constexpr int estimatorLeastSquares = 1;
inline constexpr int estimatorTwoStage = 2;
inline constexpr int estimatorArch = 5;
inline constexpr int estimatorGmm = 6;
inline constexpr int estimatorLeastSquaresDropping = 11; // auxiliary test regressions
inline constexpr int estimatorCensored = 12;
inline constexpr int estimatorOrdered = 13;
inline constexpr int estimatorCount = 14;
inline constexpr int estimatorBinary = 15;

} // namespace zolvin
