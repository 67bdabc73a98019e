// store_fetch.h: STORE, FETCH and UPDATE: objects of the current workfile into databases and
// individual files (.DB text files for series, one-object image files for the rest) and back,
// with the group storage options and the collected report of names not found.
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

class object;
class series;

// The program-wide group storage word (bits 1 one object, 2 member series,
// 4 definition, 0x20 fetch members, 0x40 fetch definition, 0x100 single
// precision) for the duration of one store or fetch. The outermost scope
// takes the settings' "DB Storage Options" and a G= letter of its direction
// (store T D L S, fetch B D L); kind 1 (individual files) is 0x61 and kind 2
// (definition only) 0x44 whatever the letter. The word returns to the
// settings' value when the last scope ends.
class DBGrpStorageOption {
public:
    DBGrpStorageOption(int direction, char letter, int kind);
    ~DBGrpStorageOption();
    DBGrpStorageOption(const DBGrpStorageOption &) = delete;
    DBGrpStorageOption &operator=(const DBGrpStorageOption &) = delete;
    // The current word.
    static int flags();
    static int &word();

private:
    int direction_; // 1 store, 0 fetch
};

// The names a fetch did not find, reported once at its end: one name keeps
// its own error (182 or 40), more give 478 "Objects were not found:" with the
// count as subject and the names as detail. At 1000 names the error stays
// set and ends the run.
class FetchErrHolder {
public:
    static FetchErrHolder &instance();
    void begin();
    void collect();
    void report();
    int count() const { return count_; }

private:
    int count_ = 0;
    vstring names_;
    vstring subject_;
    vstring detail_;
    int code_ = 0;
};

// Splits a store target: "DB::NAME" (true; an empty database part stays
// empty) or a file path made absolute (false; base: the file name without
// folder and extension).
bool splitStoreTarget(const vstring &target, vstring &name, vstring &database, vstring &base);

// Stores one object into the target ("DB::NAME", or a path for an
// individual file) with the run's answer (160 overwrite all, 161 merge all,
// 102 ask); answers the new answer. Series are trimmed to their valued span;
// an existing record or file is merged into (a series) or replaced while a
// program runs; groups follow the storage word.
int storeObjectInDatabase(object &obj, const vstring &target, int answer, bool singlePrecision);

// Writes the series as a .DB text file at the path (atomic replace); an
// existing file without overwrite is error 802. True on success.
bool writeDatabankFile(series &s, const vstring &path, bool overwrite);

// Fetches the blank-separated names into the current workfile: "DB::NAME"
// from that database, "::NAME" from the default database (or the search
// order without one), bare names from the explicit database, along the
// search order (search) or from individual files. Names not found are
// collected and reported at the end.
void fetchObjectList(const vstring &names, int method, const vstring &database, int startAnswer,
                     bool search);

// Reads the object of the individual file at the path (absolute, its
// extension given, letter case as typed; a file differing only in case is
// found too) into the current workfile with the conversion method word, as
// FETCH reads a file: a ".DB" text file holds a series, the others an object
// image. False with the error pending: 40 "Path or file not found" with the
// path for a missing file, the reader's error otherwise.
bool fetchIndividualFile(const vstring &path, int method);
// The same for names given one by one: each item is one name (a "DB::NAME"
// item names its database), never split further.
void fetchObjectNames(std::span<const vstring> names, int method, const vstring &database,
                      int startAnswer, bool search);

// STORE without options of the workfile objects named one by one (each item
// one exact name, no wildcards): into the default database, else individual
// files, as STORE would. Names that are no object are error 6.
void storeObjectNames(std::span<const vstring> names);
// FETCH without options of the names one by one into the current workfile.
void fetchObjectNamesAsCommand(std::span<const vstring> names);

// Installs the STORE, FETCH and UPDATE commands.
void installStoreFetchCommands();

// Whether a database text names no database but a workfile: not a registered
// database and no database file, but an open workfile of that name or a
// workfile file (default extension ".zf1"). FETCH and COPY then take the
// object from that workfile, converted to the current frequency.
bool namesWorkfileNotDatabase(const vstring &database);

} // namespace zolvin
