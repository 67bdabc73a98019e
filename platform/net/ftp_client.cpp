// ftp_client.cpp: the FTP connection over libcurl's multi interface, one easy handle reused so
// that the control connection stays open between operations. The library is loaded when the
// first connection is made, not when the program starts: it and the libraries it needs would
// otherwise add a third to every start of the program, which most sessions pay for nothing.
#include "platform/net/ftp_client.h"

// The calls go through pointers looked up in the loaded library, so the library's compile-time
// checks of curl_easy_setopt's arguments (macros over the function's name) cannot apply.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/select.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zolvin::platform {

namespace {

// The system's certificate folder, searched beside an extra certificate file.
constexpr const char *systemCertificateFolder = "/etc/ssl/certs";
// The longest wait of one step while the library waits on no socket (see FtpClient::step).
constexpr int socketlessWaitMilliseconds = 5;

// The library's calls this client makes, looked up once per program.
struct CurlLibrary {
    bool loaded = false;
    std::string failure; // why it could not be loaded
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_escape) easy_escape = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_fdset) multi_fdset = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
};

// The system's libcurl of the major version the client was compiled against, loaded and
// initialised once per program (by its name on the system's library path, as the loader would
// have found it at start).
const CurlLibrary &curl()
{
    static const CurlLibrary library = [] {
        CurlLibrary result;
        void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = dlerror();
            result.failure = why ? why : "libcurl.so.4 could not be loaded";
            return result;
        }
        bool complete = true;
        const auto find = [&](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
            if (!slot) {
                complete = false;
                result.failure = "libcurl.so.4 lacks ";
                result.failure += name;
            }
        };
        find(result.global_init, "curl_global_init");
        find(result.easy_init, "curl_easy_init");
        find(result.easy_reset, "curl_easy_reset");
        find(result.easy_setopt, "curl_easy_setopt");
        find(result.easy_getinfo, "curl_easy_getinfo");
        find(result.easy_escape, "curl_easy_escape");
        find(result.easy_strerror, "curl_easy_strerror");
        find(result.easy_cleanup, "curl_easy_cleanup");
        find(result.free, "curl_free");
        find(result.multi_init, "curl_multi_init");
        find(result.multi_add_handle, "curl_multi_add_handle");
        find(result.multi_remove_handle, "curl_multi_remove_handle");
        find(result.multi_perform, "curl_multi_perform");
        find(result.multi_poll, "curl_multi_poll");
        find(result.multi_fdset, "curl_multi_fdset");
        find(result.multi_info_read, "curl_multi_info_read");
        find(result.multi_cleanup, "curl_multi_cleanup");
        if (!complete)
            return result;
        if (result.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            result.failure = "libcurl could not initialise";
            return result;
        }
        result.loaded = true;
        return result;
    }();
    return library;
}

// The path made absolute against the current folder, "." and ".." resolved.
std::string absolutePath(const std::string &current, const std::string &path)
{
    const std::string joined = !path.empty() && path[0] == '/' ? path : current + "/" + path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string &part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

// A library error's text: the server's reply when one explains it.
std::string textOfFailure(CURLcode code, const std::string &lastReply)
{
    return lastReply.empty() ? std::string(curl().easy_strerror(code)) : lastReply;
}

} // namespace

struct FtpClient::Handles {
    CURL *easy = nullptr;
    CURLM *multi = nullptr;
};

FtpClient::FtpClient() : handles_(std::make_unique<Handles>()) {}

FtpClient::~FtpClient()
{
    logout();
}

void FtpClient::reportEvent(const std::string &line) const
{
    if (events_)
        events_(line);
}

bool FtpClient::beginLogin(const FtpLogin &login)
{
    logout();
    login_ = login;
    currentFolder_ = "/";
    if (!curl().loaded) {
        std::string text = "the FTP library could not be loaded: ";
        text += curl().failure;
        outcome_ = {FtpOutcomeKind::serverError, 0, text};
        return false;
    }
    handles_->multi = curl().multi_init();
    handles_->easy = curl().easy_init();
    if (!handles_->multi || !handles_->easy) {
        outcome_ = {FtpOutcomeKind::serverError, 0, "the FTP library could not start"};
        return false;
    }
    return begin("/", true);
}

bool FtpClient::beginChangeDirectory(const std::string &path)
{
    const std::string target = absolutePath(currentFolder_, path);
    if (!begin(target, true))
        return false;
    // Taken as current once the server accepts it (finish).
    pendingFolder_ = target;
    return true;
}

bool FtpClient::beginNameList(const std::string &path)
{
    listing_.clear();
    listingSize_ = 0;
    if (!begin(absolutePath(currentFolder_, path), true))
        return false;
    listingOperation_ = true;
    curl().easy_setopt(handles_->easy, CURLOPT_DIRLISTONLY, 1L);
    curl().easy_setopt(handles_->easy, CURLOPT_NOBODY, 0L);
    return true;
}

bool FtpClient::beginStore(const std::string &remoteName, DataSource source, std::int64_t size)
{
    if (!begin(absolutePath(currentFolder_, remoteName), false))
        return false;
    source_ = std::move(source);
    curl().easy_setopt(handles_->easy, CURLOPT_NOBODY, 0L);
    curl().easy_setopt(handles_->easy, CURLOPT_UPLOAD, 1L);
    curl().easy_setopt(handles_->easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    return true;
}

bool FtpClient::beginRetrieve(const std::string &remoteName, DataSink sink)
{
    if (!begin(absolutePath(currentFolder_, remoteName), false))
        return false;
    sink_ = std::move(sink);
    curl().easy_setopt(handles_->easy, CURLOPT_NOBODY, 0L);
    return true;
}

// Sets the easy handle up for one operation on the path and adds it to the
// multi handle; a folder path is only entered (no transfer) unless the
// caller turns the body on.
bool FtpClient::begin(const std::string &path, bool directory)
{
    CURL *easy = handles_->easy;
    if (!easy || !handles_->multi) {
        outcome_ = {FtpOutcomeKind::serverError, 0, "not connected"};
        return false;
    }
    if (running_)
        abort();
    curl().easy_reset(easy);
    outcome_ = {};
    listingOperation_ = false;
    pendingFolder_.clear();
    sink_ = nullptr;
    source_ = nullptr;
    lastReply_.clear();
    lastReplyCode_ = 0;
    const std::string url = urlOf(path, directory);
    curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl().easy_setopt(easy, CURLOPT_USERNAME, login_.user.c_str());
    curl().easy_setopt(easy, CURLOPT_PASSWORD, login_.password.c_str());
    curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl().easy_setopt(easy, CURLOPT_TRANSFERTEXT, 1L);
    curl().easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpClient::receive);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl().easy_setopt(easy, CURLOPT_READFUNCTION, &FtpClient::send);
    curl().easy_setopt(easy, CURLOPT_READDATA, this);
    curl().easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &FtpClient::debug);
    curl().easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl().easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    if (login_.useTLS) {
        curl().easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl().easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!login_.caFile.empty()) {
            curl().easy_setopt(easy, CURLOPT_CAINFO, login_.caFile.c_str());
            curl().easy_setopt(easy, CURLOPT_CAPATH, systemCertificateFolder);
        }
    } else {
        curl().easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    }
    if (curl().multi_add_handle(handles_->multi, easy) != CURLM_OK) {
        outcome_ = {FtpOutcomeKind::serverError, 0, "the FTP library could not start"};
        return false;
    }
    running_ = true;
    return true;
}

std::string FtpClient::urlOf(const std::string &path, bool directory) const
{
    std::string url = "ftp://" + login_.host + "/";
    // "%2F" makes the path absolute rather than relative to the login folder.
    if (path != "/")
        url += "%2F";
    std::size_t start = 1;
    bool first = true;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        char *escaped =
            curl().easy_escape(handles_->easy, part.c_str(), static_cast<int>(part.size()));
        if (!first)
            url += "/";
        url += escaped ? escaped : "";
        curl().free(escaped);
        first = false;
        start = end + 1;
    }
    if (directory && path != "/")
        url += "/";
    return url;
}

FtpOutcome FtpClient::step(int milliseconds)
{
    if (!running_)
        return outcome_;
    int active = 0;
    curl().multi_perform(handles_->multi, &active);
    int queued = 0;
    while (CURLMsg *message = curl().multi_info_read(handles_->multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handles_->easy) {
            finish(message->data.result);
            return outcome_;
        }
    // Between two stages of an operation (after the reply to PASV, before the data connection
    // is opened) the library may wait on no socket and name no timeout of its own: nothing
    // would end the wait but its limit, a quarter of a second added to every transfer. The
    // library's advice for that state is a short wait before the next call.
    int wait = std::max(milliseconds, 0);
    fd_set reading;
    fd_set writing;
    fd_set failing;
    FD_ZERO(&reading);
    FD_ZERO(&writing);
    FD_ZERO(&failing);
    int highest = -1;
    curl().multi_fdset(handles_->multi, &reading, &writing, &failing, &highest);
    if (highest < 0)
        wait = std::min(wait, socketlessWaitMilliseconds);
    curl().multi_poll(handles_->multi, nullptr, 0, wait, nullptr);
    curl().multi_perform(handles_->multi, &active);
    while (CURLMsg *message = curl().multi_info_read(handles_->multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handles_->easy) {
            finish(message->data.result);
            return outcome_;
        }
    return {};
}

// Takes the end of the running operation from the library's result.
void FtpClient::finish(int curlCode)
{
    const auto code = static_cast<CURLcode>(curlCode);
    curl().multi_remove_handle(handles_->multi, handles_->easy);
    running_ = false;
    long reply = 0;
    curl().easy_getinfo(handles_->easy, CURLINFO_RESPONSE_CODE, &reply);
    outcome_.replyCode = reply != 0 ? static_cast<int>(reply) : lastReplyCode_;
    if (code == CURLE_OK) {
        outcome_.kind = FtpOutcomeKind::succeeded;
        outcome_.text = lastReply_;
        loggedIn_ = true;
        if (!pendingFolder_.empty())
            currentFolder_ = pendingFolder_;
        return;
    }
    if (listingOperation_ && listingSize_ > listingLimit) {
        outcome_.kind = FtpOutcomeKind::listingTooBig;
        outcome_.text = "the listing holds more than " + std::to_string(listingLimit) + " bytes (" +
                        std::to_string(listingSize_) + " received)";
        return;
    }
    const bool unreachable = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST;
    outcome_.kind = unreachable ? FtpOutcomeKind::refused : FtpOutcomeKind::serverError;
    outcome_.text = textOfFailure(code, lastReply_);
}

void FtpClient::abort()
{
    if (!running_)
        return;
    curl().multi_remove_handle(handles_->multi, handles_->easy);
    running_ = false;
    reportEvent("Transfer stopped");
}

void FtpClient::logout()
{
    abort();
    // Closing the connection cache says QUIT on a control connection still in order.
    if (handles_->easy)
        curl().easy_cleanup(handles_->easy);
    if (handles_->multi)
        curl().multi_cleanup(handles_->multi);
    handles_->easy = nullptr;
    handles_->multi = nullptr;
    loggedIn_ = false;
    greeted_ = false;
}

std::size_t FtpClient::receive(char *data, std::size_t size, std::size_t count, void *client)
{
    auto &self = *static_cast<FtpClient *>(client);
    const std::size_t bytes = size * count;
    if (self.listingOperation_) {
        self.listingSize_ += bytes;
        if (self.listingSize_ > listingLimit)
            return 0; // stops the transfer: judged in finish
        self.listing_.append(data, bytes);
        return bytes;
    }
    if (self.sink_ && !self.sink_(data, bytes))
        return 0;
    return bytes;
}

std::size_t FtpClient::send(char *buffer, std::size_t size, std::size_t count, void *client)
{
    auto &self = *static_cast<FtpClient *>(client);
    if (!self.source_)
        return 0;
    return self.source_(buffer, size * count);
}

// Follows the control connection: the server's replies (never what was
// sent, which holds the password) are kept and reported.
int FtpClient::debug(void *, int type, char *data, std::size_t size, void *client)
{
    auto &self = *static_cast<FtpClient *>(client);
    if (type != CURLINFO_HEADER_IN)
        return 0;
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    self.greeted_ = true;
    if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])))
        self.lastReplyCode_ = std::atoi(line.substr(0, 3).c_str());
    self.lastReply_ = line;
    self.reportEvent("Reply ---> " + line + " <---");
    return 0;
}

} // namespace zolvin::platform
