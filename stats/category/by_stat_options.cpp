// by_stat_options.cpp: the options of statistics by classification (option words, validation with
// its messages, the layout they choose), the quantile definition, the two dialogs and the entry
// operation that fills a run's record.
#include "stats/category/by_stat_options.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/option_words.h"
#include "core/text/text_case.h"
#include "expr/scalar_evaluation.h"
#include "platform/ui/busy.h"
#include "platform/ui/resources.h"
#include "stats/category/category_options_internal.h"
#include "stats/category/mesh_layout.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace zolvin {

namespace {

// Option items a command hands to its object.
constexpr std::size_t byStatOptionItems = 20;

// A word that sets or clears one flag of the record.
struct ByStatWord {
    const char *word;
    // A pointer to member lets one table drive many int fields of the record, so a new flag word
    // needs only a row in byStatWords and no new branch in the parser.
    int ByStatTransfer::*field;
    int value;
};

// Several words may share a field, and they are applied in the order given, so the later one wins:
// MEAN followed by NOMEAN leaves mean at 0. The margin words here can only clear their flags, so
// margins stay on only if the record starts with them on.
const ByStatWord byStatWords[] = {
    {"K", &ByStatTransfer::naAsCategory, 1},
    {"KEEPNA", &ByStatTransfer::naAsCategory, 1},
    {"D", &ByStatTransfer::naAsCategory, 0},
    {"DROPNA", &ByStatTransfer::naAsCategory, 0},
    {"NOR", &ByStatTransfer::rowMargins, 0},
    {"NOC", &ByStatTransfer::columnMargins, 0},
    {"NOM", &ByStatTransfer::tableMargins, 0},
    {"NOS", &ByStatTransfer::subMargins, 0},
    {"NOV", &ByStatTransfer::binByValues, 0},
    {"NOA", &ByStatTransfer::binByAverage, 0},
    {"SP", &ByStatTransfer::sparseLabels, 1},
    {"MEAN", &ByStatTransfer::mean, 1},
    {"NOMEAN", &ByStatTransfer::mean, 0},
    {"SUM", &ByStatTransfer::sum, 1},
    {"MED", &ByStatTransfer::median, 1},
    {"MEDIAN", &ByStatTransfer::median, 1},
    {"MAX", &ByStatTransfer::maximum, 1},
    {"MIN", &ByStatTransfer::minimum, 1},
    {"STD", &ByStatTransfer::standardDeviation, 1},
    {"NOSTD", &ByStatTransfer::standardDeviation, 0},
    {"SKEW", &ByStatTransfer::skewness, 1},
    {"KURT", &ByStatTransfer::kurtosis, 1},
    {"NA", &ByStatTransfer::missingCount, 1},
    {"COUNT", &ByStatTransfer::observations, 1},
    {"NOCOUNT", &ByStatTransfer::observations, 0},
};

} // namespace

// ---- The quantile definition -----------------------------------------------------------------

QuantileMethodOptions::QuantileMethodOptions(std::span<const vstring> options)
{
    // The first Q=letter decides, a letter outside the list meaning the default.
    const OptionWords words(options.first(std::min(options.size(), byStatOptionItems)));
    for (const OptionWords::Option &option : words.given()) {
        if (!option.hasValue || option.word.view() != "Q")
            continue;
        // The value is compared as given and as a whole, without the upper-casing that parse()
        // does.
        const std::string_view letter = option.value.view();
        if (letter == "C")
            setMethod(0);
        else if (letter == "O")
            setMethod(1);
        else if (letter == "V")
            setMethod(2);
        else if (letter == "B")
            setMethod(3);
        else if (letter == "T")
            setMethod(4);
        // Leaving here, whether or not a letter matched, is what makes the first Q= final: Q=X
        // followed by Q=B keeps the default and never looks at B.
        return;
    }
}

// Unlike the constructor, this reads to the end of the list and accepts lower case: Q=b, Q=X, Q=t
// ends with Tukey, as X changes nothing and t overrides b.
void QuantileMethodOptions::parse(std::span<const vstring> options)
{
    // The last Q=letter of the list counts; one outside the list is passed over.
    *this = QuantileMethodOptions();
    const OptionWords words(options.first(std::min(options.size(), byStatOptionItems)));
    for (const OptionWords::Option &option : words.given()) {
        // The length test also protects the [0] below, which needs a value of at least one
        // character.
        if (!option.hasValue || option.word.view() != "Q" || option.value.length() != 1)
            continue;
        static const char letters[] = {'C', 'O', 'V', 'B', 'T'};
        const char letter = asciiUpper(option.value.view()[0]);
        const char *found = std::find(std::begin(letters), std::end(letters), letter);
        // The position in letters is the method code, so the array must keep the order setMethod()
        // expects: B stands at index 3, the code for blom.
        if (found != std::end(letters))
            setMethod(static_cast<int>(found - std::begin(letters)));
    }
}

// Gives the option in the form parse() reads, so a method written out here and parsed again comes
// back the same. With no flag set it falls through to Q=C, matching the default of setMethod().
std::string QuantileMethodOptions::optionText() const
{
    if (ordinary)
        return "Q=O";
    if (vanDerWaerden)
        return "Q=V";
    if (tukey)
        return "Q=T";
    if (blom)
        return "Q=B";
    return "Q=C";
}

// The inverse of setMethod(). It relies on at most one flag being set, which setMethod() ensures;
// no flag at all counts as 0.
int QuantileMethodOptions::methodCode() const
{
    if (ordinary)
        return 1;
    if (vanDerWaerden)
        return 2;
    if (blom)
        return 3;
    if (tukey)
        return 4;
    return 0;
}

const char *QuantileMethodOptions::methodName() const
{
    static const char *const names[] = {"Cleveland", "Ordinary", "Van DerWaerden", "Blom", "Tukey"};
    // The names are indexed by method code, so their order must follow the codes 0 to 4 and a new
    // method needs an entry here too.
    return names[methodCode()];
}

// Sets all five flags on each call so that exactly one is 1. A code outside 1 to 4 selects
// cleveland: both 0 and 7 give cleveland = 1 and the rest 0.
void QuantileMethodOptions::setMethod(int code)
{
    cleveland = code < 1 || code > 4 ? 1 : 0;
    ordinary = code == 1 ? 1 : 0;
    vanDerWaerden = code == 2 ? 1 : 0;
    blom = code == 3 ? 1 : 0;
    tukey = code == 4 ? 1 : 0;
}

// ---- The record ------------------------------------------------------------------------------

ByStatTransfer::ByStatTransfer(const vstring &classifierList, std::span<const vstring> options)
    : classifiers(classifierList.toStdString())
{
    // Options are laid over the members' initial values, so whatever no option mentions keeps its
    // default.
    parseClassifyOptions(options);
}

void ByStatTransfer::parseClassifyOptions(std::span<const vstring> options)
{
    // The count is capped at the list's size because first() requires that many elements to exist;
    // items after the twentieth are ignored.
    const OptionWords words(options.first(std::min(options.size(), byStatOptionItems)));
    for (const OptionWords::Option &option : words.given()) {
        // Evaluating a value below can raise an error. The loop then stops at the next option,
        // leaving the earlier settings in place and the error pending for the caller.
        if (errorPending())
            break;
        const std::string_view key = option.word.view();
        if (option.hasValue) {
            const vstring &value = option.value;
            // QUANT is handled ahead of the empty-value test, so giving it any value turns the
            // quantile on. The probability is stored unchecked; validate() tests its range later.
            if (key == "QUANT") {
                quantile = 1;
                probability = value.toStdString();
                continue;
            }
            if (value.isEmpty())
                continue;
            if (key == "V" || key == "VAL" || key == "B" || key == "BINS") {
                const long n = evaluateIntegerExpression(value);
                // A limit that fails to evaluate or is below 1 is dropped: V=0 neither changes the
                // limit nor turns binning on.
                if (errorPending() || n < 1)
                    continue;
                if (key == "B" || key == "BINS") {
                    // The text is kept rather than the number, since the record's fields are what
                    // the dialog edits. B only sets the bin limit, whereas V also switches on
                    // binning by values.
                    maxBins = value.toStdString();
                } else {
                    maxDistinctValues = value.toStdString();
                    binByValues = 1;
                }
            } else if (key == "A" || key == "AVG") {
                const double x = evaluateScalarExpression(value);
                // Both the limit and its switch change only for a usable positive number, so a bad
                // A= leaves an earlier setting intact.
                if (!errorPending() && !isNA(x) && x > 0) {
                    minAverageCount = value.toStdString();
                    binByAverage = 1;
                }
            }
            // A word with a value never reaches the flag table, so MEAN=0 has no effect on mean.
            continue;
        }
        // Both display flags are set together because they back a pair of radio buttons and must
        // stay opposite.
        if (key == "L" || key == "LIST") {
            listDisplay = 1;
            tableDisplay = 0;
            continue;
        }
        // A word that matches no row is passed over without a message.
        for (const ByStatWord &flag : byStatWords)
            if (key == flag.word)
                this->*flag.field = flag.value;
    }
}

// Checks the record and also repairs it: a bad number is replaced by a fallback text, so a second
// call can succeed where the first failed. An empty classifier list or an empty choice of
// statistics has no fallback and keeps failing.
bool ByStatTransfer::validate()
{
    if (errorPending())
        return false;
    bool valid = true;
    // Only marks the failure and lets the checks go on, so one pass resets every bad number.
    const auto fail = [&valid](const char *message) {
        showStatusText(message);
        valid = false;
    };
    if (vstring(classifiers).trimmed().isEmpty())
        fail("Please enter a list of series/groups");
    if (statisticCount() == 0)
        fail("Please select a statistic");
    // Limits are examined only while their switch is on; a bad text behind a cleared box does no
    // harm and is left as it is.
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
    // The bin limit serves both kinds of binning, so either switch makes it required.
    if ((binByValues || binByAverage) && byStatInteger(maxBins) < 1) {
        fail("Bin count must be a positive integer");
        maxBins = "5";
    }
    if (quantile) {
        const double p = byStatScalar(probability);
        // Both ends are excluded: 0 and 1 fail, 0.5 passes.
        if (isNA(p) || !(p > 0 && p < 1)) {
            fail("Argument for quantile must be between 0 and 1");
            probability = "0.5";
        }
    }
    return valid;
}

// Adding the flags counts the statistics only while each one is exactly 0 or 1: mean,
// standardDeviation and observations alone give 3. The layout uses this count as the number of
// values per cell.
int ByStatTransfer::statisticCount() const
{
    return mean + sum + median + maximum + minimum + standardDeviation + quantile + skewness +
           kurtosis + missingCount + observations;
}

// Table display is tested first and wins if both display flags are set. With neither set the
// answer is true.
bool ByStatTransfer::wantsMargins() const
{
    if (tableDisplay)
        return rowMargins || columnMargins || tableMargins;
    return !listDisplay || subMargins;
}

void ByStatTransfer::fillLayoutFormat(MeshLayoutFormat &format) const
{
    format.listForm = tableDisplay ? 0 : 1;
    format.statisticsPerCell = statisticCount();
    // An empty label goes with a layout that shows no margins.
    format.totalLabel = wantsMargins() ? vstring("All") : vstring();
    format.margins = tableMargins;
    // The two names cross over: the format's row totals follow columnMargins and its column totals
    // follow rowMargins, so the word NOC clears rowTotals.
    format.rowTotals = columnMargins;
    format.columnTotals = rowMargins;
    // List form has a margin switch of its own, so the table's setting must not leak into it.
    format.listMargins = tableDisplay ? tableMargins : subMargins;
    format.labelsOnce = sparseLabels;
}

// ---- The dialogs -----------------------------------------------------------------------------

ByStatDialog::ByStatDialog(platform::Window *parent, ByStatTransfer &record,
                           QuantileMethodOptions &quantileOptions)
    : Dialog(parent, "BYGROUPSTATS"), record_(record), quantileOptions_(quantileOptions)
{
    // These are the controls whose state updateControls() reads; another control that governs
    // others must be added here as well, or the dialog will not react to it.
    for (int id : {byStatTableDisplay, byStatListDisplay, byStatQuantile, byStatBinByValues,
                   byStatBinByAverage})
        addCommand(id, [this] { updateControls(); });
    addCommand(byStatOptions, [this] {
        // The nested dialog works on the same quantile options that this dialog was given, so its
        // result code is not needed here.
        QuantOptionsDialog options(this, quantileOptions_);
        (void)options.Execute();
    });
}

bool ByStatDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // Comes after the base setup because it reads the state of the controls, and the initial
    // enabling has to match them.
    updateControls();
    return true;
}

// Ties each control to a field of the record by reference. A new option needs a line here, a
// control with the same id in byStatTemplate() and, if it depends on another, a rule in
// updateControls().
void ByStatDialog::exchange(platform::Transfer &transfer)
{
    transfer.edit(byStatClassifiers, record_.classifiers, 0);
    transfer.check(byStatMean, record_.mean);
    transfer.check(byStatSum, record_.sum);
    transfer.check(byStatMedian, record_.median);
    transfer.check(byStatMaximum, record_.maximum);
    transfer.check(byStatMinimum, record_.minimum);
    transfer.check(byStatStandardDeviation, record_.standardDeviation);
    transfer.check(byStatQuantile, record_.quantile);
    transfer.edit(byStatProbability, record_.probability, 0);
    transfer.check(byStatSkewness, record_.skewness);
    transfer.check(byStatKurtosis, record_.kurtosis);
    transfer.check(byStatMissingCount, record_.missingCount);
    transfer.check(byStatObservations, record_.observations);
    transfer.check(byStatNaAsCategory, record_.naAsCategory);
    transfer.check(byStatBinByValues, record_.binByValues);
    transfer.edit(byStatMaxDistinctValues, record_.maxDistinctValues, 0);
    transfer.check(byStatBinByAverage, record_.binByAverage);
    transfer.edit(byStatMinAverageCount, record_.minAverageCount, 0);
    transfer.edit(byStatMaxBins, record_.maxBins, 0);
    transfer.radio(byStatTableDisplay, record_.tableDisplay);
    transfer.radio(byStatListDisplay, record_.listDisplay);
    transfer.check(byStatRowMargins, record_.rowMargins);
    transfer.check(byStatColumnMargins, record_.columnMargins);
    transfer.check(byStatTableMargins, record_.tableMargins);
    transfer.check(byStatSubMargins, record_.subMargins);
    transfer.check(byStatSparseLabels, record_.sparseLabels);
}

bool ByStatDialog::isChecked(int controlId) const
{
    // The cast yields null for a missing control or one that is not a button, and either then
    // counts as unchecked.
    const auto *button = dynamic_cast<const platform::Button *>(control(controlId));
    return button && button->isChecked();
}

void ByStatDialog::enable(int controlId, bool enabled)
{
    if (platform::Window *window = control(controlId))
        window->enableWindow(enabled);
}

// Reads the controls rather than the record, so that it follows clicks made while the dialog is
// open. Disabling a control leaves its field's value alone.
void ByStatDialog::updateControls()
{
    const bool table = isChecked(byStatTableDisplay);
    const bool list = isChecked(byStatListDisplay);
    const bool byValues = isChecked(byStatBinByValues);
    const bool byAverage = isChecked(byStatBinByAverage);
    for (int id : {byStatRowMargins, byStatColumnMargins, byStatTableMargins})
        enable(id, table);
    enable(byStatSubMargins, list);
    enable(byStatSparseLabels, list);
    enable(byStatProbability, isChecked(byStatQuantile));
    enable(byStatMaxDistinctValues, byValues);
    enable(byStatMinAverageCount, byAverage);
    // Shared by both binning rules, so it stays enabled while either is on, the same condition
    // under which validate() checks it.
    enable(byStatMaxBins, byValues || byAverage);
}

QuantOptionsDialog::QuantOptionsDialog(platform::Window *parent, QuantileMethodOptions &options)
    : Dialog(parent, "QUANTOPTIONS"), options_(options)
{
}

void QuantOptionsDialog::exchange(platform::Transfer &transfer)
{
    // Each id less 1428 equals the code in setMethod(): 1431 gives 3 for blom and 1432 gives 4 for
    // tukey. The binding is by id, so the order of these lines need not follow the codes.
    transfer.radio(1428, options_.cleveland);
    transfer.radio(1429, options_.ordinary);
    transfer.radio(1430, options_.vanDerWaerden);
    transfer.radio(1432, options_.tukey);
    transfer.radio(1431, options_.blom);
}

// ---- The entry operation ---------------------------------------------------------------------

bool getStatisticsByOptions(ByStatTransfer &record, QuantileMethodOptions &quantileOptions,
                            const vstring &classifierList, std::span<const vstring> options,
                            bool optionsGiven)
{
    if (errorPending())
        return false;
    // Both records are replaced outright, so nothing the caller had set in them survives, even
    // when the call fails later.
    quantileOptions = QuantileMethodOptions(options);
    record = ByStatTransfer(classifierList, options);
    if (errorPending())
        return false;
    // Given options skip the dialog if they are valid. Without options the dialog opens before any
    // check, so the user sees no complaint about a form not yet filled in. When validate() does
    // fail here, the dialog opens on the values it has repaired.
    if (shouldShowDialog() && (!optionsGiven || !record.validate())) {
        for (;;) {
            const int result = executeDialog([&record, &quantileOptions] {
                ByStatDialog dialog(platform::shellWindows().frame, record, quantileOptions);
                return dialog.Execute();
            });
            // 1 is the id of the OK button. Any other result abandons the operation with the
            // silent error code, and the status line is cleared of messages left by validate().
            if (result != 1) {
                setErrorCode(errSilent);
                clearStatusLine();
                return false;
            }
            // Invalid input reopens the dialog with the user's entries and the repaired numbers.
            // Without a screen nobody could correct them, so the loop must end after one round.
            if (record.validate() || byStatDialogsWithoutScreen())
                break;
        }
    }
    clearStatusLine();
    // This is the only check when no dialog may be shown. After a round without a screen it tests
    // the repaired record: a probability of 2 has become 0.5 and passes, while an empty classifier
    // list still fails.
    if (!record.validate()) {
        setErrorWithText(errBatchMode, vstring(), vstring("Syntax or options may be invalid."));
        return false;
    }
    return true;
}

namespace {

// The controls of "BYGROUPSTATS" in creation order, with their labels.
platform::DialogTemplate byStatTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"BYGROUPSTATS", "Statistics By Classification", {280, 240}, {}};
    // Gives every check box the same size, 110 by 10, so callers supply only its top left corner.
    const auto check = [&form](int id, const char *text, int x, int y) {
        form.controls.push_back({ControlKind::check, id, text, {x, y, x + 110, y + 10}});
    };
    form.controls.push_back(
        {ControlKind::staticText, -1, "&Series/Group for classify", {8, 4, 270, 12}});
    form.controls.push_back({ControlKind::edit, byStatClassifiers, "", {8, 16, 270, 28}});
    form.controls.push_back({ControlKind::staticText, -1, "Statistics", {8, 34, 120, 42}});
    check(byStatMean, "Mean", 12, 46);
    check(byStatSum, "Sum", 12, 58);
    check(byStatMedian, "Median", 12, 70);
    check(byStatMaximum, "Maximum", 12, 82);
    check(byStatMinimum, "Minimum", 12, 94);
    check(byStatStandardDeviation, "Std. Dev.", 12, 106);
    // The quantile's box and the edit field for its probability share a row, and updateControls()
    // enables the field only while the box is checked.
    check(byStatQuantile, "Quantile", 12, 118);
    form.controls.push_back({ControlKind::edit, byStatProbability, "", {80, 118, 120, 128}});
    check(byStatSkewness, "Skewness", 12, 130);
    check(byStatKurtosis, "Kurtosis", 12, 142);
    check(byStatMissingCount, "# of NAs", 12, 154);
    check(byStatObservations, "Observations", 12, 166);
    check(byStatNaAsCategory, "Treat &NAs as category", 140, 46);
    form.controls.push_back(
        {ControlKind::staticText, -1, "Group into bins if", {140, 60, 270, 68}});
    check(byStatBinByValues, "# of values >", 144, 72);
    form.controls.push_back({ControlKind::edit, byStatMaxDistinctValues, "", {230, 72, 270, 82}});
    check(byStatBinByAverage, "Avg. count <", 144, 86);
    form.controls.push_back({ControlKind::edit, byStatMinAverageCount, "", {230, 86, 270, 96}});
    form.controls.push_back({ControlKind::staticText, -1, "Max # of bins: ", {144, 100, 226, 110}});
    form.controls.push_back({ControlKind::edit, byStatMaxBins, "", {230, 100, 270, 110}});
    // The two displays are separate radio controls bound to separate flags; the margin boxes below
    // are enabled according to which is chosen.
    form.controls.push_back(
        {ControlKind::radio, byStatTableDisplay, "&Table Display", {140, 116, 205, 126}});
    form.controls.push_back(
        {ControlKind::radio, byStatListDisplay, "&List Display", {208, 116, 270, 126}});
    check(byStatRowMargins, "Show &Row Margins", 144, 130);
    check(byStatColumnMargins, "Show &Column Margins", 144, 142);
    check(byStatTableMargins, "Show Ta&ble Margins", 144, 154);
    check(byStatSubMargins, "Show Sub-Mar&gins", 144, 166);
    check(byStatSparseLabels, "S&parse Labels", 144, 178);
    // The ids matter: getStatisticsByOptions() takes 1 as acceptance and everything else, Cancel's
    // 2 included, as giving up.
    form.controls.push_back({ControlKind::defaultButton, 1, "OK", {40, 216, 90, 230}});
    form.controls.push_back({ControlKind::pushButton, 2, "Cancel", {115, 216, 165, 230}});
    form.controls.push_back(
        {ControlKind::pushButton, byStatOptions, "O&ptions", {190, 216, 240, 230}});
    return form;
}

// The five radio buttons of "QUANTOPTIONS".
platform::DialogTemplate quantOptionsTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"QUANTOPTIONS", "CDF options", {160, 110}, {}};
    const auto radio = [&form](int id, const char *text, int y) {
        form.controls.push_back({ControlKind::radio, id, text, {12, y, 150, y + 10}});
    };
    // The button labelled Rankit is the one bound to the cleveland flag, which methodName()
    // reports as Cleveland.
    radio(1428, "&Rankit", 8);
    radio(1429, "&Ordinary", 20);
    radio(1430, "&Van der Waerden", 32);
    // Tukey stands above Blom on the form although its id is higher; exchange() goes by id, so the
    // position has no effect on the method chosen.
    radio(1432, "&Tukey", 44);
    radio(1431, "&Blom", 56);
    form.controls.push_back({ControlKind::defaultButton, 1, "OK", {20, 86, 70, 100}});
    form.controls.push_back({ControlKind::pushButton, 2, "Cancel", {90, 86, 140, 100}});
    return form;
}

} // namespace

void installByStatDialogs()
{
    // The template names must equal the strings that the dialog constructors pass to Dialog, and
    // registration has to come before either dialog is opened.
    platform::registerDialogTemplate(byStatTemplate());
    platform::registerDialogTemplate(quantOptionsTemplate());
}

} // namespace zolvin
