// menu.h: menus as data: items with ids, texts and states, popups by position, accelerators.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zolvin::platform {

class Menu;

// One entry of a menu: a command item, a popup or a separator.
struct MenuItem {
    int id = 0;       // command id; 0 for popups and separators
    std::string text; // with '&' before the mnemonic letter
    bool separator = false;
    bool greyed = false; // shown grey and not choosable
    bool checked = false;
    std::shared_ptr<Menu> popup; // the popup's items, for a popup entry
};

// A menu bar or popup menu. Menus are values: copying one copies its popups,
// so a popup taken from a shared menu and inserted elsewhere stays apart
// from its source.
class Menu {
public:
    Menu() = default;
    Menu(const Menu &other);
    Menu &operator=(const Menu &other);
    Menu(Menu &&) = default;
    Menu &operator=(Menu &&) = default;

    int itemCount() const { return static_cast<int>(items_.size()); }
    // The entry at a position; null past the end.
    const MenuItem *itemAt(int position) const;
    // The popup at a position; null when there is none or the entry is no popup.
    Menu *popupAt(int position) const;

    void appendItem(int id, const std::string &text);
    void appendSeparator();
    void appendPopup(const std::string &text, const Menu &popup);
    // Inserts a copy of the popup before the position (at the end when past it).
    void insertPopup(int position, const std::string &text, const Menu &popup);
    // Removes the entry at a position; false when there is none.
    bool removeAt(int position);
    // Removes the command item with the id, searching popups too; false when absent.
    bool removeItem(int id);

    // The command item with the id, searching popups depth first; null when absent.
    MenuItem *findItem(int id);
    const MenuItem *findItem(int id) const;
    // Grey or enable, check or uncheck an item; false when the id is absent.
    bool greyItem(int id, bool greyed);
    // Grey or enable the entry at a position (a popup's entry too); false past the end.
    bool greyItemAt(int position, bool greyed);
    bool checkItem(int id, bool checked);
    bool isGreyed(int id) const;
    bool isChecked(int id) const;

    // The texts of the entries, separators as "-", for tests and listings.
    std::vector<std::string> texts() const;

private:
    std::vector<MenuItem> items_; // in display order
};

// A key that stands for a menu command.
struct Accelerator {
    int key = 0;       // key code (KeyCode) or upper-case character
    int modifiers = 0; // KeyModifier bits that must be held
    int commandId = 0;
};

// A named set of accelerators.
struct AcceleratorTable {
    std::string name;
    std::vector<Accelerator> entries;

    // The command of a key with its modifiers; 0 when none stands for it.
    int commandOf(int key, int modifiers) const;
};

} // namespace zolvin::platform
