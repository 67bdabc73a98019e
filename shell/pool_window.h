// pool_window.h: `TPanelWindow`, the window of a pool: its identifier screen, the views that
// need estimates and Estimate through the pooled estimation dialog.
#pragma once

#include "shell/nob_window.h"

namespace zolvin {

class Panel;

// The window of one pool. A view the pool refuses (no identifiers: 446;
// without estimates: 635 "Pool") shows its error and then the identifier
// screen; Estimate runs the pooled estimation dialog and shows the output
// when the pool has estimates, the identifier screen otherwise.
class TPanelWindow final : public TNOBWindow {
public:
    TPanelWindow(platform::MdiClient &client, Panel &pool);
    std::string GetClassName() const override { return "TPanelWindow"; }

    // The pool shown; null once the window dropped it.
    Panel *pool() const;
    TSubWindow *runViewItem(int item, int flag) override;
    void estimate() override;
};

} // namespace zolvin
