// filter_support.h: what the series filters (HP trend, exponential smoothing) share: the
// continuous stretch they run over, the check and the writing of their output series, and
// their dialogs.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

class sample;
class series;
struct HpTransfer;
struct SmoothTransfer;

// The stretch a filter runs over: the observations of a sample where the
// series has a value, cut to its last continuous stretch when it has gaps.
struct FilterSample {
    int first = 0;
    int last = -1;
    int included = 0;
    bool cut = false; // the sample had gaps and was cut
    std::shared_ptr<sample> smpl; // the stretch as a sample
};

// The stretch of the sample text (empty: the workfile's current sample)
// for the series; false with the sample's error set.
bool fitSampleOf(const series &source, const vstring &sampleText, FilterSample &stretch);

// Whether a filter may write its output under the name: an object of
// another type there is error 83 (" already exists and is of the wrong
// type"), the source itself error 451. Nothing is made or changed.
bool checkOutputName(const vstring &name, const series *source);

// Writes the values (the whole workfile range) into the series of the
// name, made when missing; null with the error set.
series *storeOutputSeries(const vstring &name, std::span<const double> values);
// The series of the name, made when missing (its values then NA), for the
// caller to write; null with the error set.
series *outputSeries(const vstring &name);

// The platform dialogs of the filters ("HPFilterSpec", "SmoothSpec"); true for OK.
bool runHpDialog(HpTransfer &record);
bool runSmoothDialog(SmoothTransfer &record);
// Registers both dialogs' templates.
void installFilterDialogs();

} // namespace zolvin
