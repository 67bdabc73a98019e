// output_routing.h: where printed views go (the printer, frozen objects of the workfile, or a text
// file) and the routing of one printed view.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class viewObject;

// The print-output settings that OUTPUT and the print options keep. At most
// one of the freeze and file flags is set; the printer flag is set while
// neither is.
struct PrintOutputSettings {
    int printerFlag = 1;    // 1 while printed views go to the printer
    int freezeFlag = 0;     // 1 while printed views are frozen into the workfile
    int fileFlag = 0;       // 1 while printed tables and texts are appended to the file
    vstring freezeBaseName; // a legal object name; empty for "OUTPUT"
    vstring outputFilePath; // the text file of file output, absolute
    int orientation = 0;    // page orientation of PRINT: +1 portrait, -1 landscape, 0 as set
};

// The program's one print-output record.
PrintOutputSettings &printOutputSettings();

// Printed views go to the printer again (OUTPUT OFF).
void routeOutputToPrinter();
// Printed views are frozen into objects named from the base name (OUTPUT name).
void routeOutputToFrozenObjects(const vstring &baseName);
// Printed tables and texts are appended to the file (OUTPUT(T) name).
void routeOutputToFile(const vstring &path);

// Sends a view that is about to be printed where the settings say; answers
// true when it went there (the caller then prints nothing) and false when it
// is to be printed.
// - Freezing: the view's frozen copy (`freezeCopy`) is named with the base
//   name (or "OUTPUT") followed by the first free two-digit number of the
//   current workfile's objects (OUTPUT01, OUTPUT02 ...) and joins them; the
//   status line shows "Output frozen as " and the name. A view without a
//   frozen copy answers false with the copy's error pending; no workfile is
//   error 20; a name that is no legal object name (a base name of 23
//   characters and more) error 17. A copy that is not named is destroyed.
// - File: a graph answers false (it goes to the printer). Otherwise the
//   view's text form is appended to the file, followed by CR LF CR LF CR LF;
//   the status line shows "Output directed to " and the path. When the file
//   cannot be opened (46) or written (48), or the view has no text form, the
//   error stays pending, file output is switched off, later views go to the
//   printer, and the answer is true (this view is not printed).
// - Neither: false.
bool routeViewToOutput(viewObject &view);

// The printer's part in PRINT of a view, installed by the layer that owns the printer: true
// when it took the view (printed it, or failed with the error pending), false when the view
// is to be shown as text instead (no printer installed, the standard output printer, a view
// it does not print).
using PrinterOutput = bool (*)(viewObject &view, const vstring &title);
void installPrinterOutput(PrinterOutput output);
bool printOnPrinter(viewObject &view, const vstring &title);

} // namespace zolvin
