// wf_format_test.cpp: the byte layout of the header, entries, directory, date records and the
// fixed parts of class records, and their byte reversal.
#include "workfile/store/wf_format.h"

#include "core/dates/basedate.h"
#include "workfile/store/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each field has a different value, and the two long ones have four different bytes, so a swapped
// field or a wrong byte order shows in the exact comparison. The type takes 2 bytes and the other
// four fields 4 each: 2 + 4 * 4 = 18.
TEST(WfFormat, ObjEntryIsEighteenLittleEndianBytes)
{
    // type 5, total 0x01020304, trailing 6, position 0x90, attached 0xA0B0C0D0
    const ObjEntry entry{5, 0x01020304, 6, 0x90, 0xA0B0C0D0};
    Bytes bytes(objEntryBytes);
    encodeObjEntry(entry, bytes.data());
    EXPECT_EQ(bytes, (Bytes{0x05, 0x00, 0x04, 0x03, 0x02, 0x01, 0x06, 0x00, 0x00, 0x00, 0x90, 0x00,
                            0x00, 0x00, 0xD0, 0xC0, 0xB0, 0xA0}));
    EXPECT_EQ(decodeObjEntry(bytes.data()), entry);
    // The trailing bytes are part of the total, so the main part is the difference, 16909060 - 6 =
    // 16909054.
    EXPECT_EQ(entry.mainLength(), 0x01020304 - 6);
}

TEST(WfFormat, DirectoryEntryFieldsSitAtTheirOffsets)
{
    NobEntry entry;
    entry.entry = ObjEntry{11, 100, 80, 200, 0};
    std::strcpy(entry.name, "GDP");
    entry.conversionWord = 0x0101;
    entry.labelPosition = 0x11223344;
    // 0x499602D2 is 1234567890 seconds. It fits the 32-bit field, so clamping leaves it alone and
    // it must come back unchanged from the decoder.
    entry.timeStamp = 0x499602D2;
    entry.objectType = 44;
    entry.entryStamp = directoryEntryStamp;
    entry.persistent = 1;
    entry.viewCode = 5;
    entry.options = {9, 8, 7, 6};
    // The 0xEE filling makes a byte the encoder skips visible. Without it the reserved word at 46
    // would read as zero even if nobody wrote it.
    Bytes bytes(nobEntryBytes, 0xEE);
    encodeNobEntry(entry, bytes.data());
    EXPECT_EQ(bytes[0], 11);
    // Reading the name as a C string relies on the NUL after GDP, which comes from the
    // zero-initialised 28-byte field of the entry.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&bytes[18])), "GDP");
    EXPECT_EQ(bytes[46], 0); // reserved
    EXPECT_EQ(bytes[47], 0);
    EXPECT_EQ(loadLE16(&bytes[48]), 0x0101);
    EXPECT_EQ(loadLE32(&bytes[50]), 0x11223344u);
    EXPECT_EQ(loadLE32(&bytes[54]), 0x499602D2u);
    EXPECT_EQ(loadLE16(&bytes[58]), 44);
    EXPECT_EQ(loadLE32(&bytes[60]), 1049184u); // 0x00100260
    EXPECT_EQ(bytes[64], 1);
    EXPECT_EQ(bytes[65], 5);
    EXPECT_EQ((Bytes(bytes.begin() + 66, bytes.end())), (Bytes{9, 8, 7, 6}));
    const NobEntry back = decodeNobEntry(bytes.data());
    EXPECT_EQ(back.entry, entry.entry);
    EXPECT_STREQ(back.name, "GDP");
    EXPECT_EQ(back.timeStamp, entry.timeStamp);
    EXPECT_EQ(back.options, entry.options);
}

TEST(WfFormat, TimeStampsAreClampedToThirtyTwoBitsInTheFile)
{
    EXPECT_EQ(fileTimeStamp(-5), 0u);
    EXPECT_EQ(fileTimeStamp(1234567890), 1234567890u);
    // Plain truncation to 32 bits would give 5, a time in 1970. Clamping gives the largest stamp,
    // so a late time stays late.
    EXPECT_EQ(fileTimeStamp(0x1'0000'0005LL), 0xFFFFFFFFu);
}

TEST(WfFormat, WorkfileHeaderWritesOnlyTheWorkfileArea)
{
    diskWFHeader header;
    std::strcpy(header.magic, workfileMagic);
    header.versionMajor = 8;
    header.versionMinor = 438;
    header.objectType = 33;
    // The directory of six entries takes 30 + 6 * 70 = 450 bytes and starts at 144, right behind
    // the header. Root index 6 below is its last entry.
    header.directoryEntry = ObjEntry{1, 450, 0, 144, 0};
    // The image area overlaps the directory entry's bytes: its name field runs from 66 to 95,
    // while the directory entry lies at 70 to 87. Only one of the two can be written, and isImage,
    // here left at 0, selects it.
    header.image.entry = ObjEntry{7, 7, 7, 7, 7}; // ignored in the workfile layout
    header.rootIndex = 6;
    header.obsCount = 40;
    Bytes bytes(wfHeaderBytes, 0xEE);
    encodeHeader(header, bytes.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data())), "New Vantrope Workfile");
    EXPECT_EQ(bytes[21], 0);
    EXPECT_EQ(bytes[32], 0);
    EXPECT_EQ(bytes[33], 0);
    // The minor version 438 is 0x01B6, so its low byte B6 comes first.
    EXPECT_EQ((Bytes(bytes.begin() + 34, bytes.begin() + 38)), (Bytes{0x08, 0x00, 0xB6, 0x01}));
    EXPECT_EQ((Bytes(bytes.begin() + 38, bytes.begin() + 46)),
              (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})); // no label: 0 and -1
    // An image entry written by mistake would put its sevens here, since it starts at offset 48.
    for (int at = 48; at < 70; ++at)
        EXPECT_EQ(bytes[at], 0) << "offset " << at;
    EXPECT_EQ(decodeObjEntry(&bytes[70]), header.directoryEntry);
    // The gap between the directory entry, which ends at 87, and the root index at 114. In an
    // image it holds the rest of the name, the conversion word, the stamp, the view code and the
    // options.
    for (int at = 88; at < 114; ++at)
        EXPECT_EQ(bytes[at], 0) << "offset " << at;
    EXPECT_EQ(loadLE32(&bytes[114]), 6u);
    EXPECT_EQ(loadLE32(&bytes[140]), 40u);
    const diskWFHeader back = decodeHeader(bytes.data());
    EXPECT_TRUE(back.hasWorkfileMagic());
    EXPECT_FALSE(back.hasImageMagic());
    EXPECT_EQ(back.version(), 800438);
    EXPECT_EQ(back.textLength, -1);
}

TEST(WfFormat, VersionOfADamagedHeaderDoesNotOverflow)
{
    diskWFHeader header;
    header.versionMajor = 65535; // 65535 x 100000 is beyond an int
    header.versionMinor = 65535;
    // The sum is 6553565535. It is formed in 64 bits and then cut to the largest int, so a damaged
    // header still compares as newer than every version limit instead of turning negative.
    EXPECT_EQ(header.version(), 2147483647);
    header.versionMajor = 8;
    header.versionMinor = 14;
    EXPECT_EQ(header.version(), 800014);
}

TEST(WfFormat, MagicIsComparedAsATerminatedCaseSensitiveText)
{
    diskWFHeader header;
    std::strcpy(header.magic, "Zolvin File");
    EXPECT_TRUE(header.hasImageMagic());
    std::strcpy(header.magic, "ZOLVIN FILE");
    EXPECT_FALSE(header.hasImageMagic());
    // With all 32 bytes filled, a comparison that looked for a NUL would run past the field into
    // byteOrder. An unterminated magic has to count as no match for either text.
    std::memset(header.magic, 'Z', wfMagicBytes); // no NUL in the field
    EXPECT_FALSE(header.hasImageMagic());
    EXPECT_FALSE(header.hasWorkfileMagic());
}

TEST(WfFormat, DirectoryOccupiesAHundredBytesPlusSeventyPerExtraEntry)
{
    NobTable table;
    table.low = 1;
    table.high = 6; // a workfile of one object: n + 5
    // The entries vector is empty here, so the size has to come from low and high alone. Both
    // formulas give 450: this one counts the first entry in the 100, directoryBytes adds it to the
    // 30-byte head.
    EXPECT_EQ(table.byteSize(), 5 * 70 + 100);
    EXPECT_EQ(table.byteSize(), directoryBytes(6));
}

TEST(WfFormat, RecordSizesOfTheClassRecords)
{
    // A 2 x 3 table with one string cell: 104 + 2 x (2 + 3) + 18 = 132, cells 16 x 6 = 96.
    EXPECT_EQ(tableRecordBytes(2, 3, 1), 132);
    EXPECT_EQ(tableTrailingBytes(2, 3), 96);
    // A group without a report specification writes m = -1 and 40 bytes.
    EXPECT_EQ(groupRecordBytes(-1, -1), 40);
    EXPECT_EQ(groupRecordBytes(2, -1), 58 + 36);
    // The two parts are independent: -1 report entries give 40, and a list of 3 adds its 4-byte
    // count and 3 * 4 bytes of indices, 56 in all. A count of 0 would still add the 4 bytes,
    // unlike -1.
    EXPECT_EQ(groupRecordBytes(-1, 3), 40 + 4 + 12);
    EXPECT_EQ(rootRecordBytes(7), 4 * 7 + 58);
    EXPECT_EQ(sampleRecordBytes(8), 68);
    EXPECT_EQ(eqEstimatesRecordBytes(2), 114 + 36);
    EXPECT_EQ(scalarRecordBytes, 8); // the value as one double
}

TEST(WfFormat, DateRecordsTakeTheFieldsOfTheDateStructure)
{
    basedate quarterly;
    vstring base = "1990:2";
    // The base must be set before the record is taken, because a default date structure has no
    // frequency and would give code 50.
    ASSERT_TRUE(quarterly.setFrequency(freqQuarterly, base, 0));
    Bytes bytes(dateRecordBytes);
    encodeDateRecord(dateRecordOf(quarterly), bytes.data());
    // In order: frequency 1, periods 4, form 1, year 1990 (0x07C6), period 2, day 1. The first
    // three take 2 bytes each, the others 4.
    EXPECT_EQ(bytes, (Bytes{1, 0, 4, 0, 1, 0, 0xC6, 0x07, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));
    basedate back;
    ASSERT_TRUE(basedateFromRecord(decodeDateRecord(bytes.data()), back));
    EXPECT_EQ(back.frequency, freqQuarterly);
    // Observations count from 0, so number 2 lies two quarters after 1990:2. This shows that the
    // rebuilt structure can do date arithmetic, beyond having equal fields.
    EXPECT_EQ(back.obsToText(2, 0, ':', 0), "1990:4");
}

TEST(WfFormat, FiveDayShiftIsRecomputedFromTheBaseDate)
{
    // 5 January 2000 was a Wednesday: shift 2 (Monday 0).
    const DateRecord wednesday{freqFiveDay, 5, 2, 2000, 1, 5};
    basedate dates;
    // The shift is not stored in the record, so a stale value in the target would survive if the
    // reader only copied fields.
    dates.fiveDayShift = 4; // whatever was there is replaced
    ASSERT_TRUE(basedateFromRecord(wednesday, dates));
    EXPECT_EQ(dates.fiveDayShift, 2);
    // 8 January 2000 was a Saturday: no five-day structure starts there.
    EXPECT_FALSE(basedateFromRecord(DateRecord{freqFiveDay, 5, 2, 2000, 1, 8}, dates));
}

TEST(WfFormat, DateRecordsThatStandForNoDateStructureAreRefused)
{
    // Apart from the last two rows, the periods and form fit the frequency unless they are the
    // point of the row, so each refusal has one cause. The last row differs from the accepted
    // default record in its periods, 0 instead of 1.
    const DateRecord refused[] = {
        {9, 1, 0, 1990, 1, 1},                // no such frequency
        {freqQuarterly, 0, 1, 1990, 1, 1},    // periods of another frequency
        {freqQuarterly, 4, 2, 1990, 1, 1},    // form of another frequency
        {freqQuarterly, 4, 1, 1990, 5, 1},    // quarter 5
        {freqMonthly, 12, 1, 1990, 0, 1},     // month 0
        {freqWeekly, 5, 2, 1990, 13, 1},      // month 13
        {freqSevenDay, 7, 2, 1990, 1, 32},    // day 32
        {freqAnnual, 1, 0, 2000000000, 1, 1}, // a year date arithmetic cannot carry
        {freqNone, 0, 0, 0, 1, 1},            // no periods
    };
    for (const DateRecord &record : refused) {
        // A fresh structure for each record, so that the frequency check below can tell a refused
        // record from one that was partly stored.
        basedate dates;
        EXPECT_FALSE(basedateFromRecord(record, dates)) << record.frequency << " " << record.year;
        EXPECT_EQ(dates.frequency, freqNone); // unchanged
    }
    basedate none;
    EXPECT_TRUE(basedateFromRecord(DateRecord{}, none)); // frequency 50, the image's record
}

TEST(WfFormat, EveryBaseADateTextNamesIsAcceptedAndNoFurther)
{
    // The latest base each frequency's text can give: nine-digit years.
    struct Case {
        int frequency;
        const char *text;
    };
    // 12/31/999999999 falls on a Friday, so the five-day base stays in that year. In the Saturday
    // row the base moves on to 2 January 999999606, which takes the year past the one in the text.
    const Case cases[] = {
        {freqAnnual, "999999999"},         {freqSemiannual, "999999999:2"},
        {freqQuarterly, "999999999:4"},    {freqMonthly, "999999999:12"},
        {freqWeekly, "12/31/999999999"},   {freqFiveDay, "12/31/999999999"},
        {freqSevenDay, "12/31/999999999"}, {freqUndated, "999999999"},
        {freqUndated, "1000002"},          {freqAnnual, "1000001"},
        {freqFiveDay, "12/31/999999605"}, // a Saturday: the Monday after is the base
    };
    for (const Case &c : cases) {
        basedate dates;
        vstring text(c.text);
        ASSERT_TRUE(dates.setFrequency(c.frequency, text, 0)) << c.text;
        basedate back;
        // The path is text to structure to record to structure. The reader's range check must
        // admit whatever setFrequency can produce, or a workfile could be saved and then not
        // opened.
        ASSERT_TRUE(basedateFromRecord(dateRecordOf(dates), back)) << c.text;
        EXPECT_EQ(back.obsToText(0, 0, 0, 0), dates.obsToText(0, 0, 0, 0)) << c.text;
        EXPECT_EQ(back.fiveDayShift, dates.fiveDayShift) << c.text;
    }
    basedate dates;
    // The year limit is symmetric: nine digits pass with either sign, and the first ten-digit year
    // on each side is refused.
    EXPECT_TRUE(basedateFromRecord(DateRecord{freqAnnual, 1, 0, -999999999, 1, 1}, dates));
    EXPECT_FALSE(basedateFromRecord(DateRecord{freqAnnual, 1, 0, 1000000000, 1, 1}, dates));
    EXPECT_FALSE(basedateFromRecord(DateRecord{freqUndated, 1, 0, -1000000000, 1, 1}, dates));
}

TEST(WfFormat, BigEndianFieldsAreReversedAndNothingElse)
{
    // A directory entry as a big-endian file keeps it.
    Bytes bytes(nobEntryBytes, 0);
    // In big-endian order the low byte of a field is its last one: the type fills 0 to 1, the
    // total 2 to 5 and the position 10 to 13.
    bytes[1] = 11;    // type 11
    bytes[5] = 100;   // total 100
    bytes[13] = 0x90; // position 0x90
    std::memcpy(&bytes[18], "X", 1);
    bytes[48] = 0x01; // conversion word: not reversed
    bytes[53] = 0x40; // label at 0x40
    // time 2082826800 + 1000 = 0x7C256E18, Mac clock
    bytes[54] = 0x7C, bytes[55] = 0x25, bytes[56] = 0x6E, bytes[57] = 0x18;
    bytes[59] = 44; // object type 44
    // Decoding always assembles the bytes as little-endian, so the fields hold reversed values
    // until the swap. The swap works on the decoded fields, hence this order.
    NobEntry entry = decodeNobEntry(bytes.data());
    swapNobEntry(entry, true);
    EXPECT_EQ(entry.entry.recordType, 11);
    EXPECT_EQ(entry.entry.totalLength, 100);
    EXPECT_EQ(entry.entry.filePosition, 0x90u);
    EXPECT_EQ(entry.labelPosition, 0x40u);
    // The bytes are reversed first and the clock offset is taken off afterwards: 2082827800 -
    // 2082826800 = 1000. Subtracting before the reversal would give a meaningless number.
    EXPECT_EQ(entry.timeStamp, 1000);
    EXPECT_EQ(entry.objectType, 44);
    // The bytes 01 00 decode to 0x0001. A reversal would have made it 0x0100.
    EXPECT_EQ(entry.conversionWord, 0x0001); // named fields only

    MatrixHead head{3, 2, 0, 1, 6, 0x0102};
    MatrixHead swapped = head;
    swapMatrixHead(swapped, true);
    EXPECT_EQ(swapped.flags, 0x0102); // the flags word stays
    // The value 3 becomes 0x03000000, which is 50331648. The second swap below brings it back, as
    // a reversal is its own inverse.
    EXPECT_EQ(swapped.rows, static_cast<std::int32_t>(reversed32(3)));
    swapMatrixHead(swapped, true);
    EXPECT_EQ(swapped, head);
    swapMatrixHead(swapped, false);
    EXPECT_EQ(swapped, head);
}

TEST(WfFormat, BigEndianHeaderAndDirectoryHeadAreReversed)
{
    diskWFHeader header;
    header.versionMajor = reversed16(8);
    header.versionMinor = reversed16(438);
    header.objectType = static_cast<std::int16_t>(reversed16(33));
    // The member has 64 bits but the file's stamp has 32, so the reversal must cover the low 32
    // bits only. 77 is held here as 0x4D000000.
    header.timeStamp = reversed32(77);
    header.directoryEntry =
        ObjEntry{reversed16(1), static_cast<std::int32_t>(reversed32(450)), 0, reversed32(144), 0};
    header.rootIndex = static_cast<std::int32_t>(reversed32(3));
    header.textLength = -1; // all bytes FF: the same either way
    header.rangeStart.frequency = static_cast<std::int16_t>(reversed16(1));
    header.obsCount = static_cast<std::int32_t>(reversed32(40));
    swapHeader(header, true);
    EXPECT_EQ(header.version(), 800438);
    EXPECT_EQ(header.objectType, 33);
    EXPECT_EQ(header.timeStamp, 77); // the header's time has no Mac offset
    EXPECT_EQ(header.directoryEntry, (ObjEntry{1, 450, 0, 144, 0}));
    EXPECT_EQ(header.rootIndex, 3);
    EXPECT_EQ(header.textLength, -1);
    EXPECT_EQ(header.rangeStart.frequency, 1);
    EXPECT_EQ(header.obsCount, 40);

    NobTable table;
    table.low = static_cast<std::int32_t>(reversed32(1));
    table.high = static_cast<std::int32_t>(reversed32(6));
    // One entry is present although low and high name six. The swap therefore has to go by the
    // vector's size, not by the index range, to stay inside it.
    table.entries.resize(1);
    table.entries[0].objectType = static_cast<std::int16_t>(reversed16(35));
    swapNobTable(table, true);
    EXPECT_EQ(table.low, 1);
    EXPECT_EQ(table.high, 6);
    EXPECT_EQ(table.entries[0].objectType, 35);
}

TEST(WfFormat, PackedCellsKeepNoAddressAndReverseNumbers)
{
    PackedCell text;
    text.flags = 0x20;
    text.kind = cellKindString;
    text.payload = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6}; // an address in memory
    Bytes bytes(packedCellBytes, 0xEE);
    encodePackedCell(text, bytes.data());
    // A string cell does not round-trip: its payload is dropped because an address means nothing
    // in another process. Flags and kind at 4 and 5 are what remains.
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    PackedCell number;
    number.kind = cellKindNumber;
    number.payload[0] = 0xF6; // width -10
    number.payload[1] = 2;    // decimals
    const double one = 1.0;   // 3F F0 00 .. as a big-endian double
    std::uint8_t big[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
    // Payload index 2 is file byte 8, since the payload starts at byte 6. The encoder copies
    // number bytes as they are, which lets the test place a big-endian double in the file.
    std::memcpy(&number.payload[2], big, 8);
    encodePackedCell(number, bytes.data());
    const PackedCell back = decodePackedCell(bytes.data(), true);
    double value = 0;
    std::memcpy(&value, &back.payload[2], 8);
    // The reversed bytes are in little-endian order, so reading them through a double gives 1.0
    // only on a little-endian host.
    if (!isHostBigEndian()) {
        EXPECT_EQ(value, one);
    }
    // Width and decimals are single bytes and must stay in place when the double behind them is
    // reversed.
    EXPECT_EQ(back.payload[0], 0xF6);
    EXPECT_EQ(decodePackedCell(bytes.data(), false), number);
}

TEST(WfFormat, FontBlockRoundTripsAndReversesItsWords)
{
    FontRecord font;
    // A negative height checks that the sign survives the unsigned 16-bit store: -13 is written as
    // F3 FF.
    font.height = -13;
    font.weight = 700;
    font.style = {1, 0, 0, 0, 3, 2, 1, 0x22};
    std::strcpy(font.faceName, "Arial");
    Bytes bytes(fontRecordBytes);
    encodeFontRecord(font, bytes.data());
    // Five 16-bit fields put the weight at 8, the eight style bytes at 10 and the face name at 18,
    // and 18 + 32 gives the 50 bytes.
    EXPECT_EQ(loadLE16(&bytes[8]), 700);
    EXPECT_EQ(bytes[10], 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(&bytes[18]), "Arial");
    EXPECT_EQ(decodeFontRecord(bytes.data(), false), font);
    // 700 is 0x02BC, reversed 0xBC02, which is -17406 as a signed 16-bit value. The cast is needed
    // for the comparison to match.
    EXPECT_EQ(decodeFontRecord(bytes.data(), true).weight,
              static_cast<std::int16_t>(reversed16(700)));
}

} // namespace
} // namespace zolvin
