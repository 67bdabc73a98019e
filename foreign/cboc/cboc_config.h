// cboc_config.h: one request's configuration of the online data service (CBOC_FTP.INI and the
// database list) and the request file it sends.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

// The settings file of the data service, in the settings folder, and its section.
inline constexpr const char *cbocIniFileName = "CBOC_FTP.INI";
inline constexpr const char *cbocIniSection = "FTPConfig";
// The database list, in the temporary folder.
inline constexpr const char *cbocDatabaseListName = "db.lst";
// The names on the server.
inline constexpr const char *cbocRemoteResultName = "GETDATA.TSD";
inline constexpr const char *cbocRemoteStatusName = "FOUND.LOG";

// One CBOC request's configuration: made per command and dropped after it.
// Texts keep the case they were typed or stored in.
struct CBOCconfig {
    vstring hostName;                     // "name" or "name:port"; empty until set
    vstring ftpUserName = vstring("ftp"); // the FTP login
    vstring serviceUserName;              // the service's user (also the FTP password)
    vstring project;                      // the service's project
    std::vector<vstring> databaseNames;   // db.lst, in order
    int databaseIndex = 0;                // into databaseNames
    vstring remoteInputPath = vstring("/input");
    vstring remoteOutputPath = vstring("/output");
    vstring requestFile;                         // in the private temporary folder, once written
    vstring outputFile = vstring("getdata.tsd"); // the local result file
    vstring jobName;                             // service user + request time, once written
    vstring statusFile = vstring("FOUND.LOG");   // the local status file
    vstring startYear = vstring("ALL");
    vstring endYear = vstring("ALL");
    vstring seriesNames;          // as typed, blank separated
    bool merge = true;            // merge the result into the current workfile
    bool keepFiles = true;        // keep the result and status files
    bool logTransactions = false; // write xferlog.txt
    int pollingDelay = 0;         // seconds between listings, 0 or more
    int numberOfServers = 4;      // 1 or more
    bool useTLS = true;           // explicit TLS; off only by UseTLS=FALSE
    vstring caFile;               // a certificate file trusted beside the system's
    int conversionMethod = 0;     // the merge's frequency conversion
};

// The path of CBOC_FTP.INI: the settings' ini folder.
std::string cbocIniPath();

// Reads db.lst (error 9 naming it when missing, 263 with its path as detail
// when it holds no name) and then the keys of CBOC_FTP.INI into the config.
[[nodiscard]] bool readCBOCconfig(CBOCconfig &config);

// Writes keys of CBOC_FTP.INI (key, value pairs); a failure to write is
// reported on the status line only: the request goes on.
void writeCBOCkeys(const std::vector<std::pair<std::string, std::string>> &entries);

// The request's start or end field: "ALL" for empty or "ALL", else the year
// (the text cut before its first '.', or ':' without one, unless that comes
// first) followed by "01". False with error 194 naming the field for a text
// that is no year.
[[nodiscard]] bool requestYearField(const vstring &text, const char *field, vstring &out);

// Error 194 naming the field when the text holds a control character (a line
// break would add lines to the request file); true otherwise.
[[nodiscard]] bool checkRequestField(const vstring &text, const char *field);

// The ten lines of the request file (without line ends) for the request
// time, with the job name set in the config.
[[nodiscard]] bool requestLines(CBOCconfig &config, const vstring &password,
                                std::int64_t requestTime, std::vector<std::string> &lines);

// Writes the request file: a new file of mode 0600 in the private temporary
// folder, made exclusively (no link followed), lines ending CR LF; sets
// config.requestFile and config.jobName. False with the error pending (and no
// file left) when it cannot be written.
[[nodiscard]] bool writeRequestFile(CBOCconfig &config, const vstring &password);

// Removes the request file, if one was written; always safe to call.
void removeRequestFile(CBOCconfig &config);

} // namespace zolvin
