// coefficient_copy.cpp: the coefficient vector C copying its values into another workfile's C.
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "numeric/matrix/vector.h"

#include <algorithm>

namespace zolvin {

// Copies the values of a coefficient vector named C into the C found in the current workfile,
// whose length stays as it is; any other name, or a pending error, takes the general object copy.
nobject *coefficient::copyToWorkfile(workfile *target, const WorkfileCopy &how)
{
    if (errorPending() || nameText() != "C")
        return nobject::copyToWorkfile(target, how);
    auto *targetCoefs =
        dynamic_cast<coefficient *>(currentWorkfileHook().findWorkfileObject(vstring("C")));
    if (!targetCoefs || targetCoefs == this)
        return nullptr;
    // With 5 values here and 3 there, 3 are copied; with 3 and 5, the target's last 2 stay.
    std::copy_n(storage(), std::min(length(), targetCoefs->length()), targetCoefs->storage());
    copyHeaderForCopy(*targetCoefs, *this);
    return targetCoefs;
}

} // namespace zolvin
