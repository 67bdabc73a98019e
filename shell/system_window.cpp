// system_window.cpp: the system's window: Estimate through the estimation dialog, MergeText, the
// estimates-needed fallback, and the hook that lets the system ask before taking edits over.
#include "shell/system_window.h"

#include "command/object_families.h"
#include "core/app/file_dialog.h"
#include "core/objects/nobject.h"
#include "core/objects/view_object.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "output/text_object.h"
#include "shell/edit_client.h"
#include "shell/text_sub_window.h"
#include "system/system_codes.h"
#include "system/system_dialog.h"
#include "system/system_object.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace zolvin {

namespace {

constexpr int textFileFilters = 809; // "Text-ASCII(*.*)|*.*|Program(*.prg)|*.prg|"

// The text pane of the system's open window showing the system's text; null otherwise.
TTextSubWindow *textPaneOf(System &system)
{
    auto *window = dynamic_cast<TBaseWindow *>(system.window());
    auto *pane = window ? dynamic_cast<TTextSubWindow *>(window->pane()) : nullptr;
    return pane && pane->textObject() == &system ? pane : nullptr;
}

class SystemWindows final : public SystemWindowHook {
public:
    bool hasPendingEdit(System &system) override
    {
        TTextSubWindow *pane = textPaneOf(system);
        return pane && pane->editor() && pane->editor()->isModified();
    }
    void bringToTop(System &system) override
    {
        if (auto *window = dynamic_cast<TBaseWindow *>(system.window()))
            window->activate();
    }
    void dropEdits(System &system) override
    {
        TTextSubWindow *pane = textPaneOf(system);
        if (!pane)
            return;
        std::string stored;
        system.copyTextTo(stored);
        pane->setEditorText(stored);
        if (pane->editor())
            pane->editor()->setModified(false);
    }
};

// Appends the text at the end of the system's text: through its pane, line by
// line, as an edit of the pane like any other; without one, to the text itself.
void appendThroughPane(System &system, TextObject &text)
{
    TTextSubWindow *pane = textPaneOf(system);
    if (!pane || !pane->editor()) {
        system.appendText(&text);
        return;
    }
    text.setReadCursor(0);
    while (std::optional<vstring> line = text.readLine(everyLine, 0))
        pane->appendLine(line->view());
    pane->editor()->setModified(true);
}

} // namespace

TSystemWindow::TSystemWindow(platform::MdiClient &client, System &system)
    : TNOBWindow(client, system)
{
}

System *TSystemWindow::system() const
{
    return asSystem(getObject());
}

TSubWindow *TSystemWindow::runViewItem(int item, int flag)
{
    System *shown = system();
    const FamilyMenuItem *entry = family() ? findViewItem(*family(), item) : nullptr;
    if (shown && shown->hasEstimates == 0 && entry && entry->needsEstimates && !errorPending()) {
        setErrorWithCStrings(errEstimatesInvalid, "System", nullptr);
        showPendingError();
        item = systemViewSpecification;
    }
    if (!shown)
        return TNOBWindow::runViewItem(item, flag);
    TTextSubWindow *textPane = textPaneOf(*shown);
    // The text already shown stays as it is, edits and all.
    if (textPane && item == systemViewSpecification)
        return pane();
    // Leaving the text takes its edits over, asking first for an estimated
    // system; declined, the window stays as it is.
    if (textPane && !shown->syncFromWindow()) {
        if (errorCode() == errSilent || !errorPending())
            clearError();
        showPendingError();
        return pane();
    }
    viewObject *view = shown->makeView(item, flag);
    // A declined save-changes question stops the view silently: the pane
    // keeps showing what it showed, the edits included.
    if (errorCode() != errSilent)
        return showView(view);
    if (view && view != shown)
        (void)releaseIfUnnamed(view);
    return pane();
}

void TSystemWindow::estimate()
{
    System *shown = system();
    if (!shown || errorPending())
        return;
    if (shown->openEstimationDialog() == 0) {
        showPendingError();
        refresh();
        return;
    }
    const std::array<vstring, systemOptionSlots> options = shown->options;
    const bool estimated = shown->estimate(options) && shown->hasEstimates != 0;
    showPendingError();
    (void)TNOBWindow::runViewItem(estimated ? systemViewOutput : systemViewSpecification, 1);
    refreshWorkfileWindows();
}

void TSystemWindow::merge()
{
    System *shown = system();
    if (!shown || errorPending())
        return;
    vstring type;
    const ChosenFiles chosen = runFileDialog(type, textFileFilters, true, nullptr, this, false);
    if (chosen.paths.empty())
        return;
    auto loaded = std::make_unique<TextObject>(0);
    if (!errorPending() && loaded->loadFile(chosen.paths.front())) {
        appendThroughPane(*shown, *loaded);
        if (!errorPending() && shown->syncFromWindow()) {
            shown->clearResults();
            (void)TNOBWindow::runViewItem(systemViewSpecification, 1);
        }
    }
    refreshWorkfileWindows();
    showPendingError();
}

void installSystemWindows()
{
    static SystemWindows windows;
    installSystemWindowHook(&windows);
}

} // namespace zolvin
