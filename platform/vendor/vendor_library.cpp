// vendor_library.cpp: loading a vendor library from its absolute path through the dynamic loader.
#include "platform/vendor/vendor_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace zolvin::platform {

VendorLibrary::~VendorLibrary()
{
    dlclose(handle_);
}

std::unique_ptr<VendorLibrary> VendorLibrary::load(const std::string &path, LoadFault &fault,
                                                   std::string &reason)
{
    reason.clear();
    fault = LoadFault::none;
    if (path.empty()) {
        fault = LoadFault::unset;
        return nullptr;
    }
    // A name without '/' would send the loader searching; only absolute paths are taken.
    if (path.front() != '/') {
        fault = LoadFault::notAbsolute;
        return nullptr;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        fault = LoadFault::missing;
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        fault = LoadFault::folder;
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        fault = LoadFault::notRegular;
        return nullptr;
    }
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        fault = LoadFault::unloadable;
        const char *text = dlerror();
        reason = text ? text : "the file is no shared library";
        return nullptr;
    }
    return std::unique_ptr<VendorLibrary>(new VendorLibrary(handle, path));
}

void *VendorLibrary::function(const char *name) const
{
    return dlsym(handle_, name);
}

} // namespace zolvin::platform
