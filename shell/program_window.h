// program_window.h: the program window, a window of the frame's client bound to its program,
// with its caption and saves with a backup.
#pragma once

#include "core/text/vstring.h"
#include "shell/base_window.h"

namespace zolvin {

class Program;
class TTextSubWindow;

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
    // The pane whose editor shows the program's text; null before set-up.
    TTextSubWindow *textPane() const { return textPane_; }
    // The text as edited into the program (ending in exactly two line
    // breaks, as every stored text); nothing when the editor has no change.
    // An encrypted program's editor shows its fixed text again instead: its
    // text is never taken from the editor.
    void storeProgramText();
    // Encrypt (250): a new untitled program window gets a copy of the text,
    // the new program encrypted for good and shown as "Encrypted program";
    // this window keeps its program. Nothing for an encrypted program.
    // The new window; null when nothing was made.
    TProgramWindow *encryptCopy();
    // Prints the text as edited (error 1001 for an encrypted program).
    void printProgram();
    // The window's menu commands: Save 24333, Save As 24334 (the program
    // filters 808), Print 229, Encrypt 250, Find 24351, Replace 24352 and Find
    // Next 24353; false for any other id.
    bool menuCommand(int id);

    // "Program: " and the file's base name upper case ("UNTITLED" without a
    // file); when the base name is not the whole file name, " - (" + the
    // file name as stored + ")". The program takes the base name as its name.
    void updateCaption() override;
    // Saves the program (its edited text first) to its file; error 465 "No
    // file name" while untitled.
    // With the settings' "Backup PRG" on, the file there first becomes its
    // backup (Test.prg: Test.~rg), which a failed save puts back.
    [[nodiscard]] bool save() override;
    // Saves the program (its edited text first) to the file (as typed,
    // ".prg" added when missing) and makes it the window's file, backup as
    // save does.
    [[nodiscard]] bool saveAs(const vstring &fileName) override;

    // The program windows' remembered window option: stored and returned only.
    static void setWindowOption(int value);
    static int windowOption();

protected:
    // The editor pane over the program's text, encrypted when the program is.
    bool SetupWindow() override;
    void EvSize(int sizeType, platform::Size clientSize) override;

private:
    Program *program_;                   // open program shown; not owned
    TTextSubWindow *textPane_ = nullptr; // child of this window
};

// Sends a menu command to the active window when it is a program window;
// false when it is none or does not take the command.
bool sendMenuCommandToActiveProgramWindow(int id);

// Installs the program windows as the command language's window hook.
void installProgramWindows();

} // namespace zolvin
