// evaluate_node.h: the evaluation of a statement's parse tree, dispatched by node kind.
#pragma once

#include "core/objects/object.h"

namespace zolvin {

class ExecutionHandler;
class Node;

// Computes the value of a node and carries out its effect. Answers an empty
// reference at once while an error is pending. The empty statement (290)
// answers an empty reference; every other kind sets error 150 "Matrix parse
// tree contains invalid node" with the detail "node type(" + kind + ")" until
// its evaluation exists. The caller releases an owned result.
ObjectRef EvaluateNode(ExecutionHandler &handler, Node &node);

} // namespace zolvin
