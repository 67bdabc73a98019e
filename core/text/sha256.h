// sha256.h: the SHA-256 digest of a byte string, written as 64 lower-case hex digits.
#pragma once

#include <span>
#include <string>

namespace zolvin {

// The SHA-256 digest (FIPS 180-4) of bytes as 64 lower-case hexadecimal digits.
// An empty span gives the digest of the empty message.
std::string sha256Hex(std::span<const unsigned char> bytes);

} // namespace zolvin
