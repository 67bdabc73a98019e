// seasonal_adjustment.h: the series procedure SEAS (and X11, handed to it with the option
// "X"): its checks, options, output series and dialog, and the moving-average run.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <string>

namespace zolvin {

class series;
class viewObject;

// The seasonal adjustment dialog's record, its fields in control-creation order.
struct SeasDialogTransfer {
    std::string adjustedName;      // edit 852
    std::string factorsName;       // edit 853
    int x11Multiplicative = 0;     // radio 961
    int x11Additive = 0;           // radio 960
    int ratio = 0;                 // radio 851
    int difference = 0;            // radio 850
    int slidingSpans = 0;          // check 962
    int holidayNever = 0;          // radio 963
    int holidayAlways = 0;         // radio 964
    int holidaySignificant = 0;    // radio 965
    int tradingDayNever = 0;       // radio 966
    int tradingDayAlways = 0;      // radio 967
    int tradingDaySignificant = 0; // radio 968
};

// Runs the dialog on the template "SEASX11" or "SEASXM"; monthly tells whether the holiday and
// trading-day choices beyond "Never" may be made. 1 for OK, 2 for Cancel.
int runSeasDialog(const std::string &templateName, bool monthly, SeasDialogTransfer &record);

// SEAS on the series: the options (A, M, X, H, I, T, Q, S, W, R by first letter) and the
// argument text (the adjusted series' name, then the factors' name). Returns the table of the
// moving-average method, or null with the error set (the silent 999 on Cancel).
viewObject *seasonalAdjustSeries(series &source, std::span<const vstring> options,
                                 const vstring &arguments);

// Registers the dialog templates and fills the series' SEAS, X12 and TRAMOSEATS slots and the
// seasonal graph views (slots 25 and 26).
void installSeasonalProcedures();

} // namespace zolvin
