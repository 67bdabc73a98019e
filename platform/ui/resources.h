// resources.h: the program's resources: string table, menus, accelerators, dialog templates and
// bitmaps, read from the table built from the repository's resource file.
#pragma once

#include "platform/draw/device_context.h"
#include "platform/draw/geometry.h"
#include "platform/ui/menu.h"

#include <optional>
#include <string>
#include <vector>

namespace zolvin::platform {

class DeviceContext;

// One record of the resource file: its fields as texts, null past the last.
struct ResourceRow {
    const char *fields[8];
};

// The table generated at build time from platform/ui/resources/zolvin.res.
extern const ResourceRow resourceRows[];
extern const int resourceRowsCount;

enum class ControlKind {
    staticText,
    icon,
    pushButton,
    defaultButton,
    check,
    radio,
    edit,
    richEdit,
    scrollBar,
    dropDownList,
    listBox // a list shown open, its items always in view
};

// One control of a dialog template.
struct ControlTemplate {
    ControlKind kind = ControlKind::staticText;
    int id = -1;           // -1 for static texts nobody addresses
    std::string text;      // label, static text, or the icon's name
    Rect rect;             // in dialog units of the template
    bool password = false; // an edit whose text is never shown as typed
};

// A dialog as data: its name, caption, size and controls in creation order.
struct DialogTemplate {
    std::string name;
    std::string caption;
    Size size;
    std::vector<ControlTemplate> controls;

    // The control with the id; null when absent.
    const ControlTemplate *control(int id) const;
    // The push buttons (default ones included) in creation order.
    std::vector<const ControlTemplate *> buttons() const;
};

// The string with the id; empty when the table has none.
std::optional<std::string> loadString(int id);
// A copy of the named menu; empty when there is none.
std::optional<Menu> loadMenu(const std::string &name);
std::optional<AcceleratorTable> loadAccelerators(const std::string &name);
// The named template: the resource file's, or one registered since.
const DialogTemplate *findDialogTemplate(const std::string &name);
// Adds or replaces a template (the dialogs of callers that keep their own).
void registerDialogTemplate(const DialogTemplate &dialogTemplate);
void registerDialogTemplate(DialogTemplate &&dialogTemplate);
// The size of the named bitmap; empty when there is none.
std::optional<Size> bitmapSize(const std::string &name);
// The pixel rows of the named bitmap (one letter a pixel, see the resource file); null when
// there is no such bitmap.
const std::vector<std::string> *bitmapPixels(const std::string &name);
// The colour of a pixel letter of a bitmap; false for none (the background shows).
bool bitmapPixelColour(char letter, Colour &colour);
// Draws the named bitmap with its left-top corner at the point, each run of one colour along a
// row as one filled rectangle; pixels of no colour leave what is there. False (nothing drawn)
// when there is no such bitmap.
bool drawBitmap(DeviceContext &device, const std::string &name, Point at);
// The names of the bitmaps in the file's order.
std::vector<std::string> bitmapNames();

} // namespace zolvin::platform
