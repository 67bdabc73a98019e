// memory_spec.cpp: the in-memory byte stream.
#include "workfile/store/memory_spec.h"

#include "core/text/error_state.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace zolvin {

namespace {

// Largest size the stream grows to: what 32-bit file offsets can address.
constexpr std::int64_t maxMemoryStreamBytes = std::numeric_limits<std::uint32_t>::max();

} // namespace

bool MemorySpec::openForReading(bool binary)
{
    position_ = 0;
    return !errorPending();
}

bool MemorySpec::openForUpdate(bool create, bool binary, bool allowExisting)
{
    if (errorPending())
        return false;
    // Without create the old bytes stay and are overwritten from the front: two bytes written to a
    // five-byte stream leave its size at five.
    if (create)
        bytes_.clear();
    position_ = 0;
    return true;
}

void MemorySpec::write(const void *bytes, std::int64_t count)
{
    if (errorPending() || count <= 0)
        return;
    const std::int64_t end = position_ + count;
    // Tested before the resize, so a refused write leaves both the bytes and the position as they
    // were.
    if (end > maxMemoryStreamBytes) {
        setErrorWithText(errWritingFile, vstring(), vstring("the image would exceed 4 GB"));
        return;
    }
    try {
        // With size 10, position 8 and count 5, end is 13: two bytes are overwritten and three are
        // added.
        if (end > size())
            bytes_.resize(static_cast<std::size_t>(end));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return;
    }
    // The pointer is taken after the resize, which may have moved the storage.
    std::memcpy(bytes_.data() + position_, bytes, static_cast<std::size_t>(count));
    position_ = end;
}

std::int64_t MemorySpec::read(void *bytes, std::int64_t count)
{
    // A seek may leave the position past the end; without this test the count below would turn
    // negative and reach memcpy as a huge size.
    if (errorPending() || count <= 0 || position_ >= size())
        return 0;
    // A short read is no error: size 10, position 8 and count 5 give 2.
    const std::int64_t got = std::min(count, size() - position_);
    std::memcpy(bytes, bytes_.data() + position_, static_cast<std::size_t>(got));
    position_ += got;
    return got;
}

std::int64_t MemorySpec::seekTarget(std::int64_t offset, int origin, int errorCode)
{
    // Origins other than 1 and 2 count from the start. With size 10, offset -4 and origin 2 give
    // 6.
    std::int64_t target = offset;
    if (origin == 1)
        target = position_ + offset;
    else if (origin == 2)
        target = size() + offset;
    if (target >= 0)
        return target;
    setErrorWithText(errorCode, vstring(), vstring("seek before the start of the memory stream"));
    return -1;
}

void MemorySpec::seekForWriting(std::int64_t offset, int origin)
{
    if (errorPending())
        return;
    const std::int64_t target = seekTarget(offset, origin, errWritingFile);
    if (target >= 0)
        position_ = target;
}

void MemorySpec::seekForReading(std::int64_t offset, int origin)
{
    if (errorPending())
        return;
    const std::int64_t target = seekTarget(offset, origin, errReadingFile);
    if (target >= 0)
        position_ = target;
}

std::int64_t MemorySpec::seekEnd()
{
    if (errorPending())
        return 0;
    position_ = size();
    return position_;
}

} // namespace zolvin
