// property_sheet.cpp: property sheets and their pages.
#include "platform/ui/property_sheet.h"

#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace zolvin::platform {

// A page starts without a parent; addPage gives it the sheet.
PropertyPage::PropertyPage(std::string templateName, std::string title)
    : Dialog(nullptr, std::move(templateName)), title_(std::move(title))
{
    style().caption = false;
    style().border = false;
}

// Falls back from the given title to the template's caption, and to the template's name when no
// template is found.
std::string PropertyPage::title() const
{
    if (!title_.empty())
        return title_;
    const DialogTemplate *found = dialogTemplate();
    return found ? found->caption : templateName();
}

// Null also when the parent is some other kind of window.
PropertySheet *PropertyPage::sheet() const
{
    return dynamic_cast<PropertySheet *>(parent());
}

// Runs the page's exchange in the direction from controls to record. It does not ask CanClosePage;
// CmOk does that beforehand.
void PropertyPage::storeRecord()
{
    Transfer transfer(*this, Transfer::Direction::fromControls);
    exchange(transfer);
}

bool PropertyPage::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // Keeps the page's size and moves it below the tabs: a page of 200 by 100 ends up at {4, 16,
    // 204, 116}.
    const Rect own = windowRect();
    moveWindow({4, PropertySheet::tabRowHeight, 4 + own.width(),
                PropertySheet::tabRowHeight + own.height()});
    // The page's controls are on show while the page is; a page may hide some.
    for (Window *child : children())
        child->Show(ShowCommand::show);
    return true;
}

// The base is initialised before caption_, so caption is still whole when it serves as the name
// and is moved from only afterwards.
PropertySheet::PropertySheet(Window *parent, std::string caption, bool withApply, std::string name)
    : Dialog(parent, name.empty() ? caption : name), caption_(std::move(caption)),
      withApply_(withApply)
{
    if (withApply_)
        addCommand(buttonApply, [this] { apply(); });
}

// Does nothing while there is no Apply button, as on a sheet made without one.
void PropertySheet::pageChanged()
{
    if (Window *button = childWithId(buttonApply))
        button->enableWindow(true);
}

// The button is disabled after the pages are told, so a page calling pageChanged from its Apply
// does not leave it enabled.
void PropertySheet::apply()
{
    for (PropertyPage *page : pages_)
        page->Apply();
    if (Window *button = childWithId(buttonApply))
        button->enableWindow(false);
}

// Pages must be added before set-up, which sizes the sheet by them and hides all but the starting
// one.
void PropertySheet::addPage(PropertyPage *page)
{
    page->setParent(this);
    pages_.push_back(page);
}

// Null outside the range, which also makes activePage null while active_ is -1.
PropertyPage *PropertySheet::page(int index) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

std::vector<std::string> PropertySheet::tabTitles() const
{
    std::vector<std::string> titles;
    for (const PropertyPage *page : pages_)
        titles.push_back(page->title());
    return titles;
}

Window *PropertySheet::control(int controlId) const
{
    if (const PropertyPage *shown = activePage())
        if (Window *found = shown->control(controlId))
            return found;
    return childWithId(controlId);
}

bool PropertySheet::selectPage(int index)
{
    PropertyPage *chosen = page(index);
    if (!chosen)
        return false;
    // Choosing the active page again succeeds without calling KillActive or SetActive.
    if (index == active_)
        return true;
    PropertyPage *current = activePage();
    // Asked before anything changes, so a refusal leaves the page shown and active_ as it was.
    if (current && !current->KillActive())
        return false;
    if (current)
        current->Show(ShowCommand::hide);
    // Set before SetActive runs, so a page that asks the sheet for its active page or a control
    // there finds itself.
    active_ = index;
    chosen->Show(ShowCommand::show);
    chosen->SetActive();
    return true;
}

bool PropertySheet::SetupWindow()
{
    setCaption(caption_);
    int width = 0;
    int height = 0;
    for (const PropertyPage *page : pages_) {
        if (const DialogTemplate *found = page->dialogTemplate()) {
            width = std::max(width, found->size.width);
            height = std::max(height, found->size.height);
        }
    }
    // Adds a margin of 4 on each side, then the tab and button rows: pages of 200 by 100 and 180
    // by 120 give a sheet of 208 by 160.
    width += 8;
    height += tabRowHeight + buttonRowHeight;
    moveWindow({0, 0, width, height});
    const int buttonsTop = height - buttonRowHeight + 4;
    // Makes room for Apply, 50 wide plus a gap of 4. At width 208 OK spans 46 to 96, Cancel 100 to
    // 150 and Apply 154 to 204; without Apply the first two move right by 54.
    const int shift = withApply_ ? 54 : 0;
    (new Button(this, buttonOk, "OK", ButtonKind::defaultPush))
        ->moveWindow({width - 108 - shift, buttonsTop, width - 58 - shift, buttonsTop + 14});
    (new Button(this, buttonCancel, "Cancel"))
        ->moveWindow({width - 54 - shift, buttonsTop, width - 4 - shift, buttonsTop + 14});
    if (withApply_) {
        auto *apply = new Button(this, buttonApply, "&Apply");
        apply->moveWindow({width - 54, buttonsTop, width - 4, buttonsTop + 14});
        apply->enableWindow(false);
    }
    if (!Window::SetupWindow())
        return false;
    // Hides every page first, so that selectPage below leaves just the starting one on show.
    for (PropertyPage *page : pages_)
        page->Show(ShowCommand::hide);
    const ShellWindows &shell = shellWindows();
    const Window *over = parent();
    if (over && over == shell.commandWindow && shell.mdiClient)
        over = shell.mdiClient;
    centerWindowOver(*this, over);
    // A start index outside the pages falls back to 0: with three pages, 3 or -1 opens the first.
    if (!pages_.empty())
        (void)selectPage(start_ > 0 && start_ < pageCount() ? start_ : 0);
    return true;
}

void PropertySheet::CmOk()
{
    // Every page is asked before any record is written, so one refusal leaves all records
    // untouched.
    for (int index = 0; index < pageCount(); ++index) {
        if (!pages_[static_cast<std::size_t>(index)]->CanClosePage()) {
            (void)selectPage(index);
            return;
        }
    }
    for (PropertyPage *page : pages_)
        page->storeRecord();
    EndDialog(buttonOk);
}

void PropertySheet::CmCancel()
{
    for (PropertyPage *page : pages_)
        page->QueryCancel();
    EndDialog(buttonCancel);
}

} // namespace zolvin::platform
