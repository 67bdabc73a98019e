// member_codes.h: the kinds of data members and the member codes that the member tables of
// several object families share, named once.
//
// A member table (keyword.h) gives each "@" word its member code, with the member kind as
// subcode. The kinds and the codes below mean the same in every family's table; a family's
// own codes (an equation's statistics, a group's observation counts) stay with the family.
// member_codes_test.cpp checks that no number stands twice.
#pragma once

namespace zolvin {

// What a data member yields. The statement language reads the same numbers as
// the tokens of member access.
enum MemberKind : int {
    memberKindScalar = 263, // a number; the member may take one argument
    memberKindObject = 264, // a matrix, vector or string; no argument
    memberKindPair = 265,   // a number of two arguments
};

// The member codes that more than one family uses, and what a table answers
// for a word it does not have.
enum MemberCode : int {
    memberCodeCoefficients = 20,       // "@COEFS": a vector
    memberCodeCovariance = 21,         // "@COEFCOV": a sym
    memberCodeResidualCovariance = 22, // "@RESIDCOV": a sym
    memberCodeStandardErrors = 23,     // "@STDERRS": a vector
    memberCodeTStatistics = 24,        // "@TSTATS": a vector
    memberCodeName = 1327,             // "@NAME": a string
    memberCodeSeriesName = 1328,       // "@SERIESNAME": a string
    memberCodeUnknown = 1401,          // what a member table answers for an unknown word
    // The two below have the numbers of the statement functions @COLUMNS and
    // @OBS on purpose: the member and the function count the same thing.
    memberCodeCount = 1527, // "@COUNT": a number
    memberCodeObs = 1528,   // "@OBS": a number
};

// Every kind and every shared code, for the check that none stands twice.
inline constexpr int memberKindList[] = {memberKindScalar, memberKindObject, memberKindPair};
inline constexpr int memberCodeList[] = {
    memberCodeCoefficients,
    memberCodeCovariance,
    memberCodeResidualCovariance,
    memberCodeStandardErrors,
    memberCodeTStatistics,
    memberCodeName,
    memberCodeSeriesName,
    memberCodeUnknown,
    memberCodeCount,
    memberCodeObs,
};

} // namespace zolvin
