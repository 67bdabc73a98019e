// imp_rsp.h: `ImpRsp`, the impulse-response and variance-decomposition settings a VAR keeps,
// with its workfile record (type 51).
#pragma once

#include "core/objects/object.h"
#include "core/text/command.h"
#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

class VAR;
class diskBuffer;
class nobject;
class workIOFile;
struct ObjEntry;

// Main-part bytes of record type 51 before its names, and the spare bytes the
// writer reserves after the seven words.
inline constexpr int impRspFixedBytes = 68;
inline constexpr int impRspSpareBytes = 2;

// The settings of the IMPULSE and DECOMP views of one VAR. The VAR owns the
// one it keeps; the settings own their texts and names, never the VAR or the
// user matrix they point to.
class ImpRsp : public object {
public:
    // Display codes.
    static constexpr int displayCombinedGraphs = 0;
    static constexpr int displayMultipleGraphs = 1;
    static constexpr int displayTable = 2;

    // New settings for the VAR in mode 0 (impulse responses) or 1 (variance
    // decomposition): 10 periods, 100 repetitions, analytic standard errors,
    // Cholesky, not accumulated; the table display for mode 1, multiple
    // graphs otherwise; the VAR's dependent names (one per equation) as
    // variable names and its endogenous text as the three lists.
    ImpRsp(VAR &owner, int mode);
    // A copy of the texts, the seven settings, the variable names, the three
    // matrix names and the user matrix; the owner stays the other's.
    ImpRsp(const ImpRsp &other);
    // Empty settings for the record reader; the owner is set by the VAR.
    ImpRsp();
    ImpRsp &operator=(const ImpRsp &) = delete;
    ~ImpRsp() override;

    // Record type 51: the three texts, one string record per variable name,
    // the seven 16-bit words and two spare bytes. Nothing while an error is
    // pending; false with the error set.
    [[nodiscard]] bool writeRecord(workIOFile &file, ObjEntry &entry);
    // The fields of a loaded record 51. The number of names comes from the
    // record's length: (length - 68) / 18, the spare bytes of the writer
    // ignored; any other length is error 47. False with the error set.
    [[nodiscard]] bool readRecord(diskBuffer &buffer);

    VAR *owner = nullptr;                // the VAR whose results are used; not owned
    command orderingText;                // Cholesky ordering: names or 1-based numbers
    command responsesText;               // variables whose responses are shown
    command shocksText;                  // shocks whose impulses are shown
    int periods = 10;                    // H, 2 .. 1000 once checked
    int display = displayMultipleGraphs; // displayCombinedGraphs .. displayTable
    int mode = 0;                        // 0 impulse responses, 1 variance decomposition
    int repetitions = 100;               // Monte Carlo repetitions, >= 10 once checked
    int stdErrorKind = 1;                // 0 none, 1 analytic, 2 Monte Carlo, 3 bootstrap
    int factorization = 0;               // 0 .. 6, the factorization codes
    int accumulate = 0;                  // 1 for accumulated responses
    vstring userMatrixName;              // FNAME=; not in the record
    vstring byShockMatrixName;           // MATBYS= of one run; not in the record
    vstring byResponseMatrixName;        // MATBYR= of one run; not in the record
    std::vector<vstring> variableNames;  // the VAR's endogenous names, one per equation
    nobject *userMatrix = nullptr;       // the matrix found for userMatrixName; not owned
};

} // namespace zolvin
