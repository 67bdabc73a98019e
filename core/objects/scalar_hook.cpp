// scalar_hook.cpp: the answers of a program without scalar objects.
#include "core/objects/scalar_hook.h"

#include "core/objects/installed_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

namespace zolvin {

namespace {

InstalledHook<ScalarHook> &scalarSlot()
{
    // Built on the first call, so a hook can be installed even during the static initialisation of
    // another source file.
    static InstalledHook<ScalarHook> installed;
    return installed;
}

} // namespace

ScalarHook &scalarHook()
{
    return scalarSlot().current();
}

void installScalarHook(ScalarHook *hook)
{
    scalarSlot().install(hook);
}

double ScalarHook::scalarValue(const object &scalar)
{
    // numericValueOf returns this NA as it is, with the error left pending for its caller.
    setErrorWithText(errNotAvailable, vstring("Scalars"), vstring());
    return naValue;
}

} // namespace zolvin
