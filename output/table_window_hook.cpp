// table_window_hook.cpp: the defaults of the table windows and the hook's slot.
#include "output/table_window_hook.h"

#include "core/objects/installed_hook.h"
#include "core/text/error_state.h"

namespace zolvin {

namespace {

// The slot is a local static, built on its first use, so a hook installed during static
// initialization still finds it ready.
InstalledHook<TableWindowHook> &tableWindowSlot()
{
    static InstalledHook<TableWindowHook> installed;
    return installed;
}

} // namespace

ObjectWindow *TableWindowHook::openTableWindow(Table &)
{
    // The raised error tells a caller why it got null.
    setErrorWithText(errNotAvailable, vstring("Table windows"), vstring());
    return nullptr;
}

ObjectPane *TableWindowHook::makeTablePane(Table &, viewObject *, ObjectWindow *)
{
    setErrorWithText(errNotAvailable, vstring("Table panes"), vstring());
    return nullptr;
}

TableBlock TableWindowHook::selectedBlock(Table &)
{
    // A default block has firstColumn -1, so isEmpty() is true and the caller sees no selection.
    return {};
}

TableWindowHook &tableWindowHook()
{
    return tableWindowSlot().current();
}

void installTableWindowHook(TableWindowHook *hook)
{
    tableWindowSlot().install(hook);
}

} // namespace zolvin
