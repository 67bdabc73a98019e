// colour_dialog.h: the colour dialog as a service: the colour to start from and the sixteen custom
// colours in, the colour chosen out; a scripted driver for tests and the desktop's own.
#pragma once

#include "platform/draw/device_context.h"

#include <array>
#include <deque>
#include <vector>

namespace zolvin::platform {

using CustomColours = std::array<Colour, 16>;

// What a caller asks of the colour dialog.
struct ColourDialogRequest {
    Colour initial = 0;     // preselected
    CustomColours custom{}; // the custom colours offered
};

// What the dialog answers.
struct ColourDialogResult {
    bool accepted = false; // false: cancelled
    Colour colour = 0;
    CustomColours custom{}; // the custom colours as the user left them
};

// Runs colour dialogs.
class ColourDialogService {
public:
    virtual ~ColourDialogService() = default;
    virtual ColourDialogResult runColourDialog(const ColourDialogRequest &request) = 0;
};

// The driver of tests and of the programs without a screen: answers from a
// queue (an empty queue cancels) and records every request. The custom
// colours come back as they were asked.
class ScriptedColourDialogs final : public ColourDialogService {
public:
    ColourDialogResult runColourDialog(const ColourDialogRequest &request) override;
    // The next run answers OK with the colour.
    void queueChoice(Colour colour);
    // The next run is cancelled.
    void queueCancel();
    const std::vector<ColourDialogRequest> &requests() const { return requests_; }
    void clear();

private:
    std::deque<ColourDialogResult> answers_;
    std::vector<ColourDialogRequest> requests_;
};

// The installed service (the default scripted one until another is installed).
ColourDialogService &colourDialogService();
// Installs a service; the caller keeps it alive while installed. Null restores the default.
void installColourDialogService(ColourDialogService *service);
// The default scripted driver, for tests.
ScriptedColourDialogs &scriptedColourDialogs();

} // namespace zolvin::platform
