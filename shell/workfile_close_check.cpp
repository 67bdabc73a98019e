// workfile_close_check.cpp: the save question about changed workfiles before the program ends.
#include "shell/workfile_close_check.h"

#include "command/command_interpreter.h"
#include "command/workfile_window.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

namespace zolvin {

bool confirmCloseWorkfiles()
{
    if (errorPending() || !dialogState().dialogsAvailable)
        return !errorPending();
    WorkfileList &list = openWorkfiles();
    for (int i = 0; i < list.count(); ++i) {
        workfile *wf = list.at(i);
        if (!wf || !wf->isModified())
            continue;
        const int answer =
            showQuestionDialog("YNCQuestion", vstring("Save changes to ") + wf->name() + "?");
        if (answer == answerNo)
            continue;
        if (answer != answerYes || !saveWorkfileUnderWindowFile(*wf))
            return false;
    }
    return true;
}

} // namespace zolvin
