// read_all_settings.cpp: filling the settings object at start-up from the user's folders and
// settings files.
#include "core/settings/zolvin_ini.h"

#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "platform/fs/paths.h"
#include "platform/settings/user_folders.h"

#include <string>

namespace zolvin {

namespace {

// Screen measures of the frame the command window's default height is made
// from: the sizing border's height and the caption bar's height, in pixels.
constexpr int frameBorderHeight = 4;
constexpr int captionHeight = 19;
// A stored "X" above this means the window was not placed.
constexpr int unplacedX = 2000;

// A folder named by one of the user's values, when it exists.
vstring registryFolder(const char *name)
{
    std::string value;
    if (!platform::readUserRegistryValue(name, value) || !platform::folderExists(value))
        return {};
    return vstring(value);
}

// The settings folder, made when missing; empty when it cannot be made.
vstring userSettingsFolder()
{
    const std::string folder = platform::settingsFolder();
    return !folder.empty() && platform::makeFolders(folder) ? vstring(folder) : vstring();
}

// The path with trailing '/' and '\' removed while it is longer than one character.
vstring withoutTrailingSeparators(vstring path)
{
    while (path.length() > 1 && (path[path.length() - 1] == '/' || path[path.length() - 1] == '\\'))
        path = path.left(path.length() - 1);
    return path;
}

vstring fileIn(const vstring &folder, const char *name)
{
    vstring path = folder;
    if (path.isEmpty() || path[path.length() - 1] != '/')
        path.appendChar('/');
    return path.appendCString(name);
}

// Steps 1-6: the program, settings, database settings and temporary folders.
void readFolders(TZolvinIni &settings)
{
    settings.programFolder = vstring(platform::programFolder());
    settings.dbIniPath = registryFolder("DBIniPath");
    settings.iniPath = registryFolder("IniPath");
    if (settings.iniPath.isEmpty())
        settings.iniPath = userSettingsFolder();
    settings.tempPath = registryFolder("TempPath");
    if (settings.tempPath.isEmpty())
        settings.tempPath = vstring(platform::privateTempFolder());
    if (settings.iniPath.isEmpty())
        settings.iniPath = settings.programFolder;
    if (settings.tempPath.isEmpty())
        settings.tempPath = settings.programFolder;
    if (settings.dbIniPath.isEmpty())
        settings.dbIniPath = settings.iniPath;

    // WORKDIR.ini's first line names the folder for temporary files, kept as typed.
    std::string line;
    if (platform::readFirstLine(fileIn(settings.iniPath, "WORKDIR.ini").toStdString(), line)) {
        const vstring folder = withoutTrailingSeparators(vstring(line).trimmed());
        if (folder.length() > 1)
            settings.tempPath = folder;
    }
    settings.aliasFilePath = fileIn(settings.dbIniPath, "obalias.ini");
}

// The "Convergence" text as a number: a number text that is not NA, clamped;
// anything else gives the default.
double convergenceFrom(const vstring &text)
{
    const vstring number = text.trimmed();
    const bool isNaText =
        number.length() == 2 && asciiUpper(number[0]) == 'N' && asciiUpper(number[1]) == 'A';
    if (isNaText || !isNumberText(number.view()))
        return defaultConvergenceTolerance;
    const double value = toNumber(number.view());
    return isNA(value) ? defaultConvergenceTolerance : clampConvergence(value);
}

// The working folder: [Position] "Path", else the documents folder, else "/".
void readWorkingFolder(TZolvinIni &settings)
{
    vstring path = settings.readVstring(SettingsSection::position, SettingsKey::path);
    // A stored folder that is not an absolute path is dropped.
    if (path != "none" && TZolvinIni::isAbsoluteFolder(path)) {
        (void)settings.setDefaultPath(path, false);
        return;
    }
    path = vstring(platform::documentsFolder());
    if (TZolvinIni::isAbsoluteFolder(path))
        (void)settings.setDefaultPath(path, false);
    else
        settings.currentFolder = "/";
}

// Step 7: the options, the working folder, the recent files and the default database.
void readOptions(TZolvinIni &settings)
{
    const auto number = [&settings](SettingsKey key, int defaultValue) {
        return settings.readInt(SettingsSection::options, key, defaultValue);
    };
    const auto flag = [&number](SettingsKey key, int defaultValue) {
        return number(key, defaultValue) != 0;
    };
    settings.commandFocus = flag(SettingsKey::commandFocus, 0);
    settings.noCommandFocus = !settings.commandFocus;
    settings.buttonBar = flag(SettingsKey::buttonBar, 1);
    settings.backupWorkfile = flag(SettingsKey::backupWorkfile, 1);
    settings.backupDatabase = flag(SettingsKey::backupDatabase, 1);
    settings.backupProgram = flag(SettingsKey::backupProgram, 1);
    settings.autoLabel = flag(SettingsKey::autoLabel, 1);
    settings.dateFormat = number(SettingsKey::dateFormat, 0);
    settings.frequencyConversion = number(SettingsKey::frequencyConversion, 0x101);
    if ((settings.frequencyConversion & 0xF00) == 0) // no low-to-high method: the default one
        settings.frequencyConversion += 0x100;
    settings.errorBox = flag(SettingsKey::errorBox, 1);
    settings.verbosePrograms = flag(SettingsKey::verbosePrograms, 1);
    settings.seriesTable = flag(SettingsKey::seriesTable, 0);
    settings.groupTable = flag(SettingsKey::groupTable, 1);
    settings.denseTable = flag(SettingsKey::denseTable, 0);
    settings.freqInDateFormat = flag(SettingsKey::freqInDateFormat, 0);
    settings.dbStorageOptions = number(SettingsKey::dbStorageOptions, 238);
    settings.maxIterations = number(SettingsKey::maxIterations, defaultMaxIterations);
    settings.convergenceTolerance =
        convergenceFrom(settings.readVstring(SettingsSection::options, SettingsKey::convergence));
    settings.estimationOptions = number(SettingsKey::estimationOptions, 0);

    readWorkingFolder(settings);
    settings.readRecentFiles();
    const vstring database =
        settings.readVstring(SettingsSection::history, SettingsKey::defaultDatabaseEntry);
    if (!database.isEmpty() && database != "none")
        DBSpec::fromText(settings.defaultDatabase, database, settings.currentFolder);
}

// Applies a font's keys: a non-zero height replaces height, weight, italic
// flag and, when one is given, the face.
void applyFontKeys(const TZolvinIni &settings, SettingsSection section, SettingsKey heightKey,
                   SettingsKey weightKey, SettingsKey italicKey, SettingsKey faceKey,
                   FontDescription &font)
{
    const int height = settings.readInt(section, heightKey, 0);
    if (height == 0)
        return;
    font.height = height;
    font.weight = settings.readInt(section, weightKey, 400);
    font.italic = settings.readInt(section, italicKey, 0) != 0;
    const vstring face = settings.readVstring(section, faceKey);
    if (!face.isEmpty() && face != "none")
        font.faceName = face;
}

// Step 8: the printer font and the program's fonts, then the measures the windows use.
void readFonts(TZolvinIni &settings)
{
    using Key = SettingsKey;
    constexpr SettingsSection options = SettingsSection::options;
    settings.printerFont = defaultPrinterFont();
    applyFontKeys(settings, SettingsSection::printers, Key::printerHeight, Key::printerWeight,
                  Key::printerItalic, Key::printerFont, settings.printerFont);

    ProgramFonts &fonts = programFonts();
    fonts.editor = defaultEditorFont();
    applyFontKeys(settings, options, Key::editorHeight, Key::editorWeight, Key::editorItalic,
                  Key::editorFont, fonts.editor);
    fonts.workfile = defaultEditorFont();
    fonts.workfile.height = 10;
    fonts.table = fonts.workfile;
    applyFontKeys(settings, options, Key::workfileHeight, Key::workfileWeight, Key::workfileItalic,
                  Key::workfileFont, fonts.workfile);
    applyFontKeys(settings, options, Key::tableHeight, Key::tableWeight, Key::tableItalic,
                  Key::tableFont, fonts.table);
    fonts.graphLabel = fonts.graphLabelDefault;
    applyFontKeys(settings, options, Key::graphLabelHeight, Key::graphLabelWeight,
                  Key::graphLabelItalic, Key::graphLabelFont, fonts.graphLabel);
    fonts.workfileMetrics = measureFontMetrics(fonts.workfile);
    fonts.tableMetrics = measureFontMetrics(fonts.table);
}

// Step 10: the main window's placement.
void readFramePlacement(const TZolvinIni &settings, FramePlacement &frame)
{
    const auto number = [&settings](SettingsKey key, int defaultValue) {
        return settings.readInt(SettingsSection::position, key, defaultValue);
    };
    frame.maximized = number(SettingsKey::maximized, 1) != 0;
    const int x = number(SettingsKey::x, 6000);
    if (x > unplacedX) {
        frame.x = 10;
        frame.y = 5;
    } else {
        frame.x = x;
        frame.y = number(SettingsKey::y, x);
    }
    frame.width = number(SettingsKey::width, 620);
    frame.height = number(SettingsKey::height, 460);
    const int defaultCommandHeight = static_cast<int>(2 * frameBorderHeight + 2.8 * captionHeight);
    frame.commandWindowHeight = number(SettingsKey::commandWindowHeight, defaultCommandHeight);
}

DateDisplayOptions currentDateDisplayOptions()
{
    const TZolvinIni &settings = zolvinIni();
    return {settings.dateFormat == 1, settings.freqInDateFormat};
}

} // namespace

void ReadAllSettings(TZolvinIni &settings, FramePlacement *frame)
{
    readFolders(settings);
    readOptions(settings);
    setErrorBoxEnabled(settings.errorBox);
    setDateDisplayOptionsSource(&currentDateDisplayOptions);
    readFonts(settings);
    settings.readGraphSettings();
    settings.readWindowOptions();
    if (frame)
        readFramePlacement(settings, *frame);
}

} // namespace zolvin
