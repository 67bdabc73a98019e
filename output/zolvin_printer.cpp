// zolvin_printer.cpp: the printer object, its jobs (files and print queues) and abort dialog.
#include "output/zolvin_printer.h"

#include "core/app/shell_services.h"
#include "core/objects/output_routing.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/fs/paths.h"
#include "platform/fs/text_file.h"
#include "platform/process/process.h"
#include "platform/ui/busy.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace zolvin {

namespace {

// Runs the program's print jobs one at a time: startDocument picks printer, paper, font and
// target, callers draw through the primitives and call newPage between pages, and endDocument
// finishes the output, sends it to lp or leaves it as a file, and reports. The outcome travels in
// spoolResult, which stays negative once a job has failed, while raisedStop_ tells a silent stop
// of the job's own from an error of the caller. The abort dialog is polled at page ends through
// abortProc. The page measures outlive the job, so layouts can still be computed after
// endDocument.
PrintJobMaker installedMaker = nullptr;
PrintPageHook installedPageHook = nullptr;

// Job answers (the spooler's numbers the messages go by).
constexpr int spoolUserAbort = -1;
constexpr int spoolFailed = -2;
constexpr int spoolQueueFailed = -3;
constexpr int spoolDiskFull = -4;

// A4 and letter at 600 units per inch.
constexpr platform::Size a4Paper{4961, 7016};
constexpr platform::Size letterPaper{5100, 6600};

// a x b / c rounded, as the system's MulDiv.
int mulDiv(int a, int b, int c)
{
    // The product is formed in 64 bits so that it cannot overflow. Half the divisor is added away
    // from zero: 600 x 10 / 72 = 83.33 gives 83, and the same with a minus sign -83. c must be
    // positive.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// The first word of a text (blanks and comment lines of /etc/papersize skipped).
std::string firstWord(const std::string &text)
{
    // at moves past a line before that line is judged, so the continue below goes on to the next
    // one. "# size\n\n letter\n" gives "letter"; a text of blanks and comment lines only gives an
    // empty word.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line = line.substr(start);
        return line.substr(0, line.find_first_of(" \t\r"));
    }
    return std::string();
}

// Works on its own copy and lowers ASCII capitals without the locale: "Letter" and "LETTER" match,
// "letters" does not.
bool isLetter(std::string word)
{
    for (char &c : word)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word == "letter";
}

// The font of the job as the device draws it: points become device units.
platform::LogicalFont jobFont(const FontDescription &font)
{
    platform::LogicalFont logical;
    // A height of 0 becomes 10 points. The sign is kept through the conversion: -10 gives
    // -mulDiv(600, 10, 72) = -83 device units, 12 gives 100.
    const int points = font.height == 0 ? -10 : font.height;
    logical.height = points < 0 ? -mulDiv(printerUnitsPerInch, -points, 72)
                                : mulDiv(printerUnitsPerInch, points, 72);
    logical.weight = font.weight;
    logical.italic = font.italic ? 1 : 0;
    logical.underline = font.underline ? 1 : 0;
    logical.strikeOut = font.strikeOut ? 1 : 0;
    logical.charSet = static_cast<std::uint8_t>(font.charSet);
    logical.pitchAndFamily = static_cast<std::uint8_t>(font.pitchAndFamily);
    logical.setFaceName(font.faceName.isEmpty() ? std::string_view("Arial") : font.faceName.view());
    return logical;
}

// Only height, weight, italic and face decide. startDocument asks this to learn whether the
// settings hold a font of their own, so a difference in underline, strike-out or character set
// alone does not count.
bool sameFont(const FontDescription &a, const FontDescription &b)
{
    return a.height == b.height && a.weight == b.weight && a.italic == b.italic &&
           a.faceName == b.faceName;
}

// The document name as a file name: its last part, characters a file name should not hold
// replaced.
std::string fileNameOf(const vstring &name)
{
    std::string text(name.view());
    // Both kinds of slash end a folder part, so the file lands in the default folder itself:
    // "a/b:c" becomes "b_c".
    const auto slash = text.find_last_of("/\\");
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    // The cast keeps bytes above 127, which are parts of UTF-8 characters, from counting as
    // control characters where char is signed.
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 32 || c == ':' || c == '*' || c == '?' || c == '"')
            c = '_';
    if (text.empty() || text == "." || text == "..")
        text = "Untitled";
    return text;
}

// The detail of error 423 for a job's answer.
const char *printErrorDetail(int result)
{
    switch (result) {
    case spoolUserAbort:
        return "by user.";
    case spoolQueueFailed:
        return "from the print queue.";
    case spoolDiskFull:
        return "- Insufficient disk space.";
    default:
        return "";
    }
}

} // namespace

platform::Size defaultPaperSize()
{
    // PAPERSIZE wins when it holds a word; unset, blank or only a comment, it leaves the choice to
    // /etc/papersize. If that gives no word either, the paper is A4.
    const char *variable = std::getenv("PAPERSIZE");
    std::string name = variable ? firstWord(variable) : std::string();
    if (name.empty()) {
        std::string text;
        std::string failure;
        if (platform::readTextFile("/etc/papersize", text, failure) == platform::TextReadKind::read)
            name = firstWord(text);
    }
    return isLetter(name) ? letterPaper : a4Paper;
}

vstring printDocumentName(const vstring *objectName)
{
    if (!objectName)
        return vstring("Zolvin Doc");
    const std::string_view text = objectName->view();
    // end counts bytes, characters counts characters: the inner loop takes in the UTF-8
    // continuation bytes (10xxxxxx), so the cut does not split a character.
    std::size_t end = 0;
    int characters = 0;
    while (end < text.size() && characters < 40) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++characters;
    }
    if (end == 0)
        return vstring("Untitled");
    return vstring(std::string(text.substr(0, end)).c_str());
}

// ---- Abort dialog ---------------------------------------------------------------------------

void registerPrintingDialog()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"PRINTING", "Print", {200, 84}, {}};
    // The numbers 101 to 103 must follow one another, because SetupWindow reaches the controls as
    // 101 + i and fills them from texts_[i].
    form.controls.push_back({ControlKind::staticText, 101, "Printing %s", {8, 6, 192, 16}});
    form.controls.push_back({ControlKind::staticText, 102, "on the %s Printer", {8, 18, 192, 28}});
    form.controls.push_back({ControlKind::staticText, 103, "connected to %s", {8, 30, 192, 40}});
    form.controls.push_back({ControlKind::defaultButton, 2, "&Cancel", {74, 56, 126, 72}});
    platform::registerDialogTemplate(form);
}

TPrtAbortDlg::TPrtAbortDlg(platform::Window *parent, const vstring &documentName,
                           const vstring &deviceName, const vstring &port)
    : platform::Dialog(parent, "PRINTING"), texts_{documentName.toStdString(),
                                                   deviceName.toStdString(), port.toStdString()}
{
}

bool TPrtAbortDlg::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    const platform::DialogTemplate *form = dialogTemplate();
    for (int i = 0; i < 3; ++i) {
        auto *text = dynamic_cast<platform::StaticText *>(control(101 + i));
        const platform::ControlTemplate *entry = form ? form->control(101 + i) : nullptr;
        if (!text || !entry)
            continue;
        // The value goes in as text, whole: a "%" in a name is a character like any other.
        std::string shown = entry->text;
        const std::size_t at = shown.find("%s");
        if (at != std::string::npos)
            shown.replace(at, 2, texts_[i]);
        text->setText(shown);
    }
    return true;
}

// Only marks the abort; the window stays until closeAbortDialog destroys it. The printer object
// learns of the press from the next abortProc.
void TPrtAbortDlg::CmCancel()
{
    userAbort_ = true;
    setErrorCode(errSilent);
}

// Waiting messages are pumped first, because a Cancel among them runs CmCancel within this call
// and is answered with 0 at once. After an abort nothing more is pumped and the answer stays 0.
int TPrtAbortDlg::abortProc()
{
    if (!userAbort_ && platform::mayHaveMessages())
        platform::pumpBusyMessages();
    // Ctrl-C at the terminal is the Cancel button of the terminal.
    if (!userAbort_ && platform::isBreakRequested() && platform::takeBreakRequest())
        CmCancel();
    return userAbort_ ? 0 : 1;
}

// ---- Printer object -------------------------------------------------------------------------

TZolvinPrinter &zolvinPrinter()
{
    static TZolvinPrinter printer;
    return printer;
}

void installPrintJobMaker(PrintJobMaker maker)
{
    installedMaker = maker;
}

void installPrintPageHook(PrintPageHook hook)
{
    installedPageHook = hook;
}

TZolvinPrinter::~TZolvinPrinter()
{
    // A job still open at the end of the run leaves no file behind.
    if (documentStarted) {
        file_.abandon();
        // The job is released here in the body because its writer points at file_, which is
        // declared after job_ and would otherwise be destroyed before it.
        job_.reset();
        closeAbortDialog();
    }
}

// Clears documentStarted without closing anything, so it belongs between jobs; startDocument ends
// a running job before it gets here.
int TZolvinPrinter::readSettings()
{
    documentStarted = 0;
    return loadPrinterSettings() ? 1 : 0;
}

int TZolvinPrinter::prepareDevMode(int isGraph)
{
    // The settings come first because they fill the options read below. A failure here leaves the
    // one-shot orientation waiting for the next job.
    if (!readSettings())
        return 0;
    const PrintOptions &options = printOptions();
    landscape_ = isGraph ? options.graphLandscape != 0 : options.textLandscape != 0;
    // A reference, so that the reset below reaches the print command's settings: -1 means
    // landscape, a positive value portrait, and 0 leaves the choice to the option.
    int &override = printOutputSettings().orientation;
    if (override != 0)
        landscape_ = override < 0;
    override = 0;
    colour_ = options.colorGraphs != 0;
    return 1;
}

void TZolvinPrinter::showPrinterProperties(platform::Window *)
{
    setErrorWithText(errNotAvailable, vstring("Printer properties"), vstring());
}

// Opens file_ under a name made from documentName_ and printer_, which must be set before. Only
// one of targetPath_ and spoolPath_ is filled, and endDocument removes whatever spoolPath_ names.
// An empty default folder gives a path relative to the working directory.
bool TZolvinPrinter::openTarget(bool postScript)
{
    const vstring &folder = zolvinIni().currentFolder;
    std::string target = folder.isEmpty() ? std::string() : folder.toStdString() + "/";
    target += fileNameOf(documentName_) + (postScript ? ".ps" : ".pdf");
    toQueue_ = printer_.driver == queueDriverName;
    if (toQueue_) {
        // A queue's job goes to a temporary name beside the target, so a document already there
        // under that name is not touched.
        spoolPath_ = platform::temporaryPathBeside(platform::resolvePath(target));
        targetPath_.clear();
        return file_.open(spoolPath_, platform::FileMode::write);
    }
    targetPath_ = target;
    spoolPath_.clear();
    // The atomic write leaves a former file of this name in place until the close succeeds.
    return file_.open(target, platform::FileMode::atomicWrite);
}

int TZolvinPrinter::startDocument(int isGraph, const vstring *objectName, int begin,
                                  const FontDescription *font)
{
    // A job left open is ended first and only then is the pending error checked, so a failure
    // while ending it keeps the new job from starting.
    if (documentStarted)
        endDocument();
    documentStarted = 0;
    if (errorPending())
        return 0;
    if (!prepareDevMode(isGraph)) {
        setErrorWithText(errPrinterDriver, vstring(), vstring());
        return 0;
    }
    // Taken after prepareDevMode, which has just read the settings. The copy is this job's own and
    // may be replaced below.
    printer_ = currentPrinter();
    // With begin 0 the settings have been read and a one-shot orientation used up, but nothing is
    // opened.
    if (!begin)
        return 0;
    // A graph has no text form: on the standard output printer its page is a PDF file.
    if (printer_.driver == "TEXT" && isGraph)
        printer_ = PrinterEntry{pdfPrinterName, "PDF", "file"};
    if (printer_.driver == "TEXT" && !installedMaker) {
        setErrorWithText(errNotAvailable, vstring("Pictures on the standard output printer"),
                         vstring());
        return 0;
    }
    documentName_ = printDocumentName(objectName);
    platform::Size paper = defaultPaperSize();
    if (landscape_)
        paper = {paper.height, paper.width};
    spoolResult = 0;
    raisedStop_ = false;
    // A maker leaves file_ closed; endDocument takes that to mean there is no file to close, send
    // or show.
    if (installedMaker) {
        job_ = installedMaker(paper.width, paper.height, printerUnitsPerInch);
    } else {
        const bool postScript = printer_.driver == "PS";
        if (!openTarget(postScript)) {
            spoolResult = file_.failureError() == ENOSPC ? spoolDiskFull : spoolFailed;
            reportPrintError();
            return 0;
        }
        // The writer keeps a plain pointer to file_. It holds because the printer object cannot be
        // copied and releases job_ while file_ still exists.
        platform::File *file = &file_;
        job_ = platform::CairoPrintJob::create(
            postScript ? platform::PictureFormat::ps : platform::PictureFormat::pdf,
            [file](const unsigned char *bytes, unsigned int length) {
                return file->write(bytes, length);
            },
            paper.width, paper.height, printerUnitsPerInch);
    }
    if (!job_) {
        file_.abandon();
        spoolResult = spoolFailed;
        reportPrintError();
        return 0;
    }
    // Set only now that a job exists, so endDocument has nothing to do after the failures above.
    documentStarted = 1;
    pagesEnded_ = 0;
    abortDialog_ = std::make_unique<TPrtAbortDlg>(
        nullptr, documentName_, vstring(printer_.device.c_str()), vstring(printer_.port.c_str()));
    // A dialog whose window cannot be created does not stop the job; abortProc is still asked at
    // page ends and still sees Ctrl-C.
    if (abortDialog_->Create())
        abortDialog_->Show(platform::ShowCommand::show);
    platform::Window *frame = platform::shellWindows().frame;
    // Only a frame that is enabled gets disabled and remembered, so closeAbortDialog does not
    // enable one that something else had disabled.
    if (frame && frame->isEnabled()) {
        frame->enableWindow(false);
        disabledFrame_ = frame;
    }
    clearStatusLine();

    platform::DeviceContext &dc = job_->device();
    dc.setBackgroundMode(platform::BackgroundMode::transparent);
    // The settings' printer font when they hold one of their own, else the caller's.
    const FontDescription &settingsFont = zolvinIni().printerFont;
    // The font is copied, so the caller's need only live during this call.
    const FontDescription chosen = !sameFont(settingsFont, defaultPrinterFont()) ? settingsFont
                                   : font                                        ? *font
                                                                                 : settingsFont;
    dc.selectFont(jobFont(chosen));
    // Read after the font is selected, as these are the measures of the selected font. The floor
    // of 1 keeps the results usable as divisors.
    const platform::TextMetrics metrics = dc.textMetrics();
    lineHeight = std::max(metrics.height + metrics.externalLeading, 1);
    charWidth = std::max(metrics.averageCharWidth, 1);
    textOffset = 0;
    pageWidth = paper.width;
    pageHeight = paper.height;
    // With a lineHeight of 100: ruleGap is 20, ruleGapX also 20 as both axes have 600 units per
    // inch, ruleOffset (100 - 20) / 2 - 1 = 39, and penWidth 600 / 150 + 1 = 5.
    ruleGap = lineHeight / 5;
    ruleGapX = printerUnitsPerInch * ruleGap / printerUnitsPerInch;
    ruleOffset = (lineHeight - ruleGap) / 2 - 1;
    penWidth = printerUnitsPerInch / 150 + 1;
    platform::Pen pen;
    pen.width = penWidth;
    pen.colour = 0;
    dc.selectPen(pen);
    dc.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
    dc.setTextColour(0);
    return 1;
}

void TZolvinPrinter::failJob(int result)
{
    if (spoolResult >= 0)
        spoolResult = result;
    // An error already pending is kept. raisedStop_ is set only when the silent stop comes from
    // here, so that reportPrintError knows it may replace it.
    if (!errorPending()) {
        setErrorCode(errSilent);
        raisedStop_ = true;
    }
}

// A failure lasts: once spoolResult is negative, later calls return it without touching the job.
// Callers should test for a value below 0, as the answer differs by cause.
int TZolvinPrinter::newPage()
{
    if (!documentStarted || !job_)
        return -1;
    if (spoolResult < 0)
        return spoolResult;
    if (!job_->newPage()) {
        failJob(file_.failed() && file_.failureError() == ENOSPC ? spoolDiskFull : spoolFailed);
        return spoolResult;
    }
    ++pagesEnded_;
    if (installedPageHook)
        installedPageHook(pagesEnded_);
    if (abortDialog_ && !abortDialog_->abortProc()) {
        if (spoolResult >= 0)
            spoolResult = spoolUserAbort;
        // CmCancel raised the silent stop; marking it as the job's own lets the report replace it
        // with 423.
        raisedStop_ = raisedStop_ || errorCode() == errSilent;
        return spoolResult;
    }
    return 1;
}

void TZolvinPrinter::reportPrintError()
{
    // The job's own silent stop becomes the report; any other error stays as it is.
    if (raisedStop_ && errorCode() == errSilent)
        forceError(errPrintingCancelled, vstring(), vstring(printErrorDetail(spoolResult)));
    else
        setErrorWithText(errPrintingCancelled, vstring(), vstring(printErrorDetail(spoolResult)));
    // Cleared so that a silent stop raised later is not taken for this job's.
    raisedStop_ = false;
}

// Enables just the frame that startDocument disabled. Both pointers are emptied, so a second call
// does nothing.
void TZolvinPrinter::closeAbortDialog()
{
    if (disabledFrame_) {
        disabledFrame_->enableWindow(true);
        disabledFrame_ = nullptr;
    }
    if (abortDialog_) {
        abortDialog_->Destroy();
        abortDialog_.reset();
    }
}

// Works in a fixed order: a last look for Cancel, finishing the output, closing the file, then lp.
// A failure is noted in spoolResult and makes the later steps drop out, but the temporary file,
// the dialog and the disabled frame are dealt with whatever the outcome.
void TZolvinPrinter::endDocument()
{
    if (!documentStarted)
        return;
    // The user may press Cancel at the last page too.
    if (spoolResult >= 0 && installedPageHook)
        installedPageHook(pagesEnded_ + 1);
    // newPage does not end the last page, so Cancel is looked for once more here. After two
    // newPage calls the hook above gets page 3.
    if (spoolResult >= 0 && abortDialog_ && !abortDialog_->abortProc()) {
        spoolResult = spoolUserAbort;
        raisedStop_ = raisedStop_ || errorCode() == errSilent;
    }
    // An error of the caller's (a cell that failed) stops the job as a cancel does.
    const bool callerFailed = errorPending() && !raisedStop_;
    // finish may still write through file_, so it comes before the close. It is left out for a job
    // that has failed, whose file is dropped.
    if (spoolResult >= 0 && !callerFailed && !job_->finish())
        spoolResult =
            file_.failed() && file_.failureError() == ENOSPC ? spoolDiskFull : spoolFailed;
    // Released before the file closes, since the job's writer points at file_.
    job_.reset();
    // Noted before the close, after which isOpen no longer tells whether this job had a file.
    const bool fileJob = file_.isOpen();
    // For a file printer this close gives the document its final name, so a failure here still
    // fails the job.
    if (spoolResult >= 0 && !callerFailed && fileJob && !file_.close())
        spoolResult = file_.failureError() == ENOSPC ? spoolDiskFull : spoolFailed;
    // Still open means that a step above failed or was skipped: the bytes are dropped.
    if (file_.isOpen())
        file_.abandon();
    std::string failure;
    if (fileJob && toQueue_ && spoolResult >= 0 && !callerFailed) {
        // Run after the close, so that lp reads a complete file. The "--" ends the options, so
        // what follows is taken as a file.
        platform::ProcessRequest request;
        request.program = "lp";
        request.arguments = {"-d", printer_.port, "-t", documentName_.toStdString(),
                             "--", spoolPath_};
        request.environment = {{"LC_ALL", "C"}};
        if (!platform::processRunner().run(request).succeeded())
            spoolResult = spoolQueueFailed;
    }
    // Removed after success and failure alike. The path is empty for a file printer, whose
    // document stays.
    if (!spoolPath_.empty()) {
        (void)platform::removeFile(spoolPath_, failure);
        spoolPath_.clear();
    }
    closeAbortDialog();
    documentStarted = 0;
    if (callerFailed)
        return;
    if (spoolResult < 0) {
        if (!raisedStop_ && errorPending())
            return;
        reportPrintError();
        return;
    }
    if (fileJob && !toQueue_)
        showStatusOutput(vstring(targetPath_.c_str()));
    else if (fileJob)
        showStatusMessage(vstring("Printed on ") + vstring(printer_.device.c_str()));
}

// Uses the page size set by the latest startDocument. Letter in portrait gives the text body 300,
// 600, 4800, 6120.
void TZolvinPrinter::computePageLayout(platform::Rect &rect, int isGraph) const
{
    // Every printer here reports its page size: the margins stand without reduction.
    const double top = isGraph ? 0.35 : 1.0;
    const double bottom = isGraph ? 0.35 : 0.8;
    const double side = isGraph ? 0.35 : 0.5;
    rect.left = static_cast<int>(printerUnitsPerInch * side);
    rect.top = static_cast<int>(printerUnitsPerInch * top);
    rect.right = pageWidth - rect.left;
    rect.bottom = pageHeight - static_cast<int>(printerUnitsPerInch * bottom);
    if (isGraph && printOptions().graphScaleToPage) {
        // At 50 percent each edge moves in by a quarter of the body: a letter graph body of 4680 x
        // 6180 loses 1170 at left and right and 1545 at top and bottom. At 100 nothing moves.
        const double s = std::atoi(printOptions().scalePercent.c_str()) / 100.0;
        const int vertical = static_cast<int>((rect.bottom - rect.top) * (1 - s) * 0.5);
        const int horizontal = static_cast<int>((rect.right - rect.left) * (1 - s) * 0.5);
        rect.top += vertical;
        rect.bottom -= vertical;
        rect.left += horizontal;
        rect.right -= horizontal;
    }
}

int TZolvinPrinter::linesPerPage() const
{
    platform::Rect body;
    computePageLayout(body, 0);
    const int height = std::max(lineHeight, 1);
    // The last line may overhang the body by up to a quarter of its height: 5520 units at
    // lineHeight 97 give (5520 + 24.25) / 97 = 57 lines, which take 5529.
    return static_cast<int>((body.bottom - body.top + 0.25 * height) / height);
}

platform::DeviceContext *TZolvinPrinter::device()
{
    return job_ ? &job_->device() : nullptr;
}

int TZolvinPrinter::textWidth(std::string_view text) const
{
    return job_ ? job_->device().textExtent(text).width : 0;
}

void TZolvinPrinter::textOut(int x, int y, std::string_view text)
{
    if (job_)
        job_->device().textOut({x, y + textOffset}, text);
}

void TZolvinPrinter::line(int x1, int y1, int x2, int y2)
{
    if (!job_)
        return;
    job_->device().moveTo({x1, y1});
    job_->device().lineTo({x2, y2});
}

// With ruleOffset 39 and ruleGap 20, a line at y 600 gets its rules at 639 and 659.
void TZolvinPrinter::doubleRule(int x1, int x2, int y)
{
    line(x1, y + ruleOffset, x2, y + ruleOffset);
    line(x1, y + ruleOffset + ruleGap, x2, y + ruleOffset + ruleGap);
}

void TZolvinPrinter::dot(int left, int top, int right, int bottom)
{
    if (!job_)
        return;
    platform::DeviceContext &dc = job_->device();
    // The brush in use is put back at the end; otherwise later shapes would be filled black.
    const platform::Brush previous =
        dc.selectBrush(platform::stockBrush(platform::StockBrush::black));
    dc.ellipse({left, top, right, bottom});
    dc.selectBrush(previous);
}

void TZolvinPrinter::fillGrayBar(int left, int top, int right, int bottom)
{
    if (job_)
        job_->device().fillRect({left, top, right, bottom},
                                platform::stockBrush(platform::StockBrush::gray));
}

void TZolvinPrinter::drawFrame(int left, int top, int right, int bottom, int ruleY)
{
    // Without the box option nothing is drawn, the rule at ruleY included.
    if (!job_ || !printOptions().boxAround)
        return;
    platform::DeviceContext &dc = job_->device();
    const platform::Brush previous =
        dc.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
    if (ruleY != 0)
        doubleRule(left, right, ruleY);
    // With ruleOffset 39 and both gaps 20, a box from 600 to 900 is framed at 561 and 939, then at
    // 541 and 959, the outer frame also reaching 20 further at either side.
    dc.rectangle({left, top - ruleOffset, right, bottom + ruleOffset});
    dc.rectangle({left - ruleGapX, top - ruleOffset - ruleGap, right + ruleGapX,
                  bottom + ruleOffset + ruleGap});
    dc.selectBrush(previous);
}

} // namespace zolvin
