// ss_auto_spec.h: the auto-specification sheet of a state-space object ("Auto-Specification",
// three pages on one record) and the text it writes.
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/property_sheet.h"

#include <string>
#include <vector>

namespace zolvin {

class StateSpace;

// Control ids of the three pages.
namespace autospec {
inline constexpr int dependents = 758, fixed = 759, coefficientBase = 760, arOrder = 761,
                     maOrder = 762, recursive = 763;
inline constexpr int constantMean = 764, ar1 = 765, randomWalk = 766, randomWalkDrift = 767;
inline constexpr int signalIdentity = 742, signalDiagonal = 743, signalUnrestricted = 744,
                     signalCommonDiagonal = 746;
inline constexpr int stateIdentity = 747, stateDiagonal = 748, stateUnrestricted = 749,
                     stateCommonDiagonal = 751;
inline constexpr int covarianceNone = 752, covarianceUnrestricted = 753;
} // namespace autospec

// The sheet's record, shared by its pages; texts of any length. The defaults
// are those a cleared record takes before the sheet runs.
struct SSAutoSpecRecord {
    std::string dependents;      // 758, blank-separated names
    std::string fixed;           // 759: regressors with fixed coefficients
    std::string recursive;       // 763: regressors with recursive coefficients
    std::string arOrder = "0";   // 761, an integer expression
    std::string maOrder = "0";   // 762
    std::string baseName = "c";  // 760: the coefficient vector's name
    std::string constantMean;    // 764: stochastic coefficients with a constant mean
    std::string ar1;             // 765: AR(1) coefficients
    std::string randomWalk;      // 766
    std::string randomWalkDrift; // 767: random walk with drift
    int signalIdentity = 0;      // the signal variance: one of four
    int signalCommonDiagonal = 0;
    int signalDiagonal = 1;
    int signalUnrestricted = 0;
    int stateIdentity = 0; // the state variance: one of four
    int stateCommonDiagonal = 0;
    int stateDiagonal = 1;
    int stateUnrestricted = 0;
    int covarianceNone = 1; // signal/state covariance: none or unrestricted
    int covarianceUnrestricted = 0;
};

// The program's one record of the sheet.
SSAutoSpecRecord &autoSpecRecord();

// Whether the AR or the MA order, each an integer expression, is above 0.
bool hasArma(const SSAutoSpecRecord &record);

// The lines of the specification the record describes: the signal lines, an
// empty line, the state lines and, when errors are named (an unrestricted
// variance or covariance), an empty line and the @EVAR lines. Empty with
// the error pending when an order cannot be read.
std::vector<std::string> autoSpecificationLines(const SSAutoSpecRecord &record);

// Clears the object's results and replaces its text (through its pane when
// shown) by the lines; nothing while an error is pending. False when nothing
// was written.
bool writeAutoSpecification(StateSpace &object, const SSAutoSpecRecord &record);

// The sheet "Auto-Specification" over the record, with the frame as parent
// when none is given: 1 for OK (the record holds the answer), 2 for Cancel
// or when the sheet cannot be shown (at the terminal, with a status note; in
// a program).
int runAutoSpecSheet(StateSpace &object, platform::Window *parent);

// Registers the three page templates.
void registerAutoSpecTemplates();

// The sheet and its pages.
class SSAutoSpecSheet final : public platform::PropertySheet {
public:
    explicit SSAutoSpecSheet(platform::Window *parent);
};

// A page moves its own controls of the shared record.
class SSAutoSpecPage : public platform::PropertyPage {
public:
    SSAutoSpecPage(std::string templateName, std::string title);

protected:
    void exchange(platform::Transfer &transfer) override;
};

// "Basic Regression": dependents, fixed and recursive regressors, ARMA orders, base name.
class SSAutoBasicPage final : public SSAutoSpecPage {
public:
    SSAutoBasicPage();
};

// "Stochastic Regressors": the four lists of stochastic coefficients.
class SSAutoRegressPage final : public SSAutoSpecPage {
public:
    SSAutoRegressPage();
};

// "Variance Specification": the signal and state variances and their covariance.
class SSAutoVariancePage final : public SSAutoSpecPage {
public:
    SSAutoVariancePage();
};

} // namespace zolvin
