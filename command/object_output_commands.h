// object_output_commands.h: object.procedure and object.view commands (DO, DO_, SHOW, PRINT,
// FREEZE/FIX, the view keywords of the default equation, of a series and of a group) and OUTPUT,
// with the resolution of the object an argument names.
#pragma once

#include <span>

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class nobject;
class viewObject;
struct CommandInterpreter;

// What an object command does with the view it makes.
enum class ObjectRunKind : int { run = 0, show = 1, print = 2, freeze = 3 };

// The object a command works on and what it made for it. The object is the
// workfile's, except a temporary one (a group or graph made from a list),
// which the command destroys when it is done with it.
struct ObjectCommandResult {
    nobject *obj = nullptr;     // the object worked on; null when none was found
    viewObject *view = nullptr; // the view made (may be the object itself); null for none
    int code = 0;               // the view (below 100) or procedure (101 and up) code
    int previousViewCode = -9;  // the object's view code before the command; -9 for none
    bool temporary = false;     // the object was made for this command
    bool isProcedure = false;   // code is a procedure
    bool printed = false;       // the view went to the printer (`printView` answered true)
};

// The object the argument text names (`objectName`, `methodName` split off
// already): a name ending in "::" is a database (error 479 until databases
// exist); otherwise a workfile is needed (error 20). With a method name:
// "DEFAULTEQ" the default equation, "DEFAULTGROUP" the default group, NAME or
// G(i) (member i of group G; a member that is an expression gives nothing),
// else the auto series of the text (errors other than 182 and 477 cleared).
// Without a method name: `makeObjectFromList` over the text. Nothing found
// and no error: error 6 with `objectName` as subject, or 91 when it is
// empty. temporary tells whether the caller must destroy the object.
nobject *findProcedureObject(CommandInterpreter &interpreter, const vstring &text, bool &temporary);

// One object for a list of names: a single existing object as it is; a list
// of series names and expressions as a new group (temporary) or, for one
// member, that series (an expression as its auto series); a list of objects
// of one kind that are not series its first object; two or more graphs a
// new graph merged from them (temporary; error 950 until the graph layer
// installs its merger); kinds mixed error 73. Null with the error set.
nobject *makeObjectFromList(const vstring &text, bool &temporary);

// The graph layer's merge of two or more graphs into a new graph (the
// caller's), or null with the error set.
using GraphMerger = nobject *(*)(std::span<nobject *const> graphs);
// Installs it; null takes it out again.
void installGraphMerger(GraphMerger merger);

// Runs the procedure or makes the view the arguments name, in the mode:
// the object is found, the code looked up (error 187 for an unknown word),
// the object's run-command operation called with the options and the rest of
// the arguments; a view code becomes the object's current view. In show,
// print and freeze modes (or with the option "P", or PON) a missing view is
// made; freeze mode replaces a table view by its frozen copy; print mode
// prints it (`printView`). Temporaries of print and freeze modes, and the
// view of print mode or of any error, are destroyed. Answers whether the
// code is a procedure.
bool RunObjectProcedure(CommandInterpreter &interpreter, ObjectRunKind mode,
                        ObjectCommandResult &result);
// The display flags of a matrix-family object's sheet from three options
// from the first one given: "A" clears bit 0 of option byte 0, "L" bit 2,
// "N" sets bit 2, "S" bit 0, "T" bit 3; other letters are ignored.
void applyMatrixDisplayOptions(const CommandInterpreter &interpreter, nobject &obj, int first);
// Shows what the command made in the object's window (`showViewInWindow`);
// what no window takes is destroyed with the temporaries.
void showObjectResult(CommandInterpreter &interpreter, ObjectCommandResult &result);
// Ends the command: an auto series nobody holds is destroyed, else the
// previous view code restored; a view other than the object and a temporary
// object are destroyed.
void finishObjectCommand(ObjectCommandResult &result);

// Shows the view (null: the object's current view) in the object's window.
// Until the window layer takes it, the view's text goes to the terminal in a
// text window titled with the object's type and name. Answers whether a
// window took the view (then it owns it).
bool showViewInWindow(nobject &obj, viewObject *view);
// As above for a view the caller owns: the view leaves its pointer when a
// window took it.
bool showViewInWindow(nobject &obj, std::unique_ptr<viewObject> &view);
// Shows an untitled object's view (null: its current view) as
// `showViewInWindow` does, ownership passing through the pointers: the view
// leaves its pointer when a window took it, the object when a window took
// the view and holds the object too (an unnamed object ends with its
// window). What stays in a pointer is still the caller's. Answers whether a
// window took the view.
bool showUntitledInWindow(std::unique_ptr<nobject> &obj, std::unique_ptr<viewObject> &view);
// Prints a view: routed first (`routeViewToOutput`); otherwise a table's or
// a text's lines go to the printer, which at the terminal is standard output,
// and a graph prints its page. Answers whether the view went to the printer
// (false when OUTPUT took it, or on an error).
bool printView(viewObject &view, const vstring &title);

// At the terminal the printer and a shown window are the same place,
// standard output. A command that prints a view and also shows it in a
// window (PON or the option P on a view a window shows, an untitled
// estimation) keeps this while it shows the view: the window takes the view
// without writing it, so the view is written once. Holds nothing when
// printed is false (OUTPUT sent the printed copy elsewhere).
class PrintedViewShowing {
public:
    explicit PrintedViewShowing(bool printed);
    ~PrintedViewShowing();
    PrintedViewShowing(const PrintedViewShowing &) = delete;
    PrintedViewShowing &operator=(const PrintedViewShowing &) = delete;

private:
    bool held_ = false; // the view output was on and is off while this lives
};

// The default group (the group the last group view made); null when none.
nobject *defaultGroup();
// Destroys the default group (a workfile closes, the session ends).
void releaseDefaultGroup();

// The view keywords' command texts: "DefaultEq." + keyword + "(" + each
// non-empty option of the first 9 followed by "," + ") " + arguments.
vstring defaultEquationViewText(const CommandInterpreter &interpreter);

// Handlers (the record, the command table's flag).
// DO (flag 0) and DO_ (flag 1).
void doProcedureCommand(CommandInterpreter &interpreter, int flag);
// SHOW list-or-object[.view]: without arguments, the "Show" prompt (error 80
// where none can be answered).
void showCommand(CommandInterpreter &interpreter, int flag);
// PRINT(P|L) ...: the view printed; orientation kept for that PRINT only.
void printCommand(CommandInterpreter &interpreter, int flag);
// FREEZE(name) ... and FIX: the view's frozen copy named (checked: error 17)
// or, unnamed, shown in a window of its own.
void freezeCommand(CommandInterpreter &interpreter, int flag);
// OUTPUT OFF | OUTPUT name | OUTPUT(T) file: where printed views go. The
// file name as typed, ".txt" appended when it has none, matched on disk
// without regard to case; an existing file is emptied after the overwrite
// question (asked unless a program runs). The status line names the
// destination: "Output = NAME", "Output(T) = file.txt". Error 17 for an
// illegal name.
void outputCommand(CommandInterpreter &interpreter, int flag);
// ADD, AUTO, CHOW, ... : the default equation's view.
void defaultEquationViewCommand(CommandInterpreter &interpreter, int flag);
// FORECAST, FORCST and FIT without an equation: the default-equation view command on the
// workfile's default equation (the one estimated last); error 25 without one.
void forecastCommand(CommandInterpreter &interpreter, int flag);
// HIST, ADF, ... : a series' view; "Series" prompt without arguments.
void seriesViewCommand(CommandInterpreter &interpreter, int flag);
// COR, COV, STATS, ... : a view of a new default group of the names.
void groupViewCommand(CommandInterpreter &interpreter, int flag);
// DO while a program runs, else SHOW, through the installed handlers.
void runViewCommand(CommandInterpreter &interpreter);

// Installs the handlers above. Called once at start-up.
void installObjectOutputCommands();

} // namespace zolvin
