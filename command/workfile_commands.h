// workfile_commands.h: the commands that make, switch, load, save, re-range and sort workfiles
// (CREATE, WF/WORKFILE, LOAD, OPEN of workfile files, SAVE, RANGE, EXPAND, SORT), and the
// start-up call that installs them with SMPL.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

struct CommandInterpreter;

// The frequency code of a CREATE word: "A" annual, "S" semi-annual, "Q"
// quarterly, "M" monthly, "W" weekly, "D" five-day daily, "7" seven-day
// daily, "U" undated, in either case; -1 for any other word, a longer one
// included.
int frequencyOfLetter(const vstring &word);
// The CREATE letter of a frequency code; empty for a code without one.
vstring letterOfFrequency(int frequency);

// CREATE [name] [frequency letter] start end, option "?": makes a new
// workfile, opens its window (it joins the open workfiles and becomes
// current) and, with a name, names it and gives the window the file
// name + ".zf1" in the default directory. The words are read from the raw
// arguments: with the first word a letter (and the second not, or nothing
// after a second letter) the start and end follow it; with the second a
// letter the first is the name; an undated workfile with one number n runs
// from 1 to n. Missing words, neither word a letter, or the option "?" need
// the range dialog: where none can be shown (a program, or input that is not
// a terminal) error 80; Cancel is error 999. Error 21 when 31 workfiles are
// open; error 17 when the name, in upper case, is no legal object name (it
// would become part of a file path); errors 39, 7 and 34 ("Too many
// observations", above 4,000,000) from making the range. Interactively a
// failed range is shown and the dialog offered again; otherwise nothing is made, the previous
// workfile stays current, and the error stays pending. name: the declared name of an object
// declaration, else empty (the words may give one).
void createCommand(CommandInterpreter &interpreter, const vstring &name);

// Handlers (the record, the command table's flag).

// CREATE: createCommand without a declared name.
void createWorkfileCommand(CommandInterpreter &interpreter, int flag);
// WORKFILE, WF: with a workfile open and a first word, the open workfile of
// that name (letter case ignored) becomes current and its window comes to
// the top; when none has it, CREATE runs on the same words (WF MYWF A 1950
// 2000). Without arguments or without an open workfile, CREATE at once.
void workfileCommand(CommandInterpreter &interpreter, int flag);
// LOAD name, option 1 "M" or "D": reads a workfile file into a new workfile
// whose window opens; the file name as typed, one pair of quotes removed,
// made absolute in the default directory, ".zf1" appended when it has no
// extension. Only ".zf1" workfiles can be read: "M", "D", a ".wf" or Mac
// file, or any other extension is error 425 with the file name as subject.
// A failed read leaves the previous workfile current with the reader's error.
// A partial load (456) keeps the workfile open, untitled, and leaves 456
// pending. The file goes to the top of the recent files in every case.
// Without a name the open dialog is needed (error 80 where none can be shown).
void loadCommand(CommandInterpreter &interpreter, int flag);
// OPEN name: a workfile file (".zf1", ".wf", Mac) is LOADed; a database
// file goes, its path a value, to the database opener (database_open.h,
// error 950 until databases are built); a missing file is error 9 with the
// name as subject; a program file opens as RUN opens it (`openProgramFile`,
// run_command.h) without running; any other file shows in a text window
// (`openTextFile`) whose lines the terminal prints. Without a name: error 465
// in a program, 80 where no dialog can be shown.
void openCommand(CommandInterpreter &interpreter, int flag);
// OPEN of a file whose name is known, without options: the name is a value
// here, never read again as command text, so no character of it (a quote, a
// blank) changes what runs. Nothing while an error is pending.
void openNamedFile(const vstring &fileName);
// SAVE [name], option 1 "D" or "M", option "1": saves the current workfile
// (error 20 without one) under the name as typed (".zf1", or ".wf" with "D",
// ".mac" with "M", appended when it has no extension; absolute in the
// default directory), or without a name under its window's file name; an
// untitled window needs the save dialog (error 80 where none can be shown).
// Option "1" writes series in single precision. After a successful save the
// window takes the file name (and the workfile its base name). The writer's
// errors stay pending.
void saveCommand(CommandInterpreter &interpreter, int flag);
// RANGE start end: the range becomes exactly start to end; when that cuts
// observations off and a dialog can be shown, the question asks first and
// anything but Yes changes nothing; in a program or batch input the range is
// cut without asking. EXPAND start end: the range grows to take both in
// (nothing changes when it holds them). Each value stays at its date. For an
// undated workfile one word n means 1 to n. Without an end the range dialog
// is needed (error 80 where none can be shown). Error 20 without a
// workfile; 39, 7 and 34 from the range change.
void rangeCommand(CommandInterpreter &interpreter, int flag);
// SORT keys, option 1 "D": orders the observations of every series of the
// workfile (the constant series excepted) over the whole range by the key
// series, each a series name optionally with a lag in parentheses (X(-1)
// reads the previous observation; NA outside the range). The first key
// decides, each later key orders the ties left; equal keys keep their
// order. Ascending puts NA keys first, descending last. Errors: 20 without
// a workfile, 6 for an unknown name, 805 for an object that is no series,
// 428 for a group that is no integer lag, 80 without keys where no dialog
// can be shown.
void sortCommand(CommandInterpreter &interpreter, int flag);

// Installs the handlers of CREATE, WF/WORKFILE, LOAD, OPEN, SAVE, RANGE,
// EXPAND, SORT and SMPL, and the command runner through which a sample
// object runs SMPL on itself. Called once at start-up.
void installWorkfileCommands();

} // namespace zolvin
