// ftp_test_server.cpp: starts the stand-in server through the script's launcher and waits for
// its port.
#include "platform/testing/ftp_test_server.h"

#include "platform/testing/test_files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zolvin::platform {

namespace {

// Debian's interpreter, which has the python3-pyftpdlib package.
constexpr const char *pythonProgram = "/usr/bin/python3";
// Longest wait for the server to listen.
constexpr auto startLimit = std::chrono::seconds(20);

// True when the command ran and ended with status 0.
bool runs(const std::string &command)
{
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The test certificate and its key, made by openssl for the first server with TLS and copied
// for the others. The key is an elliptic-curve one (P-256), made in milliseconds, where an
// RSA key costs the better part of a second. Empty until made.
struct Certificate {
    std::string certificate;
    std::string key;
};
Certificate &madeCertificate()
{
    static Certificate made;
    return made;
}

// Connects to the server and reads its greeting, within five seconds; false when it does not
// come.
bool greeted(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ok && text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wanted{socket, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) {
            ok = false;
            break;
        }
        char buffer[256];
        const ssize_t got = ::read(socket, buffer, sizeof buffer);
        if (got <= 0)
            ok = false;
        else
            text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return ok;
}

// The script's launcher (data_service_ftp.py --launcher): one process per test program that
// has imported what a server needs and forks each server on request, so that the import, most
// of a server's start, is paid once. It ends when its input closes, at the latest with the
// program.
class Launcher {
public:
    Launcher()
    {
        int toLauncher[2];
        int fromLauncher[2];
        if (::pipe2(toLauncher, O_CLOEXEC) != 0) {
            error_ = "pipe failed";
            return;
        }
        if (::pipe2(fromLauncher, O_CLOEXEC) != 0) {
            ::close(toLauncher[0]);
            ::close(toLauncher[1]);
            error_ = "pipe failed";
            return;
        }
        char program[] = "python3";
        char script[] = ZOLVIN_FTP_SERVER_SCRIPT;
        char mode[] = "--launcher";
        char *argv[] = {program, script, mode, nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toLauncher[0], 0);
            ::dup2(fromLauncher[1], 1);
            ::execv(pythonProgram, argv);
            ::_exit(127);
        }
        ::close(toLauncher[0]);
        ::close(fromLauncher[1]);
        requests_ = toLauncher[1];
        answers_ = fromLauncher[0];
        if (pid_ < 0)
            error_ = "fork failed";
    }
    ~Launcher()
    {
        if (requests_ >= 0)
            ::close(requests_);
        if (answers_ >= 0)
            ::close(answers_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;

    // Starts a server with the arguments; its process id, or -1 with the reason in error.
    int start(const std::vector<std::string> &arguments, std::string &error)
    {
        if (!error_.empty()) {
            error = error_;
            return -1;
        }
        std::string line = "[";
        for (const std::string &argument : arguments) {
            if (line.size() > 1)
                line += ",";
            line += jsonText(argument);
        }
        line += "]\n";
        if (!writeAll(line)) {
            error_ = error = "the FTP stand-in server's launcher does not take requests";
            return -1;
        }
        std::string answer;
        if (!readLine(answer)) {
            error_ = error = "the FTP stand-in server's launcher did not answer";
            return -1;
        }
        return std::atoi(answer.c_str());
    }

private:
    static std::string jsonText(const std::string &text)
    {
        std::string quoted = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
        return quoted + "\"";
    }
    bool writeAll(const std::string &text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = ::write(requests_, text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            done += static_cast<std::size_t>(wrote);
        }
        return true;
    }
    // One line of the answers, within the start limit.
    bool readLine(std::string &line)
    {
        const auto deadline = std::chrono::steady_clock::now() + startLimit;
        while (pending_.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wanted{answers_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[64];
            const ssize_t got = ::read(answers_, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t end = pending_.find('\n');
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
    }

    int pid_ = -1;
    int requests_ = -1;   // the launcher's standard input
    int answers_ = -1;    // its standard output
    std::string pending_; // answers read and not yet taken
    std::string error_;   // why it cannot start servers
};

Launcher &launcher()
{
    static Launcher made;
    return made;
}

// A descriptor that becomes readable when the process ends (it need not be this process's
// child); -1 when the system gives none (the process has ended already, or an older kernel).
int processHandle(int pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// True when the process has ended, waiting up to the milliseconds for it: on its handle, or
// without one by asking every millisecond whether the process is there.
bool ended(int pid, int handle, int milliseconds)
{
    if (handle >= 0) {
        pollfd wanted{handle, POLLIN, 0};
        return ::poll(&wanted, 1, milliseconds) > 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

bool FtpTestServer::available(std::string &reason)
{
    static const bool found =
        runs(std::string(pythonProgram) + " -c 'import pyftpdlib' >/dev/null 2>&1");
    if (!found) {
        reason = "python3-pyftpdlib is not installed: the FTP stand-in server cannot run";
        return false;
    }
    return true;
}

FtpTestServer::FtpTestServer(const FtpTestServerOptions &options)
{
    std::filesystem::create_directories(root());
    std::vector<std::string> arguments = {"--root",      root(),
                                          "--port-file", folder_.file("port"),
                                          "--record",    folder_.file("record"),
                                          "--fixtures",  options.fixtures,
                                          "--delay",     std::to_string(options.jobDelay),
                                          "--user",      options.user,
                                          "--password",  options.password};
    if (options.silent)
        arguments.push_back("--silent");
    if (options.tls && !options.silent) {
        Certificate &made = madeCertificate();
        if (made.certificate.empty() || made.key.empty()) {
            const std::string make =
                "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                "-days 2 -subj /CN=127.0.0.1 "
                "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                folder_.file("key.pem") + "' -out '" + certificate() + "' >/dev/null 2>&1";
            if (!runs(make)) {
                startError_ = "openssl could not make the test certificate";
                return;
            }
            made.certificate = file_testing::fileText(certificate());
            made.key = file_testing::fileText(folder_.file("key.pem"));
        } else {
            file_testing::writeFileText(certificate(), made.certificate);
            file_testing::writeFileText(folder_.file("key.pem"), made.key);
        }
        arguments.insert(arguments.end(), {"--tls", certificate(), folder_.file("key.pem")});
    }
    silent_ = options.silent;
    pid_ = launcher().start(arguments, startError_);
    if (pid_ <= 0) {
        pid_ = -1;
        if (startError_.empty())
            startError_ = "the FTP stand-in server's launcher could not fork";
        return;
    }
    handle_ = processHandle(pid_);
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(folder_.file("port"))) {
            port_ = std::atoi(file_testing::fileText(folder_.file("port")).c_str());
            return;
        }
        if (ended(pid_, handle_, 0)) {
            startError_ = "the FTP stand-in server ended at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    startError_ = "the FTP stand-in server did not listen in time";
}

FtpTestServer::~FtpTestServer()
{
    if (pid_ <= 0)
        return;
    // Returns once the process has gone, its port closed (a test may then count on no one
    // listening there).
    ::kill(pid_, SIGTERM);
    ended(pid_, handle_, 20000);
    if (handle_ >= 0)
        ::close(handle_);
}

std::string FtpTestServer::hostAndPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> FtpTestServer::recordedLines() const
{
    if (!std::filesystem::exists(folder_.file("record")))
        return {};
    return linesOf(file_testing::fileText(folder_.file("record")));
}

// The last complete request stored under the name, if any, into lines.
bool FtpTestServer::recordedRequest(const std::string &name, std::vector<std::string> &lines) const
{
    std::vector<std::string> current;
    bool inside = false;
    bool complete = false;
    for (const std::string &line : recordedLines()) {
        if (line == "REQUEST " + name) {
            inside = true;
            current.clear();
        } else if (inside && line == "END") {
            inside = false;
            lines = current;
            complete = true;
        } else if (inside) {
            current.push_back(line);
        }
    }
    return complete;
}

bool FtpTestServer::settle() const
{
    // The server handles its connections in one loop. A client's command, or the end of its
    // upload, that reached the server before the first connection here is handled in that
    // loop's pass with the first greeting or an earlier one; the second greeting comes from a
    // later pass. Three rounds leave room for a TLS connection's close, which takes the server
    // a pass more. A silent server records nothing.
    if (silent_)
        return true;
    for (int round = 0; round < 3; ++round)
        if (!greeted(port_))
            return false;
    return true;
}

std::vector<std::string> FtpTestServer::request(const std::string &name) const
{
    std::vector<std::string> lines;
    if (recordedRequest(name, lines))
        return lines;
    // The server records a request as it answers the upload's end, a moment after the client
    // may have gone on; once it has handled everything sent before, the record is final.
    if (settle()) {
        recordedRequest(name, lines);
        return lines;
    }
    // The server does not greet (it has stopped): whatever it wrote is all there is, but give
    // a process in its last moments the time it always had.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (recordedRequest(name, lines))
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

bool FtpTestServer::received(const std::string &command) const
{
    // Commands are recorded as they arrive: once the server has handled everything sent
    // before, the record holds the last one (without a greeting, a moment's grace).
    if (!settle())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const std::string &line : recordedLines())
        if (line == command)
            return true;
    return false;
}

} // namespace zolvin::platform
