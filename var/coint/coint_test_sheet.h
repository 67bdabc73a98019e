// coint_test_sheet.h: the "Johansen Cointegration Test" property sheet of a VAR's test: its
// record and its runner.
#pragma once

#include <array>
#include <string>

namespace zolvin {

class VAR;

namespace platform {
class Window;
}

// The sheet's record, fields in the pages' creation order. Texts are held
// whole; the capacities bound what is typed.
struct CointTestTransfer {
    // Cases A, B, C, D, E and the summary (3159 .. 3163, 3150).
    std::array<int, 6> trendRadio{0, 0, 1, 0, 0, 0};
    std::string exogenous;       // 3151 (128)
    std::string lags;            // 3152 (128)
    int imposeRestrictions = 0;  // 3158
    std::string restrictionText; // 3153 (2400)
    std::string maxIterations;   // 3154 (16)
    std::string convergence;     // 3155 (16)
};

// "Johansen Cointegration Test" over the record: the page
// "Cointegration Test Specification:", then "VEC Restrictions" when
// restrictions are allowed (a VAR's own test). Over the parent, else the
// frame. Its result (1 OK).
int runCointTestPropertySheet(platform::Window *parent, CointTestTransfer &record,
                              int allowRestrictions, const VAR &var);

} // namespace zolvin
