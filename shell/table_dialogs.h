// table_dialogs.h: the dialogs of the table panes: the copy precision ("CopyFormat") and the
// table title ("TableTitle").
#pragma once

#include <string>

namespace zolvin {

namespace platform {
class Window;
}

// The choice of the "CopyFormat" dialog.
enum class CopyPrecision { formatted, unformatted };

// The transfer record of `CopyDialog`: radio 870 (Formatted) and 871 (Unformatted).
struct CopyDialogData {
    int formatted = 0;
    int unformatted = 0;
};

// Runs the copy precision dialog ("Copy Precision") with the default chosen;
// answers true and the choice on OK, false on anything else.
bool runCopyDialog(platform::Window *parent, CopyPrecision defaultChoice, CopyPrecision &chosen);

// The longest table title the title dialog takes, characters.
inline constexpr int maxTableTitle = 512;

// Runs the one-line "TableTitle" dialog from the title; true and the new title on OK.
bool runTableTitleDialog(platform::Window *parent, std::string &title);

// Registers the templates of the dialogs above.
void installTableDialogs();

} // namespace zolvin
