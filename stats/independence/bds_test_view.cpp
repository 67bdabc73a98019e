// bds_test_view.cpp: BDSTEST, the BDS independence test view of a series: options, dialog,
// bootstrap, table and the vector O= fills.
#include "stats/independence/bds_test_view.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/option_words.h"
#include "core/text/text_case.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"
#include "numeric/misc/vector_sorting.h"
#include "output/dense_table.h"
#include "platform/clock/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/independence/bds_statistic.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace zolvin {

namespace {

// Control ids of the edits and the check box. The radio buttons have no entries here: they use the
// method constants such as bdsFractionOfPairs as their ids, so these numbers must not collide with
// those constants.
enum BdsControl : int {
    epsilonEdit = 2534,
    dimensionEdit = 2535,
    repetitionsEdit = 2536,
    bootstrapCheck = 2537,
};

// Size passed for each edit transfer. Option words are cut to one less, 255 characters, so a value
// from the command fits the same fields.
constexpr int bdsTextLimit = 256;
constexpr std::int64_t bootstrapProgressInterval = 500000000; // nanoseconds between progress texts

// The name "BDSSPEC" ties this template to BDSDialog, which asks for it by that name. The button
// ids matter too: OK is 1, the one answer confirmBdsOptions accepts, and Cancel is 2.
platform::DialogTemplate bdsTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"BDSSPEC", "BDS Test Statistic", {250, 190}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Epsilon", {6, 4, 160, 14}},
        {ControlKind::staticText, -1, "&Method", {10, 16, 80, 26}},
        {ControlKind::radio, bdsFractionOfPairs, "Fraction of &pairs", {14, 28, 120, 38}},
        {ControlKind::radio, bdsStandardDeviations, "&Standard deviations", {14, 40, 120, 50}},
        {ControlKind::radio, bdsFractionOfRange, "Fraction of &range", {14, 52, 120, 62}},
        {ControlKind::radio, bdsFixedValue, "&Fixed value", {14, 64, 120, 74}},
        {ControlKind::staticText, -1, "&Value", {10, 78, 60, 88}},
        {ControlKind::edit, epsilonEdit, "", {64, 78, 150, 90}},
        {ControlKind::staticText, -1, "Maximum &Dimension", {166, 4, 244, 14}},
        {ControlKind::edit, dimensionEdit, "", {170, 18, 240, 30}},
        {ControlKind::staticText, -1, "Probabilities", {6, 100, 160, 110}},
        {ControlKind::check, bootstrapCheck, "Use &bootstrap", {10, 114, 120, 124}},
        {ControlKind::staticText, -1, "Repetitio&ns", {10, 128, 60, 138}},
        {ControlKind::edit, repetitionsEdit, "", {64, 128, 150, 140}},
        {ControlKind::defaultButton, 1, "&OK", {120, 164, 176, 180}},
        {ControlKind::pushButton, 2, "&Cancel", {186, 164, 242, 180}}};
    return form;
}

// The options dialog over the record; the repetitions field is enabled only with the check box.
class BDSDialog final : public platform::Dialog {
public:
    // The dialog works on the caller's record by reference, so entries survive from one dialog to
    // the next when confirmBdsOptions reopens it after a refusal. The record must outlive the
    // dialog.
    explicit BDSDialog(BDSOptions &record) : Dialog(nullptr, "BDSSPEC"), record_(record)
    {
        addCommand(bootstrapCheck, [this] { updateRepetitions(); });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        // The command handler runs only on a click, so the starting state of the field has to be
        // set here from the record, for instance enabled at once when the B option was given.
        if (platform::Window *field = control(repetitionsEdit))
            field->enableWindow(record_.bootstrap == 1);
        return true;
    }
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(bdsFractionOfPairs, record_.fractionOfPairs);
        transfer.radio(bdsStandardDeviations, record_.standardDeviations);
        transfer.radio(bdsFractionOfRange, record_.fractionOfRange);
        transfer.radio(bdsFixedValue, record_.fixedValue);
        transfer.edit(epsilonEdit, record_.epsilonText, bdsTextLimit);
        transfer.edit(dimensionEdit, record_.dimensionText, bdsTextLimit);
        transfer.check(bootstrapCheck, record_.bootstrap);
        transfer.edit(repetitionsEdit, record_.repetitionsText, bdsTextLimit);
    }

private:
    void updateRepetitions()
    {
        // The state is read from the button itself, not from the record. Without a button the
        // field is disabled.
        const auto *box = dynamic_cast<const platform::Button *>(control(bootstrapCheck));
        if (platform::Window *field = control(repetitionsEdit))
            field->enableWindow(box && box->isChecked());
    }

    BDSOptions &record_;
};

vstring bdsUpperText(const std::string &text)
{
    return vstring(asciiUpperCopy(text).c_str());
}

// The included values of the series over the sample, in observation order.
std::vector<double> bdsIncludedValues(const series &values, const sample &used)
{
    // The values are packed without their observation numbers. Neighbours in x are neighbours in
    // time only because bdsTestView refuses samples with gaps before it calls this. A negative
    // first() yields an empty vector.
    std::vector<double> x;
    x.reserve(static_cast<std::size_t>(std::max(used.included(), 0)));
    for (int obs = used.first(); obs >= 0 && obs <= used.last(); ++obs)
        if (used.isIncluded(obs))
            x.push_back(values.storage()[obs]);
    return x;
}

// Returns indices into x sorted by value and leaves x in time order, because the counting needs
// both: the order to find close values, and the original sequence to compare histories. For x = 3,
// -1, 4 the result is 1, 0, 2.
std::vector<std::int32_t> bdsSortedOrder(std::span<const double> x)
{
    std::vector<std::int32_t> order(x.size());
    std::iota(order.begin(), order.end(), 0);
    sortIndexByValue(order.data(), static_cast<int>(order.size()), x.data());
    return order;
}

// The dimension and epsilon checks: 0 when both hold, else the error of a program.
int bdsRejectionOf(const BDSOptions::Choice &choice, int n)
{
    // A dimension from 2 to n - 1 passes, so with n = 5 the choices are 2, 3 and 4. The later code
    // relies on this: D - 1 sizes the statistic blocks, and n is at least 3 whenever a run goes
    // on. An empty sample fails here for every dimension.
    if (choice.dimension < 2 || choice.dimension >= n)
        return errTooFewSeriesObservations;
    // Zero is accepted; only negative values and NA are refused.
    if (isNA(choice.epsilon) || choice.epsilon < 0.0)
        return errPositiveArgument;
    return 0;
}

// Compares exactly the fields that BDSDialog exchanges. The vector name is left out because the
// dialog can't change it. A field added to the dialog belongs here as well, or a corrected entry
// could count as a repeated refusal.
bool sameBdsEntries(const BDSOptions &a, const BDSOptions &b)
{
    return a.fractionOfPairs == b.fractionOfPairs && a.standardDeviations == b.standardDeviations &&
           a.fractionOfRange == b.fractionOfRange && a.fixedValue == b.fixedValue &&
           a.epsilonText == b.epsilonText && a.dimensionText == b.dimensionText &&
           a.bootstrap == b.bootstrap && a.repetitionsText == b.repetitionsText;
}

// The options as the run takes them: evaluated at once in programs and batch input, through
// the dialog interactively. False with the error set.
bool confirmBdsOptions(BDSOptions &record, int n, BDSOptions::Choice &choice)
{
    // Without a dialog there is nobody to correct an entry, so the first refusal ends the run with
    // its error code.
    if (!shouldShowDialog()) {
        choice = record.evaluate();
        if (errorPending())
            return false;
        if (const int code = bdsRejectionOf(choice, n)) {
            setErrorCode(code);
            return false;
        }
        return true;
    }
    BDSOptions rejected;
    bool anyRejected = false;
    for (;;) {
        const int answer = executeDialog([&record] {
            BDSDialog dialog(record);
            return dialog.Execute();
        });
        if (answer != 1) {
            // A cancelled dialog must still leave an error pending, since callers see only the
            // false result. An error already raised inside the dialog is kept rather than
            // replaced.
            if (!errorPending())
                setErrorCode(errSilent);
            clearStatusLine();
            return false;
        }
        choice = record.evaluate();
        // An expression that can't be evaluated ends the run here; only a refused dimension or
        // epsilon reopens the dialog.
        if (errorPending())
            return false;
        const int code = bdsRejectionOf(choice, n);
        if (code == 0)
            break;
        // A driver that answers OK with the entries just refused (the terminal's) would
        // reopen the dialog for ever: the second refusal of the same entries fails as a
        // program's run does.
        if (anyRejected && sameBdsEntries(record, rejected)) {
            setErrorCode(code);
            return false;
        }
        // Only the latest refusal is remembered. Entering dimension 1 twice in a row fails, while
        // 1, then 0, then 1 again keeps the dialog open, since each differs from the one before.
        rejected = record;
        anyRejected = true;
        showStatusText(code == errTooFewSeriesObservations ? "Illegal maximum dimension"
                                                           : "Epsilon must be non-negative");
    }
    clearStatusLine();
    return true;
}

// Fills (or makes) the vector O= names with z, w and the standard errors. False with the
// error set; nothing is made then.
bool keepBdsStatistics(const std::string &givenName, const std::vector<double> &stats, int D)
{
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    const vstring name = bdsUpperText(givenName).trimmed();
    // Three blocks of D - 1 values, one value for each dimension from 2 to D: 9 elements for D =
    // 4.
    const int length = 3 * (D - 1);
    object *existing = wf->findObject(name, 0, false);
    Vector *target = nullptr;
    std::unique_ptr<Vector> made;
    if (existing) {
        target = existing->typeCode() == typeVector ? dynamic_cast<Vector *>(existing) : nullptr;
        if (!target) {
            setErrorWithText(errWrongType, name, vstring());
            return false;
        }
        // Only the element count is compared, so a row or a column shape of the right size is
        // accepted. An existing vector is filled in place and never resized.
        if (target->rowCount() * target->columnCount() != length) {
            setErrorCode(errSizeMismatch);
            return false;
        }
    } else {
        made = std::make_unique<Vector>(length);
        if (errorPending())
            return false;
        target = made.get();
    }
    const std::size_t blocks = static_cast<std::size_t>(D - 1);
    double *to = target->storage();
    // The blocks change places: stats holds w, standard errors, z, while the vector holds z, w,
    // standard errors. For D = 4, stats[6..8] go to elements 0..2, stats[0..2] to 3..5 and
    // stats[3..5] to 6..8.
    for (std::size_t i = 0; i < blocks; ++i) {
        to[i] = stats[2 * blocks + i];
        to[blocks + i] = stats[i];
        to[2 * blocks + i] = stats[blocks + i];
    }
    // A new vector gets its name only after it is filled. Until rename succeeds the unique_ptr
    // owns it, so a failure destroys it; after release, target still points to it for
    // markModified.
    if (made) {
        if (!made->rename(name, true, true))
            return false;
        (void)made.release();
    }
    target->markModified();
    return true;
}

} // namespace

// --- Options ---

std::string BDSOptions::defaultRepetitions(int n)
{
    // Shorter series get more repetitions. The bounds are exclusive: n = 99 gives 10000 and n =
    // 100 gives 5000.
    if (n < 100)
        return "10000";
    if (n < 200)
        return "5000";
    if (n < 500)
        return "2500";
    if (n < 1000)
        return "1000";
    return std::string();
}

// Resets the whole record, sets the defaults and then lets the words override them in the order
// given, so a later word wins over an earlier one with the same key. The texts are only stored
// here; evaluate() turns them into numbers.
void BDSOptions::parse(int n, std::span<const vstring> options)
{
    *this = BDSOptions();
    epsilonText = ".7";
    dimensionText = "6";
    repetitionsText = defaultRepetitions(n);
    const OptionWords words(options);
    for (const OptionWords::Option &option : words.given()) {
        const std::string_view key = option.word.view();
        const std::string value = option.value.left(bdsTextLimit - 1).toStdString();
        if (key == "M" && option.hasValue) {
            const std::string_view letter = option.value.view();
            // Exactly one of the four flags ends up set. A letter other than V, S or R selects the
            // fraction of pairs instead of raising an error.
            fractionOfPairs = letter != "V" && letter != "S" && letter != "R";
            fixedValue = letter == "V";
            standardDeviations = letter == "S";
            fractionOfRange = letter == "R";
        } else if (key == "E" && option.hasValue) {
            epsilonText = value;
        } else if (key == "D" && option.hasValue) {
            dimensionText = value;
        } else if (key == "B" && !option.hasValue) {
            bootstrap = 1;
        } else if (key == "B" && !value.empty()) {
            bootstrap = 1;
            repetitionsText = value;
        } else if (key == "O" && option.hasValue) {
            vectorName = value;
        }
    }
}

BDSOptions::Choice BDSOptions::evaluate() const
{
    Choice choice;
    // The flags are tested in a fixed order, so the first one set decides. With none set the
    // method is 0, for which bdsEpsilon returns 0.
    choice.method = fractionOfPairs      ? bdsFractionOfPairs
                    : standardDeviations ? bdsStandardDeviations
                    : fractionOfRange    ? bdsFractionOfRange
                    : fixedValue         ? bdsFixedValue
                                         : 0;
    if (errorPending())
        return choice;
    choice.epsilon = evaluateScalarExpression(bdsUpperText(epsilonText));
    choice.dimension = evaluateIntegerExpression(bdsUpperText(dimensionText));
    // Zero repetitions stand for no bootstrap: bdsTestView starts one only from 1 upwards, and the
    // repetitions text isn't evaluated while the box is off.
    choice.repetitions = bootstrap ? evaluateIntegerExpression(bdsUpperText(repetitionsText)) : 0;
    return choice;
}

// --- Bootstrap ---

double bdsBootstrapProbability(int below, int missing, int R)
{
    // Repetitions without a usable statistic leave the denominator too. If none remain the
    // probability is NA, not a division by zero.
    const int compared = R - missing;
    if (compared <= 0)
        return naValue;
    // Two-sided: twice the smaller tail. With R = 1000 and none missing, below = 30 gives 2 * 30 /
    // 1000 = 0.06, and below = 980 gives 2 * 20 / 1000 = 0.04. An even split gives 1.
    return 2.0 * std::min(below, compared - below) / compared;
}

// Draws with replacement, which keeps the values but breaks their order in time, as independence
// would. The resampler is a parameter of runBdsBootstrap, so another source of resamples can take
// its place.
BdsResampler randomBdsResampler()
{
    return [](std::span<const double> x, std::span<double> resample) {
        const double last = static_cast<double>(x.size()) - 1.0;
        for (double &value : resample) {
            // The bound is the last index, n - 1. An NA draw is passed on as NA because it can't
            // be cast to an index.
            const double j = drawUniformInteger(last);
            value = isNA(j) ? naValue : x[static_cast<std::size_t>(j)];
        }
    };
}

bool runBdsBootstrap(std::span<const double> x, int method, double value, int D, int R,
                     const std::vector<double> &stats, const BdsResampler &resampler,
                     std::vector<double> &probabilities)
{
    if (errorPending())
        return false;
    const std::size_t blocks = static_cast<std::size_t>(D - 1);
    const int n = static_cast<int>(x.size());
    showStatusText("Bootstrapping pvals...");
    std::vector<int> below(blocks, 0);
    std::vector<int> missing(blocks, 0);
    std::vector<double> resample(x.size());
    std::vector<double> resampled;
    BdsCounts counts;
    platform::Clock &clock = platform::programClock();
    std::int64_t lastShown = clock.elapsedNanoseconds();
    for (int r = 0; r < R; ++r) {
        resampler(x, resample);
        if (errorPending())
            return false;
        // Order and epsilon are worked out afresh for each resample, with the same method and
        // value as for the series. A fraction of pairs or a multiple of the standard deviation
        // therefore follows the resample's own spread.
        const std::vector<std::int32_t> order = bdsSortedOrder(resample);
        const double epsilon = bdsEpsilon(resample, order, method, value);
        if (!countCorrelationIntegrals(resample, order, D, epsilon, bdsMemoryLimit, counts))
            return false;
        bdsStatistics(nullptr, n, D, epsilon, counts, nullptr, resampled);
        for (std::size_t m = 0; m < blocks; ++m) {
            const double z = stats[2 * blocks + m];
            const double zStar = resampled[2 * blocks + m];
            // The NA test must come first: a constant resample has a standard error of 0 and z NA,
            // and would otherwise reach the division below. Such a repetition counts as missing
            // for this dimension only.
            if (isNA(z) || isNA(zStar))
                ++missing[m];
            else if ((resampled[m] - stats[m]) / resampled[blocks + m] < 0.0)
                ++below[m];
        }
        const std::int64_t now = clock.elapsedNanoseconds();
        // At most one progress text per half second. A user break is noticed only here, and it
        // ends the run without probabilities.
        if (now - lastShown >= bootstrapProgressInterval) {
            lastShown = now;
            showStatusMessage(formatInt(r) + " repetitions...");
            if (pumpAndCheckBreak() != 0)
                return false;
        }
    }
    // Dimensions whose z is NA for the series itself keep the NA set here.
    probabilities.assign(blocks, naValue);
    for (std::size_t m = 0; m < blocks; ++m)
        if (!isNA(stats[2 * blocks + m]))
            probabilities[m] = bdsBootstrapProbability(below[m], missing[m], R);
    showStatusText("Boostrap complete");
    return !errorPending();
}

// --- The view ---

DenseTable *bdsTestView(series &values, std::span<const vstring> options)
{
    // 1. The sample without the series' NA observations, unbroken.
    if (errorPending())
        return nullptr;
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    // A copy, so that excluding the NA observations leaves the workfile's current sample
    // unchanged.
    sample used(*wf->currentSample());
    (void)used.excludeMissingOfSeries(
        std::span<const double>(values.storage(), static_cast<std::size_t>(values.length())), 0);
    if (errorPending())
        return nullptr;
    // Histories are runs of consecutive values. Leading and trailing NAs merely shorten the
    // sample, but one in the middle would join observations that aren't adjacent, so it is
    // refused.
    if (used.gaps() > 0) {
        setErrorCode(errSampleHasBreaks);
        return nullptr;
    }
    const int n = std::max(used.included(), 0);
    // 2-3. The options, from the words and, interactively, the dialog.
    BDSOptions record;
    record.parse(n, options);
    BDSOptions::Choice choice;
    if (!confirmBdsOptions(record, n, choice))
        return nullptr;
    const int D = choice.dimension;
    // 4-5. The values in order, epsilon and the counts.
    const std::vector<double> x = bdsIncludedValues(values, used);
    const std::vector<std::int32_t> order = bdsSortedOrder(x);
    const double epsilon = bdsEpsilon(x, order, choice.method, choice.epsilon);
    BdsCounts counts;
    if (!countCorrelationIntegrals(x, order, D, epsilon, bdsMemoryLimit, counts))
        return nullptr;
    // 6. The bootstrap, unless every statistic is NA.
    std::vector<double> stats;
    std::vector<double> probabilities;
    bool bootstrapped = false;
    if (choice.repetitions >= 1) {
        // The bootstrap compares against the statistics of the series, so they are computed once
        // without a table. The later call repeats them with the table and the finished
        // probabilities, which keeps stats filled when no bootstrap runs.
        bdsStatistics(nullptr, n, D, epsilon, counts, nullptr, stats);
        if (!std::all_of(stats.begin(), stats.end(), [](double v) { return isNA(v); })) {
            if (!runBdsBootstrap(x, choice.method, choice.epsilon, D, choice.repetitions, stats,
                                 randomBdsResampler(), probabilities))
                return nullptr;
            bootstrapped = true;
        }
    }
    // 7. The table.
    auto table = std::make_unique<DenseTable>(6, 2 * D + 14, 110, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, 90);
    table->setColumnWidth(1, 120);
    table->setTextWithFlags(0, 0, "BDS Test for " + values.nameText(), 0);
    int row = 1;
    addDateAndSampleLines(*table, used, row, true);
    bdsStatistics(table.get(), n, D, epsilon, counts, bootstrapped ? probabilities.data() : nullptr,
                  stats);
    // The last of the 2 * D + 14 rows, counted from 0: row 21 of 22 for D = 4.
    table->addDoubleRule(2 * D + 13);
    if (errorPending())
        return nullptr;
    // 8. The vector of O=.
    if (!record.vectorName.empty() && !keepBdsStatistics(record.vectorName, stats, D))
        return nullptr;
    // The caller takes ownership. Every earlier return lets the unique_ptr destroy the table,
    // including a failure to store the vector.
    return table.release();
}

void installBdsTestView()
{
    // The template has to be registered before the first BDSDialog is built, since the dialog
    // refers to it by name.
    platform::registerDialogTemplate(bdsTemplate());
    registerViewBuilder(ViewClassKind::series, seriesBdsTest,
                        [](const ViewRequest &request) -> viewObject * {
                            auto *values = dynamic_cast<series *>(&request.object);
                            if (!values) {
                                setErrorCode(errInternal);
                                return nullptr;
                            }
                            return bdsTestView(*values, request.options);
                        });
}

} // namespace zolvin
