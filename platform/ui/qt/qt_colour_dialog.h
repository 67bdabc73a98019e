// qt_colour_dialog.h: the desktop's colour dialog: Qt's own colour dialog with the custom colours.
#pragma once

#include "platform/ui/colour_dialog.h"

namespace zolvin::platform {

// Shows Qt's (non-native) colour dialog on the request's colour, with the
// request's sixteen custom colours, and answers them as the user left them.
class QtColourDialogs final : public ColourDialogService {
public:
    ColourDialogResult runColourDialog(const ColourDialogRequest &request) override;
};

} // namespace zolvin::platform
