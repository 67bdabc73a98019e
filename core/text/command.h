// command.h: command text with a scan cursor, its tokenizers, and the list, equation and PARAM
// helpers.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zolvin {

// The longest token a read hands out; the rest of a longer word comes with
// the next read.
inline constexpr int maxTokenLength = 2000;
// The number of shared argument slots of splitArguments.
inline constexpr int argumentSlotCount = 20;

// A command, program line, equation specification or option list read word by
// word: a string with a scan cursor. The text is kept exactly as typed (a
// command never changes the case of its own text), so file names reach their
// handlers as the user wrote them. Assigning a text resets the cursor; other
// edits through the string interface leave it where it was.
//
// The words of a command end at "@ ", where its options begin; double quotes
// and parentheses keep a token whole; a closing parenthesis may end a word.
// Reads that fail set the pending error and still return what they read
// (callers test the error after each read).
class command : public vstring {
public:
    command() = default;
    explicit command(const vstring &text) : vstring(text) {}
    explicit command(const char *text) : vstring(text) {}
    explicit command(std::string_view text) : vstring(text) {}

    // Take the text and put the cursor and the token start back to 0.
    command &assign(const vstring &text);
    command &assignCopy(const vstring &text) { return assign(text); }
    command &assignCString(const char *text);
    command &operator=(const vstring &text) { return assign(text); }
    command &operator=(const char *text) { return assignCString(text); }

    // 0-based index where the next read starts (0 .. length).
    std::int32_t position() const { return position_; }
    void setPosition(std::int32_t position) { position_ = position; }
    // The position before the last read.
    std::int32_t tokenStart() const { return tokenStart_; }
    // Puts the last token back: the next read starts where it started.
    void putBackToken() { position_ = tokenStart_; }

    // The next token after blanks. With the blank delimiter a token is a word;
    // with another delimiter it runs up to that character (blanks inside are
    // kept, blanks around it dropped) and the delimiter is skipped. Unless raw:
    // text in double quotes and in parentheses stays in the token with its
    // quotes and parentheses; "@ " outside them ends the token (the options are
    // not words, so the read stops there and gives an empty token); with the
    // blank delimiter a ')' closing the outer group ends the token unless one of
    // + - * / ^ > < = . follows (F(X)Y gives F(X), then Y). A token stops after
    // maxTokenLength characters. Errors: 23 for a ')' without '(' (the ')' ends
    // the token) or a '(' left open, 102 for a quote left open. Empty at the end.
    vstring nextToken(char delimiter = ' ', int raw = 0);

    // The text from the cursor to the end without leading blanks; no move.
    vstring remainder() const;

    // The number of words (tokens with the blank delimiter); the cursor is 0
    // before and after.
    int countTokens();

    // When '(' follows the cursor (after spaces), the balanced group with its
    // parentheses and without the blanks outside double quotes ("( 1, 2 )"
    // gives "(1,2)"); the cursor moves past it. Else empty and no move. Error
    // 14 when the group does not close (no move). Empty while an error is pending.
    vstring takeParenthesized();

    // The first word of the whole text, whatever the cursor, up to the first
    // blank, '=', '.', apostrophe or '('. terminator gets that character (0 at
    // the end). A group in parentheses right after it is skipped and hasGroup
    // set to 1 (else 0); blanks after that are skipped and the terminator
    // becomes '=' when '=' follows. The cursor moves there (onto the '=').
    vstring takeLeadingName(char &terminator, int &hasGroup);

    // The next expression symbol after blanks: one delimiter character (see
    // isExpressionDelimiter) or the run of characters up to the next one (at
    // most maxTokenLength); blanks after it are skipped. Empty at the end.
    vstring nextSymbol();

    // The next item of a list separated by white space or commas. Text in
    // double quotes keeps its blanks and commas and loses the quotes, and the
    // closing quote ends the item; control characters (tab and DEL among
    // them) are dropped, UTF-8 characters kept. One white-space character
    // or comma after the item is skipped. Error 102 (and an empty result) when
    // a quote is left open. Empty at the end and while an error is pending.
    vstring nextListItem();

    // The next word, or its part after the first "::" when it has one.
    vstring nextTokenAfterQualifier();

    // Rebuilds the text from its symbols without blanks between them; the
    // symbols AND and OR (any case) are written " AND " and " OR ".
    void compactExpression();

    // Replaces the text by its words between braces, each but the last
    // followed by ", ": "A B C" gives "{A, B, C}"; no words give "{}".
    void toBraceList();

    // Removes every blank, turns commas into blanks and removes one pair of
    // enclosing braces: "{A, B}" becomes "A B".
    void fromBraceList();

private:
    std::int32_t position_ = 0;   // 0 .. length: where the next read starts
    std::int32_t tokenStart_ = 0; // the position before the last read
};

// ---- Helpers of command texts ---------------------------------------------------------

// The zero byte, tab, line feed, blank and ( ) * + , - / < = > ^.
bool isExpressionDelimiter(char c);
// True when the text holds an expression delimiter: an expression rather than
// a plain name.
bool hasExpressionDelimiter(std::string_view text);

// Cuts a final argument list in parentheses off the text and stores its items
// in slots: "F(A, B(1), C)" becomes "F" with the slots A, B(1) and C. The n
// slots are emptied and the text trimmed first. Without slots (null) the 20
// shared slots serve, n being |n| (at most 20) for a negative n and 20
// otherwise. The items are cut at commas outside inner parentheses and double
// quotes and lose the blanks around them; an empty item leaves its slot empty.
// Nothing more happens when the text has no '(' outside quotes, when its first
// group closes before the last character (F(A)+G(B)) or when it never closes.
// Error 216 "Too many arguments" with the detail "in " + text when there are
// more items than slots; the text then stays whole. Answers the slots used.
vstring *splitArguments(vstring &text, vstring *slots = nullptr, int n = 0);

// The 1-based position of the '=' of an equation, 0 when the text has none:
// the first '=' outside parentheses and brackets that follows an operand (a
// name, number, quoted text or closing parenthesis); "<=", ">=" and "=="
// never count. A text with two operands side by side (a list such as "Y C X",
// or "Y=X Z") answers 0; AND and OR between them are operators.
// "Y = C(1) + C(2)*X" gives 3. A ')' or ']' without its opener leaves the
// text after it outside any group (the rule of scan_cursor.h): "Y)=X" gives 3.
int findEquationEqualSign(std::string_view text);

// The 1-based position of the first apostrophe outside double quotes; 0 when none.
int findCommentStart(std::string_view text);
// A text of '@' followed by a control character becomes empty; then the text
// is cut before its comment.
void stripComment(vstring &text);

// Keeps the words other than "C" (the constant term), each followed by one blank.
void removeConstantTerm(vstring &text);
// Removes every word "C" and puts "C" in as the k-th word (1-based; at the
// end when the list is shorter, first for k < 1); each word is followed by
// one blank.
void moveConstantTo(vstring &text, int k);
// True when the text holds a 'C' standing alone (at the start or after a
// blank, and at the end or before a blank).
bool hasConstantTerm(std::string_view text);

// Answers, for a name of a group of the current workfile, its members' texts
// each followed by a blank; false when the name is no group. Installed by the
// series layer; without one no name is a group.
using GroupMemberNames = bool (*)(std::string_view name, vstring &memberNames);
void setGroupMemberNames(GroupMemberNames lookup);
// Each word without '?' that names a group replaced by the group's members;
// every other word copied; each followed by a blank.
vstring expandGroupNames(std::string_view names);

// Whether an option item of a procedure begins with the letter.
bool hasOptionLetter(char letter, std::span<const vstring> options);
// The trimmed text after the first '=' of the first option item that begins
// with the letter and holds '='; empty when there is none.
vstring optionValueOfLetter(char letter, std::span<const vstring> options);

// A copy with each '&' written twice (for captions, where '&' marks a shortcut).
vstring doubleAmpersands(std::string_view text);
// "{" + text + "}".
void wrapInBraces(vstring &text);
// Removes one pair of enclosing braces from a text of length >= 2 that starts
// with '{' and ends with '}'.
void stripBraces(vstring &text);

// In a comma list, each item a=b=...=v becomes a=v,b=v,...: the value after
// the item's last '=' goes to every name before it; items keep their order.
// Commas and '=' inside parentheses or double quotes belong to their item:
// "a=b=5,c=1" gives "a=5,b=5,c=1".
vstring expandChainedAssignments(std::string_view text);

// New names for a blank-separated list of names: when the pattern holds '*'
// or '?', each name mapped through it as the destination of the source
// pattern "*" (the name stands for the '*': "X_*" turns GDP into X_GDP) and
// the results joined with blanks; otherwise the pattern itself; upper case.
// Empty when the names are empty, or with error 828 when the pattern is not a
// consistent destination of "*" (a '?', or more than one '*').
vstring applyNamePattern(std::string_view names, std::string_view pattern);

// The coefficient vectors of the current workfile, as a PARAM statement
// writes them. The workfile layer implements it.
class CoefficientVectors {
public:
    virtual ~CoefficientVectors() = default;
    // The element count of the coefficient vector with this name; -1, with
    // the lookup's error set, when the workfile has none.
    virtual int coefficientCount(const vstring &name) = 0;
    // Sets element index (1-based, inside the count) and marks the vector modified.
    virtual void setCoefficient(const vstring &name, int index, double value) = 0;
};

// Executes a PARAM statement: "PARAM 1 .5 2 1e3" sets C(1) = 0.5 and C(2) =
// 1000, "PARAM BETA(2) 3" sets BETA(2). The line is upper-cased in place and
// a first word PARAM or @PARAM skipped; then pairs of words: a coefficient as
// a bare integer n (element n of C) or name(n), and a value that is a number
// or NA. Error 88 "Error in Param statement" for an index that is not an
// integer or a value that is not a number; error 119 with the detail "in
// Param statement" for an index outside 1 .. the vector's length; the lookup's
// error for a missing vector. Every pair is checked first: a statement that
// fails sets no element.
[[nodiscard]] bool applyParamStatement(vstring &line, CoefficientVectors &vectors);

} // namespace zolvin
