// option_dialogs.h: the dialogs and switches of the Options menu, which change the program-wide
// settings and write their keys at once.
#pragma once

#include <string>

namespace zolvin {

// Control ids of the option dialogs.
enum OptionControl : int {
    // "WindowOptions"
    warnWorkfileCheck = 400, // 400-405 warn before closing, 406-411 one untitled window
    oneUntitledWorkfileCheck = 406,
    commandFocusRadio = 412,
    activeFocusRadio = 413,
    buttonBarCheck = 415,
    editorFontButton = 1420,
    workfileFontButton = 1421,
    tableFontButton = 1422,
    graphFontButton = 1423,
    // "Paths"
    dataPathEdit = 2804,
    iniPathEdit = 2801,
    dbIniPathEdit = 2803,
    tempPathEdit = 2800,
    programPathEdit = 2802,
    // "ProgOptions"
    verboseRadio = 862,
    quietRadio = 863,
    // "BackupOptions"
    backupWorkfileCheck = 862,
    backupDatabaseCheck = 863,
    backupProgramCheck = 866,
    // "TableDefaults"
    seriesInSampleRadio = 690,
    seriesAllRadio = 697,
    seriesColumnsRadio = 696,
    seriesLabelsCheck = 691,
    seriesEditCheck = 692,
    groupInSampleCheck = 693,
    groupTransposeCheck = 698,
    groupEditCheck = 694,
    denseEditCheck = 695,
    // "DefaultEqOptions"
    maxIterationsEdit = 613,
    convergenceEdit = 614,
    numericOnlyCheck = 619,
    accuracyRadio = 618,
    speedRadio = 617,
    displaySettingsCheck = 1714,
};

// The commands of the Options menu by their menu ids: 234 window and font options, 233 file
// locations, 257 program execution, 265 backup files, 269 spreadsheet defaults, 268 estimation
// defaults, 239 frequency conversion and dates, 246/247 errors in a box or on the status line,
// 270/271 series auto labels on or off. False for any other id.
bool runOptionCommand(int id);

// Registers the templates of the option dialogs.
void registerOptionTemplates();

// The folders that take effect at the next start (the registry values "IniPath" and
// "DBIniPath"); empty: the folders in use now.
struct PendingFolders {
    std::string iniPath;
    std::string dbIniPath;
};
PendingFolders &pendingFolders();

} // namespace zolvin
