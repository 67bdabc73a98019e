// seasonal_adjustment.cpp: SEAS and X11 on a series, the seasonal adjustment dialog, and the
// moving-average run.
#include "seasonal/seasonal_adjustment.h"

#include "command/command_interpreter.h"
#include "core/dates/sample.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "seasonal/moving_average.h"
#include "seasonal/tramo_run.h"
#include "seasonal/x11_run.h"
#include "seasonal/x12_graphs.h"
#include "seasonal/x12_run.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/filters/filter_support.h"
#include "workfile/store/workfile.h"

#include <vector>

namespace zolvin {

namespace {

// These numbers tie the controls laid out in seasTemplate to the record fields in
// SeasDialog::exchange, so both must use the same constant for a control.
constexpr int seasDifferenceRadio = 850;
constexpr int seasRatioRadio = 851;
constexpr int seasAdjustedEdit = 852;
constexpr int seasFactorsEdit = 853;
constexpr int seasX11AdditiveRadio = 960;
constexpr int seasX11MultiplicativeRadio = 961;
constexpr int seasSlidingSpansCheck = 962;
constexpr int seasHolidayNever = 963;
constexpr int seasHolidayAlways = 964;
constexpr int seasHolidaySignificant = 965;
constexpr int seasTradingNever = 966;
constexpr int seasTradingAlways = 967;
constexpr int seasTradingSignificant = 968;
// A name of 24 characters and its terminating zero.
constexpr int seasNameField = 25;

// Edits the caller's record in place: seasonalAdjustSeries fills it with the starting choices,
// exchange ties its fields to the controls, and the caller reads the choices back after an
// accepted dialog.
class SeasDialog final : public platform::Dialog {
public:
    SeasDialog(const std::string &templateName, bool monthly, SeasDialogTransfer &record)
        : Dialog(nullptr, templateName), monthly_(monthly), record_(record)
    {
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        // For a quarterly series the "Always" and "If Significant" choices of both groups are
        // disabled, which leaves "Never" as the one choice in each. This comes after the base
        // setup, which must succeed first.
        if (!monthly_)
            platform::enableControls(*this,
                                     {seasHolidayAlways, seasHolidaySignificant, seasTradingAlways,
                                      seasTradingSignificant},
                                     false);
        return true;
    }
    // Each radio button has a field of its own, so a group's choice is spread over several fields,
    // and readers such as adjustByX11 test them one by one.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(seasAdjustedEdit, record_.adjustedName, seasNameField);
        transfer.edit(seasFactorsEdit, record_.factorsName, seasNameField);
        transfer.radio(seasX11MultiplicativeRadio, record_.x11Multiplicative);
        transfer.radio(seasX11AdditiveRadio, record_.x11Additive);
        transfer.radio(seasRatioRadio, record_.ratio);
        transfer.radio(seasDifferenceRadio, record_.difference);
        transfer.check(seasSlidingSpansCheck, record_.slidingSpans);
        transfer.radio(seasHolidayNever, record_.holidayNever);
        transfer.radio(seasHolidayAlways, record_.holidayAlways);
        transfer.radio(seasHolidaySignificant, record_.holidaySignificant);
        transfer.radio(seasTradingNever, record_.tradingDayNever);
        transfer.radio(seasTradingAlways, record_.tradingDayAlways);
        transfer.radio(seasTradingSignificant, record_.tradingDaySignificant);
    }

private:
    bool monthly_;
    // Held by reference, so the record must outlive the dialog; runSeasDialog keeps to this by
    // building the dialog inside its own call.
    SeasDialogTransfer &record_;
};

// The two templates carry the same controls; the X-11 one frames its options as X-11's.
platform::DialogTemplate seasTemplate(const char *name, bool x11)
{
    using platform::ControlKind;
    // Rectangles are given as left, top, right and bottom: {12, 16, 200, 26} is a row 10 units
    // high. Labels carry the id -1, as nothing refers to them.
    platform::DialogTemplate form{name, "Seasonal Adjustment", {330, 200}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Adjustment method", {8, 4, 200, 14}},
        {ControlKind::radio,
         seasX11MultiplicativeRadio,
         "Census X11 - &Multiplicative",
         {12, 16, 200, 26}},
        {ControlKind::radio, seasX11AdditiveRadio, "Census X11 - &Additive", {12, 28, 200, 38}},
        {ControlKind::radio,
         seasRatioRadio,
         "&Ratio to moving average - Multiplicative",
         {12, 40, 220, 50}},
        {ControlKind::radio,
         seasDifferenceRadio,
         "&Difference from moving average - Additive",
         {12, 52, 220, 62}},
        {ControlKind::staticText, -1, x11 ? "X11 options" : " X11 Options:", {8, 68, 200, 78}},
        {ControlKind::check, seasSlidingSpansCheck, "Sliding Spans", {12, 80, 120, 90}},
        {ControlKind::staticText,
         -1,
         x11 ? "X11 montly options" : " X11 (monthly) Options:",
         {8, 94, 200, 104}},
        {ControlKind::staticText, -1, "Trading day adjustments:", {12, 106, 120, 116}},
        {ControlKind::radio, seasTradingNever, "Never", {12, 118, 70, 128}},
        {ControlKind::radio, seasTradingAlways, "Always", {12, 130, 70, 140}},
        {ControlKind::radio, seasTradingSignificant, "If Significant", {12, 142, 90, 152}},
        {ControlKind::staticText, -1, "Holiday adjustments:", {130, 106, 240, 116}},
        {ControlKind::radio, seasHolidayNever, "Never", {130, 118, 190, 128}},
        {ControlKind::radio, seasHolidayAlways, "Always", {130, 130, 190, 140}},
        {ControlKind::radio, seasHolidaySignificant, "If Significant", {130, 142, 210, 152}},
        {ControlKind::staticText, -1, "Series to calculate", {8, 158, 200, 168}},
        {ControlKind::staticText, -1, "Adjusted &series:", {12, 170, 90, 180}},
        {ControlKind::edit, seasAdjustedEdit, "", {94, 170, 200, 180}},
        {ControlKind::staticText, -1, "&Factors (optional):", {12, 184, 90, 194}},
        {ControlKind::edit, seasFactorsEdit, "", {94, 184, 200, 194}},
        {ControlKind::defaultButton, 1, "&OK", {270, 8, 320, 22}},
        {ControlKind::pushButton, 2, "&Cancel", {270, 26, 320, 40}}};
    return form;
}

// Whether the included observations of the sample run without a break from first to last.
// What an X-11 call does: write the files, run the program and read its results; or one end.
enum class X11Mode { all, writeOnly, readOnly };

// Compares the number of included observations with the length of the span: observations 1 to 40
// with number 17 left out give 39 against 40, a break. A sample that includes nothing counts as
// continuous.
bool isContinuous(const sample &smpl)
{
    return smpl.included() == 0 || smpl.included() == smpl.last() - smpl.first() + 1;
}

// With automatic labels, the history line of the outputs: in lower case, the series' name,
// ".", the procedure, "(a) " or "(m) " and the output names.
void addSeasonalHistory(const series &source, const char *procedure, bool additive,
                        series &adjusted, series *factors, sample &smpl)
{
    if (!zolvinIni().autoLabel)
        return;
    // An additive X-11 run on GDP with outputs GDPSA and GDPF gives "gdp.x11(a) gdpsa gdpf";
    // without a series name the line starts at the procedure.
    vstring text = source.nameText();
    if (!text.isEmpty())
        text += ".";
    text += procedure;
    text += additive ? "(a) " : "(m) ";
    text += adjusted.nameText();
    if (factors)
        text += " " + factors->nameText();
    // Lower case is applied once the line is complete, so it covers the output names as well.
    text = vstring(asciiLowerCopy(text.view()).c_str());
    adjusted.addHistoryLine(text, &smpl);
    if (factors)
        factors->addHistoryLine(text, &smpl);
}

// The X-11 method through the outside program: the run's steps by mode; the series are made
// or written only once the tables were read, so a failed run leaves none behind.
viewObject *adjustByX11(series &source, const vstring &adjustedName, const vstring &factorsName,
                        bool additive, const SeasDialogTransfer &record, X11Mode mode, sample &smpl)
{
    const bool hasFactors = !factorsName.isEmpty();
    X11Adjuster adjuster(&source, true, hasFactors);
    // Both settings are coded 0 for never, 1 for always and 2 for if significant. Always is tested
    // first, so it wins when the options H and I, or T and Q, were given together.
    const int tradingDay = record.tradingDayAlways ? 1 : record.tradingDaySignificant ? 2 : 0;
    const int holiday = record.holidayAlways ? 1 : record.holidaySignificant ? 2 : 0;
    (void)adjuster.setOptions(additive, tradingDay, holiday, record.slidingSpans != 0);
    // Reading alone skips both the writing and the run below, and takes the results that an
    // earlier run left.
    if (mode != X11Mode::readOnly)
        adjuster.writeFiles();
    // A null return after writing alone is the normal end of that mode, not a failure; callers
    // tell the two apart by whether an error is pending.
    if (mode == X11Mode::writeOnly || errorPending())
        return nullptr;
    if (mode == X11Mode::all)
        adjuster.run();
    std::unique_ptr<TextObject> listing = adjuster.readResults();
    if (!listing)
        return nullptr;
    // Both outputs are obtained before either is filled, so a missing factors series stops the
    // call before any value is written.
    series *adjustedSeries = outputSeries(adjustedName);
    series *factorsSeries = hasFactors ? outputSeries(factorsName) : nullptr;
    if (!adjustedSeries || (hasFactors && !factorsSeries))
        return nullptr;
    // The range comes from the adjuster's working sample, not from smpl. Values are indexed by
    // observation number from the start of the series, not from the start of the range, and the
    // length test keeps the writes inside the storage.
    const sample &range = adjuster.workingSample();
    double *out = adjustedSeries->storage();
    for (int i = range.first(); i <= range.last() && i < adjustedSeries->length(); ++i)
        out[i] = adjuster.adjustedValues()[static_cast<std::size_t>(i)];
    adjustedSeries->propagateModified(1);
    if (factorsSeries) {
        double *f = factorsSeries->storage();
        // The size test must come before the flag is read, since the flags may be fewer than the
        // observations. Factors are copied only where the adjuster marked them as written; other
        // observations keep what the series held.
        for (int i = 0; i < factorsSeries->length(); ++i)
            if (i < static_cast<int>(adjuster.factorWritten().size()) &&
                adjuster.factorWritten()[static_cast<std::size_t>(i)])
                f[i] = adjuster.factorValues()[static_cast<std::size_t>(i)];
        factorsSeries->propagateModified(1);
    }
    addSeasonalHistory(source, "x11", additive, *adjustedSeries, factorsSeries, smpl);
    // Ownership of the listing passes to the caller as a plain pointer; until here, an early
    // return destroys it.
    return listing.release();
}
} // namespace

int runSeasDialog(const std::string &templateName, bool monthly, SeasDialogTransfer &record)
{
    // The dialog is built inside the callable, so it exists only while executeDialog runs it; the
    // choices outlast it in the record.
    const int result = executeDialog([&] {
        SeasDialog dialog(templateName, monthly, record);
        return dialog.Execute();
    });
    // Reduces the outcomes to two: 1 for accepted, and 2 for anything else, including a dialog
    // that could not be carried out.
    return result == 1 ? 1 : 2;
}

// Checks the sample, reads names and options, lets the dialog change them where one is shown,
// checks the output names, then takes either the X-11 or the moving-average road. The result is a
// listing or a table that the caller owns; null comes with an error, or after an X-11 call that
// was only to write its files.
viewObject *seasonalAdjustSeries(series &source, std::span<const vstring> options,
                                 const vstring &arguments)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    sample &current = *wf->currentSample();
    if (current.frequency != freqQuarterly && current.frequency != freqMonthly) {
        setErrorCode(errSeasonalNeedsQuarterlyOrMonthly);
        return nullptr;
    }
    // The user's own sample is tested before missing values are taken out, so a sample with gaps
    // is refused whatever the series holds.
    if (!isContinuous(current)) {
        setErrorCode(errSampleHasBreaks);
        return nullptr;
    }
    // Works on a copy, so that leaving out the missing values does not narrow the workfile's
    // current sample.
    sample smpl(-1, nullptr);
    if (!smpl.assign(current))
        return nullptr;
    (void)smpl.excludeMissingOfSeries(
        std::span<const double>(source.storage(), static_cast<std::size_t>(source.length())), 0);
    // Tested again because a missing value inside the range opens a gap, which neither method can
    // work across; missing values at the ends merely shorten the range.
    if (!isContinuous(smpl)) {
        setErrorCode(errSampleHasBreaks);
        return nullptr;
    }

    command words(arguments);
    // The first word names the adjusted series and the second, which may be absent, the factors.
    vstring adjustedName = words.nextToken(' ').upperCased();
    vstring factorsName = words.nextToken(' ').upperCased();
    if (errorPending())
        return nullptr;
    // The default name takes at most seven characters of the series' name, so UNEMPLOYMENT gives
    // UNEMPLOSA.
    if (adjustedName.isEmpty())
        adjustedName = source.nameText().left(7) + "SA";
    SeasDialogTransfer record;
    // Both groups start at "Never"; the options below clear that field when they set another, so
    // that "Never" is not left on beside it.
    record.holidayNever = 1;
    record.tradingDayNever = 1;
    bool x11 = false;
    bool additive = false;
    bool methodChosen = false;
    X11Mode mode = X11Mode::all;
    // Options count by their first letter, in either case, and are taken in order, so a later one
    // overrides an earlier one: A then M ends as multiplicative. Unknown letters are passed over.
    for (const vstring &item : options) {
        if (item.isEmpty())
            continue;
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // above 127 can have.
        switch (std::toupper(static_cast<unsigned char>(item[0]))) {
        case 'A':
            additive = true;
            methodChosen = true;
            break;
        case 'M':
            additive = false;
            methodChosen = true;
            break;
        case 'X':
            x11 = true;
            break;
        case 'H':
            record.holidayNever = 0;
            record.holidayAlways = 1;
            break;
        case 'I':
            record.holidayNever = 0;
            record.holidaySignificant = 1;
            break;
        case 'T':
            record.tradingDayNever = 0;
            record.tradingDayAlways = 1;
            break;
        case 'Q':
            record.tradingDayNever = 0;
            record.tradingDaySignificant = 1;
            break;
        case 'S':
            record.slidingSpans = 1;
            break;
        case 'W':
            // W and R set the same variable, so the later of the two decides.
            mode = X11Mode::writeOnly;
            break;
        case 'R':
            mode = X11Mode::readOnly;
            break;
        default:
            break;
        }
    }
    // Naming a method with A or M skips the dialog. X alone does not count as a choice, so it
    // still opens the dialog, with X-11 selected.
    if (shouldShowDialog() && !methodChosen) {
        // The four fields exclude one another, so one radio button starts selected. As neither A
        // nor M was given, additive is still false here: X starts at multiplicative X-11, and
        // without it the ratio method is selected.
        record.x11Multiplicative = x11 && !additive;
        record.x11Additive = x11 && additive;
        record.ratio = !x11 && !additive;
        record.difference = !x11 && additive;
        record.adjustedName = vstring(adjustedName).toDialogCase().toStdString();
        record.factorsName = vstring(factorsName).toDialogCase().toStdString();
        if (runSeasDialog(x11 ? "SEASX11" : "SEASXM", current.frequency == freqMonthly, record) !=
            1) {
            // A cancelled dialog is recorded as an error, so the null result is not mistaken for a
            // finished run.
            setErrorWithText(errSilent, vstring(), vstring());
            return nullptr;
        }
        // Either template offers all four methods, so the user may have switched between X-11 and
        // moving averages; both flags are therefore worked out again from the record.
        x11 = record.x11Multiplicative || record.x11Additive;
        additive = record.x11Additive || record.difference;
        // The typed names are trimmed and put in upper case, matching the form that names from the
        // command's arguments have.
        adjustedName = vstring(std::string_view(record.adjustedName)).trimmed().upperCased();
        factorsName = vstring(std::string_view(record.factorsName)).trimmed().upperCased();
    }
    // The output names are checked before anything is computed or made, so that a failure
    // leaves no new series behind.
    if (!checkOutputName(adjustedName, &source) ||
        (!factorsName.isEmpty() && !checkOutputName(factorsName, &source)))
        return nullptr;
    // One series cannot hold both results: the factors, written second, would replace the adjusted
    // values.
    if (factorsName == adjustedName) {
        setErrorCode(errSameDestination);
        return nullptr;
    }
    // The mode and the holiday, trading day and sliding span settings matter to X-11 alone; the
    // moving-average road below ignores them.
    if (x11)
        return adjustByX11(source, adjustedName, factorsName, additive, record, mode, smpl);
    const int n = wf->obsCount();
    const std::span<const double> x(source.storage(), static_cast<std::size_t>(source.length()));
    // The results go into buffers first, so a failed calculation leaves the output series
    // untouched. Observations outside the sample stay at naValue here and are not copied.
    std::vector<double> adjusted(static_cast<std::size_t>(n), naValue);
    // A size of zero is the signal to adjustByMovingAverage that no factors are wanted, as it
    // fills them only when the span is not empty.
    std::vector<double> factors(factorsName.isEmpty() ? 0 : static_cast<std::size_t>(n));
    std::unique_ptr<DenseTable> table = adjustByMovingAverage(x, adjusted, factors, additive, smpl,
                                                              source.nameText(), adjustedName);
    if (!table)
        return nullptr;
    // The output series are obtained only once the table exists, that is, after the calculation
    // has succeeded.
    series *adjustedSeries = outputSeries(adjustedName);
    series *factorsSeries = factorsName.isEmpty() ? nullptr : outputSeries(factorsName);
    if (!adjustedSeries || (!factorsName.isEmpty() && !factorsSeries))
        return nullptr;
    // The adjusted series keeps its values outside the adjustment range.
    double *out = adjustedSeries->storage();
    for (int i = smpl.first(); i <= smpl.last() && i < adjustedSeries->length(); ++i)
        out[i] = adjusted[static_cast<std::size_t>(i)];
    adjustedSeries->propagateModified(1);
    if (factorsSeries) {
        double *f = factorsSeries->storage();
        // Unlike the adjusted values, the factors cover the observations outside the sample too,
        // since the yearly pattern was repeated from observation 0. The second bound guards a
        // series shorter than the workfile's range.
        for (int i = 0; i < n && i < factorsSeries->length(); ++i)
            f[i] = factors[static_cast<std::size_t>(i)];
        factorsSeries->propagateModified(1);
    }
    addSeasonalHistory(source, "seas", additive, *adjustedSeries, factorsSeries, smpl);
    // The caller takes over the table; on the earlier returns the unique_ptr destroys it.
    return table.release();
}

// Must run before these views or dialogs are asked for: seasonalAdjustSeries refers to the two
// templates by the names registered here, and the three builders lead from a view code to its
// procedure.
void installSeasonalProcedures()
{
    platform::registerDialogTemplate(seasTemplate("SEASX11", true));
    platform::registerDialogTemplate(seasTemplate("SEASXM", false));
    registerViewBuilder(ViewClassKind::series, seriesSeasonal,
                        [](const ViewRequest &request) -> viewObject * {
                            // A cast to a reference throws std::bad_cast for an object of another
                            // type instead of giving null; the builder is registered for series,
                            // so a series is expected.
                            auto &source = dynamic_cast<series &>(request.object);
                            return seasonalAdjustSeries(source, request.options, request.arguments);
                        });
    registerViewBuilder(
        ViewClassKind::series, seriesX12, [](const ViewRequest &request) -> viewObject * {
            auto &source = dynamic_cast<series &>(request.object);
            // The options are copied into a vector that lives until the procedure returns, so the
            // request's own list is left as it was.
            const std::vector<vstring> options(request.options.begin(), request.options.end());
            return x12Procedure(source, options, request.arguments);
        });
    registerViewBuilder(
        ViewClassKind::series, seriesTramo, [](const ViewRequest &request) -> viewObject * {
            auto &source = dynamic_cast<series &>(request.object);
            const std::vector<vstring> options(request.options.begin(), request.options.end());
            return runTramoSeatsProcedure(source, options, request.arguments);
        });
    installSeasonalGraphViews();
}

} // namespace zolvin
