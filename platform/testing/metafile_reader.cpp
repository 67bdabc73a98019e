// metafile_reader.cpp: the record walk of the test reader, written from the published record
// layouts independently of the writers.
#include "platform/testing/metafile_reader.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zolvin::metafile_testing {

namespace {

// Steps through the records of two metafile layouts and collects headers, record types, object
// counts, colours and texts in one result. Fields are little-endian and read through u16 and u32,
// which check no bounds themselves. Both walks keep made objects in the same kind of table and
// report problems through fail. A bad record size, or text that overruns its record, ends the walk
// at once, while selecting an object that is not live is noted and reading goes on. Only a walk
// that reaches its end with no problem noted is marked valid.
std::uint32_t u16(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return b[at] | b[at + 1] << 8;
}

std::uint32_t u32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}

// Callers pass one 16-bit unit or one byte at a time, so three bytes are enough: 0xE9 gives C3 A9,
// and 0x20AC gives E2 82 AC. The shifts bind tighter than the OR.
void appendUtf8(std::string &text, std::uint32_t code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The object table: made objects by index.
struct Objects {
    // Being in the map is what makes an object live; the stored bool is not read.
    std::map<std::uint32_t, bool> live;
    // Making an index that is already live raises created again but leaves the table's size, and
    // so mostLive, as it was.
    void make(MetafileReading &r, std::uint32_t index)
    {
        live[index] = true;
        ++r.created;
        r.mostLive = std::max(r.mostLive, static_cast<int>(live.size()));
    }
    void remove(MetafileReading &r, std::uint32_t index)
    {
        if (live.erase(index))
            ++r.deleted;
        else
            ++r.badDeletes;
    }
};

// Later problems do not replace the first, so the order of the checks decides which message a test
// sees.
bool fail(MetafileReading &r, const std::string &problem)
{
    r.valid = false;
    if (r.problem.empty())
        r.problem = problem;
    return false;
}

} // namespace

int MetafileReading::count(std::uint32_t type) const
{
    return static_cast<int>(std::count(types.begin(), types.end(), type));
}

MetafileReading readEnhancedMetafile(const std::vector<std::uint8_t> &b)
{
    MetafileReading r;
    Objects objects;
    std::size_t at = 0;
    while (at + 8 <= b.size()) {
        const std::uint32_t type = u32(b, at), size = u32(b, at + 4);
        // The minimum of 8 covers the type and size fields and keeps the walk moving: a size of 0
        // would leave it on the same record. A size of 10 fails because it is not a multiple of 4.
        if (size < 8 || size % 4 || at + size > b.size()) {
            fail(r,
                 "record " + std::to_string(r.types.size()) + " has size " + std::to_string(size));
            return r;
        }
        r.types.push_back(type);
        const std::size_t p = at + 8;
        switch (type) {
        case 1: // header
            // The absolute offsets below rely on both conditions: the header starts at byte 0, and
            // its last field, at 84, ends at byte 88.
            if (at != 0 || size < 88) {
                fail(r, "misplaced or short header");
                return r;
            }
            ++r.headerRecords;
            for (int k = 0; k < 4; ++k) {
                r.bounds[k] = static_cast<std::int32_t>(u32(b, p + 4 * k));
                r.frame[k] = static_cast<std::int32_t>(u32(b, p + 16 + 4 * k));
            }
            r.signature = u32(b, 40);
            r.declaredBytes = u32(b, 48);
            r.declaredRecords = u32(b, 52);
            r.declaredHandles = u16(b, 56);
            r.deviceSize[0] = static_cast<std::int32_t>(u32(b, 72));
            r.deviceSize[1] = static_cast<std::int32_t>(u32(b, 76));
            r.millimetres[0] = static_cast<std::int32_t>(u32(b, 80));
            r.millimetres[1] = static_cast<std::int32_t>(u32(b, 84));
            break;
        case 38: // create pen
            objects.make(r, u32(b, p));
            // Style 5 is the null pen: it counts as a made object but adds no colour. The colour
            // comes after the style and the two width fields.
            if (u32(b, p + 4) != 5)
                r.penColours.push_back(u32(b, p + 16));
            break;
        case 39: // create brush
            objects.make(r, u32(b, p));
            if (u32(b, p + 4) != 1)
                r.brushColours.push_back(u32(b, p + 8));
            break;
        case 82: // create font
            objects.make(r, u32(b, p));
            break;
        case 40: // delete object
            objects.remove(r, u32(b, p));
            break;
        case 37: { // select object: a made one must be live
            const std::uint32_t index = u32(b, p);
            // An index with the top bit set names a stock object, which no record makes, so it is
            // not looked up.
            if (!(index & 0x80000000u) && !objects.live.count(index))
                fail(r, "selects object " + std::to_string(index) + " that is not made");
            break;
        }
        case 84: { // text
            const std::uint32_t count = u32(b, p + 36), offString = u32(b, p + 40);
            const std::uint32_t offDx = u32(b, p + 64);
            // Both offsets count from the start of the record, not from p. The 64-bit products
            // keep a huge count from wrapping: 0x80000000 characters times 2 would be 0 in 32
            // bits.
            if (offString + 2ull * count > size || offDx + 4ull * count > size) {
                fail(r, "text runs past its record");
                return r;
            }
            std::string text;
            for (std::uint32_t k = 0; k < count; ++k)
                appendUtf8(text, u16(b, at + offString + 2 * k));
            r.texts.push_back(text);
            std::int64_t width = 0;
            for (std::uint32_t k = 0; k < count; ++k)
                width += static_cast<std::int32_t>(u32(b, at + offDx + 4 * k));
            r.textWidths.push_back(width);
            break;
        }
        case 14: // end
            ++r.ends;
            // The walk does not stop at an end record; records after it are still read and listed
            // in types.
            if (at + size != b.size())
                fail(r, "bytes after the end record");
            break;
        default:
            break;
        }
        at += size;
    }
    // Fewer than 8 leftover bytes stop the loop without a size check, so they are caught here.
    if (at != b.size())
        fail(r, "a record is cut short");
    r.liveAtEnd = static_cast<int>(objects.live.size());
    // A header anywhere but at the start has already returned, so a count other than 1 means there
    // was none. The declared totals are compared only when there was one.
    if (r.headerRecords != 1)
        fail(r, "no header");
    else if (r.declaredBytes != b.size())
        fail(r, "header says " + std::to_string(r.declaredBytes) + " bytes");
    else if (r.declaredRecords != r.types.size())
        fail(r, "header says " + std::to_string(r.declaredRecords) + " records");
    // Testing ends first keeps back() off an empty list: one end record means at least one type
    // was stored.
    if (r.ends != 1 || r.types.back() != 14)
        fail(r, "no end record last");
    if (r.problem.empty())
        r.valid = true;
    return r;
}

MetafileReading readPlaceableMetafile(const std::vector<std::uint8_t> &b)
{
    MetafileReading r;
    // 40 bytes cover the 22-byte placeable header and the 18-byte metafile header, so the fixed
    // reads below stay inside the data.
    if (b.size() < 22 + 18) {
        fail(r, "shorter than its headers");
        return r;
    }
    r.key = u32(b, 0);
    for (int k = 0; k < 4; ++k)
        r.placeable[k] = static_cast<std::int16_t>(u16(b, 6 + 2 * k));
    r.unitsPerInch = static_cast<std::uint16_t>(u16(b, 14));
    r.checksum = static_cast<std::uint16_t>(u16(b, 20));
    // The ten words are bytes 0 to 19, which stops just short of the stored checksum at 20.
    for (int k = 0; k < 10; ++k)
        r.computedChecksum ^= static_cast<std::uint16_t>(u16(b, 2 * k));
    const std::size_t base = 22;
    if (u16(b, base + 2) != 9) {
        fail(r, "metafile header is not 9 words");
        return r;
    }
    r.declaredWords = u32(b, base + 6);
    r.declaredLargest = u32(b, base + 12);
    const std::uint32_t objectCount = u16(b, base + 10);
    Objects objects;
    std::vector<bool> table(objectCount, false);
    // WMF objects take the lowest free slot of the table.
    const auto make = [&](bool isPen, std::uint32_t colour, bool counts) {
        // With slots 0, 1 and 2 taken and 1 then deleted, the next object gets 1 again. A full
        // table returns before anything is counted as created.
        const auto free = std::find(table.begin(), table.end(), false);
        if (free == table.end()) {
            fail(r, "more objects than the header's table holds");
            return;
        }
        *free = true;
        objects.make(r, static_cast<std::uint32_t>(free - table.begin()));
        if (counts)
            (isPen ? r.penColours : r.brushColours).push_back(colour);
    };
    std::size_t at = base + 18;
    while (at + 6 <= b.size()) {
        const std::uint32_t words = u32(b, at), function = u16(b, at + 4);
        // Sizes here are in 16-bit words; three words hold the size and the function, the smallest
        // possible record.
        if (words < 3 || at + 2ull * words > b.size()) {
            fail(r,
                 "record " + std::to_string(r.types.size()) + " has size " + std::to_string(words));
            return r;
        }
        r.types.push_back(function);
        r.largestRecord = std::max(r.largestRecord, words);
        const std::size_t p = at + 6;
        switch (function) {
        case 0x02FA: // pen
            make(true, u32(b, p + 6), u16(b, p) != 5);
            break;
        case 0x02FC: // brush
            make(false, u32(b, p + 2), u16(b, p) != 1);
            break;
        case 0x02FB: // font
            make(false, 0, false);
            break;
        case 0x01F0: { // delete
            const std::uint32_t index = u16(b, p);
            objects.remove(r, index);
            // An index beyond the table has already been counted as a bad delete and has no slot
            // to free.
            if (index < table.size())
                table[index] = false;
            break;
        }
        case 0x012D: // select
            if (!objects.live.count(u16(b, p)))
                fail(r, "selects an object that is not made");
            break;
        case 0x0A32: { // text
            const std::uint32_t count = u16(b, p + 4);
            // In bytes: 6 for size and function, 8 of fixed fields, the string padded to an even
            // length, then 2 per advance. Five characters need 6 + 8 + 5 + 1 + 10 = 30 bytes, or
            // 15 words.
            if (6 + 8 + count + count % 2 + 2 * count > 2ull * words) {
                fail(r, "text runs past its record");
                return r;
            }
            std::string text;
            for (std::uint32_t k = 0; k < count; ++k)
                appendUtf8(text, b[p + 8 + k]);
            r.texts.push_back(text);
            std::int64_t width = 0;
            const std::size_t dx = p + 8 + count + count % 2;
            for (std::uint32_t k = 0; k < count; ++k)
                width += static_cast<std::int16_t>(u16(b, dx + 2 * k));
            r.textWidths.push_back(width);
            break;
        }
        case 0x0000:
            ++r.ends;
            if (at + 2 * words != b.size())
                fail(r, "bytes after the end record");
            break;
        default:
            break;
        }
        at += 2 * words;
    }
    if (at != b.size())
        fail(r, "a record is cut short");
    r.liveAtEnd = static_cast<int>(objects.live.size());
    // The declared size leaves out the placeable header: a 46-byte file has (46 - 22) / 2 = 12
    // words.
    if (r.declaredWords != (b.size() - base) / 2)
        fail(r, "header says " + std::to_string(r.declaredWords) + " words");
    if (r.declaredLargest != r.largestRecord)
        fail(r, "header's largest record is " + std::to_string(r.declaredLargest));
    if (r.ends != 1 || r.types.empty() || r.types.back() != 0)
        fail(r, "no end record last");
    if (r.problem.empty())
        r.valid = true;
    return r;
}

} // namespace zolvin::metafile_testing
