// zolvin_ini.cpp: the settings object's keys, single-key reads and writes, recent files and default
// database.
#include "core/settings/zolvin_ini.h"

#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "platform/fs/file_system_calls.h"
#include "platform/settings/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Whether the document holds every key with its value already, so that
// writing would change nothing: the file is then left as it is.
bool holdsEntries(const platform::IniDocument &document, SettingsSection section,
                  const SettingsKey *keys, const vstring *values, int count)
{
    // A key that is absent counts as different even when the new value is empty, so the key still
    // gets written.
    for (int i = 0; i < count; ++i) {
        const std::optional<std::string> value =
            document.value(settingsSectionName(section), settingsKeyName(keys[i]));
        if (!value || *value != values[i].toStdString())
            return false;
    }
    return true;
}

// Whether the file at path may no longer hold the kept text: it is gone, or
// of another size (another run or the user wrote it). One status call, where
// reading the file again would open, lock and read it.
bool fileMayDiffer(const std::string &path, const platform::IniDocument &document)
{
    platform::FileStatus status;
    int error = 0;
    // A failed status call counts as a difference. That costs one more read of the file, never a
    // skipped write.
    if (!platform::fileSystemCalls().status(path, status, error))
        return true;
    return status.size != static_cast<std::int64_t>(document.text().size());
}

constexpr const char *settingsFileName = "Zolvin32.ini";

// Indexed by the numeric value of SettingsSection, so the order here must follow that enum.
constexpr const char *sectionNames[] = {"Printers", "Options", "Position", "Macintosh", "History"};

// In the order of SettingsKey. "GLableH" is the key's real spelling. "Metafile Type" names
// two keys: the picture export's type in [Options] and the default database in [History].
constexpr const char *keyNames[] = {
    "WarnWorkFile",
    "WarnMatrix",
    "WarnList",
    "WarnGraph",
    "WarnEquation",
    "WarnEdit",
    "OneUnWorkfile",
    "OneUnMatrix",
    "OneUnList",
    "OneUnGraph",
    "OneUnEquation",
    "OneUnEdit",
    "Command Focus",
    "ButtonBar",
    "WF LowerCase",
    "Backup WF",
    "Backup DB",
    "Backup PRG",
    "Auto Label",
    "DateFormat",
    "FrequencyConversion",
    "Error Box",
    "Verbose Programs",
    "Series Table",
    "Group Table",
    "Dense Table",
    "Freq in Date Format",
    "DB Storage Options",
    "Max Iterations",
    "Convergence",
    "Estimation Options",
    "Metafile Kern",
    "Metafile Color",
    "Metafile Dlg",
    "Metafile Type",
    "GLableH",
    "GLabelW",
    "GLabelI",
    "GLabel Font",
    "EFH",
    "EFW",
    "EFI",
    "Editor Font",
    "WFH",
    "WFW",
    "WFI",
    "Workfile Font",
    "TFH",
    "TFW",
    "TFI",
    "Table Font",
    "PFH",
    "PFW",
    "PFI",
    "Printer Font",
    "X",
    "Y",
    "W",
    "H",
    "Max",
    "EdV",
    "Path",
    "F0",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "Metafile Type",
    "Printer",
    "Port",
    "BorderBox",
    "Text Orientation",
    "Graph Orientation",
    "Graph Scale",
    "Scale Percent",
    "Driver",
    "Graph Position",
    "Color Graph",
    "Graph Contrast",
    "Private Driver",
    "Graph Defaults",
    "Version",
    "PrinterResolution",
    "HPrinterRes",
    "VPrinterRes",
    "Default Database",
    "Dialog LowerCase",
    "Output LowerCase",
    "Sheet LowerCase",
    "Default DB Format",
    "DB Spec",
    "Graph Picture",
};
// The asserts catch a name added or left out, but not two names swapped: that would still compile
// and would read and write values under the wrong keys.
static_assert(std::size(keyNames) == static_cast<std::size_t>(SettingsKey::count));
static_assert(std::size(keyNames) == 97);

// Both hooks are null until their setters below are called, so each use tests the pointer first.
FrameRefresher frameRefresher = nullptr;
GraphDefaultsLoader graphDefaultsLoader = nullptr;

void refreshFrame()
{
    if (frameRefresher)
        frameRefresher();
}

// The extension of a file name: from its last '.' when that is among the last
// four characters and after the last folder separator; empty otherwise.
std::string_view recentFileExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // The four characters include the dot: "a.prg" passes with ".prg", while "a.html" has five and
    // gives no extension.
    if (dot == std::string_view::npos || name.size() - dot > 4)
        return {};
    // A dot in a folder name does not count: in "/my.d/x" the last separator comes after the dot,
    // so the file has no extension.
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos && separator > dot)
        return {};
    return name.substr(dot);
}

// Whether addRecentFile's kind test takes the name.
bool isRecentFileKind(const vstring &name)
{
    const std::string_view extension = recentFileExtension(name.view());
    if (extension.empty())
        return false;
    for (const char *kind : {".ZF1", ".PRG", ".TXT", ".WF"})
        if (equalsIgnoringCase(extension, kind))
            return true;
    // Other extensions count only when the registry knows the name as a database kept in a file. A
    // name without an extension has already been refused above, so an alias does not reach this
    // test.
    DatabaseRegistry &registry = databaseRegistry();
    const int format = registry.getDatabaseFormat(name);
    return format != 0 && registry.isFileDatabaseFormat(format);
}

// While a program runs or an error is pending, the recent list stays as it is, both in memory and
// in the file.
bool mayChangeRecentFiles()
{
    return !programState().programRunning && !errorPending();
}

} // namespace

const char *settingsSectionName(SettingsSection section)
{
    return sectionNames[static_cast<int>(section)];
}

const char *settingsKeyName(SettingsKey key)
{
    return keyNames[static_cast<int>(key)];
}

SettingsKey recentFileKey(int index)
{
    // This needs the recent file keys to follow f0 in SettingsKey without a gap. The index is not
    // checked, so callers keep it from 0 to below recentFileCount.
    return static_cast<SettingsKey>(static_cast<int>(SettingsKey::f0) + index);
}

double clampConvergence(double x)
{
    // NA goes back unchanged, so the caller can still recognise it. Other values are held to the
    // range: 0 becomes 1e-24 and 1 becomes 0.2.
    if (isNA(x))
        return x;
    return std::clamp(x, 1e-24, 0.2);
}

TZolvinIni::TZolvinIni() : printerFont(defaultPrinterFont()) {}

vstring TZolvinIni::settingsFilePath() const
{
    // An empty result means there is no settings folder; writeEntries tests for it and refuses to
    // save.
    if (iniPath.isEmpty())
        return {};
    vstring path = iniPath;
    // A separator is added only when the folder lacks one, so "/home/u" and "/home/u/" name the
    // same file and the path comparison in settingsDocument sees no change.
    if (path[path.length() - 1] != '/')
        path.appendChar('/');
    return path.appendCString(settingsFileName);
}

const platform::IniDocument &TZolvinIni::settingsDocument() const
{
    const std::string file = settingsFilePath().toStdString();
    // The file is parsed at the first read and then kept, so reading many keys at start-up opens
    // it once. The path it came from is kept too, so a change of iniPath makes the next read load
    // the other file.
    if (!settingsDocument_ || documentPath_ != file) {
        // A missing or unreadable file reads as an empty one: every key at its default.
        platform::IniDocument document;
        std::string failure;
        if (!file.empty())
            (void)platform::loadIniDocument(file, document, failure);
        settingsDocument_ = std::move(document);
        documentPath_ = file;
    }
    return *settingsDocument_;
}

vstring TZolvinIni::readVstring(SettingsSection section, SettingsKey key) const
{
    // "none" stands both for no settings folder and for a missing key, so callers compare with it.
    // A value stored as the text "none" therefore reads as not set.
    if (iniPath.isEmpty())
        return "none";
    return vstring(settingsDocument()
                       .value(settingsSectionName(section), settingsKeyName(key))
                       .value_or("none"));
}

int TZolvinIni::readInt(SettingsSection section, SettingsKey key, int defaultValue) const
{
    if (iniPath.isEmpty())
        return defaultValue;
    const std::optional<std::string> text =
        settingsDocument().value(settingsSectionName(section), settingsKeyName(key));
    return text ? platform::parseProfileInt(*text, defaultValue) : defaultValue;
}

// The single-value writers and the savers below all end here. Keys and values are parallel arrays
// of count items in one section. True means the file holds the values, whether or not a save was
// needed; false means there is no folder or the save failed, and the reason goes to the console.
bool TZolvinIni::writeEntries(SettingsSection section, const SettingsKey *keys,
                              const vstring *values, int count)
{
    const vstring file = settingsFilePath();
    if (file.isEmpty()) {
        traceToConsole("settings not saved: no settings folder");
        return false;
    }
    // Before a write is judged unneeded, a file changed behind this object's
    // back is read again.
    if (settingsDocument_ && fileMayDiffer(file.toStdString(), *settingsDocument_))
        settingsDocument_.reset();
    // This call also loads the document when none is kept or it was just reset, so
    // settingsDocument_ is filled when the code below uses it.
    if (holdsEntries(settingsDocument(), section, keys, values, count))
        return true;
    std::vector<platform::IniEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(
            {settingsSectionName(section), settingsKeyName(keys[i]), values[i].toStdString()});
    // The save reads the file afresh, so keys another run wrote meanwhile are
    // kept; the text kept here takes the same keys.
    std::string failure;
    if (platform::writeProfileEntries(file.toStdString(), entries, failure)) {
        // The kept text changes only after a successful save. If it changed earlier, a failed save
        // would leave the new values here, and the next try could be judged unneeded.
        for (const platform::IniEntry &entry : entries)
            settingsDocument_->setValue(entry.section, entry.key, entry.value);
        return true;
    }
    traceToConsole(("settings not saved: " + failure).c_str());
    return false;
}

bool TZolvinIni::writeString(SettingsSection section, SettingsKey key, const char *text)
{
    const vstring value(text);
    return writeEntries(section, &key, &value, 1);
}

bool TZolvinIni::writeVstring(SettingsSection section, SettingsKey key, const vstring &text)
{
    return writeEntries(section, &key, &text, 1);
}

bool TZolvinIni::writeInt(SettingsSection section, SettingsKey key, int value)
{
    const vstring text = formatInt(value);
    return writeEntries(section, &key, &text, 1);
}

void TZolvinIni::readGraphSettings()
{
    metafileKern = readInt(SettingsSection::options, SettingsKey::metafileKern, 1) != 0;
    metafileColor = readInt(SettingsSection::options, SettingsKey::metafileColor, 1) != 0;
    metafileDialog = readInt(SettingsSection::options, SettingsKey::metafileDialog, 0) != 0;
    metafileFourth = readInt(SettingsSection::options, SettingsKey::metafileFourth, 1) != 0;
    // Without a loader, without a folder or with an error pending, only the four flags above are
    // set and the graph defaults stay untouched.
    if (!graphDefaultsLoader || iniPath.isEmpty() || errorPending())
        return;
    vstring graphFile = iniPath;
    graphDefaultsLoader(graphFile.appendCString("/Graph.ini"));
    // A converter: without the file, or with a damaged one, the graph code
    // keeps its own defaults, which is the answer, so the loader's error
    // (raised inside this call: none was pending before) is cleared. A user
    // break or out of memory is no answer and stays.
    (void)dropRecoverableError();
}

void TZolvinIni::readWindowOptions()
{
    const auto flag = [this](SettingsKey key, int defaultValue) {
        return readInt(SettingsSection::options, key, defaultValue) != 0;
    };
    // The warnings all default to on. Of the one-untitled flags, those for matrices and graphs
    // default to off and the others to on.
    warnWorkfile = flag(SettingsKey::warnWorkfile, 1);
    oneUntitledWorkfile = flag(SettingsKey::oneUnWorkfile, 1);
    warnMatrix = flag(SettingsKey::warnMatrix, 1);
    oneUntitledMatrix = flag(SettingsKey::oneUnMatrix, 0);
    warnList = flag(SettingsKey::warnList, 1);
    oneUntitledList = flag(SettingsKey::oneUnList, 1);
    warnGraph = flag(SettingsKey::warnGraph, 1);
    oneUntitledGraph = flag(SettingsKey::oneUnGraph, 0);
    warnEquation = flag(SettingsKey::warnEquation, 1);
    oneUntitledEquation = flag(SettingsKey::oneUnEquation, 1);
    warnEdit = flag(SettingsKey::warnEdit, 1);
    oneUntitledEdit = flag(SettingsKey::oneUnEdit, 1);
    workfileLowerCase = flag(SettingsKey::workfileLowerCase, 1);
    commandFocus = flag(SettingsKey::commandFocus, 0);
    // The two focus flags are kept as opposites, here and in readOptions, so whoever changes one
    // must set the other.
    noCommandFocus = !commandFocus;
    // These three take fixed values and are not read from the file, although the key table has
    // names for them. The assignment to textCaseFlags() then hands them to the text code, so it
    // has to come after they are set.
    dialogLowerCase = true;
    outputLowerCase = false;
    sheetLowerCase = false;
    textCaseFlags() = TextCaseFlags{dialogLowerCase, outputLowerCase, sheetLowerCase};
}

void TZolvinIni::saveWindowOptions()
{
    // Keys and flags pair up by position, and the assert below checks only that the lengths agree.
    // A new option must go to the same place in both lists. buttonBar is saved here but read by
    // readOptions, not by readWindowOptions.
    const SettingsKey keys[] = {
        SettingsKey::warnWorkfile,      SettingsKey::oneUnWorkfile, SettingsKey::warnMatrix,
        SettingsKey::oneUnMatrix,       SettingsKey::warnList,      SettingsKey::oneUnList,
        SettingsKey::warnGraph,         SettingsKey::oneUnGraph,    SettingsKey::warnEquation,
        SettingsKey::oneUnEquation,     SettingsKey::warnEdit,      SettingsKey::oneUnEdit,
        SettingsKey::workfileLowerCase, SettingsKey::commandFocus,  SettingsKey::buttonBar,
    };
    const bool flags[] = {warnWorkfile,      oneUntitledWorkfile, warnMatrix, oneUntitledMatrix,
                          warnList,          oneUntitledList,     warnGraph,  oneUntitledGraph,
                          warnEquation,      oneUntitledEquation, warnEdit,   oneUntitledEdit,
                          workfileLowerCase, commandFocus,        buttonBar};
    static_assert(std::size(keys) == std::size(flags));
    std::array<vstring, std::size(keys)> values;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = flags[i] ? "1" : "0";
    // One call for the whole set means one comparison with the file and at most one save.
    writeEntries(SettingsSection::options, keys, values.data(), static_cast<int>(values.size()));
}

void TZolvinIni::saveFramePlacement(const FramePlacement &frame)
{
    std::vector<SettingsKey> keys;
    std::vector<vstring> values;
    // A maximized or minimized window does not show its normal place and size, so the four stored
    // values are left alone and still describe the last normal window.
    if (!frame.maximized && !frame.minimized) {
        // One negative coordinate marks both as 6000. That is above the limit of 2000 in
        // readFramePlacement, so the next start puts the window at 10, 5, while the width and
        // height are still kept.
        const bool offScreen = frame.x < 0 || frame.y < 0;
        keys = {SettingsKey::x, SettingsKey::y, SettingsKey::width, SettingsKey::height};
        values = {formatInt(offScreen ? 6000 : frame.x), formatInt(offScreen ? 6000 : frame.y),
                  formatInt(frame.width), formatInt(frame.height)};
    }
    // These two are written in every state. A minimized window that is not flagged as maximized
    // stores 0 here.
    keys.push_back(SettingsKey::maximized);
    values.push_back(formatInt(frame.maximized ? 1 : 0));
    keys.push_back(SettingsKey::commandWindowHeight);
    values.push_back(formatInt(frame.commandWindowHeight));
    writeEntries(SettingsSection::position, keys.data(), values.data(),
                 static_cast<int>(keys.size()));
}

bool TZolvinIni::isAbsoluteFolder(const vstring &path)
{
    // Only blanks at the end are forgiven: "/tmp " passes, but " /tmp" starts with a blank and is
    // refused.
    const vstring folder = path.trimmedRight();
    return !folder.isEmpty() && folder[0] == '/';
}

bool TZolvinIni::setDefaultPath(const vstring &path, bool save)
{
    // A refused path raises errIllegalPath and leaves currentFolder as it was. readWorkingFolder
    // tests the path first, so start-up raises no such error.
    if (!isAbsoluteFolder(path)) {
        setErrorWithText(errIllegalPath, vstring(), path);
        return false;
    }
    vstring folder = path.trimmedRight();
    // "/home/u//" becomes "/home/u", while the root "/" stays because the loop stops at one
    // character.
    while (folder.length() > 1 && folder[folder.length() - 1] == '/')
        folder = folder.left(folder.length() - 1);
    currentFolder = folder;
    if (!save)
        return true;
    // True means the folder was accepted: the result of this write is not passed on, and a failed
    // save is only traced. With save false neither the file nor the frame is touched.
    writeVstring(SettingsSection::position, SettingsKey::path, currentFolder);
    refreshFrame();
    return true;
}

// The name is taken by value because a caller could pass a reference into recentFiles, and the
// rotation would change the text behind it.
void TZolvinIni::placeOnTop(vstring name)
{
    auto found = std::find(recentFiles.begin(), recentFiles.end(), name);
    if (found == recentFiles.end())
        found = recentFiles.end() - 1; // the oldest falls off
    // The slots up to the found one move down by one and that slot comes to the front: placing C
    // in A, B, C, D gives C, A, B, D. A new name reuses the last slot in the same way, so the list
    // keeps its length and a listed name is not doubled.
    std::rotate(recentFiles.begin(), found, found + 1);
    recentFiles[0] = name;
}

void TZolvinIni::writeRecentFiles()
{
    std::array<SettingsKey, recentFileCount> keys;
    // Every slot is written, empty ones too, so a key does not keep an older name; readRecentFiles
    // passes over the empty values.
    for (int i = 0; i < recentFileCount; ++i)
        keys[i] = recentFileKey(i);
    writeEntries(SettingsSection::history, keys.data(), recentFiles.data(), recentFileCount);
}

void TZolvinIni::addRecentFile(const vstring &name, bool checkKind)
{
    if (!mayChangeRecentFiles())
        return;
    vstring file = name.trimmed();
    // The list holds names without quotes, and nextRecentFile adds them on the way out. The empty
    // test comes after trimming and unquoting because a name may turn out empty only then.
    file.unquote();
    if (file.isEmpty() || (checkKind && !isRecentFileKind(file)))
        return;
    placeOnTop(file);
    writeRecentFiles();
}

void TZolvinIni::addRecentDatabase(const DBSpec &entry)
{
    if (!mayChangeRecentFiles())
        return;
    DatabaseRegistry &registry = databaseRegistry();
    // A database in a file is listed by its path. A server database is listed by its alias, and
    // only when the registry has that alias, since the list keeps one text per entry and the name
    // must lead back to the database. Others are not listed.
    if (registry.isFileDatabaseFormat(entry.format)) {
        if (entry.path.isEmpty())
            return;
        placeOnTop(entry.path);
    } else if (!entry.alias.isEmpty() && registry.isRegisteredAlias(entry.alias)) {
        placeOnTop(entry.alias);
    } else {
        return;
    }
    writeRecentFiles();
}

void TZolvinIni::readRecentFiles()
{
    int count = 0;
    // All slots are cleared first, so those past the last name read stay empty, which is how
    // nextRecentFile knows the end.
    for (vstring &entry : recentFiles)
        entry.clear();
    for (int i = 0; i < recentFileCount; ++i) {
        const vstring file = readVstring(SettingsSection::history, recentFileKey(i));
        if (!file.isEmpty() && file != "none")
            recentFiles[count++] = file;
    }
}

vstring TZolvinIni::firstRecentFile()
{
    // The position lives in the settings object, so only one walk can run at a time: call this
    // first, then nextRecentFile until it returns an empty text.
    recentIndex = 0;
    return nextRecentFile();
}

vstring TZolvinIni::nextRecentFile()
{
    if (recentIndex >= recentFileCount)
        return {};
    const vstring &file = recentFiles[recentIndex++];
    if (file.isEmpty())
        return {};
    // The quotes go on a copy, so the stored name stays plain and placeOnTop can still match it.
    vstring quoted = file;
    return quoted.quote();
}

vstring TZolvinIni::defaultDatabaseName() const
{
    if (defaultDatabase.alias.isEmpty())
        return "none";
    // Lower case is made in a copy, so "MACRO" is returned as "macro" while the stored alias keeps
    // its case.
    vstring name = defaultDatabase.alias;
    char *text = name.chars();
    for (int i = 0; i < name.length(); ++i)
        text[i] = asciiLower(text[i]);
    return name;
}

void TZolvinIni::setDefaultDatabase(const DBSpec &entry)
{
    DatabaseRegistry &registry = databaseRegistry();
    // The alias is tried before the path. When either is found, the registry's own entry is used
    // in place of the caller's, so fields the caller left out are filled in.
    const DBSpec *found = registry.findDatabaseEntry(entry.alias);
    if (!found)
        found = registry.findDatabaseEntry(entry.path);
    DBSpec chosen;
    // The registry owns what found points to, so its fields are copied and no pointer is kept.
    DBSpec::assign(found ? *found : entry, chosen);
    // An entry known only by its path gets its alias from the registry. If there is none the alias
    // stays empty, and defaultDatabaseName answers "none" although a path is set.
    if (chosen.alias.isEmpty() && !chosen.path.isEmpty())
        chosen.alias = registry.resolveDatabaseName(chosen.path);
    // The default in memory changes even when the entry cannot be written as text. In that case
    // the file keeps its earlier entry, and the next start reads that one.
    defaultDatabase = chosen;
    if (chosen.hasTextForm())
        writeVstring(SettingsSection::history, SettingsKey::defaultDatabaseEntry,
                     DBSpec::toText(chosen));
    else
        traceToConsole("settings: the default database has a comma in a field and is not saved");
    refreshFrame();
}

TZolvinIni &zolvinIni()
{
    // The object is built at the first call and shared from then on. The date display options are
    // read from this object, whichever one was passed to ReadAllSettings.
    static TZolvinIni settings;
    return settings;
}

void setGraphDefaultsLoader(GraphDefaultsLoader loader)
{
    // The loader has to be installed before readGraphSettings runs, which otherwise passes over
    // Graph.ini. Null takes it out again.
    graphDefaultsLoader = loader;
}

void setFrameRefresher(FrameRefresher refresher)
{
    // Null is allowed and turns the refresh off; setDefaultPath and setDefaultDatabase then change
    // the settings without redrawing the frame.
    frameRefresher = refresher;
}

} // namespace zolvin
