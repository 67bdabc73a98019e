// resources.cpp: reads the generated resource table into strings, menus, accelerators,
// templates and bitmaps, each part at its first use.
#include "platform/ui/resources.h"

#include "platform/draw/device_context.h"
#include "platform/ui/message.h"

#include <cassert>
#include <cstdlib>
#include <map>
#include <string_view>

namespace zolvin::platform {

namespace {

std::string_view viewOf(const ResourceRow &row, int index)
{
    return index < 8 && row.fields[index] ? row.fields[index] : "";
}

std::string fieldOf(const ResourceRow &row, int index)
{
    return std::string(viewOf(row, index));
}

// The record's kind: its first field.
std::string_view kindOf(const ResourceRow &row)
{
    return viewOf(row, 0);
}

int numberOf(const ResourceRow &row, int index)
{
    return std::atoi(fieldOf(row, index).c_str());
}

bool hasField(const ResourceRow &row, int index)
{
    return index < 8 && row.fields[index] && *row.fields[index];
}

ControlKind controlKindOf(const std::string &word)
{
    static const std::map<std::string, ControlKind> kinds = {
        {"static", ControlKind::staticText},   {"icon", ControlKind::icon},
        {"button", ControlKind::pushButton},   {"default", ControlKind::defaultButton},
        {"check", ControlKind::check},         {"radio", ControlKind::radio},
        {"edit", ControlKind::edit},           {"richedit", ControlKind::richEdit},
        {"scrollbar", ControlKind::scrollBar}, {"dropdown", ControlKind::dropDownList},
        {"listbox", ControlKind::listBox}};
    const auto found = kinds.find(word);
    assert(found != kinds.end() && "unknown control kind in the resource file");
    return found->second;
}

// A key name of the accelerators: F1-F12 or one character.
int keyOf(const std::string &name)
{
    if (name.size() > 1 && name[0] == 'F')
        return keyF1 + std::atoi(name.c_str() + 1) - 1;
    assert(name.size() == 1 && "unknown key in the resource file");
    return static_cast<unsigned char>(name[0]);
}

int modifiersOf(const std::string &names)
{
    int modifiers = 0;
    if (names.find("ctrl") != std::string::npos)
        modifiers |= modifierControl;
    if (names.find("shift") != std::string::npos)
        modifiers |= modifierShift;
    if (names.find("alt") != std::string::npos)
        modifiers |= modifierAlt;
    return modifiers;
}

// The menu whose "menu" record is at the row, read through its last "end".
Menu readMenu(int at)
{
    const int popups = numberOf(resourceRows[at], 2);
    Menu root;
    std::vector<Menu *> open{&root};
    std::string text; // one buffer for the items' labels, which the menu copies
    for (++at; at < resourceRowsCount && !open.empty(); ++at) {
        const ResourceRow &row = resourceRows[at];
        const std::string_view kind = kindOf(row);
        Menu &current = *open.back();
        if (kind == "popup") {
            if (open.size() == 1 && hasField(row, 2))
                while (current.itemCount() < numberOf(row, 2))
                    current.appendPopup("", Menu());
            current.appendPopup(fieldOf(row, 1), Menu());
            open.push_back(current.popupAt(current.itemCount() - 1));
        } else if (kind == "item") {
            text.assign(viewOf(row, 2));
            current.appendItem(numberOf(row, 1), text);
            if (viewOf(row, 3) == "grey")
                current.greyItem(numberOf(row, 1), true);
        } else if (kind == "separator") {
            current.appendSeparator();
        } else {
            assert(kind == "end" && "unexpected record inside a menu");
            open.pop_back();
        }
    }
    while (root.itemCount() < popups)
        root.appendPopup("", Menu());
    return root;
}

AcceleratorTable readAccelerators(int at)
{
    AcceleratorTable table;
    table.name = fieldOf(resourceRows[at], 1);
    for (++at; at < resourceRowsCount && kindOf(resourceRows[at]) == "key"; ++at) {
        const ResourceRow &row = resourceRows[at];
        table.entries.push_back(
            {keyOf(fieldOf(row, 1)), modifiersOf(fieldOf(row, 2)), numberOf(row, 3)});
    }
    assert(at < resourceRowsCount && kindOf(resourceRows[at]) == "end");
    return table;
}

DialogTemplate readDialog(int at)
{
    const ResourceRow &head = resourceRows[at];
    DialogTemplate dialog{
        fieldOf(head, 1), fieldOf(head, 2), {numberOf(head, 3), numberOf(head, 4)}, {}};
    for (++at; at < resourceRowsCount && kindOf(resourceRows[at]) == "control"; ++at) {
        const ResourceRow &row = resourceRows[at];
        const int x = numberOf(row, 4);
        const int y = numberOf(row, 5);
        dialog.controls.push_back({controlKindOf(fieldOf(row, 1)),
                                   numberOf(row, 2),
                                   fieldOf(row, 3),
                                   {x, y, x + numberOf(row, 6), y + numberOf(row, 7)}});
    }
    assert(at < resourceRowsCount && kindOf(resourceRows[at]) == "end");
    return dialog;
}

// The row after the record that starts at the row: a string, or a menu, accelerator table,
// dialog or bitmap with the rows that belong to it.
int recordEnd(int at)
{
    const std::string_view kind = kindOf(resourceRows[at]);
    if (kind == "string")
        return at + 1;
    if (kind == "menu") {
        int open = 1;
        for (++at; at < resourceRowsCount && open > 0; ++at) {
            const std::string_view inner = kindOf(resourceRows[at]);
            open += inner == "popup" ? 1 : inner == "end" ? -1 : 0;
        }
        return at;
    }
    if (kind == "bitmap") {
        ++at;
        while (at < resourceRowsCount && kindOf(resourceRows[at]) == "pixels")
            ++at;
        return at;
    }
    assert((kind == "accelerators" || kind == "dialog") && "unknown record in the resource file");
    ++at;
    while (at < resourceRowsCount && kindOf(resourceRows[at]) != "end")
        ++at;
    return at + 1;
}

// The row of the first record of the kind whose second field is the name; -1 when none.
int findRecord(std::string_view kind, std::string_view name)
{
    for (int at = 0; at < resourceRowsCount; at = recordEnd(at))
        if (kindOf(resourceRows[at]) == kind && viewOf(resourceRows[at], 1) == name)
            return at;
    return -1;
}

// Calls visit(row) for every record of the kind, in file order.
template <class Visit> void forEachRecord(std::string_view kind, Visit visit)
{
    for (int at = 0; at < resourceRowsCount; at = recordEnd(at))
        if (kindOf(resourceRows[at]) == kind)
            visit(at);
}

// Each part of the table is read when first asked for, so that a run that shows no dialog or
// draws no bitmap never builds them; a menu or accelerator table is read afresh for every
// caller, who gets a copy of its own anyway.
const std::map<int, std::string> &strings()
{
    static const std::map<int, std::string> read = [] {
        std::map<int, std::string> made;
        forEachRecord("string", [&made](int at) {
            made[numberOf(resourceRows[at], 1)] = fieldOf(resourceRows[at], 2);
        });
        return made;
    }();
    return read;
}

// The templates registered, and those of the file that were looked for: a file's template is
// read at its first look-up, so a registered one of the same name replaces it as before.
std::map<std::string, DialogTemplate> &templates()
{
    static std::map<std::string, DialogTemplate> kept;
    return kept;
}

// The bitmaps' names and sizes in file order.
const std::vector<std::pair<std::string, Size>> &bitmaps()
{
    static const std::vector<std::pair<std::string, Size>> read = [] {
        std::vector<std::pair<std::string, Size>> made;
        forEachRecord("bitmap", [&made](int at) {
            const ResourceRow &row = resourceRows[at];
            made.emplace_back(fieldOf(row, 1), Size{numberOf(row, 2), numberOf(row, 3)});
        });
        return made;
    }();
    return read;
}

// The bitmaps' pixel rows by name.
const std::map<std::string, std::vector<std::string>> &pictures()
{
    static const std::map<std::string, std::vector<std::string>> read = [] {
        std::map<std::string, std::vector<std::string>> made;
        forEachRecord("bitmap", [&made](int at) {
            std::vector<std::string> &rows = made[fieldOf(resourceRows[at], 1)];
            for (++at; at < resourceRowsCount && kindOf(resourceRows[at]) == "pixels"; ++at)
                rows.push_back(fieldOf(resourceRows[at], 1));
        });
        return made;
    }();
    return read;
}

} // namespace

const ControlTemplate *DialogTemplate::control(int id) const
{
    for (const ControlTemplate &entry : controls)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

std::vector<const ControlTemplate *> DialogTemplate::buttons() const
{
    std::vector<const ControlTemplate *> result;
    for (const ControlTemplate &entry : controls)
        if (entry.kind == ControlKind::pushButton || entry.kind == ControlKind::defaultButton)
            result.push_back(&entry);
    return result;
}

std::optional<std::string> loadString(int id)
{
    const auto found = strings().find(id);
    if (found == strings().end())
        return std::nullopt;
    return found->second;
}

std::optional<Menu> loadMenu(const std::string &name)
{
    const int at = findRecord("menu", name);
    if (at < 0)
        return std::nullopt;
    return readMenu(at);
}

std::optional<AcceleratorTable> loadAccelerators(const std::string &name)
{
    const int at = findRecord("accelerators", name);
    if (at < 0)
        return std::nullopt;
    return readAccelerators(at);
}

const DialogTemplate *findDialogTemplate(const std::string &name)
{
    std::map<std::string, DialogTemplate> &kept = templates();
    const auto found = kept.find(name);
    if (found != kept.end())
        return &found->second;
    const int at = findRecord("dialog", name);
    if (at < 0)
        return nullptr;
    return &kept.emplace(name, readDialog(at)).first->second;
}

void registerDialogTemplate(const DialogTemplate &dialogTemplate)
{
    templates()[dialogTemplate.name] = dialogTemplate;
}

void registerDialogTemplate(DialogTemplate &&dialogTemplate)
{
    std::string name = dialogTemplate.name;
    templates().insert_or_assign(std::move(name), std::move(dialogTemplate));
}

std::optional<Size> bitmapSize(const std::string &name)
{
    for (const auto &[bitmap, size] : bitmaps())
        if (bitmap == name)
            return size;
    return std::nullopt;
}

const std::vector<std::string> *bitmapPixels(const std::string &name)
{
    const auto found = pictures().find(name);
    return found == pictures().end() ? nullptr : &found->second;
}

bool bitmapPixelColour(char letter, Colour &colour)
{
    switch (letter) {
    case 'k':
        colour = rgb(0, 0, 0);
        return true;
    case 'w':
        colour = rgb(255, 255, 255);
        return true;
    case 'G':
        colour = rgb(128, 128, 128);
        return true;
    case 'b':
        colour = rgb(0, 0, 128);
        return true;
    case 'B':
        colour = rgb(0, 0, 255);
        return true;
    case 'r':
        colour = rgb(192, 0, 0);
        return true;
    case 'g':
        colour = rgb(0, 128, 0);
        return true;
    case 'y':
        colour = rgb(255, 255, 0);
        return true;
    default:
        return false;
    }
}

bool drawBitmap(DeviceContext &device, const std::string &name, Point at)
{
    const std::vector<std::string> *rows = bitmapPixels(name);
    if (!rows)
        return false;
    // Each run of one colour along a row is one rectangle.
    for (std::size_t y = 0; y < rows->size(); ++y) {
        const std::string &row = (*rows)[y];
        for (std::size_t x = 0; x < row.size();) {
            std::size_t end = x + 1;
            while (end < row.size() && row[end] == row[x])
                ++end;
            Colour colour = 0;
            if (bitmapPixelColour(row[x], colour)) {
                const int left = at.x + static_cast<int>(x);
                const int top = at.y + static_cast<int>(y);
                device.fillRect({left, top, at.x + static_cast<int>(end), top + 1},
                                solidBrush(colour));
            }
            x = end;
        }
    }
    return true;
}

std::vector<std::string> bitmapNames()
{
    std::vector<std::string> names;
    for (const auto &entry : bitmaps())
        names.push_back(entry.first);
    return names;
}

} // namespace zolvin::platform
