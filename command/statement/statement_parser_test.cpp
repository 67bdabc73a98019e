// statement_parser_test.cpp: tests of the statement grammar and the trees it builds.
#include "command/statement/statement_parser.h"

#include "command/statement/statement_test_fixture_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

// Runs statement texts through a scanner and parseStatement against the fixture's small workfile,
// then compares the tree, written out as text, or the error left behind. The pending error is
// state shared by the scanner, the parser and the nodes, and it outlives a parse. Since a parse
// answers null while any error is pending, each case has to start from a cleared error. The last
// test builds nodes directly to pin down the child handling that the parser relies on.
class Parser : public StatementTest {
protected:
    // The tree of a statement as treeText writes it, or "null" when the parse failed.
    std::string tree(const std::string &text)
    {
        MyScan scanner(handler);
        // A text the scanner will not take gives a word of its own, so it cannot pass for a failed
        // parse in the tests that expect "null".
        if (!scanner.setText(vstring(text)))
            return "refused";
        // parseStatement starts scanning at once and leaves the reset to its caller.
        scanner.reset();
        const std::unique_ptr<Node> root = parseStatement(scanner);
        return treeText(root.get());
    }
};

// The bare numbers in the expected trees are node kinds. Children stand in the order the parser
// passes them, so m(2,3) = 5 lists the target, the value 5, then the indexes 2 and 3.
TEST_F(Parser, TreesOfStatements)
{
    struct Case {
        const char *text;
        const char *tree;
    };
    // In -2^2 the sign takes only the first 2 before the loop in expression() sees the ^, so the
    // negation becomes the left child of the power. In 2^3^2 the right operand is read at one
    // level above ^, which leaves the second ^ to the outer loop and groups to the left.
    const Case cases[] = {
        // Declarations and assignments (productions 11-14, 50-53).
        {"matrix(2,3) m", "(279 M[1406,1] 2 3)"},
        {"vector(4) v", "(279 V[1402,1] 4)"},
        {"matrix m", "M[1406,1]"},
        {"x", "X[261,1]"},
        {"scalar s = 5", "(61 S[1414,1] 5)"},
        {"matrix(3) m = 1", "(61 (279 M[1406,1] 3) 1)"},
        {"m(2) = 5", "(61 M[261,1] 5 2)"},
        {"m(2,3) = 5", "(61 M[261,1] 5 2 3)"},
        {"x = a = b", "(61 X[261,1] (271 A B))"},
        // Statements (3-5, 8, 54, 56-60).
        {"", "(290)"},
        {"   ", "(290)"},
        {"= 1", "(267 1)"},
        {"rnorm(m)", "(616 M)"},
        {"matplace(m, a, 2, 3)", "(624 M A 2 3)"},
        {"FOR !i = 1 TO 3 STEP 2", "(282 !I 1 3 2)"},
        {"FOR !i = 1 TO 3", "(282 !I 1 3)"},
        {"FOR %a %b 1 2 3", "(282 \"%a %b\" \"1 2 3\")"},
        {"IF x > 1 THEN", "(283 (273 X 1))"},
        {"WHILE x", "(289 X)"},
        {"CALL f(a, b)", "(281:F A B)"},
        {"CALL f", "(281:F)"},
        {"ELSE", "(1201)"},
        {"ENDIF", "(1202)"},
        {"NEXT", "(1206)"},
        // Functions keep their arguments in source order (34, 35).
        {"= @mean(x, 2)", "(267 (1522 X 2))"},
        {"= @filledmatrix(a, b, 3)", "(267 (1511 A B 3))"},
        {"= @rnd", "(267 (1319))"},
        {"= @rnd(2)", "(267 (259 (1319) 2))"},
        // Precedence and associativity.
        {"= -2^2", "(267 (94 (1525 2) 2))"},
        {"= NOT a = b", "(267 (271 (277 A) B))"},
        {"= 2^3^2", "(267 (94 (94 2 3) 2))"},
        {"= a+b(2)", "(267 (43 A (259 B 2)))"},
        {"= (a*b)(2,1)", "(267 (259 (42 A B) 2 1))"},
        {"= -a(2)", "(267 (1525 (259 A 2)))"},
        {"= +a", "(267 A)"},
        {"= 2^-3^2", "(267 (94 (94 2 (1525 3)) 2))"},
        {"= 1 + 2 * 3 - 4 / 5", "(267 (45 (43 1 (42 2 3)) (47 4 5)))"},
        {"= a - b - x", "(267 (45 (45 A B) X))"},
        {"= a or b and a < b + 1", "(267 (275 A (276 B (274 A (43 B 1)))))"},
        {"= a < b = x", "(267 (271 (274 A B) X))"},
        {"= a >= b <= x <> a >< b == x", "(267 (271 (272 (272 (270 (269 A B) X) A) B) X))"},
        {"= NA", "(267 NA)"},
        {"= \"abc\" + \"d\"", "(267 (43 \"abc\" \"d\"))"},
        // Members (39-44).
        {"= g.@count", "(267 (263:@COUNT G))"},
        {"= g.@count(2)", "(267 (263:@COUNT G 2))"},
        {"= g.other(1)", "(267 (263:OTHER G 1))"},
        {"= g.@name", "(267 (264:@NAME G))"},
        {"= g.@pair(1, 2)", "(267 (265:@PAIR G 1 2))"},
        {"= @r2 + @coefs", "(267 (43 (263:@R2) (264:@COEFS)))"},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(tree(c.text), c.tree) << c.text;
        // The message printed here tells why a tree came out as "null".
        EXPECT_FALSE(errorPending()) << c.text << ": " << errorMessageText().view();
    }
}

// The expected code shows which error was reported first: an unclosed parenthesis or quote keeps
// its own code although the parser then meets a token it cannot use.
TEST_F(Parser, FailedParsesLeaveNoTree)
{
    struct Case {
        const char *text;
        int error;
    };
    // Some texts fail only at their end: m(2) is read as an indexed target and then lacks its "=",
    // and IF x lacks THEN. CALL f() fails because an argument list needs at least one expression.
    const Case cases[] = {
        {"a(1", errUnmatchedParenthesis},
        {"= m(", errUnmatchedParenthesis},
        {"x = (\"abc", errUnmatchedQuotes},
        {"s = \"abc", errUnmatchedQuotes},
        {"x = 1 # 2", errSyntax},
        {"x = a)", errSyntax},
        {"x =", errSyntax},
        {"x y", errSyntax},
        {"m(2)", errSyntax},
        {"= 1 2", errSyntax},
        {"CALL f()", errSyntax},
        {"CALL f(a", errUnmatchedParenthesis},
        {"IF x", errSyntax},
        {"FOR !i = 1", errSyntax},
        {"FOR %a", errSyntax},
        {"matrix", errSyntax},
        {"matrix(2) = 1 m", errSyntax},
        {"= g.", errSyntax},
        {"= g.@count(1, 2)", errSyntax},
        {"= g.@pair(1)", errSyntax},
        {"= g.other", errSyntax},
        {"= @mean", errSyntax},
        {"= 1\n= 2", errSyntax},
        {"q = 1", errNotDefinedOrIllegal},
        {"matrix ar", errIllegalName},
        {"x = ar", errUnrecognizedName},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(tree(c.text), "null") << c.text;
        EXPECT_EQ(errorCode(), c.error) << c.text;
    }
}

// Every parenthesis or sign costs one level in unary(), and so does the innermost operand. With
// 149 parentheses the 1 is read at the 150th level and passes; with 150 it would need a 151st.
TEST_F(Parser, NestingIsBounded)
{
    const auto nested = [](int depth) {
        return "= " + std::string(static_cast<std::size_t>(depth), '(') + "1" +
               std::string(static_cast<std::size_t>(depth), ')');
    };
    EXPECT_EQ(tree(nested(maxStatementNesting - 1)), "(267 1)");
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(tree(nested(maxStatementNesting)), "null");
    EXPECT_EQ(errorCode(), errSyntax);
    // The detail is set before the general syntax error is reported and must survive that report.
    EXPECT_EQ(errorDetail(), "(expressions nested more than 150 deep)");
    clearError();
    // Signs nest as deeply as parentheses; long flat expressions do not nest.
    EXPECT_EQ(tree("= " + std::string(maxStatementNesting, '-') + "1"), "null");
    EXPECT_EQ(errorCode(), errSyntax);
    // With the error still pending, the long sum below would come out as "null" however well it
    // parsed.
    clearError();
    std::string sum = "= 1";
    // Each +1 is read by the loop in expression(), and its operand gives its level back before the
    // next one, so 1001 operands never go deeper than one level.
    for (int i = 0; i < 1000; ++i)
        sum += "+1";
    EXPECT_NE(tree(sum), "null");
    EXPECT_FALSE(errorPending());
}

TEST_F(Parser, NodesBuiltWhileAnErrorIsPendingDropTheirChildren)
{
    setErrorCode(errSyntax);
    Node node(nodeAdd, std::make_unique<Node>(1.0), std::make_unique<Node>(2.0));
    EXPECT_EQ(node.childCount(), 0);
    node.appendChild(std::make_unique<Node>(3.0));
    EXPECT_EQ(node.childCount(), 0);
    clearError();

    // A null child is skipped and the later ones move up, which is how an absent STEP or index
    // leaves no gap in a tree.
    Node sum(nodeAdd, std::make_unique<Node>(1.0), nullptr, std::make_unique<Node>(2.0));
    ASSERT_EQ(sum.childCount(), 2);
    EXPECT_EQ(sum.child(1)->value, 2.0);
    // Asking for a child past the end answers null and sets an error. The index counts from 0 but
    // the message from 1, so index 2 is reported as argument 3.
    EXPECT_EQ(sum.child(2), nullptr);
    EXPECT_EQ(errorCode(), errMissing);
    EXPECT_EQ(errorMessageText(), "Argument 3 missing");
    clearError();
    std::unique_ptr<Node> first = sum.detachChild(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 1.0);
    // Detaching empties the slot without removing it, so the other children keep their indexes.
    EXPECT_EQ(sum.children[0], nullptr);
    EXPECT_EQ(sum.childCount(), 2);
}

} // namespace
} // namespace zolvin
