// virtual_memory.h: reserving, committing and decommitting address space for the allocators.
#pragma once

#include <cstddef>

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

} // namespace zolvin::platform
