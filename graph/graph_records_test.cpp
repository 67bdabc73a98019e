// graph_records_test.cpp: graph records against a layout written by hand, round trips of graphs
// through one-object images (series, texts, legend, lines, shades and attribute chains), the
// layouts of older files, and damaged records refused with a clean error.
#include "graph/graph_records.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "graph/graph_services.h"
#include "graph/line_shade.h"
#include "graph/multiple_graph.h"
#include "platform/draw/device_context.h"
#include "series/series_services.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

class GraphRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        programState() = ProgramState{};
        installWorkfileServices();
        installSeriesServices();
        buildDefaultRecord();
        installGraphRecords();
        wf = std::make_unique<workfile>();
        setCurrentWorkfile(wf.get());
        ASSERT_TRUE(wf->create(freqAnnual, "1871", "1970"));
    }
    void TearDown() override
    {
        wf.reset();
        setCurrentWorkfile(nullptr);
        clearError();
    }

    // A line graph of n series over 1901-1920: series i has value 10 i + obs.
    std::unique_ptr<Graph> lineGraph(int n)
    {
        auto graph = std::make_unique<Graph>(graphTypeLine, nullptr, nullptr);
        vstring base("1901");
        sample over(freqAnnual, base, 20);
        std::vector<std::vector<double>> columns(static_cast<std::size_t>(n));
        std::vector<vstring> names;
        for (int i = 0; i < n; ++i) {
            for (int obs = 0; obs < 20; ++obs)
                columns[static_cast<std::size_t>(i)].push_back(10.0 * i + obs);
            names.push_back(vstring(("S" + std::to_string(i + 1)).c_str()));
        }
        graph->fillFromColumns(over, columns, names);
        graph->syncAttributes(false);
        EXPECT_FALSE(errorPending());
        return graph;
    }

    // The graph read back from its one-object image.
    static std::unique_ptr<Graph> roundTrip(Graph &graph, Bytes *image = nullptr)
    {
        const Bytes bytes = objectImageBytes(graph);
        EXPECT_FALSE(errorPending()) << errorMessageText().text();
        if (image)
            *image = bytes;
        object *read = readObjectImageBytes(bytes.data(), bytes.size());
        EXPECT_FALSE(errorPending()) << errorMessageText().text();
        return std::unique_ptr<Graph>(dynamic_cast<Graph *>(read));
    }

    // A file to write records into, on memory.
    static std::unique_ptr<workIOFile> memoryFile()
    {
        return workIOFile::createOnStream(std::make_unique<MemorySpec>(), 1, nullptr, true);
    }

    static Bytes recordBytes(workIOFile &file, const ObjEntry &entry)
    {
        const auto &bytes = dynamic_cast<MemorySpec &>(file.stream()).bytes();
        return Bytes(bytes.begin() + entry.filePosition,
                     bytes.begin() + entry.filePosition + entry.totalLength);
    }

    // A host file of the version holding the record bytes after a small image;
    // entry receives the record's entry.
    std::unique_ptr<workIOFile> hostFile(int version, const Bytes &record, int recordType,
                                         ObjEntry &entry)
    {
        vstring base("1");
        sample host(freqUndated, base, 4);
        Bytes bytes = objectImageBytes(host);
        storeLE16(&bytes[34], static_cast<std::uint16_t>(version / 100000));
        storeLE16(&bytes[36], static_cast<std::uint16_t>(version % 100000));
        entry = ObjEntry{static_cast<std::uint16_t>(recordType),
                         static_cast<std::int32_t>(record.size()), 0,
                         static_cast<std::uint32_t>(bytes.size()), 0};
        bytes.insert(bytes.end(), record.begin(), record.end());
        return workIOFile::openOnStream(std::make_unique<MemorySpec>(bytes));
    }

    std::unique_ptr<workfile> wf;
};

// Little-endian helpers of the hand-made layouts.
void put16(Bytes &bytes, std::size_t at, int value)
{
    storeLE16(&bytes[at], static_cast<std::uint16_t>(value));
}
void put32(Bytes &bytes, std::size_t at, std::uint32_t value)
{
    storeLE32(&bytes[at], value);
}
void putDouble(Bytes &bytes, std::size_t at, double value)
{
    std::memcpy(&bytes[at], &value, 8); // the machine is little-endian, like the file
}
// The 50-byte record of the default graph font: Arial, -12 points (-1200),
// weight 400, draft quality 1, pitch and family 34.
void putDefaultFont(Bytes &bytes, std::size_t at)
{
    put16(bytes, at, -1200);
    put16(bytes, at + 8, 400);
    bytes[at + 16] = 1;
    bytes[at + 17] = 34;
    std::memcpy(&bytes[at + 18], "Arial", 5);
}

TEST_F(GraphRecordsTest, AttributeRecordOfALineGraphOfTwoSeriesMatchesTheLayout)
{
    GrAttributes record(*defaultAttributes());
    record.growSeriesEntries(2);
    record.setSyncState(2);
    std::unique_ptr<workIOFile> file = memoryFile();
    ObjEntry entry;
    ASSERT_TRUE(writeAttributeRecord(record, *file, entry, true));
    EXPECT_EQ(entry.recordType, recordGrAttributes);
    EXPECT_EQ(entry.trailingLength, 0);
    const Bytes written = recordBytes(*file, entry);

    // 480 + 32 x 2 bytes, by hand from the layout.
    Bytes expected(544, 0);
    expected[12] = 2;   // frameSize: 4 by 3 inches
    expected[13] = 1;   // boxed
    expected[15] = 1;   // legendShown
    expected[16] = 1;   // useColour
    expected[20] = 1;   // spaceBars
    expected[24] = 1;   // yellowBackground
    expected[25] = 3;   // frameWidthIndex
    expected[66] = 1;   // legendInBox
    expected[67] = 'A'; // legendColumns: automatic
    putDefaultFont(expected, 85);
    put32(expected, 139, 16); // graphType: line
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::size_t at = 144 + 105 * axis;
        putDouble(expected, at + 7, 1e200);   // minLimit: automatic
        putDouble(expected, at + 15, -1e200); // maxLimit: automatic
        putDefaultFont(expected, at + 23);
    }
    put16(expected, 459, 2); // e
    expected[461] = 2;       // synchronised
    // Entry 0: blue lines and fills (0x00FF0000), pattern 0, symbol 0 off
    // (0x80), width index 2, grey shade 3; entry 1 red, pattern 1, symbol 1
    // off, grey shade 3 + 4 x 2 = 11. Empty legend texts: string entries of
    // type 3 and length 0.
    put32(expected, 462, 0xFF0000);
    put32(expected, 466, 0xFF0000);
    expected[471] = 0x80;
    expected[472] = 2;
    expected[473] = 3;
    put16(expected, 476, 3);
    put32(expected, 494, 0x0000FF);
    put32(expected, 498, 0x0000FF);
    expected[502] = 1;
    expected[503] = 0x81;
    expected[504] = 2;
    expected[505] = 11;
    put16(expected, 508, 3);
    EXPECT_EQ(written, expected);
}

TEST_F(GraphRecordsTest, GraphsReadBackEqualThroughImages)
{
    // Ten series: tag 46; eleven: tag 56; both read back alike.
    for (int n : {1, 10, 11, 30}) {
        std::unique_ptr<Graph> graph = lineGraph(n);
        std::unique_ptr<workIOFile> file = memoryFile();
        ObjEntry entry;
        ASSERT_TRUE(writeGraphRecord(*graph, *file, entry));
        EXPECT_EQ(entry.recordType, n > 10 ? recordGraphOther : recordGraph) << n;

        std::unique_ptr<Graph> back = roundTrip(*graph);
        ASSERT_TRUE(back) << n;
        ASSERT_EQ(back->seriesCount, n);
        EXPECT_EQ(back->drawnSeriesCount, n);
        EXPECT_EQ(back->observationCount, 20);
        ASSERT_NE(back->graphSample(), nullptr);
        EXPECT_EQ(back->graphSample()->nobs(), 20);
        for (int i = 0; i < n; ++i) {
            const GrSeries &a = *graph->series(i);
            const GrSeries &b = *back->series(i);
            EXPECT_EQ(b.minimum, 10.0 * i);
            EXPECT_EQ(b.maximum, 10.0 * i + 19);
            EXPECT_EQ(b.mean, a.mean);
            EXPECT_EQ(b.deviation, a.deviation);
            ASSERT_EQ(b.valueCount, a.valueCount);
            for (int k = 0; k < a.valueCount; ++k)
                ASSERT_EQ(b.code(k), a.code(k)) << n << " " << i << " " << k;
            EXPECT_EQ(back->legendText(i), graph->legendText(i));
            EXPECT_EQ(back->attributes().seriesEntry(i)->lineColour,
                      graph->attributes().seriesEntry(i)->lineColour);
        }
    }
}

TEST_F(GraphRecordsTest, TextsLegendLinesAndShadesReadBackWithTheirPlacesAndFonts)
{
    std::unique_ptr<Graph> graph = lineGraph(2);
    GrTextObject *title =
        graph->addTextAt(vstring("Flows\r\nof the Nile"), 1234, -567, 18, true, 6, 1);
    title->ownFontRecord()->weight = 700;
    GrTextObject *plain = graph->addTextObject(vstring("No font"), 0, false, 1);
    plain->clearFontRecord();
    auto band = std::make_unique<DrawObj>(graph.get(), 2, 0, 1, false, -1, 0, -1.0);
    ASSERT_TRUE(band->setRange(vstring("1905"), vstring("1910"), true));
    band->shadeColour = platform::rgb(200, 210, 220);
    graph->appendChild(std::move(band));
    graph->appendChild(std::make_unique<DrawObj>(graph.get(), 0, 12.5, 12.5, true,
                                                 platform::rgb(255, 0, 0), 3, 1.5));
    graph->setChild(3, std::make_unique<Legend>(*graph));
    graph->attributes().legendSettings.legendPosition = 4;
    graph->child(3)->x = 4321;
    ASSERT_FALSE(errorPending());

    Bytes first;
    std::unique_ptr<Graph> back = roundTrip(*graph, &first);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->childCount(), graph->childCount());
    for (int i = 0; i < graph->childCount(); ++i) {
        const GraphObject *a = graph->child(i);
        const GraphObject *b = back->child(i);
        ASSERT_EQ(a == nullptr, b == nullptr) << i;
        if (!a)
            continue;
        EXPECT_EQ(b->kind(), a->kind()) << i;
        EXPECT_EQ(b->x, a->x) << i;
        EXPECT_EQ(b->y, a->y) << i;
        EXPECT_EQ(b->layer, a->layer) << i;
    }
    auto *text = dynamic_cast<GrTextObject *>(back->child(6));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.toStdString(), "Flows\r\nof the Nile");
    EXPECT_EQ(text->x, 1234);
    EXPECT_EQ(text->y, -567);
    EXPECT_EQ(text->box, 1);
    EXPECT_EQ(text->tabWidth, 6);
    ASSERT_NE(text->ownFontRecord(), nullptr);
    EXPECT_EQ(*text->ownFontRecord(), *title->ownFontRecord());
    // An object without a font writes 50 zero bytes and reads back without one.
    EXPECT_EQ(dynamic_cast<GrTextObject *>(back->child(7))->ownFontRecord(), nullptr);
    auto *shade = dynamic_cast<DrawObj *>(back->child(8));
    ASSERT_NE(shade, nullptr);
    EXPECT_FALSE(shade->line);
    EXPECT_TRUE(shade->timeAxis);
    EXPECT_EQ(shade->from, 4); // 1905 of 1901-1920
    EXPECT_EQ(shade->to, 9);
    EXPECT_EQ(shade->shadeColour, platform::rgb(200, 210, 220));
    auto *line = dynamic_cast<DrawObj *>(back->child(9));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->line);
    EXPECT_EQ(line->axis, 0);
    EXPECT_EQ(line->from, 12.5);
    EXPECT_EQ(line->linePattern, 3);
    EXPECT_EQ(line->lineColour, platform::rgb(255, 0, 0));
    EXPECT_EQ(line->widthIndex, static_cast<DrawObj *>(graph->child(9))->widthIndex);
    EXPECT_EQ(back->child(3)->x, 4321);
    EXPECT_EQ(back->attributes().legendSettings.legendPosition, 4);

    // A second save of what was read is the same bytes.
    Bytes second;
    (void)roundTrip(*back, &second);
    EXPECT_EQ(first, second);
}

TEST_F(GraphRecordsTest, MultipleGraphsAndAttributeChainsComeBackWhole)
{
    std::unique_ptr<Graph> first = lineGraph(1), second = lineGraph(2), third = lineGraph(3);
    nobject *list[] = {first.get(), second.get(), third.get()};
    std::unique_ptr<Graph> merged = mergeGraphs(list);
    ASSERT_FALSE(errorPending());
    merged->alignSubgraphs(2, 50, 25);
    std::unique_ptr<Graph> back = roundTrip(*merged);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isMultiple());
    const std::vector<Graph *> subgraphs = back->subgraphs();
    ASSERT_EQ(subgraphs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subgraphs[static_cast<std::size_t>(i)]->seriesCount, i + 1);
        EXPECT_EQ(subgraphs[static_cast<std::size_t>(i)]->parent(), back.get());
        EXPECT_EQ(subgraphs[static_cast<std::size_t>(i)]->x,
                  merged->subgraphs()[static_cast<std::size_t>(i)]->x);
        EXPECT_EQ(subgraphs[static_cast<std::size_t>(i)]->y,
                  merged->subgraphs()[static_cast<std::size_t>(i)]->y);
    }
    EXPECT_FLOAT_EQ(back->arrangementValues[1], 0.5f);

    // An attribute record with a chain of three records behind it.
    GrAttributes head(*defaultAttributes());
    GrAttributes *link = &head;
    for (int k = 1; k <= 3; ++k) {
        auto *next = new GrAttributes(*defaultAttributes());
        next->growSeriesEntries(k);
        next->seriesEntry(0, false)->legendText = vstring(("chain " + std::to_string(k)).c_str());
        link->setNext(next);
        link = next;
    }
    std::unique_ptr<workIOFile> file = memoryFile();
    ObjEntry entry;
    ASSERT_TRUE(writeAttributeRecord(head, *file, entry, false));
    ASSERT_TRUE(file->finish());
    const Bytes bytes = dynamic_cast<MemorySpec &>(file->stream()).bytes();
    std::unique_ptr<workIOFile> reading =
        workIOFile::openOnStream(std::make_unique<MemorySpec>(bytes));
    ASSERT_TRUE(reading) << errorMessageText().text();
    diskBuffer buffer;
    ASSERT_TRUE(buffer.load(entry, *reading));
    std::unique_ptr<GrAttributes> read = readAttributeRecord(buffer);
    ASSERT_TRUE(read) << errorMessageText().text();
    const GrAttributes *walk = read->next();
    for (int k = 1; k <= 3; ++k) {
        ASSERT_NE(walk, nullptr) << k;
        EXPECT_EQ(walk->seriesEntryCount(), k);
        EXPECT_EQ(walk->seriesEntry(0)->legendText.toStdString(), "chain " + std::to_string(k));
        walk = walk->next();
    }
    EXPECT_EQ(walk, nullptr);
}

TEST_F(GraphRecordsTest, OlderLayoutsReadTheirOwnFields)
{
    // A tag-47 record of a file below version 800427 carries one more byte
    // after frameWidthIndex; the index reads as 3 whatever it holds.
    GrAttributes record(*defaultAttributes());
    record.frameWidthIndex = 6;
    record.growSeriesEntries(1);
    std::unique_ptr<workIOFile> file = memoryFile();
    ObjEntry written;
    ASSERT_TRUE(writeAttributeRecord(record, *file, written, true));
    Bytes bytes = recordBytes(*file, written);
    struct Case {
        int version;
        bool extraByte;
        int frameWidthIndex;
        int widthIndex; // the series entry's: raised by 2 below 800424
    };
    const Case cases[] = {
        {800438, false, 6, 2}, {800427, false, 6, 2}, {800426, true, 3, 2}, {800423, true, 3, 4}};
    for (const Case &c : cases) {
        Bytes old = bytes;
        if (c.extraByte)
            old.insert(old.begin() + 26, 9);
        ObjEntry entry;
        std::unique_ptr<workIOFile> host = hostFile(c.version, old, recordGrAttributes, entry);
        ASSERT_TRUE(host) << errorMessageText().text();
        diskBuffer buffer;
        ASSERT_TRUE(buffer.load(entry, *host));
        std::unique_ptr<GrAttributes> read = readAttributeRecord(buffer);
        ASSERT_TRUE(read) << c.version << " " << errorMessageText().text();
        EXPECT_EQ(read->frameWidthIndex, c.frameWidthIndex) << c.version;
        EXPECT_EQ(read->seriesEntry(0)->widthIndex, c.widthIndex) << c.version;
        EXPECT_EQ(read->graphType, graphTypeLine) << c.version;
    }

    // A text object of version 800039 holds its position as two int16.
    Bytes text(16 + 50 + 18 + 6 + 18, 0);
    put16(text, 2, 1500);            // x
    put16(text, 4, -250);            // y
    put16(text, 6, 100);             // width
    put16(text, 8, 50);              // height
    put16(text, 10, 1);              // layer
    put16(text, 62 + 18 + 4, 4);     // tab width
    put16(text, 62 + 18 + 6 + 6, 1); // box
    ObjEntry entry;
    std::unique_ptr<workIOFile> host = hostFile(800039, text, 20, entry);
    ASSERT_TRUE(host) << errorMessageText().text();
    Graph parent(graphTypeLine, nullptr, nullptr);
    std::unique_ptr<GraphObject> read = readGraphObjectRecord(*host, entry, parent);
    ASSERT_TRUE(read) << errorMessageText().text();
    auto *label = dynamic_cast<GrTextObject *>(read.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x, 1500);
    EXPECT_EQ(label->y, -250);
    EXPECT_EQ(label->width, 100);
    EXPECT_EQ(label->tabWidth, 4);
    EXPECT_EQ(label->box, 1);
    EXPECT_EQ(label->ownFontRecord(), nullptr);
}

// A legend of version 800039 carries its own place after its three values:
// position code, user x and y (1/7200 inch), box flag and columns; and the
// font of its object part. Both pass to its graph's record, which newer
// legends draw from and which a save writes again. A later legend keeps the
// record's settings as they are.
TEST_F(GraphRecordsTest, OldLegendHandsItsPlaceAndFontToTheRecord)
{
    // Version 800039 writes positions as int16 (a part of 62 bytes), 800040 as
    // int32 (66 bytes); both carry the same tail, which only the older reads.
    const auto legendBytes = [](bool int16Positions) {
        const std::size_t part = int16Positions ? 62 : 66;
        const std::size_t font = part - 50;
        Bytes bytes(part + 6 + 10, 0);
        if (int16Positions) {
            put16(bytes, 2, 300);  // x
            put16(bytes, 4, 2400); // y
        } else {
            put32(bytes, 2, 300);
            put32(bytes, 6, 2400);
        }
        put16(bytes, font, -1100);   // font height: 11 points
        put16(bytes, font + 8, 700); // weight: bold
        std::memcpy(&bytes[font + 18], "Arial", 5);
        put16(bytes, part, 2);                                      // rows
        put16(bytes, part + 2, 1);                                  // columns
        put16(bytes, part + 4, 1440);                               // sample length
        put16(bytes, part + 6, 5);                                  // user position
        put16(bytes, part + 8, 9000);                               // x: 1.25 inches
        put16(bytes, part + 10, static_cast<std::uint16_t>(-3600)); // y: -0.50 inches
        put16(bytes, part + 12, 0);                                 // no box
        bytes[part + 14] = '2';                                     // two columns
        return bytes;
    };
    struct Case {
        int version;
        bool ownPlace;
    };
    for (const Case c : {Case{800039, true}, Case{800040, false}}) {
        ObjEntry entry;
        std::unique_ptr<workIOFile> host = hostFile(c.version, legendBytes(c.ownPlace), 21, entry);
        ASSERT_TRUE(host) << errorMessageText().text();
        Graph parent(graphTypeLine, nullptr, nullptr);
        const LegendPosition before = parent.attributes().legendSettings;
        const platform::LogicalFont beforeFont = parent.attributes().textFont;
        std::unique_ptr<GraphObject> read = readGraphObjectRecord(*host, entry, parent);
        ASSERT_TRUE(read) << c.version << " " << errorMessageText().text();
        auto *back = dynamic_cast<Legend *>(read.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->rows, 2);
        EXPECT_EQ(back->sampleLength, 1440);
        const LegendPosition &place = parent.attributes().legendSettings;
        const platform::LogicalFont &font = parent.attributes().textFont;
        if (!c.ownPlace) {
            EXPECT_EQ(place.legendPosition, before.legendPosition);
            EXPECT_EQ(place.legendInBox, before.legendInBox);
            EXPECT_EQ(font.height, beforeFont.height);
            continue;
        }
        EXPECT_EQ(place.legendPosition, 5);
        EXPECT_EQ(place.legendInBox, 0);
        EXPECT_EQ(place.legendColumns[0], '2');
        EXPECT_STREQ(place.legendXText, " 1.25");
        EXPECT_STREQ(place.legendYText, "-0.50");
        EXPECT_EQ(font.height, -1100);
        EXPECT_EQ(font.weight, 700);
        EXPECT_STREQ(font.faceName, "Arial");
        // The legend draws with the record's font, not a stale copy of its own.
        EXPECT_EQ(back->ownFontRecord(), nullptr);
        EXPECT_EQ(back->fontRecord(), &parent.attributes().textFont);
    }
}

TEST_F(GraphRecordsTest, DamagedRecordsAreRefusedCleanly)
{
    // A multiple graph of two sub-graphs, the first with a title, a shade, a line and a legend.
    std::unique_ptr<Graph> one = lineGraph(3);
    one->addTextObject(vstring("Title"), 14, false, 1);
    auto band = std::make_unique<DrawObj>(one.get(), 2, 0, 1, false, -1, 0, -1.0);
    (void)band->setRange(vstring("1905"), vstring("1910"), true);
    one->appendChild(std::move(band));
    one->appendChild(std::make_unique<DrawObj>(one.get(), 0, 12.5, 12.5, true, 0, 3, 1.5));
    one->setChild(3, std::make_unique<Legend>(*one));
    std::unique_ptr<Graph> two = lineGraph(2);
    nobject *list[] = {one.get(), two.get()};
    std::unique_ptr<Graph> graph = mergeGraphs(list);
    const Bytes image = objectImageBytes(*graph);
    ASSERT_FALSE(errorPending());

    // Cut short anywhere: never a graph, always an error.
    for (std::size_t size = 0; size < image.size(); size += 7) {
        std::unique_ptr<object> read(readObjectImageBytes(image.data(), size));
        EXPECT_EQ(read, nullptr) << size;
        EXPECT_TRUE(errorPending()) << size;
        clearError();
    }
    // One to eight bits flipped: a graph or an error, nothing else.
    std::mt19937 random(77);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes damaged = image;
        const int flipCount = 1 + static_cast<int>(random() % 8);
        for (int flips = 0; flips < flipCount; ++flips)
            damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        std::unique_ptr<object> read(readObjectImageBytes(damaged.data(), damaged.size()));
        EXPECT_TRUE(read != nullptr || errorPending()) << trial;
        clearError();
        // A graph that loads lays itself out and paints without harm.
        if (auto *loaded = dynamic_cast<Graph *>(read.get())) {
            auto device = std::make_unique<platform::RecordingDevice>(96);
            loaded->device().attachOwned(std::move(device));
            loaded->device().setDrawingRect({0, 0, 576, 432});
            loaded->paint();
            clearError();
        }
    }

    // Counts a record cannot hold: 502.
    struct Case {
        std::size_t offset; // in a text record
        int value;
    };
    Bytes text(16 + 50 + 18 + 6 + 18, 0);
    put16(text, 10, 1);
    for (const Case &c : {Case{0, 40}, Case{0, -1}, Case{0, 32767}}) {
        Bytes bad = text;
        put16(bad, c.offset, c.value);
        ObjEntry entry;
        std::unique_ptr<workIOFile> host = hostFile(wfVersion, bad, 20, entry);
        Graph parent(graphTypeLine, nullptr, nullptr);
        EXPECT_EQ(readGraphObjectRecord(*host, entry, parent), nullptr);
        EXPECT_EQ(errorCode(), errRecordUnderflow) << c.value;
        clearError();
    }
    // A child entry that refers back to the record being read: 502.
    Bytes looped(16 + 50 + 18 + 18 + 6 + 18, 0);
    put16(looped, 0, 1);
    ObjEntry entry;
    std::unique_ptr<workIOFile> host = hostFile(wfVersion, looped, 20, entry);
    ASSERT_TRUE(host);
    Bytes self(objEntryBytes);
    encodeObjEntry(entry, self.data());
    // Rewrite the record with its own entry as its child, in a new host.
    std::copy(self.begin(), self.end(), looped.begin() + 66);
    host = hostFile(wfVersion, looped, 20, entry);
    Graph parent(graphTypeLine, nullptr, nullptr);
    EXPECT_EQ(readGraphObjectRecord(*host, entry, parent), nullptr);
    EXPECT_EQ(errorCode(), errRecordUnderflow);
    clearError();
}

// An old line graph (tag 22) of version 800030 with its option record (tag 24): the series are
// stored as floats after a header of their ranges and moments, cumulated and then logged.
struct OldGraph {
    int typeChoice = 0;
    int seriesCount = 2;
    bool cumulated = true, logarithm = true;
    std::vector<std::vector<float>> values; // as stored
};

Bytes oldGraphFile(const OldGraph &old, ObjEntry &graphEntry)
{
    std::unique_ptr<workIOFile> file =
        workIOFile::createOnStream(std::make_unique<MemorySpec>(), 1, nullptr, true);
    vstring base("1991");
    sample dates(freqAnnual, base, 3);
    diskBuffer holder(*file, recordNone, objEntryBytes);
    const ObjEntry sampleEntry = holder.putObject(&dates, false);
    // The option record: packed switches (boxed, legend shown), limit texts, the
    // range-text switch, type choice and stacked, four words, five switches, ten patterns,
    // the XY connection and the first line series of a scatter (none).
    diskBuffer options(*file, recordGrAttr30, 4 + 64 + 2 + 10 + 2 + 10 + 20 + 4);
    const std::uint8_t packed[4] = {0x60, 0x02, 0, static_cast<std::uint8_t>(old.typeChoice)};
    options.putBytes(packed, 4);
    const Bytes texts(64, 0);
    options.putBytes(texts.data(), 64);
    options.putInt16(0);
    options.putInt16(static_cast<std::int16_t>(old.typeChoice));
    for (int word = 0; word < 5 + 5; ++word)
        options.putInt16(0);
    for (int pattern = 0; pattern < 10; ++pattern)
        options.putInt16(static_cast<std::int16_t>(pattern));
    options.putInt16(0);
    options.putInt16(-1);
    ObjEntry optionEntry;
    EXPECT_TRUE(options.writeRecord(optionEntry, nullptr, 0));
    // The graph record: the object part with int16 positions, the entries, counts and flags.
    diskBuffer graph(*file, recordGraphFlagged, 62 + 18 * 12 + 14 + 8 + 12 + 2 + 6 + 4);
    const Bytes part(62, 0);
    graph.putBytes(part.data(), 62);
    graph.putObjEntry(optionEntry);
    graph.putObjEntry(sampleEntry);
    for (int legend = 0; legend < 10; ++legend)
        graph.putObjEntry(ObjEntry{});
    graph.putInt16(static_cast<std::int16_t>(old.seriesCount));
    graph.putInt16(static_cast<std::int16_t>(old.seriesCount));
    graph.putInt16(3);
    graph.putInt16(old.cumulated ? 1 : 0);
    graph.putInt16(old.logarithm ? 1 : 0);
    graph.putInt16(0);
    graph.putInt16(0);
    graph.putFloat32(1e-37f);
    graph.putFloat32(1e-37f);
    for (int word = 0; word < 6; ++word) // left and right axes
        graph.putInt16(0);
    graph.putInt16(72);
    for (int word = 0; word < 3; ++word) // bottom axis
        graph.putInt16(0);
    graph.putInt32(3);
    std::vector<float> trailing;
    for (int i = 0; i < 2 * old.seriesCount; ++i) // ranges and moments, recomputed on reading
        trailing.insert(trailing.end(), {0.0f, 1.0f});
    for (const auto &run : old.values)
        trailing.insert(trailing.end(), run.begin(), run.end());
    EXPECT_TRUE(graph.writeRecord(graphEntry, trailing.data(),
                                  static_cast<std::int64_t>(trailing.size() * 4)));
    EXPECT_TRUE(file->finish());
    Bytes bytes = dynamic_cast<MemorySpec &>(file->stream()).bytes();
    put16(bytes, 34, 8);
    put16(bytes, 36, 30);
    return bytes;
}

TEST_F(GraphRecordsTest, OldGraphRecordsUndoTheirStoredTransformations)
{
    // Series 1 2 3 and 4 5 6, stored cumulated (the second as 5 7 9) and then as logarithms.
    OldGraph old;
    old.typeChoice = 4;
    old.values = {{std::log(1.0f), std::log(2.0f), std::log(3.0f)},
                  {std::log(5.0f), std::log(7.0f), std::log(9.0f)}};
    ObjEntry entry;
    const Bytes bytes = oldGraphFile(old, entry);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    std::unique_ptr<workIOFile> file =
        workIOFile::openOnStream(std::make_unique<MemorySpec>(bytes));
    ASSERT_TRUE(file) << errorMessageText().text();
    ASSERT_EQ(file->version(), 800030);
    std::unique_ptr<object> read(createObjectFromRecord(*file, entry, nullptr));
    ASSERT_TRUE(read) << errorMessageText().text();
    auto *graph = dynamic_cast<Graph *>(read.get());
    ASSERT_NE(graph, nullptr);
    // Type choice 4: mixed bar and line.
    EXPECT_EQ(graph->attributes().graphType, graphTypeMixedBarLine);
    EXPECT_EQ(graph->attributes().boxed, 1);
    EXPECT_EQ(graph->attributes().legendShown, 1);
    ASSERT_EQ(graph->seriesCount, 2);
    EXPECT_EQ(graph->observationCount, 3);
    EXPECT_NEAR(graph->series(0)->minimum, 1, 1e-5);
    EXPECT_NEAR(graph->series(0)->maximum, 3, 1e-5);
    EXPECT_NEAR(graph->series(1)->minimum, 4, 1e-5);
    EXPECT_NEAR(graph->series(1)->maximum, 6, 1e-5);
    EXPECT_NEAR(graph->series(1)->mean, 5, 1e-5);
    EXPECT_EQ(graph->graphSample()->nobs(), 3);

    // No series to plot: refused.
    OldGraph empty;
    empty.seriesCount = 0;
    const Bytes none = oldGraphFile(empty, entry);
    file = workIOFile::openOnStream(std::make_unique<MemorySpec>(none));
    ASSERT_TRUE(file);
    EXPECT_EQ(createObjectFromRecord(*file, entry, nullptr), nullptr);
    EXPECT_EQ(errorCode(), errRecordUnderflow);
    clearError();

    // A trailing block that does not hold the series: refused the same way.
    OldGraph shortBlock = old;
    shortBlock.values[1].pop_back();
    const Bytes cut = oldGraphFile(shortBlock, entry);
    file = workIOFile::openOnStream(std::make_unique<MemorySpec>(cut));
    EXPECT_EQ(createObjectFromRecord(*file, entry, nullptr), nullptr);
    EXPECT_EQ(errorCode(), errRecordUnderflow);
    clearError();
}

} // namespace
} // namespace zolvin
