// file_names.h: file names and paths, file kinds by extension, existence tests and backup files.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// Paths as the user types them. Both '/' and '\' separate folders; names keep
// the case they were typed in and extensions compare without regard to case.
// A drive letter ("C:\DATA", "C:DATA") or a network path ("\\server\share",
// "//server/share") names nothing here and is refused with error 415 where a
// path is made absolute or opened. "DB::NAME" is a database link (database DB,
// object NAME) and passes through the path operations unchanged. Where a file
// is looked for on the disk, a name that does not exist as typed is matched
// without regard to case (platform/fs/paths.h).
//
// An extension is the text from the last '.' of the last path part to its end
// when that dot is among the last four characters: ".ZF1", ".WF", ".". The
// parts "." and ".." have none.

// File kind codes (fileKind).
enum FileKindCode : int {
    fileKindText = 1,          // ".TXT" and every unknown extension
    fileKindDosWorkfile = 3,   // ".WF"
    fileKindWorkfile = 4,      // ".ZF1"
    fileKindMacWorkfile = 5,   // ".MAC", or a name ending in "macw"
    fileKindProgram = 6,       // ".PRG"
    fileKindDatabase = 8,      // ".ZDB"
    fileKindOtherDatabase = 9, // a name the database layer knows as a database
};

// True when the path can name a file here. A drive letter or a network path
// sets error 415 "Illegal path specification" with the path as detail.
[[nodiscard]] bool checkPathForm(const vstring &path);

// Resolves the parent references ("..") of the path in place, and "." parts:
// a relative path that has any is first put under directory (when not empty).
// Where the references climb above the root, error 415 is set with the path as
// detail and the path stays as it was. The result separates with '/'. A path
// without ".." parts is left as it is. Nothing while an error is pending.
void resolveParentDirs(vstring &path, const vstring &directory);

// Makes the path absolute in place: one pair of enclosing double quotes is
// removed; a relative path is put under directory (null: defaultDirectory()
// of store_hooks.h; an empty directory leaves relative paths relative); "."
// and ".." parts are resolved as resolveParentDirs says. The result separates
// with '/'. A database link and an empty path stay as they are; a drive or
// network path sets error 415. Nothing while an error is pending.
void makeAbsolutePath(vstring &path, const vstring *directory = nullptr);

// Appends the extension unless the path already has it (compared without
// regard to case); a path with another extension gets it added after that one
// (DATA.WF gives DATA.WF.ZF1). Enclosing quotes are removed. Nothing for an
// empty extension or while an error is pending.
void appendDefaultExtension(vstring &path, const vstring &extension);

// makeAbsolutePath against the default directory, then appendDefaultExtension.
void completeFileName(vstring &path, const vstring &extension);

// The extension as typed (".ZF1" of DATA.ZF1); empty when there is none
// (DATA.BACKUP, DATA, DIR.X\FILE).
vstring getFileExtension(const vstring &path);

// The last path part without a drive prefix and without its extension:
// C:\A\B\DATA.ZF1 and C:DATA give DATA; DB::SERIES stays DB::SERIES.
vstring getFileBaseName(const vstring &path);

// The leading part through the last separator; for a path without one, a
// drive prefix ("C:" of C:NAME); else empty.
vstring getFileDirectory(const vstring &path);

// The directory and the base name, without the extension; a quoted path gives
// a quoted result.
vstring removeFileExtension(const vstring &path);

// The base name and the extension, without the directory; a quoted path gives
// a quoted result.
vstring getFileName(const vstring &path);

// Splits "DB::NAME" into the database (text before the first "::") and the
// object name (text after it); without "::" the whole text is the name and the
// database is empty.
void splitDatabaseLink(const vstring &link, vstring &name, vstring &database);

// When the file exists (also under another letter case), its directory as
// given followed by the file's name as the disk spells it; else the path itself.
vstring canonicalFileName(const vstring &path);

// The kind of a file by its name: a name ending in "macw" (any case) is 5;
// else by the extension without regard to case: ".MAC" 5, ".WF" 3, ".ZF1" 4,
// ".ZDB" 8, ".PRG" 6, ".TXT" 1; any other 9 when the database layer knows the
// name as a database (store_hooks.h), else 1.
int fileKind(const vstring &path);

// Whether the file exists (not a folder). A ".ZDB" name asks the database
// layer whether it can open the database (false without one; its error stays).
bool fileExists(const vstring &path);

// Whether the path names an existing folder.
bool isDirectory(const vstring &path);

// Removes the file; true when it was removed.
bool deleteFileByName(const vstring &path);
// Removes the file through a FileSpecification; true when it was removed.
bool deleteFile(const vstring &path);

// The backup name of a path: the first character after the last '.' of its
// last part becomes '~' (DATA.ZF1 gives DATA.~F1); a name without a dot gets
// ".~", one ending in a dot gets "~".
vstring backupFileName(const vstring &path);

// Renames the file to its backup name, replacing an older backup in one step.
// True when a backup was made; false when the file does not exist, is itself
// its own backup name (DATA.~F1) or cannot be renamed.
bool makeBackupFile(const vstring &path);

// Puts the backup back under the path, replacing the file there in one step.
// True when restored; false (and nothing touched) when there is no backup.
bool restoreBackupFile(const vstring &path);

// Whether to go ahead and write the file: yes without asking while a program
// runs or when the file does not exist; else the question
// path + " already exists. Overwrite? ", where only Yes goes ahead. No while
// an error is pending.
bool confirmOverwrite(const vstring &path);

} // namespace zolvin
