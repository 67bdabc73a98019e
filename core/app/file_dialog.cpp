// file_dialog.cpp: the file dialog's filter lists, answer text and type rules.
#include "core/app/file_dialog.h"

#include "core/settings/zolvin_ini.h"
#include "platform/fs/paths.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/resources.h"

#include <cctype>
#include <string>

namespace zolvin {

namespace {

// Goes into each request as the box's starting state and is overwritten only by an accepted answer
// or the setter below, so a cancelled dialog leaves it alone.
bool updateDefaultDirectory = false; // the check box, kept for the run

// Filter lists are read to at most this many characters.
constexpr std::size_t filterListLimit = 512;

std::string upperCase(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The extension of the name's last part with its dot; empty without one.
std::string extensionOf(const std::string &name)
{
    const auto slash = name.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "/my.dir/data" has no extension.
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return name.substr(dot);
}

// The folder part of a name without its last separator; empty without one.
std::string folderPartOf(const std::string &name)
{
    const auto slash = name.find_last_of("/\\");
    if (slash == std::string::npos)
        return {};
    // A file directly under the root gives "/", since an empty result would read as no folder at
    // all.
    return slash == 0 ? std::string("/") : name.substr(0, slash);
}

// The description and pattern pairs of a filter list; the separator is the
// list's last character.
std::vector<platform::FileFilter> filtersOf(int filterId)
{
    std::string list = platform::loadString(filterId).value_or(std::string());
    if (list.size() > filterListLimit)
        list.resize(filterListLimit);
    std::vector<platform::FileFilter> filters;
    if (list.empty())
        return filters;
    // With '|' as last character, "A|*.a|B|*.b|" splits into four parts and gives two pairs. The
    // closing separator also ends the last part, so the loop needs no step for a remainder.
    const char separator = list.back();
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = list.find(separator); at != std::string::npos;
         at = list.find(separator, start)) {
        parts.push_back(list.substr(start, at - start));
        start = at + 1;
    }
    // Parts are taken two at a time; a description left without a pattern is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

std::string quotedWhenBlank(const std::string &name)
{
    if (name.find(' ') == std::string::npos)
        return name;
    return "\"" + name + "\"";
}

// Appends the extension unless the name already ends in it (any case).
void appendExtension(std::string &name, const std::string &extension)
{
    // The extension is added, never swapped: with ".zf1", "x.dat" becomes "x.dat.zf1", while
    // "X.ZF1" stays as it is.
    if (upperCase(extensionOf(name)) != upperCase(extension))
        name += extension;
}

// Sets the type from the pattern of the chosen filter and completes the name.
void applyTypeRules(const std::string &pattern, bool isOpen, std::string &name, vstring &type)
{
    // Tested first because extensionOf would see only the last pattern of a list. The list becomes
    // the type in its own case and the name is untouched.
    if (pattern.find(';') != std::string::npos) {
        type = vstring(pattern);
        return;
    }
    const std::string filterExtension = extensionOf(pattern);
    const std::string upperFilter = upperCase(filterExtension);
    const std::string nameExtension = upperCase(extensionOf(name));
    // Without this case "*.*?" would reach the last step, which would append the wildcard itself
    // to the name.
    if (upperFilter == ".*?") {
        // The old Mac workfile entry lists all files.
        type = vstring(isOpen ? "macw" : "");
        return;
    }
    if (upperFilter == ".WK?") {
        if (nameExtension == ".WK3" || nameExtension == ".WKS") {
            type = vstring(nameExtension);
            return;
        }
        type = vstring(".WK1");
        appendExtension(name, ".wk1");
        return;
    }
    // "*.*" gives ".*" and ends here, as does a pattern without a dot; neither has an extension to
    // append.
    if (upperFilter.empty() || upperFilter.back() == '*') {
        type = vstring();
        return;
    }
    // These extensions win over the chosen filter: "x.prg" under "*.zf1" keeps its name and gets
    // the type ".PRG".
    if (nameExtension == ".PRG" || nameExtension == ".ZF1" || nameExtension == ".WF" ||
        nameExtension == ".TXT") {
        type = vstring(nameExtension);
        return;
    }
    appendExtension(name, filterExtension);
    type = vstring(upperFilter);
}

} // namespace

ChosenFiles runFileDialog(vstring &type, int filterId, bool isOpen, const vstring *startName,
                          platform::Window *, bool multiSelect)
{
    platform::FileDialogRequest request;
    request.filters = filtersOf(filterId);
    request.isOpen = isOpen;
    request.title = isOpen ? "Open" : "SaveAs";
    request.startFolder = zolvinIni().currentFolder.toStdString();
    request.multiSelect = multiSelect;
    request.updateDefaultDirectory = updateDefaultDirectory;
    if (startName) {
        std::string name = startName->toStdString();
        std::string folder = folderPartOf(name);
        if (!folder.empty()) {
            // A relative folder is looked up from the default folder. The name loses its folder
            // part only once that folder is known to exist; otherwise it goes to the dialog whole.
            folder = platform::pathInFolder(request.startFolder, folder);
            if (platform::isExistingFolder(folder)) {
                request.startFolder = folder;
                name = name.substr(name.find_last_of("/\\") + 1);
            }
        }
        request.startName = name;
    }
    const platform::FileDialogResult result = platform::fileDialogService().runFileDialog(request);
    ChosenFiles chosen;
    // Returns before the type, the check box state or the default folder is touched, so cancelling
    // changes none of them.
    if (!result.accepted || result.paths.empty())
        return chosen;
    updateDefaultDirectory = result.updateDefaultDirectory;
    std::vector<std::string> names = result.paths;
    if (names.size() == 1) {
        const int index = result.filterIndex;
        // The filter index counts from 1. With multiSelect, or an index outside the list, the type
        // and the name stay as they are.
        if (!multiSelect && index >= 1 && index <= static_cast<int>(request.filters.size()))
            applyTypeRules(request.filters[index - 1].pattern, isOpen, names.front(), type);
        chosen.text = vstring(quotedWhenBlank(names.front()));
    } else {
        std::string text;
        for (const std::string &name : names)
            text += " \"" + name + "\"";
        chosen.text = vstring(text);
    }
    for (const std::string &name : names)
        chosen.paths.emplace_back(name);
    if (updateDefaultDirectory) {
        // With several files the folder of the first one decides.
        const std::string folder = folderPartOf(names.front());
        if (!folder.empty() && !zolvinIni().setDefaultPath(vstring(folder), true))
            return chosen;
    }
    return chosen;
}

vstring showFileDialog(vstring &type, int filterId, bool isOpen, const vstring *startName,
                       platform::Window *owner, bool multiSelect)
{
    return runFileDialog(type, filterId, isOpen, startName, owner, multiSelect).text;
}

vstring chooseFileName(int filterId, bool isOpen, const vstring *startName, platform::Window *owner,
                       bool multiSelect)
{
    vstring discarded;
    return showFileDialog(discarded, filterId, isOpen, startName, owner, multiSelect);
}

vstring chooseFilesToOpen(int filterId)
{
    // Because multiSelect is on, the type rules are skipped and even a single name comes back
    // without an appended extension.
    return chooseFileName(filterId, true, nullptr, nullptr, true);
}

bool updateDefaultDirectoryFlag()
{
    return updateDefaultDirectory;
}

void setUpdateDefaultDirectoryFlag(bool on)
{
    updateDefaultDirectory = on;
}

} // namespace zolvin
