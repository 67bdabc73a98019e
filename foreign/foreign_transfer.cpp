// foreign_transfer.cpp: the driver of READ and WRITE: arguments, file, target and loop in order.
#include "foreign/foreign_transfer.h"

#include "command/command_interpreter.h"
#include "core/app/file_dialog.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "foreign/ascii_file.h"
#include "foreign/compound_file.h"
#include "foreign/reader_registry.h"
#include "foreign/transfer_arguments.h"
#include "foreign/transfer_dialogs.h"
#include "numeric/matrix/nv_matrix.h"
#include "output/text_object.h"
#include "output/view_display.h"
#include "platform/fs/file.h"
#include "platform/ui/busy.h"
#include "platform/ui/ui.h"
#include "series/series_list.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"

namespace zolvin {

namespace {

// Whether this version reads and writes the info's kind: error 950 naming its feature if not.
bool requireReader(const FileInfo &info)
{
    const ForeignReader &reader = readerOfKind(info.kind);
    if (reader.transfer)
        return true;
    setErrorWithText(errNotAvailable, vstring(reader.unavailableName), info.fileName);
    return false;
}

// The file dialog's filter lists of a read and of a write.
constexpr int readFilters = 815;
constexpr int writeFilters = 816;

// The file name completed: when missing, chosen in the file dialog (Open for
// a read with the filters of 815, Save As for a write with 816; a cancel ends
// quietly, the chosen name gets no default extension), error 142 where
// nothing can ask; made absolute against the default directory. False when
// the transfer stops.
bool resolveTransferFileName(FileInfo &info)
{
    if (info.fileName.length() == 0) {
        if (!shouldShowDialog()) {
            if (!errorPending())
                setErrorCode(errIncompleteFileDescription);
            return false;
        }
        vstring type;
        const ChosenFiles chosen = runFileDialog(type, info.isWrite ? writeFilters : readFilters,
                                                 !info.isWrite, nullptr, nullptr, false);
        if (chosen.paths.empty() || errorPending())
            return false;
        info.fileName = chosen.paths.front();
    }
    makeAbsolutePath(info.fileName);
    return !errorPending();
}

// Whether the name ends in the extension (with its dot), in any letter case.
bool endsWithExtension(const vstring &name, std::string_view extension)
{
    const std::string_view text = name.view();
    if (text.size() < extension.size())
        return false;
    const std::string_view tail = text.substr(text.size() - extension.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (asciiUpper(tail[i]) != asciiUpper(extension[i]))
            return false;
    return true;
}

// The type option's default extension appended (in lower case) to a typed
// name that lacks it: Lotus ".wk1" (".wks" also stands), Lotus 3 ".wk3",
// Excel ".xls"; text files keep their name.
void applyDefaultExtension(FileInfo &info)
{
    switch (info.kind) {
    case ForeignFileKind::lotus:
        if (!endsWithExtension(info.fileName, ".WK1") && !endsWithExtension(info.fileName, ".WKS"))
            info.fileName += ".wk1";
        break;
    case ForeignFileKind::lotus3:
        if (!endsWithExtension(info.fileName, ".WK3"))
            info.fileName += ".wk3";
        break;
    case ForeignFileKind::excel:
    case ForeignFileKind::excelCompound:
        if (!endsWithExtension(info.fileName, ".XLS"))
            info.fileName += ".xls";
        break;
    case ForeignFileKind::text:
        break;
    }
}

} // namespace

bool isCompoundFile(const vstring &fileName)
{
    if (errorPending())
        return false;
    platform::File file;
    if (!file.open(fileName.view(), platform::FileMode::read))
        return false;
    unsigned char head[8] = {};
    return file.read(head, sizeof head) == sizeof head && isCompoundImage(head);
}

ForeignFileKind fileKindByExtension(const vstring &fileName)
{
    const ForeignFileKind kind = readerForFileName(fileName).kind;
    if (kind == ForeignFileKind::excel && isCompoundFile(fileName))
        return ForeignFileKind::excelCompound;
    return kind;
}

namespace {

// The file kind from the type option and the name; the defaults of the kind
// and the direction; the option keywords. False with the error set.
bool prepareFileInfo(FileInfo &info, bool &namesGiven)
{
    parseFileTypeOption(info);
    const bool typed = info.fileName.length() != 0;
    if (typed)
        applyDefaultExtension(info);
    if (!resolveTransferFileName(info))
        return false;
    info.kind = fileKindByExtension(info.fileName);
    info.isSpreadsheet = info.kind != ForeignFileKind::text;
    if (!requireReader(info))
        return false;
    if (info.isSpreadsheet) {
        info.namesOffset = 1;
        info.writeIdentifiers = info.isWrite;
    } else if (info.isWrite) {
        info.ascii.tabDelimiter = true;
        info.namesOffset = 1;
    }
    if (!parseTransferOptions(info, namesGiven))
        return false;
    // A worksheet's data start at B2 unless an option says where.
    if (info.isSpreadsheet && info.upperLeftCell.isEmpty())
        info.upperLeftCell = "B2";
    return true;
}

// The most bytes of a text file the import dialog previews.
constexpr std::size_t previewBytes = 16383;

// The first bytes of the file for the preview; empty when it cannot be read.
std::string filePreview(const vstring &fileName)
{
    platform::File file;
    if (!file.open(fileName.view(), platform::FileMode::read))
        return {};
    std::string bytes(previewBytes, '\0');
    const std::size_t got = file.read(bytes.data(), bytes.size());
    bytes.resize(got);
    return bytes;
}

// The dialog of one pass: the ASCII import dialog for a text read, else the
// import/export dialog; its fields go into the info after OK. Answers the
// button that ended it.
int runTransferDialog(FileInfo &info, bool &namesGiven)
{
    platform::Window *parent = platform::shellWindows().commandWindow;
    if (!info.isWrite && !info.isSpreadsheet) {
        AsciiImportDialog dialog(parent, info.targetType, info, filePreview(info.fileName));
        const int result = executeDialog([&dialog] { return dialog.Execute(); });
        if (result == platform::buttonOk) {
            dialog.applyTo(info);
            // The header lines are the user's: the names line is not looked for.
            namesGiven = true;
        }
        return result;
    }
    ImportExportDialog dialog(parent, info.targetType, info);
    const int result = executeDialog([&dialog] { return dialog.Execute(); });
    if (result == platform::buttonOk) {
        dialog.applyTo(info);
        namesGiven = namesGiven || !info.isWrite;
    }
    return result;
}

// Whether the driver answers a dialog of several fields without showing it
// (the terminal's): a second pass would never end.
bool dialogsWithoutScreen()
{
    return dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver()) != nullptr;
}

// Whether the arguments are complete, asking for them where they are not: a
// dialog is needed when the command named no file or the target's check
// fails (its message on the status line); where none can be shown error 80. OK
// checks again and opens the dialog again, entries kept, until they are
// complete; any other button ends quietly. Without a screen the dialog is
// answered once with what the command gave, and a check still failing ends
// quietly with its message shown. The arguments are checked as the command
// gave them: a field the command emptied (NA=) is incomplete, not a field for
// the defaults to fill.
bool askTransferArguments(const nvMatrix &target, FileInfo &info, bool nameWasEmpty,
                          bool &namesGiven)
{
    bool needed = nameWasEmpty || !target.checkTransferArguments(info, true);
    if (!needed) {
        target.setTransferDefaults(info);
        return true;
    }
    if (!shouldShowDialog()) {
        setErrorCode(errBatchMode);
        return false;
    }
    const bool once = dialogsWithoutScreen();
    while (needed) {
        target.setTransferDefaults(info);
        if (runTransferDialog(info, namesGiven) != platform::buttonOk)
            return false;
        clearStatusLine();
        needed = !target.checkTransferArguments(info, true);
        if (needed && once)
            return false;
    }
    target.setTransferDefaults(info);
    return !errorPending();
}

// The names a note of the status line lists after a read, at most.
constexpr int namedInNote = 10;

// Whether the member holds a number at an included observation of the sample.
bool memberHoldsNumber(const series_list &group, int member, const sample &smpl)
{
    const var_list::MemberColumn column = group.memberColumn(member);
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        const double *value = column.at(obs);
        if (value && !isNA(*value) && smpl.isIncluded(obs))
            return true;
    }
    return false;
}

// The first namedInNote of the names with the separator between them, then how many more.
vstring listedNames(const std::vector<vstring> &names, const char *separator)
{
    vstring listed;
    for (std::size_t i = 0; i < names.size() && i < namedInNote; ++i)
        listed += (i == 0 ? "" : separator) + names[i];
    if (names.size() > namedInNote)
        listed += " and " + formatInt(static_cast<int>(names.size()) - namedInNote) + " more";
    return listed;
}

// The series of a group read that received no number in the transfer sample
// (a column of texts, or of nothing), so that an all-NA series never passes
// unnoticed; empty when there is none.
vstring seriesWithoutNumbersNote(const nvMatrix &target, const ForeignFile &file)
{
    const auto *group = dynamic_cast<const series_list *>(&target);
    const sample *smpl = file.transferSample();
    if (!group || !smpl || !file.anythingStored())
        return {};
    std::vector<vstring> empty;
    for (int member = 0; member < group->count(); ++member)
        if (!memberHoldsNumber(*group, member, *smpl))
            empty.push_back(group->getMemberText(member));
    return empty.empty() ? vstring()
                         : "No number in the file for " + listedNames(empty, " ") + ": all NA";
}

// The rows of the file past the target's last row, which the read had to
// leave out (a workfile shorter than the file); empty when there are none.
vstring rowsNotReadNote(const FileInfo &info, const ForeignFile &file)
{
    const std::int64_t left = file.rowsNotRead();
    if (left == 0)
        return {};
    const char *lines =
        info.byObservation ? (left == 1 ? " row" : " rows") : (left == 1 ? " column" : " columns");
    const vstring held = info.targetType == typeGroup
                             ? "the sample holds " + formatLong(file.targetRows()) + " observations"
                             : "the matrix has " + formatLong(file.targetRows()) + " rows";
    return formatLong(left) + lines + " of the file " + (left == 1 ? "was" : "were") +
           " not read: " + held;
}

// The names of the names line that were no legal object names, each with
// the name its series took; empty when every name stood.
vstring renamedColumnsNote(const ForeignFile &file)
{
    std::vector<vstring> pairs;
    for (const ForeignFile::RenamedColumn &renamed : file.renamedColumns())
        pairs.push_back(renamed.inFile + " as " + renamed.taken);
    return pairs.empty() ? vstring() : "Renamed " + listedNames(pairs, ", ");
}

// After a read, one status text says what the read left out or changed: rows
// past the target's end, series that received no number, names made legal.
// One text, since a batch run writes the last status text a command leaves.
// Not an error.
void reportReadNotes(const nvMatrix &target, const FileInfo &info, const ForeignFile &file)
{
    if (errorPending())
        return;
    vstring notes;
    for (const vstring &note : {rowsNotReadNote(info, file), seriesWithoutNumbersNote(target, file),
                                renamedColumnsNote(file)})
        if (!note.isEmpty())
            notes += (notes.isEmpty() ? "" : "; ") + note;
    if (!notes.isEmpty())
        showStatusMessage(notes);
}

// The READ.LOG report shown in a window of its own.
void showReport(TextObject *report)
{
    if (!report || errorPending())
        return;
    (void)displayView(*report, vstring("READ.LOG"));
}

} // namespace

void runTransfer(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool namesGiven)
{
    if (errorPending() || !requireReader(info))
        return;
    readerOfKind(info.kind).transfer(target, info, stream, namesGiven);
}

void transferTextFile(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool namesGiven)
{
    if (errorPending())
        return;
    if (!info.isWrite && !namesGiven &&
        (info.targetType == typeGroup || info.targetType == typePool)) {
        AsciiFile probe(target, info, stream);
        const bool namesLine = probe.detectNamesLine();
        if (errorPending())
            return;
        info.namesOffset = namesLine ? 1 : 0;
    }
    runForeignFile(target, info, [&]() -> std::unique_ptr<ForeignFile> {
        return std::make_unique<AsciiFile>(target, info, stream);
    });
}

void runForeignFile(nvMatrix &target, FileInfo &info,
                    const std::function<std::unique_ptr<ForeignFile>()> &make)
{
    if (errorPending())
        return;
    showStatusMessage(
        vstring("Setting up series for ") + (info.isWrite ? "export..." : "import..."), false);
    if (pumpAndCheckBreak() != 0)
        return;
    target.prepareTransfer(info);
    std::unique_ptr<ForeignFile> file;
    if (!errorPending())
        file = make();
    if (file && !errorPending()) {
        if (info.isWrite)
            file->writeAll();
        else
            file->readAll();
    }
    if (pumpAndCheckBreak() == 0)
        target.finishTransfer();
    if (file && !info.isWrite)
        reportReadNotes(target, info, *file);
    if (!info.isWrite && info.namesFromFile && (errorPending() || !file || !file->anythingStored()))
        target.discardUnreadSeries();
    if (file)
        showReport(file->report());
}

void foreignFileTransfer(nvMatrix &target, bool isWrite, const vstring &text,
                         const vstring *options)
{
    if (errorPending())
        return;
    FileInfo info;
    parseTransferCommand(target, info, text, options, isWrite);
    const bool nameWasEmpty = info.fileName.length() == 0;
    bool namesGiven = false;
    if (!prepareFileInfo(info, namesGiven))
        return;
    FileSpecification file;
    if (isWrite) {
        // A workbook is never written: refused before the file is touched.
        if (info.kind == ForeignFileKind::excelCompound) {
            setErrorWithText(errCompoundWorkbookWrite, vstring(), info.fileName);
            return;
        }
        if (!askTransferArguments(target, info, nameWasEmpty, namesGiven))
            return;
        // A user at hand agrees to replacing an existing file; a refusal ends
        // quietly. Programs and batch input replace it without asking.
        if (!mayReplaceFile(info.fileName))
            return;
        if (!file.openNamedForAtomicWriting(info.fileName, true, true))
            return;
        runTransfer(target, info, file, namesGiven);
        if (errorPending()) {
            file.abandon();
            return;
        }
        (void)file.close();
        return;
    }
    if (!file.openNamedForReading(info.fileName, true))
        return;
    info.fileBytes = file.size();
    if (!info.isSpreadsheet)
        scanDelimiters(file, info.ascii);
    // The keywords again, so that a D= option replaces the scan's choice.
    if (!parseTransferOptions(info, namesGiven) ||
        !askTransferArguments(target, info, nameWasEmpty, namesGiven))
        return;
    if (info.fileBytes == 0) {
        // What the read loop would find, said before any series is made.
        setErrorWithText(errUnexpectedEndOfFile, vstring(), "no data read from " + info.fileName);
        return;
    }
    runTransfer(target, info, file, namesGiven);
    (void)file.close();
}

void installForeignServices()
{
    installForeignFileHook(foreignFileTransfer);
}

} // namespace zolvin
