// ascii_file.h: `AsciiFile`, the text member of the foreign files: delimited or free-format
// items read into matrices and groups, values written as delimited text.
#pragma once

#include "foreign/ascii_number.h"
#include "foreign/foreign_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

// The longest item a text file may hold; a longer one is error 47.
inline constexpr std::size_t maxAsciiItemBytes = 1 << 20;

// A text file of a transfer. Items are scanned in spans of the read buffer
// with a byte-class table, so ordinary characters cost no call, allocation
// or copy each; an item's text is held in one buffer of at most
// maxAsciiItemBytes. Reads skip a UTF-8 byte-order mark and refuse a file
// with a NUL byte among its first foreignBufferBytes (error 616: not text).
class AsciiFile final : public ForeignFile {
public:
    AsciiFile(nvMatrix &target, const FileInfo &info, IOSpecification &stream);

    // What one readItem found.
    struct Item {
        bool isNumber = false; // the text read as a number (value)
        bool atEnd = false;    // the stream ended during the item
        bool hasText = false;  // characters were collected (text)
        double value = 0;      // NA unless a number
        TransferCell cell;     // where the item lies, relative to the first data cell
    };
    // Reads one item; its text is itemText(). Error 47 for an item longer
    // than maxAsciiItemBytes.
    Item readItem();
    const std::string &itemText() const { return text_; }

    void writeNumber(double value, const TransferCell &cell) override;
    void writeLabel(const vstring &text, const TransferCell &cell) override;
    void writeDate(std::int64_t observation, const TransferCell &cell) override;

    // Positions the reader at the start of the stream: error 616 for a NUL
    // byte among its first foreignBufferBytes; a UTF-8 byte-order mark is
    // skipped. False with the error set.
    bool openRead() override;

    // Whether a names line precedes the data: an item on the first data row
    // (after the skipped lines) that is text and no number. Reads the stream
    // from its start; matrices answer false without reading.
    bool detectNamesLine();

protected:
    bool readCells() override;
    void writeTrailer() override;
    void writeFormatReport() override;

private:
    // Byte classes of the scan.
    enum ByteClass : std::uint8_t { ordinary, delimiter, lineEnd, carriageReturn, quote, comment };

    // A line that a block's thread leaves to the one-thread reader.
    struct LineSpan {
        std::size_t begin = 0; // buffer bytes [begin, end), its line end included
        std::size_t end = 0;
        std::int64_t line = 0; // its line index
    };
    // Whole lines of the gathered buffer that one thread parses.
    struct LineBlock {
        std::size_t begin = 0; // buffer bytes [begin, end)
        std::size_t end = 0;
        std::int64_t lines = 0;        // the lines it counts (comment lines count none)
        std::int64_t firstLine = 0;    // the line index of its first line
        std::vector<LineSpan> others;  // its lines left to the one-thread reader, in order
        bool outOfMemory = false;      // others could not take a line
        std::int64_t lastDataRow = -1; // the last row past the target's that held a member's number
    };

    // Builds the class table from the options.
    void buildClasses();
    // The next character (a line end of CR, LF or CR LF as lineEndChar), the
    // pushed-back one first; -1 at the end of the stream.
    int nextChar();
    // Appends the run of ordinary bytes at the buffer position (in a quote:
    // of bytes that are neither quotes nor line ends) to the text.
    void appendSpan(bool inQuote);
    // The cell of the item just read, and the counters moved past it.
    TransferCell placeItem(bool lineEnded);
    // The cell placeItem would give the item just read, with no counter moved.
    TransferCell nextCell() const;
    // The cell of a rectangular read's item of the line (both 0-based).
    TransferCell rectangularCell(std::int64_t line, std::int64_t item) const;
    // Drops a text that is no number (drop strings): reported on READ.LOG;
    // in a rectangular read it keeps its place (the counters move past it,
    // its cell keeps NA), so no later value of the line lands in another
    // series or observation; in the free format it takes no position.
    void dropText(bool lineEnded);
    // Reads and stores the items at the buffer position that readItem would
    // read as plain numbers, as long as each lies whole in the buffer with
    // its delimiter or line end; stops before any other item and after a
    // refill of the buffer, so the read loop's progress stays as it was.
    // The number of items read; 0 leaves the next item to readItem.
    int readPlainItems();
    // After a plain item's delimiter: takes a line end that follows it, as
    // readItem does; false when that needed the buffer refilled.
    bool takeLineEndAfterDelimiter(bool &lineEnded);
    // The steps of readCells on one thread.
    bool readCellsInOrder();
    // Whether the read may go on threads from here: a rectangular read into
    // series that all have columns, at a line start, with enough bytes left.
    bool mayReadOnThreads();
    // Reads the whole lines of one gathered chunk on threads; false when no
    // whole line was gathered (the reader goes on by itself; the buffer holds
    // the same unread bytes).
    bool readLinesOnThreads();
    // The end of the last whole line among the held bytes (0: none). A CR at
    // their very end may still be followed by its LF and is left out.
    std::size_t wholeLinesEnd(std::size_t held) const;
    // The held bytes [0, end) cut at line ends into blocks of about blockBytes.
    std::vector<LineBlock> cutIntoBlocks(std::size_t end, std::size_t blockBytes) const;
    // The lines the block counts, as the one-thread reader would.
    std::int64_t countBlockLines(const LineBlock &block) const;
    // Stores the plain numbers of the block's lines into the members' columns
    // and lists the lines that hold anything else (an item readPlainItems
    // would leave to readItem, a cell before the target's first) in others.
    // Reads only what stays fixed during the read, so blocks run at once.
    void parseBlock(LineBlock &block) const;
    // The lines the blocks left, read in order by the one-thread reader; at
    // an error the lines after it are cleared.
    void readOtherLines(const std::vector<LineBlock> &blocks);
    // Sets NA the cells of the lines after line up to endLine (exclusive),
    // which the threads stored but a one-thread read stopped by an error at
    // line would not have reached.
    void clearLinesAfter(std::int64_t line, std::int64_t endLine);
    // The separator or the line end after a value written at the cell.
    void writeSeparatorAfter(const TransferCell &cell);
    // Error 47 for an item longer than the limit; true when it is.
    bool itemTooLong();

    static constexpr int lineEndChar = 256; // nextChar's line end

    NumberRules rules_;                       // the options' number reading
    std::array<std::uint8_t, 256> classes_{}; // ByteClass per byte
    char quote_ = '"';                        // the quote character
    std::string text_;                        // the item's characters, <= maxAsciiItemBytes
    int pushedBack_ = -1;                     // a character given back, -1 none
    std::int64_t itemIndex_ = 0;              // the item's index within its line
    std::int64_t lineIndex_ = 0;              // the line's index
    std::int64_t freeItemCount_ = 0;          // items placed by the free format
    bool startOfStream_ = true;               // a byte-order mark may come next
    bool keepTexts_ = false;                  // drop strings is ignored (names detection)
    bool plainItems_ = false;                 // readPlainItems may run (rectangular, not
                                              // many-as-one, no item report)
    bool threadsAllowed_ = false;             // the read may still go on threads
    bool threadsStarted_ = false;             // a chunk was read on threads
};

} // namespace zolvin
