// group_spec.cpp: the definition-only storage form of a group and its move into a workfile.
#include "database/group_spec.h"

#include "core/objects/fetch_overwrite.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

namespace zolvin {

// Keeps the member names as text, not pointers, so the caller can delete the group right after
// this, as `prepareHeldGroup` does.
group_spec::group_spec(const series_list &group, int kind)
    : var_list(typeSeries, 0), definition_(group.getNamesText(true, false)),
      memberCount_(group.count()), kind_(kind)
{
    copyLabelFrom(group.labelRecord());
}

int group_spec::typeCode() const
{
    return definitionTypeCode;
}

series_list *group_spec::makeGroup() const
{
    if (errorPending())
        return nullptr;
    auto *group = new series_list(memberCount_ + 1);
    // An error here leaves a partly built group that nobody else owns, so it is deleted before
    // returning null.
    group->addNameList(definition_, false, true, 1, false, false);
    if (errorPending()) {
        delete group;
        return nullptr;
    }
    group->copyLabelFrom(labelRecord());
    return group;
}

bool group_spec::fetchFromDatabase(HelperWF &holding)
{
    if (errorPending() || requireWorkfile() != 0)
        return false;
    workfile *current = currentWorkfile();
    const vstring ownName = nameText();
    auto *existing = dynamic_cast<nobject *>(current->findObject(ownName, 0, false));
    if (existing) {
        // Under UPDATE, a series or table that has the group's name is kept: the result is false
        // with no error set here.
        if (fetchAnswerState() == fetchAnswerUpdate && existing->typeCode() != typeGroup)
            return false;
        if (!confirmOverwriteOnFetch(ownName))
            return false;
    }
    // Built before the old object is touched, so a definition that fails to build leaves that
    // object and its window in place.
    series_list *made = makeGroup();
    if (made == nullptr)
        return false;
    bool hadWindow = false;
    if (existing) {
        // Read now, because `existing` must not be used after `deleteByName`.
        hadWindow = existing->header().window != nullptr;
        windowHook().closeObjectWindow(*existing);
        if (!current->objects()->deleteByName(ownName, 0, true)) {
            delete made;
            return false;
        }
    }
    // The new group is named only after the old holder of the name is deleted; until this
    // succeeds, each failure path must delete `made`.
    if (!made->rename(ownName, true, true)) {
        delete made;
        return false;
    }
    if (hadWindow)
        (void)made->openWindow();
    return true;
}

} // namespace zolvin
