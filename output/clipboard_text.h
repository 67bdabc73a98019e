// clipboard_text.h: clipboard text as a block of cells: its measure in lines and fields, the
// check that it is UTF-8, and the walk over its cells that a paste writes.
#pragma once

#include <cstddef>
#include <string_view>

namespace zolvin {

// The size of a clipboard text as a block of cells.
struct ClipboardTextSize {
    int lines = 0;  // 0 for an empty text
    int fields = 0; // the most tab-separated fields on a line; 0 when no line has a tab
};

// Lines: 0 for an empty text, else 1 plus one for every line end (CR LF and
// LF CR count once, a lone CR or LF once) that more text follows. Fields:
// 1 + the tabs of a line, counted only on lines that have a tab. The text is
// read whole as UTF-8 bytes up to its end or a zero byte: characters of
// several bytes count as text and never end it.
ClipboardTextSize measureClipboardText(std::string_view text);

// Whether the text up to its end or a zero byte is well-formed UTF-8 (no
// overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8Text(std::string_view text);

// The text up to its first zero byte.
std::string_view clipboardTextBeforeZero(std::string_view text);
// Past the line end at `at` (CR or LF): the partner of a CR LF or LF CR pair is skipped.
std::size_t pastClipboardLineEnd(std::string_view text, std::size_t at);

// Hands each cell of the text to the visitor in reading order: its field on
// the line (from 0), its line (from 0) and its text, as visit(field, line,
// cell). A TAB ends a cell and moves to the next field; CR or LF ends a cell
// and the line (the partner of a CR LF or LF CR pair is skipped). What
// follows the last line end is a last cell only when it is not empty, so a
// trailing line end adds no line. The walk stops at a zero byte. Fields have
// no length limit. A template, so that a paste of a million cells calls its
// visitor directly.
template <typename Visitor> void forEachClipboardCell(std::string_view text, Visitor &&visit)
{
    text = clipboardTextBeforeZero(text);
    int field = 0;
    int line = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\t') {
            visit(field++, line, text.substr(start, at - start));
            start = ++at;
            continue;
        }
        if (c != '\r' && c != '\n') {
            ++at;
            continue;
        }
        visit(field, line, text.substr(start, at - start));
        at = pastClipboardLineEnd(text, at);
        start = at;
        field = 0;
        ++line;
    }
    if (start < text.size())
        visit(field, line, text.substr(start));
}

} // namespace zolvin
