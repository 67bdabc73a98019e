// holder_copy.cpp: the copy of named objects between two open workfiles.
#include "shell/holder_copy.h"

#include "core/objects/fetch_overwrite.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "database/group_spec.h"
#include "series/series_list.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/workfile.h"

#include <memory>

namespace zolvin {

// The objects the names give, in order, each group followed by the series its
// members refer to (the sources of a member defined by a formula); each once.
static void collectCopiedObjects(workfile &source, std::span<const vstring> names,
                                 objectList &collected)
{
    for (const vstring &name : names) {
        object *found = source.findObject(name, 0, false);
        if (found == nullptr)
            continue;
        (void)collected.addObject(found, false);
        auto *group = dynamic_cast<series_list *>(found);
        if (group == nullptr)
            continue;
        for (int i = 0; i < group->count(); ++i)
            if (nobject *member = group->getMember(i))
                (void)member->addToList(collected, true, 0);
    }
}

// Fills the holding workfile (current while it runs): copies of the objects
// under their own names, groups as their definitions. False on an error.
static bool fillHoldingWorkfile(HelperWF &holding, const objectList &collected)
{
    CurrentWorkfileSwitch inside(&holding);
    for (int i = 0; i < collected.count(); ++i) {
        auto *obj = dynamic_cast<nobject *>(collected.at(i));
        if (obj == nullptr || dynamic_cast<series_list *>(obj) != nullptr)
            continue;
        nobject *copied = obj->copy(obj->nameText());
        if (copied == nullptr || errorPending())
            return false;
        // The conversion setting travels with the series.
        copied->setConversionWord(obj->conversionWord());
    }
    for (int i = 0; i < collected.count(); ++i) {
        auto *group = dynamic_cast<series_list *>(collected.at(i));
        if (group == nullptr)
            continue;
        auto *definition = new group_spec(*group, 2);
        if (!definition->rename(group->nameText(), true, true)) {
            delete definition;
            return false;
        }
    }
    return true;
}

void copyBetweenWorkfiles(workfile &source, std::span<const vstring> names)
{
    if (errorPending() || source.dates() == nullptr)
        return;
    fetchAnswerState() = fetchAnswerAsk;
    objectList collected(20, false);
    collectCopiedObjects(source, names, collected);
    std::unique_ptr<HelperWF> holding =
        HelperWF::make(*source.dates(), source.obsCount(), collected.count() + 1);
    if (holding && fillHoldingWorkfile(*holding, collected))
        HelperWF::copyIntoCurrentWorkfile(std::move(holding), 0, vstring(source.name()));
    fetchAnswerState() = fetchAnswerAsk;
}

} // namespace zolvin
