// ml_estimation_dialog.h: the maximum-likelihood estimation dialog ("MLAdvEst") shared by the
// likelihood and state-space objects: its typed record, its input check and the protocol a
// caller follows (fill, run until the fields are usable, turn the answer into option words).
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/dialog.h"

#include <array>
#include <string>

namespace zolvin {

// Control ids of the template.
inline constexpr int mlSpeedRadio = 617;
inline constexpr int mlAccuracyRadio = 618;
inline constexpr int mlNumericOnlyCheck = 619;
inline constexpr int mlBhhhRadio = 1710;
inline constexpr int mlMarquardtRadio = 1711;
inline constexpr int mlConvergenceEdit = 1712;
inline constexpr int mlIterationsEdit = 1713;
inline constexpr int mlShowSettingsCheck = 1714;
inline constexpr int mlSampleEdit = 1715;

// The dialog's record, in the order its controls are bound. Texts hold at
// most their width less one characters.
struct MLAdvEstTransfer {
    static constexpr int sampleWidth = 1024;
    static constexpr int numberWidth = 16;
    std::string sample;      // edit 1715
    std::string iterations;  // edit 1713, the iteration limit as text
    std::string convergence; // edit 1712, the criterion as text
    int marquardt = 0;       // radio 1711
    int bhhh = 0;            // radio 1710
    int numericOnly = 0;     // check 619: kept and disabled, no caller sets or reads it
    int accuracy = 0;        // radio 618
    int speed = 0;           // radio 617
    int showSettings = 0;    // check 1714
};

// The one record of the program, used by one dialog at a time.
MLAdvEstTransfer &mlAdvEstTransfer();

// The dialog on a template ("MLAdvEst") bound to the program's record; "Use
// numeric only" is shown disabled.
class MLE_estDialog : public platform::Dialog {
public:
    MLE_estDialog(platform::Window *parent, std::string templateName);

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;
};

// 1 when the record holds usable values. Otherwise 0 with each bad field put
// back to its default and the message of the last bad one on the status
// line: iterations below 1 ("Maximum number of iterations must be a positive
// integer", the settings' limit), a criterion NA or not above 0
// ("Convergence criterion must be positive number", the settings'
// criterion as %.10g), an empty sample ("Please provide a valid estimation
// sample", the workfile's sample in output case). Evaluation errors are
// cleared.
int validateMLEstimationInput(MLAdvEstTransfer &record);

// What a caller brings to the dialog.
struct MLDialogSettings {
    bool bhhh = false;
    bool showOptions = false;
    bool fastDerivatives = false;
    vstring sampleText; // empty: the workfile's sample
};

// The dialog round of a caller whose options are in effect (the current
// iteration limits hold its values): the record zeroed and filled, the
// dialog run until OK brings usable fields. 1 for OK (the record holds the
// answer), 2 for Cancel (the status line cleared, nothing changed); error
// 500 when the record fails the check after the loop.
int runMLEstimationDialog(const MLDialogSettings &settings);

// The answer as option words: "B" for BHHH, "M=" the iterations, "C=" the
// criterion (%.10g), "DERIV=F" or "DERIV=A", "+SHOWOPTS" or "-SHOWOPTS";
// the other slots empty.
std::array<vstring, 20> mlEstimationOptions(const MLAdvEstTransfer &record);

// Registers the template "MLAdvEst".
void registerMLEstimationDialog();

} // namespace zolvin
