// file_dialog.h: the Open and Save file dialog as a service: filters, title, start folder and
// name in; the chosen paths and filter out; scripted, terminal and batch drivers.
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace zolvin::platform {

// One entry of a dialog's filter list: what the user reads and the patterns
// it lists ("*.zf1", "*.zdb;*.dat", "*.*?").
struct FileFilter {
    std::string description;
    std::string pattern;
};

// What a caller asks of the dialog.
struct FileDialogRequest {
    std::vector<FileFilter> filters;     // at least one for a useful dialog
    bool isOpen = true;                  // an Open dialog; else Save As
    std::string title;                   // "Open" or "SaveAs"
    std::string startFolder;             // an existing folder, absolute
    std::string startName;               // the initial name, without folder; may be empty
    bool multiSelect = false;            // Open only: several files may be picked
    bool updateDefaultDirectory = false; // the check box "Update default directory"
};

// What the dialog answers. Paths are whole names, each one value: a blank or
// a double quote in a name never splits it.
struct FileDialogResult {
    bool accepted = false;               // false: cancelled or failed
    std::vector<std::string> paths;      // absolute, in the order picked; empty on cancel
    int filterIndex = 1;                 // the filter chosen, from 1
    bool updateDefaultDirectory = false; // the check box as the dialog ended
};

// Runs file dialogs. A driver never changes the process's working folder: a
// name typed without a folder is taken from the request's start folder.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogResult runFileDialog(const FileDialogRequest &request) = 0;
};

// The path a typed name stands for: itself when absolute (a leading "~/"
// meaning the home folder), else the name under the folder.
std::string pathInFolder(const std::string &folder, const std::string &typed);

// One scripted answer: the names typed or picked (relative ones under the
// start folder), the filter chosen and the check box; no names cancels.
struct ScriptedFileAnswer {
    std::vector<std::string> names;
    int filterIndex = 1;
    int updateDefaultDirectory = -1; // -1 keeps the request's value
};

// The driver of tests: answers from a queue (an empty queue cancels) and
// records every request.
class ScriptedFileDialogs final : public FileDialogService {
public:
    FileDialogResult runFileDialog(const FileDialogRequest &request) override;
    void queueAnswer(ScriptedFileAnswer answer) { answers_.push_back(std::move(answer)); }
    const std::vector<FileDialogRequest> &requests() const { return requests_; }
    void clear();

private:
    std::deque<ScriptedFileAnswer> answers_;
    std::vector<FileDialogRequest> requests_;
};

// Reads one line after showing the prompt; false at the end of input.
using FileNameReader = std::function<bool(const std::string &prompt, std::string &line)>;

// The driver of the terminal: writes the title and the filters' descriptions,
// numbered, then asks "File name (an empty line cancels)? " (the start name
// in brackets after "File name" when there is one) and reads one line through
// the line editor as the path (relative to the start folder); an empty line
// or the end of input cancels. The first filter is chosen.
class TerminalFileDialogs final : public FileDialogService {
public:
    // The reader defaults to the line editor, the output to standard output.
    explicit TerminalFileDialogs(FileNameReader reader = nullptr, std::ostream *output = nullptr);
    FileDialogResult runFileDialog(const FileDialogRequest &request) override;

private:
    FileNameReader reader_;
    std::ostream *output_;
};

// The installed service (the scripted one until the program installs another).
FileDialogService &fileDialogService();
// Installs a service; the caller keeps it alive while installed. Null restores the default.
void installFileDialogService(FileDialogService *service);
// The default scripted service, for tests.
ScriptedFileDialogs &scriptedFileDialogs();

} // namespace zolvin::platform
