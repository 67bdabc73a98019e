// rich_edit.h: the rich-edit control model: text, selection and caret, limit, character format,
// tab stops, and display lines soft-wrapped at the client width.
#pragma once

#include "platform/draw/device_context.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin::platform {

// The character attributes of a stretch of text.
struct CharFormat {
    std::string faceName = "Courier New";
    int pointHeight = 10;
    bool bold = false;
    bool italic = false;
    bool fixedPitch = true;
    Colour colour = 0;
    friend bool operator==(const CharFormat &, const CharFormat &) = default;
};

// A selection from start up to end; the caret is at end. Start equal to end selects nothing.
struct Selection {
    int start = 0;
    int end = 0;
    friend bool operator==(const Selection &, const Selection &) = default;
};

// A rich-edit control. Line breaks in its text are CR LF (a lone CR or LF
// also ends a line). Lines are display lines: a text line longer than the
// client width divided by the character width wraps onto further display
// lines at that many characters (no wrapping before the control has a
// width). Positions count bytes from 0. With word wrap off each text line is
// one display line and the control scrolls sideways: a horizontal scroll bar
// whose range is the columns (character widths) the widest line passes the
// client width by, moved by its arrows (a column), trough (a page), thumb and
// the horizontal wheel (or Shift with the wheel); an edit or a caret move
// brings the caret's column into sight.
class RichEdit : public Window {
public:
    RichEdit(Window *parent, int controlId);
    std::string GetClassName() const override { return "RichEdit"; }

    const std::string &text() const { return text_; }
    int textLength() const { return static_cast<int>(text_.size()); }
    // Replaces the whole text; nothing selected, not modified. Cut to the limit.
    void setText(std::string_view text);
    // The text from first up to last (both clamped to the text).
    std::string textRange(int first, int last) const;

    Selection selection() const { return selection_; }
    // Selects from start to end, each clamped to the text; -1 for end means the text's end.
    void setSelection(int start, int end);
    int caret() const { return selection_.end; }
    // Replaces the selection by the text and puts the caret after it; false
    // (nothing changed) when the result would pass the text limit.
    bool replaceSelection(std::string_view text);

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    int textLimit() const { return limit_; }
    void setTextLimit(int limit) { limit_ = limit; }

    // The format of the selection's characters (and of text typed there later).
    void setSelectionCharFormat(const CharFormat &format);
    CharFormat charFormatAt(int position) const;
    void setTabStops(std::vector<int> stops) { tabStops_ = std::move(stops); }
    const std::vector<int> &tabStops() const { return tabStops_; }

    // The width in pixels by which lines wrap: the default format's width of
    // "0123456789" divided by 10.
    int characterWidth() const;
    // Characters per display line; 0 when lines do not wrap (word wrap off, or no width yet).
    int wrapColumns() const;
    // Word wrap on (the default) or off (long lines scroll sideways, see the class comment).
    void setWordWrap(bool on);
    bool wordWrap() const { return wordWrap_; }
    // The first column shown while lines do not wrap (0 with word wrap on).
    int firstVisibleColumn() const { return across_ ? static_cast<int>(across_->xPosition()) : 0; }
    // The columns the horizontal bar can move over; 0 when every line fits or lines wrap.
    int horizontalRange() const { return across_ ? static_cast<int>(across_->xRange()) : 0; }
    int lineCount() const;
    // The first position of a display line; -1 past the last line.
    int lineStart(int line) const;
    // The characters of a display line without its line break; 0 past the last line.
    int lineLength(int line) const;
    // The display line holding a position (the last line for positions past the end).
    int lineFromPosition(int position) const;

    // Copies the selection to the clipboard as text.
    void copy() const;
    // Inserts the clipboard's plain text at the selection; false when it holds none
    // or the text would pass the limit.
    bool pastePlainText();

    // The first display line shown: the one a wheel scrolled to, else the
    // first that keeps the caret's line in sight (as of the last paint).
    int firstVisibleLine() const { return firstLine_ >= 0 ? firstLine_ : shownFirst_; }

protected:
    // Draws the display lines that fit, the last ones when the caret's line
    // would be below the client area, each in the format of its first
    // character from two pixels in; the caret as a line while it has the focus.
    void Paint(DeviceContext &device, bool erase, const Rect &area) override;
    // The wheel scrolls by display lines, wheelLines a notch, from the first
    // line up to the last page; the caret's next move or an edit brings the
    // view back to the caret.
    void EvMouseWheel(int keyFlags, int delta, Point point) override;
    // A new width: the horizontal range follows.
    void EvSize(int sizeType, Size clientSize) override;

private:
    // The horizontal range from the widest line and the client width (word wrap off): every
    // line measured, or with a line given only that one may widen the widest.
    void syncHorizontalRange(int onlyLine = -1);
    // Scrolls sideways so that the caret's column shows (word wrap off).
    void keepCaretInSight();
    // The default format's width of a text, as the screen draws it.
    int screenWidth(std::string_view text) const;
    // A display line; its first position is start - lineOrigin_.
    struct DisplayLine {
        std::int64_t start;
        int length;
    };
    struct FormatRun {
        int start;
        int end;
        CharFormat format;
    };
    // The display lines, all laid out again only when the wrap columns changed
    // (or none are kept); edits lay out again only the text lines they touch.
    const std::deque<DisplayLine> &displayLines() const;
    // Appends the display lines of the text from start (a text line's first
    // position) up to the first text line starting after stopAfter, or to the
    // end of the text; answers that line's start, or -1 at the end of the text.
    int layOut(int start, int stopAfter, int columns, std::deque<DisplayLine> &into) const;
    // Follows the replacement of the old text from..to by inserted bytes in the
    // kept display lines: the text lines it touched are laid out again, the
    // lines after it move by the change of length.
    void relayout(int from, int to, int inserted);
    // The kept line holding a position (as lineFromPosition).
    int keptLineFromPosition(int position) const;

    std::string text_;                      // with CR LF line breaks
    Selection selection_;                   // within the text
    bool modified_ = false;                 // changed since set or saved
    int limit_ = 32767;                     // most bytes of text
    CharFormat defaultFormat_;              // format of text outside every run
    std::vector<FormatRun> formats_;        // applied formats, latest last
    std::vector<int> tabStops_;             // in twips from the left
    mutable std::deque<DisplayLine> lines_; // of the text at lineColumns_; empty: not computed
    mutable int lineColumns_ = -1;          // wrap columns lines_ were computed at
    mutable std::int64_t lineOrigin_ = 0;   // subtracted from every kept start
    int firstLine_ = -1;                    // first line shown after a wheel; -1: by the caret
    int wheelRest_ = 0;                     // part of a notch not yet scrolled
    mutable int shownFirst_ = 0;            // first line and lines that fit, at the last paint
    mutable int shownRows_ = 1;
    bool wordWrap_ = true;             // lines wrap at the client width
    std::unique_ptr<Scroller> across_; // the sideways scroller while lines do not wrap
    int widest_ = 0;                   // pixels of the widest line, word wrap off
};

} // namespace zolvin::platform
