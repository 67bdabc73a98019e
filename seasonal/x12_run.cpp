// x12_run.cpp: the X12 procedure and its run: the spec and data files, the outside program in
// the temporary folder, and the listing, tables and spectra read back.
#include "seasonal/x12_run.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "output/text_object.h"
#include "platform/process/process.h"
#include "seasonal/outside_programs.h"
#include "seasonal/x12_graphs.h"
#include "seasonal/x12_options.h"
#include "seasonal/x12_sheet.h"
#include "series/series.h"
#include "stats/filters/filter_support.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zolvin {

namespace {

// One value sets how many rows readSpectrum takes from the file, the size of a new matrix, and the
// size an existing matrix must have.
constexpr int spectrumRows = 61;

// Returns bare names; filePath adds the folder. The table prefix ends in a dot, so adding a table
// word completes the file name: D11 gives QZX12TMP.D11.
const char *x12FileName(int kind)
{
    switch (kind) {
    case x12SpecFile:
        return "QZX12TMP.SPC";
    case x12DataFile:
        return "QZX12TMP.DAT";
    case x12ErrorFile:
        return "QZX12TMP.ERR";
    case x12Program:
        return "x12a";
    case x12TablePrefix:
        return "QZX12TMP.";
    case x12OutputFile:
        return "QZX12TMP.OUT";
    case x12LogFile:
        return "QZX12LOG.TXT";
    default:
        return "";
    }
}

// A line of blanks only comes back empty, and readErrorFile uses that to drop it.
std::string withoutLeadingBlanks(const std::string &line)
{
    const std::size_t from = line.find_first_not_of(" \t");
    return from == std::string::npos ? std::string() : line.substr(from);
}

// A reader of white-space separated numbers, as "%lu" and "%lf" read them.
class NumberReader {
public:
    // Holds a reference and not a copy, so the text must outlive the reader.
    explicit NumberReader(const std::string &text) : text_(text) {}
    // Skips the rest of the current line and the next (the two header lines).
    void skipLine()
    {
        // Without a further line break the position moves to the end of the text, and the
        // following next() reports failure.
        const std::size_t end = text_.find('\n', at_);
        at_ = end == std::string::npos ? text_.size() : end + 1;
    }
    bool next(double &value)
    {
        // strtod skips leading white space, line breaks included, so values are read in sequence
        // regardless of how they are laid out in lines.
        const char *start = text_.c_str() + at_;
        char *end = nullptr;
        value = std::strtod(start, &end);
        // Nothing was converted: either the text is at its end or the next word is not a number.
        // The position stays where it was.
        if (end == start)
            return false;
        at_ += static_cast<std::size_t>(end - start);
        return true;
    }

private:
    const std::string &text_;
    std::size_t at_ = 0;
};

} // namespace

// Settles the folders, takes the workfile's current sample and checks the data. Any failure leaves
// an error pending, and writeFiles, run and readResults each return at once on that, so
// x12Procedure can call them in sequence without tests in between.
X12Adjuster::X12Adjuster(series &source, X12Options &options, std::vector<series *> outputs)
    : options_(options), source_(source), outputs_(std::move(outputs)), sample_(-1, nullptr)
{
    if (errorPending())
        return;
    if (!settleTemporaryFolder(temporaryFolder_))
        return;
    programFolder_ = seasonalProgramFolder();
    workfile *wf = currentWorkfile();
    // The adjuster narrows its own sample object in checkData, and takes its observation range
    // from that object throughout.
    if (wf && wf->currentSample())
        (void)sample_.assign(*wf->currentSample());
    // Anything but quarterly counts as monthly here; x12Procedure has already refused other
    // frequencies.
    monthly_ = sample_.frequency != freqQuarterly;
    ready_ = checkData() && !errorPending();
}

X12Adjuster::~X12Adjuster() = default;

// The program lies in the program folder, and all exchange files lie in the temporary folder.
std::string X12Adjuster::filePath(int kind) const
{
    return joinPath(kind == x12Program ? programFolder_ : temporaryFolder_, x12FileName(kind));
}

// Excludes the missing observations first, so that the range tested here is the one dataText
// writes and readTable fills.
bool X12Adjuster::checkData()
{
    const double *x = source_.storage();
    (void)sample_.excludeMissingOfSeries(
        std::span<const double>(x, static_cast<std::size_t>(source_.length())), 0);
    if (errorPending())
        return false;
    const int first = sample_.first();
    const int last = sample_.last();
    // x12Procedure has checked that the sample is unbroken after the same exclusion, so the
    // distance between its ends is the number of observations.
    const int n = sample_.included() == 0 ? 0 : last - first + 1;
    // The multiplicative and log-additive modes work with ratios or logarithms and need values
    // above zero. The negated comparison also catches NaN.
    if (options_.mode == 0 || options_.mode == 3)
        for (int i = first; i <= last; ++i)
            if (!(x[i] > 0)) {
                setErrorCode(errSeasonalNotPositive);
                return false;
            }
    if (n > 600) {
        setErrorCode(errX12TooLong);
        return false;
    }
    // The minimum is three full years: 36 months or 12 quarters.
    if (n < (monthly_ ? 36 : 12)) {
        setErrorCode(errX11TooShort);
        return false;
    }
    return true;
}

// Builds the year.period form of the spec file from the workfile's date text: 1990:03 becomes
// 1990.3, because atoi stops at the colon and drops the leading zero. A date without a colon gets
// period 1.
std::string X12Adjuster::dateText(int obs) const
{
    const vstring text = sample_.obsToText(obs, 0, ':', 0);
    const char *colon = std::strchr(text.c_str(), ':');
    const int year = std::atoi(text.c_str());
    const int period = colon ? std::atoi(colon + 1) : 1;
    return std::to_string(year) + "." + std::to_string(period);
}

// One value per line with 12 significant digits and no dates. The program places them by the start
// date in the spec, so both must begin at sample_.first().
std::string X12Adjuster::dataText() const
{
    std::string text;
    const double *x = source_.storage();
    char line[64];
    for (int i = sample_.first(); i <= sample_.last(); ++i) {
        std::snprintf(line, sizeof line, " %.12g\n", x[i]);
        text += line;
    }
    return text;
}

// Turns the checked choices into the program's spec language, one block per feature. Choices at
// their default are mostly left out, so the program's own defaults apply to them.
std::string X12Adjuster::specText() const
{
    const X12Options &o = options_;
    std::string text;
    // Writes a block as its name, one tab-indented line per argument, and the closing brace,
    // followed by an empty line.
    const auto block = [&](const char *name, const std::vector<std::string> &lines) {
        text += std::string(name) + "{\n";
        for (const std::string &line : lines)
            text += "\t" + line + "\n";
        text += "}\n\n";
    };
    // The title goes between double quotes: quotes and control characters become blanks.
    std::string title = source_.displayName().toStdString();
    for (char &c : title)
        if (c == '"' || static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    std::vector<std::string> series{"title = \"" + title + "\"",
                                    "start = " + dateText(sample_.first())};
    // Written for quarterly data only, since the program takes 12 periods when none is given.
    if (!monthly_)
        series.push_back("period = 4");
    // The estimation sample comes from validate, which has made sure that it is unbroken and lies
    // inside the run sample.
    if (o.estimationSample)
        series.push_back("modelspan = (" + dateText(o.estimationSample->first()) + "," +
                         dateText(o.estimationSample->last()) + ")");
    series.push_back("name = \"" + source_.nameText().toStdString() + "\"");
    series.push_back("file = \"" + filePath(x12DataFile) + "\"");
    block("series", series);
    // With a spec file of the user's, only this series block is generated; writeFiles appends the
    // user's text, which has to supply everything else.
    if (!o.specFile.isEmpty())
        return text;
    // Of the three kinds written, the power uses six decimals: 0.5 becomes power=0.500000.
    if (o.transform != 2) {
        char power[64];
        std::snprintf(power, sizeof power, "power=%lf", o.power);
        block("transform", {o.transform == 0   ? std::string("function=logistic")
                            : o.transform == 1 ? std::string("function=auto")
                                               : std::string(power)});
    }
    if (!o.x11Regressors.isEmpty()) {
        std::vector<std::string> lines{"variables=(" + o.x11Regressors.toStdString() + ")"};
        // The aictest list is cut down from the same regressor text by aicTestList, so it cannot
        // name a regressor that is absent from the variables line above.
        if (o.aicX11)
            lines.push_back("aictest=(" + aicTestList(o.x11Regressors, true) + ")");
        block("x11regression", lines);
    }
    if (!o.regressors.isEmpty()) {
        std::vector<std::string> lines{"variables=(" + o.regressors.toStdString() + ")"};
        if (o.aicRegression)
            lines.push_back("aictest=(" + aicTestList(o.regressors, false) + ")");
        block("regression", lines);
    }
    if (!o.arimaModel.isEmpty())
        block("arima", {"model=" + o.arimaModel.toStdString()});
    // The model file has normally been filled in by validate if the user named none. The mode line
    // appears only for the value 0; for 1 the program's default applies.
    if (o.automaticModel == 0 || o.automaticModel == 1) {
        std::vector<std::string> lines;
        if (o.automaticModel == 0)
            lines.push_back("mode=both");
        if (!o.modelFile.isEmpty())
            lines.push_back("file=\"" + o.modelFile.toStdString() + "\"");
        if (o.best) {
            lines.push_back("method=best");
            lines.push_back("identify=all");
        }
        if (o.outOfSample)
            lines.push_back("outofsample=yes");
        block("automdl", lines);
    }
    if (o.estimate)
        text += "estimate{ }\n\n";
    if (o.outlier)
        text += "outlier{ }\n\n";
    if (o.check)
        text += "check{ }\n\n";
    // A lead of 0 is written, because -1 is what stands for no request. A back length of 0 is left
    // out just like -1.
    if (o.forecastLead >= 0 || o.forecastBack > 0) {
        std::vector<std::string> lines;
        if (o.forecastLead >= 0)
            lines.push_back("maxlead=" + std::to_string(o.forecastLead));
        if (o.forecastBack > 0)
            lines.push_back("maxback=" + std::to_string(o.forecastBack));
        block("forecast", lines);
    }
    if (o.slidingSpans)
        text += "slidingspans{ }\n\n";
    if (o.history)
        text += "history{ }\n\n";
    // The lines are gathered first because the x11 block is written in every case: its print and
    // savelog lines do not depend on any choice.
    std::vector<std::string> x11;
    if (o.mode >= 1 && o.mode <= 3)
        x11.push_back(std::string("mode = ") + (o.mode == 1   ? "add"
                                                : o.mode == 2 ? "pseudoadd"
                                                              : "logadd"));
    if (o.seasonalFilter >= 1 && o.seasonalFilter <= 7) {
        const char *const names[] = {"s3x1",  "s3x3",   "s3x5",      "s3x9",
                                     "s3x15", "stable", "x11default"};
        // The number minus one is the index, in the order parse uses when it stores the choice: 4
        // gives s3x9.
        x11.push_back(std::string("seasonalma = ") + names[o.seasonalFilter - 1]);
    }
    if (o.trendFilter % 2 == 1 && o.trendFilter >= 3 && o.trendFilter <= 101)
        x11.push_back("trendma = " + std::to_string(o.trendFilter));
    // The program takes the two limits as one pair, so both are written even if just one was
    // changed.
    if (o.sigmaLow > 0 && o.sigmaLow < o.sigmaHigh) {
        char limits[96];
        std::snprintf(limits, sizeof limits, "sigmalim = (%.10g,%.10g)", o.sigmaLow, o.sigmaHigh);
        x11.push_back(limits);
    }
    // Type 2, seasonal adjustment, is not written.
    if (o.tableType == 0 || o.tableType == 1)
        x11.push_back(std::string("type = ") + (o.tableType == 0 ? "summary" : "trend"));
    if (o.x11Easter)
        x11.push_back("x11easter = yes");
    if (o.appendForecasts)
        x11.push_back("appendfcst = yes");
    if (o.finalOutliers >= 0 && o.finalOutliers <= 2) {
        const char *const names[] = {"ao", "ls", "user"};
        x11.push_back(std::string("final = ") + names[o.finalOutliers]);
    }
    if (o.force >= 0 && o.force <= 2) {
        const char *const names[] = {"totals", "round", "both"};
        x11.push_back(std::string("force = ") + names[o.force]);
    }
    x11.push_back("print = ( +ftestd8 +residualseasf +x11diag +qstat +specsa +specirr)");
    // The saved tables come back as files named by their table word, which readTable and
    // readSpectrum look for.
    if (!o.saveTables.isEmpty())
        x11.push_back("save = (" + o.saveTables.toStdString() + ")");
    x11.push_back("savelog = (q,q2,fb1,fd8,msf)");
    block("x11", x11);
    return text;
}

// Clears the old files, then writes the data, then the spec. It stops at the first failure.
void X12Adjuster::writeFiles()
{
    if (errorPending())
        return;
    // Files of an earlier run must go first. A leftover table or error file would otherwise be
    // taken for a result of this run, since the reading methods go by a file's presence alone.
    std::vector<std::string> old{x12FileName(x12SpecFile),
                                 x12FileName(x12DataFile),
                                 x12FileName(x12ErrorFile),
                                 x12FileName(x12OutputFile),
                                 std::string(x12FileName(x12TablePrefix)) + "LOG",
                                 std::string(x12FileName(x12TablePrefix)) + "D11"};
    // These include SP1 and SP2 where they are saved, so old spectra are removed as well.
    for (const std::string &table : options_.savedTableWords())
        old.push_back(x12FileName(x12TablePrefix) + table);
    for (const std::string &name : old)
        if (!deleteIfPresent(temporaryFolder_, name))
            return;
    if (!writeExchangeFile(filePath(x12DataFile), dataText()))
        return;
    std::string spec = specText();
    if (!options_.specFile.isEmpty()) {
        std::string user;
        if (!readExchangeFile(options_.specFile.toStdString(), user)) {
            setErrorWithText(errFileNotFound, options_.specFile, vstring());
            return;
        }
        // The user's file is split and joined again, so each of its lines ends in a plain line
        // feed, the last one included.
        for (const std::string &line : splitLines(user))
            spec += line + "\n";
    }
    (void)writeExchangeFile(filePath(x12SpecFile), spec);
}

// Starts the program and waits for its outcome. Only a failed start and a break are judged here;
// whether the adjustment itself worked is decided later in readErrorFile.
void X12Adjuster::run()
{
    if (errorPending())
        return;
    // Looked up without regard to letter case, and the spelling found is the one executed.
    const std::string program = findFileIgnoringCase(programFolder_, x12FileName(x12Program));
    if (program.empty()) {
        setErrorWithText(errFileNotFound, vstring(filePath(x12Program).c_str()), vstring());
        return;
    }
    platform::ProcessRequest request;
    request.program = program;
    std::string spec = filePath(x12SpecFile);
    // The program wants the spec name without its extension, so the four characters of ".SPC" are
    // cut off: .../QZX12TMP.SPC is passed as .../QZX12TMP.
    request.arguments.push_back(spec.substr(0, spec.size() - 4));
    if (!options_.graphicsFolder.isEmpty()) {
        request.arguments.push_back("-g");
        request.arguments.push_back(joinPath(options_.graphicsFolder.toStdString(), ""));
    }
    request.workingFolder = temporaryFolder_;
    // What the program prints goes to the log file; readErrorFile shows it if no error file was
    // written.
    request.outputFile = filePath(x12LogFile);
    showStatusMessage(vstring("Executing Census X12 program for series: ") + source_.nameText());
    const platform::ProcessOutcome outcome = platform::processRunner().run(request);
    // Cleared before the outcome is judged, so the message goes away after a failure too.
    clearStatusLine();
    if (outcome.end == platform::ProcessEndKind::notStarted) {
        setErrorWithText(errMessageInSubject, vstring("Unable to execute X12.EXE"), vstring());
    } else if (outcome.end == platform::ProcessEndKind::broken) {
        (void)pumpAndCheckBreak();
        // The break check may already have set an error. If it has not, one is set here, so that a
        // broken run never goes on to read results.
        if (!errorPending())
            setErrorCode(errUserBreak);
    }
}

// Returns true when the run counts as failed, and in either case fills the listing with what the
// program had to say.
bool X12Adjuster::readErrorFile(TextObject &listing)
{
    std::string text;
    const std::string errors = findFileIgnoringCase(temporaryFolder_, x12FileName(x12ErrorFile));
    // No error file means the program did not get far enough to create one. That counts as a
    // failure, with the log copied to the listing as the explanation.
    if (errors.empty()) {
        if (readExchangeFile(findFileIgnoringCase(temporaryFolder_, x12FileName(x12LogFile)), text))
            for (const std::string &line : splitLines(text))
                listing.appendLine(line);
        return true;
    }
    if (!readExchangeFile(errors, text))
        return false;
    std::vector<std::string> lines;
    for (const std::string &line : splitLines(text)) {
        const std::string kept = withoutLeadingBlanks(line);
        if (!kept.empty())
            lines.push_back(kept);
    }
    // An error file without text reports nothing, so the run counts as good.
    if (lines.empty())
        return false;
    bool reported = false;
    // Starts at 2 because the first two non-blank lines are skipped. The rest are copied, warnings
    // included, but just those beginning with ERROR: make the run fail.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        listing.appendLine(lines[i]);
        reported = reported || lines[i].compare(0, 6, "ERROR:") == 0;
    }
    listing.appendLine("");
    return reported;
}

// A reported error shows the gathered messages aside and returns null with an error pending.
// Otherwise the program's output is added after any messages from the error file.
std::unique_ptr<TextObject> X12Adjuster::buildListing()
{
    auto listing = std::make_unique<TextObject>();
    if (readErrorFile(*listing)) {
        setErrorCode(errX12Reported);
        showListingAside(std::move(listing));
        return nullptr;
    }
    std::string output;
    if (errorPending() ||
        !readExchangeFile(findFileIgnoringCase(temporaryFolder_, x12FileName(x12OutputFile)),
                          output))
        return nullptr;
    for (const std::string &line : splitLines(output))
        listing->appendLine(line);
    return listing;
}

// Fills the target over the sample range from one table file. Observations outside the range that
// is read are not touched.
void X12Adjuster::readTable(const std::string &table, series &target)
{
    const std::string name = x12FileName(x12TablePrefix) + table;
    const std::string path = findFileIgnoringCase(temporaryFolder_, name);
    std::string text;
    if (path.empty()) {
        // A table the program did not write is no error: its name is kept for the message in
        // readResults and the series stays as it was.
        notWritten_.push_back(table);
        return;
    }
    if (!readExchangeFile(path, text)) {
        setErrorWithText(errX12TableMissing, vstring(path.c_str()), vstring());
        return;
    }
    // Both header lines are skipped before the first number; otherwise the reader would stop at
    // their words.
    NumberReader numbers(text);
    numbers.skipLine();
    numbers.skipLine();
    double *out = target.storage();
    // Reads one row, a date code and a value, and stores the value alone. Rows are matched to
    // observations by order and not by the code. A row beyond the end of the series is still
    // consumed but not stored.
    const auto read = [&](int obs) {
        double code = 0;
        double value = 0;
        if (!numbers.next(code) || !numbers.next(value)) {
            setErrorWithText(errUnexpectedEndOfFile, vstring(path.c_str()), vstring());
            return false;
        }
        if (obs < target.length())
            out[obs] = value;
        return true;
    };
    for (int obs = sample_.first(); obs <= sample_.last(); ++obs)
        if (!read(obs))
            return;
    // With appended forecasts these tables run on past the sample, by up to one year.
    if (options_.appendForecasts && (table == "B1" || table == "D10" || table == "D16")) {
        const int extra = monthly_ ? 12 : 4;
        // The end of the series may cut the year short: with the last observation at 119 and a
        // length of 126, six values are read instead of twelve.
        for (int k = 1; k <= extra && sample_.last() + k < target.length(); ++k)
            if (!read(sample_.last() + k))
                return;
    }
}

// Puts one spectrum into a matrix of two columns in the workfile. Unlike a missing table, a
// missing spectrum file is an error.
void X12Adjuster::readSpectrum(const std::string &table)
{
    const std::string path =
        findFileIgnoringCase(temporaryFolder_, x12FileName(x12TablePrefix) + table);
    std::string text;
    if (path.empty() || !readExchangeFile(path, text)) {
        setErrorWithText(errX12TableMissing,
                         vstring(filePath(x12TablePrefix).append(table).c_str()), vstring());
        return;
    }
    NumberReader numbers(text);
    numbers.skipLine();
    numbers.skipLine();
    // The file is read into a separate matrix first, so a file that ends early leaves an existing
    // matrix of that name unchanged.
    auto values = std::make_unique<Matrix>(2, spectrumRows);
    for (int row = 0; row < spectrumRows; ++row) {
        double code = 0;
        double first = 0;
        double second = 0;
        // Each row holds three numbers. The first is read just to move past it, and the other two
        // become the columns.
        if (!numbers.next(code) || !numbers.next(first) || !numbers.next(second)) {
            setErrorWithText(errUnexpectedEndOfFile, vstring(path.c_str()), vstring());
            return;
        }
        *values->elementAddress(0, row) = first;
        *values->elementAddress(1, row) = second;
    }
    const vstring name = options_.baseName + "_" + table.c_str();
    const vstring remark = vstring("Created by x12(") + options_.commandText() + ")";
    workfile *wf = currentWorkfile();
    object *existing = wf ? wf->findObject(name, 0, false) : nullptr;
    if (existing) {
        // An object of this name is reused only if it is a matrix with type code 41 and the
        // expected size. Anything else is refused rather than replaced.
        auto *matrix = dynamic_cast<Matrix *>(existing);
        if (!matrix || matrix->typeCode() != 41) {
            setErrorWithText(errWrongType, name, vstring());
            return;
        }
        if (matrix->columnCount() != 2 || matrix->rowCount() != spectrumRows) {
            setErrorCode(errSizeMismatch);
            return;
        }
        // Copied element by element, so the existing object stays in place and takes the new
        // values.
        for (int row = 0; row < spectrumRows; ++row)
            for (int column = 0; column < 2; ++column)
                *matrix->elementAddress(column, row) = *values->elementAddress(column, row);
        matrix->markModified();
        matrix->appendRemark(remark);
        return;
    }
    // If the name cannot be given, the unique_ptr still owns the matrix and frees it on return.
    if (!values->rename(name, true, true))
        return;
    // Ownership is given up only after the rename has succeeded; the raw pointer then serves to
    // add the remark.
    Matrix *placed = values.release();
    placed->appendRemark(remark);
}

// Builds the listing first, because it tells whether the run failed; tables are read only after a
// good run.
std::unique_ptr<TextObject> X12Adjuster::readResults()
{
    if (errorPending())
        return nullptr;
    std::unique_ptr<TextObject> listing = buildListing();
    if (errorPending())
        return listing;
    // Counts output series, not tables. Spectra have no series, and outputSeriesNames skips them
    // in the same way: with D11 SP1 D10, the outputs 0 and 1 belong to D11 and D10.
    std::size_t member = 0;
    for (const std::string &table : options_.savedTableWords()) {
        if (table == "SP1" || table == "SP2")
            readSpectrum(table);
        else if (member < outputs_.size())
            readTable(table, *outputs_[member++]);
        // The first error ends the reading, and later tables are left unread. The listing is still
        // returned so that the caller can show it.
        if (errorPending())
            break;
    }
    if (!notWritten_.empty()) {
        std::string names;
        for (const std::string &table : notWritten_)
            names += (names.empty() ? "" : " ") + table;
        showStatusMessage(vstring("X12 did not write the tables: ") + names.c_str());
    }
    return listing;
}

// Checks the samples, fills the shared options record, has it checked, creates the output series
// and then drives one X12Adjuster through writing, running and reading. Returns null on an error
// and also when the sheet is cancelled.
viewObject *x12Procedure(series &source, const std::vector<vstring> &options,
                         const vstring &arguments)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    sample &current = *wf->currentSample();
    if (current.frequency != freqQuarterly && current.frequency != freqMonthly) {
        setErrorCode(errSeasonalNeedsQuarterlyOrMonthly);
        return nullptr;
    }
    // An unbroken sample includes every observation between its ends. An empty one passes too;
    // checkData later counts it as zero observations.
    const auto continuous = [](const sample &s) {
        return s.included() == 0 || s.included() == s.last() - s.first() + 1;
    };
    if (!continuous(current)) {
        setErrorCode(errSampleHasBreaks);
        return nullptr;
    }
    // Tested again after excluding missing values, because a gap in the data breaks a sample that
    // was continuous by its dates. Missing values at the ends just shorten it.
    sample runSample(-1, nullptr);
    if (!runSample.assign(current))
        return nullptr;
    (void)runSample.excludeMissingOfSeries(
        std::span<const double>(source.storage(), static_cast<std::size_t>(source.length())), 0);
    if (!continuous(runSample)) {
        setErrorCode(errSampleHasBreaks);
        return nullptr;
    }
    X12Options &o = x12Options();
    // Must come before the fields below are set and before parse, which may leave the record as it
    // finds it when there are no options.
    o.resetForRun();
    o.source = &source;
    o.runSample = &runSample;
    // The base name: the argument's first word, else the series' name; at most 20 characters.
    command words(arguments);
    vstring base = words.nextToken(' ');
    if (base.isEmpty())
        base = source.nameText();
    o.baseName = base.left(20).upperCased();
    o.parse(options);
    // The record outlives this call, while runSample is a local variable. The guard clears the
    // pointers on every return below; declared after runSample, it is destroyed first, so the
    // record never holds a dangling pointer.
    struct Release {
        X12Options &o;
        ~Release()
        {
            o.estimationSample.reset();
            o.source = nullptr;
            o.runSample = nullptr;
        }
    } release{o};
    // Without a recognised option an interactive run asks for the options on the sheet; a
    // sheet not answered OK ends the run without an error.
    if (!errorPending() && !o.optionsGiven && shouldShowDialog()) {
        X12SheetTransfer record;
        o.toTransfer(record);
        // Any answer but 1 ends the run before the sheet's values are taken over, so a cancelled
        // sheet leaves the choices as they were.
        if (runX12OptionsSheet(nullptr, record, o) != 1)
            return nullptr;
        o.fromTransfer(record);
    }
    if (errorPending() || !o.validate())
        return nullptr;
    // Has to follow validate, which may still add the spectra to the saved tables and refuses
    // table words that could not serve as names.
    const std::vector<vstring> names = o.outputSeriesNames(source.nameText());
    if (errorPending())
        return nullptr;
    // All names are checked before the first series is created, so a bad name further down the
    // list does not leave some outputs already made.
    for (const vstring &name : names)
        if (!checkOutputName(name, &source))
            return nullptr;
    std::vector<series *> outputs;
    for (const vstring &name : names) {
        series *made = outputSeries(name);
        if (!made)
            return nullptr;
        outputs.push_back(made);
    }
    // Built after the outputs exist, and in the same order as the saved tables, as readResults
    // expects.
    X12Adjuster adjuster(source, o, outputs);
    adjuster.writeFiles();
    adjuster.run();
    std::unique_ptr<TextObject> listing = adjuster.readResults();
    // A listing that was already built, for instance when a table file ended early, is shown
    // aside, since null is what the caller gets.
    if (errorPending()) {
        showListingAside(std::move(listing));
        return nullptr;
    }
    vstring history;
    if (zolvinIni().autoLabel && !outputs.empty()) {
        const vstring text = o.commandText();
        std::string line = source.nameText().toStdString() + ".";
        // Gives a line such as "gdp.x12(mode=a) gdp_sa", or "gdp.x12 gdp_sa" when all choices are
        // defaults. Only the first output is named, even if there are several.
        line += text.isEmpty() ? std::string("x12 ") : "x12(" + text.toStdString() + ") ";
        line += outputs.front()->nameText().toStdString();
        for (char &c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        history = vstring(line.c_str());
    }
    // The outputs are marked as changed only now that the whole run has succeeded; the history
    // line is added where automatic labels are on.
    for (series *made : outputs) {
        made->propagateModified(1);
        if (!history.isEmpty())
            made->addHistoryLine(history, &runSample);
    }
    // Called while the record still holds this run's choices, before the guard clears its sample
    // pointers.
    showX12Graphs(o, runSample, outputs);
    // The caller takes over ownership of the listing.
    return listing.release();
}

} // namespace zolvin
