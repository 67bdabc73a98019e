// model_hook.cpp: the answers of a program without models.
#include "core/objects/model_hook.h"

#include "core/objects/installed_hook.h"
#include "core/text/error_state.h"

namespace zolvin {

namespace {

// Holds the one slot for the model hook, built on first use; while nothing is installed, a request
// for a model ends in a null result with an error set.
InstalledHook<ModelHook> &modelSlot()
{
    static InstalledHook<ModelHook> installed;
    return installed;
}

} // namespace

ModelHook &modelHook()
{
    return modelSlot().current();
}

void installModelHook(ModelHook *hook)
{
    modelSlot().install(hook);
}

nobject *ModelHook::makeModelFromText(nobject *textObject, const vstring &line)
{
    setErrorWithText(errNotAvailable, vstring("Models"), vstring());
    return nullptr;
}

} // namespace zolvin
