// unit_root_table_image.h: the committed response-surface table urctab.bin, linked into the
// program as data, and the SHA-256 the folder's README gives for it.
#pragma once

#include <span>
#include <string_view>

namespace zolvin {

// The bytes of urctab.bin as the build found them (795,368 when the file is whole).
std::span<const unsigned char> unitRootTableImage();
// The digest the README's "SHA-256" line names for urctab.bin, lower-case hex.
std::string_view unitRootTableImageSha256();

} // namespace zolvin
