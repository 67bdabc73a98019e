// scan_cursor.cpp: the quote and bracket rule of command texts, and the searches and splits made
// with it.
#include "core/text/scan_cursor.h"

#include "core/text/string_tools.h"

#include <algorithm>

namespace zolvin {

namespace {

// Tracks quotes and bracket depth through a text one character at a time, and builds searches,
// splits and edits on that state. takeScanCharacter() holds the rule; ScanCursor applies it
// forwards, while groupStart() and findLastTopLevel() call it directly to read backwards. The
// loops look at the state before passing a character, so a test sees the state in front of that
// character. The pieces and words returned by the splits are views into the caller's text and must
// not outlive it.
bool opensScanGroup(char c, BracketKind brackets)
{
    return c == '(' || (c == '[' && brackets == BracketKind::parenthesesAndBrackets);
}

bool closesScanGroup(char c, BracketKind brackets)
{
    return c == ')' || (c == ']' && brackets == BracketKind::parenthesesAndBrackets);
}

// The one rule of every scan: what c does to the quoted state and the depth.
// Read backwards, a closing bracket opens a group and an opening one closes it.
ScanStepKind takeScanCharacter(char c, bool &quoted, int &depth, BracketKind brackets,
                               bool backwards)
{
    if (c == '"') {
        // The flag flips first, so the new state tells whether this '"' opened or closed the
        // quoted text.
        quoted = !quoted;
        return quoted ? ScanStepKind::quoteOpened : ScanStepKind::quoteClosed;
    }
    if (quoted)
        return ScanStepKind::plain;
    const bool opens = backwards ? closesScanGroup(c, brackets) : opensScanGroup(c, brackets);
    const bool closes = backwards ? opensScanGroup(c, brackets) : closesScanGroup(c, brackets);
    if (opens) {
        ++depth;
        return ScanStepKind::groupOpened;
    }
    if (!closes)
        return ScanStepKind::plain;
    // Returning before the decrement keeps depth from going negative, so a stray ')' cannot hide
    // the top-level text after it.
    if (depth == 0)
        return ScanStepKind::unmatchedClose;
    --depth;
    return ScanStepKind::groupClosed;
}

} // namespace

// A start beyond the text is cut to its length, so the cursor is simply at its end.
ScanCursor::ScanCursor(std::string_view text, std::size_t position, BracketKind brackets)
    : text_(text), position_(std::min(position, text.size())), brackets_(brackets)
{
}

ScanStepKind ScanCursor::advance()
{
    if (atEnd())
        return ScanStepKind::plain;
    return takeScanCharacter(text_[position_++], quoted_, depth_, brackets_, false);
}

void ScanCursor::advanceTo(std::size_t position)
{
    while (position_ < position && !atEnd())
        advance();
}

std::size_t groupEnd(std::string_view text, std::size_t open, BracketKind brackets)
{
    if (open >= text.size() || !opensScanGroup(text[open], brackets))
        return std::string_view::npos;
    ScanCursor scan(text, open, brackets);
    // Passes the opening bracket, so depth is 1 before the loop. In "(a(b)c)d" it goes to 2 at
    // index 2, 1 at index 4 and 0 at index 6, giving 7.
    scan.advance();
    while (!scan.atEnd())
        if (scan.advance() == ScanStepKind::groupClosed && scan.depth() == 0)
            return scan.position();
    return std::string_view::npos;
}

std::size_t groupStart(std::string_view text, std::size_t close)
{
    if (close >= text.size() || text[close] != ')')
        return std::string_view::npos;
    bool quoted = false;
    int depth = 0;
    // The test reads at before lowering it, so the body sees close first and index 0 last, and the
    // unsigned index never wraps inside the body. In "X(1, (2))" from 8, depth runs 1, 2, 1 and
    // reaches 0 at index 1.
    for (std::size_t at = close + 1; at-- > 0;)
        if (takeScanCharacter(text[at], quoted, depth, BracketKind::parentheses, true) ==
                ScanStepKind::groupClosed &&
            depth == 0)
            return at;
    return std::string_view::npos;
}

std::size_t findOutsideQuotes(std::string_view text, char c, std::size_t from)
{
    for (ScanCursor scan(text, from); !scan.atEnd(); scan.advance())
        if (!scan.quoted() && scan.current() == c)
            return scan.position();
    return std::string_view::npos;
}

std::size_t findTopLevel(std::string_view text, char c, std::size_t from)
{
    for (ScanCursor scan(text, from); !scan.atEnd(); scan.advance())
        if (scan.atTopLevel() && scan.current() == c)
            return scan.position();
    return std::string_view::npos;
}

std::size_t findLastTopLevel(std::string_view text, char c, std::size_t end)
{
    bool quoted = false;
    int depth = 0;
    for (std::size_t at = std::min(end, text.size()); at-- > 0;) {
        // Tested before the character is taken. A '(' with no ')' after it is unmatched when read
        // backwards and leaves depth at 0, so in "A.B(C" the dot at 1 is still found.
        if (!quoted && depth == 0 && text[at] == c)
            return at;
        takeScanCharacter(text[at], quoted, depth, BracketKind::parentheses, true);
    }
    return std::string_view::npos;
}

std::vector<std::string_view> splitTopLevel(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (ScanCursor scan(text); !scan.atEnd(); scan.advance()) {
        if (!scan.atTopLevel() || scan.current() != separator)
            continue;
        pieces.push_back(text.substr(start, scan.position() - start));
        start = scan.position() + 1;
    }
    // The rest is added even when empty: after the last comma of "a,,b," start equals the length
    // and substr gives the fourth, empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string_view> topLevelWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (ScanCursor scan(text); !scan.atEnd(); scan.advance()) {
        if (!scan.atTopLevel() || !isBlankChar(scan.current()))
            continue;
        // In a run of blanks start has already moved up to the position, so no empty word is
        // added.
        if (scan.position() > start)
            words.push_back(text.substr(start, scan.position() - start));
        start = scan.position() + 1;
    }
    if (start < text.size())
        words.push_back(text.substr(start));
    return words;
}

std::string withoutBlanksOutsideQuotes(std::string_view text, bool (*isBlank)(char))
{
    std::string kept;
    kept.reserve(text.size());
    // An opening '"' is not yet quoted here and so passes through isBlank, which must answer false
    // for it; the closing one is still quoted.
    for (ScanCursor scan(text); !scan.atEnd(); scan.advance())
        if (scan.quoted() || !isBlank(scan.current()))
            kept += scan.current();
    return kept;
}

void mapOutsideQuotes(std::span<char> text, char (*map)(char))
{
    ScanCursor scan(std::string_view(text.data(), text.size()));
    while (!scan.atEnd()) {
        const std::size_t at = scan.position();
        // quoted() is still false at an opening '"', hence the separate test for that character.
        const bool outside = !scan.quoted() && scan.current() != '"';
        scan.advance();
        // Written only after advance(), because the cursor reads this same buffer: a map that
        // yields a quote or bracket would otherwise change the scan state.
        if (outside)
            text[at] = map(text[at]);
    }
}

} // namespace zolvin
