// checking_build.h: whether a test runs in a build under AddressSanitizer (the test command's
// checking build), where the code runs many times slower than as shipped.
#pragma once

namespace zolvin::platform {

// A test that draws a large sample only for the power of a statistical test draws a smaller
// one under the sanitizers: they watch the same code on every draw, and the normal build runs
// the full sample.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVIN_UNDER_SANITIZERS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ZOLVIN_UNDER_SANITIZERS)
#define ZOLVIN_UNDER_SANITIZERS 1
#endif
#ifdef ZOLVIN_UNDER_SANITIZERS
inline constexpr bool underSanitizers = true;
#else
inline constexpr bool underSanitizers = false;
#endif

} // namespace zolvin::platform
