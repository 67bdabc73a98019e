// spool.h: the byte sinks the output filters write into: a growable memory spool whose bytes go
// to the clipboard, and a disk spool that replaces its file only when complete.
#pragma once

#include "core/text/vstring.h"
#include "platform/fs/file.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zolvin {

class bufferObject;

// A byte sink. Every put appends at the end.
class Spool {
public:
    Spool() = default;
    virtual ~Spool() = default;
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;

    virtual void putByte(std::uint8_t c);
    virtual void putBytes(const void *bytes, std::size_t count) = 0;
    // The characters without their zero.
    void putCString(const char *text);
    // A buffer object's bytes.
    void putBuffer(const bufferObject &buffer);
    void putString(const vstring &text);
    void putText(std::string_view text) { putBytes(text.data(), text.size()); }
    // The file's bytes as pairs of upper-case hexadecimal digits, read 256 at
    // a time; a file that cannot be opened appends nothing.
    virtual void putFileAsHex(const std::string &fileName);

protected:
    // Called after each full block of 256 bytes by `putFileAsHex`; nothing here.
    virtual void afterHexBlock();
};

// The bytes of a memory spool as the clipboard takes them: exactly the bytes in use.
using ClipboardBlock = std::vector<std::uint8_t>;

// A memory spool: a buffer whose size is its capacity, doubled as often as
// needed before an append that would not fit, and the length in use.
class RamSpool final : public Spool {
public:
    // Capacity initialSize bytes (100 for 0 or less), length 0.
    explicit RamSpool(int initialSize);

    void putBytes(const void *bytes, std::size_t count) override;
    // Length 0; the buffer is kept.
    void clear() { length_ = 0; }
    // A new block holding exactly the bytes in use; null with error 4 when
    // it cannot be had.
    std::unique_ptr<ClipboardBlock> toGlobalMemory() const;

    std::size_t capacity() const { return buffer_.size(); }
    std::size_t length() const { return length_; }
    std::string_view view() const
    {
        return std::string_view(reinterpret_cast<const char *>(buffer_.data()), length_);
    }

private:
    std::vector<std::uint8_t> buffer_; // its size is the capacity
    std::size_t length_ = 0;           // bytes in use, <= capacity
};

// A spool writing a file. The bytes go to a temporary file beside the
// target, which replaces the target only when the spool closes without an
// error; otherwise the target stays as it was.
class DiskSpool final : public Spool {
public:
    // Opens the temporary file; error 46 with the file name when it cannot be made.
    explicit DiskSpool(const vstring &fileName);
    // Closes as `close` does when no error is pending, else abandons the file.
    ~DiskSpool() override;

    void putBytes(const void *bytes, std::size_t count) override;
    // Replaces the target with what was written. False with error 48 (the
    // file name as subject) when a write failed or the replacement did;
    // nothing is replaced while an error is pending (false).
    [[nodiscard]] bool close();
    bool isOpen() const { return file_.isOpen(); }

protected:
    // "\r\n" after each full block of 256 input bytes.
    void afterHexBlock() override;

private:
    platform::File file_;
    vstring fileName_;
};

} // namespace zolvin
