// optional_text.h: texts a record may hold or lack, stored as string records referenced by
// their entries (an all-zero entry for none).
#pragma once

#include "core/text/vstring.h"

#include <optional>

namespace zolvin {

class diskBuffer;

// Appends the entry of the text's string record, written now; an all-zero
// entry for none.
void putOptionalText(diskBuffer &buffer, const std::optional<vstring> &text);
// The text of the next entry: none for an all-zero entry and on error (the
// error pending: 47 for a record of another type, 49 outside the file).
std::optional<vstring> getOptionalText(diskBuffer &buffer);

} // namespace zolvin
