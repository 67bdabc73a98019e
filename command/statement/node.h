// node.h: the parse tree of one statement of the matrix, scalar and string language.
#pragma once

#include "core/text/function_codes.h"

#include <memory>
#include <vector>

namespace zolvin {

class Symbol;
class Node;

// The children of a node, in order. Each child belongs to the list.
using NodeArray = std::vector<std::unique_ptr<Node>>;

// Node kinds that are no token of the scanner (the others are token codes of
// language_words.h, character codes for the operators, and function and
// statement-generator codes).
enum NodeKind : int {
    nodeAssignment = '=',       // 61: target, value, optional row, optional column
    nodeMultiply = '*',         // 42
    nodeAdd = '+',              // 43
    nodeSubtract = '-',         // 45
    nodeDivide = '/',           // 47
    nodePower = '^',            // 94
    nodeNumber = 257,           // value
    nodeElementReference = 259, // object expression, first index, optional second index
    nodeStringLiteral = 260,    // symbol
    nodeName = 261,             // symbol, subtype, flags
    nodeScalarMember = 263,     // object name node, optional argument
    nodeMatrixMember = 264,     // object name node when written with an object
    nodePairMember = 265,       // object name node, first argument, second argument
    nodeDisplay = 267,          // the expression
    nodeNot = 277,              // operand
    nodeSizedDeclaration = 279, // name node with its type, first size, optional second size
    nodeCall = 281,             // arguments; symbol: the subroutine
    nodeFor = 282,              // counter, start, end, optional step; or two string nodes
    nodeIf = 283,               // condition
    nodeWhile = 289,            // condition
    nodeEmptyStatement = 290,   // none
    nodeElse = 1201,
    nodeEndif = 1202,
    nodeNext = 1206,
    nodeNegation = functionNegation, // 1525: operand
};

// Subtype of a number node (the scalar type) and of a name without a type word.
inline constexpr int subtypeScalar = 1414;
inline constexpr int subtypeUndeclared = 261;
// Flag of a name node that is an assignment or declaration target: the
// object is created when missing.
inline constexpr int nodeFlagTarget = 1;

// One node of a statement's parse tree. A node owns its children; the symbol
// belongs to the execution handler's symbol tables. A tree belongs to the line
// it was compiled from and lives until the line is compiled again or released.
class Node {
public:
    // A leaf: a name, string literal or statement node. A subtype of 0 means
    // the same as the kind.
    Node(int kind, Symbol *symbol, int flags = 0, int subtype = 0);
    // A number leaf (kind 257, subtype 1414).
    explicit Node(double number);
    // A node over up to five children, appended in order; missing (null)
    // children are skipped. While an error is pending the children are
    // deleted instead and the node stays childless.
    Node(int kind, std::unique_ptr<Node> first, std::unique_ptr<Node> second = nullptr,
         std::unique_ptr<Node> third = nullptr, std::unique_ptr<Node> fourth = nullptr,
         std::unique_ptr<Node> fifth = nullptr);
    // A data-member node (subtype = kind) with its member's symbol over up to
    // three children, with the same rule for a pending error.
    static std::unique_ptr<Node> member(int kind, Symbol *symbol,
                                        std::unique_ptr<Node> first = nullptr,
                                        std::unique_ptr<Node> second = nullptr,
                                        std::unique_ptr<Node> third = nullptr);
    ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Appends a child; while an error is pending the child is deleted instead.
    void appendChild(std::unique_ptr<Node> node);
    // Child i; an index at or beyond the count sets error 214 ("missing") with
    // the subject "Argument " followed by i + 1, and answers null.
    Node *child(int i) const;
    // Takes child i out of the tree, leaving its slot empty; null for an index
    // out of range or while an error is pending.
    std::unique_ptr<Node> detachChild(int i);
    int childCount() const { return static_cast<int>(children.size()); }

    // Whether the node is a name with no type word and nothing else: a
    // statement that is only a name.
    bool isPlainName() const;

    double value = 0;         // the number of a number node; 0 otherwise
    NodeArray children;       // in source order
    Symbol *symbol = nullptr; // the name, literal or member; null for other nodes
    int kind = 0;             // NodeKind, a token code or a function code
    int subtype = 0;          // names: declared type 1401-1420 or 261; numbers 1414; else kind
    int flags = 0;            // nodeFlagTarget for an assignment or declaration target
};

// Deletes the tree held in the slot and empties the slot.
void releaseTree(std::unique_ptr<Node> &slot);

} // namespace zolvin
