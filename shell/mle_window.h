// mle_window.h: `TMLEWindow`, the window of a likelihood object: the object window whose
// Estimate runs the maximum-likelihood dialog and whose MergeText appends a file to the text.
#pragma once

#include "shell/nob_window.h"

namespace zolvin {

class LogL;

// The window of a likelihood object (bar 874: View Procs Objects Print Name
// Freeze MergeText Estimate Stats Spec), 66 characters wide at first.
class TMLEWindow : public TNOBWindow {
public:
    TMLEWindow(platform::MdiClient &client, LogL &object);
    ~TMLEWindow() override;
    std::string GetClassName() const override { return "TMLEWindow"; }

    // Estimate (204): the dialog's estimation (`LogL::estimateFromDialog`),
    // then the output (view 1) when the estimates are valid, else the text
    // (view 0, a failure's error kept for the command to show); the
    // workfile's windows are refreshed.
    void estimate() override;
    // MergeText (225): a file chosen with the open-file dialog ("Text-ASCII"
    // or "Program") is appended to the text through the open pane; when the
    // object then takes its text (the save-changes question may refuse:
    // error 999) the results are cleared and the text shown. Nothing without
    // a file name; any error is shown.
    void merge() override;

private:
    LogL *logl() const;
};

} // namespace zolvin
