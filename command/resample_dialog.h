// resample_dialog.h: the Resample dialog of series and groups (the menu form of RESAMPLE).
#pragma once

#include "series/series_resample.h"

namespace zolvin {

// Runs the dialog over the record where dialogs can be answered: 1 OK, 2
// Cancel; -1 with error 80 where they cannot (programs, batch input).
int runResampleDialog(ResampleDialogData &data);
// Registers the dialog's template and gives the dialog to RESAMPLE.
void installResampleDialogForm();

} // namespace zolvin
