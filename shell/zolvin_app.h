// zolvin_app.h: the application object: it makes the frame, dispatches the start-up file and
// runs the message loop.
#pragma once

#include "platform/ui/window.h"
#include "shell/start_up_file.h"

#include <functional>
#include <memory>
#include <string>

namespace zolvin {

class TZolvinFrame;

// The application: its name ("ZOLVIN"), how the frame is shown, the start-up
// request and the frame, which it owns. One exists while the program runs;
// it never outlives the runtime that main builds before it.
class ZolvinApp {
public:
    ZolvinApp(std::string name, StartupRequest startupFile,
              platform::ShowCommand show = platform::ShowCommand::normal);
    // Destroys the frame when it still exists.
    ~ZolvinApp();
    ZolvinApp(const ZolvinApp &) = delete;
    ZolvinApp &operator=(const ZolvinApp &) = delete;

    // The instance set-up: makes the MDI client and the frame "Zolvin" with
    // the menu "Commands", creates the frame's window (its set-up runs), shows
    // it (maximised when [Position] Max says so, unless the show command is
    // minimised without activation), shows a pending error, then dispatches
    // the start-up request. False when the frame's window could not be made.
    bool InitInstance();
    // Runs the message loop with the body as its first work and answers the
    // body's status once the frame has closed.
    int Run(const std::function<int()> &body);
    // Closes the frame at the end of the program: its close check saves the
    // placement, its clean-up releases the shared resources. Nothing without a frame.
    void closeFrame();

    const std::string &name() const { return name_; }
    platform::ShowCommand showCommand() const { return show_; }
    TZolvinFrame *frame() const { return frame_.get(); }
    // Whether the start-up request failed (its error was shown).
    bool startupFailed() const { return startupFailed_; }

    int initialised = 0; // 1 from the end of InitGlobals to the first ShutdownGlobals

private:
    std::string name_;
    StartupRequest startupFile_; // consumed by InitInstance
    platform::ShowCommand show_;
    std::unique_ptr<TZolvinFrame> frame_; // null until InitInstance
    bool startupFailed_ = false;
};

} // namespace zolvin
