// workfile_close_check.cpp: the save question about changed workfiles before the program ends.
#include "shell/workfile_close_check.h"

#include "command/command_interpreter.h"
#include "command/workfile_window.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

namespace zolvin {

namespace {

bool questionsAnswered = false; // a WorkfileQuestionsAnswered lives

} // namespace

bool confirmCloseWorkfile(workfile &wf)
{
    // An earlier error refuses the close before anything is asked or saved.
    if (errorPending())
        return false;
    if (!dialogState().dialogsAvailable || !wf.isModified())
        return true;
    const int answer =
        showQuestionDialog("YNCQuestion", vstring("Save changes to ") + wf.name() + "?");
    if (answer == answerNo)
        return true;
    // Cancel fails the first test, so the save does not run; after Yes the result of the save
    // decides.
    return answer == answerYes && saveWorkfileUnderWindowFile(wf);
}

bool confirmCloseWorkfiles()
{
    // Two cases share this exit: a pending error gives false, missing dialogs alone give true.
    if (errorPending() || !dialogState().dialogsAvailable)
        return !errorPending();
    WorkfileList &list = openWorkfiles();
    // The first refusal ends the walk, but workfiles already saved stay saved.
    for (int i = 0; i < list.count(); ++i)
        if (workfile *wf = list.at(i); wf && !confirmCloseWorkfile(*wf))
            return false;
    return true;
}

WorkfileQuestionsAnswered::WorkfileQuestionsAnswered() : outer_(questionsAnswered)
{
    questionsAnswered = true;
}

WorkfileQuestionsAnswered::~WorkfileQuestionsAnswered()
{
    // Restoring the outer state, not false, lets these objects nest: when an inner one ends, the
    // questions still count as answered for the outer one.
    questionsAnswered = outer_;
}

bool WorkfileQuestionsAnswered::active()
{
    return questionsAnswered;
}

} // namespace zolvin
