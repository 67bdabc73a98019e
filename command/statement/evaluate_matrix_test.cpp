// evaluate_matrix_test.cpp: matrix creation, extraction, transformations, placement, moments,
// solutions and conversions in statements, and the table statements' argument checks.
#include "command/statement/evaluate_node.h"
#include "command/statement/evaluate_test_fixture_internal.h"
#include "command/statement/table_statements.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"

#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Fixture for statements that build and use matrices. The tests run statement text, then read the
// stored objects back with shape and element, which take upper-case names because names are
// upper-cased before lookup. Positions count from 1, row first, so element("F", 2, 3) is the last
// cell of a 2 by 3 matrix. Failures are compared by the error code that run returns.
class MatrixStatements : public EvaluateTest {
protected:
    // A = [4 -2 1; 3 6 -4; 2 1 8] and b = (12, -25, 32).
    void makeSystem()
    {
        const double a[3][3] = {{4, -2, 1}, {3, 6, -4}, {2, 1, 8}};
        ok("matrix(3,3) a");
        // Statement indices start at 1 and the array at 0, hence the + 1. std::to_string writes
        // six decimals, so -2 is sent as -2.000000, which loses nothing for these whole numbers.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                ok("a(" + std::to_string(row + 1) + "," + std::to_string(col + 1) +
                   ") = " + std::to_string(a[row][col]));
        ok("vector(3) b");
        ok("b(1) = 12");
        ok("b(2) = -25");
        ok("b(3) = 32");
    }
};

TEST_F(MatrixStatements, CreationFunctions)
{
    ok("matrix f = @filledmatrix(2, 3, 1.5)");
    EXPECT_EQ(shape("F"), (std::pair{2, 3}));
    EXPECT_EQ(element("F", 2, 3), 1.5);
    ok("matrix i3 = @identity(3)");
    EXPECT_EQ(element("I3", 2, 2), 1);
    EXPECT_EQ(element("I3", 2, 3), 0);
    ok("vector u = @unitvector(4, 2)");
    EXPECT_EQ(shape("U"), (std::pair{4, 1}));
    EXPECT_EQ(element("U", 1, 1), 0);
    EXPECT_EQ(element("U", 2, 1), 1);
    EXPECT_EQ(element("U", 4, 1), 0);
    // An index outside 1..n is refused rather than written outside the vector.
    for (const char *bad : {"vector u2 = @unitvector(4, 9)", "vector u2 = @unitvector(4, 0)",
                            "vector u2 = @unitvector(4, na)"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(run(bad), errInvalidIndex);
    }
    // A symmetric matrix takes a single size, so the 2 here is the fill value and not a column
    // count; the shape is 3 by 3.
    ok("sym s = @filledsym(3, 2)");
    EXPECT_EQ(shape("S"), (std::pair{3, 3}));
    ok("rowvector r = @filledrowvector(3, 7)");
    EXPECT_EQ(shape("R"), (std::pair{1, 3}));
    // An assignment evaluates its value before its target, so a statement that fails on the right
    // declares nothing. That is why the name e can be reused with other type words in the failing
    // statements below.
    EXPECT_EQ(run("matrix e = @filledmatrix(0, 3, 1)"), errNonPositiveSize);
    EXPECT_EQ(run("matrix e = @filledmatrix(1, 1, 1, 1)"), errTooManyArguments);
}

TEST_F(MatrixStatements, ExtractionAndPlacement)
{
    ok("matrix(3,3) m");
    // Each cell holds 10 * row + column, so a value names the place it came from: 23 can only be
    // row 2, column 3.
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 3; ++col)
            ok("m(" + std::to_string(row) + "," + std::to_string(col) +
               ") = " + std::to_string(10 * row + col));
    // With just a starting corner given, the extract runs to the last row and column: from (2,2)
    // of a 3 by 3 matrix it keeps 22, 23, 32 and 33.
    ok("matrix sub = @subextract(m, 2, 2)");
    EXPECT_EQ(shape("SUB"), (std::pair{2, 2}));
    EXPECT_EQ(element("SUB", 1, 1), 22);
    EXPECT_EQ(element("SUB", 2, 2), 33);
    ok("vector c3 = @columnextract(m, 3)");
    EXPECT_EQ(element("C3", 2, 1), 23);
    ok("rowvector r = @rowextract(m, 2)");
    EXPECT_EQ(element("R", 1, 3), 23);
    ok("vector dm = @getmaindiagonal(m)");
    EXPECT_EQ(element("DM", 3, 1), 33);
    // The matrix is stacked column by column, so element 4 is the top of column 2, which is 12;
    // stacking by rows would give 21.
    ok("vector v9 = @vec(m)");
    EXPECT_EQ(element("V9", 4, 1), 12);
    EXPECT_EQ(run("vector e = @columnextract(m, 4)"), errIndexRange);
    EXPECT_EQ(run("vector e = @vec(1)"), errOperandType);

    ok("matrix(5,5) big");
    ok("matrix(2,2) s = 1");
    ok("s(2,2) = 9");
    // The top left cell of s lands on (2,3), so s(2,2) = 9 lands on (3,4). Cells outside the
    // placed block keep their zero, as (1,1) shows.
    ok("matplace(big, s, 2, 3)");
    EXPECT_EQ(element("BIG", 2, 3), 1);
    EXPECT_EQ(element("BIG", 3, 4), 9);
    EXPECT_EQ(element("BIG", 1, 1), 0);
    ok("vector(5) c5 = 33");
    ok("colplace(big, c5, 1)");
    EXPECT_EQ(element("BIG", 3, 1), 33);
    EXPECT_EQ(run("colplace(big, c5, 9)"), errIndexRange);
    // c3 was extracted from a three-row matrix, while a column of big has five rows.
    EXPECT_EQ(run("colplace(big, c3, 1)"), errSizeMismatch);
    EXPECT_EQ(run("matplace(big, 1, 1, 1)"), errExpectingType);
    EXPECT_EQ(errorDetail(), "matrix");
}

TEST_F(MatrixStatements, TransformationsAndTheirTypeErrors)
{
    ok("matrix(2,3) m = 2");
    // The other cells are 2, so the 5 at (1,3) marks the place to follow: the transpose must carry
    // it to (3,1).
    ok("m(1,3) = 5");
    ok("matrix t = @transpose(m)");
    EXPECT_EQ(shape("T"), (std::pair{3, 2}));
    EXPECT_EQ(element("T", 3, 1), 5);
    ok("vector(3) v = 1");
    ok("rowvector tv = @transpose(v)");
    EXPECT_EQ(shape("TV"), (std::pair{1, 3}));
    ok("sym(2) s = 1");
    EXPECT_EQ(run("matrix e = @transpose(s)"), errTransposeMatrix);
    // This missing value serves the @nan check below, which must replace it in the result and
    // leave the one in M itself alone.
    ok("m(2,2) = na");
    EXPECT_EQ(run("matrix e = @inverse(@filledmatrix(2, 2, na))"), errNaInMatrix);
    EXPECT_EQ(run("matrix e = @inverse(1)"), errInverseMatrix);
    // Eigenvalues are asked of a general matrix here; the error is about the missing sym type.
    EXPECT_EQ(run("matrix e = @eigenvalues(m)"), errEigenSym);
    ok("matrix n = @nan(m, -1)");
    EXPECT_EQ(element("N", 2, 2), -1);
    EXPECT_TRUE(isNA(element("M", 2, 2)));
    ok("matrix rp = @replace(m, 5, 6)");
    EXPECT_EQ(element("RP", 1, 3), 6);
    ok("matrix dg = @makediagonal(v)");
    EXPECT_EQ(shape("DG"), (std::pair{3, 3}));
    EXPECT_EQ(element("DG", 2, 2), 1);
    EXPECT_EQ(run("matrix e = @makediagonal(m)"), errVectorArgument);
    ok("matrix full = @explode(s)");
    // ASSERT stops the test on a missing object, since the next line dereferences the pointer.
    ASSERT_NE(find("FULL"), nullptr);
    EXPECT_EQ(find("FULL")->typeCode(), typeMatrix);
    EXPECT_EQ(shape("FULL"), (std::pair{2, 2}));
    EXPECT_EQ(run("matrix e = @explode(m)"), errOperandType);
    EXPECT_EQ(errorDetail(), "sym");
    // @implode goes from matrix to sym and @explode from sym to matrix; each refuses an argument
    // that already has its result type.
    ok("sym s2 = @implode(@identity(2))");
    EXPECT_EQ(run("sym e = @implode(s)"), errOperandType);
}

TEST_F(MatrixStatements, InverseAndSolveAgainstExactValues)
{
    // command/statement/testdata/inverse_solve_fixture.py: the inverse of A is
    // (1/263) [52 17 2; -32 30 19; -9 -8 30], and A x = b has x = (1, -2, 4).
    makeSystem();
    ok("matrix ai = @inverse(a)");
    // These are the numerators over the determinant 263, kept whole so that the expected values
    // are exact up to the one division.
    const double inverse[3][3] = {{52, 17, 2}, {-32, 30, 19}, {-9, -8, 30}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(element("AI", row + 1, col + 1), inverse[row][col] / 263, 1e-15)
                << row << "," << col;
    // Putting x = (1, -2, 4) back gives b row by row: 4 + 4 + 4 = 12, 3 - 12 - 16 = -25 and 2 - 2
    // + 32 = 32.
    ok("vector x3 = @solvesystem(a, b)");
    EXPECT_NEAR(element("X3", 1, 1), 1, 1e-14);
    EXPECT_NEAR(element("X3", 2, 1), -2, 1e-14);
    EXPECT_NEAR(element("X3", 3, 1), 4, 1e-14);
    // Along the first row the determinant is 4 x 52 + 2 x 32 - 9 = 263; the trace is 4 + 6 + 8 =
    // 18.
    EXPECT_NEAR(valueOf("@det(a)"), 263, 1e-11);
    EXPECT_NEAR(valueOf("@trace(a)"), 18, 1e-15);
    EXPECT_EQ(valueOf("@rank(a)"), 3);
    EXPECT_EQ(valueOf("@issingular(a)"), 0);
    // With the arguments swapped, the vector b stands where the coefficient matrix belongs.
    EXPECT_EQ(run("vector e = @solvesystem(b, a)"), errSolveMatrix);
    EXPECT_EQ(run("scalar e = @det(1)"), errOperandType);
}

TEST_F(MatrixStatements, SingularValuesWriteOnlyIntoAVectorAndAMatrix)
{
    makeSystem();
    // Both outputs are declared without a size and so start with one element; the shapes checked
    // below show that @svd resizes them to fit A.
    ok("vector w");
    ok("matrix vv");
    ok("matrix uu = @svd(a, w, vv)");
    EXPECT_EQ(shape("UU"), (std::pair{3, 3}));
    EXPECT_EQ(shape("W"), (std::pair{3, 1}));
    EXPECT_EQ(shape("VV"), (std::pair{3, 3}));
    // The product of the singular values is |det A| = 263.
    EXPECT_NEAR(element("W", 1, 1) * element("W", 2, 1) * element("W", 3, 1), 263, 1e-10);
    // A scalar cannot receive the singular values. The statement must fail and leave S at 1, not
    // overwrite it.
    ok("scalar s = 1");
    EXPECT_EQ(run("matrix e = @svd(a, s)"), errOperandType);
    clearError();
    EXPECT_EQ(scalar("S"), 1);
    // b is a vector and the third argument has to be a matrix, so a column vector is not accepted
    // in its place.
    EXPECT_EQ(run("matrix e = @svd(a, w, b)"), errOperandType);
}

TEST_F(MatrixStatements, MomentsConversionsAndSeriesElements)
{
    named("Z", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    auto *three = new series_list();
    three->addNameList(vstring("X Y Z"), false, true, 1, false, false);
    // The rename files the group under G3, and only then can statements find it by name.
    ASSERT_TRUE(three->rename(vstring("G3"), true, true));
    ok("matrix cg = @convert(g3)");
    EXPECT_EQ(shape("CG"), (std::pair{10, 3}));
    EXPECT_EQ(element("CG", 3, 2), 9);
    EXPECT_EQ(element("CG", 10, 3), 2);
    ok("vector cx = @convert(x)");
    EXPECT_EQ(shape("CX"), (std::pair{10, 1}));
    ok("matrix m = @identity(2)");
    EXPECT_EQ(run("matrix e = @convert(m)"), errNotConvertible);
    EXPECT_EQ(errorSubject(), "Matrix");
    ok("sym xx = @inner(g)");
    // Over 1 to 10 the squares sum to 385 and the cubes to 3025, which is the cross product of i
    // and i squared.
    EXPECT_EQ(element("XX", 1, 1), 385);
    EXPECT_EQ(element("XX", 2, 1), 3025);
    EXPECT_EQ(valueOf("@inner(x)"), 385);
    EXPECT_EQ(valueOf("@inner(3)"), 9);
    ok("vector(2) v = 2");
    EXPECT_EQ(valueOf("@dot(v, v)"), 8);
    ok("matrix o = @outer(v, v)");
    EXPECT_EQ(element("O", 2, 2), 4);
    // The observation is named by a string label. The bare number 5 is a type error, and the label
    // "11" lies past the ten observations.
    EXPECT_EQ(valueOf("@elem(x, \"5\")"), 5);
    EXPECT_EQ(run("scalar e = @elem(x, 5)"), errOperandType);
    EXPECT_EQ(run("scalar e = @elem(x, \"11\")"), errIndexRange);
    ok("sym cv = @cov(g)");
    EXPECT_NEAR(element("CV", 1, 1), 8.25, 1e-12); // variance of 1..10, divisor n
    EXPECT_NEAR(valueOf("@cor(x, x)"), 1, 1e-14);
    EXPECT_EQ(run("scalar e = @cov(1)"), errInvalidObjectType);
    // Over a sample of the first four observations only: (1 + 4 + 9 + 16).
    clearError();
    // Narrowing the current sample changes the forms without a sample argument: the same
    // @convert(g3) that gave 10 rows now gives 4.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1 4"), 0));
    ok("matrix c4 = @convert(g3)");
    EXPECT_EQ(shape("C4"), (std::pair{4, 3}));
    EXPECT_EQ(valueOf("@inner(x)"), 30);
}

// A sample object S14 of the first four observations, where X is 1..4 and Y
// 1, 4, 9, 16: X'X = 30, X'Y = 100, Y'Y = 354; with divisor n the variance
// of X is 1.25 and the covariance of X and Y (1.5*6.5 + 0.5*3.5 + 0.5*1.5 +
// 1.5*8.5) / 4 = 6.25.
TEST_F(MatrixStatements, SampleArgumentsOfMomentsAndConversions)
{
    auto *first4 = new sample(-1, nullptr);
    ASSERT_TRUE(first4->parse(vstring("1 4"), 0));
    ASSERT_TRUE(first4->rename(vstring("S14"), true, true));
    ok("sym xx = @inner(g, s14)");
    EXPECT_EQ(element("XX", 1, 1), 30);
    EXPECT_EQ(element("XX", 2, 1), 100);
    EXPECT_EQ(element("XX", 2, 2), 354);
    EXPECT_EQ(valueOf("@inner(x, s14)"), 30);
    EXPECT_EQ(valueOf("@inner(x, y, s14)"), 100);
    EXPECT_EQ(valueOf("@inner(x, y)"), 3025); // the sum of i^3 over 1..10
    ok("sym cv = @cov(g, s14)");
    EXPECT_NEAR(element("CV", 1, 1), 1.25, 1e-14);
    EXPECT_NEAR(element("CV", 2, 1), 6.25, 1e-14);
    EXPECT_NEAR(valueOf("@cov(x, y, s14)"), 6.25, 1e-14);
    EXPECT_NEAR(valueOf("@cor(x, x, s14)"), 1, 1e-14);
    ok("vector cx = @convert(x, s14)");
    EXPECT_EQ(shape("CX"), (std::pair{4, 1}));
    ok("matrix cg = @convert(g, s14)");
    EXPECT_EQ(shape("CG"), (std::pair{4, 2}));
    EXPECT_EQ(element("CG", 4, 2), 16);
    struct Case {
        const char *statement;
        int error;
        const char *detail;
    };
    // The functions report a wrong sample argument differently: @inner gives errIllegalSample
    // without detail, while @cov and @convert give errExpectingType with the detail "sample".
    // After a series, @inner may take a second series, but a sample in second place ends its list.
    const Case failures[] = {
        {"sym e = @inner(g, x)", errIllegalSample, ""},
        {"scalar e = @inner(x, y, x)", errIllegalSample, ""},
        {"scalar e = @inner(x, s14, s14)", errTooManyArguments, ""},
        {"sym e = @cov(g, x)", errExpectingType, "sample"},
        {"scalar e = @cov(x, y, 1)", errExpectingType, "sample"},
        {"vector e = @convert(x, y)", errExpectingType, "sample"},
    };
    for (const Case &c : failures) {
        EXPECT_EQ(run(c.statement), c.error) << c.statement;
        EXPECT_EQ(errorDetail(), c.detail) << c.statement;
    }
}

// Written x(j), the first argument of @COV and @COR is column j of x, and
// that of @CONVERT a group's member j or a series at lag j.
TEST_F(MatrixStatements, ColumnAndLagArguments)
{
    // Column 1 of m is left unset; column 2 gets 1, 2, 3 and v gets exactly twice that, so their
    // correlation must be 1.
    ok("matrix(3,2) m");
    ok("vector(3) v");
    for (int row = 1; row <= 3; ++row) {
        ok("m(" + std::to_string(row) + ",2) = " + std::to_string(row));
        ok("v(" + std::to_string(row) + ") = " + std::to_string(2 * row));
    }
    // (1, 2, 3) against (2, 4, 6): covariance 2 x 2/3 with divisor n.
    EXPECT_NEAR(valueOf("@cov(m(2), v)"), 4.0 / 3.0, 1e-14);
    EXPECT_NEAR(valueOf("@cor(m(2), v)"), 1, 1e-14);
    EXPECT_NEAR(valueOf("@cor(v, m(2))"), 1, 1e-14);
    // Cov(i, i^2) over 1..10 = 302.5 - 5.5 x 38.5 = 90.75.
    EXPECT_NEAR(valueOf("@cov(g(1), g(2))"), 90.75, 1e-12);
    EXPECT_NEAR(valueOf("@cov(x(1), y)"), 90.75, 1e-12);
    EXPECT_EQ(run("scalar e = @cov(m(3), v)"), errIndexRange); // the matrix family's own check
    // A series counts as a single column and this group has two, so x(2) and g(3) are one past the
    // end.
    EXPECT_EQ(run("scalar e = @cov(x(2), y)"), errInvalidIndex);
    EXPECT_EQ(run("scalar e = @cov(g(3), y)"), errInvalidIndex);

    // A lag of -1 puts observation t - 1 in row t: row 1 has no predecessor and is NA, row 2 holds
    // 1 and row 10 holds 9.
    ok("vector lx = @convert(x(-1))");
    EXPECT_EQ(shape("LX"), (std::pair{10, 1}));
    EXPECT_TRUE(isNA(element("LX", 1, 1)));
    EXPECT_EQ(element("LX", 2, 1), 1);
    EXPECT_EQ(element("LX", 10, 1), 9);
    ok("vector ly = @convert(g(2))");
    EXPECT_EQ(element("LY", 3, 1), 9);
    EXPECT_EQ(run("vector e = @convert(g(3))"), errInvalidIndex);
    // A lag must be a whole number.
    EXPECT_EQ(run("vector e = @convert(x(0.5))"), errInvalidIndex);
    // The index does not make a matrix convertible; it fails just as the bare matrix does.
    EXPECT_EQ(run("vector e = @convert(m(1))"), errNotConvertible);
}

TEST_F(MatrixStatements, WithoutTablesDeclarationsAndCellStatementsAreNotAvailable)
{
    ok("matrix m = 1");
    EXPECT_EQ(run("setcell(m, 1, 1, 3.14159, 8.2, \"r\")"), errNotATable);
    EXPECT_EQ(run("setline(m, 1)"), errOperandType);
    EXPECT_EQ(errorDetail(), "table");
    EXPECT_EQ(run("table(2,2) t"), errNotAvailable);
    // The argument count is checked before the object's type: m is still no table, yet the error
    // is the one for too many arguments.
    EXPECT_EQ(run("setcell(m, 1, 1, 1, 1, 1, 1)"), errTooManyArguments);
}

// A table as the statements see it, and a hook that records what they ask.
class FakeTable final : public nobject {
public:
    // The type code is all that the statement code needs to treat this object as a table; the
    // contents are left to the hook.
    int typeCode() const override { return typeTable; }
};

// Records the storing, sizing and layout requests as text, in the order they arrive, and reports
// success. Index checks and cell reads leave no record. Rows and columns arrive here counted from
// 0.
class RecordingMatrixTables final : public TableStatementHook {
public:
    nobject *makeTable(int rows, int columns) override
    {
        calls.push_back("make " + std::to_string(rows) + "x" + std::to_string(columns));
        // The caller takes over the new object: a declaration files it in the workfile, or deletes
        // it when the naming fails.
        return new FakeTable;
    }
    bool resizeTable(nobject &, int rows, int columns) override
    {
        calls.push_back("size " + std::to_string(rows) + "x" + std::to_string(columns));
        return true;
    }
    bool checkCellIndex(nobject &, int row, int column) override
    {
        // Only negative positions are refused, whatever the table's size. The error is set before
        // returning false because the callers just stop on false and rely on it.
        if (row >= 0 && column >= 0)
            return true;
        setErrorWithText(errInvalidIndex, vstring(), vstring());
        return false;
    }
    bool cellText(nobject &, int row, int column, vstring &text) override
    {
        // The text spells out the position asked for, so a displayed cell shows how the
        // statement's indices were translated.
        text = vstring(std::to_string(row) + ":" + std::to_string(column));
        return true;
    }
    bool setCellNumber(nobject &, int row, int column, double value, double format,
                       int justification, int integerDigits) override
    {
        // A stream prints 3.14159 as it was written, where std::to_string would give 3.141590 and
        // the expected text would not match.
        std::ostringstream out;
        out << "number " << row << "," << column << " " << value << " format " << format
            << " justify " << justification << " digits " << integerDigits;
        calls.push_back(out.str());
        return true;
    }
    bool setCellText(nobject &, int row, int column, const vstring &text,
                     int justification) override
    {
        calls.push_back("text " + std::to_string(row) + "," + std::to_string(column) + " " +
                        text.toStdString() + " justify " + std::to_string(justification));
        return true;
    }
    bool insertRule(nobject &, int row) override
    {
        calls.push_back("rule " + std::to_string(row));
        return true;
    }
    bool setColumnWidth(nobject &, int column, int tenths) override
    {
        calls.push_back("width " + std::to_string(column) + " " + std::to_string(tenths));
        return true;
    }

    std::vector<std::string> calls;
};

TEST_F(MatrixStatements, TableStatementsParseTheirArgumentsForTheTables)
{
    RecordingMatrixTables tables;
    // The hook is given a pointer to a local object, so it has to be taken out again before this
    // test returns.
    installTableStatementHook(&tables);
    ok("table(3,2) t");
    ok("setcell(t, 1, 2, 3.14159, 8.2, \"right\")");
    ok("setcell(t, 2, 1, \"abc\", \"c\", \"left\")");
    ok("setcell(t, 2, 2, 7, 3)");
    ok("setline(t, 2)");
    ok("setcolwidth(t, 1, 12.5)");
    ok("t(3, 1) = 4");
    ok("t(3, 2) = \"x\"");
    EXPECT_EQ(run("rnorm(t)"), errFunctionCall);
    // Cell (2,3) is asked of the hook as row 1, column 2, whose text is then shown on the status
    // line. The read is not among the recorded calls.
    EXPECT_EQ(shownText("t(2, 3)"), "String = 1:2");
    // The sized declaration makes two calls: the table is created 1 by 1 and then resized to 3 by
    // 2. Format 3 also arrives as 3 integer digits, while 8.2 arrives with -1. The width 12.5
    // becomes 125 tenths, and plain cell assignments pass format 0 and no justification.
    EXPECT_EQ(tables.calls, (std::vector<std::string>{
                                "make 1x1",
                                "size 3x2",
                                "number 0,1 3.14159 format 8.2 justify 2 digits -1",
                                "text 1,0 abc justify 0",
                                "number 1,1 7 format 3 justify -1 digits 3",
                                "rule 1",
                                "width 0 125",
                                "number 2,0 4 format 0 justify -1 digits -1",
                                "text 2,1 x justify -1",
                            }));
    // Emptied so that the check after the loop sees only what the failing statements ask for.
    tables.calls.clear();
    struct Case {
        const char *statement;
        int error;
    };
    const Case failures[] = {
        {"setcell(t, 1, 1, 3.14159, 8.2, \"q\")", errInvalidJustification},
        {"setcell(t, 1, 1, @identity(2))", errTableValue},
        {"setcell(t, 1, 1, 1, @identity(2))", errInvalidArgument},
        {"setcell(t, 1, 1)", errMissing},
        {"setcell(t, 0, 1, 1)", errInvalidIndex},
        {"setline(t, 0)", errTableIndex},
        {"setcolwidth(t, 1, -1)", errTableIndex},
        {"setcolwidth(t, 0, 5)", errTableIndex},
        {"t(1, 1) = @identity(2)", errTableValue},
        {"t = 1", errAssignedTo},
    };
    for (const Case &c : failures)
        EXPECT_EQ(run(c.statement), c.error) << c.statement;
    // Each failure must be found before anything is stored, resized or ruled, so no request may
    // have reached the recorder.
    EXPECT_TRUE(tables.calls.empty());
    installTableStatementHook(nullptr);
}

} // namespace
} // namespace zolvin
