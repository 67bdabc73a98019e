// graph_metafile_test.cpp: graphs exported as metafiles, read back by the test reader of the
// record stream: sizes, contents, names, the dialog road, failures, the clipboard and rich text.
#include "graph/graph_metafile.h"

#include "core/dates/sample.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/graph_records.h"
#include "graph/paint_thread.h"
#include "output/output_filter.h"
#include "output/spool.h"
#include "platform/fs/file_system_calls.h"
#include "platform/testing/metafile_reader.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace zolvin {
namespace {

using metafile_testing::MetafileReading;
using metafile_testing::readEnhancedMetafile;
using metafile_testing::readPlaceableMetafile;

// The Nile's annual flows of 1871-1970 (R's datasets::Nile).
std::vector<double> metafileNileFlows()
{
    const std::string folder = std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/";
    std::istringstream csv(file_testing::fileText(folder + "nile.csv"));
    std::string line;
    // The first line is read and dropped before the loop, so it is not parsed as a number. For a
    // row such as "1871,1120" the comma is at 4 and stod reads from 5; in a row without a comma
    // npos + 1 wraps to 0 and the row is read from its start.
    std::getline(csv, line);
    std::vector<double> flows;
    while (std::getline(csv, line))
        flows.push_back(std::stod(line.substr(line.find(',') + 1)));
    return flows;
}

// Builds the graph the tests share: one series named NILE over 100 annual observations, so the
// sample runs from 1871 to 1970. The count given to sample has to match the length of the column.
// The default record is built before the graph is constructed.
std::unique_ptr<Graph> nileLineGraph()
{
    buildDefaultRecord();
    auto graph = std::make_unique<Graph>(graphTypeLine, nullptr, nullptr);
    const vstring names[1] = {vstring("NILE")};
    const std::vector<std::vector<double>> columns{metafileNileFlows()};
    vstring first("1871");
    graph->fillFromColumns(sample(freqAnnual, first, 100), columns, names);
    return graph;
}

std::vector<std::uint8_t> asBytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

// A scratch folder as the folder relative names use, the settings and hooks put back after.
class GraphMetafiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A pending error makes the layout and drawing of labels and legend return at once, so one
        // left over from an earlier test would spoil the pictures made here.
        clearError();
        saved_ = zolvinIni();
        zolvinIni().currentFolder = vstring(folder_.path().c_str());
        folderPath() = folder_.path();
        // The hook is a plain function pointer, so its replacement cannot capture the fixture. The
        // lambda reads the folder through the static folderPath() instead, which has to be set
        // before a test resolves a relative name.
        savedDirectory_ = storeHooks().defaultDirectory;
        storeHooks().defaultDirectory = [] { return vstring(folderPath().c_str()); };
        savedHooks_ = workfileHooks();
        // Dialogs count as allowed and are run directly in the calling thread, so a test can look
        // at the outcome as soon as the command returns.
        workfileHooks().canShowDialog = [] { return true; };
        workfileHooks().executeDialog = [](const std::function<int()> &dialog) { return dialog(); };
        // The clipboard outlives a single test, so it is emptied here and the formats found later
        // come from the test itself.
        platform::emptyClipboard();
    }
    void TearDown() override
    {
        // Only the settings changed by this fixture and its tests are put back, field by field,
        // from the copy SetUp took. A test that changes another setting needs a line here as well.
        zolvinIni().currentFolder = saved_.currentFolder;
        zolvinIni().metafileKern = saved_.metafileKern;
        zolvinIni().metafileColor = saved_.metafileColor;
        zolvinIni().metafileDialog = saved_.metafileDialog;
        zolvinIni().metafileFourth = saved_.metafileFourth;
        storeHooks().defaultDirectory = savedDirectory_;
        workfileHooks() = savedHooks_;
        clearError();
    }
    static std::string &folderPath()
    {
        static std::string path;
        return path;
    }
    std::string file(const char *name) const { return folder_.file(name); }
    // Lists the whole scratch folder. Comparing the full list, not just looking for the expected
    // file, is what shows up a temporary left behind by an export.
    std::vector<std::string> names() const { return file_testing::folderNames(folder_.path()); }

    platform::ScratchFolder folder_;
    TZolvinIni saved_;
    vstring (*savedDirectory_)() = nullptr;
    WorkfileHooks savedHooks_;
};

TEST(MetafileSizes, WideGraphsAreHeldToTheFormatsWidestPicture)
{
    // A 12 x 3 inch graph (86400 x 21600 units of 1/7200 inch): 10 x 2.5
    // inches as EMF, 8 x 2 as WMF; a 4 x 3 one stays as it is.
    const MetafileInches enhanced = metafileInches(86400, 21600, 10);
    // 86400 / 7200 is 12 inches, more than the 10 allowed, so both sides shrink by 10/12 and the
    // height goes from 3 to 2.5. At 192 units an inch that gives 1920 x 480.
    EXPECT_DOUBLE_EQ(enhanced.width, 10);
    EXPECT_DOUBLE_EQ(enhanced.height, 2.5);
    // Frame 2540 x 10 + 150 by 2540 x 2.5 + 150 hundredths of a millimetre.
    EXPECT_EQ(enhancedMetafileFrame(enhanced), (platform::Rect{-150, -150, 25550, 6500}));
    EXPECT_EQ(metafileDrawingSize(enhanced, enhancedMetafileResolution),
              (platform::Size{1920, 480}));
    // With 8 inches as the limit the factor is 8/12: 3 inches become 2, and at 720 units an inch
    // the drawing is 5760 x 1440.
    const MetafileInches windows = metafileInches(86400, 21600, 8);
    EXPECT_DOUBLE_EQ(windows.height, 2);
    EXPECT_EQ(metafileDrawingSize(windows, windowsMetafileResolution),
              (platform::Size{5760, 1440}));
    // 28800 / 7200 is 4 inches, below the limit, and the size is not stretched up to it: 4 x 720
    // by 3 x 720.
    const MetafileInches small = metafileInches(28800, 21600, 8);
    EXPECT_EQ(metafileDrawingSize(small, windowsMetafileResolution), (platform::Size{2880, 2160}));
}

TEST_F(GraphMetafiles, TheNileLineGraphAsEnhancedMetafile)
{
    auto graph = nileLineGraph();
    const auto bytes = graphMetafileBytes(*graph, false, true);
    ASSERT_TRUE(bytes) << errorCode();
    const MetafileReading r = readEnhancedMetafile(*bytes);
    ASSERT_TRUE(r.valid) << r.problem;
    EXPECT_EQ(r.headerRecords, 1);
    EXPECT_EQ(r.signature, 0x464D4520u);
    // As many objects deleted as created, and no delete of a wrong handle: the pens, brushes and
    // fonts of the drawing are balanced within the stream.
    EXPECT_EQ(r.created, r.deleted);
    EXPECT_EQ(r.badDeletes, 0);
    EXPECT_EQ(r.ends, 1);
    // The axis labels (400 ... 1400 on the left, years below) and the legend.
    std::string all = "|";
    // The texts are joined with a bar before and after, so a search for "|400|" matches a whole
    // text and is not satisfied by the end of "1400".
    for (const std::string &text : r.texts)
        all += text + "|";
    for (const char *label : {"|400|", "|1000|", "|1400|"})
        EXPECT_NE(all.find(label), std::string::npos) << label << " in " << all;
    EXPECT_NE(all.find("N|I|L|E|"), std::string::npos) << all;
    // The frame is the picture's size in 0.01 mm widened by 150; what is drawn
    // lies inside the picture of 192 units an inch.
    EXPECT_EQ(r.frame[0], -150);
    EXPECT_EQ(r.frame[1], -150);
    EXPECT_GE(r.bounds[0], 0);
    EXPECT_GE(r.bounds[1], 0);
    // Taking the 150 margin off the frame leaves 2540 x inches, and 192 / 2540 turns that into
    // device units. A picture 10 inches wide has a frame edge of 25550, so 25400 x 192 / 2540 =
    // 1920 is the furthest the drawing may reach.
    EXPECT_LE(r.bounds[2], (r.frame[2] - 150) * 192 / 2540);
    EXPECT_LE(r.bounds[3], (r.frame[3] - 150) * 192 / 2540);
    // The drawing must also fill more than nine tenths of the width. Without this lower bound a
    // picture drawn at half scale, say at 96 units an inch, would pass the checks above.
    EXPECT_GT(r.bounds[2], (r.frame[2] - 150) * 192 / 2540 * 9 / 10);
    // The export leaves the device to the screen.
    EXPECT_EQ(graph->device().kind(), 0);
    EXPECT_EQ(graph->device().colour(), 1);
    // A cleared layout makes the next paint measure again for the screen and not reuse positions
    // worked out for the metafile's resolution.
    EXPECT_EQ(graph->laidOut, 0);
}

TEST_F(GraphMetafiles, WithoutColourEveryPenAndBrushIsBlackWhiteOrGrey)
{
    auto graph = nileLineGraph();
    // Both formats are checked, since each has its own record stream and its own reader.
    for (bool windows : {false, true}) {
        const auto bytes = graphMetafileBytes(*graph, windows, false);
        ASSERT_TRUE(bytes);
        const MetafileReading r =
            windows ? readPlaceableMetafile(*bytes) : readEnhancedMetafile(*bytes);
        ASSERT_TRUE(r.valid) << r.problem;
        // An empty list would let the loops below pass without checking anything.
        ASSERT_FALSE(r.penColours.empty());
        for (const std::vector<std::uint32_t> *colours : {&r.penColours, &r.brushColours})
            for (std::uint32_t c : *colours)
                EXPECT_TRUE((c & 0xFF) == (c >> 8 & 0xFF) && (c & 0xFF) == (c >> 16 & 0xFF))
                    << std::hex << c;
    }
    // With colour the series line is not grey.
    const MetafileReading coloured = readEnhancedMetafile(*graphMetafileBytes(*graph, false, true));
    bool anyColour = false;
    // Comparing the lowest and the third byte is enough here: where they differ the colour is not
    // grey, and one such pen proves that the colour switch reaches the drawing.
    for (std::uint32_t c : coloured.penColours)
        anyColour |= (c & 0xFF) != (c >> 16 & 0xFF);
    EXPECT_TRUE(anyColour);
}

TEST_F(GraphMetafiles, TheWindowsMetafileReplaysTheTextsOfTheEnhancedOne)
{
    auto graph = nileLineGraph();
    const auto emf = graphMetafileBytes(*graph, false, true);
    const auto wmf = graphMetafileBytes(*graph, true, true);
    ASSERT_TRUE(emf && wmf);
    const MetafileReading e = readEnhancedMetafile(*emf);
    const MetafileReading w = readPlaceableMetafile(*wmf);
    ASSERT_TRUE(w.valid) << w.problem;
    // The texts must agree in content, number and order, so a record lost or moved on the way to
    // the Windows metafile shows up here.
    EXPECT_EQ(w.texts, e.texts);
    EXPECT_EQ(w.key, 0x9AC6CDD7u);
    EXPECT_EQ(w.unitsPerInch, 720);
    // The reader computes the checksum again from the header, so the stored value is compared with
    // a second calculation.
    EXPECT_EQ(w.checksum, w.computedChecksum);
    EXPECT_EQ(w.created, w.deleted);
    EXPECT_EQ(w.placeable[0], 0);
    EXPECT_EQ(w.placeable[1], 0);
    EXPECT_GT(w.placeable[2], 0);
    // A Windows metafile is at most 8 inches wide at 720 units an inch, so the right edge may not
    // pass 5760.
    EXPECT_LE(w.placeable[2], 8 * 720);
    EXPECT_FALSE(graph->device().replayMismatched());
}

TEST_F(GraphMetafiles, MetafileNamesKeepTheirCaseAndTakeTheFormatsExtension)
{
    auto graph = nileLineGraph();
    struct Case {
        std::vector<std::string> options;
        const char *argument;
        const char *written;
        bool windows;
    };
    // With no options, or with "C", the file is enhanced; "O" asks for the Windows format. The
    // last case shows that a name given by command ends at the blank and that its extension gives
    // way to the format in force: "Other.wmf extra" is written as Other.emf.
    const Case cases[] = {
        {{}, "plot", "plot.emf", false},
        {{"O"}, "plot", "plot.wmf", true},
        {{"C"}, "Plot2", "Plot2.emf", false},
        {{}, "Other.wmf extra", "Other.emf", false},
    };
    for (const Case &c : cases) {
        std::vector<vstring> options;
        for (const std::string &option : c.options)
            options.emplace_back(option.c_str());
        ASSERT_TRUE(graph->saveMetafile(vstring(c.argument), options)) << c.argument;
        const std::vector<std::uint8_t> bytes = file_testing::fileBytes(file(c.written));
        const MetafileReading r =
            c.windows ? readPlaceableMetafile(bytes) : readEnhancedMetafile(bytes);
        EXPECT_TRUE(r.valid) << c.written << ": " << r.problem;
    }
    // Four names and nothing else: the letter case is kept, and no temporary remains.
    EXPECT_EQ(names(),
              (std::vector<std::string>{"Other.emf", "Plot2.emf", "plot.emf", "plot.wmf"}));
    // A name of blanks alone counts as no name and is refused with an error, unlike a file dialog
    // closed without a choice, which ends the export silently.
    EXPECT_FALSE(graph->saveMetafile(vstring("  "), {}));
    EXPECT_EQ(errorCode(), errNoFileName);
    clearError();
    // A name that is a folder is refused, and left as it was.
    std::filesystem::create_directory(file("folder.emf"));
    EXPECT_FALSE(graph->saveMetafile(vstring("folder"), {}));
    EXPECT_EQ(errorCode(), errWritingFile);
    clearError();
    EXPECT_TRUE(std::filesystem::is_directory(file("folder.emf")));
}

TEST_F(GraphMetafiles, TheDialogRoadFollowsTheChosenNamesExtension)
{
    auto graph = nileLineGraph();
    zolvinIni().metafileFourth = false; // the settings ask for Windows metafiles
    zolvinIni().metafileDialog = false; // used unasked
    platform::ScriptedFileDialogs &files = platform::scriptedFileDialogs();
    // The scripted dialogs keep their history beyond one call, so the test counts from here and
    // not from zero.
    const std::size_t asked = files.requests().size();
    const std::size_t runs = platform::scriptedDialogs().runs().size();
    // The settings ask for a Windows metafile, but the typed extension wins, whatever its case.
    // The plain "plot" queued next has none and takes the settings' format and its ".wmf".
    files.queueAnswer({{"Graph1.EMF"}, 1, -1});
    graph->viewCommand(8);
    files.queueAnswer({{"plot"}, 1, -1});
    graph->viewCommand(8);
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(files.requests().size(), asked + 2);
    EXPECT_EQ(files.requests().back().filters.front().pattern, "*.wmf");
    EXPECT_EQ(platform::scriptedDialogs().runs().size(), runs); // no "Graph Metafile" dialog
    EXPECT_TRUE(readEnhancedMetafile(file_testing::fileBytes(file("Graph1.EMF"))).valid);
    EXPECT_TRUE(readPlaceableMetafile(file_testing::fileBytes(file("plot.wmf"))).valid);
    EXPECT_EQ(names(), (std::vector<std::string>{"Graph1.EMF", "plot.wmf"}));
    // No name chosen: nothing written, no error.
    graph->viewCommand(8);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(names().size(), 2u);

    // With the dialog switch on, the dialog's choices hold: EMF chosen there.
    zolvinIni().metafileDialog = true;
    // The setting still asks for Windows metafiles; the box checked in the dialog overrides it for
    // this export, which shows in both the extension and the filter offered.
    platform::scriptedDialogs().script("COPYMETA").check(581).press(1);
    files.queueAnswer({{"chosen"}, 1, -1});
    graph->viewCommand(8);
    EXPECT_TRUE(readEnhancedMetafile(file_testing::fileBytes(file("chosen.emf"))).valid);
    EXPECT_EQ(files.requests().back().filters.front().pattern, "*.emf");
    // Cancel ends the export before the file dialog.
    const std::size_t before = files.requests().size();
    // No answer is scripted for this run, so the dialog ends as cancelled. The request count stays
    // the same because the file dialog is not reached.
    graph->viewCommand(8);
    EXPECT_EQ(files.requests().size(), before);
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(GraphMetafiles, AFailedWriteLeavesNeitherTargetNorTemporary)
{
    auto graph = nileLineGraph();
    platform::RecordingFileSystemCalls calls;
    const platform::ScopedFileSystemCalls installed(calls);
    const std::string target = file("plot.wmf");
    ASSERT_TRUE(graph->exportWindowsMetafile(&target, true));
    // An export without failures gives the number of file system calls, which is the upper bound
    // of the loop below that fails them one by one.
    const int callsOfAnExport = calls.count(platform::FsOperation::any);
    ASSERT_GT(callsOfAnExport, 2);
    // A folder the user may not write: error 48 naming the file.
    file_testing::writeFileText(target, "kept");
    const file_testing::NumberedCall change = file_testing::firstFolderChange(calls, target);
    // The counters start again from the beginning, so the number found in the first export points
    // at the same call in the second.
    calls.reset();
    calls.failCall(change.operation, change.number, EACCES);
    EXPECT_FALSE(graph->exportWindowsMetafile(&target, true));
    EXPECT_EQ(errorCode(), errWritingFile);
    EXPECT_NE(errorSubject().toStdString().find("plot.wmf"), std::string::npos);
    clearError();
    EXPECT_EQ(file_testing::fileText(target), "kept");
    // The target is removed so that, in the loop, an empty folder is the proof that neither target
    // nor temporary was left.
    std::filesystem::remove(target);
    // Every call failed in turn: the export fails cleanly or writes the whole file.
    int failures = 0;
    for (int n = 1; n <= callsOfAnExport; ++n) {
        SCOPED_TRACE(n);
        calls.reset();
        calls.failCall(platform::FsOperation::any, n, EIO);
        const bool written = graph->exportWindowsMetafile(&target, true);
        // An export that takes fewer than n calls does not meet the planned failure and says
        // nothing about this case.
        if (!calls.failureHappened())
            continue;
        // Some failing calls may not stop the export. It may then report success, but only with a
        // complete file, which is read back and removed before the next round.
        if (written) {
            EXPECT_TRUE(readPlaceableMetafile(file_testing::fileBytes(target)).valid);
            std::filesystem::remove(target);
            continue;
        }
        ++failures;
        EXPECT_EQ(errorCode(), errWritingFile);
        clearError();
        EXPECT_TRUE(names().empty()) << names().front();
    }
    // At least one call has to make the export fail, or the checks on error and empty folder would
    // not have run.
    EXPECT_GT(failures, 0);
}

// A pane whose paint starts slowly, so that an export comes while it runs.
class SlowPane final : public GraphPaintPane {
public:
    platform::DeviceContext *beginPaint() override
    {
        // The pause holds the paint thread in its first step long enough for the test to start an
        // export while the paint is still under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return &device;
    }
    void endPaint(bool wasStopped) override
    {
        ended = true;
        stopped = wasStopped;
    }
    GraphObject *framedSelection() const override { return nullptr; }
    void invalidatePane() override {}

    platform::RecordingDevice device{96};
    // The flags are atomic because the paint thread sets them while the test's thread reads them.
    std::atomic<bool> ended{false};
    std::atomic<bool> stopped{false};
};

TEST_F(GraphMetafiles, AnExportWaitsForThePaintThreadAndDrawsTheWholeGraph)
{
    auto graph = nileLineGraph();
    // The picture made with no paint running is the yardstick for the one made during a paint.
    const auto alone = graphMetafileBytes(*graph, false, true);
    ASSERT_TRUE(alone);
    // The pane is declared before the thread's pointer and so is destroyed after it; the paint
    // uses the pane until it has ended.
    SlowPane pane;
    graph->device().setDrawingRect({0, 0, 576, 432});
    std::shared_ptr<graphPaintThread> thread = graph->startPaintThread(pane, false);
    ASSERT_TRUE(thread);
    // If the paint were already over, the export would have nothing to wait for and the test would
    // prove nothing.
    ASSERT_FALSE(pane.ended);
    const auto during = graphMetafileBytes(*graph, false, true);
    ASSERT_TRUE(during);
    // Ended but not stopped: the export let the paint finish and did not cut it short. Equal bytes
    // then show that the paint's screen layout left no trace in the metafile.
    EXPECT_TRUE(pane.ended);
    EXPECT_FALSE(pane.stopped);
    EXPECT_EQ(*during, *alone);
}

TEST_F(GraphMetafiles, CopyPutsTheMetafileThenAPngOnTheClipboard)
{
    auto graph = nileLineGraph();
    zolvinIni().metafileFourth = true;
    zolvinIni().metafileDialog = false;
    ASSERT_TRUE(graph->exportMetafile(false)) << errorCode();
    EXPECT_EQ(platform::backend().clipboardFormats(),
              (std::vector<std::string>{"image/emf", "image/png"}));
    const std::optional<std::string> emf = platform::clipboardData("image/emf");
    ASSERT_TRUE(emf);
    EXPECT_TRUE(readEnhancedMetafile(asBytes(*emf)).valid);
    const std::optional<std::string> png = platform::clipboardData("image/png");
    ASSERT_TRUE(png);
    // The first eight bytes are the signature that opens a PNG file.
    EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(names().empty());

    zolvinIni().metafileFourth = false;
    ASSERT_TRUE(graph->exportMetafile(false));
    // The second copy replaces the first as a whole; the enhanced format is gone and not listed
    // beside the Windows one.
    EXPECT_EQ(platform::backend().clipboardFormats(),
              (std::vector<std::string>{"image/wmf", "image/png"}));
    EXPECT_TRUE(readPlaceableMetafile(asBytes(*platform::clipboardData("image/wmf"))).valid);
}

TEST_F(GraphMetafiles, RichTextEmbedsTheBytesOfTheFileExport)
{
    installGraphMetafilePictures();
    auto graph = nileLineGraph();
    // The filter takes colour from the settings, so this must agree with the colour argument of
    // the direct call below for the bytes to match.
    zolvinIni().metafileColor = true;
    const auto bytes = graphMetafileBytes(*graph, false, true);
    ASSERT_TRUE(bytes);
    std::unique_ptr<OutputFilter> rtf = makeOutputFilter(2);
    RamSpool spool(100);
    ASSERT_TRUE(rtf->writeGraph(spool, *graph)) << errorCode();
    const std::string text(spool.view());
    const std::size_t start = text.find("{\\pict\\emfblip");
    ASSERT_NE(start, std::string::npos);
    // The hexadecimal digits begin after the first line break that follows the picture's keywords
    // and end at the closing brace. Line breaks between the digits are dropped before comparing.
    const std::size_t hexStart = text.find("\r\n", start) + 2;
    const std::size_t hexEnd = text.find('}', hexStart);
    std::string hex;
    for (char c : text.substr(hexStart, hexEnd - hexStart))
        if (c != '\r' && c != '\n')
            hex += c;
    std::string expected;
    for (std::uint8_t byte : *bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", byte);
        expected += two;
    }
    EXPECT_EQ(hex, expected);
    // The hook is shared by the whole program, so it is taken out again and later tests do not
    // depend on this one having run.
    installGraphPictureHook(nullptr);
}

} // namespace
} // namespace zolvin
