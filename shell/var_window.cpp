// var_window.cpp: the window of one VAR.
#include "shell/var_window.h"

#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "shell/sub_window.h"
#include "var/var_estimate_loop.h"
#include "var/var_object.h"

namespace zolvin {

namespace {

// Unscoped, so the values convert to int when a view code is added or compared.
enum VarWindowCommand : int {
    varEstimateCommand = 204,
    varFirstViewItem = 1000, // view item c is 1000 + c
    varEndogenousGraphCode = 8,
};

// The View menus' view codes (every variant's items together).
constexpr int varViewItems[] = {0,  1,  3,  9,  2,  5,  8, 17, 27, 29, 40, 15,
                                20, 18, 21, 19, 24, 26, 7, 4,  6,  80, 25, 28};
// The Procs menus' procedures: residuals, model, endogenous group, system by
// variable and by lag, cointegration group, structural factorization.
constexpr int varProcedureItems[] = {10, 11, 12, 13, 14, 16, 23};

} // namespace

TVARWindow::TVARWindow(platform::MdiClient &client, VAR &var) : TNOBWindow(client, var)
{
    addCommand(varEstimateCommand, [this] { estimate(); });
    // The code is captured by value because the loop variable is gone when the command runs: view
    // 17 answers command 1017.
    for (int code : varViewItems)
        addCommand(varFirstViewItem + code, [this, code] { (void)runViewItem(code, 1); });
    // Shares the 1000 base with the views, so a code may stand in only one of the two lists.
    for (int code : varProcedureItems)
        addCommand(varFirstViewItem + code, [this, code] { runProcedure(code); });
}

TVARWindow::~TVARWindow() = default;

VAR *TVARWindow::var() const
{
    return asVAR(getObject());
}

int TVARWindow::viewMenuIndex() const
{
    const VAR *shown = var();
    return shown ? shown->viewMenuIndex() : TNOBWindow::viewMenuIndex();
}

int TVARWindow::procsMenuIndex() const
{
    const VAR *shown = var();
    return shown ? shown->procMenuIndex() : TNOBWindow::procsMenuIndex();
}

void TVARWindow::estimate()
{
    VAR *shown = var();
    if (!shown)
        return;
    // False leaves before any view is made, so the pane stays as it was.
    if (!runVarEstimateLoop(*shown, varSpecificationSheet()))
        return;
    (void)runViewItem(1, 1);
    refreshWorkfileWindows();
}

void TVARWindow::refresh()
{
    retitleAndStamp();
    VAR *shown = var();
    if (!shown)
        return;
    const int code = shown->currentViewCode();
    // With a pane open, view 2 is only redrawn; view 8, or a window without a pane, goes on to
    // build the view.
    if (pane() && code != varEndogenousGraphCode) {
        pane()->redraw();
        return;
    }
    // Remembered so that only an error raised by the rebuild is cleared; one already pending stays
    // for whoever reports it.
    const bool errorBefore = errorPending();
    (void)runViewItem(code, 0);
    if (!errorBefore)
        clearError();
}

void TVARWindow::runProcedure(int code)
{
    VAR *shown = var();
    if (!shown)
        return;
    // The procedure is run for its effect on the VAR or workfile. Any view object it returns is
    // deleted unshown, and deleting null does nothing.
    delete shown->makeView(code, 1);
    refreshWorkfileWindows();
}

} // namespace zolvin
