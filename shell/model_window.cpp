// model_window.cpp: the model's window.
#include "shell/model_window.h"

#include "core/text/error_state.h"
#include "model/model_object.h"
#include "model/solve_sheet.h"
#include "shell/shell_state.h"
#include "shell/sub_window.h"

namespace zolvin {

namespace {

constexpr int modelWindowColumns = 70; // the first width in standard characters

} // namespace

TModelWindow::TModelWindow(platform::MdiClient &client, Model &model)
    : TNOBWindow(client, model, modelWindowColumns * shellState().guiCharWidth), model_(model)
{
}

Model &TModelWindow::model() const
{
    return model_;
}

void TModelWindow::solveCommand()
{
    if (errorPending() || !getObject())
        return;
    // Asked before the sheet opens, so a pane that refuses to close ends the command with nothing
    // solved.
    if (pane() && !pane()->canCloseView())
        return;
    // Only result 1 (OK) solves; any other, or an error the sheet left pending, skips the solve
    // but still reaches the error check and workfile refresh below.
    if (openSolveDialog(model_) == 1 && !errorPending())
        model_.solve();
    if (errorPending()) {
        showPendingError();
        model_.markModified();
    }
    refreshWorkfileWindows();
}

void TModelWindow::merge()
{
    if (errorPending() || !getObject())
        return;
    (void)runViewItem(modelViewMergeDialog, 1);
}

void TModelWindow::refreshView()
{
    if (!getObject())
        return;
    // The text is regenerated by running the current view's code again. This path returns without
    // the base refresh, so it updates the caption and stamp itself.
    if (!pane() || currentViewCode() == modelViewText) {
        (void)runViewItem(currentViewCode(), 0);
        retitleAndStamp();
        return;
    }
    TNOBWindow::refresh();
}

} // namespace zolvin
