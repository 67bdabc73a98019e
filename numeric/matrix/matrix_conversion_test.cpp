// matrix_conversion_test.cpp: assignment with conversion between matrix kinds, series and groups.
#include "numeric/matrix/matrix_conversion.h"

#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/matrix_test_doubles.h"

#include <gtest/gtest.h>

#include <memory>

namespace zolvin {
namespace {

using matrix_testing::makeSample;
using matrix_testing::matrixOf;
using matrix_testing::MatrixTest;
using matrix_testing::storedValues;
using matrix_testing::TestGroup;
using matrix_testing::TestSeries;

// Turns the setting "Auto Label" on for the life of the guard.
class AutoLabelOn {
public:
    AutoLabelOn() : saved_(zolvinIni().autoLabel) { zolvinIni().autoLabel = true; }
    ~AutoLabelOn() { zolvinIni().autoLabel = saved_; }

private:
    bool saved_;
};

// Assignment as a command does it: resizing as given, no lag texts.
bool assignWith(object &target, const object &source, bool resize, const sample *smpl = nullptr,
                bool dropMissing = true)
{
    return BaseMatrix::assign(&target, &source, resize, smpl, nullptr, nullptr, dropMissing);
}

TEST_F(MatrixTest, SameLayoutCopiesTheDoubles)
{
    auto column = matrixOf(1, 3, {1, 2, 3});
    Vector v(5);
    ASSERT_TRUE(assignWith(v, *column, true));
    EXPECT_TRUE(v.isColumn());
    EXPECT_EQ(v.length(), 3);
    EXPECT_EQ(storedValues(v), (std::vector<double>{1, 2, 3}));

    // A one-row matrix makes a row vector; a vector into a matrix keeps its shape.
    auto row = matrixOf(3, 1, {4, 5, 6});
    ASSERT_TRUE(assignWith(v, *row, true));
    EXPECT_FALSE(v.isColumn());
    Matrix m(2, 2);
    ASSERT_TRUE(assignWith(m, v, true));
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(storedValues(m), (std::vector<double>{4, 5, 6}));

    // Equal shapes need no resizing.
    coefficient coef(3);
    Vector same(3);
    same.storage()[1] = 9.0;
    ASSERT_TRUE(assignWith(coef, same, false));
    EXPECT_EQ(coef.storage()[1], 9.0);
}

TEST_F(MatrixTest, SizeChecksBeforeConverting)
{
    auto column = matrixOf(1, 3, {1, 2, 3});
    auto wide = matrixOf(3, 2, {1, 2, 3, 4, 5, 6});
    const struct {
        const char *what;
        std::unique_ptr<BaseMatrix> target;
        const BaseMatrix *source;
        bool resize;
        int error;
    } cases[] = {
        {"3 x 1 into a vector of 5, no resizing", std::make_unique<Vector>(5), column.get(), false,
         116},
        {"2 x 3 into a vector", std::make_unique<Vector>(5), wide.get(), true, 134},
        {"2 x 3 into a coefficient vector", std::make_unique<coefficient>(5), wide.get(), true,
         134},
        {"2 x 3 into a sym", std::make_unique<TriangularMatrix>(2), wide.get(), true, 124},
        {"2 x 3 into a sym, no resizing", std::make_unique<TriangularMatrix>(2), wide.get(), false,
         116},
    };
    for (const auto &c : cases) {
        clearError();
        EXPECT_FALSE(assignWith(*c.target, *c.source, c.resize)) << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what;
    }
}

TEST_F(MatrixTest, AssignFromRefusesResizingBeforeTheSquareTest)
{
    TriangularMatrix sym(2);
    auto wide = matrixOf(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(sym.assignFrom(wide.get()), nullptr);
    EXPECT_EQ(errorCode(), 116);
    clearError();
    // The copy constructor of a sym goes the same way.
    TriangularMatrix fromWide(*wide);
    EXPECT_EQ(errorCode(), 116);
}

TEST_F(MatrixTest, SymAndMatrixConvertBothWays)
{
    TriangularMatrix sym(2);
    const double packed[] = {1, 2, 3};
    std::copy_n(packed, 3, sym.storage());
    Matrix full;
    ASSERT_TRUE(assignWith(full, sym, true));
    // Rows (1 2) and (2 3).
    EXPECT_EQ(full.rowCount(), 2);
    EXPECT_EQ(storedValues(full), (std::vector<double>{1, 2, 2, 3}));

    // Back: the lower triangle, without a symmetry test.
    auto lower = matrixOf(3, 3, {1, 2, 3, 99, 5, 6, 99, 99, 9});
    TriangularMatrix target(1);
    ASSERT_TRUE(assignWith(target, *lower, true));
    EXPECT_EQ(target.order(), 3);
    EXPECT_EQ(storedValues(target), (std::vector<double>{1, 2, 3, 5, 6, 9}));

    // With the symmetry test the same matrix is refused.
    EXPECT_EQ(Matrix::copyLowerToTriangular(*lower, nullptr, true), nullptr);
    EXPECT_EQ(errorCode(), 124);
    clearError();
    std::unique_ptr<TriangularMatrix> made(Matrix::copyLowerToTriangular(full, nullptr, true));
    ASSERT_TRUE(made);
    EXPECT_EQ(storedValues(*made), (std::vector<double>{1, 2, 3}));

    // A new full matrix from a sym.
    std::unique_ptr<Matrix> expanded(sym.toMatrix(nullptr));
    EXPECT_EQ(storedValues(*expanded), (std::vector<double>{1, 2, 2, 3}));
}

TEST_F(MatrixTest, UnlistedPairsAreATypeMismatch)
{
    TriangularMatrix sym(1);
    Vector v(1);
    EXPECT_FALSE(assignWith(v, sym, true));
    EXPECT_EQ(errorCode(), 174);
    EXPECT_EQ(errorSubject(), "SYM");
    EXPECT_EQ(errorDetail(), "vector");
    EXPECT_EQ(errorMessageText().toStdString().find("SYM assigned to vector"), 0u);
    clearError();

    // A target outside the matrix family.
    struct ScalarStandIn : nobject {
        int typeCode() const override { return typeScalar; }
    } scalar;
    auto m = matrixOf(1, 1, {1});
    EXPECT_FALSE(assignWith(scalar, *m, true));
    EXPECT_EQ(errorCode(), 174);
    EXPECT_EQ(errorSubject(), "MATRIX");
    EXPECT_EQ(errorDetail(), "scalar");
}

TEST_F(MatrixTest, AssignWithoutSourceOrOntoItself)
{
    Matrix m(1, 1);
    EXPECT_FALSE(BaseMatrix::assign(&m, nullptr, true, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(errorCode(), 158);
    clearError();
    m.storage()[0] = 4.0;
    EXPECT_TRUE(assignWith(m, m, false));
    EXPECT_EQ(m.storage()[0], 4.0);
    // Nothing while an error is pending.
    auto other = matrixOf(1, 1, {7});
    setErrorCode(errSyntax);
    EXPECT_FALSE(assignWith(m, *other, false));
    EXPECT_EQ(m.storage()[0], 4.0);
}

TEST_F(MatrixTest, VectorToSeriesFillsTheIncludedObservations)
{
    // Sample 2..8 without 4 and 5: five included observations 2, 3, 6, 7, 8.
    auto smpl = makeSample(10, 2, 8, {4, 5});
    ASSERT_EQ(smpl->included(), 5);
    TestSeries series(10);
    series.fill(-1.0);
    auto three = matrixOf(1, 3, {1, 2, 3});
    ASSERT_TRUE(assignWith(series, *three, true, smpl.get()));
    EXPECT_EQ(storedValues(series), (std::vector<double>{-1, -1, 1, 2, -1, -1, 3, -1, -1, -1}));

    Vector six(6);
    (void)six.setName("SIX", false);
    EXPECT_FALSE(assignWith(series, six, true, smpl.get()));
    EXPECT_EQ(errorCode(), 129);
    EXPECT_EQ(errorSubject(), "SIX");
    clearError();

    // A lag text on the target, a two-dimensional source, no series layer.
    const vstring lag("-1");
    EXPECT_EQ(Vector::toSeries(*three, smpl.get(), &lag, &series), nullptr);
    EXPECT_EQ(errorCode(), 135);
    clearError();
    auto square = matrixOf(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(Vector::toSeries(*square, smpl.get(), nullptr, &series), nullptr);
    EXPECT_EQ(errorCode(), 429);
    clearError();
    std::unique_ptr<Vector> made(Vector::toSeries(*three, smpl.get(), nullptr, nullptr));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->typeCode(), typeSeries);
    EXPECT_EQ(made->storage()[6], 3.0);
    EXPECT_TRUE(isNA(made->storage()[9]));
    installMatrixConversionServices(nullptr);
    EXPECT_EQ(Vector::toSeries(*three, smpl.get(), nullptr, nullptr), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject(), "Series");
}

TEST_F(MatrixTest, ConvertedSeriesGetAHistoryLine)
{
    AutoLabelOn autoLabel;
    auto smpl = makeSample(10, 0, 9);
    TestSeries series(10);
    auto unnamed = matrixOf(1, 2, {1, 2});
    ASSERT_TRUE(assignWith(series, *unnamed, true, smpl.get()));
    Vector named(2);
    (void)named.setName("V", false);
    ASSERT_TRUE(assignWith(series, named, true, smpl.get()));
    EXPECT_EQ(seriesLayer.history,
              (std::vector<std::string>{"Converted from a matrix or vector",
                                        "Converted from the matrix/vector V"}));

    // Matrix to group: the group's series take the columns and the line.
    TestSeries x(10), y(10);
    TestGroup group;
    group.add(&x, 0);
    group.add(&y, 0);
    auto last2 = makeSample(10, 8, 9);
    auto m = matrixOf(2, 2, {1, 2, 3, 4});
    ASSERT_TRUE(assignWith(group, *m, true, last2.get()));
    EXPECT_EQ(x.storage()[9], 2.0);
    EXPECT_EQ(y.storage()[8], 3.0);
    EXPECT_EQ(seriesLayer.history.size(), 3u);
}

TEST_F(MatrixTest, NoHistoryWithAutoLabelOff)
{
    auto smpl = makeSample(10, 0, 9);
    TestSeries series(10);
    auto m = matrixOf(1, 2, {1, 2});
    ASSERT_TRUE(assignWith(series, *m, true, smpl.get()));
    EXPECT_TRUE(seriesLayer.history.empty());
}

TEST_F(MatrixTest, SeriesToVectorOverTheSample)
{
    TestSeries series(10, {0, 1, naValue, 3, 4, 5, 6, 7, 8, 9});
    auto smpl = makeSample(10, 1, 4);
    Vector v(10);
    // Drop missing: the NA at observation 2 is skipped.
    ASSERT_TRUE(assignWith(v, series, true, smpl.get(), true));
    EXPECT_EQ(storedValues(v), (std::vector<double>{1, 3, 4}));
    // Keep missing: every included observation gives an element.
    ASSERT_TRUE(assignWith(v, series, true, smpl.get(), false));
    EXPECT_EQ(v.length(), 4);
    EXPECT_TRUE(isNA(v.storage()[1]));
    // The source lag text reaches the series layer.
    const vstring lag("1");
    ASSERT_TRUE(BaseMatrix::assign(&v, &series, true, smpl.get(), &lag, nullptr, false));
    ASSERT_EQ(v.length(), 4);
    // Observations 1 to 4 read at lead 1: values of 2 (NA) to 5.
    EXPECT_TRUE(isNA(v.storage()[0]));
    EXPECT_EQ(v.storage()[1], 3.0);
    EXPECT_EQ(v.storage()[3], 5.0);
    // A matrix target becomes one column.
    Matrix m(3, 3);
    ASSERT_TRUE(assignWith(m, series, true, smpl.get(), true));
    EXPECT_EQ(m.columnCount(), 1);
    EXPECT_EQ(m.rowCount(), 3);
    // Without resizing the shapes must agree first.
    EXPECT_FALSE(assignWith(m, series, false, smpl.get(), true));
    EXPECT_EQ(errorCode(), 116);
}

TEST_F(MatrixTest, GroupToMatrixWithLags)
{
    // X = 0..9; Y = 10..19 with an NA at observation 3, read at lead 1.
    TestSeries x(10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    TestSeries y(10, {10, 11, 12, naValue, 14, 15, 16, 17, 18, 19});
    TestGroup group;
    group.add(&x, 0);
    group.add(&y, 1);
    auto smpl = makeSample(10, 0, 9);
    Matrix m(2, 10);

    // Every observation: the lead of Y is NA at observation 2 (Y(3)) and
    // after the workfile's last observation (Y(10)).
    ASSERT_TRUE(assignWith(m, group, true, smpl.get(), false));
    EXPECT_EQ(m.rowCount(), 10);
    EXPECT_EQ(m.column(0)[9], 9.0);
    EXPECT_EQ(m.column(1)[0], 11.0);
    EXPECT_TRUE(isNA(m.column(1)[2]));
    EXPECT_TRUE(isNA(m.column(1)[9]));

    // Dropping missing values leaves observations 0, 1 and 3 to 8.
    ASSERT_TRUE(assignWith(m, group, true, smpl.get(), true));
    EXPECT_EQ(m.rowCount(), 8);
    EXPECT_EQ(storedValues(m),
              (std::vector<double>{0, 1, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18, 19}));
}

TEST_F(MatrixTest, LoadFromSeriesChecksAndAppends)
{
    TestSeries x(10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto empty = makeSample(10, 5, 4);
    auto smpl = makeSample(10, 2, 4);
    Matrix m(1, 3);
    EXPECT_FALSE(Matrix::loadFromSeries(m, x, empty.get(), false));
    EXPECT_EQ(errorCode(), 29);
    clearError();
    Matrix notSeries(1, 1);
    EXPECT_FALSE(Matrix::loadFromSeries(m, notSeries, smpl.get(), false));
    EXPECT_EQ(errorCode(), 75);
    clearError();

    ASSERT_TRUE(Matrix::loadFromSeries(m, x, smpl.get(), false));
    ASSERT_TRUE(Matrix::loadFromSeries(m, x, smpl.get(), true));
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(storedValues(m), (std::vector<double>{2, 3, 4, 2, 3, 4}));

    Matrix shortTarget(1, 2);
    EXPECT_FALSE(Matrix::loadFromSeries(shortTarget, x, smpl.get(), true));
    EXPECT_EQ(errorCode(), 125);
}

TEST_F(MatrixTest, CopyColumnOverSampleChecksBothObjects)
{
    TestSeries x(10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto smpl = makeSample(10, 3, 5, {4});
    // A matrix covering observations 2 to 6 (row origin 2): rows 3..5 go to
    // stored rows 1..3, also the excluded observation 4.
    Matrix target(2, 5, 2);
    ASSERT_TRUE(Matrix::copyColumnOverSample(target, x, *smpl, 1, 0, 0));
    EXPECT_EQ(storedValues(target), (std::vector<double>{0, 0, 0, 0, 0, 0, 3, 4, 5, 0}));
    // Lag 1 starts one observation earlier.
    ASSERT_TRUE(Matrix::copyColumnOverSample(target, x, *smpl, 0, 0, 1));
    EXPECT_EQ(target.column(0)[0], 2.0);

    const struct {
        int targetColumn, sourceColumn, lag;
    } bad[] = {{2, 0, 0}, {0, 1, 0}, {0, 0, 2}};
    for (const auto &c : bad) {
        clearError();
        EXPECT_FALSE(
            Matrix::copyColumnOverSample(target, x, *smpl, c.targetColumn, c.sourceColumn, c.lag));
        EXPECT_EQ(errorCode(), 19) << c.targetColumn << c.sourceColumn << c.lag;
    }
}

TEST_F(MatrixTest, ConstructorsFromMatrixLikeObjects)
{
    auto source = matrixOf(2, 2, {1, 2, 3, 4});
    Matrix copy(*source);
    EXPECT_EQ(storedValues(copy), (std::vector<double>{1, 2, 3, 4}));

    // A vector stays one-dimensional; a sym takes the source's row count as its order.
    Vector notAVector(*source);
    EXPECT_EQ(errorCode(), 429);
    EXPECT_EQ(notAVector.length(), 0);
    clearError();
    TriangularMatrix sym(*source);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(storedValues(sym), (std::vector<double>{1, 2, 4}));

    // A matrix from a series over the current workfile sample.
    auto current = makeSample(10, 0, 3);
    matrix_testing::CurrentSample context(current.get());
    TestSeries x(10, {5, 6, 7, 8});
    Matrix fromSeries(x);
    EXPECT_EQ(storedValues(fromSeries), (std::vector<double>{5, 6, 7, 8}));
    Vector fromVector(fromSeries);
    EXPECT_EQ(fromVector.length(), 4);
}

} // namespace
} // namespace zolvin
