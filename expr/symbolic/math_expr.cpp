// math_expr.cpp: the symbolic library's parser, printer, lists and classification.
#include "expr/symbolic/math_expr.h"

#include "core/dates/basedate.h"
#include "core/text/na.h"
#include "core/text/scan_cursor.h"
#include "core/text/text_case.h"
#include "expr/expression_tokens.h"
#include "expr/opcode_kernels_internal.h"
#include "expr/symbolic/math_node_internal.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

namespace zolvin {

namespace {

// The blanks a raw group drops outside quotes.
bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Deepest nesting of parentheses, operators and lag expansions a text may use.
constexpr int maxParseDepth = 200;
// Largest lag polynomial of D and the percent changes (as the compiler).
constexpr int maxLagTerms = 400;

std::string upperCase(std::string_view text)
{
    std::string result(text);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // plain char gives for bytes above 127 on many platforms.
    for (char &c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Reads an optionally signed integer that is the whole text.
bool readInteger(std::string_view text, int &value)
{
    // On failure value is left untouched, so a caller can keep its default. An empty text, a lone
    // sign or any character that is not a digit fails.
    if (text.empty())
        return false;
    std::size_t start = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (start == text.size())
        return false;
    long long result = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        // The bound is tested before the next digit is added, so the largest result is 100000000 *
        // 10 + 9 = 1000000009, which still fits an int with either sign.
        if (!std::isdigit(static_cast<unsigned char>(text[i])) || result > 100000000)
            return false;
        result = result * 10 + (text[i] - '0');
    }
    value = static_cast<int>(text[0] == '-' ? -result : result);
    return true;
}

// The workfile's periods per year (1 without a workfile).
int workfilePeriodsPerYear()
{
    const workfile *wf = currentWorkfile();
    // The floor of 1 keeps the result usable as a lag distance and as an exponent in
    // parseLagFunction, which would build a lag of 0 from a zero period count.
    return wf && wf->dates() ? std::max(1, static_cast<int>(wf->dates()->periods)) : 1;
}

// A symbol that lags with the observation: a series or an unknown name.
bool isLaggableSymbol(const MathNode &node)
{
    // A symbol qualifies bare (key equals base) or with an integer group already read as a lag. X
    // and X(-1) move, while X(A) stays put, since its group is not a lag that can be added to.
    // Names starting with '@' and opaque symbols stay put as well.
    return node.kind == MathNodeKind::Symbol && !node.opaque && node.base[0] != '@' &&
           (node.typeCode == 44 || node.typeCode == 45) && (node.lagged || node.key == node.base);
}

// The node with every series symbol moved by shift observations.
MathNodePtr shiftNode(const MathNodePtr &node, int shift)
{
    // Shift 0 hands back the same node, so the lag 0 term of an expansion shares the argument's
    // tree instead of copying it.
    if (shift == 0)
        return node;
    // Shifts add up: X(-1) moved by -2 becomes X(-3). Symbols that cannot lag are returned as they
    // are, so C(1)*X moved by -1 keeps C(1) when C is declared as a coefficient.
    if (node->kind == MathNodeKind::Symbol)
        return isLaggableSymbol(*node) ? makeLaggedSymbol(*node, node->lag + shift) : node;
    if (node->args.empty())
        return node;
    // The node is copied before its arguments are replaced, because the unshifted tree is still in
    // use by the other terms of the same expansion.
    auto copy = std::make_shared<MathNode>(*node);
    for (auto &arg : copy->args)
        arg = shiftNode(arg, shift);
    return copy;
}

// A recursive-descent reader of formula texts with the compiler's precedence.
class MathParser {
public:
    // The parser keeps the table pointer and a view of the text without copying either, so both
    // must outlive it, including the later call to failureMessage.
    MathParser(const MathSymTable *table, std::string_view text) : table_(table), text_(text) {}

    MathNodePtr parseAll(bool &leadingPlus)
    {
        // The grammar methods expect token_ to hold the token they start at, so the first one is
        // loaded here before any of them runs.
        advance();
        // parseUnary drops a plus sign without making a node, so this flag is the one trace of it
        // that lets toText print the sign again.
        leadingPlus = token_ == "+";
        MathNodePtr root = parseOr();
        // A token left over after a complete expression is an error: in "X Y" the parse stops
        // after X with Y still in token_.
        if (!root || failed_ || !token_.empty())
            return nullptr;
        return root;
    }
    // Why the text did not parse, after `parseAll` failed: the token it
    // stopped at, or the end of the text.
    std::string failureMessage() const
    {
        const std::string quotedText = "\"" + std::string(text_) + "\"";
        if (depth_ > maxParseDepth)
            return "nesting too deep in " + quotedText;
        if (token_.empty())
            return "unexpected end of " + quotedText;
        return "unexpected \"" + token_ + "\" in " + quotedText;
    }

private:
    void advance()
    {
        // A text the tokenizer rejects sets failed_ and empties token_. The operator loops then
        // find nothing to match and stop, and parsePrimary refuses to go on.
        if (!readToken(position_, token_)) {
            failed_ = true;
            token_.clear();
        }
    }
    std::string peek() const
    {
        // Reads from a copy of position_, so looking ahead leaves the parser's own position and
        // token unchanged.
        std::string token;
        int position = position_;
        if (!readToken(position, token))
            return std::string();
        return token;
    }
    // The formula tokenizer, with the braces of lists as tokens of their own
    // (the tokenizer counts them as name characters).
    bool readToken(int &position, std::string &token) const
    {
        const int size = static_cast<int>(text_.size());
        // Blanks are skipped here first so that a brace is seen before the tokenizer can take it
        // as the start of a name.
        while (position < size && static_cast<unsigned char>(text_[position]) <= ' ')
            ++position;
        if (position < size && (text_[position] == '{' || text_[position] == '}')) {
            token.assign(1, text_[position++]);
            return true;
        }
        int start = 0;
        if (!nextExpressionToken(text_, position, token, start))
            return false;
        // A brace inside a token ends it, and position goes back to the brace so that it is read
        // next. In "{X,Y}" the tokenizer gives "Y}" from start 3; the brace is at 1 in it, so the
        // token becomes "Y" and position 4. Quoted tokens keep their braces.
        const std::size_t brace = token.find_first_of("{}");
        if (brace != std::string::npos && token[0] != '"') {
            position = start + static_cast<int>(brace);
            token.resize(brace);
        }
        return true;
    }
    bool expect(const char *token)
    {
        // On a mismatch the token is not consumed, so failureMessage can still name it.
        if (token_ != token) {
            failed_ = true;
            return false;
        }
        advance();
        return true;
    }
    MathNodePtr fail()
    {
        failed_ = true;
        return nullptr;
    }
    // Counts one level of nesting; false (failed) beyond the limit.
    bool enter()
    {
        // Called on entry to the rules that recurse. One pair of parentheses costs two levels, one
        // in parseOr and one in parseUnary, so a name inside 99 pairs reaches 2 + 2 * 99 = 200 and
        // is the deepest that passes.
        if (++depth_ > maxParseDepth)
            failed_ = true;
        return !failed_;
    }

    // Lowest level of the grammar. AND (91) and OR (92) share one precedence and group from the
    // left, so A OR B AND C is (A OR B) AND C. The words are matched in upper case, so "and" works
    // too.
    MathNodePtr parseOr()
    {
        if (!enter())
            return nullptr;
        MathNodePtr left = parseComparison();
        while (left && !failed_) {
            const std::string word = upperCase(token_);
            const int op = word == "AND" ? 91 : word == "OR" ? 92 : 0;
            if (op == 0)
                break;
            advance();
            MathNodePtr right = parseComparison();
            if (!right)
                return fail();
            left = makeBinary(op, left, right);
        }
        --depth_;
        return left;
    }
    // The comparison at the token (blanks allowed inside), 0 when none.
    int comparisonOperator()
    {
        if (token_ != "<" && token_ != ">" && token_ != "=")
            return 0;
        const char first = token_[0];
        // The two characters of a pair arrive as separate tokens, so the second is peeked at and
        // consumed only once it is known to belong. In A<-1 the "-" does not pair, the code is 95
        // and the sign is left to the right operand.
        const std::string next = peek();
        const char second = next.size() == 1 ? next[0] : 0;
        // This is the code of the single character; a recognised pair replaces it below. Either
        // order of a pair gives the same code, so "=>" and ">=" are both 96, and "<>" and "><" are
        // both 98.
        int op = first == '<' ? 95 : first == '>' ? 94 : 93;
        bool pair = true;
        if (first == '<' && second == '=')
            op = 97;
        else if (first == '<' && second == '>')
            op = 98;
        else if (first == '>' && second == '<')
            op = 98;
        else if (first == '>' && second == '=')
            op = 96;
        else if (first == '=' && second == '>')
            op = 96;
        else if (first == '=' && second == '<')
            op = 97;
        else
            pair = false;
        advance();
        if (pair)
            advance();
        return op;
    }
    MathNodePtr parseComparison()
    {
        // Comparisons chain from the left as ordinary binary operators: A<B<C is (A<B)<C, which
        // compares the outcome of the first with C.
        MathNodePtr left = parseSum();
        while (left && !failed_) {
            const int op = comparisonOperator();
            if (op == 0)
                break;
            MathNodePtr right = parseSum();
            if (!right)
                return fail();
            left = makeBinary(op, left, right);
        }
        return left;
    }
    MathNodePtr parseSum()
    {
        // Operands are products, so these bind tighter than sums, and the loop groups from the
        // left: A-B-C becomes (A-B)-C.
        MathNodePtr left = parseProduct();
        while (left && !failed_ && (token_ == "+" || token_ == "-")) {
            const int op = token_ == "+" ? 82 : 83;
            advance();
            MathNodePtr right = parseProduct();
            if (!right)
                return fail();
            left = makeBinary(op, left, right);
        }
        return left;
    }
    MathNodePtr parseProduct()
    {
        // The same left grouping holds here: A/B*C is (A/B)*C.
        MathNodePtr left = parseUnary();
        while (left && !failed_ && (token_ == "*" || token_ == "/")) {
            const int op = token_ == "*" ? 85 : 86;
            advance();
            MathNodePtr right = parseUnary();
            if (!right)
                return fail();
            left = makeBinary(op, left, right);
        }
        return left;
    }
    // Unary signs bind below "^": -X^2 is -(X^2).
    MathNodePtr parseUnary()
    {
        if (!enter())
            return nullptr;
        // A minus makes a negation node around the rest, while a plus adds no node. Both recurse,
        // so a run of signs such as --X is accepted and counts against the nesting limit.
        MathNodePtr result;
        if (token_ == "-") {
            advance();
            MathNodePtr operand = parseUnary();
            result = operand ? makeNegate(operand) : nullptr;
        } else if (token_ == "+") {
            advance();
            result = parseUnary();
        } else {
            result = parsePower();
        }
        --depth_;
        return failed_ ? nullptr : result;
    }
    // "^" is left-associative; its right operand may carry signs (2^-1).
    MathNodePtr parsePower()
    {
        // 2^3^2 is read as (2^3)^2, which is 64 and not 512. This works because parseExponent
        // takes a single primary when no minus sign precedes it and leaves the next "^" to this
        // loop.
        MathNodePtr left = parsePrimary();
        while (left && !failed_ && token_ == "^") {
            advance();
            MathNodePtr right = parseExponent();
            if (!right)
                return fail();
            left = makeBinary(88, left, right);
        }
        return left;
    }
    // The exponent after "^". Signs there bind as the compiler binds them:
    // the last sign to the operand that follows, which then takes the further
    // "^" of the chain, and the other signs outside: A^-X^B is A^((-X)^B).
    MathNodePtr parseExponent()
    {
        if (!enter())
            return nullptr;
        int signs = 0;
        while (token_ == "-" || token_ == "+") {
            // Only minus signs are counted. A plus is consumed without effect, so A^+X^B is still
            // (A^X)^B.
            signs += token_ == "-" ? 1 : 0;
            advance();
        }
        MathNodePtr result = parsePrimary();
        // With a minus sign the operand takes over the rest of the chain. For A^-X^B, X is
        // negated, the loop finds "^" and builds (-X)^B, and parsePower then makes A^((-X)^B).
        if (result && signs > 0) {
            result = makeNegate(result);
            while (result && !failed_ && token_ == "^") {
                advance();
                MathNodePtr right = parseExponent();
                result = right ? makeBinary(88, result, right) : nullptr;
            }
            // Starts at 1 because one minus is already on the operand. A^--X^B has two, so the
            // second goes outside: A^(-((-X)^B)).
            for (int n = 1; result && n < signs; ++n)
                result = makeNegate(result);
        }
        --depth_;
        return failed_ ? nullptr : result;
    }

    MathNodePtr parsePrimary()
    {
        if (failed_ || token_.empty())
            return fail();
        if (token_ == "(") {
            advance();
            MathNodePtr inner = parseOr();
            if (!inner || !expect(")"))
                return fail();
            return inner;
        }
        if (token_ == "{")
            return parseList();
        // A copy is needed, because the advance calls below overwrite token_ while the word is
        // still in use.
        const std::string word = token_;
        // Operators, closing brackets and quoted strings cannot start an operand and fail here.
        if (!std::isalnum(static_cast<unsigned char>(word[0])) && word[0] != '@' &&
            word[0] != '_' && word[0] != '.')
            return fail();
        // The first character test lets digits and "." through and keeps out letters and "@". A
        // word that starts with a digit but is not a number goes on to be read as a name.
        if (word[0] <= '9' && isExpressionNumberText(word)) {
            advance();
            return makeNumber(std::strtod(word.c_str(), nullptr));
        }
        const bool at = word[0] == '@';
        // The "@" is split off and passed on as a flag, so parseWord can test one spelling of each
        // name. A lone "@" leaves an empty name and fails.
        const std::string name = upperCase(at ? std::string_view(word).substr(1) : word);
        if (name.empty())
            return fail();
        // The name is consumed before parseWord runs, so token_ is then whatever follows it.
        // rawGroup and parseArguments rely on this to find their "(".
        advance();
        return parseWord(name, at);
    }

    MathNodePtr parseList()
    {
        advance();
        std::vector<MathNodePtr> members;
        // Empty braces are a valid list without members. They need their own branch because
        // parseOr fails on "}", which is also why a trailing comma as in {X,} is refused.
        if (token_ == "}") {
            advance();
            return makeList(std::move(members));
        }
        while (!failed_) {
            MathNodePtr member = parseOr();
            if (!member)
                return fail();
            members.push_back(member);
            if (token_ == ",") {
                advance();
                continue;
            }
            if (!expect("}"))
                return fail();
            break;
        }
        return makeList(std::move(members));
    }

    // The order of the tests decides what a name means. Built-in words come before the symbol
    // table is asked, so D is read as the difference function even if a symbol D was declared. The
    // words tested before the check of at work with or without "@".
    MathNodePtr parseWord(const std::string &name, bool at)
    {
        if (name == "NA")
            return makeNumber(naValue);
        if (name == "RND")
            return makeFunction(10, {});
        if (name == "NRND")
            return makeFunction(11, {});
        if (name == "D")
            return parseLagFunction(199);
        if (name == "DLOG")
            return parseLagFunction(198);
        // AND and OR are operators, so meeting one where an operand should stand is an error.
        if (name == "AND" || name == "OR")
            return fail();
        if (name.size() == 3 && shortFunctionCode(name) != 0)
            return parseFunction(shortFunctionCode(name));
        // Without "@" the remaining names are symbols. The function lookups below are reached by
        // "@" names only.
        if (!at)
            return parseSymbol(name, false);
        if (name == "COEF")
            return parseSymbol("@" + name, false);
        if (const int code = atFunctionCode(name); code != 0) {
            // These codes are expanded into plain arithmetic over lags during parsing, so no
            // function node with such a code is made here.
            if ((code >= 33 && code <= 38) || code == 100 || code == 101)
                return parseLagFunction(code);
            // These functions become opaque symbols: their arguments stay as text inside the key
            // and are not parsed into nodes.
            if (code >= 178 && code <= 192)
                return parseSymbol("@" + name, true);
            // Code 32 is stored as 27, so both forms print with the same keyword and compare equal
            // in sameNode.
            return parseFunction(code == 32 ? 27 : code);
        }
        if (const int code = dateFunctionCode(name); code != 0) {
            if (code == 14)
                return makeFunction(11, {});
            // A group after one of these names is read and dropped, because the node takes no
            // arguments. If its closing parenthesis is absent, rawGroup sets failed_ and
            // parseUnary turns the result into null. Codes above 17 fall through and become
            // symbols.
            if (code <= 17) {
                (void)rawGroup();
                return makeFunction(code, {});
            }
        }
        return parseSymbol("@" + name, false);
    }

    // The parenthesised group that follows, blanks outside quotes removed and
    // upper-cased outside quotes, with its parentheses; empty when none.
    std::string rawGroup()
    {
        // Returning an empty text here is not a failure. A caller tells the two cases apart by
        // failed_.
        if (token_ != "(")
            return std::string();
        // token_ is "(": it is the character just before position_.
        const std::size_t open = static_cast<std::size_t>(position_) - 1;
        const std::size_t end = groupEnd(text_, open);
        if (end == std::string_view::npos) {
            failed_ = true;
            return std::string();
        }
        // Symbols are told apart by their key text, so c( 3 ) and C(3) must end up with the same
        // spelling to count as one symbol.
        std::string group = withoutBlanksOutsideQuotes(
            std::string_view(text_).substr(open, end - open), isSpaceOrTab);
        mapOutsideQuotes(group, asciiUpper);
        // The group was scanned as raw text and not as tokens, so the position jumps past its
        // closing parenthesis before the next token is read.
        position_ = static_cast<int>(end);
        advance();
        return group;
    }

    MathNodePtr parseSymbol(const std::string &name, bool opaque)
    {
        const std::string group = rawGroup();
        if (failed_)
            return nullptr;
        auto node = std::make_shared<MathNode>();
        node->kind = MathNodeKind::Symbol;
        node->base = name;
        // An opaque symbol gets type 35 without asking the table, and @COEF gets 43. Other names,
        // including those with "@", go through symbolType.
        node->opaque = opaque;
        node->typeCode = opaque ? 35 : name == "@COEF" ? 43 : symbolType(name);
        node->key = name + group;
        int lag = 0;
        // An integer group after a series or unknown name is a lag. For X(-1) the group is "(-1)",
        // its inside "-1" gives lag -1, and the key is rebuilt from the number, so X(+1) and X(1)
        // agree and X(0) becomes X. For other types the group stays part of the key, as in C(3).
        if (!opaque && name[0] != '@' && (node->typeCode == 44 || node->typeCode == 45) &&
            group.size() > 2 &&
            readInteger(std::string_view(group).substr(1, group.size() - 2), lag)) {
            return makeLaggedSymbol(*node, lag);
        }
        return node;
    }
    int symbolType(const std::string &name) const
    {
        // With a table its answer is final. Without one, four date names count as 44 and the rest
        // as 45, so any plain name can carry a lag.
        if (table_)
            return table_->typeOf(name);
        if (name == "@YEAR" || name == "@MONTH" || name == "@QUARTER" || name == "@DAY")
            return 44;
        return 45;
    }

    // "(" arguments ")" with the count the function takes.
    bool parseArguments(std::vector<MathNodePtr> &args)
    {
        // At least one argument is required: "()" fails because parseOr finds no operand at ")".
        // Functions without arguments are therefore built in parseWord and do not come here.
        if (!expect("("))
            return false;
        while (!failed_) {
            MathNodePtr arg = parseOr();
            if (!arg)
                return false;
            args.push_back(arg);
            if (token_ == ",") {
                advance();
                continue;
            }
            return expect(")");
        }
        return false;
    }
    MathNodePtr parseFunction(int code)
    {
        if (!enter())
            return nullptr;
        std::vector<MathNodePtr> args;
        // The count must match exactly; there are no optional arguments except in
        // parseLagFunction.
        if (!parseArguments(args) || static_cast<int>(args.size()) != functionArgumentCount(code))
            return fail();
        --depth_;
        return makeFunction(code, std::move(args));
    }

    // An integer argument of a lag function: a number, possibly signed.
    bool integerArgument(const MathNodePtr &arg, int &value)
    {
        // The parser reads -2 as a negation of 2 and not as a number, so the argument is
        // simplified before the test. The limit of 1e6 keeps the conversion to int in range and
        // lets n + s be added without overflow.
        MathNodePtr folded = simplifyNode(arg);
        if (folded->kind != MathNodeKind::Number || isNA(folded->value) ||
            folded->value != std::floor(folded->value) || std::fabs(folded->value) > 1e6)
            return false;
        value = static_cast<int>(folded->value);
        return true;
    }

    // D, DLOG, the percent changes and the moving sums, expanded as the
    // compiler expands them over lags of the series symbols.
    MathNodePtr parseLagFunction(int code)
    {
        if (!enter())
            return nullptr;
        std::vector<MathNodePtr> args;
        if (!parseArguments(args) || args.size() > 3)
            return fail();
        int n = 0;
        int s = 0;
        if ((args.size() > 1 && !integerArgument(args[1], n)) ||
            (args.size() > 2 && !integerArgument(args[2], s)) || n < 0 || s < 0)
            return fail();
        const int periods = workfilePeriodsPerYear();
        const bool percent = code >= 33 && code <= 38;
        std::vector<double> c;
        // For these codes the second argument is the distance to the earlier observation, 1 when
        // omitted. It moves to s and n is cleared, so c gets the single later weight -1 at s.
        if (code == 33 || code == 36 || code == 34 || code == 37) {
            s = std::max(n, 1);
            n = 0;
        }
        // These compare with the same period a year earlier: with 12 periods per year the lag is
        // 12, and without a workfile it is 1. Arguments given for n and s are overridden.
        if (code == 35 || code == 38) {
            n = 0;
            s = periods;
        }
        if (code == 100 || code == 101) {
            // For the moving forms n is the window length and must be given, since an omitted n is
            // 0 and fails. With n = 3 the weights are 1, 1, 1 for lags 0 to 2.
            if (n - 1 < 0 || n - 1 >= maxLagTerms)
                return fail();
            c.assign(n, 1.0);
        } else {
            // A plain D(X) or DLOG(X) means one difference. With a seasonal distance n may stay 0,
            // so D(X,0,4) is X-X(-4).
            if (!percent && n < 1 && s == 0)
                n = 1;
            const int m = n + s;
            if (m >= maxLagTerms)
                return fail();
            c.assign(m + 1, 0.0);
            c[0] = 1.0;
            // Multiplies by (1 - L) once per pass, L being a lag of one. The inner loop runs
            // downward so that c[k - 1] still holds the weight from the previous pass. For n = 2
            // the weights go from 1,0,0 to 1,-1,0 and then to 1,-2,1.
            for (int power = 0; power < n; ++power)
                for (int k = power + 1; k >= 1; --k)
                    c[k] -= c[k - 1];
            // Multiplies by (1 - L^s), again from the top down: when s is not above n, going up
            // would subtract weights already changed. With n = 1 and s = 4 the result is
            // 1,-1,0,0,-1,1, which means X-X(-1)-X(-4)+X(-5).
            if (s > 0)
                for (int k = n; k >= 0; --k)
                    c[k + s] -= c[k];
            c[0] = 1.0;
        }
        MathNodePtr e = args[0];
        // Gives the argument moved back by j. For DLOG function 26 goes around the moved argument,
        // so the differences are taken between the transformed values.
        auto lagged = [&](int j) {
            MathNodePtr term = shiftNode(e, -j);
            return code == 198 ? makeFunction(26, {term}) : term;
        };
        MathNodePtr result = lagged(0);
        for (int j = 1; j < static_cast<int>(c.size()); ++j) {
            // Zero weights would add useless terms, and a seasonal difference has many of them.
            if (c[j] == 0.0)
                continue;
            MathNodePtr term = lagged(j);
            // A weight other than 1 or -1 becomes a factor and its sign chooses plus or minus
            // below, so D(X,2) is X-X(-1)*2+X(-2).
            if (std::fabs(c[j]) != 1.0)
                term = makeBinary(85, term, makeNumber(std::fabs(c[j])));
            if (c[j] > 0.0) {
                result = makeBinary(82, result, term);
                continue;
            }
            if (!percent) {
                result = makeBinary(83, result, term);
                continue;
            }
            // The percent codes reach this once, at j = s, since their other weights are zero. The
            // ratio of the current to the earlier value is raised to the periods per year for
            // codes 34 and 37, then reduced by 1, then scaled by 100 for 36 to 38. Code 37 with 4
            // periods gives ((X/X(-1))^4-1)*100.
            result = makeBinary(86, result, term);
            if (code == 34 || code == 37)
                result = makeBinary(88, result, makeNumber(periods));
            result = makeBinary(83, result, makeNumber(1.0));
            if (code == 36 || code == 37 || code == 38)
                result = makeBinary(85, result, makeNumber(100.0));
        }
        // Code 100 divides the moving sum by its length, which makes it an average; 101 stays a
        // sum.
        if (code == 100)
            result = makeBinary(86, result, makeNumber(n));
        --depth_;
        return result;
    }

    const MathSymTable *table_;
    std::string_view text_;
    // Index just past token_ in text_. rawGroup depends on this to find the "(" it starts from.
    int position_ = 0;
    // The current token, empty at the end of the text and after a tokenizer failure.
    std::string token_;
    // Once set it is not cleared again, so a parser object serves for one text.
    bool failed_ = false;
    int depth_ = 0;
};

// The printing precedence of a node: 1 AND/OR, 2 comparisons, 3 sums, 4
// products, 5 negations and negative numbers, 6 powers, 7 atoms.
int precedence(const MathNode &node)
{
    switch (node.kind) {
    case MathNodeKind::Number:
        // signbit also catches negative zero, which prints as "-0" and so needs the same
        // parentheses as other negative numbers. NA prints as a word and counts as an atom.
        return !isNA(node.value) && std::signbit(node.value) ? 5 : 7;
    case MathNodeKind::Negate:
        return 5;
    case MathNodeKind::Binary:
        if (node.op == 91 || node.op == 92)
            return 1;
        // Reached after 91 and 92 are ruled out, so the codes left from 93 up are the comparisons.
        if (node.op >= 93)
            return 2;
        if (node.op == 82 || node.op == 83)
            return 3;
        if (node.op == 85 || node.op == 86)
            return 4;
        return 6;
    case MathNodeKind::Symbol:
    case MathNodeKind::Function:
    case MathNodeKind::List:
        return 7;
    }
    return 7;
}

const char *binaryOperatorText(int op)
{
    switch (op) {
    case 82:
        return "+";
    case 83:
        return "-";
    case 85:
        return "*";
    case 86:
        return "/";
    case 88:
        return "^";
    case 91:
        return " AND ";
    case 92:
        return " OR ";
    case 93:
        return "=";
    case 94:
        return ">";
    case 95:
        return "<";
    case 96:
        return ">=";
    case 97:
        return "<=";
    default:
        return "<>";
    }
}

std::string numberText(double value)
{
    // to_chars gives the shortest text that reads back to the same double, independent of locale.
    // That takes at most 24 characters, so the buffer is large enough and the error code need not
    // be tested.
    if (isNA(value))
        return "NA";
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void printInto(const MathNode &node, std::string &out);

void printOperand(const MathNode &node, bool parenthesize, std::string &out)
{
    if (parenthesize)
        out += '(';
    printInto(node, out);
    if (parenthesize)
        out += ')';
}

void printInto(const MathNode &node, std::string &out)
{
    switch (node.kind) {
    case MathNodeKind::Number:
        out += numberText(node.value);
        return;
    case MathNodeKind::Symbol:
        out += node.key;
        return;
    case MathNodeKind::Negate:
        out += '-';
        // Sums and products are wrapped, as in -(X*Y). Powers are not, since -X^2 already reads as
        // a negated power.
        printOperand(*node.args[0], precedence(*node.args[0]) < 5, out);
        return;
    case MathNodeKind::Binary: {
        const int own = precedence(node);
        const int left = precedence(*node.args[0]);
        const int right = precedence(*node.args[1]);
        // A left operand needs parentheses when it binds more loosely than the operator: (A+B)*C,
        // and (-X)^2, which would otherwise read as -(X^2).
        printOperand(*node.args[0], left < own || (own == 6 && left == 5), out);
        out += binaryOperatorText(node.op);
        // The right side is also wrapped at equal precedence, because the parser groups from the
        // left: A-(B-C) must not print as A-B-C. Negations and negative numbers are wrapped on
        // this side in every case, as in A-(-2). The text therefore shows the tree's grouping,
        // which matters because sameNode compares texts.
        printOperand(*node.args[1], right <= own || right == 5, out);
        return;
    }
    case MathNodeKind::Function: {
        if (node.op == 10 || node.op == 11) {
            out += node.op == 10 ? "RND" : "NRND";
            return;
        }
        out += '@';
        // Code 27 gets its keyword here rather than from the table, matching the folding of 32
        // into 27 in parseWord.
        out += node.op == 27 ? std::string_view("SQRT") : functionKeyword(node.op);
        if (node.args.empty())
            return;
        out += '(';
        for (std::size_t i = 0; i < node.args.size(); ++i) {
            if (i > 0)
                out += ',';
            printInto(*node.args[i], out);
        }
        out += ')';
        return;
    }
    case MathNodeKind::List:
        out += '{';
        for (std::size_t i = 0; i < node.args.size(); ++i) {
            if (i > 0)
                out += ", ";
            printInto(*node.args[i], out);
        }
        out += '}';
        return;
    }
}

// Collects the symbols of a node, each key once, in order of appearance.
void collectSymbols(const MathNodePtr &node, std::vector<MathNodePtr> &out,
                    std::set<std::string> &seen)
{
    if (node->kind == MathNodeKind::Symbol) {
        // The set decides by key, so X and X(-1) count as two symbols while a repeated X is kept
        // once.
        if (seen.insert(node->key).second)
            out.push_back(node);
        return;
    }
    for (const auto &arg : node->args)
        collectSymbols(arg, out, seen);
}

bool hasRandomDraw(const MathNode &node)
{
    if (node.kind == MathNodeKind::Function && isRandomFunction(node.op))
        return true;
    return std::any_of(node.args.begin(), node.args.end(),
                       [](const MathNodePtr &arg) { return hasRandomDraw(*arg); });
}

// The members of a list, or the node itself when it is not a list.
std::vector<MathNodePtr> membersOf(const MathNodePtr &node)
{
    // This lets the operations below take a single expression wherever they take a list.
    if (node->kind == MathNodeKind::List)
        return node->args;
    return {node};
}

} // namespace

// --- Nodes ---

MathNodePtr makeNumber(double value)
{
    auto node = std::make_shared<MathNode>();
    node->kind = MathNodeKind::Number;
    // All missing values are stored as the one naValue.
    node->value = isNA(value) ? naValue : value;
    return node;
}

MathNodePtr makeNegate(MathNodePtr operand)
{
    auto node = std::make_shared<MathNode>();
    node->kind = MathNodeKind::Negate;
    node->args.push_back(std::move(operand));
    return node;
}

MathNodePtr makeBinary(int op, MathNodePtr left, MathNodePtr right)
{
    auto node = std::make_shared<MathNode>();
    node->kind = MathNodeKind::Binary;
    node->op = op;
    node->args.push_back(std::move(left));
    node->args.push_back(std::move(right));
    return node;
}

MathNodePtr makeFunction(int op, std::vector<MathNodePtr> args)
{
    auto node = std::make_shared<MathNode>();
    node->kind = MathNodeKind::Function;
    node->op = op;
    node->args = std::move(args);
    return node;
}

MathNodePtr makeList(std::vector<MathNodePtr> members)
{
    auto node = std::make_shared<MathNode>();
    node->kind = MathNodeKind::List;
    node->args = std::move(members);
    return node;
}

MathNodePtr makeLaggedSymbol(const MathNode &symbol, int lag)
{
    auto node = std::make_shared<MathNode>(symbol);
    // The lag given is the final one, not a step from the symbol's present lag; shiftNode does
    // that addition. Base and type are copied along with the rest of the symbol.
    node->lagged = true;
    node->lag = lag;
    // Lag 0 takes the bare name as key, so X(0) and X are the same symbol in comparisons,
    // derivatives and symbol lists.
    node->key = lag == 0 ? symbol.base : symbol.base + "(" + std::to_string(lag) + ")";
    return node;
}

bool isRandomFunction(int op)
{
    return kernels::isRandomOpcode(op);
}

int functionArgumentCount(int op)
{
    // The codes that parseWord builds without arguments are answered here and not passed to the
    // opcode tables.
    if (op == 10 || op == 11 || (op >= 15 && op <= 17))
        return 0;
    return kernels::argumentCount(op);
}

std::string printNode(const MathNode &node)
{
    std::string out;
    printInto(node, out);
    return out;
}

bool sameNode(const MathNode &a, const MathNode &b)
{
    // Equality means equal text, not equal algebra: X+Y and Y+X differ. The number -2 and a
    // negation of 2 both print as "-2" and so are the same. The address test saves printing when
    // both are one node.
    return &a == &b || printNode(a) == printNode(b);
}

bool containsSymbol(const MathNode &node, const std::string &symbolKey)
{
    // Keys must match in full, so looking for X does not find X(-1). An opaque symbol has its
    // arguments only as text, so there any occurrence of the key within that text counts.
    if (node.kind == MathNodeKind::Symbol)
        return node.key == symbolKey ||
               (node.opaque && node.key.find(symbolKey) != std::string::npos);
    return std::any_of(node.args.begin(), node.args.end(),
                       [&](const MathNodePtr &arg) { return containsSymbol(*arg, symbolKey); });
}

// --- Symbol tables ---

MathSymTable::MathSymTable(SymbolTypeCallback callback, int flag) : callback_(callback), flag_(flag)
{
}

void MathSymTable::add(std::string_view name, int typeCode)
{
    // Names are stored in upper case to match the parser's names. Declaring a name again replaces
    // its type.
    declared_[upperCase(name)] = typeCode;
}

int MathSymTable::typeOf(std::string_view name) const
{
    const std::string upper = upperCase(name);
    // Declarations win over the callback. With neither, the name gets type 45, which the parser
    // treats as something that can be lagged. The pointer passed to the callback is valid during
    // the call only.
    if (const auto found = declared_.find(upper); found != declared_.end())
        return found->second;
    return callback_ ? callback_(upper.c_str()) : 45;
}

// --- Handles ---

MathExpr::MathExpr(MathNodePtr root, bool error, bool leadingPlus)
    : root_(std::move(root)), error_(error), leadingPlus_(leadingPlus)
{
}

MathExpr MathExpr::parseError(std::string message)
{
    // Starts from a default handle, the same form the operations below return on failure, and adds
    // the reason to it.
    MathExpr made;
    made.message_ = std::move(message);
    return made;
}

vstring MathExpr::toText(int option) const
{
    if (isError())
        return vstring();
    // The plus belongs to the whole expression and not to a node, so it is put back here and does
    // not show when nodes are compared by text.
    std::string text = leadingPlus_ ? "+" : "";
    printInto(*root_, text);
    return vstring(std::string_view(text));
}

// --- Operations ---

MathSymTable mathsymtable_create(SymbolTypeCallback callback, int flag)
{
    return MathSymTable(callback, flag);
}

void mathsymtable_add(MathSymTable &table, std::string_view name, int typeCode)
{
    table.add(name, typeCode);
}

MathExpr mathexpr_create(const MathSymTable *table, std::string_view text)
{
    MathParser parser(table, text);
    bool leadingPlus = false;
    MathNodePtr root = parser.parseAll(leadingPlus);
    if (!root)
        return MathExpr::parseError(parser.failureMessage());
    return MathExpr(root, false, leadingPlus);
}

bool mathexpr_is_error(const MathExpr &expression)
{
    return expression.isError();
}

bool mathexpr_is_number(const MathExpr &expression)
{
    return !expression.isError() && expression.root()->kind == MathNodeKind::Number;
}

double mathexpr_as_number(const MathExpr &expression)
{
    return mathexpr_is_number(expression) ? expression.root()->value : naValue;
}

void mathexpr_evaluate(MathExpr &expression, int mode)
{
    if (expression.isError())
        return;
    // A new handle replaces the old one and takes over the leading plus. It has no parent, so
    // mathexpr_next_child cannot continue from a child after it was evaluated.
    expression = MathExpr(simplifyNode(expression.root()), false, expression.hasLeadingPlus());
}

int mathexpr_get_priority(const MathExpr &expression)
{
    // The result classes are 0 for an error or NA, 1 for random draws, 2 for plain constants, 3
    // for symbols that hold one value, 4 for values that vary by observation and 5 for varying
    // ones that also involve coefficients. C(1)*X is 5 when C has type 43 and X is a series, while
    // C(1) alone is 3.
    if (expression.isError())
        return 0;
    const MathNode &root = *expression.root();
    if (root.kind == MathNodeKind::Number)
        return isNA(root.value) ? 0 : 2;
    // Tested before the symbols, so an expression with both a random draw and a series is class 1.
    if (hasRandomDraw(root))
        return 1;
    std::vector<MathNodePtr> symbols;
    std::set<std::string> seen;
    collectSymbols(expression.root(), symbols, seen);
    if (symbols.empty())
        return 2;
    bool varies = false;
    bool coefficients = false;
    for (const auto &symbol : symbols) {
        const int type = symbol->typeCode;
        coefficients = coefficients || type == 43;
        // Scalars, coefficients and matrix elements hold one value for all
        // observations; series, trends, dates and unknown names vary.
        varies = varies || !(type == 35 || (type >= 40 && type <= 43));
    }
    if (!varies)
        return 3;
    return coefficients ? 5 : 4;
}

vstring mathexpr_as_text(const MathExpr &expression, int option)
{
    // An error gives its message here, whereas toText gives an empty text for it.
    if (expression.isError())
        return vstring(std::string_view(expression.errorMessage()));
    return expression.toText(option);
}

MathExpr mathexpr_deriv(const MathExpr &expression, const MathExpr &symbols)
{
    if (expression.isError() || symbols.isError())
        return MathExpr();
    std::vector<MathNodePtr> derivatives;
    // One derivative is made per member, in the members' order, and a single symbol still gives a
    // one-member list. mathexpr_lincoefs relies on that order. A member that is not a symbol makes
    // the whole result an error.
    for (const auto &symbol : membersOf(symbols.root())) {
        if (symbol->kind != MathNodeKind::Symbol)
            return MathExpr();
        derivatives.push_back(simplifyNode(deriveNode(expression.root(), symbol->key)));
    }
    return MathExpr(makeList(std::move(derivatives)), false, false);
}

namespace {

// A symbol inside an operation without a derivative of its own (a comparison,
// FLOOR, CEIL, ROUND, a logical operator) makes the expression nonlinear in it.
bool isStepOperation(const MathNode &node)
{
    // Codes from 91 up cover both the logical operators and the comparisons.
    if (node.kind == MathNodeKind::Binary)
        return node.op >= 91;
    return node.kind == MathNodeKind::Function && node.op >= 43 && node.op <= 46;
}

bool symbolInsideStep(const MathNode &node, const std::string &key, bool inside)
{
    if (node.kind == MathNodeKind::Symbol)
        return inside && containsSymbol(node, key);
    // Once a step operation is passed, the flag stays set for everything beneath it, however deep
    // the symbol sits.
    const bool step = inside || isStepOperation(node);
    return std::any_of(node.args.begin(), node.args.end(),
                       [&](const MathNodePtr &arg) { return symbolInsideStep(*arg, key, step); });
}

} // namespace

bool mathexpr_is_linear(const MathExpr &expression, const MathExpr &symbols)
{
    const MathExpr derivatives = mathexpr_deriv(expression, symbols);
    if (derivatives.isError())
        return false;
    const std::vector<MathNodePtr> members = membersOf(symbols.root());
    for (const auto &derivative : derivatives.root()->args) {
        // A derivative of NA tells nothing about how the expression depends on the symbol, so the
        // answer is no.
        if (derivative->kind == MathNodeKind::Number && isNA(derivative->value))
            return false;
        // Each derivative must be free of all the listed symbols, not just its own. X*Y is linear
        // in X alone, but for {X,Y} the derivative by X is Y, so it is not linear in them jointly.
        for (const auto &symbol : members)
            if (containsSymbol(*derivative, symbol->key))
                return false;
    }
    for (const auto &symbol : members)
        if (symbolInsideStep(*expression.root(), symbol->key, false))
            return false;
    return true;
}

namespace {

// The node with every symbol of the key replaced by the replacement.
MathNodePtr substituteSymbol(const MathNodePtr &node, const std::string &key,
                             const MathNodePtr &replacement)
{
    if (node->kind == MathNodeKind::Symbol)
        return node->key == key ? replacement : node;
    if (node->args.empty())
        return node;
    bool changed = false;
    std::vector<MathNodePtr> args;
    args.reserve(node->args.size());
    for (const auto &arg : node->args) {
        args.push_back(substituteSymbol(arg, key, replacement));
        // Compares pointers: an argument without the symbol comes back as the same node. A subtree
        // in which nothing changed is then shared, not copied.
        changed = changed || args.back() != arg;
    }
    if (!changed)
        return node;
    auto made = std::make_shared<MathNode>(*node);
    made->args = std::move(args);
    return made;
}

// The offset of a symbol: a series symbol's lag, else the integer of its
// group (C(3): 3), else 0.
int symbolOffset(const MathNode &symbol)
{
    if (symbol.lagged)
        return symbol.lag;
    // Rules out a bare name and an empty group. For C(3) the base has 1 character and the key 4,
    // so the text passed on is the 1 character from index 2, "3". A group that is not a single
    // integer, such as (1,2), gives 0.
    if (symbol.key.size() <= symbol.base.size() + 2 || symbol.key.back() != ')')
        return 0;
    const std::string_view group(symbol.key);
    int offset = 0;
    return readInteger(group.substr(symbol.base.size() + 1, group.size() - symbol.base.size() - 2),
                       offset)
               ? offset
               : 0;
}

// The printed texts of a list's members (the node itself when not a list).
std::set<std::string> memberTexts(const MathNodePtr &list)
{
    std::set<std::string> texts;
    for (const auto &member : membersOf(list))
        texts.insert(printNode(*member));
    return texts;
}

// The members of a whose printed text is (keep) or is not (!keep) among b's.
MathExpr filterMembers(const MathExpr &a, const MathExpr &b, bool keep)
{
    if (a.isError() || b.isError())
        return MathExpr();
    const std::set<std::string> others = memberTexts(b.root());
    std::vector<MathNodePtr> kept;
    // Order and repeats of a are kept: {X,Y,X} without {Y} is {X,X}.
    for (const auto &member : membersOf(a.root()))
        if ((others.count(printNode(*member)) != 0) == keep)
            kept.push_back(member);
    return MathExpr(makeList(std::move(kept)), false, false);
}

} // namespace

MathExpr mathexpr_lincoefs(const MathExpr &expression, const MathExpr &symbols)
{
    const MathExpr derivatives = mathexpr_deriv(expression, symbols);
    if (derivatives.isError())
        return MathExpr();
    MathNodePtr rest = expression.root();
    const MathNodePtr zero = makeNumber(0.0);
    // Setting all the symbols to zero leaves the constant term, which goes first in the result,
    // followed by the coefficients in the order of the symbols. For 2*X+3*Y+Z and {X,Y} that means
    // Z, 2, 3. Linearity is not tested here; for a nonlinear expression the later members still
    // contain the symbols.
    for (const auto &symbol : membersOf(symbols.root()))
        rest = substituteSymbol(rest, symbol->key, zero);
    std::vector<MathNodePtr> members{simplifyNode(rest)};
    for (const auto &coefficient : derivatives.root()->args)
        members.push_back(coefficient);
    return MathExpr(makeList(std::move(members)), false, false);
}

bool mathexpr_is_symbol(const MathExpr &expression)
{
    return !expression.isError() && expression.root()->kind == MathNodeKind::Symbol;
}

bool mathexpr_is_constant(const MathExpr &expression, const MathExpr &symbols)
{
    if (expression.isError() || symbols.isError())
        return false;
    // Members that are not symbols are passed over, so a list without symbols makes any valid
    // expression constant.
    for (const auto &symbol : membersOf(symbols.root()))
        if (symbol->kind == MathNodeKind::Symbol && containsSymbol(*expression.root(), symbol->key))
            return false;
    return true;
}

bool mathexpr_irange1d(const MathExpr &expression, const MathExpr &symbols, int &lowest,
                       int &highest)
{
    if (expression.isError() || symbols.isError())
        return false;
    std::set<std::string> bases;
    // Matching is by base name, so listing X covers X(-2) and X(1) as well.
    for (const auto &symbol : membersOf(symbols.root()))
        if (symbol->kind == MathNodeKind::Symbol)
            bases.insert(symbol->base);
    std::vector<MathNodePtr> found;
    std::set<std::string> seen;
    collectSymbols(expression.root(), found, seen);
    bool any = false;
    for (const auto &symbol : found) {
        if (bases.count(symbol->base) == 0)
            continue;
        // The first match sets both ends and later ones widen them: X(-2)+X(1) gives -2 and 1, and
        // a plain X counts as 0. Without a match lowest and highest are left as the caller had
        // them, so they mean something only when the result is true.
        const int offset = symbolOffset(*symbol);
        lowest = any ? std::min(lowest, offset) : offset;
        highest = any ? std::max(highest, offset) : offset;
        any = true;
    }
    return any;
}

MathExpr mathexpr_clone(const MathExpr &expression)
{
    // The copy shares the node tree. Operations build new nodes and replace the handle's root
    // instead of changing nodes in place, so the two handles stay independent.
    return expression;
}

void mathexpr_assign(MathExpr &target, const MathExpr &source)
{
    target = source;
}

MathExpr mathexpr_join(const MathExpr &a, const MathExpr &b)
{
    if (a.isError() || b.isError())
        return MathExpr();
    // Members of a come first and repeats are kept; mathexpr_distinct removes them. Joining two
    // single expressions gives a list of two.
    std::vector<MathNodePtr> members = membersOf(a.root());
    for (const auto &member : membersOf(b.root()))
        members.push_back(member);
    return MathExpr(makeList(std::move(members)), false, false);
}

MathExpr mathexpr_complement(const MathExpr &a, const MathExpr &b)
{
    return filterMembers(a, b, false);
}

MathExpr mathexpr_intersection(const MathExpr &a, const MathExpr &b)
{
    return filterMembers(a, b, true);
}

MathExpr mathexpr_first_child(const MathExpr &list)
{
    if (list.isError() || list.root()->kind != MathNodeKind::List || list.root()->args.empty())
        return MathExpr();
    MathExpr child(list.root()->args[0], false, false);
    // The child holds on to its list, so it can step on even after the caller's list handle is
    // gone.
    child.parent_ = list.root();
    child.index_ = 0;
    return child;
}

void mathexpr_next_child(MathExpr &child)
{
    // Past the last member the handle becomes an error, which ends a loop that starts with
    // mathexpr_first_child and runs while mathexpr_is_error is false. A handle that did not come
    // from a list ends the same way.
    if (!child.parent_ || child.index_ + 1 >= static_cast<int>(child.parent_->args.size())) {
        child = MathExpr();
        return;
    }
    // The parent is taken out first, because assigning to child drops its reference, which may be
    // the last one keeping the list alive.
    MathNodePtr parent = child.parent_;
    const int index = child.index_ + 1;
    child = MathExpr(parent->args[index], false, false);
    child.parent_ = parent;
    child.index_ = index;
}

int mathexpr_get_children(const MathExpr &list)
{
    if (list.isError() || list.root()->kind != MathNodeKind::List)
        return 0;
    return static_cast<int>(list.root()->args.size());
}

MathExpr mathexpr_distinct(const MathExpr &list)
{
    if (list.isError())
        return MathExpr();
    std::vector<MathNodePtr> kept;
    std::set<std::string> seen;
    // The first of several members with the same text is kept, so the remaining order does not
    // change.
    for (const auto &member : membersOf(list.root()))
        if (seen.insert(printNode(*member)).second)
            kept.push_back(member);
    return MathExpr(makeList(std::move(kept)), false, false);
}

MathExpr mathexpr_sort(const MathExpr &list)
{
    if (list.isError())
        return MathExpr();
    // Each text is printed once and kept beside its node, rather than printed again in every
    // comparison. The stable sort leaves members that compareText ranks equal in their original
    // order.
    std::vector<std::pair<std::string, MathNodePtr>> keyed;
    for (const auto &member : membersOf(list.root()))
        keyed.emplace_back(printNode(*member), member);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return compareText(a.first.c_str(), b.first.c_str()) < 0;
    });
    std::vector<MathNodePtr> sorted;
    for (auto &entry : keyed)
        sorted.push_back(entry.second);
    return MathExpr(makeList(std::move(sorted)), false, false);
}

MathExpr mathexpr_symlist(const MathExpr &expression, int kind)
{
    if (expression.isError())
        return MathExpr();
    std::vector<MathNodePtr> symbols;
    std::set<std::string> seen;
    collectSymbols(expression.root(), symbols, seen);
    // Strangers are the symbols that vary by observation or are unknown. The types removed are the
    // same ones mathexpr_get_priority treats as holding one value, so the two tests must change
    // together. For other kinds all symbols are returned, in order of appearance.
    if (kind == symlistStrangers)
        std::erase_if(symbols, [](const MathNodePtr &symbol) {
            const int type = symbol->typeCode;
            return type == 35 || (type >= 40 && type <= 43);
        });
    return MathExpr(makeList(std::move(symbols)), false, false);
}

} // namespace zolvin
