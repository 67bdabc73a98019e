// test_dialogs.cpp: the templates of the tests' one-line dialogs and the observation dialog.
#include "equation/views/test_dialogs.h"

#include "command/command_interpreter.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "workfile/store/workfile.h"

#include <string>

namespace zolvin {

namespace {

// The observation dialog's field.
constexpr int observationEdit = 202;
// Characters of a date label, with the terminating zero.
constexpr int observationField = 40;

// A one-line dialog of a group box around edit 340, with OK and Cancel.
platform::DialogTemplate oneLineTemplate(const char *name, const char *caption, const char *label,
                                         int editId)
{
    using platform::ControlKind;
    platform::DialogTemplate form{name, caption, {240, 70}, {}};
    // The four numbers of a control are its left, top, right and bottom edges, not a width and
    // height: OK runs from 46 down to 60 inside a form 70 high. Button 1 is the result
    // SampleObsDialog takes as acceptance.
    form.controls = {{ControlKind::staticText, -1, label, {8, 6, 232, 16}},
                     {ControlKind::edit, editId, "", {12, 20, 228, 32}},
                     {ControlKind::defaultButton, 1, "OK", {60, 46, 110, 60}},
                     {ControlKind::pushButton, 2, "Cancel", {130, 46, 180, 60}}};
    return form;
}

// Built apart from oneLineTemplate because it carries two more lines of examples, so the form is
// 100 high and the buttons sit 30 lower. The edit keeps the number 340 that the other test dialogs
// use.
platform::DialogTemplate waldTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"WALD", "Wald Test", {240, 100}, {}};
    form.controls = {{ControlKind::staticText,
                      -1,
                      "Coefficient restrictions separated by commas",
                      {8, 6, 232, 16}},
                     {ControlKind::edit, 340, "", {12, 20, 228, 32}},
                     {ControlKind::staticText, -1, "Examples", {8, 40, 232, 50}},
                     {ControlKind::staticText, -1, "C(1)=0,  C(3)=2*C(4)", {12, 52, 228, 62}},
                     {ControlKind::defaultButton, 1, "OK", {60, 76, 110, 90}},
                     {ControlKind::pushButton, 2, "Cancel", {130, 76, 180, 90}}};
    return form;
}

// The observation dialog: its record is the label typed.
class ObservationDialog final : public platform::Dialog {
public:
    ObservationDialog(platform::Window *parent, std::string &label)
        : Dialog(parent, "SAMPLESINGLEOBS"), label_(label)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(observationEdit, label_, observationField);
    }

private:
    // A reference to the caller's string, which must outlive the dialog; the exchange works on it
    // directly, so no copying back is needed.
    std::string &label_;
};

} // namespace

void registerTestDialogs()
{
    platform::registerDialogTemplate(waldTemplate());
    platform::registerDialogTemplate(oneLineTemplate("TESTVAR", "Omitted-Redundant Variable Test",
                                                     "One or more test series", 340));
    platform::registerDialogTemplate(
        oneLineTemplate("RESET", "RESET Specification", "Number of fitted terms:", 340));
    platform::registerDialogTemplate(
        oneLineTemplate("SAMPLESINGLEOBS", "Observation", "Date or ID", observationEdit));
}

int SampleObsDialog(platform::Window *parent, int observation, vstring &label)
{
    // The template has to be known under its name before ObservationDialog is constructed with it.
    registerTestDialogs();
    // Without a workfile the label is empty and the field starts blank.
    std::string typed = observationLabel(observation).toStdString();
    const int result = executeDialog([parent, &typed] {
        ObservationDialog dialog(parent, typed);
        return dialog.Execute();
    });
    // Every result but 1 counts as Cancel, and label then keeps what the caller passed in.
    if (result != 1)
        return 2;
    // An answer of blanks gives an empty label and still returns 1, so the caller has to expect
    // one.
    label = vstring(std::string_view(typed)).trimmed();
    return 1;
}

int findObservationByLabel(const vstring &label)
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->dates()) {
        setErrorWithText(errNoWorkfile, vstring(), vstring());
        return -1;
    }
    const int observation = wf->dates()->textToObs(label);
    // Tested before the range so that an error set while reading the text is kept and not replaced
    // by errIllegalDate. An error already pending on entry also ends here with -1, even for a good
    // label.
    if (errorPending())
        return -1;
    // Observations count from 0: with 40 of them, 39 is the last accepted and 40 is refused.
    if (observation < 0 || observation >= wf->obsCount()) {
        setErrorWithText(errIllegalDate, label, vstring());
        return -1;
    }
    return observation;
}

vstring observationLabel(int observation)
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->dates())
        return vstring();
    // The observation is passed on without a range check; only the order of day and month follows
    // the display options.
    return wf->dates()->obsToText(observation, 0, 0, dateDisplayOptions().dayFirst ? 1 : 0);
}

} // namespace zolvin
