// zolvin_ini.h: the settings object: options, folders, main-window placement, default database and
// recent files.
#pragma once

#include "core/settings/db_spec.h"
#include "core/settings/fonts.h"
#include "core/text/vstring.h"
#include "platform/settings/ini_file.h"

#include <array>
#include <optional>
#include <string>

namespace zolvin {

// Sections of the settings file "Zolvin32.ini".
enum class SettingsSection : int {
    printers,
    options,
    position,
    macintosh, // kept for the file's layout; nothing is read or written there
    history,
};

// Keys of the settings file. settingsKeyName gives each key's text.
enum class SettingsKey : int {
    // [Options]: window behaviour
    warnWorkfile,
    warnMatrix,
    warnList,
    warnGraph,
    warnEquation,
    warnEdit,
    oneUnWorkfile,
    oneUnMatrix,
    oneUnList,
    oneUnGraph,
    oneUnEquation,
    oneUnEdit,
    commandFocus,
    buttonBar,
    workfileLowerCase,
    backupWorkfile,
    backupDatabase,
    backupProgram,
    autoLabel,
    // [Options]: data, display and estimation
    dateFormat,
    frequencyConversion,
    errorBox,
    verbosePrograms,
    seriesTable,
    groupTable,
    denseTable,
    freqInDateFormat,
    dbStorageOptions,
    maxIterations,
    convergence,
    estimationOptions,
    // [Options]: picture export and fonts
    metafileKern,
    metafileColor,
    metafileDialog,
    metafileFourth, // "Metafile Type": 1 enhanced metafiles
    graphLabelHeight,
    graphLabelWeight,
    graphLabelItalic,
    graphLabelFont,
    editorHeight,
    editorWeight,
    editorItalic,
    editorFont,
    workfileHeight,
    workfileWeight,
    workfileItalic,
    workfileFont,
    tableHeight,
    tableWeight,
    tableItalic,
    tableFont,
    // [Printers]
    printerHeight,
    printerWeight,
    printerItalic,
    printerFont,
    // [Position]
    x,
    y,
    width,
    height,
    maximized,
    commandWindowHeight,
    path,
    // [History]
    f0,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    defaultDatabaseEntry,
    // [Printers]: the printing code's keys
    printer,
    port,
    borderBox,
    textOrientation,
    graphOrientation,
    graphScale,
    scalePercent,
    driver,
    graphPosition,
    colorGraph,
    // Keys that nothing reads or writes
    graphContrast,
    privateDriver,
    graphDefaults,
    version,
    printerResolution,
    horizontalPrinterResolution,
    verticalPrinterResolution,
    defaultDatabase,
    dialogLowerCase,
    outputLowerCase,
    sheetLowerCase,
    defaultDbFormat,
    dbSpec,
    graphPicture, // [Options] the format of a graph shown at the terminal: png, svg or pdf
    count,
};

// The section's name as the file spells it ("Printers", "Options", ...).
const char *settingsSectionName(SettingsSection section);
// The key's name as the file spells it ("WarnWorkFile", "Max Iterations", ...).
const char *settingsKeyName(SettingsKey key);
// "F0" ... "F9" for index 0 ... 9.
SettingsKey recentFileKey(int index);

// The main window's placement, which the frame keeps and the settings fill
// at start-up and save at its end. Pixels.
struct FramePlacement {
    bool maximized = false;
    bool minimized = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int commandWindowHeight = 0; // height of the command window inside the frame
};

inline constexpr int recentFileCount = 10;
inline constexpr int defaultMaxIterations = 500;
inline constexpr double defaultConvergenceTolerance = 1e-4;

// x limited to [1e-24, 0.2]; NA stays NA.
double clampConvergence(double x);

// The one settings object of the program (zolvinIni()), filled at start-up by
// ReadAllSettings from the settings files. It holds the user's options, the
// folders the program works in, the main window's placement, the default
// database and the recently used files. Single keys are read from and
// written to "Zolvin32.ini" in iniPath at once, each write keeping the rest
// of the file. The file is read once, at the first key asked for, and its
// text kept: later reads answer from it, and a write that would leave every
// key as it stands touches no file. Used on the main thread only. It raises no errors of its own,
// except for a working folder that is not an absolute path.
class TZolvinIni {
public:
    // Flags and counters 0, except maxIterations 500, convergence 1e-4,
    // twoDigitYearPivot 30, metafileKern, metafileColor and metafileFourth 1;
    // strings empty; the printer font at its default.
    TZolvinIni();

    // iniPath + "/Zolvin32.ini"; empty when iniPath is empty.
    vstring settingsFilePath() const;

    // One key as text; "none" when the file or key is missing (or iniPath is
    // empty). The value is kept whole, whatever its length.
    vstring readVstring(SettingsSection section, SettingsKey key) const;
    // One key as a number (its integer prefix, "0x" for hexadecimal); the
    // default when the file or key is missing or the value empty.
    int readInt(SettingsSection section, SettingsKey key, int defaultValue) const;
    // Writes one key at once (numbers as decimal text), keeping every other
    // line of the file. False when it could not be written: no settings
    // folder, a line break in the text, or a failed save; the reason goes to
    // the diagnostic log and the old file stays as it was.
    bool writeString(SettingsSection section, SettingsKey key, const char *text);
    bool writeVstring(SettingsSection section, SettingsKey key, const vstring &text);
    bool writeInt(SettingsSection section, SettingsKey key, int value);

    // Reads the picture-export keys and, through the installed graph hook,
    // the default graph attributes from "Graph.ini"; an error raised by the
    // hook is cleared.
    void readGraphSettings();
    // Reads the Warn and OneUn flags, "WF LowerCase" and "Command Focus";
    // sets noCommandFocus and the fixed case flags (dialogs lower case,
    // output and sheets upper case), which go to textCaseFlags() too.
    void readWindowOptions();
    // Writes the same keys and "ButtonBar" in one save.
    void saveWindowOptions();
    // Unless the frame is maximized or minimized: "X" and "Y" (both 6000 when
    // either is negative), "W", "H"; then "Max" and "EdV" in any case.
    void saveFramePlacement(const FramePlacement &frame);

    // Makes the path the working folder: trailing blanks and trailing '/'
    // dropped ("/" stays). A path that is not absolute sets error 415
    // "Illegal path specification" with the path as detail and changes
    // nothing. With save set, [Position] "Path" is written and the frame told.
    [[nodiscard]] bool setDefaultPath(const vstring &path, bool save);
    // Whether setDefaultPath takes the path: after trailing blanks, it starts with '/'.
    static bool isAbsoluteFolder(const vstring &path);

    // Puts a file at the top of the recent files, keeping its case and
    // dropping enclosing double quotes; a file already listed (same text)
    // moves up instead of appearing twice; the eleventh falls off. With
    // checkKind, only workfiles (.ZF1, .WF), programs (.PRG), text files (.TXT)
    // and database files are taken. Writes "F0"-"F9". Nothing while a program
    // runs or an error is pending.
    void addRecentFile(const vstring &name, bool checkKind);
    // Adds a database to the recent files: a file database by its path, any
    // other only when its alias is registered, by that alias. Nothing while a
    // program runs or an error is pending.
    void addRecentDatabase(const DBSpec &entry);
    // Reads "F0"-"F9" into recentFiles, skipping empty values and "none".
    void readRecentFiles();
    // The recent files one by one, each in double quotes; empty after the last.
    vstring firstRecentFile();
    vstring nextRecentFile();

    // The default database's alias in lower case; "none" when it has none.
    vstring defaultDatabaseName() const;
    const DBSpec &defaultDatabaseEntry() const { return defaultDatabase; }
    // Makes the registry's entry for the entry's alias, else for its path,
    // else the entry itself the default database; an entry without alias
    // takes the alias its path resolves to. Writes its text form (never a
    // password) to [History] "Metafile Type" and tells the frame.
    void setDefaultDatabase(const DBSpec &entry);

    // --- The options (the options dialogs change them and write their keys) ---

    bool warnWorkfile = false;        // ask before discarding a changed workfile
    bool oneUntitledWorkfile = false; // one untitled workfile window at a time
    bool warnMatrix = false;
    bool oneUntitledMatrix = false;
    bool warnList = false;
    bool oneUntitledList = false;
    bool warnGraph = false;
    bool oneUntitledGraph = false;
    bool warnEquation = false;
    bool oneUntitledEquation = false;
    bool warnEdit = false;
    bool oneUntitledEdit = false;
    bool commandFocus = false;      // keyboard focus stays in the command window
    bool noCommandFocus = false;    // !commandFocus
    bool buttonBar = true;          // show the button bar
    bool workfileLowerCase = false; // workfile windows list names in lower case
    bool backupWorkfile = false;    // keep a backup copy when saving
    bool backupDatabase = false;
    bool backupProgram = false;
    bool autoLabel = false; // label objects with the command that made them

    FontDescription printerFont;

    int dateFormat = 0;           // 0 month before day, 1 day before month
    int frequencyConversion = 0;  // method word; low-to-high bits 8-11 never all 0 once read
    bool errorBox = false;        // errors in a message box, else on the status line
    bool verbosePrograms = false; // programs update the screen while they run
    bool seriesTable = false;     // spreadsheet display options
    bool groupTable = false;
    bool denseTable = false;
    int recentIndex = 0; // position of the recent-file iteration, 0..10

    bool dialogLowerCase = false; // fixed true once read
    bool outputLowerCase = false; // fixed false
    bool sheetLowerCase = false;  // fixed false

    bool freqInDateFormat = false;                             // Q, M, S in place of ':' in dates
    int dbStorageOptions = 0;                                  // database storage option bits
    int maxIterations = defaultMaxIterations;                  // estimation iteration limit
    double convergenceTolerance = defaultConvergenceTolerance; // in [1e-24, 0.2]
    int estimationOptions = 0;                                 // estimation option bits
    int twoDigitYearPivot = 30;                                // two-digit years below it are 20xx
    bool metafileKern = true;                                  // picture export options of graphs
    bool metafileColor = true;
    bool metafileDialog = false;
    bool metafileFourth = true;

    vstring currentFolder; // the working folder, absolute
    vstring programFolder; // folder of the program file
    vstring tempPath;      // folder for temporary files
    vstring iniPath;       // folder of the settings files
    vstring dbIniPath;     // folder of the database settings
    vstring aliasFilePath; // dbIniPath + "/obalias.ini"

    DBSpec defaultDatabase;
    std::array<vstring, recentFileCount> recentFiles; // most recent first; empties at the end

private:
    // The settings file's text as this object knows it: read at the first
    // call (empty when the file is missing or unreadable), read again only
    // when settingsFilePath() has changed since.
    const platform::IniDocument &settingsDocument() const;
    // Writes several keys of one section in one save.
    bool writeEntries(SettingsSection section, const SettingsKey *keys, const vstring *values,
                      int count);
    // Puts the text at the top of recentFiles, as addRecentFile describes.
    void placeOnTop(vstring name);
    void writeRecentFiles();

    mutable std::string documentPath_; // the file settingsDocument_ was read from
    mutable std::optional<platform::IniDocument> settingsDocument_;
};

// The program's settings object.
TZolvinIni &zolvinIni();

// Fills the settings at start-up: folders from the user's values (see
// platform/settings), the keys of "Zolvin32.ini" with their defaults, fonts,
// graph defaults and window options; then the frame's placement when a frame
// is given. Also sets the error-box option of the error display and the date
// display options. Errors raised on the way are cleared.
void ReadAllSettings(TZolvinIni &settings, FramePlacement *frame);
inline void ReadAllSettings()
{
    ReadAllSettings(zolvinIni(), nullptr);
}

// Loads the default graph attributes from the one object of the given
// "Graph.ini" workfile; the graph code installs it. Null: nothing is loaded.
using GraphDefaultsLoader = void (*)(const vstring &path);
void setGraphDefaultsLoader(GraphDefaultsLoader loader);

// Repaints the status line (working folder, default database) and the main
// window after a change; the shell installs it. Null: nothing happens.
using FrameRefresher = void (*)();
void setFrameRefresher(FrameRefresher refresher);

} // namespace zolvin
