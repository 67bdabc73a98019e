// evaluate_matrix_functions_test.cpp: the numerical results of the matrix functions of
// statements against an independent computation, and the NIST StRD Longley regression by the
// normal equations of matrices loaded through FILL.
#include "command/statement/evaluate_test_fixture_internal.h"

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Rows = std::vector<std::vector<double>>;

// Relative agreement the matrix functions keep against the reference.
constexpr double tolerance = 1e-10;

class MatrixFunctions : public EvaluateTest {
protected:
    // Declares a matrix of the rows' shape and loads it row by row through FILL.
    void fillMatrix(const char *name, const Rows &rows)
    {
        ok("matrix(" + std::to_string(rows.size()) + "," + std::to_string(rows[0].size()) + ") " +
           name);
        std::string list;
        for (const auto &row : rows)
            for (double value : row) {
                std::ostringstream text;
                text.precision(17);
                text << value;
                list += (list.empty() ? "" : ",") + text.str();
            }
        const vstring byRows("B=R");
        matrix(name)->fillFromList(vstring(list), std::span(&byRows, 1));
        ASSERT_EQ(errorCode(), errNone) << errorMessageText().text();
    }
    // Every element of the object equals the reference within the tolerance
    // relative to the reference's largest magnitude (at least 1).
    void expectMatrix(const char *name, const Rows &expected)
    {
        ASSERT_EQ(shape(name), (std::pair{static_cast<int>(expected.size()),
                                          static_cast<int>(expected[0].size())}));
        for (std::size_t row = 0; row < expected.size(); ++row)
            for (std::size_t col = 0; col < expected[row].size(); ++col)
                EXPECT_NEAR(element(name, row + 1, col + 1), expected[row][col],
                            tolerance * std::max(1.0, std::fabs(expected[row][col])))
                    << name << "(" << row + 1 << "," << col + 1 << ")";
    }
    void expectValue(const std::string &expression, double expected)
    {
        EXPECT_NEAR(valueOf(expression), expected, tolerance * std::max(1.0, std::fabs(expected)))
            << expression;
    }
    // The fixture's matrices: A general, B of rank 2, S positive definite, D
    // data of 5 rows (command/statement/testdata/matrix_functions_fixture.py).
    void makeFixture()
    {
        fillMatrix("A", {{4, -1, 2, 0}, {1, 5, -2, 1}, {0, 3, 6, -1}, {2, 0, 1, 7}});
        fillMatrix("B", {{1, 2, 3, 4}, {2, 0, 1, 3}, {3, 2, 4, 7}, {0, 4, 5, 5}});
        ok("sym(4) s");
        matrix("S")->fillFromList(vstring("4,2,0,1,5,1,0,3,1,6"), {});
        fillMatrix("DT", {{1, 2, 0}, {2, 1, 3}, {4, 0, 1}, {3, 5, 2}, {6, 2, 5}});
    }
};

// Exact values (fractions) and square roots of exact values.
TEST_F(MatrixFunctions, DeterminantTraceNormsAndConditionAgainstReference)
{
    makeFixture();
    expectValue("@det(a)", 1085);
    expectValue("@det(b)", 0);
    expectValue("@det(s)", 230);
    expectValue("@trace(a)", 22);
    expectValue("@norm(a)", 10); // largest absolute row sum, R norm(, "I")
    expectValue("@norm(a, -1)", 10);
    expectValue("@norm(a, 1)", 11);                 // largest absolute column sum, "O"
    expectValue("@norm(a, 0)", 12.328828005937952); // Frobenius, sqrt(152)
    expectValue("@norm(a, 2)", 7.6258266083621766); // the largest singular value
    expectValue("@cond(a)", 3.870967741935484);     // 10 x norm(A^-1, "I") = 120/31
    EXPECT_EQ(valueOf("@rank(a)"), 4);
    EXPECT_EQ(valueOf("@rank(b)"), 2);
    EXPECT_EQ(valueOf("@rank(a, 6)"), 2); // singular values 7.63, 6.96 above 6
    EXPECT_EQ(valueOf("@rank(b, 4)"), 1); // 13.24 above 4, 3.56 below
}

TEST_F(MatrixFunctions, FactorsAndDecompositionsAgainstReference)
{
    makeFixture();
    ok("matrix l = @cholesky(s)");
    expectMatrix("L", {{2, 0, 0, 0},
                       {1, 2, 0, 0},
                       {0, 0.5, 1.6583123951776999, 0},
                       {0.5, -0.25, 0.67840052529996819, 2.2863229709016895}});
    ok("vector ev = @eigenvalues(s)");
    expectMatrix(
        "EV",
        {{1.680148564424639}, {3.2556375603211194}, {5.7443624396788806}, {7.3198514355753614}});
    // The eigenvectors as columns, each up to its sign.
    const Rows vectors = {
        {0.55910923378482713, -0.59872698190792484, -0.25187123732400324, 0.51525114812181305},
        {-0.51525114812181305, 0.25187123732400324, -0.59872698190792484, 0.55910923378482713},
        {0.59233879620439978, 0.75809923779241306, 0.058072597693450599, 0.26654806239554524},
        {-0.26654806239554524, -0.058072597693450599, 0.75809923779241306, 0.59233879620439978}};
    ok("matrix evec = @eigenvectors(s)");
    ASSERT_EQ(shape("EVEC"), (std::pair{4, 4}));
    for (int col = 0; col < 4; ++col) {
        const double sign = element("EVEC", 1, col + 1) * vectors[0][col] < 0 ? -1 : 1;
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(sign * element("EVEC", row + 1, col + 1), vectors[row][col], tolerance)
                << row << "," << col;
    }

    // A = U diag(w) V': w decreasing, V's columns up to sign, and U's column
    // i then A v_i / w_i with the same sign.
    const std::array<double, 4> w = {7.6258266083621766, 6.9593024569839823, 5.7086943824506147,
                                     3.5812967343113198};
    const Rows v = {
        {0.40734694263898474, 0.072832388697897529, -0.15325206881698833, 0.89737267335402138},
        {0.15800824531470833, 0.34082818096093204, 0.92489977787404742, 0.058565743946156615},
        {0.25423410822858877, 0.86841639635973744, -0.34791388131205958, -0.24530371366361267},
        {0.86282494223825779, -0.35268194843653095, 0.0054895794218572137, -0.36210278487789954}};
    const Rows a = {{4, -1, 2, 0}, {1, 5, -2, 1}, {0, 3, 6, -1}, {2, 0, 1, 7}};
    ok("vector w");
    ok("matrix vv");
    ok("matrix uu = @svd(a, w, vv)");
    for (int col = 0; col < 4; ++col) {
        EXPECT_NEAR(element("W", col + 1, 1), w[col], tolerance * w[col]) << col;
        const double sign = element("VV", 1, col + 1) * v[0][col] < 0 ? -1 : 1;
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(sign * element("VV", row + 1, col + 1), v[row][col], tolerance)
                << "V " << row << "," << col;
            double av = 0;
            for (int k = 0; k < 4; ++k)
                av += a[row][k] * v[k][col];
            EXPECT_NEAR(sign * element("UU", row + 1, col + 1), av / w[col], tolerance)
                << "U " << row << "," << col;
        }
    }
}

TEST_F(MatrixFunctions, ProductsAndMomentsOfColumnsAgainstReference)
{
    makeFixture();
    ok("sym ata = @inner(a)");
    expectMatrix("ATA", {{21, 1, 8, 15}, {1, 35, 6, 2}, {8, 6, 45, -1}, {15, 2, -1, 51}});
    ok("vector(3) q");
    matrix("Q")->fillFromList(vstring("1,-2,3"), {});
    ok("vector(3) v");
    matrix("V")->fillFromList(vstring("2,0,5"), {});
    ok("matrix o = @outer(q, v)");
    expectMatrix("O", {{2, 0, 5}, {-4, 0, -10}, {6, 0, 15}});
    // Divisor n: R cov(D) * 4/5.
    ok("sym cv = @cov(dt)");
    expectMatrix("CV", {{2.96, -0.2, 2.16}, {-0.2, 2.8, 0.2}, {2.16, 0.2, 2.96}});
    ok("sym cr = @cor(dt)");
    expectMatrix("CR", {{1, -0.069471251797091044, 0.72972972972972971},
                        {-0.069471251797091044, 1, 0.069471251797091044},
                        {0.72972972972972971, 0.069471251797091044, 1}});
}

// FILL items are expressions evaluated by the statement evaluator.
TEST_F(MatrixFunctions, FillEvaluatesEachItemAsAnExpression)
{
    ok("vector(3) f");
    matrix("F")->fillFromList(vstring("@sqrt(4), 2^3, x + y(2)"), {});
    ASSERT_EQ(errorCode(), errNone) << errorMessageText().text();
    EXPECT_EQ(element("F", 1, 1), 2);
    EXPECT_EQ(element("F", 2, 1), 8);
    EXPECT_EQ(element("F", 3, 1), 10); // at the first observation: X = 1, Y two ahead = 9
}

// NIST StRD Longley, read from the file: the regressors with a constant and
// the dependent variable loaded through FILL(B=R), the normal equations
// solved through the inverse of X'X.
TEST_F(MatrixFunctions, LongleyNormalEquationsKeepSixDigits)
{
    std::ifstream file(ZOLVIN_SOURCE_DIR "/numeric/testdata/nist/linear/Longley.dat");
    ASSERT_TRUE(file.good());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 76u);
    std::array<double, 7> certified{};
    for (int i = 0; i < 7; ++i) {
        std::istringstream words(lines[30 + i]); // "B0  estimate  sd", lines 31 to 37
        std::string name;
        words >> name >> certified[i];
        ASSERT_EQ(name, "B" + std::to_string(i));
    }
    Rows x;
    Rows y;
    for (int line = 60; line < 76; ++line) { // the data, lines 61 to 76
        std::istringstream words(lines[line]);
        std::vector<double> row = {1};
        double value = 0;
        words >> value;
        y.push_back({value});
        while (words >> value)
            row.push_back(value);
        ASSERT_EQ(row.size(), 7u);
        x.push_back(row);
    }
    fillMatrix("XL", x);
    fillMatrix("YV", y);
    ok("matrix beta = @inverse(@inner(xl)) * (@transpose(xl) * yv)");
    ASSERT_EQ(shape("BETA"), (std::pair{7, 1}));
    for (int i = 0; i < 7; ++i) {
        const double digits = -std::log10(std::fabs(element("BETA", i + 1, 1) - certified[i]) /
                                          std::fabs(certified[i]));
        EXPECT_GE(digits, 6.0) << "B" << i << " = " << element("BETA", i + 1, 1);
    }
    // The LU route refuses the unscaled system as near singular.
    EXPECT_EQ(run("vector e = @solvesystem(@inner(xl), @transpose(xl) * yv)"), errNearSingular);
}

} // namespace
} // namespace zolvin
