// dri_commands.cpp: the DRI commands: describe, fetch into the current workfile, copy to
// .DB files and copy the whole database into a database of the program.
#include "foreign/dri/dri_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/command_words.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "database/db_registry.h"
#include "database/store_fetch.h"
#include "foreign/dri/dri_database.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Controls of the DRI dialog.
constexpr int citibaseImportRadio = 865;
constexpr int citibaseCopyRadio = 866;
constexpr int citibaseDescribeRadio = 867;
constexpr int citibaseNamesEdit = 868;

class CitibaseDialog final : public platform::Dialog {
public:
    explicit CitibaseDialog(CitibaseDialogRecord &record)
        : Dialog(nullptr, "CITIBASE"), record_(record)
    {
    }

    // The names are the only field asked for by prompt; import, describe and copy keep what the
    // record holds.
    int essentialField(std::string &prompt) const override
    {
        prompt = "DRI series name(s): ";
        return citibaseNamesEdit;
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(citibaseImportRadio, record_.import);
        transfer.radio(citibaseDescribeRadio, record_.describe);
        transfer.radio(citibaseCopyRadio, record_.copy);
        // The limit handed over is one above citibaseNamesLimit, so that exactly 24,448 characters
        // are still accepted and 24,449 are refused.
        transfer.edit(citibaseNamesEdit, record_.names, citibaseNamesLimit + 1);
    }

private:
    CitibaseDialogRecord &record_;
};

void registerCitibaseTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"CITIBASE", "DRI Basic Economics Database", {300, 130}, {}};
    // The radios are created in the order of CitibaseDialogRecord's fields (import, describe,
    // copy), which is why their ids run 865, 867, 866.
    form.controls = {
        {ControlKind::radio, citibaseImportRadio, "&Import to workfile", {8, 8, 200, 18}},
        {ControlKind::radio,
         citibaseDescribeRadio,
         "&Display description on status line",
         {8, 20, 200, 30}},
        {ControlKind::radio,
         citibaseCopyRadio,
         "&Copy to .DB files (path allowed in name)",
         {8, 32, 200, 42}},
        {ControlKind::staticText, -1, "DRI series name(s)", {8, 50, 290, 60}},
        {ControlKind::edit, citibaseNamesEdit, "", {8, 62, 290, 86}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {90, 106, 144, 122}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {156, 106, 210, 122}}};
    platform::registerDialogTemplate(form);
}

// The three open files of one database file.
struct DRIFiles {
    FileSpecification key;
    FileSpecification ind;
    FileSpecification dt;
    int number = 0;

    // The && chain stops at the first file that fails and leaves those before it open, so a caller
    // calls close() after a failed open as well.
    bool open(const Citibase &base, int k)
    {
        number = k;
        return key.openNamedForReading(base.filePath(k, "KEY"), true) &&
               ind.openNamedForReading(base.filePath(k, "IND"), true) &&
               dt.openNamedForReading(base.filePath(k, "DT"), true);
    }
    void close()
    {
        (void)key.close();
        (void)ind.close();
        (void)dt.close();
    }
};

// Describes the series (upper case) with the files of its database file opened.
bool driDescribe(Citibase &base, DRIFiles &files, const vstring &name)
{
    // File numbers count from 1. A 0 means that the name lies above the last file's bound, and
    // chooseFile has then left errObjectNotFound pending.
    const int k = base.chooseFile(name);
    if (k == 0)
        return false;
    if (!files.open(base, k))
        return false;
    // The record found stays in base (frequency, dates, value position, description), where
    // statusText and readDRISeries pick it up.
    return base.findSeries(files.key, files.ind, name);
}

// Handles one name of CFETCH, CCOPY or CLABEL; with fetch and copy both false it stops after the
// status line. The token is a copy because a renamed series changes it.
void driFetchToken(Citibase &base, vstring token, bool fetch, bool copy, int method)
{
    DRIFiles files;
    // Fetch and copy look up the bare name, so "mydir/gnp" becomes GNP while the token keeps its
    // folder for the .DB file. A description looks up the whole token.
    vstring name = (fetch || copy) ? getFileBaseName(token).upperCased() : token.upperCased();
    if (!driDescribe(base, files, name)) {
        files.close();
        return;
    }
    showStatusMessage(base.statusText());
    if (!fetch && !copy) {
        files.close();
        return;
    }
    bool renamed = false;
    // A reserved name such as LOG comes back as LOGX, with renamed set. The token gets the same X,
    // so that the file written for "out/log" matches the series in it.
    std::unique_ptr<HelperWF> holding = readDRISeries(base, files.dt, name, renamed);
    if (renamed)
        token += "X";
    files.close();
    if (!holding)
        return;
    if (fetch) {
        HelperWF::copyIntoCurrentWorkfile(std::move(holding), method, vstring());
        return;
    }
    // Declared after holding and therefore destroyed before it, so the switch never outlives the
    // workfile it was given.
    const CurrentWorkfileSwitch current(holding.get());
    auto *made = dynamic_cast<series *>(holding->findObject(name, 0, false));
    if (made == nullptr)
        return;
    vstring path = token;
    completeFileName(path, vstring(".db"));
    (void)writeDatabankFile(*made, path, true);
}

// Serves three commands, told apart by keyword: CFETCH, CCOPY and, when it is neither, the
// description of CLABEL.
void driLookupCommand(CommandInterpreter &interpreter, int)
{
    Citibase base;
    // Loaded before the arguments are looked at, so a missing database is reported ahead of a
    // missing workfile or an empty name list.
    if (!base.loadDirectory())
        return;
    bool fetch = interpreter.keyword == "CFETCH";
    bool copy = interpreter.keyword == "CCOPY";
    std::vector<vstring> tokens = commandWordsOf(interpreter.rawArguments);
    if (errorPending())
        return;
    if (tokens.empty()) {
        // In a program nothing is asked and nothing happens.
        if (interpreter.programRunning())
            return;
        if (!shouldShowDialog()) {
            setErrorCode(errBatchMode);
            return;
        }
        CitibaseDialogRecord record;
        if (runCitibaseDialog(record) != platform::buttonOk)
            return;
        // The radios replace what the keyword said: a bare CLABEL with import left checked
        // fetches, and with neither import nor copy set the names are only described.
        fetch = record.import != 0;
        copy = record.copy != 0;
        tokens = commandWordsOf(vstring(std::string_view(record.names)));
        if (errorPending() || tokens.empty())
            return;
    }
    int method = 0;
    // Tested after the dialog, which can turn any of the commands into a fetch. Copying and
    // describing need no open workfile.
    if (fetch) {
        if (requireWorkfile() != 0)
            return;
        method = interpreter.getConversionOption();
        if (errorPending())
            return;
    }
    // The overwrite answer is shared state. It is reset here so that an earlier command's answer
    // does not count, lasts over all tokens of this command, and is reset again at the end.
    fetchAnswerState() = fetchAnswerAsk;
    const HoldingWorkfileReuse holdings;
    for (const vstring &token : tokens) {
        if (errorPending() || fetchAnswerState() == fetchAnswerCancel)
            break;
        driFetchToken(base, token, fetch, copy, method);
    }
    fetchAnswerState() = fetchAnswerAsk;
}

// Copies every series of database file k into the database under the text.
void driConvertFile(Citibase &base, int k, const vstring &database)
{
    DRIFiles files;
    if (!files.open(base, k)) {
        files.close();
        return;
    }
    // The division drops a trailing piece shorter than a record, and an empty KEY file gives no
    // pass at all.
    const std::int64_t records = files.key.size() / driKeyRecordSize;
    for (std::int64_t r = 1; r <= records && !errorPending(); ++r) {
        if (pumpAndCheckBreak() != 0)
            break;
        char key[driKeyRecordSize];
        files.key.seekForReading((r - 1) * driKeyRecordSize, 0);
        if (files.key.read(key, driKeyRecordSize) != driKeyRecordSize || errorPending())
            break;
        vstring name = vstring(std::string_view(key, 8)).trimmed().upperCased();
        // Record r of the KEY file belongs to record r of the IND file, so no search is needed;
        // the number is set by hand because findSeries is not called.
        base.recordNumber = static_cast<int>(r);
        if (!base.readIndexRecord(files.ind, base.recordNumber))
            break;
        showStatusMessage(name + "  " + base.description);
        bool renamed = false;
        std::unique_ptr<HelperWF> holding = readDRISeries(base, files.dt, name, renamed);
        // Ends this file only; the caller's loop goes on to the next one unless an error is
        // pending.
        if (!holding)
            break;
        {
            // The inner block ends the switch before holding is destroyed at the end of the pass.
            const CurrentWorkfileSwitch current(holding.get());
            if (auto *made = dynamic_cast<series *>(holding->findObject(name, 0, false)))
                (void)storeObjectInDatabase(*made, database + "::" + name, fetchAnswerOverwriteAll,
                                            false);
        }
    }
    files.close();
}

void driConvertCommand(CommandInterpreter &interpreter, int)
{
    const std::vector<vstring> tokens = commandWordsOf(interpreter.rawArguments);
    if (errorPending() || tokens.empty())
        return;
    vstring database = tokens.front();
    database.unquote();
    Citibase base;
    if (!base.loadDirectory())
        return;
    // A failed resolve does not return: the pending error keeps the loop below from starting, and
    // the purge of temporary specifications is still reached. An error already set by the registry
    // is kept.
    qzDBRegistry &registry = qzDBRegistry::instance();
    if (registry.resolveDatabaseSpec(database, std::span<const vstring>(interpreter.rawOptions)) ==
            nullptr &&
        !errorPending())
        setErrorWithText(errObjectNotFound, database, vstring());
    // Entry 0 is the path prefix and the rest are the files' bounds, so an entryCount of 3 means
    // files 1 and 2.
    for (int k = 1; k < base.entryCount && !errorPending(); ++k)
        driConvertFile(base, k, database);
    registry.purgeTemporaryDatabaseSpecs();
    if (!errorPending())
        showStatusMessage("DRI Basics has been copied to " + database);
}

} // namespace

int runCitibaseDialog(CitibaseDialogRecord &record)
{
    // Registered on each call, before the dialog that asks for "CITIBASE" by name is built.
    registerCitibaseTemplate();
    return executeDialog([&] {
        CitibaseDialog dialog(record);
        return dialog.Execute();
    });
}

void installDRICommands()
{
    // CFETCH, CLABEL and CCOPY share this one handler id; driLookupCommand separates them by
    // keyword.
    installCommandHandler(CommandHandlerId::cfetch, driLookupCommand);
    installCommandHandler(CommandHandlerId::driConvert, driConvertCommand);
}

} // namespace zolvin
