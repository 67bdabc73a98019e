// transfer_info.h: the description of one READ or WRITE of a foreign file (`FileInfo` with its
// text options `AsciiOptions`), the address of one datum (`TransferCell`), and what a transfer
// target asks of the open file (`TransferFile`).
#pragma once

#include "core/text/vstring.h"

#include <cstdint>

namespace zolvin {

class sample;

// The file kinds of a transfer, by extension (FileInfo::kind).
enum class ForeignFileKind : int {
    text = 0,          // delimited or free-format text
    lotus = 1,         // WKS, WK1
    lotus3 = 2,        // WK3
    excel = 3,         // a record stream named .XLS
    excelCompound = 4, // a compound file named .XLS
};

// The settings of a text file, set by the option keywords. Line feed and
// carriage return are always delimiters.
struct AsciiOptions {
    bool scanFirst = false;           // choose the delimiter by scanning the file first
    bool manyAsOne = false;           // several delimiters in a row count as one
    bool alphaDelimiter = false;      // letters A-Z and a-z are delimiters
    bool commaDelimiter = false;      // ',' is a delimiter
    bool customDelimiter = false;     // the custom characters are delimiters
    bool blankDelimiter = false;      // ' ' is a delimiter
    bool tabDelimiter = false;        // '\t' is a delimiter
    bool breakRows = false;           // a group written by series: every value ends its line
    bool rectangular = true;          // line and item position decide the cell
    bool negativeParentheses = false; // "(12)" reads -12
    bool allowCommas = false;         // commas inside numbers are removed
    bool singleQuote = false;         // texts are quoted with ' instead of "
    bool dropStrings = false;         // items that are not numbers are dropped
    vstring naCode = "NA";            // the text of a missing value (case kept as given)
    vstring customCharacters;         // the custom delimiters
    vstring commentSign;              // characters that start a comment line
    int skipColumns = 0;              // leading items of each line that are not data, >= 0
    int skipRows = 0;                 // leading lines that are not data, >= 0
    vstring currencyCharacters;       // characters stripped from both ends of a number
};

// One transfer: filled from the command by the argument layer, read by the
// file and the target. Lives for one command.
struct FileInfo {
    vstring fileName;                 // path as typed (case kept), completed by the argument layer
    vstring sheetName;                // worksheet of a workbook (option S=)
    vstring seriesText;               // series names, pool series with '?', or a count
    const vstring *options = nullptr; // the command's 20 option slots as typed; null for none
    vstring upperLeftCell;            // spreadsheet cell of the first datum ("B2")
    bool byObservation = true;        // observations in rows, series in columns
    bool isSpreadsheet = false;       // Lotus and Excel kinds
    bool isWrite = false;             // WRITE, else READ
    ForeignFileKind kind = ForeignFileKind::text;
    int targetType = 0;              // type code of the target (38 group, 12 pool, 40-43 matrices)
    vstring sampleText;              // the transfer sample; empty: the workfile's current sample
    bool namesFromFile = false;      // the series text was a count: names in the file name them
    bool writeIdentifiers = false;   // a write adds the date (pools: identifier and date) column
    bool report = false;             // write the READ.LOG report
    bool debug = false;              // the text reader reports every item too
    bool groupByCrossSection = true; // pools: each cross section's observations together
    int dateConvention = 0;          // date labels: 0 program's text, 1 first day, 2 last day
    int namesOffset = 0;             // read: lines of names above the data; write: not 0 names line
    std::int64_t fileBytes = -1;     // read: the size of the file in bytes; -1 unknown
    AsciiOptions ascii;              // the text-file options
};

// The address of one datum. A read cell arrives from the file relative to
// the first data cell (orientation applied) and the target maps it; a write
// cell holds the observation (the names line: the observation before the
// first included one) and the member (-1 the date column).
struct TransferCell {
    std::int64_t observation = 0;  // row of a matrix; observation of a group
    std::int64_t member = 0;       // column of a matrix; member of a group; -1 the date column
    std::int64_t crossSection = 0; // pools only
};

// What a target sees of the open file: the transfer's description, the
// transfer sample (groups and pools only) and the writers. The driver owns it.
class TransferFile {
public:
    TransferFile() = default;
    virtual ~TransferFile() = default;
    TransferFile(const TransferFile &) = delete;
    TransferFile &operator=(const TransferFile &) = delete;

    const FileInfo &info() const { return info_; }
    FileInfo &info() { return info_; }
    // The transfer sample with its observation maps built while a loop runs;
    // null for a matrix target.
    sample *transferSample() const { return sample_; }
    // The target's member (column) count: the row width of the file.
    std::int64_t memberCount() const { return memberCount_; }

    // Write one value, one text, or the date text of an observation, at the
    // cell (the writer ends the line after the last cell of a row).
    // Failures stay in the error state.
    virtual void writeNumber(double value, const TransferCell &cell) = 0;
    virtual void writeLabel(const vstring &text, const TransferCell &cell) = 0;
    virtual void writeDate(std::int64_t observation, const TransferCell &cell) = 0;

protected:
    FileInfo info_;                // the transfer's description
    sample *sample_ = nullptr;     // owned by the driver; null for matrices
    std::int64_t memberCount_ = 0; // the target's column count, >= 0
};

} // namespace zolvin
