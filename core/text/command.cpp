// command.cpp: the command tokenizers and the helpers of command texts.
#include "core/text/command.h"

#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/scan_cursor.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The printable ASCII characters that are neither letters, digits nor the space.
bool isAsciiPunctuation(char c)
{
    // Bytes of 0x80 and above fail this test whether char is signed (they are negative) or
    // unsigned (they exceed 0x7F).
    return c > ' ' && c < 0x7F && !isAsciiLetter(c) && !isAsciiDigit(c);
}

// The characters a list item keeps: letters, digits, punctuation, the space
// and the bytes of UTF-8 characters; control characters are dropped.
bool isListItemChar(char c)
{
    // The cast is needed where char is signed: there a UTF-8 byte is negative and would never
    // reach 0x80.
    return isAsciiLetter(c) || isAsciiDigit(c) || isAsciiPunctuation(c) || c == ' ' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// White space of list items: tab, line feed, carriage return and the space.
bool isListSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The text without its leading and trailing blanks.
std::string_view trimBlanks(std::string_view s)
{
    std::size_t first = 0;
    while (first < s.size() && isBlankChar(s[first]))
        ++first;
    std::size_t last = s.size();
    // Stopping at first keeps a text of blanks alone from running backwards past its start; it
    // gives an empty view.
    while (last > first && isBlankChar(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// After a ')' that closes a word's outer group, these characters keep the
// word going: LOG(X)+1 is one word.
bool continuesAfterGroup(char c)
{
    return c != 0 && std::string_view("+-*/^><=.").find(c) != std::string_view::npos;
}

// The words of a text as the command tokenizer reads them.
std::vector<vstring> wordsOf(std::string_view text)
{
    command scan(text);
    std::vector<vstring> words;
    // An empty word ends the list. It comes at the end of the text, but also where "@ " stands in
    // place of a word, so "Y C @ X" gives only Y and C.
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        words.push_back(word);
    return words;
}

// Whether c belongs to a token read up to the delimiter: above blank for the
// blank delimiter, anything but the delimiter otherwise.
bool continuesToken(char c, char delimiter)
{
    return delimiter == ' ' ? !isBlankChar(c) : c != delimiter;
}

// "@" followed by a blank or the end: where a command's options begin.
bool beginsOptions(std::string_view s, std::size_t at)
{
    // A name such as @PARAM does not count, because a letter follows the '@'. The caller must have
    // checked that at lies inside s.
    return s[at] == '@' && (at + 1 >= s.size() || isBlankChar(s[at + 1]));
}

// The end of a raw token from start: up to the delimiter, whatever the
// quotes and parentheses, at most maxTokenLength characters.
std::size_t rawTokenEnd(std::string_view s, std::size_t start, char delimiter)
{
    std::size_t end = start;
    while (end < s.size() && end - start < maxTokenLength && continuesToken(s[end], delimiter))
        ++end;
    return end;
}

// Moves the cursor over a token: up to the delimiter or "@ " at the top
// level, past a ')' that closes the outer group of a word, at most
// maxTokenLength characters; answers where it stopped. Error 23 for a ')'
// without '(', which ends the token.
std::size_t readTokenText(ScanCursor &scan, char delimiter)
{
    const std::size_t start = scan.position();
    const std::string_view s = scan.text();
    while (!scan.atEnd() && scan.position() - start < maxTokenLength) {
        // Tested before the step is taken, so a delimiter is left for the caller and "@ " at the
        // start gives an empty token. Inside quotes or parentheses delimiters are passed over:
        // with ',' the text F(X,Y),Z stops at the second comma.
        if (scan.atTopLevel() &&
            (!continuesToken(scan.current(), delimiter) || beginsOptions(s, scan.position())))
            break;
        const ScanStepKind step = scan.advance();
        if (step == ScanStepKind::unmatchedClose) {
            setErrorCode(errUnmatchedParenthesis);
            break;
        }
        // LOG(X)+1 is one word; F(X)Y is two.
        if (step == ScanStepKind::groupClosed && scan.depth() == 0 && delimiter == ' ' &&
            !continuesAfterGroup(scan.current()))
            break;
    }
    return scan.position();
}

// The blank-separated words of a text.
std::vector<std::string_view> splitAtBlanks(std::string_view s)
{
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < s.size();) {
        while (i < s.size() && isBlankChar(s[i]))
            ++i;
        // After trailing blanks start is already the end of s, and the length test below then adds
        // no empty word.
        const std::size_t start = i;
        while (i < s.size() && !isBlankChar(s[i]))
            ++i;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The shared argument slots: made on first use, destroyed at exit.
vstring *sharedArgumentSlots()
{
    // Callers that bring no slots of their own share this one array, so their results last only
    // until the next such call.
    static vstring slots[argumentSlotCount];
    return slots;
}

// A cursor as an index into s: 0 .. s.size().
std::size_t cursorIn(std::int32_t position, std::string_view s)
{
    // The sign is tested before the cast: a negative position cast to an unsigned type would
    // become huge and land at the end instead of at 0.
    return position < 0 ? 0 : std::min(static_cast<std::size_t>(position), s.size());
}

// Null until setGroupMemberNames installs a lookup; expandGroupNames then keeps the words as they
// are.
GroupMemberNames installedGroupMemberNames = nullptr;

} // namespace

// ---- command ----

command &command::assign(const vstring &text)
{
    vstring::assign(text);
    // The old cursor belonged to the former text. The methods that rewrite the command end with
    // assign, so they too leave it rewound to the start.
    position_ = 0;
    tokenStart_ = 0;
    return *this;
}

command &command::assignCString(const char *text)
{
    vstring::assignCString(text);
    position_ = 0;
    tokenStart_ = 0;
    return *this;
}

// Skips leading blanks, reads the token, skips the blanks after it and swallows one delimiter.
// With ',' the text "A , B" gives "A" and leaves the cursor at 3, just past the comma; the next
// call gives "B". An empty token can also mean an empty field: "A,,B" gives A, an empty token,
// then B.
vstring command::nextToken(char delimiter, int raw)
{
    const std::string_view s = view();
    const auto length = static_cast<std::int32_t>(s.size());
    std::int32_t pos = std::clamp(position_, 0, length);
    tokenStart_ = pos;
    while (pos < length && isBlankChar(s[pos]))
        ++pos;
    const std::int32_t start = pos;
    // A raw read does not move this cursor, so the checks for open quotes and parentheses further
    // down do not count what a raw token contains.
    ScanCursor scan(s, static_cast<std::size_t>(start));
    if (raw)
        pos = static_cast<std::int32_t>(rawTokenEnd(s, static_cast<std::size_t>(start), delimiter));
    else
        pos = static_cast<std::int32_t>(readTokenText(scan, delimiter));
    std::int32_t end = pos;
    // Noted before the blanks are skipped: the token filled maxTokenLength and text is left, so it
    // may be just a piece of a longer one.
    const bool cut = pos - start >= maxTokenLength && pos < length;
    while (pos < length && isBlankChar(s[pos]))
        ++pos;
    const bool delimited = pos < length && s[pos] == delimiter && delimiter != ' ';
    if (delimited)
        ++pos;
    // With a delimiter other than the blank, a token can run over blanks up to that delimiter, and
    // these are trimmed here. A cut piece with no delimiter after it keeps its blanks, since they
    // may lie in the middle of the full token.
    if (delimited || (!cut && delimiter != ' '))
        while (end > start && isBlankChar(s[end - 1]))
            --end;
    // Quotes come first, so a quote left open inside a group is reported as the quote. The token
    // is still returned and the cursor still moves; a caller learns of the failure only from the
    // error state.
    if (scan.quoted())
        setErrorCode(errUnmatchedQuotes);
    else if (scan.depth() > 0)
        setErrorCode(errUnmatchedParenthesis);
    position_ = pos;
    return vstring(s.substr(start, end - start));
}

vstring command::remainder() const
{
    // Reads without moving the cursor, so the next token is still the first word of what is
    // returned here. Blanks at the end of the text are kept.
    const std::string_view s = view();
    std::size_t pos = cursorIn(position_, s);
    while (pos < s.size() && isBlankChar(s[pos]))
        ++pos;
    return vstring(s.substr(pos));
}

int command::countTokens()
{
    // Counts by reading the whole text from the start, then rewinds. A read in progress loses its
    // place, and the count stops at the first empty token, as at "@ ".
    position_ = 0;
    tokenStart_ = 0;
    int count = 0;
    while (!nextToken().isEmpty())
        ++count;
    position_ = 0;
    tokenStart_ = 0;
    return count;
}

vstring command::takeParenthesized()
{
    // With an error already pending, or no '(' next, the result is empty and the cursor stays
    // where it was, so the caller can read the same text another way.
    if (errorPending())
        return {};
    const std::string_view s = view();
    std::size_t pos = cursorIn(position_, s);
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
    if (pos >= s.size() || s[pos] != '(')
        return {};
    // The end lies one past the closing ')', so both parentheses are part of the result: "(X) Y"
    // gives "(X)" and leaves the cursor at 3. A group that never closes is a syntax error and does
    // not move the cursor.
    const std::size_t end = groupEnd(s, pos);
    if (end == std::string_view::npos) {
        setErrorCode(errSyntax);
        return {};
    }
    const std::string group = withoutBlanksOutsideQuotes(s.substr(pos, end - pos), isBlankChar);
    tokenStart_ = position_;
    position_ = static_cast<std::int32_t>(end);
    return vstring(group);
}

// Reads from the start of the text, wherever the cursor was. For "LOG(X) = Y" the name is LOG,
// hasGroup is 1, terminator is '=' and the cursor rests on the '=' itself, not after it.
vstring command::takeLeadingName(char &terminator, int &hasGroup)
{
    const std::string_view s = view();
    hasGroup = 0;
    std::size_t pos = 0;
    while (pos < s.size() && !isBlankChar(s[pos]) &&
           std::string_view("=.'(").find(s[pos]) == std::string_view::npos)
        ++pos;
    const std::string_view name = s.substr(0, pos);
    terminator = pos < s.size() ? s[pos] : 0;
    if (terminator == '(') {
        // For a group that never closes, groupEnd gives npos; the minimum turns that into the end
        // of the text, and no error is set.
        pos = std::min(groupEnd(s, pos), s.size());
        hasGroup = 1;
    }
    while (pos < s.size() && isBlankChar(s[pos]))
        ++pos;
    // An '=' after blanks or a group replaces the terminator found first, so "X=1" and "X = 1"
    // look the same to the caller.
    if (pos < s.size() && s[pos] == '=')
        terminator = '=';
    tokenStart_ = position_;
    position_ = static_cast<std::int32_t>(pos);
    return vstring(name);
}

vstring command::nextSymbol()
{
    const std::string_view s = view();
    std::size_t pos = cursorIn(position_, s);
    tokenStart_ = static_cast<std::int32_t>(pos);
    while (pos < s.size() && isBlankChar(s[pos]))
        ++pos;
    const std::size_t start = pos;
    // A delimiter is a symbol of its own, one character long: "A+B" gives A, + and B, and "**"
    // gives two symbols. Blanks are skipped beforehand, so an empty symbol means the end of the
    // text.
    if (pos < s.size() && isExpressionDelimiter(s[pos])) {
        ++pos;
    } else {
        while (pos < s.size() && !isExpressionDelimiter(s[pos]) &&
               pos - start < static_cast<std::size_t>(maxTokenLength))
            ++pos;
    }
    const std::string_view symbol = s.substr(start, pos - start);
    while (pos < s.size() && isBlankChar(s[pos]))
        ++pos;
    position_ = static_cast<std::int32_t>(pos);
    return vstring(symbol);
}

vstring command::nextListItem()
{
    if (errorPending())
        return {};
    const std::string_view s = view();
    std::size_t pos = cursorIn(position_, s);
    tokenStart_ = static_cast<std::int32_t>(pos);
    while (pos < s.size() && isListSpace(s[pos]))
        ++pos;
    std::string item;
    ScanCursor scan(s, pos);
    while (!scan.atEnd()) {
        const char c = scan.current();
        // Blanks and commas end an item only outside quotes, so "A B" in quotes is one item.
        if (!scan.quoted() && (isListSpace(c) || c == ','))
            break;
        const ScanStepKind step = scan.advance();
        // The closing quote ends the item even with no separator after it. Neither quote mark is
        // kept.
        if (step == ScanStepKind::quoteClosed)
            break;
        if (step != ScanStepKind::quoteOpened && isListItemChar(c))
            item += c;
    }
    pos = scan.position();
    position_ = static_cast<std::int32_t>(pos);
    // An open quote has read to the end of the text, so the cursor stays there and the partial
    // item is dropped.
    if (scan.quoted()) {
        setErrorCode(errUnmatchedQuotes);
        return {};
    }
    // One separator is swallowed and no more, so "A,,B" gives an empty item between A and B.
    if (pos < s.size() && (isListSpace(s[pos]) || s[pos] == ','))
        ++position_;
    return vstring(item);
}

vstring command::nextTokenAfterQualifier()
{
    vstring token = nextToken();
    const std::string_view word = token.view();
    // The first "::" decides: A::B::C gives B::C. A token without one is returned whole.
    const std::size_t qualifier = word.find("::");
    if (qualifier == std::string_view::npos)
        return token;
    return vstring(word.substr(qualifier + 2));
}

void command::compactExpression()
{
    position_ = 0;
    std::string compact;
    // The symbols are joined without the blanks between them, but AND and OR get theirs back, in
    // capitals, or they would fuse with the names beside them: "X + Y or Z" becomes "X+Y OR Z".
    for (vstring symbol = nextSymbol(); !symbol.isEmpty(); symbol = nextSymbol()) {
        if (equalsIgnoringCase(symbol.view(), "AND"))
            compact += " AND ";
        else if (equalsIgnoringCase(symbol.view(), "OR"))
            compact += " OR ";
        else
            compact += symbol.view();
    }
    // The text is replaced only after the loop, because nextSymbol is still reading the old one.
    assign(vstring(compact));
}

void command::toBraceList()
{
    position_ = 0;
    std::string list = "{";
    for (vstring word = nextToken(); !word.isEmpty(); word = nextToken()) {
        // A size above 1 means a word already follows the brace. "A B" becomes "{A, B}", and a
        // text without words becomes "{}".
        if (list.size() > 1)
            list += ", ";
        list += word.view();
    }
    list += '}';
    assign(vstring(list));
}

void command::fromBraceList()
{
    std::string list;
    for (const char c : view()) {
        // Blanks go first and each comma then becomes one blank, so "{A, B}" and "{A,B}" both end
        // as "A B".
        if (isBlankChar(c))
            continue;
        list += c == ',' ? ' ' : c;
    }
    vstring text(list);
    stripBraces(text);
    assign(text);
}

// ---- Helpers of command texts ----

bool isExpressionDelimiter(char c)
{
    // The zero character needs its own test, since the view made from the literal ends before its
    // terminating zero.
    return c == 0 || std::string_view("\t\n ()*+,-/<=>^").find(c) != std::string_view::npos;
}

bool hasExpressionDelimiter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), isExpressionDelimiter);
}

vstring *splitArguments(vstring &text, vstring *slots, int n)
{
    // Without slots from the caller the shared ones are used, and a negative n limits them to -n,
    // at most argumentSlotCount. A caller's own array must hold at least n elements.
    if (!slots) {
        slots = sharedArgumentSlots();
        n = n < 0 ? std::min(-n, argumentSlotCount) : argumentSlotCount;
    }
    // Cleared before anything can fail, so on an early return the slots are empty rather than left
    // from a former call.
    for (int i = 0; i < n; ++i)
        slots[i].clear();
    text = vstring(trimBlanks(text.view()));
    const std::string_view s = text.view();
    // "F(A, B)" gives the slots A and B and leaves "F" in text. In "LOG(X)+1" the first group
    // closes before the end, so there are no arguments and text is only trimmed.
    const std::size_t open = findOutsideQuotes(s, '(');
    // The group must close exactly at the last character to be the final one.
    if (open == std::string_view::npos || groupEnd(s, open) != s.size())
        return slots;
    const std::vector<std::string_view> items =
        splitTopLevel(s.substr(open + 1, s.size() - open - 2), ',');
    // With too many arguments none is stored, and text keeps its group so that the message can
    // show it.
    if (static_cast<int>(items.size()) > n) {
        setErrorWithText(errTooManyArguments, vstring(), "in " + text);
        return slots;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        slots[i] = vstring(trimBlanks(items[i]));
    text = vstring(s.substr(0, open));
    return slots;
}

// Answers the position of the '=' counted from 1, or 0 when there is none. It is also 0 when two
// operands stand side by side, before or after the '=': "Y = X" gives 3, but "Y C X" and "Y = X Z"
// give 0, being lists of words.
int findEquationEqualSign(std::string_view text)
{
    ScanCursor scan(text, 0, BracketKind::parenthesesAndBrackets);
    bool operand = false;  // the last thing seen was a name, number, string or ')'
    bool separated = true; // a blank, operator or parenthesis came since
    int equalSign = 0;
    while (!scan.atEnd()) {
        const std::size_t i = scan.position();
        const char c = scan.current();
        if (c == '"') {
            // Quoted text is one operand, up to its closing quote.
            scan.advance();
            while (scan.quoted() && !scan.atEnd())
                scan.advance();
            operand = true;
            separated = false;
            continue;
        }
        // Only the first '=' outside brackets that follows an operand counts. In "A==B" the first
        // is refused for the '=' after it and the second because an operator came before it; in
        // "A<=B" the '<' has already cleared operand.
        if (c == '=' && scan.depth() == 0 && operand && equalSign == 0 &&
            (i + 1 >= text.size() || text[i + 1] != '=')) {
            equalSign = static_cast<int>(i) + 1;
            operand = false;
            separated = true;
            scan.advance();
            continue;
        }
        // A step that is not plain here is a bracket. A closing one completes an operand and an
        // opening one awaits one; both separate, so the Y in "F(X)Y" is a second operand and the
        // answer is 0.
        if (scan.advance() != ScanStepKind::plain) {
            operand = c == ')' || c == ']';
            separated = true;
            continue;
        }
        if (std::string_view("*+,-/<=>^").find(c) != std::string_view::npos) {
            operand = false;
            separated = true;
            continue;
        }
        if (isBlankChar(c)) {
            separated = true;
            continue;
        }
        // A word: a name or a number.
        std::size_t end = i;
        while (end < text.size() && !isBlankChar(text[end]) &&
               std::string_view("\"()[]*+,-/<=>^").find(text[end]) == std::string_view::npos)
            ++end;
        if (operand && separated) {
            const std::string_view word = text.substr(i, end - i);
            const char after = end < text.size() ? text[end] : 0;
            // AND and OR join two operands only when one came before and a blank, parenthesis or
            // sign follows. At the start of an expression they are read as ordinary names.
            const bool joins = equalsIgnoringCase(word, "AND") || equalsIgnoringCase(word, "OR");
            if (!joins || !(after == ' ' || after == '(' || after == '+' || after == '-'))
                return 0;
            operand = false;
        } else {
            operand = true;
        }
        separated = false;
        scan.advanceTo(end); // a word holds no quote or bracket
    }
    return equalSign;
}

int findCommentStart(std::string_view text)
{
    // An apostrophe inside double quotes starts no comment. Positions count from 1, so 0 is free
    // to mean that there is none.
    const std::size_t apostrophe = findOutsideQuotes(text, '\'');
    return apostrophe == std::string_view::npos ? 0 : static_cast<int>(apostrophe) + 1;
}

void stripComment(vstring &text)
{
    const std::string_view s = text.view();
    if (s.size() == 2 && s[0] == '@' && (static_cast<unsigned char>(s[1]) < 0x20 || s[1] == 0x7F)) {
        text.clear();
        return;
    }
    const int comment = findCommentStart(s);
    // Taking 1 off the position gives the length to keep: a text that is all comment becomes
    // empty. Blanks before the apostrophe stay.
    if (comment > 0)
        text = vstring(s.substr(0, static_cast<std::size_t>(comment) - 1));
}

void removeConstantTerm(vstring &text)
{
    std::string kept;
    for (const vstring &word : wordsOf(text.view())) {
        // Only the exact word C is dropped; C(1) stays. Each kept word is followed by a blank, the
        // last one too: "Y C X" becomes "Y X ".
        if (word == "C")
            continue;
        kept += word.view();
        kept += ' ';
    }
    text = vstring(kept);
}

void moveConstantTo(vstring &text, int k)
{
    std::vector<vstring> words = wordsOf(text.view());
    // Every C is taken out first, so k counts places among the other words and the result holds
    // exactly one C, even if there was none.
    std::erase_if(words, [](const vstring &word) { return word == "C"; });
    // k counts from 1: "C X Y" with k = 2 becomes "X C Y ". A k below 1 puts C first, and one past
    // the end puts it last.
    const auto at = static_cast<std::size_t>(std::max(k, 1) - 1);
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(std::min(at, words.size())),
                 vstring("C"));
    std::string list;
    for (const vstring &word : words) {
        list += word.view();
        list += ' ';
    }
    text = vstring(list);
}

bool hasConstantTerm(std::string_view text)
{
    // Looks at characters, not at tokens: a C with a blank or the edge of the text on both sides
    // counts, even inside quotes or parentheses. "C(1)" and "CX" do not.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == 'C' && (i == 0 || isBlankChar(text[i - 1])) &&
            (i + 1 == text.size() || isBlankChar(text[i + 1])))
            return true;
    return false;
}

void setGroupMemberNames(GroupMemberNames lookup)
{
    // One lookup serves the whole program, and a later call replaces it. Null takes it away.
    installedGroupMemberNames = lookup;
}

vstring expandGroupNames(std::string_view names)
{
    std::string expanded;
    vstring members;
    for (const vstring &word : wordsOf(names)) {
        // A word with '?' is never looked up, and one the lookup does not know is kept.
        if (word.view().find('?') == std::string_view::npos && installedGroupMemberNames &&
            installedGroupMemberNames(word.view(), members)) {
            // No blank is added after the members, so the lookup has to end its text with one or
            // the next word would join the last name.
            expanded += members.view();
            continue;
        }
        expanded += word.view();
        expanded += ' ';
    }
    return vstring(expanded);
}

bool hasOptionLetter(char letter, std::span<const vstring> options)
{
    // Only the first character is compared, and its case matters: 'N' is met by "N=4" but not by
    // "n".
    for (const vstring &option : options)
        if (!option.isEmpty() && option[0] == letter)
            return true;
    return false;
}

vstring optionValueOfLetter(char letter, std::span<const vstring> options)
{
    for (const vstring &option : options) {
        const int equals = option.findChar('=');
        // An option with the letter but no '=' is passed over, so a later one can still supply the
        // value. An empty result means either no such option or an empty value.
        if (!option.isEmpty() && option[0] == letter && equals > 0)
            return option.mid(equals + 1).trimmed();
    }
    return {};
}

vstring doubleAmpersands(std::string_view text)
{
    std::string doubled;
    for (const char c : text) {
        doubled += c;
        if (c == '&')
            doubled += '&';
    }
    return vstring(doubled);
}

void wrapInBraces(vstring &text)
{
    text = "{" + text + "}";
}

void stripBraces(vstring &text)
{
    const std::string_view s = text.view();
    // The size is tested first because front and back must not be called on an empty text. One
    // pair of braces is removed, not nested ones.
    if (s.size() >= 2 && s.front() == '{' && s.back() == '}')
        text = vstring(s.substr(1, s.size() - 2));
}

vstring expandChainedAssignments(std::string_view text)
{
    std::string expanded;
    bool first = true;
    for (const std::string_view item : splitTopLevel(text, ',')) {
        if (!first)
            expanded += ',';
        first = false;
        std::vector<std::size_t> equalSigns;
        // An '=' inside a group is part of a value or name and does not split the item.
        for (std::size_t at = findTopLevel(item, '='); at != std::string_view::npos;
             at = findTopLevel(item, '=', at + 1))
            equalSigns.push_back(at);
        if (equalSigns.size() < 2) {
            expanded += item;
            continue;
        }
        // Every name before the last '=' gets the value after it.
        const std::string_view value = item.substr(equalSigns.back() + 1);
        std::size_t nameStart = 0;
        for (std::size_t k = 0; k < equalSigns.size(); ++k) {
            if (k > 0)
                expanded += ',';
            expanded += item.substr(nameStart, equalSigns[k] - nameStart);
            expanded += '=';
            expanded += value;
            nameStart = equalSigns[k] + 1;
        }
    }
    return vstring(expanded);
}

vstring applyNamePattern(std::string_view names, std::string_view pattern)
{
    if (trimBlanks(names).empty())
        return {};
    std::string result;
    // Without wildcards the pattern is the whole answer, once, however many names there are.
    if (pattern.find_first_of("*?") == std::string_view::npos) {
        result = pattern;
    } else {
        // The destination of the source pattern "*" holds one '*' and no '?'.
        const std::size_t star = pattern.find('*');
        // A pattern with '?' alone has no star, and the first test rejects it before star is used.
        // Past this check there is exactly one '*'.
        if (pattern.find('?') != std::string_view::npos ||
            pattern.find('*', star + 1) != std::string_view::npos) {
            setErrorCode(errInconsistentWildcards);
            return {};
        }
        for (const std::string_view name : splitAtBlanks(names)) {
            if (!result.empty())
                result += ' ';
            // The name takes the place of the star: "A B" with the pattern "X*" gives "XA XB".
            result += pattern.substr(0, star);
            result += name;
            result += pattern.substr(star + 1);
        }
    }
    std::transform(result.begin(), result.end(), result.begin(), [](char c) { return asciiUpper(c); });
    return vstring(result);
}

bool applyParamStatement(vstring &line, CoefficientVectors &vectors)
{
    std::string upper(line.view());
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return asciiUpper(c); });
    // The caller's line is changed to capitals even if the statement fails later.
    line = vstring(upper);
    command scan(line);
    vstring word = scan.nextToken();
    // The keyword is optional. After it come pairs of an element and its value: in "PARAM C(1) 0.5
    // 2 0.3" the bare 2 means C(2).
    if (word == "PARAM" || word == "@PARAM")
        word = scan.nextToken();
    // Every pair is checked before any element is written, so a statement
    // that fails leaves the coefficients as they were.
    struct Assignment {
        vstring vectorName;
        int element;
        double value;
    };
    std::vector<Assignment> assignments;
    for (; !word.isEmpty() && !errorPending(); word = scan.nextToken()) {
        vstring vectorName("C");
        // This view points into word, which must stay unchanged until the loop moves on; the value
        // is therefore read into a string of its own.
        std::string_view index = word.view();
        const std::size_t open = index.find('(');
        if (open != std::string_view::npos && index.back() == ')') {
            vectorName = vstring(index.substr(0, open));
            index = index.substr(open + 1, index.size() - open - 2);
        }
        const vstring value = scan.nextToken();
        if (vectorName.isEmpty() || !isInteger(index) || !isNumberText(value.view())) {
            setErrorCode(errParamStatement);
            return false;
        }
        const int count = vectors.coefficientCount(vectorName);
        // A negative count means the vector is not defined. An error the lookup itself raised is
        // kept rather than replaced.
        if (count < 0 || errorPending()) {
            if (!errorPending())
                setErrorWithText(errNotDefined, vectorName, vstring());
            return false;
        }
        const int element = toInt(index);
        if (element < 1 || element > count) {
            setErrorWithText(errIndexRange, vstring(), "in Param statement");
            return false;
        }
        assignments.push_back({vectorName, element, toNumberLenient(value.view())});
    }
    // An error raised while reading a word ends the loop without returning, and is caught here
    // before anything is written.
    if (errorPending())
        return false;
    // Written in the order given, so the last value wins if an element is named twice. A statement
    // without pairs writes nothing and succeeds.
    for (const Assignment &assignment : assignments)
        vectors.setCoefficient(assignment.vectorName, assignment.element, assignment.value);
    return true;
}

} // namespace zolvin
