// x11_run.h: seasonal adjustment through an outside Census X-11 program: the data and control
// files it reads, its run in the temporary folder, and the tables and listing it leaves.
#pragma once

#include "core/dates/sample.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

class series;
class TextObject;

// The exchange files of a run, by their numbers.
enum X11File {
    x11BatchFile = 1,      // QZX11TMP.BAT: the command line, kept as a record
    x11NamesFile = 2,      // QZX11TMP.CTC: the control and error file names (standard input)
    x11ControlFile = 3,    // QZX11TMP.CTL: the namelists
    x11DataFile = 4,       // QZX11TMP.DAT: the values
    x11ErrorFile = 5,      // QZX11TMP.ERR: the program's error listing
    x11MonthlyProgram = 6, // x11ss in the programs' folder
    x11MonthlyTable = 7,   // X11SS.TBL: tables D10 and D11 of a monthly run
    x11QuarterlyProgram = 8,
    x11QuarterlyTable = 9,
    x11ResultFile = 11, // QZX11TMP.RES: the result listing
};

// How long an X-11 run may take before it is ended (error 245).
inline constexpr double x11TimeLimitSeconds = 60;
// A program file larger than this is a version that adjusts holidays beyond 2000.
inline constexpr long long x11NewVersionBytes = 300000;

// One X-11 run for one series procedure call. Construct; setOptions; then writeFiles, run and
// readResults (or only writeFiles, or only readResults). Each step does nothing while an error
// is pending. The values read go to the adjusted and factor values held here; the caller
// writes them into its series once the run has succeeded.
class X11Adjuster {
public:
    // The temporary folder (which must pass checkX12Directory: else 998 or 1129) and the
    // programs' folder are settled; without an original or an adjusted series, error 234.
    // The working sample starts as the current workfile sample.
    X11Adjuster(series *original, bool hasAdjusted, bool hasFactors);
    ~X11Adjuster();
    X11Adjuster(const X11Adjuster &) = delete;
    X11Adjuster &operator=(const X11Adjuster &) = delete;

    // Trading day and holiday: 0 never, 1 always, 2 if significant. Checks the options
    // (237, 291, 998 beyond 2100) and the data (checkData); true when the run may start.
    bool setOptions(bool additive, int tradingDay, int holiday, bool slidingSpans);
    // Deletes the files of an earlier run and writes files 1 to 4.
    void writeFiles();
    // Runs the program of the frequency and waits for it.
    void run();
    // The listing (notice, error listing and result listing) and the tables D10 and D11; the
    // listing, or null with the error set (a listing of more than 10 bytes then shown in a
    // window of its own).
    std::unique_ptr<TextObject> readResults();

    // The path of a run file.
    std::string filePath(int number) const;
    const sample &workingSample() const { return sample_; }
    bool monthly() const { return monthly_; }
    bool newVersion() const { return newVersion_; }
    // The values read (the workfile's observations; NA where nothing was read).
    const std::vector<double> &adjustedValues() const { return adjusted_; }
    const std::vector<double> &factorValues() const { return factors_; }
    // Where the factor values were written by the tables (the range and the projections).
    const std::vector<bool> &factorWritten() const { return factorWritten_; }

    // The control file's text as writeFiles writes it (tests).
    std::string controlText() const;
    // The data file's text (tests).
    std::string dataText() const;

private:
    bool checkData();
    void deleteOldFiles();
    bool checkProgram(std::string &program);
    void buildListing(TextObject &listing) const;
    void readTables();
    std::string seriesId() const;
    int yearOf(int obs) const;
    int periodOf(int obs) const;
    std::string yearText(int obs) const;

    series *original_ = nullptr;
    bool hasFactors_ = false;
    sample sample_;
    bool monthly_ = true;
    bool additive_ = false;
    bool slidingSpans_ = false;
    bool ready_ = false;
    std::string temporaryFolder_;
    std::string programFolder_;
    int holiday_ = 0;
    int tradingDay_ = 0;
    bool newVersion_ = false;
    std::vector<double> adjusted_;
    std::vector<double> factors_;
    std::vector<bool> factorWritten_;
};

} // namespace zolvin
