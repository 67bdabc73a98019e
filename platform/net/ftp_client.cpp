// ftp_client.cpp: the FTP connection over libcurl's multi interface, one easy handle reused so
// that the control connection stays open between operations.
#include "platform/net/ftp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

namespace zolvin::platform {

namespace {

// The system's certificate folder, searched beside an extra certificate file.
constexpr const char *systemCertificateFolder = "/etc/ssl/certs";

// Initialises the library once per program.
void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    return lastReply.empty() ? std::string(curl_easy_strerror(code)) : lastReply;
}

} // namespace

struct FtpClient::Handles {
    CURL *easy = nullptr;
    CURLM *multi = nullptr;
};

FtpClient::FtpClient() : handles_(std::make_unique<Handles>())
{
    initialiseLibrary();
}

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
    handles_->multi = curl_multi_init();
    handles_->easy = curl_easy_init();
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
    curl_easy_setopt(handles_->easy, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(handles_->easy, CURLOPT_NOBODY, 0L);
    return true;
}

bool FtpClient::beginStore(const std::string &remoteName, DataSource source, std::int64_t size)
{
    if (!begin(absolutePath(currentFolder_, remoteName), false))
        return false;
    source_ = std::move(source);
    curl_easy_setopt(handles_->easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(handles_->easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handles_->easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    return true;
}

bool FtpClient::beginRetrieve(const std::string &remoteName, DataSink sink)
{
    if (!begin(absolutePath(currentFolder_, remoteName), false))
        return false;
    sink_ = std::move(sink);
    curl_easy_setopt(handles_->easy, CURLOPT_NOBODY, 0L);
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
    curl_easy_reset(easy);
    outcome_ = {};
    listingOperation_ = false;
    pendingFolder_.clear();
    sink_ = nullptr;
    source_ = nullptr;
    lastReply_.clear();
    lastReplyCode_ = 0;
    const std::string url = urlOf(path, directory);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, login_.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, login_.password.c_str());
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 1L);
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &FtpClient::receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &FtpClient::send);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &FtpClient::debug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    if (login_.useTLS) {
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!login_.caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, login_.caFile.c_str());
            curl_easy_setopt(easy, CURLOPT_CAPATH, systemCertificateFolder);
        }
    } else {
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    }
    if (curl_multi_add_handle(handles_->multi, easy) != CURLM_OK) {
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
            curl_easy_escape(handles_->easy, part.c_str(), static_cast<int>(part.size()));
        if (!first)
            url += "/";
        url += escaped ? escaped : "";
        curl_free(escaped);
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
    curl_multi_perform(handles_->multi, &active);
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(handles_->multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handles_->easy) {
            finish(message->data.result);
            return outcome_;
        }
    curl_multi_poll(handles_->multi, nullptr, 0, std::max(milliseconds, 0), nullptr);
    curl_multi_perform(handles_->multi, &active);
    while (CURLMsg *message = curl_multi_info_read(handles_->multi, &queued))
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
    curl_multi_remove_handle(handles_->multi, handles_->easy);
    running_ = false;
    long reply = 0;
    curl_easy_getinfo(handles_->easy, CURLINFO_RESPONSE_CODE, &reply);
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
    curl_multi_remove_handle(handles_->multi, handles_->easy);
    running_ = false;
    reportEvent("Transfer stopped");
}

void FtpClient::logout()
{
    abort();
    // Closing the connection cache says QUIT on a control connection still in order.
    if (handles_->easy)
        curl_easy_cleanup(handles_->easy);
    if (handles_->multi)
        curl_multi_cleanup(handles_->multi);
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
