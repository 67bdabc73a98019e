// table_statements.cpp: the defaults of the table statements' hook: no tables in this version.
#include "command/statement/table_statements.h"

#include "core/text/error_state.h"

namespace zolvin {

namespace {

// Gives the table operations a failing answer for as long as no other hook is installed: each
// default sets the same error and reports failure. Callers reach the current hook through one
// accessor, and an implementation that overrides only some operations keeps these answers for the
// rest.
bool notAvailable()
{
    setErrorWithText(errNotAvailable, vstring("Table statements"), vstring());
    return false;
}

// Returns the pointer by reference so that one function serves both reading and installing; it is
// null until the first install.
TableStatementHook *&installedHook()
{
    static TableStatementHook *hook = nullptr;
    return hook;
}

} // namespace

nobject *TableStatementHook::makeTable(int, int)
{
    (void)notAvailable();
    return nullptr;
}

bool TableStatementHook::resizeTable(nobject &, int, int)
{
    return notAvailable();
}

bool TableStatementHook::checkCellIndex(nobject &, int, int)
{
    return notAvailable();
}

bool TableStatementHook::cellText(nobject &, int, int, vstring &)
{
    return notAvailable();
}

bool TableStatementHook::setCellNumber(nobject &, int, int, double, double, int, int)
{
    return notAvailable();
}

bool TableStatementHook::setCellText(nobject &, int, int, const vstring &, int)
{
    return notAvailable();
}

bool TableStatementHook::insertRule(nobject &, int)
{
    return notAvailable();
}

bool TableStatementHook::setColumnWidth(nobject &, int, int)
{
    return notAvailable();
}

bool TableStatementHook::replaceWithFrozenCopy(nobject &, nobject &)
{
    return notAvailable();
}

bool TableStatementHook::showTable(nobject &)
{
    return notAvailable();
}

// The choice is made on each call, so a reference kept from earlier does not follow a later
// install.
TableStatementHook &tableStatementHook()
{
    static TableStatementHook defaults;
    TableStatementHook *hook = installedHook();
    return hook ? *hook : defaults;
}

void installTableStatementHook(TableStatementHook *hook)
{
    installedHook() = hook;
}

} // namespace zolvin
