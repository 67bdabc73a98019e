// spreadsheet_file.cpp: the worksheet base (cells, checked numbers, records, size check) and
// the Lotus 1-2-3 WKS/WK1 and WK3 readers and writers.
#include "foreign/spreadsheet_file.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "foreign/foreign_transfer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zolvin {

// --- Values ---

bool parseUpperLeftCell(std::string_view text, std::int64_t &row, std::int64_t &column)
{
    // Reads column letters, then a one-based row, and gives both zero-based: "B3" is row 2, column
    // 1, and "AA1" is row 0, column 1 * 26 + 1 - 1 = 26. Letters alone, digits alone and trailing
    // characters are refused. The outputs are set only on success, so a refused text leaves the
    // caller's values as they were.
    std::size_t at = 0;
    std::int64_t letters = 0;
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) {
        const int letter = std::toupper(static_cast<unsigned char>(text[at])) - 'A';
        // Every letter but the last counts from A = 1; ten letters is past any sheet.
        if (at >= 10)
            return false;
        letters = letters * 26 + letter + 1;
        ++at;
    }
    if (at == 0 || at == text.size())
        return false;
    std::int64_t number = 0;
    for (; at < text.size(); ++at) {
        // The bound is tested before the multiplication, so the number can reach at most
        // 1,000,000,009 and cannot overflow. Whether the sheet has that row is left to
        // checkSheetSize.
        if (!std::isdigit(static_cast<unsigned char>(text[at])) || number > 100000000)
            return false;
        number = number * 10 + (text[at] - '0');
    }
    if (number < 1)
        return false;
    row = number - 1;
    column = letters - 1;
    return true;
}

double decodeRk(std::uint32_t rk)
{
    // Bit 1 chooses between a signed 30-bit integer and the top 30 bits of a double whose other
    // bits are zero; bit 0 then divides by 100. 0x0000C0E7 has both bits set: 49383 >> 2 is 12345,
    // giving 123.45. 0x3FF00001 is the double 1.0 divided by 100, 0.01.
    double value = 0;
    if (rk & 2u)
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    else
        value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & ~3u) << 32);
    return (rk & 1u) ? value / 100 : value;
}

double decodeLotusSmallNumber(std::uint16_t value)
{
    // An even word is a 15-bit integer shifted up by one. An odd word holds a 12-bit integer above
    // a three-bit index into the multipliers: 0x0035 has index 2 and integer 3, so it gives 3 *
    // 0.05 = 0.15. The signed copy is used for the shifts so that negative values keep their sign.
    const auto v = static_cast<std::int16_t>(value);
    if ((v & 1) == 0)
        return v >> 1;
    static constexpr double multipliers[8] = {5000,   500,     0.05,   0.005,
                                              0.0005, 0.00005, 0.0625, 0.015625};
    return (v >> 4) * multipliers[(value >> 1) & 7u];
}

double extendedToDouble(const unsigned char bytes[10])
{
    std::uint64_t significand = 0;
    // The bytes are little-endian, so the significand is gathered from byte 7 down. Unlike a
    // double it stores its leading one bit: 1.0 has significand 2^63 and exponent 16383, and the
    // scaling below gives 2^63 * 2^-63.
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | bytes[i];
    const unsigned top = bytes[8] | (bytes[9] << 8);
    const bool negative = (top & 0x8000u) != 0;
    const int exponent = static_cast<int>(top & 0x7FFFu);
    double value = 0;
    // The shift drops the stored leading bit, so infinity is recognised with or without it; any
    // fraction bit left makes the value NaN.
    if (exponent == 0x7FFF)
        value = (significand << 1) == 0 ? HUGE_VAL : std::nan("");
    else if (significand != 0)
        // significand x 2^(exponent - bias - 63); a zero exponent is the
        // denormal scale of exponent 1. The conversion of the significand
        // rounds once; only results far below 1e-100 could round twice.
        value = std::ldexp(static_cast<double>(significand), std::max(exponent, 1) - 16383 - 63);
    return negative ? -value : value;
}

void doubleToExtended(double value, unsigned char bytes[10])
{
    // The inverse of extendedToDouble, and exact, because the 53 significant bits of a double fit
    // in the 64 here. For 1.0 the unbiased exponent is 0, so the significand becomes 2^63 and the
    // top word 16383. Zero passes both branches and keeps only its sign.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const unsigned sign = static_cast<unsigned>(bits >> 63);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FFu);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    std::uint64_t significand = 0;
    unsigned top = 0;
    // Infinity and NaN keep their fraction bits under the largest exponent. writeNumber filters
    // out such values, so cells written through it do not get here.
    if (exponent == 0x7FF) {
        significand = (std::uint64_t{1} << 63) | (fraction << 11);
        top = 0x7FFF;
    } else if (exponent != 0 || fraction != 0) {
        int e = exponent - 1023;
        if (exponent == 0) {
            // A subnormal double is normal as an extended real.
            e = -1022;
            // Shifts the fraction until its leading one reaches bit 52, lowering the exponent each
            // time: the smallest double has fraction 1, takes 52 shifts and ends at exponent
            // -1074. The loop ends because the fraction is known to be nonzero. The mask after it
            // removes the leading bit, which the common line below adds again.
            while ((fraction & (std::uint64_t{1} << 52)) == 0) {
                fraction <<= 1;
                --e;
            }
            fraction &= (std::uint64_t{1} << 52) - 1;
        }
        significand = ((std::uint64_t{1} << 52) | fraction) << 11;
        top = static_cast<unsigned>(e + 16383);
    }
    top |= sign << 15;
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(significand >> (8 * i));
    bytes[8] = static_cast<unsigned char>(top);
    bytes[9] = static_cast<unsigned char>(top >> 8);
}

// Spreadsheet serials start at 1 for 1900-01-01 and give 60 to a 29 February 1900 that never
// existed. Day 58 (28 February) therefore becomes 59, while day 59 (1 March) becomes 61.
std::int64_t spreadsheetSerial(std::int64_t daysFrom1900)
{
    // 1900-03-01 is day 59 from 1900-01-01.
    return daysFrom1900 + 1 + (daysFrom1900 >= 59 ? 1 : 0);
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so each upper byte needs
            // exactly two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

const char *describeFileStart(std::string_view head)
{
    using namespace std::string_view_literals;
    // The signatures are tested before the text check, since a head holding only such a signature
    // has no zero byte and would be called text.
    if (head.substr(0, 4) == "PK\x03\x04"sv)
        return "a zip archive, such as an Excel 2007 or later workbook";
    if (head.substr(0, 8) == "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv)
        return "a compound file";
    if (!head.empty() && head.find('\0') == std::string_view::npos)
        return "text";
    return "no worksheet records";
}

// --- SpreadSheetFile ---

namespace {

// The record buffer: room for the longest record (4 + 65,535 bytes) and the
// records read with it; the file is read in large pieces behind what is left.
constexpr std::size_t recordBufferBytes = std::size_t{1} << 18;

// The column letters of a zero-based column: A, ..., Z, AA, ...
std::string columnLetters(std::int64_t column)
{
    // Letters count from 1 with no zero digit, hence the n - 1 in both steps. Column 27 starts
    // with n = 28: 27 % 26 gives B, then n = 1 gives A, so "AB". This undoes the letter sum of
    // parseUpperLeftCell.
    std::string letters;
    for (std::int64_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

// The text cut to at most limit bytes, at the start of a UTF-8 character.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte to be dropped; while it is a continuation byte, the cut would
    // split a character, so it moves back. A two-byte character with a limit of 1 leaves an empty
    // text.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return text.substr(0, end);
}

} // namespace

SpreadSheetFile::SpreadSheetFile(nvMatrix &target, const FileInfo &info, IOSpecification &stream)
    : ForeignFile(target, info, stream)
{
    setNAOnlyWhereNotRead();
    if (errorPending())
        return;
    // A constructor cannot return a failure, so a bad start cell shows only in the error state;
    // the caller has to look there before using the object.
    if (!parseUpperLeftCell(info_.upperLeftCell.view(), startRow_, startColumn_))
        setErrorWithText(errInvalidUpperLeftCell, vstring(), info_.upperLeftCell);
}

bool SpreadSheetFile::toSheetPosition(const TransferCell &cell, std::int64_t &row,
                                      std::int64_t &column) const
{
    // With start cell B3 (row 2, column 1), observation 5 of member 2 lands in row 7, column 3 by
    // observation, and in row 4, column 6 by series.
    if (info_.byObservation) {
        row = cell.observation + startRow_;
        column = cell.member + startColumn_;
    } else {
        row = cell.member + startRow_;
        column = cell.observation + startColumn_;
    }
    // This range is what lets writeNumber and writeLabel narrow both positions to 16 bits without
    // wrapping to another cell.
    return row >= 0 && column >= 0 && row <= 0xFFFF && column <= 0xFFFF;
}

void SpreadSheetFile::writeNumber(double value, const TransferCell &cell)
{
    std::int64_t row = 0;
    std::int64_t column = 0;
    // Such values produce no record and no error: the cell simply stays empty in the sheet.
    if (isNA(value) || !std::isfinite(value) || !toSheetPosition(cell, row, column))
        return;
    writeNumberAt(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), value);
}

void SpreadSheetFile::writeLabel(const vstring &text, const TransferCell &cell)
{
    std::int64_t row = 0;
    std::int64_t column = 0;
    if (!toSheetPosition(cell, row, column))
        return;
    const auto r = static_cast<std::uint16_t>(row);
    const auto c = static_cast<std::uint16_t>(column);
    const std::string_view whole = text.view();
    // The limit counts UTF-8 bytes, not characters. A shortened label is still written; its cell
    // is noted for the message of writeTrailer.
    const std::string_view fitting = cutAtCharacter(whole, longestLabel());
    if (fitting.size() < whole.size())
        noteCutLabel(r, c);
    writeLabelAt(r, c, vstring(fitting));
}

void SpreadSheetFile::writeDate(std::int64_t observation, const TransferCell &cell)
{
    writeLabel(sample_ ? sample_->obsToText(static_cast<int>(observation), 0, 0, 0) : vstring(),
               cell);
}

void SpreadSheetFile::noteCutLabel(std::uint16_t row, std::uint16_t column)
{
    // Only the first cut cell is kept, so the user gets one message however many labels were
    // shortened.
    if (cutNoted_)
        return;
    cutNoted_ = true;
    cutRow_ = row;
    cutColumn_ = column;
}

bool SpreadSheetFile::openWrite()
{
    // The size is checked before the header goes out, so a sheet that cannot fit fails before any
    // record is written.
    if (!checkSheetSize(rowLimit(), columnLimit()))
        return false;
    writeHeader();
    return !errorPending();
}

void SpreadSheetFile::writeTrailer()
{
    // The end record must precede the flush, which may itself fail; the message about cut labels
    // therefore comes last and is held back when an error is pending.
    writeEndRecord();
    flushOutput();
    if (cutNoted_ && !errorPending())
        showStatusMessage("Labels cut to the longest the file takes, the first at cell " +
                          vstring(columnLetters(cutColumn_) + std::to_string(cutRow_ + 1)));
}

bool SpreadSheetFile::checkSheetSize(std::int64_t rowLimit, std::int64_t columnLimit)
{
    // Spans are distances from the start cell and the limits are the last zero-based index, not
    // counts. With columns starting at 250, ten members by observation and a limit of 255, 250 + 9
    // = 259 is too far, and the message adds one to both: "(260 > 256 columns)".
    std::int64_t columnSpan = memberCount_ - 1;
    std::int64_t rowSpan = 0;
    if (info_.targetType == typeGroup && sample_)
        rowSpan = sample_->included();
    else if (info_.targetType == typePool && sample_)
        rowSpan = rowCount_;
    else
        rowSpan = rowCount_ - 1;
    // By series, the observations run across the sheet and the members down it.
    if (!info_.byObservation)
        std::swap(rowSpan, columnSpan);
    if (columnLimit < startColumn_ + columnSpan) {
        setErrorWithText(errSpreadsheetTooLarge, vstring(),
                         "(" + formatLong(startColumn_ + columnSpan + 1) + " > " +
                             formatLong(columnLimit + 1) + " columns)");
        return false;
    }
    if (rowLimit < startRow_ + rowSpan) {
        setErrorWithText(errSpreadsheetTooLarge, vstring(),
                         "(" + formatLong(startRow_ + rowSpan + 1) + " > " +
                             formatLong(rowLimit + 1) + " rows)");
        return false;
    }
    return true;
}

std::int64_t SpreadSheetFile::observationSpan() const
{
    // Used by the Lotus headers for the range they declare. A sample ending before it starts
    // counts as 0 rather than negative.
    if (sample_)
        return std::max(sample_->last() - sample_->first(), 0);
    return rowCount_;
}

std::size_t SpreadSheetFile::readRaw(unsigned char *to, std::size_t count)
{
    // Joins pieces from successive buffer fills. A result below count means the end of the file or
    // a failed read, which the caller must tell apart through errorPending.
    std::size_t done = 0;
    while (done < count && fillBuffer()) {
        const std::size_t take = std::min<std::size_t>(
            count - done, static_cast<std::size_t>(bufferEnd() - bufferPosition()));
        std::memcpy(to + done, bufferPosition(), take);
        advanceBuffer(take);
        done += take;
    }
    return done;
}

bool SpreadSheetFile::fillRecords(std::size_t wanted)
{
    if (!records_)
        records_ = std::make_unique_for_overwrite<unsigned char[]>(recordBufferBytes);
    const std::size_t held = recordsEnd_ - recordsAt_;
    // Moves the unread bytes to the front to make room, so earlier pointers into the buffer, body_
    // included, no longer point at their record. The ranges may overlap, hence memmove.
    std::memmove(records_.get(), records_.get() + recordsAt_, held);
    recordsAt_ = 0;
    recordsEnd_ = held;
    while (recordsEnd_ < wanted) {
        const std::size_t got =
            readRaw(records_.get() + recordsEnd_, recordBufferBytes - recordsEnd_);
        if (errorPending())
            return false;
        // The end of the file is no failure here: the result is still true with fewer bytes than
        // wanted, so callers must compare recordsEnd_ themselves. The largest request, 4 + 65,535
        // bytes, fits the 262,144-byte buffer.
        if (got == 0)
            break;
        recordsEnd_ += got;
    }
    return true;
}

bool SpreadSheetFile::nextRecord()
{
    // The offset is kept before anything is read, so messages about this record name the place
    // where its header starts.
    recordOffset_ = streamOffset_;
    if (recordsEnd_ - recordsAt_ < 4 && !fillRecords(4))
        return false;
    const std::size_t held = recordsEnd_ - recordsAt_;
    // No bytes left between two records is a normal end: the result is false with no error. One to
    // three bytes left are an error, since the four-byte header of type and length is incomplete.
    if (held == 0)
        return false;
    if (held < 4) {
        setErrorWithText(errUnexpectedEndOfFile, vstring(),
                         info_.fileName + ": a record header cut short at offset " +
                             formatLong(recordOffset_));
        return false;
    }
    const unsigned char *header = records_.get() + recordsAt_;
    recordType_ = bodyWord(header);
    const std::size_t length = bodyWord(header + 2);
    // held is at least 4 here, so the unsigned subtraction cannot wrap.
    if (held - 4 < length) {
        if (!fillRecords(4 + length))
            return false;
        if (recordsEnd_ < 4 + length) {
            setErrorWithText(errUnexpectedEndOfFile, vstring(),
                             info_.fileName + ": a record of " +
                                 formatLong(static_cast<std::int64_t>(length)) +
                                 " bytes at offset " + formatLong(recordOffset_) + " has " +
                                 formatLong(static_cast<std::int64_t>(recordsEnd_ - 4)));
            return false;
        }
        // The refill moved the record to the front of the buffer, so the header's address must be
        // taken again.
        header = records_.get();
    }
    // body_ views the record buffer without copying and holds only until the next call. The
    // position and the offset move past the whole record now, so a caller may ignore a body and
    // still be at the next header.
    body_ = std::span<const unsigned char>(header + 4, length);
    recordsAt_ += 4 + length;
    streamOffset_ += static_cast<std::int64_t>(4 + length);
    return true;
}

void SpreadSheetFile::badRecord(int code, const char *name)
{
    // Takes the size and offset from the current record, so it must be called before the next
    // nextRecord.
    setErrorWithText(code, vstring(),
                     info_.fileName + ": " + name + " record of " +
                         formatLong(static_cast<std::int64_t>(body_.size())) + " bytes at offset " +
                         formatLong(recordOffset_));
}

bool SpreadSheetFile::openRead()
{
    if (!ForeignFile::openRead())
        return false;
    // Forgets records and offsets of an earlier pass, so that reading and message offsets start at
    // the file's beginning again.
    recordsAt_ = recordsEnd_ = 0;
    streamOffset_ = 0;
    if (!fillBuffer())
        return !errorPending(); // an empty file: the read finds no data
    // The first bytes, at most 64, are viewed without advancing the buffer; nextRecord still gets
    // the file from its first record.
    const std::string_view head(
        reinterpret_cast<const char *>(bufferPosition()),
        std::min<std::size_t>(static_cast<std::size_t>(bufferEnd() - bufferPosition()), 64));
    if (startsLikeFormat(head))
        return true;
    setErrorWithText(errFileTypeNotRecognized, info_.fileName,
                     vstring("(") + formatName() + " expected, found " + describeFileStart(head) +
                         ")");
    return false;
}

void SpreadSheetFile::storeSheetText(std::int64_t row, std::int64_t column, std::string_view utf8)
{
    // Sheet text is stored in upper case.
    vstring upper;
    upper.assignUpperCase(std::string(utf8).c_str());
    storeText(upper, sheetCellPosition(row, column));
}

void SpreadSheetFile::putByte(unsigned value)
{
    const char byte = static_cast<char>(value & 0xFFu);
    writeBytes(std::string_view(&byte, 1));
}

void SpreadSheetFile::putWord(unsigned value)
{
    // Low byte first whatever the machine: 0x0406 is written as 06 04.
    const char bytes[2] = {static_cast<char>(value & 0xFFu),
                           static_cast<char>((value >> 8) & 0xFFu)};
    writeBytes(std::string_view(bytes, 2));
}

void SpreadSheetFile::putDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    writeBytes(std::string_view(bytes, 8));
}

// --- Lotus ---

bool isLotusNA(const unsigned char bytes[8])
{
    // These bytes are an infinity's exponent with either sign. readCells asks this before
    // decoding, so that the cell becomes NA rather than going through checkedSheetValue.
    return bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 && bytes[4] == 0 && bytes[5] == 0 &&
           bytes[6] == 0xF0 && (bytes[7] == 0xFF || bytes[7] == 0x7F);
}

bool isLotus3NA(const unsigned char bytes[10])
{
    // The first form matches on its top three bytes alone. The second needs the low seven bytes
    // zero under the largest exponent, of either sign, so an extended infinity also reads as NA.
    if (bytes[7] == 0xE0 && bytes[8] == 0xFF && bytes[9] == 0xFF)
        return true;
    for (int i = 0; i < 7; ++i)
        if (bytes[i] != 0)
            return false;
    return bytes[8] == 0xFF && (bytes[9] == 0xFF || bytes[9] == 0x7F);
}

namespace {

// The label text of a body from offset at: to its zero byte or the body's
// end, without its alignment prefix, as UTF-8.
std::string lotusLabel(std::span<const unsigned char> body, std::size_t at)
{
    if (at >= body.size())
        return {};
    const auto *begin = reinterpret_cast<const char *>(body.data()) + at;
    std::string_view text(begin, body.size() - at);
    // Without a zero byte, find gives npos and the label runs to the end of the body, never past
    // it.
    text = text.substr(0, text.find('\0'));
    // An empty label has no alignment prefix, and removing a character from an empty view is
    // undefined.
    if (!text.empty())
        text.remove_prefix(1);
    return latin1ToUtf8(text);
}

} // namespace

bool LotusFile::readCells()
{
    // Handles one record per call: true means the reading is over, false that it should be called
    // again. When no record is left, reading ends as it does at an EOF record, so a file lacking
    // one is accepted; errors are left in the error state.
    if (!nextRecord())
        return true;
    const unsigned char *body = body_.data();
    const std::size_t length = body_.size();
    switch (recordType_) {
    case 1: // EOF
        return true;
    case 13: // INTEGER
        // The body is a format byte, column, row and a 16-bit value: 1 + 2 + 2 + 2 bytes. The
        // column comes before the row, while storeSheetNumber takes the row first.
        if (length < 7) {
            badRecord(errUnexpectedEndOfFile, "an INTEGER");
            return true;
        }
        // The cast keeps the sign: 0xFFFF is -1, not 65535.
        storeSheetNumber(bodyWord(body + 3), bodyWord(body + 1),
                         static_cast<std::int16_t>(bodyWord(body + 5)));
        return false;
    case 14: // NUMBER
    case 16: // FORMULA: the stored result
        // Five bytes of format and address, then an eight-byte double.
        if (length < 13) {
            badRecord(errUnexpectedEndOfFile, recordType_ == 14 ? "a NUMBER" : "a FORMULA");
            return true;
        }
        storeSheetNumber(bodyWord(body + 3), bodyWord(body + 1),
                         isLotusNA(body + 5) ? naValue : checkedSheetValue(bodyDouble(body + 5)));
        return false;
    case 15: // LABEL
        if (length < 5) {
            badRecord(errUnexpectedEndOfFile, "a LABEL");
            return true;
        }
        storeSheetText(bodyWord(body + 3), bodyWord(body + 1), lotusLabel(body_, 5));
        return false;
    // Other records need no work, since nextRecord has already stepped over their bodies.
    default:
        return false;
    }
}

bool LotusFile::startsLikeFormat(std::string_view head) const
{
    // Four bytes make a whole record header, and its type word must be 0, the opening record.
    return head.size() >= 4 && head[0] == 0 && head[1] == 0;
}

void LotusFile::writeHeader()
{
    // These six bytes, 00 00 02 00 06 04, open the WK1 files that the registry's sniff recognises.
    putWord(0);
    putWord(2);
    putWord(0x0406);
    std::int64_t columnSpan = memberCount_;
    std::int64_t rowSpan = observationSpan();
    if (!info_.byObservation)
        std::swap(columnSpan, rowSpan);
    // The used range: first column and row, then last column and row. The last ones are capped at
    // 0xFFFF, because putWord keeps 16 bits and a larger value would wrap to a small one.
    putWord(6);
    putWord(8);
    putWord(static_cast<unsigned>(startColumn()));
    putWord(static_cast<unsigned>(startRow()));
    putWord(static_cast<unsigned>(std::min<std::int64_t>(startColumn() + columnSpan, 0xFFFF)));
    putWord(static_cast<unsigned>(std::min<std::int64_t>(startRow() + rowSpan, 0xFFFF)));
}

void LotusFile::writeNumberAt(std::uint16_t row, std::uint16_t column, double value)
{
    putWord(14);
    // The length must match the fields that follow: format 1, column 2, row 2, double 8. A wrong
    // one would make a reader look for the next header in the wrong place.
    putWord(13);
    putByte(0xFF);
    putWord(column);
    putWord(row);
    putDouble(value);
}

void LotusFile::writeLabelAt(std::uint16_t row, std::uint16_t column, const vstring &text)
{
    putWord(15);
    // The 7 covers format byte, column, row, alignment prefix and closing zero, so "GDP" gives 10.
    // The prefix is required: lotusLabel drops the first character when reading back.
    putWord(static_cast<unsigned>(text.view().size() + 7));
    putByte(0xFF);
    putWord(column);
    putWord(row);
    putByte('\'');
    putBytes(text.view());
    putByte(0);
}

void LotusFile::writeEndRecord()
{
    putWord(1);
    putWord(0);
}

bool Lotus3File::readCells()
{
    if (!nextRecord())
        return true;
    const unsigned char *body = body_.data();
    const std::size_t length = body_.size();
    // The address: row (16), sheet (8, every sheet read as one), column (8).
    switch (recordType_) {
    case 1: // EOF
        return true;
    case 22: // LABEL
        // The address alone takes four bytes; a body of exactly that length is an empty label.
        if (length < 4) {
            badRecord(errUnexpectedEndOfFile, "a LABEL");
            return true;
        }
        storeSheetText(bodyWord(body), body[3], lotusLabel(body_, 4));
        return false;
    case 23: // NUMBER
    case 25: // FORMULA: the stored result
        // Four address bytes and a ten-byte extended real.
        if (length < 14) {
            badRecord(errUnexpectedEndOfFile, recordType_ == 23 ? "a NUMBER" : "a FORMULA");
            return true;
        }
        storeSheetNumber(bodyWord(body), body[3],
                         isLotus3NA(body + 4) ? naValue
                                              : checkedSheetValue(extendedToDouble(body + 4)));
        return false;
    case 24: // SMALLNUM
        if (length < 6) {
            badRecord(errUnexpectedEndOfFile, "a SMALLNUM");
            return true;
        }
        storeSheetNumber(bodyWord(body), body[3], decodeLotusSmallNumber(bodyWord(body + 4)));
        return false;
    default:
        return false;
    }
}

bool Lotus3File::startsLikeFormat(std::string_view head) const
{
    return head.size() >= 4 && head[0] == 0 && head[1] == 0;
}

void Lotus3File::writeHeader()
{
    std::int64_t columnSpan = memberCount_;
    std::int64_t rowSpan = observationSpan();
    if (!info_.byObservation)
        std::swap(columnSpan, rowSpan);
    // The 26 counts the body after it: two words, the eight-byte range and seven words, 4 + 8 +
    // 14. Changing any field means changing this length.
    putWord(0);
    putWord(26);
    putWord(0x1000);
    putWord(4);
    putWord(static_cast<unsigned>(startRow()));
    putByte(0);
    putByte(static_cast<unsigned>(startColumn()));
    putWord(static_cast<unsigned>(std::min<std::int64_t>(startRow() + rowSpan, 0xFFFF)));
    putByte(0);
    // The column has a single byte here, so its cap is 0xFF, while the row keeps a whole word.
    putByte(static_cast<unsigned>(std::min<std::int64_t>(startColumn() + columnSpan, 0xFF)));
    for (const unsigned value : {1u, 0u, 0x0201u, 0u, 0u, 0u, 0u})
        putWord(value);
    putWord(4);
    // The length of the fourteen words below.
    putWord(28);
    for (const unsigned value : {0x0101u, 1u, 0u, 0x1408u, 0x0448u, 4u, 0xCF56u, 8u, 0xFBF2u,
                                 0x001Du, 0xCF56u, 2u, 0x0A68u, 0x00FCu})
        putWord(value);
}

void Lotus3File::writeNumberAt(std::uint16_t row, std::uint16_t column, double value)
{
    putWord(23);
    // Row 2, sheet 1, column 1 and the extended real 10. Here the row comes before the column, the
    // reverse of LotusFile.
    putWord(14);
    putWord(row);
    putByte(0);
    putByte(column);
    unsigned char extended[10];
    doubleToExtended(value, extended);
    putBytes(std::string_view(reinterpret_cast<const char *>(extended), 10));
}

void Lotus3File::writeLabelAt(std::uint16_t row, std::uint16_t column, const vstring &text)
{
    putWord(22);
    // Row, sheet, column, prefix and closing zero make 6, one less than in LotusFile because there
    // is no format byte: "GDP" gives 9.
    putWord(static_cast<unsigned>(text.view().size() + 6));
    putWord(row);
    putByte(0);
    putByte(column);
    putByte('\'');
    putBytes(text.view());
    putByte(0);
}

void Lotus3File::writeEndRecord()
{
    putWord(1);
    putWord(0);
}

void transferLotusFile(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool)
{
    // The lambda builds the file object and hands its ownership to runForeignFile. Its return type
    // is spelled out because the deduced one would be a pointer to LotusFile, not to the base. The
    // unnamed flag is there only to fit ForeignTransferEntry.
    runForeignFile(target, info, [&]() -> std::unique_ptr<ForeignFile> {
        return std::make_unique<LotusFile>(target, info, stream);
    });
}

void transferLotus3File(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool)
{
    runForeignFile(target, info, [&]() -> std::unique_ptr<ForeignFile> {
        return std::make_unique<Lotus3File>(target, info, stream);
    });
}

} // namespace zolvin
