// equation_window.h: the window of one equation: its views, its Estimate button running the
// estimation dialogs, and the equation it keeps as its workfile's untitled equation.
#pragma once

#include "shell/nob_window.h"

namespace zolvin {

class Equation;

// The window of an equation. It shows one view of the equation at a time;
// views that need estimates show the representations while the equation has
// none. Estimate (command 204) runs the estimation dialogs; the View and
// Procs items (1000 + view code) run the view or procedure of their code.
// While it has the focus, and from its construction, its equation is its
// workfile's untitled (default) equation; an untitled window's closing
// clears that.
class TEquationWindow : public TNOBWindow {
public:
    TEquationWindow(platform::MdiClient &client, Equation &equation);
    ~TEquationWindow() override;
    std::string GetClassName() const override { return "TEquationWindow"; }
    // The equation's View and Procs popups of "ViewEq", by its estimator and estimates.
    int viewMenuIndex() const override;
    int procsMenuIndex() const override;

    // Without estimates every item but the label (80) and the gradient
    // views (37 to 41) becomes the representations (0).
    TSubWindow *runViewItem(int item, int flag) override;
    // The estimation dialogs, then the estimation output when no error is
    // pending; the workfile's windows are refreshed either way.
    void estimate() override;

protected:
    void EvSetFocus(int lostFocusId) override;

private:
    Equation *equation() const;
    // A procedure of the Procs menu: it makes no view.
    void runProcedure(int code);
};

// Makes the equation (or none) its workfile's default equation, for a window
// with a workfile; the workfile's windows are brought up to date when that
// changed it.
void setWorkfileUntitledEquation(TBaseWindow &window, nobject *equation);

// The window an object opens in: an equation's own, or the object window.
TNOBWindow *makeObjectWindow(platform::MdiClient &client, nobject &object);

} // namespace zolvin
