// display_units_dialog.cpp: the "Display Units" dialog over its typed record.
#include "output/display_units_dialog.h"

#include "output/display_units.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace zolvin {

namespace {

// Lets the user pick a display unit from a drop-down list and returns it as a code.
// chooseDisplayUnits copies the caller's code into a record, runs the dialog on it and copies the
// result back only on OK. Meanwhile the choice lives in chosen_, which exchange loads from the
// record and later writes back, and which the list's handler updates in between.
constexpr int unitList = 1602; // the drop-down list of units

class SeriesTransformDialog final : public platform::Dialog {
public:
    explicit SeriesTransformDialog(DisplayUnitsDialogData &data)
        : Dialog(nullptr, "SERIESTRANSFORM"), data_(data)
    {
        // A choice in the list is kept at once (the selection-change notification).
        addCommand(unitList, [this] {
            auto *list = dynamic_cast<platform::DropDownList *>(control(unitList));
            // An index of -1 means nothing is selected, and the previous choice then stands.
            if (list && list->selected() != -1)
                chosen_ = list->selected();
        });
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        if (transfer.direction() == platform::Transfer::Direction::toControls) {
            chosen_ = data_.code;
            if (auto *list = dynamic_cast<platform::DropDownList *>(control(unitList))) {
                // Cleared first so that a repeated transfer does not list the units twice. Items
                // go in by code, so a list index is itself the unit code.
                list->clear();
                for (int code = 0; code < displayUnitCount; ++code)
                    list->addItem(displayUnitText(code));
            }
            transfer.listSelection(unitList, chosen_);
            return;
        }
        transfer.listSelection(unitList, chosen_);
        data_.code = chosen_;
    }

private:
    // Held by reference, so the record must outlive the dialog; chooseDisplayUnits declares it
    // first.
    DisplayUnitsDialogData &data_;
    int chosen_ = 0; // the code chosen so far
};

platform::DialogTemplate seriesTransformTemplate()
{
    using platform::ControlKind;
    // The name must equal the one SeriesTransformDialog passes to its base class.
    platform::DialogTemplate form{"SERIESTRANSFORM", "Display Units", {180, 80}, {}};
    form.controls = {{ControlKind::staticText, -1, "Display && edit data as:", {8, 6, 170, 16}},
                     {ControlKind::dropDownList, unitList, "", {8, 20, 170, 80}},
                     {ControlKind::defaultButton, 1, "OK", {20, 56, 80, 70}},
                     {ControlKind::pushButton, 2, "Cancel", {100, 56, 160, 70}}};
    return form;
}

} // namespace

int chooseDisplayUnits(int &code)
{
    DisplayUnitsDialogData data{code};
    SeriesTransformDialog dialog(data);
    // Any answer other than OK counts as a cancel.
    if (dialog.Execute() != platform::buttonOk)
        return 2;
    code = data.code;
    return 1;
}

void installDisplayUnitsDialog()
{
    platform::registerDialogTemplate(seriesTransformTemplate());
}

} // namespace zolvin
