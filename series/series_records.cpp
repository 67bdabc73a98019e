// series_records.cpp: writing and reading series records.
#include "series/series_records.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "series/series.h"
#include "workfile/store/matrix_records.h"

#include <memory>

namespace zolvin {

namespace {

bool writeSeries(object &obj, workIOFile &file, ObjEntry &entry)
{
    const auto *values = dynamic_cast<const series *>(&obj);
    if (!values) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    return writeMatrixRecord(*values, values->storageCode(), file, entry);
}

// A series from a record of type 10 or 11; null with the error set.
object *readSeries(diskBuffer &buffer)
{
    // A placeholder: the record gives the length, not the current workfile.
    auto result = std::make_unique<series>(true);
    if (errorPending() || !readMatrixRecord(buffer, MatrixShapeKind::vector, *result))
        return nullptr;
    if (result->columnCount() != 1) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("a series record that is not one column"));
        return nullptr;
    }
    return result.release();
}

} // namespace

void installSeriesRecords()
{
    registerRecordWriter(typeSeries, writeSeries);
    registerRecordReader(seriesRecordDoubles, readSeries);
    registerRecordReader(seriesRecordSingle, readSeries);
}

} // namespace zolvin
