// foreign_file.h: `ForeignFile`, the open foreign file of one transfer: its buffered reader,
// the read loop and the write loop that move cells between the file and the target.
#pragma once

#include "foreign/transfer/transfer_info.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

class IOSpecification;
class nvMatrix;
class TextObject;

// The bytes the reader takes from the stream at a time.
inline constexpr std::size_t foreignBufferBytes = 16384;

// How a long rectangular read into series is shared among threads. A read
// with fewer than minimumBytes left once its first data cell is stored stays
// on one thread, and so starts none; a longer one gathers the file in chunks
// of about blockBytes times twice the threads, cut at line ends into blocks
// of about blockBytes that the worker pool's threads parse at once. threads
// is the most that take part (0: the pool's participants; 1: every read on
// one thread); they also set NA the transfer range of a long read. Tests make
// the sizes small to put block edges where they want.
struct ReadThreading {
    std::size_t blockBytes = std::size_t{1} << 20; // >= 1
    std::size_t minimumBytes = std::size_t{4} << 20;
    int threads = 0;             // >= 0
    std::int64_t chunksRead = 0; // chunks read on threads so far (for tests and benchmarks)
};
ReadThreading &readThreading();

// One foreign file opened for a transfer into or out of a target (a matrix
// or a group). It reads the stream through one buffer of foreignBufferBytes,
// hands each datum to the target, and writes the target cell by cell. The
// formats derive from it (AsciiFile). It owns the transfer sample and the
// READ.LOG text; the stream and the target belong to the caller and outlive it.
class ForeignFile : public TransferFile {
public:
    // The file of the target over the stream (open for reading or writing).
    // For a group the transfer sample comes from the info's sample text, or
    // the current workfile's sample when that is empty (error from the
    // sample's parse when the text is bad).
    ForeignFile(nvMatrix &target, const FileInfo &info, IOSpecification &stream);
    ~ForeignFile() override;

    // The read loop: cells until the end of the data, a user break (error 1)
    // or an error; the progress on the status line, the busy pump at each
    // step. The target's values in the transfer sample become NA at the first
    // data cell, so a file without one changes nothing: error 49 naming the file.
    // The target's prepareRead runs first, once the reader is positioned.
    void readAll();
    // The write loop: every cell of the target's layout that it calls data
    // or header, then the trailer. Failures stay in the error state.
    void writeAll();

    // For the formats: a number or a text read at a file cell (relative to
    // the first data cell). The number's store answers true when an error is
    // pending after it.
    bool storeNumber(double value, TransferCell cell)
    {
        // Once the first data cell is stored, a row and member inside the
        // target go straight to the member's column where it has one; a
        // group has no member outside its members.
        if (columnsReady_) {
            if (cell.member >= 0 && cell.member < memberCount_ && cell.observation >= 0 &&
                cell.observation < rowCount_) {
                if (double *column = columns_[static_cast<std::size_t>(cell.member)]) {
                    storeInColumn(column, cell.member, cell.observation, value);
                    return false;
                }
            } else if (groupColumns_ && (cell.member < 0 || cell.member >= memberCount_)) {
                return false;
            }
        }
        return storeThroughTarget(value, cell);
    }
    void storeText(const vstring &text, TransferCell cell);

    // The members' columns where storeNumber writes numbers straight into
    // them and sets NA only the rows it passes over (setNAOnlyWhereNotRead,
    // after the first data cell, every member with its column): a format's
    // tight loop stores a row and member inside the target there itself,
    // through storeInColumns, and takes the view again after any other store.
    struct ColumnView {
        double *const *columns = nullptr;   // per member
        std::int64_t *filledRows = nullptr; // per member: rows [0, n) set by the read
        std::int64_t members = 0;
        std::int64_t rows = 0;
        bool dropsOtherMembers = false; // storeNumber drops a member outside [0, members)
    };
    bool columnView(ColumnView &view)
    {
        if (!columnsReady_ || !settingNAWhereNotRead_)
            return false;
        view =
            ColumnView{columns_.data(), filledRows_.data(), memberCount_, rowCount_, groupColumns_};
        return true;
    }
    // NA into [from, to).
    static void fillNA(double *from, double *to);
    // A number at a row and member inside the view's target.
    static void storeInColumns(const ColumnView &view, std::int64_t member, std::int64_t row,
                               double value)
    {
        storeAtRow(view.columns[member], view.filledRows[member], row, value);
    }
    // A number at a row of a column whose rows [0, filled) the read has set:
    // the rows it passes over become NA.
    static void storeAtRow(double *column, std::int64_t &filled, std::int64_t row, double value)
    {
        if (row == filled) {
            filled = row + 1;
        } else if (row > filled) {
            fillNA(column + filled, column + row);
            filled = row + 1;
        }
        column[row] = value;
    }

    // Numbers for a view's columns gathered a block of consecutive rows at a
    // time in a small buffer, each member's part then copied to its column at
    // once. A read that goes through the sheet row by row stores one value in
    // every column in turn; columns that start at the same place in their
    // pages then compete for the same cache sets, and each value costs a
    // trip to memory. The columns and their filled rows end as storeInColumns
    // would leave them, whatever order the numbers come in (a row before the
    // block goes straight to its column). Nothing else may store into the
    // view's columns, nor the view be taken again, until the block is flushed
    // (at the latest when it is destroyed).
    class RowBlock {
    public:
        // The rows of a block for the members, 0 when too few rows fit the
        // buffer to be worth it.
        static std::int64_t blockRows(std::int64_t members);
        // Doubles of the buffer for blockRows(members) rows.
        static std::size_t bufferSize(std::int64_t members);

        // The block over view, in buffer (bufferSize(view.members) doubles),
        // holding nothing yet. Without a buffer every number goes straight to
        // its column.
        RowBlock(const ColumnView &view, double *buffer);
        RowBlock(const RowBlock &) = delete;
        RowBlock &operator=(const RowBlock &) = delete;
        ~RowBlock() { flush(); }

        // A number at a row and member inside the view, as storeInColumns.
        void store(std::int64_t member, std::int64_t row, double value)
        {
            std::int64_t slot = row - first_;
            if (static_cast<std::uint64_t>(slot) >= static_cast<std::uint64_t>(rows_)) {
                if (slot < 0 || rows_ == 0) {
                    storeInColumns(view_, member, row, value);
                    return;
                }
                moveTo(row);
                slot = 0;
            }
            std::int64_t &filled = view_.filledRows[member];
            double *slots = buffer_ + member * stride_;
            if (row >= filled) {
                if (row > filled)
                    passOver(member, slots, slot);
                filled = row + 1;
            }
            slots[slot] = value;
            nextWholeRow_ = -1;
        }
        // Whether a number for every member at the row can go through
        // storeWholeRow: each member has its column and is filled up to the
        // row, which is in or after the block.
        bool takesWholeRow(std::int64_t row)
        {
            if (row == nextWholeRow_)
                return true;
            if (!everyColumn_ || row < first_)
                return false;
            for (std::int64_t member = 0; member < view_.members; ++member)
                if (view_.filledRows[member] != row)
                    return false;
            nextWholeRow_ = row;
            return true;
        }
        // valueOf(member) for every member at the row, which takesWholeRow.
        template <class ValueOf> void storeWholeRow(std::int64_t row, const ValueOf &valueOf)
        {
            std::int64_t slot = row - first_;
            if (slot >= rows_) {
                moveTo(row);
                slot = 0;
            }
            double *slots = buffer_ + slot;
            for (std::int64_t member = 0; member < view_.members; ++member) {
                slots[member * stride_] = valueOf(member);
                view_.filledRows[member] = row + 1;
            }
            nextWholeRow_ = row + 1;
        }
        // The block's rows copied to the columns; the block then holds nothing
        // and starts after the last row filled.
        void flush();

    private:
        // The block flushed and started at row.
        void moveTo(std::int64_t row);
        // NA for the member's rows from its filled rows to the slot's row.
        void passOver(std::int64_t member, double *slots, std::int64_t slot);

        ColumnView view_;
        double *buffer_;      // member m's slots at buffer_ + m * stride_
        std::int64_t rows_;   // rows a block holds; 0 without a buffer
        std::int64_t stride_; // doubles between members' slots, >= rows_
        std::int64_t first_;  // the block's first row; no member was filled past it at its start
        bool everyColumn_;    // a buffer, and every member has its column
        std::int64_t nextWholeRow_ = -1; // every member filled up to it, or -1: not known
    };

    // Whether storeNumber has the members' columns (after the first data cell).
    bool columnsReady() const { return columnsReady_; }
    // Whether any data cell was stored by the read.
    bool anythingStored() const { return anythingStored_; }
    // The rows of the target: the transfer sample's included observations, or a matrix's rows.
    std::int64_t targetRows() const { return rowCount_; }
    // The rows (series in rows: the columns) of the file that held data for
    // a member past the target's last row: read by readAll but stored nowhere.
    std::int64_t rowsNotRead() const
    {
        return lastDataRow_ >= rowCount_ ? lastDataRow_ + 1 - rowCount_ : 0;
    }
    // A name of the names line and the name its series took instead.
    struct RenamedColumn {
        vstring inFile; // as the file has it, blanks trimmed
        vstring taken;  // the legal object name made of it
    };
    // The names of the names line that were not legal object names, in file order.
    const std::vector<RenamedColumn> &renamedColumns() const { return renamed_; }
    // The READ.LOG report (null unless report or debug is on).
    TextObject *report() const { return report_.get(); }

protected:
    // Reads the next item or record; true at the end of the data (or an error).
    virtual bool readCells() = 0;
    // Before the read loop: positions the reader at the start of the data;
    // false with the error set.
    virtual bool openRead();
    // Before the write loop: the format's checks and header; false with the
    // error set.
    virtual bool openWrite() { return true; }
    // After the write loop; the bytes still held are written out.
    virtual void writeTrailer() = 0;
    // The format's own report lines after the common ones.
    virtual void writeFormatReport() {}

    // The next byte of the stream, or -1 at its end (errors 47 set by the
    // stream stay pending). Refills the buffer as needed.
    int readByte();
    // The unread bytes of the buffer: [position, end). Empty after fill
    // answers false.
    const unsigned char *bufferPosition() const { return buffer_.get() + position_; }
    const unsigned char *bufferEnd() const { return buffer_.get() + filled_; }
    void advanceBuffer(std::size_t count) { position_ += count; }
    // Fills the buffer from the stream when it is used up; false at the end
    // of the stream or on an error. Inside a read window: false at the
    // window's end, the stream left alone.
    bool fillBuffer();
    // Moves the unread bytes to the buffer's start and reads the stream
    // behind them until the buffer holds wanted bytes or the stream ends; the
    // buffer grows to wanted bytes where it is smaller. The unread bytes are
    // then [0, bufferHeld()). False with the buffer as it was when memory
    // refuses the growth (the error state untouched), or with the stream's
    // error pending.
    bool gatherBuffer(std::size_t wanted);
    // The bytes from the buffer's start to its end (all held bytes after
    // gatherBuffer).
    std::size_t bufferHeld() const { return filled_; }
    const unsigned char *bufferStart() const { return buffer_.get(); }
    // Reading from buffer bytes [from, to) alone: fillBuffer answers false at
    // to, reading nothing, until endReadWindow puts the position at from and
    // the end at to: the held bytes [from, to) unread.
    void beginReadWindow(std::size_t from, std::size_t to);
    void endReadWindow(std::size_t from, std::size_t to);
    // The bytes of the stream not yet in the buffer (0 when unknown).
    std::int64_t bytesNotBuffered() const { return bytesLeft_; }
    // For a format that reads the stream past the buffer: count bytes of it
    // read, for the progress line and its break check.
    void noteBytesRead(std::int64_t count)
    {
        bytesLeft_ = bytesLeft_ > count ? bytesLeft_ - count : 0;
    }
    // The members' columns once columnsReady(): per member its column, or null.
    const std::vector<double *> &memberColumns() const { return columns_; }
    // A data cell of a member at this row was read (rows past the target's
    // last are counted by rowsNotRead).
    void noteDataRow(std::int64_t row)
    {
        if (row > lastDataRow_)
            lastDataRow_ = row;
    }
    // For a format whose every number goes through storeNumber: the
    // transfer range is not set NA at the first data cell where every member
    // has its column; each column's rows are set NA only where the read
    // leaves them out, as it passes them and at its end, so that the values
    // are written once.
    void setNAOnlyWhereNotRead() { naOnlyWhereNotRead_ = true; }
    // Appends a report line (when the report is on).
    void reportLine(const vstring &line);
    // Writes bytes to the stream through the output buffer.
    void writeBytes(std::string_view bytes);
    // Writes the output buffer out.
    void flushOutput();

    nvMatrix &target_;          // the matrix or group that takes part
    IOSpecification &stream_;   // the open file
    std::int64_t rowCount_ = 0; // rows of the target: included observations or matrix rows

private:
    // Makes the transfer sample of a group; false with the error set.
    bool makeTransferSample();
    // The common report lines of a read.
    void writeReadReport();
    // The progress line and the busy pump when the bytes left fell below the threshold.
    void showReadProgress();
    // storeNumber through the target's slots, clearing the transfer range at
    // the first data cell; true when an error is pending after it.
    bool storeThroughTarget(double value, TransferCell cell);
    // Where the member's values of read rows 0 to rowCount_ - 1 lie one
    // after another (a group over a transfer sample without gaps); null when
    // they do not, or for a matrix: its cells take the target's slots.
    double *memberColumn(std::int64_t member) const;
    // The members' columns looked up again (the first data cell, a member
    // set from a names line).
    void findColumns();
    // At the first data cell: the members' columns set NA over the transfer
    // rows when every member has one (a long range on threads); false, with
    // nothing done, when a member has none.
    bool clearColumns();
    // Whether every member has its column.
    bool everyMemberHasColumn() const;
    // Each member's column set NA from its row in from (null: row 0) to the
    // last transfer row, on threads for a long range.
    void fillColumnsNA(const std::vector<std::int64_t> *from);
    // A number at a member's row of its column; rows the read passed over
    // before it become NA where the range was not cleared.
    void storeInColumn(double *column, std::int64_t member, std::int64_t row, double value)
    {
        const auto index = static_cast<std::size_t>(member);
        if (settingNAWhereNotRead_) {
            storeAtRow(column, filledRows_[index], row, value);
            return;
        }
        touched_[index] = 1;
        column[row] = value;
    }
    // Whether a number of the member was stored.
    bool touched(std::int64_t member) const
    {
        const auto index = static_cast<std::size_t>(member);
        return touched_[index] != 0 || (settingNAWhereNotRead_ && filledRows_[index] > 0);
    }

    std::unique_ptr<sample> ownedSample_;     // the transfer sample of a group; null for matrices
    std::unique_ptr<unsigned char[]> buffer_; // bufferSize_ bytes, [0, filled_) read
    std::size_t bufferSize_ = 0;              // foreignBufferBytes once reading, or more
    std::size_t position_ = 0;                // next unread byte of buffer_
    std::size_t filled_ = 0;                  // bytes held in buffer_
    std::int64_t bytesLeft_ = 0;              // bytes of the stream not yet buffered; -1 unknown
    std::int64_t progressTotal_ = 1;          // bytes left at the start of the read, >= 1
    std::int64_t progressStep_ = 1;           // bytes between progress lines, >= 1
    std::int64_t progressThreshold_ = 0;      // the next progress line when bytes left fall below
    std::vector<std::uint8_t> touched_;       // per member: a number was stored in it
    std::int64_t lastDataRow_ = -1;           // the last row a member's number was read at, or -1
    std::vector<RenamedColumn> renamed_;      // names of the names line made legal
    std::vector<double *> columns_;           // per member: its memberColumn, or null
    bool columnsReady_ = false;               // columns_ is current (after the first data cell)
    bool anythingStored_ = false;             // a data cell was stored
    bool windowOnly_ = false;                 // fillBuffer stays within the read window
    bool dataCleared_ = false;                // the first data cell was stored (range set NA)
    bool groupColumns_ = false;               // columns_ are a group's (some member has one)
    bool naOnlyWhereNotRead_ = false;         // the format asked for setNAOnlyWhereNotRead
    bool settingNAWhereNotRead_ = false;      // the range was not cleared: filledRows_ kept
    std::vector<std::int64_t> filledRows_; // per member: rows [0, n) of its column set by the read
    std::unique_ptr<TextObject> report_;   // READ.LOG; null without report
    std::string output_;                   // bytes written but not yet handed to the stream
};

} // namespace zolvin
