// scratch_folder.h: a new empty folder of this user under the temporary folder, for tests,
// benchmarks and fuzz targets that write files.
#pragma once

#include <string>
#include <string_view>

namespace zolvin::platform {

// A new empty folder of this user under the temporary folder (TMPDIR when it is
// no longer than /dev/shm, else /tmp), for tests, kept until the guard ends
// (then removed with everything in it).
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name.
    std::string file(std::string_view name) const;

private:
    std::string path_; // absolute; empty when the folder could not be made
};

} // namespace zolvin::platform
