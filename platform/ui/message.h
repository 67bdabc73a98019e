// message.h: the typed messages windows receive, with the numbers the busy-time filter tests.
#pragma once

#include "platform/draw/geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin::platform {

class Menu;

// What a message says. The values order the kinds as the input filter of the
// busy-time pump expects: keyboard messages 0x100-0x108, the menu command
// 0x111, and menu, mouse and private messages from 0x116 upwards.
enum class MessageKind : unsigned {
    move = 0x0003,
    size = 0x0005,
    setFocus = 0x0007,
    killFocus = 0x0008,
    paint = 0x000F,
    close = 0x0010,
    nonClientLeftDown = 0x00A1,
    nonClientLeftDoubleClick = 0x00A3,
    keyDown = 0x0100,
    keyUp = 0x0101,
    character = 0x0102,
    deadCharacter = 0x0103,
    systemKeyDown = 0x0104,
    systemKeyUp = 0x0105,
    systemCharacter = 0x0106,
    systemDeadCharacter = 0x0107,
    command = 0x0111,
    timer = 0x0113,
    horizontalScroll = 0x0114,
    verticalScroll = 0x0115,
    initMenu = 0x0116,
    initMenuPopup = 0x0117,
    mouseMove = 0x0200,
    leftDown = 0x0201,
    leftUp = 0x0202,
    leftDoubleClick = 0x0203,
    rightDown = 0x0204,
    rightUp = 0x0205,
    mouseWheel = 0x020A,
    mouseHorizontalWheel = 0x020E,
    mdiActivate = 0x0222,
    dropNames = 0x0233,
    dde = 0x03E0,
    user = 0x0400,
};

// Key codes of key messages.
enum KeyCode : int {
    keyBack = 0x08,
    keyTab = 0x09,
    keyReturn = 0x0D,
    keyEscape = 0x1B,
    keyEnd = 0x23,
    keyHome = 0x24,
    keyLeft = 0x25,
    keyUp = 0x26,
    keyRight = 0x27,
    keyDown = 0x28,
    keyDelete = 0x2E,
    keyF1 = 0x70,
    keyF5 = 0x74,
    keyF6 = 0x75,
};

// The wheel's turn of one notch in a wheel message; a finer wheel or a touch
// pad sends parts of it. Each notch scrolls by wheelLines lines.
constexpr int wheelDelta = 120;
constexpr int wheelLines = 3;

// Modifier keys held with a key.
enum KeyModifier : int { modifierShift = 1, modifierControl = 2, modifierAlt = 4 };

// Where a non-client press landed.
enum HitTest : int {
    hitCaption = 2,
    hitSystemMenu = 3,
    hitMenu = 5,
    hitLeft = 10,
    hitBottomRight = 17,
    hitClose = 20,
};

// Size-message kinds.
enum SizeType : int { sizeRestored = 0, sizeMinimised = 1, sizeMaximised = 2 };

// One message for one window.
struct Message {
    Message() = default;
    Message(MessageKind kind, int target = 0) : kind(kind), target(target) {}

    MessageKind kind = MessageKind::user;
    int target = 0;       // id of the window it is for; 0 for no window
    int code = 0;         // key or character; command id; hit-test code; size type;
                          // focus: the other window's id; activation: 1 activated, 0 not;
                          // wheel: its turn in wheelDelta units, positive away from the user
                          // (the horizontal wheel: positive to the left); scroll: the
                          // ScrollCode (scroller.h)
    int modifiers = 0;    // KeyModifier bits of key messages; mouse key flags
    Point point;          // mouse position, client or screen as the kind says (client for
                          // the wheel); new origin (move)
    Size size;            // new client size (size)
    Menu *menu = nullptr; // menu being opened (initMenu, initMenuPopup)
    int position = 0;     // popup position (initMenuPopup); 1 for the system menu in modifiers;
                          // the thumb's position on its bar (scroll)
    // The names a drop carries (dropNames: code is the id of the window they were
    // dragged from, point the drop's in client coordinates); null otherwise.
    std::shared_ptr<const std::vector<std::string>> names;
};

} // namespace zolvin::platform
