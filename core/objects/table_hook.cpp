// table_hook.cpp: the answers of a program without table views.
#include "core/objects/table_hook.h"

#include "core/objects/installed_hook.h"

namespace zolvin {

namespace {

InstalledHook<TableHook> &tableSlot()
{
    static InstalledHook<TableHook> installed;
    return installed;
}

} // namespace

TableHook &tableHook()
{
    return tableSlot().current();
}

void installTableHook(TableHook *hook)
{
    tableSlot().install(hook);
}

viewObject *TableHook::makeLabelView(nobject &obj)
{
    return nullptr;
}

ButtonBar *TableHook::labelButtonBar()
{
    return nullptr;
}

} // namespace zolvin
