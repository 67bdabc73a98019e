// qt_file_dialog.h: the desktop's file dialog: Qt's own (non-native) file dialog with the
// request's filters, title, start folder and name, and the "Update default directory" box.
#pragma once

#include "platform/ui/file_dialog.h"

namespace zolvin::platform {

// Shows Qt's file dialog (never the platform's native one, so that it looks
// the same everywhere): the request's filters by their descriptions (their
// patterns filter the list; "*.*?" and "*.*" list every file), the first
// chosen; the title; the start folder and name; several files in an Open
// dialog that allows them; and the check box 2090 "Update default
// directory". The working folder never changes.
class QtFileDialogs final : public FileDialogService {
public:
    FileDialogResult runFileDialog(const FileDialogRequest &request) override;
};

} // namespace zolvin::platform
