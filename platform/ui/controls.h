// controls.h: the child controls of windows and dialogs: static texts, buttons, edits and scroll
// bars.
#pragma once

#include "platform/ui/window.h"

#include <functional>
#include <string>
#include <vector>

namespace zolvin::platform {

// A child window with a control id. Its text is its caption.
class Control : public Window {
public:
    Control(Window *parent, int controlId, std::string text = {});
    const std::string &text() const { return caption(); }
    void setText(const std::string &text) { setCaption(text); }
};

class StaticText : public Control {
public:
    using Control::Control;
    std::string GetClassName() const override { return "Static"; }
};

enum class ButtonKind { push, defaultPush, check, radio };

// A button. Pressing a push button sends its id as a command to the parent;
// check boxes toggle and radio buttons set themselves and clear the radio
// buttons of their group (the radios that follow one another among the
// parent's children).
class Button : public Control {
public:
    Button(Window *parent, int controlId, std::string text, ButtonKind kind = ButtonKind::push);
    std::string GetClassName() const override { return "Button"; }

    ButtonKind kind() const { return kind_; }
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    // A click: false when the button is disabled.
    bool click();

protected:
    // A press of the left mouse button clicks it.
    void EvLButtonDown(int keyFlags, Point point) override { (void)click(); }
    // A push button is a raised face with its label centred in the GUI font.
    void Paint(DeviceContext &device, bool erase, const Rect &area) override;

private:
    ButtonKind kind_;
    bool checked_ = false; // checks and radios
};

// A one-line or multi-line text field with a limit on its length.
class Edit : public Control {
public:
    // limit: the most bytes the field takes; 0 for no limit.
    Edit(Window *parent, int controlId, int limit = 0);
    std::string GetClassName() const override { return "Edit"; }

    int textLimit() const { return limit_; }
    void setTextLimit(int limit) { limit_ = limit; }
    // Text as the user types it: refused whole (false, text unchanged) when
    // longer than the limit.
    bool type(const std::string &text);
    // Text set by the program: cut to the limit.
    void setFieldText(const std::string &text);
    // Text the user typed into the field on screen (each keystroke, or a
    // script's typing step): taken as with type, then the edit-change
    // notification runs, so that a page can read the field at once.
    bool edited(const std::string &text);
    // Sets the edit-change notification; an empty one removes it.
    void onEdited(std::function<void()> handler) { onEdited_ = std::move(handler); }
    // A password field: the screen hides its text and a terminal reads it without echo.
    bool isPassword() const { return password_; }
    void setPassword(bool password) { password_ = password; }
    // A field of several lines, the line breaks in its text as "\r\n"; the
    // screen's Enter starts a new line there instead of ending the dialog.
    virtual bool isMultiLine() const { return false; }

private:
    int limit_; // 0 for none
    std::function<void()> onEdited_;
    bool password_ = false;
};

// A drop-down list: a list of texts of which one (or none, -1) is selected.
// The parent fills the list; a user's choice notifies the parent.
class DropDownList : public Control {
public:
    DropDownList(Window *parent, int controlId) : Control(parent, controlId) {}
    std::string GetClassName() const override { return "ComboBox"; }

    void clear();
    void addItem(std::string text) { items_.push_back(std::move(text)); }
    const std::vector<std::string> &items() const { return items_; }
    int selected() const { return selected_; }
    // Selects the item by the program (-1: none); false outside the list.
    bool select(int index);
    // The user's choice of an item: selected, then the parent's command
    // table runs the list's id (the selection-change notification). False
    // outside the list.
    bool choose(int index);
    // Shown open, as a list box, rather than as a drop-down list.
    bool shownOpen() const { return shownOpen_; }
    void setShownOpen(bool open) { shownOpen_ = open; }

private:
    std::vector<std::string> items_;
    int selected_ = -1; // -1: none
    bool shownOpen_ = false;
};

// A list whose items are pictures the control draws itself, every item of
// one height in pixels. The screen asks it to draw each item it shows.
class OwnerDrawnItems {
public:
    virtual ~OwnerDrawnItems() = default;
    virtual int ownerItemHeight() const = 0;
    // Draws the item in the rectangle of the device.
    virtual void drawOwnerItem(DeviceContext &device, int item, bool selected,
                               const Rect &rect) = 0;
    // Shown open, as a list box, rather than as a drop-down list.
    virtual bool showsOpenList() const { return false; }
    // A press on the closed control opens the control's own choice in place
    // of its list (true: it did).
    virtual bool openOwnChoice() { return false; }
};

// A scroll-bar control over its own bar state (range 0-32767, page, position).
class ScrollBar : public Control {
public:
    ScrollBar(Window *parent, int controlId, ScrollBarKind kind = ScrollBarKind::vertical);
    std::string GetClassName() const override { return "ScrollBar"; }
    ScrollBarKind barKind() const { return kind_; }
    ScrollBarState state() const { return scrollBar(kind_); }
    void setRange(int minimum, int maximum) { setScrollRange(kind_, minimum, maximum); }
    void setPage(int page) { setScrollPage(kind_, page); }
    void setPosition(int position) { setScrollPosition(kind_, position); }

private:
    ScrollBarKind kind_;
};

} // namespace zolvin::platform
