// excel_file.h: Excel worksheets: `ExcelFile` reads the BIFF2 to BIFF4 record files and writes
// BIFF2 worksheets; `Excel5File` reads Excel 5 to 2003 workbooks (BIFF5, BIFF8) out of their
// compound-file container: sheet list, shared strings, then the wanted sheet's records.
#pragma once

#include "foreign/compound_file.h"
#include "foreign/spreadsheet_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

// UTF-16 code units (little-endian bytes) appended to text as UTF-8; false
// for an unpaired surrogate.
bool appendUtf16(const unsigned char *bytes, std::size_t units, std::string &text);

// The texts of the 26 built-in number formats of a BIFF2 worksheet, in their
// order (index 22 is the two-digit month/day/year date format).
std::span<const std::string_view> biff2Formats();

// What a workbook stream's globals (its records up to the first EOF) say.
struct WorkbookGlobals {
    std::size_t sheetPosition = 0;    // the wanted sheet's BOF in the stream
    bool biff8 = false;               // the BOF said Excel 8
    std::vector<std::string> strings; // the shared strings (UTF-8)
};
// Reads the globals: the first sheet (an empty name) or the one named (in
// any letter case) and the shared strings. Errors: 616 without a first BOF,
// 617 naming a sheet not there, 500 for a sheet position outside the stream,
// 280 for a record too short or shared strings past their records, 279 for
// an unpaired surrogate, 49 for a record past the stream's end.
// workbook: the stream's first bytes, through the globals' EOF record (or
// the whole stream); streamSize: the whole stream's bytes.
bool readWorkbookGlobals(std::span<const unsigned char> workbook, std::uint64_t streamSize,
                         const vstring &sheetName, const vstring &fileName,
                         WorkbookGlobals &globals);
// The same over the whole stream.
inline bool readWorkbookGlobals(std::span<const unsigned char> workbook, const vstring &sheetName,
                                const vstring &fileName, WorkbookGlobals &globals)
{
    return readWorkbookGlobals(workbook, workbook.size(), sheetName, fileName, globals);
}

// A record file of Excel 2 to 4, or (Excel5File) a workbook's sheet.
class ExcelFile : public SpreadSheetFile {
public:
    using SpreadSheetFile::SpreadSheetFile;

protected:
    bool readCells() override;
    void writeHeader() override;
    void writeNumberAt(std::uint16_t row, std::uint16_t column, double value) override;
    void writeLabelAt(std::uint16_t row, std::uint16_t column, const vstring &text) override;
    void writeEndRecord() override;
    std::size_t longestLabel() const override { return 255; }
    bool startsLikeFormat(std::string_view head) const override;
    const char *formatName() const override { return "an Excel worksheet"; }
    void writeDate(std::int64_t observation, const TransferCell &cell) override;

    // The current record's cells stored; true at the sheet's end or with
    // the error set.
    bool readRecord();

    // The record kinds the two classes read differently.
    // A record stream starting with a compound file's signature: error 144.
    virtual void compoundStart();
    // BIFF2 NUMBER and FORMULA (0x0003, 0x0006): row, column, 3 attribute
    // bytes, the value; Excel5File: row, column, format index, the value.
    virtual void biff2Number();
    // LABELSST: error 280 outside a workbook.
    virtual void labelSst();

    // The 8-byte value of a NUMBER or FORMULA at the body's offset.
    double excelNumber(std::size_t at) const;
    // The 8-byte value at the bytes, checkedSheetValue: a FORMULA's
    // non-number result (0xFFFF in its top bytes) is a NaN, so NA.
    static double cellNumber(const unsigned char *value)
    {
        return checkedSheetValue(bodyDouble(value));
    }
    // The NUMBER records of 14 bytes (BIFF3 to BIFF8) at the start of the
    // record buffer, while they follow one another, stored without the
    // record loop's steps; true with an error pending.
    bool readNumberRun();
    // The run's NUMBER records from at (up to end) that the view takes,
    // stored in its columns; the first record it does not take.
    template <bool byObservation>
    const unsigned char *storeInView(const ColumnView &view, const unsigned char *at,
                                     const unsigned char *end);
    // The text of a LABEL record (0x0004, 0x0204) from its length field.
    void label();

    // The cell record's minimum length; error 280 naming it when shorter.
    bool needs(std::size_t length, const char *name);

    bool biff8_ = false; // the stream's BOF said Excel 8 (texts in BIFF8 strings)
    // The row block's buffer (RowBlock::bufferSize of the members), made at
    // the first run of numbers that the members' columns take.
    std::unique_ptr<double[]> rowBlockBuffer_;
};

// A compound-file workbook: the Workbook (or Book) stream is read where it
// lies in the file: its globals (read into memory, bounded by the file's
// size) give the sheet's position and the shared strings, and the record
// reader runs from the sheet's BOF, reading the stream's sectors in large
// pieces straight into its record buffer.
class Excel5File final : public ExcelFile {
public:
    using ExcelFile::ExcelFile;

protected:
    bool openRead() override;
    bool openWrite() override;
    std::size_t readRaw(unsigned char *to, std::size_t count) override;
    void compoundStart() override;
    void biff2Number() override;
    void labelSst() override;

private:
    // The stream's first bytes, through its globals' EOF record; false with
    // the error set.
    bool readGlobalsBytes(std::vector<unsigned char> &bytes);

    std::unique_ptr<CompoundFileSource> source_; // the open file as a container
    CompoundStream workbook_;                    // the workbook stream in it
    std::uint64_t readAt_ = 0;                   // the reader's position in the stream
    std::vector<std::string> strings_;           // the shared strings (UTF-8)
};

// The Excel kinds' transfers (reader_registry.h): the record file, the compound workbook.
void transferExcelFile(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool namesGiven);
void transferExcel5File(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool namesGiven);

} // namespace zolvin
