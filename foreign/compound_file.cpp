// compound_file.cpp: reading one top-level stream of a compound document: header, allocation
// tables, directory tree, the regular and the small-sector (mini) streams, each read from the
// source where it lies.
#include "foreign/compound_file.h"

#include "core/text/error_state.h"
#include "workfile/store/io_specification.h"

#include <algorithm>
#include <cstring>

namespace zolvin {

namespace {

// Chain links at or above this value are never valid table indexes in practice: chain() stops
// cleanly at endOfChain and rejects any other number that lies beyond its table, freeSector
// included.
constexpr std::uint32_t endOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t freeSector = 0xFFFFFFFFu;
// The same bit pattern as freeSector, but used for directory entry numbers; findTopLevel returns
// it when no name matched.
constexpr std::uint32_t noEntry = 0xFFFFFFFFu;
constexpr std::size_t headerBytes = 512;
constexpr std::size_t entryBytes = 128;
constexpr std::size_t miniSectorBytes = 64;

// Builds the value from single bytes, low byte first, so neither the host's byte order nor the
// alignment of the pointer matters: bytes 34 12 give 0x1234.
std::uint16_t word(const unsigned char *at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t dword(const unsigned char *at)
{
    // Each byte is widened to 32 unsigned bits before its shift; a plain int would have its sign
    // bit hit by the shift of 24.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

} // namespace

// The container over its source; each step answers false with problem_ set.
class CompoundReader {
public:
    // Keeps a reference only, so the source must outlive the reader and also any stream that
    // openStream leaves reading from it.
    explicit CompoundReader(CompoundSource &source) : source_(source) {}

    // Must succeed before findTopLevel or openStream is called: both index directory_ without
    // checking that it was loaded.
    bool open();
    // The top-level entry with the name, or noEntry.
    std::uint32_t findTopLevel(std::u16string_view name);
    // The entry must be a number that findTopLevel returned, not noEntry, since it is used as an
    // index unchecked.
    bool openStream(std::uint32_t entry, CompoundStream &stream);

    // The reason for the last failure, meaningful only after a step answered false.
    std::string problem_;

private:
    // The sectors of the chain from first, each checked, at most limit of them.
    bool chain(std::uint32_t first, const std::vector<std::uint32_t> &table, std::size_t limit,
               std::vector<std::uint32_t> &sectors, const char *what);
    // Whether the regular sector lies inside the source.
    bool inSource(std::uint32_t number) const { return number < sectorCount_; }
    std::uint64_t sectorOffset(std::uint32_t number) const
    {
        // The header takes up the place of one sector, hence the + 1: with 512-byte sectors,
        // sector 0 starts at 512 and sector 10 at 5632. The number is widened first so that large
        // files do not overflow 32 bits.
        return (std::uint64_t{number} + 1) << sectorShift_;
    }
    // The whole sectors, in their order, into to (sectors x sector size
    // bytes); sectors that follow one another are read at once.
    bool readSectors(const std::vector<std::uint32_t> &sectors, unsigned char *to);
    // The allocation table entries of the sectors, appended to table.
    bool readTable(const std::vector<std::uint32_t> &sectors, std::vector<std::uint32_t> &table);
    bool readDirectory();
    // The root's stream, which holds the small streams, read once.
    bool readMiniStream();
    bool fail(const char *text)
    {
        // Answers false so that a caller can record the reason and leave in one return statement.
        problem_ = text;
        return false;
    }

    CompoundSource &source_;
    unsigned sectorShift_ = 9;
    std::size_t sectorSize_ = 512;
    std::size_t sectorCount_ = 0; // regular sectors the source holds
    // Indexed by regular sector number; each element holds the number of the next sector in the
    // chain, or a marker.
    std::vector<std::uint32_t> fat_;
    // The same kind of table for the 64-byte sectors; its numbers count within miniStream_, not
    // within the source.
    std::vector<std::uint32_t> miniFat_;
    // The directory as raw 128-byte entries, the root first; fields are picked out by byte offset
    // where they are needed.
    std::vector<unsigned char> directory_;
    std::vector<unsigned char> miniStream_;
    bool miniStreamRead_ = false;
    std::uint32_t directoryStart_ = endOfChain;
    std::uint32_t miniFatStart_ = endOfChain;
    // Streams of at least this many bytes use regular sectors, shorter ones the root's stream;
    // open() replaces the default with the header's value.
    std::uint32_t miniCutoff_ = 4096;
};

bool CompoundReader::readSectors(const std::vector<std::uint32_t> &sectors, unsigned char *to)
{
    for (std::size_t i = 0; i < sectors.size();) {
        if (!inSource(sectors[i]))
            return fail("a sector past the end of the file");
        // Grows the run while numbers rise by one: sectors 5, 6, 7, 12 cost two reads, one of
        // three sectors and one of a single sector. Each number added is checked too, so one valid
        // start cannot carry the read past the end.
        std::size_t run = 1;
        while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run &&
               inSource(sectors[i + run]))
            ++run;
        if (!source_.readAt(sectorOffset(sectors[i]), to + i * sectorSize_, run * sectorSize_))
            return fail("a read of the file that failed");
        i += run;
    }
    return true;
}

bool CompoundReader::readTable(const std::vector<std::uint32_t> &sectors,
                               std::vector<std::uint32_t> &table)
{
    // An empty sector list gives an empty buffer and adds no entries, which still counts as
    // success; a file without small streams relies on this.
    std::vector<unsigned char> bytes(sectors.size() * sectorSize_);
    if (!readSectors(sectors, bytes.data()))
        return false;
    table.reserve(table.size() + bytes.size() / 4);
    for (std::size_t at = 0; at < bytes.size(); at += 4)
        table.push_back(dword(bytes.data() + at));
    return true;
}

bool CompoundReader::open()
{
    if (source_.size() < headerBytes)
        return fail("a header cut short");
    unsigned char header[headerBytes];
    if (!source_.readAt(0, header, headerBytes))
        return fail("a read of the file that failed");
    sectorShift_ = word(header + 0x1E);
    // Checked before the shift is used, so that sectorSize_ can only become 512 or 4096 and every
    // division and buffer size below rests on one of these.
    if (sectorShift_ != 9 && sectorShift_ != 12)
        return fail("a sector size other than 512 or 4096 bytes");
    // The header stores a power of two: 6 means 64 bytes, the value that miniSectorBytes fixes for
    // the rest of the code.
    if (word(header + 0x20) != 6)
        return fail("a small-sector size other than 64 bytes");
    sectorSize_ = std::size_t{1} << sectorShift_;
    sectorCount_ = static_cast<std::size_t>(source_.size() / sectorSize_ - 1);
    directoryStart_ = dword(header + 0x30);
    miniCutoff_ = dword(header + 0x38);
    miniFatStart_ = dword(header + 0x3C);
    // The allocation table's sectors: 109 in the header, then the chain of
    // extension sectors, each ending in the number of the next.
    const std::uint32_t fatSectors = dword(header + 0x2C);
    // The count comes from the file itself, so it is compared with the sectors available before a
    // list is built from it.
    if (fatSectors > sectorCount_)
        return fail("an allocation table larger than the file");
    std::vector<std::uint32_t> fatSectorList;
    // The 109 numbers start at byte 76 and take 436 bytes, ending exactly at byte 512, the end of
    // the header.
    for (std::size_t i = 0; i < 109 && fatSectorList.size() < fatSectors; ++i)
        fatSectorList.push_back(dword(header + 0x4C + 4 * i));
    std::uint32_t extension = dword(header + 0x44);
    std::size_t extensionsRead = 0;
    // The last number of an extension sector is the link to the next one, which leaves 127 table
    // sector numbers in 512 bytes and 1023 in 4096.
    const std::size_t perExtension = sectorSize_ / 4 - 1;
    std::vector<unsigned char> extensionBytes(sectorSize_);
    // Not entered when the header alone held enough numbers, so the extension link is then not
    // looked at.
    while (fatSectorList.size() < fatSectors) {
        if (extension == endOfChain || extension == freeSector)
            return fail("an allocation table shorter than its count");
        if (!inSource(extension))
            return fail("a sector past the end of the file");
        // A chain without repeats cannot have more links than there are sectors; a longer one must
        // have come back to itself.
        if (++extensionsRead > sectorCount_)
            return fail("a sector chain that loops");
        if (!source_.readAt(sectorOffset(extension), extensionBytes.data(), sectorSize_))
            return fail("a read of the file that failed");
        const unsigned char *at = extensionBytes.data();
        for (std::size_t i = 0; i < perExtension && fatSectorList.size() < fatSectors; ++i)
            fatSectorList.push_back(dword(at + 4 * i));
        extension = dword(at + 4 * perExtension);
    }
    // The order matters: the directory's own sectors are found by following fat_, which must be
    // complete by then.
    return readTable(fatSectorList, fat_) && readDirectory();
}

// Follows the links from first: with table[4] = 5, table[5] = 9 and table[9] = endOfChain, a start
// at 4 gives 4, 5, 9. A start at endOfChain succeeds with an empty list, so callers that need
// content must test for it. The parameter what is the failure text for a number outside the table,
// because the walk serves both regular and small sectors.
bool CompoundReader::chain(std::uint32_t first, const std::vector<std::uint32_t> &table,
                           std::size_t limit, std::vector<std::uint32_t> &sectors, const char *what)
{
    sectors.clear();
    for (std::uint32_t number = first; number != endOfChain;) {
        if (number >= table.size())
            return fail(what);
        // No number can occur twice in a proper chain, so a list as long as the table, or as the
        // limit, that still wants to grow is a loop. Without this the walk would not end.
        if (sectors.size() >= limit || sectors.size() >= table.size())
            return fail("a sector chain that loops");
        sectors.push_back(number);
        number = table[number];
    }
    return true;
}

bool CompoundReader::readDirectory()
{
    std::vector<std::uint32_t> sectors;
    if (!chain(directoryStart_, fat_, sectorCount_, sectors, "a sector past the end of the file"))
        return false;
    // An empty chain passes chain(), yet the code below reads the root entry at the start of the
    // buffer.
    if (sectors.empty())
        return fail("no directory");
    directory_.resize(sectors.size() * sectorSize_);
    if (!readSectors(sectors, directory_.data()))
        return false;
    // Byte 66 of an entry is its type, and 5 marks the root. At least one sector was read, so the
    // index lies inside the buffer.
    if (directory_[66] != 5)
        return fail("a directory without its root");
    return true;
}

std::uint32_t CompoundReader::findTopLevel(std::u16string_view name)
{
    const std::size_t entries = directory_.size() / entryBytes;
    // The root's children form a tree through their left and right links;
    // each entry is visited once, so a link that loops ends the walk.
    std::vector<std::uint8_t> seen(entries, 0);
    // Starts at the root's child link, at byte 76. An explicit stack takes the place of recursion,
    // so a badly unbalanced tree does not deepen the call stack.
    std::vector<std::uint32_t> pending{dword(directory_.data() + 76)};
    while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        // Absent links hold 0xFFFFFFFF and fall out here along with numbers beyond the directory,
        // so links can be pushed without a test.
        if (index >= entries || seen[index])
            continue;
        seen[index] = 1;
        const unsigned char *entry = directory_.data() + index * entryBytes;
        // Both siblings are queued before the entry itself is judged, so the walk goes on past
        // storages and names that do not match. The child link of these entries is not followed,
        // which keeps the contents of nested storages out of the search.
        pending.push_back(dword(entry + 68));
        pending.push_back(dword(entry + 72));
        const std::size_t nameBytes = word(entry + 64);
        // Type 2 is a stream. The stored length counts bytes and includes the closing zero: a name
        // of 8 characters has 18 bytes, and 18 / 2 - 1 = 8. The limit of 64 keeps the comparison
        // inside the entry's name field.
        if (entry[66] != 2 || nameBytes < 2 || nameBytes > 64 || nameBytes / 2 - 1 != name.size())
            continue;
        bool same = true;
        // Compares code units exactly, so upper and lower case differ.
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = word(entry + 2 * i) == name[i];
        if (same)
            return index;
    }
    return noEntry;
}

bool CompoundReader::readMiniStream()
{
    if (miniStreamRead_)
        return true;
    miniStreamRead_ = true;
    std::vector<std::uint32_t> miniFatSectors;
    // The small-sector table lies in regular sectors, so its chain is followed through fat_, as is
    // that of the root's stream below.
    if (!chain(miniFatStart_, fat_, sectorCount_, miniFatSectors,
               "a sector past the end of the file") ||
        !readTable(miniFatSectors, miniFat_))
        return false;
    const unsigned char *root = directory_.data();
    if (dword(root + 120) > source_.size())
        return fail("a stream longer than the file");
    std::vector<std::uint32_t> rootSectors;
    if (!chain(dword(root + 116), fat_, sectorCount_, rootSectors,
               "a sector past the end of the file"))
        return false;
    // Holds whole sectors, not cut to the root's stated size; openStream checks small-sector
    // offsets against this buffer.
    miniStream_.resize(rootSectors.size() * sectorSize_);
    return readSectors(rootSectors, miniStream_.data());
}

bool CompoundReader::openStream(std::uint32_t entryIndex, CompoundStream &stream)
{
    const unsigned char *entry = directory_.data() + entryIndex * entryBytes;
    // Version 3 files keep only the low 32 bits of the size.
    const std::uint64_t size = dword(entry + 120);
    // Tested before anything is sized by it, so a damaged entry cannot ask for more memory than
    // the source has bytes.
    if (size > source_.size())
        return fail("a stream longer than the file");
    const std::uint32_t first = dword(entry + 116);
    std::vector<std::uint32_t> sectors;
    // Drops whatever the caller's stream held before, so that old runs or bytes cannot mix with
    // the new ones.
    stream = CompoundStream();
    stream.size_ = size;
    if (size >= miniCutoff_) {
        if (!chain(first, fat_, sectorCount_, sectors, "a sector past the end of the file"))
            return false;
        // The chain may be longer than the stream needs, and the surplus is ignored; a shorter one
        // would leave part of the stream without data.
        if (sectors.size() * sectorSize_ < size)
            return fail("a stream longer than the file");
        // Runs of sectors that follow one another, cut at the stream's end.
        std::uint64_t covered = 0;
        for (std::size_t i = 0; i < sectors.size() && covered < size; ++i) {
            if (!inSource(sectors[i]))
                return fail("a sector past the end of the file");
            const std::uint64_t length = std::min<std::uint64_t>(sectorSize_, size - covered);
            const std::uint64_t offset = sectorOffset(sectors[i]);
            // A sector that starts where the last run ends extends it. A stream of 4200 bytes in
            // 512-byte sectors 10 to 17 and 30 becomes two runs: 4096 bytes from offset 5632, then
            // the remaining 104 bytes from 15872.
            if (!stream.runs_.empty() &&
                stream.runs_.back().sourceOffset + stream.runs_.back().length == offset)
                stream.runs_.back().length += length;
            else
                stream.runs_.push_back(CompoundStream::Run{covered, offset, length});
            covered += length;
        }
        // A set source_ tells CompoundStream::read to go through the runs; a small stream leaves
        // it null and is served from held_. The data itself is not read here.
        stream.source_ = &source_;
        return true;
    }
    // A small stream lives in 64-byte sectors of the root's stream.
    if (!readMiniStream())
        return false;
    if (!chain(first, miniFat_, miniStream_.size() / miniSectorBytes, sectors,
               "a small sector past the end of its stream"))
        return false;
    if (sectors.size() * miniSectorBytes < size)
        return fail("a stream longer than the file");
    stream.held_.reserve(static_cast<std::size_t>(size));
    for (const std::uint32_t number : sectors) {
        const std::size_t offset = std::size_t{number} * miniSectorBytes;
        if (offset + miniSectorBytes > miniStream_.size())
            return fail("a small sector past the end of its stream");
        // The last sector is usually used in part: a stream of 150 bytes takes 64, 64 and 22.
        const std::size_t take = std::min<std::size_t>(miniSectorBytes, size - stream.held_.size());
        stream.held_.insert(stream.held_.end(), miniStream_.data() + offset,
                            miniStream_.data() + offset + take);
        if (stream.held_.size() == size)
            break;
    }
    return true;
}

bool isCompoundImage(std::span<const unsigned char> image)
{
    static constexpr unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The length is tested first, so an image shorter than the signature answers false without
    // being read beyond its end.
    return image.size() >= 8 && std::memcmp(image.data(), signature, 8) == 0;
}

bool CompoundImage::readAt(std::uint64_t offset, unsigned char *to, std::size_t count)
{
    // Compares count with the bytes left instead of adding it to offset, because the sum could
    // wrap around and pass.
    if (offset > image_.size() || count > image_.size() - offset)
        return false;
    // An empty image may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0)
        std::memcpy(to, image_.data() + offset, count);
    return true;
}

bool CompoundFileSource::readAt(std::uint64_t offset, unsigned char *to, std::size_t count)
{
    // Refuses while an error is pending, so a failure raised earlier is not followed by more file
    // access.
    if (errorPending() || offset > size_ || count > size_ - offset)
        return false;
    stream_.seekForReading(static_cast<std::int64_t>(offset), 0);
    if (errorPending())
        return false;
    const std::int64_t got = stream_.read(to, static_cast<std::int64_t>(count));
    // A short read counts as a failure: callers rely on getting either the full count or false.
    return !errorPending() && got == static_cast<std::int64_t>(count);
}

std::size_t CompoundStream::read(std::uint64_t offset, unsigned char *to, std::size_t count)
{
    // An offset at or past the end gives 0, as does a failed read further down, so a caller tells
    // them apart by comparing offset with the size.
    if (offset >= size_)
        return 0;
    // Clips the request to the stream's end; the loop over the runs depends on this to finish
    // before it would step past the last run.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    if (!source_) {
        std::memcpy(to, held_.data() + offset, count);
        return count;
    }
    // The run holding offset: the last one that starts at or before it.
    auto run = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                [](std::uint64_t at, const Run &r) { return at < r.streamOffset; });
    // upper_bound gives the first run that starts after offset. The step back is valid because the
    // first run starts at 0: with runs at 0 and 4096, offset 5000 yields the end, and one step
    // back the second run.
    --run;
    std::size_t done = 0;
    for (; done < count; ++run) {
        // Only the first run can be entered in the middle; for the following ones this is 0,
        // because runs join without gaps.
        const std::uint64_t within = offset + done - run->streamOffset;
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - done, run->length - within));
        // Drops the count of the parts already copied, so after a 0 the contents of the buffer
        // must not be used.
        if (!source_->readAt(run->sourceOffset + within, to + done, take))
            return 0;
        done += take;
    }
    return done;
}

// Tries the names in the order given, and the first one present decides: if its stream turns out
// damaged, later names are not tried. The text in problem is set only for damaged; notCompound and
// noStream leave it empty. The reader may end with this call because the stream refers to the
// source, which the caller must keep alive while reading.
CompoundRead openTopLevelStream(CompoundSource &source, std::span<const std::u16string_view> names,
                                CompoundStream &stream, std::string &problem)
{
    stream = CompoundStream();
    problem.clear();
    unsigned char signature[8];
    // A source too short for the signature, or one whose first bytes cannot be read, is reported
    // as notCompound rather than damaged.
    if (source.size() < sizeof signature || !source.readAt(0, signature, sizeof signature) ||
        !isCompoundImage(signature))
        return CompoundRead::notCompound;
    CompoundReader reader(source);
    if (!reader.open()) {
        problem = reader.problem_;
        return CompoundRead::damaged;
    }
    for (const std::u16string_view name : names) {
        const std::uint32_t entry = reader.findTopLevel(name);
        if (entry == noEntry)
            continue;
        if (!reader.openStream(entry, stream)) {
            problem = reader.problem_;
            // Removes the size and any runs that openStream had filled in before it failed.
            stream = CompoundStream();
            return CompoundRead::damaged;
        }
        return CompoundRead::found;
    }
    return CompoundRead::noStream;
}

// Copies the whole stream out of an image in memory, so the result does not depend on the image
// afterwards. On anything but found the stream is left empty.
CompoundRead readTopLevelStream(std::span<const unsigned char> image,
                                std::span<const std::u16string_view> names,
                                std::vector<unsigned char> &stream, std::string &problem)
{
    stream.clear();
    CompoundImage source(image);
    CompoundStream opened;
    const CompoundRead result = openTopLevelStream(source, names, opened, problem);
    if (result != CompoundRead::found)
        return result;
    stream.resize(static_cast<std::size_t>(opened.size()));
    // An empty stream passes: nothing is asked for, read answers 0, and the sizes agree.
    if (opened.read(0, stream.data(), stream.size()) != stream.size()) {
        problem = "a read of the file that failed";
        stream.clear();
        return CompoundRead::damaged;
    }
    return CompoundRead::found;
}

} // namespace zolvin
