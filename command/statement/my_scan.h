// my_scan.h: the statement scanner, which turns the text of one matrix, scalar or string statement
// into the tokens of the statement language.
#pragma once

#include "core/text/vstring.h"

#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

class ExecutionHandler;
class Symbol;

// The longest statement text the scanner takes, in characters.
inline constexpr int maxStatementLength = 2048;

// What a token carries besides its code: the number of a NUMBER, the symbol of
// a NAME, STRING or member token, or a code (type code, function code, block
// end, the pending error of an ERRORTOKEN, or the token's own code).
struct TokenValue {
    double number = 0;
    Symbol *symbol = nullptr;
    int code = 0;
};

// A member word after "name." whose token came from the member table of the
// object the name found. A compiled line holding it stays right only while the
// same word still gets the same token: the object may be deleted, or become an
// object of another kind, between two runs of the line.
struct MemberClassification {
    vstring objectName; // the name before the dot, upper case
    std::string member; // the member word, upper case
    int token = 0;      // the token the word got
};

// Start conditions of the scanner.
enum class ScanCondition {
    initial,
    quote,   // inside a double-quoted string
    forList, // after a FOR that introduces a string loop
    forRest, // the rest of a string-loop line
    member,  // after "name."
};

// The statement scanner of one execution handler. It applies the language's 42
// lexical rules in priority order (the longest match wins, trailing context
// counted; on equal length the lower rule number), classifies names against
// the keyword tables and the handler's symbol tables, counts parentheses across
// the statement and decides whether a statement's first word is a statement
// word or a name. Every failure goes to the error state; the next token is then
// ERRORTOKEN or the end of the statement. It never ends the process.
class MyScan {
public:
    explicit MyScan(ExecutionHandler &handler);
    MyScan(const MyScan &) = delete;
    MyScan &operator=(const MyScan &) = delete;

    // Takes the text of one statement. A text longer than 2048 characters sets
    // error 242 "Maximum line length for matrix expression exceeded", leaves an
    // empty text and answers false.
    [[nodiscard]] bool setText(const vstring &text);
    // Starts a statement: no open parenthesis, left of the equals sign, start
    // condition INITIAL, the previous character a newline.
    void reset();
    // The next token code (language_words.h; single characters are their own
    // codes); its value in tokenValue(). Every text ends with EOL; after it the
    // end of input, 0.
    int scan();
    const TokenValue &tokenValue() const { return tokenValue_; }
    // The error operation: sets error 14 "Syntax error" unless an error is
    // pending, forgets the open parentheses and drops the rest of the text up
    // to its end, so that the next token is EOL.
    void reportSyntaxError();

    // The member words of the statement classified through an object, in the
    // order scanned; the list starts empty at each setText.
    const std::vector<MemberClassification> &classifiedMembers() const { return classifiedMembers_; }
    // Whether a member word was classified through a name built by
    // substitution, which can name another object at every run.
    bool memberOfSubstitutedName() const { return memberOfSubstitutedName_; }

    int parenDepth() const { return parenDepth_; }
    bool leftOfEquals() const { return leftOfEquals_; }
    ScanCondition condition() const { return condition_; }

private:
    int runAction(int rule, std::size_t length);
    void checkEndOfStatement();
    int endOfStatement(int token);
    int stringLiteral(std::string_view text);
    int numberToken(std::string_view text);
    int classifyName(std::string_view text, int request);
    int classifyMember(std::string_view text);
    int classifyLeadingName(std::string_view text, bool equalsFollows);
    void setLeftOfEquals(bool left);
    int errorToken();
    void discardLine();

    ExecutionHandler &handler_;
    std::string input_;        // the statement text followed by one newline
    std::size_t position_ = 0; // next character of input_ to read
    ScanCondition condition_ = ScanCondition::initial;
    int parenDepth_ = 0;                // open parentheses in the statement; may go below 0
    bool leftOfEquals_ = true;          // no "=" token yet in this statement
    Symbol *objectBeforeDot_ = nullptr; // symbol of the name scanned before a '.'
    TokenValue tokenValue_;             // value of the last token
    std::vector<MemberClassification> classifiedMembers_; // see classifiedMembers
    bool memberOfSubstitutedName_ = false;                // see memberOfSubstitutedName
};

// The token a member word gets after a name: the member kind from the member
// table of the object of the current workfile the name finds, or the shared
// equation member words, or NAME. No error is set for a name that finds no
// object.
int memberWordToken(const vstring &objectName, const std::string &member);

// Whether every member word of a compiled line still gets the token it got
// when the line was compiled. False, with no error set, when the current
// workfile is gone or an error is pending: the line is then compiled again.
bool memberClassificationsHold(const std::vector<MemberClassification> &members);

// Whether a statement starting with a statement word is an assignment to an
// object of that name after all: reading from the start of the text, the scan
// stops at a blank, a control character, '@', a byte 0x80-0xFF or an '=' outside
// parentheses (at most 255 characters); past blanks it goes on only when a '('
// follows or a parenthesis is open. Inside double quotes only a control
// character stops it. True when it stopped at '=' outside parentheses and
// quotes: MATRIX(2,2) = 1 and FOR = 3 assign, MATRIX(2,2) M = 1 and
// FOR !I = 1 TO 3 do not.
bool assignmentFollows(std::string_view text);

} // namespace zolvin
