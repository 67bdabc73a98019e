// engine_path.cpp: a database file's path with its folder resolved.
#include "platform/dbase/engine_path.h"

#include <cstdlib>

namespace zolvin::platform {

// Splits the path at its last slash, resolves the folder half with realpath and joins the file
// name back on untouched.
std::string engineOpenPath(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return path;
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    char *resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string opened = resolved;
    std::free(resolved);
    // Of resolved folders, the root already ends in a slash, so "/x.db" comes back as "/x.db" and
    // not "//x.db".
    if (opened.back() != '/')
        opened += '/';
    return opened + name;
}

} // namespace zolvin::platform
