// checking_build.h: whether a test runs in a build under AddressSanitizer (the test command's
// checking build), where the code runs many times slower than as shipped.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZOLVIN_UNDER_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVIN_UNDER_SANITIZERS 1
#endif
#endif

namespace zolvin::platform {

// A test that draws a large sample only for the power of a statistical test draws a smaller
// one under the sanitizers: they watch the same code on every draw, and the normal build runs
// the full sample.
#ifdef ZOLVIN_UNDER_SANITIZERS
inline constexpr bool underSanitizers = true;
#else
inline constexpr bool underSanitizers = false;
#endif

} // namespace zolvin::platform
