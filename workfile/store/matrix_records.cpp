// matrix_records.cpp: writing and reading the matrix records of the matrix family.
#include "workfile/store/matrix_records.h"

#include "core/objects/type_codes.h"
#include "core/objects/worker_pool.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/memory/virtual_memory.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/io_specification.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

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
    unreachable();
}

// Values moved at a time when a record's values are read: few system calls,
// and a block small enough to stay in the processor's cache between the read
// and the pass that replaces the file's NA.
constexpr int readBlock = 1 << 17;
// Blocks from which a record's values are shared among the worker pool's
// threads (see readValuesShared): a long series.
constexpr int sharedReadParts = 2;
// Values converted and written at a time, through the file's own reused
// buffer: the system keeps a file written in large pieces in large pages of
// its cache, and a load of the file just saved reads those faster (a file
// written in 256 KB pieces reads back about a fifth slower than one written
// in 2 MB pieces).
constexpr int writeBlock = 1 << 18;

// Whether a double's bytes in memory are those the file keeps (little-endian).
constexpr bool memoryKeepsFileOrder = std::endian::native == std::endian::little;

constexpr std::uint64_t naInFileBits = std::bit_cast<std::uint64_t>(naInFile);

// Whether the bits are those of an NA (a NaN or an infinity: all exponent bits set).
constexpr bool isNABits(std::uint64_t bits)
{
    constexpr std::uint64_t exponentBits = 0x7FF0000000000000ULL;
    return (bits & exponentBits) == exponentBits;
}

// The stored form of count values: little-endian, NA as 1e-37, width bytes each.
void encodeValues(const double *values, int count, int width, std::uint8_t *out)
{
    if (width == 8 && memoryKeepsFileOrder) {
        // The bytes are the file's already: only NA is replaced.
        for (int i = 0; i < count; ++i) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(values[i]);
            const std::uint64_t stored = isNABits(bits) ? naInFileBits : bits;
            std::memcpy(out + 8 * static_cast<std::size_t>(i), &stored, 8);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const double value = isNA(values[i]) ? naInFile : values[i];
        std::uint8_t *at = out + static_cast<std::size_t>(i) * width;
        if (width == 4)
            storeLE32(at, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
        else
            storeLE64(at, std::bit_cast<std::uint64_t>(value));
    }
}

// The values of n stored singles (not byte-reversed in big-endian files:
// single-precision records keep their bytes).
void decodeSingles(const std::uint8_t *bytes, int n, double *values)
{
    for (int i = 0; i < n; ++i) {
        const float single = std::bit_cast<float>(loadLE32(bytes + 4 * i));
        values[i] = single == naInFileSingle ? naValue : static_cast<double>(single);
    }
}

// The scan for the file's NA in one version per processor kind, chosen once
// at load time where the compiler can build several.
// Makes every value whose bits are the file's NA (1e-37) NA, in place; the
// values are in the memory's byte order.
ZOLVIN_PROCESSOR_VERSIONS("avx2", "default") void replaceNAInFile(double *values, int n)
{
    // The caller passes a block the read has just written, still in the
    // processor's cache, so the values cross memory once. The file's NA is
    // rare: each group of sixty-four values is only read, its half-words
    // compared with the NA's in vector registers (a compare every processor
    // has), and only a group where some half-word matched is written again,
    // four values at a time, each value equal to the NA taking NA's bits.
    using Halves = std::uint32_t __attribute__((vector_size(32)));
    using Lanes = std::uint64_t __attribute__((vector_size(32)));
    constexpr auto low = static_cast<std::uint32_t>(naInFileBits);
    constexpr auto high = static_cast<std::uint32_t>(naInFileBits >> 32);
    const Halves halves = {low, high, low, high, low, high, low, high};
    const Lanes pattern = {naInFileBits, naInFileBits, naInFileBits, naInFileBits};
    const Lanes na = {naBits, naBits, naBits, naBits};
    constexpr int perVector = static_cast<int>(sizeof(Lanes) / sizeof(double));
    constexpr int group = 64;
    int start = 0;
    for (; start + group <= n; start += group) {
        Halves any = {};
        for (int at = start; at < start + group; at += perVector) {
            Halves lanes;
            std::memcpy(&lanes, values + at, sizeof lanes);
            any |= static_cast<Halves>(lanes == halves);
        }
        std::uint64_t words[4];
        std::memcpy(words, &any, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) == 0)
            continue;
        for (int at = start; at < start + group; at += perVector) {
            Lanes lanes;
            std::memcpy(&lanes, values + at, sizeof lanes);
            const auto matched = static_cast<Lanes>(lanes == pattern);
            lanes = (lanes & ~matched) | (na & matched);
            std::memcpy(values + at, &lanes, sizeof lanes);
        }
    }
    for (int i = start; i < n; ++i)
        if (std::bit_cast<std::uint64_t>(values[i]) == naInFileBits)
            values[i] = naValue;
}

// Whether any of the n values is an NA (see isNABits). The values are only
// read, in vector registers: the exponent bits of each value's upper
// half-word are compared (a compare of 32-bit lanes, which every processor
// of the kind has; the lower half-words' lanes are masked out).
ZOLVIN_PROCESSOR_VERSIONS("avx2", "default") bool holdsNA(const double *values, int n)
{
    using Halves = std::uint32_t __attribute__((vector_size(32)));
    constexpr std::uint32_t exponent = 0x7FF00000U;
    const Halves exponents = {0, exponent, 0, exponent, 0, exponent, 0, exponent};
    const Halves upper = {0, ~0U, 0, ~0U, 0, ~0U, 0, ~0U};
    constexpr int perVector = static_cast<int>(sizeof(Halves) / sizeof(double));
    constexpr int group = 64;
    int i = 0;
    for (; i + group <= n; i += group) {
        Halves any = {};
        for (int at = i; at < i + group; at += perVector) {
            Halves lanes;
            std::memcpy(&lanes, values + at, sizeof lanes);
            any |= static_cast<Halves>((lanes & exponents) == exponents) & upper;
        }
        std::uint64_t words[4];
        std::memcpy(words, &any, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) != 0)
            return true;
    }
    for (; i < n; ++i)
        if (isNABits(std::bit_cast<std::uint64_t>(values[i])))
            return true;
    return false;
}

// Writes the values as the record's trailing part a block at a time. Doubles
// in the memory's byte order are the file's bytes already: a block without NA
// goes to the file straight from the values; any other block is converted
// first into the file's reused buffer.
bool writeValues(workIOFile &file, const double *values, int count, int width)
{
    if (count == 0)
        return true;
    const int block = std::min(writeBlock, count);
    const bool sameOrder = width == 8 && memoryKeepsFileOrder;
    std::uint8_t *bytes = nullptr;
    for (int start = 0; start < count; start += block) {
        const int n = std::min(block, count - start);
        const std::int64_t length = static_cast<std::int64_t>(n) * width;
        if (sameOrder && !holdsNA(values + start, n)) {
            if (!file.writeTrailing(values + start, length))
                return false;
            continue;
        }
        if (!bytes)
            bytes = file.blockBuffer(static_cast<std::size_t>(block) * width);
        if (!bytes)
            return false;
        encodeValues(values + start, n, width, bytes);
        if (!file.writeTrailing(bytes, length))
            return false;
    }
    return true;
}

// The values of n stored doubles in a file of the other byte order than the
// memory's (or a big-endian file), 1e-37 as NA.
void decodeDoubles(const std::uint8_t *bytes, int n, bool bigEndianFile, double *values)
{
    for (int i = 0; i < n; ++i) {
        std::uint64_t bits = loadLE64(bytes + 8 * static_cast<std::size_t>(i));
        if (bigEndianFile)
            bits = reversed64(bits);
        values[i] = bits == naInFileBits ? naValue : std::bit_cast<double>(bits);
    }
}

// Reads the count doubles at the position, in the memory's byte order, into
// the values with the worker pool's threads. A part is the values on one
// large page of the memory: the first write to a large page has the system
// clear all of it while other writers to the page wait, so two threads
// filling one page would clear it one after the other. Each part is read a
// block at a time, its thread replacing the file's NA in a block while the
// block is in its processor's cache. False, with no error set, when the
// stream cannot be read by several threads at once or any part comes short:
// the caller then reads in order, which reports what went wrong.
bool readValuesShared(IOSpecification &stream, std::int64_t position, int count, double *values)
{
    WorkerPool &pool = WorkerPool::shared();
    constexpr int pageValues = static_cast<int>(platform::largePageBytes / sizeof(double));
    // The values before the first large page boundary form the first part.
    const auto address = reinterpret_cast<std::uintptr_t>(values);
    const int lead =
        static_cast<int>((platform::largePageBytes - address % platform::largePageBytes) %
                         platform::largePageBytes / sizeof(double));
    const int firstEnd = std::min(count, lead == 0 ? pageValues : lead);
    const int parts = 1 + (count - firstEnd + pageValues - 1) / pageValues;
    if (pool.participants() < 2 || parts < 2 ||
        (count + readBlock - 1) / readBlock < sharedReadParts)
        return false;
    std::atomic<bool> failed{false};
    pool.run(parts, pool.participants(), [&](int part, int) {
        const int first = part == 0 ? 0 : firstEnd + (part - 1) * pageValues;
        const int end = part == 0 ? firstEnd : std::min(count, first + pageValues);
        for (int start = first; start < end; start += readBlock) {
            if (failed.load(std::memory_order_relaxed))
                return;
            const int n = std::min(readBlock, end - start);
            const std::int64_t bytes = static_cast<std::int64_t>(n) * 8;
            if (stream.readConcurrently(position + static_cast<std::int64_t>(start) * 8,
                                        values + start, bytes) != bytes) {
                failed.store(true, std::memory_order_relaxed);
                return;
            }
            replaceNAInFile(values + start, n);
        }
    });
    return !failed.load();
}

// Reads count values of the width at the position into the values, a block
// at a time, each block converted while it is still in the processor's
// cache. Doubles in the memory's byte order are read straight into the values
// and their NA replaced in place; other widths and orders go through the
// file's reused buffer.
bool readValues(workIOFile &file, std::int64_t position, int count, int width, double *values)
{
    if (count == 0)
        return true;
    const bool sameOrder = width == 8 && memoryKeepsFileOrder && !file.isBigEndian();
    if (sameOrder && file.checkRange(position, static_cast<std::int64_t>(count) * 8, "data") &&
        readValuesShared(file.stream(), position, count, values))
        return true;
    if (errorPending())
        return false;
    const int block = std::min(readBlock, count);
    std::uint8_t *bytes =
        sameOrder ? nullptr : file.blockBuffer(static_cast<std::size_t>(block) * width);
    if (!sameOrder && !bytes)
        return false;
    for (int start = 0; start < count; start += block) {
        const int n = std::min(block, count - start);
        void *into = sameOrder ? static_cast<void *>(values + start) : bytes;
        if (!file.readAt(position + static_cast<std::int64_t>(start) * width,
                         static_cast<std::int64_t>(n) * width, into))
            return false;
        if (sameOrder)
            replaceNAInFile(values + start, n);
        else if (width == 4)
            decodeSingles(bytes, n, values + start);
        else
            decodeDoubles(bytes, n, file.isBigEndian(), values + start);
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
    const int width = valueWidth(recordType);
    const std::int64_t trailing = static_cast<std::int64_t>(head.elementCount) * width;
    if (file.beginRecord(entry, recordType, main, matrixHeadBytes, trailing) == 0)
        return !errorPending();
    return writeValues(file, matrix.storage(), head.elementCount, width) && !errorPending();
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
    const std::int64_t position = static_cast<std::int64_t>(entry.filePosition) + matrixHeadBytes;
    workIOFile &file = *buffer.file();
    // The values must be in the file before room is made for them.
    if (!file.checkRange(position, entry.trailingLength, "matrix values") ||
        !target.setStoredShape(head.columns, head.rows, head.elementCount, head.rowOrigin,
                               head.flags))
        return false;
    return readValues(file, position, head.elementCount, width, target.storage());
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
