// imp_rsp_dialogs.h: the "Impulse Responses" sheet and the "VAR Variance Decompositions"
// dialog: their records and runners.
#pragma once

#include <string>
#include <vector>

namespace zolvin {

class ImpRsp;
class VAR;

namespace platform {
class Window;
}

// The impulse-response sheet's record, fields in the pages' creation order:
// the first nine on "Impulse Definition", the rest on "Display".
struct ImpRspTransfer {
    int structural = 0;         // 2119
    int residualStdDev = 0;     // 2101
    int residualUnit = 0;       // 2118
    int generalized = 0;        // 2102
    int userSpecified = 0;      // 2103
    std::string userMatrix;     // 2104 (16)
    int cholesky = 0;           // 2105
    int choleskyNoDof = 0;      // 2123
    std::string ordering;       // 2106 (256)
    int stdErrorNone = 0;       // 2107
    int stdErrorAnalytic = 0;   // 2108
    int stdErrorMonteCarlo = 0; // 2109
    std::string repetitions;    // 2110 (8)
    int displayTable = 0;       // 2111
    int displayMultiple = 0;    // 2112
    int displayCombined = 0;    // 2113
    std::string impulses;       // 2114 (256)
    std::string responses;      // 2115 (256)
    std::string periods;        // 2100 (8)
    int accumulated = 0;        // 2117
};

// The decomposition dialog's record, fields in creation order.
struct VDecompTransfer {
    std::string periods;        // 3101 (8)
    std::string ordering;       // 3102 (256)
    int cholesky = 0;           // 3113
    int structural = 0;         // 3114
    int stdErrorNone = 0;       // 3103
    int stdErrorAnalytic = 0;   // 3104
    int stdErrorMonteCarlo = 0; // 3105
    std::string repetitions;    // 3107 (8)
    int displayTable = 0;       // 3108
    int displayMultiple = 0;    // 3109
    int displayCombined = 0;    // 3110
    std::string responses;      // 3112 (256)
};

// Whether the VAR holds estimated structural results.
bool hasStructuralEstimates(const VAR &var);

// "Impulse Responses" (pages "Display", then "Impulse Definition") over the
// record: its result (1 OK). Over the parent, else the VAR's window, else the frame.
int runImpRspPropertySheet(platform::Window *parent, ImpRspTransfer &record, const VAR &var,
                           const ImpRsp &settings);
// "VAR Variance Decompositions" over the record, the frame its parent: its result (1 OK).
int runVDecompDialog(VDecompTransfer &record, const VAR &var);

// The impulse-dialog conversions of the display page: the impulses as
// numbers (names found among the endogenous names, others dropped; a list
// that starts with a number stays), and back as names (numbers 1 .. k, others
// dropped; a list that starts with a name stays). Upper case, each entry
// followed by a blank.
std::string impulsesToNumbers(const std::string &impulses, const std::vector<std::string> &names);
std::string impulsesToNames(const std::string &impulses, const std::vector<std::string> &names);

} // namespace zolvin
