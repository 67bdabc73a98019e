// ascii_file.cpp: reading items of text files and writing delimited text.
#include "foreign/ascii_file.h"

#include "foreign/spreadsheet_file.h"

#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "foreign/reader_registry.h"
#include "numeric/matrix/nv_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zolvin {

namespace {

// "1,048,576": the limit as the message shows it.
constexpr const char *itemLimitText = "1,048,576";

} // namespace

// The settings are turned into lookup data and two path flags once, before any reading. quote_
// must be set before buildClasses, which marks it in the table. plainItems_ admits the quick scan
// of readPlainItems, which knows neither merged delimiters nor the per-item debug lines; readItem
// handles all the rest. Threads need that same plain layout, a group as target and a thread
// setting other than 1.
AsciiFile::AsciiFile(nvMatrix &target, const FileInfo &info, IOSpecification &stream)
    : ForeignFile(target, info, stream), rules_(info.ascii)
{
    quote_ = info_.ascii.singleQuote ? '\'' : '"';
    buildClasses();
    plainItems_ = info_.ascii.rectangular && !info_.ascii.manyAsOne && !info_.debug;
    threadsAllowed_ = plainItems_ && info_.targetType == typeGroup && readThreading().threads != 1;
}

void AsciiFile::buildClasses()
{
    const AsciiOptions &options = info_.ascii;
    // The order of the marks decides conflicts, since a later mark replaces an earlier one.
    // Comment characters take only bytes still ordinary, so a character that is also a delimiter
    // stays a delimiter. The quote and the line ends come last and win over everything, custom
    // delimiters included.
    classes_.fill(ordinary);
    const auto mark = [this](unsigned char c, ByteClass kind) { classes_[c] = kind; };
    if (options.commaDelimiter)
        mark(',', delimiter);
    if (options.blankDelimiter)
        mark(' ', delimiter);
    if (options.tabDelimiter)
        mark('\t', delimiter);
    if (options.alphaDelimiter)
        for (int c = 'A'; c <= 'Z'; ++c) {
            mark(static_cast<unsigned char>(c), delimiter);
            mark(static_cast<unsigned char>(c - 'A' + 'a'), delimiter);
        }
    if (options.customDelimiter)
        for (const char c : options.customCharacters.view())
            mark(static_cast<unsigned char>(c), delimiter);
    for (const char c : options.commentSign.view())
        if (classes_[static_cast<unsigned char>(c)] == ordinary)
            mark(static_cast<unsigned char>(c), comment);
    mark(static_cast<unsigned char>(quote_), quote);
    mark('\n', lineEnd);
    mark('\r', carriageReturn);
}

bool AsciiFile::openRead()
{
    if (!ForeignFile::openRead())
        return false;
    text_.reserve(256);
    // An empty file is no failure: with nothing to read and no error pending, the open succeeds.
    if (!fillBuffer())
        return !errorPending();
    const std::size_t held = static_cast<std::size_t>(bufferEnd() - bufferPosition());
    if (!looksLikeText(std::string_view(reinterpret_cast<const char *>(bufferPosition()), held))) {
        // A workbook, an archive or UTF-16 text under a text name.
        const std::string_view head(reinterpret_cast<const char *>(bufferPosition()), held);
        const char *found = describeFileStart(head);
        setErrorWithText(errFileTypeNotRecognized, info_.fileName,
                         std::string_view(found) == "no worksheet records"
                             ? vstring("a NUL byte among the first 16,384 bytes: not a text file")
                             : vstring("a NUL byte among the first 16,384 bytes: ") + found +
                                   ", not a text file");
        return false;
    }
    // A UTF-8 byte order mark is skipped, or it would become part of the first item's text.
    const unsigned char *at = bufferPosition();
    if (held >= 3 && at[0] == 0xEF && at[1] == 0xBB && at[2] == 0xBF)
        advanceBuffer(3);
    return true;
}

int AsciiFile::nextChar()
{
    // At most one character is held back, with -1 meaning none. It has already passed through the
    // line end handling below, so it is returned as it is.
    if (pushedBack_ >= 0)
        return std::exchange(pushedBack_, -1);
    const int c = readByte();
    if (c == '\n')
        return lineEndChar;
    if (c != '\r')
        return c;
    // CR LF is one line end; a lone CR is one too. The byte after a lone CR
    // is looked at again, so a CR CR makes two line ends.
    if (fillBuffer() && *bufferPosition() == '\n')
        advanceBuffer(1);
    return lineEndChar;
}

// Copies a run of bytes in one go, up to the first byte that readItem must judge. Outside quotes
// that is anything not ordinary; inside quotes only the quote and line ends stop it, so delimiters
// there are plain text.
void AsciiFile::appendSpan(bool inQuote)
{
    if (!fillBuffer())
        return;
    const unsigned char *start = bufferPosition();
    const unsigned char *end = bufferEnd();
    const unsigned char *at = start;
    if (inQuote) {
        while (at < end && *at != static_cast<unsigned char>(quote_) && *at != '\n' && *at != '\r')
            ++at;
    } else {
        while (at < end && classes_[*at] == ordinary)
            ++at;
    }
    // One byte more than the limit may be held, which is what lets itemTooLong notice the excess
    // without text_ growing further. With 1,048,570 bytes held under a limit of 1,048,576, room is
    // 7.
    const std::size_t room = maxAsciiItemBytes + 1 - std::min(text_.size(), maxAsciiItemBytes + 1);
    const std::size_t taken = std::min(static_cast<std::size_t>(at - start), room);
    text_.append(reinterpret_cast<const char *>(start), taken);
    advanceBuffer(taken);
}

bool AsciiFile::itemTooLong()
{
    // An item of exactly the limit passes. Beyond it an error is left pending, which ends the loop
    // in readItem; the message counts lines and items from 1.
    if (text_.size() <= maxAsciiItemBytes)
        return false;
    setErrorWithText(errReadingFile, info_.fileName,
                     "line " + formatLong(lineIndex_ + 1) + ", item " + formatLong(itemIndex_ + 1) +
                         " is longer than " + itemLimitText + " bytes");
    return true;
}

AsciiFile::Item AsciiFile::readItem()
{
    Item item;
    item.value = naValue;
    text_.clear();
    const bool rectangular = info_.ascii.rectangular;
    const bool manyAsOne = info_.ascii.manyAsOne;
    bool inComment = false;
    bool inQuote = false;
    bool quotePending = false;
    bool afterDelimiter = false;
    bool hasText = false;
    bool lineEnded = false;
    while (!errorPending()) {
        // The bulk copy must wait while a character is pushed back, because that character comes
        // before the buffer's next byte and the text would get out of order. After a possible
        // closing quote or a delimiter, the next byte has to be judged by itself.
        if (!inComment && !quotePending && !afterDelimiter && pushedBack_ < 0) {
            const std::size_t before = text_.size();
            appendSpan(inQuote);
            hasText = hasText || text_.size() != before;
            if (itemTooLong())
                break;
        }
        if (afterDelimiter && !manyAsOne && pushedBack_ < 0) {
            // The item is done; a line end right after its delimiter goes with
            // it. Looked at in the buffer, so the next item's first byte is not
            // pushed back and its span scan starts at once.
            if (fillBuffer() && (*bufferPosition() == '\n' || *bufferPosition() == '\r'))
                lineEnded = nextChar() == lineEndChar;
            break;
        }
        const int c = nextChar();
        // Text gathered so far still counts, so a last line without a line end delivers its item
        // together with atEnd.
        if (c < 0) {
            item.atEnd = true;
            break;
        }
        if (inComment) {
            // The comment runs to its line end, and the line does not count.
            inComment = c != lineEndChar;
            continue;
        }
        if (afterDelimiter) {
            if (!manyAsOne) {
                if (c == lineEndChar)
                    lineEnded = true;
                else
                    pushedBack_ = c;
                break;
            }
            // With many as one, a run of delimiters is passed over: 1,,2 gives the items 1 and 2,
            // where otherwise an empty item would lie between them. A line end closes the row in a
            // rectangular file and is just another separator in the free format.
            if (c == lineEndChar) {
                if (rectangular) {
                    lineEnded = true;
                    break;
                }
                continue;
            }
            if (classes_[c] == delimiter)
                continue;
            // The first byte after the run belongs to the next item.
            pushedBack_ = c;
            break;
        }
        // A line end also closes an open quote, so a missing closing quote cannot swallow the
        // lines after it. In the free format it then acts as a delimiter.
        if (c == lineEndChar) {
            lineEnded = true;
            inQuote = quotePending = false;
            if (rectangular)
                break;
            afterDelimiter = true;
            continue;
        }
        // A quote inside quotes is decided by the character after it. Doubled, it stands for
        // itself, so "a""b" reads as a"b; otherwise the quoted part is over and the character is
        // judged again as unquoted.
        if (quotePending) {
            quotePending = false;
            if (c == quote_) {
                text_ += quote_;
                continue;
            }
            inQuote = false;
            pushedBack_ = c;
            continue;
        }
        if (inQuote) {
            if (c == quote_)
                quotePending = true;
            else
                text_ += static_cast<char>(c);
            continue;
        }
        // A comment sign counts only before any text of a line's first item; further on it falls
        // through and is added to the text.
        if (itemIndex_ == 0 && !hasText && classes_[c] == comment) {
            inComment = true;
            continue;
        }
        if (c == quote_) {
            // Setting hasText here makes "" an item with empty text, not an empty cell.
            inQuote = hasText = true;
            continue;
        }
        if (classes_[c] == delimiter) {
            // Delimiters at the start of a line are skipped when many count as one, so an indented
            // row does not begin with an empty item.
            if (!(rectangular && manyAsOne && itemIndex_ == 0 && !hasText))
                afterDelimiter = true;
            continue;
        }
        text_ += static_cast<char>(c);
        hasText = true;
        if (itemTooLong())
            break;
    }
    if (errorPending())
        return item;
    const std::string_view text = trimBlanks(text_);
    item.hasText = hasText;
    // Without text the value stays NA and the number rules are not asked.
    item.isNumber = hasText && rules_.read(text, item.value);
    // Texts above the first data row (the names line, skipped lines) are
    // never dropped, so the names line reads alike with drop strings on or off.
    if (hasText && !item.isNumber && info_.ascii.dropStrings && !keepTexts_ &&
        nextCell().observation >= 0) {
        // The caller stores nothing for an item without text, which is how the dropped string
        // disappears.
        item.hasText = false;
        dropText(lineEnded);
        return item;
    }
    item.cell = placeItem(lineEnded);
    return item;
}

void AsciiFile::dropText(bool lineEnded)
{
    reportLine("Unrecognized string dropped at line " + formatLong(lineIndex_ + 1) + ", item " +
               formatLong(itemIndex_ + 1));
    // In a rectangular file the dropped item still uses up its cell, so the items after it keep
    // their columns. In the free format freeItemCount_ does not move, and the next item takes the
    // cell: 1 a 2 puts 2 in second place.
    if (info_.ascii.rectangular) {
        (void)placeItem(lineEnded);
        return;
    }
    if (lineEnded) {
        itemIndex_ = 0;
        ++lineIndex_;
    }
}

TransferCell AsciiFile::rectangularCell(std::int64_t line, std::int64_t item) const
{
    const AsciiOptions &options = info_.ascii;
    TransferCell cell;
    cell.observation = line - options.skipRows;
    cell.member = item - options.skipColumns;
    if (!info_.byObservation)
        std::swap(cell.observation, cell.member);
    cell.observation -= info_.namesOffset;
    return cell;
}

TransferCell AsciiFile::nextCell() const
{
    TransferCell cell;
    const AsciiOptions &options = info_.ascii;
    if (options.rectangular)
        return rectangularCell(lineIndex_, itemIndex_);
    // The free format fills the target in its order; a target without rows
    // or columns takes nothing.
    const std::int64_t position = freeItemCount_;
    const std::int64_t perSeries = rowCount_ + info_.namesOffset;
    // With 3 members and a names offset of 1, position 4 is observation 4/3 - 1 = 0, member 1. By
    // series with 10 rows, each series takes 11 items, so position 12 is member 1, observation 0.
    if (info_.byObservation && memberCount_ > 0) {
        cell.observation = position / memberCount_ - info_.namesOffset;
        cell.member = position % memberCount_;
    } else if (!info_.byObservation && rowCount_ > 0) {
        cell.member = position / perSeries;
        cell.observation = position % perSeries - info_.namesOffset;
    } else {
        cell.observation = cell.member = -1 - info_.namesOffset;
    }
    return cell;
}

TransferCell AsciiFile::placeItem(bool lineEnded)
{
    // The cell is worked out before the counters move. Each item must pass here once, or the cells
    // of all later items shift.
    const TransferCell cell = nextCell();
    if (!info_.ascii.rectangular)
        ++freeItemCount_;
    if (lineEnded) {
        itemIndex_ = 0;
        ++lineIndex_;
    } else {
        ++itemIndex_;
    }
    return cell;
}

bool AsciiFile::takeLineEndAfterDelimiter(bool &lineEnded)
{
    const unsigned char *at = bufferPosition();
    // Two bytes are needed to tell CR LF from a lone CR. False tells readPlainItems to stop its
    // scan, because the buffer is nearly used up or has just been refilled.
    if (bufferEnd() - at < 2) {
        // The buffer may need a refill to tell: readItem's own steps.
        if (fillBuffer() && (*bufferPosition() == '\n' || *bufferPosition() == '\r'))
            lineEnded = nextChar() == lineEndChar;
        return false;
    }
    if (*at == '\n') {
        advanceBuffer(1);
        lineEnded = true;
    } else if (*at == '\r') {
        advanceBuffer(at[1] == '\n' ? 2 : 1);
        lineEnded = true;
    }
    return true;
}

// Reads numbers straight from the buffer without copying them to text_. Nothing is consumed until
// an item has passed every test, so readItem can start again at the same byte. A count of 0 means
// that the next item is one for readItem.
int AsciiFile::readPlainItems()
{
    int count = 0;
    for (;;) {
        const unsigned char *start = bufferPosition();
        const unsigned char *end = bufferEnd();
        const unsigned char *at = start;
        while (at < end && classes_[*at] == ordinary)
            ++at;
        // The item must end inside the buffer, at a delimiter or a line end
        // (a CR with the byte after it in the buffer too).
        if (at == start || at == end)
            return count;
        const std::uint8_t kind = classes_[*at];
        // A CR as the buffer's last byte could still be half of a CR LF, so it is left to
        // readItem.
        const bool crInBuffer = kind == carriageReturn && end - at >= 2;
        if (kind != delimiter && kind != lineEnd && !crInBuffer)
            return count;
        // A blank at either end would be trimmed first: readPlain refuses a
        // leading one, the trailing one is left to readItem.
        if (at[-1] == ' ' || at[-1] == '\t')
            return count;
        double value = 0;
        const std::string_view text(reinterpret_cast<const char *>(start),
                                    static_cast<std::size_t>(at - start));
        if (!rules_.readPlain(text, value))
            return count;
        bool lineEnded = kind != delimiter;
        // The extra byte is the delimiter or line end itself; CR LF takes one more.
        std::size_t taken = static_cast<std::size_t>(at - start) + 1;
        if (crInBuffer && at[1] == '\n')
            ++taken;
        advanceBuffer(taken);
        // The line end is looked for only after a delimiter. After an item closed by a line end,
        // another line end is an empty line of its own and must stay in the buffer.
        const bool inBuffer = kind != delimiter || takeLineEndAfterDelimiter(lineEnded);
        storeNumber(value, placeItem(lineEnded));
        ++count;
        // Only the first data cell, through the target's slots, can fail.
        if (!inBuffer || (!columnsReady() && errorPending()))
            return count;
        // A read that may go on threads stops at each line end to let it.
        if (lineEnded && threadsAllowed_)
            return count;
    }
}

bool AsciiFile::readCells()
{
    // True means that reading is over, by the end of the file or an error. After a threaded
    // stretch without an error, false asks for another call.
    if (threadsAllowed_ && mayReadOnThreads() && readLinesOnThreads())
        return errorPending();
    return readCellsInOrder();
}

bool AsciiFile::readCellsInOrder()
{
    // The quick scan looks only at the buffer and would pass over a pushed-back character, so none
    // may be waiting. It does not report the end of the file; that is left to readItem on a later
    // call.
    if (plainItems_ && pushedBack_ < 0 && readPlainItems() > 0)
        return errorPending();
    const Item item = readItem();
    if (info_.debug && report()) {
        vstring line = "Item at row " + formatLong(item.cell.observation + 1) + ", col " +
                       formatLong(item.cell.member + 1) + ", ";
        if (item.hasText && item.isNumber)
            line += "num: " + formatNumber(item.value);
        else if (item.hasText)
            line += "str: \"" + vstring(trimBlanks(text_)) + "\"";
        else
            line += "invalid cell read or end of file";
        reportLine(line);
    }
    // An empty item stores nothing, though its position has been used up.
    if (item.hasText && !errorPending()) {
        if (item.isNumber)
            storeNumber(item.value, item.cell);
        else
            storeText(vstring(trimBlanks(text_)), item.cell);
    }
    return item.atEnd || errorPending();
}

bool AsciiFile::detectNamesLine()
{
    if (info_.targetType != typeGroup && info_.targetType != typePool)
        return false;
    // In the free format by observation, nextCell needs a member count above 0; with 0 every item
    // would land before the first observation.
    memberCount_ = 1;
    // The names line is found by the same rule whatever drop strings says.
    keepTexts_ = true;
    if (!openRead())
        return false;
    while (!errorPending()) {
        const Item item = readItem();
        // Items before observation 0 are passed over. The first text at observation 0 settles it
        // as a names line; numbers there are read past, and an item beyond that observation ends
        // the search.
        if (item.cell.observation > 0 || errorPending())
            break;
        if (item.cell.observation == 0 && item.hasText && !item.isNumber)
            return true;
        if (item.atEnd)
            break;
    }
    return false;
}

void AsciiFile::writeSeparatorAfter(const TransferCell &cell)
{
    bool last = false;
    if (info_.byObservation)
        last = cell.member >= memberCount_ - 1;
    else
        last = cell.observation >= rowCount_ - 1 ||
               (info_.ascii.breakRows && info_.targetType == typeGroup);
    if (last) {
        writeBytes("\n");
        return;
    }
    const AsciiOptions &options = info_.ascii;
    // Several delimiters may be accepted on reading, but one is written: tab before comma, and a
    // blank if neither is set.
    writeBytes(options.tabDelimiter ? "\t" : options.commaDelimiter ? "," : " ");
}

void AsciiFile::writeNumber(double value, const TransferCell &cell)
{
    // Infinities are written as the NA code too, not only missing values.
    if (std::isfinite(value)) {
        char text[roundTripTextRoom];
        writeBytes(std::string_view(text, formatRoundTrip(value, text)));
    } else {
        writeBytes(info_.ascii.naCode.view());
    }
    writeSeparatorAfter(cell);
}

void AsciiFile::writeLabel(const vstring &text, const TransferCell &cell)
{
    writeBytes(text.view());
    writeSeparatorAfter(cell);
}

void AsciiFile::writeDate(std::int64_t observation, const TransferCell &cell)
{
    // Without a sample the label is empty but its separator is still written, so the columns after
    // it stay in place.
    writeLabel(sample_ ? sample_->obsToText(static_cast<int>(observation), 0, 0, 0) : vstring(),
               cell);
}

void AsciiFile::writeTrailer()
{
    flushOutput();
}

void AsciiFile::writeFormatReport()
{
    const AsciiOptions &options = info_.ascii;
    reportLine("Delimiters:");
    if (options.manyAsOne)
        reportLine("\tMany as one");
    if (options.alphaDelimiter)
        reportLine("\tAlpha");
    if (options.commaDelimiter)
        reportLine("\tComma");
    if (options.blankDelimiter)
        reportLine("\tSpace");
    if (options.tabDelimiter)
        reportLine("\tTab");
    if (options.customDelimiter)
        reportLine("\tCustom:" + options.customCharacters);
    reportLine("");
    // The comment sign and the skipped rows and columns are reported only for a rectangular read.
    if (options.rectangular) {
        reportLine("Formatted read");
        if (options.commentSign.length() != 0)
            reportLine("\tComment sign: " + options.commentSign);
        if (options.skipColumns != 0)
            reportLine("\t" + formatInt(options.skipColumns) + " columns skipped");
        if (options.skipRows != 0)
            reportLine("\t" + formatInt(options.skipRows) + " lines skipped");
    }
    if (options.negativeParentheses)
        reportLine("Parens negate numbers");
    if (options.allowCommas)
        reportLine("ignore commas in numbers");
    if (options.singleQuote)
        reportLine("Use single quotes");
    if (options.dropStrings)
        reportLine("Ignore unrecognized strings");
    // The NA code is listed only when it differs from the plain NA.
    if (options.naCode.view() != "NA")
        reportLine("NA code: " + options.naCode);
    if (options.currencyCharacters.length() != 0)
        reportLine("Currency characters: " + options.currencyCharacters);
}

} // namespace zolvin
