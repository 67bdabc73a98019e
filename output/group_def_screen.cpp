// group_def_screen.cpp: the group definition screen: the member lines, the question before edits
// are left, and the redefinition of the group from the edited lines.
#include "output/group_def_screen.h"

#include "core/app/shell_services.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "series/series_list.h"

namespace zolvin {

namespace {

// Bytes the text starts with room for.
constexpr int initialRoom = 1000;

// Whether the line, blanks aside, is the header line.
bool isHeaderLine(const vstring &line)
{
    vstring trimmed = line;
    trimmed.trim();
    return trimmed == vstring(groupDefinitionHeader);
}

} // namespace

GroupDefScreen::GroupDefScreen(series_list &group) : TextObject(initialRoom), group_(group)
{
    appendLine(groupDefinitionHeader);
    for (int i = 0; i < group.count(); ++i)
        appendLine(group.getMemberText(i));
}

void GroupDefScreen::viewCommand(int commandCode)
{
    if (commandCode == updateGroupCommand)
        applyEdits();
}

bool GroupDefScreen::confirmClose()
{
    return confirmPendingEdit();
}

bool GroupDefScreen::confirmPendingEdit()
{
    if (shownPane() && shownPane()->hasEdits())
        modified_ = true;
    if (!syncFromWindow())
        return false;
    if (!modified_)
        return true;
    const int answer = showQuestionDialog(
        "YNCQuestion", vstring("Changes have been made. Do you want to update the Group?"));
    if (answer == answerNo)
        return true;
    if (answer != answerYes)
        return false;
    applyEdits();
    return !modified_;
}

void GroupDefScreen::applyEdits()
{
    if (shownPane() && shownPane()->hasEdits())
        modified_ = true;
    if (!syncFromWindow())
        return;
    setReadCursor(0);
    vstring names;
    bool first = true;
    while (std::optional<vstring> line = readLine(skipEmptyLines, 0)) {
        // The header line is dropped; a first line that is a member stays.
        if (first && isHeaderLine(*line)) {
            first = false;
            continue;
        }
        first = false;
        names = names + " " + *line;
    }
    if (errorPending()) {
        showPendingError();
        return;
    }
    group_.redefine(names.upperCased());
    if (errorPending()) {
        modified_ = true;
        showPendingError();
        return;
    }
    modified_ = false;
    windowHook().refreshWorkfileWindows();
}

} // namespace zolvin
