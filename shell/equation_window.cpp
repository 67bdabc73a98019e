// equation_window.cpp: the window of one equation.
#include "shell/equation_window.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "shell/var_window.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

namespace zolvin {

namespace {

// View and procedure codes share one range above firstViewItem: code 21 is command 1021 and the
// label's code 80 is command 1080.
enum EquationWindowCommand : int {
    estimateCommand = 204,
    firstViewItem = 1000, // view item c is 1000 + c
    labelItem = 1080,
};

// The View menu's view codes.
constexpr int viewItems[] = {0, 1, 2, 3,  29, 30, 41, 37, 38, 42, 39, 40, 4,  10,
                             7, 8, 5, 23, 6,  13, 14, 15, 16, 11, 12, 9,  17, 80};
// The Procs menu's procedures: Make Residuals, Make Model, Make Regressor Group, Update Coefs.
constexpr int procedureItems[] = {21, 22, 18, 33};

} // namespace

TEquationWindow::TEquationWindow(platform::MdiClient &client, Equation &equation)
    : TNOBWindow(client, equation)
{
    addCommand(estimateCommand, [this] { estimate(); });
    // The code is captured by value, so each handler keeps its own after the loop has moved on.
    for (int code : viewItems)
        addCommand(firstViewItem + code, [this, code] { (void)runViewItem(code, 1); });
    for (int code : procedureItems)
        addCommand(firstViewItem + code, [this, code] { runProcedure(code); });
    setWorkfileUntitledEquation(*this, &equation);
}

// Clears the default only when it is still this window's equation and the window is untitled. A
// named equation stays the default after its window closes, and a default set since by another
// window is left alone.
TEquationWindow::~TEquationWindow()
{
    workfile *wf = windowWorkfile();
    Equation *shown = equation();
    if (wf && shown && wf->defaultEquation() == shown && isUntitled())
        (void)wf->setDefaultEquation(nullptr);
}

int TEquationWindow::viewMenuIndex() const
{
    const Equation *shown = equation();
    return shown ? shown->viewMenuIndex() : TNOBWindow::viewMenuIndex();
}

int TEquationWindow::procsMenuIndex() const
{
    const Equation *shown = equation();
    return shown ? shown->procMenuIndex() : TNOBWindow::procsMenuIndex();
}

// Looked up from the window's object at each call; callers handle null by falling back to the base
// class or doing nothing.
Equation *TEquationWindow::equation() const
{
    return asEquation(getObject());
}

TSubWindow *TEquationWindow::runViewItem(int item, int flag)
{
    const Equation *shown = equation();
    // Without estimates, code 1 becomes 0, while 38 and 80 pass unchanged.
    const bool withoutEstimates = item == labelItem - firstViewItem || (item >= 37 && item <= 41);
    if (shown && !shown->hasEstimates() && !withoutEstimates)
        item = 0;
    return TNOBWindow::runViewItem(item, flag);
}

void TEquationWindow::estimate()
{
    Equation *shown = equation();
    if (!shown)
        return;
    workfile *wf = currentWorkfile();
    (void)shown->estimateInteractively(wf ? wf->resid() : nullptr);
    // After an error the view stays as it was. Otherwise code 1 goes through runViewItem, which
    // still shows the representations if the equation has no estimates.
    if (!errorPending())
        (void)runViewItem(1, 1);
    refreshWorkfileWindows();
}

void TEquationWindow::runProcedure(int code)
{
    Equation *shown = equation();
    if (!shown)
        return;
    // The call is made for its effect on the workfile, so a view it may return is deleted at once;
    // deleting null does nothing.
    delete shown->makeView(code, 1);
    refreshWorkfileWindows();
}

void TEquationWindow::EvSetFocus(int lostFocusId)
{
    TNOBWindow::EvSetFocus(lostFocusId);
    setWorkfileUntitledEquation(*this, getObject());
}

void setWorkfileUntitledEquation(TBaseWindow &window, nobject *equation)
{
    workfile *wf = window.windowWorkfile();
    // Returning when nothing changes spares a refresh of the workfile's windows each time the same
    // equation window gets the focus.
    if (!wf || wf->defaultEquation() == equation)
        return;
    (void)wf->setDefaultEquation(equation);
    window.refreshWorkfileWindows();
}

TNOBWindow *makeObjectWindow(platform::MdiClient &client, nobject &object)
{
    // The specific kinds are tried first; an object that is neither an equation nor a VAR gets the
    // plain object window.
    if (Equation *equation = asEquation(&object))
        return new TEquationWindow(client, *equation);
    if (VAR *var = asVAR(&object))
        return new TVARWindow(client, *var);
    return new TNOBWindow(client, object);
}

} // namespace zolvin
