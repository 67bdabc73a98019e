// object_errors_internal.h: the error codes that the object classes and containers raise.
#pragma once

namespace zolvin::object_errors {

inline constexpr int outOfMemory = 4;
inline constexpr int notDefined = 6;            // "is not defined"
inline constexpr int alreadyExists = 8;         // "already exists"
inline constexpr int cannotRenameOrDelete = 11; // "cannot be renamed or deleted"
inline constexpr int illegalName = 17;          // "is an illegal or reserved name"
inline constexpr int integerOverflow = 65;      // "Overflow or Illegal function call"
inline constexpr int objectWithoutMethods = 104;
inline constexpr int notAMember = 105;    // "is not a member or procedure of"
inline constexpr int notAValidView = 187; // "is not a valid view for"
inline constexpr int nonNumericArgument = 193;
inline constexpr int noObject = 200;
inline constexpr int notConvertibleToString = 283;
inline constexpr int noStringArgument = 284;
inline constexpr int internalError = 500;
inline constexpr int placeholderTypeClash = 998; // the explanation is the subject
inline constexpr int silentStop = 999;           // stops the command without a message

} // namespace zolvin::object_errors
