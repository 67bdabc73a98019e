// math_expr_test.cpp: the symbolic library: texts that read back to the same values, the
// simplifier's rules, derivatives against hand-derived and numeric values, lists and symbols.
#include "expr/symbolic/math_expr.h"

#include "expr/testing/expr_test_fixture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using expr_testing::ExprTest;
using expr_testing::sameBits;

// The names of the test workfile: series X, Y, Z and the coefficients C.
int testSymbolType(const char *name)
{
    // Only C and S get a code of their own; all other names count as series, so names such as A, W
    // or SV1, which SetUp does not create, still parse. The code decides what a lag function
    // shifts: X becomes X(-1), while C(1) stays as it is.
    const std::string text(name);
    if (text == "C")
        return 43;
    if (text == "S")
        return 35;
    return 44;
}

// Gives two routes to a value that the tests play against each other: parse() builds the library's
// tree, which can be printed, and valuesOf() hands a text to the formula compiler and interpreter.
// The printed text links the two, so most checks cover the printer as well.
class MathExprTest : public ExprTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines after it add series and write coefficients in
        // its workfile.
        ExprTest::SetUp();
        // One generator with a fixed seed feeds X, Y and Z in turn, so an extra draw here shifts
        // the values that follow. X and Y lie in [0.3, 3.7): logs and roots are defined, and X/5
        // lies in [0.06, 0.74), inside the unit interval that the quantile functions need.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> positive(0.3, 3.7);
        x = addSeriesOf("X", [&](int) { return positive(random); });
        y = addSeriesOf("Y", [&](int) { return positive(random); });
        // Z lies in [-1.7, 1.7) and is exactly 0 at observation 3, so X/Z and functions of Z also
        // exercise failing evaluations within the six observations that valuesOf() reads by
        // default.
        addSeriesOf("Z", [&](int obs) { return obs == 3 ? 0.0 : positive(random) - 2.0; });
        wf->coefs()->storage()[0] = 0.7;
        wf->coefs()->storage()[1] = -1.3;
    }
    MathExpr parse(const std::string &text) { return mathexpr_create(&table, text); }
    std::string simplified(const std::string &text)
    {
        // mathexpr_evaluate works in place, hence the local handle.
        MathExpr expression = parse(text);
        mathexpr_evaluate(expression, 3);
        return expression.toText(1).toStdString();
    }
    // The values and error codes of a text over the first observations.
    std::vector<expr_testing::Outcome> valuesOf(const std::string &text, int count = 6)
    {
        std::vector<expr_testing::Outcome> values;
        RPNequation equation;
        // A text that does not compile records a failure and returns no values. The error is
        // cleared so that it does not show up as the error of a later text.
        if (!compiles(equation, text)) {
            ADD_FAILURE() << text << ": compile error " << errorCode();
            clearError();
            return values;
        }
        for (int obs = 0; obs < count; ++obs) {
            // A braced list is evaluated from left to right, so the error code is read after the
            // evaluation that may set it. Passing the two as ordinary function arguments would
            // lose that order.
            values.push_back({evaluateRpnAt(equation, obs), errorCode()});
            // Without this, the error of one observation would also be reported for the next, for
            // instance after a division by the zero in Z.
            clearError();
        }
        return values;
    }
    // Whether two texts compile to the same bits and errors.
    void expectSameValues(const std::string &original, const std::string &printed)
    {
        const auto expected = valuesOf(original);
        const auto actual = valuesOf(printed);
        // The sizes differ when one of the texts did not compile. The assertion leaves only this
        // helper, not the calling test, and keeps the loop from indexing past the shorter vector.
        ASSERT_EQ(expected.size(), actual.size()) << original << " printed " << printed;
        for (std::size_t obs = 0; obs < expected.size(); ++obs) {
            // Bits are compared, without a tolerance, because printing must keep both the numbers
            // and the grouping: X-(Y-Z) printed as X-Y+Z would be equal in algebra but could round
            // differently.
            EXPECT_TRUE(sameBits(expected[obs].value, actual[obs].value))
                << original << " printed " << printed << " at " << obs << ": "
                << expected[obs].value << " against " << actual[obs].value;
            EXPECT_EQ(expected[obs].code, actual[obs].code) << original << " printed " << printed;
        }
    }

    // Nothing is declared in the table, so every name is answered by the callback. It must outlive
    // the parse calls, which take its address.
    MathSymTable table{testSymbolType, 0};
    series *x = nullptr;
    series *y = nullptr;
};

// Compares a text compiled directly with the same text parsed, printed and then compiled, with no
// simplification in between. Lost parentheses show up as changed values: X-(Y-Z) must not come
// back as X-Y-Z.
TEST_F(MathExprTest, PrintedTextsReadBackToTheSameValues)
{
    const char *texts[] = {
        "X(-1)*C(2)", "@LOG(X)/2",   "-X^2",         "2^-1",        "D(X/Y,1,4)",
        "X-(Y-Z)",    "X/(Y*Z)",     "(X+Y)^2",      "2^3^2",       "2^(3^2)",
        "-(X+Y)",     "(-X)^2",      "X^-Y*Z",       "X*-Y",        "1.5E-3*X",
        "DLOG(X)",    "@PCH(X)",     "@PC(X,2)",     "@MOVAV(X,3)", "@MOVSUM(Y(-1),2)",
        "D(X,2,1)",   "X>=Y",        "X => Y",       "X > = Y",     "X<>Y AND Y<Z",
        "X=Y OR X<Y", "@DNORM(X)",   "@CTDIST(X,5)", "SQR(X)",      "@SQRT(X)",
        "ABS(Z)",     "@FLOOR(X*3)", "- -X",         "2 - -X",      "C(1)+C(2)*X",
        "X/Y/Z",      "X-Y-Z",       "+X+Y",         "0.1+0.2",     "NA+X",
        "X/Z",        "@LOGX(X,3)",
    };
    for (const char *text : texts) {
        const MathExpr expression = parse(text);
        // An error expression prints as an empty text, so the test stops here rather than
        // comparing values with nothing.
        ASSERT_FALSE(mathexpr_is_error(expression)) << text;
        expectSameValues(text, expression.toText(1).toStdString());
    }
    // Lag functions expand over the series and leave coefficients alone:
    // D(X,1,4) is X - X(-1) - X(-4) + X(-5).
    EXPECT_EQ(parse("D(X*C(1),1,4)").toText(1), vstring("X*C(1)-X(-1)*C(1)-X(-4)*C(1)+X(-5)*C(1)"));
    // Equal values cannot reveal a superfluous parenthesis or a changed list separator, so these
    // texts are compared literally.
    EXPECT_EQ(parse("-X^2").toText(1), vstring("-X^2"));
    EXPECT_EQ(parse("{X, 2, C(1)}").toText(1), vstring("{X, 2, C(1)}"));
    // A text that began with "+" keeps it, so such texts append to "0" as a sum.
    EXPECT_EQ(parse("+X*2").toText(1), vstring("+X*2"));
    // Names come back in upper case, whatever case they were typed in.
    EXPECT_EQ(parse("x(-1)").toText(1), vstring("X(-1)"));
}

TEST_F(MathExprTest, TextsThatDoNotParseAreErrors)
{
    // Covers a missing operand, unbalanced parentheses, too many and too few arguments, two
    // operands without an operator, an unclosed list and an operator followed by another.
    for (const char *text :
         {"", "X+", "(X", "X)", "@LOG(X,2)", "@LOGX(X)", "2 X", "{X,", "X*AND"}) {
        const MathExpr expression = parse(text);
        EXPECT_TRUE(mathexpr_is_error(expression)) << text;
        EXPECT_EQ(mathexpr_get_priority(expression), 0) << text;
        EXPECT_EQ(expression.toText(1), vstring()) << text;
    }
    // Nesting is bounded: a deep text is an error, not a crash.
    const std::string deep = std::string(5000, '(') + "X" + std::string(5000, ')');
    EXPECT_TRUE(mathexpr_is_error(parse(deep)));
    // Checked once after all the texts: a failed parse is recorded in the expression alone and
    // must leave the global error state untouched.
    EXPECT_FALSE(errorPending());
}

// Formulas from a small generator: their texts compile to the original's values.
std::string randomFormula(std::mt19937 &random, int depth)
{
    const char *atoms[] = {"X", "Y", "Z(-1)", "C(1)", "C(2)", "2", "0.5", "3", "1E-2"};
    const char *operators[] = {"+", "-", "*", "/", "^"};
    const char *functions[] = {"LOG", "EXP", "@SQRT", "ABS", "SIN", "COS", "@CNORM", "@ATAN"};
    // At depth 0 the choice is always an atom, which ends the recursion. Otherwise 0 to 3 select
    // the cases below, and both 4 and 5 fall to the default, so binary operators come up twice as
    // often as any other form.
    const int choice = depth <= 0 ? 0 : static_cast<int>(random() % 6);
    switch (choice) {
    case 0:
        return atoms[random() % 9];
    case 1:
        return "(" + randomFormula(random, depth - 1) + ")";
    case 2:
        // No parentheses are added, so the minus binds by precedence and can follow another
        // operator, as in X*-Y or X--Y.
        return "-" + randomFormula(random, depth - 1);
    case 3:
        // The argument may lie outside the function's domain. That is fine here, because error
        // codes are compared along with the values.
        return std::string(functions[random() % 8]) + "(" + randomFormula(random, depth - 1) + ")";
    default:
        // The operands are joined bare, so precedence and not the recursion shapes the tree: X+Y
        // joined to 2 by * reads X+Y*2. C++ leaves the order of the draws in this expression open,
        // so one seed can give different formulas under different compilers.
        return randomFormula(random, depth - 1) + operators[random() % 5] +
               randomFormula(random, depth - 1);
    }
}

TEST_F(MathExprTest, RandomFormulasReadBackToTheSameValues)
{
    std::mt19937 random(2024);
    for (int n = 0; n < 3000; ++n) {
        // The depth cycles through 1 to 5, mixing short and deeply nested formulas.
        const std::string text = randomFormula(random, 1 + n % 5);
        const MathExpr expression = parse(text);
        ASSERT_FALSE(mathexpr_is_error(expression)) << text;
        expectSameValues(text, expression.toText(1).toStdString());
        // A failed assertion inside expectSameValues returns only from that helper, so the loop
        // checks for itself and stops at the first bad formula.
        if (HasFailure())
            return;
    }
}

TEST_F(MathExprTest, SimplifierRules)
{
    // Sums cancel but quotients do not: X-X becomes 0, while X/X and X/(Y/Z) stay. A constant that
    // cannot be computed, such as 1/0 or @LOG(-1), is left unfolded. In canonical order the number
    // leads a product (2*X) and ends a sum (X+5).
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"0*X", "0"},         {"1*X", "X"},           {"X+0", "X"},
        {"X^1", "X"},         {"2*3", "6"},           {"2*X+3*X", "5*X"},
        {"X/X", "X/X"},       {"X*X", "X^2"},         {"X^0", "1"},
        {"X-X", "0"},         {"Y+X", "X+Y"},         {"3+X+2", "X+5"},
        {"-(-X)", "X"},       {"X*2", "2*X"},         {"X-2*X", "-X"},
        {"NA*X", "NA"},       {"1/0", "1/0"},         {"@LOG(-1)", "@LOG(-1)"},
        {"2^-1", "0.5"},      {"X/(Y/Z)", "X/(Y/Z)"}, {"(X*Y)/(X*Y)", "X*Y/(X*Y)"},
        {"@EXP(0)+X", "X+1"},
    };
    for (const auto &test : cases)
        EXPECT_EQ(simplified(test.text), test.expected) << test.text;
    // The simplified text compiles to the same values (up to rounding).
    for (const char *text : {"2*X+3*X-Y/2+X*Y*X", "(X+1)*(X+1)-X^2", "D(X*C(1),1,4)/C(1)"}) {
        const auto expected = valuesOf(text);
        const auto actual = valuesOf(simplified(text));
        for (std::size_t obs = 0; obs < expected.size(); ++obs) {
            // The lagged text reaches back to X(-5), so observations 0 to 4 have no value and only
            // observation 5 compares numbers. An NA must stay an NA.
            if (isNA(expected[obs].value)) {
                EXPECT_TRUE(isNA(actual[obs].value)) << text;
                continue;
            }
            // Collecting terms changes the order of the arithmetic, so bits may differ. The bound
            // is absolute near zero and relative for large values: about 1e-9 at 1000.
            EXPECT_NEAR(actual[obs].value, expected[obs].value,
                        1e-12 * (1.0 + std::fabs(expected[obs].value)))
                << text;
        }
    }
}

TEST_F(MathExprTest, DerivativesAtHandDerivedPoints)
{
    // Values worked by hand: d/dx at the point x.
    const struct {
        const char *text;
        double x;
        double expected;
    } cases[] = {
        {"LOG(X)", 2.0, 0.5},
        {"X^3", 2.0, 12.0},
        {"SQR(X)", 4.0, 0.25},
        {"EXP(2*X)", 0.0, 2.0},
        {"SIN(X)*COS(X)", 0.0, 1.0},              // cos(2x) at 0
        {"@CNORM(X)", 0.0, 0.3989422804014327},   // 1/sqrt(2 pi)
        {"@DNORM(X)", 1.0, -0.24197072451914337}, // -x phi(x)
        {"@ERF(X)", 0.0, 1.1283791670955126},     // 2/sqrt(pi)
        {"@ATAN(X)", 1.0, 0.5},
        {"@LOG10(X)", 1.0, 0.43429448190325176}, // 1/ln 10
        {"2^X", 1.0, 1.3862943611198906},        // 2 ln 2
        {"X^X", 1.0, 1.0},                       // x^x (1 + ln x)
        {"@INV(X)", 2.0, -0.25},
        {"@QNORM(X)", 0.5, 2.5066282746310002}, // sqrt(2 pi)
        {"@LOGIT(X)", 0.0, 0.25},
    };
    for (const auto &test : cases) {
        // The point goes into observation 0, the only one that valuesOf(text, 1) evaluates. The
        // fixture is rebuilt for each test, so the overwritten X does not leak into others.
        x->storage()[0] = test.x;
        // The derivatives come as a list even for a single symbol, so the first child is the one
        // wanted.
        const MathExpr derivative =
            mathexpr_first_child(mathexpr_deriv(parse(test.text), parse("X")));
        const std::string text = derivative.toText(1).toStdString();
        const auto values = valuesOf(text, 1);
        ASSERT_EQ(values.size(), 1u) << test.text;
        // The tolerance is purely relative, so a row whose expected value is 0 would demand an
        // exact result.
        EXPECT_NEAR(values[0].value, test.expected, 1e-12 * std::fabs(test.expected))
            << test.text << " gives " << text;
    }
}

TEST_F(MathExprTest, DerivativesOfTheGammaFamily)
{
    // digamma(1) = -Euler's constant and trigamma(1) = pi^2/6, to the accuracy
    // of the program's digamma and trigamma (about 1e-9).
    x->storage()[0] = 1.0;
    // The first two rows agree because the derivative of gamma is gamma(x) times digamma(x), and
    // gamma(1) is 1.
    const struct {
        const char *text;
        double expected;
    } cases[] = {{"@GAMMALOG(X)", -0.5772156649015329},
                 {"@GAMMA(X)", -0.5772156649015329},
                 {"@DIGAMMA(X)", 1.6449340668482264}};
    for (const auto &test : cases) {
        const MathExpr derivative =
            mathexpr_first_child(mathexpr_deriv(parse(test.text), parse("X")));
        const auto values = valuesOf(derivative.toText(1).toStdString(), 1);
        ASSERT_EQ(values.size(), 1u) << test.text;
        EXPECT_NEAR(values[0].value, test.expected, 1e-8) << test.text;
    }
}

TEST_F(MathExprTest, DerivativesAgreeWithNumericDerivatives)
{
    // Arguments are scaled into each function's domain: X/5 stays below 0.74 for the quantiles and
    // arcs, X/3 below 1.24 and so short of the tangent's pole at pi/2. ABS(X-2), X>Y and @FLOOR(X)
    // have kinks or jumps, so a new seed could put X too close to one for a numeric derivative.
    const char *texts[] = {
        "LOG(X)",
        "SQR(X)",
        "@SQRT(X)",
        "ABS(X-2)",
        "EXP(X)",
        "SIN(X)",
        "COS(X)",
        "@ASIN(X/5)",
        "@ACOS(X/5)",
        "@TAN(X/3)",
        "@ATAN(X)",
        "@INV(X)",
        "@CNORM(X)",
        "@DNORM(X)",
        "@QNORM(X/5)",
        "@LOGIT(X)",
        "@CLOGISTIC(X)",
        "@DLOGISTIC(X)",
        "@QLOGISTIC(X/5)",
        "@CEXTREME(X)",
        "@DEXTREME(X)",
        "@QEXTREME(X/5)",
        "@CLOGLOG(X/5)",
        "@CLAPLACE(X)",
        "@DLAPLACE(X)",
        "@QLAPLACE(X/5)",
        "@GAMMA(X)",
        "@GAMMALOG(X)",
        "@DIGAMMA(X)",
        "@ERF(X)",
        "@ERFC(X)",
        "@LOG10(X)",
        "@LOGX(X,3)",
        "@CTDIST(X,5)",
        "@QTDIST(X/5,4)",
        "@CCHISQ(X,3)",
        "@QCHISQ(X/5,3)",
        "@CEXP(X,2)",
        "@CFDIST(X,3,4)",
        "X^3",
        "X^Y",
        "2^X",
        "X^X",
        "X*Y",
        "X/Y",
        "Y/X",
        "-X",
        "X-Y",
        "LOG(X)*EXP(-X^2)/(1+X)",
        "(X>Y)+@FLOOR(X)*Y",
        "C(1)*X+C(2)*X^2",
        "D(X^2,1)",
    };
    for (const char *text : texts) {
        const MathExpr derivative = mathexpr_first_child(mathexpr_deriv(parse(text), parse("X")));
        const std::string printed = derivative.toText(1).toStdString();
        RPNequation symbolic;
        RPNequation original;
        ASSERT_TRUE(compiles(symbolic, printed)) << text << ": " << printed;
        ASSERT_TRUE(compiles(original, text)) << text;
        // Starts at 1 because D(X^2,1) needs the observation before.
        for (int obs = 1; obs < 8; ++obs) {
            const double analytic = evaluateRpnAt(symbolic, obs);
            const double numeric = original.seriesDerivative(*x, 0, obs, 1e-4, 1e-6, false);
            // Nothing clears the error state in this loop, so this catches a failure of either
            // evaluation.
            ASSERT_FALSE(errorPending()) << text;
            EXPECT_NEAR(analytic, numeric, 1e-6 * (1.0 + std::fabs(numeric)))
                << text << " gives " << printed << " at " << obs;
        }
    }
}

TEST_F(MathExprTest, FunctionsWithoutARuleGiveNA)
{
    // A derivative in a distribution's other arguments, or of a draw, is unknown.
    for (const char *text : {"@CTDIST(2,X)", "@RUNIF(0,X)", "@GAMMADER(X)", "@MOD(X,2)"}) {
        const MathExpr derivative = mathexpr_first_child(mathexpr_deriv(parse(text), parse("X")));
        // NA is an ordinary expression with a text of its own; an error expression would print as
        // empty.
        EXPECT_EQ(derivative.toText(1), vstring("NA")) << text;
    }
    // A draw does not depend on X; a function of other symbols is a constant.
    EXPECT_EQ(mathexpr_first_child(mathexpr_deriv(parse("@RNORM*X"), parse("X"))).toText(1),
              vstring("NRND"));
    // @GAMMADER(X) gave NA above, yet here the same function is simply the coefficient: a missing
    // rule matters only when the argument holds the symbol.
    EXPECT_EQ(mathexpr_first_child(mathexpr_deriv(parse("@GAMMADER(Y)*X"), parse("X"))).toText(1),
              vstring("@GAMMADER(Y)"));
    // X and X(-1) are different symbols.
    EXPECT_EQ(mathexpr_first_child(mathexpr_deriv(parse("X*X(-1)"), parse("X(-1)"))).toText(1),
              vstring("X"));
}

TEST_F(MathExprTest, LinearityAndCoefficients)
{
    const MathExpr symbols = parse("{C(1), C(2)}");
    const MathExpr linear = parse("C(1)*X + C(2)*Y(-1) + 3");
    ASSERT_TRUE(mathexpr_is_linear(linear, symbols));
    // The part free of the list first, then the coefficients in list order.
    EXPECT_EQ(mathexpr_lincoefs(linear, symbols).toText(1), vstring("{3, X, Y(-1)}"));
    // The comparison and @FLOOR are flat between their jumps, so a derivative free of symbols is
    // not enough to prove linearity; they have to be rejected all the same.
    for (const char *text : {"C(1)*C(2)", "EXP(C(1))", "X^C(1)", "(C(1)>0)", "@FLOOR(C(2))",
                             "X/C(1)", "@GAMMADER(C(1))"})
        EXPECT_FALSE(mathexpr_is_linear(parse(text), symbols)) << text;
    // A nonlinear expression still gives 1 + n members (the caller rejects it later).
    EXPECT_EQ(mathexpr_get_children(mathexpr_lincoefs(parse("C(1)*C(2)"), symbols)), 3);
    EXPECT_TRUE(mathexpr_lincoefs(parse("X +"), symbols).isError());
    // X alone parses well; the error comes from the list member C(1)+1, which is not a symbol.
    EXPECT_TRUE(mathexpr_lincoefs(parse("X"), parse("{C(1)+1}")).isError());
}

// The text with every whole occurrence of the name replaced by the number.
std::string substituted(std::string text, const std::string &name, double number)
{
    char printed[40];
    // 17 significant digits read back to the same double, and the parentheses keep a negative
    // number one operand, so C(2)^2 becomes (-1.5)^2. The longest result takes 26 characters and
    // the terminator, well within the buffer.
    std::snprintf(printed, sizeof printed, "(%.17g)", number);
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        // A neighbouring letter or digit means the match is part of a longer name, so the Z in SZ1
        // is left alone. A parenthesis does end a word, so Z(-1) would count as an occurrence of
        // Z; the texts must use Z without a lag.
        const bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const std::size_t end = at + name.size();
        const bool endsWord =
            end >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
        if (startsWord && endsWord)
            text.replace(at, name.size(), printed);
    }
    return text;
}

// Linearity and the linear coefficients in {X, X(-1), SV1} of 300 generated
// expressions against sympy (expr/testdata/make_linear_coefficients.py): the
// verdict agrees, and the free part and the coefficients, evaluated at sympy's
// random point of C(2), C(3) and Z, agree to 1e-12 relative.
TEST_F(MathExprTest, LinearCoefficientsAgreeWithSympy)
{
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "expr/testdata/linear_coefficients.csv");
    ASSERT_TRUE(in.good());
    const MathExpr states = parse("{X, X(-1), SV1}");
    std::string line;
    std::getline(in, line); // the header
    int cases = 0;
    int linearCases = 0;
    while (std::getline(in, line)) {
        // Column 1 is the expression, 2 the verdict, 3 to 5 the values of C(2), C(3) and Z, and 6
        // to 9 the free part and the three coefficients. The split is on bare commas, so an
        // expression cannot contain one.
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field);
        // A nonlinear row ends in empty fields, which the reader drops.
        if (fields.size() >= 6 && fields.size() < 10)
            fields.resize(10);
        ASSERT_EQ(fields.size(), 10u) << line;
        ++cases;
        const std::string &text = fields[1];
        const MathExpr expression = parse(text);
        ASSERT_FALSE(expression.isError()) << text;
        const bool linear = fields[2] == "1";
        EXPECT_EQ(mathexpr_is_linear(expression, states), linear) << text;
        if (!linear)
            continue;
        ++linearCases;
        const MathExpr coefficients = mathexpr_lincoefs(expression, states);
        ASSERT_EQ(mathexpr_get_children(coefficients), 4) << text;
        MathExpr member = mathexpr_first_child(coefficients);
        // Member k belongs to column 6 + k: the free part first, then the coefficients of X, X(-1)
        // and SV1. The handle moves along the list in place.
        for (int k = 0; k < 4; ++k, mathexpr_next_child(member)) {
            // In a linear expression no member holds a state any more, so once the three values
            // are substituted the text is purely numeric and needs no workfile data.
            std::string valueText = member.toText(1).toStdString();
            valueText = substituted(valueText, "C(2)", std::stod(fields[3]));
            valueText = substituted(valueText, "C(3)", std::stod(fields[4]));
            valueText = substituted(valueText, "Z", std::stod(fields[5]));
            // The member's value by the formula interpreter.
            const expr_testing::Outcome outcome = evaluate(valueText);
            ASSERT_EQ(outcome.code, 0) << text << " member " << k << ": " << valueText;
            const double expected = std::stod(fields[6 + k]);
            EXPECT_NEAR(outcome.value, expected, 1e-12 * std::max(1.0, std::fabs(expected)))
                << text << " member " << k;
        }
    }
    // The exact counts catch a truncated data file or a shifted verdict column, which the loop
    // alone would pass over. They must change along with the data.
    EXPECT_EQ(cases, 300);
    EXPECT_EQ(linearCases, 200);
}

TEST_F(MathExprTest, OffsetRangeOfTheListsSymbols)
{
    struct Case {
        const char *text;
        const char *list;
        bool found;
        int lowest, highest;
    };
    // A plain X counts as offset 0 and C(3) as 3. With two names the range spans both: -4 comes
    // from Y(-4) and 0 from X. The last row shows that the 99 set beforehand survives when nothing
    // is found.
    const Case cases[] = {
        {"X(-2) + C(3)*X(1)", "{X}", true, -2, 1},
        {"X(-2) + C(3)*X(1)", "{C}", true, 3, 3},
        {"X + LOG(Y(-4))", "{X, Y}", true, -4, 0},
        {"C(3)*Y", "{X}", false, 99, 99},
    };
    for (const Case &c : cases) {
        int lowest = 99;
        int highest = 99;
        EXPECT_EQ(mathexpr_irange1d(parse(c.text), parse(c.list), lowest, highest), c.found)
            << c.text;
        EXPECT_EQ(lowest, c.lowest) << c.text;
        EXPECT_EQ(highest, c.highest) << c.text;
    }
}

// The list operations on small lists, one row each: the operation's result as text.
TEST_F(MathExprTest, ListOperationsOnSmallLists)
{
    // B appears twice on purpose: join and intersection keep both copies, complement drops both,
    // and only distinct merges them.
    const MathExpr abc = parse("{A, B, C(1), B}");
    const MathExpr bd = parse("{B, W(-1)}");
    MathExpr assigned = parse("{Q}");
    mathexpr_assign(assigned, bd);
    const MathExpr cloned = mathexpr_clone(abc);
    const std::pair<MathExpr, const char *> rows[] = {
        {mathexpr_join(abc, bd), "{A, B, C(1), B, B, W(-1)}"},
        {mathexpr_join(parse("{}"), parse("X")), "{X}"},
        {mathexpr_distinct(abc), "{A, B, C(1)}"},
        {mathexpr_sort(parse("{X(-1), SV2, C(2), SV1, X}")), "{C(2), SV1, SV2, X, X(-1)}"},
        {mathexpr_complement(abc, bd), "{A, C(1)}"},
        {mathexpr_intersection(abc, bd), "{B, B}"},
        {mathexpr_intersection(abc, parse("{}")), "{}"},
        {cloned, "{A, B, C(1), B}"},
        {assigned, "{B, W(-1)}"},
        {mathexpr_symlist(parse("X*X(-1) + C(2)*X"), 31), "{X, X(-1), C(2)}"},
    };
    for (const auto &[made, expected] : rows)
        EXPECT_EQ(made.toText(1).toStdString(), expected);
    // Predicates: a symbol, a number, constant in a list (a list lacking a name).
    EXPECT_TRUE(mathexpr_is_symbol(parse("X(-1)")));
    EXPECT_TRUE(mathexpr_is_symbol(parse("C(2)")));
    EXPECT_FALSE(mathexpr_is_symbol(parse("X+1")));
    EXPECT_FALSE(mathexpr_is_symbol(parse("{X}")));
    EXPECT_TRUE(mathexpr_is_constant(parse("C(2)*Y + 1"), parse("{X, X(-1)}")));
    EXPECT_FALSE(mathexpr_is_constant(parse("C(2)*X(-1)"), parse("{X, X(-1)}")));
    // Symbols are matched together with their group, so X(-1) is not the X of the list.
    // mathexpr_irange1d, by contrast, ignores the group.
    EXPECT_TRUE(mathexpr_is_constant(parse("C(2)*X(-1)"), parse("{X}")));
    EXPECT_TRUE(mathexpr_is_constant(parse("{A, B}"), parse("C(1)")));
    EXPECT_FALSE(mathexpr_is_constant(parse("{A, B}"), parse("B")));
    EXPECT_FALSE(mathexpr_is_constant(parse("X +"), parse("{X}")));
}

TEST_F(MathExprTest, ListsChildrenAndSymbols)
{
    // Kind 31 also keeps the scalar S. The X(-1) inside LOG is reached too, but was already
    // listed.
    const MathExpr symbols = mathexpr_symlist(parse("X(-1)*C(2) + X + LOG(X(-1)) + S"), 31);
    EXPECT_EQ(symbols.toText(1), vstring("{X(-1), C(2), X, S}"));
    EXPECT_EQ(mathexpr_get_children(symbols), 4);
    EXPECT_EQ(mathexpr_sort(symbols).toText(1), vstring("{C(2), S, X, X(-1)}"));
    EXPECT_EQ(mathexpr_distinct(parse("{C(2), C(1), C(2), C(3)}")).toText(1),
              vstring("{C(2), C(1), C(3)}"));
    std::string walked;
    // Stepping past the last member turns the handle into an error expression, which ends the
    // loop. An empty list gives one at once, so such a loop would not run at all.
    for (MathExpr child = mathexpr_first_child(symbols); !child.isError();
         mathexpr_next_child(child))
        walked += child.toText(1).toStdString() + ";";
    EXPECT_EQ(walked, "X(-1);C(2);X;S;");
    EXPECT_TRUE(mathexpr_first_child(parse("{}")).isError());
    EXPECT_TRUE(mathexpr_is_number(parse("2.5")));
    EXPECT_EQ(mathexpr_as_number(parse("2.5")), 2.5);
    // Parsing folds nothing: 2*3 remains a product until mathexpr_evaluate makes it 6.
    EXPECT_FALSE(mathexpr_is_number(parse("2*3")));
}

TEST_F(MathExprTest, LongTextsAreWhole)
{
    // A derivative text longer than any fixed buffer comes back whole. Each level doubles the
    // text; constants of six digits take it past the buffers at eleven levels, where the
    // derivative costs half as much as at twelve.
    std::string text = "X";
    // Each level uses the text twice and adds 20 characters: 1, 22, 64 and so on, to 42988 after
    // eleven levels. The nesting grows only by a few parentheses a level, so the parser's depth
    // limit is not what is tested.
    for (int n = 0; n < 11; ++n)
        text = "LOG(" + text + "+X*" + std::to_string(100001 + n) + ")*EXP(" + text + ")";
    MathExpr derivative = mathexpr_first_child(mathexpr_deriv(parse(text), parse("X")));
    const vstring printed = derivative.toText(1);
    EXPECT_GT(printed.length(), 786432);
    // A text cut short would lose its closing parentheses and fail to parse, so this checks the
    // end as well as the length.
    EXPECT_FALSE(mathexpr_is_error(parse(printed.toStdString())));
}

} // namespace
} // namespace zolvin
