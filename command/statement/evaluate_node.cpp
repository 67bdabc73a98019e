// evaluate_node.cpp: the dispatch of statement evaluation by node kind.
#include "command/statement/evaluate_node.h"

#include "command/statement/node.h"
#include "core/text/error_state.h"

#include <string>

namespace zolvin {

ObjectRef EvaluateNode(ExecutionHandler &handler, Node &node)
{
    if (errorPending())
        return {};
    switch (node.kind) {
    case nodeEmptyStatement:
        return {};
    default:
        setErrorWithText(errInvalidParseNode, vstring(),
                         vstring("node type(" + std::to_string(node.kind) + ")"));
        return {};
    }
}

} // namespace zolvin
