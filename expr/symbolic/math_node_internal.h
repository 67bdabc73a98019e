// math_node_internal.h: the nodes of the symbolic library's expression trees and the helpers its
// parser, printer, simplifier and derivative rules share.
#pragma once

#include "expr/symbolic/math_expr.h"

#include <string>
#include <vector>

namespace zolvin {

enum class MathNodeKind {
    Number,   // value
    Symbol,   // key: name with its group (X, X(-1), C(3), @TREND, @MEAN(X))
    Negate,   // -args[0]
    Binary,   // args[0] op args[1]; op is the interpreter's opcode (82 .. 98)
    Function, // op is the function code; args its arguments (none for RND, NRND, @RNORM)
    List,     // {args[0], args[1], ...}
};

// One node of an immutable tree; subtrees are shared between trees.
struct MathNode {
    MathNodeKind kind = MathNodeKind::Number;
    double value = 0.0;  // Number
    std::string key;     // Symbol: upper-case name with its group
    std::string base;    // Symbol: the name without its group
    int typeCode = 45;   // Symbol: object type code (35, 40-44, 45)
    bool lagged = false; // Symbol: a series symbol whose group is a lag
    int lag = 0;         // Symbol: that lag
    bool opaque = false; // Symbol: a whole-sample statistic or other call kept as text
    int op = 0;          // Binary, Function
    std::vector<MathNodePtr> args;
};

MathNodePtr makeNumber(double value);
MathNodePtr makeNegate(MathNodePtr operand);
MathNodePtr makeBinary(int op, MathNodePtr left, MathNodePtr right);
MathNodePtr makeFunction(int op, std::vector<MathNodePtr> args);
MathNodePtr makeList(std::vector<MathNodePtr> members);
// A symbol of the base name with a lag (series symbols): X, X(-1), X(2).
MathNodePtr makeLaggedSymbol(const MathNode &symbol, int lag);

// Whether a function code draws random numbers.
bool isRandomFunction(int op);
// The number of arguments of a function code (0 for the draws without any).
int functionArgumentCount(int op);

// The text of a node (option 1).
std::string printNode(const MathNode &node);
// Structural equality through the printed text.
bool sameNode(const MathNode &a, const MathNode &b);

// Simplification (math_simplify.cpp).
MathNodePtr simplifyNode(const MathNodePtr &node);
// The derivative with respect to a symbol key, not simplified; NA where a
// function has no rule (math_derivative.cpp).
MathNodePtr deriveNode(const MathNodePtr &node, const std::string &symbolKey);
// Whether the node refers to the symbol key.
bool containsSymbol(const MathNode &node, const std::string &symbolKey);

} // namespace zolvin
