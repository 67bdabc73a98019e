// statement_reader.h: the reader that splits a program's text into statements: one per line,
// lines continued with " _", comment lines skipped, one-line IF ... THEN ... ELSE ... ENDIF cut
// into separate statements.
#pragma once

#include "core/text/vstring.h"

#include <cstddef>
#include <string_view>

namespace zolvin {

// One statement found in a program text. Offsets count bytes from the text's start.
struct ReadStatement {
    vstring firstWord;       // as written
    int start = 0;           // offset of the first word
    int end = 0;             // offset just past the statement's text on its first line (a
                             // continued statement ends after the " _" of that line)
    char terminator = 0;     // the character after the first word ('=' when the next one
                             // besides blanks is '='); 0 for a statement that ended there
    bool reclassify = false; // substitution marks: classified again every time it runs
};

// Reads the statements of one program text in order. The reader keeps its
// cursor and the state of a one-line IF between statements; it never owns
// the text.
class StatementReader {
public:
    explicit StatementReader(std::string_view text) : text_(text) {}

    // The next statement; false at the end of the text (or while an error is
    // pending). Blank lines, lines starting with an apostrophe and lines
    // starting with "@" and a blank are skipped; an apostrophe outside double
    // quotes starts a comment that runs to the line's end.
    bool nextStatement(ReadStatement &statement);

private:
    // Where a one-line IF stands.
    enum class IfState { outside, ifSeen, thenSeen, elseSeen };

    // One word of the current statement.
    struct Word {
        vstring text;          // tabs turned into blanks
        int start = 0;         // offset of its first character
        int end = 0;           // offset just past it
        bool endsLine = false; // the statement's line ends after it
    };

    // Skips blank and comment lines, then reads the first word.
    bool skipToStatement(Word &word);
    // The next word of the current statement; false when there is none (the
    // text ended, or only a comment was left on the line).
    bool readWord(Word &word, bool firstWord);
    // Whether the cursor is at a line's end (or the text's).
    bool atLineEnd() const;
    char at(std::size_t offset) const { return offset < text_.size() ? text_[offset] : '\0'; }

    std::string_view text_;  // the program text
    std::size_t cursor_ = 0; // offset of the next character to read
    IfState ifState_ = IfState::outside;
};

} // namespace zolvin
