// pool_window.cpp: the pool's window: views with their refusals shown, and Estimate.
#include "shell/pool_window.h"

#include "core/text/error_state.h"
#include "system/pool_codes.h"
#include "system/pool_object.h"

namespace zolvin {

TPanelWindow::TPanelWindow(platform::MdiClient &client, Panel &pool) : TNOBWindow(client, pool) {}

Panel *TPanelWindow::pool() const
{
    return asPanel(getObject());
}

TSubWindow *TPanelWindow::runViewItem(int item, int flag)
{
    Panel *shown = pool();
    if (!shown || errorPending())
        return TNOBWindow::runViewItem(item, flag);
    // The pool falls back to its identifier screen itself, the error left pending to show.
    viewObject *view = shown->makeView(item, flag);
    showPendingError();
    return showView(view);
}

void TPanelWindow::estimate()
{
    Panel *shown = pool();
    if (!shown || errorPending())
        return;
    const bool estimated = shown->estimateFromDialog();
    showPendingError();
    if (estimated || shown->hasEstimates())
        (void)runViewItem(shown->hasEstimates() ? poolViewOutput : poolViewIdentifiers, 1);
    refreshWorkfileWindows();
}

} // namespace zolvin
