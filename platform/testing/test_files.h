// test_files.h: whole files read and written and the names in a folder, for tests that check
// what a command left on the disk. Plain standard-library calls, never the file service, so
// that a test's own reads and writes do not count among the calls it records or fails.
#pragma once

#include "platform/fs/file_system_calls.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin::file_testing {

// The bytes of a file; empty when it is missing or cannot be read.
std::string fileText(const std::filesystem::path &path);
// The same as unsigned bytes.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path &path);

// Makes or replaces a file with exactly the bytes.
void writeFileText(const std::filesystem::path &path, std::string_view bytes);
void writeFileBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes);

// The names in a folder (files and folders, without "." and ".."), sorted; empty when the
// folder is missing.
std::vector<std::string> folderNames(const std::filesystem::path &folder);

// A call of the file service by its operation and its 1-based number among the calls of that
// operation, as RecordingFileSystemCalls::failCall takes it; number 0: no such call.
struct NumberedCall {
    platform::FsOperation operation = platform::FsOperation::any;
    int number = 0;
};

// The first call of a recorded save that changes the folder holding target: an open of another
// name in that folder (the save's temporary or backup file), a rename or a remove. A folder the
// user may not write refuses exactly that call with EACCES, so a test reaches the failure of a
// read-only folder by failing it, whoever runs the test (the superuser writes into any folder).
NumberedCall firstFolderChange(const platform::RecordingFileSystemCalls &calls,
                               const std::string &target);

} // namespace zolvin::file_testing
