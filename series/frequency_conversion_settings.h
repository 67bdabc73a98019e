// frequency_conversion_settings.h: the record and dialog through which a series'
// frequency-conversion method word (or the program default) is edited, and the series procedures
// that set it.
#pragma once

#include <array>

namespace zolvin {

// Controls of the FreqConversion and DateFormat dialogs.
enum FreqConvControl : int {
    freqConvHighFirst = 674,  // radio buttons 674-681: default, average ... no down conversion
    freqConvPropagate = 682,  // check box "Conversion propagates &NAs"
    freqConvLowFirst = 689,   // radio buttons 689-696: default, constant-match average ... none
    freqConvMonthFirst = 670, // "&Month/Day/Year"
    freqConvDayFirst = 671,   // "&Day/Month/Year"
    freqConvColon = 672,      // colon delimiter
    freqConvFrequency = 673,  // frequency delimiter
};

// The transfer record of the frequency-conversion dialog: 21 check states
// (nonzero = chosen) and the two method fields they resolve to.
struct FreqConvTransfer {
    // 0-7 high-to-low choices (0 the program default), 8-15 low-to-high
    // choices (8 the program default), 16 propagate NAs, 17/18 month or day
    // first, 19/20 colon or frequency delimiter.
    std::array<int, 21> states{};
    int highToLow = 1;     // 1-7, the resolved high-to-low method
    int lowToHigh = 0x100; // 1-7 shifted left by 8, the resolved low-to-high method

    // Sets entries 0-16 and both fields from the word; a field of 0 or
    // above 7 chooses the program default, and the field then takes the
    // settings' method (below 2: 1), the default high-to-low choice also the
    // settings' propagate bit.
    void setMethodWord(int word);
    // The word to store: a program-default choice stores 0 in its field (the
    // high-to-low one drops the propagate bit with it).
    int methodWord() const;
};

// Entry 17 = monthFirst, 18 its negation, 20 = frequencyDelimiter, 19 its
// negation; then `FreqConvTransfer::setMethodWord`.
void setupFreqConvTransfer(FreqConvTransfer &record, int word, int monthFirst,
                           int frequencyDelimiter);

// Runs the "FreqConversion" dialog (global 0, "Frequency Conversion") or the
// "DateFormat" dialog (global 1, "Default Frequency Conversion & Date
// Display") on the record: 1 OK (the record holds the answers, each field
// the last choice made in its group, the program-default fields resolved), 0
// Cancel (the record unchanged); -1 with error 80 where no dialog can be
// answered (a program, batch input).
int runFreqConvDialog(FreqConvTransfer &record, int global);

// Makes the series procedures SETCONVERT and the "Conversion Options..."
// view reach `series::setFrequencyConversion` and `series::editFrequencyConversion`.
void installFrequencyConversionViews();

} // namespace zolvin
