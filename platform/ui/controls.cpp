// controls.cpp: static texts, buttons, edits and scroll bars.
#include "platform/ui/controls.h"

#include "platform/draw/device_context.h"

namespace zolvin::platform {

Control::Control(Window *parent, int controlId, std::string text) : Window(parent, std::move(text))
{
    setChildId(controlId);
}

Button::Button(Window *parent, int controlId, std::string text, ButtonKind kind)
    : Control(parent, controlId, std::move(text)), kind_(kind)
{
}

// Sets the state without notifying the parent; `click` does that. Push buttons keep no state, and
// unchecking a radio leaves the rest of its group alone.
void Button::setChecked(bool checked)
{
    if (kind_ == ButtonKind::push || kind_ == ButtonKind::defaultPush)
        return;
    checked_ = checked;
    if (!checked || kind_ != ButtonKind::radio || !parent())
        return;
    // Clear the other radios of the group: the unbroken run of radio buttons around this one.
    const auto &siblings = parent()->children();
    std::size_t at = 0;
    while (at < siblings.size() && siblings[at] != this)
        ++at;
    auto isRadio = [](Window *window) {
        auto *button = dynamic_cast<Button *>(window);
        return button && button->kind_ == ButtonKind::radio;
    };
    // The test comes before the decrement, so the unsigned index stops at 0 without wrapping. With
    // radio, radio, push, radio, checking the second clears the first and stops at the push
    // button; the last radio belongs to another group.
    for (std::size_t before = at; before-- > 0 && isRadio(siblings[before]);)
        static_cast<Button *>(siblings[before])->checked_ = false;
    for (std::size_t after = at + 1; after < siblings.size() && isRadio(siblings[after]); ++after)
        static_cast<Button *>(siblings[after])->checked_ = false;
}

void Button::Paint(DeviceContext &device, bool, const Rect &)
{
    if (kind_ != ButtonKind::push && kind_ != ButtonKind::defaultPush)
        return;
    const Rect face = clientRect();
    // Below two pixels either way there is no room for opposite edges.
    if (face.width() < 2 || face.height() < 2)
        return;
    device.fillRect(face, solidBrush(systemColour(SystemColour::buttonFace)));
    // Raised: light top and left edges, dark bottom and right ones.
    device.selectPen({PenStyle::solid, 1, systemColour(SystemColour::buttonHighlight)});
    device.moveTo({face.left, face.bottom - 1});
    device.lineTo({face.left, face.top});
    device.lineTo({face.right - 1, face.top});
    device.selectPen({PenStyle::solid, 1, systemColour(SystemColour::buttonShadow)});
    device.moveTo({face.right - 1, face.top});
    device.lineTo({face.right - 1, face.bottom - 1});
    device.lineTo({face.left - 1, face.bottom - 1});
    device.selectFont(guiFont());
    device.setBackgroundMode(BackgroundMode::transparent);
    device.setTextColour(systemColour(SystemColour::buttonText));
    const Size label = device.textExtent(text());
    // Half the spare room goes on each side: a label 30 wide on a face of 80 starts 25 in. A label
    // wider than the face starts left of it.
    device.textOut({face.left + (face.width() - label.width) / 2,
                    face.top + (face.height() - label.height) / 2},
                   text());
}

// True means the button was enabled, even when no parent or command entry took the notice. The
// state changes before the handler runs, so the handler sees the new one. A radio is only ever
// turned on here.
bool Button::click()
{
    if (!isEnabled())
        return false;
    switch (kind_) {
    case ButtonKind::check:
        setChecked(!checked_);
        break;
    case ButtonKind::radio:
        setChecked(true);
        break;
    case ButtonKind::push:
    case ButtonKind::defaultPush:
        break;
    }
    // The notice goes to the parent's own command table only, as a control's
    // notices do; the handler is copied since it may end the parent.
    if (parent())
        if (const CommandEntry *entry = parent()->Find(childId())) {
            const std::function<void()> handler = entry->handler;
            handler();
        }
    return true;
}

Edit::Edit(Window *parent, int controlId, int limit) : Control(parent, controlId), limit_(limit) {}

// The user's edit: the text is stored first, so the handler reads the new value. Refused text
// calls no handler.
bool Edit::edited(const std::string &text)
{
    if (!type(text))
        return false;
    // A copy: the handler may end the dialog and this field with it.
    if (const std::function<void()> handler = onEdited_)
        handler();
    return true;
}

bool Edit::type(const std::string &text)
{
    // Text over the limit is refused whole and the old text stays; a limit of 0 or less means
    // none. The size counts bytes.
    if (limit_ > 0 && text.size() > static_cast<std::size_t>(limit_))
        return false;
    setText(text);
    return true;
}

// Text set by the program is cut to the limit instead of refused, and the edit handler isn't
// called.
void Edit::setFieldText(const std::string &text)
{
    if (limit_ > 0 && text.size() > static_cast<std::size_t>(limit_))
        setText(text.substr(0, static_cast<std::size_t>(limit_)));
    else
        setText(text);
}

ScrollBar::ScrollBar(Window *parent, int controlId, ScrollBarKind kind)
    : Control(parent, controlId), kind_(kind)
{
}

void DropDownList::clear()
{
    items_.clear();
    // Reset with the items, so the index can't point past the empty list.
    selected_ = -1;
}

bool DropDownList::select(int index)
{
    // With three items -1 to 2 are accepted, -1 meaning no selection. A refused index leaves the
    // selection as it was.
    if (index < -1 || index >= static_cast<int>(items_.size()))
        return false;
    selected_ = index;
    return true;
}

bool DropDownList::choose(int index)
{
    // A user's choice must name an item, so -1 is refused here although `select` takes it.
    if (index < 0 || !select(index))
        return false;
    // Sent after the selection is stored, and also when the same item is chosen again. Whether a
    // handler was found doesn't change the answer.
    if (Window *owner = parent())
        (void)owner->dispatchCommand(childId());
    return true;
}

} // namespace zolvin::platform
