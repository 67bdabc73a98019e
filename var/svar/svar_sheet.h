// svar_sheet.h: the "SVAR Options" property sheet over the structural VAR's dialog record.
#pragma once

#include "var/svar/svar_handler.h"

namespace zolvin {

namespace platform {
class Window;
}

// Runs "SVAR Options" (pages "Identifying Restrictions" and "Optimization
// Control") over the record: its result (1 OK). The page opens in the matrix
// form for the record's pattern forms (1 short run: A and B; 2 long run: LR),
// else in the text form. Over the parent, else the VAR's window, else the
// frame. Every text shows and reads back whole.
int runSVARPropertySheet(platform::Window *parent, SVARTransfer &record, const VAR &var);

// The sheet the structural VAR asks when none is installed: the property sheet above.
SVAROptionsSheet &defaultSVAROptionsSheet();

} // namespace zolvin
