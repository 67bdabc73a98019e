// estimation_results.h: `EqEstimates`, the results of an equation's last estimation, and
// `summary_stat`, its record of summary statistics.
#pragma once

#include "core/text/vstring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {

class Equation;
class Matrix;
class coef_list;
class TriangularMatrix;

// The fixed statistics of a summary record, by index.
enum SummaryStatIndex : int {
    statR2 = 0,
    statMeanDependent = 1,
    statAdjustedR2 = 2,
    statSdDependent = 3,
    statRegressionSe = 4,
    statAkaike = 5,
    statSumSquaredResid = 6,
    statSchwarz = 7,
    statLogLikelihood = 8,
    statF = 9,
    statDurbinWatson = 10,
    statProbF = 11,
    statJ = 12,
    statCoefficients = 15,
    statObservations = 16,
};

// Number of fixed statistics; extras follow them.
inline constexpr int summaryFixedCount = 20;

// The summary statistics of one estimation: 20 fixed values (SummaryStatIndex)
// followed by n extra ones, each extra with its label. Every value starts NA.
// Owned by its `EqEstimates`.
class summary_stat {
public:
    // 20 + n values, all NA, n empty labels.
    explicit summary_stat(int extraCount = 0);

    // For n above 0: labels dropped, room for 20 + n values keeping the fixed
    // ones, the extras NA with n empty labels. Nothing for n of 0 or less.
    void setExtraCount(int n);
    // Stores extra value index and its label. An index below 0, above 20 or
    // not below the extra count sets error 999 and stores nothing.
    void setExtra(int index, double value, const vstring &label);

    int extraCount() const { return static_cast<int>(labels_.size()); }
    int valueCount() const { return static_cast<int>(values_.size()); }
    // Value i; NA outside 0 .. valueCount - 1.
    double value(int i) const;
    // Stores value i; nothing outside the range.
    void setValue(int i, double v);
    const vstring &label(int i) const { return labels_[static_cast<std::size_t>(i)]; }
    // All values, fixed ones first (the record's trailing block).
    const std::vector<double> &values() const { return values_; }
    // Replaces values and labels as read from a record: n = count - 20 extras
    // when count is above 20, else none (missing fixed values stay NA).
    void assignFromRecord(std::vector<double> values, std::vector<vstring> labels);

private:
    std::vector<double> values_;  // 20 + extra count values; NA when unset
    std::vector<vstring> labels_; // one per extra value
};

// Most note lines; lines 0-2 hold the sample description, 3-9 messages.
inline constexpr int maxNoteLines = 10;
// Note lines reserved for the sample description.
inline constexpr int sampleNoteLines = 3;

// The results of an equation's last estimation: the coefficient values (for
// PDL equations followed by the lag-distribution values), their covariance,
// the summary statistics, up to ten note lines, the estimation sample as text
// and a time stamp, with the arrays some estimators add. Owned by its
// equation, which it points back to; it owns every member record.
class EqEstimates {
public:
    // Length values (0), the given covariance order (a zero k x k matrix),
    // an empty sample text, 3 note lines, a statistics record without extras
    // and, with weighted, an unweighted one; time stamp now.
    EqEstimates(Equation *owner, int covarianceOrder, int length, bool weighted = false);
    ~EqEstimates();
    EqEstimates(const EqEstimates &) = delete;
    EqEstimates &operator=(const EqEstimates &) = delete;

    // A deep copy owned by the new owner.
    std::unique_ptr<EqEstimates> copyFor(Equation *newOwner) const;
    // Note count back to 3, notes emptied, member records destroyed.
    void clear();
    // The text becomes the next note line while fewer than 10 are in use;
    // otherwise it is dropped.
    void addMessage(const vstring &text);
    // Each coefficient named by the owner's coefficient names receives its
    // current value from the workfile, in order (errors of the names pending).
    void storeCoefficientValues();
    // The same from a list already made of the owner's coefficient names.
    void storeCoefficientValues(const coef_list &list);

    Equation *owner() const { return owner_; }
    void setOwner(Equation *owner) { owner_ = owner; }
    std::vector<double> &values() { return values_; }
    const std::vector<double> &values() const { return values_; }
    // The number of estimated coefficients: the covariance order.
    int coefficientCount() const;

    std::int64_t timeStamp = 0;               // seconds of the system clock at the estimation
    vstring sampleText;                       // the sample used; first token: the first observation
    int noteCount = sampleNoteLines;          // note lines in use, 3 to 10
    std::array<vstring, maxNoteLines> notes;  // lines 0-2 sample, then messages
    std::unique_ptr<summary_stat> statistics; // never null
    std::unique_ptr<TriangularMatrix> covariance;           // never null; order k
    std::unique_ptr<summary_stat> unweightedStatistics;     // only with weights
    std::unique_ptr<std::vector<double>> pdlStandardErrors; // PDL equations only
    std::unique_ptr<Matrix> extraMatrix;                    // estimator-specific; may be null

private:
    Equation *owner_;            // the equation that holds the results
    std::vector<double> values_; // coefficients, then PDL lag values
};

} // namespace zolvin
