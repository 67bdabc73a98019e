// var_family.h: the VAR's object family: the one registration that gives the command layer its
// declarer, the workfile its record reader and writer, and the object window its items.
#pragma once

namespace zolvin {

struct ObjectFamily;

// The VAR's family record (type code 10, record 36, the VAR keyword table,
// its View and Procs items, the VAR declarer, the Estimate loop over the
// installed specification sheet). Registered by `installVarRecords`.
const ObjectFamily &varFamily();

} // namespace zolvin
