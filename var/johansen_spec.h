// johansen_spec.h: `JohansenSpec`, the cointegration settings a VAR keeps, with its workfile
// record (type 50).
#pragma once

#include "core/objects/object.h"
#include "core/text/command.h"
#include "core/text/vstring.h"

namespace zolvin {

class VAR;
class diskBuffer;
class workIOFile;
struct ObjEntry;

// Main-part bytes of record type 50.
inline constexpr int johansenRecordBytes = 58;
// The largest iteration limit record type 50 holds in its 16-bit word.
inline constexpr int johansenStoredIterationLimit = 32767;

// The settings of the Johansen test and of the VEC estimation of the
// cointegrating relations of one VAR, and the outcome of the last such
// estimation. Owned by the VAR (or a scratch holder); owns its texts only.
class JohansenSpec : public object {
public:
    // The defaults: the settings' iteration limit and convergence criterion,
    // one cointegrating equation, outcome words 0, 0, 0, -1, two NA numbers;
    // the lag text the VAR's lag pairs, or "1 1" without a VAR.
    explicit JohansenSpec(const VAR *owner);
    JohansenSpec(const JohansenSpec &) = delete;
    JohansenSpec &operator=(const JohansenSpec &) = delete;
    ~JohansenSpec() override;

    // Takes every field of the other (texts, the restriction switch through the
    // restricted log likelihood); nothing for itself.
    void copyFrom(const JohansenSpec &other);

    // Record type 50: the lag text as a string record of its own, the three
    // doubles, the eight 16-bit words. An iteration limit above 32767 is
    // written as 32767 so that it never comes back negative. Nothing while an
    // error is pending; false with the error set.
    [[nodiscard]] bool writeRecord(workIOFile &file, ObjEntry &entry);
    // The fields of a loaded record 50 in record order; the exogenous text and
    // the SAVE name stay empty. False with the record layer's error (502 for a
    // short record, 47 for a lag entry of another type).
    [[nodiscard]] bool readRecord(diskBuffer &buffer);

    int trendCase = 0;              // 0 C, 1 D, 2 E, 3 A, 4 B, 5 summary of all five
    vstring exogenousText;          // exogenous series list; not in the record
    command lagText;                // lag pairs in first differences
    vstring saveName;               // SAVE= matrix name of the last test; not in the record
    int restrict = 0;               // 1: impose the VAR's cointegration restriction text
    int maxIterations = 0;          // iteration limit of restricted estimation, >= 1
    double convergence = 0.0;       // convergence criterion, > 0
    int cointegratingCount = 1;     // cointegrating equations of a VEC
    int estimationConverged = 0;    // 1 when the last VEC estimation of the relations converged
    int restrictionsIdentify = 0;   // 1 when its restrictions identify every relation
    int iterationCount = 0;         // iterations it used
    int restrictionTestDF = -1;     // degrees of freedom of its LR test; -1 none
    double restrictionTestLR;       // that LR statistic; NA none
    double restrictedLogLikelihood; // its log likelihood; NA none
};

} // namespace zolvin
