// edf_dialog.cpp: the "EDF Test" property sheet: one specification page per distribution, the
// estimation page, and the change of distribution that shows the sheet again.
#include "stats/distributions/edf_dialog.h"

#include "command/command_interpreter.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "stats/distributions/edf_procedure.h"

#include <string>

namespace zolvin {

namespace {

using platform::Button;
using platform::ControlKind;
using platform::DropDownList;
using platform::Transfer;

constexpr int fieldSize = 257; // 256 characters and the terminating zero

// The position in this list is the distribution code itself: the list box selection is stored in
// the record unchanged and also picks the row of pageForms. Both tables must therefore keep the
// same order.
const char *const distributionTexts[10] = {
    "Normal", "Chi-Square", "Exponential", "Extreme (Max)", "Extreme (Min)",
    "Gamma",  "Logistic",   "Pareto",      "Uniform",       "Weibull"};

// The page of each distribution code: its template, the symbols of its
// parameters (null: a plain "P2" or "P3") and its density, drawn as text.
struct EdfPageForm {
    const char *templateName;
    const char *symbols[3];
    const char *density;
};
const EdfPageForm pageForms[10] = {
    {"EDFNORMALTEST",
     {"mu", "sigma", nullptr},
     "f(x) = exp(-((x - mu)/sigma)^2 / 2) / (sigma sqrt(2 pi))"},
    {"EDFCHISQTEST",
     {"eta", nullptr, nullptr},
     "f(x) = x^(eta/2 - 1) exp(-x/2) / (2^(eta/2) Gamma(eta/2))"},
    {"EDFEXPONENTIALTEST", {"a", "mu", nullptr}, "f(x) = exp(-(x - a)/mu) / mu"},
    {"EDFEXTRMAXTEST", {"m", "s", nullptr}, "f(x) = exp(-(x - m)/s - exp(-(x - m)/s)) / s"},
    {"EDFEXTRMINTEST", {"m", "s", nullptr}, "f(x) = exp((x - m)/s - exp((x - m)/s)) / s"},
    {"EDFGAMMATEST", {"m", "s", "r"}, "f(x) = ((x - m)/s)^(r - 1) exp(-(x - m)/s) / (s Gamma(r))"},
    {"EDFLOGISTICTEST",
     {"mu", "s", nullptr},
     "f(x) = exp(-(x - mu)/s) / (s (1 + exp(-(x - mu)/s))^2)"},
    {"EDFPARETOTEST", {"a", "k", nullptr}, "f(x) = k a^k / x^(k + 1)"},
    {"EDFUNIFORMTEST", {"a", "b", nullptr}, "f(x) = 1 / (b - a)"},
    {"EDFWEIBULLTEST", {"m", "s", "a"}, "f(x) = (a/s) ((x - m)/s)^(a - 1) exp(-((x - m)/s)^a)"},
};

// For these two families P1 is held at 0 and its edit disabled, in line with the estimation code,
// which refuses a free location for them.
bool locationFixed(int code)
{
    return code == edfGamma || code == edfWeibull;
}

platform::DialogTemplate specificationTemplate(const EdfPageForm &form)
{
    platform::DialogTemplate page{form.templateName, "Test Specification", {260, 176}, {}};
    page.controls = {
        {ControlKind::staticText, -1, "Distribution", {6, 4, 250, 14}},
        {ControlKind::dropDownList, edfDistributionCombo, "", {10, 16, 150, 110}},
        {ControlKind::staticText, -1, "Parameters", {6, 36, 250, 46}},
    };
    const int edits[3] = {edfP1Edit, edfP2Edit, edfP3Edit};
    const char *const plain[3] = {"P1", "P2", "P3"};
    // Every page gets all three edits, even where the distribution has fewer parameters, so
    // EDFSpec::exchange can move the same three fields on any page. The rows start at 50, 66 and
    // 82, and the last ends at 94, above the density text at 102.
    for (int i = 0; i < 3; ++i) {
        const int top = 50 + 16 * i;
        page.controls.push_back({ControlKind::staticText,
                                 -1,
                                 form.symbols[i] ? form.symbols[i] : plain[i],
                                 {10, top + 2, 40, top + 12}});
        page.controls.push_back({ControlKind::edit, edits[i], "", {44, top, 150, top + 12}});
    }
    page.controls.push_back({ControlKind::staticText, -1, form.density, {10, 102, 250, 126}});
    page.controls.push_back(
        {ControlKind::staticText,
         -1,
         "Enter number or expression for parameter, or leave blank to estimate value",
         {10, 132, 250, 160}});
    return page;
}

platform::DialogTemplate estimationTemplate()
{
    platform::DialogTemplate page{"EDFESTOPTIONS", "Estimation Options", {260, 176}, {}};
    page.controls = {
        {ControlKind::staticText, -1, "Iteration control", {6, 4, 250, 14}},
        {ControlKind::staticText, -1, "Max Iterations:", {10, 18, 80, 28}},
        {ControlKind::edit, edfMaxIterationsEdit, "", {84, 16, 150, 28}},
        {ControlKind::staticText, -1, "Convergence:", {10, 34, 80, 44}},
        {ControlKind::edit, edfConvergenceEdit, "", {84, 32, 150, 44}},
        {ControlKind::check, edfShowSettingsCheck, "&Display settings", {10, 50, 150, 60}},
        {ControlKind::staticText, -1, "Optimization algorithm", {6, 68, 250, 78}},
        {ControlKind::radio, edfMarquardtRadio, "&Marquardt/Quadratic Hill", {10, 80, 200, 90}},
        {ControlKind::radio, edfBhhhRadio, "&Berndt-Hall-Hall-Hausman", {10, 92, 200, 102}},
        {ControlKind::staticText, -1, "Starting Values", {6, 110, 250, 120}},
        {ControlKind::radio, edfComputedStartRadio, "&Zolvin computed", {10, 122, 200, 132}},
        {ControlKind::radio, edfUserStartRadio, "&User-specified", {10, 134, 200, 144}},
    };
    return page;
}

// A record's text moved to or from an edit.
void exchangeText(Transfer &transfer, int id, vstring &text)
{
    // The edit works on a local copy, and the record is changed only when the transfer runs from
    // the controls. Showing the page therefore never alters the stored text.
    std::string shown = text.toStdString();
    transfer.edit(id, shown, fieldSize);
    if (transfer.direction() == Transfer::Direction::fromControls)
        text = vstring(shown.c_str());
}

} // namespace

void registerEdfDialogTemplates()
{
    // The estimation template is registered last, so finding it means the specification pages are
    // there too. This lets runEdfDialog call the function each time it opens the sheet.
    if (platform::findDialogTemplate("EDFESTOPTIONS"))
        return;
    for (const EdfPageForm &form : pageForms)
        platform::registerDialogTemplate(specificationTemplate(form));
    platform::registerDialogTemplate(estimationTemplate());
}

// The template is picked once, from the distribution in the record at construction; a code outside
// 0 to 9 falls back to the first page. A page cannot change its template later, which is why a new
// distribution needs a new sheet.
EDFSpec::EDFSpec(platform::PropertySheet &sheet, EdfOptions &record)
    : PropertyPage(
          pageForms[record.distribution >= 0 && record.distribution < 10 ? record.distribution : 0]
              .templateName,
          "Test Specification"),
      sheet_(sheet), record_(record)
{
    addCommand(edfDistributionCombo, [this] { distributionChanged(); });
}

bool EDFSpec::setupPage()
{
    if (!PropertyPage::SetupWindow())
        return false;
    if (auto *list = dynamic_cast<DropDownList *>(control(edfDistributionCombo))) {
        // Emptied first so that setting the page up again does not list the names twice.
        list->clear();
        for (const char *text : distributionTexts)
            list->addItem(text);
        (void)list->select(record_.distribution);
    }
    if (Window *p1 = control(edfP1Edit))
        p1->enableWindow(!locationFixed(record_.distribution));
    return true;
}

void EDFSpec::exchange(Transfer &transfer)
{
    exchangeText(transfer, edfP1Edit, record_.parameterTexts[0]);
    exchangeText(transfer, edfP2Edit, record_.parameterTexts[1]);
    exchangeText(transfer, edfP3Edit, record_.parameterTexts[2]);
}

// Stores the new code, adjusts P1, then closes the sheet through its OK button with edfShowAgain
// in the record, so that the caller opens a sheet with the matching page. The texts of P2 and P3
// are carried over.
void EDFSpec::distributionChanged()
{
    const auto *list = dynamic_cast<DropDownList *>(control(edfDistributionCombo));
    const int chosen = list ? list->selected() : -1;
    // No selection, or choosing the current distribution again, must not close the sheet.
    if (chosen < 0 || chosen == record_.distribution)
        return;
    const int old = record_.distribution;
    record_.distribution = chosen;
    // Normal to Gamma puts "0" into P1, and so does Gamma to Weibull. Weibull to Normal blanks it,
    // which asks for an estimate, since the 0 was not the user's entry. Normal to Logistic keeps
    // what was typed.
    if (locationFixed(chosen))
        record_.parameterTexts[0] = vstring("0");
    else if (locationFixed(old))
        record_.parameterTexts[0] = vstring();
    // The edit must be updated along with the record, because exchange reads P1 back from the edit
    // and would otherwise restore the old text.
    if (auto *p1 = dynamic_cast<platform::Edit *>(control(edfP1Edit)))
        p1->setFieldText(record_.parameterTexts[0].toStdString());
    record_.dialogResult = edfShowAgain;
    (void)sheet_.pressButton(platform::buttonOk);
}

EDFEst::EDFEst(platform::PropertySheet &sheet, EdfOptions &record)
    : PropertyPage("EDFESTOPTIONS", "Estimation Options"), sheet_(sheet), record_(record)
{
    // Builds the click action of one radio button: it sets its own flag and clears its partner's,
    // so after a click exactly one of the two is 1. The captured references are bound to fields of
    // the record, not to locals of this lambda, so they stay usable after it returns as long as
    // the record outlives the page.
    auto pair = [this](int id, int &chosen, int &other) {
        addCommand(id, [&chosen, &other] {
            chosen = 1;
            other = 0;
        });
    };
    pair(edfMarquardtRadio, record_.marquardt, record_.bhhh);
    pair(edfBhhhRadio, record_.bhhh, record_.marquardt);
    pair(edfComputedStartRadio, record_.computedStart, record_.userStart);
    pair(edfUserStartRadio, record_.userStart, record_.computedStart);
    // The click flips the stored flag without reading the button, so the two agree only because
    // exchange first shows the record's value.
    addCommand(edfShowSettingsCheck,
               [this] { record_.showSettings = record_.showSettings ? 0 : 1; });
}

void EDFEst::exchange(Transfer &transfer)
{
    exchangeText(transfer, edfMaxIterationsEdit, record_.maxIterationsText);
    exchangeText(transfer, edfConvergenceEdit, record_.convergenceText);
    // The buttons change the record as they are clicked; here they only show it.
    if (transfer.direction() != Transfer::Direction::toControls)
        return;
    transfer.check(edfShowSettingsCheck, record_.showSettings);
    transfer.radio(edfMarquardtRadio, record_.marquardt);
    transfer.radio(edfBhhhRadio, record_.bhhh);
    transfer.radio(edfComputedStartRadio, record_.computedStart);
    transfer.radio(edfUserStartRadio, record_.userStart);
}

// Shows the sheet once and returns its result, or edfShowAgain when the distribution was changed;
// the caller then calls again with the same record. On entry dialogResult must hold something
// other than edfShowAgain, since it is not cleared here.
int runEdfDialog(platform::Window *parent, EdfOptions &record)
{
    registerEdfDialogTemplates();
    platform::Window *owner = parent ? parent : platform::shellWindows().frame;
    const int result = executeDialog([owner, &record] {
        platform::PropertySheet sheet(owner, "EDF Test");
        // Both pages hold a reference to the same record, so the choices made on either one are in
        // it when the sheet closes.
        sheet.addPage(new EDFSpec(sheet, record));
        sheet.addPage(new EDFEst(sheet, record));
        return sheet.Execute();
    });
    // Cancel takes precedence over a recorded change of distribution, so a cancelled sheet is not
    // shown again.
    if (result != platform::buttonCancel && record.dialogResult == edfShowAgain)
        return edfShowAgain;
    return result;
}

} // namespace zolvin
