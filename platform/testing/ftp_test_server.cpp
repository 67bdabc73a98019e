// ftp_test_server.cpp: starts the stand-in server script as a child process and waits for its
// port.
#include "platform/testing/ftp_test_server.h"

#include "platform/testing/test_files.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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
// for the others: making an RSA key costs the better part of a second, as much as the rest
// of a short test. Empty until made.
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
    if (!runs(std::string(pythonProgram) + " -c 'import pyftpdlib' >/dev/null 2>&1")) {
        reason = "python3-pyftpdlib is not installed: the FTP stand-in server cannot run";
        return false;
    }
    return true;
}

FtpTestServer::FtpTestServer(const FtpTestServerOptions &options)
{
    std::filesystem::create_directories(root());
    std::vector<std::string> arguments = {pythonProgram, ZOLVIN_FTP_SERVER_SCRIPT,
                                          "--root",      root(),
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
                "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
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
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execv(pythonProgram, argv.data());
        ::_exit(127);
    }
    if (pid_ < 0) {
        startError_ = "fork failed";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(folder_.file("port"))) {
            port_ = std::atoi(file_testing::fileText(folder_.file("port")).c_str());
            return;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            startError_ = "the FTP stand-in server ended at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    startError_ = "the FTP stand-in server did not listen in time";
}

FtpTestServer::~FtpTestServer()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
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
