// run_command.h: RUN and INCLUDE: program files found and loaded by name, the open programs,
// the run of a program (quiet or verbose, with an error limit, replacing a running one), the
// run form, and the hook of the program windows.
#pragma once

#include "core/text/vstring.h"

#include <string>
#include <vector>

namespace zolvin {

class ExecutionHandler;
class Program;
struct CommandInterpreter;

// The deepest chain of programs started by RUN from a running program; a
// program that runs itself without end stops there with error 232.
inline constexpr int maxRunDepth = 100;

// What the window layer does for programs: program windows are records of
// the window registry bound to their program. Installed by the shell; until
// then programs open without a window.
class ProgramWindowHook {
public:
    virtual ~ProgramWindowHook() = default;
    // Shows the program in a program window of its own (the program stays
    // owned by the open programs). False with the error pending when no
    // window can open.
    virtual bool showProgramWindow(Program &program) = 0;
    // The program of the active window when that is a program window; null otherwise.
    virtual Program *activeProgram() = 0;
    // Closes the program's window, which closes the program; false when no
    // window shows it (here always).
    virtual bool closeProgramWindow(Program &program);
};
// Null removes the hook.
void installProgramWindowHook(ProgramWindowHook *hook);

// ---- Open programs ---------------------------------------------------------------------

// The program file of a name as RUN and INCLUDE take it: made absolute in
// the folder (empty: the default folder) and ".prg" appended unless the name
// has it in any letter case; the letter case typed is kept.
vstring completeProgramFileName(const vstring &name, const vstring &folder);

// The open program of a file (its absolute name as stored, compared
// exactly); null when none.
Program *findOpenProgram(const vstring &fileName);

// The first open program whose file's base name equals the word, letter
// case ignored; null when none.
Program *findOpenProgramByBaseName(const vstring &baseName);

// Whether the program is one of the chain of programs being run.
bool isRunningProgram(const Program *program);

// Closes an open program: its window through the window hook (which closes
// the program with it), else the program itself. Nothing for null.
void closeProgramWindow(Program *program);

// Opens the program of a file: an open program with unsaved changes stays as
// it is (its edited text is what runs); an open program without changes
// reads its file again; otherwise a new program loads the file, takes the
// file's base name (upper case) as its name and is shown in a program window
// (when the window hook is installed), and the file goes to the top of the
// recent files. Null with the file layer's error (9, 46 for a folder, pipe or
// device, 47) when the file cannot be read; no program or window is left then.
Program *openProgramFile(const vstring &fileName);

// The program of a declaration (PROGRAM NAME, NEW PROGRAM NAME): the file of
// the name completed in the default folder as RUN completes it. An existing
// file opens as openProgramFile opens it; otherwise a new empty program takes
// the file's base name (upper case) and saves to that file. Without a name, a
// new untitled program. Shown in a program window when the window hook is
// installed. Null with the error pending when that fails.
Program *declareProgram(const vstring &name);

// A new untitled open program, shown in no window yet (the program window
// that asks for it shows it); null with error 4 when memory runs out.
Program *newOpenProgram();

// Destroys an open program (its window has closed). Nothing for null or a
// program that is not open.
void closeOpenProgram(Program *program);
// Destroys every open program (end of the session, tests).
void closeAllOpenPrograms();

// ---- Runs -----------------------------------------------------------------------------------

// Runs a program with its argument text (%0, %1, ...): with no program
// running, in a new program handler with the error log allowing the current
// maximum of errors; from a running program, in that program's handler,
// which drops its lines, subroutines and open blocks and keeps its variables
// (error 232 beyond maxRunDepth such runs in a chain; the calling program
// stops). The program's folder is the program directory meanwhile. Errors
// are shown as the lines fail; afterwards the error log and context are
// reset, and a status line left at "Running ..." is emptied. An empty
// program does nothing. Answers true when no error was shown.
bool RunProgram(Program &program, const vstring &arguments);

// RUN [(V|Q|n, ...)] [name [arguments]]: see the command reference. The
// name keeps its letter case; with no name the run form asks (error 80
// where no dialog can be answered).
void runProgramCommand(CommandInterpreter &interpreter, int flag);

// zolvin FILE [ARGS]: runs the program file, the name and the arguments as
// given (never put into a command text), as RUN with the default mode does.
// False when the file could not be opened or an error was shown in the run;
// the errors have been shown then.
bool runProgramFile(const vstring &fileName, const std::vector<vstring> &arguments);

// INCLUDE name (a line of the program being prepared in the handler): the
// open program of that name, else the file completed in the program
// directory, prepared into the handler after the lines before. Error 221
// for a program prepared twice in the run; the file layer's error when the
// file cannot be read; error 500 "Include of NAME failed" when the loaded
// program cannot be found again.
[[nodiscard]] bool includeProgram(ExecutionHandler &handler, const vstring &lineText);

// Releases the programs INCLUDE loaded for the handler (its run is over).
void releaseIncludedPrograms(const ExecutionHandler &handler);

// Installs RUN's handler and the run form's template (start-up).
void installRunCommand();

// ---- The run form ---------------------------------------------------------------------

// The fields of the run form ("RunProg", "Run Program").
struct RunDialogRecord {
    std::string programName;   // edit 860, up to 127 characters
    std::string arguments;     // edit 861, up to 1,023 characters
    int verbose = 0;           // radio 862
    int quiet = 1;             // radio 863
    std::string maximumErrors; // edit 869, up to 7 characters
    int makeDefault = 0;       // check box 864
};

// Runs the run form over the record; answers the button that ended it (1 OK, 2 Cancel).
int RunDialog(RunDialogRecord &record);

} // namespace zolvin
