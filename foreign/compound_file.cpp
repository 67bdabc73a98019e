// compound_file.cpp: reading one top-level stream of a compound document image: header,
// allocation tables, directory tree, the regular and the small-sector (mini) streams.
#include "foreign/compound_file.h"

#include <algorithm>
#include <cstring>

namespace zolvin {

namespace {

constexpr std::uint32_t endOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t freeSector = 0xFFFFFFFFu;
constexpr std::uint32_t noEntry = 0xFFFFFFFFu;
constexpr std::size_t headerBytes = 512;
constexpr std::size_t entryBytes = 128;

std::uint16_t word(const unsigned char *at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t dword(const unsigned char *at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// The container over its image; each step answers false with problem_ set.
class Container {
public:
    explicit Container(std::span<const unsigned char> image) : image_(image) {}

    bool open();
    // The sectors of the chain from first, each checked, at most limit of them.
    bool chain(std::uint32_t first, const std::vector<std::uint32_t> &table, std::size_t limit,
               std::vector<std::uint32_t> &sectors, const char *what);
    bool readDirectory();
    // The top-level entry with the name, or noEntry.
    std::uint32_t findTopLevel(std::u16string_view name);
    bool streamBytes(std::uint32_t entry, std::vector<unsigned char> &bytes);

    std::string problem_;

private:
    // The bytes of a regular sector, or null when it lies past the image.
    const unsigned char *sector(std::uint32_t number) const
    {
        const std::uint64_t offset = (std::uint64_t{number} + 1) << sectorShift_;
        if (offset + sectorSize_ > image_.size())
            return nullptr;
        return image_.data() + offset;
    }
    bool fail(const char *text)
    {
        problem_ = text;
        return false;
    }

    std::span<const unsigned char> image_;
    unsigned sectorShift_ = 9;
    std::size_t sectorSize_ = 512;
    std::size_t sectorCount_ = 0; // regular sectors the image holds
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<unsigned char> directory_;
    std::vector<unsigned char> miniStream_;
    bool miniStreamRead_ = false;
    std::uint32_t miniFatStart_ = endOfChain;
    std::uint32_t miniCutoff_ = 4096;
};

bool Container::open()
{
    if (image_.size() < headerBytes)
        return fail("a header cut short");
    const unsigned char *header = image_.data();
    sectorShift_ = word(header + 0x1E);
    if (sectorShift_ != 9 && sectorShift_ != 12)
        return fail("a sector size other than 512 or 4096 bytes");
    if (word(header + 0x20) != 6)
        return fail("a small-sector size other than 64 bytes");
    sectorSize_ = std::size_t{1} << sectorShift_;
    sectorCount_ = image_.size() / sectorSize_ - 1;
    miniCutoff_ = dword(header + 0x38);
    miniFatStart_ = dword(header + 0x3C);
    // The allocation table's sectors: 109 in the header, then the chain of
    // extension sectors, each ending in the number of the next.
    const std::uint32_t fatSectors = dword(header + 0x2C);
    if (fatSectors > sectorCount_)
        return fail("an allocation table larger than the file");
    std::vector<std::uint32_t> fatSectorList;
    for (std::size_t i = 0; i < 109 && fatSectorList.size() < fatSectors; ++i)
        fatSectorList.push_back(dword(header + 0x4C + 4 * i));
    std::uint32_t extension = dword(header + 0x44);
    std::size_t extensionsRead = 0;
    const std::size_t perExtension = sectorSize_ / 4 - 1;
    while (fatSectorList.size() < fatSectors) {
        if (extension == endOfChain || extension == freeSector)
            return fail("an allocation table shorter than its count");
        const unsigned char *at = sector(extension);
        if (!at)
            return fail("a sector past the end of the file");
        if (++extensionsRead > sectorCount_)
            return fail("a sector chain that loops");
        for (std::size_t i = 0; i < perExtension && fatSectorList.size() < fatSectors; ++i)
            fatSectorList.push_back(dword(at + 4 * i));
        extension = dword(at + 4 * perExtension);
    }
    fat_.reserve(fatSectorList.size() * (sectorSize_ / 4));
    for (const std::uint32_t number : fatSectorList) {
        const unsigned char *at = sector(number);
        if (!at)
            return fail("a sector past the end of the file");
        for (std::size_t i = 0; i < sectorSize_ / 4; ++i)
            fat_.push_back(dword(at + 4 * i));
    }
    return readDirectory();
}

bool Container::chain(std::uint32_t first, const std::vector<std::uint32_t> &table,
                      std::size_t limit, std::vector<std::uint32_t> &sectors, const char *what)
{
    sectors.clear();
    for (std::uint32_t number = first; number != endOfChain;) {
        if (number >= table.size())
            return fail(what);
        if (sectors.size() >= limit || sectors.size() >= table.size())
            return fail("a sector chain that loops");
        sectors.push_back(number);
        number = table[number];
    }
    return true;
}

bool Container::readDirectory()
{
    std::vector<std::uint32_t> sectors;
    if (!chain(dword(image_.data() + 0x30), fat_, sectorCount_, sectors,
               "a sector past the end of the file"))
        return false;
    if (sectors.empty())
        return fail("no directory");
    directory_.reserve(sectors.size() * sectorSize_);
    for (const std::uint32_t number : sectors) {
        const unsigned char *at = sector(number);
        if (!at)
            return fail("a sector past the end of the file");
        directory_.insert(directory_.end(), at, at + sectorSize_);
    }
    if (directory_[66] != 5)
        return fail("a directory without its root");
    return true;
}

std::uint32_t Container::findTopLevel(std::u16string_view name)
{
    const std::size_t entries = directory_.size() / entryBytes;
    // The root's children form a tree through their left and right links;
    // each entry is visited once, so a link that loops ends the walk.
    std::vector<std::uint8_t> seen(entries, 0);
    std::vector<std::uint32_t> pending{dword(directory_.data() + 76)};
    while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        if (index >= entries || seen[index])
            continue;
        seen[index] = 1;
        const unsigned char *entry = directory_.data() + index * entryBytes;
        pending.push_back(dword(entry + 68));
        pending.push_back(dword(entry + 72));
        const std::size_t nameBytes = word(entry + 64);
        if (entry[66] != 2 || nameBytes < 2 || nameBytes > 64 || nameBytes / 2 - 1 != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = word(entry + 2 * i) == name[i];
        if (same)
            return index;
    }
    return noEntry;
}

bool Container::streamBytes(std::uint32_t entryIndex, std::vector<unsigned char> &bytes)
{
    const unsigned char *entry = directory_.data() + entryIndex * entryBytes;
    // Version 3 files keep only the low 32 bits of the size.
    const std::uint64_t size = dword(entry + 120);
    if (size > image_.size())
        return fail("a stream longer than the file");
    const std::uint32_t first = dword(entry + 116);
    std::vector<std::uint32_t> sectors;
    bytes.clear();
    if (size >= miniCutoff_) {
        if (!chain(first, fat_, sectorCount_, sectors, "a sector past the end of the file"))
            return false;
        if (sectors.size() * sectorSize_ < size)
            return fail("a stream longer than the file");
        bytes.reserve(static_cast<std::size_t>(size));
        for (const std::uint32_t number : sectors) {
            const unsigned char *at = sector(number);
            if (!at)
                return fail("a sector past the end of the file");
            const std::size_t take = std::min<std::size_t>(sectorSize_, size - bytes.size());
            bytes.insert(bytes.end(), at, at + take);
            if (bytes.size() == size)
                break;
        }
        return true;
    }
    // A small stream lives in 64-byte sectors of the root's stream.
    if (!miniStreamRead_) {
        miniStreamRead_ = true;
        std::vector<std::uint32_t> miniFatSectors;
        if (!chain(miniFatStart_, fat_, sectorCount_, miniFatSectors,
                   "a sector past the end of the file"))
            return false;
        for (const std::uint32_t number : miniFatSectors) {
            const unsigned char *at = sector(number);
            if (!at)
                return fail("a sector past the end of the file");
            for (std::size_t i = 0; i < sectorSize_ / 4; ++i)
                miniFat_.push_back(dword(at + 4 * i));
        }
        const unsigned char *root = directory_.data();
        const std::uint64_t rootSize = dword(root + 120);
        if (rootSize > image_.size())
            return fail("a stream longer than the file");
        std::vector<std::uint32_t> rootSectors;
        if (!chain(dword(root + 116), fat_, sectorCount_, rootSectors,
                   "a sector past the end of the file"))
            return false;
        for (const std::uint32_t number : rootSectors) {
            const unsigned char *at = sector(number);
            if (!at)
                return fail("a sector past the end of the file");
            miniStream_.insert(miniStream_.end(), at, at + sectorSize_);
        }
    }
    if (!chain(first, miniFat_, miniStream_.size() / 64, sectors,
               "a small sector past the end of its stream"))
        return false;
    if (sectors.size() * 64 < size)
        return fail("a stream longer than the file");
    for (const std::uint32_t number : sectors) {
        const std::size_t offset = std::size_t{number} * 64;
        if (offset + 64 > miniStream_.size())
            return fail("a small sector past the end of its stream");
        const std::size_t take = std::min<std::size_t>(64, size - bytes.size());
        bytes.insert(bytes.end(), miniStream_.data() + offset, miniStream_.data() + offset + take);
        if (bytes.size() == size)
            break;
    }
    return true;
}

} // namespace

bool isCompoundImage(std::span<const unsigned char> image)
{
    static constexpr unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return image.size() >= 8 && std::memcmp(image.data(), signature, 8) == 0;
}

CompoundRead readTopLevelStream(std::span<const unsigned char> image,
                                std::span<const std::u16string_view> names,
                                std::vector<unsigned char> &stream, std::string &problem)
{
    stream.clear();
    problem.clear();
    if (!isCompoundImage(image))
        return CompoundRead::notCompound;
    Container container(image);
    if (!container.open()) {
        problem = container.problem_;
        return CompoundRead::damaged;
    }
    for (const std::u16string_view name : names) {
        const std::uint32_t entry = container.findTopLevel(name);
        if (entry == noEntry)
            continue;
        if (!container.streamBytes(entry, stream)) {
            problem = container.problem_;
            stream.clear();
            return CompoundRead::damaged;
        }
        return CompoundRead::found;
    }
    return CompoundRead::noStream;
}

} // namespace zolvin
