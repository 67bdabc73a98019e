// solve_sheet.cpp: the "Model Solution" sheet's record and pages, the sheet itself and the merge
// dialog.
#include "model/solve_sheet.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/object_window.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "model/model_object.h"
#include "model/solve_sheet_internal.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zolvin {

namespace {

using platform::Transfer;

// The text limits of the edits, counting a terminating zero; 0: whole text.
constexpr int shortEdit = 16;
// Room for 511 characters of a sample text and its terminating zero.
constexpr int sampleEdit = 512;
constexpr int wholeText = 0;

// Uses the program's general number format, so 1e-8 appears in an edit as "1e-08". readNumber
// turns such a text back into a number when the sheet is stored.
std::string numberText(double x)
{
    return formatNumber(x).toStdString();
}

std::string intText(int x)
{
    return formatInt(x).toStdString();
}

// The number a field holds: false when the text is not a number (NA is one).
bool readNumber(const std::string &text, double &x)
{
    // Text that is no number leaves x untouched, so a caller has to test the result before it
    // looks at x.
    if (!isNumberText(text))
        return false;
    // Upper-casing first lets "na" and " NA " match as well. NA counts as a successful read, which
    // is why the callers test isNA before they compare with a range.
    const vstring trimmed = vstring(std::string_view(text)).trimmed().upperCased();
    x = trimmed == vstring("NA") ? naValue : toNumber(trimmed.view());
    return true;
}

std::string upperText(const std::string &text)
{
    return vstring(std::string_view(text)).upperCased().toStdString();
}

} // namespace

// Each choice of the spec is spread over one 0/1 field per radio button, so the fields of a group
// are set together and just one of them is 1. The tracking grid is copied first and then adjusted
// in place.
void SolveSheetData::fillFromSpec(const SolveSpec &spec)
{
    deterministic = spec.stochastic ? 0 : 1;
    stochastic = spec.stochastic ? 1 : 0;
    // A stochastic solve has no structural choice: the box starts cleared here, and refresh
    // disables it on the page.
    structural = spec.stochastic ? 0 : spec.ignoreArma;
    // Interactions off means fit, whatever spec.dynamic says. The two lines below therefore
    // require interactions, and exactly one of the three buttons comes out as 1.
    fitSolution = spec.interactions ? 0 : 1;
    staticSolution = !spec.dynamic && spec.interactions ? 1 : 0;
    dynamicSolution = spec.dynamic && spec.interactions ? 1 : 0;
    for (int i = 0; i < trackGridSize; ++i)
        track[static_cast<std::size_t>(i)] = spec.trackGrid[static_cast<std::size_t>(i)];
    // This preset has to come before the mirroring below, so that the alternate row picks it up
    // too. The default grid thus becomes {1, 1, 0, 0, 1, 0, 0, 0, 0}: the preset sets index 1 and
    // the mirror index 4.
    if (!spec.stochastic)
        track[trackRowActive + trackStdDev] = 1;
    // With the alternate's own box off, its Std Dev and Bounds are taken from the active row. A
    // stochastic {1, 0, 1, 0, 1, 0, 0, 0, 0} turns into {1, 0, 1, 0, 0, 1, 0, 0, 0}.
    if (!track[trackRowAlternate + trackMean]) {
        track[trackRowAlternate + trackStdDev] = track[trackRowActive + trackStdDev];
        track[trackRowAlternate + trackBounds] = track[trackRowActive + trackBounds];
    }
    sampleText = spec.sampleText.toStdString();
    boundsFromAllDraws = spec.boundsFromAllDraws ? 1 : 0;
    boundsReduced = spec.boundsFromAllDraws ? 0 : 1;
    repetitions = intText(spec.repetitions);
    // The sheet shows a percentage and the spec holds a fraction: 0.02 is shown as 2, and
    // storeToSpec divides by 100 again.
    failurePercent = numberText(100 * spec.failureFraction);
    // The edit shows the coverage, not the tail. Rounding to five decimals keeps floating-point
    // remainders out of the text: a tail of 0.0123456 gives 0.9876544, shown as 0.98765.
    intervalSize = numberText(std::round((1 - spec.tailProbability) * 1e5) / 1e5);
    scaleVariances = spec.scaleVariances;
    diagonalCovariance = spec.diagonalCovariance;
    coefficientUncertainty = spec.coefficientUncertainty;
    multiplier = numberText(spec.covarianceMultiplier);
    innovationSampleText = spec.innovationSampleText.toStdString();
    trackAll = spec.trackAll ? 1 : 0;
    trackListed = spec.trackAll ? 0 : 1;
    trackedList = spec.trackedList.toStdString();
    detailedMessages = spec.detailedMessages;
    tracedList = spec.tracedList.toStdString();
    extendedSearch = spec.extendedSearch;
    stopOnMissing = spec.stopOnMissing;
    startFromActuals = spec.startFromActuals ? 1 : 0;
    startFromPrevious = spec.startFromActuals ? 0 : 1;
    maxIterations = intText(spec.maxIterations);
    convergence = numberText(spec.convergence);
    roundResults = spec.roundResults;
    zeroSmall = spec.zeroSmall;
    digits = intText(spec.roundDigits);
    threshold = numberText(spec.zeroThreshold);
    // A code outside 0 to 3 leaves all four buttons off. storeToSpec then finds none set and keeps
    // the code the spec had, unless a button was chosen meanwhile.
    terminal = {0, 0, 0, 0};
    if (spec.terminalCondition >= 0 && spec.terminalCondition <= 3)
        terminal[static_cast<std::size_t>(spec.terminalCondition)] = 1;
    solveBothDirections = spec.solveBothDirections;
    initExcludedFromActuals = spec.initExcludedFromActuals;
    solverCode = spec.solverCode;
}

// Works field by field and goes on after an error: a rejected number leaves its own field alone
// while the later ones are still written. The second halves of the radio pairs, such as
// deterministic, boundsReduced and trackListed, are not read, because their partners already hold
// the answer.
bool SolveSheetData::storeToSpec(SolveSpec &spec) const
{
    // Remembered so that an error from before this call neither counts as a failure of the sheet
    // nor is replaced by one of the range errors below.
    const bool errorBefore = errorPending();
    double x = 0;
    // 1. Convergence and iterations: out of range is an error, the old value kept.
    if (readNumber(convergence, x)) {
        // Both ends are accepted, 1e-15 as well as 0.01. NA needs its own test because readNumber
        // reports it as a number.
        if (isNA(x) || x > 0.01 || x < 1e-15) {
            if (!errorPending())
                setErrorCode(errConvergenceRange);
        } else {
            spec.convergence = x;
        }
    }
    if (readNumber(maxIterations, x)) {
        // The range is checked before the cast, so the conversion to int cannot overflow. If the
        // convergence has already set an error, that one stays and this count is just left as it
        // was.
        if (isNA(x) || x < 1 || x > 100000) {
            if (!errorPending())
                setErrorCode(errIterationRange);
        } else {
            spec.maxIterations = static_cast<int>(x);
        }
    }
    // 2. Kind of solution and flags.
    spec.dynamic = !staticSolution && !fitSolution ? 1 : 0;
    // Static and fit both clear spec.dynamic above; interactions is what tells them apart, 1 for
    // static and 0 for fit.
    spec.interactions = fitSolution ? 0 : 1;
    spec.ignoreArma = structural;
    spec.extendedSearch = extendedSearch;
    spec.stopOnMissing = stopOnMissing;
    spec.startFromActuals = startFromActuals;
    spec.stochastic = stochastic;
    spec.detailedMessages = detailedMessages;
    // 3. The tracking grid.
    const bool alternateOn = track[trackRowAlternate + trackMean] != 0;
    // Copies the active row and the alternate's own box as they are. What follows them in the grid
    // depends on whether that box is checked.
    for (int i = 0; i <= trackRowAlternate + trackMean; ++i)
        spec.trackGrid[static_cast<std::size_t>(i)] = track[static_cast<std::size_t>(i)];
    // Runs from the alternate's Std Dev to the deviations' first box. With the alternate off these
    // become 0, so the values mirrored by fillFromSpec do not reach the spec.
    for (int i = trackRowAlternate + trackStdDev; i <= trackRowDeviations + trackMean; ++i)
        spec.trackGrid[static_cast<std::size_t>(i)] =
            alternateOn ? track[static_cast<std::size_t>(i)] : 0;
    // The last two deviation boxes are not taken from the page. They stay 0 unless the stochastic
    // case below derives them.
    spec.trackGrid[trackRowDeviations + trackStdDev] = 0;
    spec.trackGrid[trackRowDeviations + trackBounds] = 0;
    // Here the whole deviations row is derived, overriding what was copied above. {1, 0, 1, 1, 1,
    // 0, 0, 0, 0} is stored as {1, 0, 1, 1, 1, 0, 1, 1, 1}: Std Dev is on through the alternate
    // row, Bounds through the active one.
    if (stochastic && alternateOn) {
        const auto either = [this](int column) {
            return track[static_cast<std::size_t>(trackRowActive + column)] ||
                           track[static_cast<std::size_t>(trackRowAlternate + column)]
                       ? 1
                       : 0;
        };
        spec.trackGrid[trackRowDeviations + trackMean] = 1;
        spec.trackGrid[trackRowDeviations + trackStdDev] = either(trackStdDev);
        spec.trackGrid[trackRowDeviations + trackBounds] = either(trackBounds);
    }
    // 4. Stochastic settings.
    spec.innovationSampleText = vstring(std::string_view(innovationSampleText));
    spec.boundsFromAllDraws = boundsFromAllDraws;
    // Turns the coverage back into the tail, 0.95 into 0.05. Both limits are exclusive, so a size
    // of 0 or 1 is ignored without an error.
    if (readNumber(intervalSize, x) && !isNA(x) && x > 0.0001 && x < 0.9999)
        spec.tailProbability = 1 - x;
    // The upper limit is the largest 32-bit int, which keeps the cast in range.
    if (readNumber(repetitions, x) && !isNA(x) && x > 0 && x <= 2147483647.0)
        spec.repetitions = static_cast<int>(x);
    // 5. Sample, solver and lists.
    spec.sampleText = vstring(std::string_view(sampleText));
    spec.solverCode = solverCode;
    spec.trackAll = trackAll;
    spec.trackedList = vstring(std::string_view(upperText(trackedList)));
    spec.tracedList = vstring(std::string_view(upperText(tracedList)));
    // 6. Rounding and forward solutions.
    spec.roundResults = roundResults;
    spec.zeroSmall = zeroSmall;
    spec.roundDigits = std::clamp(toInt(digits), 1, 12);
    if (readNumber(threshold, x) && !isNA(x))
        spec.zeroThreshold = std::clamp(x, 0.0, 0.1);
    // With no button set, the loop leaves the spec's condition alone.
    for (int i = 0; i < 4; ++i)
        if (terminal[static_cast<std::size_t>(i)])
            spec.terminalCondition = i;
    spec.solveBothDirections = solveBothDirections;
    spec.initExcludedFromActuals = initExcludedFromActuals;
    // 7. The innovation covariance.
    if (readNumber(multiplier, x) && !isNA(x) && x > 1e-10 && x < 1e6)
        spec.covarianceMultiplier = x;
    if (readNumber(failurePercent, x) && !isNA(x) && x >= 0 && x < 100)
        spec.failureFraction = x / 100;
    spec.diagonalCovariance = diagonalCovariance;
    spec.scaleVariances = scaleVariances;
    spec.coefficientUncertainty = coefficientUncertainty;
    return errorBefore || !errorPending();
}

namespace {

// "Basic Options": the kind of solution, the scenarios solved and what is tracked.
class SolveCharPage final : public platform::PropertyPage {
public:
    // The boxes 813, 816 and 819 are the first column of the tracking grid. They and the
    // Deterministic button just refresh the page, while Stochastic and the two combo boxes may
    // first refuse or change something. The last three commands open the scenario sheet in modes
    // 0, 1 and 2.
    SolveCharPage(Model &model, SolveSheetData &data)
        : PropertyPage("SolveSpec"), model_(model), data_(data)
    {
        for (int id : {805, 813, 816, 819})
            addCommand(id, [this] { refresh(); });
        addCommand(806, [this] { chooseStochastic(); });
        addCommand(activeList, [this] { chooseActive(); });
        addCommand(alternateList, [this] { chooseAlternate(); });
        addCommand(828, [this] { openScenarios(0); });
        addCommand(2250, [this] { openScenarios(1); });
        addCommand(2251, [this] { openScenarios(2); });
    }

    // The combo boxes refilled and selected; the stochastic controls shown
    // or hidden; the texts of the alternate's box and the warnings.
    void refresh()
    {
        // Reads the scenarios from the model each time, since a nested scenario sheet may have
        // added, renamed or deleted some.
        const ScenarioList &scenarios = model_.scenarios();
        for (int id : {activeList, alternateList}) {
            auto *list = dynamic_cast<platform::DropDownList *>(control(id));
            if (!list)
                continue;
            // The items follow the order of the scenario list, so a position in the combo box is
            // also an index into that list. chooseActive and chooseAlternate rely on this.
            list->clear();
            for (int i = 0; i < scenarios.count(); ++i)
                list->addItem(scenarios.at(i)->name.toStdString());
            const Scenario *chosen = id == activeList ? scenarios.active() : scenarios.alternate();
            (void)list->select(chosen ? std::max(scenarios.indexOf(chosen), 0) : 0);
        }
        const bool stochastic = isChecked(806);
        // Index 0 of the scenario list is Actuals.
        const bool alternateIsActuals =
            scenarios.alternate() && scenarios.indexOf(scenarios.alternate()) == 0;
        const bool activeIsActuals =
            scenarios.active() && scenarios.indexOf(scenarios.active()) == 0;
        // These are the Std Dev and Bounds boxes of the active and the alternate row, which have a
        // meaning only in a stochastic solve.
        for (int id : {814, 815, 817, 818})
            show(id, stochastic);
        if (Window *structural = control(796))
            structural->enableWindow(!stochastic);
        std::string alternateText = "Solve for Alternate along with Active";
        std::string deviations;
        if (stochastic) {
            deviations = "and calc deviations (Active-Alternate)";
            if (alternateIsActuals) {
                alternateText = "Treat Actuals as non-stochastic";
                deviations = "and calc deviations (Active-Actuals)";
            }
        }
        setText(816, alternateText);
        setText(829, deviations);
        show(830, activeIsActuals);
        // In a stochastic solve the text of box 816 already tells how Actuals is treated, so this
        // warning is kept to the deterministic case.
        show(831, !stochastic && alternateIsActuals);
    }

protected:
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        refresh();
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        transfer.radio(805, data_.deterministic);
        transfer.radio(806, data_.stochastic);
        transfer.check(796, data_.structural);
        transfer.radio(802, data_.dynamicSolution);
        transfer.radio(803, data_.staticSolution);
        transfer.radio(804, data_.fitSolution);
        // Relies on the nine boxes having consecutive ids, 813 to 821, in the row order of the
        // grid.
        for (int i = 0; i < trackGridSize; ++i)
            transfer.check(813 + i, data_.track[static_cast<std::size_t>(i)]);
        transfer.edit(799, data_.sampleText, sampleEdit);
    }

private:
    static constexpr int activeList = 2240;
    static constexpr int alternateList = 2242;

    bool isChecked(int id) const
    {
        auto *box = dynamic_cast<platform::Button *>(control(id));
        return box && box->isChecked();
    }
    void setChecked(int id, bool on)
    {
        if (auto *box = dynamic_cast<platform::Button *>(control(id)))
            box->setChecked(on);
    }
    void show(int id, bool shown)
    {
        if (Window *item = control(id))
            item->Show(shown ? platform::ShowCommand::show : platform::ShowCommand::hide);
    }
    void setText(int id, const std::string &text)
    {
        if (auto *item = dynamic_cast<platform::Control *>(control(id)))
            item->setText(text);
    }
    int listSelection(int id) const
    {
        auto *list = dynamic_cast<platform::DropDownList *>(control(id));
        return list ? list->selected() : -1;
    }
    // 1027 at once, and the choice of Stochastic undone.
    void refuseStochasticActuals()
    {
        // The error is shown at once and the sheet stays open, instead of the error waiting until
        // OK.
        setErrorCode(errStochasticToActuals);
        showPendingError();
    }
    void chooseStochastic()
    {
        const ScenarioList &scenarios = model_.scenarios();
        // The button is already checked when this command runs, so a refusal has to set both
        // buttons of the pair back.
        if (scenarios.active() && scenarios.indexOf(scenarios.active()) == 0) {
            refuseStochasticActuals();
            setChecked(806, false);
            setChecked(805, true);
        }
        refresh();
    }
    void chooseActive()
    {
        ScenarioList &scenarios = model_.scenarios();
        const int index = listSelection(activeList);
        Scenario *chosen = scenarios.at(index);
        // Actuals may be made active while Deterministic is checked. On a refusal the scenario
        // list is unchanged, and the refresh below puts the combo box back on the scenario that is
        // still active.
        if (chosen && (index != 0 || isChecked(805)))
            scenarios.setActive(chosen);
        else if (chosen)
            refuseStochasticActuals();
        refresh();
    }
    void chooseAlternate()
    {
        ScenarioList &scenarios = model_.scenarios();
        scenarios.setAlternate(scenarios.at(listSelection(alternateList)));
        refresh();
    }
    void openScenarios(int mode)
    {
        (void)showSolveSheet(model_, mode, this, false);
        // The nested sheet works on the same model, so the lists and warnings here may be out of
        // date even if this sheet stays open.
        refresh();
    }

    Model &model_;
    // Refers to the record in showSolveSheet, which outlives the run of the sheet and is stored
    // after OK.
    SolveSheetData &data_;
};

// A page of the sheet's record with no behaviour of its own.
class RecordPage final : public platform::PropertyPage {
public:
    using Exchange = void (*)(Transfer &, SolveSheetData &);
    // The pages made from this class differ in their template and in the function that moves their
    // part of the record.
    RecordPage(const char *templateName, SolveSheetData &data, Exchange exchange)
        : PropertyPage(templateName), data_(data), exchange_(exchange)
    {
    }

protected:
    void exchange(Transfer &transfer) override { exchange_(transfer, data_); }

private:
    SolveSheetData &data_;
    Exchange exchange_;
};

void exchangeStochastic(Transfer &transfer, SolveSheetData &data)
{
    transfer.radio(808, data.boundsFromAllDraws);
    transfer.radio(809, data.boundsReduced);
    transfer.edit(822, data.repetitions, shortEdit);
    transfer.edit(838, data.failurePercent, shortEdit);
    transfer.edit(807, data.intervalSize, shortEdit);
    transfer.check(839, data.scaleVariances);
    transfer.check(840, data.diagonalCovariance);
    transfer.check(841, data.coefficientUncertainty);
    transfer.edit(843, data.multiplier, shortEdit);
    transfer.edit(842, data.innovationSampleText, sampleEdit);
}

void exchangeTracked(Transfer &transfer, SolveSheetData &data)
{
    transfer.radio(824, data.trackAll);
    transfer.radio(825, data.trackListed);
    transfer.edit(826, data.trackedList, wholeText);
}

void exchangeTrace(Transfer &transfer, SolveSheetData &data)
{
    transfer.check(844, data.detailedMessages);
    transfer.edit(827, data.tracedList, wholeText);
}

// "Solver": the solver combo box and the solver's settings.
class SolveMethodPage final : public platform::PropertyPage {
public:
    explicit SolveMethodPage(SolveSheetData &data) : PropertyPage("SolveMethod"), data_(data)
    {
        addCommand(solverList, [this] {
            auto *list = dynamic_cast<platform::DropDownList *>(control(solverList));
            // Without a selection the old code stays. A solver code that matches no item therefore
            // survives OK unless an item is chosen.
            if (list && list->selected() >= 0)
                data_.solverCode = list->selected();
        });
    }

protected:
    bool SetupWindow() override
    {
        if (!PropertyPage::SetupWindow())
            return false;
        if (auto *list = dynamic_cast<platform::DropDownList *>(control(solverList))) {
            list->clear();
            // The position of an item is its solver code, 0 for Gauss-Seidel and 1 for Newton, so
            // the order must not change.
            list->addItem("Gauss-Seidel");
            list->addItem("Newton");
            (void)list->select(data_.solverCode); // a code of no item selects nothing
        }
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        transfer.check(797, data_.extendedSearch);
        transfer.check(801, data_.stopOnMissing);
        transfer.radio(845, data_.startFromActuals);
        transfer.radio(846, data_.startFromPrevious);
        transfer.edit(798, data_.maxIterations, shortEdit);
        transfer.edit(800, data_.convergence, shortEdit);
        transfer.check(832, data_.roundResults);
        transfer.check(834, data_.zeroSmall);
        // Two characters and the terminating zero, enough for the largest accepted value, 12.
        transfer.edit(833, data_.digits, 3);
        transfer.edit(835, data_.threshold, 13);
        transfer.radio(847, data_.terminal[0]);
        transfer.radio(848, data_.terminal[1]);
        // Index 2 belongs to control 850 and index 3 to 849: the index is the terminal condition,
        // not the order of the ids.
        transfer.radio(850, data_.terminal[2]);
        transfer.radio(849, data_.terminal[3]);
        transfer.check(851, data_.solveBothDirections);
        transfer.check(852, data_.initExcludedFromActuals);
    }

private:
    static constexpr int solverList = 795;
    SolveSheetData &data_;
};

// The parent of the sheet: the given window, else the model's, else the frame.
platform::Window *sheetParent(Model &model, platform::Window *parent)
{
    if (parent)
        return parent;
    // The cast gives null both for a model without a window and for a window that is no platform
    // window; the frame then serves.
    if (auto *own = dynamic_cast<platform::Window *>(model.window()))
        return own;
    return platform::shellWindows().frame;
}

} // namespace

int showSolveSheet(Model &model, int mode, platform::Window *parent, bool solve)
{
    if (errorPending())
        return answerCancel;
    registerSolveDialogTemplates();
    // The pages change the model's scenario list directly while the sheet is open, so Cancel needs
    // this copy. The solve options need none, because they are edited in data and written on OK.
    const ScenarioList saved(model.scenarios());
    SolveSheetData data;
    data.fillFromSpec(model.solveSpec());
    platform::PropertySheet sheet(sheetParent(model, parent),
                                  solve ? "Model Solution" : "Scenario Specification");
    if (solve) {
        sheet.addPage(new SolveCharPage(model, data));
        sheet.addPage(new RecordPage("Stochastic", data, exchangeStochastic));
        sheet.addPage(new RecordPage("SolveOutput", data, exchangeTracked));
        sheet.addPage(new RecordPage("SolveTrace", data, exchangeTrace));
        sheet.addPage(new SolveMethodPage(data));
    } else {
        if (mode == 0)
            sheet.addPage(makeScenarioSelectPage(model));
        // Mode 2 makes both pages work on the alternate scenario; modes 0 and 1 use the active
        // one.
        sheet.addPage(makeScenarioOverridePage(model, mode == 2));
        sheet.addPage(makeScenarioAliasPage(model, mode == 2));
    }
    const int result = sheet.Execute();
    if (result != answerOk) {
        saved.copyInto(model.scenarios());
        return result;
    }
    // The answer is dropped because a range error stays pending for the caller. The sheet still
    // answers OK and the valid fields are kept.
    if (solve)
        (void)data.storeToSpec(model.solveSpec());
    model.markModified();
    model.applyScenarioFlags();
    if (ObjectWindow *window = model.window())
        windowHook().refreshObjectWindow(*window, false);
    return result;
}

int openSolveDialog(Model &model)
{
    // The mode has no effect when solve is set; 0 is a filler.
    return showSolveSheet(model, 0, nullptr, true);
}

namespace {

// The transfer record of the merge dialog: the six choices and the name.
struct ModelMergeRecord {
    // The first choice is preset, so typing a name and pressing OK merges a workfile object.
    int choices[6] = {1, 0, 0, 0, 0, 0}; // 730, 731, 732, 735, 734, 736
    std::string name;                    // 737
};

class ModelMergeDialog final : public platform::Dialog {
public:
    ModelMergeDialog(platform::Window *parent, ModelMergeRecord &record)
        : Dialog(parent, "ModelMerge"), record_(record)
    {
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        // Merging from database files merges nothing: those choices are off.
        for (int id : {731, 732, 735, 734})
            if (Window *choice = control(id))
                choice->enableWindow(false);
        return true;
    }
    void exchange(Transfer &transfer) override
    {
        // The order must match ModelMergeRecord::choices, with 735 before 734, because
        // runModelMergeDialog goes by the index.
        const int ids[6] = {730, 731, 732, 735, 734, 736};
        for (int i = 0; i < 6; ++i)
            transfer.radio(ids[i], record_.choices[i]);
        transfer.edit(737, record_.name, 128);
    }

private:
    ModelMergeRecord &record_;
};

} // namespace

int runModelMergeDialog(Model &model, platform::Window *parent)
{
    if (errorPending())
        return answerCancel;
    registerSolveDialogTemplates();
    ModelMergeRecord record;
    ModelMergeDialog dialog(sheetParent(model, parent), record);
    const int result = dialog.Execute();
    if (result != answerOk)
        return result;
    const vstring name = vstring(std::string_view(record.name)).trimmed();
    // Index 0 merges an object and index 5 the lines of a text file. The four between them do
    // nothing.
    if (record.choices[0]) {
        model.merge(name, {});
    } else if (record.choices[5]) {
        // Needs a name of its own because the span below points at it during the call.
        const vstring textOption("T");
        model.merge(name, std::span<const vstring>(&textOption, 1));
    }
    return result;
}

viewObject *Model::runDialogView(int viewCode, int flag)
{
    // A running program cannot wait for someone to answer a dialog, so the request is refused
    // before one opens.
    if (programState().programRunning) {
        setErrorCode(errBatchMode);
        return nullptr;
    }
    switch (viewCode) {
    case modelViewMergeDialog:
        (void)runModelMergeDialog(*this, nullptr);
        break;
    case modelViewScenarios:
        (void)showSolveSheet(*this, 0, nullptr, false);
        break;
    default:
        (void)openSolveDialog(*this);
        break;
    }
    // Catches errors left behind by the dialog, such as a convergence out of range, even when it
    // was closed with OK.
    if (errorPending())
        return nullptr;
    // The codes from modelViewMergeDialog to modelViewSolveOptions stand for dialogs, not for
    // something to go on showing, so view 0 takes their place.
    const int shown = currentViewCode();
    return makeView(shown >= modelViewMergeDialog && shown <= modelViewSolveOptions ? 0 : shown,
                    flag);
}

} // namespace zolvin
