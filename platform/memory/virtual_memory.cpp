// virtual_memory.cpp: the allocators' address-space calls over mmap, mprotect and madvise.
#include "platform/memory/virtual_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zolvin::platform {

// Commits still to succeed before failing starts, plus one; 0 when commits never fail.
static std::atomic<int> commitCountdown{0};

// True when a test has made this commit fail.
static bool commitMustFail()
{
    int countdown = commitCountdown.load();
    while (countdown > 1 && !commitCountdown.compare_exchange_weak(countdown, countdown - 1)) {
    }
    return countdown == 1;
}

// Rounds an address down to a multiple of the system page.
static std::uintptr_t pageFloor(std::uintptr_t address)
{
    return address - address % systemPageSize();
}

// Rounds an address up to a multiple of the system page.
static std::uintptr_t pageCeiling(std::uintptr_t address)
{
    return pageFloor(address + systemPageSize() - 1);
}

void *reserveAddressSpace(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void *base =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

void releaseAddressSpace(void *base, std::size_t bytes)
{
    if (base && bytes > 0)
        munmap(base, bytes);
}

bool commitMemory(void *start, std::size_t bytes)
{
    if (bytes == 0)
        return true;
    if (commitMustFail())
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = pageFloor(address);
    const std::uintptr_t end = pageCeiling(address + bytes);
    return mprotect(reinterpret_cast<void *>(first), end - first, PROT_READ | PROT_WRITE) == 0;
}

void decommitMemory(void *start, std::size_t bytes)
{
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = pageCeiling(address);
    const std::uintptr_t end = pageFloor(address + bytes);
    if (end <= first)
        return;
    // Dropping the pages first returns their memory; taking access away then
    // makes any later touch fault instead of silently reading zeros.
    madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED);
    mprotect(reinterpret_cast<void *>(first), end - first, PROT_NONE);
}

// Applies madvise advice to the whole system pages inside [start, start + bytes).
static void adviseWholePages(void *start, std::size_t bytes, int advice)
{
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = pageCeiling(address);
    const std::uintptr_t end = pageFloor(address + bytes);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, advice);
}

void adviseLargePages(void *start, std::size_t bytes)
{
    // Advice the kernel does not know (built without large pages) fails with
    // EINVAL and changes nothing; that is the silent fallback.
#ifdef MADV_HUGEPAGE
    adviseWholePages(start, bytes, MADV_HUGEPAGE);
#endif
}

void withdrawLargePageAdvice(void *start, std::size_t bytes)
{
#ifdef MADV_NOHUGEPAGE
    adviseWholePages(start, bytes, MADV_NOHUGEPAGE);
#endif
}

void failCommitsFrom(int countdown)
{
    commitCountdown.store(countdown > 0 ? countdown : 0);
}

bool limitAddressSpaceGrowth(std::size_t bytes)
{
    // The first figure of /proc/self/statm is the address space in use, in pages.
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return false;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    const rlim_t wanted = static_cast<rlim_t>(pages) * systemPageSize() + bytes;
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max)
        return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

std::size_t systemPageSize()
{
    static const std::size_t size = [] {
        const long answer = sysconf(_SC_PAGESIZE);
        return answer > 0 ? static_cast<std::size_t>(answer) : std::size_t{4096};
    }();
    return size;
}

std::uint64_t physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    return std::uint64_t{systemPageSize()} * static_cast<std::uint64_t>(pages > 0 ? pages : 1);
}

} // namespace zolvin::platform
