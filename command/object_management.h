// object_management.h: DELETE, COPY and RENAME, which manage the objects of the current
// workfile by name and by name pattern.
#pragma once

namespace zolvin {

struct CommandInterpreter;

// DELETE names (also D): deletes every object each word names ("*" and "?"
// select several) from the current workfile. Without names the context
// object is meant ("Untitled" when it has no name). Unless a program runs or
// no one can answer, each object is asked for ("Delete X from workfile?"),
// one answer standing for the whole command: Yes to All deletes the rest
// without asking and redraws the workfile windows once at the end; Cancel
// stops the command, later words included. C, RESID and the constant series
// are skipped; where questions are asked, error 11 with the subject "C and
// RESID" follows the deletions (a program passes over them silently). A word matching nothing is
// error 6; no workfile error 20. A word naming a database ("DB::X", "::X"
// for the default database, or any word with the option "D=") goes to the
// database hook, whose default answers error 950 "Databases is not available
// in this version". While a program runs, an object leaves through the
// program engine, so that calls holding it drop it first.
void deleteCommand(CommandInterpreter &interpreter, int flag);

// COPY source destination: copies the objects the source names under the
// destination name, or by pattern (COPY A* B*: every object beginning with A
// to the name beginning with B). An existing destination is replaced after
// the replace question; with the option "O" (and in pattern copies once Yes
// to All is given) without asking. A destination holding a wildcard the
// source does not explain is error 480 "Wildcard characters not allowed" in
// Copy destination.; patterns that do not fit each other error 828; an
// illegal destination error 17. COPY X X does nothing. Without a
// destination the copy is untitled and shown. An incomplete command asks
// for source and destination ("Copy" form) where it can, and otherwise does
// nothing. A source or destination naming a database ("::") goes to the
// database hook (a workfile required unless both do), whose default answers
// error 950.
void copyCommand(CommandInterpreter &interpreter, int flag);

// RENAME old new [old new ...] (also R): renames each pair, by pattern when
// a name holds a wildcard (RENAME X* Y*). Errors: 6 a name matching nothing,
// 17 an illegal new name, 8 a name already taken, 11 C or RESID, 828
// patterns that do not fit. A pair with a database name ("::", or the option
// "D=") goes to the database hook, whose default answers error 950. Pairs
// before an error stay renamed.
void renameCommand(CommandInterpreter &interpreter, int flag);

} // namespace zolvin
