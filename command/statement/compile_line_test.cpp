// compile_line_test.cpp: tests of compiling statement lines and running their trees.
#include "command/statement/compile_line.h"

#include "command/statement/evaluate_node.h"
#include "command/statement/statement_test_fixture_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

// The error state is shared by the whole process, and CompileLine returns at once while an error
// is pending. The tests therefore clear it between steps, and they read each outcome from the
// record's tree and that state.
class CompiledLines : public StatementTest {
protected:
    LineRecord statementRecord()
    {
        LineRecord record;
        // The kind has to be set, because CompileLine returns false for lineNothing before it
        // scans any text.
        record.kind = lineStatement;
        return record;
    }
};

TEST_F(CompiledLines, SyntaxErrorsOfUnknownLeadingNamesAreUndefinedNames)
{
    struct Case {
        const char *text;
        int error;
        const char *subject;
    };
    const Case cases[] = {
        // The leading name is neither a statement word nor an object: 169.
        {"foo bar", errNotDefinedOrIllegal, "FOO"},
        {"1x", errNotDefinedOrIllegal, "1X"},
        {"  lsq(2) y c", errNotDefinedOrIllegal, "LSQ"},
        // A statement word or an existing object keeps the syntax error.
        {"x y", errSyntax, ""},
        {"matrix m n", errSyntax, ""},
        {"for x", errSyntax, ""},
        {"x = 1 # 2", errSyntax, ""},
        {"= 1 2", errSyntax, ""},
        // Other errors stand as they are.
        {"q = 1", errNotDefinedOrIllegal, "Q"},
        {"x = (1", errUnmatchedParenthesis, ""},
        {"foo(1", errUnmatchedParenthesis, ""},
        {"s = \"abc", errUnmatchedQuotes, ""},
    };
    for (const Case &c : cases) {
        // The case before left its error pending. Without the clear, this compile would stop early
        // and the checks would see the old code and subject.
        clearError();
        LineRecord record = statementRecord();
        EXPECT_FALSE(CompileLine(handler, record, vstring(c.text))) << c.text;
        EXPECT_EQ(record.tree, nullptr) << c.text;
        EXPECT_EQ(errorCode(), c.error) << c.text;
        EXPECT_EQ(errorSubject(), c.subject) << c.text;
    }
}

TEST_F(CompiledLines, DeepNestingKeepsItsDetail)
{
    LineRecord record = statementRecord();
    // 200 levels pass the limit of 150. The line starts with X, a known object, so
    // renameSyntaxError clears the error and then forces it back with its subject and detail; the
    // message shows that the detail survives.
    const std::string text = "x = " + std::string(200, '(') + "1" + std::string(200, ')');
    EXPECT_FALSE(CompileLine(handler, record, vstring(text)));
    EXPECT_EQ(errorMessageText(), "Syntax error (expressions nested more than 150 deep)");
}

TEST_F(CompiledLines, LongStatementsAreRefusedBeforeScanning)
{
    LineRecord record = statementRecord();
    // 5 characters and 2044 blanks make 2049, one more than the 2048 accepted below.
    std::string text = "x = 1" + std::string(2044, ' ');
    EXPECT_FALSE(CompileLine(handler, record, vstring(text)));
    EXPECT_EQ(errorCode(), errStatementTooLong);
    EXPECT_EQ(errorMessageText(), "Maximum line length for matrix expression exceeded");
    clearError();
    // Dropping a single trailing blank brings the text to the longest accepted length.
    text.resize(2048);
    EXPECT_TRUE(CompileLine(handler, record, vstring(text)));
}

TEST_F(CompiledLines, ARecompiledLineReplacesItsTree)
{
    LineRecord record = statementRecord();
    ASSERT_TRUE(CompileLine(handler, record, vstring("x = 1")));
    EXPECT_EQ(treeText(record.tree.get()), "(61 X[261,1] 1)");
    // A failed compile leaves no tree, not the old one.
    EXPECT_FALSE(CompileLine(handler, record, vstring("x = (1")));
    EXPECT_EQ(record.tree, nullptr);
    clearError();
    // Nothing is compiled while an error is pending, nor for a line of kind 0.
    ASSERT_TRUE(CompileLine(handler, record, vstring("x = 1")));
    // CompileLine releases the old tree before it looks for a pending error, so the tree of x = 1
    // is gone although x = 2 is not parsed.
    setErrorCode(errSyntax);
    EXPECT_FALSE(CompileLine(handler, record, vstring("x = 2")));
    EXPECT_EQ(record.tree, nullptr);
    clearError();
    record.kind = lineNothing;
    EXPECT_FALSE(CompileLine(handler, record, vstring("x = 2")));
    EXPECT_FALSE(errorPending());
}

TEST_F(CompiledLines, RunningAStatementLine)
{
    struct Case {
        const char *text;
        const char *message; // empty when the line succeeds
    };
    // A lone x compiles, and runStatementLine then refuses its plain-name tree without evaluating
    // it; q = 1 already fails while compiling.
    const Case cases[] = {
        {"", ""},
        {"' nothing but a note", ""},
        {"x", "X is not defined or is an illegal command"},
        // The fake lookup knows names, but no workfile is current to hold objects.
        {"matrix m", "No workfile exists - Use NEW or OPEN to create or load a workfile."},
        {"x = 1", "No workfile exists - Use NEW or OPEN to create or load a workfile."},
        {"= 1", ""},
        {"q = 1", "Q is not defined or is an illegal command"},
    };
    for (const Case &c : cases) {
        clearError();
        // A new record has no tree, so each run has to compile first.
        LineRecord record = statementRecord();
        runStatementLine(handler, record, vstring(c.text));
        EXPECT_EQ(errorMessageText(), c.message) << c.text;
    }
}

TEST_F(CompiledLines, EvaluationWaitsForAPendingError)
{
    Node empty(nodeEmptyStatement, nullptr);
    Node name(nodeName, nullptr, 0, subtypeUndeclared);
    // The pending error must come through unchanged: evaluating the undeclared name gives no
    // object and must not put its own error in place of the first.
    setErrorCode(errUnmatchedQuotes);
    EXPECT_EQ(EvaluateNode(handler, name).obj, nullptr);
    EXPECT_EQ(errorCode(), errUnmatchedQuotes);
    clearError();
    EXPECT_EQ(EvaluateNode(handler, empty).obj, nullptr);
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
