// state_space_window.h: `TStateSpaceWindow`, the window of a state-space object: its text pane
// whose edits the object takes back (asking first when that invalidates estimates), Estimate
// through the maximum-likelihood dialog, MergeText, and the update that rebuilds a Wald view.
#pragma once

#include "shell/nob_window.h"

namespace zolvin {

class StateSpace;

// The window of one state space (bar: View Procs Objects Print Name Freeze
// Spec Estimate Stats Forecast), 66 characters wide at first.
class TStateSpaceWindow final : public TNOBWindow {
public:
    TStateSpaceWindow(platform::MdiClient &client, StateSpace &object);
    std::string GetClassName() const override { return "TStateSpaceWindow"; }

    // The state space shown; null once the window dropped it.
    StateSpace *stateSpace() const;
    // Leaving the text pane takes its edits back first (the question for an
    // estimated object); No or Cancel stops silently with the pane as it is
    // (No having dropped the edits). The text asked again keeps the pane.
    TSubWindow *runViewItem(int item, int flag) override;
    // The "MLAdvEst" dialog and the estimation; then the output (view 1)
    // when the object holds estimates, else the specification, an error
    // shown; the workfile's windows are refreshed. Cancel changes nothing
    // (the pane keeps what it shows, edits included).
    void estimate() override;
    // A file of the text-or-program filter (809) appended to the text
    // through the pane; when the object takes the text back its results are
    // cleared and the specification shown; a refusal stops silently. An
    // unreadable file reports its error and changes nothing.
    void merge() override;
    // The Wald view (7) is built again, its error cleared; any other view
    // refreshes in place.
    void refresh() override;
};

} // namespace zolvin
