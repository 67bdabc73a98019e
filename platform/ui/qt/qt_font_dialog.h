// qt_font_dialog.h: the desktop's font dialog: Qt's own font dialog over the request's font.
#pragma once

#include "platform/ui/font_dialog.h"

namespace zolvin::platform {

// Shows Qt's (non-native) font dialog from the request's face, size, weight
// and effects; the size chosen is brought within the request's limits and
// answered in tenths of a point.
class QtFontDialogs final : public FontDialogService {
public:
    FontDialogResult runFontDialog(const FontDialogRequest &request) override;
};

} // namespace zolvin::platform
