// store_errors.h: the error codes of the byte streams, file names and workfile files.
#pragma once

namespace zolvin::storeError {

inline constexpr int notFoundOnDisk = 9;        // "not found on disk" (subject: the path)
inline constexpr int unableToOpenFile = 46;     // "Unable to open file"
inline constexpr int errorReadingFile = 47;     // "Error reading file"
inline constexpr int errorWritingFile = 48;     // "Error writing file"
inline constexpr int unexpectedEndOfFile = 49;  // "Unexpected end of file"
inline constexpr int notWorkfileFormat = 51;    // "File does not meet .ZF1 workfile specification"
inline constexpr int objectNotFound = 182;      // "was not found" (subject: the name)
inline constexpr int workfileTooLarge = 412;    // "Workfile too large for this version of Zolvin"
inline constexpr int illegalPath = 415;         // "Illegal path specification"
inline constexpr int wrongFileType = 425;       // a file kind that cannot be loaded or saved
inline constexpr int unloadableObject = 456;    // "File contains an object that can not be ..."
inline constexpr int recordOverflow = 501;      // put past the capacity of a record buffer
inline constexpr int recordUnderflow = 502;     // get past the main part of a record
inline constexpr int entryNameTooLong = 503;    // a name that does not fit a directory entry
inline constexpr int directoryIndexRange = 504; // an index outside the directory
inline constexpr int directoryFull = 509;       // no free directory entry
inline constexpr int fileDoesNotInclude = 550;  // subject "File does not include " + name
inline constexpr int alreadyExists = 802;       // "Object already exists"
inline constexpr int noRecordWriter = 9090;     // a class without a record

} // namespace zolvin::storeError
