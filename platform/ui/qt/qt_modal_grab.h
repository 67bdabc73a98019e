// qt_modal_grab.h: a test hook of the desktop program that pictures a popup menu or a modal
// dialog while it is up, then dismisses it, so that a scripted session never waits on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zolvin::platform {

// Armed, it watches for the next popup menu or modal dialog to be shown.
// Once one is up and has settled (what was queued for it done, each of its
// shown widgets painted since it last changed, and nothing of it changed or
// painted over a whole look of the watch), it asks the main picture of the
// grabber (the main window as the desktop composes it), draws the popup or
// dialog over it where it stands on the screen, and writes the result as a
// PNG file; then it dismisses it: the item or button whose label (without
// its mnemonic mark, case ignored) is the answer is chosen, and without such
// a label (or with an empty answer) it is closed as Escape closes it. An
// answer beginning "page=N " shows the dialog's N-th tab (from 1) first, as
// a click on it does, and pictures that page once it has settled. Then
// the dismissed callback runs (the popup or dialog ends once the watch's
// event returns). One that has not settled after a bounded number of looks
// (some five seconds) is dismissed unpictured, and the grab fails.
class ModalGrab {
public:
    // Writes the main window's picture as a PNG file; false with the reason.
    using MainGrabber = std::function<bool(const std::string &path, std::string &reason)>;

    ModalGrab();
    ~ModalGrab();
    ModalGrab(const ModalGrab &) = delete;
    ModalGrab &operator=(const ModalGrab &) = delete;

    // Arms the watch (again); the earlier one, if still waiting, is dropped.
    void arm(MainGrabber grabber, std::string path, std::string answer,
             std::function<void()> dismissed = {});
    // Whether the watch is armed and has not yet met a popup or dialog.
    bool pending() const;
    // Why the last grab failed (empty when it did not), cleared by the call.
    std::string takeFailure();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace zolvin::platform
