// wf_format.cpp: field-by-field codecs of the workfile file's fixed structures.
#include "workfile/store/wf_format.h"

#include "core/dates/basedate.h"
#include "workfile/store/byte_order.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zolvin {

namespace {

// Offsets of the header fields.
constexpr int offByteOrder = 32;
constexpr int offIsImage = 33;
// The two flags before this are single bytes; from here on the numeric fields are little-endian
// words at packed offsets, so no offset may be taken from a struct's layout.
constexpr int offVersionMajor = 34;
constexpr int offVersionMinor = 36;
constexpr int offTextPosition = 38;
constexpr int offTextLength = 42;
constexpr int offObjectType = 46;
constexpr int offImageEntry = 48;
constexpr int offImageName = 66;
// Bytes 70 to 87 lie inside the image area, which runs from 48 to 113. The two layouts share these
// bytes, and isImage decides which of them a header holds.
constexpr int offDirectoryEntry = 70;
constexpr int offImageConversion = 96;
constexpr int offImageEntryStamp = 98;
constexpr int offImageViewCode = 102;
constexpr int offImageOptions = 103;
constexpr int offRootIndex = 114;
constexpr int offTimeStamp = 118;
constexpr int offRangeStart = 122;
constexpr int offObsCount = 140;

// Offsets of the directory entry fields.
constexpr int offEntryName = 18;
constexpr int offEntryConversion = 48;
constexpr int offEntryLabel = 50;
constexpr int offEntryTime = 54;
constexpr int offEntryType = 58;
constexpr int offEntryStamp = 60;
constexpr int offEntryPersistent = 64;
constexpr int offEntryView = 65;
constexpr int offEntryOptions = 66;

// Periods and date form of frequency codes 0 to 7 (as basedate::setFrequency sets them).
constexpr int periodsOfFrequency[8] = {1, 4, 12, 5, 5, 7, 1, 2};
// Form 0 uses the year alone, form 1 a year and a period within it, form 2 a year, month and day.
// Code 2, for example, pairs 12 periods with form 1. Both tables are indexed by the same code and
// must stay in step.
constexpr int formOfFrequency[8] = {0, 1, 1, 2, 2, 2, 0, 1};

// A value's bytes reversed when flag is set; the field types of the format.
template <typename T> void reverseIf(T &value, bool flag)
{
    // The width comes from the member's type, so this suits only members that are exactly as wide
    // in memory as on file.
    if (flag)
        swapBytes(sizeof(T), &value, 1);
}

// Whether a magic field holds the text, compared as NUL-terminated strings.
bool magicEquals(const char *field, const char *text)
{
    // The search for the NUL stops at the field's end, so a magic that fills the field is not read
    // past it. Comparing lengths first also refuses a field that merely begins with the text.
    const std::size_t length = entryNameLength(field, wfMagicBytes);
    return length == std::strlen(text) && std::memcmp(field, text, length) == 0;
}

} // namespace

std::uint32_t fileTimeStamp(std::int64_t time)
{
    // Clamped rather than cast: a time of -1 is stored as 0, where a bare cast would wrap it to
    // 4294967295, the latest time the field can hold.
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(time, 0, std::numeric_limits<std::uint32_t>::max()));
}

// ---- Object entry ---------------------------------------------------------------------------

void encodeObjEntry(const ObjEntry &entry, std::uint8_t *out)
{
    // Two bytes and four times four make 18 bytes without padding, which is why a directory
    // entry's name starts at offset 18. A plain copy of the struct could bring in alignment gaps.
    storeLE16(out, entry.recordType);
    storeLE32(out + 2, static_cast<std::uint32_t>(entry.totalLength));
    storeLE32(out + 6, static_cast<std::uint32_t>(entry.trailingLength));
    storeLE32(out + 10, entry.filePosition);
    storeLE32(out + 14, entry.attachedPosition);
}

ObjEntry decodeObjEntry(const std::uint8_t *in)
{
    ObjEntry entry;
    entry.recordType = loadLE16(in);
    // The cast restores the sign that encoding stored as a bit pattern: 0xFFFFFFFF comes back as
    // -1.
    entry.totalLength = static_cast<std::int32_t>(loadLE32(in + 2));
    entry.trailingLength = static_cast<std::int32_t>(loadLE32(in + 6));
    entry.filePosition = loadLE32(in + 10);
    entry.attachedPosition = loadLE32(in + 14);
    return entry;
}

// ---- Directory entry ------------------------------------------------------------------------

void encodeNobEntry(const NobEntry &entry, std::uint8_t *out)
{
    // Cleared first so that a byte no field covers is written as zero and not as whatever the
    // buffer held.
    std::memset(out, 0, nobEntryBytes);
    encodeObjEntry(entry.entry, out);
    std::memcpy(out + offEntryName, entry.name, entryNameBytes);
    storeLE16(out + offEntryConversion, entry.conversionWord);
    storeLE32(out + offEntryLabel, entry.labelPosition);
    storeLE32(out + offEntryTime, fileTimeStamp(entry.timeStamp));
    storeLE16(out + offEntryType, static_cast<std::uint16_t>(entry.objectType));
    storeLE32(out + offEntryStamp, entry.entryStamp);
    out[offEntryPersistent] = entry.persistent;
    out[offEntryView] = entry.viewCode;
    std::memcpy(out + offEntryOptions, entry.options.data(), entryOptionBytes);
}

NobEntry decodeNobEntry(const std::uint8_t *in)
{
    NobEntry entry;
    entry.entry = decodeObjEntry(in);
    std::memcpy(entry.name, in + offEntryName, entryNameBytes);
    entry.conversionWord = loadLE16(in + offEntryConversion);
    entry.labelPosition = loadLE32(in + offEntryLabel);
    // Taken as seconds exactly as stored. For a big-endian file the value is still reversed and on
    // the Mac clock until swapNobEntry has converted it.
    entry.timeStamp = loadLE32(in + offEntryTime);
    entry.objectType = static_cast<std::int16_t>(loadLE16(in + offEntryType));
    entry.entryStamp = loadLE32(in + offEntryStamp);
    entry.persistent = in[offEntryPersistent];
    entry.viewCode = in[offEntryView];
    std::memcpy(entry.options.data(), in + offEntryOptions, entryOptionBytes);
    return entry;
}

std::size_t entryNameLength(const char *field, std::size_t fieldBytes)
{
    // A name that fills its field has no terminator, and the field size is then the answer; strlen
    // would run on into the next field.
    const void *nul = std::memchr(field, 0, fieldBytes);
    return nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : fieldBytes;
}

std::int64_t NobTable::byteSize() const
{
    // The count is widened before the multiplication, so the product is formed in 64 bits. A table
    // with low equal to high still counts the fixed 100 bytes.
    return static_cast<std::int64_t>(high - low) * nobEntryBytes + 100;
}

// ---- Date record ----------------------------------------------------------------------------

void encodeDateRecord(const DateRecord &record, std::uint8_t *out)
{
    // Three words and three double words make 18 bytes, so a range start at 122 ends just before
    // the observation count at 140.
    storeLE16(out, static_cast<std::uint16_t>(record.frequency));
    storeLE16(out + 2, static_cast<std::uint16_t>(record.periods));
    storeLE16(out + 4, static_cast<std::uint16_t>(record.dateForm));
    storeLE32(out + 6, static_cast<std::uint32_t>(record.year));
    storeLE32(out + 10, static_cast<std::uint32_t>(record.period));
    storeLE32(out + 14, static_cast<std::uint32_t>(record.day));
}

DateRecord decodeDateRecord(const std::uint8_t *in)
{
    DateRecord record;
    record.frequency = static_cast<std::int16_t>(loadLE16(in));
    record.periods = static_cast<std::int16_t>(loadLE16(in + 2));
    record.dateForm = static_cast<std::int16_t>(loadLE16(in + 4));
    record.year = static_cast<std::int32_t>(loadLE32(in + 6));
    record.period = static_cast<std::int32_t>(loadLE32(in + 10));
    record.day = static_cast<std::int32_t>(loadLE32(in + 14));
    return record;
}

DateRecord dateRecordOf(const basedate &dates)
{
    // The five-day shift has no field in the record; basedateFromRecord works it out again from
    // the base date.
    DateRecord record;
    record.frequency = static_cast<std::int16_t>(dates.frequency);
    record.periods = static_cast<std::int16_t>(dates.periods);
    record.dateForm = static_cast<std::int16_t>(dates.dateFields);
    record.year = dates.baseDate[0];
    record.period = dates.baseDate[1];
    record.day = dates.baseDate[2];
    return record;
}

bool basedateFromRecord(const DateRecord &record, basedate &target)
{
    const int code = record.frequency;
    // The tabled codes must carry exactly their own periods and form: code 1 with 12 periods is
    // refused. freqNone has no row, so its periods need only be positive and its form one that
    // exists.
    if (code >= 0 && code <= 7) {
        if (record.periods != periodsOfFrequency[code] || record.dateForm != formOfFrequency[code])
            return false;
    } else if (code != freqNone || record.periods < 1 || record.dateForm < 0 ||
               record.dateForm > 2) {
        return false;
    }
    // Every base a date text can give is accepted, so that whatever a range
    // command makes, a file of it loads again.
    if (record.year < -maxBaseYear || record.year > maxBaseYear)
        return false;
    // A quarterly record takes periods 1 to 4. The day plays no part in this form and is copied
    // unchecked, as are both period and day in form 0.
    if (record.dateForm == 1 && (record.period < 1 || record.period > record.periods))
        return false;
    // Here period is a month and is not bounded by the record's periods: code 3 has 5 periods, yet
    // month 12 is valid.
    if (record.dateForm == 2 &&
        (record.period < 1 || record.period > 12 || record.day < 1 || record.day > 31))
        return false;
    // Built in a local so that a refusal further down leaves the caller's target untouched.
    basedate dates;
    dates.frequency = code;
    dates.periods = record.periods;
    dates.dateFields = record.dateForm;
    dates.baseDate[0] = record.year;
    dates.baseDate[1] = record.period;
    dates.baseDate[2] = record.day;
    // Must be zero before copyShifted runs below, since the shift is to be found from the
    // unshifted base. The other frequencies keep this zero.
    dates.fiveDayShift = 0;
    if (code == freqFiveDay) {
        // The shift is the weekday of the base, as setFrequency finds it;
        // observation 0 of an unshifted record is the base itself.
        basedate shifted;
        dates.copyShifted(shifted, 0);
        // A five-day week has only the shifts 0 to 4, so a base that gives another value is
        // refused.
        if (shifted.fiveDayShift < 0 || shifted.fiveDayShift > 4)
            return false;
        dates.fiveDayShift = shifted.fiveDayShift;
    }
    target = dates;
    return true;
}

// ---- Header ---------------------------------------------------------------------------------

bool diskWFHeader::hasWorkfileMagic() const
{
    return magicEquals(magic, workfileMagic);
}

bool diskWFHeader::hasImageMagic() const
{
    return magicEquals(magic, imageMagic);
}

void encodeHeader(const diskWFHeader &header, std::uint8_t *out)
{
    // The clearing matters because just one branch below fills the area from 48 to 113. A workfile
    // header writes 70 to 87 there, and the rest of the area stays zero.
    std::memset(out, 0, wfHeaderBytes);
    std::memcpy(out, header.magic, wfMagicBytes);
    out[offByteOrder] = header.byteOrder;
    out[offIsImage] = header.isImage;
    storeLE16(out + offVersionMajor, header.versionMajor);
    storeLE16(out + offVersionMinor, header.versionMinor);
    storeLE32(out + offTextPosition, header.textPosition);
    storeLE32(out + offTextLength, static_cast<std::uint32_t>(header.textLength));
    storeLE16(out + offObjectType, static_cast<std::uint16_t>(header.objectType));
    // The branches exclude each other because their bytes overlap: writing both would put the
    // directory entry over part of the image area.
    if (header.isImage) {
        const ImageArea &image = header.image;
        encodeObjEntry(image.entry, out + offImageEntry);
        std::memcpy(out + offImageName, image.name, imageNameBytes);
        storeLE16(out + offImageConversion, image.conversionWord);
        storeLE32(out + offImageEntryStamp, image.entryStamp);
        out[offImageViewCode] = image.viewCode;
        std::memcpy(out + offImageOptions, image.options.data(), entryOptionBytes);
    } else {
        encodeObjEntry(header.directoryEntry, out + offDirectoryEntry);
    }
    storeLE32(out + offRootIndex, static_cast<std::uint32_t>(header.rootIndex));
    storeLE32(out + offTimeStamp, fileTimeStamp(header.timeStamp));
    encodeDateRecord(header.rangeStart, out + offRangeStart);
    storeLE32(out + offObsCount, static_cast<std::uint32_t>(header.obsCount));
}

diskWFHeader decodeHeader(const std::uint8_t *in)
{
    diskWFHeader header;
    std::memcpy(header.magic, in, wfMagicBytes);
    // A single byte reads the same in either order, so this field can be examined before
    // swapHeader is applied to the others.
    header.byteOrder = in[offByteOrder];
    header.isImage = in[offIsImage];
    header.versionMajor = loadLE16(in + offVersionMajor);
    header.versionMinor = loadLE16(in + offVersionMinor);
    header.textPosition = loadLE32(in + offTextPosition);
    header.textLength = static_cast<std::int32_t>(loadLE32(in + offTextLength));
    header.objectType = static_cast<std::int16_t>(loadLE16(in + offObjectType));
    // Both readings of the shared bytes are decoded, and isImage tells which one counts. In an
    // image, directoryEntry is just a piece of the image area read as numbers.
    header.directoryEntry = decodeObjEntry(in + offDirectoryEntry);
    ImageArea &image = header.image;
    image.entry = decodeObjEntry(in + offImageEntry);
    std::memcpy(image.name, in + offImageName, imageNameBytes);
    image.conversionWord = loadLE16(in + offImageConversion);
    image.entryStamp = loadLE32(in + offImageEntryStamp);
    image.viewCode = in[offImageViewCode];
    std::memcpy(image.options.data(), in + offImageOptions, entryOptionBytes);
    header.rootIndex = static_cast<std::int32_t>(loadLE32(in + offRootIndex));
    header.timeStamp = loadLE32(in + offTimeStamp);
    header.rangeStart = decodeDateRecord(in + offRangeStart);
    header.obsCount = static_cast<std::int32_t>(loadLE32(in + offObsCount));
    return header;
}

// ---- Fixed parts of class records ---------------------------------------------------------

void encodeMatrixHead(const MatrixHead &head, std::uint8_t *out)
{
    // Five double words and a word take 22 bytes, with the flags last at offset 20.
    storeLE32(out, static_cast<std::uint32_t>(head.rows));
    storeLE32(out + 4, static_cast<std::uint32_t>(head.columns));
    storeLE32(out + 8, static_cast<std::uint32_t>(head.reserved));
    storeLE32(out + 12, static_cast<std::uint32_t>(head.rowOrigin));
    storeLE32(out + 16, static_cast<std::uint32_t>(head.elementCount));
    storeLE16(out + 20, head.flags);
}

MatrixHead decodeMatrixHead(const std::uint8_t *in)
{
    MatrixHead head;
    head.rows = static_cast<std::int32_t>(loadLE32(in));
    head.columns = static_cast<std::int32_t>(loadLE32(in + 4));
    head.reserved = static_cast<std::int32_t>(loadLE32(in + 8));
    head.rowOrigin = static_cast<std::int32_t>(loadLE32(in + 12));
    head.elementCount = static_cast<std::int32_t>(loadLE32(in + 16));
    head.flags = loadLE16(in + 20);
    return head;
}

void encodeFontRecord(const FontRecord &font, std::uint8_t *out)
{
    // The array's order is the order on file; decodeFontRecord lists the same five fields and must
    // be changed together with it.
    const std::int16_t words[5] = {font.height, font.width, font.escapement, font.orientation,
                                   font.weight};
    for (int i = 0; i < 5; ++i)
        storeLE16(out + 2 * i, static_cast<std::uint16_t>(words[i]));
    std::memcpy(out + 10, font.style.data(), font.style.size());
    std::memcpy(out + 18, font.faceName, sizeof font.faceName);
}

// Unlike the header and entry decoders, this one takes the byte order itself. Its result is final,
// and a further swap would reverse the words again.
FontRecord decodeFontRecord(const std::uint8_t *in, bool bigEndian)
{
    FontRecord font;
    std::int16_t *words[5] = {&font.height, &font.width, &font.escapement, &font.orientation,
                              &font.weight};
    for (int i = 0; i < 5; ++i) {
        std::uint16_t word = loadLE16(in + 2 * i);
        reverseIf(word, bigEndian);
        *words[i] = static_cast<std::int16_t>(word);
    }
    std::memcpy(font.style.data(), in + 10, font.style.size());
    std::memcpy(font.faceName, in + 18, sizeof font.faceName);
    return font;
}

void encodePackedCell(const PackedCell &cell, std::uint8_t *out)
{
    // Bytes 0 to 3 belong to no field: they stay zero here and decodePackedCell skips them. The
    // clearing also supplies the zero payload of a string cell.
    std::memset(out, 0, packedCellBytes);
    out[4] = cell.flags;
    out[5] = cell.kind;
    // A string cell's payload is the address of its text in memory: nothing
    // a file can keep, so it is written as zero.
    if (cell.kind != cellKindString)
        std::memcpy(out + 6, cell.payload.data(), cell.payload.size());
}

PackedCell decodePackedCell(const std::uint8_t *in, bool bigEndian)
{
    PackedCell cell;
    cell.flags = in[4];
    cell.kind = in[5];
    // Returns before the payload is copied, so bytes found in the file are not taken for the
    // address of a text.
    if (cell.kind == cellKindString)
        return cell;
    std::memcpy(cell.payload.data(), in + 6, cell.payload.size());
    // A number starts at index 2 of the payload, which is offset 8 of the cell, so the two bytes
    // before it keep their places. Other kinds are left as stored.
    if (cell.kind == cellKindNumber && bigEndian)
        std::reverse(cell.payload.begin() + 2, cell.payload.end());
    return cell;
}

// ---- Byte order -----------------------------------------------------------------------------

std::uint16_t reversed16(std::uint16_t value)
{
    // 0x1234 becomes 0x3412, and a second call gives the first value back.
    swapBytes(2, &value, 1);
    return value;
}

std::uint32_t reversed32(std::uint32_t value)
{
    swapBytes(4, &value, 1);
    return value;
}

std::uint64_t reversed64(std::uint64_t value)
{
    swapBytes(8, &value, 1);
    return value;
}

// The codecs decode little-endian whatever the machine, so a field of a
// big-endian file comes out with its bytes reversed on every machine: the
// routines below reverse unconditionally when the file's flag is set.

void swapObjEntry(ObjEntry &entry, bool flag)
{
    // Record type 32 is stored big-endian as the bytes 00 20, decoded as 8192 and turned back into
    // 32 here. Each decoded entry must be swapped exactly once, as a second swap undoes the first.
    reverseIf(entry.recordType, flag);
    reverseIf(entry.totalLength, flag);
    reverseIf(entry.trailingLength, flag);
    reverseIf(entry.filePosition, flag);
    reverseIf(entry.attachedPosition, flag);
}

void swapNobEntry(NobEntry &entry, bool flag)
{
    // More than a shortcut: the time conversion below does not look at the flag and would shift
    // the stamp of a little-endian entry.
    if (!flag)
        return;
    swapObjEntry(entry.entry, flag);
    reverseIf(entry.labelPosition, flag);
    // The Mac clock counts from 1904.
    const std::uint32_t macTime = reversed32(static_cast<std::uint32_t>(entry.timeStamp));
    // The offset is subtracted from the value, so the bytes have to be reversed first. This step
    // does not undo itself when repeated: a second call would subtract the offset again.
    entry.timeStamp = static_cast<std::uint32_t>(macTime - macTimeOffset);
    // conversionWord and entryStamp stay as decoded; the name, the options and the single-byte
    // fields have no byte order.
    reverseIf(entry.objectType, flag);
}

void swapNobTable(NobTable &table, bool flag)
{
    if (!flag)
        return;
    reverseIf(table.low, flag);
    reverseIf(table.high, flag);
    swapObjEntry(table.reservedEntry, flag);
    // The loop follows the entries actually held, not low and high, so they must be decoded into
    // the table before this call.
    for (NobEntry &entry : table.entries)
        swapNobEntry(entry, flag);
}

void swapDateRecord(DateRecord &record, bool flag)
{
    // Has to happen before basedateFromRecord sees the record: frequency code 1 arrives as 256,
    // which is outside its table.
    reverseIf(record.frequency, flag);
    reverseIf(record.periods, flag);
    reverseIf(record.dateForm, flag);
    reverseIf(record.year, flag);
    reverseIf(record.period, flag);
    reverseIf(record.day, flag);
}

void swapMatrixHead(MatrixHead &head, bool flag)
{
    // Only the five double words are reversed; flags keeps the value it was decoded with.
    reverseIf(head.rows, flag);
    reverseIf(head.columns, flag);
    reverseIf(head.reserved, flag);
    reverseIf(head.rowOrigin, flag);
    reverseIf(head.elementCount, flag);
}

void swapHeader(diskWFHeader &header, bool flag)
{
    // Needed for the time stamp below, which is reversed without a look at the flag.
    if (!flag)
        return;
    reverseIf(header.versionMajor, flag);
    reverseIf(header.versionMinor, flag);
    reverseIf(header.objectType, flag);
    // Narrowed to the four bytes it has on file, because reverseIf would go by the member's own
    // width. No Mac offset is taken off here, in contrast to the stamps of directory entries.
    header.timeStamp = reversed32(static_cast<std::uint32_t>(header.timeStamp));
    swapObjEntry(header.directoryEntry, flag);
    // Both overlapping entries are reversed, as decodeHeader filled both, so the one isImage
    // selects is right in either case.
    swapObjEntry(header.image.entry, flag);
    reverseIf(header.rootIndex, flag);
    reverseIf(header.textPosition, flag);
    reverseIf(header.textLength, flag);
    swapDateRecord(header.rangeStart, flag);
    reverseIf(header.obsCount, flag);
}

} // namespace zolvin
