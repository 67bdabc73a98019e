// equation_family.h: the equation's object family: the one registration that gives the command
// layer its declarer, the workfile its record reader and writer, and the object window its items
// and hooks.
#pragma once

namespace zolvin {

struct ObjectFamily;

// The equation's family record (type code 3, record 19, the equation keyword
// table, its View and Procs items, the EQUATION declarer, the estimation
// dialogs as Estimate, and the window hooks that keep an equation's window's
// equation its workfile's untitled equation). Registered by
// `installEquationRecords`.
const ObjectFamily &equationFamily();

} // namespace zolvin
