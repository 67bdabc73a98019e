// statement_reader.cpp: statements read from a program text.
#include "command/program/statement_reader.h"

#include "command/command_line.h"
#include "core/text/error_state.h"
#include "core/text/scan_cursor.h"
#include "core/text/text_case.h"

#include <string>

namespace zolvin {

namespace {

bool isBelowExclamation(char c)
{
    // The comparison is unsigned so that bytes from 0x80 up do not count as blanks. As a signed
    // char, 0xE9 would be -23 and fall below '!'.
    return static_cast<unsigned char>(c) < static_cast<unsigned char>('!');
}

bool isLineEndChar(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Whether the character ends a word that has begun.
bool endsWord(char c, bool firstWord)
{
    // Only the first word stops at '(': "show(t)" gives "show", while a later "f(x)" stays one
    // word.
    return c == ' ' || c == '\t' || c == '.' || c == '=' || (firstWord && c == '(');
}

bool equalsUpper(const vstring &word, std::string_view upper)
{
    if (static_cast<std::size_t>(word.length()) != upper.size())
        return false;
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (asciiUpper(word[static_cast<int>(i)]) != upper[i])
            return false;
    return true;
}

} // namespace

bool StatementReader::atLineEnd() const
{
    return cursor_ >= text_.size() || isLineEndChar(text_[cursor_]);
}

bool StatementReader::skipToStatement(Word &word)
{
    for (;;) {
        while (cursor_ < text_.size() && isBelowExclamation(text_[cursor_]))
            ++cursor_;
        if (cursor_ >= text_.size())
            return false;
        const char c = text_[cursor_];
        // Past the text's end at() gives '\0', which counts as a blank, so a lone '@' as the last
        // byte is skipped like a comment line.
        if (c != '\'' && !(c == '@' && isBelowExclamation(at(cursor_ + 1))))
            break;
        while (cursor_ < text_.size() && text_[cursor_] != '\n')
            ++cursor_;
    }
    return readWord(word, true);
}

bool StatementReader::readWord(Word &word, bool firstWord)
{
    word = Word{};
    if (errorPending() || cursor_ >= text_.size())
        return false;
    // This may cross line ends. After a " _" it passes the indentation of the line that continues
    // the statement.
    while (cursor_ < text_.size() && isBelowExclamation(text_[cursor_]))
        ++cursor_;
    const std::size_t start = cursor_;
    std::size_t wordEnd = cursor_;
    ScanCursor scan(text_, cursor_);
    while (!atLineEnd()) {
        const char c = text_[cursor_];
        if (c == '\'' && !scan.quoted()) {
            // A comment: the rest of the line is passed over.
            while (!atLineEnd())
                ++cursor_;
            break;
        }
        // A separator standing first is taken into the word, since the loop would otherwise stop
        // without moving: "x=1" gives "x" and then "=1".
        if (!scan.quoted() && cursor_ > start && endsWord(c, firstWord))
            break;
        scan.advance();
        cursor_ = scan.position();
        wordEnd = cursor_;
    }
    // Passing the blanks here lets endsLine hold for a line with trailing blanks, and lets
    // nextStatement find a '=' that stands after blanks right at the cursor.
    while (cursor_ < text_.size() && (text_[cursor_] == ' ' || text_[cursor_] == '\t'))
        ++cursor_;
    word.endsLine = atLineEnd();
    while (cursor_ < text_.size() && (text_[cursor_] == '\r' || text_[cursor_] == '\n'))
        ++cursor_;
    std::string text(text_.substr(start, wordEnd - start));
    for (char &c : text)
        if (c == '\t')
            c = ' ';
    word.text = vstring(std::string_view(text));
    word.start = static_cast<int>(start);
    word.end = static_cast<int>(wordEnd);
    return !text.empty();
}

// Reads words until one of them closes the statement, and keeps ifState_ for the next call so that
// a one-line IF comes out in pieces. "IF a THEN x=1 ELSE x=2 ENDIF" gives "IF a THEN", "x=1 ",
// "ELSE", "x=2 " and "ENDIF".
bool StatementReader::nextStatement(ReadStatement &statement)
{
    statement = ReadStatement{};
    Word first;
    if (!skipToStatement(first))
        return false;
    statement.firstWord = first.text;
    statement.start = first.start;
    statement.reclassify = hasSubstitutionMarks(first.text.view(), true);
    // Zero stands for an end not known yet. The first word is not empty here, so its real end is
    // at least 1.
    int end = first.endsLine ? first.end : 0;
    if (equalsUpper(first.text, "ELSE")) {
        end = first.end;
        if (ifState_ == IfState::ifSeen)
            ifState_ = IfState::elseSeen;
    } else if (ifState_ == IfState::outside && equalsUpper(first.text, "IF")) {
        ifState_ = IfState::ifSeen;
    }
    if (first.endsLine)
        ifState_ = IfState::outside;
    if (end == 0)
        statement.terminator = at(cursor_) == '=' ? '=' : at(static_cast<std::size_t>(first.end));
    int lastEnd = first.end;
    int continuedAt = 0; // the end of the first line's " _", for a continued statement
    while (end == 0 && !errorPending()) {
        Word word;
        const bool got = readWord(word, false);
        // In "x = 1 'note" the empty word sits at the apostrophe, so the end is 6. After a pending
        // error the word is blank with endsLine false, and lastEnd is used instead.
        if (!got) {
            // Only a comment was left, or the text ended.
            end = word.endsLine ? word.end : lastEnd;
            ifState_ = IfState::outside;
            break;
        }
        const bool inBranch = ifState_ == IfState::thenSeen || ifState_ == IfState::elseSeen;
        if (inBranch && equalsUpper(word.text, "ENDIF")) {
            end = word.start;
            // The cursor goes back so that the next call reads ENDIF as a first word of its own.
            cursor_ = static_cast<std::size_t>(word.start);
            ifState_ = IfState::outside;
            break;
        }
        if (ifState_ == IfState::thenSeen && equalsUpper(word.text, "ELSE")) {
            end = word.start;
            cursor_ = static_cast<std::size_t>(word.start);
            ifState_ = IfState::elseSeen;
            break;
        }
        if (!statement.reclassify)
            statement.reclassify = hasSubstitutionMarks(word.text.view(), false);
        lastEnd = word.end;
        if (ifState_ == IfState::ifSeen && equalsUpper(word.text, "THEN")) {
            // A THEN that ends its line opens no one-line IF, so an ELSE or ENDIF on a later line
            // is not cut out of a statement.
            ifState_ = word.endsLine ? IfState::outside : IfState::thenSeen;
            end = word.end;
            break;
        }
        // The underscore must be a whole word after a blank, last on its line, with more text to
        // follow. Otherwise it is ordinary text.
        const bool continues = word.text == "_" && word.endsLine && word.start > 0 &&
                               (text_[word.start - 1] == ' ' || text_[word.start - 1] == '\t') &&
                               cursor_ < text_.size();
        if (continues) {
            if (continuedAt == 0)
                continuedAt = word.end;
            continue;
        }
        if (word.endsLine) {
            end = word.end;
            ifState_ = IfState::outside;
        }
    }
    // For a continued statement the cursor has passed all its lines, but the end reported stays on
    // the first one.
    statement.end = continuedAt != 0 ? continuedAt : end;
    if (end == 0 || statement.end < statement.start)
        statement.end = lastEnd;
    return statement.end > statement.start;
}

} // namespace zolvin
