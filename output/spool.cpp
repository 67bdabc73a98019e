// spool.cpp: the memory and disk spools.
#include "output/spool.h"

#include "core/objects/object.h"
#include "core/text/error_state.h"

#include <cstring>
#include <new>

namespace zolvin {

// ---- Spool ------------------------------------------------------------------------------

void Spool::putByte(std::uint8_t c)
{
    // Goes through the virtual putBytes, so a derived spool has to supply just that one method to
    // receive single bytes as well.
    putBytes(&c, 1);
}

void Spool::putCString(const char *text)
{
    putBytes(text, std::strlen(text));
}

void Spool::putBuffer(const bufferObject &buffer)
{
    if (buffer.data())
        putBytes(buffer.data(), static_cast<std::size_t>(buffer.byteSize()));
}

void Spool::putString(const vstring &text)
{
    putText(text.view());
}

void Spool::putFileAsHex(const std::string &fileName)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    platform::File file;
    if (!file.open(fileName, platform::FileMode::read))
        return;
    std::uint8_t block[256];
    char hex[512];
    for (;;) {
        // A short read ends the loop. A file of 600 bytes is read as 256, 256 and 88, with
        // afterHexBlock called twice; one of 512 bytes needs a third read that returns 0 and
        // appends nothing.
        const std::size_t n = file.read(block, sizeof block);
        for (std::size_t i = 0; i < n; ++i) {
            // High nibble first: the byte 0x3F becomes the characters 3 and F.
            hex[2 * i] = digits[block[i] >> 4];
            hex[2 * i + 1] = digits[block[i] & 0xF];
        }
        putBytes(hex, 2 * n);
        if (n < sizeof block)
            break;
        afterHexBlock();
    }
    (void)file.close();
}

void Spool::afterHexBlock() {}

// ---- RamSpool ---------------------------------------------------------------------------

RamSpool::RamSpool(int initialSize)
    : buffer_(static_cast<std::size_t>(initialSize <= 0 ? 100 : initialSize))
{
}

void RamSpool::putBytes(const void *bytes, std::size_t count)
{
    if (count == 0)
        return;
    std::size_t capacity = buffer_.size();
    // Doubling needs a non-zero start, which the constructor guarantees. With capacity 100, 90
    // bytes in use and 150 more to add, 240 are needed, so capacity goes to 200 and then 400.
    while (capacity < length_ + count)
        capacity *= 2;
    if (capacity != buffer_.size()) {
        try {
            // When resize throws, the buffer and length_ keep their old state; the whole append is
            // dropped and the error is left pending.
            buffer_.resize(capacity);
        } catch (const std::bad_alloc &) {
            setErrorCode(errOutOfMemory);
            return;
        }
    }
    std::memcpy(buffer_.data() + length_, bytes, count);
    length_ += count;
}

std::unique_ptr<ClipboardBlock> RamSpool::toGlobalMemory() const
{
    try {
        return std::make_unique<ClipboardBlock>(buffer_.begin(),
                                                buffer_.begin() + static_cast<long>(length_));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return nullptr;
    }
}

// ---- DiskSpool --------------------------------------------------------------------------

DiskSpool::DiskSpool(const vstring &fileName) : fileName_(fileName)
{
    if (!file_.open(fileName.view(), platform::FileMode::atomicWrite))
        setErrorWithText(errUnableToOpenFile, fileName,
                         vstring(std::string_view(file_.failureReason())));
}

DiskSpool::~DiskSpool()
{
    // After an explicit close there is nothing left to do. Otherwise a pending error from any
    // source, not just from this spool, discards the temporary file.
    if (!file_.isOpen())
        return;
    if (errorPending())
        file_.abandon();
    else
        (void)close();
}

void DiskSpool::putBytes(const void *bytes, std::size_t count)
{
    // The result of the write is dropped here; callers learn about failures from close.
    if (file_.isOpen())
        (void)file_.write(bytes, count);
}

bool DiskSpool::close()
{
    if (!file_.isOpen())
        return false;
    // Checked before closing, because closing is the step that replaces the target.
    if (errorPending()) {
        file_.abandon();
        return false;
    }
    if (file_.close())
        return true;
    setErrorWithText(errWritingFile, fileName_, vstring(std::string_view(file_.failureReason())));
    return false;
}

void DiskSpool::afterHexBlock()
{
    putText("\r\n");
}

} // namespace zolvin
