// function_dispatch.h: the built-in scalar functions and random fills of the command language,
// reached by their keyword codes with plain double arguments.
#pragma once

namespace zolvin {

// Each dispatcher takes the arguments of one argument count and the function's
// code from the built-in function table: the fill commands (600-629), the
// @-functions (700-797, 1300-1320), negation (1525) and @ERRORCOUNT (1601). It
// calls the numeric operation the code names (special functions, distribution
// families, incomplete gamma and beta, discrete families, random draws) with
// the arguments in table order, the point or probability first and the
// family's parameters after it, and returns its result; NA arguments reach the
// operation unchanged, which decides about them.
//
// A code the dispatcher does not know, including one that belongs to another
// argument count, raises 281 "Bad distribution requested" with the detail
// "distribution(<code>)" ("distribution <code>" for four arguments) and gives NA.
// Derivative kinds are truncated toward zero; an NA kind gives NA without an
// error. The dispatchers do not test the pending error on entry.
//
// Checks made here: @ACOS and @ASIN outside [-1, 1] (NA included) raise 110;
// @SQRT of a negative number (NA included) raises 111; @LOG and @LOG10 of a
// number <= 0 raise 64 (NA gives NA); @EXP raises 60 on overflow; @LOGX(x, base)
// is NA for NA, raises 64 for x <= 0 and 194 "Invalid argument" "for base of
// logarithm" for base <= 1.

// RND, @RND, RNORM, @RNORM, @REXTREME, @RLOGISTIC, @RLAPLACE and @ERRORCOUNT.
double evaluateFunction0(int code);
// One argument: elementary functions, the one-argument special functions, the
// standard families and the one-parameter draws.
double evaluateFunction1(double x, int code);
double evaluateFunction2(double x, double y, int code);
double evaluateFunction3(double x, double y, double z, int code);
// @BETAINCDER(x, a, b, kind), the only four-argument function.
double evaluateFunction4(double x, double y, double z, double w, int code);

} // namespace zolvin
