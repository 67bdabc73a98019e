// file_dialog.cpp: the file dialog service and its scripted and terminal drivers.
#include "platform/ui/file_dialog.h"

#include "platform/terminal/line_editor.h"

#include <cstdlib>
#include <iostream>

namespace zolvin::platform {

namespace {

// Answers file dialog requests either from a queue of prepared answers or from one line read at
// the terminal, and passes the names given through pathInFolder to get paths. Both drivers copy
// the request's check box into the result first and leave accepted false until a name is in hand,
// so each early return is a cancel. fileDialogService() hands out this default object while no
// other service is installed, and scriptedFileDialogs() returns the same object, so answers queued
// there reach callers of the service.
ScriptedFileDialogs defaultFileDialogs;
FileDialogService *installedFileDialogs = nullptr;

// The text without blanks at either end.
std::string trimmedLine(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks only has no first character to cut from; substr would throw on npos.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    // For "  My Data.zf1 " first is 2 and last is 12, so 11 characters are kept, the inner blank
    // among them.
    return text.substr(first, last - first + 1);
}

} // namespace

std::string pathInFolder(const std::string &folder, const std::string &typed)
{
    // An empty name stays empty instead of turning into the folder itself.
    if (typed.empty() || typed.front() == '/')
        return typed;
    if (typed.size() >= 2 && typed[0] == '~' && typed[1] == '/') {
        const char *home = std::getenv("HOME");
        // substr(1) drops only the "~", so the slash after it joins the home folder to the rest.
        if (home && *home)
            return std::string(home) + typed.substr(1);
    }
    if (folder.empty())
        return typed;
    if (folder.back() == '/')
        return folder + typed;
    return folder + "/" + typed;
}

FileDialogResult ScriptedFileDialogs::runFileDialog(const FileDialogRequest &request)
{
    // Recorded before the queue is looked at, so cancelled runs are counted too.
    requests_.push_back(request);
    FileDialogResult result;
    result.updateDefaultDirectory = request.updateDefaultDirectory;
    if (answers_.empty())
        return result;
    const ScriptedFileAnswer answer = std::move(answers_.front());
    // Removed before the test for names, so an answer that cancels also uses up its turn.
    answers_.pop_front();
    if (answer.names.empty())
        return result;
    result.accepted = true;
    result.filterIndex = answer.filterIndex;
    if (answer.updateDefaultDirectory >= 0)
        result.updateDefaultDirectory = answer.updateDefaultDirectory != 0;
    for (const std::string &name : answer.names)
        result.paths.push_back(pathInFolder(request.startFolder, name));
    return result;
}

void ScriptedFileDialogs::clear()
{
    answers_.clear();
    requests_.clear();
}

TerminalFileDialogs::TerminalFileDialogs(FileNameReader reader, std::ostream *output)
    : reader_(std::move(reader)), output_(output)
{
}

FileDialogResult TerminalFileDialogs::runFileDialog(const FileDialogRequest &request)
{
    FileDialogResult result;
    result.updateDefaultDirectory = request.updateDefaultDirectory;
    std::ostream &output = output_ ? *output_ : std::cout;
    output << request.title << '\n';
    int number = 1;
    for (const FileFilter &filter : request.filters)
        output << "  " << number++ << ". " << filter.description << '\n';
    // The reader shows the prompt without being given this stream, so the list must be written out
    // first.
    output.flush();
    std::string prompt = "File name";
    if (!request.startName.empty())
        prompt += " [" + request.startName + "]";
    prompt += " (an empty line cancels)? ";
    std::string line;
    const bool read = reader_ ? reader_(prompt, line) : readEditedLine(prompt, line);
    if (!read)
        return result;
    line = trimmedLine(line);
    if (line.empty())
        return result;
    result.accepted = true;
    result.paths.push_back(pathInFolder(request.startFolder, line));
    return result;
}

FileDialogService &fileDialogService()
{
    return installedFileDialogs ? *installedFileDialogs : defaultFileDialogs;
}

void installFileDialogService(FileDialogService *service)
{
    installedFileDialogs = service;
}

ScriptedFileDialogs &scriptedFileDialogs()
{
    return defaultFileDialogs;
}

} // namespace zolvin::platform
