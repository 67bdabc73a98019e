// forecast_dialog.cpp: the "Forecast" dialog on its two templates, and the templates.
#include "equation/views/forecast_dialog.h"

#include "command/command_interpreter.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace zolvin {

namespace {

// Shows the forecast dialog and carries its answers back to the caller. Two templates differ only
// in their top part and share the remaining controls; the numbers below tie those templates to the
// set-up, transfer and click code. The record's fields travel through exchange, while click
// handlers write the subject's flags directly through its pointers at the moment of the click.
// registerForecastDialogs supplies the templates that runForecastDialog then opens by resource
// name.
constexpr int forecastNameEdit = 650;
constexpr int forecastSeEdit = 651;
constexpr int forecastSampleEdit = 652;
constexpr int forecastDynamicRadio = 653;
constexpr int forecastStaticRadio = 654;
constexpr int forecastGraphCheck = 655;
constexpr int forecastEvaluationCheck = 657;
constexpr int forecastStructuralCheck = 658;
constexpr int forecastGarchEdit = 659;
constexpr int forecastGarchLabel = 660;
constexpr int forecastVariableRadio = 661;
constexpr int forecastIndexRadio = 662;
constexpr int forecastOfText = 663;
constexpr int forecastIgnoreArmaText = 664;
constexpr int forecastEvaluationText = 665;
constexpr int forecastSeLabel = 666;
constexpr int forecastFillActualCheck = 667;
constexpr int forecastAdjustStartCheck = 668;

// Field sizes, the terminating zero included.
constexpr int forecastNameField = 26;
// With the terminating zero counted, a sample may hold 1512 characters and a name 25.
constexpr int forecastSampleField = 1513;

// A label longer than limit characters is cut to limit - 2 followed by " ...".
std::string shortenedLabel(const std::string &label, std::size_t limit)
{
    // The limit decides when to cut, not the final length: with limit 20, a 20-character label
    // stays whole, while one of 21 becomes 18 characters plus the 4 of the suffix, 22 in all. The
    // limit must be at least 2, or the unsigned subtraction wraps round.
    return label.size() > limit ? label.substr(0, limit - 2) + " ..." : label;
}

class ForecastDialog final : public platform::Dialog {
public:
    // Subject and record are kept by reference and must outlive the dialog, while the labels are
    // copied. Binary and censored equations show their labels in full; others are shortened past
    // 20 and 22 characters.
    ForecastDialog(const std::string &resource, ForecastDialogSubject &subject,
                   const std::string &forecastOf, const std::string &indexLabel,
                   ForecastDialogRecord &record)
        : Dialog(nullptr, resource), subject_(subject), record_(record),
          forecastOf_(subject.binaryOrCensored ? forecastOf : shortenedLabel(forecastOf, 20)),
          indexLabel_(subject.binaryOrCensored ? indexLabel : shortenedLabel(indexLabel, 22))
    {
        addCommand(forecastDynamicRadio, [this] { chooseDynamic(true); });
        addCommand(forecastStaticRadio, [this] { chooseDynamic(false); });
        addCommand(forecastStructuralCheck, [this] { toggleStructural(); });
        // The pointer is optional: when it is null, the click writes no flag.
        addCommand(forecastAdjustStartCheck, [this] {
            if (subject_.adjustSample)
                *subject_.adjustSample = !*subject_.adjustSample;
        });
    }

protected:
    bool SetupWindow() override
    {
        // The base class goes first, and its failure is passed on before any control is touched.
        if (!Dialog::SetupWindow())
            return false;
        if (subject_.expressionMode == 2)
            platform::enableControls(*this, {forecastDynamicRadio}, false);
        // Evaluation compares forecasts with actual values, which a missing dependent variable
        // cannot supply. The caption is split between the check box and a separate text, so both
        // are greyed together.
        if (subject_.dependentMissing)
            platform::enableControls(*this, {forecastEvaluationCheck, forecastEvaluationText},
                                     false);
        if (!subject_.hasArma)
            platform::enableControls(*this, {forecastStructuralCheck, forecastIgnoreArmaText},
                                     false);
        if (!subject_.arch)
            platform::enableControls(*this, {forecastGarchEdit, forecastGarchLabel}, false);
        // With neither ARMA terms nor a lagged dependent variable, no forecast feeds into a later
        // one, so dynamic and static forecasts agree and the choice is withdrawn. The start
        // adjustment is cleared as well, since the user can no longer clear a disabled box.
        if (!subject_.hasArma && !subject_.laggedDependent) {
            platform::enableControls(*this, {forecastDynamicRadio, forecastAdjustStartCheck},
                                     false);
            platform::setControlChecked(*this, forecastAdjustStartCheck, false);
        }
        if (subject_.binaryOrCensored)
            platform::enableControls(*this, {forecastSeEdit, forecastSeLabel}, false);
        setText(forecastVariableRadio, forecastOf_);
        // An empty index label goes with the template that has a single heading and no radio
        // buttons, so the name is written into that heading. Otherwise the second radio button
        // takes the index label.
        if (!indexLabel_.empty())
            setText(forecastIndexRadio, indexLabel_);
        else
            setText(forecastOfText, "Forecast of " + forecastOf_);
        return true;
    }
    // One list names each control with its record field, so a new field needs a line here as well
    // as a control in the templates. The two radio pairs fill separate flags, one per button, not
    // one shared value.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(forecastVariableRadio, record_.variable);
        transfer.radio(forecastIndexRadio, record_.indexOrExpression);
        transfer.radio(forecastDynamicRadio, record_.dynamic);
        transfer.radio(forecastStaticRadio, record_.isStatic);
        transfer.check(forecastStructuralCheck, record_.structural);
        transfer.check(forecastGraphCheck, record_.graph);
        transfer.check(forecastEvaluationCheck, record_.evaluation);
        transfer.check(forecastFillActualCheck, record_.fillActual);
        transfer.check(forecastAdjustStartCheck, record_.adjustStart);
        transfer.edit(forecastNameEdit, record_.name, forecastNameField);
        transfer.edit(forecastSeEdit, record_.seName, forecastNameField);
        transfer.edit(forecastGarchEdit, record_.garchName, forecastNameField);
        transfer.edit(forecastSampleEdit, record_.sample, forecastSampleField);
    }

private:
    void setText(int id, const std::string &text)
    {
        // The cast gives null for a null pointer as well as for an object that is not a Control,
        // and the text is then dropped. This lets SetupWindow name a radio button that only one of
        // the templates contains.
        if (auto *target = dynamic_cast<platform::Control *>(control(id)))
            target->setText(text);
    }
    void chooseDynamic(bool dynamic)
    {
        if (subject_.dynamic)
            *subject_.dynamic = dynamic;
        // The start adjustment follows the method: choosing Static clears and greys the box, and
        // choosing Dynamic enables it and checks it again, even if the user had cleared it before.
        platform::setControlChecked(*this, forecastAdjustStartCheck, dynamic);
        platform::enableControls(*this, {forecastAdjustStartCheck}, dynamic);
    }
    void toggleStructural()
    {
        // SetupWindow disables this check box for equations without ARMA terms, so a click implies
        // that the equation has them.
        if (subject_.structural)
            *subject_.structural = !*subject_.structural;
        // Read after the flip, so this is the new state. A null pointer counts as not structural
        // and leads to the enabling branch.
        const bool structural = subject_.structural && *subject_.structural;
        // A lagged dependent variable still carries forecasts forward when ARMA terms are ignored,
        // so such an equation keeps its dynamic choice.
        if (structural && !subject_.laggedDependent) {
            // Without its ARMA terms the equation has nothing to carry forward.
            if (subject_.dynamic)
                *subject_.dynamic = false;
            platform::enableControls(*this, {forecastDynamicRadio, forecastAdjustStartCheck},
                                     false);
            // Both buttons are set explicitly because exchange handles each one separately; they
            // have to agree with the dynamic flag cleared above.
            platform::setControlChecked(*this, forecastDynamicRadio, false);
            platform::setControlChecked(*this, forecastStaticRadio, true);
            platform::setControlChecked(*this, forecastAdjustStartCheck, false);
        } else {
            // Only the choice is given back. After structural is switched on and off again, Static
            // remains selected until the user picks Dynamic.
            platform::enableControls(*this, {forecastDynamicRadio, forecastAdjustStartCheck}, true);
        }
    }

    ForecastDialogSubject &subject_;
    ForecastDialogRecord &record_;
    std::string forecastOf_;
    std::string indexLabel_;
};

using Controls = std::vector<platform::ControlTemplate>;
using platform::ControlKind;

// The controls both templates share, in creation order after the forecast-of part.
Controls forecastSharedControls()
{
    // Rectangles read left, top, right, bottom. The list starts at 48 to leave room above for each
    // template's own part, which ends at 40 at the lowest. Identifier -1 marks captions that no
    // code addresses; a caption that is greyed or rewritten needs its own number.
    return {{ControlKind::staticText, -1, "Method", {8, 48, 150, 58}},
            {ControlKind::radio, forecastDynamicRadio, "&Dynamic", {12, 60, 80, 70}},
            {ControlKind::radio, forecastStaticRadio, "S&tatic", {12, 72, 80, 82}},
            {ControlKind::check, forecastStructuralCheck, "Str&uctural", {84, 60, 150, 70}},
            {ControlKind::staticText, forecastIgnoreArmaText, "(ignore ARMA)", {96, 72, 150, 82}},
            {ControlKind::staticText, -1, "Output", {160, 48, 300, 58}},
            {ControlKind::check, forecastGraphCheck, "Do &graph", {164, 60, 240, 70}},
            {ControlKind::check, forecastEvaluationCheck, "F&orecast", {164, 72, 220, 82}},
            {ControlKind::staticText, forecastEvaluationText, "evaluation", {222, 72, 290, 82}},
            {ControlKind::check,
             forecastFillActualCheck,
             "Insert &actuals for out-of-sample",
             {12, 90, 200, 100}},
            {ControlKind::check,
             forecastAdjustStartCheck,
             "A&djust start of forecast sample for NAs",
             {12, 102, 220, 112}},
            {ControlKind::staticText, -1, "Series names", {8, 118, 300, 128}},
            {ControlKind::staticText, -1, "Forecast &name:", {12, 130, 90, 140}},
            {ControlKind::edit, forecastNameEdit, "", {94, 130, 200, 140}},
            {ControlKind::staticText, forecastSeLabel, "S.&E. (optional):", {12, 144, 90, 154}},
            {ControlKind::edit, forecastSeEdit, "", {94, 144, 200, 154}},
            {ControlKind::staticText, forecastGarchLabel, "GARCH(optional):", {12, 158, 90, 168}},
            {ControlKind::edit, forecastGarchEdit, "", {94, 158, 200, 168}},
            {ControlKind::staticText, -1, "Forecast sample", {8, 174, 300, 184}},
            {ControlKind::edit, forecastSampleEdit, "", {12, 186, 296, 198}},
            {ControlKind::defaultButton, 1, "&OK", {310, 8, 360, 22}},
            {ControlKind::pushButton, 2, "&Cancel", {310, 26, 360, 40}}};
}

platform::DialogTemplate forecastTemplate(const char *name, Controls head)
{
    platform::DialogTemplate form{name, "Forecast", {370, 210}, std::move(head)};
    const Controls shared = forecastSharedControls();
    // The shared controls are appended, so the template's own part is created first and comes
    // first in the order.
    form.controls.insert(form.controls.end(), shared.begin(), shared.end());
    return form;
}

} // namespace

int runForecastDialog(const std::string &resource, ForecastDialogSubject &subject,
                      const std::string &forecastOf, const std::string &indexLabel,
                      ForecastDialogRecord &record)
{
    // The dialog is built inside the callable, so its construction and its run both happen under
    // executeDialog, and it is gone before the result is examined.
    const int result = executeDialog([&] {
        ForecastDialog dialog(resource, subject, forecastOf, indexLabel, record);
        return dialog.Execute();
    });
    // 1 is the identifier of the OK button; every other result, whether Cancel or some other code,
    // is reported as 2, so callers have two cases to handle.
    return result == 1 ? 1 : 2;
}

void registerForecastDialogs()
{
    // The radio captions are left empty here because SetupWindow writes them from the labels
    // passed in for each run.
    platform::registerDialogTemplate(forecastTemplate(
        "FORECAST", {{ControlKind::staticText, -1, "Forecast of", {8, 6, 300, 16}},
                     {ControlKind::radio, forecastVariableRadio, "", {12, 18, 300, 28}},
                     {ControlKind::radio, forecastIndexRadio, "", {12, 30, 300, 40}}}));
    // The heading has its own identifier, so SetupWindow can replace this text with one that
    // includes the name being forecast.
    platform::registerDialogTemplate(forecastTemplate(
        "FORECASTNE",
        {{ControlKind::staticText, forecastOfText, "Forecast of:", {8, 18, 300, 28}}}));
}

} // namespace zolvin
