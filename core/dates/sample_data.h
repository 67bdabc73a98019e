// sample_data.h: the views of series lists, ARMA lags and estimation data through which the
// series, expression and equation layers hand their data to the sample's adjustments.
#pragma once

#include <span>
#include <vector>

namespace zolvin {

// A list of series with shifts, as the sample adjustments read it: each
// member has a shift (negative for a lag, positive for a lead) and the values
// of its series. The value of member i at observation j is the series' value
// at j + shift. Groups and the series lists of expressions implement it; the
// list owns nothing the sample keeps.
class SeriesColumnList {
public:
    virtual ~SeriesColumnList() = default;

    virtual int memberCount() const = 0;
    // The shift of member i (0 <= i < memberCount).
    virtual int memberShift(int i) const = 0;
    // The series' values from observation 0, without the shift applied. Two
    // members of the same series answer the same data.
    virtual std::span<const double> memberValues(int i) const = 0;

    // The most negative shift of members from .. to (inclusive, clamped to
    // the list); 0 when none is negative.
    int smallestShift(int from = 0, int to = 9999) const;
    // The largest positive shift of those members; 0 when none is positive.
    int largestShift(int from = 0, int to = 9999) const;
};

// A list held in plain vectors: the one-series lists the sample makes itself,
// and test data.
class SeriesColumnVector final : public SeriesColumnList {
public:
    // Appends a member; the values must outlive the list.
    void add(std::span<const double> values, int shift) { members_.push_back({values, shift}); }

    int memberCount() const override { return static_cast<int>(members_.size()); }
    int memberShift(int i) const override { return members_[i].shift; }
    std::span<const double> memberValues(int i) const override { return members_[i].values; }

private:
    struct Member {
        std::span<const double> values; // the series from observation 0
        int shift;                      // negative for a lag
    };
    std::vector<Member> members_; // in list order
};

// The lags of an ARMA description after its seasonal terms were multiplied
// out (the equation layer fills it from its ARMA structure).
struct ArmaLags {
    std::vector<int> autoregressive; // the autoregressive lags, all positive
    int movingAverageCount = 0;      // number of moving-average terms

    // The largest autoregressive lag; 0 without autoregressive terms.
    int largestAutoregressive() const;
};

// What the adjustments read of a compiled expression or an equation
// specification: its series list (for a specification, member 0 is the
// dependent variable), its ARMA description and the start of its backcast.
struct EstimationData {
    const SeriesColumnList *list = nullptr; // null: no series
    const ArmaLags *arma = nullptr;         // null: no ARMA terms
    int backcastStart = 0;                  // observation the backcast option starts at; <= 0: none
};

} // namespace zolvin
