// matrix_conversion.cpp: assignment with conversion between matrix kinds, series and groups.
#include "numeric/matrix/matrix_conversion.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/dates/sample_data.h"
#include "core/dates/sample_services.h"
#include "core/memory/scratch_space.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_internal.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>

namespace zolvin {

namespace {

MatrixConversionServices defaultServices;
// Points at a live object at all times: it starts at the defaults, and installing null puts them
// back, so matrixConversionServices can dereference it without a test.
MatrixConversionServices *installedServices = &defaultServices;

// Error 950 naming the feature that only a higher layer can give.
void reportNotAvailable(const char *feature)
{
    setErrorWithText(errNotAvailable, vstring(feature), vstring());
}

// Whether two kinds share one storage layout: the same code of 40 or more, or
// both among matrix, vector and coefficient vector.
bool sharesLayout(int targetCode, int sourceCode)
{
    const auto isFullKind = [](int code) {
        return code == typeMatrix || code == typeVector || code == typeCoef;
    };
    // Equal codes below typeSym do not count as a shared layout, so group into group is left to
    // convert, which reports it as a mismatch. Sym into sym passes the first test; matrix into
    // coefficient vector passes the second.
    return (targetCode == sourceCode && targetCode >= typeSym) ||
           (isFullKind(targetCode) && isFullKind(sourceCode));
}

// Same layout: the target (resized when marked) takes the source's doubles
// in storage order.
bool copyStorage(BaseMatrix &target, const BaseMatrix &source, bool resizeTarget)
{
    if (resizeTarget)
        target.resize(source.columnCount(), source.rowCount(), 0.0, false);
    // A resize that raised an error must stop here, before doubles are written into storage that
    // may not have the expected size.
    if (errorPending())
        return false;
    // The smaller count bounds both the read and the write, whatever shapes the two objects end up
    // with.
    const int count = std::min(target.storedElementCount(), source.storedElementCount());
    if (count > 0)
        std::copy(source.storage(), source.storage() + count, target.storage());
    target.markModified();
    return true;
}

// A group's members as the sample's exclusion of missing values reads them:
// member i is column i, its shift the column's lag, its values the member's
// series from observation 0 (the column's start).
class GroupColumns final : public SeriesColumnList {
public:
    GroupColumns(const nvMatrix &group, const ColumnPointers &columns)
        : group_(group), columns_(columns)
    {
    }
    int memberCount() const override { return columns_.columnCount(); }
    int memberShift(int i) const override { return group_.columnLag(i); }
    std::span<const double> memberValues(int i) const override
    {
        return {columns_[i].start, static_cast<std::size_t>(group_.rowCount())};
    }

private:
    // Both members are references, so the object must not outlive the group or its column
    // pointers. loadGroup uses it only as a temporary within one call.
    const nvMatrix &group_;
    const ColumnPointers &columns_;
};

// Group to matrix over the sample; with dropMissing over a copy of the sample
// without the observations where any member is NA.
bool loadGroup(Matrix &target, const nvMatrix &group, const sample *smpl, bool dropMissing)
{
    // A null sample is passed on as well, because loadFromSeries is where the missing observations
    // are reported.
    if (!smpl || !dropMissing)
        return Matrix::loadFromSeries(target, group, smpl, false);
    const ColumnPointers columns = group.columnPointers(0);
    if (!columns)
        return false;
    // The exclusion narrows a copy, so the caller's sample keeps its observations. With ten
    // observations and a second member read at lead 1 that is NA at observation 3, observations 2
    // and 9 drop out and the matrix gets 8 rows. If nothing is left, the included count of 0 makes
    // loadFromSeries raise errInsufficientObservations; an error raised by the exclusion itself
    // stops it at its first test.
    sample narrowed(*smpl);
    if (errorPending())
        return false;
    (void)narrowed.excludeMissing(GroupColumns(group, columns), nullptr, 0, 0, 9999);
    return Matrix::loadFromSeries(target, group, &narrowed, false);
}

// Series to vector or matrix: the series' values over the sample as a
// temporary vector, which is then assigned with resizing.
bool assignFromSeries(nvMatrix &target, const Vector &series, const sample *smpl,
                      const vstring *sourceLag, bool dropMissing)
{
    if (!smpl) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    // The service hands over a new vector, which the smart pointer frees on each path out. The
    // flag is inverted because the service asks what to keep while the caller says what to drop.
    std::unique_ptr<Vector> values(
        matrixConversionServices().extractSeriesVector(series, *smpl, !dropMissing, sourceLag));
    if (!values || errorPending())
        return false;
    // Goes back through assign so that the target takes the shape of the extracted values.
    // Resizing is allowed here even though the caller's own permission was already tested against
    // the full length of the series.
    return BaseMatrix::assign(&target, values.get(), true, sampleContext().currentSample(), nullptr,
                              nullptr, true);
}

// The conversions between kinds with different layouts.
bool convert(nvMatrix &target, const nvMatrix &source, const sample *smpl, const vstring *sourceLag,
             const vstring *targetLag, bool dropMissing)
{
    // The type codes choose the conversion, and the casts only supply typed pointers. A cast alone
    // would not do: a series is also a Vector, so vectorTarget is set for vectors and series
    // alike.
    const int t = target.typeCode();
    const int s = source.typeCode();
    auto *matrixTarget = dynamic_cast<Matrix *>(&target);
    auto *vectorTarget = dynamic_cast<Vector *>(&target);
    auto *symTarget = dynamic_cast<TriangularMatrix *>(&target);
    const auto *matrixSource = dynamic_cast<const Matrix *>(&source);
    const auto *vectorSource = dynamic_cast<const Vector *>(&source);
    const auto *symSource = dynamic_cast<const TriangularMatrix *>(&source);
    if (s == typeGroup && t == typeMatrix && matrixTarget)
        return loadGroup(*matrixTarget, source, smpl, dropMissing);
    if (s == typeSym && t == typeMatrix && symSource && matrixTarget)
        return symSource->toMatrix(matrixTarget) != nullptr;
    if (s == typeMatrix && t == typeGroup && matrixSource) {
        if (!smpl) {
            setErrorCode(errInsufficientObservations);
            return false;
        }
        if (!matrixConversionServices().loadGroupFromMatrix(target, *matrixSource, *smpl))
            return false;
        // The history line comes after the data, so a failed load leaves none. labelConversion
        // returns nothing, hence the separate look at the error state.
        labelConversion(source, &target, smpl);
        return !errorPending();
    }
    // Passing false skips the symmetry test: values above the diagonal are ignored without an
    // error, even when they differ from those below it.
    if (s == typeMatrix && t == typeSym && matrixSource && symTarget)
        return Matrix::copyLowerToTriangular(*matrixSource, symTarget, false) != nullptr;
    // A coefficient vector is not accepted as a source here and ends in the mismatch report below.
    if ((s == typeMatrix || s == typeVector) && t == typeSeries && matrixSource && vectorTarget) {
        if (!Vector::toSeries(*matrixSource, smpl, targetLag, vectorTarget))
            return false;
        labelConversion(source, &target, smpl);
        return !errorPending();
    }
    if (s == typeSeries && (t == typeVector || t == typeMatrix) && vectorSource)
        return assignFromSeries(target, *vectorSource, smpl, sourceLag, dropMissing);
    reportAssignMismatch(target, source);
    return false;
}

} // namespace

// ---- Services -------------------------------------------------------------------

Vector *MatrixConversionServices::makeSeries()
{
    // Setting the error here lets callers such as Vector::toSeries simply pass the null on without
    // reporting anything themselves.
    reportNotAvailable("Series");
    return nullptr;
}

Vector *MatrixConversionServices::extractSeriesVector(const Vector &series, const sample &smpl,
                                                      bool keepMissing, const vstring *lagText)
{
    reportNotAvailable("Series");
    return nullptr;
}

bool MatrixConversionServices::loadGroupFromMatrix(nvMatrix &group, const Matrix &source,
                                                   const sample &smpl)
{
    reportNotAvailable("Groups");
    return false;
}

void MatrixConversionServices::addConversionHistory(nvMatrix &target, const vstring &text,
                                                    const sample &smpl)
{
    target.addHistoryLine(text, &smpl);
}

MatrixConversionServices &matrixConversionServices()
{
    return *installedServices;
}

void installMatrixConversionServices(MatrixConversionServices *services)
{
    // The pointer is stored without taking ownership. Conversions fetch the services anew at each
    // use, so a change takes effect from the next call.
    installedServices = services ? services : &defaultServices;
}

void labelConversion(const object &source, nvMatrix *target, const sample *smpl)
{
    // The setting, a missing target and a missing sample are silent exits, not errors, since a
    // conversion is complete without its history line.
    if (errorPending() || !zolvinIni().autoLabel || !target || !smpl)
        return;
    vstring text("Converted from ");
    if (source.name()[0] != '\0')
        text += vstring("the matrix/vector ") + source.nameText();
    else
        text += "a matrix or vector";
    matrixConversionServices().addConversionHistory(*target, text, *smpl);
}

// ---- Assignment -----------------------------------------------------------------

bool BaseMatrix::assign(object *target, const object *source, bool resizeAllowed,
                        const sample *smpl, const vstring *sourceLag, const vstring *targetLag,
                        bool dropMissing)
{
    if (!source) {
        setErrorCode(errNoSource);
        return false;
    }
    if (errorPending())
        return false;
    // Comes after the test for a pending error, so even assignment onto itself fails while one is
    // set.
    if (target == source)
        return true;
    if (!target) {
        setErrorWithText(errInternal, vstring(), "assignment without a target");
        return false;
    }
    auto *to = dynamic_cast<nvMatrix *>(target);
    const auto *from = dynamic_cast<const nvMatrix *>(source);
    if (!to || !from) {
        reportAssignMismatch(*target, *source);
        return false;
    }
    const int t = to->typeCode();
    const int s = from->typeCode();
    const int c = from->columnCount();
    const int r = from->rowCount();
    bool resizeTarget = false;
    // Shapes are compared before the kinds are matched, so this also covers series and groups. A
    // series of 10 observations assigned to a 3 x 1 matrix without resizing is refused here,
    // although its sample might give just 3 values. The order of the branches decides which error
    // is seen: a 2 x 3 source for a sym gives errResizeNotAllowed when resizing is off and
    // errTriangularSize when it is on.
    if (c != to->columnCount() || r != to->rowCount()) {
        if (!resizeAllowed)
            setErrorCode(errResizeNotAllowed);
        else if (t == typeSym && c != r)
            setErrorCode(errTriangularSize);
        else if ((t == typeVector || t == typeCoef) && c != 1 && r != 1)
            setErrorCode(errTwoDimensional);
        else
            resizeTarget = true;
    }
    if (errorPending())
        return false;
    auto *storageTarget = dynamic_cast<BaseMatrix *>(to);
    const auto *storageSource = dynamic_cast<const BaseMatrix *>(from);
    // Only this path uses resizeTarget. The conversions size their own targets, because the final
    // shape can depend on the sample.
    if (sharesLayout(t, s) && storageTarget && storageSource)
        return copyStorage(*storageTarget, *storageSource, resizeTarget);
    return convert(*to, *from, smpl, sourceLag, targetLag, dropMissing);
}

// ---- Conversions ----------------------------------------------------------------

TriangularMatrix *Matrix::copyLowerToTriangular(const Matrix &source, TriangularMatrix *target,
                                                bool checkSymmetry)
try {
    if (errorPending())
        return nullptr;
    const int n = source.rowCount();
    // The source must be square in either mode; checkSymmetry only adds the comparison of the two
    // halves.
    if ((checkSymmetry && !source.isSymmetric()) || source.columnCount() != n) {
        setErrorCode(errTriangularSize);
        return nullptr;
    }
    // With a null target the caller receives a new object to own; otherwise the returned pointer
    // is the target itself. That is why the error path below deletes the result only when it was
    // made here.
    TriangularMatrix *result = target ? target : new TriangularMatrix(n);
    if (result->order() != n)
        result->resizeOrder(n, 0.0, false);
    if (errorPending()) {
        if (!target)
            delete result;
        return nullptr;
    }
    const double *values = source.storage();
    // Full storage runs down the columns, so element (row, col) is at col * n + row. Starting each
    // row at the diagonal picks the lower half: for n = 3 and values 1 2 3 99 5 6 99 99 9 the
    // result holds 1 2 3 5 6 9, and the 99s are never read.
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            *result->elementAddress(col, row) = values[col * n + row];
    result->markModified();
    return result;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

bool Matrix::loadFromSeries(Matrix &target, const nvMatrix &source, const sample *smpl, bool append)
{
    if (errorPending())
        return false;
    if (!smpl || smpl->included() <= 0) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    if (source.typeCode() != typeSeries && source.typeCode() != typeGroup) {
        setErrorCode(errNeedsSeriesOrGroup);
        return false;
    }
    const int k = source.columnCount();
    const int n = smpl->included();
    // Appended columns must be as long as the existing ones, so the target's row count has to
    // equal the included count of the sample. Without append the old shape does not matter.
    if (append && target.rowCount() != n) {
        setErrorCode(errTargetSize);
        return false;
    }
    // Appending one series to a matrix of one column gives firstColumn 1 and a new width of 2,
    // with the existing column kept by the last argument of resize.
    const int firstColumn = append ? target.columnCount() : 0;
    target.resize(firstColumn + k, n, 0.0, append);
    const ColumnPointers columns = source.columnPointers(0);
    if (errorPending() || !columns)
        return false;
    // Rows of series and groups are the workfile's observations.
    const int lastObs = source.rowCount() - 1;
    for (int member = 0; member < k; ++member) {
        // Checked once per member so that a long load can be interrupted. By then the target
        // already has its new size, so a false result does not mean that it is unchanged.
        if (pumpAndCheckBreak() != 0)
            return false;
        const int lag = source.columnLag(member);
        double *out = target.column(firstColumn + member).data();
        int row = 0;
        // Here obs walks the workfile while row counts only included observations, so the output
        // has no gaps. The test on row keeps writes within the n rows allotted.
        for (int obs = smpl->first(); obs <= smpl->last() && row < n; ++obs) {
            if (!smpl->isIncluded(obs))
                continue;
            const int shifted = obs + lag;
            // The column pointer already includes the member's lag, so the entry is read at obs
            // and not at shifted. The shifted index only tells whether the observation exists:
            // with 10 observations and lead 1, obs 9 gives 10, beyond lastObs 9, and the result is
            // NA.
            out[row++] = shifted < 0 || shifted > lastObs ? naValue : columns[member][obs];
        }
    }
    target.markModified();
    return true;
}

bool Matrix::copyColumnOverSample(nvMatrix &target, const nvMatrix &source, const sample &smpl,
                                  int targetColumn, int sourceColumn, int lag)
{
    if (errorPending())
        return false;
    // A positive lag adds that many earlier rows to the copy: a sample of 3 to 5 with lag 1 copies
    // rows 2 to 5.
    const int first = smpl.first() - lag;
    const int last = smpl.last();
    // A column fits when its logical rows first..last (after the column's own
    // lag, which lists of series add) lie in the stored rows.
    const auto fits = [first, last](const nvMatrix &m, int column) {
        if (column < 0 || column >= m.columnCount())
            return false;
        // Turns a logical row into a stored one. With row origin 2 and no column lag the shift is
        // -2, so rows 3 to 5 are stored rows 1 to 3; with lag 2 the first row would be 1 - 2 = -1
        // and the column is refused.
        const int shift = m.columnLag(column) - m.rowOrigin();
        return first + shift >= 0 && last + shift < m.rowCount();
    };
    // Both columns are tested before anything is written, since the copy loop has no bounds test
    // of its own.
    if (!fits(target, targetColumn) || !fits(source, sourceColumn)) {
        setErrorCode(errMatrixSize);
        return false;
    }
    const ColumnPointers to = target.columnPointers(0);
    const ColumnPointers from = source.columnPointers(0);
    if (!to || !from)
        return false;
    // Copies the whole range, including observations that the sample excludes between its first
    // and last.
    for (int row = first; row <= last; ++row)
        to[targetColumn][row] = from[sourceColumn][row];
    target.markModified();
    return true;
}

Vector *Vector::toSeries(const BaseMatrix &source, const sample *smpl, const vstring *targetLag,
                         Vector *target)
{
    if (errorPending())
        return nullptr;
    if (source.rowCount() > 1 && source.columnCount() > 1) {
        setErrorCode(errVectorDimension);
        return nullptr;
    }
    // An empty lag text counts as none; any other is refused, because values can only be stored at
    // the observations themselves.
    if (targetLag && !targetLag->isEmpty()) {
        setErrorCode(errLagInConversion);
        return nullptr;
    }
    if (!smpl) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    const int count = source.storedElementCount();
    // The sample may be longer than the source but not shorter. With 5 included observations, 3
    // values are accepted and 6 are refused.
    if (smpl->included() < count) {
        setErrorWithText(errSampleLength, source.nameText(), vstring());
        return nullptr;
    }
    // A null target asks the services for a new series, which then belongs to the caller.
    Vector *series = target ? target : matrixConversionServices().makeSeries();
    if (!series)
        return nullptr;
    const double *in = source.storage();
    double *out = series->storage();
    const int rows = series->storageLength();
    int next = 0;
    // Values go to included observations in order until the source runs out. For a sample of 2 to
    // 8 without 4 and 5, three values land at 2, 3 and 6; entries at other observations keep what
    // they held. The bounds on obs keep writes inside the series when the sample reaches beyond
    // it.
    for (int obs = std::max(smpl->first(), 0); obs <= smpl->last() && obs < rows && next < count;
         ++obs)
        if (smpl->isIncluded(obs))
            out[obs] = in[next++];
    series->markModified();
    return series;
}

} // namespace zolvin
