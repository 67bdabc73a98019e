// workfile_io_test.cpp: saving and loading whole workfiles: the file against a hand-made
// fixture, round trips, edge files, single precision, failed saves and damaged files.
#include "workfile/store/workfile_io.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/worker_pool.h"
#include "core/settings/zolvin_ini.h"
#include "core/testing/na_testing.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/fs/file.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"
#include "workfile/testing/wf_test_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using wf_testing::ByteFixture;

// The modification time the objects of the test workfile are given (13
// February 2009).
constexpr std::int64_t fixedTime = wf_testing::fixtureTime;

// Gives every object of the workfile, and then the workfile itself, the fixed
// modification time (stamps never go back in a run, so no clock can be set
// back to it).
void stampAtFixedTime(workfile &wf)
{
    const objectList &list = *wf.objects();
    for (int i = 0; i < list.count(); ++i)
        if (nobject *named = asNamedObject(list.at(i)))
            named->setModifiedTime(fixedTime);
    wf.setModifiedTime(fixedTime);
}

using file_testing::fileBytes;
using file_testing::folderNames;

// A double at an offset, little-endian: the IEEE bits of the value.
void putDouble(ByteFixture &f, std::size_t at, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    f.u32(at, static_cast<std::uint32_t>(bits));
    f.u32(at + 4, static_cast<std::uint32_t>(bits >> 32));
}

// A matrix record at an offset: the 22-byte head (rows, columns, 0, row
// origin 0, element count, flags 0) and the values as doubles.
void putMatrixRecord(ByteFixture &f, std::size_t at, std::uint32_t rows, std::uint32_t columns,
                     const std::vector<double> &values)
{
    f.u32(at, rows);
    f.u32(at + 4, columns);
    f.u32(at + 16, static_cast<std::uint32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        putDouble(f, at + 22 + 8 * i, values[i]);
}

// One directory entry k (1-based) of a directory at 144: the object's record,
// name, conversion word, label position, time, type, persistent 1, view code
// and option byte 0.
struct FixtureEntry {
    std::uint16_t recordType;
    std::uint32_t total;
    std::uint32_t trailing;
    std::uint32_t position;
    const char *name;
    std::uint16_t conversionWord;
    std::uint32_t labelPosition;
    std::uint16_t objectType;
    std::uint8_t viewCode;
    std::uint8_t option0;
};

void putDirectoryEntry(ByteFixture &f, int k, const FixtureEntry &e)
{
    const std::size_t at = 144 + 30 + static_cast<std::size_t>(k - 1) * 70;
    f.entry(at, e.recordType, e.total, e.trailing, e.position);
    f.text(at + 18, e.name);
    f.u16(at + 48, e.conversionWord);
    f.u32(at + 50, e.labelPosition);
    f.u32(at + 54, static_cast<std::uint32_t>(fixedTime));
    f.u16(at + 58, e.objectType);
    f.u32(at + 60, 1049184);
    f.u8(at + 64, 1);
    f.u8(at + 65, e.viewCode);
    f.u8(at + 66, e.option0);
}

// The file of the small workfile that makeSmallWorkfile builds, field by
// field from the layout tables. Annual 2001 to 2004 (4 observations), named
// DEMO, no label; objects in list order C, M, RESID, S, SMPL1, V, X, Y, of
// which C, RESID, V, X and Y (vector kinds and series) are written first.
//
//   0     header, workfile layout
//   144   directory: low 1, high 8 + 5 = 13: 30 + 13 x 70 = 940 bytes
//   1084  C      coefficient, type 12: 22 + 751 x 8 = 6030
//   7114  RESID  series, type 11: 22 + 4 x 8 = 54
//   7168  V      vector, type 14: 22 + 3 x 8 = 46
//   7214  X      series, type 11: 54
//   7268         its label text "[Description] Test series" + NUL, type 3: 26
//   7294         its label record, type 3, main part the text's entry: 18
//   7312  Y      series, type 11: 54
//   7366  M      matrix 2 x 3, type 13: 22 + 6 x 8 = 70
//   7436  S      sym of order 2, type 15: 22 + 3 x 8 = 46
//   7482  SMPL1  its text "2002 2003" + NUL, command text type 8: 10
//   7492         its sample record, type 5: 60 + 4 = 64
//   7556  root   workfile sample text "2001 2004" + NUL, type 8: 10
//   7566         workfile sample record, type 5: 64
//   7630         name "DEMO" + NUL, type 3: 5
//   7635         root record, type 4: 4 x 8 + 58 = 90
//   7725  end
Bytes smallWorkfileFixture()
{
    ByteFixture f(7725);
    // Header.
    f.text(0, "New Vantrope Workfile");
    f.u16(34, 8);
    f.u16(36, 438);
    f.u32(38, 0);                // textPosition: no workfile label
    f.u32(42, 0xFFFFFFFF);       // textLength -1
    f.u16(46, 33);               // a workfile
    f.entry(70, 1, 940, 0, 144); // the directory: (13 - 1) x 70 + 100 bytes
    f.u32(114, 9);               // root index: the root follows the 8 objects
    f.u32(118, static_cast<std::uint32_t>(fixedTime));
    f.date(122, 0, 1, 0, 2001, 1, 1); // annual from 2001
    f.u32(140, 4);
    // Directory head.
    f.u32(144, 1);
    f.u32(148, 13);
    // Entries in the order written; series carry their conversion word 0x0101.
    putDirectoryEntry(f, 1, {12, 6030, 6008, 1084, "C", 0, 0, 43, 0, 0});
    putDirectoryEntry(f, 2, {11, 54, 32, 7114, "RESID", 0x0101, 0, 44, 1, 0});
    putDirectoryEntry(f, 3, {14, 46, 24, 7168, "V", 0, 0, 42, 2, 0});
    putDirectoryEntry(f, 4, {11, 54, 32, 7214, "X", 0x0101, 7294, 44, 3, 1});
    putDirectoryEntry(f, 5, {11, 54, 32, 7312, "Y", 0x0203, 0, 44, 0, 0});
    putDirectoryEntry(f, 6, {13, 70, 48, 7366, "M", 0, 0, 41, 4, 0});
    putDirectoryEntry(f, 7, {15, 46, 24, 7436, "S", 0, 0, 40, 0, 0});
    putDirectoryEntry(f, 8, {5, 64, 0, 7492, "SMPL1", 0, 0, 1, 0, 0});
    // The root's entry: its record and the entry stamp, nothing else.
    f.entry(144 + 30 + 8 * 70, 4, 90, 0, 7635);
    f.u32(144 + 30 + 8 * 70 + 60, 1049184);
    // Records.
    std::vector<double> coefficients(751, 0.0);
    coefficients[0] = 1.5;
    coefficients[1] = -2.0;
    putMatrixRecord(f, 1084, 751, 1, coefficients);
    putMatrixRecord(f, 7114, 4, 1, {1e-37, 1e-37, 1e-37, 1e-37}); // RESID: NA throughout
    putMatrixRecord(f, 7168, 3, 1, {1, 2, 3});
    putMatrixRecord(f, 7214, 4, 1, {1.25, 1e-37, 3, 4}); // X with an NA
    f.text(7268, "[Description] Test series");
    f.entry(7294, 3, 26, 26, 7268);
    putMatrixRecord(f, 7312, 4, 1, {10, 20, 30, 40});
    putMatrixRecord(f, 7366, 2, 3, {1, 2, 3, 4, 5, 6});
    putMatrixRecord(f, 7436, 2, 2, {4, 5, 6});
    f.text(7482, "2002 2003");
    f.entry(7492, 8, 10, 10, 7482);
    f.u32(7510, 4); // n
    f.u32(7514, 1); // first
    f.u32(7518, 2); // last
    f.u32(7522, 0); // gaps
    f.u32(7526, 2); // included
    f.u32(7530, 0); // excluded by adjustments
    f.date(7534, 0, 1, 0, 2001, 1, 1);
    f.u8(7553, 1); // flags 0 1 1 0 at 7552
    f.u8(7554, 1);
    f.text(7556, "2001 2004");
    f.entry(7566, 8, 10, 10, 7556);
    f.u32(7584, 4);
    f.u32(7588, 0);
    f.u32(7592, 3);
    f.u32(7596, 0);
    f.u32(7600, 4);
    f.u32(7604, 0);
    f.date(7608, 0, 1, 0, 2001, 1, 1);
    for (int obs = 0; obs < 4; ++obs)
        f.u8(7626 + obs, 1);
    f.text(7630, "DEMO");
    f.u32(7635, 8); // n
    for (std::uint32_t k = 1; k <= 8; ++k)
        f.u32(7635 + 4 * k, k);    // the directory indices in written order
    f.entry(7671, 5, 64, 0, 7566); // the workfile sample
    f.entry(7689, 3, 5, 5, 7630);  // the name
    // 7707: an all-zero label entry.
    return f.bytes;
}

class WorkfileIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        programState() = ProgramState{};
        savedIni_ = zolvinIni().iniPath;
        savedBackup_ = zolvinIni().backupWorkfile;
        // Recent files go to the scratch folder's settings file.
        zolvinIni().iniPath = vstring(settingsFolder_.path());
        zolvinIni().backupWorkfile = false;
        platform::setStatusText("");
    }
    void TearDown() override
    {
        setCurrentWorkfile(nullptr);
        delete loaded_;
        delete wf_;
        setCurrentWorkfile(nullptr);
        zolvinIni().iniPath = savedIni_;
        zolvinIni().backupWorkfile = savedBackup_;
        clearError();
    }

    // The workfile of smallWorkfileFixture, current.
    workfile &makeSmallWorkfile()
    {
        wf_ = new workfile();
        EXPECT_TRUE(wf_->create(freqAnnual, "2001", "2004")) << errorMessageText().text();
        setCurrentWorkfile(wf_);
        (void)wf_->rename("DEMO", false, true);
        double *c = wf_->coefs()->storage();
        c[0] = 1.5;
        c[1] = -2.0;
        wf_->resid()->setConversionWord(0x0101);
        wf_->resid()->setCurrentView(1);
        wf_->resid()->setOptionByte(0, 0);

        auto *v = new Vector(3);
        v->storage()[0] = 1;
        v->storage()[1] = 2;
        v->storage()[2] = 3;
        EXPECT_TRUE(v->rename("V", true, true));
        v->setCurrentView(2);

        auto *m = new Matrix(3, 2); // 3 columns, 2 rows
        for (int i = 0; i < 6; ++i)
            m->storage()[i] = i + 1;
        EXPECT_TRUE(m->rename("M", true, true));
        m->setCurrentView(4);

        auto *s = new TriangularMatrix(2);
        s->storage()[0] = 4;
        s->storage()[1] = 5;
        s->storage()[2] = 6;
        EXPECT_TRUE(s->rename("S", true, true));

        auto *smpl = new sample(-1, nullptr);
        EXPECT_TRUE(smpl->parse("2002 2003", 0)) << errorMessageText().text();
        EXPECT_TRUE(smpl->rename("SMPL1", true, true));

        series *x = seriesServices().makeNamedSeries("X", true, true);
        const double xValues[] = {1.25, naValue, 3, 4};
        std::copy(std::begin(xValues), std::end(xValues), seriesServices().asVector(x)->storage());
        x->setLabelField(labelDescription, "Test series");
        x->setConversionWord(0x0101);
        x->setCurrentView(3);
        x->setOptionByte(0, 1);

        series *y = seriesServices().makeNamedSeries("Y", true, true);
        const double yValues[] = {10, 20, 30, 40};
        std::copy(std::begin(yValues), std::end(yValues), seriesServices().asVector(y)->storage());
        y->setConversionWord(0x0203);
        y->setOptionByte(0, 0);
        stampAtFixedTime(*wf_);
        EXPECT_FALSE(errorPending()) << errorMessageText().text();
        return *wf_;
    }

    std::string path(const char *name) const { return folder_.file(name); }

    // Loads the file through the OPEN entry point; the workfile is kept for TearDown.
    workfile *open(const std::string &file)
    {
        delete loaded_;
        loaded_ = loadWorkfileFromFile(vstring(file));
        return loaded_;
    }

    platform::ScratchFolder folder_;         // the files saved and loaded
    platform::ScratchFolder settingsFolder_; // the settings file with the recent files
    workfile *wf_ = nullptr;
    workfile *loaded_ = nullptr;
    vstring savedIni_;
    bool savedBackup_ = false;
};

// The offset of the first difference of two byte strings, or -1.
long firstDifference(const Bytes &a, const Bytes &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// ---- The file against the hand-made fixture ---------------------------------------------------

TEST_F(WorkfileIoTest, SavedFileMatchesTheHandMadeFixture)
{
    workfile &wf = makeSmallWorkfile();
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("x.zf1")), false)) << errorMessageText().text();
    const Bytes written = fileBytes(path("x.zf1"));
    const Bytes expected = smallWorkfileFixture();
    EXPECT_EQ(firstDifference(written, expected), -1);
    EXPECT_EQ(written.size(), expected.size());

    // The facts of the header, directory and root, read straight off the bytes.
    ASSERT_GE(written.size(), 200u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(written.data())), "New Vantrope Workfile");
    EXPECT_EQ(written[21], 0);
    EXPECT_EQ(written[32], 0);
    EXPECT_EQ(written[33], 0);
    EXPECT_EQ((Bytes(written.begin() + 34, written.begin() + 38)), (Bytes{0x08, 0x00, 0xB6, 0x01}));
    EXPECT_EQ(loadLE32(&written[38]), 0u);          // textPosition
    EXPECT_EQ(loadLE32(&written[42]), 0xFFFFFFFFu); // textLength -1
    EXPECT_EQ(loadLE32(&written[70 + 10]), 144u);   // the directory's position
    EXPECT_EQ(loadLE32(&written[144]), 1u);         // low
    EXPECT_EQ(loadLE32(&written[148]), 8u + 5u);    // high = n + 5 with n = 8 objects
    const std::uint32_t root = loadLE32(&written[114]);
    const std::size_t rootEntry = 144 + 30 + (root - 1) * 70;
    EXPECT_EQ(loadLE16(&written[rootEntry]), 4u);              // a root record
    EXPECT_EQ(loadLE32(&written[rootEntry + 2]), 4u * 8 + 58); // 4n + 58 bytes
    EXPECT_FALSE(wf.isModified());
}

// ---- Round trips --------------------------------------------------------------------------

using na_testing::sameValue;

// Compares the persistent objects of two workfiles: kind, shape, values,
// label, view code, option bytes 0 to 3, conversion word and time stamp.
void expectSameObjects(const workfile &expected, const workfile &actual)
{
    const objectList &list = *expected.objects();
    int persistent = 0;
    for (int i = 0; i < list.count(); ++i) {
        const nobject *want = asNamedObject(list.at(i));
        if (!want || !want->isPersistent())
            continue;
        ++persistent;
        const vstring name = want->nameText();
        SCOPED_TRACE(name.toStdString());
        const nobject *got = asNamedObject(actual.findObject(name, 0, false));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->typeCode(), want->typeCode());
        EXPECT_EQ(got->descriptionText(), want->descriptionText());
        EXPECT_EQ(got->currentView(), want->currentView());
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(got->optionByte(b), want->optionByte(b)) << "option byte " << b;
        EXPECT_EQ(got->conversionWord(), want->conversionWord());
        EXPECT_EQ(got->modificationTime(), want->modificationTime());
        EXPECT_TRUE(got->isPersistent());
        if (const auto *m = dynamic_cast<const BaseMatrix *>(want)) {
            const auto *n = dynamic_cast<const BaseMatrix *>(got);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->rowCount(), m->rowCount());
            EXPECT_EQ(n->columnCount(), m->columnCount());
            EXPECT_EQ(n->rowOrigin(), m->rowOrigin());
            EXPECT_EQ(n->flags(), m->flags());
            ASSERT_EQ(n->storedElementCount(), m->storedElementCount());
            for (int k = 0; k < m->storedElementCount(); ++k)
                EXPECT_TRUE(sameValue(n->storage()[k], m->storage()[k])) << "element " << k;
        }
        if (const auto *a = dynamic_cast<const sample *>(want)) {
            const auto *b = dynamic_cast<const sample *>(got);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(), a->text());
            EXPECT_TRUE(b->compare(*a));
        }
    }
    EXPECT_EQ(actual.objects()->countOfType(0, true), persistent);
}

TEST_F(WorkfileIoTest, LoadGivesBackTheObjectsAndASecondSaveTheSameBytes)
{
    workfile &wf = makeSmallWorkfile();
    wf.setLabelField(labelDescription, "Demo data");
    const std::string first = path("first.zf1");
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(first), false)) << errorMessageText().text();

    workfile *previous = currentWorkfile();
    workfile *back = open(first);
    ASSERT_NE(back, nullptr) << errorMessageText().text();
    EXPECT_EQ(currentWorkfile(), back);
    EXPECT_FALSE(back->isModified());
    EXPECT_EQ(workfileHoldFlag(), 0);
    EXPECT_EQ(back->nameText(), "DEMO");
    EXPECT_EQ(back->labelField(labelDescription), "Demo data");
    EXPECT_EQ(back->obsCount(), 4);
    EXPECT_EQ(back->frequency(), freqAnnual);
    EXPECT_EQ(back->currentSample()->text(), "2001 2004");
    ASSERT_NE(back->coefs(), nullptr);
    EXPECT_EQ(back->coefs()->length(), newCoefficientCount); // 751 saved, at least 750 kept
    EXPECT_NE(back->resid(), nullptr);
    ASSERT_NE(back->constant(), nullptr);
    EXPECT_EQ(seriesServices().asVector(back->constant())->storage()[3], 1.0);
    expectSameObjects(wf, *back);
    ASSERT_NE(previous, back);

    const std::string second = path("second.zf1");
    ASSERT_TRUE(saveWorkfileToFile(*back, vstring(second), false)) << errorMessageText().text();
    Bytes a = fileBytes(first);
    Bytes b = fileBytes(second);
    ASSERT_EQ(a.size(), b.size());
    // Only the workfile's own time stamp (header offset 118) may differ: the
    // load stamped the workfile, each object kept its stored time.
    std::fill(a.begin() + 118, a.begin() + 122, 0);
    std::fill(b.begin() + 118, b.begin() + 122, 0);
    EXPECT_EQ(firstDifference(a, b), -1);
    // With a label the header points at its text: "[Description] Demo data".
    const std::uint32_t textPosition = loadLE32(&a[38]);
    EXPECT_EQ(loadLE32(&a[42]), 23u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&a[textPosition])),
              "[Description] Demo data");
}

TEST_F(WorkfileIoTest, EveryRangeCreateMakesIsSavedAndLoadedBack)
{
    struct Case {
        int frequency;
        const char *start;
        const char *end;
    };
    const Case cases[] = {
        {freqUndated, "1000002", "1000002"},
        {freqAnnual, "1000001", "1000002"},
        {freqUndated, "999999999", "999999999"}, // the largest a date text names
        {freqQuarterly, "999999999:1", "999999999:4"},
        {freqFiveDay, "12/31/999999605", "1/5/999999606"}, // a Saturday start: Monday
        {freqSevenDay, "12/25/999999999", "12/31/999999999"},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.start) + " " + c.end;
        delete wf_;
        wf_ = new workfile;
        setCurrentWorkfile(wf_);
        ASSERT_TRUE(wf_->create(c.frequency, vstring(c.start), vstring(c.end))) << what;
        const std::string file = path("far.zf1");
        ASSERT_TRUE(saveWorkfileToFile(*wf_, vstring(file), false)) << what;
        workfile *back = open(file);
        ASSERT_NE(back, nullptr) << what << ": " << errorMessageText().text();
        EXPECT_EQ(back->frequency(), c.frequency) << what;
        ASSERT_EQ(back->obsCount(), wf_->obsCount()) << what;
        for (const int obs : {0, wf_->obsCount() - 1})
            EXPECT_EQ(back->dates()->obsToText(obs, 0, 0, 0), wf_->dates()->obsToText(obs, 0, 0, 0))
                << what;
        EXPECT_EQ(back->currentSample()->text(), wf_->currentSample()->text()) << what;
    }
}

TEST_F(WorkfileIoTest, SerializedSizeIsTheLengthOfTheImageWritten)
{
    workfile &wf = makeSmallWorkfile();
    for (const char *name : {"X", "Y", "M", "S", "V", "C", "SMPL1"}) {
        nobject *obj = asNamedObject(wf.findObject(name, 0, false));
        ASSERT_NE(obj, nullptr) << name;
        const Bytes image = objectImageBytes(*obj);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(obj->serializedSize(1), static_cast<int>(image.size())) << name;
    }
    // The labelled series X: header 144, record 22 + 4 x 8, label text of 26 bytes.
    EXPECT_EQ(asNamedObject(wf.findObject("X", 0, false))->serializedSize(1), 144 + 54 + 26);
}

// ---- Edge files ---------------------------------------------------------------------------

TEST_F(WorkfileIoTest, FileCutBeforeTheFinishStepIsRefused)
{
    // What a writer stopped before finish leaves: the placeholder header of
    // zeros and the records written so far.
    Bytes cut = smallWorkfileFixture();
    cut.resize(7312);
    std::fill(cut.begin(), cut.begin() + 144, 0);
    file_testing::writeFileBytes(path("cut.zf1"), cut);
    workfile *previous = currentWorkfile();
    EXPECT_EQ(open(path("cut.zf1")), nullptr);
    EXPECT_EQ(errorCode(), errNotWorkfileFormat);
    EXPECT_EQ(currentWorkfile(), previous);
}

TEST_F(WorkfileIoTest, RecordOfAnUnknownTypeGivesAPartialLoadAndThen456)
{
    Bytes bytes = smallWorkfileFixture();
    storeLE16(&bytes[144 + 30 + 2 * 70], 20); // entry 3, the vector V: type 20 is unknown
    file_testing::writeFileBytes(path("partial.zf1"), bytes);
    workfile *wf = open(path("partial.zf1"));
    ASSERT_NE(wf, nullptr);
    EXPECT_EQ(errorCode(), errPartialLoad);
    EXPECT_EQ(errorMessageText(), "File contains an object that can not be loaded. It may have "
                                  "been saved by a another version of Zolvin. A partial load "
                                  "was done.");
    clearError();
    EXPECT_EQ(wf->findObject("V", 0, false), nullptr);
    for (const char *name : {"C", "RESID", "X", "Y", "M", "S", "SMPL1"})
        EXPECT_NE(wf->findObject(name, 0, false), nullptr) << name;
    EXPECT_FALSE(wf->isModified());
}

TEST_F(WorkfileIoTest, ShortCoefficientVectorGrowsTo750AndAMissingOneIsMade)
{
    workfile &wf = makeSmallWorkfile();
    // A file whose C has 100 elements: the built-in C is swapped for a short one.
    coefficient *builtIn = wf.coefs();
    ASSERT_TRUE(wf.objects()->detachObject(builtIn));
    auto *shortC = new coefficient(vstring("C"), 100, true, true);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    for (int i = 0; i < 100; ++i)
        shortC->storage()[i] = i + 0.5;
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("c100.zf1")), false));
    // And a file without C at all.
    ASSERT_TRUE(wf.objects()->detachObject(shortC));
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("noc.zf1")), false));
    for (coefficient *c : {builtIn, shortC}) {
        c->clearName();
        delete c;
    }

    workfile *loaded = open(path("c100.zf1"));
    ASSERT_NE(loaded, nullptr) << errorMessageText().text();
    ASSERT_NE(loaded->coefs(), nullptr);
    EXPECT_EQ(loaded->coefs()->length(), 750);
    EXPECT_EQ(loaded->coefs()->storage()[0], 0.5);
    EXPECT_EQ(loaded->coefs()->storage()[99], 99.5);
    EXPECT_EQ(loaded->coefs()->storage()[100], 0.0);
    EXPECT_EQ(loaded->findObject("C", 0, false), loaded->coefs());
    EXPECT_FALSE(loaded->isModified());

    loaded = open(path("noc.zf1"));
    ASSERT_NE(loaded, nullptr) << errorMessageText().text();
    ASSERT_NE(loaded->coefs(), nullptr);
    EXPECT_EQ(loaded->coefs()->length(), newCoefficientCount);
    EXPECT_EQ(loaded->findObject("C", 0, false), loaded->coefs());
    EXPECT_TRUE(loaded->isBuiltInObject(*loaded->coefs()));
}

TEST_F(WorkfileIoTest, ObjectNamedWithAReservedWordLoadsWithAnX)
{
    Bytes bytes = smallWorkfileFixture();
    char *name = reinterpret_cast<char *>(&bytes[144 + 30 + 4 * 70 + 18]); // entry 5, Y
    std::memcpy(name, "AND", 4);
    file_testing::writeFileBytes(path("reserved.zf1"), bytes);
    workfile *wf = open(path("reserved.zf1"));
    ASSERT_NE(wf, nullptr) << errorMessageText().text();
    EXPECT_EQ(wf->findObject("AND", 0, false), nullptr);
    const object *renamed = wf->findObject("ANDX", 0, false);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->typeCode(), typeSeries);
    EXPECT_EQ(platform::statusText(), "AND is reserved - renamed to ANDX");
}

TEST_F(WorkfileIoTest, SinglePrecisionKeepsNAAndRoundsToFloat)
{
    workfile &wf = makeSmallWorkfile();
    series *x = wf.findSeries("X", false, true);
    ASSERT_NE(x, nullptr);
    double *values = seriesServices().asVector(x)->storage();
    values[0] = 0.1;   // not a float: comes back as the nearest float
    values[2] = 1e-37; // the file's NA: comes back as NA
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("single.zf1")), true));
    EXPECT_EQ(seriesStorageCode(), seriesRecordDoubles); // the setting is put back
    const Bytes bytes = fileBytes(path("single.zf1"));
    // Series records are type 10 with 4 bytes a value; C, V, M, S keep doubles.
    const std::size_t entryX = 144 + 30 + 3 * 70;
    EXPECT_EQ(loadLE16(&bytes[entryX]), 10u);
    EXPECT_EQ(loadLE32(&bytes[entryX + 6]), 16u); // trailing: 4 singles
    EXPECT_EQ(loadLE16(&bytes[144 + 30]), 12u);   // C
    EXPECT_EQ(loadLE32(&bytes[144 + 30 + 6]), 6008u);

    workfile *back = open(path("single.zf1"));
    ASSERT_NE(back, nullptr) << errorMessageText().text();
    const double *loaded = seriesServices().asVector(back->findSeries("X", false, true))->storage();
    EXPECT_EQ(loaded[0], static_cast<double>(0.1f));
    EXPECT_NE(loaded[0], 0.1);
    EXPECT_TRUE(isNA(loaded[1]));
    EXPECT_TRUE(isNA(loaded[2]));
    EXPECT_EQ(loaded[3], 4.0);
    const double *resid = seriesServices().asVector(back->resid())->storage();
    EXPECT_TRUE(isNA(resid[0]) && isNA(resid[3]));
    EXPECT_EQ(back->coefs()->storage()[0], 1.5);
}

TEST_F(WorkfileIoTest, MatrixElementOfExactly1e37ReadsBackAsNA)
{
    workfile &wf = makeSmallWorkfile();
    auto *m = dynamic_cast<Matrix *>(wf.findObject("M", 0, false));
    ASSERT_NE(m, nullptr);
    m->storage()[1] = 1e-37;
    m->storage()[2] = naValue;
    const double nextAbove = std::nextafter(1e-37, 1.0);
    m->storage()[3] = nextAbove; // the next double: a number
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("tiny.zf1")), false));
    EXPECT_EQ(m->storage()[1], 1e-37); // the object itself is left as it was
    workfile *back = open(path("tiny.zf1"));
    ASSERT_NE(back, nullptr) << errorMessageText().text();
    const auto *n = dynamic_cast<Matrix *>(back->findObject("M", 0, false));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->storage()[0], 1.0);
    EXPECT_TRUE(isNA(n->storage()[1]));
    EXPECT_TRUE(isNA(n->storage()[2]));
    EXPECT_EQ(n->storage()[3], nextAbove);
}

// The record of the named object in a workfile file, found through its directory.
struct StoredRecord {
    std::uint16_t type = 0;
    std::uint32_t trailing = 0;
    std::uint32_t position = 0;
};
StoredRecord storedRecordOf(const Bytes &file, const char *name)
{
    const std::uint32_t directory = loadLE32(&file[80]);
    const std::uint32_t low = loadLE32(&file[directory]);
    const std::uint32_t high = loadLE32(&file[directory + 4]);
    for (std::uint32_t k = low; k <= high; ++k) {
        const std::size_t at = directory + 30 + (k - low) * 70;
        if (std::string(reinterpret_cast<const char *>(&file[at + 18])) == name)
            return {loadLE16(&file[at]), loadLE32(&file[at + 6]), loadLE32(&file[at + 10])};
    }
    return {};
}

TEST_F(WorkfileIoTest, LongSeriesKeepEveryValueInBothPrecisions)
{
    // Values move between memory and the file in blocks of many thousands,
    // the blocks of a long series read by the worker pool's threads: NA, the
    // file's NA and values whose bits matter sit on both sides of block edges
    // and at the ends. The doubles load both ways: shared among the threads
    // and, with a shared read failing, read again in order.
    constexpr int count = 600003;
    wf_ = new workfile();
    ASSERT_TRUE(wf_->create(freqUndated, "1", "600003")) << errorMessageText().text();
    setCurrentWorkfile(wf_);
    series *x = seriesServices().makeNamedSeries("X", true, true);
    ASSERT_NE(x, nullptr);
    double *values = seriesServices().asVector(x)->storage();
    for (int i = 0; i < count; ++i)
        values[i] = 0.001 * i - 37.5;
    const std::pair<int, double> special[] = {
        {0, naValue},
        {1, 1e-37},
        {32767, -std::numeric_limits<double>::infinity()},
        {32768, -0.0},
        {32769, std::numeric_limits<double>::denorm_min()},
        {65535, 1e-37},
        {65536, -std::numeric_limits<double>::quiet_NaN()},
        {98303, 1e300},
        {131071, 1e-37},
        {131072, 1e-37},
        {262144, naValue},
        {count - 2, 1e-37},
        {count - 1, naValue},
    };
    for (const auto &[index, value] : special)
        values[index] = value;
    const bool shared = WorkerPool::shared().participants() > 1;
    struct Way {
        bool single;
        bool failSharedRead;
    };
    for (const Way way : {Way{false, false}, Way{false, true}, Way{true, false}}) {
        const bool single = way.single;
        SCOPED_TRACE(single ? "singles" : way.failSharedRead ? "doubles read again" : "doubles");
        clearError();
        const std::string file = path(single ? "long_single.zf1" : "long.zf1");
        ASSERT_TRUE(saveWorkfileToFile(*wf_, vstring(file), single)) << errorMessageText().text();
        const Bytes bytes = fileBytes(file);
        const StoredRecord record = storedRecordOf(bytes, "X");
        const int width = single ? 4 : 8;
        ASSERT_EQ(record.type, single ? 10 : 11);
        ASSERT_EQ(record.trailing, static_cast<std::uint32_t>(count * width));
        ASSERT_LE(record.position + 22 + record.trailing, bytes.size());
        workfile *back = nullptr;
        {
            platform::RecordingFileSystemCalls calls;
            platform::ScopedFileSystemCalls installed(calls);
            if (way.failSharedRead)
                calls.failCall(platform::FsOperation::readAt, 3, EIO);
            back = open(file);
            // X and RESID, five blocks each when the doubles are shared out;
            // where the memory's large pages end inside blocks, a series
            // takes one read more.
            const int sharedReads = calls.count(platform::FsOperation::readAt);
            if (single || !shared)
                EXPECT_EQ(sharedReads, 0);
            else if (!way.failSharedRead) {
                EXPECT_GE(sharedReads, 10);
                EXPECT_LE(sharedReads, 12);
            } else
                EXPECT_GE(sharedReads, 3);
        }
        ASSERT_NE(back, nullptr) << errorMessageText().text();
        const double *loaded =
            seriesServices().asVector(back->findSeries("X", false, true))->storage();
        int badByte = -1;
        int badValue = -1;
        for (int i = 0; i < count && (badByte < 0 || badValue < 0); ++i) {
            const double written = isNA(values[i]) ? 1e-37 : values[i];
            const std::uint8_t *at =
                &bytes[record.position + 22 + static_cast<std::size_t>(i) * width];
            const bool sameBytes =
                single ? loadLE32(at) == std::bit_cast<std::uint32_t>(static_cast<float>(written))
                       : loadLE64(at) == std::bit_cast<std::uint64_t>(written);
            if (!sameBytes && badByte < 0)
                badByte = i;
            const double kept = single ? static_cast<double>(static_cast<float>(written)) : written;
            const bool sameValue =
                kept == (single ? static_cast<double>(1e-37f) : 1e-37)
                    ? std::bit_cast<std::uint64_t>(loaded[i]) == naBits
                    : std::bit_cast<std::uint64_t>(loaded[i]) == std::bit_cast<std::uint64_t>(kept);
            if (!sameValue && badValue < 0)
                badValue = i;
        }
        EXPECT_EQ(badByte, -1) << "first value stored wrongly";
        EXPECT_EQ(badValue, -1) << "first value loaded wrongly";
    }
}

// A long series is shared out among the worker pool's threads in parts that
// end where the memory's large pages end, wherever the memory lies. For
// lengths around those ends and around the read blocks inside a part, a
// shared load and a load whose first series is read in order (its first
// shared read made to fail) give the values saved bit for bit, the file's NA
// as NA. X and RESID hold the same values, so the series read in order is
// checked whichever of them the file holds first.
TEST_F(WorkfileIoTest, SharedLoadEqualsTheLoadInOrderForLengthsAroundTheSplits)
{
    constexpr int block = 1 << 17;      // values read at a time
    constexpr int pageValues = 1 << 18; // values on one large page
    const int lengths[] = {block + 1,      pageValues - 1,     pageValues,
                           pageValues + 1, 2 * pageValues + 1, 3 * pageValues + block - 1};
    const bool shared = WorkerPool::shared().participants() > 1;
    for (const int count : lengths) {
        SCOPED_TRACE("length " + std::to_string(count));
        clearError();
        delete wf_;
        wf_ = new workfile();
        ASSERT_TRUE(wf_->create(freqUndated, "1", vstring(std::to_string(count).c_str())))
            << errorMessageText().text();
        setCurrentWorkfile(wf_);
        ASSERT_NE(seriesServices().makeNamedSeries("X", true, true), nullptr);
        const auto expected = [count](int i) {
            const bool na = i % 7 == 3 || i % 11 == 5 || i == count - 1;
            return na ? naBits : std::bit_cast<std::uint64_t>(0.5 * i - 1000.0);
        };
        for (const char *name : {"X", "RESID"}) {
            series *s = wf_->findSeries(vstring(name), false, true);
            ASSERT_NE(s, nullptr) << name;
            double *values = seriesServices().asVector(s)->storage();
            // The file's NA, or NA, often enough that every read block holds some.
            for (int i = 0; i < count; ++i)
                values[i] = i % 7 == 3              ? 1e-37
                            : expected(i) == naBits ? naValue
                                                    : std::bit_cast<double>(expected(i));
        }
        const std::string file = path("split.zf1");
        ASSERT_TRUE(saveWorkfileToFile(*wf_, vstring(file), false)) << errorMessageText().text();
        for (const bool firstInOrder : {false, true}) {
            SCOPED_TRACE(firstInOrder ? "first series read in order" : "shared");
            workfile *back = nullptr;
            {
                platform::RecordingFileSystemCalls calls;
                platform::ScopedFileSystemCalls installed(calls);
                if (firstInOrder)
                    calls.failCall(platform::FsOperation::readAt, 1, EIO);
                back = open(file);
                // A series longer than a large page crosses an end of one:
                // two parts at least, each series.
                if (shared && !firstInOrder && count > pageValues)
                    EXPECT_GE(calls.count(platform::FsOperation::readAt), 4);
            }
            ASSERT_NE(back, nullptr) << errorMessageText().text();
            for (const char *name : {"X", "RESID"}) {
                const double *loaded = seriesServices()
                                           .asVector(back->findSeries(vstring(name), false, true))
                                           ->storage();
                int bad = -1;
                for (int i = 0; i < count && bad < 0; ++i)
                    if (std::bit_cast<std::uint64_t>(loaded[i]) != expected(i))
                        bad = i;
                EXPECT_EQ(bad, -1) << "first value of " << name << " loaded wrongly";
            }
        }
    }
}

// Blocks of doubles without NA go to the file straight from the series, the
// others through the conversion: whichever blocks hold NA (none, one in the
// middle, only the last value), every stored value is the series' own bits,
// NA as 1e-37, and a value that is the file's NA is written as it is.
TEST_F(WorkfileIoTest, DoublesAreStoredAlikeWhicheverBlocksHoldNA)
{
    constexpr int count = 600003; // three blocks of writing, the last one short
    wf_ = new workfile();
    ASSERT_TRUE(wf_->create(freqUndated, "1", "600003")) << errorMessageText().text();
    setCurrentWorkfile(wf_);
    series *x = seriesServices().makeNamedSeries("X", true, true);
    ASSERT_NE(x, nullptr);
    double *values = seriesServices().asVector(x)->storage();
    const std::vector<int> cases[] = {{}, {300000}, {count - 1}, {0, 524288}};
    for (const std::vector<int> &naAt : cases) {
        SCOPED_TRACE("NA at " + std::to_string(naAt.size()) + " places, first " +
                     (naAt.empty() ? std::string("none") : std::to_string(naAt.front())));
        for (int i = 0; i < count; ++i)
            values[i] = 0.25 * i - 1000.0;
        values[5] = 1e-37;        // the file's NA in a block without NA
        values[count - 3] = -0.0; // bits that matter near the end
        for (const int at : naAt)
            values[at] = at == 524288 ? std::numeric_limits<double>::infinity() : naValue;
        clearError();
        const std::string file = path("blocks.zf1");
        ASSERT_TRUE(saveWorkfileToFile(*wf_, vstring(file), false)) << errorMessageText().text();
        const Bytes bytes = fileBytes(file);
        const StoredRecord record = storedRecordOf(bytes, "X");
        ASSERT_EQ(record.trailing, static_cast<std::uint32_t>(count * 8));
        ASSERT_LE(record.position + 22 + record.trailing, bytes.size());
        int bad = -1;
        for (int i = 0; i < count && bad < 0; ++i) {
            const double written = isNA(values[i]) ? 1e-37 : values[i];
            const std::uint8_t *at = &bytes[record.position + 22 + static_cast<std::size_t>(i) * 8];
            if (loadLE64(at) != std::bit_cast<std::uint64_t>(written))
                bad = i;
        }
        EXPECT_EQ(bad, -1) << "first value stored wrongly";
    }
}

// The file the cutting action below cuts short, and the length it leaves.
std::string fileToCut;
std::int64_t lengthLeft = 0;

void cutTheFileShort()
{
    std::filesystem::resize_file(fileToCut, static_cast<std::uintmax_t>(lengthLeft));
}

TEST_F(WorkfileIoTest, FileCutShortWhileItLoadsGivesTheEndOfFileError)
{
    // Another program cutting the file short while a long series is read in
    // shared blocks: the short blocks make the series read again in order,
    // which meets the end of the file and says so; the workfile open before
    // stays current.
    wf_ = new workfile();
    ASSERT_TRUE(wf_->create(freqUndated, "1", "300000")) << errorMessageText().text();
    setCurrentWorkfile(wf_);
    for (const char *name : {"X1", "X2", "X3"}) {
        double *values = seriesServices()
                             .asVector(seriesServices().makeNamedSeries(vstring(name), true, true))
                             ->storage();
        for (int i = 0; i < 300000; ++i)
            values[i] = i;
    }
    const std::string file = path("cut.zf1");
    ASSERT_TRUE(saveWorkfileToFile(*wf_, vstring(file), false)) << errorMessageText().text();
    const Bytes bytes = fileBytes(file);
    fileToCut = file;
    lengthLeft = static_cast<std::int64_t>(bytes.size() / 2);
    // The load's first call that reads values.
    int firstValueRead = 0;
    {
        platform::RecordingFileSystemCalls calls;
        platform::ScopedFileSystemCalls installed(calls);
        ASSERT_NE(open(file), nullptr) << errorMessageText().text();
        for (std::size_t i = 0; i < calls.calls().size() && firstValueRead == 0; ++i)
            if (calls.calls()[i].bytes >= 1000000)
                firstValueRead = static_cast<int>(i) + 1;
    }
    ASSERT_GT(firstValueRead, 0);
    setCurrentWorkfile(wf_);
    {
        platform::RecordingFileSystemCalls calls;
        platform::ScopedFileSystemCalls installed(calls);
        calls.runBeforeCall(firstValueRead, cutTheFileShort);
        EXPECT_EQ(open(file), nullptr);
    }
    EXPECT_EQ(errorCode(), errUnexpectedEndOfFile) << errorMessageText().text();
    EXPECT_EQ(currentWorkfile(), wf_);
    clearError();
}

TEST_F(WorkfileIoTest, LongSampleKeepsEveryFlag)
{
    // A sample's flags move in runs of thousands: its gaps, ends and the
    // excluded observations sit on both sides of the runs' edges.
    wf_ = new workfile();
    ASSERT_TRUE(wf_->create(freqUndated, "1", "10000")) << errorMessageText().text();
    setCurrentWorkfile(wf_);
    sample *smpl = wf_->currentSample();
    ASSERT_TRUE(smpl->parse("2 4096  4098 8192  8194 9999", 0)) << errorMessageText().text();
    const std::string file = path("long_sample.zf1");
    ASSERT_TRUE(saveWorkfileToFile(*wf_, vstring(file), false)) << errorMessageText().text();
    workfile *back = open(file);
    ASSERT_NE(back, nullptr) << errorMessageText().text();
    const sample *loaded = back->currentSample();
    EXPECT_EQ(loaded->text(), smpl->text());
    EXPECT_EQ(loaded->first(), 1);
    EXPECT_EQ(loaded->last(), 9998);
    EXPECT_EQ(loaded->included(), smpl->included());
    EXPECT_EQ(loaded->gaps(), 2);
    int firstWrong = -1;
    for (int obs = 0; obs < 10000 && firstWrong < 0; ++obs)
        if (loaded->isIncluded(obs) != smpl->isIncluded(obs))
            firstWrong = obs;
    EXPECT_EQ(firstWrong, -1);
    EXPECT_FALSE(loaded->isIncluded(4096));
    EXPECT_TRUE(loaded->isIncluded(4095));
}

TEST_F(WorkfileIoTest, KindsWithoutAWriterAreTheWrongFileType)
{
    workfile &wf = makeSmallWorkfile();
    for (const char *name : {"x.prg", "x.txt", "x", "x.zdb"}) {
        clearError();
        EXPECT_FALSE(saveWorkfileToFile(wf, vstring(path(name)), false)) << name;
        EXPECT_EQ(errorCode(), errCannotLoad) << name;
        EXPECT_EQ(errorSubject(), vstring(path(name))) << name;
    }
    clearError();
    EXPECT_TRUE(folderNames(folder_.path()).empty());
}

TEST_F(WorkfileIoTest, OpenOfAMissingFileRestoresTheCurrentWorkfile)
{
    workfile &wf = makeSmallWorkfile();
    EXPECT_EQ(open(path("missing.zf1")), nullptr);
    EXPECT_EQ(errorCode(), errFileNotFound);
    EXPECT_EQ(currentWorkfile(), &wf);
}

// ---- Saving over a file: backups and failures ---------------------------------------------

TEST_F(WorkfileIoTest, BackupKeepsThePreviousFileUnderItsBackupName)
{
    workfile &wf = makeSmallWorkfile();
    const std::string target = path("x.zf1");
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(target), false));
    const Bytes previous = fileBytes(target);
    zolvinIni().backupWorkfile = true;
    wf.coefs()->storage()[0] = 7;
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(target), false)) << errorMessageText().text();
    EXPECT_EQ(fileBytes(path("x.~f1")), previous);
    EXPECT_NE(fileBytes(target), previous);
    EXPECT_EQ(folderNames(folder_.path()), (std::vector<std::string>{"x.zf1", "x.~f1"}));
}

TEST_F(WorkfileIoTest, FailureAtEveryFileCallLeavesThePreviousFileIntact)
{
    workfile &wf = makeSmallWorkfile();
    const std::string target = path("x.zf1");
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(target), false));
    const Bytes previous = fileBytes(target);
    wf.coefs()->storage()[0] = 7;
    for (const bool backups : {false, true}) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        zolvinIni().backupWorkfile = backups;
        platform::RecordingFileSystemCalls calls;
        platform::ScopedFileSystemCalls installed(calls);
        bool failed = true;
        int n = 1;
        for (; failed && n < 500; ++n) {
            file_testing::writeFileBytes(target, previous);
            std::filesystem::remove(path("x.~f1"));
            clearError();
            calls.reset();
            calls.failCall(platform::FsOperation::any, n, ENOSPC);
            const bool saved = saveWorkfileToFile(wf, vstring(target), false);
            failed = calls.failureHappened();
            // A save either completes or reports its failure and changes nothing.
            EXPECT_NE(saved, errorPending()) << "call " << n;
            const Bytes now = fileBytes(target);
            if (saved)
                EXPECT_NE(now, previous) << "call " << n;
            else
                EXPECT_EQ(now, previous) << "call " << n;
            // No temporary is left; a backup, when there is one, is the previous file.
            for (const std::string &name : folderNames(folder_.path())) {
                EXPECT_TRUE(name == "x.zf1" || (backups && name == "x.~f1"))
                    << "call " << n << " left " << name;
            }
            if (backups && std::filesystem::exists(path("x.~f1"))) {
                EXPECT_EQ(fileBytes(path("x.~f1")), previous) << "call " << n;
            }
        }
        EXPECT_GT(n, 10); // the walk went through the calls of a save
        EXPECT_LT(n, 500);
        clearError();
    }
}

// A break (Ctrl-C, SIGTERM) raised before each file call of a save: either the
// save stops with error 1 and the previous file, its backup and the folder are
// as before, or it replaced the file and the command reports success; never
// both, and no temporary is left.
TEST_F(WorkfileIoTest, BreakAtEveryFileCallAgreesWithTheFileOnDisk)
{
    workfile &wf = makeSmallWorkfile();
    const std::string target = path("x.zf1");
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(target), false));
    const Bytes previous = fileBytes(target);
    wf.coefs()->storage()[0] = 7;
    const std::string settingsFile = settingsFolder_.file("Zolvin32.ini");
    platform::installReplaceCheck(platform::isBreakRequested);
    for (const bool backups : {false, true}) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        zolvinIni().backupWorkfile = backups;
        platform::RecordingFileSystemCalls calls;
        platform::ScopedFileSystemCalls installed(calls);
        int stopped = 0;
        int n = 1;
        for (; n < 500; ++n) {
            file_testing::writeFileBytes(target, previous);
            std::filesystem::remove(path("x.~f1"));
            std::filesystem::remove(settingsFile);
            clearError();
            platform::takeBreakRequest();
            calls.reset();
            calls.runBeforeCall(n, platform::requestBreak);
            const bool saved = saveWorkfileToFile(wf, vstring(target), false);
            const bool reached = static_cast<int>(calls.calls().size()) >= n;
            // The command's own check after it ran, as the interpreter makes it.
            const bool succeeded = checkBreakAfterCommand() == 0;
            EXPECT_FALSE(platform::isBreakRequested()) << "call " << n;
            const Bytes now = fileBytes(target);
            if (succeeded) {
                EXPECT_TRUE(saved) << "call " << n;
                EXPECT_NE(now, previous) << "call " << n;
                // A break after the file was replaced does not keep it off the recent files.
                const Bytes settings = fileBytes(settingsFile);
                EXPECT_NE(std::string(settings.begin(), settings.end()).find(target),
                          std::string::npos)
                    << "call " << n;
            } else {
                ++stopped;
                EXPECT_EQ(errorCode(), errUserBreak) << "call " << n;
                EXPECT_EQ(now, previous) << "call " << n;
                EXPECT_FALSE(std::filesystem::exists(path("x.~f1")) &&
                             fileBytes(path("x.~f1")) != previous)
                    << "call " << n;
            }
            for (const std::string &name : folderNames(folder_.path()))
                EXPECT_TRUE(name == "x.zf1" || (backups && name == "x.~f1"))
                    << "call " << n << " left " << name;
            if (!reached)
                break; // the break came after the last call: the save was done
        }
        EXPECT_GT(stopped, 3); // breaks before the rename stopped the save
        EXPECT_LT(n, 500);
    }
    platform::installReplaceCheck(nullptr);
    platform::takeBreakRequest();
    clearError();
}

TEST_F(WorkfileIoTest, ReadOnlyFolderLeavesThePreviousFile)
{
    workfile &wf = makeSmallWorkfile();
    const std::string target = path("x.zf1");
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(target), false));
    for (const bool backups : {false, true}) {
        zolvinIni().backupWorkfile = backups;
        clearError();
        // A save that succeeds shows which call changes the folder first.
        file_testing::NumberedCall change;
        {
            platform::RecordingFileSystemCalls calls;
            platform::ScopedFileSystemCalls installed(calls);
            ASSERT_TRUE(saveWorkfileToFile(wf, vstring(target), false)) << backups;
            change = file_testing::firstFolderChange(calls, target);
        }
        ASSERT_GT(change.number, 0) << backups;
        std::filesystem::remove(path("x.~f1"));
        const Bytes previous = fileBytes(target);
        // A folder the user may not write refuses that call.
        platform::RecordingFileSystemCalls calls;
        platform::ScopedFileSystemCalls installed(calls);
        calls.failCall(change.operation, change.number, EACCES);
        EXPECT_FALSE(saveWorkfileToFile(wf, vstring(target), false)) << backups;
        EXPECT_TRUE(calls.failureHappened()) << backups;
        EXPECT_TRUE(errorPending()) << backups;
        EXPECT_EQ(fileBytes(target), previous) << backups;
        EXPECT_EQ(folderNames(folder_.path()), (std::vector<std::string>{"x.zf1"})) << backups;
    }
}

// ---- Damaged files ------------------------------------------------------------------------

// Loads the bytes into a fresh workfile; false with the error pending (456
// after a partial load).
bool loadBytes(const Bytes &bytes)
{
    workfile wf;
    return loadWorkfileStream(wf, std::make_unique<MemorySpec>(bytes));
}

TEST_F(WorkfileIoTest, InconsistentFilesAreRefused)
{
    struct Case {
        const char *what;
        std::size_t offset;
        std::uint32_t value;
        int error;
    };
    const std::size_t entry = 144 + 30;
    const Case cases[] = {
        {"more observations than the series have", 140, 5, errReadingFile},
        {"no observations", 140, 0, errNotWorkfileFormat},
        {"a range that is no date structure", 122, 9, errNotWorkfileFormat},
        {"root index 0", 114, 0, errNotWorkfileFormat},
        {"root index outside the directory", 114, 14, errDirectoryIndexRange},
        {"root entry of an object", 114, 1, errNotWorkfileFormat},
        {"root count against its size", 7635, 9, errReadingFile},
        {"root index outside the directory", 7639, 99, errDirectoryIndexRange},
        {"directory past the end", 70 + 10, 7700, errUnexpectedEndOfFile},
        {"directory of a billion entries", 148, 1000000000, errUnexpectedEndOfFile},
        {"matrix rows against its count", 7366, 3, errReadingFile},
        {"sym that is not square", 7436 + 4, 3, errReadingFile},
        {"vector of two dimensions", 7168 + 4, 2, errReadingFile},
        {"series values past the end", entry + 3 * 70 + 2, 100000, errUnexpectedEndOfFile},
        {"series trailing part against its count", 7214 + 16, 5, errReadingFile},
        {"two objects of one name", entry + 4 * 70 + 18, 'X', errNotWorkfileFormat},
        {"workfile sample of another length", 7584, 5, errReadingFile},
    };
    for (const Case &c : cases) {
        clearError();
        Bytes bytes = smallWorkfileFixture();
        if (c.offset == entry + 4 * 70 + 18)
            bytes[c.offset] = static_cast<std::uint8_t>(c.value);
        else if (c.offset == 122)
            storeLE16(&bytes[c.offset], static_cast<std::uint16_t>(c.value));
        else
            storeLE32(&bytes[c.offset], c.value);
        EXPECT_FALSE(loadBytes(bytes)) << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what << ": " << errorMessageText().text();
    }
}

TEST_F(WorkfileIoTest, SampleOfAnotherLengthThanTheWorkfileIsRefused)
{
    // Samples are read over the workfile's series: one of 10 observations in
    // a workfile of 4 would read past their ends.
    workfile &wf = makeSmallWorkfile();
    auto *wide = new sample(10, wf.dates());
    ASSERT_TRUE(wide->rename("WIDE", true, true));
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("wide.zf1")), false));
    EXPECT_EQ(open(path("wide.zf1")), nullptr);
    EXPECT_EQ(errorCode(), errReadingFile);
    EXPECT_EQ(errorDetail(), "SAMPLE WIDE has 10 observations, the workfile 4");
    EXPECT_EQ(currentWorkfile(), &wf);
}

// Files that fit together byte for byte but say what no command could have
// made: each is refused with the format error, no workfile stays open and no
// file is written. They are made from the hand-made fixture, one change each.
TEST_F(WorkfileIoTest, CraftedFilesThatSayTheImpossibleAreRefused)
{
    struct Case {
        const char *what;
        void (*craft)(Bytes &bytes);
        int error;
    };
    constexpr std::size_t entry = 144 + 30;
    constexpr std::size_t rangeYear = 122 + 6;
    constexpr std::size_t sampleRecord = 7566; // the workfile sample: n, first, last at 18, 22, 26
    const Case cases[] = {
        {"a range of negative years",
         [](Bytes &b) { storeLE32(&b[rangeYear], static_cast<std::uint32_t>(-5)); },
         errNotWorkfileFormat},
        {"an undated range starting at -1",
         [](Bytes &b) {
             storeLE16(&b[122], freqUndated);
             storeLE32(&b[rangeYear], static_cast<std::uint32_t>(-1));
         },
         errNotWorkfileFormat},
        {"a year that no date text names", [](Bytes &b) { storeLE32(&b[rangeYear], 50); },
         errNotWorkfileFormat},
        {"a range ending past nine-digit years",
         [](Bytes &b) { storeLE32(&b[rangeYear], 999999998); }, errNotWorkfileFormat},
        {"a reversed range (a negative count)",
         [](Bytes &b) { storeLE32(&b[140], static_cast<std::uint32_t>(-3)); },
         errNotWorkfileFormat},
        {"a workfile sample ending past the range",
         [](Bytes &b) { storeLE32(&b[sampleRecord + 26], 7); }, errNotWorkfileFormat},
        {"a workfile sample ending before it starts",
         [](Bytes &b) {
             storeLE32(&b[sampleRecord + 22], 3);
             storeLE32(&b[sampleRecord + 26], 1);
         },
         errNotWorkfileFormat},
        {"a workfile sample on other dates than the range",
         [](Bytes &b) { storeLE32(&b[sampleRecord + 42 + 6], 1990); }, errNotWorkfileFormat},
        {"a named sample ending past the range", [](Bytes &b) { storeLE32(&b[7492 + 26], 9); },
         errReadingFile},
        {"a sample text of marks only", [](Bytes &b) { std::memcpy(&b[7556], "::: :::::", 9); },
         errNotWorkfileFormat},
        {"a sample text that is the file's magic",
         [](Bytes &b) { std::memcpy(&b[7556], "New Vantr", 9); }, errNotWorkfileFormat},
        {"a sample text ending before it starts",
         [](Bytes &b) { std::memcpy(&b[7556], "2004 2001", 9); }, errNotWorkfileFormat},
        {"a sample text past the range", [](Bytes &b) { std::memcpy(&b[7556], "2001 2005", 9); },
         errNotWorkfileFormat},
        {"a sample text without its end", [](Bytes &b) { std::memcpy(&b[7556], "2001     ", 9); },
         errNotWorkfileFormat},
        {"a sample text of blanks", [](Bytes &b) { std::memcpy(&b[7556], "         ", 9); },
         errNotWorkfileFormat},
        {"a sample text that names a stored sample",
         [](Bytes &b) { std::memcpy(&b[7556], "SMPL1    ", 9); }, errNotWorkfileFormat},
        {"a named sample's text of letters",
         [](Bytes &b) { std::memcpy(&b[7482], "ABC DEFGH", 9); }, errReadingFile},
        {"a named sample's text ending before it starts",
         [](Bytes &b) { std::memcpy(&b[7482], "2003 2002", 9); }, errReadingFile},
        {"series longer than the range", [](Bytes &b) { storeLE32(&b[140], 3); }, errReadingFile},
        {"two objects of one name", [](Bytes &b) { b[entry + 4 * 70 + 18] = 'X'; },
         errNotWorkfileFormat},
        {"a name that is no object name",
         [](Bytes &b) { std::memcpy(&b[entry + 3 * 70 + 18], "1X", 3); }, errNotWorkfileFormat},
        {"a name with a blank", [](Bytes &b) { std::memcpy(&b[entry + 18], "C D", 4); },
         errNotWorkfileFormat},
        {"C stored as not persistent", [](Bytes &b) { b[entry + 64] = 0; }, errReadingFile},
        {"a series stored as a matrix", [](Bytes &b) { storeLE16(&b[entry + 3 * 70 + 58], 41); },
         errReadingFile},
    };
    workfile &wf = makeSmallWorkfile();
    for (const Case &c : cases) {
        clearError();
        Bytes bytes = smallWorkfileFixture();
        c.craft(bytes);
        const std::string file = path("crafted.zf1");
        file_testing::writeFileBytes(file, bytes);
        const std::vector<std::string> before = folderNames(folder_.path());
        EXPECT_EQ(open(file), nullptr) << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what << ": " << errorMessageText().text();
        EXPECT_EQ(currentWorkfile(), &wf) << c.what;
        EXPECT_EQ(workfileHoldFlag(), 0) << c.what;
        EXPECT_EQ(folderNames(folder_.path()), before) << c.what;
        EXPECT_EQ(fileBytes(file), bytes) << c.what;
    }
    // A refused sample text is named with SMPL's reason.
    clearError();
    Bytes reversed = smallWorkfileFixture();
    std::memcpy(&reversed[7482], "2003 2002", 9);
    file_testing::writeFileBytes(path("crafted.zf1"), reversed);
    EXPECT_EQ(open(path("crafted.zf1")), nullptr);
    EXPECT_EQ(errorDetail(), "SAMPLE SMPL1 has a text SMPL refuses (Range error in SMPL)");
    // The fixture itself loads: each refusal is the one change's doing.
    clearError();
    file_testing::writeFileBytes(path("crafted.zf1"), smallWorkfileFixture());
    EXPECT_NE(open(path("crafted.zf1")), nullptr) << errorMessageText().text();
}

// Ranges CREATE makes at the edges of what date texts name load back.
TEST_F(WorkfileIoTest, RangesAtTheEdgesOfDateTextsRoundTrip)
{
    struct Case {
        int frequency;
        const char *start;
        const char *end;
    };
    const Case cases[] = {
        {freqUndated, "0", "3"},
        {freqAnnual, "100", "103"},
        {freqAnnual, "999996", "999999"},
        {freqFiveDay, "12/31/1989", "1/5/1990"},
        {freqWeekly, "2/29/2000", "3/30/2000"},
    };
    for (const Case &c : cases) {
        clearError();
        setCurrentWorkfile(nullptr);
        workfile made;
        ASSERT_TRUE(made.create(c.frequency, c.start, c.end))
            << c.start << ": " << errorMessageText().text();
        ASSERT_TRUE(saveWorkfileToFile(made, vstring(path("edge.zf1")), false)) << c.start;
        workfile *back = open(path("edge.zf1"));
        ASSERT_NE(back, nullptr) << c.start << ": " << errorMessageText().text();
        EXPECT_EQ(back->obsCount(), made.obsCount()) << c.start;
        EXPECT_EQ(back->currentSample()->text(), made.currentSample()->text()) << c.start;
    }
}

// Makes the settings' "DateFormat" the order of date texts while it lives;
// the setting and the default order come back after.
class DateFormatSetting {
public:
    DateFormatSetting() : saved_(zolvinIni().dateFormat)
    {
        setDateDisplayOptionsSource(&fromSettings);
    }
    ~DateFormatSetting()
    {
        zolvinIni().dateFormat = saved_;
        setDateDisplayOptionsSource(nullptr);
    }
    DateFormatSetting(const DateFormatSetting &) = delete;
    DateFormatSetting &operator=(const DateFormatSetting &) = delete;
    void setDayFirst(bool dayFirst) { zolvinIni().dateFormat = dayFirst ? 1 : 0; }

private:
    static DateDisplayOptions fromSettings()
    {
        return {zolvinIni().dateFormat == 1, zolvinIni().freqInDateFormat};
    }
    int saved_;
};

// A 7-day date (observation 0 is 12/01/1989) as a session of the order writes it.
vstring dailyText(const workfile &wf, int obs, bool dayFirst)
{
    return wf.dates()->obsToText(obs, 0, 0, dayFirst ? 1 : 0);
}

// Daily dates are written in the day/month order of the session that saves
// them. Saved under one "DateFormat" and loaded under the other, the workfile
// sample (12/31/1989 reads in one order only) and a named sample (1/05/1990
// and 1/06/1990 read both ways; the stored observations tell which was meant)
// keep their observations, and their texts are written in the loading order,
// so that a later RANGE sets them from their texts as they were.
TEST_F(WorkfileIoTest, SampleTextsSavedUnderOneDateOrderLoadUnderTheOther)
{
    DateFormatSetting setting;
    constexpr int newYearsEve = 30; // 12/31/1989
    constexpr int fifthOfJanuary = 35;
    for (const bool savedDayFirst : {false, true}) {
        const bool loadDayFirst = !savedDayFirst;
        const std::string what = savedDayFirst ? "saved day first" : "saved month first";
        clearError();
        setting.setDayFirst(savedDayFirst);
        setCurrentWorkfile(nullptr);
        workfile made;
        ASSERT_TRUE(made.create(freqSevenDay, savedDayFirst ? "1/12/1989" : "12/01/1989",
                                savedDayFirst ? "31/12/1990" : "12/31/1990"))
            << what << ": " << errorMessageText().text();
        setCurrentWorkfile(&made);
        const vstring workfileText = dailyText(made, newYearsEve, savedDayFirst) + " " +
                                     dailyText(made, fifthOfJanuary, savedDayFirst);
        ASSERT_TRUE(made.currentSample()->parse(workfileText, 0)) << what;
        auto *ambiguous = new sample(-1, nullptr);
        ASSERT_TRUE(
            ambiguous->parse(savedDayFirst ? "5/01/1990 6/01/1990" : "1/05/1990 1/06/1990", 0))
            << what;
        ASSERT_TRUE(ambiguous->rename("AMBIG", true, true));
        ASSERT_EQ(ambiguous->first(), fifthOfJanuary) << what;
        ASSERT_TRUE(saveWorkfileToFile(made, vstring(path("daily.zf1")), false)) << what;

        setting.setDayFirst(loadDayFirst);
        workfile *back = open(path("daily.zf1"));
        ASSERT_NE(back, nullptr) << what << ": " << errorMessageText().text();
        setCurrentWorkfile(back);
        sample &range = *back->currentSample();
        auto *named = dynamic_cast<sample *>(back->findObject("AMBIG", typeSample, false));
        ASSERT_NE(named, nullptr) << what;
        const auto expectObservations = [&](const char *step) {
            EXPECT_EQ(range.first(), newYearsEve) << what << ", " << step;
            EXPECT_EQ(range.last(), fifthOfJanuary) << what << ", " << step;
            EXPECT_EQ(range.included(), 6) << what << ", " << step;
            EXPECT_EQ(range.text().toStdString(),
                      (dailyText(*back, newYearsEve, loadDayFirst) + " " +
                       dailyText(*back, fifthOfJanuary, loadDayFirst))
                          .toStdString())
                << what << ", " << step;
            EXPECT_EQ(named->first(), fifthOfJanuary) << what << ", " << step;
            EXPECT_EQ(named->last(), fifthOfJanuary + 1) << what << ", " << step;
            EXPECT_EQ(named->included(), 2) << what << ", " << step;
            EXPECT_EQ(named->text().toStdString(),
                      loadDayFirst ? "5/01/1990 6/01/1990" : "1/05/1990 1/06/1990")
                << what << ", " << step;
        };
        expectObservations("after LOAD");
        // RANGE sets every sample from its text again.
        ASSERT_TRUE(back->setRange(loadDayFirst ? "1/12/1989" : "12/01/1989",
                                   loadDayFirst ? "31/12/1991" : "12/31/1991", false))
            << what << ": " << errorMessageText().text();
        EXPECT_EQ(back->obsCount(), 761) << what;
        expectObservations("after RANGE");
        ASSERT_TRUE(named->refresh()) << what;
        expectObservations("after a refresh");
        setCurrentWorkfile(nullptr);
    }
}

// A stored text whose observations agree with neither reading of its dates
// is refused: 51 for the workfile sample, 47 for a named one.
TEST_F(WorkfileIoTest, SampleTextThatNamesOtherObservationsInBothOrdersIsRefused)
{
    DateFormatSetting setting;
    struct Case {
        bool named;
        const char *text; // written month first
        int error;
        const char *detail[2]; // loaded month first, day first
    };
    constexpr const char *disagrees = " has a text that names other observations than it holds";
    const std::string workfileDetail = std::string("the workfile sample") + disagrees;
    const std::string namedDetail = std::string("SAMPLE CRAFTED") + disagrees;
    const Case cases[] = {
        {false,
         "1/05/1990 1/06/1990",
         errNotWorkfileFormat,
         {workfileDetail.c_str(), workfileDetail.c_str()}},
        {true, "1/05/1990 1/06/1990", errReadingFile, {namedDetail.c_str(), namedDetail.c_str()}},
        // Refused in both orders: the reason is the loading session's.
        {true,
         "12/31/1989 13/01/1990",
         errReadingFile,
         {"SAMPLE CRAFTED has a text SMPL refuses (Illegal date 13/01/1990)",
          "SAMPLE CRAFTED has a text SMPL refuses (Illegal date 12/31/1989)"}},
    };
    for (const Case &c : cases) {
        for (const bool loadDayFirst : {false, true}) {
            clearError();
            setting.setDayFirst(false);
            setCurrentWorkfile(nullptr);
            workfile made;
            ASSERT_TRUE(made.create(freqSevenDay, "12/01/1989", "12/31/1990"));
            setCurrentWorkfile(&made);
            sample *crafted = made.currentSample();
            if (c.named) {
                crafted = new sample(-1, nullptr);
                ASSERT_TRUE(crafted->rename("CRAFTED", true, true));
            }
            // Observations 40 and 41 (1/10/1990 and 1/11/1990) under a text naming others.
            crafted->setRange(40, 41);
            crafted->restoreFromRecord(vstring(c.text), 40, 41, 0, 2, 0);
            ASSERT_TRUE(saveWorkfileToFile(made, vstring(path("crafted.zf1")), false));

            setting.setDayFirst(loadDayFirst);
            EXPECT_EQ(open(path("crafted.zf1")), nullptr) << c.text << " " << loadDayFirst;
            EXPECT_EQ(errorCode(), c.error) << c.text << " " << loadDayFirst;
            EXPECT_EQ(errorDetail().toStdString(), c.detail[loadDayFirst ? 1 : 0])
                << c.text << " " << loadDayFirst;
            EXPECT_EQ(currentWorkfile(), &made);
            setCurrentWorkfile(nullptr);
        }
    }
}

TEST_F(WorkfileIoTest, TruncatedAndBitFlippedFilesFailCleanly)
{
    workfile &wf = makeSmallWorkfile();
    wf.setLabelField(labelDescription, "Demo data");
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("single.zf1")), true));
    const std::vector<Bytes> files = {smallWorkfileFixture(), fileBytes(path("single.zf1"))};
    setCurrentWorkfile(nullptr);
    for (const Bytes &file : files) {
        for (std::size_t size = 0; size < file.size(); ++size) {
            clearError();
            EXPECT_FALSE(loadBytes(Bytes(file.begin(), file.begin() + static_cast<long>(size))))
                << "cut at " << size;
            EXPECT_TRUE(errorPending()) << "cut at " << size;
        }
        // Every bit outside the values of C, and one bit in 64 inside them.
        const std::size_t valuesStart = 1084 + 22;
        const std::size_t valuesEnd = 1084 + 6030;
        for (std::size_t bit = 0; bit < file.size() * 8; ++bit) {
            const std::size_t at = bit / 8;
            if (at >= valuesStart && at < valuesEnd && bit % 64 != 0)
                continue;
            clearError();
            Bytes flipped = file;
            flipped[at] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            // Loaded without an error, or refused with one.
            const bool loaded = loadBytes(flipped);
            EXPECT_NE(loaded, errorPending()) << "bit " << bit;
        }
    }
    EXPECT_EQ(currentWorkfile(), nullptr);
    EXPECT_EQ(workfileHoldFlag(), 0);
}

// The seeds of the fuzz target workfile_reader_fuzz are files this program
// writes; each must load. With ZOLVIN_FUZZ_SEED_DIR set they are written
// there (into workfile/store/fuzz_corpus/workfile_reader_fuzz/).
TEST_F(WorkfileIoTest, FuzzSeedsAreWorkfilesThatLoad)
{
    workfile &wf = makeSmallWorkfile();
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("small.zf1")), false));
    wf.setLabelField(labelDescription, "Demo data");
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("single.zf1")), true));
    Bytes partial = fileBytes(path("small.zf1"));
    storeLE16(&partial[144 + 30 + 2 * 70], 20); // V of an unknown record type
    setCurrentWorkfile(nullptr);
    workfile bare;
    ASSERT_TRUE(bare.create(freqQuarterly, "1990", "1991"));
    ASSERT_TRUE(saveWorkfileToFile(bare, vstring(path("bare.zf1")), false));
    const std::vector<std::pair<const char *, Bytes>> seeds = {
        {"small_workfile", fileBytes(path("small.zf1"))},
        {"single_precision_labelled", fileBytes(path("single.zf1"))},
        {"partial_load", partial},
        {"bare_workfile", fileBytes(path("bare.zf1"))},
    };
    const char *folder = std::getenv("ZOLVIN_FUZZ_SEED_DIR");
    for (const auto &[name, bytes] : seeds) {
        clearError();
        const bool loaded = loadBytes(bytes);
        EXPECT_TRUE(loaded || errorCode() == errPartialLoad)
            << name << ": " << errorMessageText().text();
        if (folder)
            file_testing::writeFileBytes(std::string(folder) + "/" + name, bytes);
    }
    clearError();
}

// ---- One object into a holding workfile -------------------------------------------------

// A group as the group layer will write it (record type 30: first the entry
// of its member names text), standing in until groups exist. Its reader notes
// whether the members were already in the workfile when the group was built.
class TestGroup final : public nobject {
public:
    int typeCode() const override { return typeGroup; }
};
bool membersPresentWhenBuilt = false;

bool writeTestGroup(object &obj, workIOFile &file, ObjEntry &entry)
{
    diskBuffer buffer(file, recordSeriesList, groupRecordBytes(-1, -1));
    buffer.putString("X Y");
    buffer.putInt16(-1); // no report specification
    buffer.putInt16(2);
    buffer.putString("");
    return buffer.writeRecord(entry, nullptr, 0);
}

object *readTestGroup(diskBuffer &buffer)
{
    workfile *wf = currentWorkfile();
    membersPresentWhenBuilt =
        wf && wf->findObject("X", typeSeries, false) && wf->findObject("Y", typeSeries, false);
    return new TestGroup();
}

TEST_F(WorkfileIoTest, OneObjectLoadsIntoAHoldingWorkfileWithItsMembers)
{
    registerRecordWriter(typeGroup, writeTestGroup);
    registerRecordReader(recordSeriesList, readTestGroup);
    workfile &wf = makeSmallWorkfile();
    auto *group = new TestGroup();
    ASSERT_TRUE(group->rename("G", true, true));
    ASSERT_TRUE(saveWorkfileToFile(wf, vstring(path("group.zf1")), false));

    workfile holding;
    ASSERT_TRUE(holding.makeLists(newWorkfileObjectRoom));
    CurrentWorkfileSwitch makeCurrent(&holding);
    // The path is completed with the extension.
    const object *g = loadObjectFromWorkfileFile(holding, vstring(path("group")), "G");
    ASSERT_NE(g, nullptr) << errorMessageText().text();
    EXPECT_TRUE(membersPresentWhenBuilt);
    EXPECT_EQ(holding.findObject("G", 0, false), g);
    EXPECT_NE(holding.findObject("X", typeSeries, false), nullptr);
    EXPECT_NE(holding.findObject("Y", typeSeries, false), nullptr);
    EXPECT_EQ(holding.findObject("M", 0, false), nullptr);
    EXPECT_EQ(holding.obsCount(), 4);
    ASSERT_NE(holding.dates(), nullptr);
    EXPECT_EQ(holding.dates()->frequency, freqAnnual);
    EXPECT_EQ(holding.dates()->baseDate[0], 2001);

    // A series alone, with its label; an existing name is not loaded again.
    const auto *m = dynamic_cast<const Matrix *>(
        loadObjectFromWorkfileFile(holding, vstring(path("group.zf1")), "M"));
    ASSERT_NE(m, nullptr) << errorMessageText().text();
    EXPECT_EQ(m->storage()[5], 6.0);
    EXPECT_EQ(asNamedObject(holding.findObject("X", 0, false))->labelField(labelDescription),
              "Test series");
    // Names compare with their letter case.
    for (const char *name : {"m", "NOPE"}) {
        clearError();
        EXPECT_EQ(loadObjectFromWorkfileFile(holding, vstring(path("group.zf1")), name), nullptr);
        EXPECT_EQ(errorCode(), errObjectNotFound) << name;
        EXPECT_EQ(errorMessageText().toStdString(), std::string(name) + " was not found") << name;
    }
    clearError();
    registerRecordWriter(typeGroup, nullptr);
    registerRecordReader(recordSeriesList, nullptr);
}

} // namespace
} // namespace zolvin
