// group_commands.cpp: GROUP and NEW GROUP: groups made and redefined by declarations.
#include "command/group_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/object_declarations.h"
#include "core/app/shell_services.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <string_view>

namespace zolvin {

namespace {

// Longest member list the group prompt takes, and the series named in it.
constexpr int groupPromptLimit = 24576;
constexpr int promptSeriesNames = 200;
// Option byte 0 of a group opened empty: its window starts in edit mode.
constexpr int groupEditMode = 2;

} // namespace

void declareGroup(CommandInterpreter &interpreter, const vstring &name, bool shown)
{
    if (requireWorkfile() != 0)
        return;
    workfile &wf = *currentWorkfile();
    series_list *group = nullptr;
    if (!name.isEmpty()) {
        if (object *found = wf.findObject(name, 0, false)) {
            group = found->typeCode() == typeGroup ? dynamic_cast<series_list *>(found) : nullptr;
            if (!group) {
                setErrorWithText(errWrongType, name, vstring());
                return;
            }
        }
    } else {
        if (!shouldShowDialog()) {
            setErrorCode(errBatchMode);
            return;
        }
        const vstring names =
            wf.objects() ? wf.objects()->seriesAndGroupNames(promptSeriesNames, false) : vstring();
        if (askForArguments(interpreter, "SeriesList", groupPromptLimit, names) != answerOk)
            return;
        shown = true;
    }

    const vstring members = interpreter.arguments.trimmed();
    if (group) {
        if (members.isEmpty())
            return;
        group->redefine(members);
        if (!errorPending() && group->window())
            (void)group->show(group->makeView(0, 1), 0);
        return;
    }
    auto made = std::make_unique<series_list>(defaultGroupRoom);
    if (!members.isEmpty())
        made->addNameList(members, false, true, 1, true, false);
    if (!errorPending() && !name.isEmpty())
        (void)made->rename(name, true, true);
    if (errorPending())
        return;
    if (!shown) {
        (void)made.release(); // the workfile's, by its name
        return;
    }
    if (made->count() == 0)
        made->setOptionByte(0, groupEditMode);
    // Named, the group is its workfile's; untitled, its window's, when one shows it.
    if (made->show(nullptr, 0) || !name.isEmpty())
        (void)made.release();
}

void installGroupCommands()
{
    installCommandHandler(CommandHandlerId::declaration, declareObject);
}

} // namespace zolvin
