// cboc_config.cpp: CBOC_FTP.INI, db.lst and the request file.
#include "foreign/cboc/cboc_config.h"

#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "foreign/text_lines.h"
#include "platform/clock/clock.h"
#include "platform/fs/file.h"
#include "platform/fs/paths.h"
#include "platform/fs/text_file.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/user_folders.h"

#include <charconv>

namespace zolvin {

namespace {

// Values are read through a buffer of this many characters, its zero included.
constexpr std::size_t iniValueLimit = 128;

// A key's value, cut to the read buffer; empty counts as missing.
std::string iniValue(const platform::IniDocument &document, const char *key)
{
    // A missing key and an empty one both come back as an empty string, so callers test for empty
    // to keep their defaults. The limit of 128 less the zero leaves 127 characters: a value of 200
    // is cut to its first 127.
    std::string value = document.value(cbocIniSection, key).value_or(std::string());
    if (value.size() > iniValueLimit - 1)
        value.resize(iniValueLimit - 1);
    return value;
}

// A flag key: set exactly when its value, upper-cased, is "TRUE".
void readFlag(const platform::IniDocument &document, const char *key, bool &flag)
{
    const std::string value = iniValue(document, key);
    // An empty value leaves the flag as the caller had it. Another word, such as "yes" or "1",
    // turns the flag off, since the comparison accepts one spelling.
    if (!value.empty())
        flag = vstring(value).upperCased().view() == "TRUE";
}

// A number key: its integer prefix, else the fallback; then at least the floor.
int readNumber(const platform::IniDocument &document, const char *key, int fallback, int floor)
{
    const std::string value = iniValue(document, key);
    if (value.empty())
        return fallback;
    // With a floor of 1, both "0" and "-3" give 1. The fallback returned above for an empty value
    // skips this step, so a caller must pass a fallback that already meets the floor.
    return std::max(platform::parseProfileInt(value, fallback), floor);
}

} // namespace

std::string cbocIniPath()
{
    return zolvinIni().iniPath.toStdString() + "/" + cbocIniFileName;
}

bool readCBOCconfig(CBOCconfig &config)
{
    const std::string listPath = zolvinIni().tempPath.toStdString() + "/" + cbocDatabaseListName;
    std::string text;
    std::string failure;
    // The list is checked before the settings file is loaded. Both failures return before a key is
    // applied, so the config then still holds the caller's settings and is not ready for a
    // request.
    if (platform::readTextFile(listPath, text, failure) != platform::TextReadKind::read) {
        setErrorWithText(errFileNotFound, vstring(listPath), vstring());
        return false;
    }
    config.databaseNames = trimmedLinesOf(text);
    if (config.databaseNames.empty()) {
        setErrorWithText(errNoDatabaseNames, vstring(), vstring(listPath));
        return false;
    }
    platform::IniDocument document;
    (void)platform::loadIniDocument(cbocIniPath(), document, failure); // missing: defaults
    // The field is overwritten when the key has a value, so the defaults set in CBOCconfig, such
    // as "/input", survive a missing or empty key.
    const auto take = [&](const char *key, vstring &field) {
        const std::string value = iniValue(document, key);
        if (!value.empty())
            field = vstring(value);
    };
    take("HostName", config.hostName);
    take("FTPUserName", config.ftpUserName);
    take("CBUserName", config.serviceUserName);
    take("CBProject", config.project);
    take("RemoteInputPath", config.remoteInputPath);
    take("RemoteOutputPath", config.remoteOutputPath);
    take("OutputFile", config.outputFile);
    take("StatusFile", config.statusFile);
    take("CAFile", config.caFile);
    // The stored name is turned into an index by exact comparison, case included. Without a match
    // databaseIndex keeps its value, and of two equal names the later one wins because the loop
    // runs to the end.
    const std::string database = iniValue(document, "CBDatabase");
    for (std::size_t index = 0; index < config.databaseNames.size(); ++index)
        if (config.databaseNames[index].view() == database)
            config.databaseIndex = static_cast<int>(index);
    readFlag(document, "MergeData", config.merge);
    readFlag(document, "KeepFiles", config.keepFiles);
    readFlag(document, "LogTransactions", config.logTransactions);
    readFlag(document, "UseTLS", config.useTLS);
    // Zero is a valid delay and a negative one becomes 0, while the server count is held to at
    // least 1.
    config.pollingDelay = readNumber(document, "PollingDelay", 0, 0);
    config.numberOfServers = readNumber(document, "NumberOfServers", 4, 1);
    return true;
}

void writeCBOCkeys(const std::vector<std::pair<std::string, std::string>> &entries)
{
    // The rows are gathered first so that all keys go out in a single write call.
    std::vector<platform::IniEntry> rows;
    for (const auto &[key, value] : entries)
        rows.push_back({cbocIniSection, key, value});
    std::string failure;
    if (!platform::writeProfileEntries(cbocIniPath(), rows, failure))
        showStatusMessage(vstring(failure));
}

bool checkRequestField(const vstring &text, const char *field)
{
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative,
    // compare below 0x20 and be refused as a control character. Tabs are refused along with line
    // breaks.
    for (const char c : text.view())
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            setErrorWithText(errInvalidArgument, vstring(field),
                             vstring("a control character in the request field"));
            return false;
        }
    return true;
}

bool requestYearField(const vstring &text, const char *field, vstring &out)
{
    std::string value = text.upperCased().toStdString();
    // A '.' takes precedence even when a ':' stands before it: "1998:1.5" is cut to "1998:1",
    // which is then refused as no year.
    std::size_t cut = value.find('.');
    if (cut == std::string::npos)
        cut = value.find(':');
    // A separator in first place is left in, so ".5" fails the number check below instead of
    // turning into an empty text and so into "ALL".
    if (cut != std::string::npos && cut != 0)
        value.resize(cut);
    // Trimming comes after the cut because from_chars accepts no leading blanks and the end check
    // allows no trailing ones; "1998 .1" thus passes as "1998".
    value = vstring(value).trimmed().toStdString();
    if (value.empty() || value == "ALL") {
        out = vstring("ALL");
        return true;
    }
    int year = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), year);
    // from_chars stops quietly at the first character that is no digit, so the end must be
    // compared too: "19x8" would otherwise read as 19. It also accepts a minus sign, hence the
    // test for negative years.
    if (error != std::errc() || end != value.data() + value.size() || year < 0 || year > 9999) {
        setErrorWithText(errInvalidArgument, vstring(field),
                         vstring("\"" + value + "\" is no year"));
        return false;
    }
    // A year of an annual date based on 1900: two digits count from 1900.
    if (year < 100)
        year += 1900;
    // "98.2" is cut to "98", becomes 1998 and leaves as "199801"; "2001:3" gives "200101". What
    // follows the separator has no effect on the result.
    out = vstring(std::to_string(year) + "01");
    return true;
}

bool requestLines(CBOCconfig &config, const vstring &password, std::int64_t requestTime,
                  std::vector<std::string> &lines)
{
    vstring start;
    vstring end;
    // Both years are converted before anything is stored, so a refused year leaves the lines and
    // the job name unchanged.
    if (!requestYearField(config.startYear, "start", start) ||
        !requestYearField(config.endYear, "end", end))
        return false;
    // An index outside the list gives an empty line instead of a missing one, which keeps the
    // later lines in their places.
    const vstring database =
        config.databaseIndex >= 0 &&
                config.databaseIndex < static_cast<int>(config.databaseNames.size())
            ? config.databaseNames[static_cast<std::size_t>(config.databaseIndex)]
            : vstring();
    const std::string time = std::to_string(requestTime);
    lines = {time,
             config.serviceUserName.toStdString(),
             password.toStdString(),
             config.project.toStdString(),
             "data",
             database.toStdString(),
             start.toStdString(),
             end.toStdString(),
             "TSD",
             config.seriesNames.toStdString()};
    // The job name uses the same time text as the first line, so the two agree: user "abc" at time
    // 1000 gives "abc1000".
    config.jobName = vstring(config.serviceUserName.toStdString() + time);
    return true;
}

bool writeRequestFile(CBOCconfig &config, const vstring &password)
{
    std::vector<std::string> lines;
    // The lines are built before a file exists, so a bad year leaves nothing to clean up. The job
    // name is set from here on, even if the write below fails.
    if (!requestLines(config, password, platform::programClock().wallSeconds(), lines))
        return false;
    const std::string folder = platform::privateTempFolder();
    const std::string path =
        folder.empty() ? std::string() : platform::makeUniqueFile(folder, "cboc-");
    if (path.empty()) {
        setErrorWithText(errUnableToOpenFile, vstring("the request file"),
                         vstring("no private temporary folder"));
        return false;
    }
    // The path is stored before the write so that removeRequestFile can find and delete a
    // half-written file that may hold the password.
    config.requestFile = vstring(path);
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    platform::File file;
    if (!file.open(path, platform::FileMode::update) || !file.write(text.data(), text.size()) ||
        !file.close()) {
        // The reason is taken before the cleanup, and the error is set after it. A failed close
        // counts as a failed write, as data may reach the disk only then.
        const std::string reason = file.failureText();
        removeRequestFile(config);
        setErrorWithText(errUnableToOpenFile, vstring(path), vstring(reason));
        return false;
    }
    return true;
}

void removeRequestFile(CBOCconfig &config)
{
    if (config.requestFile.isEmpty())
        return;
    std::string failure;
    (void)platform::removeFile(config.requestFile.toStdString(), failure);
    // Clearing the path makes a second call return at the test above, so the failure path and the
    // caller can both clean up.
    config.requestFile = vstring();
}

} // namespace zolvin
