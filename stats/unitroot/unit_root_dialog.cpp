// unit_root_dialog.cpp: the "Unit Root Test" dialog, its template and remembered record, and the
// test's side of it: proposals from the series, the record read into the settings.
#include "stats/unitroot/unit_root_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/object_window.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_procedure.h"
#include "stats/unitroot/unit_root_regressions.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace zolvin {

namespace {

using platform::Button;
using platform::ControlKind;
using platform::DropDownList;
using platform::ShowCommand;
using platform::Window;

constexpr int textSize = 8; // seven characters and the terminating zero

// The position in this list is the dialog's test index. The types table in readDialogRecord,
// defaultSpectralItem and the comparisons of t in updateControls all count on this order, so a new
// or moved entry has to be changed in each of them.
const char *const testNames[] = {"Augmented Dickey-Fuller",
                                 "Dickey-Fuller GLS (ERS)",
                                 "Phillips-Perron",
                                 "Kwiatkowski-Phillips-Schmidt-Shin",
                                 "Elliott-Rothenberg-Stock Point-Optimal",
                                 "Ng-Perron"};
// Serves both the lag length list and the autoregressive spectral list. readDialogRecord stores
// the position plus 1 as lagCriterion, because 0 there means a fixed lag: Hannan-Quinn at position
// 2 becomes 3.
const char *const criterionNames[] = {"Akaike Info Criterion",  "Schwartz Info Criterion",
                                      "Hannan-Quinn Criterion", "Modified Akaike",
                                      "Modified Schwartz",      "Modified Hannan-Quinn"};
const char *const bandwidthMethodNames[] = {"Newey-West Bandwidth", "Andrews Bandwidth"};
// In the dialog these names follow the "Default" item, so position i here is item i + 1 of the
// list. The autoregressive methods are therefore items 4 to 6, the range unitRootDialogUsesAR
// tests for.
const char *const spectralMethodNames[] = {"Bartlett kernel",
                                           "Parzen kernel",
                                           "Quadratic spectral kernel",
                                           "AR spectral - OLS",
                                           "AR spectral - OLS detrended",
                                           "AR spectral - GLS detrended"};

// Item 0 of the spectral method list for the test index.
const char *defaultSpectralItem(int testIndex)
{
    // The wording has to agree with the way readDialogRecord resolves item 0: OLS for index 4,
    // GLS-detrended for index 5, Bartlett for the rest.
    return testIndex == 4   ? "Default  (AR spectral OLS)"
           : testIndex == 5 ? "Default  (AR GLS-detrended)"
                            : "Default  (Bartlett kernel)";
}

platform::DialogTemplate unitRootTemplate()
{
    // Texts with id -1 stay as they are, while texts with an id of their own are shown, hidden or
    // relabelled by updateControls. The OK button's id 1 is the one answer runDialog accepts.
    platform::DialogTemplate form{"UROOT", "Unit Root Test", {330, 250}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Test type", {6, 4, 200, 14}},
        {ControlKind::dropDownList, urTestCombo, "", {10, 16, 196, 90}},
        {ControlKind::staticText, -1, "Test for unit root in", {6, 34, 110, 44}},
        {ControlKind::radio, urLevelRadio, "&Level", {10, 46, 106, 56}},
        {ControlKind::radio, urFirstDifferenceRadio, "&1st difference", {10, 58, 106, 68}},
        {ControlKind::radio, urSecondDifferenceRadio, "&2nd difference", {10, 70, 106, 80}},
        {ControlKind::staticText, -1, "Include in test equation", {6, 88, 110, 98}},
        {ControlKind::radio, urInterceptRadio, "&Intercept", {10, 100, 106, 110}},
        {ControlKind::radio, urTrendRadio, "&Trend and intercept", {10, 112, 106, 122}},
        {ControlKind::radio, urNoTermsRadio, "&None", {10, 124, 106, 134}},
        {ControlKind::staticText, urLagGroup, "Lag length", {120, 34, 324, 44}},
        {ControlKind::radio, urAutomaticLagRadio, "&Automatic selection:", {124, 46, 220, 56}},
        {ControlKind::dropDownList, urLagCriterionCombo, "", {136, 58, 300, 120}},
        {ControlKind::staticText, urMaxLagLabel, "Ma&ximum lags:", {136, 76, 200, 86}},
        {ControlKind::edit, urMaxLagEdit, "", {204, 74, 240, 86}},
        {ControlKind::radio, urUserLagRadio, "&User specified:", {124, 92, 200, 102}},
        {ControlKind::edit, urUserLagEdit, "", {204, 90, 240, 102}},
        {ControlKind::staticText,
         urSpectralGroup,
         "Spectral estimation method",
         {120, 110, 324, 120}},
        {ControlKind::dropDownList, urSpectralMethodCombo, "", {124, 122, 300, 190}},
        {ControlKind::staticText,
         urBandwidthGroup,
         "Lag truncation selection",
         {120, 140, 324, 150}},
        {ControlKind::radio,
         urAutomaticBandwidthRadio,
         "Automatic &selection:",
         {124, 152, 220, 162}},
        {ControlKind::dropDownList, urBandwidthChoiceCombo, "", {136, 164, 300, 220}},
        {ControlKind::radio, urUserBandwidthRadio, "&User specified:", {124, 182, 200, 192}},
        {ControlKind::edit, urBandwidthEdit, "", {204, 180, 240, 192}},
        {ControlKind::staticText, urSpectralMaxLagLabel, "Ma&ximum lags:", {136, 198, 200, 208}},
        {ControlKind::edit, urSpectralMaxLagEdit, "", {204, 196, 240, 208}},
        {ControlKind::defaultButton, 1, "OK", {190, 228, 250, 244}},
        {ControlKind::pushButton, 2, "Cancel", {260, 228, 320, 244}}};
    return form;
}

// The integer at the start of a text as typed; 0 without digits.
int leadingInteger(const std::string &text)
{
    // Parsing stops at the first character that is not part of the integer, so "4.7" gives 4, and
    // a sign is kept, so "-3" gives -3. No range is checked here.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Callers pass the result of a dynamic_cast directly, so a missing control arrives as null and is
// skipped. The list is emptied first because updateControls refills the same lists after each
// change, and the selection has to be set again after that.
void fillList(DropDownList *list, std::initializer_list<const char *> items, int selected)
{
    if (!list)
        return;
    list->clear();
    for (const char *item : items)
        list->addItem(item);
    (void)list->select(selected);
}

void fillCriteria(DropDownList *list, int selected)
{
    fillList(list,
             {criterionNames[0], criterionNames[1], criterionNames[2], criterionNames[3],
              criterionNames[4], criterionNames[5]},
             selected);
}

} // namespace

// One record for the whole run of the program, returned by reference so that runDialog can
// overwrite it once a dialog was accepted.
UnitRootDialogRecord &rememberedUnitRootRecord()
{
    static UnitRootDialogRecord record;
    return record;
}

// Item 0 depends on the test, so both indexes are needed: (test 4, item 0) is autoregressive,
// (test 2, item 0) is a kernel, and (test 2, item 5) is autoregressive for any test. It has to
// give the same split as the method chosen in readDialogRecord.
bool unitRootDialogUsesAR(int testIndex, int spectralMethodIndex)
{
    return spectralMethodIndex >= 4 ||
           (spectralMethodIndex == 0 && (testIndex == 4 || testIndex == 5));
}

// The record is held by reference and must outlive the dialog. The list handlers write to it at
// once, before OK is pressed, so a caller that wants Cancel to change nothing has to pass a copy.
UnitRootSpecDialog::UnitRootSpecDialog(Window *parent, UnitRootDialogRecord &record)
    : Dialog(parent, "UROOT"), record_(record)
{
    addCommand(urTestCombo, [this] { testTypeChanged(); });
    addCommand(urLagCriterionCombo, [this] { lagCriterionChanged(); });
    addCommand(urSpectralMethodCombo, [this] { spectralMethodChanged(); });
    addCommand(urBandwidthChoiceCombo, [this] { bandwidthChoiceChanged(); });
    // The automatic and user-specified radios work as pairs: each handler clears the partner and
    // then refreshes which fields are enabled.
    addCommand(urAutomaticLagRadio,
               [this] { pairedRadioClicked(urAutomaticLagRadio, urUserLagRadio); });
    addCommand(urUserLagRadio, [this] { pairedRadioClicked(urUserLagRadio, urAutomaticLagRadio); });
    addCommand(urAutomaticBandwidthRadio,
               [this] { pairedRadioClicked(urAutomaticBandwidthRadio, urUserBandwidthRadio); });
    addCommand(urUserBandwidthRadio,
               [this] { pairedRadioClicked(urUserBandwidthRadio, urAutomaticBandwidthRadio); });
}

// Moves the radios and edit texts only. The list selections are absent because the change handlers
// store them in the record as they happen.
void UnitRootSpecDialog::exchange(platform::Transfer &transfer)
{
    transfer.radio(urLevelRadio, record_.level);
    transfer.radio(urFirstDifferenceRadio, record_.firstDifference);
    transfer.radio(urSecondDifferenceRadio, record_.secondDifference);
    transfer.radio(urInterceptRadio, record_.intercept);
    transfer.radio(urTrendRadio, record_.trendAndIntercept);
    transfer.radio(urNoTermsRadio, record_.noTerms);
    transfer.radio(urAutomaticLagRadio, record_.automaticLag);
    transfer.radio(urUserLagRadio, record_.userLag);
    transfer.edit(urUserLagEdit, record_.userLagText, textSize);
    transfer.edit(urMaxLagEdit, record_.maxLagText, textSize);
    transfer.radio(urAutomaticBandwidthRadio, record_.automaticBandwidth);
    transfer.radio(urUserBandwidthRadio, record_.userBandwidth);
    transfer.edit(urSpectralMaxLagEdit, record_.spectralMaxLagText, textSize);
    transfer.edit(urBandwidthEdit, record_.bandwidthText, textSize);
}

bool UnitRootSpecDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // Every control starts shown; updateControls hides the group the test does not use.
    for (Window *child : children())
        child->Show(ShowCommand::show);
    // Has to be filled before updateControls runs, which takes the current test from this list's
    // selection.
    fillList(dynamic_cast<DropDownList *>(control(urTestCombo)),
             {testNames[0], testNames[1], testNames[2], testNames[3], testNames[4], testNames[5]},
             record_.testIndex);
    // updateControls never refills this list, so its items and order hold for as long as the
    // dialog is open.
    fillCriteria(dynamic_cast<DropDownList *>(control(urLagCriterionCombo)),
                 record_.lagCriterionIndex);
    // A starting content; updateControls replaces it with criteria or bandwidth rules according to
    // the spectral method.
    fillCriteria(dynamic_cast<DropDownList *>(control(urBandwidthChoiceCombo)),
                 record_.spectralCriterionIndex);
    updateControls();
    return true;
}

// Derives the state of the whole dialog afresh from the test list, the radios and the record.
// Handlers must store their new selection in the record before calling it, since the spectral
// lists are rebuilt from the record at the end and would otherwise jump back to the old choice.
void UnitRootSpecDialog::updateControls()
{
    auto button = [this](int id) { return dynamic_cast<Button *>(control(id)); };
    auto isChecked = [&button](int id) {
        const Button *radio = button(id);
        return radio && radio->isChecked();
    };
    auto enable = [this](int id, bool enabled) {
        if (Window *item = control(id))
            item->enableWindow(enabled);
    };
    auto show = [this](std::initializer_list<int> ids, bool shown) {
        for (int id : ids)
            if (Window *item = control(id))
                item->Show(shown ? ShowCommand::show : ShowCommand::hide);
    };
    const auto *testList = dynamic_cast<DropDownList *>(control(urTestCombo));
    // The record's index stands in only when the list control itself is missing.
    const int t = testList ? testList->selected() : record_.testIndex;

    // 1. Tests that need deterministic terms do without "None".
    const bool termsOptional = t == 0 || t == 2;
    // Going from Augmented Dickey-Fuller to KPSS with "None" chosen checks the intercept before
    // "None" is disabled. A choice of trend and intercept is left alone.
    if (!termsOptional && isChecked(urNoTermsRadio))
        if (Button *intercept = button(urInterceptRadio))
            intercept->setChecked(true);
    enable(urNoTermsRadio, termsOptional);

    const std::initializer_list<int> lagGroup = {
        urLagGroup,   urAutomaticLagRadio, urLagCriterionCombo, urMaxLagLabel,
        urMaxLagEdit, urUserLagRadio,      urUserLagEdit};
    // The spectral maximum lag controls are kept out of this group because their visibility also
    // depends on the method and on automatic selection.
    const std::initializer_list<int> spectralGroup = {
        urSpectralGroup,           urSpectralMethodCombo, urBandwidthGroup,
        urAutomaticBandwidthRadio, urUserBandwidthRadio,  urBandwidthEdit,
        urBandwidthChoiceCombo};
    // The method comes from the record, not from its list, which is only refilled further down.
    const bool ar = unitRootDialogUsesAR(t, record_.spectralMethodIndex);
    // The same split as in readDialogRecord: the two Dickey-Fuller tests need a lag length, the
    // other four a spectral estimate.
    if (t == 0 || t == 1) {
        // 2. The lag-length group.
        const bool automatic = isChecked(urAutomaticLagRadio);
        enable(urLagCriterionCombo, automatic);
        enable(urMaxLagEdit, automatic);
        enable(urMaxLagLabel, automatic);
        enable(urUserLagEdit, isChecked(urUserLagRadio));
        show(lagGroup, true);
        show(spectralGroup, false);
        show({urSpectralMaxLagLabel, urSpectralMaxLagEdit}, false);
    } else {
        // 3. The spectral group.
        const bool automatic = isChecked(urAutomaticBandwidthRadio);
        enable(urBandwidthChoiceCombo, automatic);
        enable(urBandwidthEdit, isChecked(urUserBandwidthRadio));
        // The user's number means a lag for an autoregression and a bandwidth for a kernel, so the
        // heading follows the method.
        if (auto *group = dynamic_cast<platform::Control *>(control(urBandwidthGroup)))
            group->setText(ar ? "Lag length" : "Bandwidth");
        show(lagGroup, false);
        show(spectralGroup, true);
        // Shown in just the case where readDialogRecord reads this field: an autoregressive method
        // with automatic selection.
        show({urSpectralMaxLagLabel, urSpectralMaxLagEdit}, automatic && ar);
    }
    // 4. The spectral methods, item 0 naming the test's default.
    fillList(dynamic_cast<DropDownList *>(control(urSpectralMethodCombo)),
             {defaultSpectralItem(t), spectralMethodNames[0], spectralMethodNames[1],
              spectralMethodNames[2], spectralMethodNames[3], spectralMethodNames[4],
              spectralMethodNames[5]},
             record_.spectralMethodIndex);
    // 5. The criteria of an autoregression, or the bandwidth rules of a kernel.
    auto *choices = dynamic_cast<DropDownList *>(control(urBandwidthChoiceCombo));
    // The criteria and the bandwidth rules share one list but have separate indexes in the record,
    // so switching from a kernel to an autoregression and back brings the earlier rule back.
    if (ar)
        fillCriteria(choices, record_.spectralCriterionIndex);
    else
        fillList(choices, {bandwidthMethodNames[0], bandwidthMethodNames[1]},
                 record_.bandwidthMethodIndex);
}

// A negative selection means that no item is chosen; the record then keeps its last valid index.
// The other list handlers follow the same rule.
void UnitRootSpecDialog::testTypeChanged()
{
    if (const auto *list = dynamic_cast<DropDownList *>(control(urTestCombo));
        list && list->selected() >= 0)
        record_.testIndex = list->selected();
    updateControls();
}

void UnitRootSpecDialog::lagCriterionChanged()
{
    if (const auto *list = dynamic_cast<DropDownList *>(control(urLagCriterionCombo));
        list && list->selected() >= 0)
        record_.lagCriterionIndex = list->selected();
    updateControls();
}

// A new method can change the list of choices from bandwidth rules to criteria, and with it the
// heading and the maximum lag field, hence the full refresh.
void UnitRootSpecDialog::spectralMethodChanged()
{
    if (const auto *list = dynamic_cast<DropDownList *>(control(urSpectralMethodCombo));
        list && list->selected() >= 0)
        record_.spectralMethodIndex = list->selected();
    updateControls();
}

void UnitRootSpecDialog::bandwidthChoiceChanged()
{
    if (const auto *list = dynamic_cast<DropDownList *>(control(urBandwidthChoiceCombo));
        list && list->selected() >= 0) {
        // The same item number has two meanings, so the test that filled the list decides where it
        // goes: item 1 is Andrews under a kernel but Schwartz under an autoregression.
        if (unitRootDialogUsesAR(record_.testIndex, record_.spectralMethodIndex))
            record_.spectralCriterionIndex = list->selected();
        else
            record_.bandwidthMethodIndex = list->selected();
    }
    updateControls();
}

// Clears the partner only when the clicked radio really is checked. updateControls reads both
// radios of a pair to enable their fields, so it has to run after the partner is cleared.
void UnitRootSpecDialog::pairedRadioClicked(int clicked, int other)
{
    auto *pressed = dynamic_cast<Button *>(control(clicked));
    auto *partner = dynamic_cast<Button *>(control(other));
    if (pressed && partner && pressed->isChecked())
        partner->setChecked(false);
    updateControls();
}

int showUnitRootDialog(Window *parent, UnitRootDialogRecord &record)
{
    // The dialog finds its template by name, so the template has to be registered before the
    // dialog is constructed.
    registerUnitRootDialogTemplate();
    Window *owner = parent ? parent : platform::shellWindows().frame;
    // The lambda owns the dialog, which is destroyed as soon as Execute returns; what the user
    // chose survives only in the caller's record.
    return executeDialog([owner, &record] {
        UnitRootSpecDialog dialog(owner, record);
        return dialog.Execute();
    });
}

void registerUnitRootDialogTemplate()
{
    // The lookup makes repeated calls harmless, so each showing of the dialog can call this.
    if (!platform::findDialogTemplate("UROOT"))
        platform::registerDialogTemplate(unitRootTemplate());
}

// ---- The test's side ---------------------------------------------------------------------

void UnitRootTest::fillDialogRecord(UnitRootDialogRecord &record)
{
    // 1. The observations of the level.
    const int n = countDifferencedObservations(*testedSeries, testSample, 0);
    // A failure while counting stays pending, and the record is left unchanged; runDialog checks
    // for it before opening the dialog.
    if (errorPending())
        return;
    if (n < 1) {
        setErrorCode(errInsufficientObservations);
        return;
    }
    const char *own = testedSeries->name();
    // Cut to the same length as the stored name, so the comparisons below set like against like. A
    // series without a name counts as an empty text.
    const std::string name = std::string(own ? own : "").substr(0, 31);
    // 2. Another length or series: the maximum lags proposed again.
    if (n != record.rememberedObservations || name != record.rememberedName) {
        // The proposal grows with the fourth root of the length: n = 100 gives 12, and n = 62
        // gives 10.6, cut to 10.
        const int maxLag = static_cast<int>(std::trunc(12.0 * std::pow(n / 100.0, 0.25)));
        record.maxLagText = std::to_string(maxLag);
        record.spectralMaxLagText = record.maxLagText;
    }
    // 3. Another series: the lag and bandwidth proposed again.
    if (name != record.rememberedName) {
        // Steps by length: 60 observations propose 1 lag, 62 propose 2 and 101 propose 4. With the
        // same series and a new sample, the user's own lag and bandwidth are kept.
        record.userLagText = n <= 60 ? "1" : n <= 100 ? "2" : "4";
        // For n = 62 this is 4 * 0.62^(2/9) = 3.6, so 3 is proposed; n = 100 gives 4.
        const double bandwidth = std::floor(4.0 * std::pow(n / 100.0, 2.0 / 9.0));
        record.bandwidthText = std::to_string(static_cast<int>(std::trunc(bandwidth)));
    }
    // 4. Remembered for the next use.
    record.rememberedName = name;
    // This goes into the caller's record, which is a working copy in runDialog. After a cancelled
    // dialog the old name and length still stand, and the proposals are made again next time.
    record.rememberedObservations = n;
}

void UnitRootTest::readDialogRecord(const UnitRootDialogRecord &record)
{
    // Options that the branches below do not set keep their reset values, so nothing from an
    // earlier run carries over.
    resetOptions();
    // 1. The test.
    static const int types[] = {adfTest, dfglsTest, ppTest, kpssTest, ersTest, ngPerronTest};
    // An index outside the list falls back to the augmented Dickey-Fuller test.
    testType = record.testIndex >= 0 && record.testIndex < 6 ? types[record.testIndex] : adfTest;
    // 2. Difference order and deterministic terms.
    differenceOrder = record.firstDifference ? 1 : record.secondDifference ? 2 : 0;
    // With none of the three radios set, the intercept applies.
    exogenous = record.noTerms ? 0 : record.trendAndIntercept ? 2 : 1;
    spectralMethod = bartlettKernel;
    if (testType == adfTest || testType == dfglsTest) {
        // 3. The lag length.
        if (record.automaticLag) {
            // The shift by 1 keeps 0 free for the fixed lag below: Akaike, item 0, becomes
            // criterion 1.
            lagCriterion = record.lagCriterionIndex + 1;
            maxLag = leadingInteger(record.maxLagText);
        } else if (record.userLag) {
            lagCriterion = 0;
            lagLength = leadingInteger(record.userLagText);
        }
        return;
    }
    // 4. The spectral method and its bandwidth or lag.
    static const int methods[] = {
        bartlettKernel,        bartlettKernel,       parzenKernel,        quadraticSpectralKernel,
        spectralOlsRegression, spectralOlsDetrended, spectralGlsDetrended};
    // Seven items, because the default comes before the six named methods. Items 0 and 1 both map
    // to the Bartlett kernel, and only item 0 is then adjusted to the test.
    const int index = record.spectralMethodIndex >= 0 && record.spectralMethodIndex < 7
                          ? record.spectralMethodIndex
                          : 0;
    spectralMethod = methods[index];
    if (index == 0 && testType == ersTest)
        spectralMethod = spectralOlsRegression;
    else if (index == 0 && testType == ngPerronTest)
        spectralMethod = spectralGlsDetrended;
    // Checked before the kind of method, because a typed value replaces automatic selection for
    // kernels and autoregressions alike. It is read as a real number, so "3.5" remains 3.5.
    if (record.userBandwidth) {
        bandwidthMethod = 0;
        bandwidth = std::strtod(record.bandwidthText.c_str(), nullptr);
    } else if (spectralMethod < spectralOlsRegression) {
        // The comparison relies on the kernel constants being numbered below spectralOlsRegression
        // and the autoregressive ones from it upwards.
        bandwidthMethod = record.bandwidthMethodIndex == 1 ? andrewsMethod : neweyWestMethod;
    } else {
        // An autoregression chooses its lag by the same criterion numbers and maximum lag setting
        // as the Dickey-Fuller tests.
        lagCriterion = record.spectralCriterionIndex + 1;
        maxLag = leadingInteger(record.spectralMaxLagText);
        bandwidthMethod = criterionLagMethod;
    }
}

int UnitRootTest::runDialog()
{
    // 1-2. A working copy with the proposals of this series.
    if (errorPending())
        return 2;
    // The dialog's handlers change the record they are given while it is open, so they get a copy
    // and Cancel leaves the remembered one intact.
    UnitRootDialogRecord record = rememberedUnitRootRecord();
    fillDialogRecord(record);
    if (errorPending())
        return 2;
    // 3. The dialog, over the series' window.
    auto *parent = dynamic_cast<Window *>(testedSeries->window());
    // A series without an open window gives a null parent, and the dialog then belongs to the
    // program's main frame.
    const int answer = showUnitRootDialog(parent, record);
    // The break check runs only after OK. A break counts as a cancel: 2 is returned, with the
    // test's settings and the remembered record unchanged.
    if (answer != 1 || pumpAndCheckBreak() != 0)
        return 2;
    // 4. The settings, and the record kept for the next use.
    readDialogRecord(record);
    rememberedUnitRootRecord() = record;
    return 0;
}

} // namespace zolvin
