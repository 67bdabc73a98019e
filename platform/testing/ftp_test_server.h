// ftp_test_server.h: the stand-in FTP server of the online data service (a Python script over
// pyftpdlib), started on 127.0.0.1 for a test and stopped with it.
#pragma once

#include "platform/testing/scratch_folder.h"

#include <string>
#include <vector>

namespace zolvin::platform {

// How the stand-in server runs.
struct FtpTestServerOptions {
    bool tls = true;          // explicit TLS with a certificate made for the test
    bool silent = false;      // accepts connections and never greets
    double jobDelay = 0;      // seconds before a request's job appears; negative: never
    std::string fixtures;     // the folder holding FOUND.LOG and GETDATA.TSD
    std::string user = "ftp"; // the FTP login it accepts
    std::string password = "me";
};

// One running stand-in server. Its files live in a scratch folder: root()
// is what the server serves (input/ and output/ made), certificate() the
// certificate a client must trust. The server stops when the guard ends, or
// by itself after two minutes. The servers of a program are forked by one
// launcher process, which has loaded the script's libraries once.
class FtpTestServer {
public:
    // True when the server can run here (python3 with pyftpdlib); else the
    // reason, for the test's skip message.
    static bool available(std::string &reason);

    explicit FtpTestServer(const FtpTestServerOptions &options);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    // False when it did not start (the reason in startError()).
    bool started() const { return port_ > 0; }
    const std::string &startError() const { return startError_; }
    int port() const { return port_; }
    // "127.0.0.1:<port>".
    std::string hostAndPort() const;
    std::string root() const { return folder_.file("root"); }
    std::string certificate() const { return folder_.file("cert.pem"); }
    // The commands received (names only) and request lines, as recorded.
    std::vector<std::string> recordedLines() const;
    // The lines of the last request file stored under the name, empty when none came: the
    // record is read once the server has handled everything sent to it before the call.
    std::vector<std::string> request(const std::string &name) const;
    // True when the server received the command (upper case).
    bool received(const std::string &command) const;

private:
    bool recordedRequest(const std::string &name, std::vector<std::string> &lines) const;
    // Returns once the server has handled what reached it before the call (true), or at once
    // for a silent server; false when the server does not greet.
    bool settle() const;

    ScratchFolder folder_;   // root/, the certificate, the port and record files
    int pid_ = -1;           // the server process (a child of the launcher, not of this one)
    int handle_ = -1;        // its process descriptor, -1 when none
    int port_ = 0;           // 0 until it listens
    std::string startError_; // why it did not start
    bool silent_ = false;    // never greets
};

} // namespace zolvin::platform
