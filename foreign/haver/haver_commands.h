// haver_commands.h: HFETCH, HLABEL and HCONVERT over a Haver access library, the Haver dialog
// and the list of databases in HAVERDIR.ini.
#pragma once

#include "core/text/vstring.h"

#include <string>
#include <vector>

namespace zolvin {

// The name of the database list in the settings folder.
inline constexpr const char *haverDirectoryName = "HAVERDIR.ini";
// Characters the Haver dialog's database and series edits take.
inline constexpr int haverDialogFieldLimit = 512;

// The record of the Haver dialog (template "HAVER", "Haver Database"), in
// control-creation order.
struct HaverDialogRecord {
    int import = 1;       // radio 975 "&Import to workfile"
    int describe = 0;     // radio 976 "&Display description on status line"
    std::string database; // edit 977, at most 512 characters
    std::string series;   // edit 978, at most 512 characters
};

// Shows the Haver dialog with the record: 1 OK (the record holds the
// answers), 2 Cancel. On a terminal the database is asked for while it is
// empty, else the series names.
int runHaverDialog(HaverDialogRecord &record);

// The database files of HAVERDIR.ini in the settings folder: one a line,
// trimmed, blank lines skipped; a missing file is an empty list. A file that
// cannot be read is error 47 naming it.
std::vector<vstring> readHaverDirectory();

// Installs the handlers of HFETCH, HLABEL and HCONVERT.
void installHaverCommands();

} // namespace zolvin
