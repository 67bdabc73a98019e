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
#include "platform/fs/text_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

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
// Text limits of the dialogs' edits (their zero included).
constexpr int longEditSize = 256;
constexpr int yearEditSize = 12;
// Series the fetch dialog proposes at most.
constexpr int proposedSeries = 16;

std::string lowerCopy(const vstring &text)
{
    std::string result = text.toStdString();
    for (char &c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// The identification dialog's record (FTPPASSWORDDLG).
class FtpPasswordDialog final : public platform::Dialog {
public:
    FtpPasswordDialog(std::string &user, std::string &project, std::string &password)
        : Dialog(nullptr, "FTPPASSWORDDLG"), user_(user), project_(project), password_(password)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(userEditId, user_, longEditSize);
        transfer.edit(passwordEditId, password_, longEditSize);
        transfer.edit(projectEditId, project_, longEditSize);
    }

private:
    std::string &user_;
    std::string &project_;
    std::string &password_; // shown masked: as many "*" as the password has characters
};

// The fetch dialog's record (FTPFETCHDLG).
class FtpFetchDialog final : public platform::Dialog {
public:
    struct Record {
        int merge = 0;
        int keep = 0;
        int log = 0;
        std::string series;
        std::string start;
        std::string end;
        std::string output;
    };
    explicit FtpFetchDialog(Record &record) : Dialog(nullptr, "FTPFETCHDLG"), record_(record) {}

protected:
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
    Record &record_;
};

void registerTemplates()
{
    using platform::ControlKind;
    platform::DialogTemplate identification{
        "FTPPASSWORDDLG", "CBOC User Identification", {220, 110}, {}};
    identification.controls = {
        {ControlKind::staticText, -1, "&User name", {8, 8, 80, 18}},
        {ControlKind::edit, userEditId, "", {84, 8, 212, 20}},
        {ControlKind::staticText, -1, "&Project ID", {8, 28, 80, 38}},
        {ControlKind::edit, projectEditId, "", {84, 28, 212, 40}},
        {ControlKind::staticText, -1, "Pass&word", {8, 48, 80, 58}},
        {ControlKind::edit, passwordEditId, "", {84, 48, 212, 60}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {50, 86, 104, 102}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {116, 86, 170, 102}}};
    platform::registerDialogTemplate(identification);
    platform::DialogTemplate fetch{"FTPFETCHDLG", "Fetch from CBOC", {260, 150}, {}};
    fetch.controls = {
        {ControlKind::check, mergeCheckId, "&Merge data into current workfile", {8, 8, 200, 18}},
        {ControlKind::check, keepCheckId, "&Keep TSD Output file", {8, 20, 200, 30}},
        {ControlKind::check, logCheckId, "&Display Log file", {8, 32, 200, 42}},
        {ControlKind::edit, seriesEditId, "", {8, 48, 252, 60}},
        {ControlKind::edit, startEditId, "", {8, 66, 80, 78}},
        {ControlKind::edit, endEditId, "", {90, 66, 162, 78}},
        {ControlKind::edit, outputEditId, "", {8, 84, 252, 96}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {70, 126, 124, 142}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {136, 126, 190, 142}}};
    platform::registerDialogTemplate(fetch);
}

// The identification dialog: false when cancelled.
bool runIdentificationDialog(CBOCconfig &config)
{
    registerTemplates();
    std::string user = lowerCopy(config.serviceUserName);
    std::string project = lowerCopy(config.project);
    std::string password(cbocPassword().view().size(), '*');
    const int button = executeDialog([&] {
        FtpPasswordDialog dialog(user, project, password);
        return dialog.Execute();
    });
    if (button != platform::buttonOk)
        return false;
    config.serviceUserName = vstring(user);
    config.project = vstring(project);
    writeCBOCkeys({{"CBUserName", user}, {"CBProject", project}});
    if (!password.empty() && password[0] != '*')
        cbocPassword() = vstring(password);
    return true;
}

// The local output file: completed with ".tsd", its name in lower case.
vstring completedOutputFile(const vstring &name)
{
    vstring path(lowerCopy(name.isEmpty() ? vstring("GETDATA.TSD") : name));
    completeFileName(path, vstring(tsdExtension));
    return path;
}

// The fetch dialog: false when cancelled.
bool runFetchDialog(CBOCconfig &config)
{
    registerTemplates();
    config.outputFile = completedOutputFile(config.outputFile);
    if (config.seriesNames.isEmpty()) {
        const workfile *wf = currentWorkfile();
        if (wf && wf->objects())
            config.seriesNames = wf->objects()->seriesAndGroupNames(proposedSeries, false);
    }
    FtpFetchDialog::Record record{config.merge ? 1 : 0,           config.keepFiles ? 1 : 0,
                                  config.logTransactions ? 1 : 0, lowerCopy(config.seriesNames),
                                  lowerCopy(config.startYear),    lowerCopy(config.endYear),
                                  lowerCopy(config.outputFile)};
    const int button = executeDialog([&] {
        FtpFetchDialog dialog(record);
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
    const vstring database =
        config.databaseNames.empty()
            ? vstring()
            : config.databaseNames[static_cast<std::size_t>(config.databaseIndex)];
    const auto flag = [](bool on) { return std::string(on ? "TRUE" : "FALSE"); };
    writeCBOCkeys({{"OutputFile", config.outputFile.toStdString()},
                   {"CBDatabase", database.toStdString()},
                   {"LogTransactions", flag(config.logTransactions)},
                   {"MergeData", flag(config.merge)},
                   {"KeepFiles", flag(config.keepFiles)}});
    return true;
}

// A number option's value: its integer prefix, else 0; never below 0.
int delayOf(const vstring &value)
{
    return std::max(std::atoi(value.toStdString().c_str()), 0);
}

// Applies the command's options in order; false with error 263 for an unknown database.
bool applyOptions(const CommandInterpreter &interpreter, CBOCconfig &config)
{
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        const vstring &option = interpreter.options[slot];
        if (option.isEmpty())
            continue;
        const std::string text = option.toStdString();
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) {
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
            cbocPassword() = rawValue;
            break;
        case 'D': {
            bool found = false;
            for (std::size_t index = 0; index < config.databaseNames.size(); ++index)
                if (config.databaseNames[index].view() == value.view()) {
                    config.databaseIndex = static_cast<int>(index);
                    found = true;
                }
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

// Error 194 for a request field holding a control character; true when all are clean.
bool requestFieldsClean(const CBOCconfig &config)
{
    return checkRequestField(config.serviceUserName, "user") &&
           checkRequestField(config.project, "project") &&
           checkRequestField(cbocPassword(), "password") &&
           checkRequestField(config.seriesNames, "series names") &&
           checkRequestField(config.startYear, "start") && checkRequestField(config.endYear, "end");
}

// The status file step: with the pending error put aside, retrieves FOUND.LOG
// when logging is on and all went well, or when the retrieve alone failed;
// in that case its first line becomes the detail of the error.
void fetchCbocStatusFile(FTPHandler &handler, CBOCconfig &config, bool retrieveFailed)
{
    const int code = errorCode();
    const vstring subject = errorSubject();
    const vstring detail = errorDetail();
    if (!(config.logTransactions && code == 0) && !retrieveFailed)
        return;
    if (code != 0)
        (void)dropRecoverableError();
    if (errorPending())
        return; // a user break stays
    handler.retrieveFile(vstring(cbocRemoteStatusName), config.statusFile);
    std::string text;
    std::string failure;
    const bool read = platform::readTextFile(config.statusFile.toStdString(), text, failure) ==
                      platform::TextReadKind::read;
    if (errorPending() && !dropRecoverableError())
        return;
    if (code == 0)
        return;
    std::string firstLine = read ? text.substr(0, text.find('\n')) : std::string();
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
    if (config.numberOfServers > 1)
        server = static_cast<int>(drawUniformInteger(config.numberOfServers - 1)) + 1;
    const vstring requestName("server" + std::to_string(server));
    handler.connectAndLogin(config.hostName, config.ftpUserName, config.serviceUserName);
    handler.changeDirectory(config.remoteInputPath);
    handler.storeFile(config.requestFile, requestName);
    handler.changeDirectory(config.remoteOutputPath);
    handler.waitForRemoteFile(config.jobName, jobWaitSeconds, true);
    handler.waitForRemoteFile(vstring(config.jobName.toStdString() + "/" + cbocRemoteStatusName),
                              jobWaitSeconds, true);
    const bool beforeRetrieve = !errorPending();
    handler.changeDirectory(config.jobName);
    handler.retrieveFile(vstring(cbocRemoteResultName), config.outputFile);
    fetchCbocStatusFile(handler, config, beforeRetrieve && errorPending());
    handler.logout();
}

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
    if (!arguments.isEmpty()) {
        config.merge = true;
        config.keepFiles = true;
        config.logTransactions = false;
    }
    if (!applyOptions(interpreter, config))
        return;
    vstring status(lowerCopy(config.statusFile));
    completeFileName(status, vstring());
    config.statusFile = status;
    config.outputFile = completedOutputFile(config.outputFile);
    config.seriesNames = vstring(interpreter.arguments.view()).trimmed();
    if (errorPending())
        return;
    if (config.hostName.isEmpty() || config.ftpUserName.isEmpty() ||
        config.remoteInputPath.isEmpty() || config.remoteOutputPath.isEmpty()) {
        setErrorCode(errFtpConfiguration);
        return;
    }
    for (;;) {
        if (cbocPassword().isEmpty() || config.serviceUserName.isEmpty()) {
            if (!runIdentificationDialog(config))
                return;
            continue;
        }
        if (!config.statusFile.isEmpty() && !config.outputFile.isEmpty() &&
            !config.seriesNames.isEmpty())
            break;
        if (interpreter.programRunning() || !runFetchDialog(config))
            return;
    }
    if (!requestFieldsClean(config))
        return;
    if (!writeRequestFile(config, cbocPassword()))
        return;
    runFetchSequence(config);
    removeRequestFile(config);
    if (errorPending())
        return;
    if (config.merge)
        mergeTSDFile(config.outputFile, config.conversionMethod);
    if (errorPending() || config.keepFiles)
        return;
    (void)deleteFileByName(config.outputFile);
    (void)deleteFileByName(config.statusFile);
}

} // namespace

vstring &cbocPassword()
{
    static vstring password;
    return password;
}

void installCBOCCommand()
{
    installCommandHandler(CommandHandlerId::cboc, cbocCommand);
}

} // namespace zolvin
