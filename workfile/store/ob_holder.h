// ob_holder.h: `obHolder`, the named object that holds other named objects: its sorted object
// list, its auto series and its object filter.
#pragma once

#include "core/objects/view_object.h"

#include <memory>

namespace zolvin {

class ObFilter;
class objectList;

// An object holder: the named objects it holds, kept sorted by name, the auto
// series it made on demand (series defined by an expression text or a
// database link, named by that text) and the filter of its window. The
// workfile is one; the open database is the other kind. The holder owns its
// lists, the objects listed in `objects` and its filter; the auto series are
// shared objects that the lists holding them count.
class obHolder : public viewObject {
public:
    obHolder();
    // Destroys what `destroyContents` has not destroyed yet.
    ~obHolder() override;

    // The named objects, sorted by name; null until made.
    objectList *objects() const { return objects_; }
    // The auto series, in the order they were made; null until made.
    objectList *autoSeries() const { return autoSeries_; }
    // The placeholders of missing objects that others depend on (sorted by
    // name; owned); made on demand with make, else null until made.
    objectList *placeholders(bool make);
    // The object filter of the holder's window; null until made.
    ObFilter *filter() const { return filter_.get(); }
    // Replaces the filter (the loader restores the saved one).
    void setFilter(std::unique_ptr<ObFilter> filter);

    // Makes the two lists: objects sorted with room for objectRoom, auto
    // series unsorted with room for 20. Lists made before are kept. False
    // with error 4 when memory runs out.
    [[nodiscard]] bool makeLists(int objectRoom);

protected:
    // Destroys every object of `objects` (last first) and the list, then the
    // auto series still listed and their list, the placeholders left and
    // their list, then the filter.
    void destroyContents();

    objectList *objects_ = nullptr;      // sorted by name, names unique; owns its members
    objectList *autoSeries_ = nullptr;   // unsorted; the series are shared objects
    objectList *placeholders_ = nullptr; // sorted; owns the placeholders; null until needed
    std::unique_ptr<ObFilter> filter_;   // the window's filter; null until made
};

} // namespace zolvin
