// work_io_file_test.cpp: one-object images and the workfile layout against hand-made fixtures,
// the object factory, directory entries, labels, names and damaged files.
#include "workfile/store/work_io_file.h"

#include "core/dates/sample.h"
#include "core/objects/graph_attributes.h"
#include "core/objects/nobject.h"
#include "core/objects/string_object.h"
#include "core/text/error_state.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/ui.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/object_factory.h"
#include "workfile/testing/wf_test_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using wf_testing::emptyWorkfileFixture;
using wf_testing::fixtureTime;
using wf_testing::sampleImageFixture;

// Record type of the plain named object the tests give a record.
constexpr int testRecordType = 60;

// The plain named object's record: 4 bytes holding a number of the test.
bool writeTestNobject(object &obj, workIOFile &file, ObjEntry &entry)
{
    // The last argument is the size of the main part, which the single putInt32 below fills
    // exactly. The record has no trailing part, hence the nullptr and 0 given to writeRecord.
    diskBuffer buffer(file, testRecordType, 4);
    buffer.putInt32(0x5EED);
    return buffer.writeRecord(entry, nullptr, 0);
}

// Answers null for a wrong number or a failed read. A damaged record of this type therefore ends
// as a failed load and not as an object with doubtful contents.
object *readTestNobject(diskBuffer &buffer)
{
    // The error state is asked after the read because getInt32 has no other way to report a record
    // that is too short; the number alone could not tell a bad value from a missing one.
    if (buffer.getInt32() != 0x5EED || errorPending())
        return nullptr;
    return new nobject();
}

// Gives plain named objects (type code 0) a record for the time of a test.
class PlainObjectRecord {
public:
    // The registrations are shared by the whole program, so the object must live across both the
    // writing and the reading of an image. Tests declare it first for that reason.
    PlainObjectRecord()
    {
        registerRecordWriter(0, writeTestNobject);
        registerRecordReader(testRecordType, readTestNobject);
    }
    // Taking the entries out again matters to other tests: ClassWithoutRecordWriterFails expects
    // type code 0 to have no writer.
    ~PlainObjectRecord()
    {
        registerRecordWriter(0, nullptr);
        registerRecordReader(testRecordType, nullptr);
    }
};

// The labelled sample of the image fixture, built through the sample's own operations.
std::unique_ptr<sample> makeFixtureSample(bool labelled = true)
{
    // Builds observations 1 to 4 with the third one excluded. The values set here must agree with
    // sampleImageFixture, since tests compare the whole image; a change to one of them needs the
    // same change in the fixture.
    vstring base = "1";
    auto smpl = std::make_unique<sample>(freqUndated, base, 4);
    // Flags count from 0, so this leaves observations 0, 1 and 3: n stays 4, included is 3 and
    // there is one gap, the numbers the read-back test expects.
    smpl->setFlag(2, false);
    smpl->countObs();
    EXPECT_TRUE(smpl->rename("S1", true, true));
    if (labelled)
        smpl->setLabelField(labelDescription, "Test");
    smpl->setCurrentView(3);
    smpl->setOptionByte(0, 7);
    smpl->setOptionByte(3, 0xAB);
    // The slot is filled on purpose: the image still has to equal the fixture, which shows that a
    // value here does not reach the file.
    smpl->setOptionByte(5, 9); // not part of the entry
    smpl->setConversionWord(0x0203);
    // A fixed time in place of the clock, without which the images would differ from run to run
    // and could not be compared byte for byte.
    smpl->setModifiedTime(fixtureTime);
    return smpl;
}

// Takes ownership of the object that the reader returns as a raw pointer. A failed read gives an
// empty pointer, and the reason is then in the error state.
std::unique_ptr<object> readImage(const Bytes &bytes)
{
    return std::unique_ptr<object>(readObjectImageBytes(bytes.data(), bytes.size()));
}

Bytes fileContents(const std::string &path)
{
    // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
    // cannot be opened gives an empty result, so the comparison with the expected bytes fails.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error state outlives a test. Clearing it before and after keeps a code left by one test from
// being taken for the result of the next, which matters because many checks here ask
// errorPending().
class WorkIOFileTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// ---- Layout against hand-made fixtures ------------------------------------------------------

TEST_F(WorkIOFileTest, LabelledSampleImageMatchesTheHandMadeBytes)
{
    const std::unique_ptr<sample> smpl = makeFixtureSample();
    // Checks the sample itself before its bytes, so that a wrong range shows up here and not as a
    // long byte difference below.
    ASSERT_EQ(smpl->text(), "1 4");
    ASSERT_EQ(smpl->baseDate[0], 1);
    const Bytes image = objectImageBytes(*smpl);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // The argument false selects the little-endian fixture. This compares the complete image; the
    // checks after it name single fields of the same bytes.
    EXPECT_EQ(image, sampleImageFixture(false));
    // Bytes 0-11 "Zolvin File" and its NUL; 32 byte order 0; 33 the image flag.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.data())), "Zolvin File");
    EXPECT_EQ(image[32], 0);
    EXPECT_EQ(image[33], 1);
    EXPECT_EQ((Bytes(image.begin() + 34, image.begin() + 38)), (Bytes{0x08, 0x00, 0xB6, 0x01}));
}

TEST_F(WorkIOFileTest, ImageWithoutLabelHasNoTextPosition)
{
    // The label is the sole difference from the sample of the test before; the second false given
    // to the fixture leaves it out there too.
    const std::unique_ptr<sample> smpl = makeFixtureSample(false);
    const Bytes image = objectImageBytes(*smpl);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(image, sampleImageFixture(false, false));
    // textPosition 0 and textLength -1.
    EXPECT_EQ((Bytes(image.begin() + 38, image.begin() + 46)),
              (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(WorkIOFileTest, SampleImageReadsBackAndWritesTheSameBytes)
{
    // The reader has to accept both byte orders and give the same values for either; the
    // expectations in the loop are therefore shared.
    for (const bool bigEndian : {false, true}) {
        const std::unique_ptr<object> loaded = readImage(sampleImageFixture(bigEndian));
        ASSERT_TRUE(loaded) << errorMessageText().text();
        auto *smpl = dynamic_cast<sample *>(loaded.get());
        ASSERT_NE(smpl, nullptr);
        EXPECT_EQ(smpl->nameText(), "S1");
        EXPECT_EQ(smpl->text(), "1 4");
        EXPECT_EQ(smpl->nobs(), 4);
        EXPECT_EQ(smpl->first(), 0);
        EXPECT_EQ(smpl->last(), 3);
        // Four observations with index 2 excluded: first 0 and last 3 still span the range, 4 - 1
        // = 3 are included, and the hole between 1 and 3 counts as one gap.
        EXPECT_EQ(smpl->gaps(), 1);
        EXPECT_EQ(smpl->included(), 3);
        EXPECT_FALSE(smpl->isIncluded(2));
        EXPECT_TRUE(smpl->isIncluded(3));
        EXPECT_EQ(smpl->frequency, freqUndated);
        EXPECT_EQ(smpl->labelField(labelDescription), "Test");
        EXPECT_EQ(smpl->currentView(), 3);
        EXPECT_EQ(smpl->optionByte(0), 7);
        EXPECT_EQ(smpl->optionByte(3), 0xAB);
        EXPECT_EQ(smpl->conversionWord(), 0x0203);
        EXPECT_TRUE(smpl->isPersistent());
        EXPECT_EQ(smpl->modificationTime(), fixtureTime);
        if (!bigEndian) { // a loaded object writes itself byte for byte as it was
            EXPECT_EQ(objectImageBytes(*smpl), sampleImageFixture(false));
        }
    }
}

// Goes below writeObject and assembles the root by hand: write the root record, put its entry into
// the directory, tell the file its index, then finish. The second half reads the same file back
// through the public calls.
TEST_F(WorkIOFileTest, SmallestWorkfileFileMatchesTheHandMadeBytes)
{
    platform::ScratchFolder folder;
    const vstring path(folder.file("demo.zf1"));
    {
        std::unique_ptr<workIOFile> file =
            workIOFile::createFile(path, workIOFile::writeNew, 0 + 5, nullptr);
        ASSERT_TRUE(file) << errorMessageText().text();
        vstring base = "1990:1";
        // Eight quarters from 1990:1 end at 1991:4, which is the text checked after reading back.
        sample range(freqQuarterly, base, 8);
        file->setRange(range, 8);
        // The order of the put calls is the layout of the record. The get calls further down must
        // follow the same order: number, object, string, entry.
        diskBuffer root(*file, recordRoot, rootRecordBytes(0));
        root.putInt32(0);
        root.putObject(&range, false);
        root.putString("DEMO");
        root.putObjEntry(ObjEntry());
        NobEntry rootEntry;
        // This fills rootEntry.entry with the place of the record, so it has to come before
        // addToDirectory, which stores that entry.
        ASSERT_TRUE(root.writeRecord(rootEntry.entry, nullptr, 0));
        rootEntry.entryStamp = directoryEntryStamp;
        // The root is found through the index that addToDirectory returns, not through a fixed
        // slot. An index of 0 makes the file no valid workfile, as WorkfileRootAndDirectoryChecks
        // shows.
        file->setRootIndex(file->addToDirectory(rootEntry));
        file->setObjectType(workfileObjectType);
        file->setTimeStamp(fixtureTime);
        // Without finish the target file would not be put in place;
        // FailedFileWriteLeavesThePreviousFile covers that side.
        ASSERT_TRUE(file->finish()) << errorMessageText().text();
    }
    // The file object went out of scope with the block above, so nothing still holds the file when
    // its bytes are read.
    const Bytes written = fileContents(path.toStdString());
    EXPECT_EQ(written, emptyWorkfileFixture());
    ASSERT_GE(written.size(), 150u);
    // The string is built up to the first NUL. The name has 21 characters, which puts the NUL at
    // byte 21, checked next.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(written.data())), "New Vantrope Workfile");
    EXPECT_EQ(written[21], 0);
    EXPECT_EQ(written[32], 0);
    // Byte 33 is the image flag: 1 in a one-object image, 0 in a workfile with a directory.
    EXPECT_EQ(written[33], 0);
    EXPECT_EQ((Bytes(written.begin() + 34, written.begin() + 38)), (Bytes{8, 0, 0xB6, 1}));
    EXPECT_EQ(loadLE32(&written[144]), 1u); // low
    EXPECT_EQ(loadLE32(&written[148]), 5u); // high = 0 objects + 5

    // Read back through the file object.
    std::unique_ptr<workIOFile> file = workIOFile::openFile(path);
    ASSERT_TRUE(file) << errorMessageText().text();
    EXPECT_FALSE(file->usesImageLayout());
    NobEntry rootEntry;
    ASSERT_TRUE(file->rootEntry(rootEntry));
    // A buffer made without a file takes its size from the entry it loads; the 58 bytes expected
    // below come from the root record as stored.
    diskBuffer root;
    ASSERT_TRUE(root.load(rootEntry.entry, *file));
    EXPECT_EQ(root.capacity(), 58);
    EXPECT_EQ(root.getInt32(), 0);
    const std::unique_ptr<object> range(root.getObject());
    auto *smpl = dynamic_cast<sample *>(range.get());
    ASSERT_NE(smpl, nullptr);
    EXPECT_EQ(smpl->text(), "1990:1 1991:4");
    EXPECT_EQ(smpl->included(), 8);
    EXPECT_EQ(root.getString(), "DEMO");
    EXPECT_EQ(root.getObjEntry(), ObjEntry());
    // Nothing may be left over: the reads above must use up exactly what the put calls wrote.
    EXPECT_EQ(root.remaining(), 0);
    EXPECT_FALSE(errorPending());
}

TEST_F(WorkIOFileTest, DirectoryObjectsKeepLabelRecordsOfTheirOwn)
{
    // In the workfile layout a label is a string record followed by a label
    // record (type 3) whose main part is the string's entry; the directory
    // entry points at the label record.
    auto stream = std::make_unique<MemorySpec>();
    // The reference stays good after the move, which hands over the pointer and not the stream
    // object. It depends on the file, the new owner, so the bytes are copied out while file is
    // alive.
    MemorySpec &memory = *stream;
    const std::unique_ptr<sample> labelled = makeFixtureSample();
    StringObject text("no label");
    // Three slots, no single object, and false for the image flag, which selects the workfile
    // layout.
    std::unique_ptr<workIOFile> file =
        workIOFile::createOnStream(std::move(stream), 3, nullptr, false);
    ASSERT_TRUE(file);
    // writeObject answers the directory index, counted from 1; 0 would mean that no entry was
    // made.
    EXPECT_EQ(file->writeObject(*labelled), 1);
    // The string record of the label: 19 bytes, so textLength 18.
    EXPECT_EQ(file->textLength(), 18);
    EXPECT_EQ(file->writeObject(text), 2);
    EXPECT_EQ(file->textLength(), -1); // the last object written has none
    ASSERT_TRUE(file->finish());
    const Bytes bytes = memory.bytes();

    std::unique_ptr<workIOFile> in = workIOFile::openOnStream(std::make_unique<MemorySpec>(bytes));
    ASSERT_TRUE(in);
    const NobEntry entry = in->getEntry(1);
    ASSERT_NE(entry.labelPosition, 0u);
    // labelPosition leads to the label record, whose content is itself an entry, so decoding at
    // that position gives the place of the string and not its characters.
    const ObjEntry label = decodeObjEntry(&bytes[entry.labelPosition]);
    EXPECT_EQ(label.recordType, recordString);
    EXPECT_EQ(label.totalLength, 19);
    // The two records touch: the string starts at filePosition, takes 19 bytes, and the label
    // record begins on the next byte.
    EXPECT_EQ(label.filePosition + 19, entry.labelPosition); // written just before it
    EXPECT_EQ(entry.timeStamp, fixtureTime);
    EXPECT_EQ(entry.persistent, 1);
    EXPECT_EQ(entry.objectType, 1);
    const std::unique_ptr<object> loaded(in->loadObject(1));
    ASSERT_TRUE(loaded) << errorMessageText().text();
    EXPECT_EQ(asNamedObject(loaded.get())->labelField(labelDescription), "Test");
    const std::unique_ptr<object> second(in->loadObject(2));
    ASSERT_TRUE(dynamic_cast<StringObject *>(second.get()));
    // Position 0 stands for no label, which is why the ASSERT_NE above has to pass before
    // labelPosition is used to index the bytes.
    EXPECT_EQ(in->getEntry(2).labelPosition, 0u);
}

// ---- Damaged and foreign files --------------------------------------------------------------

TEST_F(WorkIOFileTest, FileCutBeforeFinishIsNoWorkfile)
{
    auto stream = std::make_unique<MemorySpec>();
    MemorySpec &memory = *stream;
    const std::unique_ptr<sample> smpl = makeFixtureSample();
    std::unique_ptr<workIOFile> file =
        workIOFile::createOnStream(std::move(stream), 1, smpl.get(), true);
    ASSERT_TRUE(file);
    ASSERT_GT(file->writeObject(*smpl), 0);
    // The object has been written by now, so the data is there and the header alone is missing.
    // The reader must refuse such a file on its header, before it looks at records.
    const Bytes cut = memory.bytes(); // no finish: the header is still the placeholder
    ASSERT_EQ((Bytes(cut.begin(), cut.begin() + 4)), (Bytes{0, 0, 0, 0}));
    EXPECT_FALSE(readImage(cut));
    EXPECT_EQ(errorCode(), errNotWorkfileFormat);
    EXPECT_EQ(errorMessageText(), "File does not meet .ZF1 workfile specification");
}

TEST_F(WorkIOFileTest, RecordOfUnknownTypeGivesThePartialLoadError)
{
    Bytes image = sampleImageFixture(false);
    image[48] = 20; // the object's record type: 20 is no record this program knows
    EXPECT_FALSE(readImage(image));
    EXPECT_EQ(errorCode(), errPartialLoad);
    clearError();
    // Sets the bare code on a cleared state, so the text compared is the one that belongs to the
    // code itself.
    setErrorCode(errPartialLoad);
    EXPECT_EQ(errorMessageText(), "File contains an object that can not be loaded. It may have "
                                  "been saved by a another version of Zolvin. A partial load "
                                  "was done.");
}

TEST_F(WorkIOFileTest, HeaderChecksGiveTheFormatErrors)
{
    struct Case {
        const char *what;
        std::size_t offset;
        std::uint32_t value;
        int size;
        int error;
    };
    // Offsets point into the labelled little-endian image. The main entry starts at 48 and the
    // sample's own entry at 148; within an entry the fields are type +0, total length +2, trailing
    // length +6, file position +10 and next block +14. A label of length n takes n + 1 bytes, so
    // the length 0x7FFFFFFF leaves no int for the size and must be refused as such.
    const Case cases[] = {
        {"observations above 4,000,000", 140, 4000001, 4, errWorkfileTooLarge},
        {"negative observations", 140, 0xFFFFFFFF, 4, errNotWorkfileFormat},
        {"label text past the end", 38, 1000, 4, errUnexpectedEndOfFile},
        {"label text as long as an int allows", 42, 0x7FFFFFFF, 4, errReadingFile},
        {"main record past the end", 48 + 10, 220, 4, errUnexpectedEndOfFile},
        {"trailing above total", 48 + 6, 65, 4, errReadingFile},
        {"negative total", 48 + 2, 0xFFFFFFF0, 4, errReadingFile},
        {"sample text after the sample", 148 + 10, 200, 4, errReadingFile},
        {"sample count against size", 166, 5, 4, errReadingFile},
        {"huge sample count", 166, 0x7FFFFFFF, 4, errReadingFile},
        {"first observation out of reach", 170, 0x7FFFFFF0, 4, errReadingFile},
        {"included above n", 182, 5, 4, errReadingFile},
        {"date record of no frequency", 190, 9, 2, errReadingFile},
    };
    for (const Case &c : cases) {
        clearError();
        // A fresh copy for each case keeps the damage to one field, so the error code can be tied
        // to that field.
        Bytes image = sampleImageFixture(false);
        // Stores the value low byte first, as the fixture does. 4000001 is 0x3D0901, so bytes 140
        // to 143 become 01 09 3D 00; with size 2 just two bytes change.
        for (int i = 0; i < c.size; ++i)
            image[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        EXPECT_FALSE(readImage(image)) << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what;
    }
}

TEST_F(WorkIOFileTest, WorkfileRootAndDirectoryChecks)
{
    struct Case {
        const char *what;
        std::size_t offset;
        std::uint32_t value;
        int size;
        int error;
    };
    // Offsets into the empty workfile: root index at 114, the directory's entry at 70, its high
    // bound at 148 and the root's record type at 174. The directory runs from 1 to 5, so 6 lies
    // just above it, and 0xFFFFFFFF reads as -1, below low.
    const Case cases[] = {
        {"root index 0", 114, 0, 4, errNotWorkfileFormat},
        {"root index outside the directory", 114, 6, 4, errDirectoryIndexRange},
        {"root index below low", 114, 0xFFFFFFFF, 4, errDirectoryIndexRange},
        {"root of another type", 174, 5, 2, errNotWorkfileFormat},
        {"directory past the end", 70 + 10, 660, 4, errUnexpectedEndOfFile},
        {"directory larger than the file", 148, 100000, 4, errUnexpectedEndOfFile},
        {"directory of negative size", 148, 0xFFFFFFF0, 4, errNotWorkfileFormat},
    };
    for (const Case &c : cases) {
        clearError();
        Bytes bytes = emptyWorkfileFixture();
        for (int i = 0; i < c.size; ++i)
            bytes[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        std::unique_ptr<workIOFile> file =
            workIOFile::openOnStream(std::make_unique<MemorySpec>(bytes));
        NobEntry root;
        // Some damage is found while opening and some not until the root is asked for. Either is
        // accepted here: if the file opens, rootEntry must fail, and the expected code must be set
        // in both cases.
        if (file) {
            EXPECT_FALSE(file->rootEntry(root)) << c.what;
        }
        EXPECT_EQ(errorCode(), c.error) << c.what;
    }
}

TEST_F(WorkIOFileTest, TruncatedAndBitFlippedImagesFailCleanly)
{
    // Needed for the whole test: the last image in the list is written with this record type, and
    // its damaged copies are read with it.
    PlainObjectRecord record;
    nobject plain;
    ASSERT_TRUE(plain.rename("NOTE", true, true));
    plain.setLabelField(labelSource, "hand made");
    const std::vector<Bytes> images = {sampleImageFixture(false), sampleImageFixture(true),
                                       sampleImageFixture(false, false), emptyWorkfileFixture(),
                                       objectImageBytes(plain)};
    ASSERT_FALSE(errorPending());
    for (const Bytes &image : images) {
        // Starts at 0, so empty input is covered, and stops one byte short of the full image.
        // Every proper prefix has to fail and to say why.
        for (std::size_t size = 0; size < image.size(); ++size) {
            clearError();
            const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_FALSE(readImage(cut)) << "cut at " << size;
            EXPECT_TRUE(errorPending()) << "cut at " << size;
        }
        for (std::size_t bit = 0; bit < image.size() * 8; ++bit) {
            clearError();
            Bytes flipped = image;
            // Byte bit / 8, bit bit % 8: bit 265 flips mask 0x02 in byte 33, the image flag.
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            // A flip may still leave a loadable object, so the test does not fix the outcome. It
            // demands that result and error state agree; null without an error, or an object with
            // one, fails.
            const std::unique_ptr<object> loaded = readImage(flipped);
            // Either an object and no error, or no object and an error.
            EXPECT_NE(loaded != nullptr, errorPending()) << "bit " << bit;
        }
    }
}

// ---- Objects, entries and the factory ------------------------------------------------------

TEST_F(WorkIOFileTest, PlainNamedObjectKeepsItsEntryThroughAnImage)
{
    PlainObjectRecord record;
    nobject plain;
    ASSERT_TRUE(plain.rename("NOTE", true, true));
    plain.setLabelField(labelDescription, "A note");
    plain.setLabelField(labelUnits, "kg");
    plain.setCurrentView(12);
    plain.setOptionByte(1, 0x42);
    plain.setConversionWord(0x0101);
    plain.setModifiedTime(fixtureTime);
    const Bytes image = objectImageBytes(plain);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // The size is worked out apart from the bytes, so the two can drift when a field is added to
    // one path alone.
    EXPECT_EQ(serializedImageSize(plain, true), static_cast<int>(image.size()));

    const std::unique_ptr<object> loaded = readImage(image);
    ASSERT_TRUE(loaded) << errorMessageText().text();
    const nobject *back = asNamedObject(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nameText(), "NOTE");
    EXPECT_EQ(back->descriptionText(), plain.descriptionText());
    EXPECT_EQ(back->labelField(labelUnits), "kg");
    EXPECT_EQ(back->currentView(), 12);
    EXPECT_EQ(back->optionByte(1), 0x42);
    EXPECT_EQ(back->conversionWord(), 0x0101);
    EXPECT_EQ(back->modificationTime(), fixtureTime); // the smaller of stored and now
}

TEST_F(WorkIOFileTest, SerializedSizeEqualsTheImageWritten)
{
    const std::unique_ptr<sample> labelled = makeFixtureSample();
    const std::unique_ptr<sample> plain = makeFixtureSample(false);
    StringObject text("a string object");
    // The list type is spelled out because the pointers have different classes and would not
    // deduce to one; it converts them to the common base.
    for (object *obj : std::initializer_list<object *>{labelled.get(), plain.get(), &text}) {
        const Bytes image = objectImageBytes(*obj);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(serializedImageSize(*obj, true), static_cast<int>(image.size()));
    }
    // Without the image flag the probe counts the directory layout: a directory of one entry.
    EXPECT_EQ(serializedImageSize(*labelled, false),
              static_cast<int>(sampleImageFixture(false).size()) + 100 + 18);
}

TEST_F(WorkIOFileTest, StringObjectImageRoundTrips)
{
    StringObject text("hello, workfile");
    const Bytes image = objectImageBytes(text);
    ASSERT_FALSE(errorPending());
    // Header, then the characters and their NUL.
    ASSERT_EQ(image.size(), 144u + 16u);
    // The text has 15 characters and a NUL, 16 bytes after the 144 of the header, and no label
    // follows.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[144])), "hello, workfile");
    const std::unique_ptr<object> loaded = readImage(image);
    auto *back = dynamic_cast<StringObject *>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), "hello, workfile");
    EXPECT_EQ(objectImageBytes(*back), image);
}

TEST_F(WorkIOFileTest, ObjectThatWritesNothingGetsNoEntry)
{
    StringObject empty("");
    auto stream = std::make_unique<MemorySpec>();
    std::unique_ptr<workIOFile> file =
        workIOFile::createOnStream(std::move(stream), 1, &empty, true);
    ASSERT_TRUE(file);
    // An empty string has no record to write. The result 0 is shared with failure, so a caller
    // must ask errorPending() to tell them apart, as the next line does.
    EXPECT_EQ(file->writeObject(empty), 0);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(file->directory()->entries[0].isFree());
}

TEST_F(WorkIOFileTest, ClassWithoutRecordWriterFails)
{
    nobject plain; // no writer for type code 0 here
    // Failure shows as an empty byte vector, while the size call below uses -1 for the same cause.
    EXPECT_TRUE(objectImageBytes(plain).empty());
    EXPECT_EQ(errorCode(), errNoRecordWriter);
    clearError();
    EXPECT_EQ(serializedImageSize(plain, true), -1);
}

TEST_F(WorkIOFileTest, DirectoryOfNPlusFiveSlotsIsFullAfterThem)
{
    // The count passed is the total number of slots. Spare ones are the caller's business, as with
    // 0 + 5 in the smallest workfile, so with 2 the third object finds no room.
    auto stream = std::make_unique<MemorySpec>();
    std::unique_ptr<workIOFile> file =
        workIOFile::createOnStream(std::move(stream), 2, nullptr, false);
    ASSERT_TRUE(file);
    StringObject a("a"), b("b"), c("c");
    EXPECT_EQ(file->writeObject(a), 1);
    EXPECT_EQ(file->writeObject(b), 2);
    EXPECT_EQ(file->writeObject(c), 0);
    EXPECT_EQ(errorCode(), errDirectoryFull);
}

TEST_F(WorkIOFileTest, DirectoryIndexOutsideIsAnError)
{
    std::unique_ptr<workIOFile> file =
        workIOFile::openOnStream(std::make_unique<MemorySpec>(emptyWorkfileFixture()));
    ASSERT_TRUE(file);
    // Index 5 is the upper bound and still inside, a free slot without an error. Index 6 also
    // yields a free entry, so the error code is what separates an unused slot from a wrong index.
    EXPECT_TRUE(file->getEntry(5).isFree());
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(file->getEntry(6).isFree());
    EXPECT_EQ(errorCode(), errDirectoryIndexRange);
    clearError();
    EXPECT_EQ(file->loadObject(3), nullptr); // a free entry: nothing, no error
    EXPECT_FALSE(errorPending());
}

TEST_F(WorkIOFileTest, ReservedNamesLoadUnderANewName)
{
    struct Case {
        const char *stored;
        const char *loaded;
    };
    const Case cases[] = {
        {"AND", "ANDX"},   // reserved; with X appended a valid name
        {"1ABC", "VAR01"}, // illegal even with X: the first free VARnn name
    };
    for (const Case &c : cases) {
        clearError();
        Bytes image = sampleImageFixture(false);
        // Blanks the 30-byte name field, bytes 66 to 95. The copy below leaves out the NUL, so
        // these zeros end the new name.
        std::fill(image.begin() + 66, image.begin() + 96, 0);
        std::memcpy(&image[66], c.stored, std::strlen(c.stored));
        const std::unique_ptr<object> loaded = readImage(image);
        ASSERT_TRUE(loaded) << c.stored << ": " << errorMessageText().text();
        EXPECT_EQ(loaded->nameText(), c.loaded);
        // The renaming is no error: the object loads, and the user learns of it through the status
        // line.
        EXPECT_EQ(platform::statusText(),
                  std::string(c.stored) + " is reserved - renamed to " + c.loaded);
    }
}

TEST_F(WorkIOFileTest, AttachedBlocksAreFollowedWithACapAndALoopCheck)
{
    PlainObjectRecord record;
    nobject plain;
    ASSERT_TRUE(plain.rename("NOTE", true, true));
    Bytes image = objectImageBytes(plain);
    ASSERT_FALSE(errorPending());
    // One block of an unknown kind at the end: skipped.
    const std::uint32_t block = static_cast<std::uint32_t>(image.size());
    // An entry with type 99, both lengths 0 and next position 0: it carries no data and ends the
    // chain.
    Bytes blockEntry(objEntryBytes, 0);
    encodeObjEntry(ObjEntry{99, 0, 0, 0, 0}, blockEntry.data());
    image.insert(image.end(), blockEntry.begin(), blockEntry.end());
    // Links the main entry at 48 to the new block through its next-block field at +14. The
    // position is the image size taken before the insert, so it is where the block begins.
    storeLE32(&image[48 + 14], block);
    std::unique_ptr<object> loaded = readImage(image);
    EXPECT_TRUE(loaded) << errorMessageText().text();
    // The block refers to itself: a loop.
    storeLE32(&image[block + 14], block);
    loaded = readImage(image);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(errorCode(), errReadingFile);
    clearError();
    // A block outside the image.
    storeLE32(&image[48 + 14], 5000);
    EXPECT_FALSE(readImage(image));
    EXPECT_EQ(errorCode(), errUnexpectedEndOfFile);
}

// What the stand-in graph codec answers when it reads an attribute record.
int graphCodecError = 0;
// The function receives just the buffer, so the answer wanted by the test comes in through
// graphCodecError. Null has two meanings: with no error the record is passed over, with an error
// the load fails.
std::unique_ptr<GraphAttributeRecord> readNoAttributes(diskBuffer &)
{
    if (graphCodecError != 0)
        setErrorCode(graphCodecError);
    return nullptr;
}

TEST_F(WorkIOFileTest, AttributeBlocksTheGraphLayerPassesOverOrFailsOn)
{
    PlainObjectRecord record;
    nobject plain;
    ASSERT_TRUE(plain.rename("NOTE", true, true));
    Bytes image = objectImageBytes(plain);
    ASSERT_FALSE(errorPending());
    const std::uint32_t block = static_cast<std::uint32_t>(image.size());
    Bytes blockEntry(objEntryBytes, 0);
    encodeObjEntry(ObjEntry{recordGrAttributes, 0, 0, 0, 0}, blockEntry.data());
    image.insert(image.end(), blockEntry.begin(), blockEntry.end());
    storeLE32(&image[48 + 14], block);
    GraphAttributeCodec codec;
    codec.read = readNoAttributes;
    // The codec is registered for the whole program, so the test puts an empty one back at its
    // end.
    registerGraphAttributeCodec(codec);

    // A record the graph layer does not use: passed over, the object loads.
    graphCodecError = 0;
    EXPECT_TRUE(readImage(image)) << errorMessageText().text();
    EXPECT_FALSE(errorPending());
    // Failures of the graph layer fail the object with their own code, a
    // user break and a partial-load code alike.
    for (int code : {int(errOutOfMemory), int(errUserBreak), int(errPartialLoad)}) {
        // The code of the previous round has to go first, or it could pass for the answer of this
        // one.
        clearError();
        graphCodecError = code;
        EXPECT_FALSE(readImage(image));
        // The loader must hand the code on unchanged and not replace it with a general reading
        // error.
        EXPECT_EQ(errorCode(), code);
    }
    registerGraphAttributeCodec(GraphAttributeCodec{});
    graphCodecError = 0;
    clearError();
}

TEST_F(WorkIOFileTest, FailedFileWriteLeavesThePreviousFile)
{
    platform::ScratchFolder folder;
    const vstring path(folder.file("keep.zf1"));
    // The unnamed stream is closed at the end of this statement, so the 8 bytes are on disk before
    // the file is opened for replacing.
    std::ofstream(path.toStdString(), std::ios::binary) << "previous";
    {
        std::unique_ptr<workIOFile> file =
            workIOFile::createFile(path, workIOFile::writeReplacing, 1, nullptr);
        ASSERT_TRUE(file);
        nobject plain; // no record writer: the write fails
        EXPECT_EQ(file->writeObject(plain), 0);
        // A failed write sticks: finish refuses as well, and the old contents stay in place.
        EXPECT_FALSE(file->finish());
    }
    EXPECT_EQ(fileContents(path.toStdString()), (Bytes{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
    // Removes the code of the failed write, so that the one checked at the end comes from the
    // refused creation.
    clearError();
    {
        // Dropped without finish.
        std::unique_ptr<workIOFile> file =
            workIOFile::createFile(path, workIOFile::writeReplacing, 1, nullptr);
        ASSERT_TRUE(file);
    }
    EXPECT_EQ(fileContents(path.toStdString()).size(), 8u);
    // Mode 1 refuses an existing file.
    EXPECT_FALSE(workIOFile::createFile(path, workIOFile::writeNew, 1, nullptr));
    EXPECT_EQ(errorCode(), errObjectAlreadyExists);
}

} // namespace
} // namespace zolvin
