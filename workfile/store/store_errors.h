// store_errors.h: the error codes of the byte streams and file names.
#pragma once

namespace zolvin::storeError {

inline constexpr int notFoundOnDisk = 9;       // "not found on disk" (subject: the path)
inline constexpr int unableToOpenFile = 46;    // "Unable to open file"
inline constexpr int errorReadingFile = 47;    // "Error reading file"
inline constexpr int errorWritingFile = 48;    // "Error writing file"
inline constexpr int unexpectedEndOfFile = 49; // "Unexpected end of file"
inline constexpr int illegalPath = 415;        // "Illegal path specification"
inline constexpr int alreadyExists = 802;      // "Object already exists"

} // namespace zolvin::storeError
