// base_window.h: what the frame and the window list know of every window inside the frame's
// client: its kind, its popup menus and its pane.
#pragma once

#include "platform/ui/busy.h"
#include "platform/ui/window.h"

#include <string>

namespace zolvin {

// The kinds of windows inside the frame's client.
enum class BaseWindowKind {
    command,    // the command window
    object,     // the window of one workfile object
    workfile,   // the window of a workfile
    textEditor, // a text file being edited
    program,    // a program being edited
    database,   // the window of a database
};

// A window of the frame's client as the frame sees it: its kind, the popups
// of the menu bar it uses (indexes into the "ViewEq" menu), the kind of its
// pane and whether it takes a paste. Every window the shell opens in the
// client derives from it; the frame never deletes one but through the client.
class TBaseWindow : public platform::MdiChild {
public:
    TBaseWindow(platform::MdiClient &client, std::string title, BaseWindowKind kind)
        : MdiChild(client, std::move(title)), kind_(kind)
    {
    }
    std::string GetClassName() const override { return "TBaseWindow"; }
    // Input that would start new work is swallowed while the program is busy.
    long WindowProc(const platform::Message &message) override
    {
        return platform::filterBusyInput(message) ? 0 : MdiChild::WindowProc(message);
    }

    BaseWindowKind windowKind() const { return kind_; }
    // Popups of "ViewEq" the menu bar shows while this window is active.
    virtual int viewMenuIndex() const { return 0; }     // 0: "None available for this window"
    virtual int procsMenuIndex() const { return 0; }    // 0
    virtual int objectsMenuIndex() const { return 26; } // 26: the general Objects popup
    // The view-options popup of its pane (26's position 12); 0 for none.
    virtual int viewOptionsMenuIndex() const { return 0; }
    // The kind of its pane: 3 for a text pane; 0 for none.
    virtual int paneKind() const { return 0; }
    // Whether the clipboard holds something its pane takes.
    virtual bool canPaste() const { return false; }
    // Whether its pane shows a graph, table, text or list (Copy is possible).
    virtual bool paneHasCopyableKind() const { return false; }

private:
    BaseWindowKind kind_;
};

} // namespace zolvin
