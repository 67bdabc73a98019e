// matrix_records.cpp: writing and reading the matrix records of the matrix family.
#include "workfile/store/matrix_records.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// The single that stands for NA in a single-precision record.
constexpr float naInFileSingle = static_cast<float>(naInFile);

void reportBadMatrix(const char *detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(detail));
}

// Bytes of one stored value of a record type.
int valueWidth(int recordType)
{
    return recordType == recordSeriesSingle ? 4 : 8;
}

// Whether the header words describe an object of the kind.
bool shapeSuitsKind(const MatrixHead &head, MatrixShapeKind kind)
{
    if (head.rows < 0 || head.columns < 0 || head.elementCount < 0)
        return false;
    // Row origins are used in index arithmetic: keep them within a range's reach.
    if (head.rowOrigin < -maxWorkfileObservations || head.rowOrigin > maxWorkfileObservations)
        return false;
    const std::int64_t rows = head.rows;
    const std::int64_t columns = head.columns;
    switch (kind) {
    case MatrixShapeKind::full:
        return rows * columns == head.elementCount;
    case MatrixShapeKind::vector:
        return (rows == 1 || columns == 1) && rows * columns == head.elementCount;
    case MatrixShapeKind::symmetric:
        return rows == columns && rows * (rows + 1) / 2 == head.elementCount;
    }
    __builtin_unreachable();
}

// The stored values of the trailing part, little-endian, NA as 1e-37.
bool encodeValues(const double *values, int count, int width, std::vector<std::uint8_t> &out)
{
    try {
        out.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(width), 0);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const double value = isNA(values[i]) ? naInFile : values[i];
        std::uint8_t *at = out.data() + static_cast<std::size_t>(i) * width;
        if (width == 4)
            storeLE32(at, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
        else
            storeLE64(at, std::bit_cast<std::uint64_t>(value));
    }
    return true;
}

// Reads count singles at the position into the values (not byte-reversed in
// big-endian files: single-precision records keep their bytes).
bool readSingles(workIOFile &file, std::int64_t position, int count, double *values)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(count) * 4);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    if (!file.readAt(position, static_cast<std::int64_t>(bytes.size()), bytes.data()))
        return false;
    for (int i = 0; i < count; ++i) {
        const float single = std::bit_cast<float>(loadLE32(bytes.data() + 4 * i));
        values[i] = single == naInFileSingle ? naValue : static_cast<double>(single);
    }
    return true;
}

// Reads count doubles at the position straight into the values.
bool readDoubles(workIOFile &file, std::int64_t position, int count, double *values)
{
    if (!file.readAt(position, static_cast<std::int64_t>(count) * 8, values))
        return false;
    auto *bytes = reinterpret_cast<std::uint8_t *>(values);
    for (int i = 0; i < count; ++i) {
        std::uint64_t bits = loadLE64(bytes + 8 * i);
        if (file.isBigEndian())
            bits = reversed64(bits);
        const double value = std::bit_cast<double>(bits);
        values[i] = value == naInFile ? naValue : value;
    }
    return true;
}

bool writeMatrixObject(object &obj, workIOFile &file, ObjEntry &entry)
{
    const auto *matrix = dynamic_cast<const BaseMatrix *>(&obj);
    if (!matrix) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    const int recordType = matrix->recordTypeCode();
    return !errorPending() && writeMatrixRecord(*matrix, recordType, file, entry);
}

// A new object of the kind read from the record; null with the error set.
template <typename Kind> object *readKind(diskBuffer &buffer, MatrixShapeKind kind, Kind *made)
{
    std::unique_ptr<Kind> result(made);
    if (errorPending() || !readMatrixRecord(buffer, kind, *result))
        return nullptr;
    return result.release();
}

object *readCoefficient(diskBuffer &buffer)
{
    return readKind(buffer, MatrixShapeKind::vector, new coefficient(0));
}

object *readMatrix(diskBuffer &buffer)
{
    return readKind(buffer, MatrixShapeKind::full, new Matrix());
}

object *readVector(diskBuffer &buffer)
{
    return readKind(buffer, MatrixShapeKind::vector, new Vector());
}

object *readSym(diskBuffer &buffer)
{
    return readKind(buffer, MatrixShapeKind::symmetric, new TriangularMatrix(0));
}

// The scalar's record: its value as one double, bit for bit (NA keeps its
// own pattern), and no trailing part.
bool writeScalar(object &obj, workIOFile &file, ObjEntry &entry)
{
    const auto *scalar = dynamic_cast<const Scalar *>(&obj);
    if (!scalar) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    if (errorPending())
        return false;
    diskBuffer buffer(file, recordScalar, scalarRecordBytes);
    buffer.putDouble(scalar->value());
    return buffer.writeRecord(entry, nullptr, 0) && !errorPending();
}

object *readScalar(diskBuffer &buffer)
{
    if (errorPending())
        return nullptr;
    if (buffer.capacity() != scalarRecordBytes) {
        reportBadMatrix("a scalar record whose main part is not 8 bytes");
        return nullptr;
    }
    const double value = buffer.getDouble();
    if (errorPending())
        return nullptr;
    return new Scalar(value);
}

} // namespace

bool writeMatrixRecord(const BaseMatrix &matrix, int recordType, workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    const MatrixHead head{matrix.rowCount(),  matrix.columnCount(),        0,
                          matrix.rowOrigin(), matrix.storedElementCount(), matrix.flags()};
    std::uint8_t main[matrixHeadBytes];
    encodeMatrixHead(head, main);
    std::vector<std::uint8_t> values;
    if (!encodeValues(matrix.storage(), head.elementCount, valueWidth(recordType), values))
        return false;
    file.writeRecord(entry, recordType, main, matrixHeadBytes, values.data(),
                     static_cast<std::int64_t>(values.size()));
    return !errorPending();
}

bool readMatrixRecord(diskBuffer &buffer, MatrixShapeKind kind, BaseMatrix &target)
{
    if (errorPending())
        return false;
    if (buffer.capacity() != matrixHeadBytes) {
        reportBadMatrix("a matrix record whose main part is not 22 bytes");
        return false;
    }
    std::uint8_t main[matrixHeadBytes];
    buffer.getBytes(main, matrixHeadBytes);
    MatrixHead head = decodeMatrixHead(main);
    swapMatrixHead(head, buffer.isBigEndian());
    const ObjEntry &entry = buffer.entry();
    const int width = valueWidth(entry.recordType);
    if (!shapeSuitsKind(head, kind) ||
        entry.trailingLength != static_cast<std::int64_t>(head.elementCount) * width) {
        reportBadMatrix("a matrix record whose shape does not match its values");
        return false;
    }
    if (!target.setStoredShape(head.columns, head.rows, head.elementCount, head.rowOrigin,
                               head.flags))
        return false;
    const std::int64_t position = static_cast<std::int64_t>(entry.filePosition) + matrixHeadBytes;
    workIOFile &file = *buffer.file();
    if (width == 4)
        return readSingles(file, position, head.elementCount, target.storage());
    return readDoubles(file, position, head.elementCount, target.storage());
}

void installMatrixRecords(std::map<int, RecordReader> &readers,
                          std::map<int, RecordWriter> &writers)
{
    readers[recordCoefficient] = readCoefficient;
    readers[recordMatrix] = readMatrix;
    readers[recordVector] = readVector;
    readers[recordTriangularMatrix] = readSym;
    writers[typeSym] = writeMatrixObject;
    writers[typeMatrix] = writeMatrixObject;
    writers[typeVector] = writeMatrixObject;
    writers[typeCoef] = writeMatrixObject;
    readers[recordScalar] = readScalar;
    writers[typeScalar] = writeScalar;
}

} // namespace zolvin
