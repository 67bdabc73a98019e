// metafile_reader.h: a reader of the EMF and placeable WMF record streams for tests: it walks
// every record with its size checked against the bytes there and tells what the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolvin::metafile_testing {

// What a metafile holds, as its records say.
struct MetafileReading {
    bool valid = false;  // every record read, sizes consistent, an end record last
    std::string problem; // the first fault found; empty when valid
    // EMF header: bounds and frame as stored (inclusive rectangles).
    int headerRecords = 0;
    std::int32_t bounds[4] = {};
    std::int32_t frame[4] = {};
    std::uint32_t signature = 0;
    std::uint32_t declaredBytes = 0;
    std::uint32_t declaredRecords = 0;
    std::uint32_t declaredHandles = 0;
    std::int32_t deviceSize[2] = {};
    std::int32_t millimetres[2] = {};
    // Placeable WMF header and metafile header.
    std::uint32_t key = 0;
    std::int16_t placeable[4] = {}; // left, top, right, bottom
    std::uint16_t unitsPerInch = 0;
    std::uint16_t checksum = 0;         // as stored
    std::uint16_t computedChecksum = 0; // XOR of the first ten words
    std::uint32_t declaredWords = 0;
    std::uint32_t declaredLargest = 0;
    std::uint32_t largestRecord = 0; // words, as found
    // Records: types (EMF) or functions (WMF) in order.
    std::vector<std::uint32_t> types;
    int created = 0;    // objects made
    int deleted = 0;    // objects deleted that were made and not deleted before
    int badDeletes = 0; // deletions of no live object
    int liveAtEnd = 0;
    int mostLive = 0;
    std::vector<std::string> texts;          // text records, as UTF-8
    std::vector<std::int64_t> textWidths;    // the sum of each text's character advances
    std::vector<std::uint32_t> penColours;   // of pens made (not null pens)
    std::vector<std::uint32_t> brushColours; // of solid and hatched brushes made
    int ends = 0;                            // end records
    // The count of records of the type (or function).
    int count(std::uint32_t type) const;
};

MetafileReading readEnhancedMetafile(const std::vector<std::uint8_t> &bytes);
// A placeable Windows metafile: the 22-byte header and the metafile after it.
MetafileReading readPlaceableMetafile(const std::vector<std::uint8_t> &bytes);

} // namespace zolvin::metafile_testing
