// workfile_close_check.h: the question EXIT asks about each open workfile with unsaved changes.
#pragma once

namespace zolvin {

// Where a user can answer (dialogs available), asks of each open workfile
// with unsaved changes "Save changes to NAME?" (Yes, No, Cancel): Yes saves
// it under its window's file name (an untitled one is error 465), No leaves
// it, Cancel refuses. Where nobody can answer, nothing is asked. False when
// refused or a save failed (its error pending).
bool confirmCloseWorkfiles();

} // namespace zolvin
