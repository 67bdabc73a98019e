// scan_cursor.h: a cursor over a command text that knows double quotes and parentheses, and the
// searches and splits at the text's top level made with it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

// The characters that open and close a group.
enum class BracketKind {
    parentheses,            // ( and )
    parenthesesAndBrackets, // ( [ and ) ], counted as one nesting
};

// What passing one character did to the scan.
enum class ScanStepKind {
    plain,          // a character inside quotes other than '"', or outside a quote or bracket
    quoteOpened,    // a '"' that began quoted text
    quoteClosed,    // a '"' that ended it
    groupOpened,    // an opening bracket outside quotes: one group deeper
    groupClosed,    // a closing bracket outside quotes that closed a group
    unmatchedClose, // a closing bracket outside quotes with no group open
};

// A position in a command text, program line, equation or option list that
// knows whether it lies inside double quotes and how many groups are open
// there. Every scan of such a text follows its one rule:
// - a '"' begins quoted text and the next '"' ends it; inside quotes no other
//   character counts;
// - outside quotes an opening bracket opens a group and a closing one closes
//   the innermost;
// - a closing bracket with no group open is unmatched: the step says so and
//   the depth stays 0, so the text after it is at the top level again (the
//   tokenizer turns it into error 23; a search or split simply goes on).
// The top level is outside quotes with no group open. The cursor only reads
// the text, which must outlive it, and never sets the error state.
class ScanCursor {
public:
    // A cursor at position (at most the text's length), outside quotes and groups.
    explicit ScanCursor(std::string_view text, std::size_t position = 0,
                        BracketKind brackets = BracketKind::parentheses);

    // The text read.
    std::string_view text() const { return text_; }
    bool atEnd() const { return position_ >= text_.size(); }
    // 0 .. the text's length.
    std::size_t position() const { return position_; }
    // The character at the position; 0 at the end.
    char current() const { return atEnd() ? '\0' : text_[position_]; }
    // Whether the position lies inside quoted text (a '"' there ends it).
    bool quoted() const { return quoted_; }
    // The number of groups open at the position.
    int depth() const { return depth_; }
    // Outside quotes with no group open.
    bool atTopLevel() const { return !quoted_ && depth_ == 0; }

    // Passes the character at the position and answers what it did; plain,
    // and no move, at the end.
    ScanStepKind advance();
    // Passes every character up to position; no move when it is not ahead.
    void advanceTo(std::size_t position);

private:
    std::string_view text_;
    std::size_t position_; // 0 .. text size
    BracketKind brackets_;
    bool quoted_ = false;
    int depth_ = 0; // >= 0
};

// One past the bracket that closes the group opening at text[open]; npos
// when text[open] opens no group or the group never closes ("(a(b)c)d" with
// open 0 gives 7).
std::size_t groupEnd(std::string_view text, std::size_t open,
                     BracketKind brackets = BracketKind::parentheses);

// The index of the '(' that opens the group closed by the ')' at
// text[close], the text read backwards from there; npos when text[close] is
// no ')' or no '(' matches it ("X(1, (2))" with close 8 gives 1).
std::size_t groupStart(std::string_view text, std::size_t close);

// The first c at or after from outside double quotes, at any depth; npos
// when none. c is no '"'; from lies outside quotes.
std::size_t findOutsideQuotes(std::string_view text, char c, std::size_t from = 0);

// The first c at or after from at the top level; npos when none. c is no
// quote or bracket; from lies at the top level.
std::size_t findTopLevel(std::string_view text, char c, std::size_t from = 0);

// The last c before end at the top level, the text read backwards from end
// (so a group is one that closes before end); npos when none. c is no quote
// or parenthesis; end is at most the text's length.
std::size_t findLastTopLevel(std::string_view text, char c, std::size_t end);

// The pieces of a text between its top-level separators, in order: n
// separators give n + 1 pieces, empty ones included, none of them trimmed
// ("a,(b,c),\"d,e\"" gives a, (b,c) and "d,e"). separator is no quote or
// parenthesis.
std::vector<std::string_view> splitTopLevel(std::string_view text, char separator);

// The words of a text cut at top-level blanks (bytes 0x01-0x20 and the zero
// byte), empty words left out ("f(a, b) \"c d\"" gives f(a, b) and "c d").
std::vector<std::string_view> topLevelWords(std::string_view text);

// A copy without the characters outside double quotes for which isBlank
// answers true; the quotes and everything between them are kept.
std::string withoutBlanksOutsideQuotes(std::string_view text, bool (*isBlank)(char));

// Maps each character outside double quotes through map; the quotes and the
// text between them stay as they are.
void mapOutsideQuotes(std::span<char> text, char (*map)(char));

} // namespace zolvin
