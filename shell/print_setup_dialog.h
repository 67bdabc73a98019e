// print_setup_dialog.h: the print setup dialog (printer, text and graph layout, destination of
// printed output) and the question for options that prints ask, installed for the output layer.
#pragma once

#include "output/print_options.h"

namespace zolvin {

namespace platform {
class Window;
}

// Control ids of the print setup templates ("PRINTOPT", "TXTPRINTOPT", "GRPRINTOPT").
enum PrintSetupControl : int {
    printerList = 341,
    propertiesButton = 17,
    printerFontButton = 158,
    destinationPrinter = 400,
    destinationFrozen = 399,
    destinationTextFile = 391,
    frozenBaseEdit = 401,
    textFileEdit = 402,
    percentEdit = 390,
};

// Registers the three print setup templates: the same controls in the dialog's record order,
// the text spool label after the template's kind.
void registerPrintSetupTemplates();

// Runs the print setup on the template over the window (null: the command window) and applies
// the destination. -1 when no printer settings can be had (nothing shown); 2 when cancelled;
// 1 when OK and the destination holds; 0 when the text spool file could not be set up (an
// empty name, error 1025; a refused overwrite or a file that cannot be made): the error is
// shown and printed output goes to the printer. Frozen objects take the base name upper-cased;
// a name the object-name rule refuses (error 17, shown) sends output to the printer. A spool
// file is made (or emptied, after the overwrite question) only when spooling starts or its
// name changes. The status line shows "Output = NAME" or "Output(T) = FILE".
int runPrintSetup(platform::Window *parent, const char *templateName);

// File and Options: "Print Setup..." (236): the setup on "PRINTOPT" over the command window.
void showPrintSetup();

// Registers the templates and installs `runPrintSetup` as the output layer's question before a
// print.
void installPrintSetup();

} // namespace zolvin
