// var_estimate_loop.cpp: the Estimate loop of a VAR's window.
#include "var/var_estimate_loop.h"

#include "core/text/error_state.h"
#include "var/var_object.h"

namespace zolvin {

namespace {

class UnavailableSheet final : public VarSpecificationSheet {
public:
    bool ask(const VAR & /*var*/, VarSpecification & /*specification*/) override
    {
        setErrorWithText(errNotAvailable, vstring("VAR specification dialog"), vstring());
        return false;
    }
};

} // namespace

VarSpecificationSheet &defaultVarSpecificationSheet()
{
    static UnavailableSheet sheet;
    return sheet;
}

namespace {
VarSpecificationSheet *installedSheet = nullptr;
} // namespace

VarSpecificationSheet &varSpecificationSheet()
{
    return installedSheet ? *installedSheet : defaultVarSpecificationSheet();
}

void installVarSpecificationSheet(VarSpecificationSheet *sheet)
{
    installedSheet = sheet;
}

bool runVarEstimateLoop(VAR &var, VarSpecificationSheet &sheet)
{
    if (errorPending())
        return false;
    VarSpecification asked = var.specification();
    for (;;) {
        if (!sheet.ask(var, asked)) {
            showErrorIfAny();
            return false;
        }
        if (var.estimateWith(asked))
            return true;
        showErrorIfAny();
    }
}

} // namespace zolvin
