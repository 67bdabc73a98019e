// core_records.cpp: the string object, command text and sample records.
#include "workfile/store/core_records.h"

#include "core/dates/sample.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

namespace zolvin {

namespace {

// Offset of n in a sample record: after the entry of its text.
constexpr int sampleCountOffset = objEntryBytes;

// Flags moved through the record buffer at a time: one call per run of
// observations instead of one per observation.
constexpr int flagChunk = 4096;

void reportBadSample(const char *detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(detail));
}

bool writeStringObject(object &obj, workIOFile &file, ObjEntry &entry)
{
    // The writer table hands over a plain object, so the class is checked here before its text is
    // used.
    const auto *text = dynamic_cast<const StringObject *>(&obj);
    if (!text) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    return writeStringRecord(file, text->text(), recordString, entry);
}

bool writeSampleObject(object &obj, workIOFile &file, ObjEntry &entry)
{
    const auto *smpl = dynamic_cast<const sample *>(&obj);
    if (!smpl) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    return writeSampleRecord(*smpl, file, entry);
}

// A string object from a string or command text record.
object *readStringObject(diskBuffer &buffer)
{
    vstring text;
    // Reads the text from the file by way of the buffer's entry; the bytes held in the buffer are
    // not used.
    if (!readStringRecord(*buffer.file(), buffer.entry(), text))
        return nullptr;
    return new StringObject(text);
}

object *readSampleObject(diskBuffer &buffer)
{
    return readSampleRecord(buffer);
}

// Whether a stored observation number can be kept without arithmetic on it overflowing.
bool isStorableObs(std::int32_t obs)
{
    // Widened to 64 bits first, because the absolute value of the smallest 32-bit integer does not
    // fit in 32 bits.
    return std::abs(static_cast<std::int64_t>(obs)) <= maxWorkfileObservations;
}

} // namespace

// Readers are keyed by the record type and writers by the object's type code, so one class has
// different numbers in the two maps: a sample is 5 for reading and 1 for writing.
void installCoreRecords(std::map<int, RecordReader> &readers, std::map<int, RecordWriter> &writers)
{
    readers[recordString] = readStringObject;
    readers[recordCommand] = readStringObject;
    readers[recordSample] = readSampleObject;
    writers[typeString] = writeStringObject;
    writers[typeSample] = writeSampleObject;
}

bool writeSampleRecord(const sample &smpl, workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    const int n = smpl.nobs();
    // The size is exact for n flags, and the puts below must fill it in the order readSampleRecord
    // takes the fields out.
    diskBuffer buffer(file, recordSample, sampleRecordBytes(n));
    // Writes the text's own record to the file at once and puts only its entry here. The text thus
    // precedes the sample's record, as checkMemberOrder demands on loading.
    buffer.putCommand(smpl.text());
    buffer.putInt32(n);
    buffer.putInt32(smpl.first());
    buffer.putInt32(smpl.last());
    buffer.putInt32(smpl.gaps());
    buffer.putInt32(smpl.included());
    buffer.putInt32(smpl.excluded());
    buffer.putDateRecord(smpl);
    std::uint8_t flags[flagChunk] = {};
    // With 5000 observations the passes move 4096 and then 904 flags.
    for (int start = 0; start < n && !errorPending(); start += flagChunk) {
        const int count = std::min(flagChunk, n - start);
        for (int k = 0; k < count; ++k)
            flags[k] = smpl.isIncluded(start + k) ? 1 : 0;
        buffer.putBytes(flags, count);
    }
    // The puts return no status; an error in one of them stays pending and makes this call return
    // false.
    return buffer.writeRecord(entry, nullptr, 0);
}

sample *readSampleRecord(diskBuffer &buffer)
{
    // n sizes the sample before anything else is read.
    std::uint8_t countBytes[4];
    // Without the fixed part there is no count to peek at.
    if (buffer.capacity() < sampleRecordBytes(0)) {
        reportBadSample("a sample record shorter than 60 bytes");
        return nullptr;
    }
    // Peeking leaves the cursor at the start, so the text's entry can still be read first.
    if (!buffer.peekBytes(countBytes, 4, sampleCountOffset))
        return nullptr;
    std::uint32_t rawCount = loadLE32(countBytes);
    if (buffer.isBigEndian())
        rawCount = reversed32(rawCount);
    // A raw count with its top bit set turns negative here and is refused by the next test.
    const auto n = static_cast<std::int32_t>(rawCount);
    // The range tests come first, so sampleRecordBytes is given only an n within limits. A count
    // of 100 needs a record of exactly 160 bytes.
    if (n < 0 || n > maxWorkfileObservations || buffer.capacity() != sampleRecordBytes(n)) {
        reportBadSample("a sample record whose observation count does not match its size");
        return nullptr;
    }
    const vstring text = buffer.getCommand().trimmed();
    (void)buffer.getInt32(); // n, read above
    // A failed read gives 0 and leaves the error pending. getDateRecord then returns false, so its
    // test covers the text and these fields too.
    const std::int32_t first = buffer.getInt32();
    const std::int32_t last = buffer.getInt32();
    const std::int32_t gaps = buffer.getInt32();
    const std::int32_t included = buffer.getInt32();
    const std::int32_t excluded = buffer.getInt32();
    basedate dates;
    if (!buffer.getDateRecord(dates))
        return nullptr;
    if (gaps < 0 || gaps > n || included < 0 || included > n || excluded < 0 ||
        !isStorableObs(first) || !isStorableObs(last)) {
        reportBadSample("a sample record with counts outside its range");
        return nullptr;
    }
    // Held by a unique_ptr so that the early return after the flag loop frees the sample.
    auto smpl = std::make_unique<sample>(n, &dates);
    std::uint8_t flags[flagChunk] = {};
    for (int start = 0; start < n && !errorPending(); start += flagChunk) {
        const int count = std::min(flagChunk, n - start);
        buffer.getBytes(flags, count);
        smpl->setFlags(start,
                       std::span<const std::uint8_t>(flags, static_cast<std::size_t>(count)));
    }
    if (errorPending())
        return nullptr;
    smpl->restoreFromRecord(text, first, last, gaps, included, excluded);
    // The caller takes over ownership of the sample.
    return smpl.release();
}

} // namespace zolvin
