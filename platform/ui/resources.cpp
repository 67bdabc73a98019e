// resources.cpp: reads the generated resource table into strings, menus, accelerators,
// templates and bitmaps at first use.
#include "platform/ui/resources.h"

#include "platform/draw/device_context.h"
#include "platform/ui/message.h"

#include <cassert>
#include <cstdlib>
#include <map>
#include <string_view>

namespace zolvin::platform {

namespace {

struct Resources {
    std::map<int, std::string> strings;
    std::map<std::string, Menu> menus;
    std::map<std::string, AcceleratorTable> accelerators;
    std::map<std::string, DialogTemplate> templates;
    std::vector<std::pair<std::string, Size>> bitmaps;        // in file order
    std::map<std::string, std::vector<std::string>> pictures; // a bitmap's pixel rows, by name
};

std::string fieldOf(const ResourceRow &row, int index)
{
    return index < 8 && row.fields[index] ? row.fields[index] : "";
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

// Reads a menu from the row after its "menu" record through its last "end".
int readMenu(Resources &resources, int at)
{
    const ResourceRow &head = resourceRows[at];
    const std::string name = fieldOf(head, 1);
    const int popups = numberOf(head, 2);
    Menu root;
    std::vector<Menu *> open{&root};
    for (++at; at < resourceRowsCount && !open.empty(); ++at) {
        const ResourceRow &row = resourceRows[at];
        const std::string kind = fieldOf(row, 0);
        Menu &current = *open.back();
        if (kind == "popup") {
            if (open.size() == 1 && hasField(row, 2))
                while (current.itemCount() < numberOf(row, 2))
                    current.appendPopup("", Menu());
            current.appendPopup(fieldOf(row, 1), Menu());
            open.push_back(current.popupAt(current.itemCount() - 1));
        } else if (kind == "item") {
            current.appendItem(numberOf(row, 1), fieldOf(row, 2));
            if (fieldOf(row, 3) == "grey")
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
    resources.menus[name] = std::move(root);
    return at;
}

int readAccelerators(Resources &resources, int at)
{
    AcceleratorTable table;
    table.name = fieldOf(resourceRows[at], 1);
    for (++at; at < resourceRowsCount && fieldOf(resourceRows[at], 0) == "key"; ++at) {
        const ResourceRow &row = resourceRows[at];
        table.entries.push_back(
            {keyOf(fieldOf(row, 1)), modifiersOf(fieldOf(row, 2)), numberOf(row, 3)});
    }
    assert(at < resourceRowsCount && fieldOf(resourceRows[at], 0) == "end");
    resources.accelerators[table.name] = std::move(table);
    return at + 1;
}

int readDialog(Resources &resources, int at)
{
    const ResourceRow &head = resourceRows[at];
    DialogTemplate dialog{
        fieldOf(head, 1), fieldOf(head, 2), {numberOf(head, 3), numberOf(head, 4)}, {}};
    for (++at; at < resourceRowsCount && fieldOf(resourceRows[at], 0) == "control"; ++at) {
        const ResourceRow &row = resourceRows[at];
        const int x = numberOf(row, 4);
        const int y = numberOf(row, 5);
        dialog.controls.push_back({controlKindOf(fieldOf(row, 1)),
                                   numberOf(row, 2),
                                   fieldOf(row, 3),
                                   {x, y, x + numberOf(row, 6), y + numberOf(row, 7)}});
    }
    assert(at < resourceRowsCount && fieldOf(resourceRows[at], 0) == "end");
    resources.templates[dialog.name] = std::move(dialog);
    return at + 1;
}

Resources readResources()
{
    Resources resources;
    for (int at = 0; at < resourceRowsCount;) {
        const ResourceRow &row = resourceRows[at];
        const std::string kind = fieldOf(row, 0);
        if (kind == "string") {
            resources.strings[numberOf(row, 1)] = fieldOf(row, 2);
            ++at;
        } else if (kind == "menu") {
            at = readMenu(resources, at);
        } else if (kind == "accelerators") {
            at = readAccelerators(resources, at);
        } else if (kind == "dialog") {
            at = readDialog(resources, at);
        } else {
            assert(kind == "bitmap" && "unknown record in the resource file");
            const std::string name = fieldOf(row, 1);
            resources.bitmaps.emplace_back(name, Size{numberOf(row, 2), numberOf(row, 3)});
            std::vector<std::string> &rows = resources.pictures[name];
            for (++at; at < resourceRowsCount && fieldOf(resourceRows[at], 0) == "pixels"; ++at)
                rows.push_back(fieldOf(resourceRows[at], 1));
        }
    }
    return resources;
}

Resources &resources()
{
    static Resources read = readResources();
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
    const auto found = resources().strings.find(id);
    if (found == resources().strings.end())
        return std::nullopt;
    return found->second;
}

std::optional<Menu> loadMenu(const std::string &name)
{
    const auto found = resources().menus.find(name);
    if (found == resources().menus.end())
        return std::nullopt;
    return found->second;
}

std::optional<AcceleratorTable> loadAccelerators(const std::string &name)
{
    const auto found = resources().accelerators.find(name);
    if (found == resources().accelerators.end())
        return std::nullopt;
    return found->second;
}

const DialogTemplate *findDialogTemplate(const std::string &name)
{
    const auto found = resources().templates.find(name);
    return found == resources().templates.end() ? nullptr : &found->second;
}

void registerDialogTemplate(const DialogTemplate &dialogTemplate)
{
    resources().templates[dialogTemplate.name] = dialogTemplate;
}

std::optional<Size> bitmapSize(const std::string &name)
{
    for (const auto &[bitmap, size] : resources().bitmaps)
        if (bitmap == name)
            return size;
    return std::nullopt;
}

const std::vector<std::string> *bitmapPixels(const std::string &name)
{
    const auto found = resources().pictures.find(name);
    return found == resources().pictures.end() ? nullptr : &found->second;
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
    for (const auto &entry : resources().bitmaps)
        names.push_back(entry.first);
    return names;
}

} // namespace zolvin::platform
