// state_space_window.cpp: the state-space object's window: the text pane's edits taken back
// before another view, Estimate through the estimation dialog, MergeText and the update.
#include "shell/state_space_window.h"

#include "core/app/file_dialog.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "output/text_object.h"
#include "shell/text_sub_window.h"
#include "statespace/state_space.h"

#include <memory>

namespace zolvin {

namespace {

constexpr int mergeFileFilter = 809; // "Text-ASCII(*.*)|*.*|Program(*.prg)|*.prg|"

} // namespace

TStateSpaceWindow::TStateSpaceWindow(platform::MdiClient &client, StateSpace &object)
    : TNOBWindow(client, object)
{
}

StateSpace *TStateSpaceWindow::stateSpace() const
{
    return asStateSpace(getObject());
}

TSubWindow *TStateSpaceWindow::runViewItem(int item, int flag)
{
    StateSpace *shown = stateSpace();
    auto *textPane = dynamic_cast<TTextSubWindow *>(pane());
    if (!shown || !textPane || textPane->textObject() != shown)
        return TNOBWindow::runViewItem(item, flag);
    // The text already shown stays as it is, edits and all.
    if (item == stateSpaceViewSpecification)
        return pane();
    if (!shown->syncFromWindow()) {
        // Declined: a silent stop, the pane as the answer left it.
        if (errorCode() == errSilent || !errorPending())
            clearError();
        showPendingError();
        return pane();
    }
    return TNOBWindow::runViewItem(item, flag);
}

void TStateSpaceWindow::estimate()
{
    StateSpace *shown = stateSpace();
    if (!shown || errorPending())
        return;
    bool cancelled = false;
    (void)shown->estimateFromDialog(&cancelled);
    if (cancelled) {
        // Nothing changed: the window stays as it is, its edits included.
        refresh();
        return;
    }
    if (errorCode() == errSilent)
        clearError();
    const bool estimated = shown->estimated != 0 && !errorPending();
    showPendingError();
    (void)TNOBWindow::runViewItem(estimated ? stateSpaceViewOutput : stateSpaceViewSpecification,
                                  1);
    showPendingError();
    refreshWorkfileWindows();
}

void TStateSpaceWindow::merge()
{
    StateSpace *shown = stateSpace();
    if (!shown || errorPending())
        return;
    const vstring name = chooseFileName(mergeFileFilter, true, nullptr, this, false);
    if (name.isEmpty())
        return;
    auto loaded = std::make_unique<TextObject>(0);
    if (!errorPending() && loaded->loadFile(name))
        shown->appendTextShown(loaded.get());
    if (!errorPending()) {
        if (shown->syncFromWindow()) {
            shown->clearResults();
            (void)TNOBWindow::runViewItem(stateSpaceViewSpecification, 1);
        } else if (!errorPending()) {
            setErrorCode(errSilent);
        }
    }
    refreshWorkfileWindows();
    if (errorCode() == errSilent)
        clearError();
    showPendingError();
}

void TStateSpaceWindow::refresh()
{
    StateSpace *shown = stateSpace();
    if (!shown || !pane() || shown->currentViewCode() != stateSpaceViewWald) {
        TNOBWindow::refresh();
        return;
    }
    retitleAndStamp();
    const bool errorBefore = errorPending();
    (void)TNOBWindow::runViewItem(stateSpaceViewWald, 0);
    if (!errorBefore)
        clearError();
}

} // namespace zolvin
