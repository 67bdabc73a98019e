// execution_handler.cpp: the execution handler's life and the current-handler chain.
#include "command/execution_handler.h"

#include "command/statement/my_scan.h"

namespace zolvin {

namespace {

ExecutionHandler *currentHandler = nullptr;

constexpr int programGlobalBuckets = 257;

} // namespace

const char *linePrefixText(int prefix)
{
    static const char *const texts[] = {"", "DO_ ", "GENR ", "NEW "};
    // The texts are indexed by LinePrefix value, so both must keep the same order: 2 gives "GENR
    // ", while -1 or 4 gives "".
    return prefix >= prefixNone && prefix <= prefixNew ? texts[prefix] : "";
}

ExecutionHandler::ExecutionHandler(Form form)
    : globals(form == Form::program ? programGlobalBuckets : 1), form_(form), outer_(currentHandler)
{
    currentHandler = this;
}

ExecutionHandler::~ExecutionHandler()
{
    // Restores the handler saved at construction. That is a plain pointer, so nested handlers must
    // end in reverse order of their creation.
    if (currentHandler == this)
        currentHandler = outer_;
}

ExecutionHandler *ExecutionHandler::current()
{
    return currentHandler;
}

} // namespace zolvin
