// tsd_commands.cpp: the TSD commands over the format's reader and writer.
#include "foreign/tsd/tsd_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/command_words.h"
#include "command/workfile_window.h"
#include "core/app/file_dialog.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"
#include "foreign/tsd/tsd_format.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The filter list of the TSD file dialogs.
constexpr int tsdFilterId = 817;
// Controls of the StoreDB dialog.
constexpr int storePromptId = 101;
constexpr int storeNameId = 102;
// A longer default name is cut to this many characters before the dialog opens; the edit transfer
// is given 129, one more.
constexpr int storeNameLimit = 128;
// Most characters of the series-list answer, and the names it starts with.
constexpr int seriesListLimit = 2700;
constexpr int seriesListNames = 150;
// Room of the group TSDSTORE builds.
constexpr int storeGroupRoom = 30;
// Longest file name of a member before it is shortened.
constexpr int longestMemberName = 24;

// The record of the StoreDB dialog.
class StoreDBDialog final : public platform::Dialog {
public:
    // The prompt is copied, but the file name is held by reference: the dialog writes into the
    // caller's string, which must therefore outlive it.
    StoreDBDialog(std::string prompt, std::string &fileName)
        : Dialog(nullptr, "StoreDB"), prompt_(std::move(prompt)), fileName_(fileName)
    {
        // Yes, All and No copy the edit into fileName_ before closing, and the button's id becomes
        // the dialog's result. Cancel is not in the list, so these handlers do not touch the name
        // for it. The id is captured by value because the loop variable is gone when a button is
        // pressed.
        for (const int answer : {platform::buttonYes, platform::buttonAll, platform::buttonNo})
            addCommand(answer, [this, answer] {
                platform::Transfer transfer(*this, platform::Transfer::Direction::fromControls);
                exchange(transfer);
                EndDialog(answer);
            });
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        // The template's "Store XXXXXXXX as:" is a placeholder; the real prompt replaces it here,
        // once the base class has finished its own setup.
        if (auto *text = dynamic_cast<platform::Control *>(control(storePromptId)))
            text->setText(prompt_);
        return true;
    }
    // Both directions share this one exchange; the transfer object carries the direction, so a new
    // field needs a single line here.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(storeNameId, fileName_, storeNameLimit + 1);
    }

private:
    std::string prompt_;    // static 101
    std::string &fileName_; // edit 102
};

// Each rectangle gives two corners, not a corner and a size: Cancel runs from 188 to 242 in a form
// 250 wide. The button ids are also the results that runStoreDBDialog returns.
platform::DialogTemplate storeDBTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"StoreDB", "Zolvin", {250, 90}, {}};
    form.controls = {
        {ControlKind::icon, -1, "Question", {8, 8, 28, 28}},
        {ControlKind::staticText, storePromptId, "Store XXXXXXXX as:", {36, 8, 242, 20}},
        {ControlKind::edit, storeNameId, "", {36, 24, 242, 36}},
        {ControlKind::defaultButton, platform::buttonYes, "&Yes", {8, 66, 62, 82}},
        {ControlKind::pushButton, platform::buttonAll, "&All", {68, 66, 122, 82}},
        {ControlKind::pushButton, platform::buttonNo, "&No", {128, 66, 182, 82}},
        {ControlKind::pushButton, platform::buttonCancel, "&Cancel", {188, 66, 242, 82}}};
    return form;
}

// The file name of a command: its first word as typed, one pair of quotes
// removed; without one the file dialog where one can be shown (empty when
// cancelled), nothing in a running program, else error 80.
vstring commandFileName(const CommandInterpreter &interpreter, bool isOpen)
{
    // The raw arguments keep the typed case, which matters on disks where names differ by case.
    // Words after the first are ignored.
    const std::vector<vstring> words = commandWordsOf(interpreter.rawArguments);
    vstring name = words.empty() ? vstring() : words.front();
    if (errorPending())
        return vstring();
    name.unquote();
    // A word that is empty once its quotes are gone counts as no name and goes on to the dialog.
    if (!name.isEmpty())
        return name;
    if (shouldShowDialog()) {
        name = chooseFileName(tsdFilterId, isOpen, nullptr, nullptr, false);
        name.unquote();
        return name;
    }
    // Callers must test both the pending error and an empty result, since a cancelled dialog or a
    // running program gives an empty name without an error from here.
    if (!interpreter.programRunning())
        setErrorCode(errBatchMode);
    return vstring();
}

// Shows what a write left out or will not read back, when anything.
void showWriteNotes(const TSDWriteNotes &notes)
{
    const vstring text = notes.statusText();
    if (!text.isEmpty())
        showStatusMessage(text);
}

// An undated workfile has no TSD form: error 250.
bool requireDatedWorkfile()
{
    // This test has to come first, because the frequency check below dereferences the current
    // workfile.
    if (requireWorkfile() != 0)
        return false;
    if (currentWorkfile()->frequency() == freqUndated) {
        setErrorWithText(errFrequencyMismatch, vstring(), vstring("an undated workfile"));
        return false;
    }
    return true;
}

// Builds the whole workfile from the file first and shows it only when that succeeded, so a read
// error leaves the user's list of workfiles as it was.
void tsdLoadCommand(CommandInterpreter &interpreter, int)
{
    vstring fileName = commandFileName(interpreter, true);
    if (errorPending() || fileName.isEmpty())
        return;
    completeFileName(fileName, vstring(tsdExtension));
    FileSpecification file;
    // Room in the workfile list is checked before the file is parsed, so a full list ends the
    // command without a wasted read.
    if (!file.openNamedForReading(fileName, false) || !openWorkfiles().canAddWorkfile())
        return;
    std::unique_ptr<workfile> made = loadTSDWorkfile(file);
    (void)file.close();
    if (!made)
        return;
    // Opening the window can change the current workfile, so the old one is remembered for the
    // failure path. After success the unique_ptr must release the workfile, or the one on display
    // would be destroyed on return.
    workfile *previous = currentWorkfile();
    if (!errorPending() && openWorkfileWindow(*made, vstring())) {
        (void)made.release();
        return;
    }
    // The previous workfile becomes current again before the new one is destroyed, so that the
    // current pointer is not left on a freed object.
    setCurrentWorkfile(previous);
    made.reset();
}

void tsdSaveCommand(CommandInterpreter &interpreter, int)
{
    // Checked before the file name is fetched, so that no dialog appears for a workfile that
    // cannot be saved.
    if (!requireDatedWorkfile())
        return;
    vstring fileName = commandFileName(interpreter, false);
    if (errorPending() || fileName.isEmpty())
        return;
    completeFileName(fileName, vstring(tsdExtension));
    FileSpecification file;
    // Atomic writing keeps an existing file of that name until the new one is complete; abandon()
    // on a failed write gives up the new data and leaves the old file.
    if (!file.openNamedForAtomicWriting(fileName, false, true))
        return;
    TSDWriteNotes notes;
    if (!writeWorkfileTSD(file, *currentWorkfile(), notes)) {
        file.abandon();
        return;
    }
    // The notes describe a finished file, so they wait until the close has succeeded too.
    if (file.close() == 0)
        showWriteNotes(notes);
}

void tsdFetchCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile() != 0)
        return;
    // The conversion option is read before the file name, so a wrong option ends the command
    // without a file dialog.
    const int method = interpreter.getConversionOption();
    if (errorPending())
        return;
    vstring fileName = commandFileName(interpreter, true);
    if (errorPending() || fileName.isEmpty())
        return;
    completeFileName(fileName, vstring(tsdExtension));
    mergeTSDFile(fileName, method);
}

// The file name of a TSDSTORE member: the directory, then the name; a name
// over 24 characters keeps its first 12 and last 11 around a "-".
vstring memberFileName(const vstring &directory, const vstring &name)
{
    // A name of 30 characters becomes 12 + 1 + 11 = 24, exactly the limit. The directory and the
    // extension do not count towards it.
    vstring base = name;
    if (base.length() > longestMemberName)
        base = base.left(12) + "-" + base.right(11);
    vstring path = directory + base;
    completeFileName(path, vstring(tsdExtension));
    return path;
}

// Writes one series into a file of its own, replacing the file only when complete.
void storeSeriesFile(const vstring &path, const series &s, const vstring &name,
                     TSDWriteNotes &notes)
{
    // Nothing is returned: a failure stays behind as the pending error, which ends the loop over
    // the members in tsdStoreCommand.
    FileSpecification file;
    if (!file.openNamedForAtomicWriting(path, false, true))
        return;
    if (!writeTSDSeries(file, s, name, *currentWorkfile(), notes)) {
        file.abandon();
        return;
    }
    (void)file.close();
}

// The series list of TSDSTORE: the tokens as typed, or the answer of the
// SeriesList prompt (upper case). Empty with error 999 when the prompt was
// cancelled; empty without error in a running program.
std::vector<vstring> storeTokens(CommandInterpreter &interpreter)
{
    std::vector<vstring> tokens = commandWordsOf(interpreter.rawArguments);
    if (!tokens.empty() || errorPending())
        return tokens;
    if (interpreter.programRunning())
        return tokens;
    if (!shouldShowDialog()) {
        setErrorCode(errBatchMode);
        return tokens;
    }
    // The names already in the workfile, up to seriesListNames of them, are offered as the
    // prompt's starting text.
    const vstring names =
        currentWorkfile()->objects()->seriesAndGroupNames(seriesListNames, false).trimmed();
    // The answer arrives in interpreter.arguments, not in rawArguments, which is why the words are
    // split from a different field below.
    if (askForArguments(interpreter, "SeriesList", seriesListLimit + 1, names) != 1)
        return {};
    return commandWordsOf(interpreter.arguments);
}

// Asks for the file of one member; false when the command ends (Cancel, or an error).
bool askMemberFile(const vstring &name, vstring &target, int &reply)
{
    // The dialog edits a copy, so target keeps its default when the question is cancelled or
    // cannot be asked.
    vstring answer = target;
    reply = runStoreDBDialog("Store " + name + " as:", answer);
    if (reply < 0 || reply == platform::buttonCancel)
        return false;
    // A typed extension is replaced rather than kept: "myFile.txt" is stored as "myFile.tsd".
    target = removeFileExtension(answer.trimmed());
    completeFileName(target, vstring(tsdExtension));
    return !errorPending();
}

// With F= all members go into one file; without it each series gets its own file, after a question
// unless a program is running or All was answered. The group is resolved in full before the first
// series is written.
void tsdStoreCommand(CommandInterpreter &interpreter, int)
{
    if (!requireDatedWorkfile())
        return;
    const vstring option = interpreter.options[0];
    std::unique_ptr<FileSpecification> single;
    if (!option.isEmpty()) {
        // Just the first letter of the option decides; the path itself comes from rawOptions,
        // which holds it as typed.
        if (option.view().front() != 'F') {
            setErrorWithText(errInvalidArgument, option, vstring("TSDSTORE takes F=file"));
            return;
        }
        vstring path = interpreter.rawOptions[0].textAfterEquals().trimmed();
        path.unquote();
        if (path.isEmpty()) {
            setErrorWithText(errUnableToOpenFile, vstring(), vstring("no file name after F="));
            return;
        }
        completeFileName(path, vstring(tsdExtension));
        // The single file is opened before the series are asked for, so a path that cannot be
        // written ends the command early. From here on there is no early return, so the close or
        // abandon near the end is reached.
        single = std::make_unique<FileSpecification>();
        if (!single->openNamedForAtomicWriting(path, false, true))
            return;
    }
    const std::vector<vstring> tokens = storeTokens(interpreter);
    series_list group(storeGroupRoom);
    // The token each member came from, for its directory.
    std::vector<std::size_t> tokenOfMember;
    // The lookup uses the base name in upper case; the directory of the token is needed again when
    // the file is named.
    for (std::size_t t = 0; t < tokens.size() && !errorPending(); ++t) {
        (void)group.addSeriesByName(getFileBaseName(tokens[t]).upperCased(), false, true,
                                    listAppendPosition, false, 1, true, false, true, false);
        // One token can bring in several members. If token 0 adds three and token 1 adds one,
        // tokenOfMember is {0, 0, 0, 1}; a token that adds nothing leaves no entry. This relies on
        // members being appended at the end.
        while (static_cast<int>(tokenOfMember.size()) < group.count())
            tokenOfMember.push_back(t);
    }
    TSDWriteNotes notes;
    bool ask = true;
    for (int i = 0; i < group.count() && !errorPending(); ++i) {
        const auto *member = dynamic_cast<const series *>(group.getMember(i));
        const vstring name = group.getMemberText(i).upperCased();
        if (member == nullptr)
            continue;
        if (single) {
            (void)writeTSDSeries(*single, *member, name, *currentWorkfile(), notes);
            continue;
        }
        vstring target = memberFileName(getFileDirectory(tokens[tokenOfMember[i]]), name);
        // All is the starting reply so that a member is stored when no question is asked. Once All
        // is answered, ask turns false and the remaining members take their default names.
        int reply = platform::buttonAll;
        if (ask && !interpreter.programRunning()) {
            // Cancel stops here, but files stored for earlier members stay.
            if (!askMemberFile(name, target, reply))
                break;
            ask = reply != platform::buttonAll;
        }
        if (reply != platform::buttonNo)
            storeSeriesFile(target, *member, name, notes);
    }
    if (single) {
        // An error on one member discards the whole single file, including the members already
        // written to it.
        if (errorPending())
            single->abandon();
        else
            (void)single->close();
    }
    if (!errorPending())
        showWriteNotes(notes);
}

} // namespace

// Reads the stream in two passes: the scan finds the frequency, combined range and number of
// series, then the workfile is created over that range and filled. The reading starts with no
// seek, so it relies on where the scan leaves the reader.
std::unique_ptr<workfile> loadTSDWorkfile(IOSpecification &stream)
{
    if (errorPending())
        return nullptr;
    TSDReader reader(stream);
    TSDBounds bounds;
    if (!reader.scanTSDBounds(bounds, false))
        return nullptr;
    if (bounds.seriesCount == 0) {
        setErrorWithText(errUnexpectedEndOfFile, stream.fileName(),
                         vstring("no series in the file"));
        return nullptr;
    }
    auto made = std::make_unique<workfile>();
    // Declared after made, so it is undone first: the caller's workfile is current again before a
    // half-filled one is destroyed.
    const CurrentWorkfileSwitch current(made.get());
    if (made->create(bounds.frequency, bounds.start, bounds.end))
        for (int i = 0; i < bounds.seriesCount && !errorPending(); ++i)
            (void)reader.readTSDSeries(*made);
    if (errorPending())
        return nullptr;
    return made;
}

void mergeTSDFile(const vstring &fileName, int methodWord)
{
    if (errorPending())
        return;
    FileSpecification file;
    if (file.openNamedForReading(fileName, false))
        mergeTSDStream(file, methodWord);
    (void)file.close();
}

void mergeTSDStream(IOSpecification &stream, int methodWord)
{
    if (errorPending())
        return;
    // Set before the scan, so that the early return below leaves the answer at "ask" as well.
    fetchAnswerState() = fetchAnswerAsk;
    TSDReader reader(stream);
    TSDBounds bounds;
    // Here, unlike in loadTSDWorkfile, the scan accepts series of different frequencies, since
    // each gets a holding workfile of its own.
    if (!reader.scanTSDBounds(bounds, true))
        return;
    vstring rejected;
    const HoldingWorkfileReuse holdings;
    for (int i = 0; i < bounds.seriesCount; ++i) {
        if (errorPending() || fetchAnswerState() == fetchAnswerCancel)
            break;
        const std::int64_t position = reader.tell();
        TSDInfo info;
        if (!reader.readTSDHeader(info))
            break;
        // The header was read just to size the holding workfile; readTSDSeries needs the block
        // from its start, so the reader goes back.
        reader.seek(position);
        basedate dates;
        vstring start = info.start;
        if (!dates.setFrequency(info.frequency, start, 0))
            break;
        // textToObs counts from 0, hence the + 1: from 1990:1 to 1990:4 the last index is 3 and
        // the count 4.
        const int count = dates.textToObs(info.end) + 1;
        if (errorPending())
            break;
        std::unique_ptr<HelperWF> holding = HelperWF::make(dates, count, 4);
        if (!holding)
            break;
        {
            // The inner block ends the switch before copyIntoCurrentWorkfile runs; otherwise the
            // holding workfile itself would be the target of the copy.
            const CurrentWorkfileSwitch current(holding.get());
            (void)reader.readTSDSeries(*holding);
        }
        if (errorPending())
            break;
        HelperWF::copyIntoCurrentWorkfile(std::move(holding), methodWord, vstring());
        const int code = errorCode();
        // These two codes refuse one series, so its name is noted, the error dropped and the loop
        // goes on. Other errors stay pending and stop the loop at its next pass.
        if (code == errWrongFrequencyInFile || code == errConversionNotAllowed) {
            rejected += info.name + " ";
            if (!dropRecoverableError())
                break;
        }
    }
    fetchAnswerState() = fetchAnswerAsk;
    // The list of refused series is reported only when no error is pending, so it does not replace
    // a read error.
    if (!errorPending() && !rejected.isEmpty())
        setErrorWithText(errFrequencyMismatch, vstring(), rejected);
}

int runStoreDBDialog(const vstring &prompt, vstring &fileName)
{
    if (errorPending())
        return platform::buttonCancel;
    if (!shouldShowDialog()) {
        setErrorCode(errBatchMode);
        return -1;
    }
    platform::registerDialogTemplate(storeDBTemplate());
    // The default keeps the case it was typed in: the disk's names differ by case.
    std::string name = fileName.toStdString();
    if (static_cast<int>(name.size()) > storeNameLimit)
        name.resize(storeNameLimit);
    const int button = executeDialog([&] {
        StoreDBDialog dialog(prompt.toStdString(), name);
        return dialog.Execute();
    });
    // Copied back whatever the button was, so callers must look at the button before using the
    // name.
    fileName = vstring(std::string_view(name));
    return button;
}

void installTSDCommands()
{
    installCommandHandler(CommandHandlerId::tsdLoad, tsdLoadCommand);
    installCommandHandler(CommandHandlerId::tsdSave, tsdSaveCommand);
    installCommandHandler(CommandHandlerId::tsdFetch, tsdFetchCommand);
    installCommandHandler(CommandHandlerId::tsdStore, tsdStoreCommand);
}

} // namespace zolvin
