// excel_file.cpp: the Excel record reader (BIFF2 to BIFF8 cells), the BIFF2 worksheet writer,
// and the compound workbook's globals: sheet list and shared strings.
#include "foreign/excel_file.h"

#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "foreign/compound_file.h"
#include "foreign/foreign_transfer.h"
#include "workfile/store/io_specification.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zolvin {

namespace {

// Record types.
constexpr std::uint16_t recDimensions2 = 0x0000;
constexpr std::uint16_t recInteger2 = 0x0002;
constexpr std::uint16_t recNumber2 = 0x0003;
constexpr std::uint16_t recLabel2 = 0x0004;
// In a plain file this is the BIFF2 formula with three attribute bytes; in a workbook the same
// number comes with a two-byte format index. That is why Excel5File has its own biff2Number.
constexpr std::uint16_t recFormula = 0x0006;
constexpr std::uint16_t recBof2 = 0x0009;
constexpr std::uint16_t recEof = 0x000A;
constexpr std::uint16_t recFormat2 = 0x001E;
constexpr std::uint16_t recDate1904 = 0x0022;
constexpr std::uint16_t recFont2 = 0x0031;
constexpr std::uint16_t recContinue = 0x003C;
constexpr std::uint16_t recXf2 = 0x0043;
constexpr std::uint16_t recBoundSheet = 0x0085;
constexpr std::uint16_t recMulRk = 0x00BD;
constexpr std::uint16_t recSst = 0x00FC;
constexpr std::uint16_t recLabelSst = 0x00FD;
constexpr std::uint16_t recNumber = 0x0203;
constexpr std::uint16_t recLabel = 0x0204;
constexpr std::uint16_t recFormula3 = 0x0206;
constexpr std::uint16_t recBof3 = 0x0209;
constexpr std::uint16_t recFormula4 = 0x0406;
constexpr std::uint16_t recBof4 = 0x0409;
constexpr std::uint16_t recBof = 0x0809;
constexpr std::uint16_t recRk = 0x027E;
// The bytes D0 CF that open a compound file, read as a little-endian word. Handling them like a
// record type lets readRecord pass them to compoundStart.
constexpr std::uint16_t recCompound = 0xCFD0;

bool isBof(std::uint16_t type)
{
    return type == recBof2 || type == recBof3 || type == recBof4 || type == recBof;
}

// The built-in number formats of a BIFF2 worksheet, written as its FORMAT
// records in this order; the cell attributes name them through the XF records.
constexpr std::array<std::string_view, 26> formats = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "$#,##0_);($#,##0)",
    "$#,##0_);[Red]($#,##0)",
    "$#,##0.00_);($#,##0.00)",
    "$#,##0.00_);[Red]($#,##0.00)",
    "0%",
    "0.00%",
    "0.00E+00",
    "# ?/?",
    "# ?\?/?\?",
    "d-mmm-yy",
    "d-mmm",
    "mmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy h:mm",
    "m/d/yy",
    "mm:ss",
    "[h]:mm:ss",
    "@",
};

// The XF records written: format index of each; XF 4 is the date cells'.
constexpr std::array<unsigned, 5> xfFormats = {0, 12, 14, 21, 22};
// Index into xfFormats, whose entry 4 is format 22, m/d/yy in the formats table. Reordering either
// table changes how date cells are shown.
constexpr unsigned dateXf = 4;

// Lower case of the ASCII letters, for sheet names.
std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    // Bytes of 0x80 and above are left alone, which keeps UTF-8 text intact: DATA matches data,
    // but an accented capital does not match its small letter.
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The day counter of the date cells: a seven-day calendar based on 1/1/1900.
const basedate &dayCounter()
{
    // Built on the first call and shared afterwards, so a column of dates does not set up the
    // calendar again for each cell.
    static const basedate counter = [] {
        basedate made;
        vstring base("1/1/1900");
        (void)made.setFrequency(freqSevenDay, base, 0);
        return made;
    }();
    return counter;
}

// A BIFF8 record body read on across its CONTINUE records (the shared strings).
class ContinuedBody {
public:
    // at and end bound the part of the first record's body still to be read. end is also where the
    // next record's header starts, which advance relies on.
    ContinuedBody(std::span<const unsigned char> stream, std::size_t at, std::size_t end)
        : stream_(stream), at_(at), end_(end)
    {
    }
    // Moves to the next record, which must be CONTINUE; false if not.
    bool advance()
    {
        // First the four header bytes and then the whole body must lie in the stream. On false
        // neither position has moved.
        if (end_ + 4 > stream_.size() || bodyWord(stream_.data() + end_) != recContinue)
            return false;
        const std::size_t length = bodyWord(stream_.data() + end_ + 2);
        if (end_ + 4 + length > stream_.size())
            return false;
        at_ = end_ + 4;
        end_ = at_ + length;
        return true;
    }
    // Copies bytes that may be split between records: with 1 byte left and 3 wanted, it copies 1,
    // moves to the CONTINUE record and copies 2. Unlike characters, it expects no option byte at
    // the start of the new record.
    bool take(unsigned char *to, std::size_t count)
    {
        while (count > 0) {
            if (at_ == end_ && !advance())
                return false;
            const std::size_t part = std::min(count, end_ - at_);
            if (to) {
                std::memcpy(to, stream_.data() + at_, part);
                to += part;
            }
            at_ += part;
            count -= part;
        }
        return true;
    }
    // The count is 64 bits wide because it is built from lengths in the file. A huge one simply
    // ends in false when the records run out; nothing is allocated for it.
    bool skip(std::uint64_t count)
    {
        while (count > 0) {
            if (at_ == end_ && !advance())
                return false;
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - at_));
            at_ += part;
            count -= part;
        }
        return true;
    }
    // count characters, one or two bytes each as wide says; at a CONTINUE
    // boundary the option byte there sets the width of the rest.
    // 0 done, 1 the records end first, 2 an unpaired surrogate.
    int characters(std::size_t count, bool wide, std::string &text)
    {
        // The units of the whole string are gathered first and translated once at the end, so a
        // surrogate pair split between two records is still joined.
        std::vector<unsigned char> units;
        while (count > 0) {
            if (at_ == end_) {
                // The option byte is read only while characters are outstanding. A string that
                // ends exactly at the boundary leaves the new record's first byte to whatever is
                // read next.
                if (!advance() || at_ == end_)
                    return 1;
                wide = (stream_[at_++] & 1u) != 0;
                continue;
            }
            const std::size_t width = wide ? 2 : 1;
            // Only whole characters are taken. With two-byte characters and a single byte left,
            // part is 0, and without the return below the loop would never end.
            const std::size_t part = std::min(count, (end_ - at_) / width);
            if (part == 0)
                return 1;
            if (wide) {
                units.insert(units.end(), stream_.data() + at_, stream_.data() + at_ + 2 * part);
            } else {
                // One-byte characters are the low bytes of UTF-16 units.
                for (std::size_t i = 0; i < part; ++i) {
                    units.push_back(stream_[at_ + i]);
                    units.push_back(0);
                }
            }
            at_ += part * width;
            count -= part;
        }
        return appendUtf16(units.data(), units.size() / 2, text) ? 0 : 2;
    }
    // After reading, this is the end of the last record used, where the caller's walk over the
    // records goes on.
    std::size_t end() const { return end_; }

private:
    std::span<const unsigned char> stream_;
    std::size_t at_;
    std::size_t end_;
};

// The stream names of a workbook, in the order they are looked for.
constexpr std::u16string_view workbookNames[] = {u"Workbook", u"Book"};

} // namespace

// Translates little-endian UTF-16 units and appends them to text as UTF-8. A surrogate without its
// partner gives false, with the characters before it already appended, so text is complete only on
// true.
bool appendUtf16(const unsigned char *bytes, std::size_t units, std::string &text)
{
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t code = bodyWord(bytes + 2 * i);
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= units)
                return false;
            const std::uint32_t low = bodyWord(bytes + 2 * (i + 1));
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of i passes over the second half.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        // One to four bytes by range: the first holds the top bits and a length marker, each later
        // one six bits under 0x80. 0xE9 falls in the second range and becomes C3 A9.
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (code >> 18));
            text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

std::span<const std::string_view> biff2Formats()
{
    return formats;
}

// --- Reading ---

bool ExcelFile::needs(std::size_t length, const char *name)
{
    // Handlers call this before they read at fixed offsets. On false the error has been reported
    // already, so they only have to leave.
    if (body_.size() >= length)
        return true;
    badRecord(errInvalidExcelCell, name);
    return false;
}

// The caller must have made sure that eight bytes from at are in the body, as the needs calls do:
// 7 + 8 = 15 and 6 + 8 = 14.
double ExcelFile::excelNumber(std::size_t at) const
{
    return cellNumber(body_.data() + at);
}

void ExcelFile::compoundStart()
{
    setErrorWithText(errNeedsStructuredStorage, vstring(), info_.fileName);
}

// The body is row, column, three attribute bytes and the number, 2 + 2 + 3 + 8 = 15 bytes, with
// the number at 7.
void ExcelFile::biff2Number()
{
    if (needs(15, recordType_ == recNumber2 ? "a NUMBER" : "a FORMULA"))
        storeSheetNumber(bodyWord(body_.data()), bodyWord(body_.data() + 2), excelNumber(7));
}

// The record holds just an index into a workbook's shared strings, which this class does not load;
// Excel5File overrides the method with the lookup.
void ExcelFile::labelSst()
{
    badRecord(errInvalidExcelCell, "a LABELSST (shared string) outside a workbook:");
}

// Row and column lead in every form, but the text's place differs. BIFF2 has three attribute bytes
// and a one-byte count at 7. The later forms have a two-byte count at 6, and BIFF8 adds an option
// byte at 8 whose low bit means two-byte characters, which moves the text from 8 to 9.
void ExcelFile::label()
{
    const unsigned char *body = body_.data();
    const std::size_t length = body_.size();
    std::string text;
    if (recordType_ == recLabel2) {
        if (!needs(8, "a LABEL"))
            return;
        const std::size_t count = body[7];
        if (8 + count > length) {
            badRecord(errInvalidExcelCell, "a LABEL");
            return;
        }
        text = latin1ToUtf8(std::string_view(reinterpret_cast<const char *>(body) + 8, count));
    } else {
        if (!needs(biff8_ ? 9 : 8, "a LABEL"))
            return;
        const std::size_t count = bodyWord(body + 6);
        const bool wide = biff8_ && (body[8] & 1u) != 0;
        const std::size_t from = biff8_ ? 9 : 8;
        // The count comes from the file, so the text's extent is compared with the body before it
        // is read: 10 two-byte characters from offset 9 need a body of 29 bytes.
        if (from + count * (wide ? 2 : 1) > length) {
            badRecord(errInvalidExcelCell, "a LABEL");
            return;
        }
        if (wide) {
            if (!appendUtf16(body + from, count, text)) {
                setErrorWithText(errUnicodeTranslation, vstring(), info_.fileName);
                return;
            }
        } else {
            text =
                latin1ToUtf8(std::string_view(reinterpret_cast<const char *>(body) + from, count));
        }
    }
    storeSheetText(bodyWord(body), bodyWord(body + 2), text);
}

bool ExcelFile::readCells()
{
    // The records the buffer holds are read in one go; the read loop's
    // progress line and break check come between pieces of the file.
    do {
        // Number runs are taken straight from the buffer first, and the record after them goes the
        // general way. True ends the reading, at a normal end as well as on an error; the pending
        // error tells the two apart.
        if (readNumberRun() || !nextRecord() || readRecord())
            return true;
    } while (nextRecordBuffered());
    return false;
}

namespace {

// A NUMBER record of BIFF3 to BIFF8: header, row, column, format, value.
// Its header (type and length) is compared whole, so that a run of them is
// walked by the known length.
constexpr std::size_t numberBytes = 4 + 14;
// The header as bodyDword reads it: type 0x0203 in the low half and length 14 in the high half,
// 0x000E0203.
constexpr std::uint32_t numberHeader = recNumber | (std::uint32_t{14} << 16);

// Whether the members' NUMBER records from at (whole in the buffer) are one
// sheet row's, their columns one after another from the first's.
bool holdsWholeRow(const unsigned char *at, std::int64_t members)
{
    // Each record's type, length, row and column as one 64-bit word.
    const std::uint64_t first = bodyQword(at);
    // Adding k to the top 16 bits raises just the column, so one comparison covers type, length,
    // row and column. If the first record is at row 3, column 2, record 1 must be at row 3, column
    // 3.
    for (std::int64_t k = 1; k < members; ++k)
        if (bodyQword(at + static_cast<std::size_t>(k) * numberBytes) !=
            first + (static_cast<std::uint64_t>(k) << 48))
            return false;
    return true;
}

} // namespace

// Stores NUMBER records straight into the target's columns as long as the view accepts them, and
// returns the address of the first record not taken. byObservation says that sheet rows are
// observations; as a template parameter it is settled once and not for each cell.
template <bool byObservation>
const unsigned char *ExcelFile::storeInView(const ColumnView &view, const unsigned char *at,
                                            const unsigned char *end)
{
    const std::int64_t firstRow = byObservation ? startRow() : startColumn();
    const std::int64_t firstMember = byObservation ? startColumn() : startRow();
    // The numbers go to the columns through the row block, which copies what
    // it holds to them when it goes out of scope.
    RowBlock block(view, rowBlockBuffer_.get());
    // A sheet row holding every member's number in order, the members'
    // sheet columns one after another, goes to the block at once.
    const std::size_t wholeRowBytes = static_cast<std::size_t>(view.members) * numberBytes;
    // Only with observations in rows does one sheet row hold a number for each member. The upper
    // limit keeps the columns within 16 bits, since holdsWholeRow counts them in the top bits of a
    // word and a carry would be lost.
    const bool wholeRows =
        byObservation && firstMember >= 0 && firstMember + view.members <= 0x10000;
    while (static_cast<std::size_t>(end - at) >= numberBytes && bodyDword(at) == numberHeader) {
        const unsigned char *body = at + 4;
        const std::int64_t sheetRow = bodyWord(body);
        const std::int64_t sheetColumn = bodyWord(body + 2);
        // From sheet positions to target indexes: with data starting at row 1 and column 1, the
        // cell at row 4, column 2 is row 3 of member 1. A cell before the start gets a negative
        // index.
        const std::int64_t row = (byObservation ? sheetRow : sheetColumn) - firstRow;
        const std::int64_t member = (byObservation ? sheetColumn : sheetRow) - firstMember;
        // One unsigned comparison each tells a negative index too.
        const bool rowInside =
            static_cast<std::uint64_t>(row) < static_cast<std::uint64_t>(view.rows);
        // The byte count must be tested before holdsWholeRow, which reads the records of all
        // members without looking for the end of the buffer.
        if (wholeRows && member == 0 && rowInside &&
            static_cast<std::size_t>(end - at) >= wholeRowBytes && block.takesWholeRow(row) &&
            holdsWholeRow(at, view.members)) {
            block.storeWholeRow(row, [at](std::int64_t k) {
                return cellNumber(at + static_cast<std::size_t>(k) * numberBytes + 10);
            });
            at += wholeRowBytes;
            continue;
        }
        const bool memberInside =
            static_cast<std::uint64_t>(member) < static_cast<std::uint64_t>(view.members);
        // A member whose column pointer is null is not stored here: its record ends the loop, and
        // readNumberRun hands it to storeSheetNumber.
        if (memberInside && rowInside && view.columns[member]) {
            block.store(member, row, cellNumber(body + 6));
            at += numberBytes;
            continue;
        }
        // A cell left of the target's members (dates) or right of them.
        if (!memberInside && view.dropsOtherMembers) {
            at += numberBytes;
            continue;
        }
        break;
    }
    return at;
}

// Works through the NUMBER records at the front of the buffer without calling nextRecord for each.
// A record not wholly in the buffer ends the run and stays there. True means that storeSheetNumber
// asked to stop.
bool ExcelFile::readNumberRun()
{
    const unsigned char *const start = bufferedRecords();
    const unsigned char *const end = start + bufferedBytes();
    const unsigned char *at = start;
    bool failed = false;
    while (static_cast<std::size_t>(end - at) >= numberBytes && bodyDword(at) == numberHeader) {
        ColumnView view;
        if (!columnView(view)) {
            // Until the first data cell (or for a target without columns)
            // every number goes through the transfer.
            const unsigned char *body = at + 4;
            at += numberBytes;
            if (storeSheetNumber(bodyWord(body), bodyWord(body + 2), cellNumber(body + 6))) {
                failed = true;
                break;
            }
            continue;
        }
        // The buffer is made once, when a view first has blocks to fill, and used again in later
        // runs. Its contents start out unset.
        if (!rowBlockBuffer_ && RowBlock::blockRows(view.members) > 0)
            rowBlockBuffer_ =
                std::make_unique_for_overwrite<double[]>(RowBlock::bufferSize(view.members));
        at = info_.byObservation ? storeInView<true>(view, at, end)
                                 : storeInView<false>(view, at, end);
        // storeInView stops at the end of the run or at a record it refuses. Only a refused record
        // still has the NUMBER header and all its bytes, so this test tells them apart.
        if (static_cast<std::size_t>(end - at) < numberBytes || bodyDword(at) != numberHeader)
            break;
        // A cell the view does not take: through the transfer, after which
        // the view is taken again.
        const unsigned char *body = at + 4;
        at += numberBytes;
        if (storeSheetNumber(bodyWord(body), bodyWord(body + 2), cellNumber(body + 6))) {
            failed = true;
            break;
        }
    }
    // Reached after a failure too. at has then already passed the record that failed, so exactly
    // the records dealt with leave the buffer.
    takeBufferedRecords(static_cast<std::size_t>(at - start));
    return failed;
}

// True means stop: at the EOF record, when storing a number asks for it, or with an error pending.
// Types not listed are passed over. What differs between a plain file and a workbook sits in
// biff2Number, labelSst and compoundStart, which Excel5File overrides.
bool ExcelFile::readRecord()
{
    const unsigned char *body = body_.data();
    switch (recordType_) {
    case recNumber:
    case recFormula3:
    case recFormula4:
        // Row, column and a two-byte format index come before the number, which is therefore at 6.
        // A short body makes the result true, and the number is then never read.
        return !needs(14, recordType_ == recNumber ? "a NUMBER" : "a FORMULA") ||
               storeSheetNumber(bodyWord(body), bodyWord(body + 2), excelNumber(6));
    case recRk:
        return !needs(10, "an RK") ||
               storeSheetNumber(bodyWord(body), bodyWord(body + 2), decodeRk(bodyDword(body + 6)));
    case recEof:
        return true;
    case recBof2:
    case recBof3:
    case recBof4:
    case recBof:
        // 0x0600 turns on the BIFF8 layout that label uses, so this record has to come before the
        // text cells.
        if (recordType_ == recBof && body_.size() >= 2)
            biff8_ = bodyWord(body) == 0x0600;
        return false;
    case recInteger2:
        // The two-byte value follows row, column and three attribute bytes, so 7 + 2 = 9 bytes are
        // needed.
        if (needs(9, "an INTEGER"))
            storeSheetNumber(bodyWord(body), bodyWord(body + 2), bodyWord(body + 7));
        break;
    case recNumber2:
    case recFormula:
        biff2Number();
        break;
    case recLabel2:
    case recLabel:
        label();
        break;
    case recMulRk: {
        if (!needs(6, "a MULRK"))
            break;
        const std::int64_t row = bodyWord(body);
        const std::int64_t first = bodyWord(body + 2);
        // The body is row and first column, six bytes for each cell, and a closing two-byte column
        // that is not read. A body of 24 bytes gives (24 - 6) / 6 = 3 cells.
        const std::size_t count = (body_.size() - 6) / 6;
        // Each cell's number follows a two-byte format index, so the numbers are at 6, 12, 18 and
        // so on, while the columns count up from first.
        for (std::size_t k = 0; k < count; ++k)
            if (storeSheetNumber(row, first + static_cast<std::int64_t>(k),
                                 decodeRk(bodyDword(body + 4 + 6 * k + 2))))
                break;
        break;
    }
    case recLabelSst:
        labelSst();
        break;
    case recCompound:
        compoundStart();
        break;
    default:
        return false;
    }
    // The handlers that end in break report trouble only through the pending error, so that
    // decides whether to stop.
    return errorPending();
}

bool ExcelFile::startsLikeFormat(std::string_view head) const
{
    if (head.size() < 4)
        return false;
    // The bytes go through unsigned char because a plain char may be signed; 0xD0 would then be
    // widened with one bits and spoil the word.
    const auto type = static_cast<std::uint16_t>(static_cast<unsigned char>(head[0]) |
                                                 (static_cast<unsigned char>(head[1]) << 8));
    // The compound signature passes as well, so a compound file is not turned away by this test.
    return isBof(type) || type == recCompound;
}

// --- Writing a BIFF2 worksheet ---

void ExcelFile::writeHeader()
{
    std::int64_t columnSpan = memberCount_;
    std::int64_t rowSpan = observationSpan();
    // The spans were set for observations in rows; when observations run across the sheet, members
    // take the rows instead.
    if (!info_.byObservation)
        std::swap(columnSpan, rowSpan);
    // Every record is its type, the length of its body and the body. The lengths are written by
    // hand and must match the puts that follow, because a reader finds the next record by them.
    putWord(recBof2);
    putWord(4);
    putWord(0);
    putWord(0x0010);
    putWord(recDimensions2);
    putWord(8);
    putWord(static_cast<unsigned>(startRow()));
    // The field has 16 bits, so the end is capped: start row 2 with 70000 rows gives 65535.
    putWord(static_cast<unsigned>(std::min<std::int64_t>(startRow() + rowSpan + 1, 0xFFFF)));
    putWord(static_cast<unsigned>(startColumn()));
    putWord(static_cast<unsigned>(std::min<std::int64_t>(startColumn() + columnSpan + 1, 0xFFFF)));
    putWord(recDate1904);
    putWord(2);
    // Zero selects the 1900 date system, which goes with the 1/1/1900 base of dayCounter.
    putWord(0);
    for (int font = 0; font < 4; ++font) {
        putWord(recFont2);
        // The body is 2 + 2 + 1 bytes and the five letters of the font name, 10 in all.
        putWord(10);
        putWord(200);
        putWord(0);
        putByte(5);
        putBytes("Arial");
    }
    for (const std::string_view format : formats) {
        putWord(recFormat2);
        // The record length counts the text and the length byte before it: the format 0.00 gives 5
        // here and 4 in that byte.
        putWord(static_cast<unsigned>(format.size() + 1));
        putByte(static_cast<unsigned>(format.size()));
        putBytes(format);
    }
    for (const unsigned format : xfFormats) {
        putWord(recXf2);
        putWord(4);
        putByte(0);
        putByte(0);
        // The format index shares its byte with the 0x40 bit, so it must stay below 64; format 22
        // gives 0x56.
        putByte(0x40 | format);
        putByte(0);
    }
}

void ExcelFile::writeNumberAt(std::uint16_t row, std::uint16_t column, double value)
{
    putWord(recNumber2);
    // Row, column, three attribute bytes and the number make 2 + 2 + 3 + 8 = 15 bytes, the layout
    // ExcelFile::biff2Number reads. Attributes of zero leave the cell with XF 0.
    putWord(15);
    putWord(row);
    putWord(column);
    putByte(0);
    putByte(0);
    putByte(0);
    putDouble(value);
}

void ExcelFile::writeLabelAt(std::uint16_t row, std::uint16_t column, const vstring &text)
{
    const std::string_view bytes = text.view();
    putWord(recLabel2);
    // Eight bytes come before the text: row, column, three attribute bytes and the text's length.
    putWord(static_cast<unsigned>(bytes.size() + 8));
    putWord(row);
    putWord(column);
    putByte(0);
    putByte(0);
    putByte(0);
    putByte(static_cast<unsigned>(bytes.size()));
    putBytes(bytes);
}

void ExcelFile::writeEndRecord()
{
    putWord(recEof);
    putWord(0);
}

void ExcelFile::writeDate(std::int64_t observation, const TransferCell &cell)
{
    // Without a date convention or a dated sample there is no day to count, so the base class
    // writes the cell.
    if (info_.dateConvention == 0 || !sample_ || sample_->frequency == freqUndated ||
        sample_->frequency == freqNone) {
        SpreadSheetFile::writeDate(observation, cell);
        return;
    }
    std::int64_t row = 0;
    std::int64_t column = 0;
    if (!toSheetPosition(cell, row, column))
        return;
    // The day count is worked out before the first put, so a failure leaves no half-written record
    // behind.
    const int days = dayCounter().daysFromBaseToObs(*sample_, static_cast<int>(observation),
                                                    info_.dateConvention == 1 ? 1 : 0);
    if (errorPending())
        return;
    putWord(recNumber2);
    putWord(15);
    putWord(static_cast<unsigned>(row));
    putWord(static_cast<unsigned>(column));
    // The first attribute byte names the XF record, which is what makes this number show as a
    // date.
    putByte(dateXf);
    putByte(0);
    putByte(0);
    putDouble(static_cast<double>(spreadsheetSerial(days)));
}

// --- The compound workbook ---

bool Excel5File::openWrite()
{
    setErrorWithText(errCompoundWorkbookWrite, vstring(), info_.fileName);
    return false;
}

std::size_t Excel5File::readRaw(unsigned char *to, std::size_t count)
{
    const std::size_t got = workbook_.read(readAt_, to, count);
    readAt_ += got;
    noteBytesRead(static_cast<std::int64_t>(got));
    // No bytes at the end of the stream is a normal end. No bytes before it means the read failed,
    // and without an error here that would pass for the end of the data.
    if (got == 0 && count > 0 && readAt_ < workbook_.size() && !errorPending())
        setErrorWithText(errReadingFile, info_.fileName,
                         "(a damaged compound file: a read of the file that failed)");
    return got;
}

// The records come from inside a compound file that is already open, so the signature here is a
// bad record and not a sign of the wrong kind of file.
void Excel5File::compoundStart()
{
    badRecord(errInvalidExcelCell, "a compound file signature inside the workbook:");
}

void Excel5File::biff2Number()
{
    // Workbook cells have a two-byte format index where BIFF2 has three attribute bytes, so the
    // number is at 6 and the body needs 14 bytes.
    if (needs(14, recordType_ == recNumber2 ? "a NUMBER" : "a FORMULA"))
        storeSheetNumber(bodyWord(body_.data()), bodyWord(body_.data() + 2), excelNumber(6));
}

void Excel5File::labelSst()
{
    if (!needs(10, "a LABELSST"))
        return;
    const std::uint32_t index = bodyDword(body_.data() + 6);
    // The index is checked against the strings that openRead loaded; a table of 10 strings allows
    // 0 to 9.
    if (index >= strings_.size()) {
        setErrorWithText(errInvalidExcelCell, vstring(),
                         info_.fileName + ": a LABELSST record at offset " +
                             formatLong(recordOffset_) + " names shared string " +
                             formatLong(index) + " of " +
                             formatLong(static_cast<std::int64_t>(strings_.size())));
        return;
    }
    storeSheetText(bodyWord(body_.data()), bodyWord(body_.data() + 2), strings_[index]);
}

bool Excel5File::openRead()
{
    if (!ExcelFile::openRead())
        return false;
    // The file's first bytes, which the base's check left in the buffer.
    const std::string_view head(
        reinterpret_cast<const char *>(bufferPosition()),
        std::min<std::size_t>(static_cast<std::size_t>(bufferEnd() - bufferPosition()), 64));
    const std::int64_t size = stream_.size();
    if (errorPending())
        return false;
    source_ = std::make_unique<CompoundFileSource>(
        stream_, static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)));
    std::string problem;
    const CompoundRead found = openTopLevelStream(*source_, workbookNames, workbook_, problem);
    // A failed read of the file has its own error pending, which must not be replaced by one of
    // those the switch sets.
    if (errorPending())
        return false;
    switch (found) {
    case CompoundRead::found:
        break;
    case CompoundRead::noStream:
        setErrorWithText(errFileTypeNotRecognized, info_.fileName,
                         "(a compound file without a Workbook or Book stream)");
        return false;
    case CompoundRead::damaged:
        setErrorWithText(errReadingFile, info_.fileName,
                         vstring("(a damaged compound file: ") + vstring(problem) + ")");
        return false;
    case CompoundRead::notCompound:
        setErrorWithText(errFileTypeNotRecognized, info_.fileName,
                         vstring("(an Excel workbook expected, found ") + describeFileStart(head) +
                             ")");
        return false;
    }
    // Only the globals, up to the first EOF record, are held in memory as a whole. The sheet's
    // cells come later, piece by piece, through readRaw.
    std::vector<unsigned char> globalsBytes;
    if (!readGlobalsBytes(globalsBytes))
        return false;
    WorkbookGlobals globals;
    if (!readWorkbookGlobals(globalsBytes, workbook_.size(), info_.sheetName, info_.fileName,
                             globals))
        return false;
    strings_ = std::move(globals.strings);
    // Reading goes on at the chosen sheet's first record. Both offsets count from the start of the
    // workbook stream, not of the file, and have to be set together.
    readAt_ = globals.sheetPosition;
    streamOffset_ = static_cast<std::int64_t>(readAt_);
    return true;
}

bool Excel5File::readGlobalsBytes(std::vector<unsigned char> &bytes)
{
    // The stream is read in pieces until the records walked through reach a
    // whole EOF record, or the stream ends.
    constexpr std::size_t piece = std::size_t{1} << 16;
    std::size_t at = 0;
    for (;;) {
        // Steps over whole records by their lengths. at is kept between pieces, so the walk
        // resumes at the record that did not fit.
        while (at + 4 <= bytes.size()) {
            const std::size_t end = at + 4 + bodyWord(bytes.data() + at + 2);
            if (end > bytes.size())
                break;
            if (bodyWord(bytes.data() + at) == recEof)
                return true;
            at = end;
        }
        const std::size_t held = bytes.size();
        // A stream that ends without an EOF record is handed on as it is; readWorkbookGlobals
        // checks each record's extent itself.
        if (held >= workbook_.size())
            return true;
        // held is below the stream size here, so each pass adds at least one byte. If no EOF
        // record turns up earlier, 100000 bytes come as 65536 and then 34464.
        bytes.resize(held + static_cast<std::size_t>(
                                std::min<std::uint64_t>(piece, workbook_.size() - held)));
        const std::size_t got = workbook_.read(held, bytes.data() + held, bytes.size() - held);
        if (errorPending())
            return false;
        if (got != bytes.size() - held) {
            setErrorWithText(errReadingFile, info_.fileName,
                             "(a damaged compound file: a read of the file that failed)");
            return false;
        }
    }
}

namespace {

// Error 280 naming the workbook record at the offset.
bool badGlobalRecord(const vstring &fileName, const char *what, std::size_t offset)
{
    // The result is false in every case, so that callers can report and leave in one statement.
    setErrorWithText(errInvalidExcelCell, vstring(),
                     fileName + ": " + what + " at offset " +
                         formatLong(static_cast<std::int64_t>(offset)));
    return false;
}

// The shared strings of the SST record whose body is [bodyAt, bodyEnd),
// read on across its CONTINUE records; next: the offset after the last one.
bool readSharedStrings(std::span<const unsigned char> workbook, std::size_t bodyAt,
                       std::size_t bodyEnd, const vstring &fileName,
                       std::vector<std::string> &strings, std::size_t &next)
{
    strings.clear();
    // Two 32-bit counts open the table, and the second is the number of strings stored. bodyAt - 4
    // is where the record's header starts, the offset given in messages.
    if (bodyEnd - bodyAt < 8)
        return badGlobalRecord(fileName, "a shared-string table (SST) cut short", bodyAt - 4);
    const std::uint32_t count = bodyDword(workbook.data() + bodyAt + 4);
    ContinuedBody body(workbook, bodyAt + 8, bodyEnd);
    // Each string takes three bytes at least, so the count is believed only
    // as far as the records bear it.
    for (std::uint32_t i = 0; i < count; ++i) {
        // A string opens with its character count and an option byte. Option bit 8 announces a
        // two-byte number of formatting runs and bit 4 a four-byte extension length, in that
        // order. The data of both come after the characters.
        unsigned char head[3];
        std::uint64_t runs = 0;
        std::uint64_t extension = 0;
        unsigned char field[4];
        bool whole = body.take(head, 3);
        if (whole && (head[2] & 8u)) {
            whole = body.take(field, 2);
            runs = whole ? bodyWord(field) : 0;
        }
        if (whole && (head[2] & 4u)) {
            whole = body.take(field, 4);
            extension = whole ? bodyDword(field) : 0;
        }
        std::string text;
        const int result = whole ? body.characters(bodyWord(head), (head[2] & 1u) != 0, text) : 1;
        if (result == 2) {
            setErrorWithText(errUnicodeTranslation, vstring(), fileName);
            return false;
        }
        // Runs and extension must be passed over exactly, or the next string's header would be
        // read from the middle of them. Each run takes four bytes, so 2 runs take 8.
        if (result == 1 || !body.skip(4 * runs) || !body.skip(extension))
            return badGlobalRecord(fileName,
                                   ("shared string " + std::to_string(i + 1) + " of " +
                                    std::to_string(count) + " past the end of the SST begun")
                                       .c_str(),
                                   bodyAt - 4);
        strings.push_back(std::move(text));
    }
    next = body.end();
    return true;
}

} // namespace

// Walks the records up to EOF and collects the shared strings and the wanted sheet's position; an
// empty sheetName takes the first sheet listed. workbook needs to hold just the globals, whereas
// streamSize is the length of the entire stream.
bool readWorkbookGlobals(std::span<const unsigned char> workbook, std::uint64_t streamSize,
                         const vstring &sheetName, const vstring &fileName,
                         WorkbookGlobals &globals)
{
    const std::string wanted = lowerAscii(sheetName.view());
    bool found = false;
    std::size_t at = 0;
    bool first = true;
    while (at + 4 <= workbook.size()) {
        const unsigned char *header = workbook.data() + at;
        const std::uint16_t type = bodyWord(header);
        const std::size_t length = bodyWord(header + 2);
        const std::size_t bodyAt = at + 4;
        if (bodyAt + length > workbook.size()) {
            setErrorWithText(errUnexpectedEndOfFile, vstring(),
                             fileName + ": a workbook record at offset " +
                                 formatLong(static_cast<std::int64_t>(at)) +
                                 " runs past its stream");
            return false;
        }
        const unsigned char *body = workbook.data() + bodyAt;
        // Usually the start of the following record; for a shared-string table readSharedStrings
        // moves it past the CONTINUE records it used.
        std::size_t next = bodyAt + length;
        if (first && type != recBof) {
            setErrorWithText(errFileTypeNotRecognized, fileName,
                             "(a Workbook stream without its BOF record)");
            return false;
        }
        first = false;
        if (type == recEof)
            break;
        // The version decides the layout of the sheet records, so it has to be known before the
        // first of them.
        if (type == recBof) {
            if (length >= 2)
                globals.biff8 = bodyWord(body) == 0x0600;
        } else if (type == recBoundSheet && !found) {
            // The body is the sheet's four-byte position, two more bytes, and the name's length at
            // 6. BIFF8 puts an option byte at 7, so its name starts at 8.
            const std::size_t nameAt = globals.biff8 ? 8 : 7;
            if (length < nameAt)
                return badGlobalRecord(fileName, "a BOUNDSHEET record cut short", at);
            const std::size_t count = body[6];
            const bool wide = globals.biff8 && (body[7] & 1u) != 0;
            if (nameAt + count * (wide ? 2 : 1) > length)
                return badGlobalRecord(fileName, "a BOUNDSHEET name past its record", at);
            std::string name;
            if (wide) {
                if (!appendUtf16(body + nameAt, count, name)) {
                    setErrorWithText(errUnicodeTranslation, vstring(), fileName);
                    return false;
                }
            } else {
                name = latin1ToUtf8(
                    std::string_view(reinterpret_cast<const char *>(body) + nameAt, count));
            }
            // The first match is kept, and sheet records after it are passed over without being
            // checked.
            if (wanted.empty() || lowerAscii(name) == wanted) {
                found = true;
                globals.sheetPosition = bodyDword(body);
            }
        } else if (type == recSst) {
            if (!readSharedStrings(workbook, bodyAt, bodyAt + length, fileName, globals.strings,
                                   next))
                return false;
        }
        at = next;
    }
    if (!found) {
        setErrorWithText(errNoSuchSheet, vstring(), sheetName);
        return false;
    }
    // The sheet lies beyond the globals, so its position is measured against the entire stream. At
    // least a four-byte record header must fit there.
    if (globals.sheetPosition + 4 > streamSize) {
        setErrorWithText(errInternal, vstring(),
                         "(Unable to access sheet location in Excel 5 file)");
        return false;
    }
    return true;
}

void transferExcelFile(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool)
{
    // The callback lets runForeignFile build the reader itself. It captures by reference, so
    // target, info and stream must outlive that call.
    runForeignFile(target, info, [&]() -> std::unique_ptr<ForeignFile> {
        return std::make_unique<ExcelFile>(target, info, stream);
    });
}

void transferExcel5File(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool)
{
    runForeignFile(target, info, [&]() -> std::unique_ptr<ForeignFile> {
        return std::make_unique<Excel5File>(target, info, stream);
    });
}

} // namespace zolvin
