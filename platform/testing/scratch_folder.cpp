// scratch_folder.cpp: the scratch folder made with mkdtemp and removed with its contents.
#include "platform/testing/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace zolvin::platform {

// The longest TMPDIR a scratch folder is made under: /dev/shm.
constexpr std::size_t maxTemporaryBaseLength = 8;

ScratchFolder::ScratchFolder()
{
    // Messages that name a file break a run of more than about 41 characters
    // without a blank onto a second line, and the tests' expected messages
    // hold for folders under /dev/shm or /tmp: a longer TMPDIR is not used
    // (tests/temp_base.sh, the end-to-end scripts' rule).
    std::string base = "/tmp";
    if (const char *tmp = std::getenv("TMPDIR");
        tmp && tmp[0] == '/' && std::string_view(tmp).size() <= maxTemporaryBaseLength)
        base = tmp;
    std::string pattern = base + "/zolvin-test-XXXXXX";
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::file(std::string_view name) const
{
    return path_ + "/" + std::string(name);
}

} // namespace zolvin::platform
