// outside_programs.cpp: the program folder, the exchange files and the folder check of the
// outside seasonal programs.
#include "seasonal/outside_programs.h"

#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/text_object.h"
#include "platform/fs/text_file.h"
#include "platform/settings/user_folders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace zolvin {

namespace {

bool sameIgnoringCase(const std::string &a, const std::string &b)
{
    // The sizes are compared first because this form of std::equal takes no end for b and would
    // read past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   // Folds A to Z by arithmetic, so the result does not depend on the locale;
                   // other bytes must match exactly.
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// The names of the folder's entries that equal name without regard to case, in byte order.
std::vector<std::string> spellingsOf(const std::string &folder, const std::string &name)
{
    std::vector<std::string> found;
    // An empty folder means the working folder, in step with joinPath, which then returns the bare
    // name.
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without a match.
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir))
        if (sameIgnoringCase(entry->d_name, name))
            found.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir promises no order; sorting makes the first spelling repeatable. Capitals sort first,
    // so "A.OUT" comes before "a.out".
    std::sort(found.begin(), found.end());
    return found;
}

std::string withoutTrailingSeparator(std::string folder)
{
    // Stops at one character so that the root "/" survives; "/tmp//" becomes "/tmp".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

} // namespace

std::string seasonalProgramFolder()
{
    std::string folder;
    if (platform::readUserRegistryValue("SeasonalPath", folder))
        return withoutTrailingSeparator(folder);
    return withoutTrailingSeparator(zolvinIni().programFolder.toStdString());
}

std::string seasonalTemporaryFolder()
{
    return withoutTrailingSeparator(zolvinIni().tempPath.toStdString());
}

bool settleTemporaryFolder(std::string &folder)
{
    folder = seasonalTemporaryFolder();
    if (checkX12Directory(folder))
        return true;
    // Only the refusal of the path's form is reworded for the temporary folder; a folder that does
    // not exist keeps its own message.
    if (errorCode() == errNotValidX12Path)
        forceError(errTempPathTooLong, vstring(), vstring());
    return false;
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    // Adding the separator to an empty folder would turn a relative name into one under the root.
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string findFileIgnoringCase(const std::string &folder, const std::string &name)
{
    const std::string exact = joinPath(folder, name);
    if (::access(exact.c_str(), F_OK) == 0)
        return exact;
    const std::vector<std::string> found = spellingsOf(folder, name);
    // With several spellings and no exact one, the first in byte order is chosen.
    return found.empty() ? std::string() : joinPath(folder, found.front());
}

bool deleteIfPresent(const std::string &folder, const std::string &name)
{
    // The names were collected and the folder closed beforehand, so no entry is removed while the
    // folder is being read.
    for (const std::string &spelling : spellingsOf(folder, name)) {
        const std::string path = joinPath(folder, spelling);
        // errno is looked at only after a failed unlink. The first refusal ends the loop, leaving
        // later spellings in place.
        if (::unlink(path.c_str()) != 0 && (errno == EACCES || errno == EPERM)) {
            setErrorWithText(errUnableToDelete, vstring(), vstring(path.c_str()));
            return false;
        }
    }
    return true;
}

bool writeExchangeFile(const std::string &path, const std::string &text)
{
    std::string failure;
    if (platform::saveTextAtomically(path, text, failure))
        return true;
    setErrorWithText(errUnableToOpenFile, vstring(path.c_str()), vstring(failure.c_str()));
    return false;
}

bool readExchangeFile(const std::string &path, std::string &text)
{
    std::string failure;
    // An empty path is what findFileIgnoringCase returns for no match, so its result can be passed
    // here directly.
    return !path.empty() &&
           platform::readTextFile(path, text, failure) == platform::TextReadKind::read;
}

bool checkX12Directory(std::string &folder)
{
    if (errorPending() || folder.empty())
        return false;
    // Changes the caller's text, and removes one separator at most; a lone "/" is kept.
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    if (!platform::folderExists(folder)) {
        const std::string text = "Specified directory " + folder + " does not exist.";
        setErrorWithText(errMessageInSubject, vstring(text.c_str()), vstring());
        return false;
    }
    const auto backslashes = std::count(folder.begin(), folder.end(), '\\');
    // rfind with position 0 tests the beginning of the text only. Four backslashes elsewhere pass,
    // a fifth is refused.
    if (folder.rfind("\\\\", 0) != 0 && backslashes < 5)
        return true;
    setErrorWithText(errNotValidX12Path, vstring(folder.c_str()), vstring());
    return false;
}

void showListingAside(std::unique_ptr<TextObject> listing)
{
    if (!listing || listing->textForm(false).length() <= 10)
        return;
    GlobalErrorHolder keep;
    TextObject *shown = listing.get();
    (void)windowHook().showObject(*shown, shown, 0);
    // The listing is given up only when the view was taken; otherwise the unique_ptr destroys it
    // on return.
    if (windowHook().takesView(*shown, shown))
        (void)listing.release();
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line: "a\r\n\r\nb"
            // gives "a", "" and "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // Keeps a last line that has no line end; a text that ends in one gains no extra empty line,
    // and an empty text gives no lines.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace zolvin
