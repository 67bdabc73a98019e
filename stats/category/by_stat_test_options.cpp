// by_stat_test_options.cpp: the options of the equality tests (option words, validation with its
// messages), their dialog in its two forms and the entry operation that fills a run's record.
#include "stats/category/by_stat_test_options.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/option_words.h"
#include "expr/scalar_evaluation.h"
#include "platform/ui/busy.h"
#include "platform/ui/resources.h"
#include "stats/category/by_stat_options.h"
#include "stats/category/category_options_internal.h"

#include <algorithm>

namespace zolvin {

namespace {

// Option items a command hands to its object.
constexpr std::size_t byTestOptionItems = 20;

// Selects one of the three tests.
void selectTest(ByStatTestTransfer &record, int means, int medians, int variances)
{
    // Writing all three flags in one go keeps exactly one test selected, which the radio buttons
    // rely on. After MEAN and then VAR the record holds 0, 0, 1, so no trace of the earlier word
    // remains.
    record.testMeans = means;
    record.testMedians = medians;
    record.testVariances = variances;
}

// The test words shared by both forms; false for another word.
bool applyTestWord(ByStatTestTransfer &record, std::string_view word)
{
    // The comparison is exact, and a false result hands the word back: the by-classification
    // reader then tries its own words, and the between-series reader tries C.
    if (word == "MEAN")
        selectTest(record, 1, 0, 0);
    else if (word == "MED" || word == "MEDIAN")
        selectTest(record, 0, 1, 0);
    else if (word == "VAR")
        selectTest(record, 0, 0, 1);
    else
        return false;
    return true;
}

// V/VAL, B/BINS and A/AVG with their value.
void applyTestValue(ByStatTestTransfer &record, std::string_view key, const vstring &value)
{
    // An item such as V with nothing after it leaves the default text and the binning flag as they
    // were.
    if (value.isEmpty())
        return;
    if (key == "V" || key == "VAL" || key == "B" || key == "BINS") {
        // An evaluation error stays set: the checks then fail and a program
        // ends with it.
        const long n = evaluateIntegerExpression(value);
        // The error test comes first because n means nothing after a failed evaluation. A failed
        // evaluation leaves the error pending, which stops the caller's loop at its next item. A
        // value such as 0 is passed over without an error, and reading goes on.
        if (errorPending() || n < 1)
            return;
        if (key == "B" || key == "BINS") {
            // The typed text is stored, not n, so validate() evaluates it again later. Unlike V
            // and A, this key switches no binning on: after NOV and NOA the bin count is kept but
            // not checked.
            record.maxBins = value.toStdString();
            return;
        }
        record.maxDistinctValues = value.toStdString();
        // A V value also turns its rule on, so the order of items matters: NOV then V=50 bins
        // above 50 values, while V=50 then NOV keeps the text 50 with the rule off.
        record.binByValues = 1;
        return;
    }
    if (key == "A" || key == "AVG") {
        const double x = evaluateScalarExpression(value);
        (void)dropRecoverableError();
        // The evaluation error is dropped before this test, so a bad average keeps the default "2"
        // and the remaining items are still read. Fractions such as 1.5 are accepted here, unlike
        // for V and B.
        if (!isNA(x) && x > 0) {
            record.minAverageCount = value.toStdString();
            record.binByAverage = 1;
        }
    }
}

} // namespace

// ---- The record ------------------------------------------------------------------------------

void ByStatTestTransfer::parseTestByOptions(const vstring &classifierList,
                                            std::span<const vstring> options)
{
    *this = ByStatTestTransfer();
    // This has to follow the reset above, which empties the list text.
    classifiers = classifierList.toStdString();
    // Calling first() with more than the span's size is undefined, hence the min; items after the
    // twentieth are ignored.
    const OptionWords words(options.first(std::min(options.size(), byTestOptionItems)));
    for (const OptionWords::Option &option : words.given()) {
        // The test sits at the top of the loop, so an error from the last item simply leaves the
        // loop still pending. Callers must check errorPending() themselves, as there is no return
        // value.
        if (errorPending())
            break;
        // An item with a value never reaches the plain words below, so MEAN=1 selects no test.
        if (option.hasValue) {
            applyTestValue(*this, option.word.view(), option.value);
            continue;
        }
        const std::string_view word = option.word.view();
        if (applyTestWord(*this, word))
            continue;
        if (word == "K" || word == "KEEPNA")
            naAsCategory = 1;
        else if (word == "D" || word == "DROPNA")
            naAsCategory = 0;
        else if (word == "NOV")
            binByValues = 0;
        else if (word == "NOA")
            binByAverage = 0;
    }
}

void ByStatTestTransfer::parseTestBetweenOptions(std::span<const vstring> options)
{
    *this = ByStatTestTransfer();
    // A fixed, non-empty list lets validate() pass its classifier check. The binning fields keep
    // their defaults 100, 2 and 5, which the other checks evaluate.
    classifiers = "Go";
    const OptionWords words(options.first(std::min(options.size(), byTestOptionItems)));
    for (const OptionWords::Option &option : words.given()) {
        // Items with values are skipped unevaluated, so this form cannot raise an evaluation error
        // while reading its options.
        if (option.hasValue)
            continue;
        const std::string_view word = option.word.view();
        if (!applyTestWord(*this, word) && word == "C")
            commonSample = 1;
    }
}

bool ByStatTestTransfer::validate()
{
    if (errorPending())
        return false;
    bool valid = true;
    // A failure is noted but does not end the checks, so one call can reset several texts. As a
    // result a second call may succeed where the first failed: a bin count of "0" fails once,
    // becomes "5" and then passes. An empty classifier list has no default and keeps failing.
    const auto fail = [&valid](const char *message) {
        showStatusText(message);
        valid = false;
    };
    if (vstring(classifiers).trimmed().isEmpty())
        fail("Please enter a list of series/groups");
    // A text is checked only while its flag is set; with the rule off, whatever it holds is left
    // alone.
    if (binByValues && byStatInteger(maxDistinctValues) < 1) {
        fail("Maximum number of distinct values must be positive integer");
        maxDistinctValues = "100";
    }
    if (binByAverage) {
        const double average = byStatScalar(minAverageCount);
        // The negated comparison also rejects a NaN, which average <= 0 would let through.
        if (isNA(average) || !(average > 0)) {
            fail("Minimum average category count must be positive number");
            minAverageCount = "2";
        }
    }
    // Both binning rules share the bin count, so either one makes it required.
    if ((binByValues || binByAverage) && byStatInteger(maxBins) < 1) {
        fail("Bin count must be a positive integer");
        maxBins = "5";
    }
    return valid;
}

ByStatTransfer ByStatTestTransfer::classifyRecord() const
{
    // Only the list, NA and binning fields are carried over. The statistic, display and margin
    // fields keep the defaults of ByStatTransfer, and the test choice and common-sample flag have
    // no counterpart there.
    ByStatTransfer record;
    record.classifiers = classifiers;
    record.naAsCategory = naAsCategory;
    record.binByValues = binByValues;
    record.maxDistinctValues = maxDistinctValues;
    record.binByAverage = binByAverage;
    record.minAverageCount = minAverageCount;
    record.maxBins = maxBins;
    return record;
}

// ---- The dialog ------------------------------------------------------------------------------

ByStatTestDialog::ByStatTestDialog(platform::Window *parent, ByStatTestTransfer &record,
                                   bool betweenSeries)
    : Dialog(parent, betweenSeries ? "BETWEENSERIESTEST" : "BYGROUPTEST"), record_(record),
      betweenSeries_(betweenSeries)
{
    // Ticking either box recomputes the enabled state of the edits that depend on it.
    for (int id : {byTestBinByValues, byTestBinByAverage})
        addCommand(id, [this] { updateControls(); });
}

bool ByStatTestDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // The enabled state is read from the check boxes, so this runs only once the base class has
    // set the window up.
    updateControls();
    return true;
}

void ByStatTestDialog::exchange(platform::Transfer &transfer)
{
    transfer.radio(byTestMeans, record_.testMeans);
    transfer.radio(byTestMedians, record_.testMedians);
    transfer.radio(byTestVariances, record_.testVariances);
    // The between-series template has none of the controls below, so the exchange ends here and
    // those record fields keep their values.
    if (betweenSeries_) {
        transfer.check(byTestCommonSample, record_.commonSample);
        return;
    }
    transfer.edit(byTestClassifiers, record_.classifiers, 0);
    transfer.check(byTestNaAsCategory, record_.naAsCategory);
    transfer.check(byTestBinByValues, record_.binByValues);
    transfer.edit(byTestMaxDistinctValues, record_.maxDistinctValues, 0);
    transfer.check(byTestBinByAverage, record_.binByAverage);
    transfer.edit(byTestMinAverageCount, record_.minAverageCount, 0);
    transfer.edit(byTestMaxBins, record_.maxBins, 0);
}

bool ByStatTestDialog::isChecked(int controlId) const
{
    // The cast yields null both for a missing control and for one that is not a button, and either
    // counts as unticked.
    const auto *button = dynamic_cast<const platform::Button *>(control(controlId));
    return button && button->isChecked();
}

void ByStatTestDialog::updateControls()
{
    if (betweenSeries_)
        return;
    const bool byValues = isChecked(byTestBinByValues);
    const bool byAverage = isChecked(byTestBinByAverage);
    const auto enable = [this](int id, bool on) {
        if (platform::Window *window = control(id))
            window->enableWindow(on);
    };
    enable(byTestMaxDistinctValues, byValues);
    enable(byTestMinAverageCount, byAverage);
    // With only the average rule ticked, the distinct-value edit is disabled while the average and
    // bin-count edits stay usable.
    enable(byTestMaxBins, byValues || byAverage);
}

// ---- The entry operation ---------------------------------------------------------------------

bool getByStatTestOptions(ByStatTestTransfer &record, bool betweenSeries,
                          const vstring &classifierList, std::span<const vstring> options,
                          bool optionsGiven)
{
    // With an error already pending, the record is left untouched.
    if (errorPending())
        return false;
    if (betweenSeries)
        record.parseTestBetweenOptions(options);
    else
        record.parseTestByOptions(classifierList, options);
    // At the screen a V or B value that failed to evaluate is dropped like an
    // A value, so that the dialog can mend it; a program ends with the error.
    if (shouldShowDialog() && !dropRecoverableError())
        return false;
    // In a program, a V or B value that failed to evaluate ends the run here with its own error
    // code, before the general one below could apply.
    if (errorPending())
        return false;
    // validate() runs here only when options were given and a dialog may be shown. Its resets are
    // then what the dialog displays.
    if (shouldShowDialog() && (!optionsGiven || !record.validate())) {
        for (;;) {
            // Each pass builds a new dialog over the same record, so the user's accepted entries
            // survive a failed check and only the bad texts return to their defaults.
            const int result = executeDialog([&record, betweenSeries] {
                ByStatTestDialog dialog(platform::shellWindows().frame, record, betweenSeries);
                return dialog.Execute();
            });
            // 1 is the id of the OK button in the template; any other result counts as cancelling.
            if (result != 1) {
                setErrorCode(errSilent);
                clearStatusLine();
                return false;
            }
            // Without a screen nobody can correct the record, and an empty list would repeat the
            // loop forever, so one pass is enough there. validate() stands first so that its
            // resets happen in either case.
            if (record.validate() || byStatDialogsWithoutScreen())
                break;
        }
    }
    // Clearing before the last check removes messages from earlier passes while letting a message
    // from this check stay visible.
    clearStatusLine();
    if (!record.validate()) {
        // A pending error is more specific than the general code, so it is not overwritten.
        if (!errorPending())
            setErrorCode(errBatchMode);
        return false;
    }
    return true;
}

namespace {

// The controls of one form in creation order, with their labels.
platform::DialogTemplate byTestTemplate(bool betweenSeries)
{
    using platform::ControlKind;
    // The template name must match the one the ByStatTestDialog constructor picks for the same
    // flag.
    platform::DialogTemplate form{betweenSeries ? "BETWEENSERIESTEST" : "BYGROUPTEST",
                                  betweenSeries ? "Test Between Series" : "Tests By Classification",
                                  {280, 150},
                                  {}};
    form.controls.push_back({ControlKind::staticText, -1, "Test equality of", {8, 4, 120, 12}});
    // Control ids need to be unique only within one form: 1497 and 1498 are the quantile controls
    // in ByStatDialog.
    form.controls.push_back({ControlKind::radio, byTestMeans, "&Mean", {12, 16, 100, 26}});
    form.controls.push_back({ControlKind::radio, byTestMedians, "Me&dian", {12, 28, 100, 38}});
    form.controls.push_back({ControlKind::radio, byTestVariances, "&Variance", {12, 40, 100, 50}});
    if (betweenSeries) {
        form.controls.push_back(
            {ControlKind::check, byTestCommonSample, "Common Sample", {12, 60, 140, 70}});
    } else {
        form.controls.push_back(
            {ControlKind::staticText, -1, "&Series/Group for classify", {8, 60, 270, 68}});
        form.controls.push_back({ControlKind::edit, byTestClassifiers, "", {8, 72, 270, 84}});
        form.controls.push_back(
            {ControlKind::check, byTestNaAsCategory, "Treat &NAs as category", {140, 16, 270, 26}});
        form.controls.push_back(
            {ControlKind::check, byTestBinByValues, "# of va&lues >", {144, 30, 226, 40}});
        form.controls.push_back(
            {ControlKind::edit, byTestMaxDistinctValues, "", {230, 30, 270, 40}});
        form.controls.push_back(
            {ControlKind::check, byTestBinByAverage, "Avg. &count <", {144, 44, 226, 54}});
        form.controls.push_back({ControlKind::edit, byTestMinAverageCount, "", {230, 44, 270, 54}});
        form.controls.push_back(
            {ControlKind::staticText, -1, "Max # of &bins: ", {144, 88, 226, 98}});
        form.controls.push_back({ControlKind::edit, byTestMaxBins, "", {230, 88, 270, 98}});
    }
    form.controls.push_back({ControlKind::defaultButton, 1, "OK", {60, 126, 110, 140}});
    form.controls.push_back({ControlKind::pushButton, 2, "Cancel", {150, 126, 200, 140}});
    return form;
}

} // namespace

void installByStatTestDialogs()
{
    // Both forms have to be registered before a ByStatTestDialog runs, since it refers to its
    // template by name.
    platform::registerDialogTemplate(byTestTemplate(false));
    platform::registerDialogTemplate(byTestTemplate(true));
}

} // namespace zolvin
