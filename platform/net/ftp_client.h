// ftp_client.h: one FTP connection driven a step at a time: log in, change directory, list
// names, store, retrieve, abort and log out, with explicit TLS unless turned off.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zolvin::platform {

// Where and as whom an FTP connection logs in.
struct FtpLogin {
    std::string host; // "name" or "name:port" (port 21 when none is given)
    std::string user; // the FTP user
    std::string
        password;       // sent only after the control connection is encrypted, unless useTLS is off
    bool useTLS = true; // explicit TLS (AUTH TLS) with the peer and its host name verified
    std::string caFile; // a certificate file trusted beside the system's; empty for none
};

// How an operation ended, as far as the caller needs to tell the cases apart.
enum class FtpOutcomeKind {
    running,       // not finished yet: step again
    succeeded,     // the server answered the operation with success
    refused,       // no connection could be made (refused, unreachable, unknown host)
    serverError,   // the server or the TLS layer refused it; the text says why
    listingTooBig, // a name listing exceeded the limit; the text gives its size
};

// The end of one operation.
struct FtpOutcome {
    FtpOutcomeKind kind = FtpOutcomeKind::running;
    int replyCode = 0; // the server's last reply code, 0 when none came
    std::string text;  // the server's last reply text or the library's message
};

// One FTP control connection, kept open between operations. Each operation
// is begun by a begin... call and then driven by step until it ends; only
// one runs at a time. The password is never handed to the event callback:
// the events carry reply codes, reply texts and byte counts, never sent data.
// Not copyable; the destructor logs out.
class FtpClient {
public:
    // Reports what happens: server replies ("Reply ---> 226 ...") and
    // transfer sizes, one line at a time.
    using EventSink = std::function<void(const std::string &line)>;
    // Receives the data of a retrieve; answers false to stop the transfer.
    using DataSink = std::function<bool(const char *data, std::size_t size)>;
    // Fills the buffer with the next bytes of a store; 0 ends the data.
    using DataSource = std::function<std::size_t(char *buffer, std::size_t room)>;

    // The most bytes a name listing may hold.
    static constexpr std::size_t listingLimit = 1024 * 1024;

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    void setEventSink(EventSink sink) { events_ = std::move(sink); }

    // Connects and logs in (AUTH TLS first unless turned off). True when the
    // operation was started; false with the reason in lastOutcome().
    bool beginLogin(const FtpLogin &login);
    // Makes the folder (absolute, or relative to the current one) current.
    bool beginChangeDirectory(const std::string &path);
    // Lists the names of a folder (relative to the current one; empty for
    // the current one) into listing().
    bool beginNameList(const std::string &path);
    // Stores the source's bytes as a file of the current folder (text type).
    bool beginStore(const std::string &remoteName, DataSource source, std::int64_t size);
    // Retrieves a file of the current folder (text type) into the sink.
    bool beginRetrieve(const std::string &remoteName, DataSink sink);

    // Drives the running operation, waiting at most the given milliseconds
    // for the network. Answers the operation's end, or running.
    FtpOutcome step(int milliseconds);
    // True once the server's greeting arrived on the control connection.
    bool greeted() const { return greeted_; }
    // True after a successful login, until logout.
    bool loggedIn() const { return loggedIn_; }
    // Stops the running operation, if any (the data connection is closed).
    void abort();
    // Stops any running operation and closes the connection, saying QUIT
    // when the control connection can still carry it.
    void logout();

    // The reply of the last name listing.
    const std::string &listing() const { return listing_; }
    // The end of the last operation (also of one that could not begin).
    const FtpOutcome &lastOutcome() const { return outcome_; }

private:
    struct Handles;

    bool begin(const std::string &path, bool directory);
    void finish(int curlCode);
    std::string urlOf(const std::string &path, bool directory) const;
    void reportEvent(const std::string &line) const;

    static std::size_t receive(char *data, std::size_t size, std::size_t count, void *client);
    static std::size_t send(char *buffer, std::size_t size, std::size_t count, void *client);
    static int debug(void *handle, int type, char *data, std::size_t size, void *client);

    std::unique_ptr<Handles> handles_; // the library's easy and multi handles
    FtpLogin login_;                   // the connection's host and credentials
    std::string currentFolder_ = "/";  // absolute, no "/" at the end but for the root
    std::string pendingFolder_;        // the folder a running change of directory enters
    bool running_ = false;             // an operation is in the multi handle
    bool greeted_ = false;             // the server's greeting came
    bool loggedIn_ = false;            // a login succeeded and no logout since
    bool listingOperation_ = false;    // the running operation is a name listing
    std::string listing_;              // the last listing reply
    std::size_t listingSize_ = 0;      // bytes of the running listing, kept or not
    DataSink sink_;                    // the running retrieve's receiver
    DataSource source_;                // the running store's source
    std::string lastReply_;            // the last reply line from the server
    int lastReplyCode_ = 0;            // its code
    FtpOutcome outcome_;               // the last operation's end
    EventSink events_;                 // where events go; may be empty
};

} // namespace zolvin::platform
