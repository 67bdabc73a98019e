// coint_restrictions_test.cpp: the restriction parser's messages and forms, the free forms of
// alpha and beta from a restriction text, the free form of random R x = q, and the beta free
// form against urca's blrtest.
#include "var/coint/coint_restrictions.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/text_object.h"
#include "var/coint/johansen.h"
#include "var/coint/linear_restrict_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

double entryOf(const Matrix &m, int row, int col)
{
    return *m.elementAddress(col, row);
}

// Reads the line's restrictions until the parser stops; the forms read and its last message.
struct ParseOutcome {
    std::vector<std::vector<double>> forms;
    std::string message;
};

ParseOutcome parseRestrictionLine(const std::string &line)
{
    LinearRestrictParser parser(3, 3, 3, 3);
    parser.setText(line);
    ParseOutcome outcome;
    std::vector<double> form;
    while (parser.parseRestrictionList(form))
        outcome.forms.push_back(form);
    outcome.message = parser.message();
    return outcome;
}

TEST(LinearRestrictParser, EveryFailureHasItsMessage)
{
    struct Case {
        const char *line;
        int accepted; // restrictions read before the parser stops
        const char *message;
    };
    const Case cases[] = {
        {"B(1,1)=0 B(1,2)=0", 1, "comma expected between restrictions"},
        {"", 0, "empty expression"},
        {"  \t ", 0, "empty expression"},
        {"B(1,1)=0,", 1, "empty expression"},
        {"B(1,1)=0, A(1,1) = 0 ,  ", 2, "empty expression"},
        {"B(1,1)", 0, "missing '='"},
        {"1 = 1", 0, "restriction is an identity"},
        {"1 = 2", 0, "restriction is an inequality"},
        {"B(1,1) - B(1,1) = 1", 0, "restriction is an inequality"},
        {"B(1,1)*B(1,2) = 0", 0, "expression is not linear"},
        {"1/B(1,1) = 2", 0, "expression is not linear"},
        {"1+(2+(3+(4+(5+(6+B(1,1)))))) = 0", 0, "expression too complex (stack depth exceeded)"},
        {"1+(2+(3+(4+(5+B(1,1))))) = 0", 1, "empty expression"}, // six forms are allowed
        {"(B(1,1) = 0", 0, "missing ')'"},
        {"B(1,1 = 0", 0, "missing ')'"},
        {"B(1,1) =", 0, "expression ends unexpectedly"},
        {"B(1,1)=0,,B(1,2)=0", 1, "unexpected token"},
        {"B(1,1) = * 2", 0, "unexpected token"},
        {"B 1,1) = 0", 0, "missing '('"},
        {"A(-1,1) = 0", 0, "missing coefficient index"},
        {"A(1,) = 0", 0, "missing coefficient index"},
        {"A(1 1) = 0", 0, "missing comma between coefficient indices"},
        {"A(0, 1) = 0", 0, "'A(0, 1)' is not a valid coefficient index"},
        {"A(1,9) = 0", 0, "'A(1, 9)' is not a valid coefficient index"},
        {"b(1, 04) = 0", 0, "'B(1, 4)' is not a valid coefficient index"},
        {"b(99999999999999999999,1) = 0", 0,
         "'B(99999999999999999999, 1)' is not a valid coefficient index"},
        {"A(4294967297,1) = 0", 0, "'A(4294967297, 1)' is not a valid coefficient index"},
        {"B(1,1) = #", 0, "unrecognised character"},
        {"C(1,1) = 0", 0, "unrecognised character"},
        {"B(1,1) = \xc3\xa9", 0, "unrecognised character"},
        {"B(1,1)/(2 - 2) = 0", 0, "division by zero"},
        {"B(1,1) = 1e999", 0, "number out of range"},
    };
    for (const Case &c : cases) {
        const ParseOutcome outcome = parseRestrictionLine(c.line);
        EXPECT_EQ(static_cast<int>(outcome.forms.size()), c.accepted) << c.line;
        EXPECT_EQ(outcome.message, c.message) << c.line;
    }
}

TEST(LinearRestrictParser, AcceptedLinesGiveLeftMinusRight)
{
    // Bounds 3: A(i,j) at (j-1)*3 + i, B(i,j) at 9 + (j-1)*3 + i; B(1,1) = 10, B(1,2) = 13,
    // A(2,1) = 2, A(1,2) = 4.
    struct Case {
        const char *line;
        std::vector<std::pair<int, double>> entries; // non-zero entries (position, value)
    };
    const Case cases[] = {
        {"B(1,1) = 1", {{0, -1.0}, {10, 1.0}}},
        {"2*B(1,2) - B(1,1)/4 = 0", {{10, -0.25}, {13, 2.0}}},
        {"b ( 1 , 2 ) = -a(2,1)", {{2, 1.0}, {13, 1.0}}},
        {"-B(1,1)*2 = 1", {{0, -1.0}, {10, -2.0}}},
        {"2*-B(1,1) = 1", {{0, -1.0}, {10, -2.0}}},
        {"(B(1,1) + 1)*3 = A(1,2) - +2.5e-1", {{0, 3.25}, {4, -1.0}, {10, 3.0}}},
        {"1.5e1*B(1,1) = .5", {{0, -0.5}, {10, 15.0}}},
    };
    for (const Case &c : cases) {
        const ParseOutcome outcome = parseRestrictionLine(c.line);
        ASSERT_EQ(outcome.forms.size(), 1U) << c.line << ": " << outcome.message;
        std::vector<double> expected(19, 0.0);
        for (const auto &[position, value] : c.entries)
            expected[position] = value;
        for (int u = 0; u < 19; ++u)
            EXPECT_DOUBLE_EQ(outcome.forms[0][u], expected[u]) << c.line << " entry " << u;
        EXPECT_EQ(outcome.message, "empty expression") << c.line;
    }
}

// --- The free forms of a restriction text ---

struct FreeForms {
    int answer = 0;
    int error = 0;
    std::string subject, detail;
    Matrix betaBasis, betaOffset, alphaBasis;
};

FreeForms parseRestrictionText(int trendCase, int k, const char *text)
{
    clearError();
    Johansen johansen(trendCase);
    johansen.endogenousCount = k;
    FreeForms forms;
    std::unique_ptr<TextObject> object;
    if (text) {
        object = std::make_unique<TextObject>();
        EXPECT_TRUE(object->setText(text));
    }
    forms.answer = johansen.parseRestrictions(forms.betaBasis, forms.betaOffset, forms.alphaBasis,
                                              object.get());
    forms.error = errorCode();
    forms.subject = std::string(errorSubject().view());
    forms.detail = std::string(errorDetail().view());
    clearError();
    return forms;
}

// The matrix's rows written out, "1 0;0 1" for a 2 x 2 identity.
std::string matrixRowsText(const Matrix &m)
{
    std::ostringstream out;
    for (int row = 0; row < m.rowCount(); ++row) {
        if (row > 0)
            out << ';';
        for (int col = 0; col < m.columnCount(); ++col)
            out << (col > 0 ? " " : "") << entryOf(m, row, col) + 0.0;
    }
    return out.str();
}

TEST(CointegrationRestrictions, FreeFormsOfATextWithThreeSeries)
{
    struct Case {
        int trendCase;
        const char *text;
        const char *betaBasis, *betaOffset, *alphaBasis;
    };
    const Case cases[] = {
        // Case C, s = 3: two elements of relation 1 fixed, the third free.
        {johansenCaseC, "B(1,1)=1, B(1,2)=-1", "0;0;1", "1;-1;0", "1 0 0;0 1 0;0 0 1"},
        // d = 2: relation 1 free, one 1 per row in a column of its own; B(2,1) = 1.
        {johansenCaseC, "B(2,1)=1", "0 0 1 0 0;1 0 0 0 0;0 1 0 0 0;0 0 0 0 0;0 0 0 1 0;0 0 0 0 1",
         "0;0;0;1;0;0", "1 0 0 0 0 0;0 1 0 0 0 0;0 0 1 0 0 0;0 0 0 1 0 0;0 0 0 0 1 0;0 0 0 0 0 1"},
        // Blank lines and leading blanks skipped; alpha of relation 1: A(1,1) = A(2,1).
        {johansenCaseC, "\r\n   A(1,1) - A(2,1) = 0\r\n\r\n", "1 0 0;0 1 0;0 0 1", "0;0;0",
         "1 0;1 0;0 1"},
        // d = 2 by A(2,2): the columns of relations 1 and 2 only; row (2-1)*2 + 1 is fixed.
        {johansenCaseC, "A(2,2)=0",
         "1 0 0 0 0 0;0 1 0 0 0 0;0 0 1 0 0 0;0 0 0 1 0 0;0 0 0 0 1 0;0 0 0 0 0 1", "0;0;0;0;0;0",
         "0 0 1 0 0;1 0 0 0 0;0 1 0 0 0;0 0 0 0 0;0 0 0 1 0;0 0 0 0 1"},
        // Case B, s = 4: the relation's constant stays free.
        {johansenCaseB, "b(1,2) = 2*b(1,1)", "0.5 0 0;1 0 0;0 1 0;0 0 1", "0;0;0;0",
         "1 0 0;0 1 0;0 0 1"},
    };
    for (const Case &c : cases) {
        const FreeForms forms = parseRestrictionText(c.trendCase, 3, c.text);
        ASSERT_EQ(forms.answer, 1) << c.text << ": " << forms.subject << forms.detail;
        EXPECT_EQ(matrixRowsText(forms.betaBasis), c.betaBasis) << c.text;
        EXPECT_EQ(matrixRowsText(forms.betaOffset), c.betaOffset) << c.text;
        EXPECT_EQ(matrixRowsText(forms.alphaBasis), c.alphaBasis) << c.text;
    }
}

TEST(CointegrationRestrictions, WrongTextsGiveTheirErrors)
{
    const char *invalidIndices =
        "Restrictions contain invalid indices given specified number of cointegrating equations.";
    struct Case {
        int trendCase;
        const char *text;
        int error;
        const char *subject, *detail;
    };
    const Case cases[] = {
        {johansenCaseB, "B(1,4)=0", 998,
         "Restriction syntax error:", "'B(1, 4)' is not a valid coefficient index"},
        {johansenCaseB, "B(4,1)=0", 998, invalidIndices, ""},
        {johansenCaseC, "B(1,1)=0\nB(1,1) B(1,2)", 998, "Restriction syntax error:", "missing '='"},
        {johansenCaseC, "B(1,1)/(1-1)=0", 998, "Restriction syntax error:", "division by zero"},
        {johansenCaseC, "A(1,1)=1", 998,
         "Restrictions on alpha must be homogeneous (normalization free).", ""},
        {johansenCaseC, "A(1,1)+B(1,1)=0", 998, "Joint restriction on alpha and beta not allowed.",
         ""},
        {johansenCaseC, "B(1,1)=1\nB(1,1)=1", 1113, "", ""},
        {johansenCaseC, "B(1,1)+B(1,2)=1, 2*B(1,1)+2*B(1,2)=2", 1113, "", ""},
        {johansenCaseC, "A(1,1)=0, A(2,1)=0, A(3,1)=0", 998,
         "Adjustment matrix cannot be restricted to a null matrix (beta not identified).", ""},
        {johansenCaseC, "A(1,1)=0, A(2,1)=0, A(3,1)=0, A(1,1)+A(2,1)=0", 998,
         "Too many restrictions. Restrictions must be linearly independent.", ""},
        {johansenCaseC, "B(1,1)=1, B(1,2)=1, B(1,3)=1, B(1,1)-B(1,2)=0", 998,
         "Too many restrictions. Restrictions must be linearly independent.", ""},
        {johansenCaseC, "", 998, invalidIndices, ""},
        {johansenCaseC, "   \r\n\r\n  \r\n", 998, invalidIndices, ""},
        {johansenCaseC, "B(3,1)=0", 998, invalidIndices, ""}, // d = 3 = k
    };
    for (const Case &c : cases) {
        const FreeForms forms = parseRestrictionText(c.trendCase, 3, c.text);
        EXPECT_EQ(forms.answer, 0) << c.text;
        EXPECT_EQ(forms.error, c.error) << c.text;
        EXPECT_EQ(forms.subject, c.subject) << c.text;
        EXPECT_EQ(forms.detail, c.detail) << c.text;
    }
    // More than k*k alpha restrictions stop at the tenth, before the relation count is known.
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "A(1,1)=0\n";
    EXPECT_EQ(parseRestrictionText(johansenCaseC, 3, many.c_str()).error, 1113);
    // No text object: nothing to read and no error.
    const FreeForms none = parseRestrictionText(johansenCaseC, 3, nullptr);
    EXPECT_EQ(none.answer, 0);
    EXPECT_EQ(none.error, 0);
}

// --- The free form of R x = q ---

Matrix productOf(const Matrix &a, const Matrix &b)
{
    Matrix c(b.columnCount(), a.rowCount());
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < b.columnCount(); ++col) {
            double sum = 0.0;
            for (int i = 0; i < a.columnCount(); ++i)
                sum += entryOf(a, row, i) * entryOf(b, i, col);
            *c.elementAddress(col, row) = sum;
        }
    return c;
}

TEST(LinearRestrictions, EveryFreeFormPointSatisfiesTheRestrictions)
{
    std::mt19937 engine(156);
    std::normal_distribution<double> normal;
    int solved = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 2 + static_cast<int>(engine() % 39);
        const int m = 1 + static_cast<int>(engine() % (n - 1));
        // R of rank m, some with exact zeros and equal magnitudes to exercise the pivot choice.
        Matrix r(n, m), x0(1, n);
        for (int col = 0; col < n; ++col) {
            *x0.elementAddress(0, col) = normal(engine);
            for (int row = 0; row < m; ++row) {
                const unsigned pick = engine() % 4;
                *r.elementAddress(col, row) = pick == 0 ? 0.0 : pick == 1 ? 1.0 : normal(engine);
            }
        }
        const Matrix q = productOf(r, x0);
        if (r.rank(-1.0) != m)
            continue;
        clearError();
        Matrix h, offset;
        Johansen::restrictionsToFreeForm(r, q, h, offset);
        ASSERT_EQ(errorCode(), 0) << "trial " << trial;
        ++solved;
        ASSERT_EQ(h.rowCount(), n);
        ASSERT_EQ(h.columnCount(), n - m);
        ASSERT_EQ(offset.rowCount(), n);
        EXPECT_EQ(h.rank(-1.0), n - m) << "trial " << trial;
        Matrix phi(1, n - m);
        for (int i = 0; i < n - m; ++i)
            *phi.elementAddress(0, i) = normal(engine);
        Matrix x = productOf(h, phi);
        for (int i = 0; i < n; ++i)
            *x.elementAddress(0, i) += entryOf(offset, i, 0);
        const Matrix rx = productOf(r, x);
        double scale = 1.0;
        for (int i = 0; i < n; ++i)
            scale = std::max(scale, std::fabs(entryOf(x, i, 0)));
        for (int row = 0; row < m; ++row)
            EXPECT_NEAR(entryOf(rx, row, 0), entryOf(q, row, 0), 1e-12 * scale)
                << "trial " << trial << " n " << n << " m " << m;
    }
    EXPECT_GT(solved, 150); // few draws fall short of full rank
}

TEST(LinearRestrictions, RefusedInputs)
{
    // A row that is the sum of two others: error 1113.
    clearError();
    Matrix r(4, 3), q(1, 3), h, offset;
    const double rows[3][4] = {{1, 2, 0, 1}, {0, 1, 1, 0}, {1, 3, 1, 1}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            *r.elementAddress(col, row) = rows[row][col];
    Johansen::restrictionsToFreeForm(r, q, h, offset);
    EXPECT_EQ(errorCode(), 1113);
    // A pattern without a fixed element.
    clearError();
    Matrix pattern(2, 2, 0, 0, naValue), noWeights;
    LinearRestrictions allFree(pattern, noWeights, patternRestrictions);
    EXPECT_FALSE(allFree.getFreeForm(h, offset));
    EXPECT_EQ(errorCode(), 998);
    EXPECT_EQ(std::string(errorSubject().view()),
              "One of the restriction matrix does not contain any restrictions.");
    // A pattern with element (1, 0) fixed at 2: x = (phi1, 2, phi2, phi3) by columns.
    clearError();
    *pattern.elementAddress(0, 1) = 2.0;
    LinearRestrictions oneFixed(pattern, noWeights, patternRestrictions);
    ASSERT_TRUE(oneFixed.getFreeForm(h, offset));
    EXPECT_EQ(matrixRowsText(h), "1 0 0;0 0 0;0 1 0;0 0 1");
    EXPECT_EQ(matrixRowsText(offset), "0;2;0;0");
    // Malformed inputs are internal errors: no rows, q of another length, an NA in R.
    Matrix empty, shortTargets(1, 2), withNA(2, 1), oneTarget(1, 1);
    *withNA.elementAddress(1, 0) = naValue;
    const Matrix *inputs[3][2] = {{&empty, &q}, {&r, &shortTargets}, {&withNA, &oneTarget}};
    for (const auto &pair : inputs) {
        clearError();
        LinearRestrictions bad(*pair[0], *pair[1], linearRestrictions);
        EXPECT_EQ(errorCode(), 500);
    }
    clearError();
}

// --- The peer: urca's blrtest on the Danish money data ---

// The rank of the columns of a and b side by side.
int jointColumnRank(const Matrix &a, const Matrix &b)
{
    Matrix joint(a.columnCount() + b.columnCount(), a.rowCount());
    for (int row = 0; row < a.rowCount(); ++row) {
        for (int col = 0; col < a.columnCount(); ++col)
            *joint.elementAddress(col, row) = entryOf(a, row, col);
        for (int col = 0; col < b.columnCount(); ++col)
            *joint.elementAddress(a.columnCount() + col, row) = entryOf(b, row, col);
    }
    return joint.rank(-1.0);
}

TEST(CointegrationRestrictions, BetaFreeFormSpansBlrtestsH)
{
    // testdata/denmark_blrtest.csv: the H urca's blrtest holds for LRM + LRY = 0 in the
    // relation of LRM, LRY, IBO, IDE and the restricted constant (case B, s = 5, r = 1).
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/coint/testdata/denmark_blrtest.csv");
    ASSERT_TRUE(in) << "denmark_blrtest.csv";
    std::string line;
    std::getline(in, line);
    Matrix peer(4, 5);
    for (int row = 0; row < 5; ++row) {
        ASSERT_TRUE(std::getline(in, line));
        std::istringstream fields(line);
        for (int col = 0; col < 4; ++col) {
            std::string field;
            std::getline(fields, field, ',');
            *peer.elementAddress(col, row) = std::stod(field);
        }
    }
    const FreeForms forms = parseRestrictionText(johansenCaseB, 4, "B(1,1)+B(1,2)=0");
    ASSERT_EQ(forms.answer, 1) << forms.subject << forms.detail;
    ASSERT_EQ(forms.betaBasis.rowCount(), 5);
    ASSERT_EQ(forms.betaBasis.columnCount(), 4);
    EXPECT_EQ(matrixRowsText(forms.betaOffset), "0;0;0;0;0");
    // Equal column spaces: each basis has rank 4 and so has the two side by side.
    EXPECT_EQ(forms.betaBasis.rank(-1.0), 4);
    EXPECT_EQ(peer.rank(-1.0), 4);
    EXPECT_EQ(jointColumnRank(forms.betaBasis, peer), 4);
}

} // namespace
} // namespace zolvin
