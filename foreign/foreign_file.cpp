// foreign_file.cpp: the buffered reader, the read loop and the write loop of a foreign file.
#include "foreign/foreign_file.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/type_codes.h"
#include "core/objects/worker_pool.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/nv_matrix.h"
#include "output/text_object.h"
#include "workfile/store/io_specification.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace zolvin {

namespace {

// The output buffer is handed to the stream once it holds this many bytes.
constexpr std::size_t outputChunkBytes = 1 << 16;

// The transfer cells set NA on one thread; more go to the worker pool.
constexpr std::int64_t clearCellsOnOneThread = std::int64_t{1} << 20;

// Bytes-left count the progress works from: unknown sizes count as 0.
std::int64_t knownSize(std::int64_t size)
{
    return size < 0 ? 0 : size;
}

} // namespace

ReadThreading &readThreading()
{
    static ReadThreading threading;
    return threading;
}

ForeignFile::ForeignFile(nvMatrix &target, const FileInfo &info, IOSpecification &stream)
    : target_(target), stream_(stream)
{
    info_ = info;
    memberCount_ = std::max(target.columnCount(), 0);
    touched_.assign(static_cast<std::size_t>(memberCount_), 0);
    const bool pool = info_.targetType == typePool;
    if ((info_.targetType == typeGroup || pool) && !makeTransferSample())
        return;
    rowCount_ = sample_ ? sample_->included() : std::max(target.rowCount(), 0);
    // A pool's rows are its cross sections' included observations stacked:
    // its matrix view has the workfile's observations per cross section.
    if (pool && sample_) {
        const workfile *wf = currentWorkfile();
        const std::int64_t perCrossSection = wf ? std::max(wf->obsCount(), 1) : 1;
        rowCount_ *= std::max<std::int64_t>(target.rowCount(), 0) / perCrossSection;
    }
}

ForeignFile::~ForeignFile() = default;

bool ForeignFile::makeTransferSample()
{
    sample *current = sampleContext().currentSample();
    if (!current) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    ownedSample_ = std::make_unique<sample>(*current);
    if (errorPending())
        return false;
    if (info_.sampleText.trimmed().length() != 0 && !ownedSample_->parse(info_.sampleText, 0))
        return false;
    sample_ = ownedSample_.get();
    return true;
}

bool ForeignFile::openRead()
{
    if (bufferSize_ < foreignBufferBytes) {
        buffer_ = std::make_unique_for_overwrite<unsigned char[]>(foreignBufferBytes);
        bufferSize_ = foreignBufferBytes;
    }
    position_ = 0;
    filled_ = 0;
    stream_.seekForReading(0, 0);
    bytesLeft_ = knownSize(stream_.size());
    return !errorPending();
}

bool ForeignFile::fillBuffer()
{
    if (position_ < filled_)
        return true;
    if (windowOnly_ || errorPending())
        return false;
    const std::int64_t count = stream_.read(buffer_.get(), foreignBufferBytes);
    if (errorPending() || count <= 0) {
        position_ = filled_ = 0;
        bytesLeft_ = 0;
        return false;
    }
    position_ = 0;
    filled_ = static_cast<std::size_t>(count);
    bytesLeft_ = std::max<std::int64_t>(bytesLeft_ - count, 0);
    return true;
}

bool ForeignFile::gatherBuffer(std::size_t wanted)
{
    if (errorPending())
        return false;
    const std::size_t held = filled_ - position_;
    if (bufferSize_ < wanted) {
        // Not set to zero first: only the bytes read are ever looked at.
        std::unique_ptr<unsigned char[]> grown;
        try {
            grown = std::make_unique_for_overwrite<unsigned char[]>(wanted);
        } catch (const std::bad_alloc &) {
            return false;
        }
        std::memcpy(grown.get(), buffer_.get() + position_, held);
        buffer_ = std::move(grown);
        bufferSize_ = wanted;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + position_, held);
    }
    position_ = 0;
    filled_ = held;
    while (filled_ < wanted) {
        const std::int64_t count =
            stream_.read(buffer_.get() + filled_, static_cast<std::int64_t>(wanted - filled_));
        if (errorPending())
            return false;
        if (count <= 0)
            break;
        filled_ += static_cast<std::size_t>(count);
        bytesLeft_ = std::max<std::int64_t>(bytesLeft_ - count, 0);
    }
    return true;
}

void ForeignFile::beginReadWindow(std::size_t from, std::size_t to)
{
    position_ = from;
    filled_ = to;
    windowOnly_ = true;
}

void ForeignFile::endReadWindow(std::size_t from, std::size_t to)
{
    position_ = from;
    filled_ = to;
    windowOnly_ = false;
}

int ForeignFile::readByte()
{
    if (!fillBuffer())
        return -1;
    return buffer_[position_++];
}

void ForeignFile::showReadProgress()
{
    if (bytesLeft_ >= progressThreshold_)
        return;
    showStatusMessage("Reading file: " + formatLong(bytesLeft_ * 100 / progressTotal_) +
                      "% remaining");
    progressThreshold_ =
        progressStep_ > progressThreshold_ ? 0 : progressThreshold_ - progressStep_;
    (void)pumpAndCheckBreak();
}

void ForeignFile::readAll()
{
    if (errorPending() || !openRead())
        return;
    target_.prepareRead(*this);
    if (errorPending())
        return;
    if (info_.report || info_.debug) {
        report_ = std::make_unique<TextObject>();
        writeReadReport();
    }
    progressTotal_ = std::max<std::int64_t>(bytesLeft_ + static_cast<std::int64_t>(filled_), 1);
    progressStep_ = std::max<std::int64_t>(
        progressTotal_ > 1000000 ? progressTotal_ / 100 : progressTotal_ / 10, 1);
    progressThreshold_ = progressTotal_ - progressStep_;
    if (sample_ && !sample_->buildObsMaps())
        return;
    while (!errorPending()) {
        showReadProgress();
        if (errorPending() || readCells())
            break;
    }
    // The rows no cell reached (also after a failure, as a cleared range would be).
    if (settingNAWhereNotRead_)
        fillColumnsNA(&filledRows_);
    if (sample_)
        sample_->releaseObsMaps();
    clearStatusLine();
    if (!errorPending() && !anythingStored_)
        setErrorWithText(errUnexpectedEndOfFile, vstring(), "no data read from " + info_.fileName);
}

bool ForeignFile::storeThroughTarget(double value, TransferCell cell)
{
    const TransferCell read = cell;
    if (cell.member >= 0 && cell.member < memberCount_ && cell.observation >= rowCount_)
        noteDataRow(cell.observation);
    target_.mapReadCell(cell, *this);
    if (!target_.isDataCell(cell, *this))
        return errorPending();
    if (!dataCleared_) {
        // Cells the file leaves out stay NA; set only now, so that a file
        // without data leaves the target as it was.
        findColumns();
        if (naOnlyWhereNotRead_ && columnsReady_ && everyMemberHasColumn()) {
            settingNAWhereNotRead_ = true;
            filledRows_.assign(static_cast<std::size_t>(memberCount_), 0);
        } else if (!clearColumns()) {
            target_.fillTransferRange(naValue, *this);
            findColumns();
        }
        dataCleared_ = true;
        anythingStored_ = true;
        // A data cell of a member with its column is one of its rows.
        if (settingNAWhereNotRead_ && read.observation >= 0 && read.observation < rowCount_) {
            storeInColumn(columns_[static_cast<std::size_t>(read.member)], read.member,
                          read.observation, value);
            return errorPending();
        }
    }
    touched_[static_cast<std::size_t>(cell.member)] = 1;
    anythingStored_ = true;
    target_.storeCellValue(value, cell);
    return errorPending();
}

double *ForeignFile::memberColumn(std::int64_t member) const
{
    // A group's read row r is the r-th included observation of the transfer
    // sample: without gaps, first + r. A member whose values from the first
    // to the last of those lie one after another takes row r at column[r],
    // where the slots would store it.
    if (info_.targetType != typeGroup || !sample_ || sample_->included() <= 0)
        return nullptr;
    const int first = sample_->first();
    const int last = sample_->last();
    if (sample_->included() != last - first + 1 || member > INT_MAX)
        return nullptr;
    const int column = static_cast<int>(member);
    double *firstValue = target_.elementAddress(column, first);
    const double *lastValue = target_.elementAddress(column, last);
    return firstValue && lastValue && lastValue - firstValue == last - first ? firstValue : nullptr;
}

void ForeignFile::findColumns()
{
    columnsReady_ = false;
    groupColumns_ = false;
    if (errorPending())
        return;
    columns_.assign(static_cast<std::size_t>(memberCount_), nullptr);
    for (std::int64_t member = 0; member < memberCount_; ++member)
        columns_[static_cast<std::size_t>(member)] = memberColumn(member);
    // Only a group's members have columns.
    groupColumns_ = std::any_of(columns_.begin(), columns_.end(),
                                [](double *column) { return column != nullptr; });
    columnsReady_ = !errorPending();
}

bool ForeignFile::everyMemberHasColumn() const
{
    return !columns_.empty() &&
           std::none_of(columns_.begin(), columns_.end(), [](double *column) { return !column; });
}

void ForeignFile::fillNA(double *from, double *to)
{
    std::fill(from, to, naValue);
}

std::int64_t ForeignFile::RowBlock::blockRows(std::int64_t members)
{
    // About 64 KB of numbers, which stay in the cache beside the record
    // buffer; runs of fewer than 16 rows gain little over single stores.
    constexpr std::int64_t capacity = 8192;
    if (members <= 0 || members > capacity / 16)
        return 0;
    return std::min<std::int64_t>(capacity / members / 8 * 8, 1024);
}

std::size_t ForeignFile::RowBlock::bufferSize(std::int64_t members)
{
    const std::int64_t rows = blockRows(members);
    // A cache line between members' slots, so that they do not start at the
    // same place in their pages either.
    return rows > 0 ? static_cast<std::size_t>(members * (rows + 8)) : 0;
}

ForeignFile::RowBlock::RowBlock(const ColumnView &view, double *buffer)
    : view_(view), buffer_(buffer), rows_(buffer ? blockRows(view.members) : 0), stride_(rows_ + 8),
      first_(0), everyColumn_(rows_ > 0)
{
    for (std::int64_t member = 0; member < view_.members; ++member) {
        first_ = std::max(first_, view_.filledRows[member]);
        everyColumn_ = everyColumn_ && view_.columns[member];
    }
}

void ForeignFile::RowBlock::flush()
{
    if (rows_ == 0)
        return;
    std::int64_t next = first_;
    for (std::int64_t member = 0; member < view_.members; ++member) {
        const std::int64_t filled = view_.filledRows[member];
        double *column = view_.columns[member];
        if (filled > first_ && column)
            std::memcpy(column + first_, buffer_ + member * stride_,
                        static_cast<std::size_t>(filled - first_) * sizeof(double));
        next = std::max(next, filled);
    }
    // The rows copied are the columns' own now: a number for one of them
    // goes straight to its column.
    first_ = next;
}

void ForeignFile::RowBlock::moveTo(std::int64_t row)
{
    flush();
    // Every member's filled rows end inside the block or before it, so at
    // or before row.
    first_ = row;
}

void ForeignFile::RowBlock::passOver(std::int64_t member, double *slots, std::int64_t slot)
{
    std::int64_t &filled = view_.filledRows[member];
    if (filled < first_) {
        double *column = view_.columns[member];
        fillNA(column + filled, column + first_);
        filled = first_;
    }
    fillNA(slots + (filled - first_), slots + slot);
}

bool ForeignFile::clearColumns()
{
    // The range the target's fillTransferRange sets: every member at the
    // transfer sample's included observations, here rows 0 .. rowCount_ - 1
    // of each column.
    if (!columnsReady_ || !everyMemberHasColumn())
        return false;
    fillColumnsNA(nullptr);
    return true;
}

void ForeignFile::fillColumnsNA(const std::vector<std::int64_t> *from)
{
    const std::int64_t rows = rowCount_;
    const auto start = [&](std::size_t member) {
        return from ? std::min((*from)[member], rows) : std::int64_t{0};
    };
    std::int64_t cells = 0;
    for (std::size_t member = 0; member < columns_.size(); ++member)
        cells += columns_[member] ? rows - start(member) : 0;
    const int threads = readThreading().threads;
    if (cells < clearCellsOnOneThread || threads == 1) {
        for (std::size_t member = 0; member < columns_.size(); ++member)
            if (double *column = columns_[member])
                fillNA(column + start(member), column + rows);
        return;
    }
    WorkerPool &pool = WorkerPool::shared();
    const int limit = threads == 0 ? pool.participants() : std::min(threads, pool.participants());
    // Parts of whole columns, or of a long column's stretches.
    constexpr std::int64_t stretch = std::int64_t{1} << 18;
    const std::int64_t perColumn = (rows + stretch - 1) / stretch;
    pool.run(static_cast<int>(perColumn * memberCount_), limit, [&](int part, int) {
        const auto member = static_cast<std::size_t>(part / perColumn);
        double *column = columns_[member];
        const std::int64_t first = std::max((part % perColumn) * stretch, start(member));
        const std::int64_t last = std::min(rows, (part % perColumn + 1) * stretch);
        if (column && first < last)
            fillNA(column + first, column + last);
    });
}

void ForeignFile::storeText(const vstring &text, TransferCell cell)
{
    if (info_.namesOffset == 0 || !info_.namesFromFile)
        return;
    if (cell.member < 0 || cell.member >= memberCount_ || touched(cell.member))
        return;
    if (!target_.isNameCell(cell, *this))
        return;
    vstring name = text;
    makeLegalObjectName(name);
    // Only a name that had to change is told: letter case is no change, and
    // an empty name (R's row names column) is no name to keep.
    const vstring typed = text.trimmed();
    vstring upper;
    upper.assignUpperCase(typed.text());
    if (!typed.isEmpty() && !(upper == name))
        renamed_.push_back(RenamedColumn{typed, name});
    target_.setNameFromFile(name, cell, *this);
    if (!dataCleared_ || errorPending())
        return;
    // The member may hold another series now.
    findColumns();
    // The transfer range was set to NA before this member took its series
    // (series in rows: a name follows the data of the rows above it).
    for (std::int64_t row = 0; row < rowCount_; ++row) {
        TransferCell blank{row, cell.member, 0};
        target_.mapReadCell(blank, *this);
        if (target_.isDataCell(blank, *this))
            target_.storeCellValue(naValue, blank);
    }
}

void ForeignFile::writeAll()
{
    if (errorPending() || !openWrite())
        return;
    std::int64_t count = target_.countWriteCells(*this);
    if (errorPending())
        return;
    count = std::max<std::int64_t>(count, 1);
    std::int64_t step = count / 10;
    if (count > 500000)
        step /= 10;
    step = std::max<std::int64_t>(step, 1);
    if (sample_ && !sample_->buildObsMaps())
        return;
    TransferCell cell;
    for (std::int64_t k = 0; k < count && !errorPending(); ++k) {
        if (k % step == 0)
            showStatusMessage("Writing file: " +
                              formatLong(static_cast<std::int64_t>(
                                  static_cast<long double>(count - k) * 100 / count)) +
                              "% remaining");
        target_.cellForIndex(k, cell, *this);
        if (target_.isDataCell(cell, *this) || target_.isHeaderCell(cell, *this))
            target_.writeTargetCell(cell, *this);
    }
    if (!errorPending())
        writeTrailer();
    if (sample_)
        sample_->releaseObsMaps();
    clearStatusLine();
}

void ForeignFile::reportLine(const vstring &line)
{
    if (report_)
        report_->appendLine(line);
}

void ForeignFile::writeReadReport()
{
    reportLine("Report for read of file: " + info_.fileName);
    reportLine("Requested series to read: " + info_.seriesText);
    reportLine("Sample: " + (sample_ ? vstring(sample_->text().view()) : info_.sampleText));
    reportLine(info_.byObservation ? "Orientation: by observation (Series in columns)"
                                   : "Orientation: by series (Series in rows)");
    reportLine(
        "Names expected " + formatInt(info_.namesOffset) +
        (info_.namesOffset == 1 ? " line before series data" : " lines  before series data"));
    reportLine(info_.namesFromFile ? "Names in file will be used if the offset is greater than zero"
                                   : "Names in file will be ignored");
    if (info_.sheetName.length() != 0)
        reportLine("Spreadsheet name:\t" + info_.sheetName);
    reportLine("Panels grouped by cross section");
    reportLine(info_.dateConvention == 1   ? "Dates based on first day in period"
               : info_.dateConvention == 2 ? "Dates based on last day in period"
                                           : "Dates based on Zolvin date format");
    writeFormatReport();
}

void ForeignFile::writeBytes(std::string_view bytes)
{
    output_.append(bytes);
    if (output_.size() >= outputChunkBytes)
        flushOutput();
}

void ForeignFile::flushOutput()
{
    if (output_.empty() || errorPending())
        return;
    stream_.write(output_.data(), static_cast<std::int64_t>(output_.size()));
    output_.clear();
}

} // namespace zolvin
