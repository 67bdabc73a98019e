// var_dialogs_internal.h: what the VAR's dialogs share: their templates and small control
// helpers.
#pragma once

#include "platform/ui/dialog.h"

#include <string>

namespace zolvin {

class nobject;

// Registers the templates of the VAR's sheets, pages and dialogs (once).
void registerVarDialogTemplates();

// The parent of a VAR dialog: the given window, else the object's window,
// else the frame.
platform::Window *dialogParent(platform::Window *parent, const nobject &owner);

// The text in the dialog case (lower case when the settings ask for it).
std::string dialogCaseText(const std::string &text);


// The control's caption or text; nothing when the dialog has no such control.
void setControlText(const platform::Dialog &dialog, int controlId, const std::string &text);
void showControl(const platform::Dialog &dialog, int controlId, bool shown);
void enableControl(const platform::Dialog &dialog, int controlId, bool enabled);
// Whether the check box or radio with the id is checked (the dialog service's).
using platform::isControlChecked;

} // namespace zolvin
