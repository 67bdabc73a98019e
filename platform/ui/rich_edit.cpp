// rich_edit.cpp: the rich-edit text model and its display lines.
#include "platform/ui/rich_edit.h"

#include "platform/draw/font_table.h"
#include "platform/ui/backend.h"

#include <algorithm>

namespace zolvin::platform {

namespace {

int clampedPosition(int position, int length)
{
    return position < 0 ? 0 : position > length ? length : position;
}

} // namespace

RichEdit::RichEdit(Window *parent, int controlId) : Window(parent)
{
    setChildId(controlId);
}

void RichEdit::setText(std::string_view text)
{
    const std::size_t kept =
        limit_ > 0 && text.size() > static_cast<std::size_t>(limit_) ? limit_ : text.size();
    text_ = std::string(text.substr(0, kept));
    lines_.clear();
    selection_ = {};
    formats_.clear();
    modified_ = false;
    invalidate();
}

std::string RichEdit::textRange(int first, int last) const
{
    const int from = clampedPosition(first, textLength());
    const int to = clampedPosition(last, textLength());
    return to > from ? text_.substr(from, to - from) : std::string();
}

void RichEdit::setSelection(int start, int end)
{
    selection_.start = clampedPosition(start, textLength());
    selection_.end = end < 0 ? textLength() : clampedPosition(end, textLength());
}

bool RichEdit::replaceSelection(std::string_view text)
{
    const int from = selection_.start < selection_.end ? selection_.start : selection_.end;
    const int to = selection_.start < selection_.end ? selection_.end : selection_.start;
    const long long length = static_cast<long long>(textLength()) - (to - from) + text.size();
    if (limit_ > 0 && length > limit_)
        return false;
    text_.replace(from, to - from, text);
    lines_.clear();
    const int caret = from + static_cast<int>(text.size());
    selection_ = {caret, caret};
    modified_ = true;
    invalidate();
    return true;
}

void RichEdit::setSelectionCharFormat(const CharFormat &format)
{
    if (selection_.start == selection_.end) {
        defaultFormat_ = format;
        return;
    }
    const int from = selection_.start < selection_.end ? selection_.start : selection_.end;
    const int to = selection_.start < selection_.end ? selection_.end : selection_.start;
    if (from == 0 && to == textLength())
        defaultFormat_ = format;
    formats_.push_back({from, to, format});
}

CharFormat RichEdit::charFormatAt(int position) const
{
    for (auto run = formats_.rbegin(); run != formats_.rend(); ++run)
        if (position >= run->start && position < run->end)
            return run->format;
    return defaultFormat_;
}

int RichEdit::characterWidth() const
{
    ScreenFont font;
    font.faceName = defaultFormat_.faceName;
    font.pointHeight = defaultFormat_.pointHeight;
    font.fixedPitch = defaultFormat_.fixedPitch;
    // The digits' mean advance: the width of one column of text.
    return textExtent(font, "0123456789") / 10;
}

int RichEdit::wrapColumns() const
{
    const int width = clientRect().width();
    const int character = characterWidth();
    return width > 0 && character > 0 ? width / character : 0;
}

const std::vector<RichEdit::DisplayLine> &RichEdit::displayLines() const
{
    const int columns = wrapColumns();
    if (!lines_.empty() && columns == lineColumns_)
        return lines_;
    lines_.clear();
    lineColumns_ = columns;
    const int length = textLength();
    int start = 0;
    for (;;) {
        int end = start;
        while (end < length && text_[end] != '\r' && text_[end] != '\n')
            ++end;
        // The text line from start to end, wrapped at the columns.
        int piece = start;
        do {
            const int pieceLength = columns > 0 && end - piece > columns ? columns : end - piece;
            lines_.push_back({piece, pieceLength});
            piece += pieceLength;
        } while (piece < end);
        if (end >= length)
            return lines_;
        const bool crlf = text_[end] == '\r' && end + 1 < length && text_[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
}

int RichEdit::lineCount() const
{
    return static_cast<int>(displayLines().size());
}

int RichEdit::lineStart(int line) const
{
    const std::vector<DisplayLine> &lines = displayLines();
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[line].start : -1;
}

int RichEdit::lineLength(int line) const
{
    const std::vector<DisplayLine> &lines = displayLines();
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[line].length : 0;
}

int RichEdit::lineFromPosition(int position) const
{
    // The last line starting at or before the position; starts only grow.
    const std::vector<DisplayLine> &lines = displayLines();
    const auto after =
        std::upper_bound(lines.begin(), lines.end(), position,
                         [](int at, const DisplayLine &line) { return at < line.start; });
    return after == lines.begin() ? 0 : static_cast<int>(after - lines.begin()) - 1;
}

void RichEdit::copy() const
{
    const int from = selection_.start < selection_.end ? selection_.start : selection_.end;
    const int to = selection_.start < selection_.end ? selection_.end : selection_.start;
    if (from == to)
        return;
    emptyClipboard();
    setClipboardData(clipboardTextFormat, text_.substr(from, to - from));
}

bool RichEdit::pastePlainText()
{
    const std::optional<std::string> text = clipboardData(clipboardTextFormat);
    if (!text)
        return false;
    // Text blocks may end at a zero byte; what follows it is no text.
    const std::size_t zero = text->find('\0');
    return replaceSelection(zero == std::string::npos ? *text : text->substr(0, zero));
}

} // namespace zolvin::platform
