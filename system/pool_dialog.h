// pool_dialog.h: the pooled estimation dialog ("PanelEq", and "PanelToSys" for MAKESYSTEM) and
// the record it exchanges with a pool.
#pragma once

#include "platform/ui/dialog.h"

#include <string>

namespace zolvin {

class Panel;

// Control ids of the pooled estimation dialog.
enum PanelEqControl : int {
    panelDependentEdit = 934,
    panelEffectsNoneRadio = 935,
    panelEffectsCommonRadio = 936,
    panelEffectsFixedRadio = 937,
    panelEffectsRandomRadio = 938,
    panelCommonEdit = 939,
    panelSpecificEdit = 940,
    panelCrossSectionWeightsRadio = 941,
    panelIterateCheck = 942,
    panelSampleEdit = 943,
    panelNoWeightingRadio = 944,
    panelSurRadio = 945,
    panelInstrumentEdit = 946,
    panelBalancedCheck = 947,
    panelOptionsButton = 159,
};

// Characters the edits take when typed into (a longer stored text opens whole).
inline constexpr int panelDependentLimit = 256;
inline constexpr int panelCommonLimit = 4096;
inline constexpr int panelSpecificLimit = 1024;
inline constexpr int panelInstrumentLimit = 4096;
inline constexpr int panelSampleLimit = 512;

// What the dialog shows and gives back: the texts whole, one flag per radio
// and check box (0 or 1), and the options the "PanelOptions" dialog edits.
struct PanelEqTransfer {
    std::string dependent;   // the first word of the specification
    std::string common;      // the rest up to the first "@ "
    std::string specific;    // the text after "@ "
    std::string instruments; // the instrument text
    std::string sample;      // the sample text
    int effects[4] = {};     // none, common, fixed, random
    int weights[3] = {};     // no weighting, cross-section weights, SUR
    int iterate = 0;
    int balanced = 0;
    int white = 0;              // option H
    std::string iterationLimit; // the M= text
    std::string convergence;    // the C= text
};

// The record of the pool: its specification split into the three boxes, its
// effects (N, F or R among the options win), weighting and options, texts in
// the display case.
PanelEqTransfer makePanelEqTransfer(Panel &pool);
// Reads the record back: specification := dependent, common and, when the
// specific box is not empty, "@ " and it, upper-cased; a non-empty instrument
// box the instruments; the sample; effects and weighting (the iterate bit
// only with a weighting); options rebuilt as "B" (balanced and estimating),
// "H", "M=" and "C=", in that order.
void applyPanelEqTransfer(const PanelEqTransfer &record, Panel &pool, bool estimating);

// The dialog over one record: the iterate box enabled only while a weighting
// is selected; Options (159) runs "PanelOptions" on the record's options.
class PanelEqSpecifyDialog : public platform::Dialog {
public:
    PanelEqSpecifyDialog(platform::Window *parent, const std::string &templateName,
                         PanelEqTransfer &record);

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    void updateIterate();
    void runOptions();

    PanelEqTransfer &record_;
};

// Control ids of the pool statistics dialogs.
enum PanelStatControl : int {
    panelStatBalancedRadio = 953,
    panelStatListEdit = 954,
    panelStatStackedRadio = 955,
    panelStatMeansRemovedRadio = 956,
    panelStatCrossSectionRadio = 957,
    panelStatIndividualRadio = 958,
    panelStatCommonRadio = 959,
    panelStatTimePeriodRadio = 960,
    panelStatFirstStatisticCheck = 961, // the ten statistics, 961 to 970
};
inline constexpr int panelStatListLimit = 1024;

// What the statistics dialogs show and give back: the list whole, the data
// organisation (stacked, means removed, cross-section specific, time-period
// specific), the sample kind (individual, common, balanced) and, in the
// make variant, the statistics in the order of poolStatisticWords.
struct PanelStatTransfer {
    std::string list;
    int organisation[4] = {};
    int sample[3] = {};
    int statistics[10] = {};
};

// The "PanelStats" dialog, or with make "MakePanelStats" (no organisation).
class PanelStatDialog : public platform::Dialog {
public:
    PanelStatDialog(platform::Window *parent, bool make, PanelStatTransfer &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    bool make_;
    PanelStatTransfer &record_;
};

// Whether a statistics dialog may ask: no program runs and dialogs can be answered.
bool poolDialogsMayAsk();
// Whether dialogs are answered on a terminal (no desktop to show them).
bool poolDialogsOnTerminal();
// Runs the statistics dialog over the record; true on OK.
bool runPanelStatDialog(PanelStatTransfer &record, bool make);

// Registers the templates "PanelEq", "PanelToSys", "PanelStats" and "MakePanelStats".
void installPoolDialogs();

} // namespace zolvin
