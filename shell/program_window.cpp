// program_window.cpp: the program window and the window hook of the command language.
#include "shell/program_window.h"

#include "command/program/program_file.h"
#include "command/program/run_command.h"
#include "core/app/file_dialog.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/text_object.h"
#include "platform/ui/ui.h"
#include "shell/edit_client.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"
#include "shell/text_sub_window.h"
#include "workfile/store/file_names.h"

#include <memory>
#include <string>

namespace zolvin {

namespace {

int programWindowOption = 0; // the program windows' remembered window option

// The command language's window hook over the frame's client.
class ProgramWindows final : public ProgramWindowHook {
public:
    // The window is not remembered here after a successful Create; activeProgram and
    // closeProgramWindow find it again among the client's children. A true result does not prove
    // that a window exists, since running without a frame also counts as success.
    bool showProgramWindow(Program &program) override
    {
        TZolvinFrame *frame = shellState().frame;
        // Without a frame (before start-up, after shutdown) programs open without a window.
        if (!frame || !frame->hasHandle() || !frame->mdiClient())
            return true;
        auto *window = new TProgramWindow(*frame->mdiClient(), &program);
        if (window->Create())
            return true;
        delete window;
        setErrorWithText(errUnableToOpenFile, program.fileName(),
                         vstring("the program window could not be made"));
        return false;
    }
    Program *activeProgram() override
    {
        TZolvinFrame *frame = shellState().frame;
        if (!frame || !frame->mdiClient())
            return nullptr;
        // The cast gives null both when no child is active and when the active child is another
        // kind of window.
        auto *window = dynamic_cast<TProgramWindow *>(frame->mdiClient()->activeChild());
        if (!window)
            return nullptr;
        // The program runs as edited.
        window->storeProgramText();
        return window->program();
    }
    bool closeProgramWindow(Program &program) override
    {
        TZolvinFrame *frame = shellState().frame;
        if (!frame || !frame->mdiClient())
            return false;
        for (platform::MdiChild *child : frame->mdiClient()->mdiChildren()) {
            auto *window = dynamic_cast<TProgramWindow *>(child);
            if (window && window->program() == &program) {
                // The window's end closes the program.
                window->CloseWindow();
                // Return at once after the close, so the loop does not go on over a list of
                // children that the close may have changed.
                return true;
            }
        }
        return false;
    }
};

} // namespace

TProgramWindow::TProgramWindow(platform::MdiClient &client, Program *program)
    : TBaseWindow(client, "Program: UNTITLED", BaseWindowKind::program),
      program_(program ? program : newOpenProgram())
{
    // The base starts with the untitled caption; this call replaces it once program_ is set, and
    // also gives a program with a file its name.
    updateCaption();
}

TProgramWindow::~TProgramWindow()
{
    // A running program keeps its lines: it stays open until the session ends.
    if (!programState().programRunning)
        closeOpenProgram(program_);
}

void TProgramWindow::updateCaption()
{
    const vstring file = program_ ? program_->fileName() : vstring();
    const vstring baseName = getFileBaseName(file);
    std::string caption = "Program: ";
    if (baseName.isEmpty()) {
        caption += "UNTITLED";
    } else {
        vstring name;
        name.assignUpperCase(baseName.c_str());
        caption += name.toStdString();
        // For the file /work/Test.prg the base name is Test, so the caption reads "Program: TEST -
        // (/work/Test.prg)". The comparison uses the base name before upper-casing, so a file
        // stored as just Test gets no part in brackets.
        if (baseName != file)
            caption += " - (" + file.toStdString() + ")";
        program_->setProgramName(name);
    }
    if (caption != this->caption())
        setCaption(caption);
}

bool TProgramWindow::SetupWindow()
{
    // The pane is made once and left empty; its text is set only after the base set-up has
    // succeeded.
    if (!textPane_)
        textPane_ = TTextSubWindow::makeWindowPane(*this, nullptr);
    if (!TBaseWindow::SetupWindow())
        return false;
    const platform::Rect client = clientRect();
    textPane_->moveWindow(paneX_, paneY_, client.width() - paneX_, client.height() - paneY_);
    if (program_ && program_->isEncrypted())
        textPane_->showEncrypted();
    else if (program_)
        textPane_->setEditorText(program_->text());
    // Loading the text is not an edit. Clearing the flag makes storeProgramText leave the program
    // alone until the user changes something.
    textPane_->editor()->setModified(false);
    return true;
}

void TProgramWindow::EvSize(int sizeType, platform::Size clientSize)
{
    TBaseWindow::EvSize(sizeType, clientSize);
    // A size event can come before SetupWindow has made the pane; then only the base handles it,
    // and SetupWindow places the pane later.
    if (textPane_)
        textPane_->moveWindow(paneX_, paneY_, clientSize.width - paneX_,
                              clientSize.height - paneY_);
}

void TProgramWindow::storeProgramText()
{
    if (!program_ || !textPane_)
        return;
    // The encrypted display shows its fixed text again; nothing is taken.
    if (program_->isEncrypted() || textPane_->isEncryptedDisplay()) {
        (void)textPane_->storeText(false);
        return;
    }
    TEditClient &editor = *textPane_->editor();
    // An unchanged editor must not overwrite the program: a text set directly on the program since
    // the pane was filled would be lost at the next save.
    if (!editor.isModified())
        return;
    const std::string &edited = editor.text();
    // The trailing blanks and line breaks are cut before the fixed ending is added, so repeated
    // stores do not pile up empty lines. "smpl 1 9", two blanks and two line breaks keep 8
    // characters, then gain 4.
    std::string stored(edited.data(), static_cast<std::size_t>(storedTextLength(edited)));
    stored += "\r\n\r\n";
    program_->setText(stored);
    editor.setModified(false);
}

TProgramWindow *TProgramWindow::encryptCopy()
{
    if (errorPending() || !program_ || program_->isEncrypted())
        return nullptr;
    // Edits not yet saved go into this program first, so the copy gets them too.
    storeProgramText();
    auto *client = dynamic_cast<platform::MdiClient *>(parent());
    if (!client)
        return nullptr;
    auto *window = new TProgramWindow(*client, nullptr);
    if (!window->program()) {
        delete window;
        return nullptr;
    }
    window->program()->setText(program_->text());
    // The mark must be set before Create, because SetupWindow checks it to choose between the
    // fixed text and the real one.
    window->program()->markEncrypted();
    if (!window->Create()) {
        // The destructor also closes the new program, unless a program is running.
        delete window;
        return nullptr;
    }
    return window;
}

void TProgramWindow::printProgram()
{
    if (errorPending() || !program_)
        return;
    // An encrypted program refuses to print (its text is never shown).
    if (program_->isEncrypted()) {
        program_->print(program_->programName());
        return;
    }
    storeProgramText();
    // A temporary text object carries the text to the printer and is freed on return, so printing
    // leaves no object behind.
    auto text = std::make_unique<TextObject>(0);
    if (errorPending() || !text->setText(program_->text()))
        return;
    const vstring name = program_->programName();
    text->print(name.isEmpty() ? vstring("Untitled") : name);
}

// True means that the id belongs to this window, not that the command succeeded; failures are
// shown to the user here.
bool TProgramWindow::menuCommand(int id)
{
    switch (id) {
    case 24333:
        if (!save())
            showPendingError();
        return true;
    case 24334: {
        if (errorPending() || !program_)
            return true;
        const vstring current = program_->fileName();
        vstring type;
        const ChosenFiles chosen =
            runFileDialog(type, 808, false, current.isEmpty() ? nullptr : &current, this, false);
        // A cancelled dialog returns no paths, so nothing is saved and no error is shown.
        if (!chosen.paths.empty() && !saveAs(chosen.paths.front()))
            showPendingError();
        return true;
    }
    case 229:
        printProgram();
        showPendingError();
        return true;
    case 250:
        (void)encryptCopy();
        showPendingError();
        return true;
    case 24351:
    case 24352:
    case 24353:
        if (textPane_)
            textPane_->findCommand(id);
        return true;
    default:
        return false;
    }
}

bool TProgramWindow::save()
{
    if (errorPending())
        return false;
    // saveAs stores the text again, which changes nothing because the editor is unmodified by
    // then.
    storeProgramText();
    if (!program_ || program_->fileName().isEmpty()) {
        setErrorCode(errNoFileName);
        return false;
    }
    return saveAs(program_->fileName());
}

bool TProgramWindow::saveAs(const vstring &fileName)
{
    if (errorPending() || !program_)
        return false;
    storeProgramText();
    // Work on a copy, since the extension is added in place and the caller's name is const: Fresh
    // becomes Fresh.prg.
    vstring file = fileName;
    appendDefaultExtension(file, vstring(".prg"));
    if (errorPending())
        return false;
    // With the setting off no backup is attempted, and backedUp stays false.
    const bool backedUp = zolvinIni().backupProgram && makeBackupFile(file);
    if (!program_->save(file)) {
        // Restore only a backup made by this call; otherwise an older one left on disk could
        // replace the file.
        if (backedUp)
            (void)restoreBackupFile(file);
        return false;
    }
    // The caption and the program's name change only after a successful save.
    updateCaption();
    return true;
}

void TProgramWindow::setWindowOption(int value)
{
    programWindowOption = value;
}

int TProgramWindow::windowOption()
{
    return programWindowOption;
}

// False also covers a missing frame or client, so a caller can treat all these cases as a command
// not taken.
bool sendMenuCommandToActiveProgramWindow(int id)
{
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->mdiClient())
        return false;
    auto *window = dynamic_cast<TProgramWindow *>(frame->mdiClient()->activeChild());
    return window && window->menuCommand(id);
}

void installProgramWindows()
{
    // The hook keeps a pointer to this object, so it must outlive the call; being static, it also
    // serves repeated installs.
    static ProgramWindows windows;
    installProgramWindowHook(&windows);
}

} // namespace zolvin
