// ascii_file_blocks.cpp: a long rectangular text read shared among threads: the file gathered in
// chunks, each cut at line ends into blocks that the worker pool parses at once.
#include "foreign/ascii_file.h"

#include "core/objects/worker_pool.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace zolvin {

namespace {

// A plain item longer than this is left to the one-thread reader, which
// also bounds an item's length (no double needs as many characters).
constexpr std::size_t longestBlockItem = 512;

// The position after the line end at `at` (a LF, a CR, or a CR LF).
std::size_t pastLineEnd(const unsigned char *bytes, std::size_t at, std::size_t end)
{
    if (bytes[at] == '\r' && at + 1 < end && bytes[at + 1] == '\n')
        return at + 2;
    return at + 1;
}

// The position after the first line end at or after `at`; [at, end) ends in one.
std::size_t pastNextLineEnd(const unsigned char *bytes, std::size_t at, std::size_t end)
{
    while (bytes[at] != '\n' && bytes[at] != '\r')
        ++at;
    return pastLineEnd(bytes, at, end);
}

// The LF bytes of [first, last): eight bytes at a time, each word's LFs made
// zero bytes and those counted exactly (no carry crosses a byte: the high bit
// is set aside before the add).
std::int64_t countLineFeeds(const unsigned char *first, const unsigned char *last)
{
    constexpr std::uint64_t lineFeeds = 0x0A0A0A0A0A0A0A0AULL;
    constexpr std::uint64_t lowBits = 0x7F7F7F7F7F7F7F7FULL;
    std::int64_t count = 0;
    for (; last - first >= 8; first += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, first, 8);
        word ^= lineFeeds;
        // High bit of each byte set where the byte is not zero.
        const std::uint64_t nonZero = ((word & lowBits) + lowBits) | word;
        count += std::popcount(~nonZero & ~lowBits);
    }
    for (; first < last; ++first)
        count += *first == '\n' ? 1 : 0;
    return count;
}

// Whether a series stands twice among the columns (READ's lists hold none):
// with series in rows its two lines would go to the same column, the later
// one's values winning only when read in order.
bool repeatsAColumn(const std::vector<double *> &columns)
{
    try {
        std::vector<double *> sorted = columns;
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    } catch (const std::bad_alloc &) {
        return true; // the read stays on one thread
    }
}

} // namespace

bool AsciiFile::mayReadOnThreads()
{
    if (itemIndex_ != 0 || pushedBack_ >= 0 || !columnsReady() || errorPending())
        return false;
    // What follows holds for the rest of the read once it fails.
    const std::size_t left = static_cast<std::size_t>(bufferEnd() - bufferPosition()) +
                             static_cast<std::size_t>(bytesNotBuffered());
    const std::vector<double *> &columns = memberColumns();
    threadsAllowed_ =
        (threadsStarted_ || left >= readThreading().minimumBytes) && !columns.empty() &&
        std::none_of(columns.begin(), columns.end(), [](double *column) { return !column; }) &&
        (info_.byObservation || !repeatsAColumn(columns));
    return threadsAllowed_;
}

std::size_t AsciiFile::wholeLinesEnd(std::size_t held) const
{
    const unsigned char *bytes = bufferStart();
    std::size_t limit = held;
    if (limit > 0 && bytes[limit - 1] == '\r')
        --limit;
    for (std::size_t at = limit; at > 0; --at)
        if (bytes[at - 1] == '\n' || bytes[at - 1] == '\r')
            return at;
    return 0;
}

std::vector<AsciiFile::LineBlock> AsciiFile::cutIntoBlocks(std::size_t end,
                                                           std::size_t blockBytes) const
{
    const unsigned char *bytes = bufferStart();
    std::vector<LineBlock> blocks;
    for (std::size_t begin = 0; begin < end;) {
        std::size_t cut = end;
        if (end - begin > blockBytes) {
            // The first line start at or after begin + blockBytes; a CR LF
            // stays whole.
            const std::size_t at = begin + blockBytes;
            const bool lineStart =
                bytes[at - 1] == '\n' || (bytes[at - 1] == '\r' && bytes[at] != '\n');
            cut = lineStart ? at : pastNextLineEnd(bytes, at, end);
        }
        LineBlock block;
        block.begin = begin;
        block.end = cut;
        blocks.push_back(std::move(block));
        begin = cut;
    }
    return blocks;
}

std::int64_t AsciiFile::countBlockLines(const LineBlock &block) const
{
    const unsigned char *bytes = bufferStart();
    const unsigned char *first = bytes + block.begin;
    const unsigned char *last = bytes + block.end;
    std::int64_t lines = countLineFeeds(first, last);
    // A CR ends a line of its own unless a LF follows; blocks never split a CR LF.
    for (const void *found = std::memchr(first, '\r', static_cast<std::size_t>(last - first));
         found;) {
        const auto *cr = static_cast<const unsigned char *>(found);
        if (cr + 1 == last || cr[1] != '\n')
            ++lines;
        found = cr + 1 == last ? nullptr
                               : std::memchr(cr + 1, '\r', static_cast<std::size_t>(last - cr - 1));
    }
    if (info_.ascii.commentSign.length() == 0)
        return lines;
    // A line opening with the comment sign is no line of the read.
    for (std::size_t at = block.begin; at < block.end; at = pastNextLineEnd(bytes, at, block.end))
        if (classes_[bytes[at]] == comment)
            --lines;
    return lines;
}

void AsciiFile::parseBlock(LineBlock &block) const
{
    // Each line is read as readPlainItems reads it: items of ordinary bytes
    // ended by a delimiter or a line end, a line end right after a delimiter
    // going with the item, each item read by the plain reading after its
    // blanks are trimmed, as readItem trims them. Any other line goes to
    // others whole, even where its first items were stored here already:
    // the one-thread reader stores the same values there again.
    const unsigned char *bytes = bufferStart();
    const std::vector<double *> &columns = memberColumns();
    const std::size_t end = block.end;
    std::size_t at = block.begin;
    for (std::int64_t line = block.firstLine; at < end; ++line) {
        const std::size_t lineBegin = at;
        if (classes_[bytes[at]] == comment) {
            at = pastNextLineEnd(bytes, at, end);
            --line;
            continue;
        }
        bool plain = true;
        for (std::int64_t item = 0;; ++item) {
            const std::size_t start = at;
            while (classes_[bytes[at]] == ordinary)
                ++at;
            const std::uint8_t kind = classes_[bytes[at]];
            if (kind != delimiter && kind != lineEnd && kind != carriageReturn) {
                plain = false;
                break;
            }
            if (at > start) {
                const std::string_view text = trimBlanks(
                    std::string_view(reinterpret_cast<const char *>(bytes + start), at - start));
                double value = 0;
                const TransferCell cell = rectangularCell(line, item);
                if (at - start > longestBlockItem || text.empty() ||
                    !rules_.readPlain(text, value) || cell.member < 0 || cell.observation < 0) {
                    plain = false;
                    break;
                }
                // Cells past the target's last row or member take nothing;
                // the rows past its last are counted as not read.
                if (cell.member < memberCount_ && cell.observation < rowCount_)
                    columns[static_cast<std::size_t>(cell.member)][cell.observation] = value;
                else if (cell.member < memberCount_)
                    block.lastDataRow = std::max(block.lastDataRow, cell.observation);
            }
            if (kind == delimiter && bytes[at + 1] != '\n' && bytes[at + 1] != '\r') {
                ++at;
                continue;
            }
            at = pastLineEnd(bytes, kind == delimiter ? at + 1 : at, end);
            break;
        }
        if (plain)
            continue;
        at = pastNextLineEnd(bytes, at, end);
        try {
            block.others.push_back(LineSpan{lineBegin, at, line});
        } catch (const std::bad_alloc &) {
            block.outOfMemory = true;
            return;
        }
    }
}

void AsciiFile::clearLinesAfter(std::int64_t line, std::int64_t endLine)
{
    const std::vector<double *> &columns = memberColumns();
    for (std::int64_t after = line + 1; after < endLine; ++after) {
        const TransferCell cell = rectangularCell(after, 0);
        if (info_.byObservation) {
            if (cell.observation < 0 || cell.observation >= rowCount_)
                continue;
            for (double *column : columns)
                column[cell.observation] = naValue;
            continue;
        }
        if (cell.member < 0 || cell.member >= memberCount_)
            continue;
        double *column = columns[static_cast<std::size_t>(cell.member)];
        std::fill(column, column + rowCount_, naValue);
    }
}

void AsciiFile::readOtherLines(const std::vector<LineBlock> &blocks)
{
    const std::int64_t endLine = blocks.back().firstLine + blocks.back().lines;
    for (const LineBlock &block : blocks)
        for (const LineSpan &span : block.others) {
            lineIndex_ = span.line;
            itemIndex_ = 0;
            pushedBack_ = -1;
            beginReadWindow(span.begin, span.end);
            while (!errorPending() && lineIndex_ == span.line)
                if (readCellsInOrder())
                    break;
            if (errorPending()) {
                clearLinesAfter(span.line, endLine);
                return;
            }
        }
}

bool AsciiFile::readLinesOnThreads()
{
    const ReadThreading threading = readThreading();
    WorkerPool &pool = WorkerPool::shared();
    const int threads = threading.threads == 0 ? pool.participants()
                                               : std::min(threading.threads, pool.participants());
    const std::size_t blockBytes = std::max<std::size_t>(threading.blockBytes, 1);
    const std::size_t wanted =
        std::max(foreignBufferBytes, blockBytes * 2 * static_cast<std::size_t>(threads));
    if (!gatherBuffer(wanted)) {
        // Without the memory the reader goes on by itself.
        threadsAllowed_ = false;
        return errorPending();
    }
    const std::size_t held = bufferHeld();
    const std::size_t end = wholeLinesEnd(held);
    if (end == 0)
        return false;
    std::vector<LineBlock> blocks;
    try {
        blocks = cutIntoBlocks(end, blockBytes);
    } catch (const std::bad_alloc &) {
        threadsAllowed_ = false;
        return false;
    }
    threadsStarted_ = true;
    ++readThreading().chunksRead;
    const int parts = static_cast<int>(blocks.size());
    const int limit = std::min(threads, parts);
    pool.run(parts, limit,
             [&](int part, int) { blocks[part].lines = countBlockLines(blocks[part]); });
    std::int64_t line = lineIndex_;
    for (LineBlock &block : blocks) {
        block.firstLine = line;
        line += block.lines;
    }
    pool.run(parts, limit, [&](int part, int) { parseBlock(blocks[part]); });
    if (std::any_of(blocks.begin(), blocks.end(),
                    [](const LineBlock &block) { return block.outOfMemory; })) {
        endReadWindow(end, held);
        setErrorCode(errOutOfMemory);
        return true;
    }
    for (const LineBlock &block : blocks)
        noteDataRow(block.lastDataRow);
    readOtherLines(blocks);
    endReadWindow(end, held);
    lineIndex_ = line;
    itemIndex_ = 0;
    return true;
}

} // namespace zolvin
