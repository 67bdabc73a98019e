// work_io_file.cpp: opening, reading and writing workfile files and one-object images.
#include "workfile/store/work_io_file.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/object_factory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace zolvin {

namespace {

// Records a file of unknown size may refer to.
constexpr std::int64_t unknownSizeRecordBudget = 1 << 20;
// Largest offset a 32-bit file position can hold.
constexpr std::int64_t maxFilePosition = std::numeric_limits<std::uint32_t>::max();

// Error 47 with a detail.
void reportBadFile(const char *detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(detail));
}

// Error 51 with the stream's name as detail.
void reportNotWorkfile(IOSpecification &stream)
{
    setErrorWithText(errNotWorkfileFormat, vstring(), stream.displayName());
}

// A text of a fixed field with its NUL, or at most the field's size.
vstring fieldText(const char *field, std::size_t fieldBytes)
{
    // The length search stops at the field's end, so a field filled to its last byte without a NUL
    // is still read only within its bounds.
    return vstring(std::string_view(field, entryNameLength(field, fieldBytes)));
}

// The type code an image's header gives the object: a string array (34) and
// a workfile group (30) read as a group.
int imageObjectType(int typeCode)
{
    // finish stores this code in the header, so a reader sees a group where a string array was
    // written. imageTypeMatchesWord makes up for that by letting a group header match the string
    // array's name.
    return typeCode == typeStringArray || typeCode == 30 ? typeGroup : typeCode;
}

// The first free VARnn name of the current workfile (its active local list
// when a subroutine runs); VAR01 without a workfile.
vstring firstFreeVariableName()
{
    // The active local list goes first; the workfile's list is asked only when there is none, and
    // the literal name is used when neither exists.
    CurrentWorkfileHook &current = currentWorkfileHook();
    objectList *list = current.activeLocalList();
    if (!list)
        list = current.workfileObjectList();
    vstring prefix;
    return list ? list->makeUniqueName(prefix, nullptr) : vstring("VAR01");
}

} // namespace

// ---- Opening ----------------------------------------------------------------------------------

workIOFile::workIOFile(std::unique_ptr<IOSpecification> stream, object *owner, bool isImage)
    : stream_(std::move(stream)), owner_(owner), isImage_(isImage)
{
}

// After finish, or after a failed open, closed_ is already set and nothing happens here. Otherwise
// the outcome depends on the stream: only a disk file opened for writing is abandoned, while a
// file being read and any other kind of stream is simply closed.
workIOFile::~workIOFile()
{
    if (closed_ || !stream_)
        return;
    // A file being written and left unfinished must not replace its target.
    if (auto *file = dynamic_cast<FileSpecification *>(stream_.get()); file && writing_) {
        file->abandon();
        return;
    }
    stream_->close();
}

std::unique_ptr<workIOFile> workIOFile::createFile(const vstring &path, int mode,
                                                   int directoryCapacity, object *owner)
{
    if (errorPending())
        return nullptr;
    auto file = std::make_unique<FileSpecification>();
    // The answer of the open decides here, unlike in createOnStream, where the pending error does.
    if (!file->openNamedForAtomicWriting(path, true, mode == writeReplacing))
        return nullptr;
    // The constructor is private, so make_unique cannot reach it. From here on the result owns the
    // stream, and a failing startWriting is cleaned up by the destructor, which abandons the
    // unfinished file.
    std::unique_ptr<workIOFile> result(new workIOFile(std::move(file), owner, false));
    if (!result->startWriting(directoryCapacity))
        return nullptr;
    return result;
}

std::unique_ptr<workIOFile> workIOFile::createOnStream(std::unique_ptr<IOSpecification> stream,
                                                       int directoryCapacity, object *owner,
                                                       bool isImage)
{
    // The stream is taken by value, so it is destroyed on each early return and the caller never
    // gets it back.
    if (errorPending() || !stream)
        return nullptr;
    // The counting stream opens nothing and says so without an error: only
    // the pending error decides.
    (void)stream->openForUpdate(true, true, true);
    if (errorPending())
        return nullptr;
    // The owner is made known to the stream before startWriting puts the first bytes into it. An
    // owner that is not an nobject is passed as null.
    stream->setOwner(dynamic_cast<nobject *>(owner));
    std::unique_ptr<workIOFile> result(new workIOFile(std::move(stream), owner, isImage));
    if (!result->startWriting(directoryCapacity))
        return nullptr;
    return result;
}

std::unique_ptr<workIOFile> workIOFile::openFile(const vstring &path)
{
    if (errorPending())
        return nullptr;
    auto file = std::make_unique<FileSpecification>();
    if (!file->openNamedForReading(path, true))
        return nullptr;
    std::unique_ptr<workIOFile> result(new workIOFile(std::move(file), nullptr, false));
    if (!result->startReading())
        return nullptr;
    return result;
}

std::unique_ptr<workIOFile> workIOFile::openOnStream(std::unique_ptr<IOSpecification> stream)
{
    if (errorPending() || !stream)
        return nullptr;
    (void)stream->openForReading(true);
    // As in createOnStream, the answer of the open call is ignored and the pending error alone
    // decides.
    if (errorPending())
        return nullptr;
    std::unique_ptr<workIOFile> result(new workIOFile(std::move(stream), nullptr, false));
    // On failure startReading has closed the stream itself, so dropping the result closes nothing
    // a second time.
    if (!result->startReading())
        return nullptr;
    return result;
}

int workIOFile::byteOrder() const
{
    return header_.byteOrder;
}

int workIOFile::version() const
{
    return header_.version();
}

bool workIOFile::startWriting(int directoryCapacity)
{
    // Set before the first write, so that a failure anywhere in the set-up already makes the
    // destructor abandon a disk file instead of closing it.
    writing_ = true;
    // A placeholder whose first four bytes are zero: a file cut short before
    // finish is no workfile.
    const std::uint8_t placeholder[wfHeaderBytes] = {};
    stream_->seekForWriting(0, 0);
    stream_->write(placeholder, wfHeaderBytes);
    // From here the header is filled in memory only. It reaches the stream in finish, after the
    // directory.
    std::strcpy(header_.magic, isImage_ ? imageMagic : workfileMagic);
    header_.byteOrder = 0;
    header_.isImage = isImage_ ? 1 : 0;
    header_.versionMajor = wfVersionMajor;
    header_.versionMinor = wfVersionMinor;
    try {
        directory_ = std::make_unique<NobTable>();
        directory_->low = 1;
        // A negative capacity is treated as 0. That gives low 1 and high 0, a directory without
        // slots, which readDirectory counts as 0 - 1 + 1 = 0 entries and accepts; addToDirectory
        // then finds no free slot.
        directory_->high = std::max(directoryCapacity, 0);
        directory_->entries.resize(static_cast<std::size_t>(directory_->high));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    // The workfile layout reserves the directory's room now, because records are appended behind
    // it and the entries are known only at the end. The entries vector is never resized after
    // this, so writeDirectory can later fill the same place. An image needs no such room, since
    // its one entry goes into the header.
    if (!isImage_) {
        const std::int64_t size = directory_->byteSize();
        const std::int64_t position = stream_->seekEnd();
        std::vector<std::uint8_t> zeros(static_cast<std::size_t>(size), 0);
        stream_->write(zeros.data(), size);
        header_.directoryEntry = ObjEntry{recordDirectory, static_cast<std::int32_t>(size), 0,
                                          static_cast<std::uint32_t>(position), 0};
    }
    return !errorPending();
}

bool workIOFile::startReading()
{
    // Taken before the first read, because checkRange measures every later read against it.
    streamSize_ = stream_->size();
    std::uint8_t bytes[wfHeaderBytes];
    if (!readAt(0, wfHeaderBytes, bytes)) {
        closeStream();
        return false;
    }
    header_ = decodeHeader(bytes);
    // The magic is checked before any numeric field is used or reversed. Either text is accepted;
    // which layout applies is settled further down by the header's image flag and version.
    if (!header_.hasWorkfileMagic() && !header_.hasImageMagic()) {
        reportNotWorkfile(*stream_);
        closeStream();
        return false;
    }
    swapHeader(header_, isBigEndian());
    // The budget allows one record for each entry-sized piece of the stream, plus the nesting
    // limit as slack for very small streams. With 18-byte entries a stream of 18,000 bytes gets
    // 1,000 + 64 = 1,064 records.
    recordBudget_ =
        streamSize_ >= 0 ? streamSize_ / objEntryBytes + maxRecordDepth : unknownSizeRecordBudget;
    // Uses the version after the byte order was put right. An image of an older version fails this
    // test and is read through its directory like a workfile.
    imageLayout_ = header_.isImage != 0 && version() > versionWithImageLayout;
    // The count is checked first, so a header with an impossible count is refused before its
    // directory position is followed. For a stream in the image layout directory_ stays null, and
    // getEntry answers from the header.
    if (header_.obsCount > maxWorkfileObservations)
        setErrorWithText(errWorkfileTooLarge, vstring(), stream_->displayName());
    else if (header_.obsCount < 0)
        reportNotWorkfile(*stream_);
    else if (!imageLayout_)
        (void)readDirectory();
    if (!errorPending())
        return true;
    closeStream();
    return false;
}

bool workIOFile::readDirectory()
{
    // The position is held in 64 bits, so adding the head and entry sizes below cannot wrap
    // around.
    const std::int64_t position = header_.directoryEntry.filePosition;
    std::uint8_t head[directoryHeadBytes];
    if (!readAt(position, directoryHeadBytes, head))
        return false;
    auto table = std::make_unique<NobTable>();
    table->low = static_cast<std::int32_t>(loadLE32(head));
    table->high = static_cast<std::int32_t>(loadLE32(head + 4));
    table->reserved = static_cast<std::int32_t>(loadLE32(head + 8));
    table->reservedEntry = decodeObjEntry(head + 12);
    // The fields were assembled as little-endian, so a big-endian file needs them reversed: the
    // bytes 00 00 00 01 load as 0x01000000 and become 1.
    if (isBigEndian()) {
        table->low = static_cast<std::int32_t>(reversed32(static_cast<std::uint32_t>(table->low)));
        table->high =
            static_cast<std::int32_t>(reversed32(static_cast<std::uint32_t>(table->high)));
        swapObjEntry(table->reservedEntry, true);
    }
    // Computed in 64 bits because both bounds come from the file and their difference may not fit
    // 32. Bounds 1 and 10 give 10 entries, 1 and 0 an empty directory, and 1 and -1 a count of -1,
    // which is refused.
    const std::int64_t count = static_cast<std::int64_t>(table->high) - table->low + 1;
    if (count < 0) {
        reportNotWorkfile(*stream_);
        return false;
    }
    // The entries must be in the stream before any room is made for them.
    if (!checkRange(position + directoryHeadBytes, count * nobEntryBytes, "directory"))
        return false;
    std::vector<std::uint8_t> bytes;
    // When the stream cannot tell its size, checkRange has no end to compare with and lets a large
    // count through. A failed allocation is then turned into an error instead of an exception
    // leaving the reader.
    try {
        bytes.resize(static_cast<std::size_t>(count * nobEntryBytes));
        table->entries.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    if (!readAt(position + directoryHeadBytes, count * nobEntryBytes, bytes.data()))
        return false;
    for (std::int64_t k = 0; k < count; ++k) {
        NobEntry &entry = table->entries[static_cast<std::size_t>(k)];
        entry = decodeNobEntry(bytes.data() + k * nobEntryBytes);
        swapNobEntry(entry, isBigEndian());
    }
    // The table is installed only when every entry has been read, so directory_ is never half
    // filled.
    directory_ = std::move(table);
    return true;
}

void workIOFile::closeStream()
{
    if (closed_ || !stream_)
        return;
    // The flag makes closing happen once, whichever of finish, a failed open or the destructor
    // comes first. The stream object itself stays alive until this object is destroyed, so
    // stream() remains usable.
    closed_ = true;
    stream_->close();
}

// ---- Reading ----------------------------------------------------------------------------------

bool workIOFile::checkRange(std::int64_t position, std::int64_t n, const char *what)
{
    if (errorPending())
        return false;
    if (position < 0 || n < 0) {
        reportBadFile("a negative position or length");
        return false;
    }
    // The room left is compared with n instead of adding n to the position, since a huge n from a
    // damaged file could overflow the sum. In a stream of 100 bytes, 10 bytes at 90 pass and 11
    // fail; 0 bytes at 100 pass. With an unknown size only negative values are refused.
    if (streamSize_ < 0 || (position <= streamSize_ && n <= streamSize_ - position)) {
        // Moves on a successful check alone, even if the bytes are never read afterwards.
        furthestReached_ = std::max(furthestReached_, position + n);
        return true;
    }
    const std::string detail = stream_->displayName().toStdString() + ": " + what + " of " +
                               std::to_string(n) + " bytes at offset " + std::to_string(position) +
                               " runs past the end of " + std::to_string(streamSize_) + " bytes";
    setErrorWithText(errUnexpectedEndOfFile, vstring(), vstring(std::string_view(detail)));
    return false;
}

bool workIOFile::readAt(std::int64_t position, std::int64_t n, void *bytes)
{
    if (!checkRange(position, n, "data"))
        return false;
    // An empty read leaves the stream where it is and never touches the target, which may be null,
    // as with the data of an empty vector when readDirectory finds no entries.
    if (n == 0)
        return true;
    stream_->seekForReading(position, 0);
    return stream_->readExact(bytes, n);
}

NobEntry workIOFile::getEntry(int index)
{
    NobEntry entry;
    if (errorPending())
        return entry;
    // Rebuilds a directory entry from the header so that loadObject and applyEntry need not know
    // the layout. The index is ignored.
    if (imageLayout_) {
        const ImageArea &image = header_.image;
        entry.entry = image.entry;
        std::memcpy(entry.name, image.name, entryNameBytes);
        entry.conversionWord = image.conversionWord;
        entry.entryStamp = image.entryStamp;
        entry.viewCode = image.viewCode;
        entry.options = image.options;
        entry.objectType = header_.objectType;
        entry.timeStamp = header_.timeStamp;
        // The entry counts as persistent in this layout. The label position stays 0 because
        // readLabelText takes an image's label from the header's text position and length instead.
        entry.persistent = 1;
        entry.labelPosition = 0;
        return entry;
    }
    // Covers a directory that was never read as well as an index outside its bounds.
    if (!directory_ || index < directory_->low || index > directory_->high) {
        setErrorWithText(errDirectoryIndexRange, vstring(),
                         vstring(std::string_view("directory index " + std::to_string(index))));
        return entry;
    }
    // Slots count from 0 and indices from low, so index 3 of a directory starting at 1 is slot 2.
    // The subtraction is done in 64 bits because low comes from the file and may be strongly
    // negative.
    return directory_
        ->entries[static_cast<std::size_t>(static_cast<std::int64_t>(index) - directory_->low)];
}

bool workIOFile::rootEntry(NobEntry &root)
{
    if (errorPending())
        return false;
    // Index 0 means that no root was set: addToDirectory answers 0 only on failure.
    if (header_.rootIndex == 0) {
        reportNotWorkfile(*stream_);
        return false;
    }
    // The caller's entry is overwritten before its type is checked, so it must not be used when
    // the answer is false.
    root = getEntry(header_.rootIndex);
    if (errorPending())
        return false;
    if (root.entry.recordType == recordRoot)
        return true;
    reportNotWorkfile(*stream_);
    return false;
}

object *workIOFile::loadObject(int index)
{
    const NobEntry entry = getEntry(index);
    if (errorPending())
        return nullptr;
    // Null can come back without an error, for a free entry, so callers that need an object must
    // check the pointer and not only the error state.
    object *obj = createObjectFromRecord(*this, entry.entry, nullptr);
    if (!obj)
        return nullptr;
    if (applyEntry(*obj, entry))
        return obj;
    // The object has not been handed to anyone yet, so it is destroyed here when its entry cannot
    // be applied.
    delete obj;
    return nullptr;
}

bool workIOFile::applyEntry(object &obj, const NobEntry &entry)
{
    nobject *named = asNamedObject(&obj);
    // An object that is not an nobject is a success with nothing to apply; only a pending error
    // makes the answer false.
    if (errorPending() || !named)
        return !errorPending();
    const vstring stored = fieldText(entry.name, entryNameBytes);
    // An entry without a name leaves the object's own name as it is.
    if (!stored.isEmpty() && !nameLoadedObject(*named, stored))
        return false;
    NobjectHeader &header = named->header();
    header.conversionWord = stream_->adjustEntryWord(entry.conversionWord);
    header.persistent = entry.persistent;
    const bool seriesSpreadsheet = named->typeCode() == typeSeries && entry.viewCode == 5;
    header.currentView = static_cast<std::int8_t>(seriesSpreadsheet ? 0 : entry.viewCode);
    std::copy(entry.options.begin(), entry.options.end(), header.optionBytes.begin());
    vstring label;
    if (!readLabelText(entry, label))
        return false;
    if (!label.isEmpty())
        named->setLabelFromText(label);
    // The earlier time wins, so loading never makes an object look newer than its entry: stored
    // 500 against its own 800 gives 500.
    named->setModifiedTime(std::min(entry.timeStamp, named->modificationTime()));
    return !errorPending();
}

bool workIOFile::nameLoadedObject(nobject &obj, const vstring &stored)
{
    // Up to three names are tried in turn. If the stored name X1 is refused, X1X is checked next,
    // and the generated free name is taken without a further check, leaving rename to accept or
    // refuse it.
    vstring tried = stored;
    if (!passesNameCheck(tried))
        tried = stored + "X";
    if (!passesNameCheck(tried))
        tried = firstFreeVariableName();
    if (!obj.rename(tried, true, true)) {
        // rename may refuse without setting an error. One is then set with the stored name, so the
        // failure reaches the caller with a cause.
        if (!errorPending())
            setErrorWithText(errIllegalName, stored, vstring());
        return false;
    }
    // Compares the name the object really ended up with, not the one tried, so the user is told of
    // any difference from the stored name.
    if (obj.nameText() != stored)
        showStatusMessage(stored + " is reserved - renamed to " + obj.nameText());
    return true;
}

bool workIOFile::readLabelText(const NobEntry &entry, vstring &text)
{
    text.clear();
    if (imageLayout_) {
        // The length leaves out the NUL. Both 0 and -1, the value written without a label, mean
        // that there is no text.
        if (header_.textLength <= 0)
            return true;
        // The record needs one byte more than the text, and adding 1 to the largest 32-bit value
        // would overflow.
        if (header_.textLength == std::numeric_limits<std::int32_t>::max()) {
            reportBadFile("a label text longer than a record can be");
            return false;
        }
        // The string record holds the text and its NUL.
        const ObjEntry record{recordString, header_.textLength + 1, header_.textLength + 1,
                              header_.textPosition, 0};
        return readStringRecord(*this, record, text);
    }
    // Position 0 can serve as the mark for no label because the file header lies there, so no
    // record can start at it.
    if (entry.labelPosition == 0)
        return true;
    std::uint8_t bytes[objEntryBytes];
    if (!readAt(entry.labelPosition, objEntryBytes, bytes))
        return false;
    // In the workfile layout the label takes two steps: the label record holds only an entry, and
    // that entry refers to the string. A string of 12 bytes at 1000 ends at 1012, so its label
    // record must lie at 1012 or later, which rules out a string that overlaps the record or
    // follows it. The sum is taken in 64 bits to keep it from wrapping.
    ObjEntry record = decodeObjEntry(bytes);
    swapObjEntry(record, isBigEndian());
    if (record.totalLength != 0 && record.recordType != recordString) {
        reportBadFile("a label that refers to a record of another kind");
        return false;
    }
    // The string is written before the label record that refers to it.
    if (static_cast<std::int64_t>(record.filePosition) + record.totalLength >
        static_cast<std::int64_t>(entry.labelPosition)) {
        reportBadFile("a label text that does not precede its label record");
        return false;
    }
    return readStringRecord(*this, record, text);
}

// leaveRecord must be called once for each true answer and not after a false one, because a
// refused record is not counted. The two counters differ: the depth falls again on leaving, while
// the number of records built only grows over the life of the file object.
bool workIOFile::enterRecord()
{
    if (errorPending())
        return false;
    if (recordDepth_ >= maxRecordDepth || recordsBuilt_ >= recordBudget_) {
        reportBadFile("records nested too deeply or referred to too often");
        return false;
    }
    ++recordDepth_;
    ++recordsBuilt_;
    return true;
}

void workIOFile::leaveRecord()
{
    if (recordDepth_ > 0)
        --recordDepth_;
}

// ---- Writing ----------------------------------------------------------------------------------

int workIOFile::addToDirectory(const NobEntry &entry)
{
    // An answer of 0 cannot be mistaken for an index here, since a directory set up by
    // startWriting starts at 1.
    if (errorPending() || !directory_)
        return 0;
    auto &entries = directory_->entries;
    const auto slot =
        std::find_if(entries.begin(), entries.end(), [](const NobEntry &e) { return e.isFree(); });
    if (slot == entries.end()) {
        setErrorWithText(errDirectoryFull, vstring(),
                         vstring(std::string_view("directory of " + std::to_string(entries.size()) +
                                                  " entries")));
        return 0;
    }
    *slot = entry;
    // The entry is so far only in memory; writeDirectory puts it into the stream. The first slot
    // has offset 0 and, with low 1, index 1.
    return static_cast<int>(slot - entries.begin()) + directory_->low;
}

std::int64_t workIOFile::writeRecord(ObjEntry &entry, int recordType, const void *main,
                                     std::int64_t mainLength, const void *trailing,
                                     std::int64_t trailingLength)
{
    const std::int64_t total = beginRecord(entry, recordType, main, mainLength, trailingLength);
    // 0 stands both for an empty record and for an error, so a caller that must tell them apart
    // has to look at errorPending.
    if (total == 0)
        return 0;
    writeTrailing(trailing, trailingLength);
    return errorPending() ? 0 : total;
}

std::int64_t workIOFile::beginRecord(ObjEntry &entry, int recordType, const void *main,
                                     std::int64_t mainLength, std::int64_t trailingLength)
{
    if (errorPending())
        return 0;
    // Summed in 64 bits and checked before the values are narrowed to the entry's 32-bit fields.
    const std::int64_t total = mainLength + trailingLength;
    if (mainLength < 0 || trailingLength < 0 || total > std::numeric_limits<std::int32_t>::max()) {
        setErrorWithText(errWritingFile, stream_->displayName(),
                         vstring("a record larger than 2 GB"));
        return 0;
    }
    // Type and lengths are filled even for an empty record, which then returns without touching
    // the position or the stream.
    entry.recordType = static_cast<std::uint16_t>(recordType);
    entry.trailingLength = static_cast<std::int32_t>(trailingLength);
    entry.totalLength = static_cast<std::int32_t>(total);
    if (total == 0)
        return 0;
    // Always appends, so a record never lands on the header or the reserved directory, wherever
    // the stream stood before.
    const std::int64_t position = stream_->seekEnd();
    // The end of the record must fit 32 bits too, not only its start: at position 4,294,967,000 a
    // record of 295 bytes is accepted and one of 296 refused.
    if (position + total > maxFilePosition) {
        setErrorWithText(errWritingFile, stream_->displayName(),
                         vstring("a file larger than 4 GB"));
        return 0;
    }
    entry.filePosition = static_cast<std::uint32_t>(position);
    stream_->write(main, mainLength);
    return errorPending() ? 0 : total;
}

bool workIOFile::writeTrailing(const void *bytes, std::int64_t count)
{
    if (errorPending())
        return false;
    // There is no seek here: the bytes go where the last write ended. Another record written in
    // between would split this one, and the count is not compared with the length promised to
    // beginRecord.
    stream_->write(bytes, count);
    return !errorPending();
}

// The buffer grows but never shrinks and still holds the bytes of its last use. A later call for
// more room may move it, so a pointer from an earlier call must not be kept. A request for 0 bytes
// may answer null without an error.
std::uint8_t *workIOFile::blockBuffer(std::size_t bytes)
{
    if (blockBuffer_.size() < bytes) {
        try {
            blockBuffer_.resize(bytes);
        } catch (const std::bad_alloc &) {
            setErrorCode(errOutOfMemory);
            return nullptr;
        }
    }
    return blockBuffer_.data();
}

int workIOFile::writeObject(object &obj)
{
    if (errorPending())
        return 0;
    NobEntry entry;
    if (!writeObjectRecord(obj, *this, entry.entry) || entry.entry.totalLength == 0)
        return 0;
    // The block is written after the object's record, and its position is kept in the directory
    // entry, which is still in memory, so nothing already written has to be changed.
    entry.entry.attachedPosition = writeAttachedBlock(obj);
    if (!fillEntry(obj, entry))
        return 0;
    if (nobject *named = asNamedObject(&obj)) {
        entry.labelPosition = writeLabel(*named);
    } else {
        // Clears what the previous object left, because finish copies these two into the header
        // and would otherwise store another object's label.
        textPosition_ = 0;
        textLength_ = -1;
    }
    // Entering the directory comes last, so an object that failed halfway may leave bytes in the
    // stream but no entry that refers to them.
    return errorPending() ? 0 : addToDirectory(entry);
}

bool workIOFile::fillEntry(object &obj, NobEntry &entry)
{
    const vstring name = obj.nameText();
    // A name as long as the field is refused too, because the field must keep room for the NUL.
    // The copy below leaves the NUL out and relies on the entry starting out as zeros.
    if (name.length() >= entryNameBytes) {
        setErrorWithText(errEntryNameTooLong, name, vstring());
        return false;
    }
    std::memcpy(entry.name, name.c_str(), static_cast<std::size_t>(name.length()));
    entry.objectType = static_cast<std::int16_t>(obj.typeCode());
    entry.entryStamp = directoryEntryStamp;
    // Preliminary value that stands for unnamed objects; a named object's own header byte replaces
    // it below.
    entry.persistent = obj.isPersistent() ? 1 : 0;
    const nobject *named = asNamedObject(&obj);
    if (!named)
        return true;
    const NobjectHeader &header = named->header();
    entry.timeStamp = named->modificationTime();
    entry.conversionWord = header.conversionWord;
    entry.persistent = header.persistent;
    entry.viewCode = static_cast<std::uint8_t>(named->currentViewCode());
    std::copy_n(header.optionBytes.begin(), entryOptionBytes, entry.options.begin());
    return true;
}

std::uint32_t workIOFile::writeLabel(nobject &obj)
{
    // Reset first, so every early return leaves the state for no label.
    textPosition_ = 0;
    textLength_ = -1;
    if (errorPending())
        return 0;
    const vstring text = obj.descriptionText();
    if (text.isEmpty())
        return 0;
    diskBuffer label(*this, recordString, objEntryBytes);
    // The string must go into the stream before the label record, since that record holds the
    // string's position and readLabelText refuses a string lying behind it.
    const ObjEntry string = label.putString(text);
    if (errorPending())
        return 0;
    textPosition_ = string.filePosition;
    // Drops the NUL from the count: a record of 4 bytes gives a text length of 3, and
    // readLabelText adds the 1 again.
    textLength_ = string.totalLength - 1;
    // An image needs no label record, because its header refers to the string directly.
    if (isImage_)
        return string.filePosition;
    ObjEntry labelEntry;
    return label.writeRecord(labelEntry, nullptr, 0) ? labelEntry.filePosition : 0;
}

std::uint32_t workIOFile::writeAttachedBlock(object &obj)
{
    const GraphAttributeCodec &codec = graphAttributeCodec();
    nobject *named = asNamedObject(&obj);
    // The codec is optional: without a write function no attributes are stored, and the answer 0
    // marks the entry as having no block.
    if (errorPending() || !codec.write || !named || !named->header().graphAttributes)
        return 0;
    ObjEntry attributes;
    if (!codec.write(*named->header().graphAttributes, *this, attributes) ||
        attributes.totalLength == 0)
        return 0;
    // Marks the block's own entry as having nothing attached to it.
    attributes.attachedPosition = 0;
    std::uint8_t bytes[objEntryBytes];
    encodeObjEntry(attributes, bytes);
    // This entry is written without beginRecord, so it repeats the end-of-stream seek and the 4 GB
    // check itself.
    const std::int64_t position = stream_->seekEnd();
    if (position + objEntryBytes > maxFilePosition) {
        setErrorWithText(errWritingFile, stream_->displayName(),
                         vstring("a file larger than 4 GB"));
        return 0;
    }
    stream_->write(bytes, objEntryBytes);
    return errorPending() ? 0 : static_cast<std::uint32_t>(position);
}

void workIOFile::setRange(const basedate &dates, int obsCount)
{
    header_.rangeStart = dateRecordOf(dates);
    header_.obsCount = obsCount;
}

void workIOFile::setLabelText(std::uint32_t position, std::int32_t length)
{
    // writeLabel and writeObject overwrite both values, so a workfile's writer has to call this
    // after its last object and before finish, which copies them into the header.
    textPosition_ = position;
    textLength_ = length;
}

bool workIOFile::writeDirectory()
{
    if (!directory_)
        return true;
    if (isImage_) {
        if (directory_->entries.empty())
            return true;
        // The header has room for one entry only, so just the first slot is used. The image
        // functions below create their directory with a capacity of 1 to match.
        const NobEntry &first = directory_->entries.front();
        ImageArea &image = header_.image;
        image.entry = first.entry;
        // The header's name field is cleared whole first, so that bytes beyond the copied entry
        // name are zero.
        std::memset(image.name, 0, imageNameBytes);
        std::memcpy(image.name, first.name, entryNameBytes);
        image.conversionWord = first.conversionWord;
        image.entryStamp = first.entryStamp;
        image.viewCode = first.viewCode;
        image.options = first.options;
        return true;
    }
    // Free slots are written as well, so the directory keeps the size its placeholder was given
    // and cannot run into the records behind it.
    const std::size_t count = directory_->entries.size();
    std::vector<std::uint8_t> bytes(directoryHeadBytes + count * nobEntryBytes, 0);
    storeLE32(bytes.data(), static_cast<std::uint32_t>(directory_->low));
    storeLE32(bytes.data() + 4, static_cast<std::uint32_t>(directory_->high));
    storeLE32(bytes.data() + 8, static_cast<std::uint32_t>(directory_->reserved));
    encodeObjEntry(directory_->reservedEntry, bytes.data() + 12);
    for (std::size_t k = 0; k < count; ++k)
        encodeNobEntry(directory_->entries[k],
                       bytes.data() + directoryHeadBytes + k * nobEntryBytes);
    stream_->seekForWriting(header_.directoryEntry.filePosition, 0);
    stream_->write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return !errorPending();
}

bool workIOFile::finish()
{
    if (!errorPending()) {
        // Taken with or without an owner, so a label set through setLabelText gets into the header
        // in both cases.
        header_.textPosition = textPosition_;
        header_.textLength = textLength_;
    }
    if (owner_ && !errorPending()) {
        header_.objectType = static_cast<std::int16_t>(imageObjectType(owner_->typeCode()));
        if (const nobject *named = asNamedObject(owner_))
            header_.timeStamp = named->modificationTime();
        const int type = owner_->typeCode();
        // Only these images take their range from the current sample. Without a current sample the
        // range fields stay as they were, and a workfile's writer sets its range through setRange.
        if (isImage_ && (type == typeSeries || type == typeGroup)) {
            if (const sample *current = sampleContext().currentSample())
                setRange(*current, sampleContext().observationCount());
        }
    }
    // The header goes last because it carries the magic: until this write the stream begins with
    // zeros, so a file without a complete directory is not recognised as a workfile.
    if (!errorPending() && writeDirectory()) {
        std::uint8_t bytes[wfHeaderBytes];
        encodeHeader(header_, bytes);
        stream_->seekForWriting(0, 0);
        stream_->write(bytes, wfHeaderBytes);
    }
    if (!errorPending())
        stream_->finish(dynamic_cast<nobject *>(owner_));
    // Runs even after an error, so that the stream is released. The error state is read again
    // afterwards, since closing may fail too.
    closeStream();
    return !errorPending();
}

// ---- Images -------------------------------------------------------------------------------

bool writeObjectImage(object &obj, std::unique_ptr<IOSpecification> stream)
{
    std::unique_ptr<workIOFile> file = workIOFile::createOnStream(std::move(stream), 1, &obj, true);
    if (!file)
        return false;
    const int index = file->writeObject(obj);
    file->setRootIndex(index);
    // An index of 0 without an error means the object's record was empty. Setting an error here
    // makes finish leave out the header and answer false.
    if (index == 0 && !errorPending())
        setErrorWithText(errWritingFile, obj.nameText(), vstring("the object wrote no record"));
    return file->finish();
}

std::vector<std::uint8_t> objectImageBytes(object &obj)
{
    auto stream = std::make_unique<MemorySpec>();
    // The reference is taken before the pointer is moved. Moving hands over ownership but leaves
    // the stream object where it is.
    MemorySpec &memory = *stream;
    std::unique_ptr<workIOFile> file = workIOFile::createOnStream(std::move(stream), 1, &obj, true);
    if (!file)
        return {};
    const int index = file->writeObject(obj);
    file->setRootIndex(index);
    if (index == 0 && !errorPending())
        setErrorWithText(errWritingFile, obj.nameText(), vstring("the object wrote no record"));
    if (!file->finish())
        return {};
    // The file still owns the stream at this point, so the reference is valid although the stream
    // has been closed. The bytes are returned by value and outlive both.
    return memory.bytes();
}

object *readObjectImage(std::unique_ptr<IOSpecification> stream)
{
    std::unique_ptr<workIOFile> file = workIOFile::openOnStream(std::move(stream));
    if (!file)
        return nullptr;
    // The index matters only for a stream read through its directory; in the image layout getEntry
    // ignores it.
    object *obj = file->loadObject(file->header().rootIndex);
    // A free entry gives null without an error, so one is set here to keep the promise that null
    // comes with a cause.
    if (!obj && !errorPending())
        setErrorWithText(errReadingFile, file->stream().displayName(),
                         vstring("the image holds no object"));
    return obj;
}

object *readObjectImageBytes(const std::uint8_t *data, std::size_t size)
{
    return readObjectImage(std::make_unique<MemorySpec>(data, size));
}

int serializedImageSize(object &obj, bool isImage)
{
    auto stream = std::make_unique<DummySpec>();
    // Kept to ask for the extent after finish; the file owns the stream until this function
    // returns.
    DummySpec &counter = *stream;
    std::unique_ptr<workIOFile> file =
        workIOFile::createOnStream(std::move(stream), 1, &obj, isImage);
    if (!file)
        return -1;
    // Unlike in writeObjectImage, an empty record is no error here, and the size is then that of
    // whatever was written.
    const int index = file->writeObject(obj);
    file->setRootIndex(index);
    if (!file->finish())
        return -1;
    // An extent above 2,147,483,647 does not fit the answer and also gives -1.
    return counter.extent() > std::numeric_limits<int>::max() ? -1
                                                              : static_cast<int>(counter.extent());
}

bool imageTypeMatchesWord(int headerObjectType, std::string_view typeWord)
{
    if (typeWord.empty())
        return true;
    // Compares without regard to case. The sizes are compared first because std::equal reads as
    // many characters of the word as the name has. The casts are needed because tolower is
    // undefined for negative char values.
    const auto names = [typeWord](int code) {
        const std::string_view name = typeNameText(code);
        return !name.empty() && name.size() == typeWord.size() &&
               std::equal(name.begin(), name.end(), typeWord.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    // The code comes from a header, so it is checked against the number of type names before any
    // name is looked up with it.
    if (headerObjectType < 0 || headerObjectType >= typeNameCount)
        return false;
    // The extra match works one way only: a group header also matches the string array's name, but
    // a string array header does not match the group's.
    return names(headerObjectType) ||
           (headerObjectType == typeGroup && names(typeStringArray));
}

} // namespace zolvin
