// series_resample.h: RESAMPLE of groups and series: observations drawn at random into new series.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <string>

namespace zolvin {

class series;
class series_list;
class var_list;

// The settings of one run, from the procedure's options (or the dialog).
struct ResampleSettings {
    int blockSize = 1;       // below 1 counts as 1
    bool excludeNA = false;  // DROPNA, FIXNA: rows with an NA are not drawn
    bool copyNARows = false; // FIXNA: they are copied to the same date instead
    bool permute = false;    // PERMUTE, SHUFFLE: draws without replacement
    std::string namePattern = "*_B";
    std::string groupName;  // NAME=, N= (upper case)
    std::string weightName; // WEIGHT= (upper case)
    std::string inputSampleText;
    std::string outputSampleText; // OUTSMPL=, one pair of enclosing quotes removed
};

// The Resample dialog's record, in control order: texts keep at most 15
// characters (weight, pattern, block size) or 127 (the samples).
struct ResampleDialogData {
    int permute = 0;        // check box 3558 "&Draw without replacement"
    int includeNA = 1;      // radio 3557 "&Include NAs in draws"
    int excludeNA = 0;      // radio 3550 "&Exclude NAs from draws"
    int copyNARows = 0;     // radio 3551 "Exclude NAs from draws but copy NA &rows to output"
    std::string weightName; // edit 3552
    std::string namePattern = "*_B"; // edit 3553
    std::string inputSampleText;     // edit 3554
    std::string outputSampleText;    // edit 3555
    std::string blockSize = "1";     // edit 3556
};
// Runs the dialog over the record: 1 OK, anything else cancelled (the
// record then means nothing); -1 with the error set when it cannot run.
using ResampleDialogRunner = int (*)(ResampleDialogData &data);
// Installs the dialog (the command layer's); null removes it.
void installResampleDialog(ResampleDialogRunner runner);
// The settings the dialog's answers give: block size from its text, the
// permute flag, the NA handling of the radios, and the texts in upper case.
void readResampleDialogData(const ResampleDialogData &data, ResampleSettings &settings);

// Reads the option words (at most 20; a later option overrides an earlier
// one of its kind; others are ignored) into the settings.
void readResampleOptions(std::span<const vstring> options, ResampleSettings &settings);
// Whether a member is an auto (expression) series or carries a lag.
bool hasAutoOrLaggedMember(const var_list &group);
// Whether any member is NA at the observation (at its lag).
bool rowHasNA(const var_list &group, int obs);

// Draws observations of the group's members into the series the name pattern
// (the arguments, default "*_B") makes of their names, collected in output:
// a bootstrap over the input sample (blocks, weights, NA handling by the
// options) or a permutation, filling the output sample (OUTSMPL=, else the
// current sample). The history line names the group as groupName. 0 on
// success; -1 with the error set, when the workfile is left as it was: the
// series the run made are deleted again.
// With dialog set, the settings come from the Resample dialog instead of
// the options (-2 when it is cancelled: nothing changes).
int resampleGroup(var_list &group, const vstring &groupName, var_list &output,
                  const vstring &arguments, std::span<const vstring> options,
                  ResampleSettings &settings, bool dialog = false);
// The group's RESAMPLE procedure: the run, then a new group of the output
// series, named by NAME= (an older group of that name is replaced) or shown
// untitled; in a program without NAME= no group is made.
void resampleIntoGroup(series_list &group, const vstring &arguments,
                       std::span<const vstring> options, bool dialog = false);
// The series' RESAMPLE procedure: the run over the series alone; the output
// series is shown when no program runs. NAME= makes no group.
void resampleSeries(series &source, const vstring &arguments, std::span<const vstring> options,
                    bool dialog = false);
// Fills the RESAMPLE slots of series and groups in the table of view builders.
void installResampleProcedures();

} // namespace zolvin
