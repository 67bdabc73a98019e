// covariance_views.cpp: the covariance and correlation sheets of a group.
#include "output/covariance_views.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

namespace zolvin {

namespace {

// Width of every column, tenths of a character.
constexpr int matrixColumnWidth = 120;
// Numbers in the best fit of 11 characters, a blank apart in 12-character columns.
constexpr double matrixNumberFormat = -11;

// Row 0 and column 0 get the member texts; the other cells the matrix.
void fillLabelledMatrix(DenseTable &table, const series_list &group, const TriangularMatrix &values)
{
    const int k = group.count();
    for (int i = 0; i < k; ++i) {
        const vstring text = group.getMemberText(i);
        table.setText(i + 1, 0, text);
        table.setText(0, i + 1, text);
    }
    for (int col = 0; col < k; ++col)
        for (int row = 0; row < k; ++row)
            table.setNumber(col + 1, row + 1, *values.elementAddress(col, row), matrixNumberFormat);
}

} // namespace

CovaTable::CovaTable(const series_list &group, bool correlation, const workfile &wf)
    : DenseTable(group.count() + 1, group.count() + 1, matrixColumnWidth, false)
{
    if (errorPending())
        return;
    std::unique_ptr<TriangularMatrix> covariance(group.covariance(wf.currentSample()));
    if (!covariance)
        return;
    matrix_.reset(correlation ? covariance->toCorrelation() : covariance.release());
    if (!matrix_)
        return;
    fillLabelledMatrix(*this, group, *matrix_);
    setShowLabelRows(false);
    setTitle(correlation ? "Correlation Matrix" : "Covariance Matrix");
}

CovaTable::~CovaTable() = default;

bool CovaTable::isLive() const
{
    return true;
}

DenseTable *makePairwiseMatrixTable(const series_list &group, bool correlation)
{
    if (errorPending())
        return nullptr;
    const workfile *wf = currentWorkfile();
    const std::unique_ptr<TriangularMatrix> values(
        group.pairwiseCovariance(correlation, nullptr, wf ? wf->currentSample() : nullptr));
    if (!values)
        return nullptr;
    auto table = std::make_unique<DenseTable>(group.count() + 1, group.count() + 1,
                                              matrixColumnWidth, false);
    fillLabelledMatrix(*table, group, *values);
    table->setTitle(correlation ? "Pairwise Correlation Matrix" : "Pairwise Covariance Matrix");
    return errorPending() ? nullptr : table.release();
}

} // namespace zolvin
