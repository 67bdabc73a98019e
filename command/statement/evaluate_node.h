// evaluate_node.h: the evaluation of a statement's parse tree, dispatched by node kind.
#pragma once

#include "core/objects/object.h"

namespace zolvin {

class ExecutionHandler;
class Node;

// Computes the value of a node and carries out its effect: declarations make
// workfile objects, assignments copy values into them, display lines show
// them, operators and functions compute new values. Answers an empty
// reference at once while an error is pending, and on failure with the
// error set. Numbers, strings and new matrices come back owned (each
// temporary its own object, so a deep expression never overwrites one it
// still holds); workfile objects and program variables' targets come back
// borrowed. A kind no evaluator takes sets error 150 "Matrix parse tree
// contains invalid node" with the detail "node type(" + kind + ")". The
// caller releases an owned result.
ObjectRef EvaluateNode(ExecutionHandler &handler, Node &node);

} // namespace zolvin
