// compound_file.h: the structured-storage (compound document) container of Excel 5 to 2003
// workbooks, read from a memory image: the test for it and one top-level stream's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

// Whether the bytes start with the compound file's eight-byte signature.
bool isCompoundImage(std::span<const unsigned char> image);

// What readTopLevelStream found.
enum class CompoundRead {
    found,       // the stream's bytes are in the result
    noStream,    // a sound container without any of the names at its top level
    damaged,     // the container does not hold together: problem says how
    notCompound, // no compound signature
};

// The bytes of the first of the names (in the order given) that is a stream
// at the image's top level. Every sector number, chain and size is checked
// against the image: a chain that loops or leaves the image, a stream longer
// than its chain, a directory or allocation table out of the image, each is
// damaged with a problem text ("a sector chain that loops", ...). Memory stays
// within a few times the image's size.
CompoundRead readTopLevelStream(std::span<const unsigned char> image,
                                std::span<const std::u16string_view> names,
                                std::vector<unsigned char> &stream, std::string &problem);

} // namespace zolvin
