// edf_dialog.h: the "EDF Test" property sheet over the test's options record: the page of the
// chosen distribution and the page of estimation options.
#pragma once

#include "platform/ui/property_sheet.h"

namespace zolvin {

struct EdfOptions;

// Control ids of the pages.
enum EdfDialogControl : int {
    edfP1Edit = 2501,
    edfP2Edit = 2502,
    edfP3Edit = 2503,
    edfDistributionCombo = 2518,
    edfUserStartRadio = 2519,
    edfComputedStartRadio = 2520,
    edfMaxIterationsEdit = 613,
    edfConvergenceEdit = 614,
    edfBhhhRadio = 627,
    edfMarquardtRadio = 628,
    edfShowSettingsCheck = 1714,
};

// The result of a sheet ended by a change of distribution: show it again.
inline constexpr int edfShowAgain = 100;

// The page "Test Specification" on the template of the record's
// distribution: the distribution list and the parameter fields, which change
// the record at once.
class EDFSpec final : public platform::PropertyPage {
public:
    EDFSpec(platform::PropertySheet &sheet, EdfOptions &record);

    // The window library's set-up, then the list of distributions with the
    // record's selected; P1 disabled for Gamma and Weibull.
    bool setupPage();

protected:
    bool SetupWindow() override { return setupPage(); }
    void exchange(platform::Transfer &transfer) override;

private:
    // The change of distribution: a new one stores its code, sets or empties
    // P1, and ends the sheet with the record's result 100.
    void distributionChanged();

    platform::PropertySheet &sheet_;
    EdfOptions &record_;
};

// The page "Estimation Options": iteration control, algorithm and starting values.
class EDFEst final : public platform::PropertyPage {
public:
    EDFEst(platform::PropertySheet &sheet, EdfOptions &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    platform::PropertySheet &sheet_;
    EdfOptions &record_;
};

// The sheet "EDF Test" over the record, with the page of its distribution
// and the estimation page, run modally under the parent (the main frame
// without one): 1 OK, 2 Cancel, 100 when another distribution was chosen.
int runEdfDialog(platform::Window *parent, EdfOptions &record);

// The page templates, registered once.
void registerEdfDialogTemplates();

} // namespace zolvin
