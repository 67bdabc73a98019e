// math_derivative.cpp: the derivative rules of the symbolic library: every differentiable operator
// and function (distributions in their first argument); steps give 0, the rest NA.
#include "core/text/na.h"
#include "expr/symbolic/math_node_internal.h"

namespace zolvin {

namespace {

MathNodePtr number(double value)
{
    return makeNumber(value);
}
MathNodePtr add(MathNodePtr a, MathNodePtr b)
{
    return makeBinary(82, std::move(a), std::move(b));
}
MathNodePtr subtract(MathNodePtr a, MathNodePtr b)
{
    return makeBinary(83, std::move(a), std::move(b));
}
MathNodePtr multiply(MathNodePtr a, MathNodePtr b)
{
    return makeBinary(85, std::move(a), std::move(b));
}
MathNodePtr divide(MathNodePtr a, MathNodePtr b)
{
    return makeBinary(86, std::move(a), std::move(b));
}
MathNodePtr power(MathNodePtr a, MathNodePtr b)
{
    return makeBinary(88, std::move(a), std::move(b));
}
MathNodePtr call(int op, MathNodePtr a)
{
    return makeFunction(op, {std::move(a)});
}
// The sign of u as (u>0)-(u<0).
MathNodePtr signOf(const MathNodePtr &u)
{
    return subtract(makeBinary(94, u, number(0.0)), makeBinary(95, u, number(0.0)));
}

// Pairs of a cumulative distribution and its density, and of a quantile
// function and its density, over the same argument list.
struct DistributionPair {
    int function;
    int density;
};
constexpr DistributionPair cumulativePairs[] = {
    {49, 50},   {52, 53},   {47, 53},   {55, 56},   {59, 60},   {104, 103}, {107, 108}, {143, 142},
    {131, 132}, {135, 136}, {145, 146}, {154, 155}, {162, 161}, {166, 165}, {170, 169}, {172, 173},
};
constexpr DistributionPair quantilePairs[] = {
    {51, 50},   {54, 53},   {57, 56},   {58, 56},   {61, 60},   {105, 103}, {109, 108}, {144, 142},
    {133, 132}, {137, 136}, {147, 146}, {156, 155}, {163, 161}, {167, 165}, {171, 169}, {174, 173},
};

// The derivative of a function with respect to its first argument, at the
// arguments; null when there is no rule.
MathNodePtr functionRule(const MathNode &node)
{
    const MathNodePtr &u = node.args[0];
    for (const auto &pair : cumulativePairs)
        if (pair.function == node.op)
            return makeFunction(pair.density, node.args);
    for (const auto &pair : quantilePairs)
        if (pair.function == node.op) {
            std::vector<MathNodePtr> args = node.args;
            args[0] = makeFunction(node.op, node.args);
            return divide(number(1.0), makeFunction(pair.density, args));
        }
    switch (node.op) {
    case 26: // LOG
        return divide(number(1.0), u);
    case 27: // SQRT
        return divide(number(0.5), call(27, u));
    case 28: // ABS
        return signOf(u);
    case 29: // EXP
        return call(29, u);
    case 30: // SIN
        return call(31, u);
    case 31: // COS
        return makeNegate(call(30, u));
    case 39: // ASIN
        return divide(number(1.0), call(27, subtract(number(1.0), power(u, number(2.0)))));
    case 40: // ACOS
        return makeNegate(
            divide(number(1.0), call(27, subtract(number(1.0), power(u, number(2.0))))));
    case 41: // TAN
        return divide(number(1.0), power(call(31, u), number(2.0)));
    case 42: // ATAN
        return divide(number(1.0), add(number(1.0), power(u, number(2.0))));
    case 43: // FLOOR, CEIL, CEILING, ROUND: steps
    case 44:
    case 45:
    case 46:
        return number(0.0);
    case 48: // INV
        return makeNegate(divide(number(1.0), power(u, number(2.0))));
    case 50: // DNORM
        return makeNegate(multiply(u, call(50, u)));
    case 53: // DLOGISTIC: f (1 - 2F)
        return multiply(call(53, u), subtract(number(1.0), multiply(number(2.0), call(52, u))));
    case 56: // DEXTREME: (1 - e^u) f
        return multiply(subtract(number(1.0), call(29, u)), call(56, u));
    case 60: // DLAPLACE: -sign(u) f
        return makeNegate(multiply(signOf(u), call(60, u)));
    case 64: // GAMMA
        return multiply(call(64, u), call(67, u));
    case 65: // GAMMALOG
        return call(67, u);
    case 67: // DIGAMMA
        return call(70, u);
    case 68: // ERF: 2/sqrt(pi) exp(-u^2)
        return multiply(number(1.1283791670955126), call(29, makeNegate(power(u, number(2.0)))));
    case 69: // ERFC
        return makeNegate(
            multiply(number(1.1283791670955126), call(29, makeNegate(power(u, number(2.0))))));
    case 76: // LOG10
        return divide(number(1.0), multiply(u, number(2.302585092994046)));
    case 139: // LOGX(u, b) = log(u)/log(b)
        return divide(number(1.0), multiply(u, call(26, node.args[1])));
    default:
        return nullptr;
    }
}

MathNodePtr deriveFunction(const MathNodePtr &node, const std::string &key)
{
    if (!containsSymbol(*node, key))
        return number(0.0);
    if (isRandomFunction(node->op))
        return number(naValue);
    // Distributions are differentiated in their first argument only.
    for (std::size_t i = 1; i < node->args.size(); ++i)
        if (containsSymbol(*node->args[i], key))
            return number(naValue);
    MathNodePtr rule = functionRule(*node);
    if (!rule)
        return number(naValue);
    return multiply(rule, deriveNode(node->args[0], key));
}

MathNodePtr derivePower(const MathNode &node, const std::string &key)
{
    const MathNodePtr &a = node.args[0];
    const MathNodePtr &b = node.args[1];
    const bool inBase = containsSymbol(*a, key);
    const bool inExponent = containsSymbol(*b, key);
    if (!inBase && !inExponent)
        return number(0.0);
    if (!inExponent) // b a^(b-1) a'
        return multiply(multiply(b, power(a, subtract(b, number(1.0)))), deriveNode(a, key));
    if (!inBase) // a^b log(a) b'
        return multiply(multiply(power(a, b), call(26, a)), deriveNode(b, key));
    // a^b (b' log(a) + b a'/a)
    return multiply(power(a, b), add(multiply(deriveNode(b, key), call(26, a)),
                                     divide(multiply(b, deriveNode(a, key)), a)));
}

MathNodePtr deriveBinary(const MathNode &node, const std::string &key)
{
    const MathNodePtr &a = node.args[0];
    const MathNodePtr &b = node.args[1];
    switch (node.op) {
    case 82:
        return add(deriveNode(a, key), deriveNode(b, key));
    case 83:
        return subtract(deriveNode(a, key), deriveNode(b, key));
    case 85:
        return add(multiply(deriveNode(a, key), b), multiply(a, deriveNode(b, key)));
    case 86: // a'/b - a b'/b^2
        if (!containsSymbol(*b, key))
            return divide(deriveNode(a, key), b);
        return subtract(divide(deriveNode(a, key), b),
                        divide(multiply(a, deriveNode(b, key)), power(b, number(2.0))));
    case 88:
        return derivePower(node, key);
    default: // comparisons and logical operators are steps
        return number(0.0);
    }
}

} // namespace

MathNodePtr deriveNode(const MathNodePtr &node, const std::string &symbolKey)
{
    switch (node->kind) {
    case MathNodeKind::Number:
        return number(0.0);
    case MathNodeKind::Symbol:
        if (node->key == symbolKey)
            return number(1.0);
        // A statistic over a formula of the symbol has no rule here.
        return number(containsSymbol(*node, symbolKey) ? naValue : 0.0);
    case MathNodeKind::Negate:
        return makeNegate(deriveNode(node->args[0], symbolKey));
    case MathNodeKind::Binary:
        return deriveBinary(*node, symbolKey);
    case MathNodeKind::Function:
        return deriveFunction(node, symbolKey);
    case MathNodeKind::List: {
        std::vector<MathNodePtr> members;
        for (const auto &member : node->args)
            members.push_back(deriveNode(member, symbolKey));
        return makeList(std::move(members));
    }
    }
    return number(naValue);
}

} // namespace zolvin
