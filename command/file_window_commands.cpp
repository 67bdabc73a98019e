// file_window_commands.cpp: CD, CLOSE and the text window of OPEN.
#include "command/file_window_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/command_words.h"
#include "command/object_output_commands.h"
#include "command/program/program_file.h"
#include "command/program/run_command.h"
#include "command/workfile_window.h"
#include "core/app/shell_services.h"
#include "core/objects/nobject.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "platform/ui/ui.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The folder a CD path names: a relative path is taken from the settings'
// default folder, never from the process's; "." and ".." parts resolved.
std::string resolveFolder(const vstring &path)
{
    std::filesystem::path folder(path.toStdString());
    if (folder.is_relative())
        folder = std::filesystem::path(zolvinIni().currentFolder.toStdString()) / folder;
    // Works on the text alone and leaves the disk untouched, so the caller still has to check that
    // the folder exists. With default folder "/data/work", the path "../old/" becomes
    // "/data/old/", and the loop below trims it to "/data/old". The size test there keeps the root
    // "/" from becoming empty.
    std::string resolved = folder.lexically_normal().string();
    while (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    return resolved;
}

// The open program a CLOSE word names: the program of that file (".prg"
// completed), else the first whose file's base name is the word.
Program *programNamed(const vstring &word)
{
    if (Program *program = findOpenProgram(canonicalFileName(completeProgramFileName(word, {}))))
        return program;
    return findOpenProgramByBaseName(getFileBaseName(word));
}

// Closes what one CLOSE word names; nothing when it names nothing open.
void closeNamedWindow(const vstring &word)
{
    const vstring extension = getFileExtension(word);
    // The extension includes its dot: "report.prg" has 10 characters, less 4 leaves "report".
    vstring name(word.view().substr(0, word.length() - extension.length()));
    vstring upperName;
    upperName.assignUpperCase(name.text());
    workfile *current = currentWorkfile();
    // Objects come first, so a bare word that matches both an object with a window and a workfile
    // closes only the object's window. An object without a window does not end the search; the
    // word goes on to workfiles and programs.
    if (extension.isEmpty() && current) {
        nobject *obj = asNamedObject(current->findObject(upperName, 0, false));
        if (obj && obj->window()) {
            closeObjectWindow(*obj);
            return;
        }
    }
    const int kind = fileKind(word);
    const bool workfileExtension = extension.isEmpty() || kind == fileKindWorkfile ||
                                   kind == fileKindDosWorkfile || kind == fileKindMacWorkfile;
    if (workfileExtension) {
        if (workfile *wf = openWorkfiles().findByName(name)) {
            (void)closeWorkfileWindow(*wf);
            // Returns even when the workfile stayed open, so a cancelled close does not go on to
            // close a program of the same name.
            return;
        }
    }
    // From here on only programs are left, so a word with any extension other than ".PRG", in
    // either case, names nothing.
    if (!extension.isEmpty() && !equalsIgnoringCase(extension.view(), ".PRG"))
        return;
    Program *program = programNamed(word);
    if (errorPending() || !program)
        return;
    if (isRunningProgram(program)) {
        // The pending error also makes closeCommand skip the words that follow.
        setErrorWithText(errProgramInUse, program->nameText(), vstring());
        return;
    }
    closeProgramWindow(program);
}

TextFileOpener &textFileOpener()
{
    static TextFileOpener opener = nullptr;
    return opener;
}

} // namespace

void installTextFileOpener(TextFileOpener opener)
{
    textFileOpener() = opener;
}

void openTextFile(const vstring &path)
{
    if (errorPending())
        return;
    // An installed opener takes over completely, including reading the file and reporting errors;
    // the code below is only the fallback.
    if (textFileOpener()) {
        textFileOpener()(path);
        return;
    }
    FileSpecification file;
    if (!file.openNamedForReading(path, false))
        return;
    std::string text;
    for (vstring line; file.readLine(line, false);) {
        // Each line gets a line feed, so the shown text ends with one even if the file does not.
        text.append(line.view());
        text += '\n';
    }
    (void)file.close();
    // The loop above ends on any false answer, so only the error state tells a failed read from
    // the end of the file; a partial text is not shown.
    if (errorPending())
        return;
    platform::showTextView("TEXT", path.toStdString(), text);
}

void closeObjectWindow(nobject &obj)
{
    windowHook().closeObjectWindow(obj);
}

bool closeWorkfileWindow(workfile &wf)
{
    // The object windows go first, and if the hook refuses, the workfile stays open and no save
    // question is asked.
    if (errorPending() || !windowHook().closeWorkfileObjectWindows(wf))
        return false;
    // Where no dialog can be shown, a modified workfile is closed without being saved.
    if (wf.isModified() && shouldShowDialog()) {
        const int answer =
            showQuestionDialog("YNCQuestion", vstring("Save changes to ") + wf.name() + "?");
        if (answer == answerCancel) {
            // Leaves an error pending so that Cancel also stops a CLOSE of several words at this
            // one.
            setErrorCode(errSilent);
            return false;
        }
        // A failed save keeps the workfile open so its changes are not lost; the answer No skips
        // the save and goes on to the removal.
        if (answer == answerYes && !saveWorkfileUnderWindowFile(wf))
            return false;
    }
    // The default group lists series of this workfile.
    releaseDefaultGroup();
    return openWorkfiles().removeWorkfile(&wf);
}

void changeDirectoryCommand(CommandInterpreter &interpreter, int)
{
    const std::vector<vstring> words = commandWordsOf(interpreter.rawArguments);
    if (errorPending() || words.empty())
        return;
    // Only the first word counts, so a folder name with blanks has to be quoted. The word still
    // carries its quotes, which are removed next.
    vstring path = words.front();
    path.unquote();
    const std::string folder = resolveFolder(path);
    if (!isDirectory(vstring(std::string_view(folder)))) {
        setErrorWithText(errPathNotFound, vstring(), ": " + path);
        return;
    }
    (void)zolvinIni().setDefaultPath(vstring(std::string_view(folder)), true);
}

void closeCommand(CommandInterpreter &interpreter, int)
{
    const std::vector<vstring> words = commandWordsOf(interpreter.rawArguments);
    for (const vstring &word : words) {
        // Tested before each word, the first included: a quote left open in the arguments leaves
        // its error pending, so nothing is closed, not even the words before it.
        if (errorPending())
            return;
        vstring name = word;
        name.unquote();
        closeNamedWindow(name);
    }
}

void installFileWindowCommands()
{
    installCommandHandler(CommandHandlerId::changeDirectory, changeDirectoryCommand);
    installCommandHandler(CommandHandlerId::close, closeCommand);
}

} // namespace zolvin
