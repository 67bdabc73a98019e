// wf_format.h: the byte layout of the native workfile file and of the one-object image: header,
// object entries, directory, date records and the fixed parts of the class records, with their
// little-endian codecs and the byte reversal of big-endian files.
#pragma once

#include "workfile/store/workfile_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolvin {

class basedate;

// ---- Sizes, texts and versions ----------------------------------------------------------

inline constexpr int wfHeaderBytes = 144;     // the file header at offset 0
inline constexpr int objEntryBytes = 18;      // an ObjEntry
inline constexpr int nobEntryBytes = 70;      // a directory entry
inline constexpr int directoryHeadBytes = 30; // low, high, reserved word, reserved entry
inline constexpr int dateRecordBytes = 18;    // frequency, periods, form, year, period, day
inline constexpr int wfMagicBytes = 32;       // the magic field of the header
inline constexpr int entryNameBytes = 28;     // name field of a directory entry, NUL included
inline constexpr int imageNameBytes = 30;     // name field of the header's image area
inline constexpr int entryOptionBytes = 4;    // option bytes 0 to 3 of the object header

inline constexpr char workfileMagic[] = "New Vantrope Workfile"; // 21 characters and the NUL
inline constexpr char imageMagic[] = "Zolvin File";              // 11 characters and the NUL

inline constexpr int wfVersionMajor = 8;
inline constexpr int wfVersionMinor = 438;
inline constexpr int wfVersion = wfVersionMajor * 100000 + wfVersionMinor; // 800438
// Above this version the root record carries the workfile's label entry.
inline constexpr int versionWithRootLabel = 800008;
// Above this version an image flag means the image layout (no directory).
inline constexpr int versionWithImageLayout = 800014;
// Above this version the attached blocks of an entry are read.
inline constexpr int versionWithAttachedBlocks = 800040;

// The value every directory entry carries in its entryStamp field.
inline constexpr std::uint32_t directoryEntryStamp = 1049184;
// Object type code the header gives a whole workfile.
inline constexpr int workfileObjectType = 33;
// The number 1e-37 that stands for NA in double and single fields of a file.
inline constexpr double naInFile = 1e-37;

// Record type codes of ObjEntry::recordType. They differ from object type codes.
enum RecordTypeCode : int {
    recordNone = 0,
    recordDirectory = 1,
    recordString = 3, // a vstring; also the label record
    recordRoot = 4,
    recordSample = 5,
    recordCommand = 8,
    recordSeriesSingle = 10, // a series in single precision
    recordSeries = 11,
    recordCoefficient = 12,
    recordMatrix = 13,
    recordVector = 14,
    recordTriangularMatrix = 15,
    recordDblArray = 16,
    recordEqEstimates = 17,
    recordSummaryStat = 18,
    recordEquation = 19,
    recordGraphFlagged = 22, // Graph with constructor flag 1
    recordGrAttr30 = 24,
    recordDenseSheet = 29,
    recordSeriesList = 30,
    recordGroupSpecWithMembers = 31,
    recordScalar = 32,
    recordTextObject = 33,
    recordModel = 35,
    recordVar = 36,
    recordSystem = 37,
    recordPanel = 38,
    recordGrpReportSpec = 40,
    recordReportEntrySpec = 41,
    recordStateSpace = 42,
    recordRpnModel = 43,
    recordMleObject = 44,
    recordGroupSpec = 45,
    recordGraph = 46,
    recordGrAttributes = 47,
    recordGrSeries = 48,
    recordStateSpaceOther = 49,
    recordJohansenSpec = 50,
    recordImpRsp = 51,
    recordSvarResults = 52,
    recordGraphOther = 56,
};

// ---- Little-endian primitives ---------------------------------------------------------------

inline void storeLE16(std::uint8_t *at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void storeLE32(std::uint8_t *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void storeLE64(std::uint8_t *at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline std::uint16_t loadLE16(const std::uint8_t *at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t loadLE32(const std::uint8_t *at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}
inline std::uint64_t loadLE64(const std::uint8_t *at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// A file time stamp: the seconds of an in-memory time clamped to 0 .. 2^32 - 1.
std::uint32_t fileTimeStamp(std::int64_t time);

// ---- Object entry ---------------------------------------------------------------------------

// The 18-byte reference to one record: its type, lengths and where it lies.
// A record is totalLength bytes at filePosition: the main part (fixed fields
// put through the record buffer) followed by trailingLength bytes of bulk data.
struct ObjEntry {
    std::uint16_t recordType = 0;       // RecordTypeCode; 0: no record
    std::int32_t totalLength = 0;       // main + trailing bytes; 0: nothing written
    std::int32_t trailingLength = 0;    // bytes of the trailing part
    std::uint32_t filePosition = 0;     // offset of the record's first byte
    std::uint32_t attachedPosition = 0; // offset of the first attached block; 0: none

    // Bytes of the main part (may be negative in a damaged entry).
    std::int64_t mainLength() const
    {
        return static_cast<std::int64_t>(totalLength) - trailingLength;
    }
    friend bool operator==(const ObjEntry &, const ObjEntry &) = default;
};

void encodeObjEntry(const ObjEntry &entry, std::uint8_t *out);
ObjEntry decodeObjEntry(const std::uint8_t *in);

// ---- Directory entry ------------------------------------------------------------------------

// What the directory knows of one object: its main record, its name and the
// header fields that are restored when it is loaded. 70 bytes on disk:
// entry 0, name 18, reserved 46, conversionWord 48, labelPosition 50,
// timeStamp 54, objectType 58, entryStamp 60, persistent 64, viewCode 65,
// options 66.
struct NobEntry {
    ObjEntry entry;                   // main record; recordType 0 marks a free entry
    char name[entryNameBytes] = {};   // NUL-terminated when it fits
    std::uint16_t conversionWord = 0; // the object header's conversion word
    std::uint32_t labelPosition = 0;  // offset of the label record; 0: no label
    std::int64_t timeStamp = 0;       // seconds since 1970; 32-bit unsigned in the file
    std::int16_t objectType = 0;      // the object's type code
    std::uint32_t entryStamp = 0;     // directoryEntryStamp when written
    std::uint8_t persistent = 0;      // the header's persistent byte
    std::uint8_t viewCode = 0;        // the current view code as a byte
    std::array<std::uint8_t, entryOptionBytes> options{}; // option bytes 0 to 3

    bool isFree() const { return entry.recordType == 0; }
};

void encodeNobEntry(const NobEntry &entry, std::uint8_t *out);
NobEntry decodeNobEntry(const std::uint8_t *in);

// The name of an entry: the characters of the field up to its first NUL (all
// 28 when there is none).
std::size_t entryNameLength(const char *field, std::size_t fieldBytes);

// ---- Directory ------------------------------------------------------------------------------

// The directory of a workfile file: entries with indices low .. high. On disk a
// 30-byte head (low, high, a reserved word 0 and a reserved all-zero entry),
// then the entries of 70 bytes, entry k at 30 + (k - low) * 70.
struct NobTable {
    std::int32_t low = 1;          // index of the first entry
    std::int32_t high = 0;         // index of the last entry; low - 1 when empty
    std::int32_t reserved = 0;     // written 0
    ObjEntry reservedEntry;        // written all zero
    std::vector<NobEntry> entries; // high - low + 1 of them

    // The bytes the directory occupies: (high - low) * 70 + 100.
    std::int64_t byteSize() const;
};

// Bytes of a directory of count entries.
inline constexpr std::int64_t directoryBytes(std::int64_t count)
{
    return directoryHeadBytes + count * nobEntryBytes;
}

// ---- Date record ----------------------------------------------------------------------------

// The 18-byte date record of the header and of sample records: the fields of
// a `basedate` in its order.
struct DateRecord {
    std::int16_t frequency = 50; // frequency code; 50 no date
    std::int16_t periods = 1;
    std::int16_t dateForm = 0; // the basedate's dateFields
    std::int32_t year = 0;
    std::int32_t period = 1;
    std::int32_t day = 1;

    friend bool operator==(const DateRecord &, const DateRecord &) = default;
};

void encodeDateRecord(const DateRecord &record, std::uint8_t *out);
DateRecord decodeDateRecord(const std::uint8_t *in);
// The record of a date structure (its scratch date and five-day shift are not kept).
DateRecord dateRecordOf(const basedate &dates);
// The date structure of a record read from a file, with the five-day shift
// recomputed from the base date. False, target unchanged, when the record
// cannot stand for a date structure: a frequency code other than 0 to 7 and
// 50, periods or form that do not belong to the code, a period or day out of
// range, or a five-day base on a weekend. The caller reports the format error.
[[nodiscard]] bool basedateFromRecord(const DateRecord &record, basedate &target);

// ---- Header ---------------------------------------------------------------------------------

// The fields of the header's image area (offsets 48 to 106): the object's
// directory entry as an image keeps it.
struct ImageArea {
    ObjEntry entry;                                       // offset 48: the object's main record
    char name[imageNameBytes] = {};                       // offset 66
    std::uint16_t conversionWord = 0;                     // offset 96
    std::uint32_t entryStamp = 0;                         // offset 98
    std::uint8_t viewCode = 0;                            // offset 102
    std::array<std::uint8_t, entryOptionBytes> options{}; // offset 103
};

// The 144-byte header of a workfile file or one-object image. Bytes the
// layout does not name are written as zero and ignored on reading.
struct diskWFHeader {
    char magic[wfMagicBytes] = {};  // offset 0: workfileMagic or imageMagic, NUL-terminated
    std::uint8_t byteOrder = 0;     // offset 32: nonzero for a big-endian file
    std::uint8_t isImage = 0;       // offset 33: 1 for a one-object image
    std::uint16_t versionMajor = 0; // offset 34
    std::uint16_t versionMinor = 0; // offset 36
    std::uint32_t textPosition = 0; // offset 38: the label text's string record; 0 none
    std::int32_t textLength = -1;   // offset 42: that record's length - 1; -1 none
    std::int16_t objectType = 0;    // offset 46: 33 for a workfile, else the object's type
    ObjEntry directoryEntry;        // offset 70, workfile layout: the directory
    ImageArea image;                // offsets 48 to 106, image layout
    std::int32_t rootIndex = 0;     // offset 114: directory index of the root (image: 1)
    std::int64_t timeStamp = 0;     // offset 118: seconds, 32-bit unsigned in the file
    DateRecord rangeStart;          // offset 122: the workfile's first observation
    std::int32_t obsCount = 0;      // offset 140: the workfile's number of observations

    // versionMajor * 100000 + versionMinor; a damaged header's larger
    // values end at the largest int.
    int version() const
    {
        const std::int64_t value = std::int64_t{versionMajor} * 100000 + versionMinor;
        return value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
    }
    // Whether the magic is the workfile text (isWorkfile) or the image text.
    bool hasWorkfileMagic() const;
    bool hasImageMagic() const;
};

// Writes the header's fields at their offsets: the workfile area when isImage
// is 0, else the image area; every other byte zero.
void encodeHeader(const diskWFHeader &header, std::uint8_t *out);
// Reads both areas (the caller uses the one the header's flag selects).
diskWFHeader decodeHeader(const std::uint8_t *in);

// ---- Fixed parts of class records ---------------------------------------------------------

// The 22-byte main part of a matrix record (rows, columns, a zero word,
// rowOrigin, elementCount, flags), written directly, not through a buffer.
struct MatrixHead {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t reserved = 0;
    std::int32_t rowOrigin = 0;
    std::int32_t elementCount = 0;
    std::uint16_t flags = 0;

    friend bool operator==(const MatrixHead &, const MatrixHead &) = default;
};
inline constexpr int matrixHeadBytes = 22;
void encodeMatrixHead(const MatrixHead &head, std::uint8_t *out);
MatrixHead decodeMatrixHead(const std::uint8_t *in);

// The 50-byte font block of table and graph records; all zero for no font, and
// a block of height 0 reads as no font.
struct FontRecord {
    std::int16_t height = 0;
    std::int16_t width = 0;
    std::int16_t escapement = 0;
    std::int16_t orientation = 0;
    std::int16_t weight = 0;
    // italic, underline, strike-out, character set, output precision, clip
    // precision, quality, pitch and family
    std::array<std::uint8_t, 8> style{};
    char faceName[32] = {}; // NUL-terminated

    friend bool operator==(const FontRecord &, const FontRecord &) = default;
};
inline constexpr int fontRecordBytes = 50;
void encodeFontRecord(const FontRecord &font, std::uint8_t *out);
// The 16-bit fields are byte-reversed when the file is big-endian.
FontRecord decodeFontRecord(const std::uint8_t *in, bool bigEndian);

// One packed table cell of the table record's trailing part (16 bytes):
// bytes 0 to 3 reserved (zero in the file, ignored on reading), flag byte 4,
// kind byte 5, payload 6 to 15. A string cell (kind 1) keeps nothing in
// bytes 6 to 9 (its text is a record of its own) and zero in 10 to 15; a
// number cell (kind 3) has width 6, decimals 7 and the double at 8.
struct PackedCell {
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;
    std::array<std::uint8_t, 10> payload{}; // bytes 6 to 15 as kept in memory

    friend bool operator==(const PackedCell &, const PackedCell &) = default;
};
inline constexpr int packedCellBytes = 16;
inline constexpr int cellKindString = 1;
inline constexpr int cellKindNumber = 3;
// The payload bytes of a string cell are written as zero.
void encodePackedCell(const PackedCell &cell, std::uint8_t *out);
// The double of a number cell is byte-reversed when the file is big-endian.
PackedCell decodePackedCell(const std::uint8_t *in, bool bigEndian);

// Main-part sizes of the records whose classes live in other subsystems.
inline constexpr std::int64_t rootRecordBytes(std::int64_t n)
{
    return 4 * n + 58;
}
inline constexpr std::int64_t sampleRecordBytes(std::int64_t n)
{
    return 60 + n;
}
inline constexpr std::int64_t eqEstimatesRecordBytes(std::int64_t noteLines)
{
    return 114 + 18 * noteLines;
}
inline constexpr int maxEstimationNoteLines = 10;
inline constexpr int equationRecordCapacity = 568;
inline constexpr int panelRecordCapacity = 594;
inline constexpr int maxEquationOptionStrings = 20;
// A group record: m the report entries (-1: no report specification), and
// with a member list (type 31) the count of member indices (-1: no list).
inline constexpr std::int64_t groupRecordBytes(std::int64_t m, std::int64_t listCount)
{
    return (m < 0 ? 40 : 58 + 18 * m) + (listCount < 0 ? 0 : 4 + 4 * listCount);
}
// A table record's main part for columns x rows with s string cells; its
// trailing part is 16 bytes per cell.
inline constexpr std::int64_t tableRecordBytes(std::int64_t columns, std::int64_t rows,
                                               std::int64_t stringCells)
{
    return 104 + 2 * (columns + rows) + 18 * stringCells;
}
inline constexpr std::int64_t tableTrailingBytes(std::int64_t columns, std::int64_t rows)
{
    return packedCellBytes * columns * rows;
}
// The summary statistics record: m label entries in the main part, 20 + m
// doubles in the trailing part.
inline constexpr std::int64_t summaryStatRecordBytes(std::int64_t m)
{
    return 18 * m;
}

// The scalar record (type 32): a main part of one double, the value, and no
// trailing part.
inline constexpr int scalarRecordBytes = 8;

// ---- Byte order -----------------------------------------------------------------------------

// Values decoded from a big-endian file hold their bytes in reverse order;
// these put the fields the format names back (each reversal is its own
// inverse). Nothing when flag is false. Fields the format does not name are
// left alone.

// The 16-bit type and the four 32-bit fields.
void swapObjEntry(ObjEntry &entry, bool flag);
// swapObjEntry, then labelPosition, timeStamp (reversed and less the Mac
// clock's offset) and objectType.
void swapNobEntry(NobEntry &entry, bool flag);
// low, high, the reserved entry, then each entry.
void swapNobTable(NobTable &table, bool flag);
// Three 16-bit then three 32-bit fields.
void swapDateRecord(DateRecord &record, bool flag);
// The five 32-bit fields (not the flags word).
void swapMatrixHead(MatrixHead &head, bool flag);
// versionMajor, versionMinor, objectType, timeStamp, directoryEntry,
// rootIndex, textPosition, textLength, rangeStart and obsCount; also the
// image area's entry (both areas are decoded apart, so each is reversed on
// its own and the reader uses the one the layout selects).
void swapHeader(diskWFHeader &header, bool flag);

// The bytes of a 16-, 32- or 64-bit value reversed.
std::uint16_t reversed16(std::uint16_t value);
std::uint32_t reversed32(std::uint32_t value);
std::uint64_t reversed64(std::uint64_t value);

} // namespace zolvin
