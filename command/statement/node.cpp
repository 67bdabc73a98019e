// node.cpp: parse-tree nodes and their children.
#include "command/statement/node.h"

#include "core/text/error_state.h"

#include <string>
#include <utility>

namespace zolvin {

// With subtype 0 a name node (kind 261) gets subtype 261, which equals subtypeUndeclared, so
// isPlainName can accept it.
Node::Node(int kind, Symbol *symbol, int flags, int subtype)
    : symbol(symbol), kind(kind), subtype(subtype == 0 ? kind : subtype), flags(flags)
{
}

Node::Node(double number) : value(number), kind(nodeNumber), subtype(subtypeScalar) {}

Node::Node(int kind, std::unique_ptr<Node> first, std::unique_ptr<Node> second,
           std::unique_ptr<Node> third, std::unique_ptr<Node> fourth, std::unique_ptr<Node> fifth)
    : kind(kind), subtype(kind)
{
    // A skipped null closes the gap: with a null second argument, the third becomes child 1, not
    // child 2.
    appendChild(std::move(first));
    appendChild(std::move(second));
    appendChild(std::move(third));
    appendChild(std::move(fourth));
    appendChild(std::move(fifth));
}

std::unique_ptr<Node> Node::member(int kind, Symbol *symbol, std::unique_ptr<Node> first,
                                   std::unique_ptr<Node> second, std::unique_ptr<Node> third)
{
    auto node = std::make_unique<Node>(kind, symbol);
    node->appendChild(std::move(first));
    node->appendChild(std::move(second));
    node->appendChild(std::move(third));
    return node;
}

Node::~Node() = default;

void Node::appendChild(std::unique_ptr<Node> node)
{
    // A rejected subtree is still owned by the parameter and is freed on return.
    if (node && !errorPending())
        children.push_back(std::move(node));
}

Node *Node::child(int i) const
{
    // A slot emptied by detachChild is still in range, so it yields null without setting an error.
    if (i >= 0 && i < childCount())
        return children[static_cast<std::size_t>(i)].get();
    setErrorWithText(errMissing, vstring("Argument ") + vstring(std::to_string(i + 1)), vstring());
    return nullptr;
}

std::unique_ptr<Node> Node::detachChild(int i)
{
    if (errorPending() || i < 0 || i >= childCount())
        return nullptr;
    // The vector keeps its length, so childCount and the other children's indices stay unchanged.
    return std::move(children[static_cast<std::size_t>(i)]);
}

bool Node::isPlainName() const
{
    // Flags are not tested, so a target name can also qualify.
    return kind == nodeName && subtype == subtypeUndeclared && children.empty();
}

void releaseTree(std::unique_ptr<Node> &slot)
{
    // Children are destroyed recursively, so stack use grows with the tree's depth.
    slot.reset();
}

} // namespace zolvin
