// ss_select.cpp: the result selection of MAKESIGNALS and MAKESTATES: its record, the words of
// option T, the engine and kind each choice stands for, and the dialog on its two templates.
#include "statespace/ss_select.h"

#include "command/command_interpreter.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_smoother.h"
#include "statespace/ss_forecast.h"

#include <algorithm>
#include <string>

namespace zolvin {

namespace {

// Controls of the two templates: the twelve radio buttons in field order, then the names.
constexpr int idFirstRadio = 785;
// Follows the last radio directly: 785 + 12 = 797, so the radios fill 785 to 796 without a gap. A
// thirteenth flag would need this id moved.
constexpr int idNames = 797;

// A result of the signals or the states; kind 0: none.
struct Choice {
    const char *word;     // the type word of option T
    int signalEngine;     // engine of the signals' result
    std::uint32_t signal; // its kind; 0 for none
    int stateEngine;
    std::uint32_t state;
};

// One entry per flag, in field order.
const Choice choices[selectFlagCount] = {
    {"PRED", resultEngineFilter, kalmanPredictedSignal, resultEngineFilter, kalmanPredictedState},
    {"PREDSE", resultEngineFilter, kalmanPredictedSignalSe, resultEngineFilter,
     kalmanPredictedStateSe},
    {"FILT", resultEngineFilter, 0, resultEngineFilter, kalmanFilteredState},
    {"FILTSE", resultEngineFilter, 0, resultEngineFilter, kalmanFilteredStateSe},
    {"SMOOTH", resultEngineSmoother, smootherSignal, resultEngineSmoother, smootherState},
    {"SMOOTHSE", resultEngineSmoother, smootherSignalSe, resultEngineSmoother, smootherStateSe},
    {"RESID", resultEngineFilter, kalmanPredictionError, resultEngineFilter, kalmanStateUpdate},
    {"RESIDSE", resultEngineFilter, kalmanPredictionErrorSe, resultEngineFilter,
     kalmanPredictedStateSe},
    {"STDRESID", resultEngineFilter, kalmanStandardisedError, resultEngineFilter, 0},
    {"DISTURB", resultEngineSmoother, smootherSignalDisturbance, resultEngineSmoother,
     smootherStateDisturbance},
    {"DISTURBSE", resultEngineSmoother, smootherSignalDisturbanceSe, resultEngineSmoother,
     smootherStateDisturbanceSe},
    {"STDDISTURB", resultEngineSmoother, smootherSignalDisturbanceStd, resultEngineSmoother,
     smootherStateDisturbanceStd},
};

// Shared by both errors below: parseOptions appends a space and the unknown word, while resultKind
// uses it bare because there is no word to name.
const char *const seriesTypeDetail = "for state space series type";

// The text as the dialogs show names: lower case unless the settings ask for upper.
vstring inDialogCase(const vstring &text)
{
    // With dialogLowerCase set, the default pattern "*F" becomes "*f"; otherwise it stays in upper
    // case.
    const std::string cased =
        textCaseFlags().dialogLowerCase ? asciiLowerCopy(text.view()) : asciiUpperCopy(text.view());
    return vstring(cased);
}

// Ties a selection record to the controls of whichever template is named. The four templates share
// the same control ids, so this one class can serve them all.
class SSelectDialog final : public platform::Dialog {
public:
    // The record is held by reference and written in place, so it must outlive the dialog. A
    // caller that wants Cancel to change nothing has to pass a copy, as runSelectDialog does.
    SSelectDialog(const char *templateName, SSelectTransfer &selection)
        : Dialog(nullptr, templateName), selection_(selection)
    {
    }

protected:
    // Serves both directions: the same calls fill the controls from the record and read them back,
    // and only the names need to know which way the data goes.
    void exchange(platform::Transfer &transfer) override
    {
        // Radio 785 + i belongs to flag i, so 789 is bound to flag 4, smoothed. This holds only
        // while the ids, flag() and the choices table keep the same order.
        for (int i = 0; i < selectFlagCount; ++i)
            transfer.radio(idFirstRadio + i, *selection_.flag(i));
        const bool in = transfer.direction() == platform::Transfer::Direction::toControls;
        std::string names = in ? selection_.names.toStdString() : std::string();
        // The field takes any length a command gave, and room to type more.
        const int size = static_cast<int>(std::max<std::size_t>(names.size(), 1023) + 1025);
        // On the way to the controls, a list of 3000 characters gives a size of 3000 + 1025 =
        // 4025, and one of 1023 or fewer gives 1023 + 1025 = 2048.
        transfer.edit(idNames, names, size);
        if (!in)
            selection_.names = inDialogCase(vstring(names));
    }

private:
    SSelectTransfer &selection_;
};

using platform::ControlKind;

// Places one radio on the column and row grid of selectTemplate. A hidden radio still needs an
// entry, because exchange() goes through all twelve ids.
struct RadioText {
    int id;
    const char *text;
    // Hidden radios count their rows separately from the visible ones, so the same row number may
    // appear in both.
    int column; // 0 left, 1 right, -1 hidden below the visible area
    int row;
};

// Builds the frame common to the four templates: group title, column labels, twelve radios, names
// field, note and the two buttons. The callers supply only the texts and positions that differ.
platform::DialogTemplate
selectTemplate(const char *name, const char *caption, const char *group,
               const std::vector<std::pair<const char *, platform::Rect>> &labels,
               const std::vector<RadioText> &radios, const char *note)
{
    platform::DialogTemplate form{name, caption, {262, 160}, {}};
    auto add = [&form](ControlKind kind, int id, const char *text, platform::Rect rect) {
        form.controls.push_back({kind, id, text, rect});
    };
    add(ControlKind::staticText, -1, group, {6, 4, 256, 13});
    for (const auto &[text, rect] : labels)
        add(ControlKind::staticText, -1, text, rect);
    // The twelve radios follow one another in id order: one group.
    for (int id = idFirstRadio; id < idFirstRadio + selectFlagCount; ++id) {
        // The lookup is by id, so the order of the list does not matter, but it must hold every id
        // from 785 to 796 because the result is dereferenced directly.
        const auto found = std::find_if(radios.begin(), radios.end(),
                                        [id](const RadioText &radio) { return radio.id == id; });
        // A hidden radio shares the left column's position; its vertical position alone takes it
        // out of view.
        const int left = found->column == 1 ? 136 : 12;
        // Rows are 12 units apart. A visible row 3 starts at 28 + 36 = 64, whereas hidden row 0
        // starts at 200, beyond the form's height of 160.
        const int top = found->column < 0 ? 200 + 12 * found->row : 28 + 12 * found->row;
        add(ControlKind::radio, id, found->text, {left, top, left + 120, top + 10});
    }
    add(ControlKind::staticText, -1, "Series Names", {6, 100, 254, 109});
    add(ControlKind::edit, idNames, "", {12, 111, 250, 123});
    add(ControlKind::staticText, -1, note, {12, 125, 250, 134});
    add(ControlKind::defaultButton, platform::buttonOk, "OK", {136, 140, 190, 154});
    add(ControlKind::pushButton, platform::buttonCancel, "Cancel", {196, 140, 250, 154});
    return form;
}

} // namespace

void SSelectTransfer::reset()
{
    *this = SSelectTransfer();
    // Runs after the assignment above, which restores the member defaults, including predicted =
    // 1, but leaves the names empty.
    names = inDialogCase(vstring("*F"));
}

void SSelectTransfer::assign(const SSelectTransfer &other)
{
    *this = other;
    // The whole-record copy brings the names over as they were; they are cased again here so that
    // the record follows the current setting even if the source was filled by hand.
    names = inDialogCase(other.names);
}

// Gives index access to the separate fields. The pointer leads into this record, so writing
// through it changes the selection. The index must lie in 0 to 11; it is not checked.
int *SSelectTransfer::flag(int i)
{
    // This order is the link between the fields, the rows of choices and the radio ids. Changing
    // it in one place alone would make a button or option word select another result.
    int *const flags[selectFlagCount] = {&predicted,   &predictedSE,   &filtered,
                                         &filteredSE,  &smoothed,      &smoothedSE,
                                         &residual,    &residualSE,    &standardizedResidual,
                                         &disturbance, &disturbanceSE, &standardizedDisturbance};
    return flags[i];
}

// Expects a record in which at most predicted is set, as after reset(), since that is the only
// flag it clears before setting the chosen one.
void SSelectTransfer::parseOptions(std::span<const vstring> options, const vstring &givenNames)
{
    if (errorPending())
        return;
    // Names are taken before the options are looked at, so they are stored even when there is no
    // option T or its word is unknown. A blank argument keeps the names already held.
    if (!givenNames.trimmed().isEmpty())
        names = inDialogCase(givenNames.trimmed());
    if (options.empty())
        return;
    vstring slots[optionSlotCount];
    // Copies into the fixed set of slots that the lookup by letter reads; slots without an option
    // stay empty, and options beyond optionSlotCount are ignored.
    for (std::size_t i = 0; i < options.size() && i < optionSlotCount; ++i)
        slots[i] = options[i];
    // The table's words are in upper case, so "smooth" becomes "SMOOTH", matches entry 4 and sets
    // smoothed.
    const vstring word = getOptionValueOfLetter('T', slots).upperCased();
    // Without a word the present selection stands, so a fresh record keeps predicted.
    if (word.isEmpty())
        return;
    predicted = 0;
    for (int i = 0; i < selectFlagCount; ++i)
        if (word == vstring(choices[i].word)) {
            *flag(i) = 1;
            return;
        }
    // Reached only when no entry matched. By then predicted is already cleared, so the record may
    // be left with no flag set.
    setErrorWithText(errInvalidArgument, vstring(), vstring(seriesTypeDetail) + " " + word);
}

bool SSelectTransfer::resultKind(bool states, std::uint32_t &kind, int &engine) const
{
    // Both outputs get a value before any return, so a caller that gets false still finds kind 0
    // and the filter engine.
    kind = 0;
    engine = resultEngineFilter;
    if (errorPending())
        return false;
    // flag() is not const because parseOptions and the dialog write through it; here the flags are
    // only read, so the record stays unchanged.
    auto *self = const_cast<SSelectTransfer *>(this);
    // The first set flag in field order decides, and later ones are ignored.
    for (int i = 0; i < selectFlagCount; ++i)
        if (*self->flag(i) != 0) {
            // Some results share a kind: for states, RESIDSE yields kalmanPredictedStateSe just as
            // PREDSE does. FILT yields kalmanFilteredState for states but 0 for signals, which
            // leads to the error below.
            kind = states ? choices[i].state : choices[i].signal;
            engine = states ? choices[i].stateEngine : choices[i].signalEngine;
            break;
        }
    if (kind == 0)
        setErrorWithText(errInvalidArgument, vstring(), vstring(seriesTypeDetail));
    return kind != 0;
}

int runSelectDialog(const char *templateName, SSelectTransfer &selection)
{
    // The dialog edits this copy, so whatever the controls write into it is dropped when the user
    // leaves without OK.
    SSelectTransfer answer;
    answer.assign(selection);
    SSelectDialog dialog(templateName, answer);
    if (dialog.Execute() != platform::buttonOk)
        return platform::buttonCancel;
    selection.assign(answer);
    return platform::buttonOk;
}

void installStateSpaceDialogs()
{
    installForecastDialog();
    installResultGraphDialogs();
    // Filtered and Filtered SE are hidden because their signal kinds in choices are 0, so
    // resultKind would reject them.
    platform::registerDialogTemplate(
        selectTemplate("SSignalSelect", "Signal Results", "Signal Series",
                       {{"One-step-ahead:", {12, 16, 120, 25}}, {"Smoothed:", {136, 16, 256, 25}}},
                       {{785, "&Predicted Signals", 0, 0},
                        {786, "Pre&dicted Signal SEs", 0, 1},
                        {787, "Filtered", -1, 0},
                        {788, "Filtered SE", -1, 1},
                        {789, "&Signal Estimates", 1, 0},
                        {790, "Signal Esti&mate SEs", 1, 1},
                        {791, "Prediction &Residuals", 0, 2},
                        {792, "Pr&ediction Residual SEs", 0, 3},
                        {793, "S&td. Prediction Residuals", 0, 4},
                        {794, "Distur&bance Estimates", 1, 2},
                        {795, "Dist&urbance Estimate SEs", 1, 3},
                        {796, "Std. D&isturbance Estimates", 1, 4}},
                       "Enter list of series names or a wildcard expression."));
    // The left column skips row 2, since a radio there would span 52 to 62 and run into the
    // "Filtered:" label at 54 to 63; row 3 starts just below it at 64. The hidden Residual and its
    // RMSE still have state kinds, so option T can choose them.
    platform::registerDialogTemplate(
        selectTemplate("SStateSelect", "State Results", "State Series",
                       {{"One-step-ahead:", {12, 16, 120, 25}},
                        {"Filtered:", {12, 54, 120, 63}},
                        {"Smoothed:", {136, 16, 256, 25}}},
                       {{785, "&Predicted States", 0, 0},
                        {786, "Pre&dicted State SEs", 0, 1},
                        {787, "&State Estimates", 0, 3},
                        {788, "S&tate Estimate SEs", 0, 4},
                        {789, "St&ate Estimates", 1, 0},
                        {790, "State Esti&mate SEs", 1, 1},
                        {791, "Residual", -1, 0},
                        {792, "Prediction Residual RMSE", -1, 2},
                        {793, "Std. Residual", -1, 1},
                        {794, "Distur&bance Estimates", 1, 2},
                        {795, "Disturba&nce Estimate SEs", 1, 3},
                        {796, "Std. Disturban&ce Estimates", 1, 4}},
                       "Enter list of series names or a wildcard expression"));
}

void installResultGraphDialogs()
{
    // The standard error choices are hidden here as well as the filtered ones, leaving five
    // visible radios that are packed into rows 0 to 2.
    platform::registerDialogTemplate(
        selectTemplate("SSignalSelectGraph", "Signal Graphs", "Signal Series",
                       {{"One-step-ahead:", {12, 16, 120, 25}}, {"Smoothed:", {136, 16, 256, 25}}},
                       {{785, "&Predicted Signals", 0, 0},
                        {786, "Predicted Signal SEs", -1, 0},
                        {787, "Filtered", -1, 1},
                        {788, "Filtered SE", -1, 2},
                        {789, "Si&gnal Estimates", 1, 0},
                        {790, "Signal Estimate SEs", -1, 3},
                        {791, "Prediction &Residuals", 0, 1},
                        {792, "Prediction Residual SEs", -1, 4},
                        {793, "&Std. Prediction Residuals", 0, 2},
                        {794, "&Disturbance Estimates", 1, 1},
                        {795, "Disturbance Estimate SEs", -1, 5},
                        {796, "S&td. Disturbance Estimates", 1, 2}},
                       ""));
    // Five results stay visible. The "Filtered:" label ends at 51, and its single radio sits in
    // row 3, from 64 to 74.
    platform::registerDialogTemplate(selectTemplate("SStateSelectGraph", "State Graph",
                                                    "State Series",
                                                    {{"One-step-ahead:", {12, 16, 120, 25}},
                                                     {"Filtered:", {12, 42, 120, 51}},
                                                     {"Smoothed:", {136, 16, 256, 25}}},
                                                    {{785, "&Predicted States", 0, 0},
                                                     {786, "Predicted State SEs", -1, 0},
                                                     {787, "&State Estimates", 0, 3},
                                                     {788, "State Estimate SEs", -1, 1},
                                                     {789, "St&ate Estimates", 1, 0},
                                                     {790, "State Estimate SEs", -1, 2},
                                                     {791, "Residual", -1, 3},
                                                     {792, "Prediction Residual RMSE", -1, 4},
                                                     {793, "Std. Residual", -1, 5},
                                                     {794, "&Disturbance Estimates", 1, 1},
                                                     {795, "Disturbance Estimate SEs", -1, 6},
                                                     {796, "Std. Dis&turbance Estimates", 1, 2}},
                                                    ""));
}

} // namespace zolvin
