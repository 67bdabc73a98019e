// compound_file.h: the structured-storage (compound document) container of Excel 5 to 2003
// workbooks: the test for it and one top-level stream, read from a file or a memory image.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

class IOSpecification;

// Whether the bytes start with the compound file's eight-byte signature.
bool isCompoundImage(std::span<const unsigned char> image);

// Where a container's bytes are read from, at offsets.
class CompoundSource {
public:
    virtual ~CompoundSource() = default;
    // The bytes the source holds.
    virtual std::uint64_t size() const = 0;
    // count bytes from offset (offset + count within size()) into to; false
    // when the read fails (a file's error is pending then).
    [[nodiscard]] virtual bool readAt(std::uint64_t offset, unsigned char *to,
                                      std::size_t count) = 0;
};

// A container held in memory (tests and fuzzing).
class CompoundImage final : public CompoundSource {
public:
    explicit CompoundImage(std::span<const unsigned char> image) : image_(image) {}
    std::uint64_t size() const override { return image_.size(); }
    bool readAt(std::uint64_t offset, unsigned char *to, std::size_t count) override;

private:
    std::span<const unsigned char> image_; // the caller's bytes, which outlive the source
};

// A container in an open file, read through the stream's seek and read; the
// stream's failures stay in the error state.
class CompoundFileSource final : public CompoundSource {
public:
    // size: the file's bytes.
    CompoundFileSource(IOSpecification &stream, std::uint64_t size) : stream_(stream), size_(size)
    {
    }
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, unsigned char *to, std::size_t count) override;

private:
    IOSpecification &stream_; // open for reading; outlives the source
    std::uint64_t size_;      // bytes in the file
};

// One stream of a container, read in place from its source: the sectors
// that follow one another in the source are read as one run, so a stream
// whose sectors lie in order is read with one seek. A small stream (in
// 64-byte sectors of the root's stream) is held in memory. The source
// outlives the stream.
class CompoundStream {
public:
    std::uint64_t size() const { return size_; }
    // Up to count bytes of the stream from offset into to: the count read,
    // fewer only at the stream's end; 0 when the source's read fails (a
    // file's error is pending then).
    std::size_t read(std::uint64_t offset, unsigned char *to, std::size_t count);

private:
    friend class CompoundReader;
    // Stream bytes [streamOffset, streamOffset + length) lie at sourceOffset.
    struct Run {
        std::uint64_t streamOffset;
        std::uint64_t sourceOffset;
        std::uint64_t length;
    };

    CompoundSource *source_ = nullptr; // null for a stream held in memory
    std::vector<Run> runs_;            // in stream order, covering [0, size_)
    std::vector<unsigned char> held_;  // a small stream's bytes
    std::uint64_t size_ = 0;           // the stream's bytes
};

// What openTopLevelStream found.
enum class CompoundRead {
    found,       // the stream is open
    noStream,    // a sound container without any of the names at its top level
    damaged,     // the container does not hold together: problem says how
    notCompound, // no compound signature
};

// Opens the first of the names (in the order given) that is a stream at the
// container's top level. Every sector number, chain and size is checked
// against the source: a chain that loops or leaves the source, a stream
// longer than its chain, a directory or allocation table out of the source,
// each is damaged with a problem text ("a sector chain that loops", ...). A
// source whose read fails is damaged too, with its error pending. Memory
// stays within a few times the allocation table's and directory's size
// (and a small stream's).
CompoundRead openTopLevelStream(CompoundSource &source, std::span<const std::u16string_view> names,
                                CompoundStream &stream, std::string &problem);

// The same over a memory image, the stream's bytes copied into stream.
CompoundRead readTopLevelStream(std::span<const unsigned char> image,
                                std::span<const std::u16string_view> names,
                                std::vector<unsigned char> &stream, std::string &problem);

} // namespace zolvin
