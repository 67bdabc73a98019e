// table_hook.cpp: the answers of a program without table views.
#include "core/objects/table_hook.h"

#include "core/objects/installed_hook.h"

namespace zolvin {

namespace {

InstalledHook<TableHook> &slot()
{
    static InstalledHook<TableHook> installed;
    return installed;
}

} // namespace

TableHook &tableHook()
{
    return slot().current();
}

void installTableHook(TableHook *hook)
{
    slot().install(hook);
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
