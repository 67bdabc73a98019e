// haver_commands.cpp: HFETCH and HLABEL (describe, fetch and merge from the first listed database
// holding a series), HCONVERT (every series into a database of the program) and the Haver dialog.
#include "foreign/haver/haver_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/command_words.h"
#include "core/app/shell_services.h"
#include "core/objects/fetch_overwrite.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/db_registry.h"
#include "database/store_fetch.h"
#include "foreign/haver/haver_data.h"
#include "foreign/text_lines.h"
#include "platform/fs/text_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <span>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Controls of the Haver dialog.
constexpr int haverImportRadio = 975;
// These ids tie three places together: the template built in registerHaverTemplate, the exchange
// and the field chosen in essentialField. A control renumbered in one of them must change in all.
constexpr int haverDescribeRadio = 976;
constexpr int haverDatabaseEdit = 977;
constexpr int haverSeriesEdit = 978;
// Database options kept, and series HCONVERT walks at most.
constexpr int haverMostDatabases = 10;
constexpr int haverMostSeries = 100000;
// Failed series HCONVERT passes over; the next one ends it with its error.
constexpr int haverMostFailures = 100;

class HaverDialog final : public platform::Dialog {
public:
    // The record is held by reference, so it must outlive the dialog; the answers land directly in
    // the caller's record.
    explicit HaverDialog(HaverDialogRecord &record) : Dialog(nullptr, "HAVER"), record_(record) {}

    int essentialField(std::string &prompt) const override
    {
        if (record_.database.empty()) {
            prompt = "Haver database: ";
            return haverDatabaseEdit;
        }
        // The database is known here, so the prompt repeats it: for db2 it reads "Haver database
        // db2, series names: ".
        prompt = "Haver database " + record_.database + ", series names: ";
        return haverSeriesEdit;
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // The two radios are separate numbers in the record, so a caller must fill them as
        // opposites, as haverLookupCommand does.
        transfer.radio(haverImportRadio, record_.import);
        transfer.radio(haverDescribeRadio, record_.describe);
        // The limit passed is one above the characters taken: 513 for 512.
        transfer.edit(haverDatabaseEdit, record_.database, haverDialogFieldLimit + 1);
        transfer.edit(haverSeriesEdit, record_.series, haverDialogFieldLimit + 1);
    }

private:
    HaverDialogRecord &record_;
};

void registerHaverTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"HAVER", "Haver Database", {300, 130}, {}};
    // The two labels have the id -1 because no code looks them up; the other controls carry the
    // ids that exchange uses.
    form.controls = {
        {ControlKind::radio, haverImportRadio, "&Import to workfile", {8, 8, 200, 18}},
        {ControlKind::radio,
         haverDescribeRadio,
         "&Display description on status line",
         {8, 20, 200, 30}},
        {ControlKind::staticText, -1, "Database name", {8, 38, 290, 48}},
        {ControlKind::edit, haverDatabaseEdit, "", {8, 50, 290, 62}},
        {ControlKind::staticText, -1, "Series names", {8, 68, 290, 78}},
        {ControlKind::edit, haverSeriesEdit, "", {8, 80, 290, 92}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {90, 106, 144, 122}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {156, 106, 210, 122}}};
    platform::registerDialogTemplate(form);
}

std::string haverDialogCase(const vstring &text)
{
    // The case change is made on a copy, so the command's own list of names stays as it was.
    vstring copy = text;
    return copy.toDialogCase().toStdString();
}

// The database options: of the options, those of two or more characters that
// do not begin with "C=", as typed, the first ten; completed by HaverData.
std::vector<vstring> haverDatabaseOptions(const CommandInterpreter &interpreter)
{
    std::vector<vstring> kept;
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        // The test reads options while the text kept comes from the same slot of rawOptions, so
        // both arrays must stay parallel. With (C=A, db1, db2), slot 0 is passed over and db1 and
        // db2 are kept.
        const vstring &option = interpreter.options[slot];
        if (option.length() < 2 || option.left(2) == "C=")
            continue;
        // An eleventh database is dropped without an error.
        if (static_cast<int>(kept.size()) < haverMostDatabases)
            kept.push_back(interpreter.rawOptions[slot].trimmed());
    }
    return kept;
}

// Describes (and with fetch, fetches and merges) one series from the first
// listed database holding it: 248 naming it and the last database when none does.
void haverLookUpSeries(HaverData &data, const std::vector<vstring> &list, const vstring &name,
                       bool fetch)
{
    for (const vstring &entry : list) {
        data.setDatabase(entry);
        // The describing call must come before the fetch, which takes no name and works on the
        // series just described.
        if (data.describeHaverSeries(name)) {
            if (!fetch)
                return;
            std::unique_ptr<HelperWF> holding = data.fetchHaverSeries();
            if (holding)
                HelperWF::copyIntoCurrentWorkfile(std::move(holding), data.conversionMethod,
                                                  vstring());
            // A fetch that gives nothing ends here too: once a database has described the series,
            // the later ones are not tried.
            return;
        }
        // The next database is tried only for a series this one lacks.
        if (errorCode() != errNotInHaverDatabase || !dropRecoverableError())
            return;
    }
    // Reached only when each listed database lacked the series. Their errors were dropped one by
    // one, so this one is set afresh.
    setErrorWithText(errNotInHaverDatabase, name, data.database);
}

void haverLookupCommand(CommandInterpreter &interpreter, bool fetch)
{
    // The library is opened before the workfile, the options or the dialog are looked at, so
    // without it the command ends with that error alone and asks nothing.
    std::unique_ptr<HaverData> data = HaverData::open(0);
    if (!data)
        return;
    // The overwrite answer is shared state. It is reset here and again after the loop, so an
    // answer given for one series holds for the later names of this command but not for the next
    // command.
    fetchAnswerState() = fetchAnswerAsk;
    if (fetch && requireWorkfile() != 0)
        return;
    data->conversionMethod = interpreter.getConversionOption();
    if (errorPending())
        return;
    // Databases in the options replace the list of HAVERDIR.ini; the file is read only when the
    // options name none.
    std::vector<vstring> list = haverDatabaseOptions(interpreter);
    if (list.empty())
        list = readHaverDirectory();
    std::vector<vstring> names = commandWordsOf(interpreter.arguments);
    // Repeats until there is a database and at least one name. An error from reading the directory
    // skips the dialog, and the loop over the names then stops at once.
    while (!errorPending() && (list.empty() || list.front().isEmpty() || names.empty())) {
        // A program with a missing name or database ends the command quietly, with no dialog and
        // no error.
        if (interpreter.programRunning())
            return;
        if (!shouldShowDialog()) {
            setErrorCode(errBatchMode);
            return;
        }
        HaverDialogRecord record;
        record.import = fetch ? 1 : 0;
        record.describe = fetch ? 0 : 1;
        // A path keeps the letter case it was given in; the names go in the dialog's case.
        record.database = list.empty() ? std::string() : list.front().toStdString();
        for (const vstring &name : names)
            record.series += (record.series.empty() ? "" : " ") + haverDialogCase(name);
        if (runHaverDialog(record) != platform::buttonOk)
            return;
        // The radio overrules the command typed: HLABEL can become a fetch, which is why the
        // workfile is required again below.
        fetch = record.import != 0;
        if (fetch && requireWorkfile() != 0)
            return;
        // The answer becomes the whole list, so further databases from the options or the file are
        // no longer searched. A blank answer leaves one empty entry, and the loop condition then
        // opens the dialog again.
        list = {vstring(record.database).trimmed()};
        names = commandWordsOf(vstring(record.series).upperCased());
    }
    const HoldingWorkfileReuse holdings;
    for (const vstring &name : names) {
        // Cancelling at an overwrite question ends the remaining names; series merged before it
        // stay.
        if (errorPending() || fetchAnswerState() == fetchAnswerCancel)
            break;
        haverLookUpSeries(*data, list, name, fetch);
    }
    fetchAnswerState() = fetchAnswerAsk;
}

// Stores the series HCONVERT fetched into the target database under its name.
void haverStoreConverted(std::unique_ptr<HelperWF> holding, const HaverData &data,
                         const vstring &target)
{
    // As a local, the switch ends before the parameter that owns the holding workfile is
    // destroyed.
    const CurrentWorkfileSwitch current(holding.get());
    // The series is looked up by its workfile name, which can differ from the Haver name (C
    // becomes CX). For AA and the target t/h.zdb it is stored as "t/h.zdb::AA". If no series has
    // that name, nothing is stored.
    if (auto *made = dynamic_cast<series *>(holding->findObject(data.workfileName(), 0, false)))
        (void)storeObjectInDatabase(*made, target + "::" + data.workfileName(),
                                    fetchAnswerOverwriteAll, false);
}

void haverConvertCommand(CommandInterpreter &interpreter, int)
{
    std::unique_ptr<HaverData> data = HaverData::open(0);
    if (!data)
        return;
    // The raw arguments are used because both words are paths whose letter case must survive.
    const std::vector<vstring> tokens = commandWordsOf(interpreter.rawArguments);
    // With fewer than two words the command does nothing and sets no error; words after the second
    // are ignored.
    if (errorPending() || tokens.size() < 2)
        return;
    vstring target = tokens[1];
    target.unquote();
    data->setDatabase(tokens[0]);
    qzDBRegistry &registry = qzDBRegistry::instance();
    // The target is resolved before the first series is read, so an unknown one ends the command
    // without a pass through the loop. An error already set while resolving is kept.
    if (registry.resolveDatabaseSpec(target, std::span<const vstring>(interpreter.rawOptions)) ==
            nullptr &&
        !errorPending())
        setErrorWithText(errObjectNotFound, target, vstring());
    int failures = 0;
    vstring previous;
    for (int i = 0; i < haverMostSeries && !errorPending(); ++i) {
        // Checked at the top of each pass, so a break stops the walk before the next library call.
        if (pumpAndCheckBreak() != 0)
            break;
        vstring name;
        // False means either the end of the list or an error; the error, if there is one, stays
        // pending and suppresses the count below.
        if (!data->nextSeriesName(previous, name))
            break;
        previous = name;
        // A series that cannot be described ends the conversion with its error; only failed
        // fetches are counted and passed over.
        if (!data->describeHaverSeries(name))
            break;
        std::unique_ptr<HelperWF> holding = data->fetchHaverSeries();
        if (holding) {
            haverStoreConverted(std::move(holding), *data, target);
            continue;
        }
        // The limit is tested first, so the error is not dropped once it is reached. Failures 1 to
        // 100 are counted; at the next one failures is already 100, and its own error remains.
        if (failures >= haverMostFailures || !dropRecoverableError())
            break;
        ++failures;
    }
    // The count is reported only when the walk ended without an error, since it would otherwise
    // replace the cause.
    if (!errorPending() && failures > 0)
        setErrorWithText(errMessageInSubject,
                         vstring(std::to_string(failures).c_str()) +
                             " series could not be converted due to non-standard records in the "
                             "Haver database.",
                         vstring());
    registry.purgeTemporaryDatabaseSpecs();
}

} // namespace

int runHaverDialog(HaverDialogRecord &record)
{
    // The template must be registered before the dialog is built, because the dialog finds it by
    // the name "HAVER".
    registerHaverTemplate();
    return executeDialog([&] {
        HaverDialog dialog(record);
        return dialog.Execute();
    });
}

std::vector<vstring> readHaverDirectory()
{
    std::vector<vstring> list;
    const std::string path = zolvinIni().iniPath.toStdString() + "/" + haverDirectoryName;
    std::string text;
    std::string failure;
    switch (platform::readTextFile(path, text, failure)) {
    case platform::TextReadKind::missing:
        // A missing list is no error, so the command goes on to its dialog.
        return list;
    case platform::TextReadKind::failed:
        setErrorWithText(errReadingFile, vstring(std::string_view(path)),
                         vstring(std::string_view(failure)));
        // The list is empty here as well, but the pending error keeps haverLookupCommand from
        // opening the dialog.
        return list;
    case platform::TextReadKind::read:
        break;
    }
    return trimmedLinesOf(text);
}

void installHaverCommands()
{
    installCommandHandler(CommandHandlerId::hFetch, [](CommandInterpreter &interpreter, int) {
        haverLookupCommand(interpreter, true);
    });
    installCommandHandler(CommandHandlerId::hLabel, [](CommandInterpreter &interpreter, int) {
        haverLookupCommand(interpreter, false);
    });
    installCommandHandler(CommandHandlerId::hConvert, haverConvertCommand);
}

} // namespace zolvin
