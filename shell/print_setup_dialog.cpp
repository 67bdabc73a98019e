// print_setup_dialog.cpp: the print setup dialog and the destination it sets.
#include "shell/print_setup_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/nobject.h"
#include "core/objects/output_routing.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/resources.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The screen's pixels an inch of the font table, by which the font chooser measures heights.
constexpr int screenPixelsPerInch = 96;

// The printer font's four keys of [Printers] from the settings' record.
void writePrinterFontKeys()
{
    // The keys come from the record and not from arguments, so a caller stores the new font in the
    // settings first and calls this second.
    TZolvinIni &settings = zolvinIni();
    const FontDescription &font = settings.printerFont;
    constexpr SettingsSection printers = SettingsSection::printers;
    (void)settings.writeInt(printers, SettingsKey::printerHeight, font.height);
    (void)settings.writeInt(printers, SettingsKey::printerWeight, font.weight);
    (void)settings.writeInt(printers, SettingsKey::printerItalic, font.italic ? 1 : 0);
    (void)settings.writeVstring(printers, SettingsKey::printerFont, font.faceName);
}

// The font chooser on the printer font (its height in points); on OK the choice becomes the
// settings' printer font and its keys are written.
void choosePrinterFont()
{
    // This is a copy, so a font chooser that is cancelled leaves the settings' font and its keys
    // as they were.
    FontDescription font = zolvinIni().printerFont;
    // A height of 0 stands for 11 points. The sign is dropped, so -12 and 12 both give 12 points.
    const int points = font.height == 0 ? 11 : std::abs(font.height);
    // Multiplying before dividing keeps the fraction until the end: 14 points give 14 x 96 = 1344,
    // / 72 = 18 after truncation, passed as -18. Dividing 96 by 72 first would give 1 and lose the
    // scale.
    const platform::FontDialogRequest request =
        fontDialogRequestFor(font, -(points * screenPixelsPerInch / 72));
    const platform::FontDialogResult chosen = platform::fontDialogService().runFontDialog(request);
    if (!chosen.accepted)
        return;
    // The chooser answers in tenths of a point, rounded here to the nearest whole point: 140 gives
    // 14, 104 gives 10 and 105 gives 11. The stored height is in points, not in the pixels sent
    // with the request.
    font.height = (chosen.pointTenths + 5) / 10;
    takeFontDialogChoice(font, chosen);
    // The record is set before the keys are written, since writePrinterFontKeys reads it back from
    // there.
    zolvinIni().printerFont = font;
    writePrinterFontKeys();
}

// The print setup over a copy of the print options: OK writes the section "Printers" for the
// printer chosen, Cancel writes it back for the printer chosen when it opened.
class TPrtOptDlg final : public platform::Dialog {
public:
    // The caller's record is edited in place and must outlive the dialog; original_ is copied
    // before any control can change it. The printers are fetched once, so an index kept in
    // selected_ or openingSelection_ means the same entry for as long as the dialog lives.
    TPrtOptDlg(platform::Window *parent, const char *templateName, PrintOptions &record)
        : Dialog(parent, templateName), record_(record), original_(record),
          printers_(installedPrinters())
    {
        addCommand(printerList, [this] { printerChosen(); });
        addCommand(propertiesButton, [this] { showProperties(); });
        addCommand(printerFontButton, [this] {
            // The font button writes to the settings at once, before the dialog is answered and
            // even if the font chooser is then cancelled. CmCancel therefore has to write the
            // opening values back. The test keeps -1 from being used as an index.
            if (selected_ >= 0)
                writePrinterSettings(record_, printers_[static_cast<std::size_t>(selected_)]);
            choosePrinterFont();
        });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        auto *list = dynamic_cast<platform::DropDownList *>(control(printerList));
        if (!list)
            return true;
        list->clear();
        for (std::size_t index = 0; index < printers_.size(); ++index) {
            const PrinterEntry &entry = printers_[index];
            // Items are added in the order of printers_, so a position in the list is also an
            // index into that vector.
            list->addItem(entry.device + " on " + entry.port);
            // When no entry equals the current printer, as when its queue has gone away, selected_
            // stays -1. OK then writes no printer settings.
            if (entry == currentPrinter())
                selected_ = static_cast<int>(index);
        }
        if (selected_ >= 0)
            (void)list->select(selected_);
        // The opening state is taken after the list has settled and before the user can act,
        // because CmCancel restores from these two values.
        openingSelection_ = selected_;
        openingFont_ = zolvinIni().printerFont;
        return true;
    }

    // Each id used here must also exist in printSetupTemplate. A radio button has a field of its
    // own, so one group, such as the sizes 394, 393, 348 and 349, is held as separate flags and
    // not as one number.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.check(343, record_.boxAround);
        transfer.radio(344, record_.textPortrait);
        transfer.radio(345, record_.textLandscape);
        transfer.radio(346, record_.graphPortrait);
        transfer.radio(347, record_.graphLandscape);
        transfer.radio(394, record_.graphLarge);
        transfer.radio(393, record_.graphSmall);
        transfer.radio(348, record_.graphNormal);
        transfer.radio(349, record_.graphScaleToPage);
        transfer.check(398, record_.colorGraphs);
        transfer.radio(395, record_.graphTop);
        transfer.radio(396, record_.graphCenter);
        transfer.radio(397, record_.graphBottom);
        // The percent is carried as text, just as typed; its range is not checked in this step.
        transfer.edit(percentEdit, record_.scalePercent, 4);
        transfer.radio(destinationPrinter, record_.toPrinter);
        transfer.radio(destinationFrozen, record_.toFrozenObjects);
        transfer.radio(destinationTextFile, record_.toTextFile);
        transfer.edit(frozenBaseEdit, record_.frozenBaseName, 18);
        transfer.edit(textFileEdit, record_.textFileName, 128);
    }

    void CmOk() override
    {
        // The base runs first so that record_ holds the final state of the controls when it is
        // written. Written the other way round, the settings would get the values from before the
        // user's changes.
        Dialog::CmOk();
        if (selected_ >= 0)
            writePrinterSettings(record_, printers_[static_cast<std::size_t>(selected_)]);
    }

    void CmCancel() override
    {
        // This undoes a font that the font button may already have stored, first in the record and
        // then in the keys made from it.
        zolvinIni().printerFont = openingFont_;
        writePrinterFontKeys();
        if (openingSelection_ >= 0) {
            // A copy is handed over, so original_ stays as it was when the dialog opened.
            PrintOptions kept = original_;
            writePrinterSettings(kept, printers_[static_cast<std::size_t>(openingSelection_)]);
        }
        Dialog::CmCancel();
    }

private:
    void printerChosen()
    {
        auto *list = dynamic_cast<platform::DropDownList *>(control(printerList));
        // Only the index is remembered here; the settings change on OK or on the font button. If
        // the list reports no selection, the earlier choice stands.
        if (list && list->selected() >= 0)
            selected_ = list->selected();
    }

    // The built-in printers have no driver of their own to set up.
    void showProperties()
    {
        // With no printer chosen there is no device to name in the message, and -1 must not index
        // printers_.
        if (selected_ < 0)
            return;
        const PrinterEntry &entry = printers_[static_cast<std::size_t>(selected_)];
        showStatusMessage(vstring(entry.device.c_str()) + " has no properties to set");
    }

    // The working copy in runPrintSetup, which becomes the print options only after OK.
    PrintOptions &record_;
    const PrintOptions original_;        // the options as the dialog opened
    std::vector<PrinterEntry> printers_; // in the list's order
    int selected_ = -1;                  // the printer chosen in the list; -1 none
    int openingSelection_ = -1;          // the one chosen when the dialog opened
    FontDescription openingFont_;        // the printer font when the dialog opened
};

// The template of one kind: the destination first, then text, then graph options.
platform::DialogTemplate printSetupTemplate(const char *name, const char *spoolLabel)
{
    using platform::ControlKind;
    // The pair is the form's width and height. The rectangles below are left, top, right, bottom:
    // {8, 16, 78, 28} ends at x 78, just before the printer list that starts at 80 on the same
    // row.
    platform::DialogTemplate form{name, "Print Setup", {340, 232}, {}};
    // Controls are appended in the order of the calls. Labels carry the id -1, as nothing looks
    // them up.
    auto add = [&form](ControlKind kind, int id, const char *text, platform::Rect rect) {
        form.controls.push_back({kind, id, text, rect});
    };
    add(ControlKind::staticText, -1, "Print to", {8, 4, 100, 14});
    add(ControlKind::radio, destinationPrinter, "&Printer:", {8, 16, 78, 28});
    add(ControlKind::radio, destinationFrozen,
        "&Frozen objects - Base object name:", {8, 32, 190, 44});
    add(ControlKind::radio, destinationTextFile, spoolLabel, {8, 48, 190, 60});
    add(ControlKind::dropDownList, printerList, "", {80, 15, 256, 27});
    add(ControlKind::pushButton, propertiesButton, "P&roperties", {262, 14, 332, 30});
    add(ControlKind::edit, frozenBaseEdit, "", {194, 31, 332, 43});
    add(ControlKind::edit, textFileEdit, "", {194, 47, 332, 59});
    add(ControlKind::staticText, -1, "Text and tables", {8, 70, 160, 80});
    // The plain numbers from here on are the ids that TPrtOptDlg::exchange ties to the record's
    // fields, so a number changed in one place must change in the other.
    add(ControlKind::check, 343, "Bo&x around", {8, 82, 160, 94});
    add(ControlKind::radio, 344, "&Portrait", {8, 96, 80, 108});
    add(ControlKind::radio, 345, "&Landscape", {82, 96, 160, 108});
    add(ControlKind::pushButton, printerFontButton, "Printer &Font...", {8, 116, 100, 132});
    add(ControlKind::staticText, -1, "Graphs", {176, 70, 332, 80});
    add(ControlKind::radio, 346, "&Portrait", {176, 82, 250, 94});
    add(ControlKind::radio, 347, "&Landscape", {254, 82, 332, 94});
    add(ControlKind::staticText, -1, "Size", {176, 98, 250, 108});
    add(ControlKind::radio, 394, "L&arge    125%", {176, 110, 250, 122});
    add(ControlKind::radio, 393, "&Small      75%", {176, 124, 250, 136});
    add(ControlKind::radio, 348, "&Normal  100%", {176, 138, 250, 150});
    add(ControlKind::radio, 349, "S&cale to Page", {176, 152, 250, 164});
    add(ControlKind::staticText, -1, "Position", {254, 98, 332, 108});
    add(ControlKind::radio, 395, "&Top page", {254, 110, 332, 122});
    add(ControlKind::radio, 396, "&Center page", {254, 124, 332, 136});
    add(ControlKind::radio, 397, "&Bottom page", {254, 138, 332, 150});
    add(ControlKind::staticText, -1, "P&ercent:", {176, 168, 220, 180});
    add(ControlKind::edit, percentEdit, "", {222, 167, 252, 179});
    add(ControlKind::check, 398, "Print in &color", {254, 168, 332, 180});
    // The ids 1 and 2 are also the dialog's answers for OK and Cancel, which runPrintSetup
    // compares and passes on.
    add(ControlKind::defaultButton, 1, "OK", {100, 204, 164, 222});
    add(ControlKind::pushButton, 2, "Cancel", {180, 204, 244, 222});
    return form;
}

// The destination the dialog chose to frozen objects: the base name upper-cased and checked.
void applyFrozenDestination(PrintOptions &record)
{
    // The name is changed in the record itself, so "tab" is kept as "TAB" and shown that way at
    // the next setup. The cast to unsigned char is needed because toupper is undefined for
    // negative char values.
    for (char &c : record.frozenBaseName)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // No base name: the objects are named as OUTPUT names them (OUTPUT01, ...).
    if (record.frozenBaseName.empty()) {
        routeOutputToFrozenObjects(vstring());
        showStatusMessage(vstring("Output = OUTPUT"));
        return;
    }
    const vstring name(record.frozenBaseName.c_str());
    // For a refused name such as "1ST" the flags are turned over to the printer along with the
    // routing, so that the record stored afterwards agrees with where output really goes. The
    // setup still answers 1.
    if (checkObjectName(name, true) != 0) {
        record.toFrozenObjects = 0;
        record.toPrinter = 1;
        routeOutputToPrinter();
        showPendingError();
        return;
    }
    routeOutputToFrozenObjects(name);
    showStatusMessage("Output = " + name);
}

// The spool file the dialog chose: made or emptied when spooling starts or the name changed.
// False with the error pending when it cannot be set up.
bool applySpoolDestination(PrintOptions &record, const vstring &before, bool wasOn)
{
    if (record.textFileName.empty()) {
        setErrorCode(errNoOutputFileName);
        return false;
    }
    vstring path(record.textFileName.c_str());
    // A name without an extension gets one, so "res" becomes "res.txt". Failure is reported
    // through the pending error, which is tested next.
    completeFileName(path, vstring(".txt"));
    if (errorPending())
        return false;
    // The canonical form is what gets routed below, so the comparison with the earlier path works
    // however the user typed the name.
    path = canonicalFileName(path);
    // Naming the same file while spooling is already on skips this block, which keeps the text
    // printed so far.
    if (path != before || !wasOn) {
        if (!confirmOverwrite(path)) {
            // A plain No sets no error of its own, yet the caller relies on one being pending
            // whenever this returns false.
            if (!errorPending())
                setErrorCode(errSilent);
            return false;
        }
        FileSpecification file(path);
        if (!file.openForWriting(true, true))
            return false;
        (void)file.close();
        // The result of closing is dropped, so a failure in closing is noticed through the pending
        // error.
        if (errorPending())
            return false;
    }
    // Record and routing take the path only after every step has succeeded. The record keeps the
    // full path, while the status line shows just the file's name.
    record.textFileName = path.toStdString();
    routeOutputToFile(path);
    showStatusMessage("Output(T) = " + getFileName(path));
    return true;
}

} // namespace

// The names registered here are the ones runPrintSetup accepts as templateName, so this has to run
// before the first setup.
void registerPrintSetupTemplates()
{
    platform::registerDialogTemplate(
        printSetupTemplate("PRINTOPT", "&Text spool file (graphs print)  -  File:"));
    platform::registerDialogTemplate(
        printSetupTemplate("TXTPRINTOPT", "&Text spool file                 File name:"));
    platform::registerDialogTemplate(
        printSetupTemplate("GRPRINTOPT", "&Text file (graphs print) - File name:"));
}

int runPrintSetup(platform::Window *parent, const char *templateName)
{
    // With an error already pending no dialog is shown, and the caller gets the same answer as for
    // a cancelled one.
    if (errorPending())
        return answerCancel;
    if (!parent)
        parent = platform::shellWindows().commandWindow;
    if (!loadPrinterSettings())
        return -1;
    // The dialog shows the destination as OUTPUT left it.
    const PrintOutputSettings &routing = printOutputSettings();
    // The path and the flag are copied before the dialog runs; applySpoolDestination uses them to
    // tell a continued spool file from a new one.
    const vstring spoolBefore = routing.outputFilePath;
    const bool spoolWasOn = routing.fileFlag != 0;
    // The dialog edits this copy, so the stored print options do not change on Cancel.
    PrintOptions record = printOptions();
    record.toPrinter = routing.printerFlag;
    record.toFrozenObjects = routing.freezeFlag;
    record.toTextFile = routing.fileFlag;
    // An empty name in the routing does not erase the one in the options, so the edit field still
    // offers the last name used.
    if (!routing.freezeBaseName.isEmpty())
        record.frozenBaseName = routing.freezeBaseName.toStdString();
    if (!routing.outputFilePath.isEmpty())
        record.textFileName = routing.outputFilePath.toStdString();
    const int result = executeDialog([parent, templateName, &record] {
        TPrtOptDlg dialog(parent, templateName, record);
        return dialog.Execute();
    });
    // Leaving here skips both the routing and the storing of the record, so the destination stays
    // as it was.
    if (result != answerOk) {
        refreshStatusLine(false);
        return result;
    }
    int answer = answerOk;
    // Frozen objects are tested first and the text file second; the printer is what remains, also
    // when no destination flag is set.
    if (record.toFrozenObjects) {
        applyFrozenDestination(record);
    } else if (record.toTextFile) {
        if (!applySpoolDestination(record, spoolBefore, spoolWasOn)) {
            // The record is corrected and output routed to the printer before the error is shown,
            // so a failed spool file leaves no half-set destination.
            record.toTextFile = 0;
            record.toPrinter = 1;
            routeOutputToPrinter();
            showPendingError();
            answer = 0;
        }
    } else {
        routeOutputToPrinter();
    }
    // The record is stored after the destination has been applied, so it includes any fallback to
    // the printer, the upper-cased base name and the full spool path. This happens for the answer
    // 0 too.
    printOptions() = record;
    refreshStatusLine(false);
    return answer;
}

void showPrintSetup()
{
    (void)runPrintSetup(nullptr, "PRINTOPT");
}

void installPrintSetup()
{
    // Templates come first, so a print that asks through the installed function finds its template
    // registered.
    registerPrintSetupTemplates();
    installPrintOptionsAsker(&runPrintSetup);
}

} // namespace zolvin
