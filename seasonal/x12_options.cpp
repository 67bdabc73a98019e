// x12_options.cpp: the X12 options record: defaults, the option words, the checks and the
// option text of the history lines.
#include "seasonal/x12_options.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "platform/fs/paths.h"
#include "seasonal/outside_programs.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace zolvin {

namespace {

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// negative char values, which bytes above 127 can be. Table words and output names are compared in
// this form, so letter case never decides a match.
std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips blanks and tabs at both ends and keeps those inside. A text of nothing but blanks gives
// an empty string; without the npos test, substr would throw on it.
std::string trim(const std::string &text)
{
    const std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos)
        return std::string();
    const std::size_t to = text.find_last_not_of(" \t");
    return text.substr(from, to - from + 1);
}

// The value with one pair of enclosing double quotes removed.
vstring unquoted(const std::string &value)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one. "D11
    // D10" in quotes becomes D11 D10, while a value quoted at one end only stays as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return vstring(value.substr(1, value.size() - 2).c_str());
    return vstring(value.c_str());
}

// Stream extraction splits at any run of white space, so no empty word can come out, and an empty
// or blank text gives an empty list.
std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        found.push_back(word);
    return found;
}

// Ten significant digits without trailing zeros: 1.50 becomes 1.5 and 2.0 becomes 2. The longest
// %.10g result fits easily in the 64 bytes.
std::string numberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A file the run reads: made absolute against the current folder; a missing one is error 9.
bool checkInputFile(vstring &name, bool checkFolder)
{
    // Works on a copy, so a file that is not found leaves the caller's name as it was given. If
    // getcwd fails, the path stays relative and is looked up in that form.
    std::string path = name.toStdString();
    if (!path.empty() && path.front() != '/') {
        char here[4096];
        if (::getcwd(here, sizeof here))
            path = joinPath(here, path);
    }
    // Option texts arrive upper-cased: the name is found without regard to letter case.
    std::string found;
    if (!platform::findExistingPath(path, found) || platform::isExistingFolder(found)) {
        setErrorWithText(errFileNotFound, vstring(path.c_str()), vstring());
        return false;
    }
    // From here on the spelling found on disk replaces the one typed, and the folder below is cut
    // from it. The name is already updated when the folder check then fails.
    path = found;
    name = vstring(path.c_str());
    if (!checkFolder)
        return true;
    // A file directly under the root, such as /a.mdl, leaves an empty folder text, which has to
    // become "/" again.
    std::string folder = path.substr(0, path.rfind('/'));
    if (folder.empty())
        folder = "/";
    return checkX12Directory(folder);
}

} // namespace

X12Options::X12Options() = default;
X12Options::~X12Options() = default;

// The record is built on the first call and shared by all callers. Copying is deleted, so callers
// hold a reference, and whatever one run leaves in it is what the next run finds.
X12Options &x12Options()
{
    static X12Options record;
    return record;
}

// The values repeat the member initialisers of the header. A new choice must be added here too, or
// parse would carry its value over from the previous command into the next one. The base name is
// left alone because x12Procedure sets it just before parse calls this.
void X12Options::resetOptions()
{
    // The series and the run sample are the run's own: the procedure sets them before it
    // reads the options.
    estimationSample.reset();
    optionsGiven = false;
    mode = 0;
    seasonalFilter = 0;
    tableType = 2;
    trendFilter = 0;
    sigmaLow = 1.5;
    sigmaHigh = 2.5;
    x11Easter = false;
    appendForecasts = false;
    finalOutliers = 3;
    force = 3;
    specFile = vstring();
    saveTables = vstring();
    graphicsFolder = vstring();
    modelSampleText = vstring();
    arimaKind = 0;
    transform = 2;
    power = 0;
    x11Regressors = vstring();
    regressors = vstring();
    arimaModel = vstring();
    automaticModel = 2;
    modelFile = vstring();
    best = outOfSample = estimate = outlier = check = false;
    forecastLead = forecastBack = -1;
    slidingSpans = history = aicX11 = aicRegression = false;
    easter = labor = thanksgiving = scEaster = false;
    easterWindow = laborWindow = scEasterWindow = 7;
    thanksgivingWindow = 16;
    tradingDay = stockDay = calendarPlacement = 0;
    calendarAic = plotSpectra = graphicsFolderGiven = false;
}

void X12Options::resetAll()
{
    resetOptions();
    baseName = vstring();
    dialogSeries = nullptr;
    dialogWorkfile = nullptr;
}

// Choices not named here, such as the mode, the filters, the saved tables and the regressors,
// survive from the last run, so that a run from the menu can offer them again. optionsGiven has to
// be cleared here because parse returns before its own reset when the list is empty, and
// x12Procedure then uses it to decide on the sheet.
void X12Options::resetForRun()
{
    optionsGiven = false;
    sigmaLow = 1.5;
    sigmaHigh = 2.5;
    tableType = 2;
    x11Easter = appendForecasts = false;
    finalOutliers = force = 3;
    estimationSample.reset();
    specFile = vstring();
    graphicsFolder = vstring();
    forecastLead = forecastBack = -1;
    plotSpectra = graphicsFolderGiven = false;
}

// Compares against upper-case words only. Values outside their set or range fall back to the
// default without an error; when a key is repeated, the later one wins for the field it sets.
void X12Options::parse(const std::vector<vstring> &options)
{
    if (options.empty())
        return;
    // Any option at all, even an unknown one, drops the choices kept from the last run, so a typed
    // command does not depend on what ran before it.
    resetOptions();
    SeriesExpressionHook &expressions = seriesExpressionHook();
    // Turns a forecast length into 0..60, or -1 for none. 12 stays 12 and 0 stays 0, but 61 and -5
    // both become -1.
    auto span = [&](const std::string &value) {
        const long n = expressions.evaluateIntegerExpression(vstring(value.c_str()));
        return n >= 0 && n <= 60 ? static_cast<int>(n) : -1;
    };
    for (const vstring &option : options) {
        const std::string text = option.toStdString();
        // The first equals sign divides key from value; later ones stay in the value, so a quoted
        // model or regressor text may contain them.
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) {
            const std::string word = trim(text);
            // Points at the member a bare word switches on. It stays null for an unknown word,
            // which then changes nothing and does not count as a given option.
            bool *flag = nullptr;
            if (word == "B" || word == "BEST")
                flag = &best;
            else if (word == "OUTSMPL")
                flag = &outOfSample;
            else if (word == "C" || word == "CHECK")
                flag = &check;
            else if (word == "EA")
                flag = &x11Easter;
            else if (word == "ES")
                flag = &estimate;
            else if (word == "F")
                flag = &appendForecasts;
            else if (word == "H" || word == "HISTORY")
                flag = &history;
            else if (word == "O" || word == "OUTLIER")
                flag = &outlier;
            else if (word == "SS" || word == "SSPAN")
                flag = &slidingSpans;
            else if (word == "AICX11")
                flag = &aicX11;
            else if (word == "AICREG")
                flag = &aicRegression;
            else if (word == "PLOTSPECTRA")
                flag = &plotSpectra;
            if (flag) {
                *flag = true;
                optionsGiven = true;
            }
            continue;
        }
        const std::string key = trim(text.substr(0, equals));
        const std::string value = trim(text.substr(equals + 1));
        bool known = true;
        if (key == "MODE") {
            // Any value not listed gives 0, the multiplicative mode.
            mode = (value == "A" || value == "ADD")         ? 1
                   : (value == "P" || value == "PSEUDOADD") ? 2
                   : (value == "L" || value == "LOGADD")    ? 3
                                                            : 0;
        } else if (key == "FILTER" || key == "SEASONALMA") {
            // The order fixes the numbers: index 0 is stored as 1, so S3X9 at index 3 gives 4.
            // commandText and specText look their names up with the number minus one, so the three
            // lists must keep the same order.
            const char *const names[] = {"S3X1", "S3X3", "S3X5", "S3X9", "S3X15", "STABLE"};
            seasonalFilter = 0;
            for (int i = 0; i < 6; ++i)
                if (value == names[i])
                    seasonalFilter = i + 1;
            if (value == "X11" || value == "X11DEFAULT")
                seasonalFilter = 7;
        } else if (key == "HMA" || key == "TRENDMA") {
            const long n = expressions.evaluateIntegerExpression(vstring(value.c_str()));
            // The remainder test also refuses negative odd numbers, since -13 % 2 is -1 in C++. 13
            // is kept, while 12, 1 and 103 become 0, the automatic length.
            trendFilter = (n % 2 == 1 && n >= 3 && n <= 101) ? static_cast<int>(n) : 0;
        } else if (key == "SIGL" || key == "SIGH") {
            // Only the sign is tested here. The two limits may arrive in either order, so whether
            // the low one lies below the high one is left to validate.
            const double v = expressions.evaluateScalarExpression(vstring(value.c_str()));
            const bool low = key == "SIGL";
            (low ? sigmaLow : sigmaHigh) = v > 0 ? v : (low ? 1.5 : 2.5);
        } else if (key == "TYPE") {
            tableType = value == "SUMMARY" ? 0 : value == "TREND" ? 1 : 2;
        } else if (key == "FINAL") {
            // AO and LS are the two values recognised here; anything else means none.
            finalOutliers = value == "AO" ? 0 : value == "LS" ? 1 : 3;
        } else if (key == "FORCE") {
            force = value == "TOTALS" ? 0 : value == "ROUND" ? 1 : value == "BOTH" ? 2 : 3;
        } else if (key == "FLEAD" || key == "MAXLEAD") {
            forecastLead = span(value);
        } else if (key == "FBACK" || key == "MAXBACK") {
            forecastBack = span(value);
        } else if (key == "AMDL") {
            // B and F choose an automatic model and mark the model as coming from a file. Any
            // other value switches the automatic choice off and leaves arimaKind as it was.
            if (value == "B" || value == "F") {
                automaticModel = value == "B" ? 0 : 1;
                arimaKind = 2;
            } else {
                automaticModel = 2;
            }
        } else if (key == "TF" || key == "TRANSFORM") {
            if (value == "LOGIT") {
                transform = 0;
            } else if (value == "AUTO") {
                transform = 1;
            } else if (isNumberText(value)) {
                // A number means a Box-Cox power: TF=0.5 stores transform 3 and power 0.5. The
                // words are tested first, and a value that is neither a known word nor a number
                // means no transformation.
                transform = 3;
                power = expressions.evaluateScalarExpression(vstring(value.c_str()));
            } else {
                transform = 2;
            }
        } else if (key == "SAVE") {
            saveTables = unquoted(value);
        } else if (key == "SFILE") {
            specFile = unquoted(value);
        } else if (key == "MFILE") {
            modelFile = unquoted(value);
        } else if (key == "X11REG") {
            x11Regressors = unquoted(value);
        } else if (key == "REG") {
            regressors = unquoted(value);
        } else if (key == "ARIMA") {
            arimaModel = unquoted(value);
            // ARIMA and AMDL may both be read without complaint; validate refuses the pair once
            // all options are in.
            arimaKind = 1;
        } else if (key == "MODELSMPL") {
            modelSampleText = unquoted(value);
        } else if (key == "GDIR") {
            std::string folder = unquoted(value).toStdString();
            // Removes one trailing separator of either kind, so that /tmp/g/ and /tmp/g name the
            // folder in the same way.
            if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
                folder.pop_back();
            graphicsFolder = vstring(folder.c_str());
            graphicsFolderGiven = true;
        } else {
            known = false;
        }
        // A known key counts as given even if its value fell back to the default: MODE=XYZ still
        // keeps x12Procedure from opening the options sheet.
        if (known)
            optionsGiven = true;
    }
}

// Split afresh from saveTables at each call, so names that validate appends are seen at once. The
// typed order is kept, and outputSeriesNames and readResults both rely on it to pair tables with
// series.
std::vector<std::string> X12Options::savedTableWords() const
{
    std::vector<std::string> found;
    for (const std::string &word : words(saveTables.toStdString()))
        found.push_back(upper(word));
    return found;
}

// Compares whole words, so D1 is not found in a list that holds only D11.
bool X12Options::isTableSaved(const vstring &table) const
{
    const std::string wanted = upper(table.toStdString());
    for (const std::string &word : savedTableWords())
        if (word == wanted)
            return true;
    return false;
}

// Runs after parse or after the sheet, and changes the record as it goes: file names become the
// paths found, bad limits become defaults, and missing parts are filled in. The first failing
// check ends it, and what was changed before that stays changed.
bool X12Options::validate()
{
    // An expression that failed during parse left its error pending; it is caught here before any
    // file or folder is touched.
    if (errorPending())
        return false;
    if (baseName.isEmpty() || baseName.length() > 20) {
        setErrorCode(errX12BaseName);
        return false;
    }
    // Table names become file names in the temporary folder: letters and digits only.
    for (const std::string &word : savedTableWords()) {
        bool plain = word.size() <= 8;
        for (char c : word)
            plain = plain && std::isalnum(static_cast<unsigned char>(c));
        if (!plain) {
            setErrorWithText(errInvalidArgument, vstring(word.c_str()), vstring());
            return false;
        }
    }
    // The sheet's answers arrive through fromTransfer and not through parse, so the range is
    // tested again here. A bad length silently becomes automatic.
    if (!(trendFilter % 2 == 1 && trendFilter >= 3 && trendFilter <= 101))
        trendFilter = 0;
    // Both limits go back together, since one default beside an odd partner could still be out of
    // order: SIGL=3 with the default high of 2.5 ends as 1.5 and 2.5. Written as negations, the
    // tests also catch NaN.
    if (!(sigmaLow > 0) || !(sigmaHigh > sigmaLow)) {
        sigmaLow = 1.5;
        sigmaHigh = 2.5;
    }
    // For the spec file only the file itself is checked; for the model file its folder must pass
    // checkX12Directory as well.
    if (!specFile.isEmpty() && !checkInputFile(specFile, false))
        return false;
    if (!modelFile.isEmpty() && !checkInputFile(modelFile, true))
        return false;
    if (!graphicsFolder.isEmpty()) {
        std::string folder = graphicsFolder.toStdString();
        // A folder that already exists is fine, so EEXIST is not a failure. mkdir makes the last
        // level only, hence a missing parent folder is reported as an error. Mode 0700 limits a
        // new folder to its owner.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            const std::string detail = folder + " " + std::strerror(errno);
            setErrorWithText(errCannotCreateFolder, vstring(), vstring(detail.c_str()));
            return false;
        }
        if (!checkX12Directory(folder))
            return false;
        graphicsFolder = vstring(folder.c_str());
    }
    // The sample can be checked only against a run under way, so without a run sample and a source
    // series this step is skipped.
    if (!modelSampleText.isEmpty() && runSample && source) {
        // Cleared before the checks and set again only after they pass. A refused text therefore
        // leaves no sample behind, and specText writes no modelspan without one.
        estimationSample.reset();
        workfile *wf = currentWorkfile();
        auto made = std::make_unique<sample>(-1, nullptr);
        const vstring name = modelSampleText.upperCased();
        // The text is tried first as the name of a sample object in the workfile, and read as a
        // sample description only if no such object is found.
        auto *named = wf ? dynamic_cast<sample *>(wf->findObject(name, 1, false)) : nullptr;
        if (named) {
            (void)made->assign(*named);
        } else if (!made->parse(name, 0)) {
            return false;
        }
        (void)made->excludeMissingOfSeries(
            std::span<const double>(source->storage(), static_cast<std::size_t>(source->length())),
            0);
        if (errorPending())
            return false;
        // An unbroken sample includes as many observations as its ends span: from 12 to 71 that is
        // 60. One gap makes the count smaller. An empty sample is refused too.
        const bool continuous =
            made->included() > 0 && made->included() == made->last() - made->first() + 1;
        if (!continuous || made->first() < runSample->first() || made->last() > runSample->last()) {
            setErrorCode(errX12EstimationSample);
            return false;
        }
        estimationSample = std::move(made);
    }
    // An in-line model and an automatic choice exclude each other.
    if (!arimaModel.isEmpty() && automaticModel != 2) {
        setErrorCode(errX12ArimaAndAutomatic);
        return false;
    }
    if (slidingSpans && history) {
        setErrorCode(errX12SpansAndHistory);
        return false;
    }
    // Filled in after the file check above, so this default path does not go through
    // checkInputFile.
    if (automaticModel != 2 && modelFile.isEmpty())
        modelFile = vstring(joinPath(seasonalProgramFolder(), "X12A.MDL").c_str());
    // Plotting needs at least one spectrum table, so both are added when neither is listed. The
    // leading blank separates them from the last name; with nothing saved before, the text starts
    // with a blank, which the word splitting ignores.
    if (plotSpectra && !isTableSaved(vstring("SP1")) && !isTableSaved(vstring("SP2")))
        saveTables = saveTables + " SP1 SP2";
    return true;
}

// An empty list is also the proper result when nothing but spectra is saved, so the caller must
// look at the pending error to tell a failure from that.
std::vector<vstring> X12Options::outputSeriesNames(const vstring &sourceName) const
{
    std::vector<vstring> names;
    if (errorPending())
        return names;
    const std::string base = baseName.toStdString();
    const std::string own = upper(sourceName.toStdString());
    for (const std::string &word : savedTableWords()) {
        if (word == "SP1" || word == "SP2")
            continue;
        // Four tables get a speaking suffix, the others their own name: with base GDP, D11 gives
        // GDP_SA and B1 gives GDP_B1.
        const std::string name = word == "D11"   ? base + "_SA"
                                 : word == "D10" ? base + "_SF"
                                 : word == "D12" ? base + "_TC"
                                 : word == "D13" ? base + "_IR"
                                                 : base + "_" + word;
        // Compared in upper case, so a base name that differs from the source in letter case alone
        // cannot make the run overwrite its own input.
        if (upper(name) == own) {
            setErrorWithText(errSameDestination, vstring(), vstring("Use a different base name"));
            return {};
        }
        names.emplace_back(name.c_str());
    }
    return names;
}

// Each piece is appended with a trailing comma, and the last comma is removed at the end. The
// result is lower case, while parse compares upper-case words, so the text must be upper-cased
// before it can be read back.
vstring X12Options::commandText() const
{
    std::string text;
    const auto quoted = [&](const char *key, const vstring &value) {
        if (!value.isEmpty())
            text += std::string(key) + "=\"" + value.toStdString() + "\",";
    };
    if (mode >= 1 && mode <= 3)
        text += mode == 1 ? "MODE=A," : mode == 2 ? "MODE=P," : "MODE=L,";
    if (seasonalFilter >= 1 && seasonalFilter <= 7) {
        const char *const names[] = {"S3X1", "S3X3", "S3X5", "S3X9", "S3X15", "STABLE", "X11"};
        text += std::string("FILTER=") + names[seasonalFilter - 1] + ",";
    }
    if (trendFilter != 0)
        text += "HMA=" + std::to_string(trendFilter) + ",";
    if (forecastLead != -1)
        text += "FLEAD=" + std::to_string(forecastLead) + ",";
    if (forecastBack != -1)
        text += "FBACK=" + std::to_string(forecastBack) + ",";
    // Comparing doubles for equality works here because the defaults are the very same literals,
    // and 1.5 and 2.5 are exact in binary.
    if (sigmaLow != 1.5)
        text += "SIGL=" + numberText(sigmaLow) + ",";
    if (sigmaHigh != 2.5)
        text += "SIGH=" + numberText(sigmaHigh) + ",";
    if (tableType == 0 || tableType == 1)
        text += tableType == 0 ? "TYPE=SUMMARY," : "TYPE=TREND,";
    if (x11Easter)
        text += "EA,";
    if (appendForecasts)
        text += "F,";
    if (finalOutliers == 0 || finalOutliers == 1)
        text += finalOutliers == 0 ? "FINAL=AO," : "FINAL=LS,";
    if (force >= 0 && force <= 2)
        text += force == 0 ? "FORCE=TOTALS," : force == 1 ? "FORCE=ROUND," : "FORCE=BOTH,";
    if (automaticModel == 0 || automaticModel == 1)
        text += automaticModel == 0 ? "AMDL=B," : "AMDL=F,";
    if (transform == 0 || transform == 1)
        text += transform == 0 ? "TF=LOGIT," : "TF=AUTO,";
    if (transform == 3)
        text += "TF=" + numberText(power) + ",";
    quoted("SFILE", specFile);
    quoted("MFILE", modelFile);
    if (!saveTables.isEmpty()) {
        std::string save = saveTables.toStdString();
        // Drops trailing blanks inside the quotes. For a text of blanks only, npos + 1 wraps to 0
        // and everything is erased.
        save.erase(save.find_last_not_of(' ') + 1);
        text += "SAVE=\"" + save + "\",";
    }
    quoted("X11REG", x11Regressors);
    quoted("REG", regressors);
    quoted("ARIMA", arimaModel);
    // Written only while the checked sample exists, so x12Procedure has to ask for this text
    // before its Release guard clears that sample.
    if (!modelSampleText.isEmpty() && estimationSample)
        quoted("MODELSMPL", modelSampleText);
    const std::pair<bool, const char *> words[] = {
        {best, "B,"},          {outOfSample, "OUTSMPL,"}, {check, "C,"},
        {estimate, "ES,"},     {history, "H,"},           {outlier, "O,"},
        {slidingSpans, "SS,"}, {aicX11, "AICX11,"},       {aicRegression, "AICREG,"}};
    for (const auto &[set, word] : words)
        if (set)
            text += word;
    // With every choice at its default there is no comma to remove and the text stays empty;
    // x12Procedure then writes the command without parentheses.
    if (!text.empty())
        text.pop_back();
    return vstring(lower(text).c_str());
}

// Keeps a word only if the whole of it, lower-cased, is in the chosen list: "TD Easter other"
// gives "td easter ". Order and repeats are kept, and no match gives an empty string.
std::string aicTestList(const vstring &regressors, bool forX11)
{
    const char *const x11Names[] = {"td", "tdstock", "td1coef", "easter", "user"};
    const char *const arimaNames[] = {"td",          "tdnolpyear", "tdstock", "td1coef",
                                      "td1nolpyear", "easter",     "user"};
    std::string list;
    for (const std::string &word : words(regressors.toStdString())) {
        const std::string w = lower(word);
        bool allowed = false;
        if (forX11) {
            for (const char *name : x11Names)
                allowed = allowed || w == name;
        } else {
            for (const char *name : arimaNames)
                allowed = allowed || w == name;
        }
        if (allowed)
            list += w + " ";
    }
    return list;
}

} // namespace zolvin
