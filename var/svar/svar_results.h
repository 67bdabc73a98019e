// svar_results.h: `SVARresults`, the structural VAR estimates a VAR keeps, with its workfile
// record (type 52).
#pragma once

#include "core/objects/object.h"
#include "core/text/command.h"
#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class Matrix;
class TriangularMatrix;
class VAR;
class Vector;
class diskBuffer;
class workIOFile;
struct ObjEntry;

// Main-part bytes of record type 52.
inline constexpr int svarRecordBytes = 298;
// The largest iteration count or limit record type 52 holds in its 16-bit words.
inline constexpr int svarStoredIterationLimit = 32767;

// Convergence states of the structural estimates.
inline constexpr int svarConverged = 0;
inline constexpr int svarFailureToImprove = 2;
inline constexpr int svarMaximumIterations = 3;
inline constexpr int svarNotConverged = 4; // also: no estimates yet

// Restriction types.
inline constexpr int svarRestrictionNone = 0;
inline constexpr int svarShortRunPattern = 1;
inline constexpr int svarLongRunPattern = 2;
inline constexpr int svarShortRunText = 3;
inline constexpr int svarLongRunText = 4;

// Start kinds of the parameters.
inline constexpr int svarStartFixed = 0;
inline constexpr int svarStartUniform = 1;
inline constexpr int svarStartNormal = 2;
inline constexpr int svarStartUser = 3;

// The settings and the outcome of one structural VAR estimation, A e = B u with
// E[uu'] = I, for the VAR that owns it (never owned by the results). The
// matrices are absent until an estimation fills them, and absent matrices of a
// record read back absent. Owns its matrices.
class SVARresults : public object {
public:
    // New results: status 4, type and flags 0, empty names and texts, start
    // kind 0, iteration limit and convergence criterion from the settings,
    // sign normalisation on, trace off, no matrices.
    explicit SVARresults(const VAR *ownerVar);
    // A deep copy: every field, the owner included; an absent matrix stays absent.
    SVARresults(const SVARresults &other);
    SVARresults &operator=(const SVARresults &) = delete;
    ~SVARresults() override;

    // Record type 52: the names, texts and matrices as records of their own,
    // then three doubles (NA as the file's NA) and eleven 16-bit words; the
    // iterations and the iteration limit are written at most 32767 so that
    // they never come back negative. Nothing while an error is pending;
    // false with the error set.
    [[nodiscard]] bool writeRecord(workIOFile &file, ObjEntry &entry);
    // The fields of a loaded record 52 in record order (words sign-extended).
    // False with the record layer's error (502 short, 47 a member of another kind).
    [[nodiscard]] bool readRecord(diskBuffer &buffer);

    // Impact matrix, log likelihood, degrees of freedom and LR statistic from
    // the estimated A and B, the coefficient count k, Sigma (n x n, row-major)
    // and T. A singular A leaves error 15 pending and changes nothing further.
    void computeLikelihoodAndLRTest(const double *sigma, int k, int observations);

    const VAR *owner = nullptr;
    int convergenceStatus = svarNotConverged;
    int restrictionType = svarRestrictionNone;
    int aFixed = 0;          // A is the constant identity
    int bFixed = 0;          // B is the constant identity
    int bHasNoFreeElement = 0;
    int iterations = 0;
    vstring aName;           // ANAME
    vstring bName;           // BNAME
    vstring lrName;          // LRNAME
    command aText;           // element texts of A by rows, ", " between
    command bText;
    command lrText;
    int startKind = svarStartFixed;
    int maxIterations = 0;
    double convergence = 0.0;
    int signNormalization = 1;
    int trace = 0;
    command coefficientNames; // each name followed by a blank
    std::unique_ptr<Vector> coefficients;
    std::unique_ptr<Matrix> estimatedA;
    std::unique_ptr<Matrix> estimatedB;
    std::unique_ptr<TriangularMatrix> coefficientCovariance; // k x k
    std::unique_ptr<TriangularMatrix> covarianceAB;          // 2n^2 x 2n^2
    std::unique_ptr<Matrix> derivativeBracket;               // n^2 x 2n^2
    double logLikelihood;
    std::unique_ptr<Matrix> impactMatrix; // A^-1 B
    int overIdentificationDF = 0;
    double lrStatistic;
};

} // namespace zolvin
