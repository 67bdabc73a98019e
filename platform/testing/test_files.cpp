// test_files.cpp: whole files and folder listings for tests.
#include "platform/testing/test_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace zolvin::file_testing {

// The file is copied a buffer at a time by the stream library, not a character at a time
// through stream iterators, whose unoptimised and instrumented code cost the tests that read
// files of some megabytes seconds. A file that cannot be read gives nothing.
std::string fileText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path &path)
{
    const std::string text = fileText(path);
    std::vector<std::uint8_t> bytes(text.size());
    if (!text.empty())
        std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

void writeFileText(const std::filesystem::path &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeFileBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    writeFileText(path,
                  std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

std::vector<std::string> folderNames(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator item(folder, error), end; !error && item != end;
         item.increment(error))
        names.push_back(item->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

NumberedCall firstFolderChange(const platform::RecordingFileSystemCalls &calls,
                               const std::string &target)
{
    using platform::FsOperation;
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    int opens = 0;
    int renames = 0;
    int removes = 0;
    for (const platform::RecordingFileSystemCalls::Call &call : calls.calls()) {
        switch (call.operation) {
        case FsOperation::open:
            ++opens;
            if (call.path != target && std::filesystem::path(call.path).parent_path() == folder)
                return {FsOperation::open, opens};
            break;
        case FsOperation::rename:
            return {FsOperation::rename, ++renames};
        case FsOperation::remove:
            return {FsOperation::remove, ++removes};
        case FsOperation::link:
            return {FsOperation::link, 1};
        default:
            break;
        }
    }
    return {};
}

} // namespace zolvin::file_testing
