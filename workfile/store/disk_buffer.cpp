// disk_buffer.cpp: the record buffer and the string records.
#include "workfile/store/disk_buffer.h"

#include "core/dates/basedate.h"
#include "core/objects/object.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "workfile/store/byte_order.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/work_io_file.h"

#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace zolvin {

namespace {

// Sets error 47 with a detail naming what was wrong.
void reportBadRecord(const char *detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(detail));
}

} // namespace

// Prepares a buffer for putting a record together. Its capacity is fixed here and the puts do not
// enlarge it. A capacity of 0 or less leaves it empty, which still suits a record that has only a
// trailing part.
diskBuffer::diskBuffer(workIOFile &file, int recordType, std::int64_t capacity) : file_(&file)
{
    entry_.recordType = static_cast<std::uint16_t>(recordType);
    if (capacity <= 0)
        return;
    try {
        // Zero-filled because writeRecord sends the whole capacity, including bytes that no put
        // has reached.
        bytes_.assign(static_cast<std::size_t>(capacity), 0);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
    }
}

// Takes over the entry, rewinds the cursor and reads the record's main part, or just n bytes from
// its start when n is not negative. It also sets loaded_, which switches on the order check in
// checkMemberOrder.
bool diskBuffer::load(const ObjEntry &entry, workIOFile &file, std::int64_t n)
{
    if (errorPending())
        return false;
    file_ = &file;
    entry_ = entry;
    cursor_ = 0;
    loaded_ = true;
    bytes_.clear();
    // Contradictory lengths are refused before they are used to size the buffer.
    if (entry.totalLength < 0 || entry.trailingLength < 0 ||
        entry.trailingLength > entry.totalLength) {
        reportBadRecord("a record entry whose lengths contradict each other");
        return false;
    }
    // Checks the whole record, trailing part included, although only the main part is read now;
    // getTrailingText later reads the rest without a range check of its own. An explicit n skips
    // this and has just its n bytes checked.
    if (n < 0 && !file.checkRange(entry.filePosition, entry.totalLength, "record"))
        return false;
    const std::int64_t count = n >= 0 ? n : entry.mainLength();
    // An empty main part is a success; a later get of one byte or more then reports an underflow.
    if (count == 0)
        return true;
    // Comes before the allocation, so a damaged length cannot ask for more memory than the file's
    // range allows.
    if (!file.checkRange(entry.filePosition, count, "record"))
        return false;
    try {
        bytes_.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    if (file.readAt(entry.filePosition, count, bytes_.data()))
        return true;
    // Drops whatever a failed read left behind, so the capacity is 0 again.
    bytes_.clear();
    return false;
}

bool diskBuffer::isBigEndian() const
{
    // A buffer without a file counts as little-endian.
    return file_ && file_->isBigEndian();
}

// Gate for the puts. It refuses while an error is pending, so a caller can make a row of puts and
// test once at the end, with the first error kept.
bool diskBuffer::roomFor(std::int64_t n)
{
    if (errorPending())
        return false;
    // With 2 bytes left, a 4-byte put is refused as a whole and the cursor stays where it was.
    if (n >= 0 && n <= remaining())
        return true;
    setErrorWithText(
        errRecordOverflow, vstring(),
        vstring(std::string_view("record of type " + std::to_string(entry_.recordType) +
                                 " overflows " + std::to_string(capacity()) + " bytes")));
    return false;
}

// Counterpart of roomFor for the gets, with its own error code, so reading too far can be told
// from writing too much.
bool diskBuffer::available(std::int64_t n)
{
    if (errorPending())
        return false;
    if (n >= 0 && n <= remaining())
        return true;
    setErrorWithText(
        errRecordUnderflow, vstring(),
        vstring(std::string_view("read past the " + std::to_string(capacity()) +
                                 "-byte record of type " + std::to_string(entry_.recordType))));
    return false;
}

// ---- Put ------------------------------------------------------------------------------------

void diskBuffer::putBytes(const void *bytes, std::int64_t n)
{
    // Returning on n of 0 also keeps memcpy away from the null data pointer an empty vector may
    // have.
    if (!roomFor(n) || n == 0)
        return;
    std::memcpy(bytes_.data() + cursor_, bytes, static_cast<std::size_t>(n));
    cursor_ += n;
}

void diskBuffer::putByte(std::uint8_t value)
{
    putBytes(&value, 1);
}

void diskBuffer::putInt16(std::int16_t value)
{
    std::uint8_t bytes[2];
    // Storing byte by byte in a fixed order makes the record independent of the host's own byte
    // order.
    storeLE16(bytes, static_cast<std::uint16_t>(value));
    putBytes(bytes, 2);
}

void diskBuffer::putInt32(std::int32_t value)
{
    std::uint8_t bytes[4];
    storeLE32(bytes, static_cast<std::uint32_t>(value));
    putBytes(bytes, 4);
}

void diskBuffer::putFloat32(float value)
{
    std::uint8_t bytes[4];
    // The bit pattern is stored as it is, without a numeric conversion.
    storeLE32(bytes, std::bit_cast<std::uint32_t>(value));
    putBytes(bytes, 4);
}

void diskBuffer::putDouble(double value)
{
    std::uint8_t bytes[8];
    storeLE64(bytes, std::bit_cast<std::uint64_t>(value));
    putBytes(bytes, 8);
}

void diskBuffer::putObjEntry(const ObjEntry &entry)
{
    std::uint8_t bytes[objEntryBytes];
    encodeObjEntry(entry, bytes);
    putBytes(bytes, objEntryBytes);
}

void diskBuffer::putDateRecord(const basedate &dates)
{
    std::uint8_t bytes[dateRecordBytes];
    encodeDateRecord(dateRecordOf(dates), bytes);
    putBytes(bytes, dateRecordBytes);
}

// Writes the member's own record to the file first and then puts its entry into this buffer, so
// members come before their parent. A null member puts a default entry, which keeps the field's
// size. The entry is returned, or a default one after an error.
ObjEntry diskBuffer::putObject(object *member, bool withAttached)
{
    ObjEntry entry;
    // The room is checked first so that no member is written for a field
    // that cannot be put.
    if (!roomFor(objEntryBytes))
        return entry;
    if (member) {
        if (!writeObjectRecord(*member, *file_, entry))
            return ObjEntry();
        // Has to happen before the entry is put, since the position is part of what gets encoded.
        if (withAttached && entry.totalLength > 0)
            entry.attachedPosition = file_->writeAttachedBlock(*member);
    }
    putObjEntry(entry);
    // The attached block may have failed without a return value to show it, so the error state
    // decides.
    return errorPending() ? ObjEntry() : entry;
}

// Works like putObject for a text. An empty text writes no record, but its entry is still put and
// takes up its full field.
ObjEntry diskBuffer::putStringRecord(const vstring &text, int recordType)
{
    ObjEntry entry;
    if (!roomFor(objEntryBytes))
        return entry;
    if (!writeStringRecord(*file_, text, recordType, entry))
        return ObjEntry();
    putObjEntry(entry);
    return entry;
}

ObjEntry diskBuffer::putString(const vstring &text)
{
    return putStringRecord(text, recordString);
}

ObjEntry diskBuffer::putCommand(const command &text)
{
    return putStringRecord(text, recordCommand);
}

// ---- Get ------------------------------------------------------------------------------------

void diskBuffer::getBytes(void *bytes, std::int64_t n)
{
    // On refusal the caller's bytes stay untouched, which is why the typed gets start from zeroed
    // arrays and return 0 after an error.
    if (!available(n) || n == 0)
        return;
    std::memcpy(bytes, bytes_.data() + cursor_, static_cast<std::size_t>(n));
    cursor_ += n;
}

std::uint8_t diskBuffer::getByte()
{
    std::uint8_t value = 0;
    getBytes(&value, 1);
    return value;
}

std::int16_t diskBuffer::getInt16()
{
    std::uint8_t bytes[2] = {};
    getBytes(bytes, 2);
    const std::uint16_t value = loadLE16(bytes);
    // The bytes 12 34 load as 0x3412 and, for a big-endian file, are reversed to 0x1234.
    return static_cast<std::int16_t>(isBigEndian() ? reversed16(value) : value);
}

std::int32_t diskBuffer::getInt32()
{
    std::uint8_t bytes[4] = {};
    getBytes(bytes, 4);
    const std::uint32_t value = loadLE32(bytes);
    return static_cast<std::int32_t>(isBigEndian() ? reversed32(value) : value);
}

float diskBuffer::getFloat32()
{
    // getInt32 settles the byte order while the value is still an integer; only then are the bits
    // taken as a float.
    return std::bit_cast<float>(static_cast<std::uint32_t>(getInt32()));
}

double diskBuffer::getDouble()
{
    std::uint8_t bytes[8] = {};
    getBytes(bytes, 8);
    const std::uint64_t value = loadLE64(bytes);
    return std::bit_cast<double>(isBigEndian() ? reversed64(value) : value);
}

std::int64_t diskBuffer::getTime()
{
    // Kept unsigned so that times of 2^31 and above widen to positive 64-bit values. In a
    // big-endian file a stored 2082827800 becomes 1000.
    std::uint32_t time = static_cast<std::uint32_t>(getInt32());
    if (isBigEndian())
        time -= macTimeOffset;
    return time;
}

ObjEntry diskBuffer::getObjEntry()
{
    std::uint8_t bytes[objEntryBytes] = {};
    getBytes(bytes, objEntryBytes);
    // Stops here so that zeros from a failed read are not decoded as if they were an entry.
    if (errorPending())
        return ObjEntry();
    ObjEntry entry = decodeObjEntry(bytes);
    swapObjEntry(entry, isBigEndian());
    return entry;
}

bool diskBuffer::getDateRecord(basedate &dates)
{
    std::uint8_t bytes[dateRecordBytes] = {};
    getBytes(bytes, dateRecordBytes);
    if (errorPending())
        return false;
    DateRecord record = decodeDateRecord(bytes);
    swapDateRecord(record, isBigEndian());
    // A record can have the right size and still describe no valid dates; that too ends in false
    // with an error set.
    if (basedateFromRecord(record, dates))
        return true;
    reportBadRecord("a date record that stands for no frequency and date");
    return false;
}

// Makes references point backwards in the file, so following members from record to record cannot
// run in a circle. For a parent at 500, a member at 400 may be 100 bytes long but not 101. Buffers
// that were not loaded and entries without length pass unchecked.
bool diskBuffer::checkMemberOrder(const ObjEntry &member)
{
    if (!loaded_ || member.totalLength <= 0)
        return true;
    // A member written before its parent ends where the parent begins or earlier.
    const std::int64_t end = static_cast<std::int64_t>(member.filePosition) + member.totalLength;
    if (end <= static_cast<std::int64_t>(entry_.filePosition))
        return true;
    reportBadRecord("a member record that does not precede the record referring to it");
    return false;
}

// Reads the trailing part straight from the file, leaving the cursor alone, so it needs the entry
// that load took over. The mismatch text becomes the error's detail when the length does not fit.
bool diskBuffer::getTrailingText(std::int32_t length, std::string &text, const char *mismatch)
{
    if (errorPending())
        return false;
    // The stored length leaves out the closing NUL: a text of 10 characters needs a trailing part
    // of 11 bytes. The sum is made in 64 bits so the largest length cannot overflow.
    if (length < 0 ||
        static_cast<std::int64_t>(length) + 1 != static_cast<std::int64_t>(entry_.trailingLength)) {
        setErrorWithText(errReadingFile, vstring(), vstring(mismatch));
        return false;
    }
    // Makes room for the NUL as well, which is read along and then dropped by pop_back.
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    const std::int64_t position = static_cast<std::int64_t>(entry_.filePosition) + entry_.mainLength();
    if (!file_) {
        setErrorWithText(errReadingFile, vstring(), vstring(mismatch));
        return false;
    }
    // After a failed read the text keeps its enlarged size, so its content counts only when the
    // result is true.
    if (!file_->readAt(position, static_cast<std::int64_t>(text.size()), text.data()))
        return false;
    text.pop_back();
    return true;
}

// Null means either that no member was stored or that reading failed; the error state tells the
// two apart. The entry is consumed in both the absent and the refused case, so the cursor stands
// at the next field.
object *diskBuffer::getObject()
{
    const ObjEntry member = getObjEntry();
    if (errorPending() || member.recordType == recordNone || !checkMemberOrder(member))
        return nullptr;
    return createObjectFromRecord(*file_, member, nullptr);
}

// An empty result may be a stored empty text or a failure, which the caller tells apart by the
// error state.
vstring diskBuffer::getString()
{
    const ObjEntry member = getObjEntry();
    // A zero length is how an empty text is stored, so the record type is not looked at.
    if (errorPending() || member.totalLength == 0)
        return vstring();
    if (member.recordType != recordString && member.recordType != recordCommand) {
        reportBadRecord("a text entry that refers to a record of another kind");
        return vstring();
    }
    vstring text;
    // The order test comes first, so a refused member does not enter a record. Once enterRecord
    // has succeeded, leaveRecord must follow on each path, hence no return between them.
    if (!checkMemberOrder(member) || !file_->enterRecord())
        return vstring();
    const bool read = readStringRecord(*file_, member, text);
    file_->leaveRecord();
    return read ? text : vstring();
}

command diskBuffer::getCommand()
{
    return command(getString());
}

// The offset counts from the cursor, not from the start of the record, and the cursor does not
// move.
bool diskBuffer::peekBytes(void *bytes, std::int64_t n, std::int64_t offset)
{
    if (errorPending())
        return false;
    // Compares n with what remains after the offset instead of adding the two, which could
    // overflow. With 10 bytes left, an offset of 8 allows 2 bytes and refuses 3.
    if (offset < 0 || n < 0 || offset > remaining() || n > remaining() - offset) {
        setErrorWithText(errRecordUnderflow, vstring(), vstring("peek past the end of the record"));
        return false;
    }
    if (n > 0)
        std::memcpy(bytes, bytes_.data() + cursor_ + offset, static_cast<std::size_t>(n));
    return true;
}

// Sends the whole buffer as the main part, whatever the cursor's position, under the record type
// given at construction, followed by the optional trailing bytes. Success is judged by the error
// state.
bool diskBuffer::writeRecord(ObjEntry &entry, const void *trailing, std::int64_t trailingLength)
{
    if (errorPending() || !file_)
        return false;
    // Keeps a position from an earlier use of the caller's entry from being carried into this
    // record.
    entry.attachedPosition = 0;
    file_->writeRecord(entry, entry_.recordType, bytes_.data(), capacity(), trailing,
                       trailingLength);
    return !errorPending();
}

// ---- String records ---------------------------------------------------------------------

bool readStringRecord(workIOFile &file, const ObjEntry &entry, vstring &text)
{
    // Cleared first so that each failing path leaves an empty text.
    text.clear();
    if (errorPending())
        return false;
    if (entry.totalLength < 0) {
        reportBadRecord("a text record of negative length");
        return false;
    }
    // Matches writeStringRecord, which writes no record for an empty text.
    if (entry.totalLength == 0)
        return true;
    // Bounds the length by the file before memory is reserved for it.
    if (!file.checkRange(entry.filePosition, entry.totalLength, "text record"))
        return false;
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(entry.totalLength));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    if (!file.readAt(entry.filePosition, entry.totalLength, bytes.data()))
        return false;
    // The last byte is the terminating NUL; the text also ends at an earlier one.
    const std::size_t length = entryNameLength(bytes.data(), bytes.size() - 1);
    // A record of 6 bytes yields at most 5 characters, and fewer when a NUL comes earlier.
    text = vstring(std::string_view(bytes.data(), length));
    return true;
}

// Resets the entry and stores the text as a trailing part with no main part, closing NUL included,
// so "abc" takes 4 bytes. An empty text succeeds without writing: the entry then carries just the
// record type.
bool writeStringRecord(workIOFile &file, const vstring &text, int recordType, ObjEntry &entry)
{
    entry = ObjEntry();
    entry.recordType = static_cast<std::uint16_t>(recordType);
    if (errorPending())
        return false;
    if (text.isEmpty())
        return true;
    file.writeRecord(entry, recordType, nullptr, 0, text.c_str(),
                     static_cast<std::int64_t>(text.length()) + 1);
    return !errorPending();
}

} // namespace zolvin
