// scalar_hook.cpp: the answers of a program without scalar objects.
#include "core/objects/scalar_hook.h"

#include "core/objects/installed_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

namespace zolvin {

namespace {

InstalledHook<ScalarHook> &slot()
{
    static InstalledHook<ScalarHook> installed;
    return installed;
}

} // namespace

ScalarHook &scalarHook()
{
    return slot().current();
}

void installScalarHook(ScalarHook *hook)
{
    slot().install(hook);
}

double ScalarHook::scalarValue(const object &scalar)
{
    setErrorWithText(errNotAvailable, vstring("Scalars"), vstring());
    return naValue;
}

} // namespace zolvin
