// x12_run.h: one run of an outside Census X-12-ARIMA program for the X12 procedure: the data and
// spec files, the run in the temporary folder, and the listing, tables and spectra it leaves.
#pragma once

#include "core/dates/sample.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

class series;
class TextObject;
struct X12Options;

// The run files by their kinds.
enum X12File {
    x12SpecFile = 2,    // QZX12TMP.SPC
    x12DataFile = 3,    // QZX12TMP.DAT
    x12ErrorFile = 4,   // QZX12TMP.ERR
    x12Program = 5,     // x12a in the programs' folder
    x12TablePrefix = 6, // QZX12TMP. followed by a table name
    x12OutputFile = 8,  // QZX12TMP.OUT
    x12LogFile = 9,     // QZX12LOG.TXT: the program's standard output and error
};

// One X-12 run. Construct (the folders and the data are checked: 998, 1129, 232, 1100, 289);
// writeFiles; run; readResults. Each step does nothing while an error is pending.
class X12Adjuster {
public:
    X12Adjuster(series &source, X12Options &options, std::vector<series *> outputs);
    ~X12Adjuster();
    X12Adjuster(const X12Adjuster &) = delete;
    X12Adjuster &operator=(const X12Adjuster &) = delete;

    // Deletes the files of an earlier run, then writes the data and spec files.
    void writeFiles();
    // Runs the program (never through a shell) and waits; a break ends it (error 1).
    void run();
    // The listing (the program's messages, then its output file), the saved tables into the
    // output series and the spectra into matrices; null when there is no listing. After
    // an error the listing, if any, is still returned with the error pending.
    std::unique_ptr<TextObject> readResults();

    std::string filePath(int kind) const;
    const sample &runSample() const { return sample_; }
    bool ready() const { return ready_; }
    // The spec file's text as writeFiles writes it (without a user spec file's lines).
    std::string specText() const;
    std::string dataText() const;
    // The saved tables the program did not write (their series kept their values).
    const std::vector<std::string> &tablesNotWritten() const { return notWritten_; }

private:
    bool checkData();
    bool readErrorFile(TextObject &listing);
    std::unique_ptr<TextObject> buildListing();
    void readTable(const std::string &table, series &target);
    void readSpectrum(const std::string &table);
    std::string dateText(int obs) const;

    X12Options &options_;
    series &source_;
    std::vector<series *> outputs_;
    sample sample_;
    bool ready_ = false;
    bool monthly_ = true;
    std::string temporaryFolder_;
    std::string programFolder_;
    std::vector<std::string> notWritten_;
};

// The X12 procedure on the series: the options (upper case; none from the menu) and the
// argument text (the base name). Returns the listing, or null.
class viewObject;
viewObject *x12Procedure(series &source, const std::vector<vstring> &options,
                         const vstring &arguments);

} // namespace zolvin
