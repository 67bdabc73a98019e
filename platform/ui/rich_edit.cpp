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

// The device font of a character format, its em from the points at the device's resolution.
LogicalFont logicalFontOf(const CharFormat &format, int pixelsPerInch)
{
    LogicalFont font;
    // Adding 36, half of 72, rounds to the nearest pixel before the truncating division: 10 points
    // at 96 per inch give 996 / 72 = 13, so a height of -13.
    font.height = -((format.pointHeight * pixelsPerInch + 36) / 72);
    font.weight = format.bold ? 700 : 400;
    font.italic = format.italic ? 1 : 0;
    font.pitchAndFamily = format.fixedPitch ? 1 : 0;
    font.setFaceName(format.faceName);
    return font;
}

} // namespace

RichEdit::RichEdit(Window *parent, int controlId) : Window(parent)
{
    setChildId(controlId);
}

void RichEdit::setText(std::string_view text)
{
    // Text over the limit is cut here without notice, while replaceSelection refuses it whole. A
    // limit of 0 or less means no limit.
    const std::size_t kept =
        limit_ > 0 && text.size() > static_cast<std::size_t>(limit_) ? limit_ : text.size();
    text_ = std::string(text.substr(0, kept));
    // Emptying the kept lines makes the next read lay out the new text from nothing; the old
    // starts mean nothing in it.
    lines_.clear();
    lineOrigin_ = 0;
    selection_ = {};
    firstLine_ = -1;
    formats_.clear();
    modified_ = false;
    if (across_)
        across_->scrollTo(0, 0);
    syncHorizontalRange();
    invalidate();
}

void RichEdit::setWordWrap(bool on)
{
    if (on == wordWrap_)
        return;
    wordWrap_ = on;
    lines_.clear();
    // The scroller exists exactly while word wrap is off, and the other methods test across_ for
    // that. Once it is gone nothing else clears the bar, so the range is set to zero by hand.
    if (on) {
        across_.reset();
        setScrollRange(ScrollBarKind::horizontal, 0, 0);
    } else {
        across_ = std::make_unique<Scroller>(this, 1, 1, 0, 0);
        across_->hasVerticalBar = false;
    }
    syncHorizontalRange();
    invalidate();
}

int RichEdit::screenWidth(std::string_view text) const
{
    ScreenFont font;
    font.faceName = defaultFormat_.faceName;
    font.pointHeight = defaultFormat_.pointHeight;
    font.fixedPitch = defaultFormat_.fixedPitch;
    return textExtent(font, text);
}

// A negative onlyLine measures the whole text again, so the widest line may shrink. With a line
// given, widest_ can only grow, which spares an edit from measuring each line.
void RichEdit::syncHorizontalRange(int onlyLine)
{
    if (!across_)
        return;
    const int column = std::max(characterWidth(), 1);
    const int width = clientRect().width();
    if (onlyLine < 0)
        widest_ = 0;
    const int from = onlyLine < 0 ? 0 : onlyLine;
    const int to = onlyLine < 0 ? lineCount() : std::min(onlyLine + 1, lineCount());
    for (int line = from; line < to; ++line) {
        // A fixed-pitch line no longer in bytes than the widest in columns cannot be wider.
        if (defaultFormat_.fixedPitch && lineLength(line) * column <= widest_)
            continue;
        const int start = lineStart(line);
        widest_ = std::max(widest_, screenWidth(textRange(start, start + lineLength(line))));
    }
    // Two pixels of margin on the left and a column to spare for the caret on the right.
    const int passing = widest_ + 2 + column - width;
    across_->xLine = 1;
    // A page is one column less than the client shows, so a column stays in view across a page
    // step: 80 pixels of 8-pixel columns give 9. It is at least 1, so a narrow client still moves.
    across_->xPage = std::max(1, width / column - 1);
    // Rounded up so that the end of the widest line can be reached: a 240-pixel line in an
    // 80-pixel client passes it by 240 + 2 + 8 - 80 = 170 pixels, and 177 / 8 gives 22 columns.
    across_->setRange(width > 0 && passing > 0 ? (passing + column - 1) / column : 0, 0);
}

void RichEdit::keepCaretInSight()
{
    if (!across_ || clientRect().width() <= 0)
        return;
    const int column = std::max(characterWidth(), 1);
    const int line = lineFromPosition(caret());
    const int x = screenWidth(textRange(lineStart(line), caret()));
    // The caret's x is counted from the line's start without the margin, so the margin and the
    // caret's own column come off the right edge. Going left rounds down and going right rounds
    // up, so that the whole column shows: x 240 in an 80-pixel client gives (240 - 70 + 7) / 8 =
    // 22.
    const int shownFrom = firstVisibleColumn() * column;
    const int shownTo = shownFrom + clientRect().width() - 2 - column;
    if (x < shownFrom)
        across_->scrollTo(x / column, 0);
    else if (x > shownTo)
        across_->scrollTo((x - (clientRect().width() - 2 - column) + column - 1) / column, 0);
}

void RichEdit::EvSize(int, Size)
{
    // Wrapped lines need no step here: displayLines compares the wrap columns at each read.
    syncHorizontalRange();
}

std::string RichEdit::textRange(int first, int last) const
{
    const int from = clampedPosition(first, textLength());
    const int to = clampedPosition(last, textLength());
    return to > from ? text_.substr(from, to - from) : std::string();
}

void RichEdit::setSelection(int start, int end)
{
    // The start may lie after the end, as the caret is at the end; users of the range sort the two
    // first. Only the end takes a negative value as the text's end, so (-1, -1) selects the whole
    // text with the caret last.
    selection_.start = clampedPosition(start, textLength());
    selection_.end = end < 0 ? textLength() : clampedPosition(end, textLength());
    if (firstLine_ >= 0) {
        firstLine_ = -1;
        invalidate();
    }
    keepCaretInSight();
}

bool RichEdit::replaceSelection(std::string_view text)
{
    const int from = selection_.start < selection_.end ? selection_.start : selection_.end;
    const int to = selection_.start < selection_.end ? selection_.end : selection_.start;
    // Checked before anything changes, so a refusal leaves text, selection and modified mark as
    // they were. With a limit of 8 and 7 bytes of text, one more byte fits and two do not.
    const long long length = static_cast<long long>(textLength()) - (to - from) + text.size();
    if (limit_ > 0 && length > limit_)
        return false;
    text_.replace(from, to - from, text);
    // This reads the new text but takes positions of the old one. It must run before the line
    // queries below, which would otherwise answer from outdated lines.
    relayout(from, to, static_cast<int>(text.size()));
    const int caret = from + static_cast<int>(text.size());
    selection_ = {caret, caret};
    firstLine_ = -1;
    modified_ = true;
    // An edit can only widen the caret's line; a shorter widest line shows at the next resize.
    syncHorizontalRange(lineFromPosition(caret));
    // The range has to grow first, since the scroller holds its position within it.
    keepCaretInSight();
    invalidate();
    return true;
}

void RichEdit::setSelectionCharFormat(const CharFormat &format)
{
    if (selection_.start == selection_.end) {
        defaultFormat_ = format;
        syncHorizontalRange();
        return;
    }
    const int from = selection_.start < selection_.end ? selection_.start : selection_.end;
    const int to = selection_.start < selection_.end ? selection_.end : selection_.start;
    // Formatting the whole text also moves the default, which sets the column width, the wrapping
    // and the line height.
    if (from == 0 && to == textLength())
        defaultFormat_ = format;
    // Runs may overlap and are not merged; charFormatAt searches from the back, so the latest one
    // wins.
    formats_.push_back({from, to, format});
    syncHorizontalRange();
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
    if (!wordWrap_)
        return 0;
    const int width = clientRect().width();
    const int character = characterWidth();
    return width > 0 && character > 0 ? width / character : 0;
}

int RichEdit::layOut(int start, int stopAfter, int columns, std::deque<DisplayLine> &into) const
{
    const int length = textLength();
    for (;;) {
        int end = start;
        while (end < length && text_[end] != '\r' && text_[end] != '\n')
            ++end;
        // The text line from start to end, wrapped at the columns.
        int piece = start;
        // The body runs at least once, so an empty text line still yields a display line: an empty
        // text has one line and "abc\r\n" has two. At 80 columns, 150 characters become pieces of
        // 80 and 70.
        do {
            const int pieceLength = columns > 0 && end - piece > columns ? columns : end - piece;
            into.push_back({piece + lineOrigin_, pieceLength});
            piece += pieceLength;
        } while (piece < end);
        if (end >= length)
            return -1;
        const bool crlf = text_[end] == '\r' && end + 1 < length && text_[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
        // A text line starting exactly at stopAfter is not enough: the break before it may belong
        // to the inserted text, so the old layout need not have a line there.
        if (start > stopAfter)
            return start;
    }
}

const std::deque<RichEdit::DisplayLine> &RichEdit::displayLines() const
{
    const int columns = wrapColumns();
    // A layout yields at least one line, so an empty deque can only mean that nothing is computed.
    if (!lines_.empty() && columns == lineColumns_)
        return lines_;
    lines_.clear();
    lineOrigin_ = 0;
    lineColumns_ = columns;
    layOut(0, textLength(), columns, lines_);
    return lines_;
}

int RichEdit::keptLineFromPosition(int position) const
{
    // The last line starting at or before the position; starts only grow.
    const std::int64_t at = position + lineOrigin_;
    const auto after =
        std::upper_bound(lines_.begin(), lines_.end(), at,
                         [](std::int64_t at, const DisplayLine &line) { return at < line.start; });
    return after == lines_.begin() ? 0 : static_cast<int>(after - lines_.begin()) - 1;
}

void RichEdit::relayout(int from, int to, int inserted)
{
    if (lines_.empty())
        return;
    const int delta = inserted - (to - from);
    // The text before from is unchanged, but a line break just before it may
    // join what was inserted (a CR and an LF): the layout starts again at the
    // text line holding from - 1, at its first display line.
    int first = keptLineFromPosition(from > 0 ? from - 1 : 0);
    // Pieces of one wrapped text line touch, while a line break leaves a gap of one or two bytes;
    // the walk back stops at that gap.
    while (first > 0 && lines_[first - 1].start + lines_[first - 1].length == lines_[first].start)
        --first;
    const int start = static_cast<int>(lines_[first].start - lineOrigin_);
    // A text line starting after the new text starts after a line break that
    // was there before, delta bytes earlier: from there on the old lines hold.
    std::deque<DisplayLine> fresh;
    const int next = layOut(start, from + inserted, lineColumns_, fresh);
    const int last =
        next < 0 ? static_cast<int>(lines_.size()) : keptLineFromPosition(next - delta);
    lines_.erase(lines_.begin() + first, lines_.begin() + last);
    lines_.insert(lines_.begin() + first, fresh.begin(), fresh.end());
    if (delta == 0)
        return;
    // The lines after the new ones move by delta: the fewer of the two sides
    // is rewritten, the other follows the origin.
    const std::size_t moved = first + fresh.size();
    if (lines_.size() - moved <= moved) {
        for (std::size_t line = moved; line < lines_.size(); ++line)
            lines_[line].start += delta;
    } else {
        // Lowering the origin by delta shifts each line read through it by delta, so the lines
        // before the change are rewritten to cancel that. Dropping 4 bytes at the front raises the
        // origin by 4 and touches only the fresh lines.
        lineOrigin_ -= delta;
        for (std::size_t line = 0; line < moved; ++line)
            lines_[line].start -= delta;
    }
}

int RichEdit::lineCount() const
{
    return static_cast<int>(displayLines().size());
}

int RichEdit::lineStart(int line) const
{
    const std::deque<DisplayLine> &lines = displayLines();
    return line >= 0 && line < static_cast<int>(lines.size())
               ? static_cast<int>(lines[line].start - lineOrigin_)
               : -1;
}

int RichEdit::lineLength(int line) const
{
    const std::deque<DisplayLine> &lines = displayLines();
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[line].length : 0;
}

int RichEdit::lineFromPosition(int position) const
{
    // Called for its effect: it brings the kept lines up to date, which the lookup does not check.
    displayLines();
    return keptLineFromPosition(position);
}

void RichEdit::copy() const
{
    const int from = selection_.start < selection_.end ? selection_.start : selection_.end;
    const int to = selection_.start < selection_.end ? selection_.end : selection_.start;
    if (from == to)
        return;
    // Setting one format leaves the others in place, so the clipboard is emptied first. An empty
    // selection has returned by now and leaves the clipboard alone.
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

void RichEdit::Paint(DeviceContext &device, bool erase, const Rect &area)
{
    const Rect client = clientRect();
    device.fillRect(client, solidBrush(systemColour(SystemColour::window)));
    // The metrics below are those of the selected font, so each row has the default format's
    // height, whatever format its text is drawn in.
    device.selectFont(logicalFontOf(defaultFormat_, device.pixelsPerInch()));
    const TextMetrics metrics = device.textMetrics();
    const int lineHeight = std::max(1, metrics.height + metrics.externalLeading);
    // A horizontal bar with a range lies over the bottom of the client area.
    const int bar = horizontalRange() > 0 ? systemMetrics().scrollBarWidth : 0;
    const int visible = std::max(1, (client.height() - bar) / lineHeight);
    const int left = 2 - firstVisibleColumn() * std::max(characterWidth(), 1);
    const int caretLine = lineFromPosition(caret());
    const int first = firstLine_ >= 0 ? firstLine_ : std::max(0, caretLine - visible + 1);
    shownFirst_ = first;
    shownRows_ = visible;
    device.setBackgroundMode(BackgroundMode::transparent);
    device.setClip(client);
    // One row more than fits is drawn, so that a partly visible line shows at the bottom; the clip
    // cuts it off.
    for (int line = first; line < lineCount() && line < first + visible + 1; ++line) {
        const int start = lineStart(line);
        const CharFormat format = charFormatAt(start);
        device.selectFont(logicalFontOf(format, device.pixelsPerInch()));
        device.setTextColour(format.colour);
        device.textOut({left, (line - first) * lineHeight},
                       textRange(start, start + lineLength(line)));
    }
    if (hasFocus() && caretLine >= first && caretLine <= first + visible) {
        const int start = lineStart(caretLine);
        const int x = left + device.textExtent(textRange(start, caret())).width;
        device.selectPen({PenStyle::solid, 1, systemColour(SystemColour::windowText)});
        device.moveTo({x, (caretLine - first) * lineHeight});
        device.lineTo({x, (caretLine - first + 1) * lineHeight});
    }
    device.clearClip();
}

void RichEdit::EvMouseWheel(int, int delta, Point)
{
    wheelRest_ += delta * wheelLines;
    const int lines = wheelRest_ / wheelDelta;
    // The division truncates toward zero, so the rest keeps its sign and adds up: at three lines a
    // notch, a sixth of a notch moves nothing and the next sixth moves one line.
    wheelRest_ -= lines * wheelDelta;
    const int last = std::max(0, lineCount() - shownRows_);
    // The upper bound is the last page, or the line last painted first if that is further down, so
    // a turn does not pull such a view back.
    const int first = std::clamp(firstVisibleLine() - lines, 0, std::max(last, shownFirst_));
    // At either end firstLine_ stays as it is, so a view that follows the caret goes on doing so.
    if (first == firstVisibleLine())
        return;
    firstLine_ = first;
    invalidate();
}

} // namespace zolvin::platform
