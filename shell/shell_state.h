// shell_state.h: the program-wide user-interface record: the frame, the GUI font's measures,
// the shared drawing resources and menus.
#pragma once

#include "platform/draw/device_context.h"
#include "platform/ui/menu.h"

#include <optional>
#include <string>
#include <vector>

namespace zolvin {

class TZolvinFrame;

// What every window of the shell shares. The frame's set-up and InitGlobals
// fill it, ShutdownGlobals empties it. The values lower layers read (the
// residual and constant series names, the file header's numbers, the matrix
// tolerance) stay with those layers; the current workfile is the workfile
// layer's. Used on the user-interface thread only.
struct ShellState {
    std::string frameTitle = "Zolvin";
    TZolvinFrame *frame = nullptr; // the one frame while it exists
    int guiCharWidth = 0;          // pixels: width of "0123456789" / 10, measured at set-up
    int guiCharHeight = 16;        // pixels: height of "0"; 16 until measured
    int sharedButtonBarHeight = 0; // guiCharHeight + 9
    std::optional<platform::LogicalFont> sharedGuiFont; // from the frame's set-up to shutdown
    // The shared brushes in creation order: highlight, null, white,
    // RGB(255, 255, 192), button face; empty while not created.
    std::vector<platform::Brush> brushes;
    // The shared one-pixel solid pens: grey RGB(128, 128, 128), window text, window.
    std::vector<platform::Pen> pens;
    std::string applicationIcon;              // "QZWIN" while loaded
    std::vector<std::string> objectBitmaps;   // the bitmaps loaded, in load order
    std::optional<platform::Menu> viewEqMenu; // the source of every popup the shell inserts
    std::optional<platform::AcceleratorTable> accelerators; // "FileCommands"
    platform::Menu *frameMenuBar = nullptr; // the frame's menu bar, kept by InitGlobals
};

ShellState &shellState();

} // namespace zolvin
