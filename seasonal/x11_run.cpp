// x11_run.cpp: the X-11 run: its checks, the exchange files, the program's run in the temporary
// folder, and the tables and listing read back.
#include "seasonal/x11_run.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/text_object.h"
#include "platform/process/process.h"
#include "seasonal/outside_programs.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zolvin {

namespace {

// Drives the Census X-11 program through text files and brings its tables and listing back. The
// constructor fixes the folders, the sample and result arrays with one place per workfile
// observation. The calls then come in the order setOptions, writeFiles, run, readResults:
// setOptions checks the data and sets ready_, without which run refuses, and run finds out
// newVersion_, which the listing depends on. Failures are left as the pending error, and the later
// steps return at once while there is one. controlText and readTables are a pair: the first
// chooses the tables and their order, the second counts on it.
const char *const x11OldVersionNotice = "You have run an old version of X11.";
const char *const x11NewModulesSentence =
    "New X11 modules that handle dates beyond 2000 can be had from the makers of X11.";

// The name of a run file by its number (the programs without an extension, as installed here).
const char *x11FileName(int number)
{
    switch (number) {
    case x11BatchFile:
        return "QZX11TMP.BAT";
    case x11NamesFile:
        return "QZX11TMP.CTC";
    case x11ControlFile:
        return "QZX11TMP.CTL";
    case x11DataFile:
        return "QZX11TMP.DAT";
    case x11ErrorFile:
        return "QZX11TMP.ERR";
    case x11MonthlyProgram:
        return "x11ss";
    case x11MonthlyTable:
        return "X11SS.TBL";
    case x11QuarterlyProgram:
        return "x11q2";
    case x11QuarterlyTable:
        return "X11Q2.TBL";
    case x11ResultFile:
        return "QZX11TMP.RES";
    default:
        return "";
    }
}

bool isProgramFile(int number)
{
    return number == x11MonthlyProgram || number == x11QuarterlyProgram;
}

// Takes what the program prints. It has no number in x11FileName, so run() deletes it itself.
const char *const x11LogName = "QZX11LOG.TXT";

// One value of the data file: "%32.20f" while that fits 32 columns, else "%32.17E", so that
// the program always reads the number where it expects it.
std::string dataValueText(double value)
{
    char text[96];
    // 32 is a least width, not a limit. Twenty decimals and the point take 21 columns, leaving 11
    // for sign and whole part: 99999999999 still fits, 100000000000 makes 33 and goes over to the
    // exponent form.
    std::snprintf(text, sizeof text, "%32.20f", value);
    if (std::strlen(text) > 32)
        std::snprintf(text, sizeof text, "%32.17E", value);
    return text;
}

const char *optionCode(int option)
{
    return option == 1 ? "'a'" : option == 2 ? "'f'" : "'n'";
}

} // namespace

X11Adjuster::X11Adjuster(series *original, bool hasAdjusted, bool hasFactors)
    : original_(original), hasFactors_(hasFactors), sample_(-1, nullptr)
{
    if (errorPending())
        return;
    if (!settleTemporaryFolder(temporaryFolder_))
        return;
    programFolder_ = seasonalProgramFolder();
    if (!original || !hasAdjusted) {
        setErrorCode(errX11NeedsSeries);
        return;
    }
    workfile *wf = currentWorkfile();
    if (wf && wf->currentSample())
        (void)sample_.assign(*wf->currentSample());
    // Every frequency but quarterly takes the monthly branch from here on.
    monthly_ = sample_.frequency != freqQuarterly;
    const auto n = static_cast<std::size_t>(wf ? wf->obsCount() : 0);
    // NA stays wherever the tables give no value, such as before the sample; factorWritten_
    // records which factors were filled from the table.
    adjusted_.assign(n, naValue);
    factors_.assign(n, naValue);
    factorWritten_.assign(n, false);
}

X11Adjuster::~X11Adjuster() = default;

std::string X11Adjuster::filePath(int number) const
{
    return joinPath(isProgramFile(number) ? programFolder_ : temporaryFolder_, x11FileName(number));
}

int X11Adjuster::yearOf(int obs) const
{
    const vstring text = sample_.obsToText(obs, 0, ':', 0);
    return std::atoi(text.c_str());
}

int X11Adjuster::periodOf(int obs) const
{
    const vstring text = sample_.obsToText(obs, 0, ':', 0);
    const char *colon = std::strchr(text.c_str(), ':');
    return colon ? std::atoi(colon + 1) : 1;
}

std::string X11Adjuster::yearText(int obs) const
{
    const vstring text = sample_.obsToText(obs, 0, ':', 0);
    std::string year(text.view().substr(0, text.view().find(':')));
    // The width follows the sample's last year, not the year asked for, so both years of a run are
    // written alike: 1985 to 1994 gives 85 and 94, while 1995 to 2001 keeps all four digits.
    if (yearOf(sample_.last()) < 2000 && year.size() > 2)
        year = year.substr(year.size() - 2);
    return year;
}

// Exactly six characters, cut first and then padded: unemploy becomes UNEMPL, and gdp becomes GDP
// with three blanks.
std::string X11Adjuster::seriesId() const
{
    std::string id = original_ ? original_->nameText().toStdString() : std::string();
    if (id.size() > 6)
        id.resize(6);
    for (char &c : id)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    id.resize(6, ' ');
    return id;
}

bool X11Adjuster::setOptions(bool additive, int tradingDay, int holiday, bool slidingSpans)
{
    // Dropped first, so a refused call cannot leave an earlier approval standing for run().
    ready_ = false;
    if (errorPending())
        return false;
    additive_ = additive;
    tradingDay_ = tradingDay;
    holiday_ = holiday;
    slidingSpans_ = slidingSpans;
    if (monthly_ && additive && holiday != 0) {
        setErrorCode(errHolidayNeedsMultiplicative);
        return false;
    }
    // Quarterly data takes neither adjustment, and controlText leaves their option group out.
    if (!monthly_ && (tradingDay != 0 || holiday != 0)) {
        setErrorCode(errX11MonthlyOnly);
        return false;
    }
    if (holiday != 0 && yearOf(sample_.last()) >= 2100) {
        setErrorWithText(
            errMessageInSubject,
            vstring("Holiday adjustments for samples beyond year 2100 are not available in X11."),
            vstring());
        return false;
    }
    ready_ = checkData() && !errorPending();
    return ready_;
}

bool X11Adjuster::checkData()
{
    const double *x = original_->storage();
    (void)sample_.excludeMissingOfSeries(
        std::span<const double>(x, static_cast<std::size_t>(original_->length())), 0);
    if (errorPending())
        return false;
    const int first = sample_.first();
    const int last = sample_.last();
    // A hole shows as a count below the span, such as 119 included out of 120 positions. A sample
    // with none included passes here and counts as 0 observations further down.
    if (sample_.included() != 0 && sample_.included() != last - first + 1) {
        setErrorCode(errMissingNotAllowed);
        return false;
    }
    for (int i = first; i <= last; ++i) {
        const double v = x[i];
        // The negated form refuses NaN along with zero and negative values.
        if (!additive_ && !(v > 0)) {
            setErrorCode(errSeasonalNotPositive);
            return false;
        }
        // The upper bound holds for both signs, the lower one for positive values only; zero
        // passes in an additive run.
        if (std::fabs(v) > 1e26 || (v > 0 && v < 1e-14)) {
            setErrorCode(errBadlyScaled);
            return false;
        }
    }
    const int n = sample_.included() == 0 ? 0 : last - first + 1;
    if (n > (monthly_ ? 240 : 120)) {
        setErrorCode(errX11TooLong);
        return false;
    }
    // Sliding spans need 9 years, 108 months or 36 quarters. Tested before the general 3-year
    // minimum, so 30 months with spans gets the sliding-span error.
    if (slidingSpans_ && n < (monthly_ ? 108 : 36)) {
        setErrorCode(errSlidingSpansTooShort);
        return false;
    }
    if (n < (monthly_ ? 36 : 12)) {
        setErrorCode(errX11TooShort);
        return false;
    }
    return true;
}

void X11Adjuster::deleteOldFiles()
{
    // The numbers are those of x11FileName. run() does not judge the exit status, so a file left
    // by an earlier run could be read as this one's. The first failure ends the loop.
    for (int number : {1, 2, 3, 4, 5, 11, 7, 9})
        if (!deleteIfPresent(temporaryFolder_, x11FileName(number)))
            return;
}

std::string X11Adjuster::controlText() const
{
    const char *q = monthly_ ? "" : "q";
    const int first = sample_.first();
    const int last = sample_.last();
    std::string id = seriesId();
    // For a blank id find_last_not_of gives npos, and adding 1 wraps to 0, so the name comes out
    // empty.
    std::string trimmed = id.substr(0, id.find_last_not_of(' ') + 1);
    char period[16];
    std::string text;
    text += std::string(" &nlx11") + q + "  ser='" + trimmed + "', begyr=" + yearText(first);
    std::snprintf(period, sizeof period, monthly_ ? "%02d" : "%d", periodOf(first));
    text += std::string(", begob=") + period + ", lstyr=" + yearText(last);
    std::snprintf(period, sizeof period, monthly_ ? "%02d" : "%d", periodOf(last));
    text += std::string(", lstob=") + period + ", reset='y',\n";
    text += std::string("         sspan=") + (slidingSpans_ ? "'s'" : "'n'") +
            ", indec=3, fmt='(G32.20)', numtbl=" + (hasFactors_ ? "2" : "1") + ", prtout='s',\n";
    text += std::string("         addmul=") + (additive_ ? "'a'" : "'m'") + ", outdec=3, &end\n";
    if (monthly_)
        text += std::string(" &nlxop  td=") + optionCode(tradingDay_) +
                ",  holday=" + optionCode(holiday_) + ",  &end\n";
    // With factors, d10 stands before d11, and readTables reads the factors first; a change of
    // order here needs the same change there.
    text += std::string(" &nltbl") + q +
            (hasFactors_ ? "  tbl(1)='d10', tbl(2)='d11', " : "  tbl(1)='d11', ") +
            "tblfmt='(G32.20)', overit='o'\n";
    // forcst='y' goes with the factors, after which readTables expects one projected year.
    text += "         tbldec=3, drive='" + temporaryFolder_ + "/" +
            (hasFactors_ ? "', forcst='y'  &end\n" : "', forcst='n'  &end\n");
    // Plain lines follow the groups in a fixed order: title, data file, result file. A last group
    // with stop='y' closes the text.
    text += "X-11.2 run for " + id + (slidingSpans_ ? " with sliding spans" : "") + "\n";
    text += filePath(x11DataFile) + "\n";
    text += filePath(x11ResultFile) + "\n";
    text += std::string(" &nlx11") + q + "  stop='y' &end\n";
    return text;
}

std::string X11Adjuster::dataText() const
{
    std::string text;
    const double *x = original_->storage();
    for (int i = sample_.first(); i <= sample_.last(); ++i)
        text += " " + dataValueText(x[i]) + "\n";
    return text;
}

void X11Adjuster::writeFiles()
{
    if (errorPending())
        return;
    deleteOldFiles();
    if (errorPending())
        return;
    const std::string program = filePath(monthly_ ? x11MonthlyProgram : x11QuarterlyProgram);
    // The batch file holds the same command that run() starts directly, the program with the names
    // file as its input. The names file gives the control file, then the error file.
    if (!writeExchangeFile(filePath(x11BatchFile),
                           program + " < " + filePath(x11NamesFile) + "\n") ||
        !writeExchangeFile(filePath(x11NamesFile),
                           filePath(x11ControlFile) + "\n" + filePath(x11ErrorFile) + "\n") ||
        !writeExchangeFile(filePath(x11DataFile), dataText()))
        return;
    (void)writeExchangeFile(filePath(x11ControlFile), controlText());
}

bool X11Adjuster::checkProgram(std::string &program)
{
    const int number = monthly_ ? x11MonthlyProgram : x11QuarterlyProgram;
    program = findFileIgnoringCase(programFolder_, x11FileName(number));
    if (program.empty()) {
        setErrorWithText(errFileNotFound, vstring(filePath(number).c_str()), vstring());
        return false;
    }
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0)
        return false;
    // The version is told by the program file's size alone.
    newVersion_ = info.st_size > x11NewVersionBytes;
    // Only holidays in a sample ending in 2000 or later stop the old program; without them it
    // runs, and the listing opens with a notice.
    if (!newVersion_ && holiday_ != 0 && yearOf(sample_.last()) >= 2000) {
        const std::string text =
            std::string("This version of X11 will not perform holiday adjustments beyond year "
                        "2000. ") +
            x11NewModulesSentence;
        setErrorWithText(errMessageInSubject, vstring(text.c_str()), vstring());
        return false;
    }
    return true;
}

void X11Adjuster::run()
{
    if (errorPending())
        return;
    if (!ready_) {
        setErrorCode(errX11NotReady);
        return;
    }
    std::string program;
    if (!checkProgram(program))
        return;
    // This file is the program's standard input, written by writeFiles, so that call has to come
    // first.
    const std::string names = findFileIgnoringCase(temporaryFolder_, x11FileName(x11NamesFile));
    if (names.empty()) {
        setErrorWithText(errFileNotFound, vstring(filePath(x11NamesFile).c_str()), vstring());
        return;
    }
    platform::ProcessRequest request;
    request.program = program;
    request.workingFolder = temporaryFolder_;
    request.inputFile = names;
    request.outputFile = joinPath(temporaryFolder_, x11LogName);
    request.timeLimitSeconds = x11TimeLimitSeconds;
    showStatusMessage(vstring("Executing Census X11 program for series: ") + original_->nameText());
    const platform::ProcessOutcome outcome = platform::processRunner().run(request);
    clearStatusLine();
    (void)deleteIfPresent(temporaryFolder_, x11LogName);
    switch (outcome.end) {
    case platform::ProcessEndKind::notStarted:
        setErrorWithText(errOutsideProgramStart, vstring("Unable to execute X11.EXE"),
                         vstring(outcome.failure.c_str()));
        break;
    case platform::ProcessEndKind::timedOut:
        setErrorCode(errX11Internal);
        break;
    case platform::ProcessEndKind::broken:
        // The break flag is still raised: the pump turns it into the user-break error.
        (void)pumpAndCheckBreak();
        if (!errorPending())
            setErrorCode(errUserBreak);
        break;
    default:
        // The exit status is not judged: the files the program leaves are.
        break;
    }
}

void X11Adjuster::buildListing(TextObject &listing) const
{
    const int lastYear = yearOf(sample_.last());
    const bool oldAfter2000 = !newVersion_ && lastYear >= 2000;
    if (oldAfter2000) {
        listing.appendLine(x11OldVersionNotice);
        listing.appendLine(x11NewModulesSentence);
    }
    std::string text;
    if (readExchangeFile(findFileIgnoringCase(temporaryFolder_, x11FileName(x11ErrorFile)), text))
        for (const std::string &line : splitLines(text))
            listing.appendLine(line);
    if (!readExchangeFile(findFileIgnoringCase(temporaryFolder_, x11FileName(x11ResultFile)), text))
        return;
    const int firstYear = yearOf(sample_.first());
    int year = firstYear;
    for (std::string line : splitLines(text)) {
        if (oldAfter2000) {
            // Each marked line takes the next year: from 1995 the first becomes 1995 and the
            // second 1996, until a line with YEAR starts the count again. Four digits replace four
            // characters, so the columns hold.
            const std::size_t at = line.find(" 19** ");
            if (at != std::string::npos) {
                char digits[16];
                std::snprintf(digits, sizeof digits, "%04d", year % 10000);
                line.replace(at + 1, 4, digits);
                ++year;
            }
            if (line.find("YEAR") != std::string::npos)
                year = firstYear;
        }
        listing.appendLine(line);
    }
}

void X11Adjuster::readTables()
{
    const int number = monthly_ ? x11MonthlyTable : x11QuarterlyTable;
    const std::string path = findFileIgnoringCase(temporaryFolder_, x11FileName(number));
    std::string text;
    if (path.empty() || !readExchangeFile(path, text)) {
        setErrorWithText(errFileNotFound, vstring(filePath(number).c_str()), vstring());
        return;
    }
    const char *cursor = text.c_str();
    bool ended = false;
    // Takes the next number wherever it stands, as strtod skips blanks and line ends. When none
    // can be read the cursor stays put, so later calls fail too and ended stays set.
    auto next = [&]() {
        char *end = nullptr;
        const double value = std::strtod(cursor, &end);
        if (end == cursor) {
            ended = true;
            return naValue;
        }
        cursor = end;
        return value;
    };
    const int s = monthly_ ? 12 : 4;
    const int first = sample_.first();
    const int last = sample_.last();
    const int pf = periodOf(first);
    const int pl = periodOf(last);
    const int n = static_cast<int>(adjusted_.size());
    // Filled as copies, so a table that breaks off leaves the members as they were.
    std::vector<double> factors(factors_);
    std::vector<bool> written(factorWritten_);
    if (hasFactors_) {
        // The table starts with the first period of the sample's first year: a sample from April
        // has pf = 4 and three places to skip.
        for (int k = 0; k < pf - 1; ++k)
            (void)next();
        for (int i = first; i <= last; ++i) {
            factors[static_cast<std::size_t>(i)] = next();
            written[static_cast<std::size_t>(i)] = true;
        }
        // One projected year follows the sample, each value repeated every s observations to the
        // workfile's end: after 1994:12, in a workfile to 1996:12, the first goes to 1995:01 and
        // 1996:01. Values with no place to go are still read, to keep the cursor in step.
        for (int k = 0; k < s; ++k) {
            const double projected = next();
            for (int i = last + 1 + k; i < n; i += s) {
                factors[static_cast<std::size_t>(i)] = projected;
                written[static_cast<std::size_t>(i)] = true;
            }
        }
        // The table also runs on to the end of a year: October as the last period leaves 12 - 10 =
        // 2 places to pass over before the adjusted series.
        for (int k = 0; k < s - pl; ++k)
            (void)next();
    }
    std::vector<double> adjusted(adjusted_);
    for (int k = 0; k < pf - 1; ++k)
        (void)next();
    for (int i = first; i <= last; ++i)
        adjusted[static_cast<std::size_t>(i)] = next();
    // Tested once for both tables, before anything is handed to the members.
    if (ended) {
        // A table that ends early would leave part of the series unadjusted.
        setErrorWithText(errUnexpectedEndOfFile, vstring(path.c_str()), vstring());
        return;
    }
    adjusted_ = std::move(adjusted);
    factors_ = std::move(factors);
    factorWritten_ = std::move(written);
}

std::unique_ptr<TextObject> X11Adjuster::readResults()
{
    if (errorPending())
        return nullptr;
    auto listing = std::make_unique<TextObject>();
    // Built before the tables are read, so the program's messages survive a failed read: the
    // listing then goes to showListingAside and the caller gets null.
    buildListing(*listing);
    readTables();
    if (!errorPending())
        return listing;
    showListingAside(std::move(listing));
    return nullptr;
}

} // namespace zolvin
