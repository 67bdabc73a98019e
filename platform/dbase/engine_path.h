// engine_path.h: the name under which the storage engine opens a database file.
#pragma once

#include <string>

namespace zolvin::platform {

// The path with its folder part resolved (links, "." and "..") and the file's
// own name kept as given: the name every open of a database file hands the
// engine. The engine opens with SQLITE_OPEN_NOFOLLOW, which refuses a link
// anywhere in the name; resolved, the folders on the way may be links (a
// linked home or data folder) while a database file that is itself a link is
// still refused. The engine's companions (-wal, -shm) beside the resolved name
// are in the folder of this program's temporaries beside the given path. The
// path unchanged when its folder does not resolve (the open then fails as it
// would) or it ends in no file name.
std::string engineOpenPath(const std::string &path);

} // namespace zolvin::platform
