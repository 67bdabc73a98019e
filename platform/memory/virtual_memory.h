// virtual_memory.h: reserving, committing and decommitting address space for the allocators.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolvin::platform {

// Reserves bytes of address space with no access and no swap set aside for it;
// null when the system refuses. Nothing in the range may be touched until it
// is committed.
void *reserveAddressSpace(std::size_t bytes);

// Gives a reservation made by reserveAddressSpace back to the system whole.
void releaseAddressSpace(void *base, std::size_t bytes);

// Makes [start, start + bytes) readable and writable. The range is widened to
// whole system pages. False when the system refuses (no memory left).
[[nodiscard]] bool commitMemory(void *start, std::size_t bytes);

// Drops the contents of [start, start + bytes) and takes access away; the
// address space stays reserved. Only the whole system pages inside the range
// are affected, so a neighbour sharing a system page keeps its contents.
void decommitMemory(void *start, std::size_t bytes);

// Asks the system to back the committed range [start, start + bytes) with
// large pages (2 MB where the system has them) wherever whole large pages fit,
// so that a first touch of a big block costs one fault per large page instead
// of one per small page. Only advice: where the system has no large pages, or
// refuses, the range stays as it was and works the same.
void adviseLargePages(void *start, std::size_t bytes);

// Takes the advice of adviseLargePages back from [start, start + bytes)
// before the range is given back, so that later small blocks placed there
// keep small pages.
void withdrawLargePageAdvice(void *start, std::size_t bytes);

// The size of the large pages adviseLargePages asks for, in bytes.
inline constexpr std::size_t largePageBytes = std::size_t{2} << 20;

// Tests: from the countdown-th commit on (1 = the next one) every commit fails
// as if the system had no memory left; 0 makes commits work again.
void failCommitsFrom(int countdown);

// Tests, in a child process of their own: lets the process's address space
// grow by at most bytes beyond what it holds now, so that larger requests
// fail as on a machine whose memory has run out. False when the limit could
// not be set.
[[nodiscard]] bool limitAddressSpaceGrowth(std::size_t bytes);

// The system's page size in bytes.
std::size_t systemPageSize();

// The machine's physical memory in bytes (what the system reports, never
// less than one page): the most that anything the program holds at once can
// take.
std::uint64_t physicalMemoryBytes();

} // namespace zolvin::platform
