// var_estimate_loop.cpp: the Estimate loop of a VAR's window with its backup of the VAR.
#include "var/var_estimate_loop.h"

#include "core/text/error_state.h"
#include "var/var_object.h"

#include <memory>

namespace zolvin {

namespace {

class UnavailableSheet final : public VarSpecificationSheet {
public:
    bool ask(VAR & /*var*/) override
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
    // The backup takes over the specification and the results; the VAR keeps
    // copies of its texts to edit.
    VAR backup;
    var.moveResultsTo(backup);
    var.kind = backup.kind;
    var.endogenousText = backup.endogenousText;
    var.exogenousText = backup.exogenousText;
    var.sampleText = backup.sampleText;
    var.lagText = backup.lagText;
    std::unique_ptr<JohansenSpec> keptJohansen;
    if (var.johansenSpec) {
        keptJohansen = std::make_unique<JohansenSpec>(&backup);
        keptJohansen->copyFrom(*var.johansenSpec);
    }
    for (;;) {
        if (!sheet.ask(var)) {
            showErrorIfAny();
            backup.moveResultsTo(var);
            if (var.johansenSpec && keptJohansen)
                var.johansenSpec->copyFrom(*keptJohansen);
            return false;
        }
        var.estimate();
        if (!errorPending())
            return true;
        showErrorIfAny();
    }
}

} // namespace zolvin
