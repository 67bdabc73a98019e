// print_options.h: the print options (layout and destination of printed tables, texts and
// graphs), the printers a print can go to, the settings section "Printers" they are kept in,
// and the question for options that a print asks before it starts.
#pragma once

#include <string>
#include <vector>

namespace zolvin {

namespace platform {
class Window;
}

// The print options as the print setup dialog edits them, field for field in the dialog's
// order. Radio groups hold one 1 each; texts hold at most the dialog's limits.
struct PrintOptions {
    int boxAround = 1; // tables and texts framed
    int textPortrait = 1;
    int textLandscape = 0;
    int graphPortrait = 1;
    int graphLandscape = 0;
    int graphLarge = 0; // 125%
    int graphSmall = 0; // 75%
    int graphNormal = 0;
    int graphScaleToPage = 1;
    int colorGraphs = 0;
    int graphTop = 0;
    int graphCenter = 1;
    int graphBottom = 0;
    std::string scalePercent = "80"; // up to three digits, 5-100 once written
    int toPrinter = 1;               // destination: one of the three
    int toFrozenObjects = 0;
    int toTextFile = 0;
    std::string frozenBaseName = "OUT"; // up to 17 characters
    std::string textFileName;           // up to 127 characters
};

// A printer a print can go to: its name as the list shows it, its driver and port.
struct PrinterEntry {
    std::string device;
    std::string driver;
    std::string port;
    friend bool operator==(const PrinterEntry &, const PrinterEntry &) = default;
};

// The printers that write a PDF or a PostScript file in the default folder (driver "PDF" or
// "PS", port "file"), and the one that writes the text of tables and texts to standard output
// (driver "TEXT", port "stdout"). Each system print queue is a printer of driver "CUPS" whose
// port is the queue.
inline constexpr const char *pdfPrinterName = "PDF file";
inline constexpr const char *postScriptPrinterName = "PostScript file";
inline constexpr const char *standardOutputPrinterName = "Standard output";
inline constexpr const char *queueDriverName = "CUPS";

// Which printer a run takes when the settings name none: the terminal program's standard
// output, or the desktop's system default queue (else the PDF file).
enum class DefaultPrinterKind { standardOutput, desktop };
void setDefaultPrinterKind(DefaultPrinterKind kind);

// The system's print queues as `lpstat -e` lists them (LC_ALL=C, through the process runner);
// none without lpstat, and no error.
std::vector<std::string> printQueues();
// The printer the run's default kind gives: standard output, or the queue `lpstat -d` names,
// else the PDF file.
PrinterEntry defaultPrinter();

// The printers installed, in the order the print setup lists them: the PDF file, the
// PostScript file, standard output, then the queues.
std::vector<PrinterEntry> installedPrinters();

// The program's print options and current printer (the defaults until loaded).
PrintOptions &printOptions();
PrinterEntry &currentPrinter();

// Reads [Printers]: "Printer", "Driver" and "Port" name the current printer; one no longer
// installed (name, driver and port all equal to an installed one's), or none stored, gives the
// default printer, written back. The options read "BorderBox" ("no" off), the orientations
// ("landscape", else portrait), "Graph Scale" ("fixed", "fixed-75%", "fixed-120%", else scale
// to page), "Scale Percent" (an integer 5-100, else "80"), "Color Graph" ("yes", else
// monochrome) and "Graph Position" ("top", "bottom", else centre): a key missing or unknown
// gives the default. False when no printer results (never: a default always exists).
bool loadPrinterSettings();

// Writes [Printers] for the printer: its name, driver and port, then the options (a percent
// above 100 or below 5 becomes "80" first, in the options as well): "BorderBox" yes or no,
// the two orientations portrait or landscape, "Graph Scale" page, fixed-75%, fixed-120% or
// fixed, "Scale Percent", "Color Graph" yes or no, "Graph Position" top, center or bottom.
void writePrinterSettings(PrintOptions &options, const PrinterEntry &printer);

// The print options dialog before a print: the window it is shown over (null: the command
// window) and the template ("TXTPRINTOPT" for tables and texts, "GRPRINTOPT" for graphs,
// "PRINTOPT" for the print setup) give its answer: 1 to print, anything else to stop.
using PrintOptionsAsker = int (*)(platform::Window *parent, const char *templateName);
// Installs the dialog (the shell at start-up); null restores the default, which prints (1).
void installPrintOptionsAsker(PrintOptionsAsker asker);
// The installed dialog's answer.
int askPrintOptions(platform::Window *parent, const char *templateName);

} // namespace zolvin
