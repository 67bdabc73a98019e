// shell_test_fixture_internal.h: the application started over a headless screen with settings in
// a scratch folder, for the shell's tests.
#pragma once

#include "command/general_commands.h"
#include "core/app/program_state.h"
#include "core/objects/class_attributes.h"
#include "core/objects/database_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/test_driver.h"
#include "shell/frame_window.h"
#include "shell/zolvin_app.h"
#include "workfile/store/workfile_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zolvin {

// Points HOME and the XDG folders into a scratch folder, so that the user's
// real settings are never read or written, and starts the application on a
// fresh headless screen. Puts everything back at the end and closes the
// workfiles left open.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : variables) {
            const char *value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("HOME", scratch_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", scratch_.file("config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", scratch_.file("state").c_str(), 1);
        for (const char *name : {"ZOLVIN_INIPATH", "ZOLVIN_DBINIPATH", "ZOLVIN_TEMPPATH"})
            ::unsetenv(name);
        clearError();
        clearProgramExitRequest();
    }

    void TearDown() override
    {
        application.reset();
        platform::deleteCondemnedWindows();
        // A workfile a test left open would show in the next test's frame.
        openWorkfiles().removeAll();
        installStartupDispatcher(nullptr);
        installDatabaseHook(nullptr);
        releaseClassAttributes();
        zolvinIni() = TZolvinIni();
        programState() = ProgramState();
        clearProgramExitRequest();
        clearError();
        for (const auto &[name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // Starts the application with the start-up request; the frame exists after it.
    ZolvinApp &start(StartupRequest request = {})
    {
        application = std::make_unique<ZolvinApp>("ZOLVIN", std::move(request));
        EXPECT_TRUE(application->InitInstance());
        return *application;
    }
    TZolvinFrame &frame() { return *application->frame(); }
    std::string settingsFile() const { return scratch_.file("config/zolvin/Zolvin32.ini"); }

    platform::TestDriver driver;
    std::unique_ptr<ZolvinApp> application;

private:
    static constexpr const char *variables[] = {
        "HOME",           "XDG_CONFIG_HOME",  "XDG_STATE_HOME",
        "ZOLVIN_INIPATH", "ZOLVIN_DBINIPATH", "ZOLVIN_TEMPPATH"};
    platform::ScratchFolder scratch_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// A window of the frame's client whose close check, kind and popups a test chooses.
class TestChildWindow : public TBaseWindow {
public:
    TestChildWindow(platform::MdiClient &client, BaseWindowKind kind, bool agreesToClose,
                    int viewIndex = 0, int procsIndex = 0, int objectsIndex = 26)
        : TBaseWindow(client, "Test", kind), agrees_(agreesToClose), view_(viewIndex),
          procs_(procsIndex), objects_(objectsIndex)
    {
    }
    bool CanClose() override
    {
        ++closeChecks;
        return agrees_;
    }
    int viewMenuIndex() const override { return view_; }
    int procsMenuIndex() const override { return procs_; }
    int objectsMenuIndex() const override { return objects_; }

    int closeChecks = 0;

private:
    bool agrees_;
    int view_;
    int procs_;
    int objects_;
};

} // namespace zolvin
