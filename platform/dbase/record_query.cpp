// record_query.cpp: a recursive-descent reader of the query texts; every value becomes data
// of a clause, every column one of the fixed fields.
#include "platform/dbase/record_query.h"

#include <cctype>
#include <utility>

namespace zolvin::platform {

namespace {

// Turns the text of a condition, a column list or an order into fixed fields and plain values. A
// condition goes through QueryConditionReader, which holds one token at a time: readOr calls
// readAnd, that calls readFactor, and that reads a comparison or goes back down for "not" and
// parentheses. Each reader starts on the first token of its part and, on success, leaves token_ on
// the one after it. The first failure fills the shared error and travels up as false. Column lists
// and orders need no tokens and are scanned directly by readQueryColumn.
enum class QueryTokenKind { end, word, text, number, open, close, comma, comparison };

struct QueryToken {
    QueryTokenKind kind = QueryTokenKind::end;
    std::string text;         // the word, the text without quotes, the number, the operator
    std::size_t position = 0; // 1-based
};

// Characters of a bare word: letters, digits, "_", the pattern signs and the date point.
bool isQueryWordCharacter(char c)
{
    // The character functions are undefined for negative values, which a plain char may hold.
    // Bytes from 0x80 up count as word characters, so UTF-8 letters need no quotes.
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || byte >= 0x80 || c == '_' || c == '*' || c == '?' || c == '.';
}

// Used on keywords and column names; values keep the case the user wrote.
std::string queryLowerCased(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether a word reads as a number: digits with one optional point, a sign
// before them.
bool isQueryNumberText(const std::string &word)
{
    // The word is never empty here, as advance refuses an empty one first.
    std::size_t at = word[0] == '-' || word[0] == '+' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; at < word.size(); ++at) {
        if (std::isdigit(static_cast<unsigned char>(word[at])))
            digits = true;
        else if (word[at] == '.' && !point)
            point = true;
        else
            return false;
    }
    // At least one digit is needed: "-3", "1.5" and ".5" are numbers, while "-.", "1.2.3" and
    // "1990Q1" stay words.
    return digits;
}

// Keeps references to the text and the error, so both must outlive the reader. An instance reads
// one text once, since at_ is not set back.
class QueryConditionReader {
public:
    QueryConditionReader(const std::string &text, RecordQueryError &error) : text_(text), error_(error)
    {
    }

    bool read(RecordCondition &condition)
    {
        if (!advance())
            return false;
        // A blank text leaves the condition as the caller passed it; parseRecordCondition has
        // emptied it before.
        if (token_.kind == QueryTokenKind::end)
            return true;
        if (!readOr(condition, 0))
            return false;
        // A complete condition may be followed by nothing. In name = "x"); the readers stop at the
        // ")", which is refused here at position 11.
        if (token_.kind != QueryTokenKind::end)
            return fail("unexpected \"" + token_.text + "\"", token_.position);
        return true;
    }

private:
    // Returns false so that a reader can record the error and give up in one statement.
    bool fail(std::string detail, std::size_t position)
    {
        error_.detail = std::move(detail);
        error_.position = position;
        return false;
    }

    // Reads the next token into token_.
    bool advance()
    {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
        // The fresh token matters to readQuoted, which appends to its text. At the end of the text
        // the position becomes one past the last character, where a missing part is reported.
        token_ = QueryToken{};
        token_.position = at_ + 1;
        if (at_ >= text_.size())
            return true;
        const char c = text_[at_];
        if (c == '"' || c == '\'')
            return readQuoted(c);
        if (c == '(' || c == ')' || c == ',') {
            token_.kind = c == '(' ? QueryTokenKind::open : c == ')' ? QueryTokenKind::close : QueryTokenKind::comma;
            token_.text = std::string(1, c);
            ++at_;
            return true;
        }
        if (c == '=' || c == '<' || c == '>') {
            token_.kind = QueryTokenKind::comparison;
            token_.text = std::string(1, c);
            ++at_;
            // Joins "<=", ">=" and "<>". A second "=" after "=" is left as its own token, so "name
            // == 'x'" fails at position 7 where a value is expected.
            if (at_ < text_.size() &&
                ((c != '=' && text_[at_] == '=') || (c == '<' && text_[at_] == '>')))
                token_.text += text_[at_++];
            return true;
        }
        const std::size_t start = at_;
        // A sign is taken only at the front of a word: "obs>-3" gives the number -3, but "a-b"
        // splits into "a" and "-b", so a value with a dash inside needs quotes.
        if (c == '-' || c == '+')
            ++at_;
        while (at_ < text_.size() && isQueryWordCharacter(text_[at_]))
            ++at_;
        // Catches both a character that starts no token and a sign standing alone. Without it the
        // reader would not move forward on the first kind.
        if (at_ == start || (at_ == start + 1 && (c == '-' || c == '+')))
            return fail("unexpected character '" + std::string(1, c) + "'", start + 1);
        token_.text = text_.substr(start, at_ - start);
        token_.kind = isQueryNumberText(token_.text) ? QueryTokenKind::number : QueryTokenKind::word;
        return true;
    }

    bool readQuoted(char quote)
    {
        // Steps over the opening quote but remembers its place, as an unterminated text is
        // reported there and not at the end.
        const std::size_t start = at_++;
        token_.kind = QueryTokenKind::text;
        while (at_ < text_.size()) {
            if (text_[at_] != quote) {
                token_.text += text_[at_++];
                continue;
            }
            // A doubled quote stands for one, so 'it''s' reads as it's. The other kind of quote is
            // an ordinary character inside the text.
            if (at_ + 1 < text_.size() && text_[at_ + 1] == quote) {
                token_.text += quote;
                at_ += 2;
                continue;
            }
            ++at_;
            return true;
        }
        return fail("unterminated quoted text", start + 1);
    }

    // The word passed in must be lower case. A quoted "or" has the kind text and so is never taken
    // for the keyword.
    bool isWord(const char *word) const
    {
        return token_.kind == QueryTokenKind::word && queryLowerCased(token_.text) == word;
    }

    // Appends a part to a condition joined by or (anyOf) or and.
    static void append(RecordCondition &into, RecordCondition part)
    {
        // A lone plain clause is stored directly; anything else stays a group, because its
        // negation or its own and/or would be lost by merging. Clauses and groups thus land in
        // separate lists, and their order as written is not kept.
        if (!part.negated && part.groups.empty() && part.clauses.size() == 1)
            into.clauses.push_back(std::move(part.clauses[0]));
        else
            into.groups.push_back(std::move(part));
    }

    // Folds a one-part condition into its part.
    static RecordCondition simplified(RecordCondition condition)
    {
        // Without this, "(a or b)" would gain an extra layer at each level it passes through. A
        // negated wrapper is kept, since dropping it would turn the meaning round.
        if (!condition.negated && condition.clauses.empty() && condition.groups.size() == 1)
            return std::move(condition.groups[0]);
        return condition;
    }

    bool readOr(RecordCondition &condition, int depth)
    {
        // The limit bounds the recursion, and so the stack, whatever the length of the text. With
        // 64 levels allowed, the 65th "(" is read and the token after it, at position 66 in an
        // unbroken run, is refused.
        if (depth > maxRecordConditionDepth)
            return fail("condition nested too deeply", token_.position);
        RecordCondition any;
        any.anyOf = true;
        for (;;) {
            RecordCondition part;
            // Each part is a whole run of "and", which makes "and" bind closer: "a or b and c"
            // becomes the clause a beside a group of b and c.
            if (!readAnd(part, depth))
                return false;
            append(any, std::move(part));
            if (!isWord("or"))
                break;
            if (!advance())
                return false;
        }
        // With a single clause there is nothing to choose between, so it takes the same form as
        // one read without "or".
        if (any.clauses.size() == 1 && any.groups.empty())
            any.anyOf = false;
        condition = simplified(std::move(any));
        return true;
    }

    bool readAnd(RecordCondition &condition, int depth)
    {
        RecordCondition all;
        for (;;) {
            RecordCondition part;
            if (!readFactor(part, depth))
                return false;
            append(all, std::move(part));
            if (!isWord("and"))
                break;
            if (!advance())
                return false;
        }
        condition = simplified(std::move(all));
        return true;
    }

    bool readFactor(RecordCondition &condition, int depth)
    {
        // Needed beside the check in readOr because a chain of "not" calls readFactor directly and
        // never passes there.
        if (depth > maxRecordConditionDepth)
            return fail("condition nested too deeply", token_.position);
        if (isWord("not")) {
            if (!advance())
                return false;
            // Reads one factor and not a whole condition, so "not obs > 12 and freq = m" negates
            // just the comparison with 12.
            RecordCondition inner;
            if (!readFactor(inner, depth + 1))
                return false;
            // The inner condition is wrapped instead of marked, as it may be negated already: "not
            // not x" must keep both negations.
            condition = RecordCondition{};
            append(condition, std::move(inner));
            condition.negated = true;
            return true;
        }
        if (token_.kind == QueryTokenKind::open) {
            // Saved now because reading the inside overwrites token_. For "(name = 'x'" the
            // message names position 1 while the error's own position is 12, where the ")" was
            // expected.
            const std::size_t opened = token_.position;
            if (!advance() || !readOr(condition, depth + 1))
                return false;
            if (token_.kind != QueryTokenKind::close)
                return fail("missing \")\" for the \"(\" at position " + std::to_string(opened),
                            token_.position);
            return advance();
        }
        return readComparison(condition);
    }

    bool readComparison(RecordCondition &condition)
    {
        if (token_.kind == QueryTokenKind::end)
            return fail("expected a column", token_.position);
        // A column must be a bare word; a quoted name or a number is refused even if it spells a
        // column.
        if (token_.kind != QueryTokenKind::word)
            return fail("expected a column, found \"" + token_.text + "\"", token_.position);
        RecordClause clause;
        if (!recordFieldOfName(queryLowerCased(token_.text), clause.field))
            return fail("unknown column \"" + token_.text + "\"", token_.position);
        if (!advance())
            return false;
        if (!readOperator(clause.kind))
            return false;
        // Bare words serve as values, so freq = m works without quotes. Keywords are not set apart
        // here: after an operator, "or" is a value.
        if (token_.kind != QueryTokenKind::text && token_.kind != QueryTokenKind::number &&
            token_.kind != QueryTokenKind::word)
            return fail(token_.kind == QueryTokenKind::end ? "expected a value"
                                                      : "expected a value, found \"" +
                                                            token_.text + "\"",
                        token_.position);
        clause.value = token_.text;
        // Only an unquoted number sets this flag: 160 does, "160" in quotes does not.
        clause.number = token_.kind == QueryTokenKind::number;
        condition = RecordCondition{};
        condition.clauses.push_back(std::move(clause));
        return advance();
    }

    bool readOperator(RecordClause::Kind &kind)
    {
        static const std::pair<const char *, RecordClause::Kind> operators[] = {
            {"=", RecordClause::Kind::equals},       {"<>", RecordClause::Kind::notEquals},
            {"<", RecordClause::Kind::less},         {"<=", RecordClause::Kind::lessOrEqual},
            {">", RecordClause::Kind::greater},      {">=", RecordClause::Kind::greaterOrEqual},
            {"matches", RecordClause::Kind::matches}};
        // Lower-cased so that MATCHES is found too. The kind test below keeps a quoted "matches"
        // from passing as an operator.
        const std::string word = queryLowerCased(token_.text);
        if (token_.kind == QueryTokenKind::comparison || token_.kind == QueryTokenKind::word)
            for (const auto &[name, value] : operators)
                if (word == name) {
                    kind = value;
                    return advance();
                }
        return fail(token_.kind == QueryTokenKind::end
                        ? "expected a comparison"
                        : "expected a comparison, found \"" + token_.text + "\"",
                    token_.position);
    }

    const std::string &text_;
    RecordQueryError &error_;
    // Stands just past token_, so the reader looks one token ahead and no further.
    std::size_t at_ = 0; // next character
    QueryToken token_;        // the current token
};

// Skips blanks from at; the position after them.
std::size_t skipQueryBlanks(const std::string &text, std::size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// Reads one column name at at (blanks before it skipped); at moves past it.
bool readQueryColumn(const std::string &text, std::size_t &at, RecordField &field,
                RecordQueryError &error)
{
    at = skipQueryBlanks(text, at);
    const std::size_t start = at;
    // Narrower than a bare word in a condition: pattern signs, points and bytes outside ASCII end
    // the name.
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) ||
                                text[at] == '_'))
        ++at;
    // Reached for a gap in a list as well: "freq,,start" is refused at position 6, the second
    // comma.
    if (at == start) {
        error.detail = at < text.size() ? "expected a column, found '" + text.substr(at, 1) + "'"
                                        : "expected a column";
        error.position = start + 1;
        return false;
    }
    const std::string name = text.substr(start, at - start);
    if (recordFieldOfName(queryLowerCased(name), field))
        return true;
    error.detail = "unknown column \"" + name + "\"";
    error.position = start + 1;
    return false;
}

} // namespace

bool parseRecordCondition(const std::string &text, RecordCondition &condition,
                          RecordQueryError &error)
{
    condition = RecordCondition{};
    QueryConditionReader reader(text, error);
    if (reader.read(condition))
        return true;
    // Emptied again because the reader may have filled it before meeting a stray token. An empty
    // condition selects all records, so the caller must heed the false.
    condition = RecordCondition{};
    return false;
}

bool parseRecordColumns(const std::string &text, std::vector<RecordField> &fields,
                        RecordQueryError &error)
{
    fields.clear();
    if (skipQueryBlanks(text, 0) == text.size())
        return true;
    std::size_t at = 0;
    for (;;) {
        RecordField field = RecordField::name;
        // On failure the columns read so far remain in fields; "freq, colour" leaves freq there.
        if (!readQueryColumn(text, at, field, error))
            return false;
        fields.push_back(field);
        at = skipQueryBlanks(text, at);
        if (at == text.size())
            return true;
        if (text[at] != ',') {
            error.detail = "expected \",\" or the end, found '" + text.substr(at, 1) + "'";
            error.position = at + 1;
            return false;
        }
        // Past the comma another column must follow, so "freq," is refused at position 6.
        ++at;
    }
}

bool parseRecordOrder(const std::string &text, RecordField &field, bool &descending,
                      RecordQueryError &error)
{
    field = RecordField::name;
    descending = false;
    std::size_t at = skipQueryBlanks(text, 0);
    if (at == text.size())
        return true;
    if (!readQueryColumn(text, at, field, error))
        return false;
    at = skipQueryBlanks(text, at);
    const std::size_t start = at;
    // Takes the whole run of letters, so "descending" is compared as one word and not accepted for
    // its first four letters.
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
        ++at;
    const std::string word = queryLowerCased(text.substr(start, at - start));
    if (word == "desc" || word == "asc") {
        descending = word == "desc";
        at = skipQueryBlanks(text, at);
        if (at == text.size())
            return true;
    } else if (start == text.size()) {
        return true;
    }
    // Also reached when something follows a valid direction: "obs desc, name" is refused at
    // position 5, with field and descending already set.
    error.detail = "unexpected \"" + text.substr(start) + "\" after the order column";
    error.position = start + 1;
    return false;
}

std::string describeRecordQueryError(const RecordQueryError &error)
{
    return error.detail + " at position " + std::to_string(error.position);
}

} // namespace zolvin::platform
