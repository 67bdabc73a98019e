// spreadsheet_file.h: `SpreadSheetFile`, the base of the worksheet formats (cell addresses, the
// upper-left cell, checked numbers, record reading and the size check of a write), and the
// Lotus 1-2-3 worksheets `LotusFile` (WKS, WK1) and `Lotus3File` (WK3).
#pragma once

#include "core/text/na.h"
#include "foreign/foreign_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

// --- Values as the worksheet formats store them ---

// The upper-left cell text ("B2", any letter case): one or more letters, then
// a row number from 1. Zero-based row and column; false for anything else.
bool parseUpperLeftCell(std::string_view text, std::int64_t &row, std::int64_t &column);

// A number read from a sheet: an infinity or NaN and magnitudes above 1e100
// are NA, magnitudes below 1e-100 are 0.
inline double checkedSheetValue(double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude <= 1e100)) // an infinity or NaN too
        return naValue;
    if (magnitude < 1e-100)
        return 0;
    return value;
}

// An RK value: bit 1 set, the signed 30-bit integer of bits 2-31; else bits
// 2-31 are the high bits of a double whose low 32 bits are 0; bit 0 set
// divides the result by 100.
double decodeRk(std::uint32_t rk);

// A WK3 small number: even, the integer v / 2; odd, v shifted right by 4
// times the multiplier bits 1-3 of v choose.
double decodeLotusSmallNumber(std::uint16_t value);

// The 80-bit extended real (little-endian: 64-bit significand with its
// explicit integer bit, then sign and 15-bit exponent) as the nearest double
// (overflow to an infinity, underflow to 0 or a subnormal), and back (exact).
// Portable code: never through long double.
double extendedToDouble(const unsigned char bytes[10]);
void doubleToExtended(double value, unsigned char bytes[10]);

// The spreadsheet serial of a day counted from 1900-01-01 (day 0): day + 1,
// and one more from 1900-03-01, after the spreadsheet's own February 29, 1900.
std::int64_t spreadsheetSerial(std::int64_t daysFrom1900);

// Text of a one-byte character set (Latin-1) as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// What the first bytes of a file that is not the wanted record format are,
// for the detail of error 616: "a zip archive, such as an Excel 2007 or later
// workbook", "a compound file", "text" or "no worksheet records".
const char *describeFileStart(std::string_view head);

// Little-endian reading of a record body.
inline std::uint16_t bodyWord(const unsigned char *at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t bodyDword(const unsigned char *at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
inline std::uint64_t bodyQword(const unsigned char *at)
{
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, at, 8);
    } else {
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | at[i];
    }
    return bits;
}
inline double bodyDouble(const unsigned char *at) { return std::bit_cast<double>(bodyQword(at)); }

// --- The common base ---

// A worksheet file of a transfer: the first data cell at the upper-left
// cell; sheet cells to transfer cells and back; records read whole (a 16-bit
// type, a 16-bit length and the body), so that every field is checked
// against the body's length before it is read.
class SpreadSheetFile : public ForeignFile {
public:
    // Error 143 for an upper-left cell that is no cell.
    SpreadSheetFile(nvMatrix &target, const FileInfo &info, IOSpecification &stream);

    std::int64_t startRow() const { return startRow_; }
    std::int64_t startColumn() const { return startColumn_; }

    // The transfer cell of a sheet cell, by the orientation.
    TransferCell sheetCellPosition(std::int64_t row, std::int64_t column) const
    {
        TransferCell cell;
        if (info_.byObservation) {
            cell.observation = row - startRow_;
            cell.member = column - startColumn_;
        } else {
            cell.member = row - startRow_;
            cell.observation = column - startColumn_;
        }
        return cell;
    }
    // The sheet cell of a written transfer cell; false when it lies before
    // the sheet's first row or column (such cells are not written).
    bool toSheetPosition(const TransferCell &cell, std::int64_t &row, std::int64_t &column) const;

    void writeNumber(double value, const TransferCell &cell) override;
    void writeLabel(const vstring &text, const TransferCell &cell) override;
    void writeDate(std::int64_t observation, const TransferCell &cell) override;

protected:
    // Checks the size and writes the header.
    bool openWrite() override;
    void writeTrailer() override;

    // The format's own writing, at a sheet cell inside its limits.
    virtual void writeHeader() = 0;
    virtual void writeNumberAt(std::uint16_t row, std::uint16_t column, double value) = 0;
    virtual void writeLabelAt(std::uint16_t row, std::uint16_t column, const vstring &text) = 0;
    virtual void writeEndRecord() = 0;
    // The format's sheet limits of a write: the last row and column index.
    virtual std::int64_t rowLimit() const { return 8191; }
    virtual std::int64_t columnLimit() const { return 255; }
    // The longest label the format's record takes, in bytes.
    virtual std::size_t longestLabel() const = 0;

    // Error 147 when the target does not fit the limits from the start cell.
    bool checkSheetSize(std::int64_t rowLimit, std::int64_t columnLimit);
    // The rows (by observation) the written data span beyond the first.
    std::int64_t observationSpan() const;
    // Labels cut to fit: the first cell so cut (for the status note).
    void noteCutLabel(std::uint16_t row, std::uint16_t column);

    // Reading. The next record into recordType_ and body_ (a view of the
    // record buffer, good until the next call): false at the end of the data
    // (a clean end, none left) or with the error set (a header or body cut
    // short: 49 with the offset). Called with no error pending.
    bool nextRecord();
    // Whether the record after the current one lies whole in the record
    // buffer, so that nextRecord takes it without reading the file.
    bool nextRecordBuffered() const
    {
        const std::size_t left = recordsEnd_ - recordsAt_;
        return left >= 4 && left - 4 >= bodyWord(records_.get() + recordsAt_ + 2);
    }
    // The unread bytes of the record buffer, for a format that walks whole
    // records there itself, and taking count bytes of them as read.
    const unsigned char *bufferedRecords() const { return records_.get() + recordsAt_; }
    std::size_t bufferedBytes() const { return recordsEnd_ - recordsAt_; }
    void takeBufferedRecords(std::size_t count)
    {
        recordsAt_ += count;
        streamOffset_ += static_cast<std::int64_t>(count);
    }
    // Raw bytes from the file (or the format's stream) into the record
    // buffer, fewer at its end: called for large counts.
    virtual std::size_t readRaw(unsigned char *to, std::size_t count);
    // The offset of the current record in its stream.
    std::int64_t recordOffset() const { return recordOffset_; }
    // Error (code) naming the record: "(a <name> record of n bytes at offset m)".
    void badRecord(int code, const char *name);
    // Positions the reader at the file's start: error 616 naming what the
    // file holds when its first bytes are not the format's beginning.
    bool openRead() override;
    // Whether the file's first bytes (up to 64) begin the format, and its name.
    virtual bool startsLikeFormat(std::string_view head) const = 0;
    virtual const char *formatName() const = 0;

    // A number or text at a sheet cell; the number's store answers true when
    // an error is pending after it.
    bool storeSheetNumber(std::int64_t row, std::int64_t column, double value)
    {
        return storeNumber(value, sheetCellPosition(row, column));
    }
    void storeSheetText(std::int64_t row, std::int64_t column, std::string_view utf8);

    // Writers of the little-endian record fields.
    void putByte(unsigned value);
    void putWord(unsigned value);
    void putDouble(double value);
    void putBytes(std::string_view bytes) { writeBytes(bytes); }

    std::uint16_t recordType_ = 0;
    std::span<const unsigned char> body_; // the current record's body, in records_
    std::int64_t streamOffset_ = 0;       // bytes read from the stream so far
    std::int64_t recordOffset_ = 0;       // where the current record starts

private:
    // Moves the unread records to the buffer's start and reads behind them
    // until the buffer holds wanted bytes or the file ends; false with the
    // read's error pending.
    bool fillRecords(std::size_t wanted);

    std::unique_ptr<unsigned char[]>
        records_; // recordBufferBytes, [recordsAt_, recordsEnd_) unread
    std::size_t recordsAt_ = 0;
    std::size_t recordsEnd_ = 0;
    std::int64_t startRow_ = 0;
    std::int64_t startColumn_ = 0;
    bool cutNoted_ = false;
    std::uint16_t cutRow_ = 0;
    std::uint16_t cutColumn_ = 0;
};

// --- Lotus 1-2-3 worksheets ---

// WKS and WK1: reads INTEGER, NUMBER, LABEL and FORMULA cells; writes NUMBER
// and LABEL cells between a BOF and RANGE header and an EOF record.
class LotusFile final : public SpreadSheetFile {
public:
    using SpreadSheetFile::SpreadSheetFile;

protected:
    bool readCells() override;
    void writeHeader() override;
    void writeNumberAt(std::uint16_t row, std::uint16_t column, double value) override;
    void writeLabelAt(std::uint16_t row, std::uint16_t column, const vstring &text) override;
    void writeEndRecord() override;
    std::size_t longestLabel() const override { return 65535 - 7; }
    bool startsLikeFormat(std::string_view head) const override;
    const char *formatName() const override { return "a Lotus worksheet"; }
};

// WK3: reads LABEL, NUMBER (10-byte extended reals), SMALLNUM and FORMULA
// cells of every sheet of the file as one; writes NUMBER and LABEL cells.
class Lotus3File final : public SpreadSheetFile {
public:
    using SpreadSheetFile::SpreadSheetFile;

protected:
    bool readCells() override;
    void writeHeader() override;
    void writeNumberAt(std::uint16_t row, std::uint16_t column, double value) override;
    void writeLabelAt(std::uint16_t row, std::uint16_t column, const vstring &text) override;
    void writeEndRecord() override;
    std::size_t longestLabel() const override { return 65535 - 6; }
    bool startsLikeFormat(std::string_view head) const override;
    const char *formatName() const override { return "a Lotus WK3 worksheet"; }
};

// The Lotus readers' 8-byte and 10-byte NA patterns.
bool isLotusNA(const unsigned char bytes[8]);
bool isLotus3NA(const unsigned char bytes[10]);

// The transfers of the Lotus kinds (reader_registry.h).
void transferLotusFile(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool namesGiven);
void transferLotus3File(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool namesGiven);

} // namespace zolvin
