// user_folders.h: the user's folders and per-user values that the settings are built on.
#pragma once

#include <string>

namespace zolvin::platform {

// The user's settings folder: $XDG_CONFIG_HOME/zolvin when XDG_CONFIG_HOME is
// an absolute path, else <home>/.config/zolvin. Not made here; empty when no
// home folder is known.
std::string settingsFolder();

// Name of the key file in the settings folder that holds the user's values.
inline constexpr const char *userKeyFileName = "registry.ini";

// One value of the user's key ("IniPath", "DBIniPath", "TempPath"): the
// environment variable ZOLVIN_ followed by the name in upper case when it is
// set and not empty, else the key of that name in section [Zolvin] of the key
// file. True with the value when one was found and is not empty.
bool readUserRegistryValue(const std::string &name, std::string &value);

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in the
// configuration folder when it names an existing folder, else the home folder;
// empty when no home folder is known.
std::string documentsFolder();

// A private temporary folder of this user, "zolvin-<uid>" under $TMPDIR (when
// it is an existing absolute folder) or /tmp, made with mode 0700. An existing
// one is taken only when it is a real folder (no link) owned by the user; its
// mode is then narrowed to 0700. Empty when no such folder can be had.
std::string privateTempFolder();

// The folder of the running program file; empty when it cannot be found.
std::string programFolder();

// True when the path names an existing folder (a link to one counts).
bool folderExists(const std::string &path);

// The first line of a text file, without its line end. False when the file
// cannot be opened.
bool readFirstLine(const std::string &path, std::string &line);

} // namespace zolvin::platform
