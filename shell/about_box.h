// about_box.h: the about box of Help/About and the splash picture shown while the desktop
// program sets itself up.
#pragma once

#include <string>
#include <vector>

namespace zolvin {

namespace platform {
class Window;
}

// The about box's controls.
enum AboutControl : int {
    aboutOk = 1,
    aboutCredits = 101,
    aboutPicture = 102,     // the picture
    aboutFirstCredit = 103, // 103-105: the credit lines, hidden until Credits
};

// The three credit lines shown under the picture.
const std::vector<std::string> &aboutCreditLines();

// Help/About (248): clears the status line and runs the about box ("About Zolvin") over the
// frame: OK or any key closes it, Credits shows and hides the credit lines; the frame takes no
// input while it is open. The focus goes back to the command window.
void showAboutBox();

// The splash: the picture alone, no buttons, centred on the screen. The caller shows it, keeps
// it up at least splashMinimumMilliseconds and closes it.
inline constexpr int splashMinimumMilliseconds = 500;
inline constexpr int splashWidth = 386;
inline constexpr int splashHeight = 240;
// The picture's window for the splash, made and shown; null when the screen refuses it. The
// caller owns it.
platform::Window *makeSplashWindow();

// Registers the about box's template.
void registerAboutTemplate();

} // namespace zolvin
