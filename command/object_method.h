// object_method.h: the split of an object command's first word into the object and its
// procedure or view (NAME.PROC(options)).
#pragma once

namespace zolvin {

struct CommandInterpreter;

// Takes the first word of the record's arguments (removing it from them)
// into `objectName` and empties `methodName`. The word is read from its end
// for the last "." outside parentheses whose next character, past any
// digits (and onto the sign when an "E" or "e" with "+" or "-" follows
// them), is a letter: "1.5E+3" is no method, "G(2).HIST" is. When one is
// found `methodName` is the text after it in upper case, `objectName` the
// text before it, and the method's final "(...)" group is cut off, its items
// replacing all 20 options. A "." in the first position is error 189 "No
// object specified for method or view"; more than 20 items error 216.
// Answers false on error.
[[nodiscard]] bool splitObjectMethod(CommandInterpreter &interpreter);

} // namespace zolvin
