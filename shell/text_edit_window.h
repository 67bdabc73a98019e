// text_edit_window.h: the editor window of a text file: read, written, merged and saved under a
// name picked in the file dialog; EDIT and OPEN of text files open it.
#pragma once

#include "shell/base_window.h"

#include <string_view>

namespace zolvin {

class TTextSubWindow;
class TextObject;

// A window of the frame's client editing a text file (or an untitled text)
// in a text pane. The text lives in the pane's editor; it passes through a
// temporary text object when read or written, so what is written ends in
// exactly two line breaks. The window name is the file's absolute name, in
// the case it was given; empty while untitled.
class TTextEditWindow : public TBaseWindow {
public:
    // A window for the file (empty: untitled), not yet created
    // (TBaseWindow::openForObject opens it); the text bar 863.
    TTextEditWindow(platform::MdiClient &client, const vstring &fileName);
    std::string GetClassName() const override { return "TTextEditWindow"; }
    int paneKind() const override { return 3; }
    int viewMenuIndex() const override { return 24; }

    TTextSubWindow *textPane() const { return textPane_; }
    // The editor's text, as shown.
    const std::string &editorText() const;

    // The editor's text stored normalised and written to the window's file
    // (replaced only once complete). False (error pending) when it failed:
    // the old file stays whole and the editor keeps its modified flag.
    bool writeFile() override;
    // Reads the window's file into the editor (unmodified) and puts it at the
    // top of the recent files. False (error pending) when it cannot be read.
    [[nodiscard]] bool readFile();
    // Whether the editor holds a change not written.
    bool isModified() const override;
    // Untitled: Save As with no name; else writeFile.
    bool save() override;
    // saveToFile with the text filters (809).
    bool saveAs(const vstring &name) override;
    // Saves under the name, or under one asked in the Save dialog of the
    // filter list when the name is empty (false when none was chosen: the
    // window keeps its name). The file there is replaced only when
    // confirmOverwrite agrees; on failure the old name comes back and the
    // error is shown. Where nobody can answer (a program, batch input) an
    // untitled window fails with error 465 or 80 without a dialog.
    bool saveToFile(const vstring &name, int filterId);
    // The Save dialog of the filter list, starting at the window's file; the
    // chosen name ("macw" at its end dropped) becomes the window's name.
    // False when nothing was chosen.
    bool askFileName(int filterId);
    // Inserts a file picked in the Open dialog (filters 809) at the caret;
    // an error reading it is shown at once.
    void merge() override;
    // The text at the caret, with "\r\n" after it when asked.
    void appendText(std::string_view text, bool lineBreak);
    // Builds the text pane (the item is not used).
    TSubWindow *runViewItem(int item, int flag) override;
    // The window's menu commands: Save 24333, Save As 24334, Merge 225, Print
    // 229, Cut 24322, Copy 24323, Paste 24324, Find 24351, Replace 24352 and
    // Find Next 24353; false for any other id.
    bool menuCommand(int id);

private:
    TTextSubWindow *textPane_ = nullptr; // the window's pane; child of this window
};

// Opens a text editor window on the file, read into it (EDIT: an untitled,
// empty one for an empty name). At the terminal the text is printed once.
// Null (error pending) when no frame exists or the file cannot be read.
TTextEditWindow *openTextEditWindow(const vstring &fileName);

// Sends a menu command to the active window when it is a text editor
// window; false when it is none or does not take the command.
bool sendMenuCommandToActiveTextWindow(int id);

// Installs EDIT and the text windows of OPEN.
void installTextEditWindows();

} // namespace zolvin
