// registry_access.h: string values under registry key paths, kept per user in the settings
// folder's key file, and the association of document types with the program.
#pragma once

#include <string>

namespace zolvin {

// The program's own key: its values are the [Zolvin] section of the key file, where the
// settings reader finds "IniPath", "DBIniPath" and "TempPath".
inline constexpr const char *productKeyPath = "HKEY_CURRENT_USER\\Software\\Taskerholm\\Zolvin";

// One string value under a key path written out in full: a root name ("HKEY_LOCAL_MACHINE",
// "HKEY_CLASSES_ROOT", "HKEY_USERS", "HKEY_CURRENT_USER") and subkey names, separated by
// backslashes, seven names at most, each of 127 characters at most; the empty value name is
// the key's default value. Only the user's root keeps values (in the key file, a section per
// key path below the root; the product key in [Zolvin]); the other roots hold nothing. 1 on
// success, else 0 with the text unchanged; nothing is reported.
int readRegistryString(const std::string &keyPath, const std::string &valueName, std::string &text);
// Writes the value, making the key file and its folder when missing. 1 on success, else 0 with
// nothing written; nothing is reported.
int writeRegistryString(const std::string &keyPath, const std::string &valueName,
                        const std::string &text);

// The same under productKeyPath.
int readProductSetting(const std::string &valueName, std::string &text);
int writeProductSetting(const std::string &valueName, const std::string &text);

// Associates the extension (".zf1") with the document type unless it has an association
// already: the type, its description, its icon and, with openCommand, the program run on the
// document. Nothing while an error is pending. Associations live under "HKEY_CLASSES_ROOT",
// which holds nothing here, so no association is made for the desktop.
void registerFileType(const std::string &extension, const std::string &typeName,
                      const std::string &description, int iconIndex, bool openCommand);

} // namespace zolvin
