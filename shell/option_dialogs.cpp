// option_dialogs.cpp: the dialogs and switches of the Options menu.
#include "shell/option_dialogs.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/settings/fonts.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "platform/settings/user_folders.h"
#include "platform/ui/busy.h"
#include "platform/ui/dialog.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/resources.h"
#include "series/frequency_conversion_settings.h"
#include "shell/base_window.h"
#include "shell/registry_access.h"
#include "shell/sub_window.h"
#include "shell/window_list.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

using platform::ControlKind;
using Key = SettingsKey;

// Scalar options below are stored under this section of the settings file. The folder paths are
// not: they go through writeProductSetting or setDefaultPath.
constexpr SettingsSection options = SettingsSection::options;
// The font chooser's screen: fixed at 96 pixels an inch, as the font table measures.
constexpr int fontPixelsPerInch = 96;

// Looked up again on each call, so a dialog is parented to the command window as it is when the
// dialog opens.
platform::Window *commandParent()
{
    return platform::shellWindows().commandWindow;
}

// A template under construction.
struct TemplateBuilder {
    // The size must be set before okCancel() runs, since the buttons are centred from it. Controls
    // are appended in call order.
    platform::DialogTemplate form;
    // Static texts are added with id -1, as no exchange() refers to them. A control that carries a
    // value or a command needs its own id.
    void add(ControlKind kind, int id, const char *text, platform::Rect rect)
    {
        form.controls.push_back({kind, id, text, rect});
    }
    // Places two buttons, 64 units wide and 16 high, with a 12 unit gap centred on the form. For a
    // width of 330 the middle is 165, so OK spans 95 to 159 and Cancel 171 to 235. The caller must
    // leave 16 units below y.
    void okCancel(int y)
    {
        const int middle = form.size.width / 2;
        add(ControlKind::defaultButton, 1, "OK", {middle - 70, y, middle - 6, y + 16});
        add(ControlKind::pushButton, 2, "Cancel", {middle + 6, y, middle + 70, y + 16});
    }
};

// --- Window and font options ---------------------------------------------------------------

// The four display fonts with their keys and height units.
struct DisplayFont {
    // A pointer to member rather than to a font, so the table can be constexpr and is applied to
    // whatever programFonts() returns at the time of use.
    FontDescription ProgramFonts::*font;
    Key height, weight, italic, face;
    bool hundredths; // graph labels: negative hundredths of a point
};

// The order is the index that chooseDisplayFont() takes, so it must match the order of the font
// buttons in WinOptionDialog's constructor.
constexpr std::array<DisplayFont, 4> displayFonts{{
    {&ProgramFonts::editor, Key::editorHeight, Key::editorWeight, Key::editorItalic,
     Key::editorFont, false},
    {&ProgramFonts::workfile, Key::workfileHeight, Key::workfileWeight, Key::workfileItalic,
     Key::workfileFont, false},
    {&ProgramFonts::table, Key::tableHeight, Key::tableWeight, Key::tableItalic, Key::tableFont,
     false},
    {&ProgramFonts::graphLabel, Key::graphLabelHeight, Key::graphLabelWeight, Key::graphLabelItalic,
     Key::graphLabelFont, true},
}};

// In hundredths of a point, so 12 points. It stands in when the graph label font has height 0.
constexpr int defaultGraphLabelHeight = -1200;

// Writes each height in the unit its font keeps in memory, points or negative hundredths, with no
// conversion. Write results are dropped here; the chooser runs inside the window options dialog,
// and editWindowOptions() calls showPendingError() once that closes.
void writeFontKeys()
{
    TZolvinIni &settings = zolvinIni();
    for (const DisplayFont &entry : displayFonts) {
        const FontDescription &font = programFonts().*entry.font;
        (void)settings.writeInt(options, entry.height, font.height);
        (void)settings.writeInt(options, entry.weight, font.weight);
        (void)settings.writeInt(options, entry.italic, font.italic ? 1 : 0);
        (void)settings.writeVstring(options, entry.face, font.faceName);
    }
}

// Every open window's pane draws itself again in the fonts now set.
void redrawAllPanes()
{
    // The list is collected afresh for each redraw, so it holds the windows open now. A window may
    // have no pane, hence the null test.
    TWindowList all;
    all.collectWindows(TWindowList::allWindows);
    for (TBaseWindow *window : all.windows())
        if (TSubWindow *pane = window->pane())
            pane->redraw();
}

// The font chooser on one display font; on OK the font and the keys of all four are written.
void chooseDisplayFont(int index)
{
    const DisplayFont &entry = displayFonts[static_cast<std::size_t>(index)];
    // A working copy: if the chooser is cancelled, the program's font and the stored keys stay as
    // they were.
    FontDescription font = programFonts().*entry.font;
    int pixels = 0;
    // Both branches give the chooser a negative pixel height, but from different units. The
    // divisor 7200 is 72 points to the inch times 100, so the default -1200 becomes -1200 * 96 /
    // 7200 = -16 pixels.
    if (entry.hundredths) {
        const int height = font.height == 0 ? defaultGraphLabelHeight : font.height;
        pixels = height * fontPixelsPerInch / 7200;
    } else {
        // Height 0 means not set and is taken as 10 points. The sign is ignored, so 10 and -10
        // both give 10 * 96 / 72 = 13 after integer division, passed on as -13.
        const int points = font.height == 0 ? 10 : std::abs(font.height);
        pixels = -(points * fontPixelsPerInch / 72);
    }
    platform::FontDialogRequest request = fontDialogRequestFor(font, pixels);
    if (entry.hundredths)
        request.minimumPoints = 4; // scalable sizes only
    const platform::FontDialogResult chosen = platform::fontDialogService().runFontDialog(request);
    if (!chosen.accepted)
        return;
    // Turns the chooser's tenths of a point back into the font's own unit. A choice of 120 tenths
    // gives -1200 for graph labels. For the other fonts it is rounded to whole points, so 98
    // tenths gives (98 + 5) / 10 = 10.
    font.height = entry.hundredths ? -(chosen.pointTenths * 10) : (chosen.pointTenths + 5) / 10;
    takeFontDialogChoice(font, chosen);
    ProgramFonts &fonts = programFonts();
    fonts.*entry.font = font;
    // Table and workfile fonts have cached metrics beside them. They must be measured again after
    // the font is stored and before the panes redraw, or the new font would be laid out with the
    // old font's measurements.
    if (entry.font == &ProgramFonts::table)
        fonts.tableMetrics = measureFontMetrics(fonts.table);
    if (entry.font == &ProgramFonts::workfile)
        fonts.workfileMetrics = measureFontMetrics(fonts.workfile);
    writeFontKeys();
    redrawAllPanes();
}

// Works on a private copy of the settings in record_, filled by the constructor and written back
// only by CmOk(). The font buttons are the exception: each chooser applies and stores its font at
// once, so cancelling this dialog does not undo a font change.
class WinOptionDialog final : public platform::Dialog {
public:
    // Remembers how the button bar setting stood on opening, so that CmOk() can tell whether the
    // open windows need changing.
    explicit WinOptionDialog(platform::Window *parent)
        : Dialog(parent, "WindowOptions"), openingButtonBar_(zolvinIni().buttonBar)
    {
        const TZolvinIni &s = zolvinIni();
        // This order must stay the same as the pointer list in CmOk() and the pairing in
        // exchange(): warn at the even index, one untitled window at the odd one.
        const bool flags[] = {
            s.warnWorkfile, s.oneUntitledWorkfile, s.warnMatrix, s.oneUntitledMatrix,
            s.warnList,     s.oneUntitledList,     s.warnGraph,  s.oneUntitledGraph,
            s.warnEquation, s.oneUntitledEquation, s.warnEdit,   s.oneUntitledEdit};
        for (std::size_t i = 0; i < 12; ++i)
            record_[i] = flags[i] ? 1 : 0;
        // The two focus radio buttons are filled as opposites, so exactly one is on when the
        // dialog opens.
        record_[12] = s.commandFocus ? 1 : 0;
        record_[13] = s.commandFocus ? 0 : 1;
        record_[14] = s.buttonBar ? 1 : 0;
        const int buttons[] = {editorFontButton, workfileFontButton, tableFontButton,
                               graphFontButton};
        // The index is captured by value because the command runs long after this loop has ended.
        for (int i = 0; i < 4; ++i)
            addCommand(buttons[i], [i] { chooseDisplayFont(i); });
    }

protected:
    // Serves both directions: the Transfer decides whether record_ fills the controls or the
    // controls fill record_. Anything added here is therefore both shown and read back.
    void exchange(platform::Transfer &transfer) override
    {
        // The pairs in the settings' order: warn, then one untitled window, per object kind.
        for (int kind = 0; kind < 6; ++kind) {
            // Relies on the six check box ids of each column being consecutive. For kind 2 this
            // pairs warnWorkfileCheck + 2 with record_[4] and oneUntitledWorkfileCheck + 2 with
            // record_[5].
            transfer.check(warnWorkfileCheck + kind, record_[static_cast<std::size_t>(2 * kind)]);
            transfer.check(oneUntitledWorkfileCheck + kind,
                           record_[static_cast<std::size_t>(2 * kind + 1)]);
        }
        transfer.radio(commandFocusRadio, record_[12]);
        transfer.radio(activeFocusRadio, record_[13]);
        transfer.check(buttonBarCheck, record_[14]);
    }

    // Reads the controls, updates the settings, saves them and only then closes. The work is
    // finished before EndDialog(), so the answer it ends with carries no information and
    // editWindowOptions() ignores it.
    void CmOk() override
    {
        platform::Transfer transfer(*this, platform::Transfer::Direction::fromControls);
        exchange(transfer);
        TZolvinIni &s = zolvinIni();
        // Pointers to the live settings, in the same order as the constructor's flags, so index i
        // names the same option when loading and when storing.
        bool *flags[] = {
            &s.warnWorkfile, &s.oneUntitledWorkfile, &s.warnMatrix, &s.oneUntitledMatrix,
            &s.warnList,     &s.oneUntitledList,     &s.warnGraph,  &s.oneUntitledGraph,
            &s.warnEquation, &s.oneUntitledEquation, &s.warnEdit,   &s.oneUntitledEdit};
        for (std::size_t i = 0; i < 12; ++i)
            *flags[i] = record_[i] != 0;
        s.commandFocus = record_[12] != 0;
        // Kept as the exact opposite of commandFocus. It is derived from that flag rather than
        // from record_[13], so the two can't disagree.
        s.noCommandFocus = !s.commandFocus;
        s.buttonBar = record_[14] != 0;
        // Must follow all the assignments above, as it takes no arguments and has only the
        // settings object to save from.
        s.saveWindowOptions();
        // Open windows are touched only if the switch differs from its state on opening; otherwise
        // their button bars are left alone.
        if (s.buttonBar != openingButtonBar_) {
            if (s.buttonBar)
                TWindowList::showButtonBars();
            else
                TWindowList::hideButtonBars();
        }
        EndDialog(answerCancel);
    }

private:
    // Slots 0 to 11 hold six pairs of warn and one-untitled flags, 12 is command window focus, 13
    // active window focus and 14 the button bar. They are ints because Transfer exchanges ints,
    // not bools.
    std::array<int, 15> record_{};
    bool openingButtonBar_;
};

// The first string is the name under which WinOptionDialog asks for its template, so the two must
// match. The same holds for the other templates below.
platform::DialogTemplate windowOptionsTemplate()
{
    TemplateBuilder b{{"WindowOptions", "Window Options", {330, 250}, {}}};
    b.add(ControlKind::staticText, -1, "Warn before closing untitled window and deleting object",
          {8, 4, 160, 24});
    b.add(ControlKind::staticText, -1,
          "Allow only one untitled window per object type - Replace on new object",
          {168, 4, 322, 24});
    // One label per object kind, in the order of the settings pairs: workfile, matrix, list,
    // graph, equation, edit. Reordering the labels alone would attach them to the wrong options.
    const char *kinds[] = {
        "Workfiles",       "Series - Matrices - Coefficients", "Groups",
        "Tables - Graphs", "Equation-Sys-VAR-Pool-Model",      "Programs - Text"};
    for (int i = 0; i < 6; ++i) {
        // Rows are 14 units apart with boxes 12 high. The sixth starts at 28 + 14 * 5 = 98 and
        // ends at 110, just above the focus text at 116; a seventh would overlap it.
        const int y = 28 + 14 * i;
        b.add(ControlKind::check, warnWorkfileCheck + i, kinds[i], {8, y, 160, y + 12});
        const std::string second = i == 0 ? std::string("Workfiles ") : std::string(kinds[i]);
        b.form.controls.push_back(
            {ControlKind::check, oneUntitledWorkfileCheck + i, second, {168, y, 322, y + 12}});
    }
    b.add(ControlKind::staticText, -1,
          "Initial keyboard focus after a change of view or window goes to", {8, 116, 322, 126});
    b.add(ControlKind::radio, commandFocusRadio, "Command Window", {8, 128, 120, 140});
    b.add(ControlKind::radio, activeFocusRadio, "Active Window", {130, 128, 240, 140});
    b.add(ControlKind::check, buttonBarCheck, "Display button bars", {8, 146, 160, 158});
    b.add(ControlKind::staticText, -1, "Fonts", {8, 164, 160, 174});
    b.add(ControlKind::pushButton, editorFontButton, "Editors - Text Objects", {8, 176, 160, 192});
    b.add(ControlKind::pushButton, workfileFontButton, "Workfile Window", {168, 176, 322, 192});
    b.add(ControlKind::pushButton, tableFontButton, "Tables Default", {8, 196, 160, 212});
    b.add(ControlKind::pushButton, graphFontButton, "Graphics Default", {168, 196, 322, 212});
    b.add(ControlKind::staticText, -1, "See 'Graphics Defaults...' to set default graph fonts.",
          {8, 214, 322, 224});
    b.okCancel(228);
    return b.form;
}

// --- File locations ----------------------------------------------------------------------

struct PathRecord {
    // The order matters: editFileLocations() fills this by position with data, ini, database ini,
    // temp and program folder.
    std::string data, ini, dbIni, temp, program;
};

// Edits the caller's record through a reference. The dialog object is built anew for each attempt,
// so the text already typed survives a rejected folder only because it lives outside the dialog.
class PathDialog final : public platform::Dialog {
public:
    PathDialog(platform::Window *parent, PathRecord &record)
        : Dialog(parent, "Paths"), record_(record)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(dataPathEdit, record_.data, 256);
        transfer.edit(iniPathEdit, record_.ini, 256);
        transfer.edit(dbIniPathEdit, record_.dbIni, 256);
        transfer.edit(tempPathEdit, record_.temp, 256);
        transfer.edit(programPathEdit, record_.program, 256);
    }

private:
    PathRecord &record_;
};

platform::DialogTemplate pathsTemplate()
{
    TemplateBuilder b{{"Paths", "Zolvin Paths", {330, 200}, {}}};
    const std::pair<int, const char *> fields[] = {
        {dataPathEdit, "Current Data Path"},
        {iniPathEdit, "Ini File Path - location of files that store Zolvin option settings"},
        {dbIniPathEdit, "Database Registry and Alias Map Path"},
        {tempPathEdit, "Temp File Path  -  writeable directory for storing temporary files"},
        {programPathEdit, "Zolvin Program Files"},
    };
    // Each field takes 32 units: a label 10 high, then an edit box 12 high, then a gap. After five
    // fields y is 164, which puts the buttons at 168 to 184 in a form 200 high.
    int y = 4;
    for (const auto &[id, label] : fields) {
        b.add(ControlKind::staticText, -1, label, {8, y, 322, y + 10});
        b.add(ControlKind::edit, id, "", {8, y + 11, 322, y + 23});
        y += 32;
    }
    b.okCancel(y + 4);
    return b.form;
}

// Trailing blanks, control characters and folder separators go ("/" stays).
void trimFolder(std::string &path)
{
    // The cast matters where char is signed: a byte of 0x80 or more, as in UTF-8 text, would
    // otherwise be negative, compare below a blank and be cut off.
    while (!path.empty() && static_cast<unsigned char>(path.back()) <= ' ')
        path.pop_back();
    // Stops at one character so that the root folder "/" does not become empty. "/data// " loses
    // its blank above and ends here as "/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

// The first of the four folders that is not an existing folder named by its full path: error
// 1035 with it as subject. Each is trimmed in the record, as the user sees it next.
bool checkFolders(PathRecord &record)
{
    // Pointers, so that trimming changes the record itself. The check stops at the first bad
    // folder, and those after it are not yet trimmed.
    for (std::string *field : {&record.data, &record.ini, &record.dbIni, &record.temp}) {
        trimFolder(*field);
        // The empty test must come first, because front() on an empty string is undefined. An
        // empty field is an error here, not a request for a default.
        if (field->empty() || field->front() != '/' || !platform::folderExists(*field)) {
            setErrorWithText(errPathDoesNotExist, vstring(field->c_str()), vstring());
            return false;
        }
    }
    return true;
}

// Asks until the folders pass checkFolders() or the user cancels, and changes no setting before
// then. The temp and data folders are then applied to the running program, while new ini and
// database paths are only stored and remembered as pending until the next start.
void editFileLocations()
{
    TZolvinIni &settings = zolvinIni();
    PendingFolders &pending = pendingFolders();
    // The first opening takes the paths in use. Later ones show what was chosen earlier in this
    // run, because settings.iniPath and settings.dbIniPath are left unchanged by this function.
    if (pending.iniPath.empty())
        pending.iniPath = settings.iniPath.toStdString();
    if (pending.dbIniPath.empty())
        pending.dbIniPath = settings.dbIniPath.toStdString();
    PathRecord record{settings.currentFolder.toStdString(), pending.iniPath, pending.dbIniPath,
                      settings.tempPath.toStdString(), settings.programFolder.toStdString()};
    // A rejected folder shows its error and opens the dialog again on the same record. Cancelling
    // is the only way out with bad paths, and it leaves the settings untouched.
    while (true) {
        const int result = executeDialog([&record] {
            PathDialog dialog(commandParent(), record);
            return dialog.Execute();
        });
        if (result != answerOk) {
            showPendingError();
            return;
        }
        if (checkFolders(record))
            break;
        showPendingError();
    }
    // Compared after trimming, so a stored "/tmp/" that comes back as "/tmp" counts as different
    // and is written again.
    if (record.temp != settings.tempPath.toStdString()) {
        settings.tempPath = vstring(record.temp.c_str());
        (void)writeProductSetting("TempPath", record.temp);
    }
    // Tracks only the two paths that need a restart; a new temp or data folder does not raise the
    // notice below.
    bool changed = false;
    if (record.ini != pending.iniPath) {
        pending.iniPath = record.ini;
        (void)writeProductSetting("IniPath", record.ini);
        changed = true;
    }
    // A changed ini path also forces the database path to be written, even if that one was left
    // alone, so both keys are stored together. A change of the database path alone does not
    // rewrite the ini path.
    if (changed || record.dbIni != pending.dbIniPath) {
        pending.dbIniPath = record.dbIni;
        (void)writeProductSetting("DBIniPath", record.dbIni);
        changed = true;
    }
    (void)settings.setDefaultPath(vstring(record.data.c_str()), true);
    if (changed)
        (void)showQuestionDialog("Exclamation",
                                 vstring("You will have to start Zolvin for the new Ini File or "
                                         "Database Registry/Alias path(s) to take effect"));
    // Shows what the steps above may have left pending, since their return values are dropped.
    showPendingError();
}

// --- Program execution and backups -------------------------------------------------------

// A dialog over a few integer fields that stores them itself on OK and ends with 2.
class FieldsDialog final : public platform::Dialog {
public:
    // One control and its value, 0 or 1 as the callers below use it. The position in the vector is
    // how the store callback recognises a field, so callers must keep both in the same order.
    struct Field {
        int controlId;
        int value;
    };
    FieldsDialog(const char *templateName, std::vector<Field> fields,
                 std::function<void(const std::vector<Field> &)> store)
        : Dialog(commandParent(), templateName), fields_(std::move(fields)),
          store_(std::move(store))
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // By reference, so values read from the controls land in fields_ for CmOk(). Radio buttons
        // go through check() here too, as with the verbose and quiet pair.
        for (Field &field : fields_)
            transfer.check(field.controlId, field.value);
    }
    void CmOk() override
    {
        platform::Transfer transfer(*this, platform::Transfer::Direction::fromControls);
        exchange(transfer);
        // Runs only on OK and while the dialog is still open; on cancel the callback is never
        // called and nothing is stored.
        store_(fields_);
        EndDialog(answerCancel);
    }

private:
    std::vector<Field> fields_;
    std::function<void(const std::vector<Field> &)> store_;
};

void runFieldsDialog(const char *templateName, std::vector<FieldsDialog::Field> fields,
                     std::function<void(const std::vector<FieldsDialog::Field> &)> store)
{
    (void)executeDialog([&] {
        // Moves out of the parameters captured by reference, so this lambda is good for one run
        // only. A second run would find them moved from.
        FieldsDialog dialog(templateName, std::move(fields), std::move(store));
        return dialog.Execute();
    });
    showPendingError();
}

// Verbose and quiet are one setting shown as two opposite radio buttons. Only the first field is
// read back, as the second follows from it.
void editProgramOptions()
{
    const bool verbose = zolvinIni().verbosePrograms;
    runFieldsDialog("ProgOptions", {{verboseRadio, verbose ? 1 : 0}, {quietRadio, verbose ? 0 : 1}},
                    [](const std::vector<FieldsDialog::Field> &fields) {
                        zolvinIni().verbosePrograms = fields[0].value != 0;
                        (void)zolvinIni().writeInt(options, Key::verbosePrograms,
                                                   fields[0].value != 0 ? 1 : 0);
                    });
}

// The field list, the flags and the keys are three parallel lists: workfile, database, program. A
// new backup option must be added at the same place in each, and the loop limit raised.
void editBackupOptions()
{
    TZolvinIni &s = zolvinIni();
    runFieldsDialog(
        "BackupOptions",
        {{backupWorkfileCheck, s.backupWorkfile ? 1 : 0},
         {backupDatabaseCheck, s.backupDatabase ? 1 : 0},
         {backupProgramCheck, s.backupProgram ? 1 : 0}},
        [](const std::vector<FieldsDialog::Field> &fields) {
            // Fetched again because the callback captures nothing, which also keeps it free of
            // references to this function's locals.
            TZolvinIni &settings = zolvinIni();
            bool *flags[] = {&settings.backupWorkfile, &settings.backupDatabase,
                             &settings.backupProgram};
            const Key keys[] = {Key::backupWorkfile, Key::backupDatabase, Key::backupProgram};
            for (std::size_t i = 0; i < 3; ++i) {
                *flags[i] = fields[i].value != 0;
                (void)settings.writeInt(options, keys[i], fields[i].value != 0);
            }
        });
}

platform::DialogTemplate progOptionsTemplate()
{
    TemplateBuilder b{{"ProgOptions", "Program Options", {300, 90}, {}}};
    b.add(ControlKind::radio, verboseRadio,
          "&Verbose - Update screen and status line during execution", {8, 6, 292, 18});
    b.add(ControlKind::radio, quietRadio,
          "&Quiet - No screen or status line updates during execution", {8, 22, 292, 34});
    b.add(ControlKind::staticText, -1,
          "The default execution mode may be overridden from the Run Program dialog.",
          {8, 40, 292, 60});
    b.okCancel(66);
    return b.form;
}

platform::DialogTemplate backupOptionsTemplate()
{
    TemplateBuilder b{{"BackupOptions", "Backup Files", {240, 110}, {}}};
    b.add(ControlKind::staticText, -1, "Keep last version on Save/Store", {8, 4, 232, 14});
    b.add(ControlKind::check, backupWorkfileCheck, "&Workfiles", {8, 18, 232, 30});
    b.add(ControlKind::check, backupDatabaseCheck, "&Data Bank files", {8, 32, 232, 44});
    b.add(ControlKind::check, backupProgramCheck, "&Program files", {8, 46, 232, 58});
    b.add(ControlKind::staticText, -1,
          "Old files have the first character of their extension changed to ~. ", {8, 62, 232, 84});
    b.okCancel(88);
    return b.form;
}

// --- Spreadsheet defaults ----------------------------------------------------------------

struct TableRecord {
    // Of inSample, allData and columns exactly one is set when the dialog opens, as they are one
    // choice shown as three radio buttons. The remaining fields are independent check boxes.
    int inSample = 0, allData = 0, columns = 0, labels = 0, seriesEdit = 0;
    int groupSample = 0, groupTranspose = 0, groupEdit = 0, denseEdit = 0;
};

// Leaves CmOk() alone and only moves the record. The caller stores the options when Execute()
// returns answerOk, unlike the dialogs above that store for themselves.
class TableDefaultDialog final : public platform::Dialog {
public:
    TableDefaultDialog(platform::Window *parent, TableRecord &record)
        : Dialog(parent, "TableDefaults"), record_(record)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(seriesInSampleRadio, record_.inSample);
        transfer.radio(seriesAllRadio, record_.allData);
        transfer.radio(seriesColumnsRadio, record_.columns);
        transfer.check(seriesLabelsCheck, record_.labels);
        transfer.check(seriesEditCheck, record_.seriesEdit);
        transfer.check(groupInSampleCheck, record_.groupSample);
        transfer.check(groupTransposeCheck, record_.groupTranspose);
        transfer.check(groupEditCheck, record_.groupEdit);
        transfer.check(denseEditCheck, record_.denseEdit);
    }

private:
    TableRecord &record_;
};

platform::DialogTemplate tableDefaultsTemplate()
{
    TemplateBuilder b{{"TableDefaults", "Default Spreadsheet Options", {300, 220}, {}}};
    b.add(ControlKind::staticText, -1, "Series", {8, 4, 292, 14});
    b.add(ControlKind::radio, seriesInSampleRadio, "One column - data &within sample",
          {8, 16, 292, 28});
    b.add(ControlKind::radio, seriesAllRadio, "&One column - all data", {8, 30, 292, 42});
    b.add(ControlKind::radio, seriesColumnsRadio, "&Multiple columns - all data", {8, 44, 292, 56});
    b.add(ControlKind::check, seriesLabelsCheck, "Include object &Labels", {8, 58, 292, 70});
    b.add(ControlKind::check, seriesEditCheck, "&Edit mode on", {8, 72, 292, 84});
    b.add(ControlKind::staticText, -1, "Groups", {8, 90, 292, 100});
    b.add(ControlKind::check, groupInSampleCheck, "Include only data within &sample",
          {8, 102, 292, 114});
    b.add(ControlKind::check, groupTransposeCheck, "&Transpose - data in rows", {8, 116, 292, 128});
    b.add(ControlKind::check, groupEditCheck, "&Edit mode on", {8, 130, 292, 142});
    b.add(ControlKind::staticText, -1, "Frozen tables", {8, 148, 292, 158});
    b.add(ControlKind::check, denseEditCheck, "&Edit mode on", {8, 160, 292, 172});
    b.add(ControlKind::staticText, -1,
          "Objects keep their own spreadsheet options; these set the start-up options of new "
          "objects.",
          {8, 176, 292, 196});
    b.okCancel(200);
    return b.form;
}

// Packs the options into three bit words. In the series word 1 is within sample, 8 multiple
// columns, 4 labels left out and 2 edit mode. In the group word 1 is within sample, 8 transposed
// and 2 edit mode. The frozen table word uses only 2.
void editSpreadsheetDefaults()
{
    TZolvinIni &s = zolvinIni();
    // Read as whole words with readInt(), because the members of the same names are set below only
    // to whether a word is nonzero and can't give the single bits back.
    const int series = s.readInt(options, Key::seriesTable, 0);
    const int group = s.readInt(options, Key::groupTable, 1);
    const int dense = s.readInt(options, Key::denseTable, 0);
    TableRecord record;
    record.inSample = (series & 1) != 0;
    // Bit 1 takes precedence over bit 8, and all data is what remains when neither is set. A word
    // of 14, that is 8 + 4 + 2, opens as multiple columns, without labels, in edit mode.
    record.columns = !record.inSample && (series & 8) != 0;
    record.allData = !record.inSample && !record.columns;
    // This bit is inverted: it is set when labels are left out, so a word of 0 shows them.
    record.labels = (series & 4) == 0;
    record.seriesEdit = (series & 2) != 0;
    record.groupSample = (group & 1) != 0;
    record.groupTranspose = (group & 8) != 0;
    record.groupEdit = (group & 2) != 0;
    record.denseEdit = (dense & 2) != 0;
    const int result = executeDialog([&record] {
        TableDefaultDialog dialog(commandParent(), record);
        return dialog.Execute();
    });
    if (result == answerOk) {
        // Reverses the unpacking above. Multiple columns with labels and edit mode gives 8 + 0 + 2
        // = 10. The word is built from nothing, so bits that have no control in the dialog are not
        // carried over.
        const int seriesWord = (record.inSample  ? 1
                                : record.columns ? 8
                                                 : 0) +
                               (record.labels ? 0 : 4) + (record.seriesEdit ? 2 : 0);
        const int groupWord = (record.groupSample ? 1 : 0) + (record.groupTranspose ? 8 : 0) +
                              (record.groupEdit ? 2 : 0);
        const int denseWord = record.denseEdit ? 2 : 0;
        s.seriesTable = seriesWord != 0;
        s.groupTable = groupWord != 0;
        s.denseTable = denseWord != 0;
        (void)s.writeInt(options, Key::seriesTable, seriesWord);
        (void)s.writeInt(options, Key::groupTable, groupWord);
        (void)s.writeInt(options, Key::denseTable, denseWord);
    }
    showPendingError();
}

// --- Estimation defaults -----------------------------------------------------------------

struct EstimationRecord {
    // Kept as text so that whatever the user types comes back as typed; it is converted and
    // limited only after OK.
    std::string maxIterations, convergence;
    int numericOnly = 0, accuracy = 0, speed = 0, display = 0;
};

class EstOptionsDialog final : public platform::Dialog {
public:
    EstOptionsDialog(platform::Window *parent, EstimationRecord &record)
        : Dialog(parent, "DefaultEqOptions"), record_(record)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(maxIterationsEdit, record_.maxIterations, 16);
        transfer.edit(convergenceEdit, record_.convergence, 16);
        transfer.check(numericOnlyCheck, record_.numericOnly);
        transfer.radio(accuracyRadio, record_.accuracy);
        transfer.radio(speedRadio, record_.speed);
        transfer.check(displaySettingsCheck, record_.display);
    }

private:
    EstimationRecord &record_;
};

platform::DialogTemplate estimationTemplate()
{
    TemplateBuilder b{{"DefaultEqOptions", "Estimation Options", {260, 150}, {}}};
    b.add(ControlKind::staticText, -1, "Max Iterations:", {8, 6, 90, 16});
    b.add(ControlKind::edit, maxIterationsEdit, "", {96, 4, 180, 16});
    b.add(ControlKind::staticText, -1, "Convergence:", {8, 22, 90, 32});
    b.add(ControlKind::edit, convergenceEdit, "", {96, 20, 180, 32});
    b.add(ControlKind::check, numericOnlyCheck, "Use &numeric only", {8, 38, 252, 50});
    b.add(ControlKind::radio, accuracyRadio, "&Accuracy", {8, 54, 120, 66});
    b.add(ControlKind::radio, speedRadio, "Spee&d", {124, 54, 252, 66});
    b.add(ControlKind::check, displaySettingsCheck, "&Display settings", {8, 70, 252, 82});
    b.add(ControlKind::staticText, -1,
          "These settings may be overriden in individual equations and other estimation "
          "objects.",
          {8, 88, 252, 110});
    b.okCancel(122);
    return b.form;
}

// Up to 12 significant digits without trailing zeros, so 0.0001 stays "0.0001" and 1e-24 gives
// "1e-24". The longest results, with sign, point and a three digit exponent, fit well within 40
// characters.
std::string generalNumber(double x)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", x);
    return text;
}

// Opens on the current settings and, on OK, brings the typed numbers into range before storing
// them. Bad input is adjusted silently instead of opening the dialog again, as the file locations
// do.
void editEstimationDefaults()
{
    TZolvinIni &s = zolvinIni();
    EstimationRecord record;
    record.maxIterations = std::to_string(s.maxIterations);
    record.convergence = generalNumber(s.convergenceTolerance);
    // In this word 1 is speed, 2 numeric only and 4 display settings. Accuracy has no bit of its
    // own: it is the absence of speed. A word of 6 opens as numeric only, accuracy, display on.
    record.numericOnly = (s.estimationOptions & 2) != 0;
    record.speed = (s.estimationOptions & 1) != 0;
    record.accuracy = !record.speed;
    record.display = (s.estimationOptions & 4) != 0;
    const int result = executeDialog([&record] {
        EstOptionsDialog dialog(commandParent(), record);
        return dialog.Execute();
    });
    if (result == answerOk) {
        double convergence = toNumber(record.convergence);
        // Unreadable text reads as 0 and NA as missing: both hold the smallest tolerance.
        convergence = isNA(convergence) ? 1e-24 : clampConvergence(convergence);
        int iterations = toInt(record.maxIterations);
        // At least one iteration is kept: 0 and negative entries become 1, while 2 and above pass
        // unchanged.
        if (iterations < 2)
            iterations = 1;
        s.convergenceTolerance = convergence;
        s.maxIterations = iterations;
        // Packs the bits tested on opening. With all three on the word is 2 + 1 + 4 = 7; the
        // accuracy button is not consulted.
        s.estimationOptions = 2 * (record.numericOnly ? 1 : 0) + (record.speed ? 1 : 0) +
                              4 * (record.display ? 1 : 0);
        (void)s.writeString(options, Key::convergence, generalNumber(convergence).c_str());
        (void)s.writeInt(options, Key::maxIterations, iterations);
        (void)s.writeInt(options, Key::estimationOptions, s.estimationOptions);
    }
    showPendingError();
}

// --- Frequency conversion and dates ------------------------------------------------------

void editFrequencyConversionDefaults()
{
    TZolvinIni &s = zolvinIni();
    FreqConvTransfer record;
    // The date format goes in reversed: 1 becomes 0 and any other value becomes 1. What comes back
    // is read from the record's states instead.
    setupFreqConvTransfer(record, s.frequencyConversion, s.dateFormat == 1 ? 0 : 1,
                          s.freqInDateFormat ? 1 : 0);
    // The dialog is the workfile layer's, which asks only while a command is in progress.
    ProgramState &state = programState();
    // The old value is kept and put back rather than cleared, so a command already in progress is
    // still marked as such after the dialog.
    const bool outer = state.commandInProgress;
    state.commandInProgress = true;
    const int answer = runFreqConvDialog(record, 1);
    state.commandInProgress = outer;
    if (answer == 1) {
        s.frequencyConversion = record.methodWord();
        // Makes sure the digit under mask 0xF00 is never zero in the stored word. A method word of
        // 0x023 is stored as 0x123, while 0x223 stays as it is.
        if ((s.frequencyConversion & 0xF00) == 0)
            s.frequencyConversion += 0x100;
        s.dateFormat = record.states[18] != 0 ? 1 : 0;
        s.freqInDateFormat = record.states[20] != 0;
        (void)s.writeInt(options, Key::frequencyConversion, s.frequencyConversion);
        (void)s.writeInt(options, Key::dateFormat, s.dateFormat);
        (void)s.writeInt(options, Key::freqInDateFormat, s.freqInDateFormat ? 1 : 0);
        // Only workfile windows are redrawn for the new formats, and only after the settings are
        // in place, since the panes would otherwise draw with the old ones.
        TWindowList workfiles;
        workfiles.collectWindows(TWindowList::workfileWindows);
        for (TBaseWindow *window : workfiles.windows())
            if (TSubWindow *pane = window->pane())
                pane->redraw();
    }
    showPendingError();
}

// --- Switches ----------------------------------------------------------------------------

void setErrorDisplay(bool box)
{
    zolvinIni().errorBox = box;
    setErrorBoxEnabled(box);
    (void)zolvinIni().writeInt(options, Key::errorBox, box ? 1 : 0);
}

void setAutoLabels(bool on)
{
    zolvinIni().autoLabel = on;
    (void)zolvinIni().writeInt(options, Key::autoLabel, on ? 1 : 0);
}

// The result is dropped because WinOptionDialog ends with the cancel answer even after OK. Errors
// left pending by it or by its font choosers are shown once it has closed.
void editWindowOptions()
{
    (void)executeDialog([] {
        WinOptionDialog dialog(commandParent());
        return dialog.Execute();
    });
    showPendingError();
}

} // namespace

// One object for the whole run, created empty on the first call. Callers get a reference, so what
// editFileLocations() writes into it is still there the next time the dialog opens.
PendingFolders &pendingFolders()
{
    static PendingFolders folders;
    return folders;
}

// A dialog class finds its template by name, so this must run before any of these dialogs is
// constructed. runOptionCommand() sees to that.
void registerOptionTemplates()
{
    platform::registerDialogTemplate(windowOptionsTemplate());
    platform::registerDialogTemplate(pathsTemplate());
    platform::registerDialogTemplate(progOptionsTemplate());
    platform::registerDialogTemplate(backupOptionsTemplate());
    platform::registerDialogTemplate(tableDefaultsTemplate());
    platform::registerDialogTemplate(estimationTemplate());
}

// True means that the id belongs to this menu, even if the user cancelled the dialog or an error
// was shown. False means that nothing was done for it beyond registering the templates.
bool runOptionCommand(int id)
{
    // Registers on first use. One name is enough to test, because all six templates are registered
    // together; a template registered elsewhere would need its own test.
    if (!platform::findDialogTemplate("WindowOptions"))
        registerOptionTemplates();
    switch (id) {
    case 234:
        editWindowOptions();
        return true;
    case 233:
        editFileLocations();
        return true;
    case 257:
        editProgramOptions();
        return true;
    case 265:
        editBackupOptions();
        return true;
    case 269:
        editSpreadsheetDefaults();
        return true;
    case 268:
        editEstimationDefaults();
        return true;
    case 239:
        editFrequencyConversionDefaults();
        return true;
    // Two ids share one switch: 246 turns the error box on and 247 turns it off.
    case 246:
    case 247:
        setErrorDisplay(id == 246);
        return true;
    // The same pattern for automatic labels: 270 is on, 271 is off.
    case 270:
    case 271:
        setAutoLabels(id == 270);
        return true;
    default:
        return false;
    }
}

} // namespace zolvin
