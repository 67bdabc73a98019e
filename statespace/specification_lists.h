// specification_lists.h: two list routines of the state-space analysis: the names of a list that
// name workfile objects of one type, and the largest lag among the members of a variable list.
#pragma once

#include "core/text/command.h"

namespace zolvin {

class var_list;

// The tokens of the blank-separated list (read from its start; its scan
// position is left at the end) whose name, without a trailing "(...)" group,
// is an object of the type code in the current workfile (43 coefficient
// vectors, 44 series), each as it stood, group included, followed by one
// blank; empty when none qualifies or there is no workfile. Errors of the
// token reader pass through.
vstring filterNamesByObjectType(command &list, int typeCode);

// The largest lag value among the members: an expression series member
// counts every series reference of its formula, any other member its own
// lag; a nonzero lag becomes a value by the mode (0 its absolute value, 1
// its negation, else as it is). memberIndex receives the member of the
// first largest value above 0, else -1. Answers that value, else 0; 0 at
// once, memberIndex unchanged, while an error is pending.
int largestMemberLag(const var_list &list, int &memberIndex, int mode);

} // namespace zolvin
