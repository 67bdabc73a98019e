// kalman_extract.cpp: the filter's results copied out one row per observation, into a matrix or
// across series, with the kinds of the available signals spread back over all n signals.
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "statespace/kalman_filter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zolvin {

namespace {

// One row of a copy: element col of observation t, wherever the target keeps it.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    // Used for kinds that need spreading over the signals, one element at a time; `whole` takes an
    // object that already fills its row.
    virtual void put(int col, double value) = 0;
    virtual void whole(const nvMatrix &object) = 0;
};

class MatrixRow final : public RowWriter {
public:
    MatrixRow(Matrix &matrix, int t) : matrix_(matrix), t_(t) {}
    void put(int col, double value) override
    {
        // Storage runs column by column: with 10 rows, column 2 of observation 3 is element 23.
        // The cast makes the product a `size_t`, which keeps large matrices from overflowing an
        // int.
        matrix_.storage()[static_cast<std::size_t>(col) * matrix_.rowCount() + t_] = value;
    }
    void whole(const nvMatrix &object) override { kalman_filter::storeRow(matrix_, t_, object); }

private:
    Matrix &matrix_;
    int t_;
};

class SeriesRow final : public RowWriter {
public:
    SeriesRow(std::span<const SeriesTarget> series, int observation)
        : series_(series), observation_(observation)
    {
    }
    void put(int col, double value) override
    {
        const SeriesTarget &target = series_[col];
        // Widened before the addition so that the sum cannot overflow. A position outside the
        // series is dropped silently: with offset -2, observation 1 gives -1 and is skipped,
        // observation 2 lands on element 0.
        const long long position = static_cast<long long>(target.offset) + observation_;
        if (position >= 0 && position < target.series->storedElementCount())
            target.series->storage()[position] = value;
    }
    void whole(const nvMatrix &object) override
    {
        kalman_filter::storeSeriesRow(series_, observation_, object);
    }

private:
    std::span<const SeriesTarget> series_;
    int observation_;
};

} // namespace

// The number of columns or series one observation needs. Symmetric kinds count one packed
// triangle, so n = 3 gives 6.
int kalman_filter::kindWidth(std::uint32_t kind) const
{
    const int m = m_, n = n_;
    switch (kind) {
    case 1:
    case 4:
    case 8:
    case 64:
    case 128:
    case 2048:
        return n;
    case 2:
    case 16:
    case 32:
        return n * (n + 1) / 2;
    case 512:
    case 1024:
    case 8192:
    case 0x4000:
    case 0x10000:
        return m;
    case 4096:
    case 0x8000:
        return m * (m + 1) / 2;
    case 256:
        return m * n;
    // Zero marks a kind that cannot be extracted, and both extract methods refuse it. Flags joined
    // together end here too: 1 and 2 make 3, which matches no case.
    default:
        return 0;
    }
}

void kalman_filter::storeRow(Matrix &matrix, int t, const nvMatrix &object)
{
    matrix.storeVector(static_cast<const BaseMatrix &>(object), t, false);
}

void kalman_filter::storeSeriesRow(std::span<const SeriesTarget> series, int observation,
                                   const nvMatrix &object)
{
    scatterVectorToSeries(series, static_cast<const BaseMatrix &>(object), observation);
}

namespace {

// Observation t of the kind through the writer (the filter has run for the kind).
void writeObservation(kalman_filter &filter, std::uint32_t kind, int t, int m, int n,
                      RowWriter &row)
{
    const nvMatrix *object = filter.result(kind, t);
    if (object == nullptr) {
        // The pending error also ends the loop in `extractRows`, so no later observation is
        // written.
        setErrorCode(errInternal);
        return;
    }
    const double *values = static_cast<const BaseMatrix *>(object)->storage();
    const int width = filter.kindWidth(kind);
    const bool allMissing = filter.missingCount[t] == n;
    switch (kind) {
    case 8:
    case 64:
    case 128: {
        // The whole row is set to NA first, because the loop below reaches only the available
        // signals.
        for (int col = 0; col < n; ++col)
            row.put(col, naValue);
        if (allMissing)
            return;
        filter.selectAvailableSignals(t);
        const int k = static_cast<const BaseMatrix *>(object)->storedElementCount();
        // The result holds only the k available signals. With n = 3 and `availableIndex` 0 and 2,
        // values 0 and 1 go to columns 0 and 2, and column 1 stays NA. When k equals n the
        // positions already agree.
        for (int i = 0; i < k; ++i)
            row.put(k < n ? filter.availableIndex[i] : i, values[i]);
        return;
    }
    case 16:
    case 32: {
        for (int col = 0; col < width; ++col)
            row.put(col, naValue);
        filter.selectAvailableSignals(t);
        const int k = static_cast<const TriangularMatrix *>(object)->order();
        for (int j = 0; j < k; ++j)
            for (int i = j; i < k; ++i) {
                // Row and column are both mapped to full signal numbers, then packed again for
                // order n. With signals 0 and 2 available, element (1, 0) of the order 2 triangle
                // becomes element (2, 0) of the order 3 one.
                const int si = k < n ? filter.availableIndex[i] : i;
                const int sj = k < n ? filter.availableIndex[j] : j;
                row.put(static_cast<int>(packedIndex(si, sj, n)), values[packedIndex(i, j, k)]);
            }
        return;
    }
    case 256: {
        // Unlike the kinds above, signals that are not available read as zero here, not NA.
        for (int col = 0; col < width; ++col)
            row.put(col, 0.0);
        filter.selectAvailableSignals(t);
        const int k = static_cast<const Matrix *>(object)->columnCount();
        for (int i = 0; i < k; ++i) {
            // Each signal owns m neighbouring columns. With m = 2, a source column 1 that stands
            // for signal 2 moves from values 2 and 3 to columns 4 and 5.
            const int s = k < n ? filter.availableIndex[i] : i;
            for (int j = 0; j < m; ++j)
                row.put(s * m + j, values[static_cast<std::size_t>(i) * m + j]);
        }
        return;
    }
    default:
        row.whole(*object);
        return;
    }
}

} // namespace

void kalman_filter::extractToMatrix(std::uint32_t kind, Matrix &matrix)
{
    if (errorPending())
        return;
    const int width = kindWidth(kind);
    // Checked before the filter runs, so an unfit target costs no computation. A larger matrix
    // than needed is accepted.
    if (width == 0 || matrix.columnCount() < width || matrix.rowCount() < observations_) {
        setErrorCode(errInternal);
        return;
    }
    extractRows(kind, [&](int t) { return std::make_unique<MatrixRow>(matrix, t); });
}

void kalman_filter::extractToSeries(std::uint32_t kind, std::span<const SeriesTarget> series,
                                    int first)
{
    if (errorPending())
        return;
    const int width = kindWidth(kind);
    if (width == 0 || series.size() < static_cast<std::size_t>(width)) {
        setErrorCode(errInternal);
        return;
    }
    // Observation t goes to `first + t`, and each target then adds its own offset: first 5 and
    // offset -2 put observation 0 at element 3.
    extractRows(kind, [&](int t) { return std::make_unique<SeriesRow>(series, first + t); });
}

template <class MakeRow> void kalman_filter::extractRows(std::uint32_t kind, MakeRow makeRow)
{
    // The filter must run for this kind before `writeObservation` asks for its results. If it
    // fails, or `pump_` answers nonzero, the target is left unwritten.
    run(kind);
    if (errorPending() || pump_() != 0)
        return;
    // An error raised midway stops the copy, but rows already written remain. Each writer is a
    // temporary that lives just for its own call.
    for (int t = 0; t < observations_ && !errorPending(); ++t)
        writeObservation(*this, kind, t, m_, n_, *makeRow(t));
}

} // namespace zolvin
