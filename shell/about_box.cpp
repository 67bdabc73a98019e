// about_box.cpp: the about box and the splash picture.
#include "shell/about_box.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "platform/draw/device_context.h"
#include "platform/ui/backend.h"
#include "platform/ui/busy.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "shell/command_window.h"
#include "shell/shell_state.h"

#include <algorithm>

namespace zolvin {

namespace {

constexpr const char *pictureName = "SP_BM";
constexpr int margin = 10;

platform::Size pictureSize()
{
    return platform::bitmapSize(pictureName).value_or(platform::Size{393, 210});
}

// Where the picture and the credit lines go, and the buttons beside the lines.
struct AboutLayout {
    int width, height;
    int buttonWidth, buttonHeight, buttonX, okY, creditsY;
    int creditsTop, lineStep;
};

AboutLayout aboutLayout()
{
    const ShellState &shell = shellState();
    const platform::Size picture = pictureSize();
    AboutLayout layout{};
    layout.width = std::max(386, picture.width + 2 * margin);
    layout.buttonWidth = std::max(shell.guiCharWidth, 7) * 15 / 2;
    layout.buttonHeight = shell.guiCharHeight * 3 / 2;
    layout.buttonX = layout.width - 16 - layout.buttonWidth;
    const int below = margin + picture.height;
    layout.okY = below + 3;
    layout.creditsY = layout.okY + 2 * shell.guiCharHeight;
    layout.creditsTop = below + 8;
    layout.lineStep = shell.guiCharHeight + 2;
    layout.height = below + 3 * shell.guiCharHeight + 34;
    return layout;
}

class TQZSplashWindow final : public platform::Dialog {
public:
    explicit TQZSplashWindow(platform::Window *parent) : Dialog(parent, "AboutBox"), owner_(parent)
    {
        addCommand(aboutCredits, [this] {
            creditsShown_ = !creditsShown_;
            invalidate();
        });
    }
    // The frame takes input again, drawn afresh.
    ~TQZSplashWindow() override
    {
        if (owner_ && !owner_->isEnabled()) {
            owner_->enableWindow(true);
            owner_->invalidate();
            owner_->UpdateWindow();
        }
    }

protected:
    // The frame takes no input while the box is up.
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        if (owner_)
            owner_->enableWindow(false);
        return true;
    }
    void Paint(platform::DeviceContext &device, bool, const platform::Rect &) override
    {
        const AboutLayout layout = aboutLayout();
        device.fillRect({0, 0, layout.width, layout.height},
                        platform::stockBrush(platform::StockBrush::white));
        (void)platform::drawBitmap(device, pictureName, {margin, margin});
        if (!creditsShown_)
            return;
        if (const auto &font = shellState().sharedGuiFont)
            (void)device.selectFont(*font);
        (void)device.setBackgroundMode(platform::BackgroundMode::transparent);
        int y = layout.creditsTop;
        for (const std::string &line : aboutCreditLines()) {
            device.textOut({22, y}, line);
            y += layout.lineStep;
        }
    }
    // Any key closes the box, as OK does.
    void EvKeyDown(int, int) override { EndDialog(aboutOk); }
    void EvChar(int, int) override { EndDialog(aboutOk); }

private:
    platform::Window *owner_; // the frame
    bool creditsShown_ = false;
};

platform::DialogTemplate aboutTemplate()
{
    using platform::ControlKind;
    const AboutLayout layout = aboutLayout();
    platform::DialogTemplate form{"AboutBox", "About Zolvin", {layout.width, layout.height}, {}};
    form.controls.push_back({ControlKind::defaultButton,
                             aboutOk,
                             "OK",
                             {layout.buttonX, layout.okY, layout.buttonX + layout.buttonWidth,
                              layout.okY + layout.buttonHeight}});
    form.controls.push_back({ControlKind::pushButton,
                             aboutCredits,
                             "Credits",
                             {layout.buttonX, layout.creditsY, layout.buttonX + layout.buttonWidth,
                              layout.creditsY + layout.buttonHeight}});
    return form;
}

// The splash: the picture on white, no caption.
class SplashWindow final : public platform::Window {
public:
    SplashWindow() : Window(nullptr, "Zolvin") { style().border = true; }

protected:
    void Paint(platform::DeviceContext &device, bool, const platform::Rect &) override
    {
        const platform::Rect client = clientRect();
        device.fillRect(client, platform::stockBrush(platform::StockBrush::white));
        (void)platform::drawBitmap(device, pictureName, {margin, margin});
    }
};

} // namespace

const std::vector<std::string> &aboutCreditLines()
{
    static const std::vector<std::string> lines = {
        "Zolvin: econometric and statistical work in one command language.",
        "Written by the Zolvin developers.",
        "Graphs, tables and workfiles by the same hands; thanks to all who tested it.",
    };
    return lines;
}

void registerAboutTemplate()
{
    platform::registerDialogTemplate(aboutTemplate());
}

void showAboutBox()
{
    clearStatusLine();
    // The layout follows the GUI font measured when the frame was made.
    registerAboutTemplate();
    platform::Window *owner = platform::shellWindows().frame;
    (void)executeDialog([owner] {
        TQZSplashWindow box(owner);
        return box.Execute();
    });
    focusCommandWindow();
}

platform::Window *makeSplashWindow()
{
    auto *splash = new SplashWindow();
    const platform::Size picture = pictureSize();
    const int width = std::max(splashWidth, picture.width + 2 * margin);
    const int height = std::max(splashHeight, picture.height + 2 * margin);
    const platform::SystemMetrics &screen = platform::systemMetrics();
    const int x = (screen.screenWidth - width) / 2;
    const int y = (screen.screenHeight - height) / 2;
    splash->moveWindow(x, y, width, height);
    if (!splash->Create()) {
        delete splash;
        return nullptr;
    }
    splash->Show(platform::ShowCommand::show);
    splash->UpdateWindow();
    return splash;
}

} // namespace zolvin
