// math_simplify.cpp: simplification of expression trees: constants folded with the interpreter's
// arithmetic, identities of 0 and 1, sums and products in canonical order with like terms
// collected.
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/opcode_kernels_internal.h"
#include "expr/symbolic/math_node_internal.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zolvin {

namespace {

// Simplifies a tree from the leaves up: simplifyNode picks the case by node kind, and operands are
// simplified before the node that holds them. Operators and functions of plain numbers go to
// foldValue first. Sums and products that do not fold are flattened by addTerms or addFactors into
// a parts struct, then rebuilt by buildSum or buildProduct, which merge like parts under their
// printed text. Input nodes are left unchanged, and results may share subtrees with them. By their
// use here, opcode 82 adds, 83 subtracts, 85 multiplies, 86 divides and 88 raises to a power.
bool isNumber(const MathNode &node)
{
    return node.kind == MathNodeKind::Number;
}

bool isNANumber(const MathNode &node)
{
    return isNumber(node) && isNA(node.value);
}

// The value of an operator or function of numbers as the interpreter computes
// it; false when the interpreter would fail or give NA there, so that the
// expression stays as written and the failure happens at evaluation.
bool foldValue(int op, const std::vector<double> &args, double &result)
{
    // An error already pending was not raised here; going on would let the check after the switch
    // drop it as if the kernel had caused it. Random functions are refused because folding would
    // freeze one draw into the expression.
    if (errorPending() || isRandomFunction(op))
        return false;
    int error = 0;
    double value = naValue;
    switch (args.size()) {
    case 1:
        value = kernels::unary(op, args[0], error);
        break;
    case 2:
        value = kernels::binary(op, args[0], args[1], error);
        break;
    case 3:
        value = kernels::ternary(op, args[0], args[1], args[2], error);
        break;
    case 4:
        value = kernels::quaternary(op, args[0], args[1], args[2], args[3], error);
        break;
    default:
        return false;
    }
    // The numerical library may report through the error state: the library
    // never leaves an error behind.
    if (errorPending()) {
        (void)dropRecoverableError();
        return false;
    }
    value = kernels::finalValue(value);
    // result is written on success alone, so callers must not use it after false.
    if (error != 0 || isNA(value))
        return false;
    result = value;
    return true;
}

// Arithmetic and ordered comparisons of NA give NA.
bool propagatesNA(int op)
{
    // The opcodes left out (89 to 93 and 98) are not turned into NA for an NA operand: foldValue
    // may still find a number for them, and otherwise they stay as written.
    return (op >= 82 && op <= 88) || (op >= 94 && op <= 97);
}

// --- Sums ---

struct Term {
    double coefficient = 1.0;
    MathNodePtr rest; // the term without its numeric coefficient
};

// Splits a leading numeric factor off a product: 2*X gives (2, X).
bool leadingNumber(const MathNodePtr &node, double &coefficient, MathNodePtr &rest)
{
    // A bare number is all coefficient: rest comes back null, and callers must test for that
    // before using it.
    if (isNumber(*node) && !isNA(node->value)) {
        coefficient = node->value;
        rest = nullptr;
        return true;
    }
    // A negation can be split in every case: -X gives (-1, X) and -(2*X) gives (-2, X).
    if (node->kind == MathNodeKind::Negate) {
        if (!leadingNumber(node->args[0], coefficient, rest)) {
            coefficient = 1.0;
            rest = node->args[0];
        }
        coefficient = -coefficient;
        return true;
    }
    if (node->kind != MathNodeKind::Binary || (node->op != 85 && node->op != 86))
        return false;
    // Only the left operand is followed, which is enough after buildProduct has put the number
    // first. (6*X)/Y gives 6 with inner X, so rest becomes X/Y; 3/X has no inner part left, so
    // rest becomes 1/X.
    MathNodePtr inner;
    if (!leadingNumber(node->args[0], coefficient, inner))
        return false;
    if (inner)
        rest = makeBinary(node->op, inner, node->args[1]);
    else if (node->op == 85)
        rest = node->args[1];
    else
        rest = makeBinary(86, makeNumber(1.0), node->args[1]);
    return true;
}

struct SumParts {
    double constant = 0.0;
    // One NA anywhere in the sum makes the whole sum NA, whatever the terms are.
    bool na = false;
    std::vector<Term> terms;
};

void addTerms(const MathNodePtr &node, double sign, SumParts &parts)
{
    // The sign travels down the tree instead of building negations: in A - (B - C), B is added
    // with -1 and C with +1.
    if (node->kind == MathNodeKind::Binary && (node->op == 82 || node->op == 83)) {
        addTerms(node->args[0], sign, parts);
        addTerms(node->args[1], node->op == 82 ? sign : -sign, parts);
        return;
    }
    if (isNumber(*node)) {
        if (isNA(node->value))
            parts.na = true;
        else
            parts.constant += sign * node->value;
        return;
    }
    Term term;
    if (!leadingNumber(node, term.coefficient, term.rest)) {
        term.coefficient = 1.0;
        term.rest = node;
    }
    // A negated number has no rest and counts as a constant; entries of terms therefore have a
    // non-null rest, which buildSum dereferences.
    if (!term.rest) {
        parts.constant += sign * term.coefficient;
        return;
    }
    term.coefficient *= sign;
    parts.terms.push_back(term);
}

// coefficient x rest as a product with the number first (1 and -1 left out).
MathNodePtr scaled(double coefficient, const MathNodePtr &rest)
{
    if (coefficient == 1.0)
        return rest;
    if (coefficient == -1.0)
        return makeNegate(rest);
    return makeBinary(85, makeNumber(coefficient), rest);
}

MathNodePtr buildSum(SumParts &parts)
{
    if (parts.na)
        return makeNumber(naValue);
    // Like terms collected by their text, in the order of their texts.
    std::map<std::string, Term> collected;
    for (const Term &term : parts.terms) {
        // The first term with a given text is stored, later ones add only their coefficient: 2*X +
        // 3*X ends as one entry X with 5.
        auto [entry, added] = collected.try_emplace(printNode(*term.rest), term);
        if (!added)
            entry->second.coefficient += term.coefficient;
    }
    MathNodePtr sum;
    for (const auto &[key, term] : collected) {
        // Terms that cancel are left out, so X - X leaves no term and the constant alone is
        // returned.
        if (term.coefficient == 0.0)
            continue;
        if (!sum) {
            sum = scaled(term.coefficient, term.rest);
            continue;
        }
        // After the first term, a negative coefficient becomes a subtraction of its absolute
        // value. With the constant last, 3 - 2*X + Y comes out as -2*X + Y + 3.
        const bool negative = term.coefficient < 0.0;
        sum = makeBinary(negative ? 83 : 82, sum,
                         scaled(negative ? -term.coefficient : term.coefficient, term.rest));
    }
    if (!sum)
        return makeNumber(parts.constant);
    if (parts.constant == 0.0)
        return sum;
    const bool negative = parts.constant < 0.0;
    return makeBinary(negative ? 83 : 82, sum,
                      makeNumber(negative ? -parts.constant : parts.constant));
}

// --- Products ---

struct Factor {
    MathNodePtr base;
    int exponent = 1; // a positive integer power
};

struct ProductParts {
    // The numeric factors above and below the line are kept apart, so buildProduct can decide
    // whether dividing them loses precision.
    double numeratorCoefficient = 1.0;
    double denominatorCoefficient = 1.0;
    bool na = false;
    std::vector<Factor> numerator;
    std::vector<Factor> denominator;
};

void addFactor(const MathNodePtr &node, bool denominator, ProductParts &parts)
{
    Factor factor{node, 1};
    // Whole powers from 2 to 1000 are opened up, so X * X^2 can merge into X^3. Other powers, such
    // as X^0.5, stay whole as a base with exponent 1; the bounds also keep the cast to int in
    // range.
    if (node->kind == MathNodeKind::Binary && node->op == 88 && isNumber(*node->args[1])) {
        const double exponent = node->args[1]->value;
        if (exponent >= 2.0 && exponent <= 1000.0 && exponent == std::floor(exponent))
            factor = Factor{node->args[0], static_cast<int>(exponent)};
    }
    (denominator ? parts.denominator : parts.numerator).push_back(factor);
}

// Flattens products and quotients; a quotient inside a divisor stays whole,
// so that no division by an operand that may be 0 is removed.
void addFactors(const MathNodePtr &node, bool denominator, ProductParts &parts)
{
    if (node->kind == MathNodeKind::Binary && node->op == 85) {
        addFactors(node->args[0], denominator, parts);
        addFactors(node->args[1], denominator, parts);
        return;
    }
    if (node->kind == MathNodeKind::Binary && node->op == 86 && !denominator) {
        addFactors(node->args[0], false, parts);
        addFactors(node->args[1], true, parts);
        return;
    }
    // A minus sign on either side of the line goes to the numerator: X/(-Y) becomes (-X)/Y.
    if (node->kind == MathNodeKind::Negate) {
        parts.numeratorCoefficient = -parts.numeratorCoefficient;
        addFactors(node->args[0], denominator, parts);
        return;
    }
    if (isNumber(*node)) {
        if (isNA(node->value))
            parts.na = true;
        else if (denominator)
            parts.denominatorCoefficient *= node->value;
        else
            parts.numeratorCoefficient *= node->value;
        return;
    }
    addFactor(node, denominator, parts);
}

// The factors with like bases merged, in the order of their texts, as a product.
MathNodePtr buildFactors(const std::vector<Factor> &factors)
{
    // Merging happens within one list. The numerator and the denominator come through separate
    // calls, so X/X is not cancelled. An empty list gives a null product, which buildProduct tests
    // for.
    std::map<std::string, Factor> collected;
    for (const Factor &factor : factors) {
        auto [entry, added] = collected.try_emplace(printNode(*factor.base), factor);
        if (!added)
            entry->second.exponent += factor.exponent;
    }
    MathNodePtr product;
    for (const auto &[key, factor] : collected) {
        MathNodePtr term = factor.exponent == 1
                               ? factor.base
                               : makeBinary(88, factor.base, makeNumber(factor.exponent));
        product = product ? makeBinary(85, product, term) : term;
    }
    return product;
}

MathNodePtr buildProduct(ProductParts &parts)
{
    if (parts.na)
        return makeNumber(naValue);
    double coefficient = parts.numeratorCoefficient;
    double divisor = parts.denominatorCoefficient;
    // With a divisor of 0 the zero is not returned, so 0/0 stays a division and fails or gives NA
    // when evaluated.
    if (coefficient == 0.0 && divisor != 0.0)
        return makeNumber(0.0);
    // The division is done now only if multiplying back restores the coefficient exactly. 6*X/3
    // becomes 2*X, because 2*3 is 6; X/49 stays, because (1/49)*49 is slightly below 1 in doubles.
    // The zero test must come before the quotients.
    if (divisor != 1.0 && divisor != 0.0 && (coefficient / divisor) * divisor == coefficient &&
        std::fabs(coefficient / divisor) < 1e150) {
        coefficient /= divisor;
        divisor = 1.0;
    }
    MathNodePtr numerator = buildFactors(parts.numerator);
    MathNodePtr denominator = buildFactors(parts.denominator);
    // A divisor that could not be divided out goes first in the denominator, as in X/(49*Y), or
    // stands there alone.
    if (divisor != 1.0)
        denominator =
            denominator ? makeBinary(85, makeNumber(divisor), denominator) : makeNumber(divisor);
    MathNodePtr result = numerator ? scaled(coefficient, numerator) : makeNumber(coefficient);
    return denominator ? makeBinary(86, result, denominator) : result;
}

MathNodePtr simplifyPower(const MathNodePtr &base, const MathNodePtr &exponent)
{
    // Two numbers that fold never get here, since simplifyBinary tried foldValue before. What
    // remains is mostly a symbolic base, where X^1 gives X and X^0 gives 1.
    if (isNumber(*exponent) && exponent->value == 1.0)
        return base;
    if (isNumber(*exponent) && exponent->value == 0.0 && !isNANumber(*base))
        return makeNumber(1.0);
    return makeBinary(88, base, exponent);
}

MathNodePtr simplifyBinary(const MathNode &node)
{
    MathNodePtr left = simplifyNode(node.args[0]);
    MathNodePtr right = simplifyNode(node.args[1]);
    // This must come before folding: foldValue refuses NA results, so a comparison with NA would
    // otherwise stay an operator. One NA operand is enough, even beside a symbol.
    if (propagatesNA(node.op) && (isNANumber(*left) || isNANumber(*right)))
        return makeNumber(naValue);
    double value = 0.0;
    // When foldValue refuses, control falls through to the cases below. A refused 1/0 reaches
    // buildProduct with coefficient 1 and divisor 0 and comes out as 1/0 again.
    if (isNumber(*left) && isNumber(*right) &&
        foldValue(node.op, {left->value, right->value}, value))
        return makeNumber(value);
    if (node.op == 82 || node.op == 83) {
        SumParts parts;
        addTerms(left, 1.0, parts);
        addTerms(right, node.op == 82 ? 1.0 : -1.0, parts);
        return buildSum(parts);
    }
    if (node.op == 85 || node.op == 86) {
        ProductParts parts;
        addFactors(left, false, parts);
        if (node.op == 85)
            addFactors(right, false, parts);
        else if (right->kind == MathNodeKind::Binary && right->op == 85)
            addFactors(right, true, parts);
        else
            addFactors(right, true, parts);
        return buildProduct(parts);
    }
    if (node.op == 88)
        return simplifyPower(left, right);
    return makeBinary(node.op, left, right);
}

MathNodePtr simplifyFunction(const MathNode &node)
{
    std::vector<MathNodePtr> args;
    std::vector<double> values;
    bool numeric = true;
    for (const auto &arg : node.args) {
        args.push_back(simplifyNode(arg));
        // values stops growing at the first argument that is not a number; it is complete exactly
        // when numeric is still true, the one case in which it is used.
        numeric = numeric && isNumber(*args.back());
        if (numeric)
            values.push_back(args.back()->value);
    }
    double value = 0.0;
    // Functions without arguments, such as the random draws, are never folded.
    if (numeric && !args.empty() && foldValue(node.op, values, value))
        return makeNumber(value);
    return makeFunction(node.op, std::move(args));
}

} // namespace

MathNodePtr simplifyNode(const MathNodePtr &node)
{
    switch (node->kind) {
    case MathNodeKind::Number:
    case MathNodeKind::Symbol:
        return node;
    // A negation is handled as a sum taken with sign -1, so it reaches every term: -(X - 3) gives
    // X the coefficient -1 and the constant +3, and comes out as -X + 3.
    case MathNodeKind::Negate: {
        MathNodePtr operand = simplifyNode(node->args[0]);
        SumParts parts;
        addTerms(operand, -1.0, parts);
        return buildSum(parts);
    }
    case MathNodeKind::Binary:
        return simplifyBinary(*node);
    case MathNodeKind::Function:
        return simplifyFunction(*node);
    // Members are simplified one by one; their order and number stay the same.
    case MathNodeKind::List: {
        std::vector<MathNodePtr> members;
        for (const auto &member : node->args)
            members.push_back(simplifyNode(member));
        return makeList(std::move(members));
    }
    }
    return node;
}

} // namespace zolvin
