// cboc_command.cpp: CBOC: the request, the fetch sequence over the FTP connection and the merge
// of the result.
#include "foreign/cboc/cboc_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/app/shell_services.h"
#include "core/objects/object_list.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "foreign/cboc/cboc_config.h"
#include "foreign/cboc/ftp_handler.h"
#include "foreign/tsd/tsd_commands.h"
#include "numeric/misc/random.h"
#include "output/text_object.h"
#include "output/view_display.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <string>

namespace zolvin {

namespace {

// Seconds the job may take to appear, and then its status file.
constexpr int jobWaitSeconds = 240;
// Controls of the identification dialog.
constexpr int userEditId = 1312;
constexpr int passwordEditId = 1313;
constexpr int projectEditId = 1314;
// Controls of the fetch dialog.
constexpr int keepCheckId = 1300;
constexpr int mergeCheckId = 1301;
constexpr int seriesEditId = 1302;
constexpr int outputEditId = 1303;
constexpr int startEditId = 1305;
constexpr int endEditId = 1306;
constexpr int logCheckId = 1319;
constexpr int databaseComboId = 1315;
constexpr int identificationButtonId = 998;
constexpr int configurationButtonId = 999;
// Controls of the configuration dialog.
constexpr int hostEditId = 1310;
constexpr int ftpUserEditId = 1311;
constexpr int inputPathEditId = 1316;
constexpr int outputPathEditId = 1317;
constexpr int statusEditId = 1320;
constexpr int delayEditId = 1321;
// Text limits of the dialogs' edits (their zero included).
constexpr int longEditSize = 256;
constexpr int yearEditSize = 12;
// With the zero taken off, three characters are left, so the longest delay that can be typed is
// 999 seconds.
constexpr int delayEditSize = 4;
// Series the fetch dialog proposes at most.
constexpr int proposedSeries = 16;

// Changes just the letters A to Z, whatever the locale; other bytes pass through as they are.
std::string lowerCopy(const vstring &text)
{
    std::string result = text.toStdString();
    for (char &c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// The path with its file name in lower case; the folders keep their case.
std::string lowerFileName(const vstring &path)
{
    std::string result = path.toStdString();
    const std::size_t slash = result.find_last_of("/\\");
    // Without a separator the whole text is the file name. "C:\Data\GETDATA.TSD" becomes
    // "C:\Data\getdata.tsd".
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    for (std::size_t at = start; at < result.size(); ++at)
        if (result[at] >= 'A' && result[at] <= 'Z')
            result[at] = static_cast<char>(result[at] - 'A' + 'a');
    return result;
}

// The identification dialog's record (FTPPASSWORDDLG).
class FtpPasswordDialog final : public platform::Dialog {
public:
    // The dialog keeps references to the caller's strings and edits those, so they must outlive
    // it. The caller decides after Execute whether the edited text goes into the configuration.
    FtpPasswordDialog(std::string &user, std::string &project, std::string &password)
        : Dialog(nullptr, "FTPPASSWORDDLG"), user_(user), project_(project), password_(password)
    {
    }

    // At a terminal the three fields are typed on lines: a login is never
    // taken from the stored values, so an empty user name cancels; an empty
    // project or password keeps the one shown.
    std::vector<LineField> lineFields() const override
    {
        // A project "AB1" is shown as "Project ID [AB1]: ", while for a password the prompt just
        // says that one is held.
        return {{userEditId, "CBOC user name: ", true},
                {projectEditId,
                 "Project ID" + (project_.empty() ? std::string() : " [" + project_ + "]") + ": ",
                 false},
                {passwordEditId,
                 password_.empty() ? std::string("Password: ")
                                   : std::string("Password (empty keeps the one given): "),
                 false}};
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(userEditId, user_, longEditSize);
        transfer.edit(projectEditId, project_, longEditSize);
        transfer.edit(passwordEditId, password_, longEditSize);
    }

private:
    std::string &user_;
    std::string &project_;
    std::string &password_; // shown masked: as many "*" as the password has characters
};

// The configuration dialog's record (FTPCONFIGDLG).
class FtpConfigDialog final : public platform::Dialog {
public:
    // Every field is text, the delay too; runConfigurationDialog turns it into a number once the
    // dialog is closed with OK.
    struct Record {
        std::string host;
        std::string ftpUser;
        std::string inputPath;
        std::string outputPath;
        std::string statusFile;
        std::string delay;
    };
    explicit FtpConfigDialog(Record &record) : Dialog(nullptr, "FTPCONFIGDLG"), record_(record) {}

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(hostEditId, record_.host, longEditSize);
        transfer.edit(ftpUserEditId, record_.ftpUser, longEditSize);
        transfer.edit(inputPathEditId, record_.inputPath, longEditSize);
        transfer.edit(outputPathEditId, record_.outputPath, longEditSize);
        transfer.edit(statusEditId, record_.statusFile, longEditSize);
        transfer.edit(delayEditId, record_.delay, delayEditSize);
    }

private:
    Record &record_;
};

// Declared ahead because the fetch dialog's buttons open these two dialogs, whose functions are
// defined further down.
bool runIdentificationDialog(CBOCconfig &config);
bool runConfigurationDialog(CBOCconfig &config);

// The fetch dialog's record (FTPFETCHDLG).
class FtpFetchDialog final : public platform::Dialog {
public:
    // The chosen database has no field here: chooseDatabase puts it straight into the
    // configuration. The other settings wait in the record until OK.
    struct Record {
        int merge = 0;
        int keep = 0;
        int log = 0;
        std::string series;
        std::string start;
        std::string end;
        std::string output;
    };
    // The two buttons pass on the same configuration the fetch works with, so a changed login or
    // host counts for this request. Their results can be ignored, since a cancelled dialog leaves
    // the configuration as it was.
    FtpFetchDialog(Record &record, CBOCconfig &config)
        : Dialog(nullptr, "FTPFETCHDLG"), record_(record), config_(config)
    {
        addCommand(databaseComboId, [this] { chooseDatabase(); });
        addCommand(identificationButtonId, [this] { (void)runIdentificationDialog(config_); });
        addCommand(configurationButtonId, [this] { (void)runConfigurationDialog(config_); });
    }

protected:
    // The database list shows db.lst with the current database selected.
    bool SetupWindow() override
    {
        // The base class sets the window up first; if it fails, the list is not touched.
        if (!Dialog::SetupWindow())
            return false;
        if (auto *list = dynamic_cast<platform::DropDownList *>(control(databaseComboId))) {
            list->clear();
            // Names are added in the order of databaseNames, so a position in the list is also an
            // index into that vector. Sorting the list would break chooseDatabase and the
            // selection below.
            for (const vstring &name : config_.databaseNames)
                list->addItem(name.toStdString());
            (void)list->select(config_.databaseIndex);
        }
        return true;
    }
    void exchange(platform::Transfer &transfer) override
    {
        transfer.check(mergeCheckId, record_.merge);
        transfer.check(keepCheckId, record_.keep);
        transfer.check(logCheckId, record_.log);
        transfer.edit(seriesEditId, record_.series, longEditSize);
        transfer.edit(startEditId, record_.start, yearEditSize);
        transfer.edit(endEditId, record_.end, yearEditSize);
        transfer.edit(outputEditId, record_.output, longEditSize);
    }

private:
    // A database chosen in the list becomes the request's at once.
    void chooseDatabase()
    {
        // The range check keeps databaseIndex usable as an index into databaseNames when nothing
        // is selected; the earlier choice then stays.
        const auto *list = dynamic_cast<const platform::DropDownList *>(control(databaseComboId));
        if (list && list->selected() >= 0 &&
            list->selected() < static_cast<int>(config_.databaseNames.size()))
            config_.databaseIndex = list->selected();
    }

    Record &record_;
    CBOCconfig &config_;
};

// Registers the three templates once: a dialog running on one keeps pointing into it while it
// opens another.
void registerTemplates()
{
    using platform::ControlKind;
    if (!platform::findDialogTemplate("FTPPASSWORDDLG")) {
        platform::DialogTemplate identification{
            "FTPPASSWORDDLG", "CBOC User Identification", {220, 110}, {}};
        // Each control's four numbers are left, top, right and bottom: the first label ends at 80
        // and its edit begins at 84.
        identification.controls = {
            {ControlKind::staticText, -1, "User name", {8, 8, 80, 18}},
            {ControlKind::edit, userEditId, "", {84, 8, 212, 20}},
            {ControlKind::staticText, -1, "Project ID", {8, 28, 80, 38}},
            {ControlKind::edit, projectEditId, "", {84, 28, 212, 40}},
            {ControlKind::staticText, -1, "Password", {8, 48, 80, 58}},
            {ControlKind::edit, passwordEditId, "", {84, 48, 212, 60}, true},
            {ControlKind::defaultButton, platform::buttonOk, "OK", {50, 86, 104, 102}},
            {ControlKind::pushButton, platform::buttonCancel, "Cancel", {116, 86, 170, 102}}};
        platform::registerDialogTemplate(identification);
    }
    if (!platform::findDialogTemplate("FTPFETCHDLG")) {
        platform::DialogTemplate fetch{"FTPFETCHDLG", "Fetch from CBOC", {270, 196}, {}};
        // Controls and code meet through the ids alone: each id here must be the one that
        // exchange, addCommand or control uses in FtpFetchDialog. The labels are never looked up
        // and share -1.
        fetch.controls = {
            {ControlKind::check,
             mergeCheckId,
             "&Merge data into current workfile",
             {8, 8, 200, 18}},
            {ControlKind::check, keepCheckId, "&Keep TSD Output file", {8, 20, 200, 30}},
            {ControlKind::check, logCheckId, "&Display Log file", {8, 32, 200, 42}},
            {ControlKind::staticText, -1, "Series names", {8, 48, 120, 58}},
            {ControlKind::edit, seriesEditId, "", {8, 58, 262, 70}},
            {ControlKind::staticText, -1, "Start", {8, 76, 80, 86}},
            {ControlKind::edit, startEditId, "", {8, 86, 80, 98}},
            {ControlKind::staticText, -1, "End", {90, 76, 162, 86}},
            {ControlKind::edit, endEditId, "", {90, 86, 162, 98}},
            {ControlKind::staticText, -1, "TSD Output file", {8, 104, 120, 114}},
            {ControlKind::edit, outputEditId, "", {8, 114, 262, 126}},
            {ControlKind::staticText, -1, "CBOC Database", {8, 132, 120, 142}},
            {ControlKind::dropDownList, databaseComboId, "", {8, 142, 162, 154}},
            {ControlKind::pushButton, identificationButtonId, "ID - Password", {8, 172, 68, 188}},
            {ControlKind::pushButton, configurationButtonId, "CBOC Configure", {72, 172, 140, 188}},
            {ControlKind::defaultButton, platform::buttonOk, "OK", {150, 172, 202, 188}},
            {ControlKind::pushButton, platform::buttonCancel, "Cancel", {208, 172, 262, 188}}};
        platform::registerDialogTemplate(fetch);
    }
    if (!platform::findDialogTemplate("FTPCONFIGDLG")) {
        platform::DialogTemplate configuration{
            "FTPCONFIGDLG", "Configure CBOC options", {270, 152}, {}};
        configuration.controls = {
            {ControlKind::staticText, -1, "Host name", {8, 8, 110, 18}},
            {ControlKind::edit, hostEditId, "", {112, 8, 262, 20}},
            {ControlKind::staticText, -1, "FTP user name", {8, 26, 110, 36}},
            {ControlKind::edit, ftpUserEditId, "", {112, 26, 262, 38}},
            {ControlKind::staticText, -1, "Input path", {8, 44, 110, 54}},
            {ControlKind::edit, inputPathEditId, "", {112, 44, 262, 56}},
            {ControlKind::staticText, -1, "Data path", {8, 62, 110, 72}},
            {ControlKind::edit, outputPathEditId, "", {112, 62, 262, 74}},
            {ControlKind::staticText, -1, "Status file", {8, 80, 110, 90}},
            {ControlKind::edit, statusEditId, "", {112, 80, 262, 92}},
            {ControlKind::staticText, -1, "Polling delay (seconds)", {8, 98, 110, 108}},
            {ControlKind::edit, delayEditId, "", {112, 98, 142, 110}},
            {ControlKind::defaultButton, platform::buttonOk, "OK", {76, 128, 130, 144}},
            {ControlKind::pushButton, platform::buttonCancel, "Cancel", {140, 128, 194, 144}}};
        platform::registerDialogTemplate(configuration);
    }
}

// The identification dialog: false when cancelled.
bool runIdentificationDialog(CBOCconfig &config)
{
    registerTemplates();
    // The dialog works on copies, so Cancel leaves the configuration untouched.
    std::string user = config.serviceUserName.toStdString();
    std::string project = config.project.toStdString();
    // A password of six characters is shown as "******"; its text is never handed to the dialog.
    std::string password(cbocPassword().view().size(), '*');
    // The dialog object lives inside the lambda, so it is gone when executeDialog returns, while
    // the strings it edited remain.
    const int button = executeDialog([&] {
        FtpPasswordDialog dialog(user, project, password);
        return dialog.Execute();
    });
    if (button != platform::buttonOk)
        return false;
    config.serviceUserName = vstring(user);
    config.project = vstring(project);
    // User and project are handed on to be stored. The password is left out and is held just in
    // cbocPassword.
    writeCBOCkeys({{"CBUserName", user}, {"CBProject", project}});
    // A text beginning with '*' is taken for the unchanged mask, and an empty one for no entry;
    // both leave the held password as it is.
    if (!password.empty() && password[0] != '*')
        cbocPassword() = vstring(password);
    std::fill(password.begin(), password.end(), '\0');
    return true;
}

// A number option's value: its integer prefix, else 0; never below 0.
int delayOf(const vstring &value)
{
    // "15s" gives 15, "abc" gives 0 and "-3" gives 0.
    return std::max(std::atoi(value.toStdString().c_str()), 0);
}

// The local status file: completed without an extension, its name in lower case.
vstring completedStatusFile(const vstring &name)
{
    vstring path(lowerFileName(name));
    completeFileName(path, vstring());
    return path;
}

// The configuration dialog: false when cancelled.
bool runConfigurationDialog(CBOCconfig &config)
{
    registerTemplates();
    // The initialisers follow the order of Record's fields, all of them strings, so swapping two
    // would compile and mix up the settings.
    FtpConfigDialog::Record record{
        config.hostName.toStdString(),        config.ftpUserName.toStdString(),
        config.remoteInputPath.toStdString(), config.remoteOutputPath.toStdString(),
        config.statusFile.toStdString(),      std::to_string(config.pollingDelay)};
    const int button = executeDialog([&] {
        FtpConfigDialog dialog(record);
        return dialog.Execute();
    });
    if (button != platform::buttonOk)
        return false;
    // Trimming turns a field of blanks into an empty one, which configurationComplete then
    // reports.
    config.hostName = vstring(record.host).trimmed();
    config.ftpUserName = vstring(record.ftpUser).trimmed();
    config.remoteInputPath = vstring(record.inputPath).trimmed();
    config.remoteOutputPath = vstring(record.outputPath).trimmed();
    config.statusFile = completedStatusFile(vstring(record.statusFile).trimmed());
    config.pollingDelay = delayOf(vstring(record.delay));
    // The cleaned values are stored, not the typed ones: a delay of "5x" is written as "5".
    // NumberOfServers has no field in the dialog and goes out with the value the configuration
    // already had.
    writeCBOCkeys({{"HostName", config.hostName.toStdString()},
                   {"FTPUserName", config.ftpUserName.toStdString()},
                   {"RemoteInputPath", config.remoteInputPath.toStdString()},
                   {"RemoteOutputPath", config.remoteOutputPath.toStdString()},
                   {"StatusFile", config.statusFile.toStdString()},
                   {"PollingDelay", std::to_string(config.pollingDelay)},
                   {"NumberOfServers", std::to_string(config.numberOfServers)}});
    return true;
}

// The local output file: completed with ".tsd", its name in lower case.
vstring completedOutputFile(const vstring &name)
{
    // The default name passes through lowerFileName as well, so an empty name ends up as
    // "getdata.tsd".
    vstring path(lowerFileName(name.isEmpty() ? vstring("GETDATA.TSD") : name));
    completeFileName(path, vstring(tsdExtension));
    return path;
}

// The series and groups of the current workfile the fetch dialog proposes:
// at most 16, without the workfile's own constant series, which no user named.
vstring proposedSeriesNames()
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->objects())
        return vstring();
    // One name more than needed is asked for, so that 16 can still be proposed after the constant
    // series is dropped.
    const std::string names =
        wf->objects()->seriesAndGroupNames(proposedSeries + 1, false).toStdString();
    std::string proposed;
    int taken = 0;
    std::size_t start = 0;
    while (taken < proposedSeries && start < names.size()) {
        // The names are separated by single blanks. For the last one end is the size of the text,
        // so start moves past it and the loop stops.
        std::size_t end = names.find(' ', start);
        if (end == std::string::npos)
            end = names.size();
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        // Skipped names do not count towards the 16.
        if (name.empty() || name == constantSeriesName)
            continue;
        proposed += name + ' ';
        ++taken;
    }
    return vstring(proposed);
}

// The fetch dialog: false when cancelled.
bool runFetchDialog(CBOCconfig &config)
{
    registerTemplates();
    // Completed once here, so that the dialog shows the real file name, and again after OK,
    // because the user may have typed another.
    config.outputFile = completedOutputFile(config.outputFile);
    // Names already given are kept; a proposal is made just when there are none.
    if (config.seriesNames.isEmpty())
        config.seriesNames = proposedSeriesNames();
    // The values follow the order of Record's fields. Three checks and then four texts share
    // types, so a changed order would not be caught by the compiler.
    FtpFetchDialog::Record record{config.merge ? 1 : 0,
                                  config.keepFiles ? 1 : 0,
                                  config.logTransactions ? 1 : 0,
                                  lowerCopy(config.seriesNames),
                                  lowerCopy(config.startYear),
                                  lowerCopy(config.endYear),
                                  lowerFileName(config.outputFile)};
    const int button = executeDialog([&] {
        FtpFetchDialog dialog(record, config);
        return dialog.Execute();
    });
    if (button != platform::buttonOk)
        return false;
    config.seriesNames = vstring(record.series);
    config.startYear = vstring(record.start);
    config.endYear = vstring(record.end);
    config.merge = record.merge != 0;
    config.keepFiles = record.keep != 0;
    config.logTransactions = record.log != 0;
    config.outputFile = completedOutputFile(vstring(record.output));
    // With no database names there is nothing to index, and an empty name is stored.
    const vstring database =
        config.databaseNames.empty()
            ? vstring()
            : config.databaseNames[static_cast<std::size_t>(config.databaseIndex)];
    const auto flag = [](bool on) { return std::string(on ? "TRUE" : "FALSE"); };
    // Series names and years are not among the stored keys; they belong to this request.
    writeCBOCkeys({{"OutputFile", config.outputFile.toStdString()},
                   {"CBDatabase", database.toStdString()},
                   {"LogTransactions", flag(config.logTransactions)},
                   {"MergeData", flag(config.merge)},
                   {"KeepFiles", flag(config.keepFiles)}});
    return true;
}

// Applies the command's options in order; false with error 263 for an unknown database.
bool applyOptions(const CommandInterpreter &interpreter, CBOCconfig &config)
{
    // Later slots are applied after earlier ones, so when a setting is given twice the last one
    // wins.
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        const vstring &option = interpreter.options[slot];
        if (option.isEmpty())
            continue;
        const std::string text = option.toStdString();
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) {
            // Just the first letter decides, and letters not listed are ignored. The empty options
            // were skipped above, so text[0] exists.
            switch (text[0]) {
            case 'F':
                config.merge = false;
                break;
            case 'K':
                config.keepFiles = false;
                break;
            case 'X':
                config.logTransactions = true;
                break;
            default:
                break;
            }
            continue;
        }
        const vstring value = vstring(text.substr(equals + 1)).trimmed();
        const std::string raw = interpreter.rawOptions[slot].toStdString();
        const std::size_t rawEquals = raw.find('=');
        // The same slot's raw text supplies paths, user, project and password, while years, delay
        // and database use the other form. If the raw text has no '=', both are the same.
        const vstring rawValue =
            rawEquals == std::string::npos ? value : vstring(raw.substr(rawEquals + 1)).trimmed();
        switch (text[0]) {
        case 'B':
            config.startYear = value;
            break;
        case 'E':
            config.endYear = value;
            break;
        case 'G':
            config.pollingDelay = delayOf(value);
            break;
        case 'O':
            config.outputFile = rawValue;
            break;
        case 'R':
            config.statusFile = rawValue;
            break;
        case 'U':
            config.serviceUserName = rawValue;
            break;
        case 'P':
            config.project = rawValue;
            break;
        case 'W':
            // This goes into the shared password and not into config, so it still holds for later
            // commands, even when this one fails further on.
            cbocPassword() = rawValue;
            break;
        case 'D': {
            bool found = false;
            // The names must match exactly. The search does not stop at a match, so of two equal
            // names the later index is taken.
            for (std::size_t index = 0; index < config.databaseNames.size(); ++index)
                if (config.databaseNames[index].view() == value.view()) {
                    config.databaseIndex = static_cast<int>(index);
                    found = true;
                }
            // Options before this one have already been applied by now; the caller drops the whole
            // configuration on false.
            if (!found) {
                setErrorWithText(errNoDatabaseNames, value, vstring());
                return false;
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// Error 261 when a connection setting is empty.
bool configurationComplete(const CBOCconfig &config)
{
    // The status file and the delay are not tested here, just the four settings the connection
    // cannot do without.
    if (!config.hostName.isEmpty() && !config.ftpUserName.isEmpty() &&
        !config.remoteInputPath.isEmpty() && !config.remoteOutputPath.isEmpty())
        return true;
    setErrorCode(errFtpConfiguration);
    return false;
}

// Error 194 for a request field holding a control character; true when all are clean.
bool requestFieldsClean(const CBOCconfig &config)
{
    // The checks stop at the first field refused, so the error left is about that field.
    return checkRequestField(config.serviceUserName, "user") &&
           checkRequestField(config.project, "project") &&
           checkRequestField(cbocPassword(), "password") &&
           checkRequestField(config.seriesNames, "series names") &&
           checkRequestField(config.startYear, "start") && checkRequestField(config.endYear, "end");
}

// The file name of a path, after its last separator.
vstring fileNameOf(const vstring &path)
{
    const std::string text = path.toStdString();
    const std::size_t slash = text.find_last_of("/\\");
    // "C:\Data\found.log" gives "found.log"; a path ending in a separator gives an empty name.
    return slash == std::string::npos ? path : vstring(text.substr(slash + 1));
}

// The status file step: with the pending error put aside, retrieves FOUND.LOG
// when logging is on and all went well, or when the retrieve alone failed;
// in that case its first line becomes the detail of the error. The file's
// text is shown in a window when logging is on, or in the failure case when
// a non-blank line follows the first.
void fetchCbocStatusFile(FTPHandler &handler, CBOCconfig &config, bool retrieveFailed)
{
    // Code, subject and detail are copied before the error is dropped, because the error is set
    // again from them at the end.
    const int code = errorCode();
    const vstring subject = errorSubject();
    const vstring detail = errorDetail();
    // A job that never appeared leaves an error with retrieveFailed false, so the function returns
    // here and that error stands, even with logging on.
    if (!(config.logTransactions && code == 0) && !retrieveFailed)
        return;
    // With the old error out of the way, errorPending below tells about the status file's retrieve
    // alone.
    if (code != 0)
        (void)dropRecoverableError();
    if (errorPending())
        return; // a user break stays
    handler.retrieveFile(vstring(cbocRemoteStatusName), config.statusFile);
    // Only what this run received is read: a file left by an earlier run is not this job's.
    std::string firstLine;
    if (!errorPending()) {
        TextObject status;
        // If the file cannot be loaded, firstLine stays empty and the error keeps the detail it
        // had.
        if (status.loadFile(config.statusFile)) {
            const std::string_view text = status.view();
            // Without a line end, end is npos and substr takes the whole text as the first line.
            const std::size_t end = text.find('\n');
            std::string_view first = text.substr(0, end);
            // Files with CR LF line ends leave a '\r' here, which would otherwise end up in the
            // error message.
            if (!first.empty() && first.back() == '\r')
                first.remove_suffix(1);
            firstLine = std::string(first);
            const std::string_view rest =
                end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            const bool furtherLine = rest.find_first_not_of(" \t\r\n") != std::string_view::npos;
            // After a failure, "Bad series" followed by blank lines opens no window, as the error
            // text already carries that line. A further line with text does open one.
            if (config.logTransactions || (code != 0 && furtherLine))
                (void)displayView(status, fileNameOf(config.statusFile));
        }
    }
    // A failed status retrieve is dropped so that it does not hide the result of the fetch itself;
    // an error that cannot be dropped stays and ends the step.
    if (errorPending() && !dropRecoverableError())
        return;
    if (code == 0)
        return;
    // The original code and subject come back. With the first line "Bad series" the detail becomes
    // ": Bad series"; with an empty one the old detail is used.
    setErrorWithText(code, subject, firstLine.empty() ? detail : vstring(": " + firstLine));
}

// The fetch sequence over one connection; the request file is written and
// removed around it by the caller.
void runFetchSequence(CBOCconfig &config)
{
    FTPHandler handler(config, cbocPassword());
    if (config.useTLS == false)
        showStatusMessage(vstring("UseTLS=FALSE: the FTP password travels unencrypted"));
    int server = 1;
    // With one server nothing is drawn and the request is stored as "server1".
    if (config.numberOfServers > 1)
        server = static_cast<int>(drawUniformInteger(config.numberOfServers - 1)) + 1;
    const vstring requestName("server" + std::to_string(server));
    // None of the calls below is tested on its own; failures are read from the shared error state.
    // Their order matters, as the relative names depend on the directory changed to before.
    handler.connectAndLogin(config.hostName, config.ftpUserName, config.serviceUserName);
    handler.changeDirectory(config.remoteInputPath);
    handler.storeFile(config.requestFile, requestName);
    handler.changeDirectory(config.remoteOutputPath);
    // The job's folder is awaited first and the status file in it second, each with its own limit
    // of 240 seconds, so the two waits together may take 480.
    handler.waitForRemoteFile(config.jobName, jobWaitSeconds, true);
    // The current directory is still the output path, so the job's name has to stand before the
    // file name.
    handler.waitForRemoteFile(vstring(config.jobName.toStdString() + "/" + cbocRemoteStatusName),
                              jobWaitSeconds, true);
    // Remembered before the retrieve, so that an error from it can be told from one of an earlier
    // step, such as a failed login or a wait that ran out.
    const bool beforeRetrieve = !errorPending();
    handler.changeDirectory(config.jobName);
    handler.retrieveFile(vstring(cbocRemoteResultName), config.outputFile);
    // Called before logout, because it may retrieve another file over the same connection.
    fetchCbocStatusFile(handler, config, beforeRetrieve && errorPending());
    handler.logout();
}

// Runs the command from start to end: read the stored configuration, apply the options, ask for
// what is missing, write the request file, fetch, then merge and tidy up. Each stage reports
// through the shared error state, and a pending error ends the command before the next stage. The
// configuration is local to one call; the password outlives it.
void cbocCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile() != 0)
        return;
    CBOCconfig config;
    if (!readCBOCconfig(config))
        return;
    config.conversionMethod = interpreter.getConversionOption();
    if (errorPending())
        return;
    const vstring arguments = vstring(interpreter.rawArguments.view()).trimmed();
    // A command with arguments starts from fixed values, so its result does not depend on what the
    // fetch dialog last stored. This has to come before applyOptions, which may change them again:
    // option F turns the merge off.
    if (!arguments.isEmpty()) {
        config.merge = true;
        config.keepFiles = true;
        config.logTransactions = false;
    }
    if (!applyOptions(interpreter, config))
        return;
    // Completed after the options, since O and R may have replaced the names.
    config.statusFile = completedStatusFile(config.statusFile);
    config.outputFile = completedOutputFile(config.outputFile);
    config.seriesNames = vstring(interpreter.arguments.view()).trimmed();
    if (errorPending())
        return;
    if (!configurationComplete(config))
        return;
    // Repeats until login, file names and series names are all there. The way out without a fetch
    // is a cancelled dialog or a running program with an incomplete request.
    for (;;) {
        if (cbocPassword().isEmpty() || config.serviceUserName.isEmpty()) {
            if (!runIdentificationDialog(config))
                return;
            // OK alone is not enough: if user or password is still empty, the identification
            // dialog opens again.
            continue;
        }
        // Tested again after each fetch dialog, so OK with no series names brings the dialog back
        // with a new proposal.
        if (!config.statusFile.isEmpty() && !config.outputFile.isEmpty() &&
            !config.seriesNames.isEmpty())
            break;
        // A running program is not shown the fetch dialog; an incomplete request ends the command
        // here.
        if (interpreter.programRunning() || !runFetchDialog(config))
            return;
    }
    // The configuration dialog may have emptied a setting.
    if (!configurationComplete(config) || !requestFieldsClean(config))
        return;
    if (!writeRequestFile(config, cbocPassword()))
        return;
    runFetchSequence(config);
    // Comes before the error test, so the request file, which was written with the password at
    // hand, is removed after a failed fetch too.
    removeRequestFile(config);
    if (errorPending())
        return;
    // The merge reads the output file, so it must come before the deletion below.
    if (config.merge)
        mergeTSDFile(config.outputFile, config.conversionMethod);
    // After a failed merge both files stay, whatever keepFiles says, and the fetched data is not
    // lost.
    if (errorPending() || config.keepFiles)
        return;
    (void)deleteFileByName(config.outputFile);
    (void)deleteFileByName(config.statusFile);
}

} // namespace

// Returns a reference, so callers both read and assign the one password of the process.
vstring &cbocPassword()
{
    // Created empty at the first call and kept until the program ends, so a login given once
    // serves later commands.
    static vstring password;
    return password;
}

void installCBOCCommand()
{
    // Until this has run, the cboc entry has no link to cbocCommand, which is visible just inside
    // this file.
    installCommandHandler(CommandHandlerId::cboc, cbocCommand);
}

} // namespace zolvin
