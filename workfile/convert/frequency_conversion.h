// frequency_conversion.h: converting series values between two date ranges of different
// frequencies (aggregation high to low, disaggregation low to high) and the method word.
#pragma once

#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

class basedate;
class series;
class workfile;

// High-to-low methods (bits 0-3 of the method word).
enum class HighToLowKind {
    average = 1,
    sum = 2,
    first = 3,
    last = 4,
    maximum = 5,
    minimum = 6,
    notAllowed = 7
};
// Low-to-high methods (bits 8-11 of the method word).
enum class LowToHighKind {
    constantAverage = 1,
    constantSum = 2,
    quadraticAverage = 3,
    quadraticSum = 4,
    linearLast = 5,
    cubicLast = 6,
    notAllowed = 7,
};

inline constexpr int propagateNABit = 0x80; // any NA of a period makes its aggregate NA

// The two methods a series converts by, resolved from the method words.
struct ConversionMethods {
    HighToLowKind highToLow = HighToLowKind::average;
    bool propagateNA = false;
    LowToHighKind lowToHigh = LowToHighKind::constantAverage;
};

// The method word a text of letters sets, read left to right, blanks
// ignored, letter case ignored; each letter sets its field, so a later letter
// of the same field wins: A S F L X M the high-to-low methods 1-6, R D Q T I
// C the low-to-high methods 1-6 (bits 8-11), N the propagate bit. Any other
// character: error 806 with the whole text as detail, and the word built up
// to it is answered.
int parseFrequencyConversionLetters(const vstring &text);

// Resolves the methods: each half (bits 0-3, bits 8-11) comes from the
// caller's word when set there, else from the series' own word; a half that
// is then 0 or above 7 takes the settings' word's half, where 0 counts as 1.
// The propagate bit goes with the high-to-low half it was resolved from.
ConversionMethods resolveConversionMethods(int word, int seriesWord, int settingsWord);

// Where observation a of range A lies relative to the period of observation b
// of range B, both seen at the lower of the two frequencies: -1 before, 0
// inside, +1 after. Observation numbers may lie outside either range. A
// weekly observation dated D covers the days D-6 to D.
int comparePeriods(const basedate &a, int obsA, const basedate &b, int obsB);

// Aggregates the source values (sourceCount of them over the source range)
// into targetCount values over the lower-frequency target range by the
// resolved methods; target observations no source period reaches are NA.
// False with error 823 (detail "for the series " + name) when the method is
// "no down conversion"; false at once while an error is pending.
[[nodiscard]] bool convertHighToLow(const std::vector<double> &source, const basedate &sourceRange,
                                    std::vector<double> &target, int targetCount,
                                    const basedate &targetRange, const ConversionMethods &methods,
                                    const vstring &seriesName);

// Disaggregates the source values into targetCount values over the
// higher-frequency target range by the low-to-high method (five-day to
// seven-day copies each day, weekends NA, whatever the method). A source of
// fewer than three observations converts by the constant match of the same
// kind under the quadratic methods. False with error 823 for "no up
// conversion", or with an error of the linear algebra; at once while an
// error is pending.
[[nodiscard]] bool convertLowToHigh(const std::vector<double> &source, const basedate &sourceRange,
                                    std::vector<double> &target, int targetCount,
                                    const basedate &targetRange, const ConversionMethods &methods,
                                    const vstring &seriesName);

// The series of that name in the source workfile converted to the current
// workfile's frequency and range: a new unnamed series of the current
// workfile (the caller owns and names it) with the source's conversion word.
// The method word resolves against the series' word and the settings'
// "FrequencyConversion". Same frequency: values aligned by date. Undated
// source: value s lands on target observation s-1 for the undated first
// observation number s (1 as ranges begin). Undated target: values by
// position. Null with the error pending: 20 without a current workfile, 6 or
// 805 when the name is not a series of the source, 823, 4.
series *convertSeriesFromWorkfile(workfile &source, const vstring &name, int methodWord);

} // namespace zolvin
