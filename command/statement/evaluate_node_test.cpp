// evaluate_node_test.cpp: declarations, assignment, display, operators, element and member
// references and strings of statements, evaluated on a real workfile.
#include "command/statement/evaluate_node.h"

#include "command/program/program_variables.h"
#include "command/statement/evaluate_test_fixture_internal.h"
#include "command/statement/matrix_display.h"
#include "core/objects/expression_hook.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "numeric/matrix/matrix_views.h"
#include "platform/ui/status_listener.h"
#include "series/series_dependency.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"

#include <cmath>
#include <iostream>
#include <string>

namespace zolvin {
namespace {

// Each statement is run and its object's shape compared as (rows, columns). A single size makes
// one column, as vector(5) is 5 by 1; rowvector(4) is 1 by 4 and sym(3) is square.
TEST_F(EvaluateTest, SizedDeclarationsMakeTheirShapesAndReportBothSteps)
{
    struct Case {
        const char *statement;
        const char *name;
        int rows;
        int columns;
        int type;
    };
    // The unsized matrix stays last: the status line checked after the loop belongs to it, and
    // with no size given it ends on the created message, not the sized one.
    const Case cases[] = {
        {"matrix(2,3) m", "M", 2, 3, typeMatrix}, {"matrix(2) m2", "M2", 2, 1, typeMatrix},
        {"sym(3) s3", "S3", 3, 3, typeSym},       {"rowvector(4) r", "R", 1, 4, typeVector},
        {"vector(5) v", "V", 5, 1, typeVector},   {"coef(2) c2", "C2", 2, 1, typeCoef},
        {"matrix m1", "M1", 1, 1, typeMatrix},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        ok(c.statement);
        EXPECT_EQ(shape(c.name), (std::pair{c.rows, c.columns}));
        ASSERT_NE(find(c.name), nullptr);
        EXPECT_EQ(find(c.name)->typeCode(), c.type);
    }
    EXPECT_EQ(platform::statusText(), "M1 successfully created");
    // A new sized object reports both steps, in order.
    testing::internal::CaptureStderr();
    // statusText() gives one message, so a listener copies each report to the captured stderr to
    // prove the order of the two.
    platform::installStatusListener([](const std::string &text) { std::cerr << text << '\n'; });
    ok("matrix(2,2) fresh");
    platform::installStatusListener(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FRESH successfully created\nFRESH successfully sized\n");
    ok("matrix(3,3) m");
    EXPECT_EQ(platform::statusText(), "M successfully sized");
    EXPECT_EQ(shape("M"), (std::pair{3, 3}));
}

TEST_F(EvaluateTest, ScalarDeclarationAssignmentAndTypeErrors)
{
    ok("scalar s = 5");
    EXPECT_EQ(scalar("S"), 5);
    // A failed assignment names the source type as subject and the target type as detail, and must
    // leave the old 5 in place.
    EXPECT_EQ(run("s = \"abc\""), errAssignedTo);
    EXPECT_EQ(errorSubject(), "String");
    EXPECT_EQ(errorDetail(), "scalar");
    clearError();
    EXPECT_EQ(scalar("S"), 5);
    ok("matrix(2,2) v");
    EXPECT_EQ(run("vector v = v"), errDifferentType);
    EXPECT_EQ(errorSubject(), "V");
    // An unknown name gets one error as a target and another as an operand, and a third size for
    // sym is a syntax error.
    EXPECT_EQ(run("q = 1"), errNotDefinedOrIllegal);
    EXPECT_EQ(run("scalar t = undefinedname"), errNotDefined);
    EXPECT_EQ(run("sym(2,2,2) z"), errSyntax);
}

TEST_F(EvaluateTest, ElementAssignmentChecksTheIndex)
{
    ok("matrix(2,3) m");
    // (2,3) is the last element of a 2 by 3 matrix, so it proves that the upper bounds are
    // included and that the row comes before the column.
    ok("m(2,3) = 7");
    EXPECT_EQ(element("M", 2, 3), 7);
    EXPECT_EQ(element("M", 1, 1), 0);
    // One index is wrong in each line: row 0, row 3 of 2, column 4 of 3, and an NA row.
    for (const char *bad : {"m(0,1) = 7", "m(3,1) = 7", "m(1,4) = 7", "m(na,1) = 7"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(run(bad), errInvalidIndex);
    }
    ok("vector(3) v");
    ok("v(2) = 4");
    EXPECT_EQ(element("V", 2, 1), 4);
    ok("scalar s = 1");
    EXPECT_EQ(run("s(1) = 2"), errNoElements);
    EXPECT_EQ(run("m(1,1) = \"x\""), errAssignedTo);
}

TEST_F(EvaluateTest, WholeAssignmentsByTargetType)
{
    ok("matrix(2,2) m = 3");
    EXPECT_EQ(element("M", 2, 2), 3);
    ok("m(1,2) = 5");
    ok("matrix m2 = m");
    EXPECT_EQ(shape("M2"), (std::pair{2, 2}));
    EXPECT_EQ(element("M2", 1, 2), 5);
    // Assigning a matrix to itself must not lose its values, as it could if the target were
    // cleared before the source is read.
    ok("m2 = m2");
    EXPECT_EQ(element("M2", 1, 2), 5);
    EXPECT_EQ(run("x = m"), errSeriesSetToMatrix);
    EXPECT_EQ(x->storage()[0], 1);
    // A group turns into one row per observation and one column per member. The second member
    // holds squares, so row 10 is 10 * 10 = 100.
    ok("matrix gm = g");
    EXPECT_EQ(shape("GM"), (std::pair{10, 2}));
    EXPECT_EQ(element("GM", 10, 2), 100);
    ok("vector v = @filledvector(3, 2)");
    EXPECT_EQ(shape("V"), (std::pair{3, 1}));
    EXPECT_EQ(run("vector v2 = m"), errTwoDimensional);
}

TEST_F(EvaluateTest, ProgramVariablesTakeValuesAndSubstitutedNamesBindAtEachRun)
{
    ok("!i = 3");
    EXPECT_EQ(valueOf("!i * 2"), 6);
    ok("%s = \"ab\"");
    EXPECT_EQ(shownText("%s + \"c\""), "String = abc");
    EXPECT_EQ(run("!i = \"text\""), errAssignedTo);
    ok("%i = \"1\"");
    // The name is put together from the variable's value: with %i as "1", m{%i} is M1.
    ok("matrix m{%i} = 1");
    EXPECT_NE(find("M1"), nullptr);
    ok("%i = \"2\"");
    // The same handler, a new line: the name is substituted again.
    ok("matrix m{%i} = 2");
    // M1 is checked as well, since a name kept from the first run would put the 2 there.
    EXPECT_EQ(element("M2", 1, 1), 2);
    EXPECT_EQ(element("M1", 1, 1), 1);
}

TEST_F(EvaluateTest, DisplayLinesShowStringsOnTheStatusLine)
{
    EXPECT_EQ(shownText("\"abc\" + \"Def\""), "String = abcDef");
    EXPECT_EQ(shownText("\"\""), "Empty string");
    // The two blanks are where a name would stand: a temporary result has none, while S below
    // shows its own.
    EXPECT_EQ(shownText("1+1"), "Scalar  = 2");
    ok("scalar s = 4");
    EXPECT_EQ(shownText("s"), "Scalar S = 4");
}

// A stand-in for the sheets of the tables layer: its text names the object it shows.
class NamingSheet final : public viewObject {
public:
    // The text is built here, so the sheet holds no reference to the shown object, which may be a
    // temporary such as @identity(2).
    explicit NamingSheet(const nobject &shown) : text_("sheet of " + shown.nameText()) {}
    int typeCode() const override { return typeTable; }
    vstring textForm(bool) override { return text_; }

private:
    vstring text_;
};

class NamingMatrixViews final : public MatrixViewHook {
public:
    viewObject *makeMatrixView(BaseMatrix &matrix, MatrixViewKind) override
    {
        return new NamingSheet(matrix);
    }
};

// A series, a matrix and a temporary matrix show their sheets through their
// windows (here text windows of their own).
TEST_F(EvaluateTest, DisplayLinesShowSheetsInTextWindows)
{
    // The hook is handed the address of this local object, so it has to be uninstalled before the
    // test returns.
    NamingMatrixViews matrixViews;
    installMatrixViewHook(&matrixViews);
    registerViewBuilder(ViewClassKind::series, seriesSheet, [](const ViewRequest &request) {
        return static_cast<viewObject *>(new NamingSheet(request.object));
    });
    ok("matrix(2,3) m");
    // Windows may be open already; counting them first lets the checks look at the three new ones
    // alone.
    const std::size_t before = platform::textWindows().size();
    ok("= m");
    ok("= @identity(2)");
    ok("= x");
    // Both registrations are undone before ASSERT_EQ, which leaves the test on failure and would
    // otherwise skip the cleanup.
    installMatrixViewHook(nullptr);
    clearViewBuilders();
    const std::vector<platform::TextWindow *> windows = platform::textWindows();
    ASSERT_EQ(windows.size(), before + 3);
    EXPECT_EQ(windows[before]->title, "MATRIX: M");
    EXPECT_EQ(windows[before]->text, "sheet of M");
    EXPECT_EQ(windows[before + 1]->text, "sheet of ");
    EXPECT_EQ(windows[before + 2]->title, "SERIES: X");
    EXPECT_EQ(windows[before + 2]->text, "sheet of X");
    for (std::size_t at = before; at < windows.size(); ++at)
        platform::closeTextWindow(windows[at]);
}

// The operators on numbers: each expression's value, or the error it sets.
TEST_F(EvaluateTest, ArithmeticAndComparisonOfNumbers)
{
    struct Case {
        const char *expression;
        double value; // NA for NA
        int error;
    };
    // Minus binds tighter than the power, so -2^2 is (-2)^2 = 4, and powers group from the left,
    // so 2^3^2 is 8^2 = 64. NA wins over a zero divisor and counts as false under not. A string
    // next to a number is read as a number where it can be, so "2" * 3 is 6.
    const Case cases[] = {
        {"2^0", 1, 0},
        {"0^0", 1, 0},
        {"na^0", naValue, 0},
        {"1e200*1e200", 0, errOverflow},
        {"1e-60*1e-60", 1e-120, 0}, // a finite product stands, small as it is
        {"1e-60+1e-60", 2e-60, 0},
        {"5/0", 0, errDivisionByZero},
        {"na/0", naValue, 0},
        {"-2^2", 4, 0},
        {"2^3^2", 64, 0},
        {"7-2-1", 4, 0},
        {"2+3*4", 14, 0},
        {"not na", 1, 0},
        {"not 0", 1, 0},
        {"not 2", 0, 0},
        {"@isna(na)", 1, 0},
        {"@isna(1)", 0, 0},
        {"@isna(\"abc\")", 0, 0},
        {"na = na", 1, 0},
        {"na <> 1", 1, 0},
        {"na > 1", 0, 0},
        {"1 < 2 and 2 < 3", 1, 0},
        {"0 or na", 0, 0},
        {"\"abc\" = \"ABC\"", 1, 0},
        {"\"abc\" < \"abd\"", 1, 0},
        {"\"abc\" or \"\"", 1, 0},
        {"\"2\" * 3", 6, 0},
        {"\"a\" - \"b\"", 0, errSubtractedFrom},
        {"\"a\" > 1", 0, errComparedWith},
        {"1 = \"a\"", 0, errComparedWith},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        const double value = valueOf(c.expression);
        EXPECT_EQ(errorCode(), c.error) << errorMessageText().text();
        if (c.error != 0)
            continue;
        if (isNA(c.value))
            EXPECT_TRUE(isNA(value)) << value;
        else
            EXPECT_DOUBLE_EQ(value, c.value);
    }
}

TEST_F(EvaluateTest, MatrixOperatorsAndTheirOperandErrors)
{
    ok("matrix(2,2) m = 3");
    ok("m(2,1) = 5");
    ok("matrix dm = m - 1");
    EXPECT_EQ(element("DM", 1, 1), 2);
    EXPECT_EQ(element("DM", 2, 1), 4);
    EXPECT_EQ(element("M", 1, 1), 3);
    ok("matrix p = 2 * m");
    EXPECT_EQ(element("P", 2, 1), 10);
    ok("matrix q = m * m");
    EXPECT_EQ(element("Q", 1, 1), 3 * 3 + 3 * 5); // row 1 (3, 3) by column 1 (3, 5)
    ok("matrix n = -m");
    EXPECT_EQ(element("N", 2, 1), -5);
    ok("matrix k = @kronecker(m, @identity(2))");
    EXPECT_EQ(shape("K"), (std::pair{4, 4}));
    // Row 3 is the first row of the second block, so the element is m(2,1) * 1 = 5.
    EXPECT_EQ(element("K", 3, 1), 5);

    // Subtraction names its right operand first: the matrix is what would be subtracted from the
    // scalar.
    EXPECT_EQ(run("matrix e = 1 - m"), errSubtractedFrom);
    EXPECT_EQ(errorSubject(), "Matrix");
    EXPECT_EQ(errorDetail(), "scalar");
    EXPECT_EQ(run("matrix e = m ^ 2"), errRaisedTo);
    EXPECT_EQ(run("matrix e = m / m"), errDividedBy);
    EXPECT_EQ(run("matrix e = m + @filledmatrix(3, 3, 1)"), errSizesDiffer);

    EXPECT_EQ(valueOf("m > 0"), 1);
    // One NA element is enough to make the ordered comparison 0, while m = m stays 1 because NA
    // equals NA.
    ok("m(1,2) = na");
    EXPECT_EQ(valueOf("m > 0"), 0);
    EXPECT_EQ(valueOf("m = m"), 1);
    EXPECT_EQ(valueOf("m <> m"), 0);
    EXPECT_EQ(run("scalar e = not m"), errLogicalFunction);
}

TEST_F(EvaluateTest, ElementReferencesIntoMatricesSeriesAndGroups)
{
    ok("matrix(2,3) m");
    ok("m(2,3) = 7");
    EXPECT_EQ(valueOf("m(2,3)"), 7);
    EXPECT_EQ(valueOf("x(4)"), 4);
    // With two indices a group reads one number: observation 3 of its second member, 3 * 3 = 9.
    EXPECT_EQ(valueOf("g(3,2)"), 9);
    // Reading past the edge sets errBadIndex, where assigning there sets errInvalidIndex.
    EXPECT_EQ(run("scalar e = m(3,1)"), errBadIndex);
    ok("%s = \"abc\"");
    EXPECT_EQ(run("scalar e = %s(1)"), errStringElement);
    // A group member by its number is the series itself.
    EXPECT_EQ(valueOf("@sum(g(2))"), 385);
    EXPECT_EQ(run("scalar e = @sum(g(0))"), errInvalidIndex);
    EXPECT_EQ(run("scalar e = @sum(g(3))"), errInvalidIndex);
}

TEST_F(EvaluateTest, DataMembersAndStringLiterals)
{
    EXPECT_EQ(shownText("g.@name"), "String = G");
    EXPECT_EQ(run("scalar e = @r2"), errNoEquation);
    // Literals keep their case and blanks, also when two differ only in case.
    EXPECT_EQ(shownText("\"Ab c\" + \"ab c\""), "String = Ab cab c");
}

// Deep right operands keep every intermediate result alive at once: each
// one is its own object, so nothing is overwritten.
TEST_F(EvaluateTest, DeepExpressionsKeepEveryIntermediateResult)
{
    // The text grows from the inside out, 2+(1), then 3+(2+(1)), up to 40, and the numbers sum to
    // 820.
    std::string text = "1";
    double expected = 1;
    for (int i = 2; i <= 40; ++i) {
        text = std::to_string(i) + "+(" + text + ")";
        expected += i;
    }
    EXPECT_EQ(valueOf(text), expected);
    std::string strings = "\"a\"";
    std::string joined = "a";
    for (int i = 0; i < 120; ++i) {
        strings = "\"b\"+(" + strings + ")";
        joined = "b" + joined;
    }
    EXPECT_EQ(shownText(strings), "String = " + joined);
}

TEST_F(EvaluateTest, NoWorkfileIsErrorTwentyForObjectNames)
{
    ok("scalar s = 1");
    setCurrentWorkfile(nullptr);
    EXPECT_EQ(run("= s"), errNoWorkfile);
    setCurrentWorkfile(wf.get());
}

} // namespace
} // namespace zolvin
