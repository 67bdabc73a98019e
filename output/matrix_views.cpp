// matrix_views.cpp: the descriptive statistics table and the covariance and correlation tables
// of the matrix kinds, and the view hook through which the matrices reach them.
#include "output/matrix_views.h"

#include "output/descriptive_stats_table.h"
#include "output/spreadsheet.h"
#include "workfile/store/workfile.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_views.h"
#include "numeric/matrix/triangular_matrix.h"
#include "platform/clock/clock.h"
#include "stats/index/statistics_record.h"

#include <ctime>

namespace zolvin {

namespace {

// Widths of the matrix tables: every column, and the statistics' label column.
constexpr int matrixViewColumnWidth = 120;
constexpr int matrixViewLabelWidth = 140;
// Rows of the statistics table: the column headings, the count (the last row
// used) and the table's row count.
constexpr int headingRow = 2;
constexpr int countRow = 17;
constexpr int statisticsRows = 20;
// Row flags of the date line and of the row under it.
constexpr int dateRowFlags = 320;
constexpr int headingRowFlags = 324;

// Writes the statistics of one column into table column col + 1. False with
// the error pending when the statistics failed.
bool writeColumnStatistics(DenseTable &table, const Matrix &matrix, int column)
{
    StatisticsRecord record;
    matrix.momentStatistics(&record, 0, 0, column, false);
    matrix.medianStatistic(&record, 0, 0, column, false);
    if (errorPending())
        return false;
    writeStatisticsColumn(table, column + 1, headingRow, "C" + formatInt(column + 1), record);
    return !errorPending();
}

// The spreadsheet of a matrix, vector or sym: its elements under the column
// labels C1, C2, ... with the rows R1, R2, ... (a sym in full). It follows
// the matrix as the live spreadsheet will.
std::unique_ptr<DenseTable> makeMatrixSheet(const BaseMatrix &source)
{
    if (errorPending())
        return nullptr;
    std::unique_ptr<Matrix> expanded;
    const BaseMatrix *values = &source;
    if (source.typeCode() == typeSym) {
        expanded.reset(static_cast<const TriangularMatrix &>(source).toMatrix(nullptr));
        values = expanded.get();
    }
    if (!values || errorPending())
        return nullptr;
    const int columns = values->columnCount();
    const int rows = values->rowCount();
    auto table =
        std::make_unique<ActiveDenseTable>(columns + 1, rows + 1, matrixViewColumnWidth, true);
    if (errorPending())
        return nullptr;
    table->setTitle(source.nameText());
    for (int col = 0; col < columns; ++col)
        table->setText(col + 1, 0, source.columnLabel(col));
    for (int row = 0; row < rows && !errorPending(); ++row) {
        table->setText(0, row + 1, "R" + formatInt(row + 1));
        for (int col = 0; col < columns; ++col)
            if (const double *element = values->elementAddress(col, row))
                table->setNumber(col + 1, row + 1, *element, 0);
    }
    return errorPending() ? nullptr : std::move(table);
}

// The live sheet of a matrix object; a matrix that is no workfile object
// (none current) is shown through a filled copy.
viewObject *makeLiveMatrixSheet(BaseMatrix &matrix)
{
    auto *object = dynamic_cast<nobject *>(&matrix);
    if (!object || !currentWorkfile())
        return makeMatrixSheet(matrix).release();
    auto sheet = std::make_unique<MatrixTable>(object, currentWorkfile(), matrixViewColumnWidth);
    return errorPending() ? nullptr : sheet.release();
}

// The views of the matrix kinds through the tables of this layer.
class MatrixViewsOfTables final : public MatrixViewHook {
public:
    viewObject *makeMatrixView(BaseMatrix &matrix, MatrixViewKind kind) override
    {
        switch (kind) {
        case MatrixViewKind::sheet:
            return makeLiveMatrixSheet(matrix);
        case MatrixViewKind::statistics:
            return makeMatrixStatisticsTable(matrix).release();
        case MatrixViewKind::correlation:
        case MatrixViewKind::covariance: {
            auto table =
                std::make_unique<MatrixCovaTable>(matrix, kind == MatrixViewKind::correlation);
            return errorPending() ? nullptr : table.release();
        }
        }
        return nullptr;
    }
};

} // namespace

MatrixCovaTable::MatrixCovaTable(const BaseMatrix &source, bool correlation)
    : DenseTable(source.columnCount() + 1, source.columnCount() + 1, matrixViewColumnWidth, true),
      moments_(source.covarianceOrCorrelation(correlation))
{
    setTitle(correlation ? "Correlation Matrix" : "Covariance Matrix");
    if (!moments_ || errorPending())
        return;
    const int n = source.columnCount();
    for (int col = 0; col < n; ++col) {
        const vstring label = source.columnLabel(col);
        setText(col + 1, 0, label);
        setText(0, col + 1, label);
        for (int row = 0; row < n; ++row)
            setNumber(col + 1, row + 1, *moments_->elementAddress(col, row), 0);
    }
}

MatrixCovaTable::~MatrixCovaTable() = default;

std::unique_ptr<DenseTable> makeMatrixStatisticsTable(const BaseMatrix &source)
{
    if (errorPending())
        return nullptr;
    // A sym is summarised through its full square, released on every path.
    std::unique_ptr<Matrix> expanded;
    const Matrix *matrix = dynamic_cast<const Matrix *>(&source);
    if (source.typeCode() == typeSym) {
        expanded.reset(static_cast<const TriangularMatrix &>(source).toMatrix(nullptr));
        matrix = expanded.get();
    }
    if (!matrix || errorPending())
        return nullptr;
    const int columns = matrix->columnCount();
    std::unique_ptr<DenseTable> table = std::make_unique<ActiveDenseTable>(
        columns + 1, statisticsRows, matrixViewColumnWidth, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, matrixViewLabelWidth);
    table->setTitle(source.nameText());
    const auto now = static_cast<std::time_t>(platform::programClock().wallSeconds());
    table->setText(0, 0, "Date: " + formatDate(now) + "   Time: " + formatTimeOfDay(now));
    table->setRowFlags(0, dateRowFlags);
    table->setRowFlags(1, headingRowFlags);
    writeStatisticLabels(*table, headingRow);
    if (matrix->rowCount() < 1 || columns < 1) {
        table->hideRowsFrom(0);
        return errorPending() ? nullptr : std::move(table);
    }
    for (int column = 0; column < columns; ++column)
        if (!writeColumnStatistics(*table, *matrix, column))
            return nullptr;
    table->hideRowsFrom(countRow + 1);
    return errorPending() ? nullptr : std::move(table);
}

void installMatrixViews()
{
    static MatrixViewsOfTables views;
    installMatrixViewHook(&views);
}

} // namespace zolvin
