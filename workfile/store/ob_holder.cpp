// ob_holder.cpp: the lists of an object holder and their destruction.
#include "workfile/store/ob_holder.h"

#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"
#include "workfile/ui/ob_filter.h"

namespace zolvin {

namespace {

// Room of a new auto-series list, and of a new placeholder list.
constexpr int autoSeriesRoom = 20;
constexpr int placeholderRoom = 20;

// A new list, or null with error 4 pending when its block could not be made.
objectList *makeList(int room, bool sorted)
{
    auto *list = new objectList(room, sorted);
    if (room > 0 && !list->data()) {
        delete list;
        return nullptr;
    }
    return list;
}

} // namespace

obHolder::obHolder() = default;

obHolder::~obHolder()
{
    destroyContents();
}

void obHolder::setFilter(std::unique_ptr<ObFilter> filter)
{
    filter_ = std::move(filter);
}

bool obHolder::makeLists(int objectRoom)
{
    if (!objects_)
        objects_ = makeList(objectRoom, true);
    if (objects_ && !autoSeries_)
        autoSeries_ = makeList(autoSeriesRoom, false);
    return objects_ && autoSeries_;
}

objectList *obHolder::placeholders(bool make)
{
    if (!placeholders_ && make)
        placeholders_ = makeList(placeholderRoom, true);
    return placeholders_;
}

namespace {

// Drops the dependency records of every member: the formulas of auto series
// and defined series hold references to the series they read, which must be
// given back while every object still exists.
void dropDependencyRecords(objectList *list)
{
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (nobject *named = asNamedObject(list->at(i)))
            named->deleteDependencySpec();
    }
}

} // namespace

void obHolder::destroyContents()
{
    dropDependencyRecords(autoSeries_);
    dropDependencyRecords(objects_);
    objectList *objects = objects_;
    objects_ = nullptr;
    objectList::destroyAll(objects);
    // Auto series still listed were held by no one once the objects are
    // gone; they go with their list.
    objectList *autoSeries = autoSeries_;
    autoSeries_ = nullptr;
    objectList::destroyAll(autoSeries);
    // Placeholders leave with their last waiting object; any left over go now.
    objectList *placeholders = placeholders_;
    placeholders_ = nullptr;
    objectList::destroyAll(placeholders);
    filter_.reset();
}

} // namespace zolvin
