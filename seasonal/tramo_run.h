// tramo_run.h: the TRAMOSEATS procedure: its settings record and option words, the input files
// and namelists of the outside TRAMO and SEATS programs, their runs in the temporary folder,
// and the listings and table files they leave.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

class series;
class sample;
class TextObject;
class viewObject;
class series_list;

// Number of series a run can save, in the order of the suffix table.
inline constexpr int tramoSavedKinds = 8;

// The TRAMO/SEATS settings, one record kept by the application between runs.
struct qzTramoSeatsOptions {
    virtual ~qzTramoSeatsOptions() = default;

    const series *lastSeries = nullptr;
    const void *lastWorkfile = nullptr;
    std::string tempDirectory;    // lower-case work folders live under it; ends with "/"
    std::string programDirectory; // the folder of the "tramo" and "seats" programs; ends "/"
    int nextRegressorFile = 1;
    bool optionsGiven = false;
    vstring baseName;
    int runType = 2; // 0 TRAMO only, 1 SEATS only, 2 TRAMO then SEATS
    int transformation = 2;
    int arimaSearch = 2;
    int outlierSearch = 0;
    int easter = 0;
    int tradingDays = 0;
    bool tradingDaysIfSignificant = false;
    int forecastHorizon = 8;
    int ar = 0, ma = 1, d = 1, sar = 0, sma = 1, sd = 1;
    bool saveFlags[tramoSavedKinds] = {};
    std::string namelistText;
    std::vector<std::string> regList; // REG texts and their data-file paths, in pairs
    std::vector<std::string> regressorEntries;
    std::vector<std::string> outlierEntries;
    bool useHolidaySeries = false;
    std::string holidaySeries;

    bool isSaved(int index) const;
    int savedSeriesCount() const;

    // Work folders under the temporary folder (998 for a "\\" path, 1123 when one cannot be made).
    bool setUpDirectories();
    // Command options (upper case): RUNTYPE/RUN, OPT, REG, REGNAME, SAVE; then the base name check.
    bool parseOptions(const std::vector<vstring> &options, const sample &smpl);
    bool checkBaseName() const;
    // The kept record taken as the options sheet's answer: the outliers emptied for another
    // series or workfile, the holiday series checked (998), then the base name.
    bool acceptRecord(const series &source);
    bool checkOrders();

    // The input texts (the series block and the namelists); false with the error set.
    bool tramoInput(const series &source, const sample &smpl, std::string &text);
    std::string seriesBlock(const series &source, const sample &smpl) const;
    bool inputNamelist(const sample &smpl, std::string &text);

    std::string workPath(const char *relative) const { return tempDirectory + relative; }

private:
    void resetForCommand();
    bool attachRegressorSeries(const vstring &name, const sample &smpl);
    bool writeRegressorFile(const class object &found, const sample &smpl, int lastObs,
                            std::string &path);
    bool regressorBlocks(const sample &smpl, std::string &text, int &total);
    bool prepareRegressor(const std::string &entry, const sample &smpl, std::string &text,
                          int &total);
    bool outlierBlocks(const sample &smpl, std::string &text, int &total);
};

qzTramoSeatsOptions &tramoSeatsOptions();

// The frequency, gap, length and minimum checks of a sample: 1151, 99, 1150, 29.
bool checkTramoSeatsSample(const sample &smpl);

// Reads one TRAMO (tramo true) or SEATS table file into the series; the header lines are kept.
// 0 when read or when the file is missing, else the error code (set).
int readTramoSeatsTable(bool tramo, int index, const std::string &tempDirectory, const sample &smpl,
                        std::vector<std::string> &header, series &target, bool labels);

// The file name and title of a TRAMO (tramo true) or SEATS table index; empty when none.
const char *tramoSeatsFileName(bool tramo, int index);
std::string tramoSeatsFolder(bool tramo, int index);

// The saved series of a finished run, in suffix order, read from the output files into a new
// group (series made as needed); null with the error set (83 for a name taken by another type).
std::unique_ptr<series_list> tramoSavedSeries(const qzTramoSeatsOptions &options,
                                              const sample &smpl);

// The TRAMOSEATS procedure on the series: the option slots (upper case) and the argument text
// (the base name). Returns the listing of both programs, or null.
viewObject *runTramoSeatsProcedure(series &source, const std::vector<vstring> &options,
                                   const vstring &arguments);

} // namespace zolvin
