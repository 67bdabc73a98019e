// strip_kernels.cpp: the element loops of the strip evaluator in one version per processor kind.
#include "expr/strip_kernels_internal.h"

#include "core/text/compiler_support.h"

#include <cmath>
#include <limits>

namespace zolvin::strips {

// The version for the processor at hand is chosen once, at load time, where
// the compiler can build several; each is the same loop of IEEE operations.
// The loops may meet an output that is the very array of an input (the strip
// stack reuses an operand's buffer), never a partial overlap: ivdep says so.
// The pragma is GCC's. Clang has none of that meaning that leaves its loops as
// they are (its vectorize(assume_safety) drops the overlap checks it builds, and
// fails on some of the loops): for clang the loops go without.
#if defined(__GNUC__) && !defined(__clang__)
#define ZOLVIN_IVDEP _Pragma("GCC ivdep")
#else
#define ZOLVIN_IVDEP
#endif

namespace {

// Comparing fabs(v) with this bound tests for finiteness in one step: both infinities exceed it,
// and a NaN makes any ordered comparison false, so neither passes. Zeros and subnormals do pass.
constexpr double largestFinite = std::numeric_limits<double>::max();

// Picks one of three loops by which side is null, so the test is made once per call and not per
// element. At least one side must be an array: with both null, the first branch would index the
// null right. A length of zero writes nothing.
template <class F>
inline void combine(const double *left, double leftConstant, const double *right,
                    double rightConstant, int length, double *target, F f)
{
    if (!left) {
        ZOLVIN_IVDEP
        for (int i = 0; i < length; ++i)
            target[i] = f(leftConstant, right[i]);
        return;
    }
    if (!right) {
        ZOLVIN_IVDEP
        for (int i = 0; i < length; ++i)
            target[i] = f(left[i], rightConstant);
        return;
    }
    // Each step reads index i of both inputs before it writes index i of target, which is why
    // target may be the same array as either one.
    ZOLVIN_IVDEP
    for (int i = 0; i < length; ++i)
        target[i] = f(left[i], right[i]);
}

// left op (a * b) with each of the three an array or a constant, chosen at
// compile time so that every loop reads arrays only.
template <bool L, bool A, bool B, class F>
inline bool productLoop(const double *left, double leftConstant, const double *a, double aConstant,
                        const double *b, double bConstant, int length, double *target, F f)
{
    // A sticky flag: it starts at 0.0, the first bad element sets it to 1.0, and nothing sets it
    // back. The loop has no early exit, so target is completely written even when the result is
    // false. The other checking loops below work the same way.
    double outside = 0.0;
    ZOLVIN_IVDEP
    for (int i = 0; i < length; ++i) {
        // A and B are template constants, so an index expression is evaluated only for an operand
        // that is an array; a null pointer is never read.
        const double product = (A ? a[i] : aConstant) * (B ? b[i] : bConstant);
        // The product must stay the second argument of f, since subtraction depends on the order:
        // left 10, a 2 and b 3 give 10 - 6 = 4. The product is rounded before f rounds again.
        const double value = f(L ? left[i] : leftConstant, product);
        target[i] = value;
        // Testing the final value is enough to cover the inputs and the product too: an infinity
        // or NaN in any of them can only lead to an infinity or NaN here, as inf * 0 and inf - inf
        // are both NaN.
        const bool inside = std::fabs(value) <= largestFinite;
        outside = inside ? outside : 1.0;
    }
    return outside == 0.0;
}

// Inlined into each version of combineProduct, so that its loops are built for that version's
// processor.
template <class F>
[[gnu::always_inline]] inline bool combineProductWith(const double *left, double lc,
                                                      const double *a, double ac, const double *b,
                                                      double bc, int length, double *target, F f)
{
    // Builds a three-bit number from the pointers: 4 for left, 2 for a, 1 for b. With left and b
    // arrays and a null it is 4 + 0 + 1 = 5, hence the flags true, false, true. Each case's flags
    // must match its bits, or a loop would index a null pointer or ignore an array.
    switch ((left ? 4 : 0) | (a ? 2 : 0) | (b ? 1 : 0)) {
    case 7:
        return productLoop<true, true, true>(left, lc, a, ac, b, bc, length, target, f);
    case 6:
        return productLoop<true, true, false>(left, lc, a, ac, b, bc, length, target, f);
    case 5:
        return productLoop<true, false, true>(left, lc, a, ac, b, bc, length, target, f);
    case 4:
        return productLoop<true, false, false>(left, lc, a, ac, b, bc, length, target, f);
    case 3:
        return productLoop<false, true, true>(left, lc, a, ac, b, bc, length, target, f);
    case 2:
        return productLoop<false, true, false>(left, lc, a, ac, b, bc, length, target, f);
    case 1:
        return productLoop<false, false, true>(left, lc, a, ac, b, bc, length, target, f);
    // Only 0 remains here: all three operands are constants, and every element of target gets the
    // same value.
    default:
        return productLoop<false, false, false>(left, lc, a, ac, b, bc, length, target, f);
    }
}

// x must be an array, for only right has a constant to replace it. The absolute value is taken
// before f, so x = -3 less a right of 2 gives 3 - 2 = 1.
template <class F>
inline void absoluteWith(const double *x, const double *right, double rightConstant, int length,
                         double *target, F f)
{
    if (right) {
        ZOLVIN_IVDEP
        for (int i = 0; i < length; ++i)
            target[i] = f(std::fabs(x[i]), right[i]);
        return;
    }
    ZOLVIN_IVDEP
    for (int i = 0; i < length; ++i)
        target[i] = f(std::fabs(x[i]), rightConstant);
}

} // namespace

namespace {

// The versioned body is local to this file, and the plain function after it is the name other
// files call. Every routine below is split in the same way, so a change of signature has to be
// made in both.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool combineProductVersions(ArithmeticKind kind, const double *left, double leftConstant,
                            const double *a, double aConstant, const double *b, double bConstant,
                            int length, double *target)
{
    // Only subtract is tested for; every other kind runs the addition below, so callers must pass
    // add or subtract.
    if (kind == ArithmeticKind::subtract)
        return combineProductWith(left, leftConstant, a, aConstant, b, bConstant, length, target,
                           [](double x, double y) { return x - y; });
    return combineProductWith(left, leftConstant, a, aConstant, b, bConstant, length, target,
                           [](double x, double y) { return x + y; });
}

} // namespace

bool combineProduct(ArithmeticKind kind, const double *left, double leftConstant, const double *a,
                    double aConstant, const double *b, double bConstant, int length, double *target)
{
    return combineProductVersions(kind, left, leftConstant, a, aConstant, b, bConstant, length,
                                  target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void absoluteThenVersions(ArithmeticKind kind, const double *x, const double *right,
                          double rightConstant, int length, double *target)
{
    switch (kind) {
    case ArithmeticKind::subtract:
        absoluteWith(x, right, rightConstant, length, target,
                     [](double u, double v) { return u - v; });
        return;
    case ArithmeticKind::multiply:
        absoluteWith(x, right, rightConstant, length, target,
                     [](double u, double v) { return u * v; });
        return;
    // Add lands here, and so would divide, which has no loop of its own in this routine and must
    // not be passed.
    default:
        absoluteWith(x, right, rightConstant, length, target,
                     [](double u, double v) { return u + v; });
        return;
    }
}

} // namespace

void absoluteThen(ArithmeticKind kind, const double *x, const double *right, double rightConstant,
                  int length, double *target)
{
    absoluteThenVersions(kind, x, right, rightConstant, length, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void arithmeticVersions(ArithmeticKind kind, const double *left, double leftConstant,
                        const double *right, double rightConstant, int length, double *target)
{
    // The kind is decided outside the loops, and each lambda has its own type, so each case gets
    // its own instance of combine with the operation built in.
    switch (kind) {
    case ArithmeticKind::add:
        combine(left, leftConstant, right, rightConstant, length, target,
                [](double a, double b) { return a + b; });
        return;
    case ArithmeticKind::subtract:
        combine(left, leftConstant, right, rightConstant, length, target,
                [](double a, double b) { return a - b; });
        return;
    case ArithmeticKind::multiply:
        combine(left, leftConstant, right, rightConstant, length, target,
                [](double a, double b) { return a * b; });
        return;
    // Nothing is checked here: 1 / 0 gives an infinity and 0 / 0 a NaN in target. divideByFinite
    // is the routine that reports such divisors.
    case ArithmeticKind::divide:
        combine(left, leftConstant, right, rightConstant, length, target,
                [](double a, double b) { return a / b; });
        return;
    }
}

} // namespace

void arithmetic(ArithmeticKind kind, const double *left, double leftConstant, const double *right,
                double rightConstant, int length, double *target)
{
    arithmeticVersions(kind, left, leftConstant, right, rightConstant, length, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void negateVersions(const double *x, int length, double *target)
{
    // Negation flips the sign of zero as well, so 0.0 becomes -0.0; writing it as 0.0 - x[i] would
    // give 0.0 instead and change the bits.
    ZOLVIN_IVDEP
    for (int i = 0; i < length; ++i)
        target[i] = -x[i];
}

} // namespace

void negate(const double *x, int length, double *target)
{
    negateVersions(x, length, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void absoluteVersions(const double *x, int length, double *target)
{
    ZOLVIN_IVDEP
    for (int i = 0; i < length; ++i)
        target[i] = std::fabs(x[i]);
}

} // namespace

void absolute(const double *x, int length, double *target)
{
    absoluteVersions(x, length, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool squareFiniteVersions(const double *__restrict x, int length, double *__restrict target)
{
    double outside = 0.0;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        target[i] = value * value;
        // The test is on the input, not on the square: x = 1e200 stores an infinity in target and
        // still counts as inside. A true result therefore does not mean that target is finite.
        const bool inside = std::fabs(value) <= largestFinite;
        outside = inside ? outside : 1.0;
    }
    return outside == 0.0;
}

} // namespace

bool squareFinite(const double *__restrict x, int length, double *__restrict target)
{
    return squareFiniteVersions(x, length, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool negatedSquareFiniteVersions(const double *__restrict x, int length, double *__restrict target)
{
    double outside = 0.0;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        // The sign is applied after squaring, so 3 gives -9 and a zero gives -0.0.
        target[i] = -(value * value);
        const bool inside = std::fabs(value) <= largestFinite;
        outside = inside ? outside : 1.0;
    }
    return outside == 0.0;
}

} // namespace

bool negatedSquareFinite(const double *__restrict x, int length, double *__restrict target)
{
    return negatedSquareFiniteVersions(x, length, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool allWithinVersions(const double *x, int length, double low, double high)
{
    double outside = 0.0;
    for (int i = 0; i < length; ++i) {
        // Both ends are included, and a NaN fails both comparisons. The single & evaluates both
        // sides without a branch between them. An empty array gives true, since nothing sets the
        // flag.
        const bool inside = (x[i] >= low) & (x[i] <= high);
        outside = inside ? outside : 1.0;
    }
    return outside == 0.0;
}

} // namespace

bool allWithin(const double *x, int length, double low, double high)
{
    return allWithinVersions(x, length, low, high);
}

namespace {

// Only right is marked restrict, so target may be the same array as left but not as right.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool divideByFiniteVersions(const double *left, double leftConstant, const double *__restrict right,
                            int length, double *target)
{
    double outside = 0.0;
    if (left) {
        ZOLVIN_IVDEP
        for (int i = 0; i < length; ++i) {
            const double divisor = right[i];
            // The two tests cover different cases: the first rejects 0.0 and -0.0, which compare
            // equal, and the second rejects infinities and NaN, which the first lets through.
            const bool inside = (divisor != 0.0) & (std::fabs(divisor) <= largestFinite);
            // A rejected divisor is replaced by 1.0, so left 6 over the divisors 2 and 0 stores 3
            // and 6 and the call returns false. Neither left nor the quotient is tested: 1e300 /
            // 1e-300 overflows to an infinity with the result still true.
            target[i] = left[i] / (inside ? divisor : 1.0);
            outside = inside ? outside : 1.0;
        }
        return outside == 0.0;
    }
    for (int i = 0; i < length; ++i) {
        const double divisor = right[i];
        const bool inside = (divisor != 0.0) & (std::fabs(divisor) <= largestFinite);
        target[i] = leftConstant / (inside ? divisor : 1.0);
        outside = inside ? outside : 1.0;
    }
    return outside == 0.0;
}

} // namespace

bool divideByFinite(const double *left, double leftConstant, const double *__restrict right,
                    int length, double *target)
{
    return divideByFiniteVersions(left, leftConstant, right, length, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool divideByProductSumVersions(ArithmeticKind kind, const double *__restrict left, double c,
                                const double *__restrict a, const double *__restrict b, int length,
                                double *__restrict target)
{
    double outside = 0.0;
    // As in combineProduct, any kind but subtract is treated as add.
    if (kind == ArithmeticKind::subtract) {
        for (int i = 0; i < length; ++i) {
            // With a = 2 and b = 3, c = 1 gives the divisor -5, so left 10 stores -2; c = 6 gives
            // 0, so left 10 is stored unchanged and the result is false. A product that overflows
            // makes the divisor infinite and is rejected likewise.
            const double divisor = c - a[i] * b[i];
            const bool inside = (divisor != 0.0) & (std::fabs(divisor) <= largestFinite);
            target[i] = left[i] / (inside ? divisor : 1.0);
            outside = inside ? outside : 1.0;
        }
        return outside == 0.0;
    }
    for (int i = 0; i < length; ++i) {
        const double divisor = c + a[i] * b[i];
        const bool inside = (divisor != 0.0) & (std::fabs(divisor) <= largestFinite);
        target[i] = left[i] / (inside ? divisor : 1.0);
        outside = inside ? outside : 1.0;
    }
    return outside == 0.0;
}

} // namespace

bool divideByProductSum(ArithmeticKind kind, const double *__restrict left, double c,
                        const double *__restrict a, const double *__restrict b, int length,
                        double *__restrict target)
{
    return divideByProductSumVersions(kind, left, c, a, b, length, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool copyWithinEndBoundsVersions(const double *x, int length, double *out)
{
    // The flag is an integer or-ed together: both compilers vectorise that
    // reduction, where clang leaves a floating-point flag's loop scalar.
    unsigned outside = 0;
    ZOLVIN_IVDEP
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        out[i] = value;
        // The negated <= matters: written as fabs(value) > largestFinite, the test would be false
        // for a NaN and let it pass as finite.
        outside |= static_cast<unsigned>(!(std::fabs(value) <= largestFinite));
    }
    return outside == 0;
}

} // namespace

// The only bounds tested are the ends of the finite double range; no others are passed in. When
// out is x itself the values stay as they are and the call serves as a pure check.
bool copyWithinEndBounds(const double *x, int length, double *out)
{
    return copyWithinEndBoundsVersions(x, length, out);
}

} // namespace zolvin::strips
