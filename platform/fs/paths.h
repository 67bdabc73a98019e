// paths.h: file names on the disk: separators, case-insensitive lookup, existence, removal and
// renaming.
#pragma once

#include <string>
#include <string_view>

namespace zolvin::platform {

// Names keep the case the user typed. Both '/' and '\' separate folders; on
// the disk every '\' becomes '/'. A name that does not exist as typed is
// looked up without regard to ASCII letter case, one folder level at a time,
// so "mydata.zf1" finds "MyData.zf1" (where several names match, the first in
// byte order is taken). All calls go through fileSystemCalls().

// The path with every '\' turned into '/'.
std::string toSystemPath(std::string_view path);

// The path as the disk spells it: each part that exists as typed is kept,
// each that does not is replaced by its case-insensitive match in its folder;
// from the first part with no match on, the rest stays as typed. So an
// existing file answers its own spelling, and a new file in an existing folder
// answers that folder's spelling followed by the typed name.
std::string resolvePath(std::string_view path);

// True with the disk's spelling when the path (or a case-insensitive match)
// exists, as a file or a folder.
bool findExistingPath(std::string_view path, std::string &found);

// True when the path names an existing file (anything but a folder).
bool isExistingFile(std::string_view path);
// True when the path names an existing folder.
bool isExistingFolder(std::string_view path);

// Makes the folder and its missing parents (new ones with mode 0700 less the
// user's mask), taking the path as typed; true when it is a folder afterwards.
bool makeFolders(std::string_view path);

// Removes the file; false with the reason in failure ("remove PATH: reason").
bool removeFile(std::string_view path, std::string &failure);
// Renames the file, replacing a file of the new name in one step; false with
// the reason in failure.
bool renameFile(std::string_view from, std::string_view to, std::string &failure);

// A new empty file of this user (mode 0600) in the folder, named prefix and six
// random characters, made so that no existing file or link is used; its path,
// or empty when none could be made.
std::string makeUniqueFile(std::string_view folder, std::string_view prefix);

// The folder part of a system path: through the last '/' without it ("/" for
// a file at the root, "" for a bare name).
std::string folderOf(const std::string &systemPath);
// The last part of a system path.
std::string lastPartOf(const std::string &systemPath);

// The process's current folder; empty when it cannot be had.
std::string currentFolder();

} // namespace zolvin::platform
