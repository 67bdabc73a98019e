// workfile_close_check.h: the question EXIT asks about each open workfile with unsaved changes.
#pragma once

namespace zolvin {

// Where a user can answer (dialogs available), asks of each open workfile
// with unsaved changes "Save changes to NAME?" (Yes, No, Cancel): Yes saves
// it under its window's file name (an untitled one is error 465), No leaves
// it, Cancel refuses. Where nobody can answer, nothing is asked. False when
// refused or a save failed (its error pending).
bool confirmCloseWorkfiles();

class workfile;

// The same question about one workfile with unsaved changes, where a user
// can answer: Yes saves it first, No lets it close unsaved. True when it may
// close (unchanged, nobody to ask, No, or saved); false on Cancel (nothing
// pending) or a failed save (its error pending).
bool confirmCloseWorkfile(workfile &wf);

// While one lives, the save question of every workfile counts as answered:
// EXIT asked it of each before the frame closes their windows.
class WorkfileQuestionsAnswered {
public:
    WorkfileQuestionsAnswered();
    ~WorkfileQuestionsAnswered();
    WorkfileQuestionsAnswered(const WorkfileQuestionsAnswered &) = delete;
    WorkfileQuestionsAnswered &operator=(const WorkfileQuestionsAnswered &) = delete;
    // Whether one lives.
    static bool active();

private:
    bool outer_; // the state before this one
};

} // namespace zolvin
