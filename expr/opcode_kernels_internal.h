// opcode_kernels_internal.h: the value rule of every operator and function opcode, shared by the
// per-observation interpreter and the strip evaluator so that both give the same bits.
#pragma once

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/dist/incomplete_gamma.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/elementary_functions.h"

#include <cmath>

namespace zolvin::kernels {

// The errors 68 of the kernels, one per function, as a kernel reports them
// (below 0, apart from every error code): the error is 68 with the
// function's command-language name as subject.
enum : int {
    rangeOfPower = -1,   // 0 to a negative power
    rangeOfArcsin = -2,  // @ASIN outside -1 .. 1
    rangeOfArccos = -3,  // @ACOS outside -1 .. 1
    rangeOfModulus = -4, // @MOD and @MODULUS by 0
};

// The error code a kernel's report stands for.
inline int kernelErrorCode(int code)
{
    return code < 0 ? errFunctionRange : code;
}

// The subject of a kernel's report: the function's name for 68, else none.
inline const char *kernelErrorSubject(int code)
{
    switch (code) {
    case rangeOfPower:
        return "^";
    case rangeOfArcsin:
        return "ARCSIN";
    case rangeOfArccos:
        return "ARCCOS";
    case rangeOfModulus:
        return "FMOD";
    default:
        return "";
    }
}

// The detail of a kernel's report: 194 carries one, every other code none.
inline const char *kernelErrorDetail(int code)
{
    return code == errInvalidArgument ? "for base of logarithm" : "";
}

// Sets the error of a kernel's report.
inline void raiseKernelError(int code)
{
    setErrorWithCStrings(kernelErrorCode(code), kernelErrorSubject(code), kernelErrorDetail(code));
}

// Number of arguments of a function or operator opcode; 0 for operands and
// instructions that take none from the stack.
inline int argumentCount(int op)
{
    if (op == 25 || (op >= 26 && op <= 76) || op == 0)
        return 1;
    if ((op >= 82 && op <= 98) || (op >= 102 && op <= 140))
        return 2;
    if (op >= 141 && op <= 175)
        return 3;
    if (op == 176)
        return 4;
    return 0;
}

// Whether the opcode draws a random number.
inline bool isRandomOpcode(int op)
{
    return op == opUniform || op == opNormal || (op >= opExtremeDraw && op <= opLaplaceDraw) ||
           (op >= opDrawT && op <= opDrawGed) || (op >= opDrawF && op <= opDrawPareto) ||
           op == opDrawUniform;
}

// Whether the function's result comes from the numerical library (which may
// raise errors of its own through the error state).
inline bool isLibraryFunction(int op)
{
    return op == 47 || (op >= 49 && op <= 70) || (op >= 102 && op <= 118) ||
           (op >= 131 && op <= 138) || (op >= 141 && op <= 176 && op != 168);
}

// A derivative kind truncated toward zero; false for NA.
inline bool toKind(double value, int &kind)
{
    if (isNA(value))
        return false;
    kind = std::fabs(value) < 2147483648.0 ? static_cast<int>(value) : 0;
    return true;
}

// --- Operators ---------------------------------------------------------------------------

inline double divide(double left, double right, int &error)
{
    if (isNA(right))
        return naValue;
    if (right == 0.0) {
        error = errDivisionByZero;
        return naValue;
    }
    return left / right;
}

// A negative base with a power that is no integer is error 471, 0 to a
// negative power error 68 ("^"): pow would answer NaN or infinity there.
inline double power(double left, double right, int &error)
{
    if (isNA(left) || isNA(right))
        return naValue;
    if (right == 0.0)
        return 1.0;
    // The square by one multiplication: the correctly rounded result pow gives too.
    if (right == 2.0)
        return left * left;
    if (left < 0.0 && std::floor(right) != right) {
        error = errNegativePower;
        return naValue;
    }
    if (left == 0.0 && right < 0.0) {
        error = rangeOfPower;
        return naValue;
    }
    return std::pow(left, right);
}

// The arc sine (or arc cosine) of x in -1 .. 1; elsewhere error 68.
inline double arcFunction(double x, bool cosine, int &error)
{
    if (isNA(x))
        return x;
    if (x < -1.0 || x > 1.0) {
        error = cosine ? rangeOfArccos : rangeOfArcsin;
        return naValue;
    }
    return cosine ? std::acos(x) : std::asin(x);
}

// The remainder of x / y with the sign of x; y = 0 is error 68 ("FMOD").
inline double modulus(double x, double y, int &error)
{
    if (isNA(x) || isNA(y))
        return naValue;
    if (y == 0.0) {
        error = rangeOfModulus;
        return naValue;
    }
    return std::fmod(x, y);
}

inline double logToBase(double left, double right, int &error)
{
    if (isNA(left) || isNA(right))
        return naValue;
    if (left <= 0.0 || right <= 0.0) {
        error = errIllegalFunctionCall;
        return naValue;
    }
    return elementaryLog(left) / elementaryLog(right);
}

inline double logicalAnd(double left, double right)
{
    if (isNA(left) || isNA(right))
        return naValue;
    return left != 0.0 && right != 0.0 ? 1.0 : 0.0;
}

inline double logicalOr(double left, double right)
{
    if ((!isNA(left) && left != 0.0) || (!isNA(right) && right != 0.0))
        return 1.0;
    if (isNA(left) || isNA(right))
        return naValue;
    return 0.0;
}

inline double equal(double left, double right)
{
    const bool leftNA = isNA(left);
    const bool rightNA = isNA(right);
    if (leftNA || rightNA)
        return leftNA && rightNA ? 1.0 : 0.0;
    return left == right ? 1.0 : 0.0;
}

inline double notEqual(double left, double right)
{
    const bool leftNA = isNA(left);
    const bool rightNA = isNA(right);
    if (leftNA || rightNA)
        return leftNA && rightNA ? 0.0 : 1.0;
    return left != right ? 1.0 : 0.0;
}

// The ordered comparisons 94 >, 95 <, 96 >=, 97 <=.
inline double ordered(int op, double left, double right)
{
    if (isNA(left) || isNA(right))
        return naValue;
    switch (op) {
    case 94:
        return left > right ? 1.0 : 0.0;
    case 95:
        return left < right ? 1.0 : 0.0;
    case 96:
        return left >= right ? 1.0 : 0.0;
    default:
        return left <= right ? 1.0 : 0.0;
    }
}

// --- One argument ----------------------------------------------------------------------

inline double logOf(double x, int &error)
{
    if (isNA(x))
        return x;
    if (x <= 0.0) {
        error = errLogNonPositive;
        return naValue;
    }
    return elementaryLog(x);
}

inline double squareRoot(double x, int &error)
{
    if (isNA(x))
        return x;
    if (x < 0.0) {
        error = errSqrtNegative;
        return naValue;
    }
    return std::sqrt(x);
}

inline double exponential(double x, int &error)
{
    if (isNA(x))
        return x;
    if (x > 350.0) {
        error = errOverflow;
        return naValue;
    }
    return elementaryExp(x);
}

inline double roundHalfAway(double x)
{
    if (isNA(x))
        return x;
    return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

// Every one-argument rule but the random draws.
inline double unary(int op, double x, int &error)
{
    switch (op) {
    case 0:
        return naValue;
    case 25:
        return -x;
    case 26:
        return logOf(x, error);
    case 27:
    case 32:
        return squareRoot(x, error);
    case 28:
        return std::fabs(x);
    case 29:
        return exponential(x, error);
    case 30:
        return std::sin(x);
    case 31:
        return std::cos(x);
    case 39:
        return arcFunction(x, false, error);
    case 40:
        return arcFunction(x, true, error);
    case 41:
        return std::tan(x);
    case 42:
        return isNA(x) ? x : std::atan(x);
    case 43:
        return std::floor(x);
    case 44:
    case 45:
        return std::ceil(x);
    case 46:
        return roundHalfAway(x);
    case 47:
    case 52:
        return logisticCdf(x);
    case 48:
        if (isNA(x))
            return x;
        if (x == 0.0) {
            error = errDivisionByZero;
            return naValue;
        }
        return 1.0 / x;
    case 49:
        return normalCdf(x);
    case 50:
        return normalDensity(x);
    case 51:
        return normalQuantile(x);
    case 53:
        return logisticDensity(x);
    case 54:
        return logisticQuantile(x);
    case 55:
        return extremeValueCdf(x);
    case 56:
        return extremeValueDensity(x);
    case 57:
    case 58: // CLOGLOG: the extreme-value quantile, as in the statement language
        return extremeValueQuantile(x);
    case 59:
        return laplaceCdf(x);
    case 60:
        return laplaceDensity(x);
    case 61:
        return laplaceQuantile(x);
    case 62:
        return factorial(x);
    case 63:
        return logFactorial(x);
    case 64:
        return gammaFunction(x);
    case 65:
        return logGamma(x);
    case 66:
        return gammaDerivative(x);
    case 67:
        return digamma(x);
    case 68:
        return errorFunction(x);
    case 69:
        return errorFunctionComplement(x);
    case 70:
        return trigamma(x);
    case 76:
        if (isNA(x))
            return x;
        if (x <= 0.0) {
            error = errLogNonPositive;
            return naValue;
        }
        return elementaryLog(x) / elementaryLog(10.0);
    default:
        error = errInternal;
        return naValue;
    }
}

// --- Two arguments ---------------------------------------------------------------------

// Every two-argument rule but the random draws; left is the first argument.
inline double binary(int op, double left, double right, int &error)
{
    switch (op) {
    case 82:
        return left + right;
    case 83:
        return left - right;
    case 84:
        return right - left;
    case 85:
        return left * right;
    case 86:
        return divide(left, right, error);
    case 87:
        return divide(right, left, error);
    case 88:
        return power(left, right, error);
    case 89:
        return power(right, left, error);
    case 90:
        return logToBase(left, right, error);
    case 91:
        return logicalAnd(left, right);
    case 92:
        return logicalOr(left, right);
    case 93:
        return equal(left, right);
    case 98:
        return notEqual(left, right);
    case 94:
    case 95:
    case 96:
    case 97:
        return ordered(op, left, right);
    case 102:
        return tTwoSidedProbability(left, right);
    case 103:
        return tDensity(left, right);
    case 104:
        return tCdf(left, right);
    case 105:
        return tQuantile(left, right);
    case 106:
        return chiSquareProbability(left, right);
    case 107:
        return chiSquareCdf(left, right);
    case 108:
        return chiSquareDensity(left, right);
    case 109:
        return chiSquareQuantile(left, right);
    case 110:
        return poissonCdf(left, right);
    case 111:
        return poissonDensity(left, right);
    case 112:
        return poissonQuantile(left, right);
    case 113:
        return binomialCoefficient(left, right);
    case 114:
        return logBinomialCoefficient(left, right);
    case 115:
        return betaFunction(left, right);
    case 116:
        return logBeta(left, right);
    case 117:
        return incompleteGamma(right, left);
    case 118:
        return inverseIncompleteGamma(right, left);
    case 119:
        return isNA(left) ? right : left;
    case 120:
    case 121:
        return modulus(left, right, error);
    case 131:
        return exponentialCdf(left, right);
    case 132:
        return exponentialDensity(left, right);
    case 133:
        return exponentialQuantile(left, right);
    case 135:
        return gedCdf(left, right);
    case 136:
        return gedDensity(left, right);
    case 137:
        return gedQuantile(left, right);
    case 138:
        return gedLogDensity(left, right);
    case 139:
        if (isNA(left) || isNA(right))
            return naValue;
        if (left <= 0.0) {
            error = errLogNonPositive;
            return naValue;
        }
        if (right <= 1.0) {
            error = errInvalidArgument;
            return naValue;
        }
        return elementaryLog(left) / elementaryLog(right);
    default:
        error = errInternal;
        return naValue;
    }
}

// --- Three and four arguments ----------------------------------------------------------

inline double ternary(int op, double x, double a, double b, int &error)
{
    int kind = 0;
    switch (op) {
    case 141:
        return fProbability(x, a, b);
    case 142:
        return fDensity(x, a, b);
    case 143:
        return fCdf(x, a, b);
    case 144:
        return fQuantile(x, a, b);
    case 145:
        return weibullCdf(x, a, b);
    case 146:
        return weibullDensity(x, a, b);
    case 147:
        return weibullQuantile(x, a, b);
    case 148:
        return binomialCdf(x, a, b);
    case 149:
        return binomialDensity(x, a, b);
    case 150:
        return binomialQuantile(x, a, b);
    case 151:
        return negativeBinomialCdf(x, a, b);
    case 152:
        return negativeBinomialDensity(x, a, b);
    case 153:
        return negativeBinomialQuantile(x, a, b);
    case 154:
        return lognormalCdf(x, a, b);
    case 155:
        return lognormalDensity(x, a, b);
    case 156:
        return lognormalQuantile(x, a, b);
    case 157:
        return toKind(b, kind) ? betaDerivative(x, a, kind) : naValue;
    case 158:
        return incompleteBeta(x, a, b);
    case 159:
        return inverseIncompleteBeta(x, a, b);
    case 160:
        return toKind(b, kind) ? logBetaDerivative(x, a, kind) : naValue;
    case 161:
        return betaDensity(x, a, b);
    case 162:
        return betaCdf(x, a, b);
    case 163:
        return betaQuantile(x, a, b);
    case 164:
        return toKind(b, kind) ? incompleteGammaDerivative(a, x, kind) : naValue;
    case 165:
        return gammaDensity(x, a, b);
    case 166:
        return gammaCdf(x, a, b);
    case 167:
        return gammaQuantile(x, a, b);
    case 168:
        if (isNA(x))
            return naValue;
        return x != 0.0 ? a : b;
    case 169:
        return uniformDensity(x, a, b);
    case 170:
        return uniformCdf(x, a, b);
    case 171:
        return uniformQuantile(x, a, b);
    case 172:
        return paretoCdf(x, a, b);
    case 173:
        return paretoDensity(x, a, b);
    case 174:
        return paretoQuantile(x, a, b);
    default:
        error = errInternal;
        return naValue;
    }
}

inline double quaternary(int op, double x, double a, double b, double kindValue, int &error)
{
    int kind = 0;
    if (op != 176) {
        error = errInternal;
        return naValue;
    }
    return toKind(kindValue, kind) ? incompleteBetaDerivative(x, a, b, kind) : naValue;
}

// The end rule of an evaluation: NaN and infinity become the NA bits; every
// finite value stands as it is, the largest and the denormal ones too, as a
// scalar assignment keeps them.
inline double finalValue(double value)
{
    return isNA(value) ? naValue : value;
}

} // namespace zolvin::kernels
