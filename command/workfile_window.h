// workfile_window.h: the window of an open workfile as the terminal has it: the file name it
// saves to, the renaming of the workfile after that file, and the header it shows.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class workfile;

// Every open workfile has one window. Until the window layer exists the
// window is a record beside the open-workfile list: the file name the
// workfile is saved under (empty while untitled) and the text its header
// shows above the object list, which the terminal prints where the window
// would open or come to the top:
//
//     " Range:  " + first date + " " + last date
//     " Sample: " + the display text of the workfile sample
//
// A record lives as long as its workfile stays in the open-workfile list.

// Opens the window of a workfile that is not listed yet: the workfile joins
// the open workfiles and becomes current, the window takes the file name
// (see `setWorkfileWindowFileName`; empty: untitled) and its header is shown
// when display updates are allowed. False, with the workfile not listed, when
// the list refuses it (error 21 with 31 open) or an error is pending.
[[nodiscard]] bool openWorkfileWindow(workfile &wf, const vstring &fileName);

// The file name of the window of an open workfile; empty when the window is
// untitled or the workfile is not open.
vstring workfileWindowFileName(const workfile &wf);

// Gives the window of an open workfile a file name, made absolute in the
// default directory. The caption follows the file: the workfile is renamed
// to the file's base name in upper case when its name differs ("NewCopy.zf1"
// names it NEWCOPY). An empty name makes the window untitled again.
void setWorkfileWindowFileName(workfile &wf, const vstring &fileName);

// Saves the workfile under its window's file name; error 465 with the
// workfile's name as subject when the window is untitled, else the
// writer's errors. False with the error pending when it failed.
[[nodiscard]] bool saveWorkfileUnderWindowFile(workfile &wf);

// Brings the window to the top: its header is shown when display updates are
// allowed (no program runs, or it is verbose).
void showWorkfileWindow(const workfile &wf);

// The header text, two lines each ending in a line break; dates as the
// settings write them, the sample in the case of the "WF LowerCase" setting.
vstring workfileWindowText(const workfile &wf);

} // namespace zolvin
