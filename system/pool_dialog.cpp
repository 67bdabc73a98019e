// pool_dialog.cpp: the pooled estimation dialog, its templates and record, and the pool's side
// of it (`Panel::openEstimationDialog`).
#include "system/pool_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "equation/estimation_dialogs.h"
#include "equation/estimation_options.h"
#include "platform/ui/controls.h"
#include "system/pool_codes.h"
#include "system/pool_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <vector>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::Transfer;

// Both a control id in the templates and the result the run functions compare with, so the two
// uses must keep the same number.
constexpr int okButton = 1;
constexpr int cancelButton = 2;

// An id without a control, or one whose control is not a Button, counts as unchecked, because the
// cast then gives null.
bool isChecked(const platform::Dialog &dialog, int id)
{
    const auto *button = dynamic_cast<const platform::Button *>(dialog.control(id));
    return button && button->isChecked();
}

// A text in the display case, as a dialog shows it.
std::string shown(const vstring &text)
{
    // The case change is made on a copy, so the pool's stored text keeps its own case.
    vstring copy = text;
    return copy.toDialogCase().toStdString();
}

// Both estimation templates come from here and differ only in name and title. PanelEqSpecifyDialog
// can therefore exchange the same record with either. Each rectangle reads left, top, right,
// bottom.
platform::DialogTemplate panelTemplate(const char *name, const char *title)
{
    // Captions carry the id -1 because no code looks them up; every control that is exchanged or
    // handled has an id of its own.
    platform::DialogTemplate form{name, title, {380, 250}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Dependent variable", {8, 4, 180, 14}},
        {ControlKind::edit, panelDependentEdit, "", {8, 16, 180, 28}},
        {ControlKind::staticText, -1, "&Common coefficients", {8, 34, 180, 44}},
        {ControlKind::edit, panelCommonEdit, "", {8, 46, 370, 58}},
        {ControlKind::staticText, -1, "Cross &section specific coefficients", {8, 64, 260, 74}},
        {ControlKind::edit, panelSpecificEdit, "", {8, 76, 370, 88}},
        {ControlKind::staticText, -1, "Instrumental variables", {8, 94, 180, 104}},
        {ControlKind::edit, panelInstrumentEdit, "", {8, 106, 370, 118}},
        {ControlKind::staticText, -1, "Intercept", {8, 124, 120, 134}},
        {ControlKind::radio, panelEffectsNoneRadio, "&None", {8, 136, 120, 146}},
        {ControlKind::radio, panelEffectsCommonRadio, "&Common", {8, 148, 120, 158}},
        {ControlKind::radio, panelEffectsFixedRadio, "&Fixed effects", {8, 160, 120, 170}},
        {ControlKind::radio, panelEffectsRandomRadio, "&Random effects", {8, 172, 120, 182}},
        {ControlKind::staticText, -1, "Weighting", {130, 124, 250, 134}},
        {ControlKind::radio, panelNoWeightingRadio, "&No weighting", {130, 136, 250, 146}},
        {ControlKind::radio,
         panelCrossSectionWeightsRadio,
         "&Cross section weights",
         {130, 148, 250, 158}},
        {ControlKind::radio, panelSurRadio, "&SUR", {130, 160, 250, 170}},
        {ControlKind::check, panelIterateCheck, "&Iterate to convergence", {130, 172, 260, 182}},
        {ControlKind::staticText, -1, "Sample:", {260, 124, 300, 134}},
        {ControlKind::edit, panelSampleEdit, "", {260, 136, 370, 148}},
        {ControlKind::check, panelBalancedCheck, "Balanced", {260, 154, 370, 164}},
        {ControlKind::staticText,
         -1,
         "Random effects uses Variance Components model.",
         {8, 190, 370, 200}},
        {ControlKind::staticText,
         -1,
         "Weights, AR() and CS specific coefs not allowed.",
         {8, 200, 370, 210}},
        {ControlKind::pushButton, panelOptionsButton, "O&ptions", {8, 228, 70, 242}},
        {ControlKind::defaultButton, okButton, "&OK", {230, 228, 295, 242}},
        {ControlKind::pushButton, cancelButton, "&Cancel", {305, 228, 370, 242}}};
    return form;
}

} // namespace

// Splits the pool's settings into dialog fields. With the specification "Y? C X? @ Z?" the marker
// is found at 9, the first 8 characters give the words Y?, C and X?, so dependent is Y?, common is
// "C X?", and specific is what starts at 11, Z?. Each is then put in the display case.
PanelEqTransfer makePanelEqTransfer(Panel &pool)
{
    PanelEqTransfer record;
    const vstring text = pool.specification.trimmed();
    // Positions count from 1 and 0 means not found. A marker at 1 leaves the main part empty, and
    // with it the dependent and common texts.
    const int at = text.find("@ ");
    const vstring main = at == 0 ? text : text.left(at - 1).trimmed();
    const std::vector<vstring> words = poolWords(main);
    if (!words.empty())
        record.dependent = shown(words.front());
    vstring rest;
    for (std::size_t i = 1; i < words.size(); ++i)
        rest += (rest.isEmpty() ? "" : " ") + words[i];
    record.common = shown(rest);
    if (at != 0)
        record.specific = shown(text.mid(at + 2).trimmed());
    record.instruments = shown(pool.instruments.value_or(vstring()));
    // A pool with a blank sample shows the current workfile sample instead, if there is one.
    // applyPanelEqTransfer writes the box back, so after that the target holds this text as a
    // sample of its own.
    vstring sampleText = pool.sampleText;
    const workfile *wf = currentWorkfile();
    if (sampleText.trimmed().isEmpty() && wf && wf->currentSample())
        sampleText = vstring(wf->currentSample()->text());
    record.sample = shown(sampleText);
    // The stored effects are only the starting value: a letter N, F or R among the options
    // replaces it, and of several such letters the last one counts.
    int effects = pool.effects;
    EqOpTransfer options;
    // Used here only for the iteration limit and convergence texts copied at the end; the
    // single-letter options are read by the loop below.
    options.parseCommonOptions(pool.options.data());
    for (const vstring &option : pool.options) {
        if (option.isEmpty())
            continue;
        // front() needs a character to read, which is why empty option slots are skipped first.
        const char letter = option.view().front();
        // The length test keeps a longer option that merely begins with one of these letters from
        // being taken for the letter itself.
        if (letter == 'N' && option.length() == 1)
            effects = poolEffectsNone;
        else if (letter == 'F' && option.length() == 1)
            effects = poolEffectsFixed;
        else if (letter == 'R' && option.length() == 1)
            effects = poolEffectsRandom;
        else if (letter == 'B' && option.length() == 1)
            record.balanced = 1;
        else if (letter == 'H' && option.length() == 1)
            record.white = 1;
    }
    // Exactly one radio flag is set, as the record starts with zeros. The clamp keeps the index
    // inside the array: a value of 7 would select entry 3.
    record.effects[std::clamp(effects, 0, 3)] = 1;
    // The weighting packs two things into one number: the kind in the low four bits and the
    // iterate flag, tested separately below.
    const int kind = pool.weighting & 0x0f;
    record.weights[std::clamp(kind, 0, 2)] = 1;
    record.iterate = (pool.weighting & poolWeightingIterate) != 0 ? 1 : 0;
    // Limit and tolerance travel as text rather than numbers, so the options dialog shows them
    // again just as they were given.
    record.iterationLimit = options.maxIterationsText.toStdString();
    record.convergence = options.convergenceText.toStdString();
    return record;
}

// The reverse of makePanelEqTransfer: the boxes "y?", "c x?" and "z?" become "Y? C X? @ Z?". It
// writes six members of the pool, specification, instruments, sampleText, effects, weighting and
// options, and the callers that restore a pool save these same six.
void applyPanelEqTransfer(const PanelEqTransfer &record, Panel &pool, bool estimating)
{
    std::string specification = record.dependent + " " + record.common;
    // A box holding only blanks adds no marker, so the specification does not end in an empty
    // specific part.
    if (!vstring(std::string_view(record.specific)).trimmed().isEmpty())
        specification += " @ " + record.specific;
    pool.specification = vstring(std::string_view(asciiUpperCopy(specification))).trimmed();
    // A blank box leaves the target's instruments as they were; it does not clear them.
    if (!vstring(std::string_view(record.instruments)).trimmed().isEmpty())
        pool.instruments = vstring(std::string_view(asciiUpperCopy(record.instruments)));
    pool.sampleText = vstring(std::string_view(asciiUpperCopy(record.sample))).trimmed();
    // If no flag is set the effects stay unchanged, and if several are set the last one wins. The
    // weighting below differs: without a flag it falls back to 0, no weighting.
    for (int i = 0; i < 4; ++i)
        if (record.effects[i] != 0)
            pool.effects = i;
    int kind = 0;
    for (int i = 0; i < 3; ++i)
        if (record.weights[i] != 0)
            kind = i;
    // The box is only disabled, not unchecked, when no weighting is chosen, so a leftover check is
    // dropped here.
    pool.weighting = kind | (kind != 0 && record.iterate != 0 ? poolWeightingIterate : 0);
    // Every slot is emptied first, so no old option outlives the rebuild. An old effects letter
    // goes too; its choice has already reached pool.effects through the record.
    for (vstring &option : pool.options)
        option.clear();
    // Counts the filled slots without gaps. Up to four are written, so options must hold at least
    // four elements.
    std::size_t next = 0;
    // The balanced choice is left out when the dialog serves to make a system, although that form
    // shows the box as well.
    if (record.balanced != 0 && estimating)
        pool.options[next++] = vstring("B");
    if (record.white != 0)
        pool.options[next++] = vstring("H");
    // Written even when the text is empty, in which case the option is just "M="; the same holds
    // for "C=" below.
    pool.options[next++] = vstring(std::string_view("M=" + record.iterationLimit));
    pool.options[next++] = vstring(std::string_view("C=" + record.convergence));
}

// The record is held by reference and changed in place, so it must outlive the dialog.
PanelEqSpecifyDialog::PanelEqSpecifyDialog(platform::Window *parent,
                                           const std::string &templateName, PanelEqTransfer &record)
    : Dialog(parent, templateName), record_(record)
{
    // All three radios need the handler, since a click on any of them can change whether "No
    // weighting" is selected.
    for (int radio : {panelNoWeightingRadio, panelCrossSectionWeightsRadio, panelSurRadio})
        addCommand(radio, [this] { updateIterate(); });
    addCommand(panelOptionsButton, [this] { runOptions(); });
}

bool PanelEqSpecifyDialog::SetupWindow()
{
    // The base class goes first because updateIterate reads the radios. The call after it gives
    // the iterate box its right state before any click.
    if (!Dialog::SetupWindow())
        return false;
    updateIterate();
    return true;
}

// Ties each control to its field of the record. The white flag, iteration limit and convergence
// text have no control on this form; runOptions edits them.
void PanelEqSpecifyDialog::exchange(Transfer &transfer)
{
    transfer.editWhole(panelDependentEdit, record_.dependent, panelDependentLimit);
    transfer.editWhole(panelCommonEdit, record_.common, panelCommonLimit);
    transfer.editWhole(panelSpecificEdit, record_.specific, panelSpecificLimit);
    transfer.editWhole(panelInstrumentEdit, record_.instruments, panelInstrumentLimit);
    transfer.editWhole(panelSampleEdit, record_.sample, panelSampleLimit);
    // The order of this array is the meaning of the index in record_.effects: none, common, fixed,
    // random.
    const int effectRadios[] = {panelEffectsNoneRadio, panelEffectsCommonRadio,
                                panelEffectsFixedRadio, panelEffectsRandomRadio};
    for (int i = 0; i < 4; ++i)
        transfer.radio(effectRadios[i], record_.effects[i]);
    // The ids run 944, 941, 945, so the flags are matched by this list and not by counting up from
    // the first id.
    const int weightRadios[] = {panelNoWeightingRadio, panelCrossSectionWeightsRadio,
                                panelSurRadio};
    for (int i = 0; i < 3; ++i)
        transfer.radio(weightRadios[i], record_.weights[i]);
    transfer.check(panelIterateCheck, record_.iterate);
    transfer.check(panelBalancedCheck, record_.balanced);
}

// Changes only whether the box can be used. Its check mark stays, so it is still there when the
// user goes back to a weighting.
void PanelEqSpecifyDialog::updateIterate()
{
    if (platform::Window *box = control(panelIterateCheck))
        box->enableWindow(!isChecked(*this, panelNoWeightingRadio));
}

// Copies three fields into the options record, runs the nested dialog and copies them back only if
// it was accepted. The changes land in record_ at once, but the pool sees them only if the caller
// goes on to apply the record.
void PanelEqSpecifyDialog::runOptions()
{
    EqOpTransfer options;
    options.robustCovariance = record_.white;
    options.maxIterationsText = vstring(std::string_view(record_.iterationLimit));
    options.convergenceText = vstring(std::string_view(record_.convergence));
    if (runEstimationOptionsDialog(options, "PanelOptions") != 1)
        return;
    record_.white = options.robustCovariance;
    record_.iterationLimit = options.maxIterationsText.toStdString();
    record_.convergence = options.convergenceText.toStdString();
}

namespace {

// One index serves three places: the caption, the control id and record.statistics. For k = 3
// these are "&Variance", id 964 and statistics[3], so reordering the captions alone would mislabel
// the choices.
constexpr const char *statisticCaptions[10] = {
    "&Observations", "&Mean",     "M&edian",      "&Variance", "Standard &Dev",
    "&Skewnes",      "&Kurtosis", "&Jarque-Bera", "Mi&n",      "&Max",
};

// Builds both statistics forms. They share the list, sample and buttons; the left side holds the
// data organization radios or, for make, the ten check boxes.
platform::DialogTemplate statTemplate(bool make)
{
    platform::DialogTemplate form{make ? "MakePanelStats" : "PanelStats",
                                  make ? "Make Pool Observation Descriptive Series"
                                       : "Pool Descriptive Statistics",
                                  {300, 200},
                                  {}};
    form.controls = {
        {ControlKind::staticText, -1, "Variables", {8, 4, 200, 14}},
        {ControlKind::edit, panelStatListEdit, "", {8, 16, 290, 28}},
    };
    if (!make) {
        form.controls.push_back(
            {ControlKind::staticText, -1, "Data organization", {8, 36, 150, 46}});
        form.controls.push_back(
            {ControlKind::radio, panelStatStackedRadio, "Stacked data", {8, 48, 150, 58}});
        form.controls.push_back({ControlKind::radio,
                                 panelStatMeansRemovedRadio,
                                 "Stacked - means removed",
                                 {8, 60, 150, 70}});
        form.controls.push_back({ControlKind::radio,
                                 panelStatCrossSectionRadio,
                                 "Cross section specific",
                                 {8, 72, 150, 82}});
        form.controls.push_back({ControlKind::radio,
                                 panelStatTimePeriodRadio,
                                 "Time period specific",
                                 {8, 84, 150, 94}});
    } else {
        // Rows are 12 units apart: the first box spans 36 to 46 and the tenth 144 to 154, still
        // above the buttons at 178.
        for (int k = 0; k < 10; ++k)
            form.controls.push_back({ControlKind::check,
                                     panelStatFirstStatisticCheck + k,
                                     statisticCaptions[k],
                                     {8, 36 + 12 * k, 150, 46 + 12 * k}});
    }
    form.controls.push_back({ControlKind::staticText, -1, "Sample", {160, 36, 290, 46}});
    form.controls.push_back(
        {ControlKind::radio, panelStatIndividualRadio, "&Individual", {160, 48, 290, 58}});
    form.controls.push_back(
        {ControlKind::radio, panelStatCommonRadio, "&Common", {160, 60, 290, 70}});
    form.controls.push_back(
        {ControlKind::radio, panelStatBalancedRadio, "&Balanced", {160, 72, 290, 82}});
    form.controls.push_back({ControlKind::defaultButton, okButton, "&OK", {150, 178, 215, 192}});
    form.controls.push_back(
        {ControlKind::pushButton, cancelButton, "&Cancel", {225, 178, 290, 192}});
    return form;
}

} // namespace

// The same flag picks the template here and the controls in exchange, so the two cannot disagree
// about which form is open.
PanelStatDialog::PanelStatDialog(platform::Window *parent, bool make, PanelStatTransfer &record)
    : Dialog(parent, make ? "MakePanelStats" : "PanelStats"), make_(make), record_(record)
{
}

void PanelStatDialog::exchange(Transfer &transfer)
{
    transfer.editWhole(panelStatListEdit, record_.list, panelStatListLimit);
    // The organization radios exist only on the form without make, and the check boxes further
    // down only on the other.
    if (!make_) {
        // The time period radio has id 960, apart from the other three, so the order is spelled
        // out here.
        const int radios[] = {panelStatStackedRadio, panelStatMeansRemovedRadio,
                              panelStatCrossSectionRadio, panelStatTimePeriodRadio};
        for (int i = 0; i < 4; ++i)
            transfer.radio(radios[i], record_.organisation[i]);
    }
    const int samples[] = {panelStatIndividualRadio, panelStatCommonRadio, panelStatBalancedRadio};
    for (int i = 0; i < 3; ++i)
        transfer.radio(samples[i], record_.sample[i]);
    if (make_)
        for (int k = 0; k < 10; ++k)
            transfer.check(panelStatFirstStatisticCheck + k, record_.statistics[k]);
}

bool poolDialogsMayAsk()
{
    return !programState().programRunning && dialogState().dialogsAvailable;
}

bool poolDialogsOnTerminal()
{
    // The driver is asked at each call, so the answer follows whichever driver is in place at that
    // moment.
    return dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver()) != nullptr;
}

bool runPanelStatDialog(PanelStatTransfer &record, bool make)
{
    // The dialog is built inside the callback and is gone when it returns; the answers survive in
    // the caller's record.
    const int result = executeDialog([&] {
        PanelStatDialog dialog(nullptr, make, record);
        return dialog.Execute();
    });
    // An OK with an error pending does not count as accepted, so callers need only this one test
    // before using the record.
    return result == okButton && !errorPending();
}

// Has to run before one of these dialogs is opened, since they find their templates by these
// names.
void installPoolDialogs()
{
    platform::registerDialogTemplate(panelTemplate("PanelEq", "Pooled Estimation"));
    platform::registerDialogTemplate(panelTemplate("PanelToSys", "Make System"));
    platform::registerDialogTemplate(statTemplate(false));
    platform::registerDialogTemplate(statTemplate(true));
}

namespace {

// Runs the dialog of the template over the record; true on OK.
bool runPanelEqDialog(PanelEqTransfer &record, const std::string &templateName)
{
    const int result = executeDialog([&] {
        PanelEqSpecifyDialog dialog(nullptr, templateName, record);
        return dialog.Execute();
    });
    return result == okButton && !errorPending();
}

// The options of the LS procedure the settings stand for: the effects and
// weighting letters, then the option strings.
std::vector<vstring> procedureOptions(const Panel &settings)
{
    std::vector<vstring> given;
    // Commas become blanks so that poolWords can split the letters: "X,Y" turns into "X Y" and
    // gives two options.
    vstring letters = settings.optionLetters();
    letters.replace(vstring(","), vstring(" "));
    for (const vstring &letter : poolWords(letters))
        given.push_back(letter);
    // applyPanelEqTransfer leaves its unused slots empty, and these must not be passed on as
    // options.
    for (const vstring &option : settings.options)
        if (!option.isEmpty())
            given.push_back(option);
    return given;
}

} // namespace

// Gives 1 when the dialog was accepted and its record applied, and 0 on Cancel or an error. The
// six settings are written only after OK, so Cancel needs no restoring here.
int Panel::openEstimationDialog(bool estimating)
{
    if (errorPending())
        return 0;
    commitIdentifierScreen();
    PanelEqTransfer record = makePanelEqTransfer(*this);
    // The pending error is tested first, so a failure while the record was built keeps the dialog
    // from opening.
    if (errorPending() || !runPanelEqDialog(record, estimating ? "PanelEq" : "PanelToSys"))
        return 0;
    applyPanelEqTransfer(record, *this, estimating);
    return errorPending() ? 0 : 1;
}

// Lets the dialog overwrite the pool's own settings, makes the system from them and then puts the
// old ones back. The result is null after Cancel or an error.
System *Panel::makeSystemFromDialog()
{
    if (errorPending())
        return nullptr;
    commitIdentifierScreen();
    // The dialog works on the pool's settings, which are put back whatever it answers.
    const vstring oldSpecification = specification;
    const vstring oldSample = sampleText;
    const auto oldOptions = options;
    const auto oldInstruments = instruments;
    const int oldEffects = effects;
    const int oldWeighting = weighting;
    // Random or common effects open as fixed. This is a starting value; the radios can still
    // change it.
    if (effects != poolEffectsNone)
        effects = poolEffectsFixed;
    System *made = nullptr;
    // makeSystem is given no specification or options of its own, so it has to run while the
    // dialog's settings are still in the pool.
    if (openEstimationDialog(false) == 1)
        made = makeSystem(vstring(), {});
    // These are the six members applyPanelEqTransfer writes. A setting added there must be saved
    // and restored here and in estimateFromDialog too.
    specification = oldSpecification;
    sampleText = oldSample;
    options = oldOptions;
    instruments = oldInstruments;
    effects = oldEffects;
    weighting = oldWeighting;
    return made;
}

// Repeats dialog and estimation until one succeeds, the user cancels, or a user break or lack of
// memory ends it.
bool Panel::estimateFromDialog()
{
    if (errorPending())
        return false;
    commitIdentifierScreen();
    // Built once, before the loop, so that after a failed attempt the dialog shows what was typed
    // and not the pool's stored settings.
    PanelEqTransfer record = makePanelEqTransfer(*this);
    // What Cancel puts back (a failed estimation puts back the earlier estimates itself).
    const vstring oldSpecification = specification;
    const vstring oldSample = sampleText;
    const auto oldOptions = options;
    const auto oldInstruments = instruments;
    const int oldEffects = effects;
    const int oldWeighting = weighting;
    for (;;) {
        if (!runPanelEqDialog(record, "PanelEq")) {
            // An earlier round may already have changed the pool, for instance its instruments, so
            // Cancel restores all six members.
            specification = oldSpecification;
            sampleText = oldSample;
            options = oldOptions;
            instruments = oldInstruments;
            effects = oldEffects;
            weighting = oldWeighting;
            return false;
        }
        // A fresh temporary pool for each round turns the record into a specification and options,
        // which are then estimated as if given by command.
        Panel settings;
        applyPanelEqTransfer(record, settings, true);
        // estimateFromCommand takes no instruments as an argument, so they are set on this pool
        // beforehand.
        if (settings.instruments)
            instruments = settings.instruments;
        if (estimateFromCommand(settings.specification, procedureOptions(settings))) {
            setCurrentView(poolViewOutput);
            return true;
        }
        // The error is shown and the dialog opens again on what was typed.
        if (errorCode() == errUserBreak || errorCode() == errOutOfMemory)
            return false;
        // The error must be cleared by the time the loop starts again, because runPanelEqDialog
        // treats a pending one like Cancel.
        showPendingError();
    }
}

} // namespace zolvin
