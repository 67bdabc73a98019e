// my_scan.cpp: the statement scanner's lexical rules and the classification of names.
#include "command/statement/my_scan.h"

#include "command/program/execution_handler.h"
#include "command/language_words.h"
#include "command/name_lookup.h"
#include "command/program/program_variables.h"
#include "command/program/symbol_table.h"
#include "core/objects/object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/scan_cursor.h"
#include "core/text/text_case.h"

namespace zolvin {

namespace {

// The rules whose actions are spelled out below, by number. Rules 13-19 (the
// comparison operators), 21-26 (the first word of a statement), 28-29 (a
// member) and 30-37 (names) are ranges.
enum Rule : int {
    ruleIgnoredLine = 0,
    ruleComment = 1,
    ruleForRestEnd = 2,
    ruleMemberEnd = 3,
    ruleNewline = 4,
    ruleQuoted = 5,
    ruleQuote = 6,
    ruleStringFor = 7,
    ruleForList = 8,
    ruleForRest = 9,
    ruleOpen = 10,
    ruleClose = 11,
    ruleDisplay = 12,
    ruleFirstComparison = 13,
    ruleLastComparison = 19,
    ruleNA = 20,
    ruleLeadingEquals = 21, // 21-23: braced name, program variable, name; then "="
    ruleLeadingWord = 24,   // 24-26: the same, then a delimiter
    ruleMemberDot = 27,
    ruleMemberName = 28, // 28-29: name, "@" name
    ruleBeforeDot = 30,  // 30-33: braced name, program variable, "@" name, name; then "."
    ruleName = 34,       // 34-37: the same, then a delimiter
    ruleNumber = 38,
    ruleCharacter = 39,
    ruleEquals = 40,
    ruleBlanks = 41,
    ruleIllegal = 42,
};

// The token of rules 13-19, in rule order.
constexpr int comparisonTokens[] = {tokenGe, tokenGt, tokenLe, tokenLt, tokenEq, tokenNe, tokenNe};

// An action that returns no token: the scan goes on after the matched text.
constexpr int noToken = -1;

// The type of a string-literal symbol.
constexpr int stringLiteralKind = tokenString;

// Bytes 0x80-0x9A and 0xA0-0xA7 are letters of the code page names are written in.
bool isNameStart(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_' ||
           (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA7);
}

bool isNameChar(char c)
{
    return isNameStart(c) || isAsciiDigit(c) || c == '$';
}

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The characters that may follow a name.
bool isDelimiter(char c)
{
    switch (c) {
    case '\t':
    case '\n':
    case ' ':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '^':
        return true;
    default:
        return false;
    }
}

// Reads the input as the rules see it: past its end there is no character.
class Cursor {
public:
    explicit Cursor(const std::string &input) : input_(input) {}

    char at(std::size_t i) const { return i < input_.size() ? input_[i] : '\0'; }

    std::size_t blanks(std::size_t i) const
    {
        std::size_t n = 0;
        while (isBlankOrTab(at(i + n)))
            ++n;
        return n;
    }
    std::size_t nameChars(std::size_t i) const
    {
        std::size_t n = 0;
        while (isNameChar(at(i + n)))
            ++n;
        return n;
    }
    // A name: a name-start character, then name characters.
    std::size_t name(std::size_t i) const { return isNameStart(at(i)) ? 1 + nameChars(i + 1) : 0; }
    // "@" and a name.
    std::size_t atName(std::size_t i) const
    {
        const std::size_t n = at(i) == '@' ? name(i + 1) : 0;
        return n > 0 ? n + 1 : 0;
    }
    // "!" or "%" and one or more name characters.
    std::size_t programVariable(std::size_t i) const
    {
        if (at(i) != '!' && at(i) != '%')
            return 0;
        const std::size_t n = nameChars(i + 1);
        return n > 0 ? n + 1 : 0;
    }
    // "{", a program variable and "}".
    std::size_t bracedPart(std::size_t i) const
    {
        if (at(i) != '{')
            return 0;
        const std::size_t n = programVariable(i + 1);
        return n > 0 && at(i + 1 + n) == '}' ? n + 2 : 0;
    }
    // A name holding program-variable references: braced parts anywhere, or a
    // program variable after its first character. The alternatives start with
    // different characters, so the greedy reading is the longest one.
    std::size_t bracedName(std::size_t i) const
    {
        bool hasReference = false;
        std::size_t n = bracedPart(i);
        if (n > 0)
            hasReference = true;
        else if (isNameStart(at(i)))
            n = 1;
        else
            return 0;
        for (;;) {
            std::size_t part = bracedPart(i + n);
            if (part == 0)
                part = programVariable(i + n);
            if (part > 0) {
                hasReference = true;
                n += part;
            } else if (isNameChar(at(i + n))) {
                ++n;
            } else {
                return hasReference ? n : 0;
            }
        }
    }
    // Digits with an optional fraction and exponent, or a point, digits and an
    // optional exponent. A point needs a digit after it.
    std::size_t number(std::size_t i) const
    {
        std::size_t n = digits(i);
        if (at(i + n) == '.' && isAsciiDigit(at(i + n + 1)))
            n += 1 + digits(i + n + 1);
        if (n == 0)
            return 0;
        if (at(i + n) == 'E' || at(i + n) == 'e') {
            std::size_t sign = at(i + n + 1) == '+' || at(i + n + 1) == '-' ? 1 : 0;
            const std::size_t exponent = digits(i + n + 1 + sign);
            if (exponent > 0)
                n += 1 + sign + exponent;
        }
        return n;
    }
    // Characters up to the next newline (not counted); the input always ends with one.
    std::size_t toNewline(std::size_t i) const
    {
        std::size_t n = 0;
        while (i + n < input_.size() && input_[i + n] != '\n')
            ++n;
        return n;
    }

private:
    std::size_t digits(std::size_t i) const
    {
        std::size_t n = 0;
        while (isAsciiDigit(at(i + n)))
            ++n;
        return n;
    }

    const std::string &input_;
};

// The lengths of the name alternatives of rules 21-26 and 30-37, in rule order.
struct NameForms {
    std::size_t length[4]; // braced name, program variable, "@" name, name
};

NameForms nameFormsAt(const Cursor &cursor, std::size_t i)
{
    return {{cursor.bracedName(i), cursor.programVariable(i), cursor.atName(i), cursor.name(i)}};
}

std::string upperTrimmed(std::string_view text)
{
    return symbolKey(text).toStdString();
}

// The text before the first apostrophe outside double quotes.
std::string_view withoutComment(std::string_view text)
{
    return text.substr(0, findOutsideQuotes(text, '\''));
}

bool isMemberToken(int code)
{
    return code == tokenScalarMember || code == tokenMatrixMember || code == tokenPairMember;
}

// The rule that matched at the scan position: how much text it takes and how
// long the match was with its trailing context, which decides between rules.
struct RuleMatch {
    int rule = ruleIllegal;
    std::size_t length = 1; // the token's text, consumed
    std::size_t total = 1;  // with the trailing context, which is read again
};

// The rules that match at one position; the longest match wins, then the
// lower rule number. Rule 42 (any single character) always matches.
class Candidates {
public:
    void consider(int rule, std::size_t length, std::size_t total)
    {
        if (total > best_.total || (total == best_.total && rule < best_.rule))
            best_ = RuleMatch{rule, length, total};
    }
    const RuleMatch &best() const { return best_; }

private:
    RuleMatch best_;
};

// The rules of the exclusive start conditions: a quoted string (5), the
// variable list (8) and the rest (2, 9) of a string loop, a member after a
// dot (3, 27-29).
void matchExclusive(ScanCondition condition, const Cursor &in, std::size_t p,
                    Candidates &candidates)
{
    const char c = in.at(p);
    switch (condition) {
    case ScanCondition::quote: {
        std::size_t n = 0;
        while (in.at(p + n) != '"' && in.at(p + n) != '\n' && in.at(p + n) != '\0')
            ++n;
        candidates.consider(ruleQuoted, n, n + 1);
        return;
    }
    case ScanCondition::forList: {
        std::size_t q = p;
        while (in.at(q) == '%') {
            q += 1 + in.nameChars(q + 1);
            q += in.blanks(q);
        }
        if (q > p)
            candidates.consider(ruleForList, q - p, q - p);
        return;
    }
    case ScanCondition::forRest:
        if (c == '\n')
            candidates.consider(ruleForRestEnd, 1, 1);
        else
            candidates.consider(ruleForRest, in.toNewline(p), in.toNewline(p));
        return;
    case ScanCondition::member:
        if (c == '\n')
            candidates.consider(ruleMemberEnd, 1, 1);
        if (c == '.')
            candidates.consider(ruleMemberDot, 1, 1);
        if (const std::size_t n = in.name(p))
            candidates.consider(ruleMemberName, n, n);
        if (const std::size_t n = in.atName(p))
            candidates.consider(ruleMemberName + 1, n, n);
        return;
    case ScanCondition::initial:
        return;
    }
}

// The rules of INITIAL that do not read names: 0, 1, 4, 6, 7, 10-20, 38-41.
// lead is the count of blanks and tabs at a line start (0 elsewhere).
void matchSymbols(const Cursor &in, std::size_t p, bool lineStart, std::size_t lead,
                  Candidates &candidates)
{
    const char c = in.at(p);
    if (lineStart && in.at(p + lead) == '@')
        candidates.consider(ruleIgnoredLine, in.toNewline(p), in.toNewline(p) + 1);
    if (c == '\'')
        candidates.consider(ruleComment, 1, 1);
    if (c == '\n')
        candidates.consider(ruleNewline, 1, 1);
    if (c == '"')
        candidates.consider(ruleQuote, 1, 1);
    if (asciiUpper(c) == 'F' && asciiUpper(in.at(p + 1)) == 'O' &&
        asciiUpper(in.at(p + 2)) == 'R') {
        const std::size_t gap = in.blanks(p + 3);
        const std::size_t list = p + 3 + gap;
        const std::size_t chars = in.nameChars(list + 1);
        if (gap > 0 && in.at(list) == '%' && isDelimiter(in.at(list + 1 + chars)))
            candidates.consider(ruleStringFor, 3 + gap, 3 + gap + 1 + chars + 1);
    }
    if (c == '(' || c == ')')
        candidates.consider(c == '(' ? ruleOpen : ruleClose, 1, 1);
    if (lineStart && in.at(p + lead) == '=')
        candidates.consider(ruleDisplay, lead + 1, lead + 1);
    constexpr std::string_view comparisons[] = {">=", ">", "<=", "<", "==", "<>", "><"};
    for (int i = 0; i < 7; ++i) {
        const std::string_view op = comparisons[i];
        if (c == op[0] && (op.size() == 1 || in.at(p + 1) == op[1]))
            candidates.consider(ruleFirstComparison + i, op.size(), op.size());
    }
    if (asciiUpper(c) == 'N' && asciiUpper(in.at(p + 1)) == 'A' && isDelimiter(in.at(p + 2)))
        candidates.consider(ruleNA, 2, 3);
    if (const std::size_t n = in.number(p))
        candidates.consider(ruleNumber, n, n);
    if (c != '\0' && std::string_view("()*+,-/^").find(c) != std::string_view::npos)
        candidates.consider(ruleCharacter, 1, 1);
    if (c == '=')
        candidates.consider(ruleEquals, 1, 1);
    if (const std::size_t n = in.blanks(p))
        candidates.consider(ruleBlanks, n, n);
}

// The rules of INITIAL that read names: the first word of a statement
// (21-26, at a line start, after lead blanks) and names before a dot (30-33)
// or a delimiter (34-37).
void matchNames(const Cursor &in, std::size_t p, bool lineStart, std::size_t lead,
                Candidates &candidates)
{
    if (lineStart) {
        const NameForms forms = nameFormsAt(in, p + lead);
        const std::size_t leading[3] = {forms.length[0], forms.length[1], forms.length[3]};
        for (int form = 0; form < 3; ++form) {
            const std::size_t n = leading[form];
            if (n == 0)
                continue;
            const std::size_t gap = in.blanks(p + lead + n);
            if (in.at(p + lead + n + gap) == '=')
                candidates.consider(ruleLeadingEquals + form, lead + n + gap, lead + n + gap + 1);
            if (isDelimiter(in.at(p + lead + n)))
                candidates.consider(ruleLeadingWord + form, lead + n, lead + n + 1);
        }
    }
    const NameForms forms = nameFormsAt(in, p);
    for (int form = 0; form < 4; ++form) {
        const std::size_t n = forms.length[form];
        if (n > 0 && in.at(p + n) == '.')
            candidates.consider(ruleBeforeDot + form, n, n + 1);
        if (n > 0 && isDelimiter(in.at(p + n)))
            candidates.consider(ruleName + form, n, n + 1);
    }
}

// The rule that applies at position p of the input in the start condition.
RuleMatch bestMatch(const std::string &input, std::size_t p, ScanCondition condition)
{
    const Cursor in(input);
    Candidates candidates;
    if (condition != ScanCondition::initial) {
        matchExclusive(condition, in, p, candidates);
        return candidates.best();
    }
    // The scanner starts every text as if a newline had just been read.
    const bool lineStart = p == 0 || input[p - 1] == '\n';
    const std::size_t lead = lineStart ? in.blanks(p) : 0;
    matchSymbols(in, p, lineStart, lead, candidates);
    matchNames(in, p, lineStart, lead, candidates);
    return candidates.best();
}

} // namespace

MyScan::MyScan(ExecutionHandler &handler) : handler_(handler)
{
    input_ = "\n";
}

bool MyScan::setText(const vstring &text)
{
    position_ = 0;
    classifiedMembers_.clear();
    memberOfSubstitutedName_ = false;
    if (text.length() > maxStatementLength) {
        input_ = "\n";
        setErrorCode(errStatementTooLong);
        return false;
    }
    input_.assign(text.view());
    input_ += '\n';
    return true;
}

void MyScan::reset()
{
    parenDepth_ = 0;
    setLeftOfEquals(true);
    condition_ = ScanCondition::initial;
    position_ = 0;
}

int MyScan::scan()
{
    for (;;) {
        if (position_ >= input_.size()) {
            tokenValue_ = TokenValue{};
            return tokenEnd;
        }
        const RuleMatch match = bestMatch(input_, position_, condition_);
        tokenValue_ = TokenValue{};
        const int token = runAction(match.rule, match.length);
        if (token != noToken)
            return token;
    }
}

void MyScan::reportSyntaxError()
{
    parenDepth_ = 0;
    if (!errorPending())
        setErrorCode(errSyntax);
    condition_ = ScanCondition::initial;
    discardLine();
}

// Consumes the match's text and runs its rule's action; answers the token, or
// noToken when the scan goes on.
int MyScan::runAction(int rule, std::size_t length)
{
    const std::string text = input_.substr(position_, length);
    position_ += length;
    if (rule >= ruleFirstComparison && rule <= ruleLastComparison) {
        tokenValue_.code = comparisonTokens[rule - ruleFirstComparison];
        return tokenValue_.code;
    }
    if (rule >= ruleLeadingEquals && rule < ruleMemberDot) {
        const int token = classifyLeadingName(text, rule < ruleLeadingWord);
        if (token == tokenErrorToken)
            discardLine();
        return token;
    }
    if (rule >= ruleBeforeDot && rule < ruleName) {
        condition_ = ScanCondition::member;
        const int token = classifyName(text, 0);
        if (!errorPending())
            objectBeforeDot_ = tokenValue_.symbol;
        return token;
    }
    if (rule >= ruleName && rule < ruleNumber)
        return classifyName(text, 0);
    switch (rule) {
    case ruleIgnoredLine:
        return noToken; // the newline stays to end the statement
    case ruleComment:
        discardLine();
        return noToken;
    case ruleForRestEnd:
    case ruleMemberEnd:
        condition_ = ScanCondition::initial;
        objectBeforeDot_ = nullptr;
        return endOfStatement(tokenEol);
    case ruleNewline:
        return endOfStatement(tokenEol);
    case ruleQuoted: {
        condition_ = ScanCondition::initial;
        const int token = stringLiteral(text);
        if (input_[position_] == '"') {
            ++position_;
            return token;
        }
        // The string ran into the end of the statement: the newline stays.
        if (!errorPending())
            setErrorCode(errUnmatchedQuotes);
        checkEndOfStatement();
        return token;
    }
    case ruleQuote:
        condition_ = ScanCondition::quote;
        return noToken;
    case ruleStringFor:
        condition_ = ScanCondition::forList;
        tokenValue_.code = tokenFor;
        return tokenFor;
    case ruleForList:
        condition_ = ScanCondition::forRest;
        return stringLiteral(vstring(text).trimmed().view());
    case ruleForRest:
        condition_ = ScanCondition::initial;
        return stringLiteral(withoutComment(text));
    case ruleOpen:
    case ruleClose:
        parenDepth_ += rule == ruleOpen ? 1 : -1;
        tokenValue_.code = text[0];
        return text[0];
    case ruleDisplay:
        setLeftOfEquals(false);
        tokenValue_.code = tokenDisplay;
        return tokenDisplay;
    case ruleNA:
        tokenValue_.number = naValue;
        return tokenNumber;
    case ruleMemberDot:
    case ruleCharacter:
        tokenValue_.code = text[0];
        return text[0];
    case ruleMemberName:
    case ruleMemberName + 1:
        condition_ = ScanCondition::initial;
        return classifyMember(text);
    case ruleNumber:
        tokenValue_.number = toNumber(text);
        return tokenNumber;
    case ruleEquals:
        setLeftOfEquals(false);
        tokenValue_.code = '=';
        return '=';
    case ruleBlanks:
        return noToken;
    default:
        reportSyntaxError();
        return errorToken();
    }
}

// A statement ends: the next one starts left of its equals sign, and a
// parenthesis left open is error 23.
void MyScan::checkEndOfStatement()
{
    setLeftOfEquals(true);
    if (parenDepth_ != 0 && !errorPending())
        setErrorCode(errUnmatchedParenthesis);
    parenDepth_ = 0;
}

int MyScan::endOfStatement(int token)
{
    checkEndOfStatement();
    tokenValue_.code = token;
    return token;
}

int MyScan::stringLiteral(std::string_view text)
{
    if (errorPending())
        return errorToken();
    std::string name = "SLITERAL*";
    name.append(text);
    name += '*';
    Symbol *symbol = symbolFor(handler_, name, stringLiteralKind);
    if (errorPending())
        return errorToken();
    tokenValue_.symbol = symbol;
    return tokenString;
}

int MyScan::classifyName(std::string_view text, int request)
{
    if (errorPending())
        return errorToken();
    const std::string key = upperTrimmed(text);
    int subcode = 0;
    if (const int code = lookupKeyword(functionWords, key, &subcode)) {
        tokenValue_.code = subcode;
        return code;
    }
    if (const int code = lookupKeyword(equationMemberWords, key))
        request = code;
    Symbol *symbol = symbolFor(handler_, key, request);
    if (errorPending())
        return errorToken();
    tokenValue_.symbol = symbol;
    return isMemberToken(request) ? request : tokenName;
}

int MyScan::classifyMember(std::string_view text)
{
    if (errorPending())
        return errorToken();
    WorkfileNameLookup *lookup = workfileNameLookup();
    if (!lookup || !lookup->hasCurrentWorkfile()) {
        setErrorCode(errNoWorkfile);
        return errorToken();
    }
    const std::string key = upperTrimmed(text);
    vstring objectName;
    if (objectBeforeDot_) {
        objectName = objectBeforeDot_->name;
        if (objectBeforeDot_->kind == kindSubstitutedName) {
            memberOfSubstitutedName_ = true;
            if (substituteBraces(handler_, objectName) && substituteBare(handler_, objectName))
                objectName = symbolKey(objectName.view());
        }
    }
    if (errorPending())
        return errorToken();
    const int code = memberWordToken(objectName, key);
    if (errorPending())
        return errorToken();
    if (objectBeforeDot_)
        classifiedMembers_.push_back(MemberClassification{objectName, key, code});
    Symbol *symbol = symbolFor(handler_, key, code);
    if (errorPending())
        return errorToken();
    tokenValue_.symbol = symbol;
    return isMemberToken(code) ? code : tokenName;
}

int memberWordToken(const vstring &objectName, const std::string &member)
{
    int code = 0;
    NamedObjectInfo info;
    if (!objectName.isEmpty() && findWorkfileObject(objectName, info) && info.found) {
        int memberKind = 0;
        const int found = info.found->memberCode(vstring(member), &memberKind);
        code = found == memberCodeUnknown ? memberCodeUnknown : memberKind;
    }
    if (code == 0)
        code = lookupKeyword(equationMemberWords, member);
    return code == 0 ? tokenName : code;
}

bool memberClassificationsHold(const std::vector<MemberClassification> &members)
{
    if (members.empty())
        return true;
    WorkfileNameLookup *lookup = workfileNameLookup();
    if (errorPending() || !lookup || !lookup->hasCurrentWorkfile())
        return false;
    for (const MemberClassification &entry : members)
        if (memberWordToken(entry.objectName, entry.member) != entry.token || errorPending())
            return false;
    return true;
}

int MyScan::classifyLeadingName(std::string_view text, bool equalsFollows)
{
    if (errorPending())
        return errorToken();
    const std::string key = upperTrimmed(text);
    if (equalsFollows) {
        const int token = classifyName(key, 0);
        if (token != tokenName)
            return token;
        // A statement assigns only to an object that exists or that the same
        // statement declares.
        int resolved = kindUnknown;
        const int kind = nameKind(handler_, key, 0, tokenValue_.symbol, resolved);
        if (kind == kindNewName || (kind == kindSubstitutedName && resolved == kindNewName)) {
            setErrorWithText(errNotDefinedOrIllegal, vstring(key), vstring());
            return errorToken();
        }
        return errorPending() ? errorToken() : token;
    }
    int subcode = 0;
    if (const int code = lookupKeyword(languageWords, key, &subcode)) {
        std::string rest = key + input_.substr(position_);
        for (char &c : rest)
            if (c == '\t')
                c = ' ';
        if (!assignmentFollows(rest)) {
            tokenValue_.code = subcode;
            return code;
        }
    }
    return classifyName(key, 0);
}

// The handler's name flag follows: a bad name left of the equals sign is an
// illegal name (17), right of it an unrecognised one (201).
void MyScan::setLeftOfEquals(bool left)
{
    leftOfEquals_ = left;
    handler_.scannerNameFlag = left;
}

int MyScan::errorToken()
{
    tokenValue_ = TokenValue{};
    tokenValue_.code = errorCode();
    return tokenErrorToken;
}

// Drops the rest of the statement; the newline that ends it is read next.
void MyScan::discardLine()
{
    const std::size_t newline = input_.find('\n', position_);
    position_ = newline == std::string::npos ? input_.size() : newline;
}

bool assignmentFollows(std::string_view text)
{
    constexpr int maxCharacters = 255;
    ScanCursor scan(text);
    for (int read = 0; !scan.atEnd() && read < maxCharacters;) {
        const auto c = static_cast<unsigned char>(scan.current());
        if (c == ' ' && !scan.quoted()) {
            std::size_t next = scan.position();
            while (next < text.size() && text[next] == ' ')
                ++next;
            scan.advanceTo(next);
            if (scan.current() == '(' || scan.depth() > 0)
                continue;
            break;
        }
        if (c < 0x20 || c == 0x7F)
            break;
        // Inside quotes the characters are text: only the line's end stops the look.
        if (!scan.quoted() && (c == '@' || c >= 0x80 || (c == '=' && scan.depth() == 0)))
            break;
        scan.advance();
        ++read;
    }
    return scan.atTopLevel() && scan.current() == '=';
}

} // namespace zolvin
