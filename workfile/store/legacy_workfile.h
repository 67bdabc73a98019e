// legacy_workfile.h: the Mac and DOS workfile files, read into a new workfile and written from
// one.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class IOSpecification;
class workfile;

// Two older forms of a workfile. Both hold one range of undated, annual,
// quarterly or monthly observations, its series and one sample, nothing
// else: the Mac workfile (file kind 5: one big-endian binary file of single
// precision values) and the DOS workfile (file kind 3: a text header P.H
// beside a data file P.WF of MBF singles, mbf_number.h).
//
// The readers treat the files as untrusted: every count is checked against
// the bytes the file has and against the workfile limit before anything is
// made, and a file that says what cannot be gives error 51 "File does not
// meet .ZF1 workfile specification" or the stream's error (49 "Unexpected end
// of file" for a data file that ends early), never a crash. Each reader
// fills an empty workfile (made by `workfile::workfile`), current while it
// runs: the range (periods 1 and start year 1 is undated, periods 1 else
// annual, 4 quarterly, 12 monthly, any other error 51; a range CREATE would
// not make, error 51), C, RESID and the constant as `workfile::create` makes
// them, a series for each stored one (a series stored as RESID fills the
// workfile's RESID; a stored name that is no legal name or is taken stops
// the read with the naming error), the sample from the stored ranges (a
// sample SMPL refuses, error 51), the name from the stream's file name, not
// modified. On failure the error is pending and the caller destroys the
// workfile.
//
// The writers take the workfile's persistent series except RESID in list
// order; another frequency than the four is written as an undated range of
// the same length, and an undated range always as starting at 1 (the forms
// know no other undated start). Values that a form cannot hold become NA.

// Reads a Mac workfile. The sample is the stored ranges, each from the date of
// its first to the date of its last observation, with the stored IF
// condition (the text before the first character 165) when there is one.
[[nodiscard]] bool readMacWorkfile(workfile &wf, IOSpecification &stream);

// Writes a Mac workfile into a stream opened for writing: periods, start
// year and start period, step 1.0, 0.1 or 0.01 with the display format
// "##### ", "####.#" or "####.##", one sample range over the whole workfile
// without condition, the values as singles (NA as 7F8000FF), the names, then
// the numbers 1 to s and the closing words. False with the error set.
[[nodiscard]] bool writeMacWorkfile(workfile &wf, IOSpecification &stream);

// Reads a DOS workfile from its header text and its data file. A header whose
// first field is not 0 is error 51; the sample is the stored ranges.
[[nodiscard]] bool readDosWorkfile(workfile &wf, IOSpecification &header, IOSpecification &data);

// Writes a DOS workfile: the header (line 1 the counts and the range, start
// period 0 for undated and annual data; line 2 the observations of the first
// two words of the workfile sample's text; one series name per line) and the
// data file ("VANTROP", four zero bytes, RESID, each series, 128 zero bytes).
// False with the error set.
[[nodiscard]] bool writeDosWorkfile(workfile &wf, IOSpecification &header, IOSpecification &data);

// The header and data file names of a DOS workfile path P.WF: P.H (P.h when
// the extension was typed in lower case) and P.WF as typed; a path with
// another extension has it replaced (P.wf for the data file).
vstring dosHeaderPath(const vstring &path);
vstring dosDataPath(const vstring &path);

// SAVE of a DOS (kind 3) or Mac (kind 5) path. Each file goes to a temporary
// file beside its target that replaces the target only when complete; the
// DOS data file replaces its target before the header does, so that a header
// never names data that is not there. False with the error set; a failure
// before the first replacement leaves every file as it was.
[[nodiscard]] bool saveLegacyWorkfile(workfile &wf, const vstring &path, int kind);

// OPEN and LOAD of a DOS (kind 3) or Mac (kind 5) path: makes a fresh
// workfile, makes it current and reads the file into it. On failure the new
// workfile is destroyed, the workfile current before is current again, and
// null is answered with the error pending (9 for a missing file). The
// workfile is not yet listed among the open workfiles.
workfile *loadLegacyWorkfileFromFile(const vstring &path, int kind);

} // namespace zolvin
