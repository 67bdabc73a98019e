// correlogram_dialogs.cpp: the correlogram and lag specification dialogs. A count equal to the
// default is remembered as 0, so that it follows the sample size later.
#include "output/correlogram_dialogs.h"

#include "command/command_interpreter.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/text/number_text.h"
#include "output/correlogram.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

namespace {

// The same ids tie a control in the template to its field in exchange, so an id must change in
// both places at once. The command ids are not listed here: the templates use 1 for OK and 2 for
// Cancel.
enum CorrelogramControl : int {
    levelRadio = 685,
    firstDifferenceRadio = 686,
    secondDifferenceRadio = 687,
    identLagEdit = 701,
    lagEdit = 340,
};

// The lag fields' sizes, in characters.
constexpr int identLagField = 5;
constexpr int lagField = 4;
// The largest lag count the dialogs store.
constexpr int largestStoredLags = 200;
// Option byte 2 holds the difference order times this, plus a remainder kept as it is.
constexpr int dialogDifferenceStep = 7;

// Holds the record by reference, so the record must outlive the dialog; runIdentDialog keeps it in
// a local that it reads after the dialog is gone.
class IdentDialog final : public platform::Dialog {
public:
    explicit IdentDialog(IdentDialogData &data) : Dialog(nullptr, "IdentSpec"), data_(data) {}

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(levelRadio, data_.level);
        transfer.radio(firstDifferenceRadio, data_.firstDifference);
        transfer.radio(secondDifferenceRadio, data_.secondDifference);
        transfer.edit(identLagEdit, data_.lags, identLagField);
    }

private:
    IdentDialogData &data_;
};

class LagDialog final : public platform::Dialog {
public:
    explicit LagDialog(LagDialogData &data) : Dialog(nullptr, "LagSpec"), data_(data) {}

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(lagEdit, data_.lags, lagField);
    }

private:
    LagDialogData &data_;
};

// The form's name must equal the one IdentDialog passes to its base. Labels carry -1 because no
// field is exchanged with them.
platform::DialogTemplate identTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"IdentSpec", "Correlogram Specification", {180, 120}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Correlogram of", {8, 6, 100, 16}},
        {ControlKind::radio, levelRadio, "&Level", {16, 18, 100, 28}},
        {ControlKind::radio, firstDifferenceRadio, "&1st difference", {16, 30, 100, 40}},
        {ControlKind::radio, secondDifferenceRadio, "&2nd difference", {16, 42, 100, 52}},
        {ControlKind::staticText, -1, "Lags to include", {8, 60, 100, 70}},
        {ControlKind::edit, identLagEdit, "", {16, 72, 60, 84}},
        {ControlKind::defaultButton, 1, "OK", {120, 18, 170, 32}},
        {ControlKind::pushButton, 2, "Cancel", {120, 38, 170, 52}}};
    return form;
}

platform::DialogTemplate lagTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"LagSpec", "Lag Specification", {160, 60}, {}};
    form.controls = {{ControlKind::staticText, -1, "Lags to include:", {8, 8, 80, 18}},
                     {ControlKind::edit, lagEdit, "", {84, 6, 120, 18}},
                     {ControlKind::defaultButton, 1, "OK", {20, 36, 70, 50}},
                     {ControlKind::pushButton, 2, "Cancel", {90, 36, 140, 50}}};
    return form;
}

// The default lags for the current workfile's sample; 0 without one.
int currentDefaultLags()
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample())
        return 0;
    return defaultCorrelogramLags(*wf->currentSample());
}

} // namespace

IdentDialogData identDialogData(const nobject &object, int defaultLags)
{
    IdentDialogData data;
    // The cap folds higher orders into the last radio button: a byte of 35 gives 35 / 7 = 5 and
    // shows the second difference, as does 17 (17 / 7 = 2, remainder 3).
    const int difference = std::min(object.optionByte(2) / dialogDifferenceStep, 2);
    data.level = difference == 0 ? 1 : 0;
    data.firstDifference = difference == 1 ? 1 : 0;
    data.secondDifference = difference == 2 ? 1 : 0;
    const int stored = object.optionByte(1);
    // A stored 1 is shown as the default here, so writing the untouched field back turns it into
    // 0.
    data.lags = formatInt(stored >= 2 ? stored : defaultLags).toStdString();
    return data;
}

LagDialogData lagDialogData(const nobject &object, int defaultLags)
{
    // Unlike the correlogram dialog, a stored 1 is shown as it is and survives being written back.
    const int stored = object.optionByte(1);
    return LagDialogData{formatInt(stored > 0 ? stored : defaultLags).toStdString()};
}

int storedLagCount(const std::string &field, int defaultLags)
{
    std::size_t at = 0;
    while (at < field.size() && field[at] == ' ')
        ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '-' || field[at] == '+'))
        negative = field[at++] == '-';
    // Digits beyond what any count needs saturate rather than overflow.
    long long value = 0;
    // Capping at 1000000 in every round keeps value * 10 + 9 far inside long long, and the cap is
    // still above largestStoredLags, so 999999999999 ends as 200.
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at)
        value = std::min(value * 10 + (field[at] - '0'), 1000000LL);
    if (negative)
        value = -value;
    // 0 marks "use the default": with a default of 12, an entered 12 is stored as 0, and the lag
    // count then follows the sample instead of staying at 12.
    if (value == defaultLags)
        return 0;
    if (value >= largestStoredLags)
        return largestStoredLags;
    return value < 0 ? 0 : static_cast<int>(value);
}

void storeIdentDialogData(nobject &object, const IdentDialogData &data, int defaultLags)
{
    // Level wins over the other flags, and a record with no flag set counts as the second
    // difference.
    const int difference = data.level ? 0 : data.firstDifference ? 1 : 2;
    // The remainder is read from the old byte before it is overwritten: 25 is 3 x 7 + 4, so
    // choosing the first difference stores 4 + 7 = 11.
    object.setOptionByte(2, object.optionByte(2) % dialogDifferenceStep +
                                dialogDifferenceStep * difference);
    object.setOptionByte(1, storedLagCount(data.lags, defaultLags));
}

void storeLagDialogData(nobject &object, const LagDialogData &data, int defaultLags)
{
    object.setOptionByte(1, storedLagCount(data.lags, defaultLags));
}

int runIdentDialog(nobject &object)
{
    // One value serves both filling and storing. An untouched default is recognised only because
    // storedLagCount compares it with the number that was shown.
    const int defaultLags = currentDefaultLags();
    IdentDialogData data = identDialogData(object, defaultLags);
    const int result = executeDialog([&data] {
        IdentDialog dialog(data);
        return dialog.Execute();
    });
    // Runs whatever the result was. Even without new input this can change the bytes: with a
    // default of 12, a stored 12 becomes 0, and a difference order of 3 becomes 2.
    storeIdentDialogData(object, data, defaultLags);
    return result == 1 ? 1 : 2;
}

int runLagDialog(nobject &object)
{
    const int defaultLags = currentDefaultLags();
    LagDialogData data = lagDialogData(object, defaultLags);
    const int result = executeDialog([&data] {
        LagDialog dialog(data);
        return dialog.Execute();
    });
    // Only option byte 1 is written; the difference order in byte 2 stays as it was.
    storeLagDialogData(object, data, defaultLags);
    return result == 1 ? 1 : 2;
}

void installCorrelogramDialogs()
{
    platform::registerDialogTemplate(identTemplate());
    platform::registerDialogTemplate(lagTemplate());
}

} // namespace zolvin
