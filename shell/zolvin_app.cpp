// zolvin_app.cpp: the application object and its instance set-up.
#include "shell/zolvin_app.h"

#include "core/text/error_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "shell/frame_window.h"
#include "shell/workfile_close_check.h"

namespace zolvin {

namespace {

// The message that starts the application's work inside the message loop.
constexpr auto startWorkMessage =
    static_cast<platform::MessageKind>(static_cast<unsigned>(platform::MessageKind::user) + 1);

// A window that runs the application's work when the loop hands it the start message.
class WorkStarter final : public platform::Window {
public:
    explicit WorkStarter(const std::function<int()> &body) : Window(nullptr), body_(body) {}
    long WindowProc(const platform::Message &message) override
    {
        if (message.kind != startWorkMessage)
            return Window::WindowProc(message);
        platform::postQuitMessage(body_());
        return 0;
    }

private:
    const std::function<int()> &body_;
};

} // namespace

ZolvinApp::ZolvinApp(std::string name, StartupRequest startupFile, platform::ShowCommand show)
    : name_(std::move(name)), startupFile_(std::move(startupFile)), show_(show)
{
}

ZolvinApp::~ZolvinApp()
{
    if (frame_ && frame_->hasHandle())
        frame_->Destroy();
}

bool ZolvinApp::InitInstance()
{
    auto *client = new TZolvinMDIClient();
    frame_ = std::make_unique<TZolvinFrame>(
        *this, "Zolvin", platform::loadMenu("Commands").value_or(platform::Menu()), client);
    if (!frame_->Create())
        return false;
    platform::ShowCommand show = show_;
    if (frame_->placement().maximized && show != platform::ShowCommand::minimisedNoActivate)
        show = platform::ShowCommand::maximised;
    frame_->Show(show);
    showPendingError();
    StartupRequest request = std::move(startupFile_);
    startupFile_ = StartupRequest();
    startupFailed_ = !dispatchStartupRequest(request);
    return true;
}

int ZolvinApp::Run(const std::function<int()> &body)
{
    WorkStarter starter(body);
    if (!starter.Create())
        return body();
    platform::postMessage(platform::Message(startWorkMessage, starter.windowId()));
    const int status = platform::runMessageLoop();
    starter.Destroy();
    return status < 0 ? 0 : status;
}

void ZolvinApp::closeFrame()
{
    if (!frame_ || !frame_->hasHandle())
        return;
    // The end of the run: the close check saves the placement; a window that
    // refuses cannot keep a program whose input has ended, so no workfile is
    // asked about here (EXIT and the frame's own close asked before).
    const WorkfileQuestionsAnswered answered;
    frame_->CanClose();
    frame_->Destroy();
}

} // namespace zolvin
