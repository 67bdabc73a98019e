// vendor_library.h: a data vendor's shared library, loaded at run time from the one absolute path
// a user setting names, and its functions looked up by name.
#pragma once

#include <memory>
#include <string>

namespace zolvin::platform {

// One loaded vendor library. It is only ever loaded from an absolute path that
// names a regular file (a link to one counts): never by a bare name, never from
// the library search path or the working folder, so no data folder decides
// which code runs. Unloaded when destroyed; the functions looked up are valid
// while it lives.
class VendorLibrary {
public:
    // Why a library could not be had.
    enum class LoadFault {
        none,
        unset,       // no path was given
        notAbsolute, // the path does not start with '/'
        missing,     // nothing is at the path
        folder,      // the path names a folder
        notRegular,  // a device, pipe or socket
        unloadable,  // the system refused to load the file as a library
    };

    ~VendorLibrary();
    VendorLibrary(const VendorLibrary &) = delete;
    VendorLibrary &operator=(const VendorLibrary &) = delete;

    // Loads the library at the path. Null with the fault (and, for a refused
    // load, the system's reason in reason) when the path is unusable; checking
    // the path never waits on what it names.
    static std::unique_ptr<VendorLibrary> load(const std::string &path, LoadFault &fault,
                                               std::string &reason);

    // The address of the exported function of that name; null when the library has none.
    void *function(const char *name) const;

    const std::string &path() const { return path_; }

private:
    VendorLibrary(void *handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    void *handle_;     // the system's handle, never null
    std::string path_; // as loaded
};

} // namespace zolvin::platform
