// program_window.cpp: the program window and the window hook of the command language.
#include "shell/program_window.h"

#include "command/program/program_file.h"
#include "command/program/run_command.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"
#include "workfile/store/file_names.h"

#include <string>

namespace zolvin {

namespace {

int programWindowOption = 0; // the program windows' remembered window option

// The command language's window hook over the frame's client.
class ProgramWindows final : public ProgramWindowHook {
public:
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
        auto *window = dynamic_cast<TProgramWindow *>(frame->mdiClient()->activeChild());
        return window ? window->program() : nullptr;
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
        if (baseName != file)
            caption += " - (" + file.toStdString() + ")";
        program_->setProgramName(name);
    }
    if (caption != this->caption())
        setCaption(caption);
}

bool TProgramWindow::save()
{
    if (errorPending())
        return false;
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
    vstring file = fileName;
    appendDefaultExtension(file, vstring(".prg"));
    if (errorPending())
        return false;
    const bool backedUp = zolvinIni().backupProgram && makeBackupFile(file);
    if (!program_->save(file)) {
        if (backedUp)
            (void)restoreBackupFile(file);
        return false;
    }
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

void installProgramWindows()
{
    static ProgramWindows windows;
    installProgramWindowHook(&windows);
}

} // namespace zolvin
