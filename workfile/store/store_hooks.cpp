// store_hooks.cpp: the file layer's hooks and their stand-in answers.
#include "workfile/store/store_hooks.h"

#include "platform/fs/paths.h"

namespace zolvin {

StoreHooks &storeHooks()
{
    static StoreHooks hooks;
    return hooks;
}

vstring defaultDirectory()
{
    if (storeHooks().defaultDirectory)
        return storeHooks().defaultDirectory();
    return vstring(platform::currentFolder());
}

} // namespace zolvin
