// dri_commands.h: CFETCH, CLABEL, CCOPY and DRICONVERT over the DRI Basic Economics files.
#pragma once

#include <string>

namespace zolvin {

// Characters the DRI dialog's series edit takes.
inline constexpr int citibaseNamesLimit = 24448;

// The record of the DRI dialog (template "CITIBASE", "DRI Basic Economics
// Database"), in control-creation order; one radio button is checked.
struct CitibaseDialogRecord {
    int import = 1;    // radio 865 "&Import to workfile", checked at the start
    int describe = 0;  // radio 867 "&Display description on status line"
    int copy = 0;      // radio 866 "&Copy to .DB files (path allowed in name)"
    std::string names; // edit 868 "DRI series name(s)", at most 24,448 characters
};

// Shows the DRI dialog with the record: 1 OK (the record holds the answers),
// 2 Cancel. On a terminal the series names are asked on one line.
int runCitibaseDialog(CitibaseDialogRecord &record);

// Installs the handlers of CFETCH, CLABEL, CCOPY and DRICONVERT.
void installDRICommands();

} // namespace zolvin
