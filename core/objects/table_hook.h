// table_hook.h: what the object core asks of the table views (the label view of an object),
// installed by the output layer at start-up.
#pragma once

namespace zolvin {

class ButtonBar;
class nobject;
class viewObject;

// The table views as the object core sees them. The output layer installs
// its implementation; the defaults answer as a program without table views:
// no label view is made.
class TableHook {
public:
    virtual ~TableHook() = default;

    // The label view of the object (a table of its label). Default: null.
    virtual viewObject *makeLabelView(nobject &obj);
    // The button bar of label views. Default: null.
    virtual ButtonBar *labelButtonBar();
};

// The installed hook (the defaults until the output layer installs its own).
TableHook &tableHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installTableHook(TableHook *hook);

} // namespace zolvin
