// state_space_family.h: what the state-space layer installs at start-up: the SSPACE family
// (declaration, keyword table, menu items, the record writer of this version).
#pragma once

namespace zolvin {

struct ObjectFamily;

// The family record of type 13.
const ObjectFamily &stateSpaceFamily();
// Registers it (start-up).
void installStateSpaceServices();

} // namespace zolvin
