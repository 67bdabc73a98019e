// wf_test_fixtures.h: hand-made workfile bytes for the storage tests, built field by field
// from the layout tables of the file format, independently of the program's own codecs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zolvin::wf_testing {

// A byte image written at explicit offsets. Multi-byte values are
// little-endian, or big-endian for the fields a big-endian file reverses when
// bigEndian is set (callers choose per field with the raw* writers).
struct ByteFixture {
    explicit ByteFixture(std::size_t size, bool bigEndian = false)
        : bytes(size, 0), bigEndian(bigEndian)
    {
    }

    void text(std::size_t at, const char *value)
    {
        std::memcpy(&bytes[at], value, std::strlen(value));
    }
    void u8(std::size_t at, std::uint8_t value) { bytes[at] = value; }
    // In the file's order.
    void u16(std::size_t at, std::uint16_t value) { put(at, value, 2, bigEndian); }
    void u32(std::size_t at, std::uint32_t value) { put(at, value, 4, bigEndian); }
    // Always little-endian (fields that a big-endian file does not reverse).
    void rawU16(std::size_t at, std::uint16_t value) { put(at, value, 2, false); }
    void rawU32(std::size_t at, std::uint32_t value) { put(at, value, 4, false); }
    // An 18-byte object entry: type, total, trailing, position, attached.
    void entry(std::size_t at, std::uint16_t type, std::uint32_t total, std::uint32_t trailing,
               std::uint32_t position, std::uint32_t attached = 0)
    {
        u16(at, type);
        u32(at + 2, total);
        u32(at + 6, trailing);
        u32(at + 10, position);
        u32(at + 14, attached);
    }
    // An 18-byte date record: frequency, periods, form, year, period, day.
    void date(std::size_t at, std::uint16_t frequency, std::uint16_t periods, std::uint16_t form,
              std::uint32_t year, std::uint32_t period, std::uint32_t day)
    {
        u16(at, frequency);
        u16(at + 2, periods);
        u16(at + 4, form);
        u32(at + 6, year);
        u32(at + 10, period);
        u32(at + 14, day);
    }

    std::vector<std::uint8_t> bytes;
    bool bigEndian;

private:
    void put(std::size_t at, std::uint32_t value, int size, bool reversed)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (reversed ? size - 1 - i : i);
            bytes[at + i] = static_cast<std::uint8_t>(value >> shift);
        }
    }
};

// Facts of the labelled sample of the image fixture.
inline constexpr std::uint32_t fixtureTime = 1234567890; // 13 February 2009, 0x499602D2
inline constexpr const char *fixtureLabel = "[Description] Test";

// The one-object image of a named, labelled sample: undated, observations 1
// to 4 with observation 3 excluded, text "1 4", name S1, label description
// "Test", view code 3, option bytes 7 0 0 0xAB, conversion word 0x0203,
// modified at fixtureTime. With labelled false, the same without a label.
//
// Layout (offsets from the tables of the file format):
//   0   header (144 bytes, image layout)
//   144 command text record "1 4" + NUL        type 8, 4 bytes
//   148 sample record, main part 60 + 4 bytes  type 5, 64 bytes
//   212 label text "[Description] Test" + NUL  type 3, 19 bytes (labelled only)
inline std::vector<std::uint8_t> sampleImageFixture(bool bigEndian, bool labelled = true)
{
    ByteFixture f(labelled ? 231 : 212, bigEndian);
    // Header.
    f.text(0, "Zolvin File");              // magic and its NUL, bytes 12-31 zero
    f.u8(32, bigEndian ? 1 : 0);           // byte order
    f.u8(33, 1);                           // one-object image
    f.u16(34, 8);                          // version major
    f.u16(36, 438);                        // version minor
    f.u32(38, labelled ? 212 : 0);         // textPosition
    f.u32(42, labelled ? 18 : 0xFFFFFFFF); // textLength: 19 - 1, or -1 without a label
    f.u16(46, 1);                          // object type: sample
    f.entry(48, 5, 64, 0, 148);            // the object's main record
    f.text(66, "S1");                      // name, NUL-padded to offset 96
    f.rawU16(96, 0x0203);                  // conversion word
    f.rawU32(98, 1049184);                 // entry stamp
    f.u8(102, 3);                          // view code
    f.u8(103, 7);                          // option bytes 0 to 3
    f.u8(106, 0xAB);
    f.u32(114, 1);                  // root index
    f.u32(118, fixtureTime);        // time stamp
    f.date(122, 50, 1, 0, 0, 1, 1); // no date: frequency 50
    f.u32(140, 0);                  // observations: none for a sample
    // Command text record of the sample text.
    f.text(144, "1 4");
    // Sample record.
    f.entry(148, 8, 4, 4, 144);    // its text
    f.u32(166, 4);                 // n
    f.u32(170, 0);                 // first
    f.u32(174, 3);                 // last
    f.u32(178, 1);                 // gaps: observation 4 follows an excluded one
    f.u32(182, 3);                 // included
    f.u32(186, 0);                 // excluded by adjustments
    f.date(190, 6, 1, 0, 1, 1, 1); // undated, base 1
    f.u8(208, 1);
    f.u8(209, 1);
    f.u8(210, 0);
    f.u8(211, 1);
    if (labelled)
        f.text(212, fixtureLabel);
    return f.bytes;
}

// The smallest workfile-layout file: no objects, a directory of 5 entries at
// 144, the root record in entry 1, the workfile sample (quarterly 1990:1 to
// 1991:4, all 8 included) and the name "DEMO"; no label.
//
//   0   header (144 bytes, workfile layout)
//   144 directory: 30 + 5 x 70 = 380 bytes, (5 - 1) x 70 + 100
//   524 command text "1990:1 1991:4" + NUL      type 8, 14 bytes
//   538 sample record, 60 + 8 bytes             type 5, 68 bytes
//   606 name "DEMO" + NUL                       type 3, 5 bytes
//   611 root record, 4 x 0 + 58 bytes           type 4, 58 bytes
//   669 end
inline std::vector<std::uint8_t> emptyWorkfileFixture()
{
    ByteFixture f(669);
    f.text(0, "New Vantrope Workfile"); // and its NUL at 21
    f.u8(32, 0);
    f.u8(33, 0);
    f.u16(34, 8);
    f.u16(36, 438);
    f.u32(38, 0);                // textPosition: no label
    f.u32(42, 0xFFFFFFFF);       // textLength -1
    f.u16(46, 33);               // a workfile
    f.entry(70, 1, 380, 0, 144); // the directory
    f.u32(114, 1);               // root index
    f.u32(118, fixtureTime);
    f.date(122, 1, 4, 1, 1990, 1, 1); // quarterly from 1990:1
    f.u32(140, 8);
    // Directory head and entry 1 (the root record); entries 2 to 5 free.
    f.u32(144, 1);
    f.u32(148, 5);
    f.entry(174, 4, 58, 0, 611);
    f.u32(174 + 60, 1049184); // entry stamp
    // Records.
    f.text(524, "1990:1 1991:4");
    f.entry(538, 8, 14, 14, 524);
    f.u32(556, 8); // n
    f.u32(560, 0); // first
    f.u32(564, 7); // last
    f.u32(568, 0); // gaps
    f.u32(572, 8); // included
    f.u32(576, 0); // excluded
    f.date(580, 1, 4, 1, 1990, 1, 1);
    for (int obs = 0; obs < 8; ++obs)
        f.u8(598 + obs, 1);
    f.text(606, "DEMO");
    f.u32(611, 0);               // n objects
    f.entry(615, 5, 68, 0, 538); // the sample
    f.entry(633, 3, 5, 5, 606);  // the name
    f.entry(651, 0, 0, 0, 0);    // no label
    return f.bytes;
}

} // namespace zolvin::wf_testing
