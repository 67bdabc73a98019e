// memory_spec.h: a byte stream over bytes held in memory (object images, tests and fuzzing).
#pragma once

#include "workfile/store/io_specification.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolvin {

// A stream whose contents are a byte vector it owns: what a one-object image
// is written into before it goes into a database blob, and what an image read
// from one is parsed from. Opens always succeed; a write past the end grows
// the bytes (a gap left by a seek is zero). Seeking before the start sets
// error 48 (writing) or 47 (reading).
class MemorySpec final : public IOSpecification {
public:
    MemorySpec() = default;
    explicit MemorySpec(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    MemorySpec(const std::uint8_t *data, std::size_t size) : bytes_(data, data + size) {}

    // Position back to 0; true.
    [[nodiscard]] bool openForReading(bool binary) override;
    // create empties the bytes; position 0; true.
    [[nodiscard]] bool openForUpdate(bool create, bool binary, bool allowExisting) override;
    void write(const void *bytes, std::int64_t count) override;
    std::int64_t read(void *bytes, std::int64_t count) override;
    void seekForWriting(std::int64_t offset, int origin) override;
    void seekForReading(std::int64_t offset, int origin) override;
    std::int64_t seekEnd() override;
    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }
    void setFileName(const vstring &name) override { fileName_ = name; }

    const std::vector<std::uint8_t> &bytes() const { return bytes_; }
    std::int64_t position() const { return position_; }

private:
    // The target of a seek, or -1 (error set) before the start.
    std::int64_t seekTarget(std::int64_t offset, int origin, int errorCode);

    std::vector<std::uint8_t> bytes_; // the contents
    std::int64_t position_ = 0;       // where the next read or write starts; >= 0
};

} // namespace zolvin
