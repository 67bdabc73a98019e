// app_session.h: the running program a benchmark drives through its command line: settings and
// state folders of its own in a scratch folder, the layer services and the main window as zolvin
// starts them, closed again at the end.
#pragma once

#include "platform/testing/scratch_folder.h"
#include "shell/start_up.h"
#include "shell/zolvin_app.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace zolvin::bench {

class AppSession {
public:
    AppSession()
    {
        ::setenv("HOME", scratch_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", scratch_.file("config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", scratch_.file("state").c_str(), 1);
        installLayerServices();
        application_ = std::make_unique<ZolvinApp>("ZOLVIN", StartupRequest{});
        ready_ = application_->InitInstance();
    }
    ~AppSession()
    {
        if (ready_)
            application_->closeFrame();
    }
    AppSession(const AppSession &) = delete;
    AppSession &operator=(const AppSession &) = delete;

    // Whether the main window was made; nothing can run without it.
    bool ready() const { return ready_; }
    // A file of the scratch folder.
    std::string file(std::string_view name) const { return scratch_.file(name); }

private:
    platform::ScratchFolder scratch_;
    std::unique_ptr<ZolvinApp> application_;
    bool ready_ = false;
};

} // namespace zolvin::bench
