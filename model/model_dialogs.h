// model_dialogs.h: the dialogs of a model's add factors and control search: their transfer
// records, templates and set-up and enable rules.
#pragma once

#include "platform/ui/dialog.h"

#include <string>

namespace zolvin {

class Model;

// Control ids of the add-factor and control-search dialogs.
namespace modeldlg {
inline constexpr int initGroup = 2500, initZero = 2501, initNoResidualActuals = 2502,
                     initTarget = 2503, initSample = 2504, initTargetName = 2505,
                     initTrajectoryName = 2506, initNoResidualActives = 2507, initBaseline = 2508;
inline constexpr int setZero = 2601, setNoResidual = 2602, setBaseline = 2603, setSample = 2604,
                     setAllActive = 2605, setOverridesOnly = 2606, setAllBaseline = 2607;
inline constexpr int assignAll = 2610, assignStochastic = 2611, assignNone = 2612,
                     assignIntercept = 2613, assignVariableShift = 2614, assignKeepTypes = 2615,
                     createSeries = 2619;
inline constexpr int overrideNone = 2616, overrideAll = 2617, overrideGroup = 2620;
inline constexpr int leverControl = 2503, leverSample = 2504, leverTarget = 2505,
                     leverTrajectory = 2506;
} // namespace modeldlg

// FactorInit's record: one choice of five, the target and trajectory names,
// the sample; the factor's series name and overridden flag for the set-up.
struct AddInitData {
    int zero = 1;
    int baseline = 0;
    int noResidualAtActuals = 0;
    int noResidualAtActives = 0;
    int target = 0;
    std::string targetName;     // 24 characters
    std::string trajectoryName; // 24 characters
    std::string sampleText;     // 256 characters
    std::string seriesName;
    int overridden = 0;
};

// GlobalAFAssign's record; the defaults: stochastic equations, intercept
// shift, existing types kept, baseline series made.
struct GAFAssignData {
    int allEquations = 0;
    int stochasticEquations = 1;
    int none = 0;
    int intercept = 1;
    int variableShift = 0;
    int keepTypes = 1;
    int createBaseline = 1;
};

// GlobalAFSet's record; the defaults: zero, all active scenario factors, "@ALL".
struct GAFSetData {
    int zero = 1;
    int noResidual = 0;
    int baseline = 0;
    int allActive = 1;
    int overridesOnly = 0;
    int allBaseline = 0;
    std::string sampleText = "@ALL"; // 512 characters
    int noOverrides = 0;             // the active scenario overrides nothing
    std::string scenarioName;
};

// GlobalAFOverride's record; the defaults: override none, series made.
struct GAFOverrideData {
    int none = 1;
    int all = 0;
    int createSeries = 1;
};

// LEVERSEARCH's record.
struct LeverSearchData {
    std::string targetName;     // 24 characters
    std::string trajectoryName; // 24 characters
    std::string controlName;    // 24 characters
    std::string sampleText;     // 256 characters
};

// The member-line dialog's edit control (at most 32767 characters).
inline constexpr int memberLinesEdit = 2300;

// A dialog with one edit control bound to the caller's text: SpecInsert
// ("Model Source Edit") or SpecEdit ("Equation or Link Edit").
class ModLineEditDialog final : public platform::Dialog {
public:
    ModLineEditDialog(platform::Window *parent, const char *resource, std::string &text);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    std::string &text_;
};

// The templates SpecInsert, SpecEdit, FactorInit, GlobalAFAssign, GlobalAFSet, GlobalAFOverride and
// LEVERSEARCH, registered once.
void registerModelDialogTemplates();

class AddInitDialog final : public platform::Dialog {
public:
    AddInitDialog(platform::Window *parent, AddInitData &record);

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    AddInitData &record_;
};

class GAFAssignDialog final : public platform::Dialog {
public:
    GAFAssignDialog(platform::Window *parent, GAFAssignData &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    GAFAssignData &record_;
};

class GAFSetDialog final : public platform::Dialog {
public:
    GAFSetDialog(platform::Window *parent, GAFSetData &record);
    // 2603 enabled unless nothing is overridden or 2607 is chosen; without
    // overrides 2606 and 2607 disabled.
    void updateChoices();
    // A click of 2607: the baseline choice gives way to zero.
    void baselineFactorsClicked();

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    bool checked(int id) const;
    GAFSetData &record_;
};

class GAFOverrideDialog final : public platform::Dialog {
public:
    GAFOverrideDialog(platform::Window *parent, GAFOverrideData &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    GAFOverrideData &record_;
};

class LeverSearchDialog final : public platform::Dialog {
public:
    LeverSearchDialog(platform::Window *parent, LeverSearchData &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    LeverSearchData &record_;
};

} // namespace zolvin
