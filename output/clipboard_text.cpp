// clipboard_text.cpp: the measure and the UTF-8 check of clipboard text, and the cell walk's steps.
#include "output/clipboard_text.h"

#include <cstdint>

namespace zolvin {

namespace {

// Measures clipboard text in lines and tabbed fields and checks its UTF-8 encoding, in both cases
// after cutting it at the first zero byte. One shared helper steps over line ends, so a pair
// counts once. The scan can compare single bytes because TAB, CR and LF never occur inside a
// multi-byte UTF-8 character.
bool isClipboardLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

std::string_view clipboardTextBeforeZero(std::string_view text)
{
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::size_t pastClipboardLineEnd(std::string_view text, std::size_t at)
{
    // The caller must pass an index inside the text that holds a CR or LF; it is not checked here.
    const char first = text[at];
    const std::size_t next = at + 1;
    // The partner must differ from the first character: CR LF is one line end, CR CR two.
    if (next < text.size() && isClipboardLineEnd(text[next]) && text[next] != first)
        return next + 1;
    return next;
}

ClipboardTextSize measureClipboardText(std::string_view text)
{
    text = clipboardTextBeforeZero(text);
    ClipboardTextSize size;
    if (text.empty())
        return size;
    size.lines = 1;
    int tabs = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\t') {
            ++tabs;
            // The first tab of a line already makes two fields, so the maximum is either 0 or at
            // least 2.
            if (tabs + 1 > size.fields)
                size.fields = tabs + 1;
            ++at;
            continue;
        }
        if (!isClipboardLineEnd(c)) {
            ++at;
            continue;
        }
        at = pastClipboardLineEnd(text, at);
        tabs = 0;
        if (at < text.size())
            ++size.lines;
    }
    return size;
}

bool isUtf8Text(std::string_view text)
{
    text = clipboardTextBeforeZero(text);
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int extra = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (at + static_cast<std::size_t>(extra) >= text.size())
            return false; // cut off inside the character
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The bytes C0 AF decode to 0x2F, below the 0x80 that two bytes must reach, so they are
        // refused as overlong. Leads F5 to F7 pass the mask above and fail here on the upper
        // limit.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

} // namespace zolvin
