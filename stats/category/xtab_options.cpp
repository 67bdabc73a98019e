// xtab_options.cpp: the tabulation options: option words, validation with its messages, the layout
// they choose, the dialog and the two entry operations that fill a run's record.
#include "stats/category/xtab_options.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/option_words.h"
#include "expr/scalar_evaluation.h"
#include "platform/ui/busy.h"
#include "platform/ui/resources.h"
#include "stats/category/mesh_layout.h"

#include <algorithm>
#include <array>

namespace zolvin {

namespace {

// Option items a command hands to its object.
constexpr int tabulationOptionItems = 20;

// A word that sets or clears one flag of the record.
struct FlagWord {
    const char *word;
    // A pointer to member, so one table can reach any int flag of whichever record is being
    // parsed; parseOptions writes through it with this->*word.field.
    int XTabTransfer::*field;
    int value;
};

// Each row is one word with the value it stores, so a new plain flag word needs only a new row.
// Options apply in the order given and the later one wins: ROWPCT followed by NOROWPCT leaves
// rowPercent at 0. NOV and NOA have no positive partner here because the items V=n and A=x switch
// those flags on, and TABLE and LIST are absent because each changes two fields.
const FlagWord flagWords[] = {
    {"N", &XTabTransfer::count, 1},
    {"COUNT", &XTabTransfer::count, 1},
    {"OBS", &XTabTransfer::count, 1},
    {"NOCOUNT", &XTabTransfer::count, 0},
    {"TOTPCT", &XTabTransfer::tablePercent, 1},
    {"NOTOTPCT", &XTabTransfer::tablePercent, 0},
    {"ROWPCT", &XTabTransfer::rowPercent, 1},
    {"NOROWPCT", &XTabTransfer::rowPercent, 0},
    {"COLPCT", &XTabTransfer::columnPercent, 1},
    {"NOCOLPCT", &XTabTransfer::columnPercent, 0},
    {"EXP", &XTabTransfer::overallExpected, 1},
    {"NOEXP", &XTabTransfer::overallExpected, 0},
    {"TABEXP", &XTabTransfer::tableExpected, 1},
    {"NOTABEXP", &XTabTransfer::tableExpected, 0},
    {"TEST", &XTabTransfer::tests, 1},
    {"NOTEST", &XTabTransfer::tests, 0},
    {"KEEPNA", &XTabTransfer::naAsCategory, 1},
    {"DROPNA", &XTabTransfer::naAsCategory, 0},
    {"NOV", &XTabTransfer::groupByValues, 0},
    {"NOA", &XTabTransfer::groupByAverage, 0},
    {"ROWM", &XTabTransfer::rowMargins, 1},
    {"NOROWM", &XTabTransfer::rowMargins, 0},
    {"COLM", &XTabTransfer::columnMargins, 1},
    {"NOCOLM", &XTabTransfer::columnMargins, 0},
    {"TABM", &XTabTransfer::tableMargins, 1},
    {"NOTABM", &XTabTransfer::tableMargins, 0},
    {"SUBM", &XTabTransfer::subMargins, 1},
    {"NOSUBM", &XTabTransfer::subMargins, 0},
    {"SPARSE", &XTabTransfer::sparseLabels, 1},
    {"FULL", &XTabTransfer::sparseLabels, 0},
};

// A text upper-cased outside quotes, as option values are read.
vstring upperCased(const std::string &text)
{
    // The upper-casing works in place, so it is done on a copy and the record keeps its text as
    // typed.
    vstring result(text);
    result.upperCaseOutsideQuotes();
    return result;
}

// The integer value of a record's text, any error of its evaluation dropped.
long integerOfText(const std::string &text)
{
    // Dropping the error lets validate, needsBins and binLimit test a text without leaving an
    // error pending, which would make later errorPending checks give up. Only a recoverable error
    // is dropped.
    const long value = evaluateIntegerExpression(upperCased(text));
    (void)dropRecoverableError();
    return value;
}

// The scalar value of a record's text, any error of its evaluation dropped.
double scalarOfText(const std::string &text)
{
    // The result may be NA, so callers test it with isNA before they compare it.
    const double value = evaluateScalarExpression(upperCased(text));
    (void)dropRecoverableError();
    return value;
}

// Whether the driver in place shows no dialog but takes a dialog of several
// fields as answered OK with its record (the terminal); asking again there
// would never end.
bool dialogsAnsweredWithoutScreen()
{
    // The cast gives null for a driver of another type, so only the terminal driver answers true.
    return dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver()) != nullptr;
}

// Steps 3 to 5 of both entry operations: the dialog where it may and must be
// shown, then the final validation.
bool runTabulationDialog(XTabTransfer &record, bool optionsGiven, const char *templateName,
                         const char *invalidDetail, bool listClearsPercents)
{
    // The order of the tests matters. From a menu optionsGiven is false, so validate is not called
    // and the dialog is shown even though the defaults are valid. With command options, a failed
    // validate has already replaced the bad text by its default, and the dialog that follows
    // starts from the repaired record.
    const bool skip = (optionsGiven && record.validate()) || !shouldShowDialog();
    if (!skip) {
        for (;;) {
            // The dialog is built anew on each pass, so after a rejected entry it opens on the
            // record as validate repaired it. The result 1 is the id of the OK button in
            // tabulationTemplate; another result, such as 2 from Cancel, ends the run with
            // errSilent.
            const int result = executeDialog([&record, templateName] {
                platform::Window *parent = platform::shellWindows().commandWindow;
                XTabDialog dialog(parent, templateName, record);
                return dialog.Execute();
            });
            if (result != 1) {
                setErrorCode(errSilent);
                clearStatusLine();
                return false;
            }
            // validate comes first so that bad texts are repaired even under the terminal driver,
            // where the loop is left whatever the answer.
            if (record.validate() || dialogsAnsweredWithoutScreen())
                break;
        }
    }
    // Removes messages left by the earlier validations; it comes before the last validate so that
    // a message from that one stays visible.
    clearStatusLine();
    // Done after the dialog because the user may have changed the layout there. With LIST and
    // ROWPCT an N-way run ends with rowPercent 0, while with TABLE and ROWPCT it stays 1. The
    // count, the overall percent and the overall expected flag are left as they are.
    if (listClearsPercents && record.listForm) {
        record.tablePercent = 0;
        record.rowPercent = 0;
        record.columnPercent = 0;
        record.tableExpected = 0;
    }
    if (!record.validate()) {
        setErrorWithText(errBatchMode, vstring(), vstring(invalidDetail));
        return false;
    }
    return true;
}

// The command's items as 20 slots, the form the option-word lookups read.
std::array<vstring, tabulationOptionItems> optionSlots(const std::vector<vstring> &options)
{
    // Slots beyond the given items stay default-constructed, and items after the twentieth are
    // dropped.
    std::array<vstring, tabulationOptionItems> slots;
    for (std::size_t i = 0; i < options.size() && i < slots.size(); ++i)
        slots[i] = options[i];
    return slots;
}

} // namespace

XTabTransfer XTabTransfer::oneWayDefaults()
{
    // The member initialisers in the struct are the one-way defaults, so changing one there
    // changes this run, and the N-way run too unless crossDefaults overrides that field.
    return XTabTransfer{};
}

XTabTransfer XTabTransfer::crossDefaults()
{
    // Starts from the one-way values and lists only the differences. The binning fields therefore
    // stay shared: both groupings on, with the texts 100, 2 and 5.
    XTabTransfer record;
    record.tablePercent = 0;
    record.tests = 1;
    record.tableForm = 1;
    record.listForm = 0;
    record.rowMargins = 1;
    record.columnMargins = 1;
    record.tableMargins = 1;
    record.cumulatives = 0;
    return record;
}

void XTabTransfer::parseOptions(std::span<const vstring> options)
{
    // The minimum is needed because span::first must not be asked for more items than the span
    // holds.
    const OptionWords words(options.first(std::min<std::size_t>(options.size(), tabulationOptionItems)));
    for (const OptionWords::Option &option : words.given()) {
        if (errorPending())
            break;
        const std::string_view key = option.word.view();
        // An item with a value never reaches the flag words below: COUNT=0 is ignored and does not
        // clear the count. An empty value, as in BINS=, leaves the record alone.
        if (option.hasValue) {
            const vstring &value = option.value;
            if (value.isEmpty())
                continue;
            if (key == "V" || key == "VAL" || key == "B" || key == "BINS") {
                // The number is used only to check the value; what gets stored is the text, to be
                // evaluated again by validate, needsBins and binLimit. An evaluation error stays
                // pending and ends the parsing, while zero or a negative number is skipped and the
                // earlier setting kept.
                const long n = evaluateIntegerExpression(value);
                if (errorPending())
                    return;
                if (n <= 0)
                    continue;
                // BINS changes only the limit. Whether binning happens still depends on the two
                // grouping flags, whereas V=50 stores its text and also switches grouping by
                // values on.
                if (key == "B" || key == "BINS") {
                    maxBins = value.toStdString();
                    continue;
                }
                maxDistinctValues = value.toStdString();
                groupByValues = 1;
            } else if (key == "A" || key == "AVG") {
                const double x = evaluateScalarExpression(value);
                // Unlike the integer items, a recoverable error is dropped here and parsing goes
                // on to the next option; when dropRecoverableError answers false, parsing stops.
                if (!dropRecoverableError())
                    return;
                if (!isNA(x) && x > 0) {
                    minAverageCount = value.toStdString();
                    groupByAverage = 1;
                }
            }
            continue;
        }
        // The two form flags belong to a pair of radio buttons, so both are written together to
        // keep exactly one of them set.
        if (key == "TABLE") {
            tableForm = 1;
            listForm = 0;
            continue;
        }
        if (key == "LIST") {
            listForm = 1;
            tableForm = 0;
            continue;
        }
        // The words in the table are distinct, so at most one row matches and the loop needs no
        // break. An unknown word matches none and changes nothing.
        for (const FlagWord &word : flagWords)
            if (key == word.word)
                this->*word.field = word.value;
    }
}

bool XTabTransfer::validate()
{
    // With an error pending the texts are neither evaluated nor reset.
    if (errorPending())
        return false;
    // Failures are collected in a flag instead of returning at once, so one call repairs several
    // bad texts. With both groupings on, a maximum of 0 and a bin count of -1 become 100 and 5 in
    // the same pass.
    bool valid = true;
    // A text is checked only while its flag is set; a bad text behind a cleared flag passes and
    // stays as typed. needsBins looks at the same flags before it evaluates the texts.
    if (groupByValues && integerOfText(maxDistinctValues) <= 0) {
        showStatusText("Maximum number of distinct values must be positive integer");
        maxDistinctValues = "100";
        valid = false;
    }
    if (groupByAverage) {
        const double average = scalarOfText(minAverageCount);
        // The comparison is negated so that a NaN, which compares false with any number, is
        // rejected too.
        if (isNA(average) || !(average > 0)) {
            showStatusText("Minimum average category count must be positive number");
            minAverageCount = "2";
            valid = false;
        }
    }
    // The bin count matters as soon as either grouping may apply, so either flag brings on the
    // check.
    if ((groupByValues || groupByAverage) && integerOfText(maxBins) <= 0) {
        showStatusText("Bin count must be a positive integer");
        maxBins = "5";
        valid = false;
    }
    return valid;
}

int XTabTransfer::statisticCount() const
{
    // The sum is a count only because each flag is 0 or 1. The one-way defaults give 2 (count and
    // tablePercent), the N-way defaults 1 (count). Tests, margins and cumulatives are not cell
    // statistics and are left out.
    return count + overallPercent + tablePercent + rowPercent + columnPercent + overallExpected +
           tableExpected;
}

int XTabTransfer::fillLayoutFormat(MeshLayoutFormat &format) const
{
    // The form is taken from tableForm alone; listForm is not read here, which is why the two must
    // stay opposite.
    format.listForm = tableForm == 0 ? 1 : 0;
    format.statisticsPerCell = statisticCount();
    format.margins = tableMargins;
    // The names cross on purpose of the layout: columnMargins feeds rowTotals and rowMargins feeds
    // columnTotals. Matching them by name would swap what ROWM and COLM show.
    format.rowTotals = columnMargins;
    format.columnTotals = rowMargins;
    format.listMargins = subMargins;
    format.labelsOnce = sparseLabels;
    return sparseLabels;
}

bool XTabTransfer::needsBins(int categories, int observations) const
{
    // The test is strict: with a maximum of 100, 101 categories are binned and 100 are not. Either
    // grouping alone is enough, so the average is looked at only when this test does not decide.
    if (groupByValues && integerOfText(maxDistinctValues) < categories)
        return true;
    if (!groupByAverage)
        return false;
    const double average = scalarOfText(minAverageCount);
    // The cast keeps the fraction. With 250 observations in 100 categories and a minimum of 2.5,
    // the average 2.5 is not below it and no bins are made; integer division would give 2 and bin
    // them.
    return isNA(average) || static_cast<double>(observations) / categories < average;
}

int XTabTransfer::binLimit() const
{
    // The clamp is done in long, before the cast, so a huge number cannot overflow the int: 0
    // gives 1 and 5000000 gives 4194304.
    return static_cast<int>(std::clamp(integerOfText(maxBins), 1L, 1L << 22));
}

// ---- The dialog ------------------------------------------------------------------------------

XTabDialog::XTabDialog(platform::Window *parent, const std::string &templateName,
                       XTabTransfer &record)
    : Dialog(parent, templateName), record_(record)
{
    // These four controls decide what else may be used, so a command from one of them recomputes
    // the enabling. The dialog keeps a reference to the record, which must outlive it.
    for (int id : {xtabGroupByValues, xtabGroupByAverage, xtabTableForm, xtabListForm})
        addCommand(id, [this] { updateControls(); });
}

bool XTabDialog::SetupWindow()
{
    // The base set-up comes first because updateControls reads the state of the controls; if it
    // fails, nothing more is done.
    if (!Dialog::SetupWindow())
        return false;
    updateControls();
    return true;
}

void XTabDialog::exchange(platform::Transfer &transfer)
{
    // This is the one place that pairs a control id with its field, in the order of the ids. A new
    // option needs its line here as well as a control in tabulationTemplate, or its field is not
    // exchanged with the dialog.
    transfer.check(xtabCount, record_.count);
    transfer.check(xtabOverallPercent, record_.overallPercent);
    transfer.check(xtabTablePercent, record_.tablePercent);
    transfer.check(xtabRowPercent, record_.rowPercent);
    transfer.check(xtabColumnPercent, record_.columnPercent);
    transfer.check(xtabOverallExpected, record_.overallExpected);
    transfer.check(xtabTableExpected, record_.tableExpected);
    transfer.check(xtabTests, record_.tests);
    transfer.check(xtabNaAsCategory, record_.naAsCategory);
    transfer.check(xtabGroupByValues, record_.groupByValues);
    transfer.edit(xtabMaxDistinctValues, record_.maxDistinctValues, 0);
    transfer.check(xtabGroupByAverage, record_.groupByAverage);
    transfer.edit(xtabMinAverageCount, record_.minAverageCount, 0);
    transfer.edit(xtabMaxBins, record_.maxBins, 0);
    transfer.radio(xtabTableForm, record_.tableForm);
    transfer.radio(xtabListForm, record_.listForm);
    transfer.check(xtabRowMargins, record_.rowMargins);
    transfer.check(xtabColumnMargins, record_.columnMargins);
    transfer.check(xtabTableMargins, record_.tableMargins);
    transfer.check(xtabSubMargins, record_.subMargins);
    transfer.check(xtabSparseLabels, record_.sparseLabels);
    transfer.check(xtabCumulatives, record_.cumulatives);
}

bool XTabDialog::isChecked(int controlId) const
{
    // A control that is missing or is not a button gives a null pointer and counts as unchecked.
    const auto *button = dynamic_cast<const platform::Button *>(control(controlId));
    return button && button->isChecked();
}

void XTabDialog::enable(int controlId, bool enabled)
{
    if (platform::Window *window = control(controlId))
        window->enableWindow(enabled);
}

void XTabDialog::updateControls()
{
    // The states are read from the controls and not from record_, since the record does not follow
    // each click. Disabling an edit leaves its text in place; validate then skips it because its
    // flag is off.
    const bool table = isChecked(xtabTableForm);
    const bool list = isChecked(xtabListForm);
    const bool byValues = isChecked(xtabGroupByValues);
    const bool byAverage = isChecked(xtabGroupByAverage);
    for (int id : {xtabRowMargins, xtabColumnMargins, xtabTableMargins})
        enable(id, table);
    enable(xtabSubMargins, list);
    enable(xtabSparseLabels, list);
    enable(xtabMaxDistinctValues, byValues);
    enable(xtabMinAverageCount, byAverage);
    // The bin limit serves both groupings, so it is closed only when both boxes are unchecked.
    enable(xtabMaxBins, byValues || byAverage);
}

// ---- Entry operations ------------------------------------------------------------------------

bool getOneWayTabulationOptions(XTabTransfer &record, const std::vector<vstring> *options)
{
    // The record is replaced before the error check, so whatever the caller had in it is gone even
    // when the answer is false.
    record = XTabTransfer::oneWayDefaults();
    if (errorPending())
        return false;
    if (options) {
        // Kept in a named array because it is read twice, by parseOptions and by the OptionWords
        // below.
        const auto slots = optionSlots(*options);
        record.parseOptions(slots);
        const OptionWords words(slots);
        // NOCT, NOPCT and NOCUM are looked up after the parsing and so win wherever they stand:
        // NOCT before COUNT still ends with count 0, while NOCOUNT before COUNT ends with 1.
        if (words.has("NOCT"))
            record.count = 0;
        if (words.has("NOPCT")) {
            record.overallPercent = 0;
            record.tablePercent = 0;
            record.columnPercent = 0;
        }
        if (words.has("NOCUM"))
            record.cumulatives = 0;
    }
    return runTabulationDialog(record, options != nullptr, "OneWayXTab",
                               "One-way crosstab options may be invalid.", false);
}

bool getCrossTabulationOptions(XTabTransfer &record, const std::vector<vstring> *options)
{
    record = XTabTransfer::crossDefaults();
    if (errorPending())
        return false;
    // The temporary array lives until the end of this statement, long enough for the span that
    // parseOptions takes.
    if (options)
        record.parseOptions(optionSlots(*options));
    // The last argument makes a list form clear the table-based statistics; the one-way run passes
    // false and keeps its percentages in a list.
    return runTabulationDialog(record, options != nullptr, "CXTab",
                               "N-way crosstab options may be invalid.", true);
}

namespace {

// The controls of both templates in creation order, with their labels.
platform::DialogTemplate tabulationTemplate(bool oneWay)
{
    using platform::ControlKind;
    // The two names must match those the entry operations pass to runTabulationDialog.
    platform::DialogTemplate form{oneWay ? "OneWayXTab" : "CXTab",
                                  oneWay ? "Tabulate Series" : "Crosstabulation",
                                  {260, 220},
                                  {}};
    // Each check box is 110 wide and 10 high from its corner: the count at 12, 16 takes the
    // rectangle 12, 16, 122, 26. Controls are created in the order they are pushed, so the calls
    // below fix that order.
    const auto check = [&form](int id, const char *text, int x, int y) {
        form.controls.push_back({ControlKind::check, id, text, {x, y, x + 110, y + 10}});
    };
    // Captions carry the id -1 because no code looks them up.
    form.controls.push_back({ControlKind::staticText, -1, "Output", {8, 4, 120, 12}});
    check(xtabCount, oneWay ? "Show &Count" : "Count", 12, 16);
    check(xtabOverallPercent, "Overall %", 12, 28);
    check(xtabTablePercent, oneWay ? "Show &Percentages" : "Table %", 12, 40);
    check(xtabRowPercent, "Row %", 12, 52);
    check(xtabColumnPercent, "Column %", 12, 64);
    check(xtabOverallExpected, "Expected (Overall)", 12, 76);
    check(xtabTableExpected, "Expected (Table)", 12, 88);
    check(xtabTests, oneWay ? "Chi-square" : "Chi-square tests", 12, 100);
    form.controls.push_back({ControlKind::staticText, -1, "NA handling", {8, 114, 120, 122}});
    check(xtabNaAsCategory, oneWay ? "Treat &NAs as category" : "Treat &NA as category", 12, 126);
    form.controls.push_back({ControlKind::staticText, -1, "Group into bins if", {130, 4, 250, 12}});
    check(xtabGroupByValues, oneWay ? "# of values >" : "Number of values  >", 134, 16);
    form.controls.push_back({ControlKind::edit, xtabMaxDistinctValues, "", {214, 16, 250, 26}});
    check(xtabGroupByAverage, oneWay ? "Avg. count <" : "Average count     < ", 134, 30);
    form.controls.push_back({ControlKind::edit, xtabMinAverageCount, "", {214, 30, 250, 40}});
    form.controls.push_back({ControlKind::staticText,
                             -1,
                             oneWay ? "Max # of bins: " : "Maximum number of bins: ",
                             {134, 44, 210, 54}});
    form.controls.push_back({ControlKind::edit, xtabMaxBins, "", {214, 44, 250, 54}});
    form.controls.push_back({ControlKind::staticText, -1, "Layout", {130, 60, 250, 68}});
    form.controls.push_back({ControlKind::radio, xtabTableForm, "&Table", {134, 72, 190, 82}});
    form.controls.push_back({ControlKind::radio, xtabListForm, "&List", {194, 72, 250, 82}});
    check(xtabRowMargins, "Show Ro&w Margins", 134, 86);
    check(xtabColumnMargins, "Show Colu&mn Margins", 134, 98);
    check(xtabTableMargins, "Show Table Mar&gins", 134, 110);
    check(xtabSubMargins, "S&how Sub-Margins", 134, 122);
    check(xtabSparseLabels, "S&parse Labels", 134, 134);
    check(xtabCumulatives, oneWay ? "Show Cu&mulatives" : "Check", 134, 146);
    // The ids 1 and 2 come back as the dialog's result, and runTabulationDialog accepts only 1.
    form.controls.push_back({ControlKind::defaultButton, 1, "OK", {60, 196, 110, 210}});
    form.controls.push_back({ControlKind::pushButton, 2, "Cancel", {150, 196, 200, 210}});
    return form;
}

} // namespace

void installTabulationDialogs()
{
    // Must run before an entry operation opens a dialog, because XTabDialog refers to its template
    // by name.
    platform::registerDialogTemplate(tabulationTemplate(true));
    platform::registerDialogTemplate(tabulationTemplate(false));
}

} // namespace zolvin
