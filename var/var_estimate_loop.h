// var_estimate_loop.h: the Estimate loop of a VAR's window: the specification sheet is asked
// until an estimation succeeds or the user cancels, a cancel leaving the VAR as it was.
#pragma once

namespace zolvin {

class VAR;
struct VarSpecification;

// The specification sheet the Estimate loop asks. `ask` shows the
// specification record for editing (the VAR's, or the one asked last),
// stores what was accepted into the record and answers true; false when
// cancelled (or when the sheet cannot be shown, its error then pending). It
// never writes the VAR.
class VarSpecificationSheet {
public:
    virtual ~VarSpecificationSheet() = default;
    virtual bool ask(const VAR &var, VarSpecification &specification) = 0;
};

// The "VAR Specification" sheet (`VARSpecPropertySheet`).
VarSpecificationSheet &defaultVarSpecificationSheet();

// The sheet a VAR window's Estimate asks: the installed one, else the
// default. Null restores the default; the caller keeps an installed sheet
// alive while installed.
VarSpecificationSheet &varSpecificationSheet();
void installVarSpecificationSheet(VarSpecificationSheet *sheet);

// The Estimate loop: the sheet is asked with a copy of the VAR's
// specification (or of start, given), and each accepted specification estimated
// (`VAR::estimateWith`), an estimation error shown at once and the sheet
// asked again with what it accepted last. A cancel (an error of the sheet
// shown first) answers false, the VAR untouched; a successful estimation
// answers true, the caller then showing the estimation output.
bool runVarEstimateLoop(VAR &var, VarSpecificationSheet &sheet,
                        const VarSpecification *start = nullptr);

} // namespace zolvin
