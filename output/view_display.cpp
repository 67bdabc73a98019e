// view_display.cpp: the terminal text of table and text views, the display hook, and FREMEM's
// report.
#include "output/view_display.h"

#include "core/memory/allocator.h"
#include "core/objects/installed_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "output/table.h"
#include "output/text_object.h"
#include "platform/ui/ui.h"

#include <string>

namespace zolvin {

namespace {

// A text's bytes with every line end (CR LF, LF CR, CR CR LF, a lone CR or LF) as LF.
std::string withLineFeeds(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '\r' && c != '\n') {
            shown += c;
            continue;
        }
        shown += '\n';
        // A line that carries its own CR before the CR LF ends once.
        if (text.substr(at, 3) == "\r\r\n") {
            at += 2;
            continue;
        }
        if (at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n') &&
            text[at + 1] != c)
            ++at;
    }
    return shown;
}

InstalledHook<ViewDisplayHook> &displaySlot()
{
    static InstalledHook<ViewDisplayHook> installed;
    return installed;
}

} // namespace

bool hasDisplayText(const viewObject &view)
{
    return dynamic_cast<const Table *>(&view) || dynamic_cast<const TextObject *>(&view) ||
           view.typeCode() == typeDatabase || view.hasTextForm();
}

vstring viewDisplayText(viewObject &view)
{
    if (errorPending())
        return vstring();
    if (auto *table = dynamic_cast<Table *>(&view))
        return table->textForm(true);
    if (auto *text = dynamic_cast<TextObject *>(&view)) {
        text->syncFromWindow();
        return vstring(std::string_view(withLineFeeds(text->view())));
    }
    // An open database shows its list; any other view answers 950 here.
    if (view.typeCode() == typeDatabase || view.hasTextForm())
        return view.textForm(true);
    setErrorWithText(errNotAvailable, typeNameOf(view) + " views as text", vstring());
    return vstring();
}

ViewDisplayHook &viewDisplayHook()
{
    return displaySlot().current();
}

void installViewDisplayHook(ViewDisplayHook *hook)
{
    displaySlot().install(hook);
}

bool displayView(viewObject &view, const vstring &title)
{
    return viewDisplayHook().displayView(view, title);
}

bool ViewDisplayHook::displayView(viewObject &view, const vstring &title)
{
    const vstring text = viewDisplayText(view);
    if (errorPending())
        return false;
    platform::showTextView(typeNameOf(view).toStdString(), title.toStdString(), text.toStdString());
    return true;
}

void showMemoryReport()
{
    const vstring report = memoryReportText();
    if (errorPending())
        return;
    TextObject text(report.length());
    std::string_view rest = report.view();
    while (!rest.empty() && !errorPending()) {
        const std::size_t end = rest.find('\n');
        text.appendLine(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    if (!errorPending())
        (void)displayView(text, vstring("Memory"));
}

} // namespace zolvin
