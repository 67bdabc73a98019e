// zolvin_printer.h: the program's one printer object: the chosen printer and its options, the
// paper, the print job (a PDF or PostScript file, or a system print queue) with its abort dialog,
// the page body and the drawing primitives that tables, texts and graphs are printed with.
#pragma once

#include "core/settings/fonts.h"
#include "core/text/vstring.h"
#include "output/print_options.h"
#include "platform/draw/print_job.h"
#include "platform/fs/file.h"
#include "platform/ui/dialog.h"

#include <memory>
#include <string>
#include <string_view>

namespace zolvin {

// Device units per inch of every print job.
inline constexpr int printerUnitsPerInch = 600;

// The size of the paper in device units, portrait: the system default as libpaper reads it
// (PAPERSIZE, then the first word of /etc/papersize): "letter" 8.5 x 11 inches, anything else
// A4.
platform::Size defaultPaperSize();

// The name a print job shows: "Zolvin Doc" without a name, else its first 40 characters (whole
// UTF-8 characters), "Untitled" when they are empty.
vstring printDocumentName(const vstring *objectName);

// The abort dialog of a running print job ("PRINTING", caption "Print"): statics 101
// "Printing %s", 102 "on the %s Printer" and 103 "connected to %s" take the document name,
// the printer and its port, each put in as text whole; its Cancel button (2) marks the job
// aborted and raises the silent stop (999). Made modeless by the printer object.
class TPrtAbortDlg final : public platform::Dialog {
public:
    TPrtAbortDlg(platform::Window *parent, const vstring &documentName, const vstring &deviceName,
                 const vstring &port);
    // Pumps the waiting messages (so that Cancel and Ctrl-C are seen while the job runs);
    // 1 to go on, 0 once the user aborted.
    int abortProc();
    bool userAborted() const { return userAbort_; }

protected:
    bool SetupWindow() override;
    void CmCancel() override;

private:
    std::string texts_[3];   // the statics' values: document, printer, port
    bool userAbort_ = false; // Cancel pressed or a user break seen
};

// Registers the "PRINTING" template of the abort dialog (at start-up).
void registerPrintingDialog();

// The printer object. One instance (`zolvinPrinter`) lives for the whole run; it keeps the
// printer and options in the program's print options and current printer (print_options.h),
// runs at most one job at a time and owns that job's device, file and abort dialog. It never
// prints by itself: callers draw through its primitives between `startDocument` and
// `endDocument`.
class TZolvinPrinter {
public:
    TZolvinPrinter() = default;
    ~TZolvinPrinter();
    TZolvinPrinter(const TZolvinPrinter &) = delete;
    TZolvinPrinter &operator=(const TZolvinPrinter &) = delete;

    // Reads section "Printers" into the options and the current printer (a printer no longer
    // installed, or none, gives the default one, written back); 1 when a printer results.
    int readSettings();
    // `readSettings`, then the job's orientation (the print command's one-shot choice first)
    // and colour; 0 when no printer results.
    int prepareDevMode(int isGraph);
    void freeDevMode() {}
    // Error 950: this version has no printer properties dialog.
    void showPrinterProperties(platform::Window *window);

    // Opens a job for the current printer: a temporary file beside the target, the abort
    // dialog, the disabled frame, the font (the settings' printer font when they hold one,
    // else `font`, else the default printer font) and its measures, the pen; 1 on success.
    // A graph's job on the standard output printer goes to the PDF file printer. Failing: 433
    // without a printer, 423 when the file cannot be made, 950 for a text or table on the
    // standard output printer; 0 when `begin` is 0 (nothing opened).
    int startDocument(int isGraph, const vstring *objectName, int begin,
                      const FontDescription *font);
    // Closes the job: a file printer renames the file to the document name with ".pdf" or
    // ".ps" in the default folder and shows its path; a queue gets it through lp and it is
    // removed. A cancelled or failed job leaves no file and reports 423 "Printing cancelled"
    // with the detail of its cause; an error raised by the caller meanwhile stays and the
    // file is dropped likewise. Nothing without a job.
    void endDocument();
    // Ends the page and starts the next, then lets the abort dialog see Cancel; the answer
    // is 1, or -1 (the job stops, the silent stop raised) when cancelled or failed.
    int newPage();

    // The page body (left, top, right, bottom) in device units: text margins top 1.0,
    // bottom 0.8, left and right 0.5 inch, graph margins 0.35; a graph scaled to the page
    // shrinks about its centre to the scale percent.
    void computePageLayout(platform::Rect &rect, int isGraph) const;
    // trunc((bottom - top + lineHeight / 4) / lineHeight) of the text body.
    int linesPerPage() const;

    int textWidth(std::string_view text) const;
    void textOut(int x, int y, std::string_view text);
    void line(int x1, int y1, int x2, int y2);
    // Two lines from x1 to x2 at y + ruleOffset and y + ruleOffset + ruleGap.
    void doubleRule(int x1, int x2, int y);
    void dot(int left, int top, int right, int bottom);
    void fillGrayBar(int left, int top, int right, int bottom);
    // With the box option: the double rule at ruleY (unless 0), then the double frame.
    void drawFrame(int left, int top, int right, int bottom, int ruleY);

    // The running job's device; null without a job.
    platform::DeviceContext *device();
    const vstring &documentName() const { return documentName_; }
    TPrtAbortDlg *abortDialog() { return abortDialog_.get(); }
    // Whether the running job's pages lie on their side.
    bool landscape() const { return landscape_; }

    int documentStarted = 0; // a job is open
    int spoolResult = 0;     // the last answer of the job: negative when it failed
    int textOffset = 0;      // added to the y of every text
    int pageWidth = 0;       // the paper in device units
    int pageHeight = 0;
    int charWidth = 0; // of the job font, device units
    int lineHeight = 0;
    int ruleGapX = 0;   // horizontal gap of the double frame
    int ruleGap = 0;    // between the two lines of a double rule: lineHeight / 5
    int ruleOffset = 0; // of a rule within its line: (lineHeight - ruleGap) / 2 - 1
    int penWidth = 0;   // units per inch / 150 + 1

private:
    // Where the job's bytes go, and the file the file printers keep.
    bool openTarget(bool postScript);
    // Records the job's failure (the first one counts) and raises the silent stop.
    void failJob(int result);
    // Shuts the abort dialog and enables the frame again.
    void closeAbortDialog();
    // Sets error 423 with the detail of spoolResult (replacing only the job's own 999).
    void reportPrintError();

    bool landscape_ = false;
    bool colour_ = false;
    bool raisedStop_ = false; // the pending 999 is this job's own
    vstring documentName_;
    std::unique_ptr<platform::PrintJob> job_;
    std::unique_ptr<TPrtAbortDlg> abortDialog_;
    platform::Window *disabledFrame_ = nullptr; // the frame this job disabled
    platform::File file_;                       // file printers: the atomic write of the target
    std::string targetPath_;                    // file printers: the file made; queues: none
    std::string spoolPath_;                     // queues: the temporary file lp gets
    bool toQueue_ = false;
    PrinterEntry printer_; // the printer of the running job
    int pagesEnded_ = 0;   // pages of the running job ended so far
};

// The program's printer object.
TZolvinPrinter &zolvinPrinter();

// Makes the job in place of a file or queue (tests: a recording job); null restores files.
using PrintJobMaker = std::unique_ptr<platform::PrintJob> (*)(int width, int height,
                                                              int unitsPerInch);
void installPrintJobMaker(PrintJobMaker maker);
// Called as each page of a job ends, with the page's number from 1, before the abort dialog
// looks for Cancel (tests: a user pressing Cancel at that page); null: nothing.
using PrintPageHook = void (*)(int pageEnded);
void installPrintPageHook(PrintPageHook hook);

} // namespace zolvin
