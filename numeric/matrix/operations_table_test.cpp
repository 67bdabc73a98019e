// operations_table_test.cpp: every class of the matrix family answers every operation of the
// matrix operations table, with its result or with the default error of the operation.
#include "numeric/matrix/nv_matrix.h"

#include "core/testing/na_testing.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "foreign/transfer/transfer_info.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/matrix_test_doubles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace zolvin {
namespace {

// The classes, in the order of the expectation columns.
enum Kind { plainNv, plainBase, full, vector, coef, sym, kindCount };
const char *const kindNames[kindCount] = {"nvMatrix", "BaseMatrix",  "Matrix",
                                          "Vector",   "coefficient", "TriangularMatrix"};

// An nvMatrix that answers nothing itself (as a class without matrix data does).
class PlainNvMatrix : public nvMatrix {};

// A BaseMatrix of 2 x 2 that answers only what the base answers.
class PlainBaseMatrix : public BaseMatrix {
public:
    PlainBaseMatrix() : BaseMatrix(4, 0, 0, 0) { setShapeWords(2, 2, 4); }
};

// An object of each class: 2 x 2 matrices holding 1 2 3 4, vectors of
// length 2 holding 1 2, the sym of order 2 holding 1 2 3; all named X.
std::unique_ptr<nvMatrix> makeObject(Kind kind)
{
    std::unique_ptr<nvMatrix> made;
    switch (kind) {
    case plainNv:
        made = std::make_unique<PlainNvMatrix>();
        break;
    case plainBase:
        made = std::make_unique<PlainBaseMatrix>();
        break;
    case full:
        made = std::make_unique<Matrix>(2, 2);
        break;
    case vector:
        made = std::make_unique<Vector>(2);
        break;
    case coef:
        made = std::make_unique<coefficient>(2);
        break;
    case sym:
        made = std::make_unique<TriangularMatrix>(2);
        break;
    case kindCount:
        break;
    }
    if (auto *base = dynamic_cast<BaseMatrix *>(made.get()))
        for (int i = 0; i < base->storedElementCount(); ++i)
            base->storage()[i] = i + 1;
    (void)made->setName("X", false);
    return made;
}

// A result as a number: counts and values as they are, an object or
// address as 1 (present) or 0 (none), nothing as 0. Returned objects are destroyed.
double present(const void *p)
{
    return p ? 1.0 : 0.0;
}
template <class T> double owned(T *p)
{
    std::unique_ptr<T> destroy(p);
    return present(p);
}

template <class T> T &as(nvMatrix &m)
{
    return dynamic_cast<T &>(m);
}

// -1: the operation is not in the class's table (declared by another branch).
constexpr int notInTable = -1;
using Codes = std::array<int, kindCount>;
using KindValues = std::array<double, kindCount>;

// The open file of the transfer slots: by observation, recording the last number written.
class RecordingTransferFile : public TransferFile {
public:
    void writeNumber(double value, const TransferCell &) override { written = value; }
    void writeLabel(const vstring &, const TransferCell &) override {}
    void writeDate(std::int64_t, const TransferCell &) override {}

    double written = 0; // the last number written
};
RecordingTransferFile &transferFile()
{
    static RecordingTransferFile file;
    return file;
}

constexpr Codes all(int code)
{
    return {code, code, code, code, code, code};
}

struct Row {
    const char *operation;
    std::function<double(nvMatrix &)> invoke;
    Codes errors;                 // the error each class leaves; 0 for none
    std::optional<KindValues> values; // the result of each class (failure values included)
};

using na_testing::sameValue;

// The operands some operations take.
Vector &otherVector()
{
    static Vector v(2);
    return v;
}
Matrix &otherMatrix()
{
    static Matrix m(2, 2);
    return m;
}

std::vector<Row> operationsTable()
{
    const int X = notInTable;
    const double NA = naValue;
    const TransferCell cell{1, 0, 0};
    std::vector<Row> rows = {
        // Named-object operations the matrix classes answer.
        {"1 typeCode", [](nvMatrix &m) { return double(m.typeCode()); }, all(0),
         KindValues{0, 0, 41, 42, 43, 40}},
        {"16 viewMenuIndex", [](nvMatrix &m) { return double(m.viewMenuIndex()); }, all(0),
         KindValues{0, 23, 23, 23, 23, 23}},
        {"17 procMenuIndex", [](nvMatrix &m) { return double(m.procMenuIndex()); }, all(0),
         KindValues{0, 49, 49, 49, 49, 49}},
        {"19 contextMenuIndex", [](nvMatrix &m) { return double(m.contextMenuIndex()); }, all(0),
         KindValues{0, 19, 19, 19, 19, 19}},
        {"24 copy", [](nvMatrix &m) { return owned(m.copy(vstring())); }, all(0),
         KindValues{0, 0, 1, 1, 1, 1}},
        {"31 checkIndex", [](nvMatrix &m) { return double(m.checkIndex(5, 5, true)); },
         {156, 132, 132, 132, 132, 132}, std::nullopt},
        // Matrix operations.
        {"44 columnCount", [](nvMatrix &m) { return double(m.columnCount()); },
         {156, 0, 0, 0, 0, 0}, KindValues{0, 2, 2, 1, 1, 2}},
        {"45 rowCount", [](nvMatrix &m) { return double(m.rowCount()); }, {156, 0, 0, 0, 0, 0},
         KindValues{0, 2, 2, 2, 2, 2}},
        // The statistics over the stored elements (1 2 3 4, or 1 2); the sym
        // describes its full matrix [[1,2],[2,3]].
        {"46 maximum", [](nvMatrix &m) { return m.maximum(); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 4, 4, 2, 2, 3}},
        // The linear algebra: a vector is not square (126); the sym works
        // through its full matrix [[1,2],[2,3]], the matrix is [[1,3],[2,4]].
        {"47 isSingular", [](nvMatrix &m) { return double(m.isSingular()); },
         {156, 156, 0, 126, 126, 0}, KindValues{0, 0, 0, 0, 0, 0}},
        {"48 minimum", [](nvMatrix &m) { return m.minimum(); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 1, 1, 1, 1, 1}},
        {"49 mean", [](nvMatrix &m) { return m.mean(); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 2.5, 2.5, 1.5, 1.5, 2}},
        {"50 median", [](nvMatrix &m) { return m.median(); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 2.5, 2.5, 1.5, 1.5, 2}},
        {"51 observations", [](nvMatrix &m) { return m.observations(); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 4, 4, 2, 2, 4}},
        // sqrt(variance n / (n - 1)): 1.25 x 4/3, 0.25 x 2/1, 0.5 x 4/3.
        {"52 standardDeviation", [](nvMatrix &m) { return m.standardDeviation(); },
         {156, 0, 0, 0, 0, 0},
         KindValues{NA, std::sqrt(5.0 / 3), std::sqrt(5.0 / 3), std::sqrt(0.5), std::sqrt(0.5),
                std::sqrt(2.0 / 3)}},
        {"53 sum", [](nvMatrix &m) { return m.sum(); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 10, 10, 3, 3, 8}},
        {"54 sumOfSquares", [](nvMatrix &m) { return m.sumOfSquares(); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 30, 30, 5, 5, 18}},
        {"55 variance", [](nvMatrix &m) { return m.variance(); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 1.25, 1.25, 0.25, 0.25, 0.5}},
        // Method 1 puts the median at 1-based position p m: the 2nd of 4, the 1st of 2.
        {"56 quantile", [](nvMatrix &m) { return m.quantile(0.5, 0, 1); }, {156, 0, 0, 0, 0, 0},
         KindValues{NA, 2, 2, 1, 1, 2}},
        {"57 fill", [](nvMatrix &m) { m.fill(1.5); return elementValue(m, 0, 0); },
         {156, 0, 0, 0, 0, 0}, KindValues{NA, 1.5, 1.5, 1.5, 1.5, 1.5}},
        {"58 fillNA",
         [](nvMatrix &m) {
             m.fillNA();
             return !errorPending() && isNA(elementValue(m, 0, 0)) ? 1.0 : 0.0;
         },
         {156, 0, 0, 0, 0, 0}, KindValues{0, 1, 1, 1, 1, 1}},
        {"59 resize", [](nvMatrix &m) { m.resize(1, 3, 0.0, false); return 0.0; },
         {156, 156, 0, 0, 0, 124}, std::nullopt},
        // The structural operations: the full kinds and the sym answer (placement
        // refuses the sym); placing the column (0 0) as a row needs 1 column,
        // the 2 x 2 block fits only the 2 x 2 matrix.
        {"60 extractColumn", [](nvMatrix &m) { return owned(m.extractColumn(0)); },
         {117, 117, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        {"61 placeColumn", [](nvMatrix &m) { m.placeColumn(otherVector(), 0); return 0.0; },
         {117, 117, 0, 0, 0, 117}, {}},
        {"62 conditionNumber", [](nvMatrix &m) { return m.conditionNumber(1); },
         {156, 156, 0, 126, 126, 0}, {}},
        {"63 determinant", [](nvMatrix &m) { return m.determinant(); }, {156, 156, 0, 126, 126, 0},
         KindValues{NA, NA, -2, NA, NA, -1}},
        {"64 stackColumns", [](nvMatrix &m) { return owned(m.stackColumns()); },
         {117, 117, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        {"65 stackLowerTriangle", [](nvMatrix &m) { return owned(m.stackLowerTriangle()); },
         {117, 117, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        {"66 extractDiagonal", [](nvMatrix &m) { return owned(m.extractDiagonal(nullptr)); },
         {156, 156, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        {"67 crossProduct", [](nvMatrix &m) { return owned(m.crossProduct(nullptr)); },
         {156, 156, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        {"68 inverse", [](nvMatrix &m) { return owned(m.inverse()); }, {156, 156, 0, 126, 126, 0},
         KindValues{0, 0, 1, 0, 0, 1}},
        {"69 kroneckerProduct",
         [](nvMatrix &m) { return owned(m.kroneckerProduct(otherMatrix(), nullptr)); },
         {156, 156, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        {"70 convertToVector", [](nvMatrix &m) { return owned(m.convertToVector()); },
         {156, 134, 134, 0, 0, 134}, KindValues{0, 0, 0, 1, 1, 0}},
        // Largest absolute column sums; a vector's 1-norm.
        {"71 norm", [](nvMatrix &m) { return m.norm(1); }, {156, 156, 0, 0, 0, 0},
         KindValues{NA, NA, 7, 3, 3, 5}},
        {"72 rank", [](nvMatrix &m) { return double(m.rank(0.0)); }, {156, 156, 0, 0, 0, 0},
         KindValues{0, 0, 2, 1, 1, 2}},
        {"73 extractRow", [](nvMatrix &m) { return owned(m.extractRow(0)); },
         {117, 117, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        {"74 placeRow", [](nvMatrix &m) { m.placeRow(otherVector(), 0); return 0.0; },
         {117, 117, 16, 0, 0, 117}, {}},
        {"75 solveSystem",
         [](nvMatrix &m) { m.solveSystem(otherVector(), otherVector()); return 0.0; },
         {156, 156, 0, 126, 126, 0}, {}},
        {"76 placeSubmatrix",
         [](nvMatrix &m) { m.placeSubmatrix(otherMatrix(), 0, 0); return 0.0; },
         {117, 117, 0, 16, 16, 117}, {}},
        {"77 extractSubmatrix", [](nvMatrix &m) { return owned(m.extractSubmatrix(0, 0, -1, -1)); },
         {117, 117, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        {"78 trace", [](nvMatrix &m) { return m.trace(); }, {156, 156, 0, 0, 0, 0},
         KindValues{NA, NA, 5, 1, 1, 4}},
        // The vector kinds become the unit vector (1, 0) and answer themselves.
        {"79 makeUnitVector", [](nvMatrix &m) { return present(m.makeUnitVector(2, 1)); },
         {156, 156, 156, 0, 0, 156}, KindValues{0, 0, 0, 1, 1, 0}},
        {"80 definitionText", [](nvMatrix &m) { return double(m.definitionText(3, 4) == "X"); },
         all(0), KindValues{1, 1, 1, 1, 1, 1}},
        {"81 covarianceOfColumns", [](nvMatrix &m) { return owned(m.covarianceOfColumns()); },
         {156, 156, 0, 0, 0, 0}, KindValues{0, 0, 1, 1, 1, 1}},
        // The transfer slots: a matrix's cells are (row, column), all data.
        {"82 prepareTransfer", [](nvMatrix &m) { m.prepareTransfer(transferFile().info()); return 0.0; },
         all(0), {}},
        {"83 finishTransfer", [](nvMatrix &m) { m.finishTransfer(); return 0.0; }, all(0), {}},
        {"84 discardUnreadSeries", [](nvMatrix &m) { m.discardUnreadSeries(); return 0.0; },
         all(0), {}},
        {"85 checkTransferArguments",
         [](nvMatrix &m) { return double(m.checkTransferArguments(transferFile().info(), false)); },
         all(0), KindValues{1, 1, 1, 1, 1, 1}},
        {"86 setTransferDefaults",
         [](nvMatrix &m) {
             FileInfo info;
             info.ascii.naCode = vstring();
             m.setTransferDefaults(info);
             return double(info.ascii.naCode == "NA");
         },
         all(0), KindValues{1, 1, 1, 1, 1, 1}},
        {"87 foreignFileIO", [](nvMatrix &m) { m.foreignFileIO(false, vstring(), nullptr); return 0.0; },
         all(950), {}},
        {"88 fillTransferRange",
         [](nvMatrix &m) { m.fillTransferRange(2.0, transferFile()); return elementValue(m, 0, 0); },
         {156, 0, 0, 0, 0, 0}, KindValues{NA, 2, 2, 2, 2, 2}},
        {"89 countWriteCells", [](nvMatrix &m) { return double(m.countWriteCells(transferFile())); },
         {156, 0, 0, 0, 0, 0}, KindValues{0, 4, 4, 2, 2, 4}},
        {"90 mapReadCell",
         [](nvMatrix &m) {
             TransferCell moved{5, 6, 0};
             m.mapReadCell(moved, transferFile());
             return double(moved.observation * 10 + moved.member);
         },
         all(0), KindValues{56, 56, 56, 56, 56, 56}},
        // Cell 3 row by row: (1, 1) of the 2 x 2 kinds, (3, 0) of the one-column vectors.
        {"91 cellForIndex",
         [](nvMatrix &m) {
             TransferCell found;
             m.cellForIndex(3, found, transferFile());
             return double(found.observation * 10 + found.member);
         },
         {156, 0, 0, 0, 0, 0}, KindValues{30, 11, 11, 30, 30, 11}},
        {"92 isDataCell",
         [](nvMatrix &m) { return double(m.isDataCell({1, 1, 0}, transferFile())); },
         {156, 0, 0, 0, 0, 0}, KindValues{0, 1, 1, 0, 0, 1}},
        {"93 isNameCell", [](nvMatrix &m) { return double(m.isNameCell({0, 0, 0}, transferFile())); },
         all(0), KindValues{0, 0, 0, 0, 0, 0}},
        {"94 isHeaderCell",
         [](nvMatrix &m) { return double(m.isHeaderCell({0, 0, 0}, transferFile())); }, all(0),
         KindValues{0, 0, 0, 0, 0, 0}},
        // Row 1, column 0: the second element of the matrices and vectors, the
        // packed (1, 0) of the sym. The plain nvMatrix has no element addresses.
        {"95 storeCellValue",
         [cell](nvMatrix &m) { m.storeCellValue(9.0, cell); return elementValue(m, 0, 1); },
         {200, 0, 0, 0, 0, 0}, KindValues{NA, 9, 9, 9, 9, 9}},
        {"96 setNameFromFile",
         [cell](nvMatrix &m) { m.setNameFromFile("Y", cell, transferFile()); return 0.0; }, all(0),
         {}},
        {"97 writeTargetCell",
         [cell](nvMatrix &m) {
             transferFile().written = -1.0;
             m.writeTargetCell(cell, transferFile());
             return transferFile().written;
         },
         {200, 0, 0, 0, 0, 0}, KindValues{NA, 2, 2, 2, 2, 2}},
        // Storage operations (from BaseMatrix on).
        {"98 recordTypeCode", [](nvMatrix &m) { return double(as<BaseMatrix>(m).recordTypeCode()); },
         {X, 10001, 0, 0, 0, 0}, KindValues{0, 9, 13, 14, 12, 15}},
        {"99 rowOrigin", [](nvMatrix &m) { return double(as<BaseMatrix>(m).rowOrigin()); },
         {X, 0, 0, 0, 0, 0}, KindValues{0, 0, 0, 0, 0, 0}},
        {"100 storageLength", [](nvMatrix &m) { return double(as<BaseMatrix>(m).storageLength()); },
         {X, 0, 0, 0, 0, 0}, KindValues{0, 4, 4, 2, 2, 3}},
        // (column 1, row 1): 1 x 2 + 1 for the full kinds, the first index for
        // vectors, packed 1 + 1 x 2 - 1 for the sym.
        {"101 linearIndex", [](nvMatrix &m) { return double(as<BaseMatrix>(m).linearIndex(1, 1)); },
         {X, 0, 0, 0, 0, 0}, KindValues{0, 3, 3, 1, 1, 2}},
        {"102 elementAddress",
         [](nvMatrix &m) {
             const double *address = as<BaseMatrix>(m).elementAddress(1, 1);
             return address ? *address : naValue;
         },
         {X, 0, 0, 0, 0, 0}, KindValues{0, 4, 4, 2, 2, 3}},
        {"103 replaceValue",
         [](nvMatrix &m) {
             as<BaseMatrix>(m).replaceValue(1.0, 7.0);
             return as<BaseMatrix>(m).storage()[0];
         },
         {X, 0, 0, 0, 0, 0}, KindValues{0, 7, 7, 7, 7, 7}},
        // A 2 x 2 matrix: copied by the full matrix, its lower triangle taken
        // by the sym; vectors cannot take it without resizing; the plain base
        // has no conversion from a matrix.
        {"104 assignFrom", [](nvMatrix &m) { return present(as<BaseMatrix>(m).assignFrom(&otherMatrix())); },
         {X, 174, 0, 116, 116, 0}, KindValues{0, 0, 1, 0, 0, 1}},
        // FILL: the plain base does not offer it; the others store the item.
        {"105 fillFromList",
         [](nvMatrix &m) { as<BaseMatrix>(m).fillFromList("5", {}); return as<BaseMatrix>(m).storage()[0]; },
         {X, 156, 0, 0, 0, 0}, KindValues{0, 1, 5, 5, 5, 5}},
        // Column pointers through the numeric interface: matrices and vectors
        // answer; the others keep the interface default.
        {"106 columnPointers",
         [](nvMatrix &m) { return double(bool(static_cast<const vmatrix &>(m).columnPointers(0))); },
         {200, 200, 0, 0, 0, 200}, KindValues{0, 0, 1, 1, 1, 0}},
        {"107 vmatrixColumnPointers",
         [](nvMatrix &m) { return double(bool(static_cast<const vmatrix &>(m).vmatrixColumnPointers(0))); },
         {200, 200, 0, 0, 0, 200}, KindValues{0, 0, 1, 1, 1, 0}},
    };

    // Per-column statistics of Matrix (and its vector kinds) and of the sym:
    // without a record they do nothing.
    const Codes matrixStatistic = {X, X, 0, 0, 0, X};
    const Codes symStatistic = {X, X, X, X, X, 0};
    using Statistic = void (Matrix::*)(StatisticsRecord *, int, int, int, bool) const;
    using SymStatistic = void (TriangularMatrix::*)(StatisticsRecord *, int, int, int, bool) const;
    const std::pair<const char *, Statistic> statistics[] = {
        {"110 basicStatistics", &Matrix::basicStatistics},
        {"111 sumStatistics", &Matrix::sumStatistics},
        {"112 momentStatistics", &Matrix::momentStatistics},
        {"113 medianStatistic", &Matrix::medianStatistic},
        {"114 extraStatistic", &Matrix::extraStatistic},
    };
    const std::pair<const char *, SymStatistic> symStatistics[] = {
        {"sym 108 basicStatistics", &TriangularMatrix::basicStatistics},
        {"sym 109 sumStatistics", &TriangularMatrix::sumStatistics},
        {"sym 110 momentStatistics", &TriangularMatrix::momentStatistics},
        {"sym 111 medianStatistic", &TriangularMatrix::medianStatistic},
        {"sym 112 extraStatistic", &TriangularMatrix::extraStatistic},
    };
    // No saved index is a bad block (33).
    const Codes vectorBlock = {X, X, 33, 33, 33, X};
    rows.push_back({"108 medianOfBlock",
                    [](nvMatrix &m) { return as<Matrix>(m).medianOfBlock(nullptr, 0, 1, 0); },
                    vectorBlock, std::nullopt});
    rows.push_back(
        {"109 quantileOfBlock",
         [](nvMatrix &m) { return as<Matrix>(m).quantileOfBlock(0.5, 1, nullptr, 0, 1, 0); },
         vectorBlock, std::nullopt});
    for (const auto &[name, statistic] : statistics)
        rows.push_back({name,
                        [statistic = statistic](nvMatrix &m) {
                            (as<Matrix>(m).*statistic)(nullptr, 0, 0, 0, false);
                            return 0.0;
                        },
                        matrixStatistic, std::nullopt});
    const Codes symBlock = {X, X, X, X, X, 33};
    rows.push_back(
        {"sym 106 medianOfBlock",
         [](nvMatrix &m) { return as<TriangularMatrix>(m).medianOfBlock(nullptr, 0, 1, 0); },
         symBlock, std::nullopt});
    rows.push_back({"sym 107 quantileOfBlock",
                    [](nvMatrix &m) {
                        return as<TriangularMatrix>(m).quantileOfBlock(0.5, 1, nullptr, 0, 1, 0);
                    },
                    symBlock, std::nullopt});
    for (const auto &[name, statistic] : symStatistics)
        rows.push_back({name,
                        [statistic = statistic](nvMatrix &m) {
                            (as<TriangularMatrix>(m).*statistic)(nullptr, 0, 0, 0, false);
                            return 0.0;
                        },
                        symStatistic, std::nullopt});

    // Vector operations: the covariance of (1 2) with another vector gives a
    // scalar. Sorting (1 2) by itself or by (0 0) changes nothing; the
    // ranking operations refuse a missing target (227).
    const Codes vectorOperation = {X, X, X, 0, 0, X};
    const Codes vectorSort = {X, X, X, 0, 0, X};
    const Codes vectorNoTarget = {X, X, X, 227, 227, X};
    const std::tuple<const char *, std::function<double(Vector &)>, Codes> vectorOperations[] = {
        {"115 covarianceWith",
         [](Vector &v) { return owned(v.covarianceWith(otherVector(), false)); },
         vectorOperation},
        {"117 reorderByKey",
         [](Vector &v) {
             v.reorderByKey(otherVector(), nullptr, false);
             return 0.0;
         },
         vectorSort},
        {"118 sortValues",
         [](Vector &v) {
             v.sortValues(nullptr, false);
             return 0.0;
         },
         vectorSort},
        {"119 rankValues",
         [](Vector &v) { return double(v.rankValues(nullptr, nullptr, 0, false)); },
         vectorNoTarget},
        {"120 rankDistinct",
         [](Vector &v) { return double(v.rankDistinct(nullptr, nullptr, false)); },
         vectorNoTarget},
        {"121 quantileGroups",
         [](Vector &v) { return double(v.quantileGroups(nullptr, 4, nullptr, 0, false)); },
         vectorNoTarget},
        {"122 plottingPositionsOfValues",
         [](Vector &v) {
             v.plottingPositionsOfValues(nullptr, nullptr, 0, false);
             return 0.0;
         },
         vectorNoTarget},
        {"123 distinctSortedValues",
         [](Vector &v) {
             v.distinctSortedValues(nullptr, nullptr, false);
             return 0.0;
         },
         vectorNoTarget},
        {"124 theoreticalQuantiles",
         [](Vector &v) {
             v.theoreticalQuantiles(nullptr, nullptr, 0, 0, false);
             return 0.0;
         },
         vectorNoTarget},
        {"125 empiricalQuantiles",
         [](Vector &v) {
             v.empiricalQuantiles(nullptr, 10, nullptr, 0, false);
             return 0.0;
         },
         vectorNoTarget},
    };
    for (const auto &[name, operation, codes] : vectorOperations)
        rows.push_back({name, [operation = operation](nvMatrix &m) { return operation(as<Vector>(m)); },
                        codes, std::nullopt});
    // (1 2) . (0 0) = 0.
    rows.push_back({"116 innerProduct",
                    [](nvMatrix &m) { return as<Vector>(m).innerProduct(otherVector()); },
                    {X, X, X, 0, 0, X},
                    KindValues{0, 0, 0, 0, 0, 0}});

    rows.push_back({"126 restoreMean",
                    [](nvMatrix &m) {
                        as<coefficient>(m).restoreMean();
                        return 0.0;
                    },
                    {X, X, X, X, 0, X},
                    std::nullopt});
    rows.push_back({"127 draw",
                    [](nvMatrix &m) { return double(as<coefficient>(m).draw()); },
                    {X, X, X, X, 0, X},
                    KindValues{0, 0, 0, 0, -1, 0}});
    return rows;
}

TEST(MatrixOperationsTable, EveryClassAnswersEveryOperation)
{
    int checked = 0;
    for (const Row &row : operationsTable()) {
        for (int k = 0; k < kindCount; ++k) {
            const int expectedError = row.errors[k];
            if (expectedError == notInTable)
                continue;
            clearError();
            std::unique_ptr<nvMatrix> object = makeObject(static_cast<Kind>(k));
            ASSERT_FALSE(errorPending());
            const double result = row.invoke(*object);
            const int error = errorCode();
            EXPECT_EQ(error, expectedError) << row.operation << " of " << kindNames[k];
            if (row.values) {
                EXPECT_TRUE(sameValue(result, (*row.values)[k]))
                    << row.operation << " of " << kindNames[k] << " answered " << result;
            } else if (error != 0) {
                // A failing operation answers 0, null or NA.
                EXPECT_TRUE(result == 0.0 || isNA(result))
                    << row.operation << " of " << kindNames[k] << " answered " << result;
            }
            ++checked;
        }
    }
    clearError();
    // 6 named-object rows and 44 to 97 for all six classes, 98 to 105 for
    // the five storage classes, 106 and 107 through the interface for all
    // six, the statistics of Matrix (7 rows x 3 classes) and of the sym (7),
    // the 11 vector operations (x 2) and the 2 of the coefficient vector.
    EXPECT_EQ(checked, 6 * 6 + 54 * 6 + 8 * 5 + 2 * 6 + 7 * 3 + 7 + 11 * 2 + 2);
}

// The shape and stored doubles of an object (empty for the plain nvMatrix).
std::vector<double> snapshot(const nvMatrix &m)
{
    const auto *base = dynamic_cast<const BaseMatrix *>(&m);
    if (!base)
        return {};
    std::vector<double> state = {double(base->columnCount()), double(base->rowCount())};
    state.insert(state.end(), base->storage(), base->storage() + base->storedElementCount());
    return state;
}

TEST(MatrixOperationsTable, NothingChangesWhileAnErrorIsPending)
{
    for (const Row &row : operationsTable()) {
        for (int k = 0; k < kindCount; ++k) {
            if (row.errors[k] == notInTable)
                continue;
            clearError();
            std::unique_ptr<nvMatrix> object = makeObject(static_cast<Kind>(k));
            const std::vector<double> before = snapshot(*object);
            setErrorCode(errSyntax);
            (void)row.invoke(*object);
            EXPECT_EQ(errorCode(), 14) << row.operation << " of " << kindNames[k];
            EXPECT_EQ(snapshot(*object), before) << row.operation << " of " << kindNames[k];
        }
    }
    clearError();
}

} // namespace
} // namespace zolvin
