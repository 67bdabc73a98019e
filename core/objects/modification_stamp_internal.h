// modification_stamp_internal.h: access to the stamp counter for the folder's own tests.
#pragma once

#include <cstdint>

namespace zolvin::stamp_internal {

// The counter value the last stamp took; the next stamp takes the one after it.
std::uint32_t lastSequence();
// Sets the counter as if the last stamp had taken this value.
void setLastSequence(std::uint32_t sequence);

} // namespace zolvin::stamp_internal
