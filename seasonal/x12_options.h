// x12_options.h: the options of the X12 procedure: one record kept between runs, read from the
// command's option words, checked and completed, and written back as option text.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

class sample;
class series;
class workfile;
struct X12SheetTransfer;

// The X12 procedure's choices. One record lives as long as the program (x12Options()): a
// typed command starts from the defaults, a run from the menu keeps the last run's choices.
struct X12Options {
    X12Options();
    ~X12Options();
    X12Options(const X12Options &) = delete;
    X12Options &operator=(const X12Options &) = delete;

    std::vector<vstring> x11Outliers;         // additive outliers of the X-11 regression
    std::vector<vstring> arimaOutliers;       // outliers of the regARIMA regression
    series *source = nullptr;                 // the series being adjusted (not owned)
    sample *runSample = nullptr;              // the procedure's run sample (not owned)
    std::unique_ptr<sample> estimationSample; // from MODELSMPL
    series *dialogSeries = nullptr;           // the series of the last run from the sheet
    workfile *dialogWorkfile = nullptr;       // the workfile of that run
    bool optionsGiven = false;                // a recognised option word was read
    int mode = 0;                             // 0 mult, 1 add, 2 pseudoadd, 3 logadd
    int seasonalFilter = 0;                   // 0 automatic, 1 s3x1 .. 6 stable, 7 x11default
    int tableType = 2;                        // 0 summary, 1 trend, 2 sa
    int trendFilter = 0;                      // Henderson length: 0 automatic, else odd 3..101
    double sigmaLow = 1.5;
    double sigmaHigh = 2.5;
    bool x11Easter = false;
    bool appendForecasts = false;
    int finalOutliers = 3;   // 0 ao, 1 ls, 2 user, 3 none
    int force = 3;           // 0 totals, 1 round, 2 both, 3 none
    vstring specFile;        // SFILE
    vstring baseName;        // upper case, at most 20 characters
    vstring saveTables;      // SAVE: blank-separated table names
    vstring graphicsFolder;  // GDIR
    vstring modelSampleText; // MODELSMPL
    int arimaKind = 0;       // 0 none, 1 in-line model, 2 automatic from a file
    int transform = 2;       // 0 logistic, 1 auto, 2 none, 3 Box-Cox power
    double power = 0;
    vstring x11Regressors;
    vstring regressors;
    vstring arimaModel;
    int automaticModel = 2; // 0 automdl both, 1 automdl first, 2 none
    vstring modelFile;      // MFILE
    bool best = false;
    bool outOfSample = false;
    bool estimate = false;
    bool outlier = false;
    bool check = false;
    int forecastLead = -1; // -1 none, else 0..60
    int forecastBack = -1;
    bool slidingSpans = false;
    bool history = false;
    bool aicX11 = false;
    bool aicRegression = false;
    bool easter = false;
    int easterWindow = 7;
    bool labor = false;
    int laborWindow = 7;
    bool thanksgiving = false;
    int thanksgivingWindow = 16;
    bool scEaster = false;
    int scEasterWindow = 7;
    int tradingDay = 0;
    int stockDay = 0;
    int calendarPlacement = 0;
    bool calendarAic = false;
    bool plotSpectra = false;
    bool graphicsFolderGiven = false;

    // Every choice back to its default but the base name, the dialog series and workfile, the
    // outlier lists, and the series and run sample of the run under way.
    void resetOptions();
    // resetOptions, the base name emptied, the dialog series and workfile cleared.
    void resetAll();
    // What every run starts from: the choices no command keeps (sigma limits, table type,
    // Easter and forecast appending, final, force, the spec file, the graphics folder, the
    // forecast spans, plot spectra) back to their defaults.
    void resetForRun();
    // Reads the command's option strings (upper case): key=value pairs and words; unknown
    // ones are ignored. With none at all (the menu) nothing changes. An expression's error
    // stays pending.
    void parse(const std::vector<vstring> &options);
    // Checks and completes the choices after the parse: 1103, 9, 1123, 1122, 1104, 1105, 194
    // (a table name that is not letters and digits, at most 8 characters).
    bool validate();
    // The names of the output series, one per saved table but SP1 and SP2, in order; 451
    // (detail "Use a different base name") when one is the source's name.
    std::vector<vstring> outputSeriesNames(const vstring &sourceName) const;
    // The choices that differ from their defaults as option text, lower case.
    vstring commandText() const;
    // Whether the table (any case) is one of the saved tables.
    bool isTableSaved(const vstring &table) const;
    // The saved tables' names, upper case.
    std::vector<std::string> savedTableWords() const;
    // Fills the options sheet's record from the choices (the outlier lists emptied for
    // another series or workfile; a quarterly run sample clears the monthly-only choices).
    void toTransfer(X12SheetTransfer &record);
    // The choices of the answered sheet: save tables and regressor texts rebuilt.
    void fromTransfer(const X12SheetTransfer &record);
};

// The program's one record.
X12Options &x12Options();

// The words of a regressor text that an aictest list may hold: lower-cased, each followed by a
// blank; for X-11 td, tdstock, td1coef, easter and user; for regARIMA also tdnolpyear and
// td1nolpyear.
std::string aicTestList(const vstring &regressors, bool forX11);

} // namespace zolvin
