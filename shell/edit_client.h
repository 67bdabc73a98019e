// edit_client.h: the rich-edit client of the command window and of every text pane: Esc clears a
// line, and in command-line mode Enter runs the logical line under the caret.
#pragma once

#include "platform/ui/rich_edit.h"

#include <cstddef>

namespace zolvin {

// Characters kept before the last line of the command window: above this the
// oldest text is deleted when Enter is pressed.
inline constexpr int commandTextKept = 24576;
// The longest command line the window runs.
inline constexpr int commandLineLimit = 4000;

// Refuses a command line of the length, longer than `commandLineLimit` or
// than the window can hold: error 242, with the length and the limit as detail.
void refuseLongCommandLine(std::size_t length);
// Runs the lines entered in the command window while a program ran or the
// program was busy, in the order entered, unless it is still busy (then
// they keep waiting); lines after an EXIT are dropped. Enter calls it; a
// loop that serves the desktop calls it when it is idle, for lines entered
// while a menu command ran.
void runTypedAheadLines();
// How many entered lines wait to run.
std::size_t typedAheadLineCount();

// A rich-edit control in a pane. In command-line mode (the command window's
// pane) Enter takes the logical line under the caret (its soft-wrapped
// display lines joined), copies an older line to the end of the text and
// runs the line through the command road (`runCommandLine`), or, while a
// program runs or the program is busy, keeps it to run after the work in
// hand (runTypedAheadLines); Down arrow on the last line opens a new line.
// Esc empties the caret's line in either mode. The pane owns it.
class TEditClient : public platform::RichEdit {
public:
    TEditClient(platform::Window *parent, int controlId, bool commandLine);
    std::string GetClassName() const override { return "TEditClient"; }
    // Input that would start new work is swallowed while the program is busy.
    long WindowProc(const platform::Message &message) override;

    bool isCommandLine() const { return commandLine_; }
    // The characters of the position range.
    std::string getTextRange(int first, int last) const { return textRange(first, last); }
    // The editor font of the settings (face, size, bold from weight 700, italic) on the whole text.
    void applyEditorFont();
    // The same in "Courier New", fixed pitch.
    void applyFixedFont();

    void EvChar(int character, int modifiers) override;
    void EvKeyDown(int key, int modifiers) override;
    // The edit popup (Undo, Cut, Copy, Paste, Delete, Find, Replace, Next:
    // submenu 73 of "ViewEq") at the point, its choice sent to this control.
    void showContextMenu(platform::Point point);

protected:
    // Text limit 1,000,000; 20 tab stops 300 twips apart from 0; the editor
    // font; nothing selected.
    bool SetupWindow() override;
    void EvRButtonDown(int keyFlags, platform::Point point) override;

private:
    // Enter in command-line mode (see the class comment).
    void enterCommandLine();
    // The first position of the logical line holding the position.
    int logicalLineStart(int position) const;
    // The end of the text's last line.
    int endOfLastLine() const;
    // Inserts the text at the position; the caret goes after it.
    void insertAt(int position, std::string_view text);
    // Deletes the first count characters, keeping the caret on its text.
    void trimFront(int count);

    bool commandLine_; // the command window's pane
};

} // namespace zolvin
