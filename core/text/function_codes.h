// function_codes.h: every function code of the statement language, named once, with its keywords
// and the family that evaluates it.
//
// One record per code in `functionCodeTable`. The statement language's keyword tables
// (command/language_words.cpp) are made from the records' keywords, and the statement evaluator
// dispatches on the record's family; the numerical library evaluates the scalar functions by the
// same codes. A new function is one name here and one record below; its code must be new
// (function_codes_test.cpp checks that no code and no keyword stands twice).
#pragma once

#include <array>
#include <cstdint>

namespace zolvin {

// The function codes: what a function word of a statement carries as its subcode and what the
// parse tree keeps as the node kind of a call.
enum FunctionCode : int {
    // This is the lowest code, and firstFunctionCode is defined from it, so slot 0 of
    // functionCodeIndex belongs to RBETA. A code below 600 would make the subtraction in
    // makeFunctionCodeIndex negative, and the index could no longer be built at compile time. Give
    // firstFunctionCode the new lowest name if one is ever added below this.
    functionFillBeta = 600,                   // RBETA
    functionFillBinomial = 601,               // RBINOM
    functionFillChiSquare = 602,              // RCHISQ
    // The 600 block is not made up of random fills alone. COLPLACE, ROWPLACE and MATPLACE are
    // placement statements, the three SET words are table statements, and @CONVERT, @EXPLODE,
    // @IMPLODE and @SVD are calls with an argument list. Code that needs to know how a word is
    // written must therefore read the record's syntax, not test whether the code lies between 600
    // and 629.
    functionColumnPlace = 603,                // COLPLACE
    functionConvert = 604,                    // @CONVERT
    functionFillExponential = 605,            // REXP
    functionExplode = 606,                    // @EXPLODE
    functionFillExtreme = 607,                // REXTREME
    functionFillF = 608,                      // RFDIST
    functionFillGamma = 609,                  // RGAMMA
    functionFillGed = 610,                    // RGED
    functionImplode = 611,                    // @IMPLODE
    functionFillLaplace = 612,                // RLAPLACE
    functionFillLogistic = 613,               // RLOGISTIC
    functionFillLognormal = 614,              // RLOGNORM
    functionFillNegativeBinomial = 615,       // RNEGBIN
    // NRND is a keyword both here and of functionDrawNormal. This record has statement syntax and
    // the other has bare syntax, so the word alone does not settle the code: it also matters
    // whether NRND opens a statement or stands inside an expression. RNORM belongs to this record
    // only, since the drawing form is spelled @RNORM.
    functionFillNormal = 616,                 // NRND, RNORM
    functionFillPareto = 617,                 // RPARETO
    functionFillPoisson = 618,                // RPOISSON
    functionFillInteger = 619,                // RNDINT
    functionRowPlace = 620,                   // ROWPLACE
    functionSetCell = 621,                    // SETCELL
    functionSetLine = 622,                    // SETLINE
    functionSetColumnWidth = 623,             // SETCOLWIDTH
    functionMatrixPlace = 624,                // MATPLACE
    functionSvd = 625,                        // @SVD
    functionFillT = 626,                      // RTDIST
    functionFillUniform = 627,                // RUNIF
    // RND is shared in the same way as NRND: as a statement it has code 628 and fills a target,
    // and as a bare word it is functionDrawStandardUniform, code 1319. Neither form takes a
    // parameter, so the families are fillNoParameter and noArgument.
    functionFillStandardUniform = 628,        // RND
    functionFillWeibull = 629,                // RWEIB
    // The numbering jumps from 629 to 700, and the 70 numbers between have no record, so
    // findFunctionCode answers null for them. ABS is one of six call functions that may also be
    // written without the at sign; the others are COS, EXP, LOG, SIN and SQR. For these the plain
    // spelling comes first in the keywords, so the first keyword cannot be assumed to start with
    // an at sign.
    functionAbs = 700,                        // ABS, @ABS
    functionAcos = 701,                       // @ACOS
    functionAsin = 702,                       // @ASIN
    functionAtan = 703,                       // @ATAN
    functionBesselK = 704,                    // @BESSELK
    functionBeta = 705,                       // @BETA
    functionBetaDerivative = 706,             // @BETADER
    functionBetaLog = 707,                    // @BETALOG
    functionBetaLogDerivative = 708,          // @BETALOGDER
    functionBetaIncomplete = 709,             // @BETAINC
    // This is the one function in the fourArguments family. The plain incomplete function @BETAINC
    // takes three, and the derivative form has one argument more, as @BETADER has one more than
    // @BETA and @GAMMAINCDER one more than @GAMMAINC. The rule does not cover @GAMMADER, which
    // takes one argument just as @GAMMA does.
    functionBetaIncompleteDerivative = 710,   // @BETAINCDER
    functionBetaIncompleteInverse = 711,      // @BETAINCINV
    functionBinomial = 712,                   // @BINOM
    functionBinomialLog = 713,                // @BINOMLOG
    functionCeiling = 714,                    // @CEIL, @CEILING
    // @CHISQ and @CCHISQ are different codes, 715 and 719, though both take two arguments. The
    // same holds for @FDIST beside @CFDIST and for @TDIST beside @CTDIST. They are separate
    // records and not synonyms, so a change to one does not carry over to the other.
    functionChiSquare = 715,                  // @CHISQ
    functionCos = 716,                        // COS, @COS
    // The cumulative, density and quantile blocks do not list the distributions in the same order,
    // so one code must not be computed from another by adding a constant. Here binomial is 717 and
    // beta 718, while the densities have beta at 735 and binomial at 736: the distance is 19 for
    // the binomial and 17 for the beta.
    functionCumulativeBinomial = 717,         // @CBINOM
    functionCumulativeBeta = 718,             // @CBETA
    functionCumulativeChiSquare = 719,        // @CCHISQ
    functionCumulativeExponential = 720,      // @CEXP
    functionCumulativeExtreme = 721,          // @CEXTREME
    functionCumulativeF = 722,                // @CFDIST
    functionCumulativeGamma = 723,            // @CGAMMA
    functionCumulativeGed = 724,              // @CGED
    functionCumulativeLaplace = 725,          // @CLAPLACE
    functionCumulativeLogistic = 726,         // @CLOGISTIC, @LOGIT
    functionCumulativeLognormal = 727,        // @CLOGNORM
    functionCumulativeNegativeBinomial = 728, // @CNEGBIN
    functionCumulativeNormal = 729,           // @CNORM
    functionCumulativePareto = 730,           // @CPARETO
    functionCumulativePoisson = 731,          // @CPOISSON
    functionCumulativeT = 732,                // @CTDIST
    functionCumulativeUniform = 733,          // @CUNIF
    functionCumulativeWeibull = 734,          // @CWEIB
    // A density, a cumulative function and a quantile each take one argument more than the random
    // draw of the same distribution, because the point or probability comes on top of the
    // parameters. For the beta, @RBETA is in twoArguments while @DBETA, @CBETA and @QBETA are in
    // threeArguments; for the normal, @RNORM has no argument and @DNORM has one. Keep the families
    // in step when adding a distribution.
    functionDensityBeta = 735,                // @DBETA
    functionDensityBinomial = 736,            // @DBINOM
    functionDensityChiSquare = 737,           // @DCHISQ
    functionDensityExponential = 738,         // @DEXP
    functionDensityExtreme = 739,             // @DEXTREME
    functionDensityF = 740,                   // @DFDIST
    functionDensityGamma = 741,               // @DGAMMA
    functionDensityGed = 742,                 // @DGED
    functionDensityLogGed = 743,              // @DLOGGED
    // This code lies inside the run of density codes, between 743 and 745, but it is not a
    // density: it takes a single argument and answers to @DIGAMMA and @PSI. A range test from 735
    // to 754 would wrongly take it for one.
    functionDigamma = 744,                    // @DIGAMMA, @PSI
    functionDensityLaplace = 745,             // @DLAPLACE
    functionDensityLogistic = 746,            // @DLOGISTIC
    functionDensityLognormal = 747,           // @DLOGNORM
    functionDensityNegativeBinomial = 748,    // @DNEGBIN
    functionDensityNormal = 749,              // @DNORM
    functionDensityPareto = 750,              // @DPARETO
    functionDensityPoisson = 751,             // @DPOISSON
    functionDensityT = 752,                   // @DTDIST
    functionDensityUniform = 753,             // @DUNIF
    functionDensityWeibull = 754,             // @DWEIB
    functionErf = 755,                        // @ERF
    functionErfc = 756,                       // @ERFC
    functionExp = 757,                        // EXP, @EXP
    functionF = 758,                          // @FDIST
    functionFactorial = 759,                  // @FACT
    functionFactorialLog = 760,               // @FACTLOG
    functionFloor = 761,                      // @FLOOR
    functionGamma = 762,                      // @GAMMA
    functionGammaLog = 763,                   // @GAMMALOG
    functionGammaDerivative = 764,            // @GAMMADER
    functionGammaIncomplete = 765,            // @GAMMAINC
    functionGammaIncompleteDerivative = 766,  // @GAMMAINCDER
    functionGammaIncompleteInverse = 767,     // @GAMMAINCINV
    functionLog = 768,                        // LOG, @LOG
    functionLogToBase = 769,                  // @LOGX
    functionLog10 = 770,                      // @LOG10
    functionModulus = 771,                    // @MOD, @MODULUS
    functionQuantileBeta = 772,               // @QBETA
    functionQuantileBinomial = 773,           // @QBINOM
    functionQuantileChiSquare = 774,          // @QCHISQ
    functionQuantileExponential = 775,        // @QEXP
    // One code serves two keywords, @CLOGLOG and @QEXTREME, so after the word has been turned into
    // its code the two spellings can no longer be told apart. A message that prints the first
    // keyword shows @CLOGLOG even if the user wrote @QEXTREME.
    functionCloglogQuantileExtreme = 776,     // @CLOGLOG, @QEXTREME
    functionQuantileF = 777,                  // @QFDIST
    functionQuantileGamma = 778,              // @QGAMMA
    functionQuantileGed = 779,                // @QGED
    functionQuantileLaplace = 780,            // @QLAPLACE
    functionQuantileLogistic = 781,           // @QLOGISTIC
    functionQuantileLognormal = 782,          // @QLOGNORM
    functionQuantileNegativeBinomial = 783,   // @QNEGBIN
    functionQuantileNormal = 784,             // @QNORM
    functionQuantilePareto = 785,             // @QPARETO
    functionQuantilePoisson = 786,            // @QPOISSON
    functionQuantileT = 787,                  // @QTDIST
    functionQuantileUniform = 788,            // @QUNIF
    functionQuantileWeibull = 789,            // @QWEIB
    functionRound = 790,                      // @ROUND
    // Although it stands among the scalar functions, between @ROUND and @SIN, this word has no
    // argument list and belongs to the clock family. @OBSRANGE and @OBSSMPL at the end of the 700
    // block are the same kind of exception, so a code in the 700s does not imply a call with
    // arguments.
    functionToc = 791,                        // @TOC
    functionSin = 792,                        // SIN, @SIN
    // All three keyword places are taken here, so no null follows the last one. A loop over the
    // keywords must also stop at the end of the array and not rely on finding a null.
    functionSqrt = 793,                       // SQR, @SQR, @SQRT
    functionT = 794,                          // @TDIST
    functionTan = 795,                        // @TAN
    functionTrigamma = 796,                   // @TRIGAMMA
    functionObsRange = 797,                   // @OBSRANGE
    functionObsSample = 798,                  // @OBSSMPL
    // A single code with free numbers on both sides: 799 to 1203 and 1205 to 1299 have no record.
    // It is written as a call like the scalar functions, but its family is comparison, so dispatch
    // by family sends it to the comparison operators and not to the one-argument routine.
    functionIsNA = 1204,                      // @ISNA
    functionKronecker = 1300,                 // @KRONECKER
    // The codes from 1301 to 1320 are the drawing forms of the twenty random fill statements in
    // the 600 block. Each takes as many arguments as its fill takes parameters beside the target:
    // RBETA fills with two parameters and @RBETA takes two arguments. The distance between
    // partners varies, 701 for the beta but 699 for the exponential (605 and 1304), because the
    // 600 block has other words in between.
    functionDrawBeta = 1301,                  // @RBETA
    functionDrawBinomial = 1302,              // @RBINOM
    functionDrawChiSquare = 1303,             // @RCHISQ
    functionDrawExponential = 1304,           // @REXP
    functionDrawExtreme = 1305,               // @REXTREME
    functionDrawF = 1306,                     // @RFDIST
    functionDrawGamma = 1307,                 // @RGAMMA
    functionDrawGed = 1308,                   // @RGED
    functionDrawLaplace = 1309,               // @RLAPLACE
    functionDrawLogistic = 1310,              // @RLOGISTIC
    functionDrawLognormal = 1311,             // @RLOGNORM
    functionDrawNegativeBinomial = 1312,      // @RNEGBIN
    // With NRND, @NRND and @RNORM this record also fills its keyword array, leaving no null at the
    // end. Being bare, it is written without parentheses, unlike a draw with parameters such as
    // @RGAMMA.
    functionDrawNormal = 1313,                // NRND, @NRND, @RNORM
    functionDrawPareto = 1314,                // @RPARETO
    functionDrawPoisson = 1315,               // @RPOISSON
    functionDrawInteger = 1316,               // @RNDINT
    functionDrawT = 1317,                     // @RTDIST
    functionDrawUniform = 1318,               // @RUNIF
    functionDrawStandardUniform = 1319,       // RND, @RND
    functionDrawWeibull = 1320,               // @RWEIB
    functionDate = 1321,                      // @DATE
    functionTime = 1322,                      // @TIME
    // @OTOD and its counterpart @DTOO take an argument list and so are in the text family, while
    // @DATE and @TIME just before them are bare words of the clock family. Nearness of codes says
    // nothing about the routine that evaluates them.
    functionObsToDate = 1323,                 // @OTOD
    functionDateToObs = 1324,                 // @DTOO
    functionQzPath = 1325,                    // @QZPATH
    functionStr = 1326,                       // @STR
    // The numbers 1327 and 1328 have no record. They lie well inside the range that
    // findFunctionCode accepts, so it is the -1 in the index, not the range test, that makes the
    // lookup return null for them.
    functionLeft = 1329,                      // @LEFT
    functionLength = 1330,                    // @LENGTH, @STRLEN
    functionMid = 1331,                       // @MID
    functionRight = 1332,                     // @RIGHT
    functionRunPath = 1333,                   // @RUNPATH
    functionTempPath = 1334,                  // @TEMPPATH
    functionVal = 1335,                       // @VAL
    functionCholesky = 1500,                  // @CHOLESKY
    functionColumnExtract = 1501,             // @COLUMNEXTRACT
    functionCondition = 1502,                 // @COND, @CONDITION
    functionCorrelation = 1503,               // @COR
    functionCovariance = 1504,                // @COV
    // @OUTER, @DOT and @ELEM are calls that share the placement family with the statements
    // COLPLACE, ROWPLACE and MATPLACE. @INNER does not join them; it has the innerProduct family
    // to itself.
    functionOuter = 1505,                     // @OUTER
    functionDeterminant = 1506,               // @DET, @DETERMINANT
    functionMakeDiagonal = 1507,              // @MAKEDIAGONAL
    functionDot = 1508,                       // @DOT
    functionEigenvalues = 1509,               // @EIGENVALUES
    functionEigenvectors = 1510,              // @EIGENVECTORS
    functionFilledMatrix = 1511,              // @FILLEDMATRIX
    functionFilledSym = 1512,                 // @FILLEDSYM
    functionFilledRowVector = 1513,           // @FILLEDROWVECTOR
    functionFilledVector = 1514,              // @FILLEDVECTOR
    functionMainDiagonal = 1515,              // @GETMAINDIAGONAL
    functionVec = 1516,                       // @VEC
    functionVech = 1517,                      // @VECH
    functionIdentity = 1518,                  // @IDENTITY
    functionInner = 1519,                     // @INNER
    functionInverse = 1520,                   // @INVERSE
    functionMax = 1521,                       // @MAX
    functionMean = 1522,                      // @MEAN
    functionMedian = 1523,                    // @MED, @MEDIAN
    functionMin = 1524,                       // @MIN
    // The parser makes this node itself, so no keyword leads to the code, and its record has an
    // empty keyword list. It is still in the table so that findFunctionCode returns a family for
    // it, oneArgument, and the evaluator can treat a negation like any other one-argument
    // function.
    functionNegation = 1525,                  // the negation node
    functionNorm = 1526,                      // @NORM
    functionColumns = 1527,                   // @COLUMNS
    functionObs = 1528,                       // @OBS
    functionRows = 1529,                      // @ROWS
    // The codes 1530 to 1532 have no record and look up as null, like every other number left out
    // of the enumeration. @QUANTILE is evaluated as a statistic of an object and has nothing to do
    // with the quantile functions from 772 to 789, which are evaluated by their argument count.
    functionQuantile = 1533,                  // @QUANTILE
    functionRank = 1534,                      // @RANK
    functionNan = 1535,                       // @NAN
    functionReplace = 1536,                   // @REPLACE
    functionRowExtract = 1537,                // @ROWEXTRACT
    functionIsSingular = 1538,                // @ISSINGULAR
    functionSolveSystem = 1539,               // @SOLVESYSTEM
    functionStdev = 1540,                     // @STDEV
    functionSubExtract = 1541,                // @SUBEXTRACT
    functionSum = 1542,                       // @SUM
    functionSumOfSquares = 1543,              // @SUMSQ
    functionTranspose = 1544,                 // @TRANSPOSE
    functionTrace = 1545,                     // @TRACE
    functionUnitVector = 1546,                // @UNITVECTOR
    functionVar = 1547,                       // @VAR
    functionResample = 1548,                  // @RESAMPLE
    functionPermute = 1549,                   // @PERMUTE, @SHUFFLE
    functionElement = 1600,                   // @ELEM
    functionErrorCount = 1601,                // @ERRORCOUNT
    // This is the highest code, and lastFunctionCode is defined from it. A function with a larger
    // code needs lastFunctionCode moved to its name as well; otherwise its slot lies past the end
    // of the index and the header does not compile.
    functionIsObject = 1602,                  // @ISOBJECT
};

// How the statement evaluator takes a function's arguments, and which of its routines answers.
enum class FunctionFamily {
    // The number in the three fill families leaves out the target. RUNIF is in fillTwoParameters,
    // so it is given three things in all: the object to fill and two parameters. In the table
    // every record of these families has statement syntax.
    fillNoParameter,   // random fill statement: target only
    fillOneParameter,  // target and one parameter
    fillTwoParameters, // target and two parameters
    // Every record in this family has bare syntax. A function with an argument list belongs in one
    // of the counted families below or in a family of its own, even if the list is short.
    noArgument,        // draws and counters without an argument list
    // Besides the scalar functions this family holds two less obvious groups: random draws with
    // one parameter, such as @RCHISQ, and the negation node, which has no keyword.
    oneArgument,       // scalar or element-wise, one argument
    twoArguments,
    threeArguments,
    fourArguments,
    // The family includes size questions as well as statistics proper: @ROWS, @COLUMNS and @OBS
    // are here beside @MEAN and @VAR. @RANK and @TRACE, which also give a number for a matrix, are
    // in matrixSummary instead.
    statistic,        // descriptive statistic of a matrix, series or group (column)
    text,             // string, date and object-test functions
    // All records of this family are bare words, like those of noArgument. The two differ only in
    // the routine that answers, so a new word without arguments must be put in the family whose
    // routine knows its code.
    clock,            // clock, range, sample, date, time and path functions
    comparison,       // evaluated with the comparison operators (@ISNA)
    arithmetic,       // evaluated with the arithmetic operators (@KRONECKER)
    matrixCreation,   // new filled matrices, vectors, identity, unit vector
    matrixExtraction, // columns, rows, diagonals, stacking, sub-matrices
    // The family also covers replacements that are not matrix algebra: @NAN and @REPLACE are here,
    // as are @EIGENVALUES, @EIGENVECTORS and @MAKEDIAGONAL. Unlike the counted families, its name
    // does not tell how many arguments a function takes.
    matrixTransform,  // a matrix from a matrix: transpose, inverse, factors
    matrixSummary,    // a number from a matrix: condition, determinant, norm
    // This is the family where syntax and family are independent: its records are partly
    // statements (MATPLACE) and partly calls (@DOT). An evaluator routine for it has to tell by
    // the code whether it is carrying out a statement or giving back a value.
    placement,        // placement statements and two-object products
    innerProduct,
    solveSystem,
    singularValues,
    covariance, // covariance and correlation matrices
    conversion, // matrix and series conversions, explode and implode
    // SETCELL, SETLINE and SETCOLWIDTH make up this family, and all three have statement syntax.
    tableStatement,
    resample,
    permute,
};

// How a function is written.
enum class FunctionSyntax {
    // Statement keywords in the table have no at sign, and this is what separates most fills from
    // their drawing forms: RGAMMA opens a statement, @RGAMMA is a call. NRND and RND are the
    // exceptions, each being a statement word and a bare word.
    statement, // a word that opens a statement (the fill and placement statements)
    call,      // a word followed by an argument list
    // Such a word is complete by itself, so no argument list is to be expected after it. The table
    // uses this syntax only with the families noArgument and clock.
    bare,      // a word without an argument list
    node,      // no word: a node the parser builds (negation)
};

// One function of the statement language.
struct FunctionCodeEntry {
    // The enumeration is unscoped with int as its type, so the code converts to int without a
    // cast. makeFunctionCodeIndex relies on this when it subtracts firstFunctionCode from it.
    FunctionCode code;                    // unique in the table
    // Records are written by position, and family and syntax are both scoped enumerations, so
    // swapping the two does not compile. A wrong but well-typed pair does: nothing here checks
    // that a fill family goes with statement syntax or that a counted family goes with call.
    FunctionFamily family;                // how it is evaluated
    FunctionSyntax syntax;                // how it is written
    // Places not given in a record are set to null by the language, so {"@COND", "@CONDITION"}
    // ends in one null and the empty list of the negation node gives three. Check each pointer
    // before comparing or printing, the first included. A record can hold three keywords; a fourth
    // does not compile until the array is enlarged.
    std::array<const char *, 3> keywords; // upper case, synonyms after the first; null after
                                          // the last; none for a node
};

// The order of the records does not matter for lookup, since the index is built from their
// positions at compile time; they are kept in ascending order of code for the reader. Being
// inline, the table is one object for the whole program, so pointers to the same record compare
// equal wherever they were obtained. A name in the enumeration without a record here compiles, but
// findFunctionCode returns null for it.
inline constexpr FunctionCodeEntry functionCodeTable[] = {
    {functionFillBeta, FunctionFamily::fillTwoParameters, FunctionSyntax::statement, {"RBETA"}},
    {functionFillBinomial,
     FunctionFamily::fillTwoParameters,
     FunctionSyntax::statement,
     {"RBINOM"}},
    {functionFillChiSquare,
     FunctionFamily::fillOneParameter,
     FunctionSyntax::statement,
     {"RCHISQ"}},
    {functionColumnPlace, FunctionFamily::placement, FunctionSyntax::statement, {"COLPLACE"}},
    {functionConvert, FunctionFamily::conversion, FunctionSyntax::call, {"@CONVERT"}},
    {functionFillExponential,
     FunctionFamily::fillOneParameter,
     FunctionSyntax::statement,
     {"REXP"}},
    {functionExplode, FunctionFamily::conversion, FunctionSyntax::call, {"@EXPLODE"}},
    {functionFillExtreme, FunctionFamily::fillNoParameter, FunctionSyntax::statement, {"REXTREME"}},
    {functionFillF, FunctionFamily::fillTwoParameters, FunctionSyntax::statement, {"RFDIST"}},
    {functionFillGamma, FunctionFamily::fillTwoParameters, FunctionSyntax::statement, {"RGAMMA"}},
    {functionFillGed, FunctionFamily::fillOneParameter, FunctionSyntax::statement, {"RGED"}},
    {functionImplode, FunctionFamily::conversion, FunctionSyntax::call, {"@IMPLODE"}},
    {functionFillLaplace, FunctionFamily::fillNoParameter, FunctionSyntax::statement, {"RLAPLACE"}},
    {functionFillLogistic,
     FunctionFamily::fillNoParameter,
     FunctionSyntax::statement,
     {"RLOGISTIC"}},
    {functionFillLognormal,
     FunctionFamily::fillTwoParameters,
     FunctionSyntax::statement,
     {"RLOGNORM"}},
    {functionFillNegativeBinomial,
     FunctionFamily::fillTwoParameters,
     FunctionSyntax::statement,
     {"RNEGBIN"}},
    {functionFillNormal,
     FunctionFamily::fillNoParameter,
     FunctionSyntax::statement,
     {"NRND", "RNORM"}},
    {functionFillPareto, FunctionFamily::fillTwoParameters, FunctionSyntax::statement, {"RPARETO"}},
    {functionFillPoisson,
     FunctionFamily::fillOneParameter,
     FunctionSyntax::statement,
     {"RPOISSON"}},
    {functionFillInteger, FunctionFamily::fillOneParameter, FunctionSyntax::statement, {"RNDINT"}},
    {functionRowPlace, FunctionFamily::placement, FunctionSyntax::statement, {"ROWPLACE"}},
    {functionSetCell, FunctionFamily::tableStatement, FunctionSyntax::statement, {"SETCELL"}},
    {functionSetLine, FunctionFamily::tableStatement, FunctionSyntax::statement, {"SETLINE"}},
    {functionSetColumnWidth,
     FunctionFamily::tableStatement,
     FunctionSyntax::statement,
     {"SETCOLWIDTH"}},
    {functionMatrixPlace, FunctionFamily::placement, FunctionSyntax::statement, {"MATPLACE"}},
    {functionSvd, FunctionFamily::singularValues, FunctionSyntax::call, {"@SVD"}},
    {functionFillT, FunctionFamily::fillOneParameter, FunctionSyntax::statement, {"RTDIST"}},
    {functionFillUniform, FunctionFamily::fillTwoParameters, FunctionSyntax::statement, {"RUNIF"}},
    {functionFillStandardUniform,
     FunctionFamily::fillNoParameter,
     FunctionSyntax::statement,
     {"RND"}},
    {functionFillWeibull, FunctionFamily::fillTwoParameters, FunctionSyntax::statement, {"RWEIB"}},
    {functionAbs, FunctionFamily::oneArgument, FunctionSyntax::call, {"ABS", "@ABS"}},
    {functionAcos, FunctionFamily::oneArgument, FunctionSyntax::call, {"@ACOS"}},
    {functionAsin, FunctionFamily::oneArgument, FunctionSyntax::call, {"@ASIN"}},
    {functionAtan, FunctionFamily::oneArgument, FunctionSyntax::call, {"@ATAN"}},
    {functionBesselK, FunctionFamily::threeArguments, FunctionSyntax::call, {"@BESSELK"}},
    {functionBeta, FunctionFamily::twoArguments, FunctionSyntax::call, {"@BETA"}},
    {functionBetaDerivative, FunctionFamily::threeArguments, FunctionSyntax::call, {"@BETADER"}},
    {functionBetaLog, FunctionFamily::twoArguments, FunctionSyntax::call, {"@BETALOG"}},
    {functionBetaLogDerivative,
     FunctionFamily::threeArguments,
     FunctionSyntax::call,
     {"@BETALOGDER"}},
    {functionBetaIncomplete, FunctionFamily::threeArguments, FunctionSyntax::call, {"@BETAINC"}},
    {functionBetaIncompleteDerivative,
     FunctionFamily::fourArguments,
     FunctionSyntax::call,
     {"@BETAINCDER"}},
    {functionBetaIncompleteInverse,
     FunctionFamily::threeArguments,
     FunctionSyntax::call,
     {"@BETAINCINV"}},
    {functionBinomial, FunctionFamily::twoArguments, FunctionSyntax::call, {"@BINOM"}},
    {functionBinomialLog, FunctionFamily::twoArguments, FunctionSyntax::call, {"@BINOMLOG"}},
    {functionCeiling, FunctionFamily::oneArgument, FunctionSyntax::call, {"@CEIL", "@CEILING"}},
    {functionChiSquare, FunctionFamily::twoArguments, FunctionSyntax::call, {"@CHISQ"}},
    {functionCos, FunctionFamily::oneArgument, FunctionSyntax::call, {"COS", "@COS"}},
    {functionCumulativeBinomial, FunctionFamily::threeArguments, FunctionSyntax::call, {"@CBINOM"}},
    {functionCumulativeBeta, FunctionFamily::threeArguments, FunctionSyntax::call, {"@CBETA"}},
    {functionCumulativeChiSquare, FunctionFamily::twoArguments, FunctionSyntax::call, {"@CCHISQ"}},
    {functionCumulativeExponential, FunctionFamily::twoArguments, FunctionSyntax::call, {"@CEXP"}},
    {functionCumulativeExtreme, FunctionFamily::oneArgument, FunctionSyntax::call, {"@CEXTREME"}},
    {functionCumulativeF, FunctionFamily::threeArguments, FunctionSyntax::call, {"@CFDIST"}},
    {functionCumulativeGamma, FunctionFamily::threeArguments, FunctionSyntax::call, {"@CGAMMA"}},
    {functionCumulativeGed, FunctionFamily::twoArguments, FunctionSyntax::call, {"@CGED"}},
    {functionCumulativeLaplace, FunctionFamily::oneArgument, FunctionSyntax::call, {"@CLAPLACE"}},
    {functionCumulativeLogistic,
     FunctionFamily::oneArgument,
     FunctionSyntax::call,
     {"@CLOGISTIC", "@LOGIT"}},
    {functionCumulativeLognormal,
     FunctionFamily::threeArguments,
     FunctionSyntax::call,
     {"@CLOGNORM"}},
    {functionCumulativeNegativeBinomial,
     FunctionFamily::threeArguments,
     FunctionSyntax::call,
     {"@CNEGBIN"}},
    {functionCumulativeNormal, FunctionFamily::oneArgument, FunctionSyntax::call, {"@CNORM"}},
    {functionCumulativePareto, FunctionFamily::threeArguments, FunctionSyntax::call, {"@CPARETO"}},
    {functionCumulativePoisson, FunctionFamily::twoArguments, FunctionSyntax::call, {"@CPOISSON"}},
    {functionCumulativeT, FunctionFamily::twoArguments, FunctionSyntax::call, {"@CTDIST"}},
    {functionCumulativeUniform, FunctionFamily::threeArguments, FunctionSyntax::call, {"@CUNIF"}},
    {functionCumulativeWeibull, FunctionFamily::threeArguments, FunctionSyntax::call, {"@CWEIB"}},
    {functionDensityBeta, FunctionFamily::threeArguments, FunctionSyntax::call, {"@DBETA"}},
    {functionDensityBinomial, FunctionFamily::threeArguments, FunctionSyntax::call, {"@DBINOM"}},
    {functionDensityChiSquare, FunctionFamily::twoArguments, FunctionSyntax::call, {"@DCHISQ"}},
    {functionDensityExponential, FunctionFamily::twoArguments, FunctionSyntax::call, {"@DEXP"}},
    {functionDensityExtreme, FunctionFamily::oneArgument, FunctionSyntax::call, {"@DEXTREME"}},
    {functionDensityF, FunctionFamily::threeArguments, FunctionSyntax::call, {"@DFDIST"}},
    {functionDensityGamma, FunctionFamily::threeArguments, FunctionSyntax::call, {"@DGAMMA"}},
    {functionDensityGed, FunctionFamily::twoArguments, FunctionSyntax::call, {"@DGED"}},
    {functionDensityLogGed, FunctionFamily::twoArguments, FunctionSyntax::call, {"@DLOGGED"}},
    {functionDigamma, FunctionFamily::oneArgument, FunctionSyntax::call, {"@DIGAMMA", "@PSI"}},
    {functionDensityLaplace, FunctionFamily::oneArgument, FunctionSyntax::call, {"@DLAPLACE"}},
    {functionDensityLogistic, FunctionFamily::oneArgument, FunctionSyntax::call, {"@DLOGISTIC"}},
    {functionDensityLognormal, FunctionFamily::threeArguments, FunctionSyntax::call, {"@DLOGNORM"}},
    {functionDensityNegativeBinomial,
     FunctionFamily::threeArguments,
     FunctionSyntax::call,
     {"@DNEGBIN"}},
    {functionDensityNormal, FunctionFamily::oneArgument, FunctionSyntax::call, {"@DNORM"}},
    {functionDensityPareto, FunctionFamily::threeArguments, FunctionSyntax::call, {"@DPARETO"}},
    {functionDensityPoisson, FunctionFamily::twoArguments, FunctionSyntax::call, {"@DPOISSON"}},
    {functionDensityT, FunctionFamily::twoArguments, FunctionSyntax::call, {"@DTDIST"}},
    {functionDensityUniform, FunctionFamily::threeArguments, FunctionSyntax::call, {"@DUNIF"}},
    {functionDensityWeibull, FunctionFamily::threeArguments, FunctionSyntax::call, {"@DWEIB"}},
    {functionErf, FunctionFamily::oneArgument, FunctionSyntax::call, {"@ERF"}},
    {functionErfc, FunctionFamily::oneArgument, FunctionSyntax::call, {"@ERFC"}},
    {functionExp, FunctionFamily::oneArgument, FunctionSyntax::call, {"EXP", "@EXP"}},
    {functionF, FunctionFamily::threeArguments, FunctionSyntax::call, {"@FDIST"}},
    {functionFactorial, FunctionFamily::oneArgument, FunctionSyntax::call, {"@FACT"}},
    {functionFactorialLog, FunctionFamily::oneArgument, FunctionSyntax::call, {"@FACTLOG"}},
    {functionFloor, FunctionFamily::oneArgument, FunctionSyntax::call, {"@FLOOR"}},
    {functionGamma, FunctionFamily::oneArgument, FunctionSyntax::call, {"@GAMMA"}},
    {functionGammaLog, FunctionFamily::oneArgument, FunctionSyntax::call, {"@GAMMALOG"}},
    {functionGammaDerivative, FunctionFamily::oneArgument, FunctionSyntax::call, {"@GAMMADER"}},
    {functionGammaIncomplete, FunctionFamily::twoArguments, FunctionSyntax::call, {"@GAMMAINC"}},
    {functionGammaIncompleteDerivative,
     FunctionFamily::threeArguments,
     FunctionSyntax::call,
     {"@GAMMAINCDER"}},
    {functionGammaIncompleteInverse,
     FunctionFamily::twoArguments,
     FunctionSyntax::call,
     {"@GAMMAINCINV"}},
    {functionLog, FunctionFamily::oneArgument, FunctionSyntax::call, {"LOG", "@LOG"}},
    {functionLogToBase, FunctionFamily::twoArguments, FunctionSyntax::call, {"@LOGX"}},
    {functionLog10, FunctionFamily::oneArgument, FunctionSyntax::call, {"@LOG10"}},
    {functionModulus, FunctionFamily::twoArguments, FunctionSyntax::call, {"@MOD", "@MODULUS"}},
    {functionQuantileBeta, FunctionFamily::threeArguments, FunctionSyntax::call, {"@QBETA"}},
    {functionQuantileBinomial, FunctionFamily::threeArguments, FunctionSyntax::call, {"@QBINOM"}},
    {functionQuantileChiSquare, FunctionFamily::twoArguments, FunctionSyntax::call, {"@QCHISQ"}},
    {functionQuantileExponential, FunctionFamily::twoArguments, FunctionSyntax::call, {"@QEXP"}},
    {functionCloglogQuantileExtreme,
     FunctionFamily::oneArgument,
     FunctionSyntax::call,
     {"@CLOGLOG", "@QEXTREME"}},
    {functionQuantileF, FunctionFamily::threeArguments, FunctionSyntax::call, {"@QFDIST"}},
    {functionQuantileGamma, FunctionFamily::threeArguments, FunctionSyntax::call, {"@QGAMMA"}},
    {functionQuantileGed, FunctionFamily::twoArguments, FunctionSyntax::call, {"@QGED"}},
    {functionQuantileLaplace, FunctionFamily::oneArgument, FunctionSyntax::call, {"@QLAPLACE"}},
    {functionQuantileLogistic, FunctionFamily::oneArgument, FunctionSyntax::call, {"@QLOGISTIC"}},
    {functionQuantileLognormal,
     FunctionFamily::threeArguments,
     FunctionSyntax::call,
     {"@QLOGNORM"}},
    {functionQuantileNegativeBinomial,
     FunctionFamily::threeArguments,
     FunctionSyntax::call,
     {"@QNEGBIN"}},
    {functionQuantileNormal, FunctionFamily::oneArgument, FunctionSyntax::call, {"@QNORM"}},
    {functionQuantilePareto, FunctionFamily::threeArguments, FunctionSyntax::call, {"@QPARETO"}},
    {functionQuantilePoisson, FunctionFamily::twoArguments, FunctionSyntax::call, {"@QPOISSON"}},
    {functionQuantileT, FunctionFamily::twoArguments, FunctionSyntax::call, {"@QTDIST"}},
    {functionQuantileUniform, FunctionFamily::threeArguments, FunctionSyntax::call, {"@QUNIF"}},
    {functionQuantileWeibull, FunctionFamily::threeArguments, FunctionSyntax::call, {"@QWEIB"}},
    {functionRound, FunctionFamily::oneArgument, FunctionSyntax::call, {"@ROUND"}},
    {functionToc, FunctionFamily::clock, FunctionSyntax::bare, {"@TOC"}},
    {functionSin, FunctionFamily::oneArgument, FunctionSyntax::call, {"SIN", "@SIN"}},
    {functionSqrt, FunctionFamily::oneArgument, FunctionSyntax::call, {"SQR", "@SQR", "@SQRT"}},
    {functionT, FunctionFamily::twoArguments, FunctionSyntax::call, {"@TDIST"}},
    {functionTan, FunctionFamily::oneArgument, FunctionSyntax::call, {"@TAN"}},
    {functionTrigamma, FunctionFamily::oneArgument, FunctionSyntax::call, {"@TRIGAMMA"}},
    {functionObsRange, FunctionFamily::clock, FunctionSyntax::bare, {"@OBSRANGE"}},
    {functionObsSample, FunctionFamily::clock, FunctionSyntax::bare, {"@OBSSMPL"}},
    {functionIsNA, FunctionFamily::comparison, FunctionSyntax::call, {"@ISNA"}},
    {functionKronecker, FunctionFamily::arithmetic, FunctionSyntax::call, {"@KRONECKER"}},
    {functionDrawBeta, FunctionFamily::twoArguments, FunctionSyntax::call, {"@RBETA"}},
    {functionDrawBinomial, FunctionFamily::twoArguments, FunctionSyntax::call, {"@RBINOM"}},
    {functionDrawChiSquare, FunctionFamily::oneArgument, FunctionSyntax::call, {"@RCHISQ"}},
    {functionDrawExponential, FunctionFamily::oneArgument, FunctionSyntax::call, {"@REXP"}},
    {functionDrawExtreme, FunctionFamily::noArgument, FunctionSyntax::bare, {"@REXTREME"}},
    {functionDrawF, FunctionFamily::twoArguments, FunctionSyntax::call, {"@RFDIST"}},
    {functionDrawGamma, FunctionFamily::twoArguments, FunctionSyntax::call, {"@RGAMMA"}},
    {functionDrawGed, FunctionFamily::oneArgument, FunctionSyntax::call, {"@RGED"}},
    {functionDrawLaplace, FunctionFamily::noArgument, FunctionSyntax::bare, {"@RLAPLACE"}},
    {functionDrawLogistic, FunctionFamily::noArgument, FunctionSyntax::bare, {"@RLOGISTIC"}},
    {functionDrawLognormal, FunctionFamily::twoArguments, FunctionSyntax::call, {"@RLOGNORM"}},
    {functionDrawNegativeBinomial,
     FunctionFamily::twoArguments,
     FunctionSyntax::call,
     {"@RNEGBIN"}},
    {functionDrawNormal,
     FunctionFamily::noArgument,
     FunctionSyntax::bare,
     {"NRND", "@NRND", "@RNORM"}},
    {functionDrawPareto, FunctionFamily::twoArguments, FunctionSyntax::call, {"@RPARETO"}},
    {functionDrawPoisson, FunctionFamily::oneArgument, FunctionSyntax::call, {"@RPOISSON"}},
    {functionDrawInteger, FunctionFamily::oneArgument, FunctionSyntax::call, {"@RNDINT"}},
    {functionDrawT, FunctionFamily::oneArgument, FunctionSyntax::call, {"@RTDIST"}},
    {functionDrawUniform, FunctionFamily::twoArguments, FunctionSyntax::call, {"@RUNIF"}},
    {functionDrawStandardUniform,
     FunctionFamily::noArgument,
     FunctionSyntax::bare,
     {"RND", "@RND"}},
    {functionDrawWeibull, FunctionFamily::twoArguments, FunctionSyntax::call, {"@RWEIB"}},
    {functionDate, FunctionFamily::clock, FunctionSyntax::bare, {"@DATE"}},
    {functionTime, FunctionFamily::clock, FunctionSyntax::bare, {"@TIME"}},
    {functionObsToDate, FunctionFamily::text, FunctionSyntax::call, {"@OTOD"}},
    {functionDateToObs, FunctionFamily::text, FunctionSyntax::call, {"@DTOO"}},
    {functionQzPath, FunctionFamily::clock, FunctionSyntax::bare, {"@QZPATH"}},
    {functionStr, FunctionFamily::text, FunctionSyntax::call, {"@STR"}},
    {functionLeft, FunctionFamily::text, FunctionSyntax::call, {"@LEFT"}},
    {functionLength, FunctionFamily::text, FunctionSyntax::call, {"@LENGTH", "@STRLEN"}},
    {functionMid, FunctionFamily::text, FunctionSyntax::call, {"@MID"}},
    {functionRight, FunctionFamily::text, FunctionSyntax::call, {"@RIGHT"}},
    {functionRunPath, FunctionFamily::clock, FunctionSyntax::bare, {"@RUNPATH"}},
    {functionTempPath, FunctionFamily::clock, FunctionSyntax::bare, {"@TEMPPATH"}},
    {functionVal, FunctionFamily::text, FunctionSyntax::call, {"@VAL"}},
    {functionCholesky, FunctionFamily::matrixTransform, FunctionSyntax::call, {"@CHOLESKY"}},
    {functionColumnExtract,
     FunctionFamily::matrixExtraction,
     FunctionSyntax::call,
     {"@COLUMNEXTRACT"}},
    {functionCondition,
     FunctionFamily::matrixSummary,
     FunctionSyntax::call,
     {"@COND", "@CONDITION"}},
    {functionCorrelation, FunctionFamily::covariance, FunctionSyntax::call, {"@COR"}},
    {functionCovariance, FunctionFamily::covariance, FunctionSyntax::call, {"@COV"}},
    {functionOuter, FunctionFamily::placement, FunctionSyntax::call, {"@OUTER"}},
    {functionDeterminant,
     FunctionFamily::matrixSummary,
     FunctionSyntax::call,
     {"@DET", "@DETERMINANT"}},
    {functionMakeDiagonal,
     FunctionFamily::matrixTransform,
     FunctionSyntax::call,
     {"@MAKEDIAGONAL"}},
    {functionDot, FunctionFamily::placement, FunctionSyntax::call, {"@DOT"}},
    {functionEigenvalues, FunctionFamily::matrixTransform, FunctionSyntax::call, {"@EIGENVALUES"}},
    {functionEigenvectors,
     FunctionFamily::matrixTransform,
     FunctionSyntax::call,
     {"@EIGENVECTORS"}},
    {functionFilledMatrix, FunctionFamily::matrixCreation, FunctionSyntax::call, {"@FILLEDMATRIX"}},
    {functionFilledSym, FunctionFamily::matrixCreation, FunctionSyntax::call, {"@FILLEDSYM"}},
    {functionFilledRowVector,
     FunctionFamily::matrixCreation,
     FunctionSyntax::call,
     {"@FILLEDROWVECTOR"}},
    {functionFilledVector, FunctionFamily::matrixCreation, FunctionSyntax::call, {"@FILLEDVECTOR"}},
    {functionMainDiagonal,
     FunctionFamily::matrixExtraction,
     FunctionSyntax::call,
     {"@GETMAINDIAGONAL"}},
    {functionVec, FunctionFamily::matrixExtraction, FunctionSyntax::call, {"@VEC"}},
    {functionVech, FunctionFamily::matrixExtraction, FunctionSyntax::call, {"@VECH"}},
    {functionIdentity, FunctionFamily::matrixCreation, FunctionSyntax::call, {"@IDENTITY"}},
    {functionInner, FunctionFamily::innerProduct, FunctionSyntax::call, {"@INNER"}},
    {functionInverse, FunctionFamily::matrixTransform, FunctionSyntax::call, {"@INVERSE"}},
    {functionMax, FunctionFamily::statistic, FunctionSyntax::call, {"@MAX"}},
    {functionMean, FunctionFamily::statistic, FunctionSyntax::call, {"@MEAN"}},
    {functionMedian, FunctionFamily::statistic, FunctionSyntax::call, {"@MED", "@MEDIAN"}},
    {functionMin, FunctionFamily::statistic, FunctionSyntax::call, {"@MIN"}},
    {functionNegation, FunctionFamily::oneArgument, FunctionSyntax::node, {}},
    {functionNorm, FunctionFamily::matrixSummary, FunctionSyntax::call, {"@NORM"}},
    {functionColumns, FunctionFamily::statistic, FunctionSyntax::call, {"@COLUMNS"}},
    {functionObs, FunctionFamily::statistic, FunctionSyntax::call, {"@OBS"}},
    {functionRows, FunctionFamily::statistic, FunctionSyntax::call, {"@ROWS"}},
    {functionQuantile, FunctionFamily::statistic, FunctionSyntax::call, {"@QUANTILE"}},
    {functionRank, FunctionFamily::matrixSummary, FunctionSyntax::call, {"@RANK"}},
    {functionNan, FunctionFamily::matrixTransform, FunctionSyntax::call, {"@NAN"}},
    {functionReplace, FunctionFamily::matrixTransform, FunctionSyntax::call, {"@REPLACE"}},
    {functionRowExtract, FunctionFamily::matrixExtraction, FunctionSyntax::call, {"@ROWEXTRACT"}},
    {functionIsSingular, FunctionFamily::matrixSummary, FunctionSyntax::call, {"@ISSINGULAR"}},
    {functionSolveSystem, FunctionFamily::solveSystem, FunctionSyntax::call, {"@SOLVESYSTEM"}},
    {functionStdev, FunctionFamily::statistic, FunctionSyntax::call, {"@STDEV"}},
    {functionSubExtract, FunctionFamily::matrixExtraction, FunctionSyntax::call, {"@SUBEXTRACT"}},
    {functionSum, FunctionFamily::statistic, FunctionSyntax::call, {"@SUM"}},
    {functionSumOfSquares, FunctionFamily::statistic, FunctionSyntax::call, {"@SUMSQ"}},
    {functionTranspose, FunctionFamily::matrixTransform, FunctionSyntax::call, {"@TRANSPOSE"}},
    {functionTrace, FunctionFamily::matrixSummary, FunctionSyntax::call, {"@TRACE"}},
    {functionUnitVector, FunctionFamily::matrixCreation, FunctionSyntax::call, {"@UNITVECTOR"}},
    {functionVar, FunctionFamily::statistic, FunctionSyntax::call, {"@VAR"}},
    {functionResample, FunctionFamily::resample, FunctionSyntax::call, {"@RESAMPLE"}},
    {functionPermute, FunctionFamily::permute, FunctionSyntax::call, {"@PERMUTE", "@SHUFFLE"}},
    {functionElement, FunctionFamily::placement, FunctionSyntax::call, {"@ELEM"}},
    {functionErrorCount, FunctionFamily::noArgument, FunctionSyntax::bare, {"@ERRORCOUNT"}},
    {functionIsObject, FunctionFamily::text, FunctionSyntax::call, {"@ISOBJECT"}},
};

// The lowest and highest function code.
inline constexpr int firstFunctionCode = functionFillBeta;
// Both bounds are included, so the index needs the difference plus one: 1602 - 600 + 1 = 1003
// slots. The two constants fix the size of the index and the range test in findFunctionCode, so
// the array and the test cannot disagree.
inline constexpr int lastFunctionCode = functionIsObject;

// For every code from firstFunctionCode to lastFunctionCode, the index of its record in
// functionCodeTable, or -1 when no function has the code.
constexpr std::array<std::int16_t, lastFunctionCode - firstFunctionCode + 1> makeFunctionCodeIndex()
{
    // The braces are needed because a constexpr function in C++17 may not leave a local variable
    // uninitialized. They set every slot to 0, which is not yet a usable state.
    std::array<std::int16_t, lastFunctionCode - firstFunctionCode + 1> index{};
    // Zero is a real position, that of RBETA, so the slots cannot stay at zero: every number
    // without a function would then look up as RBETA. The loop must run before positions are
    // stored, or it would wipe them out.
    for (std::int16_t &slot : index)
        slot = -1;
    // The counter has the element type of the index, so the table may grow to 32768 records before
    // a position no longer fits. The 214 records of today are far below that.
    std::int16_t position = 0;
    // The loop visits the records in table order, so position is the array subscript of entry, and
    // it is raised after being stored. For example ABS has code 700 and is the 31st record, so
    // slot 100 receives 30; @ISNA has code 1204 and slot 604 receives 129. If two records had the
    // same code the later would overwrite the earlier, which could then no longer be found.
    for (const FunctionCodeEntry &entry : functionCodeTable)
        index[static_cast<std::size_t>(entry.code - firstFunctionCode)] = position++;
    // At this point 214 slots hold a position from 0 to 213, and the other 789 still hold -1 for
    // the numbers between the blocks.
    return index;
}

// Since the variable is constexpr, the index is computed during compilation. It is therefore ready
// before any static initializer runs, and a record whose code falls outside the bounds stops the
// build instead of writing past the array at run time.
inline constexpr auto functionCodeIndex = makeFunctionCodeIndex();

// The record of a function code; null for a number that no function has (an operator, a
// token or a number outside the table).
constexpr const FunctionCodeEntry *findFunctionCode(int code)
{
    // The range has to be tested before the subtraction is used as a subscript: for 599 the
    // difference is -1, which the cast to std::size_t turns into a huge number. So 599 and 1603
    // return null here, while 600 and 1602 go on to the first and last slot. The parameter is a
    // plain int so that callers can pass any node kind or token without first knowing that it is a
    // function.
    if (code < firstFunctionCode || code > lastFunctionCode)
        return nullptr;
    // The lookup takes one array access whatever the code, with no search through the table. Code
    // 1204 gives slot 604 and position 129, the record of @ISNA; code 1327 gives slot 727, which
    // holds -1.
    const int position = functionCodeIndex[static_cast<std::size_t>(code - firstFunctionCode)];
    // Passing the range test does not mean that the code exists, so the sign of the position is
    // tested too; without this a number such as 650 would point before the start of the table. The
    // pointer refers to the constant table itself: it stays valid for the whole run, must not be
    // freed, and must be checked for null before the family or syntax is read.
    return position < 0 ? nullptr : &functionCodeTable[position];
}

} // namespace zolvin
