// expression_array_test.cpp: expression arrays: element states and their transitions, symmetric
// and vector shapes, evaluation passes, texts, Jacobians, linear coefficients, products and names.
#include "expr/arrays/expression_array.h"

#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <cmath>
#include <string>

namespace zolvin {
namespace {

// Fixture with one small data set from which the expected values in the tests can be worked out by
// hand: X is the observation number plus 1, Z is 4 except for a 0 at observation 2, S is 2.5, and
// the first three coefficients are 0.5, 2 and -3. A change to any of these breaks numbers further
// down.
class ExpressionArrayTest : public expr_testing::ExprTest {
protected:
    // The base set-up runs first because coefs() dereferences wf, so the workfile has to exist
    // before the coefficients are written.
    void SetUp() override
    {
        ExprTest::SetUp();
        // Observations count from 0, so X is 1 at observation 0 and 5 at observation 4.
        x = addSeriesOf("X", [](int obs) { return obs + 1.0; });
        // The single zero makes X/Z fail at observation 2 only, which lets a test compare a
        // failing pass with good ones before and after it.
        addSeriesOf("Z", [](int obs) { return obs == 2 ? 0.0 : 4.0; });
        addScalar("S", 2.5);
        // Storage index k is coefficient C(k + 1), so this line sets C(1).
        coefs()[0] = 0.5;
        coefs()[1] = 2.0;
        coefs()[2] = -3.0;
    }
    // Points straight into the workfile's coefficient storage, so a value written here is what
    // later evaluations of C(k) read.
    double *coefs() { return wf->coefs()->storage(); }
    // Uses the set form, so it answers 0 and leaves an error pending when the element is already
    // specified. Tests that change an element call the replace or assign form themselves.
    int setText(UpdateMatrix &array, const char *text, int i, int j, int offset = 0)
    {
        return array.setElementText(vstring(text), i, j, &table, offset);
    }
    // A braced list such as "{C(1), C(2)}" is how the tests pass several symbols to a Jacobian,
    // one result column for each.
    MathExpr parse(const char *text) { return mathexpr_create(&table, text); }
    // Checks the invariants: one entry per equation, the handle at its element k.
    static void expectConsistent(const UpdateMatrix &array)
    {
        for (int k = 0; k < array.equationCount(); ++k) {
            // Positions run down the columns, i + j x rows, so the remainder gives the row and the
            // quotient the column. With 2 rows, position 3 is element (1, 1). The check reaches
            // kind and offset through the element's handle, so a handle left pointing at another
            // equation shows up when those two differ.
            const int position = array.equationPosition(k);
            const int i = position % array.rows();
            const int j = position / array.rows();
            EXPECT_EQ(array.getElementKind(i, j), array.equationKind(k)) << k;
            EXPECT_EQ(array.getElementOffset(i, j), array.equationOffset(k)) << k;
        }
    }

    // The callback gives the type code of each name the parser meets, and the classification of a
    // text rests on these codes.
    MathSymTable table{getSymbolTypeCode, 0};
    series *x = nullptr;
};

// Lookup ignores case. The series X and @YEAR share code 44, the scalar S has 35, and both @TREND
// and an unknown name give 45.
TEST_F(ExpressionArrayTest, SymbolTypesAndClasses)
{
    EXPECT_EQ(getSymbolTypeCode("@year"), 44);
    EXPECT_EQ(getSymbolTypeCode("@YeAr"), 44);
    EXPECT_EQ(getSymbolTypeCode("@TREND"), 45);
    EXPECT_EQ(getSymbolTypeCode("s"), 35);
    EXPECT_EQ(getSymbolTypeCode("X"), 44);
    EXPECT_EQ(getSymbolTypeCode("NOSUCHNAME"), 45);
    // This variant differs for a name that is not found: it answers the series code 44 instead of
    // 45.
    EXPECT_EQ(getSymbolTypeCodeOrSeries("NOSUCHNAME"), 44);
    // A name longer than any object name is simply not found.
    EXPECT_EQ(getSymbolTypeCode(std::string(300, 'A').c_str()), 45);
    // With an error pending both lookups answer 45 even for names that exist, and the second one
    // no longer turns 45 into 44.
    setErrorCode(errSyntax);
    EXPECT_EQ(getSymbolTypeCode("X"), 45);
    EXPECT_EQ(getSymbolTypeCodeOrSeries("S"), 45);
    clearError();

    // The class follows from what the text contains: 0 for NA or a text that does not parse, 1 as
    // soon as a random function occurs, 2 for pure numbers, 3 for coefficients and scalars, 4 for
    // series without coefficients, 5 for both together. So X+RND is 1 although X alone is 4, and
    // NA*X is 0 because NA wins.
    const struct {
        const char *text;
        int priority;
    } cases[] = {
        {"NA", 0},     {"2.5", 2},   {"2*3", 2},        {"X*C(1)", 5}, {"X", 4},
        {"C(1)", 3},   {"S", 3},     {"S*C(2)", 3},     {"@RNORM", 1}, {"X+RND", 1},
        {"@TREND", 4}, {"@YEAR", 4}, {"NOSUCHNAME", 4}, {"NA*X", 0},   {"X+", 0},
    };
    for (const auto &test : cases)
        EXPECT_EQ(getMathExprPriority(vstring(test.text), &table), test.priority) << test.text;
    // X would be class 4; the pending error alone turns the answer into 0.
    setErrorCode(errSyntax);
    EXPECT_EQ(getMathExprPriority(vstring("X"), &table), 0);
    clearError();
}

// Runs each starting state of an element through the set, replace and assign forms. A refused call
// answers 0 and keeps the element, while an accepted call whose text comes to NA also answers 0
// but leaves the element unspecified.
TEST_F(ExpressionArrayTest, ElementStateTransitions)
{
    enum class Start { Unspecified, Constant, Equation };
    enum class Form { Set, Replace, Assign };
    const struct {
        Start start;
        Form form;
        const char *text;
        // Zero does not always mean unspecified: setting "X" on a constant answers 0 with an
        // error, and the element stays a constant of kind 2.
        int result;
        int kind; // afterwards: 0 unspecified, 2 constant, else the equation's class
        int error;
    } cases[] = {
        {Start::Unspecified, Form::Set, "2.5", 1, 2, 0},
        {Start::Unspecified, Form::Set, "2*3", 1, 2, 0},
        {Start::Unspecified, Form::Set, "NA", 0, 0, 0},
        {Start::Unspecified, Form::Set, "", 0, 0, 0},
        {Start::Unspecified, Form::Set, "@LOG(-1)", 0, 0, 0}, // evaluates to NA
        {Start::Unspecified, Form::Set, "X*C(1)", 1, 5, 0},
        {Start::Unspecified, Form::Set, "C(1)*2", 1, 3, 0},
        {Start::Unspecified, Form::Replace, "X", 0, 0, errInvalidSpecification},
        {Start::Constant, Form::Set, "X", 0, 2, errInvalidSpecification},
        {Start::Equation, Form::Set, "1", 0, 4, errInvalidSpecification},
        {Start::Constant, Form::Replace, "X*C(1)", 1, 5, 0},
        {Start::Equation, Form::Replace, "C(2)", 1, 3, 0},
        {Start::Equation, Form::Replace, "7", 1, 2, 0},
        {Start::Equation, Form::Replace, "2*3", 1, 2, 0},
        {Start::Equation, Form::Replace, "NA", 0, 0, 0},
        {Start::Constant, Form::Replace, "", 0, 0, 0},
        {Start::Unspecified, Form::Assign, "X", 1, 4, 0},
        {Start::Constant, Form::Assign, "X", 1, 4, 0},
        {Start::Equation, Form::Assign, "4", 1, 2, 0},
        {Start::Equation, Form::Assign, "X+", 0, 0, 0}, // does not parse: NA
    };
    for (const auto &test : cases) {
        // A new array for every row keeps the cases independent, and since only element (1, 0) is
        // filled, the equation count can be just 0 or 1.
        UpdateMatrix array;
        array.resize(2, 2);
        if (test.start == Start::Constant) {
            ASSERT_EQ(array.setElementConstant(1.5, 1, 0), 1);
        }
        if (test.start == Start::Equation) {
            // X+1 is class 4, which is why the refused set on an equation expects kind 4
            // afterwards.
            ASSERT_EQ(setText(array, "X+1", 1, 0), 1);
        }
        const vstring text(test.text);
        int result = 0;
        if (test.form == Form::Set)
            result = array.setElementText(text, 1, 0, &table, 0);
        else if (test.form == Form::Replace)
            result = array.replaceElementText(text, 1, 0, &table, 0);
        else
            result = array.assignElementText(text, 1, 0, &table, 0);
        // The code is saved and the state cleared before the queries below, since array operations
        // answer 0 or false while an error is pending. Clearing also keeps one case from spoiling
        // the next.
        const int error = errorCode();
        clearError();
        EXPECT_EQ(result, test.result) << test.text;
        EXPECT_EQ(error, test.error) << test.text;
        EXPECT_EQ(array.getElementKind(1, 0), test.kind) << test.text;
        // Constants and unspecified elements own no equation, so replacing X+1 by "7" must also
        // delete it from the set.
        EXPECT_EQ(array.equationCount(), test.kind >= 3 ? 1 : 0) << test.text;
        // Storing an equation does not evaluate it: the element is NA until a pass runs, even when
        // it held the constant 1.5 before. Only a constant has its number at once.
        EXPECT_EQ(isNA(array.value(1, 0)), test.kind != 2) << test.text;
        expectConsistent(array);
    }
    // After an unspecified result a later set succeeds.
    UpdateMatrix array;
    array.resize(1, 1);
    // NA leaves the element unspecified rather than constant, so the set form on the next line is
    // still allowed. There 2*3 is folded to the constant 6, and the text shows the result, not the
    // expression.
    EXPECT_EQ(setText(array, "NA", 0, 0), 0);
    EXPECT_EQ(setText(array, "2*3", 0, 0), 1);
    EXPECT_EQ(array.value(0, 0), 6.0);
    EXPECT_EQ(array.getElementText(0, 0), vstring("6"));
}

// Deletes the first of three equations. The set, positions, kinds and offsets must close the gap
// together and the handles must be renumbered, or an element would show its neighbour's text. The
// distinct offsets 1, 2 and 3 make such a mix-up visible.
TEST_F(ExpressionArrayTest, RemovingAnEquationKeepsTheOthersMatched)
{
    UpdateMatrix array;
    array.resize(3, 1);
    ASSERT_EQ(setText(array, "X+1", 0, 0, 1), 1);
    ASSERT_EQ(setText(array, "X*C(1)", 1, 0, 2), 1);
    ASSERT_EQ(setText(array, "C(2)*3", 2, 0, 3), 1);
    ASSERT_EQ(array.replaceElementConstant(4.0, 0, 0), 1);
    EXPECT_EQ(array.equationCount(), 2);
    expectConsistent(array);
    // The element that owned the last equation still shows its own text and offset.
    EXPECT_EQ(array.getElementText(2, 0), vstring("C(2)*3"));
    EXPECT_EQ(array.getElementOffset(2, 0), 3);
    EXPECT_EQ(array.getElementText(1, 0), vstring("X*C(1)"));
    EXPECT_EQ(array.getElementText(0, 0), vstring("4"));
    // After a resize new equations number from 0 with their own entries.
    array.resize(2, 2);
    EXPECT_EQ(array.equationCount(), 0);
    ASSERT_EQ(setText(array, "X", 1, 1, 5), 1);
    // Element (1, 1) of a 2 x 2 array is at 1 + 1 x 2 = 3.
    EXPECT_EQ(array.equationPosition(0), 3);
    EXPECT_EQ(array.equationOffset(0), 5);
    // Covers both the element that owned an equation and the three unspecified ones, so no
    // equation is left and the array is fully specified.
    array.setAllConstant(2.0);
    EXPECT_EQ(array.equationCount(), 0);
    EXPECT_TRUE(array.isFullySpecified());
}

// A failed compile must not disturb the element, whichever of the three states it was in:
// equation, unspecified or constant.
TEST_F(ExpressionArrayTest, CompileErrorsLeaveTheElementAsItWas)
{
    UpdateMatrix array;
    array.resize(1, 2);
    ASSERT_EQ(setText(array, "X+1", 0, 0), 1);
    // An unknown name parses (class 4) but does not compile.
    EXPECT_EQ(array.replaceElementText(vstring("NOSUCHNAME+1"), 0, 0, &table, 0), 0);
    EXPECT_TRUE(errorPending());
    // The error detail has to quote the whole failing text; 0 is the answer of find when there is
    // no match.
    EXPECT_NE(errorDetail().find("\"NOSUCHNAME+1\""), 0);
    clearError();
    EXPECT_EQ(array.getElementText(0, 0), vstring("X+1"));
    EXPECT_EQ(setText(array, "NOSUCHNAME", 0, 1), 0);
    clearError();
    EXPECT_EQ(array.getElementKind(0, 1), 0);
    ASSERT_EQ(array.setElementConstant(3.0, 0, 1), 1);
    // The constant 3 must survive, so the old state may be dropped only after the new expression
    // has compiled.
    EXPECT_EQ(array.replaceElementText(vstring("NOSUCHNAME*X"), 0, 1, &table, 0), 0);
    clearError();
    EXPECT_EQ(array.getElementKind(0, 1), 2);
    EXPECT_EQ(array.value(0, 1), 3.0);
    // Only X+1 from the start of the test is left; none of the failed calls added an entry.
    EXPECT_EQ(array.equationCount(), 1);
}

TEST_F(ExpressionArrayTest, SymmetricAndVectorShapes)
{
    UpdateTriangularMatrix sym;
    sym.resize(3);
    ASSERT_EQ(sym.setElementText(vstring("X*C(1)"), 0, 1, &table, 0), 1);
    EXPECT_EQ(sym.getElementText(1, 0), vstring("X*C(1)"));
    // Element (1, 0) is the one filled above as (0, 1), so the set form refuses it as already
    // specified.
    EXPECT_EQ(sym.setElementConstant(1.0, 1, 0), 0);
    EXPECT_EQ(errorCode(), errInvalidSpecification);
    clearError();
    // For element (0, 1) of order 3 this gives 1 + 0 x 3 = 1. Equation positions use this square
    // numbering although the values are stored packed.
    EXPECT_EQ(sym.equationPosition(0), 1); // max(i, j) + min(i, j) x n

    UpdateVector vector;
    vector.resize(3);
    Vector wrong(2);
    EXPECT_FALSE(vector.setValues(wrong));
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();
    // Sides of 2 and 3 cannot make a 3 x 1 matrix, whichever side is the rows.
    Matrix twoColumns(2, 3);
    EXPECT_FALSE(vector.setValuesFromMatrix(twoColumns));
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();
    // The row count matches the vector, so the second column alone causes the refusal.
    UpdateMatrix wide;
    wide.resize(3, 2);
    EXPECT_FALSE(vector.copyFromMatrix(wide));
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();
    Vector right(3);
    // A constant is never NA, so this entry must arrive as an unspecified element, which also
    // makes the vector not fully specified.
    right.storage()[1] = naValue;
    ASSERT_TRUE(vector.setValues(right));
    EXPECT_EQ(vector.getElementKind(0), 2);
    EXPECT_EQ(vector.getElementKind(1), 0);
    EXPECT_FALSE(vector.isFullySpecified());
}

TEST_F(ExpressionArrayTest, TransposeMovesEquationsWithTheirElements)
{
    UpdateMatrix array;
    array.resize(2, 3);
    // Position 1 + 2 x 2 = 5 before the transpose and 2 + 1 x 3 = 5 after it, while the constant
    // below moves from index 2 to index 1.
    ASSERT_EQ(setText(array, "X*2", 1, 2), 1);
    ASSERT_EQ(array.setElementConstant(7.0, 0, 1), 1);
    array.transpose();
    ASSERT_EQ(array.rows(), 3);
    ASSERT_EQ(array.columns(), 2);
    EXPECT_EQ(array.getElementText(2, 1), vstring("X*2"));
    EXPECT_EQ(array.value(1, 0), 7.0);
    // Evaluating after the transpose shows that the value goes to the element's new place: 5 x 2 =
    // 10 at (2, 1).
    EXPECT_TRUE(array.evaluateAt(4)); // X is 5 at observation 4
    EXPECT_EQ(array.value(2, 1), 10.0);
    EXPECT_EQ(array.getElementKind(2, 0), 0);
}

TEST_F(ExpressionArrayTest, CopiesOfSymmetricArraysKeepMirrorsOneElement)
{
    UpdateTriangularMatrix sym;
    sym.resize(2);
    ASSERT_EQ(sym.setElementText(vstring("X*C(1)"), 1, 0, &table, 0), 1);
    ASSERT_EQ(sym.setElementConstant(3.0, 0, 0), 1);
    UpdateMatrix full;
    full.copyFromSym(sym);
    // Both mirrors share the single equation; a second copy could drift apart from the first.
    EXPECT_EQ(full.equationCount(), 1);
    EXPECT_EQ(full.getElementText(0, 1), vstring("X*C(1)"));
    // The pass computes 2 x 0.5 = 1 once and has to write it to both (0, 1) and (1, 0).
    EXPECT_TRUE(full.evaluateAt(1)); // X = 2, C(1) = 0.5
    EXPECT_EQ(full.value(0, 1), 1.0);
    EXPECT_EQ(full.value(1, 0), 1.0);
    // Replacing either mirror replaces both: no element keeps a stale handle.
    ASSERT_EQ(full.replaceElementConstant(9.0, 0, 1), 1);
    EXPECT_EQ(full.getElementText(1, 0), vstring("9"));
    EXPECT_EQ(full.equationCount(), 0);
    ASSERT_EQ(full.replaceElementText(vstring("X"), 1, 0, &table, 0), 1);
    EXPECT_EQ(full.getElementText(0, 1), vstring("X"));
    expectConsistent(full);
}

// Covers which equations a pass picks by kind and observation, and how an evaluation error is
// absorbed. The order in which the elements are set matters, because equations are evaluated in
// set order.
TEST_F(ExpressionArrayTest, EvaluationPasses)
{
    UpdateMatrix array;
    array.resize(1, 3);
    ASSERT_EQ(setText(array, "C(1)*4", 0, 0), 1); // kind 3
    ASSERT_EQ(setText(array, "X/Z", 0, 1), 1);    // Z is 0 at observation 2
    ASSERT_EQ(setText(array, "X+1", 0, 2), 1);
    EXPECT_EQ(array.getElementKind(0, 0), 3);
    EXPECT_FALSE(array.isConstant());

    EXPECT_TRUE(array.evaluateAt(1));
    EXPECT_TRUE(isNA(array.value(0, 0))); // kind 3 is left alone at t = 1
    EXPECT_EQ(array.value(0, 2), 3.0);
    // Kind 3 takes part only for t below 1, so C(1)*4 gets its value 0.5 x 4 = 2 here and keeps it
    // in later passes.
    EXPECT_TRUE(array.evaluateAt(0));
    EXPECT_EQ(array.value(0, 0), 2.0);

    // A division by zero in the second equation: the third is NA, the state clear.
    EXPECT_TRUE(array.evaluateAt(2));
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(isNA(array.value(0, 1)));
    EXPECT_TRUE(isNA(array.value(0, 2)));
    // The absorbed error stays until it is cleared, so it is cleared before the next pass to show
    // that observation 3 adds none.
    EXPECT_EQ(array.suppressedError().code, errDivisionByZero);
    array.clearSuppressedError();
    EXPECT_TRUE(array.evaluateAt(3));
    EXPECT_EQ(array.value(0, 2), 5.0);
    EXPECT_EQ(array.suppressedError().code, 0);

    // Only kind-3 equations: nothing evaluated at t = 1, values kept.
    UpdateVector fixed;
    fixed.resize(1);
    // C(2)+S uses no series, so it is kind 3; its value is 2 + 2.5 = 4.5.
    ASSERT_EQ(fixed.setElementText(vstring("C(2)+S"), 0, &table, 0), 1);
    EXPECT_TRUE(fixed.isConstant());
    // False means that no equation was chosen, not that one failed.
    EXPECT_FALSE(fixed.evaluateAt(1));
    EXPECT_TRUE(fixed.evaluateFixed());
    EXPECT_EQ(fixed.value(0), 4.5);
    EXPECT_FALSE(fixed.evaluateAt(1));
    EXPECT_EQ(fixed.value(0), 4.5);

    UpdateVector random;
    random.resize(2);
    ASSERT_EQ(random.setElementText(vstring("@RNORM"), 1, &table, 0), 1);
    EXPECT_TRUE(random.hasRandomElements());
    // Only element 1 is random, so the answer depends on whether the list includes it.
    EXPECT_TRUE(random.hasRandomElementsInBlock({1}));
    EXPECT_FALSE(random.hasRandomElementsInBlock({0}));
}

TEST_F(ExpressionArrayTest, ElementTexts)
{
    UpdateMatrix array;
    array.resize(2, 2);
    // Ten significant digits are written, hence ten threes in the expected text.
    ASSERT_EQ(array.setElementConstant(1.0 / 3.0, 0, 0), 1);
    // The lower-case input comes back in upper case because the text is read from the compiled
    // equation.
    ASSERT_EQ(setText(array, "x*c(1)", 1, 1), 1);
    EXPECT_EQ(array.getElementText(0, 0), vstring("0.3333333333"));
    EXPECT_EQ(array.getElementText(0, 1), vstring("NA"));
    EXPECT_EQ(array.textOfElements(vstring(",")), vstring("0.3333333333,NA,NA,X*C(1)"));
    EXPECT_EQ(array.textByRows(vstring(",")), vstring("0.3333333333,NA\nNA,X*C(1)"));
    EXPECT_EQ(array.textByColumns(vstring(",")), vstring("0.3333333333,NA,NA,X*C(1)"));
    UpdateTriangularMatrix sym;
    sym.resize(2);
    ASSERT_EQ(sym.setElementConstant(1.0, 0, 0), 1);
    ASSERT_EQ(sym.setElementConstant(2.0, 1, 0), 1);
    ASSERT_EQ(sym.setElementConstant(3.0, 1, 1), 1);
    // Element (1, 0) appears in both rows of the full text but once in the lower and upper forms.
    EXPECT_EQ(sym.textByRows(vstring(" ")), vstring("1 2\n2 3"));
    EXPECT_EQ(sym.lowerTextByRows(vstring(" ")), vstring("1\n2 3"));
    EXPECT_EQ(sym.lowerTextByColumns(vstring(" ")), vstring("1 2 3"));
    EXPECT_EQ(sym.upperTextOfElements(vstring(" ")), vstring("1 2 3"));
    // While an error is pending an element text is empty.
    setErrorCode(errSyntax);
    // The separators are still written: four empty texts joined by three commas.
    EXPECT_EQ(array.textOfElements(vstring(",")), vstring(",,,"));
    clearError();
}

TEST_F(ExpressionArrayTest, JacobiansAndLinearCoefficients)
{
    UpdateMatrix source;
    source.resize(2, 1);
    ASSERT_EQ(setText(source, "X*C(1)", 0, 0), 1);
    // A constant's derivative is the constant 0, not an unspecified element, so its row is filled.
    ASSERT_EQ(source.setElementConstant(3.0, 1, 0), 1);
    UpdateMatrix result;
    result.resize(2, 1);
    ASSERT_TRUE(source.jacobian(parse("{C(1)}"), result, &table, 1));
    EXPECT_EQ(result.getElementText(0, 0), vstring("X"));
    EXPECT_EQ(result.getElementText(1, 0), vstring("0"));
    EXPECT_EQ(result.getElementKind(1, 0), 2);
    // The result still holds the elements of the Jacobian above, and the call has to accept them
    // and write over them.
    ASSERT_TRUE(source.linearCoefficients(parse("{C(1)}"), result, &table, 1));
    EXPECT_EQ(result.getElementText(0, 0), vstring("X"));

    // A sym's jacobian and linear coefficients are those of its full square.
    UpdateTriangularMatrix sym;
    // Element (0, 0) stays unspecified on purpose, so the comparison also covers a row that must
    // remain unspecified.
    sym.resize(2);
    ASSERT_EQ(sym.setElementText(vstring("X*C(1)"), 0, 1, &table, 0), 1);
    ASSERT_EQ(sym.setElementText(vstring("C(1)*2"), 1, 1, &table, 0), 1);
    UpdateMatrix square;
    square.copyFromSym(sym);
    UpdateMatrix fromSym;
    // A symmetric array of order 2 counts as its full square, so there are 4 rows, with the
    // off-diagonal element appearing in two of them.
    fromSym.resize(4, 1);
    UpdateMatrix fromSquare;
    fromSquare.resize(4, 1);
    ASSERT_TRUE(sym.jacobian(parse("{C(1)}"), fromSym, &table, 1));
    ASSERT_TRUE(square.jacobian(parse("{C(1)}"), fromSquare, &table, 1));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(fromSym.getElementText(row, 0), fromSquare.getElementText(row, 0)) << row;
    // Row 1 is element (1, 0), the mirror of X*C(1); row 3 is element (1, 1), where C(1)*2 gives
    // 2.
    EXPECT_EQ(fromSym.getElementText(1, 0), vstring("X"));
    ASSERT_TRUE(sym.linearCoefficients(parse("{C(1)}"), fromSym, &table, 1));
    EXPECT_EQ(fromSym.getElementText(3, 0), vstring("2"));

    UpdateVector vector;
    vector.resize(2);
    ASSERT_EQ(vector.setElementText(vstring("C(1)*X+C(2)^2"), 0, &table, 0), 1);
    UpdateMatrix jacobian;
    jacobian.resize(2, 2);
    ASSERT_TRUE(vector.jacobian(parse("{C(1), C(2)}"), jacobian, &table));
    EXPECT_EQ(jacobian.getElementText(0, 0), vstring("X"));
    EXPECT_EQ(jacobian.getElementText(0, 1), vstring("2*C(2)"));
    // The derivative 2*C(2) holds a coefficient but no series, so it is classified anew as kind 3,
    // whatever the class of its source.
    EXPECT_EQ(jacobian.getElementKind(0, 1), 3);
    EXPECT_EQ(jacobian.getElementKind(1, 0), 0); // an unspecified source element
    // The square of C(2) has no linear form, although the Jacobian of the same element exists.
    EXPECT_FALSE(vector.linearCoefficients(parse("{C(1), C(2)}"), jacobian, &table));
    EXPECT_EQ(errorCode(), errNonlinearSpecification);
    EXPECT_EQ(errorMessageText().find("Specification is nonlinear"), 1);
    clearError();

    UpdateVector derived;
    derived.resize(2);
    ASSERT_TRUE(vector.deriveElements(parse("C(2)"), derived, &table));
    EXPECT_EQ(derived.getElementText(0), vstring("2*C(2)"));
}

TEST_F(ExpressionArrayTest, ProductsAndQuadraticForms)
{
    UpdateMatrix identity;
    identity.resize(2, 2);
    // Every element is specified after this, so the diagonal has to be changed with the replace
    // form; the set form would be refused.
    identity.setAllConstant(0.0);
    ASSERT_EQ(identity.replaceElementConstant(1.0, 0, 0), 1);
    ASSERT_EQ(identity.replaceElementConstant(1.0, 1, 1), 1);
    UpdateMatrix b;
    b.resize(2, 2);
    ASSERT_EQ(setText(b, "X*C(1)", 0, 0), 1);
    ASSERT_EQ(b.setElementConstant(2.0, 0, 1), 1);
    ASSERT_EQ(setText(b, "C(2)+X", 1, 0), 1);
    ASSERT_EQ(b.setElementConstant(-1.5, 1, 1), 1);
    UpdateMatrix c;
    c.resize(2, 2);
    // Products with 0 and 1 must be simplified away for B's own terms to remain. The joined text
    // runs row by row: 2 is element (0, 1) and C(2)+X is element (1, 0).
    ASSERT_TRUE(identity.multiply(b, c, &table, 0, 0));
    // B's texts as the library writes them (factors and terms in canonical order).
    EXPECT_EQ(c.textOfElements(vstring(";")), vstring("C(1)*X;2;C(2)+X;-1.5"));

    // A S A' for numeric entries and for entries in X and C(1).
    for (const bool symbolic : {false, true}) {
        const char *aTexts[2][3] = {{"1", "2", "0"}, {"-1", "0.5", "3"}};
        if (symbolic)
            aTexts[1][2] = "X*C(1)";
        UpdateMatrix a;
        a.resize(2, 3);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                ASSERT_EQ(setText(a, aTexts[i][j], i, j), 1);
        // Only the lower triangle is read, since the loop below stops at j = i; the empty strings
        // are never used.
        const char *sTexts[3][3] = {{"2", "", ""}, {"0.5", "1", ""}, {"0", "-1", "4"}};
        UpdateTriangularMatrix s;
        s.resize(3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j)
                ASSERT_EQ(
                    s.setElementText(vstring(symbolic && i == 2 && j == 0 ? "C(1)" : sTexts[i][j]),
                                     i, j, &table, 0),
                    1);
        UpdateTriangularMatrix r;
        r.resize(2);
        // Flag 1 forms A S A', so a 2 x 3 A and an S of order 3 need a result of order 2. In the
        // numeric case the first row of A times S is (3, 2.5, -2), which gives 8 at (0, 0) and
        // -7.75 at (1, 0).
        ASSERT_TRUE(s.sandwich(a, r, &table, 1));
        EXPECT_EQ(r.order(), 2);
        // The same product computed numerically at observation 3 (X = 4, C(1) = 0.5).
        const int obs = 3;
        (void)a.evaluateAt(obs);
        (void)s.evaluateAt(obs);
        (void)a.evaluateFixed();
        (void)s.evaluateFixed();
        (void)r.evaluateAt(obs);
        (void)r.evaluateFixed();
        // Both passes above are needed: at observation 3 evaluateAt skips kind 3, such as the C(1)
        // in S, and evaluateFixed supplies it. Their answers are dropped because in the numeric
        // case there is no equation to evaluate and they are false.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j <= i; ++j) {
                double expected = 0.0;
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        expected += a.value(i, k) * s.value(k, l) * a.value(j, l);
                // The tolerance grows with the expected value but never falls below 1e-12, so it
                // also works near zero.
                EXPECT_NEAR(r.value(i, j), expected, 1e-12 * (1.0 + std::fabs(expected)))
                    << symbolic << " " << i << "," << j << ": " << r.getElementText(i, j).text();
            }
        EXPECT_EQ(r.getElementText(0, 1), r.getElementText(1, 0));
    }
}

TEST_F(ExpressionArrayTest, ObjectNamesAreSortedOnce)
{
    UpdateMatrix array;
    array.resize(1, 2);
    ASSERT_EQ(setText(array, "C(2)*X+C(1)", 0, 0), 1);
    ASSERT_EQ(setText(array, "C(3)*C(2)+X", 0, 1), 1);
    // C(2) occurs in both elements but is listed once. With the last argument 0 each coefficient
    // keeps its index; with 1 they all reduce to the single name C.
    EXPECT_EQ(array.objectNames(43, &table, 0), vstring("C(1) C(2) C(3)"));
    EXPECT_EQ(array.objectNames(43, &table, 1), vstring("C"));
    EXPECT_EQ(array.objectNames(44, &table, 1), vstring("X"));
    // The names come sorted, not in the order of the text, where C(3) stands before C(2).
    EXPECT_EQ(array.elementObjectNames(0, 1, 43, &table, 0), vstring("C(2) C(3)"));
}

} // namespace
} // namespace zolvin
