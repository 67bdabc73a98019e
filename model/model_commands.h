// model_commands.h: the model object's start-up installation: its object family and the hook
// that makes models from texts.
#pragma once

namespace zolvin {

struct ObjectFamily;

// The model's family: type code 8, the MODEL declaration, its keyword table
// and menu items, the reader and writer of record 35.
const ObjectFamily &modelFamily();
// Registers the family and installs the model hook (MAKEMODEL of other objects).
void installModelObject();

} // namespace zolvin
