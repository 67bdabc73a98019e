// model_equations_view.h: the view of a model's equations view (view codes 0 and 3): the member
// list shown by the window layer's pane, or as text at the terminal.
#pragma once

#include "core/objects/view_object.h"

namespace zolvin {

class Model;

// The equations view: the pane comes from the window layer through the
// window hook; as text, the header and one row per member.
class ModEqSpecView final : public viewObject {
public:
    explicit ModEqSpecView(Model &model);

    Model &model() const { return model_; }
    // The window layer's pane (null without windows); host and owner set.
    ObjectPane *makePane(viewObject *hostView, ObjectWindow *window) override;
    // "Equations: n", "    Errors: e" when there are error members, the
    // active scenario's name at the right; then a row per member.
    vstring textForm(bool forDisplay) override;
    bool hasTextForm() const override { return true; }
    // The rows as a text object.
    nobject *freezeCopy() override;
    void print(const vstring &options) override;

private:
    Model &model_;
};

} // namespace zolvin
