// display_units_dialog.h: the "Display Units" dialog of the series and group sheets: which units
// (levels, differences, percentage changes) the sheet shows and takes its edits in.
#pragma once

namespace zolvin {

// The record of the "Display Units" dialog (template SERIESTRANSFORM).
struct DisplayUnitsDialogData {
    int code = 0; // drop-down list 1602: the display-unit code, 0 to 5
};

// Runs the dialog on the code: the list holds the six unit texts in code
// order with the code selected; every choice in the list is kept. OK stores
// the chosen code and answers 1; Cancel leaves the code and answers 2.
int chooseDisplayUnits(int &code);

// Registers the dialog's template.
void installDisplayUnitsDialog();

} // namespace zolvin
