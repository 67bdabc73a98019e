// qt_dialogs.h: the desktop's dialog driver: each dialog built as a Qt dialog from its controls
// and read back into them, and question boxes shown as dialogs of their templates.
#pragma once

#include "platform/ui/dialog.h"

#include <string>

namespace zolvin::platform {

// Shows a dialog's controls (static texts, buttons, check boxes, radio
// buttons, edits, drop-down lists) as Qt widgets at their template's places,
// dialog units turned into pixels by the GUI font's measures of the font
// table. A button pressed ends Qt's dialog only; the driver then moves the
// widgets' values into the controls and presses the library's button, so
// every decision stays the dialog's. An edit never cuts: a text over its
// limit, typed or pasted, is refused at the button with the field named on
// the dialog's message line, and the dialog stays open. A question box is
// the dialog of its template with the question's text.
class QtDialogs final : public DialogDriver {
public:
    void runDialog(Dialog &dialog) override;
    int ask(const Question &question) override;
};

// The message the desktop shows when an edit's text is over its limit:
// which field (its label, else its id) and how many characters it takes.
std::string refusedFieldMessage(const std::string &field, int most, int given);

} // namespace zolvin::platform
