// scratch_folder.cpp: the scratch folder made with mkdtemp and removed with its contents.
#include "platform/testing/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace zolvin::platform {

ScratchFolder::ScratchFolder()
{
    std::string base = "/tmp";
    if (const char *tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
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
