// text_lines.h: the lines of a settings or list file that name one thing each.
#pragma once

#include "core/text/vstring.h"

#include <string_view>
#include <vector>

namespace zolvin {

// The lines of the text (ended by LF, CR LF or the end), trimmed, blank ones left out.
std::vector<vstring> trimmedLinesOf(std::string_view text);

} // namespace zolvin
