// tramo_run.cpp: the TRAMOSEATS procedure: the settings and option words, the checks, the input
// files and namelists, the two outside programs run in the temporary folder, and their listings
// and table files read back into saved series.
#include "seasonal/tramo_run.h"
#include "command/command_interpreter.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "seasonal/tramo_sheet.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/object_label.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/text_object.h"
#include "platform/process/process.h"
#include "seasonal/outside_programs.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace zolvin {

namespace {

// Runs the outside programs TRAMO and SEATS on one series and brings back their listings and
// tables. runTramoSeatsProcedure makes the folders, checks the sample, takes the choices from
// command options or the dialog, deletes files of earlier runs, writes the input, runs the
// programs, loads the listings and fills the saved series. The choices live in one options object
// that persists between runs. Failures set the pending error and return false or null. A word's
// position in the list below is the kind number used by the save flags and fillSavedSeries.
const char *const tramoSaveWords[tramoSavedKinds] = {"HAT", "LIN", "POL", "SA",
                                                     "TRD", "IR",  "SF",  "CYC"};

std::string tramoUpper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative character
    // values.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string tramoLower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Text of only blanks and tabs gives an empty string. For two blanks, TS and a blank, from is 2
// and to is 3, so two characters are kept.
std::string tramoTrim(const std::string &text)
{
    const std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos)
        return std::string();
    const std::size_t to = text.find_last_not_of(" \t");
    return text.substr(from, to - from + 1);
}

std::string tramoUnquote(const std::string &text)
{
    // The length test keeps a lone quote mark from being taken as both the opening and the closing
    // one. Just one pair is removed.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Splits at blanks only, so a tab stays inside its word; runs of blanks produce no empty words.
std::vector<std::string> tramoWords(const std::string &text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        const std::size_t end = text.find(' ', at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end;
    }
    return words;
}

// The integer after "key=" among the blank-separated words of a REG text; -9999 when absent.
int regTextValue(const std::string &text, const char *key)
{
    // Commas become blanks so that both separators work: "iuser=-1,nser=2" gives two words. The
    // key has to be passed in upper case, as the word's own key is upper-cased before the
    // comparison.
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    for (const std::string &word : tramoWords(spaced)) {
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos || tramoUpper(word.substr(0, eq)) != key)
            continue;
        // The value must follow the equals sign directly: "NSER= 2" gives the word "NSER=" and
        // reads as 0.
        return std::atoi(word.c_str() + eq + 1);
    }
    return -9999;
}

std::string tramoNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// Year and period of an observation; period 1 below two periods a year.
void obsYearAndPeriod(const sample &smpl, int obs, int &year, int &period)
{
    basedate dates = smpl;
    const std::int32_t *date = dates.obsToDate(obs);
    year = date[0];
    period = dates.periods < 2 ? 1 : date[1];
}

// Zero marks a frequency the procedure does not accept; the callers turn it into
// errTramoFrequency.
int periodsPerYear(const sample &smpl)
{
    switch (smpl.frequency) {
    case freqAnnual:
        return 1;
    case freqQuarterly:
        return 4;
    case freqMonthly:
        return 12;
    case freqSemiannual:
        return 2;
    default:
        return 0;
    }
}

// The values written to a regressor data file: obs first .. lastObs of the object (a series,
// or a group's members side by side). 38 for a missing value.
bool tramoRegressorLines(const object &found, int first, int lastObs, std::string &text)
{
    std::vector<const series *> members;
    if (const auto *one = dynamic_cast<const series *>(&found)) {
        members.push_back(one);
    } else if (const auto *group = dynamic_cast<const var_list *>(&found)) {
        // Members of a group that are not series are passed over and get no column.
        for (int i = 0; i < group->count(); ++i)
            if (const auto *member = dynamic_cast<const series *>(group->getMember(i)))
                members.push_back(member);
    }
    for (int obs = first; obs <= lastObs; ++obs) {
        for (const series *member : members) {
            // An observation past the end of a series counts as missing, and so is refused like an
            // NA.
            const double value = obs < member->length() ? member->storage()[obs] : naValue;
            if (isNA(value)) {
                setErrorWithText(errMissingNotAllowed, vstring(),
                                 vstring(" in user provided exogenous series"));
                return false;
            }
            text += " " + tramoNumber(value);
        }
        text += "\n";
    }
    return true;
}

// Turns an effect word into its code, with -1 and an error for an unknown word. The two tables run
// parallel to the words but number the effects differently: "sf" is 2 for a regressor and 3 for an
// outlier. Code 0, for "add", is the one the callers leave out of the text they write.
int regressorEffect(const std::string &word, bool outlier)
{
    static const char *const words[] = {"add", "trd", "cyc", "sf", "irr", "sa"};
    static const int regressors[] = {0, 1, 5, 2, 3, 4};
    static const int outliers[] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i)
        if (word == words[i])
            return outlier ? outliers[i] : regressors[i];
    setErrorWithText(errInternal, vstring(("unknown regeff " + word).c_str()), vstring());
    return -1;
}

// The prefix and suffix must be in upper case, since only the file's name is upper-cased before
// comparing. The length test stops the two from overlapping in a short name.
void deleteMatchingFiles(const std::string &folder, const std::string &prefix,
                         const std::string &suffix)
{
    std::error_code ec;
    // With the error code passed, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = tramoUpper(entry.path().filename().string());
        if (name.size() >= prefix.size() + suffix.size() &&
            name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            (void)deleteIfPresent(folder, entry.path().filename().string());
    }
}

// The position is the file index used by the folder, title and reading functions, so entries
// cannot be moved or removed alone. The empty names at 3, 8 and 18 are unused slots; a star stands
// for a family of files, which can be deleted but not read as one table.
const char *const tramoFiles[28] = {
    "QZTRAMO.OUT", "PRED.T6", "PREDL.T6", "",          "AUTO.T2",  "PAUTO.T2", "DAUTO.T2",
    "AUTOS.T2",    "",        "XORIGT.T", "RESIDT.T",  "FRESID.T", "SERCOR.T", "XINT.T",
    "XLIN.T",      "XCOUT.T", "XCREG.T",  "XCETD.T",   "",         "REG*.T",   "TRAD*.T",
    "OUTL*.T",     "EAST.T",  "OUTSUM.T", "TRADSUM.T", "ETDSUM.T", "REGSUM.T", "TOTROSE.T"};

// Indexed like the TRAMO list, with unused slots at 51, 69, 80 and 95. fillSavedSeries relies on
// two runs keeping the order of the save words: 46 to 50 hold the final components and 107 to 111
// their forecasts.
const char *const seatsFiles[112] = {"QZTRAMO.OUT",
                                     "NOSERIE.OUT",
                                     "SERIE.T",
                                     "TSERIE.T",
                                     "RSERIE.T",
                                     "DIFFER.T",
                                     "SEASADJO.T",
                                     "SEASADJT.T",
                                     "SARATE.T",
                                     "SEASFAC.T",
                                     "SEAS.T",
                                     "TRENDO.T",
                                     "TRENDT.T",
                                     "TRATE.T",
                                     "CYCLEFAC.T",
                                     "CYCLE.T",
                                     "IRREGFAC.T",
                                     "IRREG.T",
                                     "RESID.T",
                                     "PISA.T",
                                     "PITREND.T",
                                     "PISEAS.T",
                                     "PICYCLE.T",
                                     "XORIG.T",
                                     "PREADF.T",
                                     "PAOTRF.T",
                                     "PAOIRF.T",
                                     "PAEASF.T",
                                     "PATDF.T",
                                     "SREGF.T",
                                     "TREGF.T",
                                     "IREGF.T",
                                     "CYREGF.T",
                                     "SAREGF.T",
                                     "SPREGF.T",
                                     "PREADC.T",
                                     "PAOTRC.T",
                                     "PAOIRC.T",
                                     "PAEASC.T",
                                     "PATDC.T",
                                     "SREGC.T",
                                     "TREGC.T",
                                     "IREGC.T",
                                     "CYREGC.T",
                                     "SAREGC.T",
                                     "SPREGC.T",
                                     "SAFIN.T",
                                     "TRFIN.T",
                                     "IRFIN.T",
                                     "SFIN.T",
                                     "CFIN.T",
                                     "",
                                     "DAUTO.T2",
                                     "AUTORES.T2",
                                     "AUTOSRES.T2",
                                     "ACFTSADJ.T2",
                                     "ACFTSEAS.T2",
                                     "ACFTTRE.T2",
                                     "ACFTCYC.T2",
                                     "ACFRADJ.T2",
                                     "ACFRSEAS.T2",
                                     "ACFRTRE.T2",
                                     "ACFRCYC.T2",
                                     "ACFRIR.T2",
                                     "ACFESADJ.T2",
                                     "ACFESEAS.T2",
                                     "ACFETRE.T2",
                                     "ACFECYC.T2",
                                     "ACFEIR.T2",
                                     "",
                                     "SPECT.T3",
                                     "SPECTSA.T3",
                                     "SPECTS.T3",
                                     "SPECTT.T3",
                                     "SPECTC.T3",
                                     "SPECTESA.T3",
                                     "SPECTES.T3",
                                     "SPECTET.T3",
                                     "SPECTEC.T3",
                                     "SPECTEI.T3",
                                     "",
                                     "FILTADJ.T4",
                                     "FILTFADJ.T4F",
                                     "FILTS.T4",
                                     "FILTFS.T4F",
                                     "FILTT.T4",
                                     "FILTFT.T4F",
                                     "FILTC.T4",
                                     "FILTFC.T4F",
                                     "FILTI.T4",
                                     "FILTFI.T4F",
                                     "PSISA.T4",
                                     "PSISEAS.T4",
                                     "PSITRE.T4",
                                     "PSICYC.T4",
                                     "",
                                     "FORX.T5",
                                     "FORLX.T5",
                                     "FORSF.T5",
                                     "FORSC.T5",
                                     "FORT.T5",
                                     "FORTC.T5",
                                     "FORCF.T5",
                                     "FORCC.T5",
                                     "FDETF.T5",
                                     "FREG.T5",
                                     "FUNORIG.T5",
                                     "FSAFIN.T5",
                                     "FTRFIN.T5",
                                     "FIRFIN.T5",
                                     "FSFIN.T5",
                                     "FCYCFIN.T5"};

// The title becomes a saved series' display name when automatic labels are on. An index without a
// title of its own falls back to the file name.
const char *tramoTitle(bool tramo, int index)
{
    if (tramo) {
        switch (index) {
        case 1:
            return "Forecast of series";
        case 2:
            return "Forecast of log series";
        case 9:
            return "Original series";
        case 10:
            return "White noise residuals";
        case 13:
            return "Interpolated series";
        case 14:
            return "Linearized series";
        case 15:
            return "Outlier corrected series";
        case 16:
            return "Regression effect corrected series";
        case 17:
            return "Easter and trading day corrected series";
        default:
            return tramoSeatsFileName(true, index);
        }
    }
    // Runs parallel to entries 2 to 50 of the SEATS file list, so the index is lowered by 2: file
    // 46, SAFIN.T, takes titles[44], the final seasonally adjusted series.
    static const char *const titles[] = {
        "Linearized series from TRAMO",
        "Transformed series (logs)",
        "Rate of growth of series",
        "Differenced series",
        "Seasonally adjusted series",
        "Seasonally adjusted series (logs)",
        "Rate of growth Seasonally adjusted series",
        "Seasonal factors (levels)",
        "Seasonal component (logs)",
        "Trend (level)",
        "Trend component (logs)",
        "Rate of growth of trend",
        "Cyclical factors (levels)",
        "Cyclical component (logs)",
        "Irregular factors (levels)",
        "Irregular component (logs)",
        "ARIMA residuals",
        "Pseudo-innovations in seasonally adjusted series",
        "Pseudo-innovations in trend",
        "Pseudo-innovations in seasonal",
        "Pseudo-innovations in cycle",
        "Original series",
        "Aggregrate preadjustment factor",
        "Level shifts from TRAMO",
        "Transitory outliers from TRAMO",
        "Easter effect from TRAMO",
        "Trading day effect from TRAMO",
        "Regression effect allocated to seasonal factor",
        "Regression effect allocated to trend",
        "Regression effect allocated to irregular",
        "Regression effect allocated to cycle",
        "Regression effect allocated to seasonally adjusted series",
        "Regression effect factor",
        "Aggregrate preadjustment component",
        "Level shifts from TRAMO",
        "Transitory outliers from TRAMO",
        "Easter effect from TRAMO",
        "Trading day effect from TRAMO",
        "Regression effect allocated to seasonal component",
        "Regression effect allocated to trend",
        "Regression effect allocated to irregular",
        "Regression effect allocated to cycle",
        "Regression effect allocated to seasonally adjusted series",
        "Regression effect component",
        "Final seasonally adjusted series",
        "Final trend-cycle",
        "Final irregular component/factor",
        "Final seasonal component/factor",
        "Final transitory component/factor"};
    if (index >= 2 && index <= 50)
        return titles[index - 2];
    if (index == 106)
        return "Forecast of original (uncorrected) series";
    return tramoSeatsFileName(false, index);
}

// The listing of a program from its output folder, zero bytes made blanks; null with 46.
std::unique_ptr<TextObject> loadTramoListing(bool tramo, const std::string &tempDirectory)
{
    const std::string folder = tempDirectory + (tramo ? "tramo/output" : "seats/output");
    std::string path = findFileIgnoringCase(folder, "QZTRAMO.OUT");
    // SEATS may leave its listing under either name; the second is tried only when the first is
    // not found.
    if (path.empty() && !tramo)
        path = findFileIgnoringCase(folder, "NOSERIE.OUT");
    std::string text;
    if (path.empty() || !readExchangeFile(path, text)) {
        const std::string first = folder + "/QZTRAMO.OUT";
        const std::string detail =
            tramo ? first + ". Check the TRAMO input file serie for possible input error."
                  : first + " nor " + folder +
                        "/NOSERIE.OUT. Check the SEATS input file serie2 for possible input error.";
        setErrorWithText(errUnableToOpenFile, vstring(), vstring(detail.c_str()));
        return nullptr;
    }
    std::replace(text.begin(), text.end(), '\0', ' ');
    auto listing = std::make_unique<TextObject>();
    // Wrapping is off and the font has a fixed pitch so that the columns of the programs' listings
    // stay aligned.
    listing->setNoWordWrap(1);
    listing->setFixedPitchFont(1);
    for (const std::string &line : splitLines(text))
        listing->appendLine(line);
    return listing;
}

// The two programs' folder entries, checked before anything is written: 9 naming the first
// one missing.
bool tramoProgramsPresent(const std::string &programDirectory)
{
    for (const char *name : {"tramo", "seats"})
        if (findFileIgnoringCase(programDirectory, name).empty()) {
            setErrorWithText(errFileNotFound, vstring((programDirectory + name).c_str()),
                             vstring());
            return false;
        }
    return true;
}

// Returns false, with an error pending, when the program could not be started or was broken off.
// Any other end counts as a run, and the exit status is not looked at: a run that failed shows
// later, when the files it should have written are looked for.
bool runProgram(const std::string &programDirectory, const std::string &tempDirectory, bool tramo)
{
    platform::ProcessRequest request;
    request.program = findFileIgnoringCase(programDirectory, tramo ? "tramo" : "seats");
    if (tramo)
        request.arguments = {tempDirectory + "tramo/seats.itr", tempDirectory + "tramo/output",
                             tempDirectory + "tramo/graph", tempDirectory + "tramo/serie",
                             "qztramo.out"};
    else
        request.arguments = {tempDirectory + "seats/serie2", "qztramo.out",
                             tempDirectory + "seats/output", tempDirectory + "seats/graph"};
    request.workingFolder = tempDirectory;
    // What the program prints goes to a log in the temporary folder, apart from the listing, which
    // is read from its output folder.
    request.outputFile = tempDirectory + "QZTSLOG.TXT";
    showStatusMessage(vstring(tramo ? "Running TRAMO" : "Running SEATS"));
    const platform::ProcessOutcome outcome = platform::processRunner().run(request);
    clearStatusLine();
    if (outcome.end == platform::ProcessEndKind::notStarted) {
        setErrorWithText(errFileNotFound, vstring(request.program.c_str()), vstring());
        return false;
    }
    if (outcome.end == platform::ProcessEndKind::broken) {
        (void)pumpAndCheckBreak();
        // The check just made may have set an error already; if not, a break is recorded, so that
        // false is always accompanied by an error.
        if (!errorPending())
            setErrorCode(errUserBreak);
        return false;
    }
    return true;
}

} // namespace

// ---- Output tables -----------------------------------------------------------------------------

const char *tramoSeatsFileName(bool tramo, int index)
{
    // An index outside the list gives the same empty name as an unused slot, so callers have one
    // case to test.
    if (tramo)
        return index >= 0 && index < 28 ? tramoFiles[index] : "";
    return index >= 0 && index < 112 ? seatsFiles[index] : "";
}

// The bounds follow the groups in the two file lists and must change with them: SEATS index 46
// lies in the series folder and 107 in the forecast folder. The closing slash is part of the
// result because callers join it to the temporary folder. An index beyond the lists simply gets
// the last folder.
std::string tramoSeatsFolder(bool tramo, int index)
{
    if (tramo) {
        if (index == 0)
            return "tramo/output/";
        if (index <= 2)
            return "tramo/graph/forecast/";
        if (index <= 7)
            return "tramo/graph/acf/";
        if (index <= 17)
            return "tramo/graph/series/";
        return "tramo/graph/regoutse/";
    }
    if (index <= 1)
        return "seats/output/";
    if (index <= 51)
        return "seats/graph/series/";
    if (index <= 69)
        return "seats/graph/acf/";
    if (index <= 80)
        return "seats/graph/spectra/";
    if (index <= 95)
        return "seats/graph/filters/";
    return "seats/graph/forecast/";
}

// Copies one table into target, leaving observations the table does not cover as they were.
// Returns 0 on success and also when the file does not exist or cannot be read; otherwise it
// returns an error code with the error set, except for -1, which sets none and marks SEATS index 0
// or an unused SEATS slot.
int readTramoSeatsTable(bool tramo, int index, const std::string &tempDirectory, const sample &smpl,
                        std::vector<std::string> &header, series &target, bool labels)
{
    const std::string name = tramoSeatsFileName(tramo, index);
    // The listings are no tables: TRAMO's is refused here, SEATS's second by its extension.
    if (name.empty() || index == 0) {
        if (!tramo)
            return -1;
        setErrorWithText(errInternal, vstring("unknown output data file!"), vstring());
        return errInternal;
    }
    if (name.find('*') != std::string::npos) {
        setErrorWithText(errInternal, vstring("cannot read multiple files!"), vstring());
        return errInternal;
    }
    const std::string folder = tempDirectory + tramoSeatsFolder(tramo, index);
    const std::string path = findFileIgnoringCase(folder, name);
    std::string text;
    // An absent table is not an error: the target and header are left untouched and the run goes
    // on.
    if (path.empty() || !readExchangeFile(path, text))
        return 0;
    // The extension runs from a dot among the name's last four characters; a .T3 and a .T4F
    // table has five header lines, every other table six.
    const std::size_t dot = name.rfind('.');
    // The test allows up to three characters after the dot. FILTFADJ.T4F has 12 characters with
    // the dot at 8, and 8 + 4 reaches 12, so ".T4F" is taken; SAFIN.T gives ".T". A listing's
    // ".OUT" also passes but matches no table type below.
    const std::string extension =
        dot != std::string::npos && dot + 4 >= name.size() ? name.substr(dot) : std::string();
    int headerLines = 0;
    if (extension == ".T" || extension == ".T2" || extension == ".T4" || extension == ".T5" ||
        extension == ".T6")
        headerLines = 6;
    else if (extension == ".T3" || extension == ".T4F")
        headerLines = 5;
    if (headerLines == 0) {
        setErrorWithText(errInternal, vstring(("unknown data file extension in " + path).c_str()),
                         vstring());
        return errInternal;
    }
    const vstring shownPath(path.c_str());
    std::vector<std::string> lines = splitLines(text);
    header.clear();
    // Checked before the header is copied, as the copy would otherwise run past the last line.
    if (lines.size() < static_cast<std::size_t>(headerLines)) {
        setErrorWithText(errUnexpectedEndOfFile, shownPath, vstring());
        return errUnexpectedEndOfFile;
    }
    header.assign(lines.begin(), lines.begin() + headerLines);
    // Autocorrelations, spectra and filters are not series: their header lines are kept and
    // their bodies left unread.
    const bool forecast = extension == (tramo ? ".T6" : ".T5");
    if (extension != ".T" && !forecast) {
        setErrorWithText(errInternal, vstring("not yet implemented!\n"), vstring());
        return errInternal;
    }
    // The lines are joined so that numbers can be read one after another across line ends; how
    // many stand on a line does not matter.
    std::string body;
    for (std::size_t i = static_cast<std::size_t>(headerLines); i < lines.size(); ++i)
        body += lines[i] + "\n";
    const char *at = body.c_str();
    const auto next = [&](double &value) {
        char *end = nullptr;
        value = std::strtod(at, &end);
        // strtod leaves end at the start when it finds no number, so the end of the text and a
        // stray word are both reported as an unexpected end of file.
        if (end == at) {
            setErrorWithText(errUnexpectedEndOfFile, shownPath, vstring());
            return false;
        }
        at = end;
        return true;
    };
    double *out = target.storage();
    double value = 0;
    if (!forecast) {
        for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
            if (!next(value))
                return errUnexpectedEndOfFile;
            // The number is consumed even when the observation lies past the target's length; only
            // the storing is skipped.
            if (obs < target.length())
                out[obs] = value;
        }
    } else {
        int rows = 0;
        int width = 3;
        if (tramo) {
            // TRAMO's first header line begins with the number of forecast rows itself.
            rows = std::atoi(header[0].c_str());
        } else {
            // SEATS's count covers rows on both sides of a middle one: 25 gives (25 - 1) / 2 = 12
            // forecast rows. The third header line tells whether a row has three columns or one.
            rows = (std::atoi(header[0].c_str()) - 1) / 2;
            width = std::atoi(header[2].c_str()) != 0 ? 3 : 1;
        }
        // The rows up to and including the middle one are read and dropped: with 12 rows of three
        // columns, 13 * 3 = 39 numbers.
        for (int i = 0; i < (rows + 1) * width; ++i)
            if (!next(value))
                return errUnexpectedEndOfFile;
        // Forecast k goes to the k-th observation after the sample. The loop ends at the end of
        // the target, so forecasts beyond the workfile are left out.
        for (int k = 1; k <= rows && smpl.last() + k < target.length(); ++k)
            for (int j = 0; j < width; ++j) {
                if (!next(value))
                    return errUnexpectedEndOfFile;
                // Only the last column of a row is stored, but the others must be read to reach
                // it.
                if (j == width - 1)
                    out[smpl.last() + k] = value;
            }
    }
    // Turned off for the second of two reads into the same series, so that the label written with
    // the first table stays.
    if (labels) {
        target.propagateModified(1);
        if (zolvinIni().autoLabel) {
            target.setLabelField(
                labelSource,
                vstring(((tramo ? "TRAMO output file " : "SEATS output file ") + name).c_str()));
            target.setLabelField(labelDisplayName, vstring(tramoTitle(tramo, index)));
        }
    }
    return 0;
}

// ---- The settings ------------------------------------------------------------------------------

qzTramoSeatsOptions &tramoSeatsOptions()
{
    // One object serves the whole process, so choices made in the dialog are still there at the
    // next run.
    static qzTramoSeatsOptions options;
    return options;
}

// An index outside the kinds counts as not saved.
bool qzTramoSeatsOptions::isSaved(int index) const
{
    return index >= 0 && index < tramoSavedKinds && saveFlags[index];
}

int qzTramoSeatsOptions::savedSeriesCount() const
{
    return static_cast<int>(std::count(std::begin(saveFlags), std::end(saveFlags), true));
}

// Accepts a sample only if it has a supported frequency, no gaps and between the minimum and 600
// observations. Each refusal sets its own error.
bool checkTramoSeatsSample(const sample &smpl)
{
    const int periods = periodsPerYear(smpl);
    if (periods == 0) {
        setErrorCode(errTramoFrequency);
        return false;
    }
    // The span from first to last equals the included count only when nothing between them is left
    // out. An empty sample is taken as 0 so that its ends are not used.
    const int n = smpl.included() == 0 ? 0 : smpl.last() - smpl.first() + 1;
    if (smpl.included() != n) {
        setErrorCode(errSampleHasBreaks);
        return false;
    }
    if (n > 600) {
        setErrorCode(errTramoTooLong);
        return false;
    }
    // Monthly data need 36 observations, quarterly max(12, 16) = 16, and semiannual and annual
    // data 12 each.
    const int minimum = periods >= 12 ? 36 : std::max(12, 4 * periods);
    if (n < minimum) {
        setErrorWithText(
            errInsufficientObservations, vstring(),
            vstring(("TRAMO/SEATS requires at least " + std::to_string(minimum) + " observations.")
                        .c_str()));
        return false;
    }
    return true;
}

// Has to run before options are parsed or files written, because those steps build their paths on
// tempDirectory. It leaves both folders with a closing slash.
bool qzTramoSeatsOptions::setUpDirectories()
{
    std::string temp = zolvinIni().tempPath.toStdString();
    // Two leading backslashes mark a network path. The test is made on the setting as entered, not
    // on the folder worked out from it below.
    if (temp.compare(0, 2, "\\\\") == 0) {
        setErrorWithText(
            errMessageInSubject,
            vstring("Cannot run TRAMO/SEATS from a server which has not been mapped to a drive "
                    "letter."),
            vstring());
        return false;
    }
    temp = tramoTrim(seasonalTemporaryFolder());
    if (temp.empty()) {
        setErrorCode(errInternal);
        return false;
    }
    tempDirectory = temp.back() == '/' ? temp : temp + "/";
    programDirectory = tramoTrim(seasonalProgramFolder());
    // An empty program folder passes here and is refused in runTramoSeatsProcedure, after the
    // options have been checked.
    if (!programDirectory.empty() && programDirectory.back() != '/')
        programDirectory += "/";
    // Parents stand before their children, since mkdir makes one level at a time.
    for (const char *folder :
         {"tramo", "tramo/output", "tramo/graph", "tramo/graph/series", "tramo/graph/regoutse",
          "tramo/graph/forecast", "tramo/graph/acf", "seats", "seats/output", "seats/graph",
          "seats/graph/spectra", "seats/graph/series", "seats/graph/forecast",
          "seats/graph/filters", "seats/graph/acf"}) {
        const std::string path = tempDirectory + folder;
        // A folder that is already there is accepted, so repeated runs use the same tree.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            const std::string detail = path + " " + std::strerror(errno);
            setErrorWithText(errCannotCreateFolder, vstring(), vstring(detail.c_str()));
            return false;
        }
    }
    return true;
}

// Clears what a command's options can set, so nothing carries over from an earlier command; the
// model orders and other dialog choices are not touched. File numbering starts again at 1, and the
// data files written under the earlier numbers are deleted. The default run type is 2, TRAMO
// followed by SEATS.
void qzTramoSeatsOptions::resetForCommand()
{
    nextRegressorFile = 1;
    deleteMatchingFiles(tempDirectory + "tramo", "QZREG", ".DAT");
    std::fill(std::begin(saveFlags), std::end(saveFlags), false);
    runType = 2;
    namelistText.clear();
    regList.clear();
}

// Reads the KEY=value options in the order given, which matters because a REGNAME belongs to the
// REG before it. Keys and run types match in upper case only, while SAVE words match in either
// case. Items without an equals sign and unknown keys are passed over. The result can be false
// with no error set, when the base name is empty, so the caller also tests errorPending.
bool qzTramoSeatsOptions::parseOptions(const std::vector<vstring> &options, const sample &smpl)
{
    resetForCommand();
    for (const vstring &slot : options) {
        const std::string item = slot.toStdString();
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        // The split is at the first equals sign, so the value may contain more of them, as
        // namelist text does.
        const std::string key = tramoTrim(item.substr(0, eq));
        const std::string value = tramoTrim(item.substr(eq + 1));
        if (key == "RUNTYPE" || key == "RUN") {
            if (value == "TS")
                runType = 2;
            else if (value == "T")
                runType = 0;
            else if (value == "S")
                runType = 1;
        } else if (key == "OPT") {
            namelistText = tramoUnquote(value);
        } else if (key == "REG") {
            regList.push_back(tramoUnquote(value));
        } else if (key == "REGNAME") {
            if (!value.empty() && !attachRegressorSeries(vstring(value.c_str()), smpl))
                return false;
        } else if (key == "SAVE") {
            const std::string words = tramoUnquote(value);
            // A star saves every kind; otherwise words that match no kind are ignored.
            if (tramoTrim(words) == "*")
                std::fill(std::begin(saveFlags), std::end(saveFlags), true);
            else
                for (const std::string &word : tramoWords(words))
                    for (int i = 0; i < tramoSavedKinds; ++i)
                        if (tramoUpper(word) == tramoSaveWords[i])
                            saveFlags[i] = true;
        }
    }
    // Makes tramoInput write the texts given with the command instead of building them from the
    // dialog's choices.
    optionsGiven = true;
    return checkBaseName();
}

// Checks a regressor object against the REG text before it, writes its data file and adds the path
// to regList. The list thus alternates text and path, and an odd length means a text still waiting
// for its data.
bool qzTramoSeatsOptions::attachRegressorSeries(const vstring &name, const sample &smpl)
{
    workfile *wf = currentWorkfile();
    const object *found = wf ? wf->findObject(name, 0, false) : nullptr;
    if (!found || (found->typeCode() != typeSeries && found->typeCode() != typeGroup)) {
        setErrorWithText(errTramoRegName, name, vstring());
        return false;
    }
    // A REGNAME with no REG text of its own (none, or the last one already paired).
    if (regList.size() % 2 == 0) {
        setErrorCode(errTramoRegPairs);
        return false;
    }
    // A reference into the list, valid only until the path is pushed at the end, as that can move
    // the elements.
    const std::string &text = regList.back();
    const int iuser = regTextValue(text, "IUSER");
    const int ilong = regTextValue(text, "ILONG");
    const int nser = regTextValue(text, "NSER");
    if (iuser == 1) {
        setErrorCode(errTramoIuserOne);
        return false;
    }
    if (ilong == -9999 && (iuser == -1 || iuser == -2)) {
        setErrorCode(errTramoIlongMissing);
        return false;
    }
    const int n = smpl.last() - smpl.first() + 1;
    // The data must cover the whole sample and still end inside the workfile. With the sample
    // starting at observation 0 and ILONG=156, the last one read is 155, so the workfile needs at
    // least 156 observations.
    if (ilong == -9999 || ilong < n || smpl.first() + ilong - 1 >= wf->obsCount()) {
        setErrorCode(errTramoIlong);
        return false;
    }
    if (nser == -9999 || nser < 0) {
        setErrorCode(errTramoNserMissing);
        return false;
    }
    const auto *group = dynamic_cast<const var_list *>(found);
    // A group must have exactly as many members as NSER states; a single series needs NSER=1.
    if ((group && group->count() != nser) || (!group && nser != 1)) {
        setErrorCode(errTramoNserMismatch);
        return false;
    }
    std::string path;
    if (!writeRegressorFile(*found, smpl, smpl.first() + ilong - 1, path))
        return false;
    regList.push_back(path);
    return true;
}

bool qzTramoSeatsOptions::writeRegressorFile(const object &found, const sample &smpl, int lastObs,
                                             std::string &path)
{
    // The counter goes up with each file, so every regressor in a run has its own. The name also
    // fits the pattern that resetForCommand deletes.
    path = tempDirectory + "tramo/qzreg" + std::to_string(nextRegressorFile++) + ".dat";
    std::string text;
    if (!tramoRegressorLines(found, smpl.first(), lastObs, text))
        return false;
    return writeExchangeFile(path, text);
}

// An empty name returns false without an error, which callers must allow for. All eight possible
// output names are checked, not just those to be saved: an object of another type under one of
// them refuses the name, while an existing series is accepted.
bool qzTramoSeatsOptions::checkBaseName() const
{
    if (baseName.isEmpty())
        return false;
    if (baseName.length() > 20) {
        setErrorWithText(
            errMessageInSubject,
            vstring("Base name for TRAMO/SEATS output series cannot exceed 20 characters."),
            vstring());
        return false;
    }
    workfile *wf = currentWorkfile();
    for (const char *word : tramoSaveWords) {
        const vstring name = baseName + "_" + word;
        const object *found = wf ? wf->findObject(name, 0, false) : nullptr;
        if (found && found->typeCode() != typeSeries) {
            setErrorWithText(errDifferentType, name, vstring());
            return false;
        }
    }
    return true;
}

// Takes over the choices made outside a command's options: it checks the holiday series and the
// base name and switches tramoInput to building the namelists from the fields. Outlier entries are
// dropped when the series or workfile differs from the last one used.
bool qzTramoSeatsOptions::acceptRecord(const series &source)
{
    workfile *wf = currentWorkfile();
    // The outliers' dates belong to the series they were chosen for.
    if (&source != lastSeries || wf != lastWorkfile)
        outlierEntries.clear();
    lastSeries = &source;
    lastWorkfile = wf;
    holidaySeries = tramoUpper(holidaySeries);
    if (useHolidaySeries && !holidaySeries.empty()) {
        const object *found =
            wf ? wf->findObject(vstring(holidaySeries.c_str()), 0, false) : nullptr;
        if (!found || found->typeCode() != typeSeries) {
            const std::string message =
                "User holiday series " + holidaySeries +
                " does not exist or is not a series in the current workfile";
            setErrorWithText(errMessageInSubject, vstring(message.c_str()), vstring());
            return false;
        }
    }
    if (!checkBaseName())
        return false;
    optionsGiven = false;
    return true;
}

// The last check before files are deleted and programs run. It is not purely a test, as it also
// clears save flags that the run type cannot serve.
bool qzTramoSeatsOptions::checkOrders()
{
    // An odd length means that the last REG text never got a data file.
    if (regList.size() % 2 != 0) {
        setErrorCode(errTramoRegPairs);
        return false;
    }
    if (ar < 0 || ma < 0 || d < 0 || sar < 0 || sma < 0 || sd < 0) {
        setErrorCode(errTramoOrderNegative);
        return false;
    }
    // These upper limits apply only when SEATS is to run; a run of TRAMO alone is held just to
    // orders that are not negative.
    if ((runType == 1 || runType == 2) &&
        (ar > 3 || ma > 3 || d > 3 || sar > 1 || sma > 1 || sd > 2)) {
        setErrorCode(errSeatsOrderLimit);
        return false;
    }
    if (forecastHorizon < 0) {
        setErrorCode(errTramoHorizonNegative);
        return false;
    }
    // Without SEATS there are no component tables, so only the first three kinds, HAT, LIN and
    // POL, can be saved.
    if (runType == 0)
        for (int i = 3; i < tramoSavedKinds; ++i)
            saveFlags[i] = false;
    return true;
}

// ---- Input files -------------------------------------------------------------------------------

std::string qzTramoSeatsOptions::seriesBlock(const series &source, const sample &smpl) const
{
    int year = 0;
    int period = 0;
    obsYearAndPeriod(smpl, smpl.first(), year, period);
    basedate dates = smpl;
    // A title line, then the count, first year, first period and periods a year: the months
    // 1949:01 to 1960:12 give "144 1949 1 12". The observations follow, one to a line.
    std::string text = "qztramo\n" + std::to_string(smpl.last() - smpl.first() + 1) + " " +
                       std::to_string(year) + " " + std::to_string(period) + " " +
                       std::to_string(dates.periods) + "\n";
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        // Observations past the series' end are written like missing ones, so the number of lines
        // always equals the count in the heading.
        const double value = obs < source.length() ? source.storage()[obs] : naValue;
        text += isNA(value) ? std::string(" -99999\n") : " " + tramoNumber(value) + "\n";
    }
    return text;
}

// The series block comes first in both cases. After it stand either the command's own OPT and REG
// texts, unchanged, or the namelists built from the dialog's choices.
bool qzTramoSeatsOptions::tramoInput(const series &source, const sample &smpl, std::string &text)
{
    text = seriesBlock(source, smpl);
    if (optionsGiven) {
        if (!namelistText.empty())
            text += "$INPUT " + namelistText + ", $\n";
        // Steps through the pairs of text and data file path; the path goes on the line after its
        // $REG text.
        for (std::size_t i = 0; i + 1 < regList.size(); i += 2)
            text += "$REG " + regList[i] + "$\n" + regList[i + 1] + "\n";
        return true;
    }
    std::string namelists;
    if (!inputNamelist(smpl, namelists))
        return false;
    text += namelists;
    return true;
}

bool qzTramoSeatsOptions::inputNamelist(const sample &smpl, std::string &text)
{
    std::string regressors;
    std::string outliers;
    // The regressor and outlier blocks are built first, although they come last in the text,
    // because their total has to be stated in the $INPUT line.
    int total = 0;
    if (!regressorBlocks(smpl, regressors, total) || !outlierBlocks(smpl, outliers, total))
        return false;
    const int periods = periodsPerYear(smpl);
    if (periods == 0) {
        setErrorCode(errTramoFrequency);
        return false;
    }
    std::string items = "mq=" + std::to_string(periods) + ",";
    items += transformation == 0 ? "lam=1," : transformation == 1 ? "lam=0," : "lam=-1,";
    items += "npred=" + std::to_string(forecastHorizon) + ",";
    if (runType == 0 || runType == 2) {
        static const char *const searches[] = {"inic=0,idif=0,", "inic=3,idif=2,", "inic=3,idif=3,",
                                               "inic=3,idif=4,", "inic=-1,idif=0,"};
        // A choice outside the table falls back to the third entry, inic=3,idif=3.
        items += arimaSearch >= 0 && arimaSearch <= 4 ? searches[arimaSearch] : searches[2];
        static const char *const outlierItems[] = {"iatip=0,", "iatip=1,aio=0,", "iatip=1,aio=1,",
                                                   "iatip=1,aio=2,", "iatip=1,aio=3,"};
        items += outlierSearch >= 1 && outlierSearch <= 4 ? outlierItems[outlierSearch]
                                                          : outlierItems[0];
        items += easter == 1 ? "ieast=1," : easter == 2 ? "ieast=-1," : "ieast=0,";
        // Translates the dialog's choice into the code written: 1 and 2 stay, 3 becomes 6 and 4
        // becomes 7. A minus sign asks for the effect only if significant, so choice 3 with that
        // setting gives "itrad=-6,".
        static const char digits[] = {'0', '1', '2', '6', '7'};
        if (tradingDays >= 1 && tradingDays <= 4)
            items += std::string("itrad=") + (tradingDaysIfSignificant ? "-" : "") +
                     digits[tradingDays] + ",";
        else
            items += "itrad=0,";
    }
    if (runType == 2)
        items += "seats=2,";
    // Search 0 fixes the whole model, so all six orders are written. Search 1 gives only the two
    // differencing orders, and the other searches give none.
    if (arimaSearch == 0 || arimaSearch == 1)
        items += "d=" + std::to_string(d) + ",bd=" + std::to_string(sd) + ",";
    if (arimaSearch == 0)
        items += "p=" + std::to_string(ar) + ",q=" + std::to_string(ma) +
                 ",bp=" + std::to_string(sar) + ",bq=" + std::to_string(sma) + ",";
    if (total > 0)
        items += "ireg=" + std::to_string(total) + ",";
    text = "$INPUT " + items + "$\n" + regressors + outliers;
    return true;
}

// Restarts the file numbers, so a run from the dialog writes over the data files of the one
// before. The text and total are added to, not reset. The holiday series is turned into an entry
// of the same form as the others, so one function handles both.
bool qzTramoSeatsOptions::regressorBlocks(const sample &smpl, std::string &text, int &total)
{
    nextRegressorFile = 1;
    for (const std::string &entry : regressorEntries)
        if (!prepareRegressor(entry, smpl, text, total))
            return false;
    // The holiday series is written whenever it is set, a list of regressors or not.
    if (useHolidaySeries && !holidaySeries.empty())
        return prepareRegressor(holidaySeries + "(holiday, regeff=add)", smpl, text, total);
    return true;
}

// Takes an entry of the form name(effect) or name(holiday, effect), writes the object's data file
// and appends the matching $REG block. "temp(regeff=trd)" reads the object TEMP with effect code
// 1.
bool qzTramoSeatsOptions::prepareRegressor(const std::string &entry, const sample &smpl,
                                           std::string &text, int &total)
{
    const std::size_t open = entry.rfind('(');
    const std::size_t close = entry.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        setErrorWithText(errInternal, vstring(entry.c_str()), vstring());
        return false;
    }
    const std::string name = tramoUpper(tramoTrim(entry.substr(0, open)));
    std::vector<std::string> items;
    std::string inside = entry.substr(open + 1, close - open - 1);
    // The loop runs at least once, even for empty brackets, so items always has a first element
    // and items[0] below is valid.
    for (std::size_t at = 0; at <= inside.size();) {
        const std::size_t comma = inside.find(',', at);
        items.push_back(tramoLower(tramoTrim(inside.substr(at, comma - at))));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    const bool holiday = !items.empty() && items[0] == "holiday";
    // For a holiday entry the effect is the second item. It must be a known word there too, though
    // the holiday block does not write it.
    const std::string effectItem = holiday ? (items.size() > 1 ? items[1] : "") : items[0];
    const std::size_t eq = effectItem.find('=');
    const int effect =
        regressorEffect(eq == std::string::npos ? effectItem : effectItem.substr(eq + 1), false);
    if (effect < 0)
        return false;
    workfile *wf = currentWorkfile();
    const object *found = wf ? wf->findObject(vstring(name.c_str()), 0, false) : nullptr;
    if (!found || (found->typeCode() != typeSeries && found->typeCode() != typeGroup)) {
        setErrorWithText(errTramoRegName, vstring(name.c_str()), vstring());
        return false;
    }
    int n = 1;
    if (holiday) {
        // The number of regressors declared for the holiday follows the trading-day choice: six
        // for choices 3 and 4, one for 1 and 2. Without a trading-day choice there is nothing to
        // attach it to, and the entry is refused.
        if (tradingDays == 3 || tradingDays == 4) {
            n = 6;
        } else if (tradingDays != 1 && tradingDays != 2) {
            setErrorWithText(
                errMessageInSubject,
                vstring("Holiday option must be used with trading day adjustment option"),
                vstring());
            return false;
        }
    } else if (const auto *group = dynamic_cast<const var_list *>(found)) {
        n = group->count();
    }
    // The data must reach over the forecast period as well: 144 observations with a horizon of 12
    // need 156 values, and the workfile must extend that far.
    const int ilong = smpl.last() - smpl.first() + 1 + forecastHorizon;
    const int lastObs = smpl.first() + ilong - 1;
    if (lastObs >= wf->obsCount()) {
        setErrorCode(errTramoIlong);
        return false;
    }
    std::string path;
    if (!writeRegressorFile(*found, smpl, lastObs, path))
        return false;
    // The two blocks differ in the iuser code, -2 for a holiday and -1 for an ordinary regressor,
    // and only the ordinary one can carry regeff, left out when it is 0.
    if (holiday)
        text += "$REG iuser=-2, nser=" + std::to_string(n) + ", ilong=" + std::to_string(ilong) +
                "$\n" + path + "\n";
    else
        text += "$REG iuser=-1, nser=" + std::to_string(n) + ", ilong=" + std::to_string(ilong) +
                (effect > 0 ? ", regeff=" + std::to_string(effect) : std::string()) + "$\n" + path +
                "\n";
    // Counts regressors rather than blocks, so a group of three members adds 3 to the total
    // written as ireg.
    total += n;
    return true;
}

// Turns entries such as "ao=1955.03, regeff=trd" into $REG blocks, each with a line giving the
// position in the sample and the type. Each outlier adds one to the total.
bool qzTramoSeatsOptions::outlierBlocks(const sample &smpl, std::string &text, int &total)
{
    for (const std::string &entry : outlierEntries) {
        const std::vector<std::string> words = tramoWords(tramoLower(entry));
        const std::string first = words.empty() ? std::string() : words[0];
        const std::string type = first.substr(0, 3);
        if (type != "ao=" && type != "ls=" && type != "tc=" && type != "io=") {
            setErrorWithText(errInternal, vstring("unknown TRAMO outlier type"), vstring());
            return false;
        }
        const std::size_t eq = entry.find('=');
        const std::size_t comma = entry.find(',', eq);
        // With no comma, the length becomes very large and substr takes the rest of the entry.
        const std::string date = tramoTrim(entry.substr(eq + 1, comma - eq - 1));
        int when[3] = {std::atoi(date.c_str()), 1, 1};
        const std::size_t point = date.find('.');
        basedate dates = smpl;
        // The period is the fraction times 100, rounded because a value such as .03 is not exact
        // in binary. Periods below ten need a leading zero: "1955.03" is period 3, but "1955.1" is
        // period 10. Annual data keep period 1.
        if (dates.periods >= 2 && point != std::string::npos)
            when[1] = static_cast<int>(std::lround(std::atof(date.c_str() + point) * 100));
        // Positions count from 1 at the start of the sample: for a monthly sample from 1949:01,
        // 1955.03 is 6 * 12 + 3 = 75.
        const int position = dates.dateToObs(when) - smpl.first() + 1;
        std::string effectWord;
        if (comma != std::string::npos) {
            const std::string rest = entry.substr(comma + 1);
            // The part before an equals sign is optional, so "trd" and "regeff=trd" mean the same;
            // with no comma the effect is "add".
            const std::size_t effectEq = rest.find('=');
            effectWord = tramoLower(
                tramoTrim(effectEq == std::string::npos ? rest : rest.substr(effectEq + 1)));
            effectWord = effectWord.substr(0, effectWord.find(','));
        } else {
            effectWord = "add";
        }
        const int effect = regressorEffect(effectWord, true);
        // The pending error is tested as well because the date conversion above has no result of
        // its own that is checked.
        if (effect < 0 || errorPending())
            return false;
        text += "$REG iuser=2, nser=1" +
                (effect > 0 ? ", regeff=" + std::to_string(effect) : std::string()) + "$\n" +
                std::to_string(position) + " " + type.substr(0, 2) + "\n";
        ++total;
    }
    return true;
}

// ---- The run -----------------------------------------------------------------------------------

namespace {

// The listings and table files of an earlier TRAMO run, then of an earlier SEATS run, every case
// variant of each name, so that no stale table is read.
void deleteAll(const std::string &temp)
{
    for (int i = 0; i < 28 && !errorPending(); ++i) {
        const std::string name = tramoFiles[i];
        if (name.empty())
            continue;
        const std::string folder = temp + tramoSeatsFolder(true, i);
        const std::size_t star = name.find('*');
        // "REG*.T" is split at the star into the prefix "REG" and the suffix ".T", and every file
        // in the folder that fits both is deleted.
        if (star != std::string::npos)
            deleteMatchingFiles(folder, name.substr(0, star), name.substr(star + 1));
        else
            (void)deleteIfPresent(folder, name);
    }
    for (int i = 0; i < 112 && !errorPending(); ++i)
        if (seatsFiles[i][0] != '\0')
            (void)deleteIfPresent(temp + tramoSeatsFolder(false, i), seatsFiles[i]);
}

// The input files of an earlier run (missing ones are no error).
void deleteInputFiles(const std::string &temp)
{
    (void)deleteIfPresent(temp + "tramo", "serie");
    (void)deleteIfPresent(temp + "tramo", "seats.itr");
    (void)deleteIfPresent(temp + "seats", "serie2");
}

// The saved series' sources: TRAMO-only runs, then runs with SEATS (file index, TRAMO's),
// and the forecasts of the components.
void fillSavedSeries(int kind, int runType, const std::string &temp, const sample &smpl,
                     series &target)
{
    std::vector<std::string> header;
    if (runType == 0) {
        // Without SEATS, HAT comes from PRED.T6, LIN from XLIN.T and POL from XINT.T; higher kinds
        // have no source and are left alone.
        static const int tramoOnly[] = {1, 14, 13};
        if (kind < 3)
            (void)readTramoSeatsTable(true, tramoOnly[kind], temp, smpl, header, target, true);
        return;
    }
    // The first three kinds have tables of their own, and kinds 3 to 7 are found by offset. SA,
    // kind 3, reads 43 + 3 = 46, SAFIN.T, over the sample, then 104 + 3 = 107, FSAFIN.T, for the
    // forecasts after it. The second read is made without labels so that those of the first
    // remain.
    if (kind == 0) {
        (void)readTramoSeatsTable(false, 106, temp, smpl, header, target, true);
    } else if (kind == 1) {
        (void)readTramoSeatsTable(false, 2, temp, smpl, header, target, true);
    } else if (kind == 2) {
        (void)readTramoSeatsTable(true, 13, temp, smpl, header, target, true);
    } else if (readTramoSeatsTable(false, 43 + kind, temp, smpl, header, target, true) == 0 &&
               !errorPending()) {
        (void)readTramoSeatsTable(false, 104 + kind, temp, smpl, header, target, false);
    }
}

} // namespace

// Makes one output series for each chosen kind, named from the base and the kind's word, such as
// AIR_SA, and fills it from the programs' tables. On an error it returns null and the list built
// so far is destroyed.
std::unique_ptr<series_list> tramoSavedSeries(const qzTramoSeatsOptions &o, const sample &smpl)
{
    auto group = std::make_unique<series_list>(30);
    for (int kind = 0; kind < tramoSavedKinds; ++kind) {
        if (!o.isSaved(kind))
            continue;
        const vstring name = o.baseName + "_" + tramoSaveWords[kind];
        (void)group->addOutputSeries(name, false);
        if (errorPending())
            return nullptr;
        // The series just added is the last member of the list.
        auto *target = dynamic_cast<series *>(group->getMember(group->count() - 1));
        if (target)
            fillSavedSeries(kind, o.runType, o.tempDirectory, smpl, *target);
        if (errorPending())
            return nullptr;
    }
    return group;
}

// Carries out one whole run and returns the listing, which the caller then owns. A null result
// normally has an error pending, but not when the dialog was closed with anything other than OK.
viewObject *runTramoSeatsProcedure(series &source, const std::vector<vstring> &options,
                                   const vstring &arguments)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    qzTramoSeatsOptions &o = tramoSeatsOptions();
    if (!o.setUpDirectories())
        return nullptr;
    sample smpl(-1, nullptr);
    if (!smpl.assign(*wf->currentSample()) || !checkTramoSeatsSample(smpl))
        return nullptr;
    command words(arguments);
    const vstring base = words.nextToken(' ');
    // The first word of the arguments names the outputs, in upper case; without one the source's
    // own name is used.
    o.baseName = base.isEmpty() ? source.nameText() : base.upperCased();
    const bool given = !options.empty() && !options.front().isEmpty();
    // A running program never opens the dialog: with no options it still goes through
    // parseOptions, which resets the command's settings to their defaults.
    if (given || programState().programRunning) {
        if (!o.parseOptions(options, smpl) && errorPending())
            return nullptr;
    }
    if (!given && !programState().programRunning) {
        if (shouldShowDialog()) {
            // The sheet opens again on the entries made until its choices pass; any answer
            // but OK ends the run without an error.
            TramoDialogTransfer record;
            tramoToDialogRecord(o, source, smpl, record);
            for (;;) {
                if (runTramoSeatsDialog(nullptr, record, o) != 1)
                    return nullptr;
                tramoFromDialogRecord(o, record);
                // Set before acceptRecord, which would otherwise see a change of series and throw
                // away the outliers just entered in the dialog.
                o.lastSeries = &source;
                o.lastWorkfile = wf;
                if (o.acceptRecord(source))
                    break;
                showPendingError();
            }
        } else if (!o.acceptRecord(source)) {
            return nullptr;
        }
    }
    if (o.baseName.isEmpty() || !o.checkOrders())
        return nullptr;
    if (o.programDirectory.empty()) {
        setErrorCode(errInternal);
        return nullptr;
    }
    const std::string &temp = o.tempDirectory;
    // Old tables and listings go before the programs start. The readers look only for a file's
    // presence, so one left over would pass for a result of this run.
    deleteAll(temp);
    deleteInputFiles(temp);
    if (errorPending() || !tramoProgramsPresent(o.programDirectory))
        return nullptr;
    if (o.runType == 0 || o.runType == 2) {
        std::string input;
        if (!o.tramoInput(source, smpl, input) || !writeExchangeFile(temp + "tramo/serie", input))
            return nullptr;
        (void)deleteIfPresent(temp, "seats.itr");
        if (!runProgram(o.programDirectory, temp, true))
            return nullptr;
    }
    if (o.runType == 1 || o.runType == 2) {
        std::string input;
        // SEATS alone gets the series block and the command's OPT text, with no regressors. After
        // TRAMO it is given the seats.itr file that TRAMO wrote.
        if (o.runType == 1) {
            input = o.seriesBlock(source, smpl);
            if (!o.namelistText.empty())
                input += "$INPUT " + o.namelistText + ", $\n";
        } else {
            const std::string itr = findFileIgnoringCase(temp + "tramo", "seats.itr");
            std::string copied;
            if (itr.empty() || !readExchangeFile(itr, copied)) {
                setErrorWithText(errFileNotFound, vstring((temp + "tramo/seats.itr").c_str()),
                                 vstring());
                return nullptr;
            }
            // An empty hand-over file is stopped here, before SEATS is started on it.
            if (copied.empty()) {
                setErrorWithText(errUnexpectedEndOfFile, vstring(itr.c_str()), vstring());
                return nullptr;
            }
            for (const std::string &line : splitLines(copied))
                input += line + "\n";
        }
        if (!writeExchangeFile(temp + "seats/serie2", input))
            return nullptr;
        (void)deleteIfPresent(temp, "seats.itr");
        if (!runProgram(o.programDirectory, temp, false))
            return nullptr;
    }
    std::unique_ptr<TextObject> listing;
    if (o.runType == 0 || o.runType == 2) {
        listing = loadTramoListing(true, temp);
        if (!listing)
            return nullptr;
    }
    if (o.runType == 1 || o.runType == 2) {
        std::unique_ptr<TextObject> seats = loadTramoListing(false, temp);
        if (!seats)
            return nullptr;
        // When both programs ran, the SEATS listing is added after TRAMO's, and the caller gets a
        // single text.
        if (listing)
            listing->appendText(seats.get());
        else
            listing = std::move(seats);
    }
    // Tested after checkOrders has cleared the flags that do not apply, so a TRAMO run asked only
    // for components ends here with its listing.
    if (o.savedSeriesCount() == 0)
        return listing.release();
    std::unique_ptr<series_list> group = tramoSavedSeries(o, smpl);
    // The listing is given up too: an error while making or filling the saved series leaves the
    // caller with no result.
    if (!group)
        return nullptr;
    // Inside a running program nothing is displayed. Once shown, the list has to outlive this
    // call, so ownership is let go; otherwise it is destroyed on return.
    if (!programState().programRunning && group->show(nullptr, 0))
        (void)group.release();
    return listing.release();
}

} // namespace zolvin
