// ftp_handler.cpp: the steps of a CBOC request over the FTP client, their waits and their log.
#include "foreign/cboc/ftp_handler.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "foreign/cboc/cboc_config.h"
#include "platform/clock/clock.h"
#include "platform/fs/file.h"
#include "platform/fs/text_file.h"
#include "workfile/store/file_names.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace zolvin {

namespace {

// The longest waits, in seconds.
constexpr int connectSeconds = 120;
constexpr int loginSeconds = 130;
// This limits one whole command, transfer included: waitForReply counts from its own start, and
// arriving data does not extend the time.
constexpr int replySeconds = 130;
// Milliseconds of one wait for the network between two pumps.
constexpr int pollMilliseconds = 250;
// The message of the waits for the server.
constexpr const char *hostWaitMessage = "Waiting for Host to process request";

// The local date and time in the C library's ctime form, without its line end.
std::string ctimeText()
{
    platform::Clock &clock = platform::programClock();
    std::tm local{};
    if (!clock.localTime(clock.wallSeconds(), local))
        return std::string();
    char text[64];
    // %e pads a one-digit day with a blank, as ctime does: "Mon Jan  5 09:03:07 1998" in the C
    // locale. A length of 0 gives an empty text.
    const std::size_t length = std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return std::string(text, length);
}

// The text with every copy of the secret replaced by "****".
std::string withoutSecret(std::string text, const std::string &secret)
{
    // An empty secret would match at every position, and the loop below would insert stars without
    // end.
    if (secret.empty())
        return text;
    // The search resumes behind the four stars, so a secret made of '*' does not match its own
    // replacement. With the secret "ab", "xabyab" becomes "x****yab", is searched on from 5, and
    // ends as "x****y****".
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 4))
        text.replace(at, secret.size(), "****");
    return text;
}

// The last part of a listed line: after its last '/', without a CR.
std::string_view lastPart(std::string_view line)
{
    // Servers may list bare names or full paths, with CR LF or LF ends; "/output/FOUND.LOG\r" and
    // "FOUND.LOG" both give "FOUND.LOG". The result is a view into the caller's text and must not
    // outlive it.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::size_t slash = line.rfind('/');
    return slash == std::string_view::npos ? line : line.substr(slash + 1);
}

// Whether a line of the listing names the target exactly.
bool listingNames(const std::string &listing, std::string_view target)
{
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        // The whole last part must be equal, case included, so "FOUND.LOG.old" does not count as
        // "FOUND.LOG". A last line without a line end is still compared, since its end was set to
        // the size of the listing.
        if (lastPart(std::string_view(listing).substr(start, end - start)) == target)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

FTPHandler::FTPHandler(CBOCconfig &config, const vstring &password)
    : config_(config), password_(password), logLevel_(config.logTransactions ? 1 : 0),
      logFile_("xferlog.txt")
{
    // The log's name is completed before the first log call, which writes to it. If that leaves an
    // error pending, the constructor stops before it marks a transfer as running.
    completeFileName(logFile_, vstring());
    // The client's own lines go through log too, so the password is masked in them. The sink holds
    // this object's address, so the handler must stay where it is while the client can report.
    client_.setEventSink([this](const std::string &line) { log(vstring(line), 1); });
    if (errorPending())
        return;
    // The frame's status panel says that F1 cancels the transfer while it runs.
    programState().dataTransfer = true;
    refreshStatusLine(false);
    // The restart flag replaces the log of an earlier request; later lines are appended.
    log(vstring("Download started at " + ctimeText()), 1, true);
}

FTPHandler::~FTPHandler()
{
    // This also runs after a constructor that stopped early, where the flag was not set by this
    // handler. The connection is not closed here by a call to logout; that is a step of its own.
    programState().dataTransfer = false;
    clearStatusLine();
    refreshStatusLine(false);
    log(vstring("Download ended at " + ctimeText()), 1);
}

void FTPHandler::log(const vstring &text, int level, bool restart)
{
    // Masking comes first so that it covers both the status line and the file.
    const std::string line = withoutSecret(text.toStdString(), password_.toStdString());
    if (level == 0)
        showStatusMessage(vstring(line));
    // Level 0 reaches the status line in either case and the file when logging is on; level 1 goes
    // to the file alone. With logging off, logLevel_ is 0 and nothing is written.
    if (logLevel_ == 0 || level > logLevel_)
        return;
    // A log that cannot be written does not stop the request, so the failure text is dropped.
    std::string failure;
    if (restart)
        (void)platform::saveTextAtomically(logFile_.toStdString(), line + "\n", failure);
    else
        (void)platform::appendLineToFile(logFile_.toStdString(), line, failure);
}

std::int64_t FTPHandler::elapsedSeconds() const
{
    // The time counts from the start of connectAndLogin, not from the current step, and is cut to
    // whole seconds: 2.9 seconds show as 2.
    return (platform::programClock().elapsedNanoseconds() - connectionStart_) / 1000000000;
}

void FTPHandler::showElapsed(const char *message)
{
    const std::int64_t second = elapsedSeconds();
    // The waits come by about every 250 milliseconds, so this keeps the status line to one update
    // a second. A new message within the same second waits for the next one.
    if (second == lastShownSecond_)
        return;
    lastShownSecond_ = second;
    showStatusMessage(
        vstring(std::string(message) + ": " + std::to_string(second) + " sec. elapsed"));
}

bool FTPHandler::breakCheck()
{
    // Each transfer step asks this first, so once an error is pending the following steps return
    // without touching the server, and a caller may run them in a row. Otherwise it pumps the
    // program's events, which is what keeps it responsive during a wait.
    if (errorPending())
        return true;
    if (pumpAndCheckBreak() == 0)
        return false;
    if (errorCode() == errUserBreak)
        log(vstring("User Break"), 0);
    return true;
}

void FTPHandler::timeOut(const vstring &message)
{
    log(vstring(message.toStdString() + " timed out"), 0);
    // An error that is already pending names the earlier cause and is kept; the time-out is then
    // just logged.
    if (!errorPending())
        setErrorWithText(errFtpTimeout, vstring(), message);
}

void FTPHandler::failWith(const platform::FtpOutcome &outcome)
{
    // The first error stands. Later failures are often its consequences, such as those after an
    // abort.
    if (errorPending())
        return;
    // The server's text may repeat the password, and it goes into the error as well as the log, so
    // it is masked for both here.
    const std::string text = withoutSecret(outcome.text, password_.toStdString());
    switch (outcome.kind) {
    case platform::FtpOutcomeKind::refused:
        log(vstring("Exception: Error: ---> " + text + "<---"), 1);
        setErrorWithText(errFtpConnectFailed, vstring(), vstring(text));
        return;
    case platform::FtpOutcomeKind::serverError:
    case platform::FtpOutcomeKind::listingTooBig:
        log(vstring("Exception: Error: ---> " + text + "<---"), 1);
        setErrorWithText(errFtpError, vstring(), vstring(text));
        return;
    // These two are no failures and set no error.
    case platform::FtpOutcomeKind::running:
    case platform::FtpOutcomeKind::succeeded:
        return;
    }
}

bool FTPHandler::waitForReply(const char *message, int seconds)
{
    const std::int64_t start = platform::programClock().elapsedNanoseconds();
    for (;;) {
        // The outcome is looked at before the break and the clock, so a reply that has arrived
        // counts even if the limit has just passed. Each step waits at most briefly, which gives
        // breakCheck its turn.
        const platform::FtpOutcome outcome = client_.step(pollMilliseconds);
        if (outcome.kind == platform::FtpOutcomeKind::succeeded) {
            log(vstring("Reply ---> code " + std::to_string(outcome.replyCode)), 1);
            return true;
        }
        if (outcome.kind != platform::FtpOutcomeKind::running) {
            failWith(outcome);
            return false;
        }
        if (breakCheck()) {
            client_.abort();
            return false;
        }
        showElapsed(message);
        // The limit is widened before the multiplication: 130 seconds are 130000000000
        // nanoseconds, more than a 32-bit int can hold.
        if (platform::programClock().elapsedNanoseconds() - start >
            std::int64_t{seconds} * 1000000000) {
            client_.abort();
            timeOut(vstring(message));
            return false;
        }
    }
}

void FTPHandler::connectAndLogin(const vstring &host, const vstring &user, const vstring &password)
{
    if (breakCheck())
        return;
    // This is the zero point for the elapsed time shown by all later steps, so they must follow
    // this one.
    connectionStart_ = platform::programClock().elapsedNanoseconds();
    log(vstring("Do connect and login"), 1);
    platform::FtpLogin login;
    login.host = host.toStdString();
    login.user = user.toStdString();
    login.password = password.toStdString();
    login.useTLS = config_.useTLS;
    login.caFile = config_.caFile.toStdString();
    // Set before the attempt, so that logout also closes a connection whose login failed or was
    // broken off.
    connected_ = true;
    if (!client_.beginLogin(login)) {
        failWith(client_.lastOutcome());
        return;
    }
    // The greeting within the connect limit, then the login within its own.
    std::int64_t phaseStart = connectionStart_;
    bool greeted = false;
    for (;;) {
        const platform::FtpOutcome outcome = client_.step(pollMilliseconds);
        // Nothing is returned on success or failure; the caller tells them apart by the pending
        // error.
        if (outcome.kind == platform::FtpOutcomeKind::succeeded)
            return;
        if (outcome.kind != platform::FtpOutcomeKind::running) {
            failWith(outcome);
            return;
        }
        if (breakCheck()) {
            client_.abort();
            return;
        }
        // The switch happens once and restarts the clock: a greeting after 100 seconds still
        // leaves the login its full 130, up to second 230. Without the flag the clock would
        // restart on each pass and the login would not time out.
        if (!greeted && client_.greeted()) {
            greeted = true;
            phaseStart = platform::programClock().elapsedNanoseconds();
        }
        const char *message = greeted ? "Waiting for login" : "Waiting for connect";
        showElapsed(message);
        const int limit = greeted ? loginSeconds : connectSeconds;
        if (platform::programClock().elapsedNanoseconds() - phaseStart >
            std::int64_t{limit} * 1000000000) {
            client_.abort();
            timeOut(vstring(message));
            return;
        }
    }
}

void FTPHandler::changeDirectory(const vstring &path)
{
    if (breakCheck())
        return;
    log(vstring("Do change directory " + path.toStdString()), 1);
    if (!client_.beginChangeDirectory(path.toStdString())) {
        failWith(client_.lastOutcome());
        return;
    }
    (void)waitForReply(hostWaitMessage, replySeconds);
}

void FTPHandler::listDirectory(const vstring &path)
{
    // The answer is 0 for no listing, 1 for a listing that names the target and 2 for one that
    // does not. It is reset first so that an early return cannot leave the answer of the previous
    // call.
    listingAnswer_ = 0;
    if (breakCheck())
        return;
    const std::string text = path.toStdString();
    // The folder is listed and the name looked for in it: "/output/FOUND.LOG" gives the folder
    // "/output" and the target "FOUND.LOG". A path without a slash gives an empty folder.
    const std::size_t slash = text.rfind('/');
    const std::string target = slash == std::string::npos ? text : text.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : text.substr(0, slash);
    log(vstring("Do directory (" + target + ")"), 1);
    if (!client_.beginNameList(folder)) {
        failWith(client_.lastOutcome());
        return;
    }
    if (!waitForReply(hostWaitMessage, replySeconds))
        return;
    log(vstring("Recv data: listing of " + std::to_string(client_.listing().size()) + " bytes"), 1);
    listingAnswer_ = listingNames(client_.listing(), target) ? 1 : 2;
}

void FTPHandler::storeFile(const vstring &localFile, const vstring &remoteName)
{
    if (breakCheck())
        return;
    std::string data;
    std::string failure;
    if (platform::readTextFile(localFile.toStdString(), data, failure) !=
        platform::TextReadKind::read) {
        setErrorWithText(errFileNotFound, localFile, vstring(failure));
        return;
    }
    log(vstring("Storing as " + remoteName.toStdString()), 1);
    std::size_t offset = 0;
    // The source hands out the text piece by piece and returns 0 at its end: 10000 bytes with room
    // for 4096 go as 4096, 4096 and 1808. It refers to data and offset, which must live until
    // waitForReply is done.
    const auto source = [&data, &offset](char *buffer, std::size_t room) {
        const std::size_t count = std::min(room, data.size() - offset);
        std::copy_n(data.data() + offset, count, buffer);
        offset += count;
        return count;
    };
    if (!client_.beginStore(remoteName.toStdString(), source,
                            static_cast<std::int64_t>(data.size()))) {
        failWith(client_.lastOutcome());
        return;
    }
    if (waitForReply(hostWaitMessage, replySeconds))
        log(vstring("Send: ---> Transferred: " + std::to_string(data.size()) + " bytes"), 1);
}

void FTPHandler::retrieveFile(const vstring &remoteName, const vstring &localFile)
{
    if (breakCheck())
        return;
    platform::File file;
    // The local file is opened before the server is asked, so a target that cannot be written
    // fails without starting a transfer.
    if (!file.open(localFile.toStdString(), platform::FileMode::atomicWrite)) {
        setErrorWithText(errUnableToOpenFile, localFile, vstring(file.failureText()));
        return;
    }
    std::int64_t received = 0;
    bool writeFailed = false;
    const auto sink = [&](const char *data, std::size_t size) {
        // Text lines keep their LF ends alone.
        std::string kept(data, size);
        // Every CR goes, not just one before an LF, while the count includes them: "a\r\nb\r\n"
        // counts as 6 bytes and 4 are written. The logged total can therefore exceed the file's
        // size.
        std::erase(kept, '\r');
        received += static_cast<std::int64_t>(size);
        // Once a write has failed, no further one is tried, and the false result tells the client
        // so.
        writeFailed = writeFailed || !file.write(kept.data(), kept.size());
        return !writeFailed;
    };
    log(vstring("Retrieving " + localFile.toStdString()), 1);
    if (!client_.beginRetrieve(remoteName.toStdString(), sink)) {
        file.abandon();
        failWith(client_.lastOutcome());
        return;
    }
    const bool done = waitForReply(("Retrieving " + localFile.toStdString()).c_str(), replySeconds);
    // The write flag is tested beside the reply because the server may report success although the
    // local write failed. Both cases abandon the file, so close is reached just for a complete
    // one.
    if (!done || writeFailed) {
        file.abandon();
        if (writeFailed && !errorPending())
            setErrorWithText(errUnableToOpenFile, localFile, vstring(file.failureText()));
        return;
    }
    if (!file.close()) {
        setErrorWithText(errUnableToOpenFile, localFile, vstring(file.failureText()));
        return;
    }
    log(vstring("Recv: ---> Transferred so far : " + std::to_string(received)), 1);
}

void FTPHandler::waitForRemoteFile(const vstring &path, int seconds, bool mustExist)
{
    const std::int64_t start = platform::programClock().elapsedNanoseconds();
    const std::int64_t limit = std::int64_t{seconds} * 1000000000;
    int answer = 0;
    bool found = false;
    // The time is checked after a listing, so at least one is made unless a break or error comes
    // first, and the last may run past the limit. Each listing has its own reply limit besides.
    while (!breakCheck()) {
        listDirectory(path);
        if (errorPending())
            break;
        answer = listingAnswer_;
        // With mustExist the wait goes on until the listing names the file; without it, any
        // completed listing ends the wait.
        found = mustExist ? listingAnswer_ == 1 : listingAnswer_ != 0;
        if (found || platform::programClock().elapsedNanoseconds() - start > limit)
            break;
        // The polling delay, in steps of the pump.
        const std::int64_t delayEnd = platform::programClock().elapsedNanoseconds() +
                                      std::int64_t{config_.pollingDelay} * 1000000000;
        // The delay is slept in short pauses so that a break is noticed within about a quarter
        // second. A delay of 10 takes about 40 pauses; with 0 the loop is skipped and the next
        // listing follows at once.
        while (platform::programClock().elapsedNanoseconds() < delayEnd && !breakCheck()) {
            platform::programClock().pause(pollMilliseconds);
            showElapsed(hostWaitMessage);
        }
    }
    if (errorPending() || found)
        return;
    const std::string text = path.toStdString();
    const std::size_t slash = text.rfind('/');
    const vstring target(slash == std::string::npos ? text : text.substr(slash + 1));
    if (answer == 0) {
        timeOut(target);
        return;
    }
    log(vstring("Request for " + target.toStdString() + " failed"), 0);
    if (!mustExist)
        setErrorWithText(errRemoteFileNotFound, path, vstring());
}

void FTPHandler::logout()
{
    // Without an attempted connection there is nothing to close, and a second call ends here too.
    if (!connected_)
        return;
    // The pending error is kept; what goes wrong while closing is dropped.
    const GlobalErrorHolder kept;
    // The log line depends on a completed login, but the client's logout below runs also for a
    // connection that did not get that far.
    if (client_.loggedIn())
        log(vstring("Do logout"), 1);
    client_.logout();
    connected_ = false;
}

} // namespace zolvin
