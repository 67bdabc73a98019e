// address_checks.h: whether this build runs under AddressSanitizer (the test
// command's checking build), with its leak check at exit. Both compilers are
// asked their own way: GCC defines a macro, clang answers __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZOLVIN_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVIN_ADDRESS_CHECKED 1
#endif
#endif
