// unit_root_dialog.h: the "Unit Root Test" dialog (template UROOT): its transfer record, kept
// for the whole run of the program, and the dialog whose controls follow the chosen test.
#pragma once

#include "platform/ui/dialog.h"

#include <string>

namespace zolvin {

class UnitRootTest;

// Control ids of the UROOT template.
enum UnitRootDialogControl : int {
    urTestCombo = 679,
    urLagCriterionCombo = 680,
    urLevelRadio = 685,
    urFirstDifferenceRadio = 686,
    urSecondDifferenceRadio = 687,
    urInterceptRadio = 691,
    urTrendRadio = 692,
    urNoTermsRadio = 693,
    urLagGroup = 695,
    urMaxLagLabel = 698,
    urAutomaticLagRadio = 699,
    urUserLagRadio = 700,
    urUserLagEdit = 701,
    urMaxLagEdit = 702,
    urSpectralGroup = 704,
    urBandwidthGroup = 718,
    urSpectralMethodCombo = 719,
    urAutomaticBandwidthRadio = 730,
    urUserBandwidthRadio = 731,
    urBandwidthEdit = 732,
    urBandwidthChoiceCombo = 733,
    urSpectralMaxLagEdit = 734,
    urSpectralMaxLagLabel = 735,
};

// The dialog's transfer record. Flags are 0 or 1; texts take at most 7
// characters. The five indices are written by the lists' handlers.
struct UnitRootDialogRecord {
    int level = 1;
    int firstDifference = 0;
    int secondDifference = 0;
    int intercept = 1;
    int trendAndIntercept = 0;
    int noTerms = 0;
    int automaticLag = 1;
    int userLag = 0;
    std::string userLagText = "1";
    std::string maxLagText;
    int automaticBandwidth = 1;
    int userBandwidth = 0;
    std::string spectralMaxLagText;
    std::string bandwidthText = "1";
    int testIndex = 0;              // 0-5: ADF, DF-GLS, PP, KPSS, ERS, NP
    int lagCriterionIndex = 1;      // 0-5: criterion 1-6
    int spectralCriterionIndex = 1; // list 733 while it lists criteria
    int bandwidthMethodIndex = 0;   // list 733 while it lists bandwidth methods: 0 NW, 1 Andrews
    int spectralMethodIndex = 0;    // list 719: 0 default, 1-3 kernels, 4-6 autoregressive
    int rememberedObservations = 0; // observations of the last series shown
    std::string rememberedName;     // its name, at most 31 characters
};

// The record the program keeps from its start to its end: the choices of
// the last confirmed dialog.
UnitRootDialogRecord &rememberedUnitRootRecord();

// Whether the indices select an autoregressive spectral estimate: methods
// 4-6, or the default method of ERS (4) and Ng-Perron (5).
bool unitRootDialogUsesAR(int testIndex, int spectralMethodIndex);

// The dialog over a record. Its lists and the radios of the lag and
// bandwidth choices change the other controls at once (`updateControls`).
class UnitRootSpecDialog final : public platform::Dialog {
public:
    UnitRootSpecDialog(platform::Window *parent, UnitRootDialogRecord &record);

    // Enabling, showing and list contents by the chosen test and options.
    void updateControls();
    bool followsControls() const override { return true; }

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    void testTypeChanged();
    void lagCriterionChanged();
    void bandwidthChoiceChanged();
    void spectralMethodChanged();
    // A radio of a pair that the template does not place side by side: the
    // other one is cleared.
    void pairedRadioClicked(int clicked, int other);

    UnitRootDialogRecord &record_;
};

// Runs the dialog modally over the record; the parent is the window given,
// or the main frame without one. Answers 1 for OK.
int showUnitRootDialog(platform::Window *parent, UnitRootDialogRecord &record);

// Registers the UROOT template.
void registerUnitRootDialogTemplate();

} // namespace zolvin
