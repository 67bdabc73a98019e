// workfile_io.h: saving a workfile to a file and loading a whole workfile from a ".ZF1" file; the
// entry points of the SAVE and OPEN commands.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class IOSpecification;
class object;
class workfile;
class workIOFile;

// SAVE: `workfile::save` with the series written in single precision when
// singlePrecision is set (record type 10: every value rounded to a float, NA
// kept) and in doubles otherwise. On success the workfile is no longer
// modified and true is answered; on failure the error is pending and the file
// under the path is exactly as it was before, with no temporary file left.
[[nodiscard]] bool saveWorkfileToFile(workfile &wf, const vstring &path, bool singlePrecision);

// OPEN: makes a fresh workfile, makes it current and fills it from the
// ".ZF1" file (`loadWorkfileFile`). On failure the new workfile is destroyed,
// the workfile current before is current again, and null is answered with the
// error pending. A partial load (an object of a kind this program does not
// know was skipped) answers the workfile with error 456 pending, for the
// caller to show once the workfile is open. The workfile is not yet listed
// among the open workfiles (`openWorkfiles`): the caller lists it, asking
// `canAddWorkfile` before the call.
workfile *loadWorkfileFromFile(const vstring &path);

// Fills an empty workfile from a ".ZF1" file, with the workfile current while
// it runs (objects join the current workfile when they are named): header and directory, the root
// record, a provisional sample from the stored range, every object of the root record in stored
// order (an object of an unknown record type is skipped and error 456 raised at the very end), the
// stored sample, name and label; then C (at least 750 elements; made anew
// when the file has none), RESID and the default equation; not modified.
// The file is untrusted: every count, length and position is checked before
// use, and a damaged file gives an error, never a crash. What the file says
// is checked as well: the stored range must be one CREATE makes
// (`rangeFault`); the stored sample must lie on that range (same dates and
// count, first and last inside it) and its text, condition aside, must be one
// SMPL takes (else SMPL's own error); object names must be legal object names
// (a reserved word that takes an "X" included) and unique; each object must be
// of the type its entry names, and series and samples of the workfile's
// length, samples inside its range. Errors: 9 and 46 (the file cannot be
// opened), 51 (no workfile: wrong magic, cut before its header was finished,
// no root record, a stored range that is no date structure or none CREATE
// makes, a stored sample off the range, an illegal or repeated name), 412
// (more than 4,000,000 observations), 504 (a directory index outside the
// directory), 47 and 49 (records that contradict each other, the workfile or
// the file's size), 456 (partial load), and those of the objects. On failure
// the caller destroys the workfile.
[[nodiscard]] bool loadWorkfileFile(workfile &wf, const vstring &path);
// The same from any stream (images in memory, the fuzz target).
[[nodiscard]] bool loadWorkfileStream(workfile &wf, std::unique_ptr<IOSpecification> stream);

// Loads one named object, with the series it needs, from a ".ZF1" file into
// the current workfile, which the caller has made its holding workfile. The
// path is completed with the default folder and the extension ".ZF1"; the
// file is checked as `loadWorkfileFile` checks it, and the holding workfile
// takes the stored observation count. The object is the first of the root
// record's objects whose stored name equals the name exactly (letter case
// counts); none: error 182 "was not found" with the name as subject. For a
// group (record type 30) the series its member names text names are loaded
// first, so that they exist before the group (names the holding workfile
// already has are left alone). Then the object is built and its entry
// applied, and the stored sample's dates become the holding workfile's date
// structure. The object, which has joined the holding workfile, or null with
// the error set.
object *loadObjectFromWorkfileFile(workfile &holding, const vstring &path, const vstring &name);

// The whole-workfile writer behind `workfile::save`: writes the workfile into
// a file object opened for writing in the workfile layout with a directory of
// (persistent objects + 5) entries, and finishes it. Scalars, vectors,
// coefficient vectors and series go first, then the other persistent objects
// in list order; then the sample, name and label records and the root record
// (4 x n + 58 bytes). False with the error set; the caller abandons the file.
[[nodiscard]] bool writeWorkfileFile(workfile &wf, workIOFile &file);

// Directory entries a workfile file of n persistent objects is written with.
inline constexpr int directoryCapacityFor(int persistentObjects)
{
    return persistentObjects + 5;
}
// Room of the object list a loaded workfile of n stored objects gets.
inline constexpr int loadedObjectRoom(int storedObjects)
{
    return storedObjects >= 250 ? storedObjects + 50 : 300;
}
// Elements the coefficient vector C has at least after a load.
inline constexpr int loadedCoefficientCount = 750;

} // namespace zolvin
