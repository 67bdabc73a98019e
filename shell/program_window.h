// program_window.h: the program window, a window of the frame's client bound to its program,
// with its caption and saves with a backup.
#pragma once

#include "core/text/vstring.h"
#include "shell/base_window.h"

namespace zolvin {

class Program;

// A program being edited: a headless window of the frame's client bound to
// one open program (which the open programs own). Its caption follows the
// program's file; closing it closes the program unless a program runs.
class TProgramWindow : public TBaseWindow {
public:
    // A window for the program, or for a new untitled open program when
    // program is null (then program() is null when memory ran out).
    TProgramWindow(platform::MdiClient &client, Program *program);
    ~TProgramWindow() override;
    std::string GetClassName() const override { return "TProgramWindow"; }
    int viewMenuIndex() const override { return 24; }
    int paneKind() const override { return 3; }

    Program *program() const { return program_; }

    // "Program: " and the file's base name upper case ("UNTITLED" without a
    // file); when the base name is not the whole file name, " - (" + the
    // file name as stored + ")". The program takes the base name as its name.
    void updateCaption() override;
    // Saves the program to its file; error 465 "No file name" while untitled.
    // With the settings' "Backup PRG" on, the file there first becomes its
    // backup (Test.prg: Test.~rg), which a failed save puts back.
    [[nodiscard]] bool save() override;
    // Saves the program to the file (as typed, ".prg" added when missing) and
    // makes it the window's file, backup as save does.
    [[nodiscard]] bool saveAs(const vstring &fileName);

    // The program windows' remembered window option: stored and returned only.
    static void setWindowOption(int value);
    static int windowOption();

private:
    Program *program_; // open program shown; not owned
};

// Installs the program windows as the command language's window hook.
void installProgramWindows();

} // namespace zolvin
