// ftp_test_server.cpp: starts the stand-in server script as a child process and waits for its
// port.
#include "platform/testing/ftp_test_server.h"

#include "platform/testing/test_files.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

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
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
            folder_.file("key.pem") + "' -out '" + certificate() + "' >/dev/null 2>&1";
        if (!runs(make)) {
            startError_ = "openssl could not make the test certificate";
            return;
        }
        arguments.insert(arguments.end(), {"--tls", certificate(), folder_.file("key.pem")});
    }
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

std::vector<std::string> FtpTestServer::request(const std::string &name) const
{
    // The server may record a request a moment after the client heard that it was stored.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        std::vector<std::string> result;
        std::vector<std::string> last;
        bool inside = false;
        bool complete = false;
        for (const std::string &line : recordedLines()) {
            if (line == "REQUEST " + name) {
                inside = true;
                result.clear();
            } else if (inside && line == "END") {
                inside = false;
                last = result;
                complete = true;
            } else if (inside) {
                result.push_back(line);
            }
        }
        if (complete)
            return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

bool FtpTestServer::received(const std::string &command) const
{
    // Commands are recorded as they arrive; a moment's grace for the last one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const std::string &line : recordedLines())
        if (line == command)
            return true;
    return false;
}

} // namespace zolvin::platform
