// model_window.h: the window of a model: its Solve and Merge commands and the view made again
// from the model on refresh.
#pragma once

#include "shell/nob_window.h"

namespace zolvin {

class Model;

// The window of a model (`TNOBWindow` with the model's bar, View and Procs
// popups), 70 standard characters wide at first. Solve (menu command 212)
// opens the "Model Solution" sheet and solves on OK, the log shown in the
// window as it is written; Merge (225) asks for an object or a text file;
// a refresh makes the text view again from the model.
class TModelWindow final : public TNOBWindow {
public:
    TModelWindow(platform::MdiClient &client, Model &model);
    std::string GetClassName() const override { return "TModelWindow"; }

    Model &model() const;
    // Pending text edits confirmed (a refusal ends it), the sheet, and on OK
    // the solve; an error left pending is shown and the model marked
    // modified; the workfile's windows refreshed.
    void solveCommand();
    // The text view (or no pane): the view made again; another view
    // redraws itself; then the caption and stamp.
    void refreshView();

    // The object windows' first and second procedure commands.
    void forecast() override { solveCommand(); }
    void merge() override;
    void refresh() override { refreshView(); }

private:
    Model &model_; // the window's object
};

} // namespace zolvin
