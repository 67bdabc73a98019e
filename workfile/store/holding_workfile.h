// holding_workfile.h: the holding workfile (`HelperWF`) and the loaders that read one object into
// it in its own frequency: from a one-object image file, from another open workfile or a
// workfile file, and one series from a .DB text file; the FetchName dialog.
#pragma once

#include "core/dates/basedate.h"
#include "core/text/vstring.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <string>

namespace zolvin {

class workIOFile;

// A workfile that holds objects read from outside the current workfile in
// their own frequency, for the caller to convert into the current workfile
// or read and drop. It is never listed among the open workfiles; the caller
// owns it. It has the constant series but no C or RESID.
class HelperWF final : public workfile {
public:
    // A holding workfile of count observations (1 to 4,000,000) over the
    // date record, with room for capacity objects. Null with the error
    // pending (4 out of memory, 34 a count out of range, or the constant
    // series' error). The current workfile is the same before and after.
    static std::unique_ptr<HelperWF> make(const basedate &dates, int count, int capacity);

    // Converts the holding workfile's series to the current workfile's
    // frequency and range (`convertToRange` with the method word) and moves
    // its objects into the current workfile by their `fetchFromDatabase`:
    // matrices, vectors, coefficient vectors and series first, in list order,
    // then the others (groups, equations, scalars ...), so that series exist
    // before the groups built on them; the first error stops the moves. The
    // holding workfile is destroyed on every path. A failed conversion
    // (error 823 and the like) moves nothing: the current workfile stays as
    // it was. databaseName is kept for the objects that fetch their members
    // from a database. Nothing but the destruction while an error is pending.
    static void copyIntoCurrentWorkfile(std::unique_ptr<HelperWF> holding, int methodWord,
                                        const vstring &databaseName);

    // Converts every series of the holding workfile to the target range. Same
    // frequency: nothing (objects are aligned by date when they move), 0. An
    // undated holding range becomes the target's moved to observation s-1
    // (s its first observation number), an undated target is taken as it is:
    // values keep their positions, 1. Otherwise each series is replaced by its
    // conversion, a new series of the current workfile's length (made while
    // the real current workfile is current) with the source's name, stamp,
    // label, conversion word and the history line "Modified: Frequency
    // converted from " + the source frequency's name, and 1. 0 on error 823
    // (method 7 in the direction needed), 4, or while one is pending; series
    // converted before the failure stay in the holding workfile.
    int convertToRange(const basedate &target, int methodWord);

    // The frequency and first date of the held objects: the holding
    // workfile's own date record until a conversion sets another.
    const basedate &range() const;
    // Observations of the held series over `range`.
    int heldCount() const;
    // The database the objects came from; empty for another workfile.
    const vstring &databaseName() const { return databaseName_; }
    // The method word of the copy.
    int methodWord() const { return methodWord_; }

private:
    friend class HoldingWorkfileReuse;
    HelperWF() = default;
    // Whether the holding workfile can serve again for its dates and count:
    // every object moved out, no conversion made, its range as made.
    bool idleAsMade() const;
    // Back to the state `make` leaves it in.
    void resetHeldState();
    // Replaces the series at index i of the objects by its conversion; false on error.
    bool convertSeriesAt(int i, const basedate &target, int targetCount, int methodWord);

    basedate range_;       // frequency 50 until set
    basedate targetRange_; // the range being converted to; frequency 50 until set
    int sourceCount_ = 0;  // observations of the source range at the conversion
    int targetCount_ = 0;  // observations of the target range
    int heldCount_ = 0;    // observations of the held series over range_
    vstring databaseName_; // the database the objects came from, or empty
    int methodWord_ = 0;   // the method word of the copy
    basedate madeDates_;   // the dates and count it was made for
    int madeCount_ = 0;
};

// While one lives (the scopes nest), a holding workfile whose objects have
// all moved into the current workfile is kept when the copy ends, and
// `HelperWF::make` hands it out again for the same dates and count: a command
// that fetches many objects of one range makes one holding workfile, not one
// per object. The kept ones are destroyed when the outermost scope ends.
class HoldingWorkfileReuse {
public:
    HoldingWorkfileReuse();
    ~HoldingWorkfileReuse();
    HoldingWorkfileReuse(const HoldingWorkfileReuse &) = delete;
    HoldingWorkfileReuse &operator=(const HoldingWorkfileReuse &) = delete;

    // Keeps the holding workfile when a scope lives and it is idle as made;
    // otherwise it is destroyed.
    static void release(std::unique_ptr<HelperWF> holding);
    // A kept holding workfile of the dates and count, or null.
    static std::unique_ptr<HelperWF> take(const basedate &dates, int count);
    // Holding workfiles kept now.
    static int keptCount();
};

// The record of the FetchName dialog: the check box "Add this name to the
// database alias list" and the name (at most 16 characters).
struct FetchNameRecord {
    int addToAliases = 0; // check box 1812, unchecked at the start
    std::string name;     // edit 1810
};
// Most characters of a name typed in the FetchName dialog, plus the terminating zero.
inline constexpr int fetchNameField = 17;

// Shows the FetchName dialog over the command window with the message in
// static 1811: 1 OK (the record holds the answers), 2 Cancel; -1 with error
// 80 where no dialog can be answered (a program, batch input).
int runFetchNameDialog(FetchNameRecord &record, const vstring &message);

// Makes the name usable in a workfile: with a database name the workfile
// name that the database's alias map gives it replaces it; a trailing
// argument group is stripped ("X(1)" gives X) and a legal name other than C
// and RESID taken. Otherwise the FetchName dialog asks, from the name as
// given, until the typed name (upper case) is legal and neither C nor RESID;
// with its check box checked and a database name, the pair of the typed name
// and the name as given joins the database's alias map.
// Cancel: error 999; no dialog possible: error 80.
void askUsableFetchName(vstring &name, const vstring &databaseName);

// With a database name `loadHelperWorkfileFromFile`, else `loadHelperFromDBTextFile`.
std::unique_ptr<HelperWF> openHelperWorkfile(const vstring &objectName,
                                             const vstring &databaseName);

// The object of a one-object image file (or of a database's record when a
// database name is given; error 950 "Databases" without a database layer) in a
// holding workfile of the file's range. The name is newName when given,
// else the object name (its base file name without a database), upper case;
// an unusable one goes through `askUsableFetchName`. A file that is no image
// (error 51) gives error 491 "does not meet databank file specification"
// with the object name as subject. The hold flag is raised while it runs.
// Null with the error pending on failure; the previous current workfile is
// current again on every path.
std::unique_ptr<HelperWF> loadHelperWorkfileFromFile(const vstring &objectName,
                                                     const vstring &databaseName,
                                                     const vstring &newName);

// The second half of `loadHelperWorkfileFromFile`, for an image file or
// record already opened (null: the opening failed, its error pending) and a
// usable target name: a file that is no image gives error 491 with the
// object name as subject; otherwise `loadHelperFromImageFile` with the hold
// flag raised.
std::unique_ptr<HelperWF> loadHelperFromOpenedImage(std::unique_ptr<workIOFile> file,
                                                    const vstring &objectName,
                                                    const vstring &target);

// The holding workfile of an open image file: its range from the file's
// header, its object read from the root entry and renamed to name when that
// is a legal object name. Null with the error pending.
std::unique_ptr<HelperWF> loadHelperFromImageFile(workIOFile &file, const vstring &name);

// One object, under newName (else the object name as given), in a holding
// workfile. When a workfile named workfileName is open (letter case
// ignored), the object (its base name, upper case) is copied from there: a
// group as a new group whose members are copies of its series, expression
// members left out; anything else as its copy. Error 182 "was not found"
// when that workfile lacks it. Otherwise workfileName is a workfile file
// (".ZF1" by default) and the object is read from it with the series it
// needs, the holding workfile taking the file's range. The focus hold is
// raised while it runs; the previous current workfile is current again on
// every path. Null with the error pending.
std::unique_ptr<HelperWF> makeHelperWorkfile(const vstring &objectName, const vstring &workfileName,
                                             const vstring &newName);

// The series of a .DB text file in a holding workfile of its range. The
// name is completed with the default directory and ".DB" and opened with the
// letter case as given (a file under another case in the folder is found
// too). The header is read (`readDatabankHeader`); a negative frequency
// number must be a known one (error 43) and the range one CREATE could make
// (errors 39, 7, 34 above 4,000,000 observations), checked before anything
// is made; a positive one n gives an undated series whose values start at
// observation n. A workfile must be open (error 20). The series is named
// with the file's base name in upper case, or with the header's NAME when
// the base name is no legal object name (without one the naming error, 17,
// ends the load); the description becomes its label, the header's time its
// modification time. Value lines: error 47 for one that is neither a number
// nor NA, 49 when the file ends early. On failure nothing is left: null,
// the error pending, the previous current workfile current again.
std::unique_ptr<HelperWF> loadHelperFromDBTextFile(const vstring &fileName);

} // namespace zolvin
