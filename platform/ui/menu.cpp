// menu.cpp: menu entries, popups and accelerator lookup.
#include "platform/ui/menu.h"

namespace zolvin::platform {

namespace {

// Deep copies of the popups, so that copies of a menu share nothing.
std::vector<MenuItem> copiedItems(const std::vector<MenuItem> &items)
{
    // This copies only the shared pointers, so both lists name the same popups until the loop
    // replaces each one. Copying a Menu comes back here, which carries the copy through nested
    // popups.
    std::vector<MenuItem> copy = items;
    for (MenuItem &item : copy)
        if (item.popup)
            item.popup = std::make_shared<Menu>(*item.popup);
    return copy;
}

} // namespace

Menu::Menu(const Menu &other) : items_(copiedItems(other.items_)) {}

Menu &Menu::operator=(const Menu &other)
{
    // The copy is complete before the old items go, so a menu may even be assigned one of its own
    // popups.
    if (this != &other)
        items_ = copiedItems(other.items_);
    return *this;
}

const MenuItem *Menu::itemAt(int position) const
{
    if (position < 0 || position >= itemCount())
        return nullptr;
    // Points into the vector, so adding or removing entries can leave it dangling.
    return &items_[static_cast<std::size_t>(position)];
}

Menu *Menu::popupAt(int position) const
{
    const MenuItem *item = itemAt(position);
    // The popup can be changed even through a const menu, and the change shows in this menu.
    return item ? item->popup.get() : nullptr;
}

void Menu::appendItem(int id, const std::string &text)
{
    MenuItem item;
    item.id = id;
    item.text = text;
    items_.push_back(std::move(item));
}

void Menu::appendSeparator()
{
    MenuItem item;
    item.separator = true;
    items_.push_back(std::move(item));
}

void Menu::appendPopup(const std::string &text, const Menu &popup)
{
    insertPopup(itemCount(), text, popup);
}

void Menu::insertPopup(int position, const std::string &text, const Menu &popup)
{
    MenuItem item;
    item.text = text;
    // Copied before the insertion moves any entries, so the popup may come from this very menu.
    item.popup = std::make_shared<Menu>(popup);
    // With 8 entries, -2 becomes 0 and 20 becomes 8, which appends.
    const int at = position < 0 ? 0 : position > itemCount() ? itemCount() : position;
    items_.insert(items_.begin() + at, std::move(item));
}

bool Menu::removeAt(int position)
{
    if (!itemAt(position))
        return false;
    items_.erase(items_.begin() + position);
    return true;
}

bool Menu::removeItem(int id)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        // Popups and separators carry id 0, so without these tests removeItem(0) would take one of
        // them.
        if (!it->popup && !it->separator && it->id == id) {
            // The erase invalidates the iterator, so the search must end here; a later item with
            // the same id stays.
            items_.erase(it);
            return true;
        }
        if (it->popup && it->popup->removeItem(id))
            return true;
    }
    return false;
}

MenuItem *Menu::findItem(int id)
{
    for (MenuItem &item : items_) {
        if (!item.popup && !item.separator && item.id == id)
            return &item;
        // A popup is searched when it is reached, so a match inside it wins over a later entry of
        // this menu.
        if (item.popup)
            if (MenuItem *found = item.popup->findItem(id))
                return found;
    }
    return nullptr;
}

const MenuItem *Menu::findItem(int id) const
{
    return const_cast<Menu *>(this)->findItem(id);
}

bool Menu::greyItem(int id, bool greyed)
{
    // Popup entries are not found by id; greyItemAt reaches them by position.
    MenuItem *item = findItem(id);
    if (!item)
        return false;
    item->greyed = greyed;
    return true;
}

bool Menu::greyItemAt(int position, bool greyed)
{
    if (position < 0 || position >= itemCount())
        return false;
    items_[static_cast<std::size_t>(position)].greyed = greyed;
    return true;
}

bool Menu::checkItem(int id, bool checked)
{
    MenuItem *item = findItem(id);
    if (!item)
        return false;
    item->checked = checked;
    return true;
}

bool Menu::isGreyed(int id) const
{
    const MenuItem *item = findItem(id);
    // An absent id reads as not greyed, and a greyed popup around the item does not count.
    return item && item->greyed;
}

bool Menu::isChecked(int id) const
{
    const MenuItem *item = findItem(id);
    return item && item->checked;
}

std::vector<std::string> Menu::texts() const
{
    std::vector<std::string> result;
    for (const MenuItem &item : items_)
        result.push_back(item.separator ? std::string("-") : item.text);
    return result;
}

int AcceleratorTable::commandOf(int key, int modifiers) const
{
    for (const Accelerator &entry : entries)
        if (entry.key == key && entry.modifiers == modifiers)
            return entry.commandId;
    return 0;
}

} // namespace zolvin::platform
