// system_dialog.h: the system estimation dialog ("SysEstimate" and "GMMEstimate"), the record it
// exchanges with a system, and the window layer's part in a system's save-changes question.
#pragma once

#include "platform/ui/dialog.h"

#include <string>

namespace zolvin {

class System;

// Control ids of the system estimation dialog.
enum SysEstControl : int {
    sysLeastSquaresRadio = 750,
    sysWeightedRadio = 751,
    sysSurRadio = 752,
    sysTwoStageRadio = 753,
    sysWeightedTwoStageRadio = 754,
    sysThreeStageRadio = 755,
    sysFimlRadio = 741,
    sysGmmCrossSectionRadio = 759,
    sysGmmTimeSeriesRadio = 756,
    sysSampleEdit = 757,
    sysPrewhiteningCheck = 760,
    sysBartlettRadio = 761,
    sysQuadraticRadio = 762,
    sysFixedBandwidthRadio = 763,
    sysAndrewsRadio = 764,
    sysNeweyWestRadio = 765,
    sysBandwidthEdit = 767,
    sysIterateCoefficientsRadio = 771,
    sysSimultaneousRadio = 769,
    sysSequentialRadio = 770,
    sysUpdateOnceRadio = 772,
    sysTwoStepRadio = 773,
    sysIterateWeightsLabel = 778,
    sysUpdateWeightsOnceLabel = 779,
    sysNoWeightsLabel = 780,
    sysFixedLabel = 776,
    sysFixedUnitLabel = 777,
    sysOptionsButton = 159,
};

// Characters the sample and bandwidth edits take when typed into.
inline constexpr int sysSampleLimit = 512;
inline constexpr int sysBandwidthLimit = 4;

// The method radios in the order the dialog reads them back, and the method
// index (0-7, the numbering of `System::method`) each stands for.
inline constexpr int sysMethodRadios[9] = {750, 751, 752, 753, 754, 755, 741, 759, 756};
inline constexpr int sysMethodOfRadio[9] = {0, 1, 2, 3, 4, 5, 7, 6, 6};
// The mode radios by `iterationMode` 0-4.
inline constexpr int sysModeRadios[5] = {771, 769, 770, 772, 773};

// What the dialog shows and gives back: one flag per radio and check box
// (0 or 1), the texts whole. The edits' limits bound typing only: a longer
// stored text opens whole and comes back whole.
struct SysEstTransfer {
    int methods[9] = {}; // in the order of sysMethodRadios
    std::string sample;  // the sample text as shown
    int prewhitening = 0;
    int bartlett = 0;
    int quadratic = 0;
    int fixedBandwidth = 0;
    int andrews = 0;
    int neweyWest = 0;
    std::string bandwidth; // "NW" (dialog case) or the fixed bandwidth
    int modes[5] = {};     // in the order of sysModeRadios
};

// The record of the system's settings (step 2 of the dialog's road): the
// method and mode radios, the sample (the system's, else the workfile's
// current sample, in the settings' output case), the GMM settings and the
// bandwidth ("NW" for a negative one, in the settings' dialog case). A mode
// 4 without a GMM method sets the system's `iterationMode` to 0 on the way.
SysEstTransfer makeSysEstTransfer(System &system);
// Reads the record back into the system: the last set method radio wins,
// the sample in upper case, the bandwidth an integer (a negative one 0) or
// -1 for any other text.
void applySysEstTransfer(const SysEstTransfer &record, System &system);
// The system's option strings rewritten from their common options: M=, C=,
// DERIV=, +SHOWOPTS or -SHOWOPTS where they differ from the settings, then
// "B" for BHHH; the other slots emptied.
void rewriteSystemOptions(System &system);
// The template for the system's method: "GMMEstimate" for GMM with a HAC
// weighting matrix, else "SysEstimate".
const char *sysEstTemplateFor(const System &system);

// The system estimation dialog over one system and its record. Clicking a
// method radio sets the method index and the enabling; where the click calls
// for the other template (any method but 756 in "GMMEstimate", 756 in
// "SysEstimate") the dialog reads its controls back and ends with the
// radio's id. Options (159) runs the estimation options dialog on the
// system's option strings and rewrites them after its OK.
class SysEstDialog : public platform::Dialog {
public:
    SysEstDialog(platform::Window *parent, const std::string &templateName, System &system,
                 SysEstTransfer &record);
    // The method index now selected.
    int methodIndex() const { return methodIndex_; }
    // The iteration group for WLS, SUR, WTSLS, 3SLS and GMM; 780 and 773
    // for GMM; the bandwidth edit and its labels while 763 is checked.
    void enableControls(int method);

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    void methodClicked(int radio);
    void runOptions();

    System &system_;
    SysEstTransfer &record_;
    int methodIndex_;         // 0-7
    bool timeSeriesTemplate_; // "GMMEstimate"
};

// Registers the templates "SysEstimate", "GMMEstimate" and "SysFimlOptions".
void installSystemDialogs();

// What the system layer asks of the window showing a system's text, installed
// by the window layer; the default knows no windows.
class SystemWindowHook {
public:
    virtual ~SystemWindowHook() = default;
    // True when the system's text is open in a window whose editor holds changes.
    virtual bool hasPendingEdit(System &system) { return false; }
    // Brings the system's window to the top.
    virtual void bringToTop(System &system) {}
    // Drops the editor's changes: the window shows the stored text again.
    virtual void dropEdits(System &system) {}
};
SystemWindowHook &systemWindowHook();
// Installs a hook (not owned); null restores the default.
void installSystemWindowHook(SystemWindowHook *hook);

} // namespace zolvin
