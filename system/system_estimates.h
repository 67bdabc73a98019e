// system_estimates.h: `SystemSettings` and `SystemEstimates`, the two records a system is made of
// besides its text: what the user set for the next estimation and the results of the last one.
#pragma once

#include "core/text/command.h"
#include "core/text/na.h"
#include "core/text/vstring.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zolvin {

class Matrix;
class TriangularMatrix;
class Vector;

// Option strings an estimation keeps.
inline constexpr int systemOptionSlots = 20;
// Note lines an estimation keeps.
inline constexpr int systemMessageSlots = 10;
// Rows of `SystemEstimates::equationStatistics`.
inline constexpr int systemStatisticRows = 20;

// Rows of the per-equation statistics (also the codes of their @-members).
inline constexpr int systemRowRSquared = 0;
inline constexpr int systemRowMeanDependent = 1;
inline constexpr int systemRowAdjustedRSquared = 2;
inline constexpr int systemRowSdDependent = 3;
inline constexpr int systemRowStandardError = 4;
inline constexpr int systemRowSsr = 6;
inline constexpr int systemRowDurbinWatson = 10;
inline constexpr int systemRowCoefficients = 15;
inline constexpr int systemRowObservations = 16;

// What the next estimation of a system is asked to do: method, iteration
// scheme, sample and the option strings and GMM settings of the last
// estimation command. A plain record.
struct SystemSettings {
    int method = 0;        // 0 .. 7 (system_codes.h)
    int iterationMode = 0; // 0 .. 4: O, I, S, C, E
    command sampleText;    // of the last estimation; empty: the workfile's sample
    std::array<vstring, systemOptionSlots> options; // upper-cased, of the last estimation
    int whiteCovariance = 0;                        // GMM: White weighting (option W)
    int prewhitening = 0;                           // GMM HAC prewhitening (option N)
    int bandwidthMethod = 0;  // GMM HAC bandwidth: 0 fixed, 1 Andrews, 2 variable Newey-West
    int quadraticKernel = 0;  // GMM HAC kernel: 1 quadratic spectral, 0 Bartlett
    int fixedBandwidth = -1;  // fixed bandwidth; -1 the Newey-West rule
    int prewhiteningLags = 1; // lag order of the prewhitening regression; stays 1
};

// The results of a system's last successful estimation, and the counts that
// set-up writes. An estimation fills a record of its own; the system takes
// it whole (`System::acceptEstimation`), the only way results change after
// an estimation. Owns its matrices; any of them may be null.
struct SystemEstimates {
    SystemEstimates();
    ~SystemEstimates();
    SystemEstimates(SystemEstimates &&) noexcept;
    SystemEstimates &operator=(SystemEstimates &&) noexcept;
    SystemEstimates(const SystemEstimates &) = delete;
    SystemEstimates &operator=(const SystemEstimates &) = delete;

    int hasEstimates = 0;                       // the result fields belong to a finished estimation
    std::int64_t estimationTime = 0;            // seconds of the last estimation
    int coefficientCount = 0;                   // estimated coefficients
    int equationCount = 0;                      // equations compiled from the text
    int totalObservations = 0;                  // observations summed over the equations
    std::unique_ptr<Vector> coefficientValues;  // in the order of coefficientNames
    command coefficientNames;                   // each name followed by one blank
    command equationNames;                      // one name per equation, each followed by one blank
    std::unique_ptr<Matrix> equationStatistics; // 20 rows x equationCount columns
    std::unique_ptr<TriangularMatrix> coefficientCovariance; // coefficientCount square
    std::unique_ptr<TriangularMatrix> residualCovariance;    // equationCount square
    double jStatistic = naValue;                             // GMM J-statistic
    double logLikelihood = naValue;                          // FIML log likelihood
    int sampleObservations = -1; // observations of the system sample; -1 unknown
    int balanced = 0;            // every equation over the same observations
    std::array<vstring, systemMessageSlots> messages; // note lines of the estimation
    int messageCount = 0;                             // lines used, 0 .. 10
    double bandwidth = 0.0;                           // GMM HAC bandwidth the estimation used
    int instrumentTotal = 1;                          // instruments summed over the equations
};

} // namespace zolvin
