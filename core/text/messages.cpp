// messages.cpp: the string table; error texts stand at 2000 + code.
#include "core/text/error_state.h"

#include <algorithm>
#include <iterator>

namespace zolvin {

namespace {

// Maps a numeric id to a fixed English text by binary search over one constant table. An error's
// text is found by adding 2000 to its code, so code 60 is looked up as 2060 and gives "Overflow".
// The ids have gaps, and an id without an entry gives null instead of a default text. The search
// relies on the table's ascending order, so any change to the entries has to keep it.
struct StringEntry {
    // Ids must be unique as well as ascending. A new entry goes in at its place by number, not at
    // the end: 2003 would stand between 2002 and 2004. An entry out of order can be missed by the
    // search, or can make it miss others, and the compiler does not report it. Of two entries with
    // the same id only the first would ever be found.
    int id;
    // Points to a string literal, which lives as long as the program, so nobody frees it. It must
    // not be null, since null is the answer for an unknown id. Blanks and line breaks are part of
    // the text: 2068 starts with a blank, 2006 does not, and 2059 holds an empty line. Texts may
    // repeat, as in 2019 and 2125, so a text does not lead back to one id.
    const char* text;
};

// Kept sorted by id.
constexpr StringEntry stringTable[] = {
    {2001, "User Break"},
    {2002, "Illegal command"},
    {2004, "Out of memory"},
    {2005, "Illegal function call"},
    {2006, "is not defined"},
    {2007, "Range error in SMPL"},
    {2008, "already exists"},
    {2009, "not found on disk"},
    {2011, "cannot be renamed or deleted"},
    {2014, "Syntax error"},
    {2015, "Near singular matrix"},
    {2016, "Matrix size mismatch"},
    {2017, "is an illegal or reserved name"},
    {2019, "Matrix size error"},
    {2020, "No workfile exists - Use NEW or OPEN to create or load a workfile."},
    {2021, "Maximum number of Workfiles are already open"},
    {2022, "Workfile not loaded can not activate "},
    {2023, "Unmatched parenthesis"},
    {2029, "Insufficient number of observations"},
    {2033, "Invalid (or out of range) coefficient or matrix index"},
    {2034, "Too many observations"},
    {2039, "Illegal date"},
    {2041, "Illegal sample specification"},
    {2046, "Unable to open file"},
    {2047, "Error reading file"},
    {2048, "Error writing file"},
    {2049, "Unexpected end of file"},
    {2051, "File does not meet .ZF1 workfile specification"},
    {2052, "Unable to compute due to missing data"},
    {2059, "Attempt to set sample outside of workfile range.\n\n"
           "EXPAND (from \\WORKFILE\\PROC menu) will expand the workfile range."},
    {2060, "Overflow"},
    {2061, "Illegal function call - A function (^,SIN,COS,etc.) was given an argument that "
           "was out of the legal range."},
    {2062, "Stack Error"},
    {2063, "Math Error has resulted in loss of precision"},
    {2064, "Log of non positive number"},
    {2065, "Overflow or Illegal function call"},
    {2066, "Division by zero"},
    {2067, "Square root of negative number"},
    {2068, " function given an out of range argument"},
    {2075, "Procedure requires a Series or Group"},
    {2080, "Incomplete command in batch mode"},
    {2083, " already exists and is of the wrong type"},
    {2088, "Error in Param statement"},
    {2102, "Unmatched quotes"},
    {2103, "Unmatched curly braces or bad replacement in"},
    {2104, "Attempt to call a method of an object without methods"},
    {2105, "is not a member or procedure of"},
    {2110, "Function argument out of range"},
    {2111, "Log or square root of negative number"},
    {2113, "Matrix or vector given non positive dimension"},
    {2114, "Invalid operand for Kronecker"},
    {2116, "Matrix resize not allowed in assignment"},
    {2117, "Submatrix extracted from non matrix / vector"},
    {2119, "Matrix-Vector index is out of range"},
    {2121, "Invalid or nonexistent matrix"},
    {2122, "Exceeded maximum iterations for a matrix operation procedure"},
    {2124, "Triangular matrix too small or source matrix asymmetric"},
    {2125, "Matrix size error"},
    {2126, "Attempt to invert or decompose non square matrix."},
    {2127, "Sizes do not match in matrix function"},
    {2129, "is not the same length as the sample"},
    {2131, "does not have the same number of columns as the group has series"},
    {2132, "is not a valid index for"},
    {2134, "Matrix is two dimensional and cannot be converted to a vector"},
    {2135, "Leads / lags not allowed during a conversion to a series"},
    {2150, "Matrix parse tree contains invalid node"},
    {2153, "ENDSUB outside of subroutine"},
    {2154, "Nested subroutine"},
    {2155, "does not end before the file ends"},
    {2156, "Bad argument to function"},
    {2157, "Call SetLineStarts before access"},
    {2158, "No source passed to assign"},
    {2166, "is not a valid string or automatic scalar name"},
    {2170, "added to"},
    {2171, "subtracted from"},
    {2172, "multiplied by"},
    {2174, "assigned to"},
    {2182, "was not found"},
    {2187, "is not a valid view for"},
    {2188, "Invalid parameter of"},
    {2193, "Non numerical argument"},
    {2194, "Invalid argument"},
    {2198, "Top execute"},
    {2199, "Program break"},
    {2201, "is an unrecognized function or variable"},
    {2205, "Dot, diagonal, and solve require a vector argument"},
    {2210, "Illegal loop counter"},
    {2212, "statement unterminated"},
    {2213, "found outside of loop or IF statement"},
    {2216, "Too many arguments"},
    {2219, "More than 4000 subroutines"},
    {2220, "Internal error - invalid return"},
    {2221, "included more than once"},
    {2224, "Flow of control statement executed from the command line"},
    {2227, "Type mismatch"},
    {2247, "sent to function which operates on a"},
    {2250, "Invalid frequency or frequency mismatch"},
    {2265, "NA found in matrix"},
    {2281, "Bad distribution requested"},
    {2282, "Incorrect number of elements provided for fill"},
    {2283, "cannot be converted to a string"},
    {2284, "No object provided for required string argument"},
    {2285, "Fill option not available for this type of object"},
    {2286, "Starting observation or date invalid"},
    {2401, "Too many windows are open. Please close some before proceeding."},
    {2406, "RESID not allowed. Generate another series equal to RESID."},
    {2412, "Workfile too large for this version of Zolvin"},
    {2414, "Memory is dangerously low. Delete some objects and save your data."},
    {2415, "Illegal path specification"},
    {2424, "PON can only be used in programs"},
    {2425, "can not be LOADed. Use LOAD for workfiles, FETCH for .DB? files, and READ for other "
           "file types."},
    {2428, "Illegal lag specification "},
    {2429, "Vectors, series and coefficients must be one dimensional"},
    {2451, "Destination series must be different from original"},
    {2456, "File contains an object that can not be loaded. It may have been saved by a another "
           "version of Zolvin. A partial load was done."},
    {2465, "No file name specified"},
    {2466, "FP Exception - possible illegal operation on NA"},
    {2469, "Complex number contains NA"},
    {2471, "Attempt to raise a negative number to a non integer power"},
    {2477, "Database Error:"},
    {2500, "Internal Error"},
    {2603, "Positive or non-negative argument to function expected"},
    {2605, "Probabilities must be between 0 and 1"},
    {2606, "Integer argument expected"},
    {2622, "Quadratic form requires a square matrix"},
    {2627, "Total number of observations to be joined exceeds limit"},
    {2632, "Upper limit parameter must exceed lower limit parameter"},
    {2704, "Missing value found"},
    {2802, "Object already exists"},
    {2805, "is not a series"},
    {2823, "Frequency conversion method specified as Conversion Not Allowed"},
    {2828, "Invalid wildcard pattern or source and destination patterns are not consistent"},
    {2950, "is not available in this version"},
    {3036, "contains the deleted series"},
    {5000, "Invalid checksum in encrypted file"},
};

} // namespace

// Takes the full table id, not the bare error code: 2066 gives "Division by zero", while 66 gives
// null. Any other int is accepted too, and one that has no entry, negative or beyond the last id,
// gives null, which the caller must be ready for. The answer is the table's own pointer, not a
// copy, and the call changes no state.
const char* stringTableText(int id)
{
    // One past the last entry: it is both the limit of the search and its answer when every id is
    // smaller than the one asked for, so it must not be read through.
    const auto* end = std::end(stringTable);
    // Finds the first entry whose id is not less than the one asked for: 2060 lands on its own
    // entry, 2003 on 2004, and 5001 on the end. The comparison takes an entry on the left and a
    // plain int on the right, the order in which lower_bound passes them, so no StringEntry has to
    // be built for the key.
    const auto* found = std::lower_bound(std::begin(stringTable), end, id,
                                         [](const StringEntry& e, int key) { return e.id < key; });
    // The search answers a position even when the id is absent, so the id is compared again: 2003
    // landed on 2004, the two differ, and the answer is null. The test against the end has to
    // stand first, because for 5001 there is no entry whose id could be read.
    return found != end && found->id == id ? found->text : nullptr;
}

} // namespace zolvin
