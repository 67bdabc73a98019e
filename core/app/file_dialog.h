// file_dialog.h: the program's Open and Save file dialog over the window library's service: the
// filter lists of the string table, the start folder, the quoted answer text and the file type.
#pragma once

#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

namespace platform {
class Window;
}

// What one run of the file dialog chose.
struct ChosenFiles {
    // The chosen files as whole values (a blank or a quote never splits a
    // name), with the extension the type rules appended; empty on cancel.
    std::vector<vstring> paths;
    // The same as one text: one name enclosed in double quotes when it holds
    // a blank; two or more names each after one blank, enclosed in quotes.
    vstring text;
};

// Runs the file dialog with the filter list of the string id (800-826), as
// an Open dialog (title "Open") or a Save As dialog ("SaveAs"). The dialog
// starts in the folder of startName when that folder exists (the name then
// without its folder), else in the settings' default folder with the whole
// start name; the process's working folder never changes. For one file the
// type is set from the chosen filter and the name: the filter's pattern when
// it lists several (";"); "macw" for the all-files entry "*.*?" of an Open
// dialog; for "*.wk?" the name's extension (".WK3", ".WKS") or ".WK1" with
// ".wk1" appended; empty for the all-files entry; the name's own ".PRG",
// ".ZF1", ".WF" or ".TXT"; else the filter's extension, appended in its own
// (lower) case to a name without it. The type is upper case, and kept on
// cancel. With the dialog's "Update default directory" ticked, the chosen
// folder, case kept, becomes the default folder and is saved in the settings.
ChosenFiles runFileDialog(vstring &type, int filterId, bool isOpen, const vstring *startName,
                          platform::Window *owner, bool multiSelect);
// The same as a text (see ChosenFiles::text); empty when cancelled.
vstring showFileDialog(vstring &type, int filterId, bool isOpen, const vstring *startName,
                       platform::Window *owner, bool multiSelect);
// showFileDialog without the type.
vstring chooseFileName(int filterId, bool isOpen, const vstring *startName, platform::Window *owner,
                       bool multiSelect);
// An Open dialog for several files at once, without a start name.
vstring chooseFilesToOpen(int filterId);

// The program-wide state of the dialog's check box "Update default
// directory": off when the program starts, kept between dialogs.
bool updateDefaultDirectoryFlag();
void setUpdateDefaultDirectoryFlag(bool on);

} // namespace zolvin
