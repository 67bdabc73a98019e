// file_window_commands.h: CD (CHDIR) and CLOSE, and the text window OPEN shows a plain file in.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class nobject;
class workfile;
struct CommandInterpreter;

// Shows the text file (its name complete) in a text window titled with its
// name; the terminal prints its lines. The file layer's error (9 for a
// missing file, 46 or 47) when it cannot be read.
void openTextFile(const vstring &path);
// The window layer's text file window: opens the file (its name complete)
// in an editor; its errors stay pending. Null keeps the plain text window.
using TextFileOpener = void (*)(const vstring &path);
void installTextFileOpener(TextFileOpener opener);

// Closes the window of a workfile object; the one place CLOSE reaches object
// windows. Nothing when it has none.
void closeObjectWindow(nobject &obj);
// Closes an open workfile after its close check: a changed workfile is
// offered for saving where the user can answer (Cancel keeps it open, error
// 999). False when it stays open.
bool closeWorkfileWindow(workfile &wf);

// CD path (also CHDIR): the path, one pair of quotes removed, taken from the
// settings' default folder when relative, becomes the default folder (the
// settings file updated). Nothing without a path; error 40 with the detail
// ": " + path when it names no folder.
void changeDirectoryCommand(CommandInterpreter &interpreter, int flag);

// CLOSE words: for each word, the window of the current workfile's object
// of that name (a word without extension), else the open workfile of that
// name (no extension, or a workfile file's: ".zf1", ".wf", Mac), else the open program of that
// file or base name (no extension, or ".PRG"), is closed. A word naming
// nothing open does nothing; the running program is error 222.
void closeCommand(CommandInterpreter &interpreter, int flag);

// Installs CD, CHDIR and CLOSE. Called once at start-up.
void installFileWindowCommands();

} // namespace zolvin
