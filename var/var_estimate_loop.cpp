// var_estimate_loop.cpp: the Estimate loop of a VAR's window.
#include "var/var_estimate_loop.h"

#include "core/text/error_state.h"
#include "var/var_object.h"
#include "var/var_spec_sheet.h"

namespace zolvin {

// Picks the specification sheet, an installed one before the default, and alternates between
// asking it and estimating until one succeeds or the sheet answers false.
VarSpecificationSheet &defaultVarSpecificationSheet()
{
    static VARSpecPropertySheet sheet;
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

bool runVarEstimateLoop(VAR &var, VarSpecificationSheet &sheet, const VarSpecification *start)
{
    // With an error already pending `estimateWith` would refuse any specification, so the sheet is
    // not asked.
    if (errorPending())
        return false;
    // Declared outside the loop so that a failed round's entries come back for correction.
    VarSpecification asked = start ? *start : var.specification();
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
