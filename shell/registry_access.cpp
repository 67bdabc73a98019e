// registry_access.cpp: registry key paths over the user's key file.
#include "shell/registry_access.h"

#include "core/text/error_state.h"
#include "platform/fs/paths.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/user_folders.h"

#include <vector>

namespace zolvin {

namespace {

constexpr int maximumNames = 7; // the root and six subkeys
constexpr int maximumNameLength = 127;
constexpr const char *userRoot = "HKEY_CURRENT_USER";
constexpr const char *productSubkeys = "Software\\Taskerholm\\Zolvin";
constexpr const char *productSection = "Zolvin";
// The key file's name for a key's default value (the empty value name).
constexpr const char *defaultValueKey = "@";

// Where a key path's values are kept.
enum class KeyPlace { invalid, nowhere, userSection };

// Checks the path's names and, for a key of the user's root, gives its section in the key file.
KeyPlace placeOfKey(const std::string &keyPath, std::string &section)
{
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = keyPath.find('\\', start);
        names.push_back(keyPath.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (static_cast<int>(names.size()) > maximumNames)
        return KeyPlace::invalid;
    for (const std::string &name : names)
        if (name.empty() || static_cast<int>(name.size()) > maximumNameLength)
            return KeyPlace::invalid;
    const std::string &root = names.front();
    if (root == "HKEY_LOCAL_MACHINE" || root == "HKEY_CLASSES_ROOT" || root == "HKEY_USERS")
        return KeyPlace::nowhere;
    // Values directly under the root are not kept: the key file has no section for them.
    if (root != userRoot || names.size() < 2)
        return root == userRoot ? KeyPlace::nowhere : KeyPlace::invalid;
    section = keyPath.substr(names.front().size() + 1);
    // A section name ends at its ']': a key that holds one cannot be kept apart from others.
    if (section.find(']') != std::string::npos)
        return KeyPlace::invalid;
    if (section == productSubkeys)
        section = productSection;
    else if (section == productSection)
        return KeyPlace::invalid; // would read the product key's values under another path
    return KeyPlace::userSection;
}

std::string keyFilePath()
{
    const std::string folder = platform::settingsFolder();
    return folder.empty() ? std::string() : folder + "/" + platform::userKeyFileName;
}

std::string valueKey(const std::string &valueName)
{
    return valueName.empty() ? std::string(defaultValueKey) : valueName;
}

// Value names the key file can keep as they are: no line breaks, no '=' and no leading '[' or
// ';', no blanks at either end.
bool isStorableValueName(const std::string &name)
{
    if (name.empty())
        return true;
    if (name == defaultValueKey || name.front() == '[' || name.front() == ';' ||
        name.front() == ' ' || name.back() == ' ')
        return false;
    return name.find_first_of("=\r\n") == std::string::npos;
}

} // namespace

int readRegistryString(const std::string &keyPath, const std::string &valueName, std::string &text)
{
    std::string section;
    if (placeOfKey(keyPath, section) != KeyPlace::userSection || !isStorableValueName(valueName))
        return 0;
    const std::string path = keyFilePath();
    if (path.empty())
        return 0;
    // A marker no stored value can hold tells a missing value from an empty one.
    const std::string missing(1, '\n');
    std::string value = platform::readProfileString(path, section, valueKey(valueName), missing);
    if (value == missing)
        return 0;
    text = value;
    return 1;
}

int writeRegistryString(const std::string &keyPath, const std::string &valueName,
                        const std::string &text)
{
    std::string section;
    if (placeOfKey(keyPath, section) != KeyPlace::userSection || !isStorableValueName(valueName))
        return 0;
    if (text.find_first_of("\r\n") != std::string::npos)
        return 0;
    const std::string folder = platform::settingsFolder();
    if (folder.empty() || !platform::makeFolders(folder))
        return 0;
    std::string failure;
    return platform::writeProfileString(folder + "/" + platform::userKeyFileName, section,
                                        valueKey(valueName), text, failure)
               ? 1
               : 0;
}

int readProductSetting(const std::string &valueName, std::string &text)
{
    return readRegistryString(productKeyPath, valueName, text);
}

int writeProductSetting(const std::string &valueName, const std::string &text)
{
    return writeRegistryString(productKeyPath, valueName, text);
}

void registerFileType(const std::string &extension, const std::string &typeName,
                      const std::string &description, int iconIndex, bool openCommand)
{
    if (errorPending())
        return;
    const std::string program = platform::programFolder() + "/zolvin";
    const std::string root = "HKEY_CLASSES_ROOT\\";
    std::string current;
    if (readRegistryString(root + extension, "", current) == 1 && !current.empty())
        return;
    (void)writeRegistryString(root + extension, "", typeName);
    (void)writeRegistryString(root + typeName, "", description);
    (void)writeRegistryString(root + typeName + "\\DefaultIcon", "",
                              program + "," + std::to_string(iconIndex));
    if (openCommand)
        (void)writeRegistryString(root + typeName + "\\shell\\open\\command", "", program + " %1");
}

} // namespace zolvin
