// var_spec_sheet.h: the "VAR Specification" property sheet: its record, filled from a VAR's
// specification and read back into a new one, the three pages and the sheet the Estimate loop
// and the LS/EC procedures ask.
#pragma once

#include "var/var_estimate_loop.h"

#include <array>
#include <string>

namespace zolvin {

class VAR;
struct VarSpecification;

namespace platform {
class Window;
}

// The fields of the three pages in their creation order (flags 0 or 1,
// edits as texts). Texts are held whole whatever their length: the
// capacities below bound what a user types into an edit, never what the
// record shows or reads back.
struct VARSpecTransfer {
    // Basics ("VARVECSpecPage").
    int unrestrictedVar = 1;       // 703
    int vectorErrorCorrection = 0; // 704
    std::string endogenous;        // 700 (1024)
    std::string exogenous;         // 701 (256)
    std::string lags;              // 705 (128)
    std::string sample;            // 706 (512)
    // Cointegration ("CointSpecPage").
    std::array<int, 5> trendRadio{0, 0, 1, 0, 0}; // 3159 .. 3163: cases 1 .. 5
    std::string cointegratingCount;               // 3164 (6)
    // VEC Restrictions ("VARRestrictPage").
    int imposeRestrictions = 0;  // 3158
    std::string restrictionText; // 3153 (2400)
    std::string maxIterations;   // 3154 (16)
    std::string convergence;     // 3155 (16)
};

// The trend code of the VAR and its cointegration settings for the case
// chosen (1 .. 5 give 3, 4, 0, 1, 2; none chosen gives 0), and the case of a
// code (codes other than 1 .. 4 give case 3).
int trendCodeOfRecord(const VARSpecTransfer &record);
int trendCaseOfCode(int trendCode);

// The specification into the record, with the VAR's cointegration settings
// (or the defaults) and its VEC restriction text: texts in dialog case, a
// VEC's exogenous text without "C", the sample in output case. A
// specification carrying its own relation settings (asked before) shows
// those.
void fillSpecificationRecord(const VAR &var, const VarSpecification &specification,
                             VARSpecTransfer &record);
// The record's checks after OK: a VEC needs at least 2 endogenous names
// (error 998 "VEC specification requires at least 2 series.") and 1 <= r < k
// cointegrating equations (error 92). False with the error set.
[[nodiscard]] bool checkSpecificationRecord(const VARSpecTransfer &record);
// The record into a new specification: texts upper-cased (the lags as
// typed), a VEC's exogenous text without "C", the sample empty for the
// workfile's; a VEC takes its trend code, count and relation settings (the
// iteration and convergence texts as typed, the restriction text whole).
void applySpecificationRecord(const VARSpecTransfer &record, VarSpecification &specification);

// Runs the sheet over the record: its result (1 OK). Over the parent, else
// the VAR's window, else the frame.
int runVARSpecPropertySheet(platform::Window *parent, VARSpecTransfer &record, const VAR &var);

// The sheet the Estimate loop asks: filled from the specification, shown
// until its answers pass the checks (each failure shown, the sheet again
// with the user's entries), then read into the specification. More than 30
// endogenous names: error 1114, answered as a cancel.
class VARSpecPropertySheet final : public VarSpecificationSheet {
public:
    bool ask(const VAR &var, VarSpecification &specification) override;
};

} // namespace zolvin
