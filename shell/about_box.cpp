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
#include <memory>

namespace zolvin {

namespace {

constexpr const char *pictureName = "SP_BM";
constexpr int margin = 10;

platform::Size pictureSize()
{
    return platform::bitmapSize(pictureName).value_or(platform::Size{393, 210});
}

// The box in dialog units (a quarter of the average character width across, an eighth of its
// height down; about 1.5 pixels each on the desktop): the picture, the credit lines under it
// and the buttons beside them.
constexpr int unitsWidth = 290;
constexpr int pictureUnitsWidth = 267;  // 400 pixels
constexpr int pictureUnitsHeight = 167; // 250 pixels
constexpr int linesTop = 8 + pictureUnitsHeight + 6;
constexpr int lineUnits = 12;
constexpr int buttonUnitsWidth = 50;
constexpr int buttonUnitsHeight = 14;
constexpr int unitsHeight = linesTop + 3 * lineUnits + 8;

class TQZSplashWindow final : public platform::Dialog {
public:
    explicit TQZSplashWindow(platform::Window *parent) : Dialog(parent, "AboutBox"), owner_(parent)
    {
        addCommand(aboutCredits, [this] { showCredits(!creditsShown_); });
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
        // The box shows its controls itself, so that the credit lines can stay hidden.
        for (platform::Window *child : children())
            child->Show(platform::ShowCommand::show);
        showCredits(false);
        return true;
    }
    // The picture where its control stands (drawn by the desktop itself where it shows dialogs).
    void Paint(platform::DeviceContext &device, bool, const platform::Rect &) override
    {
        device.fillRect(clientRect(), platform::stockBrush(platform::StockBrush::white));
        if (platform::Window *picture = control(aboutPicture)) {
            const platform::Rect at = picture->windowRect();
            (void)platform::drawBitmap(device, pictureName, {at.left, at.top});
        }
    }
    bool followsControls() const override { return true; }
    // Any key closes the box, as OK does.
    void EvKeyDown(int, int) override { EndDialog(aboutOk); }
    void EvChar(int, int) override { EndDialog(aboutOk); }

private:
    void showCredits(bool shown)
    {
        creditsShown_ = shown;
        for (int line = 0; line < 3; ++line)
            if (platform::Window *text = control(aboutFirstCredit + line))
                text->Show(shown ? platform::ShowCommand::show : platform::ShowCommand::hide);
        invalidate();
    }

    platform::Window *owner_; // the frame
    bool creditsShown_ = false;
};

platform::DialogTemplate aboutTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"AboutBox", "About Zolvin", {unitsWidth, unitsHeight}, {}};
    form.controls.push_back({ControlKind::icon,
                             aboutPicture,
                             pictureName,
                             {8, 8, 8 + pictureUnitsWidth, 8 + pictureUnitsHeight}});
    const int buttonLeft = unitsWidth - 8 - buttonUnitsWidth;
    for (int line = 0; line < 3; ++line) {
        const int top = linesTop + line * lineUnits;
        form.controls.push_back({ControlKind::staticText,
                                 aboutFirstCredit + line,
                                 aboutCreditLines()[static_cast<std::size_t>(line)],
                                 {12, top, buttonLeft - 4, top + lineUnits - 2}});
    }
    form.controls.push_back(
        {ControlKind::defaultButton,
         aboutOk,
         "OK",
         {buttonLeft, linesTop, buttonLeft + buttonUnitsWidth, linesTop + buttonUnitsHeight}});
    form.controls.push_back({ControlKind::pushButton,
                             aboutCredits,
                             "Credits",
                             {buttonLeft, linesTop + 2 * lineUnits, buttonLeft + buttonUnitsWidth,
                              linesTop + 2 * lineUnits + buttonUnitsHeight}});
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
    auto splash = std::make_unique<SplashWindow>();
    const platform::Size picture = pictureSize();
    const int width = std::max(splashWidth, picture.width + 2 * margin);
    const int height = std::max(splashHeight, picture.height + 2 * margin);
    const platform::SystemMetrics &screen = platform::systemMetrics();
    const int x = (screen.screenWidth - width) / 2;
    const int y = (screen.screenHeight - height) / 2;
    splash->moveWindow(x, y, width, height);
    if (!splash->Create()) {
        return nullptr;
    }
    splash->Show(platform::ShowCommand::show);
    splash->UpdateWindow();
    return splash.release();
}

} // namespace zolvin
