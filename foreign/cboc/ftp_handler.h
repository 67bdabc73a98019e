// ftp_handler.h: the FTP connection of one CBOC request: the steps the request needs, each
// waited for with a time limit on the program clock while the busy-time pump runs.
#pragma once

#include "core/text/vstring.h"
#include "platform/net/ftp_client.h"

#include <cstdint>

namespace zolvin {

struct CBOCconfig;

// One FTP connection of a CBOC command, on the command's stack. Every step
// returns at once while an error is pending; failures set 256 (a wait ran
// out of time), 257 (the server or the TLS layer refused), 258 (a remote
// file that need not exist was not listed), 259 (no connection) or the user
// break. The transaction log xferlog.txt (default folder) is written only
// when the configuration logs transactions; it records steps, reply codes
// and sizes, never sent data, and never the password.
class FTPHandler {
public:
    // Sets the program's data-transfer flag and starts the log ("Download
    // started at ..."). The request file is written by the caller before.
    FTPHandler(CBOCconfig &config, const vstring &password);
    // Clears the data-transfer flag and the status line; logs "Download
    // ended at ...".
    ~FTPHandler();
    FTPHandler(const FTPHandler &) = delete;
    FTPHandler &operator=(const FTPHandler &) = delete;

    // Connects (120 seconds for the greeting) and logs in (130 seconds more).
    void connectAndLogin(const vstring &host, const vstring &user, const vstring &password);
    // Changes the remote folder (130 seconds).
    void changeDirectory(const vstring &path);
    // Lists the folder part of the path (before its last '/') and answers
    // whether its last part is one of the names: sets listingAnswer.
    void listDirectory(const vstring &path);
    // Stores the local file under the remote name (130 seconds).
    void storeFile(const vstring &localFile, const vstring &remoteName);
    // Retrieves the remote file into the local file, CR bytes removed (130
    // seconds). The local file is replaced only by a complete transfer.
    void retrieveFile(const vstring &remoteName, const vstring &localFile);
    // Lists the path until its last part is listed (or, when it need not
    // exist, until any listing came) or the seconds are over, waiting the
    // polling delay between listings. Not listed in time: "Request for X
    // failed" on the status line, and error 258 when it need not exist; no
    // listing at all: error 256.
    void waitForRemoteFile(const vstring &path, int seconds, bool mustExist);
    // Aborts a running operation and closes the connection with QUIT,
    // keeping the pending error; errors raised meanwhile are dropped.
    void logout();
    // Writes the text to the log when its level is within the log level
    // (restart empties the log first); level 0 also goes to the status line.
    void log(const vstring &text, int level, bool restart = false);

    // 0 no listing yet, 1 the target was listed, 2 a listing came without it.
    int listingAnswer() const { return listingAnswer_; }

private:
    // Drives the running operation to its end or the time limit; true when
    // the server answered it with success.
    bool waitForReply(const char *message, int seconds);
    // The pump; a user break is logged. True when the work must stop.
    bool breakCheck();
    // Error 256 with the awaited thing as detail.
    void timeOut(const vstring &message);
    // Sets the error of a failed operation, unless one is pending.
    void failWith(const platform::FtpOutcome &outcome);
    // Seconds since the connection began, on the program clock.
    std::int64_t elapsedSeconds() const;
    // Shows "<message>: N sec. elapsed" once in every new second.
    void showElapsed(const char *message);

    CBOCconfig &config_;                // the command's configuration
    vstring password_;                  // only for taking it out of logged texts
    platform::FtpClient client_;        // the connection
    int logLevel_ = 0;                  // 1 when transactions are logged
    vstring logFile_;                   // xferlog.txt in the default folder
    std::int64_t connectionStart_ = 0;  // nanoseconds on the program clock
    std::int64_t lastShownSecond_ = -1; // the last second the elapsed text showed
    int listingAnswer_ = 0;             // see listingAnswer
    bool connected_ = false;            // a login was begun
};

} // namespace zolvin
