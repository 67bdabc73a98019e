// filter_support.cpp: the stretch of a filter, its output series, its words and its dialogs.
#include "stats/filters/filter_support.h"
#include "core/text/text_case.h"

#include "command/command_interpreter.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/string_tools.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "stats/filters/exponential_smoothing.h"
#include "stats/filters/hp_filter.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace zolvin {

// Prepares what a filter run needs from the user and the workfile: options from a dialog, a check
// of the output name, the stretch of observations, and the series that takes the result.
// hpFilterProcedure goes through them in that order, so a refused name or a short stretch ends the
// run before an output series is made. The functions share the current workfile and the pending
// error, and those that use the workfile stop when an error is already pending.
bool fitSampleOf(const series &source, const vstring &sampleText, FilterSample &stretch)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return false;
    auto made = std::make_shared<sample>(-1, nullptr);
    if (errorPending())
        return false;
    sample &s = *made;
    // The steps below narrow the sample, so they work on a new object and not on the workfile's
    // current sample.
    const bool set = sampleText.isEmpty() ? s.assign(*wf->currentSample()) : s.parse(sampleText, 0);
    if (!set || errorPending())
        return false;
    (void)s.excludeMissingOfSeries(
        std::span<const double>(source.storage(), static_cast<std::size_t>(wf->obsCount())), 0);
    // Must follow the exclusion, since missing values can open the gaps. With observations 0 to 9
    // and a missing value at 4, the last continuous stretch is 5 to 9: first 5, last 9, included
    // 5, cut true.
    stretch.cut = s.requireContinuous(0);
    stretch.first = s.first();
    stretch.last = s.last();
    stretch.included = s.included();
    stretch.smpl = std::move(made);
    // The stretch is already filled here even when an error is pending, so callers must go by the
    // result.
    return !errorPending();
}

// A name that is not in use passes. A null source skips the second test: hpFilterProcedure passes
// null because its solve may write over its own input.
bool checkOutputName(const vstring &name, const series *source)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return false;
    const object *found = wf->findObject(name, 0, false);
    if (found && found->typeCode() != typeSeries) {
        setErrorWithText(errWrongType, name, vstring());
        return false;
    }
    // Testing found first matters: with a null source and an unused name both pointers are null
    // and would compare equal.
    if (found && found == source) {
        setErrorWithText(errSameDestination, name, vstring());
        return false;
    }
    return true;
}

series *outputSeries(const vstring &name)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    // The cast gives null both for a missing name and for an object of another type, and both go
    // on to make a series. checkOutputName has to refuse the second case beforehand.
    auto *target = dynamic_cast<series *>(wf->findObject(name, 0, false));
    if (target)
        return target;
    // Held by a unique_ptr so that the early return below frees it.
    auto made = std::make_unique<series>(name, true, true);
    if (errorPending())
        return nullptr;
    return made.release();
}

series *storeOutputSeries(const vstring &name, std::span<const double> values)
{
    workfile *wf = currentWorkfile();
    series *target = outputSeries(name);
    if (!target)
        return nullptr;
    // Extra values are dropped, and a short span leaves the rest of the series as it was: 80
    // values in a workfile of 100 observations write places 0 to 79 only.
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(wf->obsCount()));
    std::copy_n(values.begin(), n, target->storage());
    return target;
}

// ---- Dialogs ---------------------------------------------------------------------------------

namespace {

// These ids tie a template's controls to the fields in exchange(), so both must use the same one.
enum FilterControl : int {
    hpNameEdit = 481,
    hpLambdaEdit = 482,
    smoothSingleRadio = 1501,
    smoothNoSeasonalRadio = 1502,
    smoothMultiplicativeRadio = 1503,
    smoothAdditiveRadio = 1504,
    smoothDoubleRadio = 1505,
    smoothAlphaEdit = 1506,
    smoothBetaEdit = 1507,
    smoothGammaEdit = 1508,
    smoothNameEdit = 1509,
    smoothCyclesEdit = 1510,
    smoothSampleEdit = 1511,
};

// Keeps only a reference, so the record must outlive the dialog. Lambda travels as text;
// readHpOptions parses it afterwards, limits it and replaces a negative entry.
class HpDialog final : public platform::Dialog {
public:
    explicit HpDialog(HpTransfer &record) : Dialog(nullptr, "HPFilterSpec"), record_(record) {}

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(hpNameEdit, record_.name, 16);
        transfer.edit(hpLambdaEdit, record_.lambda, 8);
    }

private:
    HpTransfer &record_;
};

class SmoothDialog final : public platform::Dialog {
public:
    explicit SmoothDialog(SmoothTransfer &record) : Dialog(nullptr, "SmoothSpec"), record_(record) {}

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // The flags follow the order of the ids, not of the form: Double is shown second but is
        // flag 4.
        transfer.radio(smoothSingleRadio, record_.methodFlags[0]);
        transfer.radio(smoothNoSeasonalRadio, record_.methodFlags[1]);
        transfer.radio(smoothMultiplicativeRadio, record_.methodFlags[2]);
        transfer.radio(smoothAdditiveRadio, record_.methodFlags[3]);
        transfer.radio(smoothDoubleRadio, record_.methodFlags[4]);
        transfer.edit(smoothAlphaEdit, record_.parameters[0], 8);
        transfer.edit(smoothBetaEdit, record_.parameters[1], 8);
        transfer.edit(smoothGammaEdit, record_.parameters[2], 8);
        transfer.edit(smoothNameEdit, record_.name, 16);
        transfer.edit(smoothCyclesEdit, record_.cycles, 8);
        transfer.edit(smoothSampleEdit, record_.sampleText, 128);
    }

private:
    SmoothTransfer &record_;
};

platform::DialogTemplate hpTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"HPFilterSpec", "Hodrick-Prescott Filter", {200, 90}, {}};
    // Rectangles are left, top, right, bottom: the OK button spans 130 to 190 across and 18 to 32
    // down. Captions share id -1, as no field is bound to them.
    form.controls = {{ControlKind::staticText, -1, "Smoothed series", {8, 8, 100, 18}},
                     {ControlKind::edit, hpNameEdit, "", {8, 20, 100, 32}},
                     {ControlKind::staticText, -1, "Lambda", {8, 40, 100, 50}},
                     {ControlKind::edit, hpLambdaEdit, "", {8, 52, 100, 64}},
                     {ControlKind::defaultButton, 1, "OK", {130, 18, 190, 32}},
                     {ControlKind::pushButton, 2, "Cancel", {130, 38, 190, 52}}};
    return form;
}

platform::DialogTemplate smoothTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"SmoothSpec", "Exponential Smoothing", {300, 200}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Smoothing method", {8, 6, 140, 16}},
        {ControlKind::radio, smoothSingleRadio, "&Single", {16, 18, 140, 28}},
        {ControlKind::radio, smoothDoubleRadio, "&Double", {16, 30, 140, 40}},
        {ControlKind::radio, smoothNoSeasonalRadio, "Holt-Winters - &No seasonal", {16, 42, 140, 52}},
        {ControlKind::radio, smoothAdditiveRadio, "Holt-Winters - &Additive", {16, 54, 140, 64}},
        {ControlKind::radio, smoothMultiplicativeRadio, "Holt-Winters - &Multiplicative",
         {16, 66, 140, 76}},
        {ControlKind::staticText, -1, "Alpha", {150, 18, 190, 28}},
        {ControlKind::edit, smoothAlphaEdit, "", {195, 16, 240, 28}},
        {ControlKind::staticText, -1, "Beta", {150, 32, 190, 42}},
        {ControlKind::edit, smoothBetaEdit, "", {195, 30, 240, 42}},
        {ControlKind::staticText, -1, "Gamma", {150, 46, 190, 56}},
        {ControlKind::edit, smoothGammaEdit, "", {195, 44, 240, 56}},
        {ControlKind::staticText, -1, "Smoothed series", {8, 90, 100, 100}},
        {ControlKind::edit, smoothNameEdit, "", {8, 102, 100, 114}},
        {ControlKind::staticText, -1, "Cycle for seasonal", {150, 90, 240, 100}},
        {ControlKind::edit, smoothCyclesEdit, "", {150, 102, 200, 114}},
        {ControlKind::staticText, -1, "Estimation sample", {8, 122, 140, 132}},
        {ControlKind::edit, smoothSampleEdit, "", {8, 134, 290, 146}},
        {ControlKind::defaultButton, 1, "OK", {60, 170, 120, 184}},
        {ControlKind::pushButton, 2, "Cancel", {160, 170, 220, 184}}};
    return form;
}

} // namespace

bool runHpDialog(HpTransfer &record)
{
    // The dialog is built inside the callback, so it exists only while executeDialog runs it; the
    // entries outlive it in the caller's record.
    const int result = executeDialog([&record] {
        HpDialog dialog(record);
        return dialog.Execute();
    });
    // 1 is the id of the OK button in the template. Any other result counts as cancelled, which
    // readHpOptions turns into the silent error.
    return result == 1;
}

bool runSmoothDialog(SmoothTransfer &record)
{
    const int result = executeDialog([&record] {
        SmoothDialog dialog(record);
        return dialog.Execute();
    });
    return result == 1;
}

// Has to run before either dialog is opened, because the dialog classes name their template by the
// same strings, "HPFilterSpec" and "SmoothSpec".
void installFilterDialogs()
{
    platform::registerDialogTemplate(hpTemplate());
    platform::registerDialogTemplate(smoothTemplate());
}

} // namespace zolvin
