// io_specification.cpp: the stream base class and the counting stream.
#include "workfile/store/io_specification.h"

#include "core/text/error_state.h"

#include <algorithm>

namespace zolvin {

// The defaults from here to readConcurrently raise no error and change no state, so a derived
// stream that leaves one out fails quietly, visible only in the return value.
int IOSpecification::close()
{
    return 0;
}

bool IOSpecification::openForReading(bool binary)
{
    return false;
}

bool IOSpecification::openForUpdate(bool create, bool binary, bool allowExisting)
{
    return false;
}

void IOSpecification::write(const void *bytes, std::int64_t count) {}

std::int64_t IOSpecification::read(void *bytes, std::int64_t count)
{
    return 0;
}

void IOSpecification::seekForWriting(std::int64_t offset, int origin) {}

void IOSpecification::seekForReading(std::int64_t offset, int origin) {}

std::int64_t IOSpecification::seekEnd()
{
    return 0;
}

void IOSpecification::setOwner(nobject *object) {}

void IOSpecification::finish(nobject *object) {}

vstring IOSpecification::displayName() const
{
    return fileName_;
}

vstring IOSpecification::fileName() const
{
    return fileName_;
}

void IOSpecification::setFileName(const vstring &name) {}

std::unique_ptr<IOSpecification> IOSpecification::clone() const
{
    return nullptr;
}

std::uint16_t IOSpecification::adjustEntryWord(std::uint16_t word)
{
    return word;
}

std::int64_t IOSpecification::size()
{
    // Not 0, which would mean an empty stream.
    return -1;
}

std::int64_t IOSpecification::readConcurrently(std::int64_t, void *, std::int64_t)
{
    return -1;
}

bool IOSpecification::openNamedForUpdate(const vstring &path, bool create, bool binary,
                                         bool allowExisting)
{
    if (errorPending())
        return false;
    // The name must be set first because openForUpdate takes no path.
    setFileName(path);
    return openForUpdate(create, binary, allowExisting);
}

bool IOSpecification::readExact(void *bytes, std::int64_t count)
{
    if (errorPending())
        return false;
    // A count of 0 succeeds without calling read; a negative one also skips it but fails the test
    // below.
    const std::int64_t got = count > 0 ? read(bytes, count) : 0;
    if (count >= 0 && got == count)
        return true;
    setErrorWithText(errUnexpectedEndOfFile, vstring(), displayName());
    return false;
}

// ---- DummySpec -------------------------------------------------------------------

void DummySpec::write(const void *bytes, std::int64_t count)
{
    if (errorPending() || count <= 0)
        return;
    // Overwriting earlier bytes adds nothing to the size: 10 bytes written at position 4 of an
    // extent of 20 give position 14, extent still 20.
    position_ += count;
    extent_ = std::max(extent_, position_);
}

void DummySpec::seekForWriting(std::int64_t offset, int origin)
{
    if (errorPending())
        return;
    // Any origin other than 1 or 2 counts from the start. With extent 100, offset -8 from origin 2
    // gives 92.
    std::int64_t target = offset;
    if (origin == 1)
        target = position_ + offset;
    else if (origin == 2)
        target = extent_ + offset;
    if (target < 0) {
        setErrorWithText(errWritingFile, vstring(),
                         vstring("seek before the start of the counting stream"));
        return;
    }
    position_ = target;
    // A seek alone can enlarge the counted size: moving to 50 with extent 20 makes it 50.
    extent_ = std::max(extent_, position_);
}

void DummySpec::seekForReading(std::int64_t offset, int origin)
{
    // Reading and writing share one position, so this also moves where the next write counts from.
    seekForWriting(offset, origin);
}

std::int64_t DummySpec::seekEnd()
{
    if (errorPending())
        return 0;
    position_ = extent_;
    return extent_;
}

} // namespace zolvin
