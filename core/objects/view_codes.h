// view_codes.h: the view and procedure codes that every object family shares, named once.
//
// A family's keyword table gives each view word a code of 99 or below and each procedure word
// a code above; each family names its own codes in a header of its own folder
// (equation/equation_view_codes.h, for instance). The codes here mean the same for every
// object and are never given to a family's own view or procedure.
#pragma once

namespace zolvin {

enum SharedViewCode : int {
    viewCodeLabel = 80,             // the label view
    procedureCodeCopy = 181,        // COPY
    procedureCodeDisplayName = 182, // DNAME, DISPLAYNAME
    procedureCodeLabel = 1000,      // LABEL: the label view when given no arguments or options
};

// The highest code of a view; the codes above it are procedures.
inline constexpr int lastViewCode = 99;

// Every shared code, for the check that none stands twice.
inline constexpr int sharedViewCodeList[] = {
    viewCodeLabel,
    procedureCodeCopy,
    procedureCodeDisplayName,
    procedureCodeLabel,
};

} // namespace zolvin
