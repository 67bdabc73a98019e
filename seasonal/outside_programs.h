// outside_programs.h: what the seasonal runs of outside programs share: the folder the
// programs live in, the exchange files in the temporary folder, found and removed without
// regard to letter case, and the check of a folder the programs may work in.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

class TextObject;

// The folder of the outside seasonal programs: the user value "SeasonalPath"
// (ZOLVIN_SEASONALPATH, else the key of registry.ini), else the program's own folder.
std::string seasonalProgramFolder();

// The temporary folder of the exchange files: the settings' TempPath without a trailing
// separator.
std::string seasonalTemporaryFolder();

// The temporary folder of a run, checked by checkX12Directory; a folder refused as a path
// (1127) is error 1129, the temporary path's own message. False with the error set.
bool settleTemporaryFolder(std::string &folder);

// folder + "/" + name.
std::string joinPath(const std::string &folder, const std::string &name);

// The path of the file in the folder whose name equals name without regard to ASCII letter
// case (the exact spelling first); empty when there is none.
std::string findFileIgnoringCase(const std::string &folder, const std::string &name);

// Removes every file of the folder whose name equals name without regard to letter case (a
// link is removed, never followed). A removal refused for want of rights is error 235 with the
// path as detail (false); other failures, a missing file among them, are ignored.
bool deleteIfPresent(const std::string &folder, const std::string &name);

// Writes the text as the whole new file at the path (after deleteIfPresent, so that nothing
// at the name is followed). False with error 46 (subject the path, detail the reason).
bool writeExchangeFile(const std::string &path, const std::string &text);

// Reads the whole file; false when it is missing or unreadable (no error set).
bool readExchangeFile(const std::string &path, std::string &text);

// Whether the outside programs may work in the folder: false at once while an error is
// pending or for an empty text; a trailing separator is removed from the text; a folder that
// does not exist is error 998 ("Specified directory FOLDER does not exist."); a path that
// begins with two backslashes or holds five or more backslashes is error 1127 with the folder
// as subject.
bool checkX12Directory(std::string &folder);

// Shows a program's listing in a window of its own while an error is pending, the error kept
// aside meanwhile and put back afterwards; a listing of 10 bytes or less is dropped.
void showListingAside(std::unique_ptr<TextObject> listing);

// The text's lines without their line ends (CR LF, LF or CR).
std::vector<std::string> splitLines(const std::string &text);

} // namespace zolvin
