// button_bar.cpp: button rows as data.
#include "core/objects/button_bar.h"

namespace zolvin {

// Copies an id list into owned entries, gaps included, and filters the gaps out on request, so
// entry and button positions can differ.
ButtonBar::ButtonBar(std::span<const int> ids, int labelStringId) : labelStringId_(labelStringId)
{
    for (const int id : ids) {
        if (id == 0)
            break;
        entries_.push_back(id);
    }
}

std::vector<int> ButtonBar::buttonIds() const
{
    std::vector<int> ids;
    for (const int id : entries_)
        if (id != gapId)
            ids.push_back(id);
    return ids;
}

} // namespace zolvin
