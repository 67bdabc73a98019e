// fuzz_main.cpp: the entry points of the fuzzing program zolvin_fuzz, which holds every fuzz
// target of the tree (tests/fuzz/CMakeLists.txt). The environment variable ZOLVIN_FUZZ_TARGET
// names the target a run fuzzes, as its file is named without ".cpp" (database_file_fuzz);
// libFuzzer's start calls LLVMFuzzerInitialize, which looks the name up and runs the target's
// own initialisation, and each input goes to that target alone. A run without a known name
// lists the targets and ends with status 2 before any input is read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct FuzzTarget {
    const char *name;
    int (*testOne)(const std::uint8_t *data, std::size_t size);
    // Null for a target without an initialisation of its own.
    int (*initialize)(int *argc, char ***argv);
};

} // namespace

#include "fuzz_targets.inc"

namespace {

const FuzzTarget *chosenTarget = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    const char *name = std::getenv("ZOLVIN_FUZZ_TARGET");
    for (const FuzzTarget &target : fuzzTargets) {
        if (name != nullptr && std::strcmp(name, target.name) == 0)
            chosenTarget = &target;
    }
    if (chosenTarget == nullptr) {
        std::fprintf(stderr, "zolvin_fuzz: ZOLVIN_FUZZ_TARGET=%s names no fuzz target; the targets:\n",
                     name != nullptr ? name : "");
        for (const FuzzTarget &target : fuzzTargets)
            std::fprintf(stderr, "  %s\n", target.name);
        std::exit(2);
    }
    return chosenTarget->initialize != nullptr ? chosenTarget->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return chosenTarget->testOne(data, size);
}
