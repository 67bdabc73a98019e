// statement_parser.cpp: recursive descent over the statement grammar, with precedence climbing
// for the operators. Comments name the grammar's production numbers.
#include "command/statement/statement_parser.h"

#include "command/language_words.h"
#include "command/statement/my_scan.h"
#include "core/text/error_state.h"

#include <utility>

namespace zolvin {

namespace {

using NodePtr = std::unique_ptr<Node>;

// The binding strength of a binary operator token; 0 for any other token.
int binaryPrecedence(int token)
{
    switch (token) {
    case tokenOr:
        return 1;
    case tokenAnd:
        return 2;
    case tokenGe:
    case tokenLe:
    case '=':
    case tokenEq:
    case tokenNe:
    case tokenGt:
    case tokenLt:
        return 3;
    case '+':
    case '-':
        return 4;
    case '*':
    case '/':
        return 5;
    case '^':
        return 6;
    default:
        return 0;
    }
}

// The node kind of a binary operator token (productions 15-19, 25-33): an "="
// inside an expression is the equality test, like "==".
int binaryKind(int token)
{
    return token == '=' ? tokenEq : token;
}

class StatementParser {
public:
    explicit StatementParser(MyScan &scanner) : scanner_(scanner) {}

    NodePtr line();

private:
    NodePtr statement();
    NodePtr callStatement();
    NodePtr forStatement();
    NodePtr assignment();
    NodePtr target();
    NodePtr expression(int minimumPrecedence);
    NodePtr unary();
    NodePtr postfix();
    NodePtr primary();
    NodePtr member(NodePtr object);
    [[nodiscard]] bool arguments(Node &node);

    void advance();
    [[nodiscard]] bool accept(int token);
    [[nodiscard]] bool expect(int token);
    std::nullptr_t syntaxError();
    NodePtr nameNode(int flags, int subtype);

    MyScan &scanner_;
    int token_ = tokenEnd; // the token being looked at
    TokenValue value_;     // its value
    int depth_ = 0;        // nesting of operands being read
};

// 63: line: statement EOL, and then the end of the text.
NodePtr StatementParser::line()
{
    advance();
    NodePtr root = statement();
    if (!root || !expect(tokenEol))
        return nullptr;
    if (token_ != tokenEnd)
        return syntaxError();
    return errorPending() ? nullptr : std::move(root);
}

NodePtr StatementParser::statement()
{
    switch (token_) {
    case tokenEol: // 3: the empty statement
        return std::make_unique<Node>(nodeEmptyStatement, nullptr);
    case tokenCall:
        return callStatement();
    case tokenWhile: // 5
    case tokenIf: {  // 56
        const int kind = token_;
        advance();
        NodePtr condition = expression(1);
        if (!condition || (kind == tokenIf && !expect(tokenThen)))
            return nullptr;
        return std::make_unique<Node>(kind, std::move(condition));
    }
    case tokenFor:
        return forStatement();
    case tokenBlockEnd: { // 59: ELSE, ENDIF, NEXT
        const int kind = value_.code;
        advance();
        return std::make_unique<Node>(kind, nullptr);
    }
    case tokenDisplay: { // 61 <- 8: DISPLAY expr
        advance();
        NodePtr shown = expression(1);
        return shown ? std::make_unique<Node>(nodeDisplay, std::move(shown)) : nullptr;
    }
    case tokenGenerator: { // 61 <- 54: GENERATOR "(" args ")"
        auto node = std::make_unique<Node>(value_.code, nullptr);
        advance();
        if (!expect('(') || !arguments(*node) || !expect(')'))
            return nullptr;
        return node;
    }
    case tokenTypeWord:
    case tokenName:
        return assignment(); // 62
    default:
        return syntaxError();
    }
}

// 4: CALL NAME; 60: CALL NAME "(" args ")".
NodePtr StatementParser::callStatement()
{
    advance();
    if (token_ != tokenName)
        return syntaxError();
    auto node = std::make_unique<Node>(nodeCall, value_.symbol);
    advance();
    if (token_ == '(') {
        advance();
        if (!arguments(*node) || !expect(')'))
            return nullptr;
    }
    return node;
}

// 57: FOR loopvar "=" expr TO expr step, with 55 loopvar: NAME and 6, 7 step:
// (empty) | STEP expr; 58: FOR STRING STRING.
NodePtr StatementParser::forStatement()
{
    advance();
    if (token_ == tokenString) {
        auto variables = std::make_unique<Node>(nodeStringLiteral, value_.symbol);
        advance();
        if (token_ != tokenString)
            return syntaxError();
        auto items = std::make_unique<Node>(nodeStringLiteral, value_.symbol);
        advance();
        return std::make_unique<Node>(nodeFor, std::move(variables), std::move(items));
    }
    if (token_ != tokenName)
        return syntaxError();
    NodePtr counter = nameNode(0, subtypeUndeclared);
    if (!expect('='))
        return nullptr;
    NodePtr start = expression(1);
    if (!start || !expect(tokenTo))
        return nullptr;
    NodePtr end = expression(1);
    if (!end)
        return nullptr;
    NodePtr step;
    if (token_ == tokenStep) {
        advance();
        step = expression(1);
        if (!step)
            return nullptr;
    }
    return std::make_unique<Node>(nodeFor, std::move(counter), std::move(start), std::move(end),
                                  std::move(step));
}

// 11: target; 12: target "=" expr; 13: target "(" expr ")" "=" expr;
// 14: target "(" expr "," expr ")" "=" expr. The value comes before the indexes.
NodePtr StatementParser::assignment()
{
    NodePtr assigned = target();
    if (!assigned)
        return nullptr;
    if (token_ == tokenEol)
        return assigned;
    NodePtr row;
    NodePtr column;
    if (token_ == '(') {
        advance();
        row = expression(1);
        if (!row)
            return nullptr;
        if (token_ == ',') {
            advance();
            column = expression(1);
            if (!column)
                return nullptr;
        }
        if (!expect(')'))
            return nullptr;
    }
    if (!expect('='))
        return nullptr;
    NodePtr value = expression(1);
    if (!value)
        return nullptr;
    return std::make_unique<Node>(nodeAssignment, std::move(assigned), std::move(value),
                                  std::move(row), std::move(column));
}

// 50: TYPEWORD "(" expr "," expr ")" NAME; 51: TYPEWORD "(" expr ")" NAME;
// 52: TYPEWORD NAME; 53: NAME. The name is the target (flag 1).
NodePtr StatementParser::target()
{
    if (token_ == tokenName)
        return nameNode(nodeFlagTarget, subtypeUndeclared);
    const int type = value_.code;
    advance();
    if (token_ == tokenName)
        return nameNode(nodeFlagTarget, type);
    if (!expect('('))
        return nullptr;
    NodePtr rows = expression(1);
    if (!rows)
        return nullptr;
    NodePtr columns;
    if (token_ == ',') {
        advance();
        columns = expression(1);
        if (!columns)
            return nullptr;
    }
    if (!expect(')'))
        return nullptr;
    if (token_ != tokenName)
        return syntaxError();
    NodePtr name = nameNode(nodeFlagTarget, type);
    return std::make_unique<Node>(nodeSizedDeclaration, std::move(name), std::move(rows),
                                  std::move(columns));
}

// 15-19, 25-33: binary operators by precedence climbing; every level is
// left-associative, so the right operand binds one level tighter.
NodePtr StatementParser::expression(int minimumPrecedence)
{
    NodePtr left = unary();
    while (left) {
        const int precedence = binaryPrecedence(token_);
        if (precedence == 0 || precedence < minimumPrecedence)
            break;
        const int kind = binaryKind(token_);
        advance();
        NodePtr right = expression(precedence + 1);
        if (!right)
            return nullptr;
        left = std::make_unique<Node>(kind, std::move(left), std::move(right));
    }
    return left;
}

// 20: NOT expr; 21: "+" expr; 22: "-" expr. A sign takes the next operand with
// its element references only: -2^2 is (-2)^2.
NodePtr StatementParser::unary()
{
    if (depth_ >= maxStatementNesting) {
        if (!errorPending())
            setErrorWithText(errSyntax, vstring(),
                             vstring("(expressions nested more than 150 deep)"));
        return syntaxError();
    }
    ++depth_;
    NodePtr node;
    const int token = token_;
    if (token == '-' || token == '+' || token == tokenNot) {
        advance();
        NodePtr operand = unary();
        if (operand && token == '+')
            node = std::move(operand);
        else if (operand)
            node =
                std::make_unique<Node>(token == '-' ? nodeNegation : nodeNot, std::move(operand));
    } else {
        node = postfix();
    }
    --depth_;
    return node;
}

// 37: element: expr "(" expr ")"; 38: expr "(" expr "," expr ")". An element
// reference applies to the operand just read, whatever it is.
NodePtr StatementParser::postfix()
{
    NodePtr node = primary();
    while (node && token_ == '(') {
        advance();
        NodePtr first = expression(1);
        if (!first)
            return nullptr;
        NodePtr second;
        if (token_ == ',') {
            advance();
            second = expression(1);
            if (!second)
                return nullptr;
        }
        if (!expect(')'))
            return nullptr;
        node = std::make_unique<Node>(nodeElementReference, std::move(node), std::move(first),
                                      std::move(second));
    }
    return node;
}

NodePtr StatementParser::primary()
{
    switch (token_) {
    case tokenNumber: { // 46
        auto node = std::make_unique<Node>(value_.number);
        advance();
        return node;
    }
    case tokenString: { // 45
        auto node = std::make_unique<Node>(nodeStringLiteral, value_.symbol);
        advance();
        return node;
    }
    case tokenName: { // 23, or 41-44 with a member after a dot
        NodePtr name = nameNode(0, subtypeUndeclared);
        if (token_ != '.')
            return name;
        return member(std::move(name));
    }
    case tokenMatrixMember:   // 39: of the default equation
    case tokenScalarMember: { // 40
        NodePtr node = Node::member(token_, value_.symbol);
        advance();
        return node;
    }
    case tokenFunction0: { // 34
        auto node = std::make_unique<Node>(value_.code, nullptr);
        advance();
        return node;
    }
    case tokenFunction: { // 35: FUNCTION "(" args ")"
        auto node = std::make_unique<Node>(value_.code, nullptr);
        advance();
        if (!expect('(') || !arguments(*node) || !expect(')'))
            return nullptr;
        return node;
    }
    case '(': { // 48
        advance();
        NodePtr inner = expression(1);
        if (!inner || !expect(')'))
            return nullptr;
        return inner;
    }
    default:
        return syntaxError();
    }
}

// 41: NAME "." PAIRMEMBER "(" expr "," expr ")"; 42: NAME "." MATRIXMEMBER;
// 43: NAME "." NAME "(" expr ")"; 44: NAME "." SCALARMEMBER optindex, with
// 24, 36 optindex: (empty) | "(" expr ")". The object's name node is read;
// the dot is the current token.
NodePtr StatementParser::member(NodePtr object)
{
    advance();
    const int token = token_;
    Symbol *memberSymbol = value_.symbol;
    if (token != tokenPairMember && token != tokenMatrixMember && token != tokenName &&
        token != tokenScalarMember)
        return syntaxError();
    advance();
    if (token == tokenMatrixMember)
        return Node::member(nodeMatrixMember, memberSymbol, std::move(object));
    if (token == tokenScalarMember && token_ != '(')
        return Node::member(nodeScalarMember, memberSymbol, std::move(object));
    if (!expect('('))
        return nullptr;
    NodePtr first = expression(1);
    if (!first)
        return nullptr;
    NodePtr second;
    if (token == tokenPairMember) {
        if (!expect(','))
            return nullptr;
        second = expression(1);
        if (!second)
            return nullptr;
    }
    if (!expect(')'))
        return nullptr;
    const int kind = token == tokenPairMember ? nodePairMember : nodeScalarMember;
    return Node::member(kind, memberSymbol, std::move(object), std::move(first), std::move(second));
}

// 9: args: expr; 10: args "," expr. The arguments become the node's children
// in source order.
bool StatementParser::arguments(Node &node)
{
    for (;;) {
        NodePtr argument = expression(1);
        if (!argument)
            return false;
        node.appendChild(std::move(argument));
        if (token_ != ',')
            return true;
        advance();
    }
}

void StatementParser::advance()
{
    token_ = scanner_.scan();
    value_ = scanner_.tokenValue();
}

bool StatementParser::accept(int token)
{
    if (token_ != token)
        return false;
    advance();
    return true;
}

bool StatementParser::expect(int token)
{
    if (accept(token))
        return true;
    syntaxError();
    return false;
}

std::nullptr_t StatementParser::syntaxError()
{
    scanner_.reportSyntaxError();
    return nullptr;
}

// The name node of the current NAME token, which is consumed.
NodePtr StatementParser::nameNode(int flags, int subtype)
{
    auto node = std::make_unique<Node>(nodeName, value_.symbol, flags, subtype);
    advance();
    return node;
}

} // namespace

std::unique_ptr<Node> parseStatement(MyScan &scanner)
{
    StatementParser parser(scanner);
    return parser.line();
}

} // namespace zolvin
