// qt_shell_test.cpp: the shell's frame on the desktop backend, driven by key events sent to its
// widget: typed commands run in the command window, and F1 breaks a computation that pumps.
#include "platform/ui/qt/qt_backend.h"

#include "core/app/shell_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "platform/clock/clock.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/busy.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/qt/qt_test_desktop_internal.h"
#include "platform/ui/ui.h"
#include "shell/command_window.h"
#include "shell/frame_window.h"
#include "shell/global_resources.h"
#include "shell/start_up.h"
#include "shell/zolvin_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

using namespace zolvin;

namespace {

// The frame of a session on the offscreen platform, with its settings in a scratch folder.
class DesktopShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("HOME", scratch_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", scratch_.file("config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", scratch_.file("state").c_str(), 1);
        backend_ = &platform::testDesktop();
        platform::installBackend(backend_);
        installLayerServices();
        application_ = std::make_unique<ZolvinApp>("ZOLVIN", StartupRequest());
        ASSERT_TRUE(application_->InitInstance());
        focusCommandWindow();
        platform::pumpMessages();
        for (QWidget *candidate : QApplication::topLevelWidgets())
            if (candidate->isVisible())
                widget_ = candidate;
        ASSERT_NE(widget_, nullptr);
    }
    void TearDown() override
    {
        application_->closeFrame();
        ShutdownGlobals(*application_);
        application_.reset();
        platform::deleteCondemnedWindows();
        platform::installBackend(nullptr);
        clearError();
    }
    // Sends the keys of the text to the frame's widget, Enter as a carriage return.
    void type(const std::string &text)
    {
        for (const char character : text) {
            const int key = character == '\r' ? Qt::Key_Return
                                              : Qt::Key_A + (std::toupper(character) - 'A');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(character)));
            QApplication::sendEvent(widget_, &press);
        }
    }

    platform::ScratchFolder scratch_;
    platform::QtBackend *backend_ = nullptr;
    std::unique_ptr<ZolvinApp> application_;
    QWidget *widget_ = nullptr;
};

TEST_F(DesktopShell, TypedLinesRunInTheCommandWindow)
{
    // Each line is typed once the one before has run: keys typed ahead are
    // taken by the running command's pump, where Enter runs nothing.
    for (const char *line : {"tic\r", "toc\r"}) {
        type(line);
        backend_->takeInputNow();
        platform::pumpMessages();
    }
    const std::string status = application_->frame()->statusText();
    EXPECT_EQ(status.rfind("Elapsed time in seconds = ", 0), 0u) << status;
    ASSERT_NE(commandWindow(), nullptr);
    EXPECT_NE(commandWindow()->text().find("tic\r\ntoc"), std::string::npos)
        << commandWindow()->text();
}

TEST_F(DesktopShell, F1BreaksAComputationThatPumps)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString());
    QApplication::sendEvent(widget_, &press);
    // The pump takes the display's input at most every 20 ms.
    platform::programClock().pause(25);
    // The computation's pump takes the display's input itself.
    EXPECT_EQ(pumpAndCheckBreak(), errUserBreak);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
}

} // namespace
