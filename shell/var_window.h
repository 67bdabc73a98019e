// var_window.h: the window of one VAR: its views and procedures by menu code, its Estimate
// loop with the VAR kept aside, and a refresh that rebuilds the endogenous graph.
#pragma once

#include "shell/nob_window.h"

namespace zolvin {

class VAR;

// The window of a VAR. The View and Procs items (1000 + view code) reach the
// VAR's view or procedure of their code; Specify/Estimate (command 204) runs
// the Estimate loop over the installed specification sheet.
class TVARWindow : public TNOBWindow {
public:
    TVARWindow(platform::MdiClient &client, VAR &var);
    ~TVARWindow() override;
    std::string GetClassName() const override { return "TVARWindow"; }
    // The VAR's View and Procs popups, by its kind, estimates and structural results.
    int viewMenuIndex() const override;
    int procsMenuIndex() const override;

    // The Estimate loop: the VAR's specification, results and cointegration
    // settings kept aside while the sheet is asked; each accepted
    // specification estimated, an error shown and the sheet asked again. A
    // cancel puts the VAR back as it was and leaves the window untouched; a
    // success shows the estimation output and refreshes the workfile's
    // windows.
    void estimate() override;
    // Retitles and stamps the window; the endogenous graph (view 8) is made
    // anew from the VAR's current endogenous list, any other shown view
    // redraws in place; errors of the rebuilt view are dropped.
    void refresh() override;

private:
    VAR *var() const;
    // A procedure of the Procs menu: it makes no view.
    void runProcedure(int code);
};

} // namespace zolvin
