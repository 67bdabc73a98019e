// checking_build.h: whether a test runs in a build under AddressSanitizer (the test command's
// checking build), where the code runs many times slower than as shipped.
#pragma once

#include "platform/memory/address_checks.h"

namespace zolvin::platform {

// A test that draws a large sample only for the power of a statistical test draws a smaller
// one under the sanitizers: they watch the same code on every draw, and the normal build runs
// the full sample.
#ifdef ZOLVIN_ADDRESS_CHECKED
inline constexpr bool underSanitizers = true;
#else
inline constexpr bool underSanitizers = false;
#endif

} // namespace zolvin::platform
