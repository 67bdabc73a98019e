// compiler_support.h: the two compiler facilities the code asks for by name: a function built in
// one version per processor kind, and the marker after a switch that lists every value.
#pragma once

#include <cassert>

// ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default") before a function
// builds it once for each processor kind named, the version for the processor
// at hand chosen once at load time. Where the compiler cannot (another
// compiler or processor, or a sanitised build, whose checks the chooser
// would run before they are set up) the function is built once, for the
// baseline. Each version must run the same IEEE operations in the same
// order: the file of such a function is compiled without contraction into
// fused multiply-adds (with both compilers: clang contracts within an
// expression by default wherever the version's processor has them), so that
// the choice never changes a bit.
// A versioned function is always local to its file, with no earlier
// declaration, and a function declared in a header calls it: clang 14 builds
// a function declared earlier once, for the first processor named, without a
// word, and the program then stops on an illegal instruction on any other
// processor. The test layering/processor_versions reads the built program and
// refuses a vector instruction outside a version built for it.
#if defined(__clang__) && defined(__x86_64__)
#if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer) &&                       \
    !__has_feature(memory_sanitizer)
#define ZOLVIN_PROCESSOR_VERSIONS(...) __attribute__((target_clones(__VA_ARGS__)))
#endif
#elif defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define ZOLVIN_PROCESSOR_VERSIONS(...) __attribute__((target_clones(__VA_ARGS__)))
#endif
#ifndef ZOLVIN_PROCESSOR_VERSIONS
#define ZOLVIN_PROCESSOR_VERSIONS(...)
#endif

namespace zolvin {

// Marks the end of a switch over an enum class that returns from every case:
// a value outside the enumeration is a programmer's mistake, caught by the
// assertion in a checked build and never reached in a release build.
[[noreturn]] inline void unreachable()
{
    assert(false && "a value outside its enumeration reached a switch over all of them");
    __builtin_unreachable();
}

} // namespace zolvin
