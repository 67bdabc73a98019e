// foreign_transfer.h: READ and WRITE of foreign files as a whole: the driver behind
// nvMatrix::foreignFileIO and its installation.
#pragma once

#include "foreign/transfer/transfer_info.h"

#include <functional>
#include <memory>

namespace zolvin {

class ForeignFile;
class IOSpecification;
class nvMatrix;

// A whole transfer of the target over an open stream, once the info is
// complete, by the reader of the info's kind (reader_registry.h). Failures
// stay in the error state: 950 for a kind this version does not read (the
// spreadsheet kinds), else the reader's.
void runTransfer(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool namesGiven);

// One file object's transfer: the target's preparation, the file made by
// make (after it, so that it sees the members made), the read or write loop,
// the target's finish, the notes of a read; a read from a count that fails or
// stores nothing releases the series it made; the READ.LOG report, when asked.
void runForeignFile(nvMatrix &target, FileInfo &info,
                    const std::function<std::unique_ptr<ForeignFile>()> &make);

// The text reader's transfer: for a group read, the names line detection
// (unless namesGiven: a names option decides); the target's preparation, the
// loop, the target's finish. A read from a count that fails or stores
// nothing releases the series it made. The READ.LOG report, when asked, is
// shown at the end. Errors: 49 for a file without a data cell (the target as
// it was), 616 for a file that is not text.
void transferTextFile(nvMatrix &target, FileInfo &info, IOSpecification &stream, bool namesGiven);

// The driver: the command's text and options made into the info, the file
// name completed (asked on a terminal when missing: 142 where nothing can
// ask), the file opened (read: 9 when missing, 46 when it cannot be opened
// or is not a regular file; write: a new file that replaces the old one only
// when complete), the arguments checked (80 where a dialog would be needed
// and none can be shown), then runTransfer.
void foreignFileTransfer(nvMatrix &target, bool isWrite, const vstring &text,
                         const vstring *options);

// Whether the file starts as a compound file does (false when it cannot be
// read, or while an error is pending).
bool isCompoundFile(const vstring &fileName);

// The kind of a file by its name's extension; an Excel name that is a
// compound file is the compound kind.
ForeignFileKind fileKindByExtension(const vstring &fileName);

// Installs foreignFileTransfer as the matrices' and groups' foreignFileIO.
void installForeignServices();

} // namespace zolvin
