// var_estimate_loop.h: the Estimate loop of a VAR's window: the specification sheet is asked
// until an estimation succeeds or the user cancels, a cancel restoring the VAR as it was.
#pragma once

namespace zolvin {

class VAR;

// The specification sheet the Estimate loop asks. `ask` shows the VAR's
// specification for editing, stores what was accepted into the VAR and
// answers true; false when cancelled (or when the sheet cannot be shown, its
// error then pending).
class VarSpecificationSheet {
public:
    virtual ~VarSpecificationSheet() = default;
    virtual bool ask(VAR &var) = 0;
};

// The sheet of this version: error 950 naming the specification dialog, answered as a cancel.
VarSpecificationSheet &defaultVarSpecificationSheet();

// The sheet a VAR window's Estimate asks: the installed one, else the
// default. Null restores the default; the caller keeps an installed sheet
// alive while installed.
VarSpecificationSheet &varSpecificationSheet();
void installVarSpecificationSheet(VarSpecificationSheet *sheet);

// The Estimate loop: the VAR's specification, results and cointegration
// settings are kept aside; the sheet is asked, and each accepted
// specification estimated, an estimation error shown at once and the sheet
// asked again. A cancel (an error of the sheet shown first) puts back what
// was kept aside and answers false; a successful estimation answers true,
// the caller then showing the estimation output.
bool runVarEstimateLoop(VAR &var, VarSpecificationSheet &sheet);

} // namespace zolvin
