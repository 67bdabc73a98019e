// sample_sheets_test.cpp: the styles sheet as pictures: sizes, pixels at places worked out by
// hand, the committed reference picture, SVG and PDF pages; its texts on the recording device.
#include "graph/sample_sheets.h"
#include "platform/draw/cairo_device.h"
#include "platform/testing/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zolvin {
namespace {

using platform::rgb;

// Pictures a test writes go to a folder of their own under the system's
// temporary folder, never into the folder the test was started from; the
// folder and what is in it go when the program ends.
std::string outputPath(const std::string &name)
{
    // Created at the first call and shared by all the tests here, so two tests that use the same
    // file name would overwrite each other's picture.
    static const platform::ScratchFolder folder;
    return folder.file(name);
}

// Read in binary so that no line ends are translated in a PDF. A file that cannot be opened gives
// an empty text, which the searches of the caller then report.
std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SampleSheets, StylesAtTwoResolutionsMatchTheirSizesAndTheReference)
{
    std::string message;
    const std::string at96 = outputPath("styles_96.png");
    const std::string at192 = outputPath("styles_192.png");
    ASSERT_TRUE(renderSampleSheet("styles", at96, 96, message)) << message;
    ASSERT_TRUE(renderSampleSheet("styles", at192, 192, message)) << message;
    std::printf("pictures: %s %s\n", at96.c_str(), at192.c_str());

    platform::PictureImage small, large;
    ASSERT_TRUE(platform::readPngPicture(at96, small));
    ASSERT_TRUE(platform::readPngPicture(at192, large));
    EXPECT_EQ(small.width, 640);
    EXPECT_EQ(small.height, 470);
    EXPECT_EQ(large.width, 1280);
    EXPECT_EQ(large.height, 940);

    const std::string reference = std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/styles_96.png";
    const std::string difference = outputPath("styles_96_difference.png");
    const double share = pictureDifferenceShare(at96, reference, difference, message);
    // Asserted first, because the -1 of a failed comparison would pass the limit below.
    ASSERT_GE(share, 0) << message;
    EXPECT_LE(share, 0.005) << "see " << at96 << " and " << difference;
}

// Compares two pictures that are alike but for two squares, so both the share and the places
// marked can be worked out by hand.
TEST(SampleSheets, PicturesThatDifferAreCountedAndShown)
{
    std::string message;
    const std::string plain = outputPath("plain.png");
    const std::string marked = outputPath("marked.png");
    for (const std::string &path : {plain, marked}) {
        auto device =
            platform::CairoDevice::create(platform::PictureFormat::png, path, 100, 100, 96);
        ASSERT_TRUE(device);
        if (path == marked) {
            // Against white this differs by 55 in red alone, and the second square by 55 in blue
            // alone; both are above the limit of 48. One channel is thus shown to be enough, at
            // either end of the colour value.
            device->fillRect({0, 0, 10, 10}, platform::solidBrush(rgb(200, 255, 255)));
            device->fillRect({50, 50, 60, 60}, platform::solidBrush(rgb(255, 255, 200)));
        }
        ASSERT_TRUE(device->finish());
    }
    // 100 pixels differ by 55, 100 by 55: 2 % of the picture.
    const std::string difference = outputPath("marked_difference.png");
    // Two squares of 10 by 10 in a picture of 100 by 100: 200 / 10000 = 0.02.
    EXPECT_DOUBLE_EQ(pictureDifferenceShare(marked, plain, difference, message), 0.02);
    platform::PictureImage shown;
    ASSERT_TRUE(platform::readPngPicture(difference, shown));
    EXPECT_EQ(shown.pixels[0], rgb(255, 0, 0));
    // Row 20, column 20 lies in neither square, so it keeps the white background.
    EXPECT_EQ(shown.pixels[20 * 100 + 20], rgb(255, 255, 255));
    EXPECT_EQ(pictureDifferenceShare(marked, outputPath("absent.png"), "", message), -1);
}

// Reads the pixels from the device itself. At 96 dots per inch the sheet's scale is 1, so its
// coordinates are pixel positions.
TEST(SampleSheets, ClipsFramesAndFillsLandOnTheirPixels)
{
    auto picture = platform::CairoDevice::create(platform::PictureFormat::png,
                                                 outputPath("styles_probe.png"), 640, 470, 96);
    ASSERT_TRUE(picture);
    GraphDC dc;
    dc.setColour(1);
    dc.attach(picture.get());
    ASSERT_TRUE(drawSampleSheet("styles", dc));
    dc.detach();
    const Colour white = rgb(255, 255, 255), black = rgb(0, 0, 0);
    struct Probe {
        int x, y;
        Colour colour;
    } probes[] = {
        // The navy rectangle (20, 10)-(160, 80) clipped to (0, 0, 99, 49).
        {99, 49, rgb(0, 0, 127)}, {100, 49, white}, {99, 50, white}, {20, 10, rgb(0, 0, 127)},
        // A one-unit frame of (110, 5, 210, 45): columns 110 and 209, rows 5 and 44.
        {110, 20, black}, {209, 20, black}, {210, 20, white}, {111, 20, white},
        {150, 5, black}, {150, 44, black}, {150, 45, white},
        // A fill of (220, 5, 260, 45) leaves its right and bottom edges.
        {259, 44, rgb(255, 0, 0)}, {260, 44, white}, {259, 45, white}, {220, 5, rgb(255, 0, 0)},
    };
    // The probes pair the last pixel inside an edge with the first one beyond it, so a shift by
    // one pixel shows.
    for (const Probe &p : probes)
        EXPECT_EQ(picture->pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(SampleSheets, SvgAndPdfPagesMeasureTheSheetInPoints)
{
    std::string message;
    const std::string svg = outputPath("styles.svg");
    const std::string pdf = outputPath("styles.pdf");
    ASSERT_TRUE(renderSampleSheet("styles", svg, 96, message)) << message;
    ASSERT_TRUE(renderSampleSheet("styles", pdf, 96, message)) << message;
    const std::string svgText = fileText(svg);
    EXPECT_EQ(svgText.rfind("<?xml", 0), 0u);
    // A point is 1/72 inch, so 640 units at 96 per inch make 640 * 72 / 96 = 480 points, and 470
    // make 352.5.
    EXPECT_NE(svgText.find("width=\"480pt\" height=\"352.5pt\""), std::string::npos);
    EXPECT_NE(svgText.find("</svg>"), std::string::npos);
    const std::string pdfText = fileText(pdf);
    EXPECT_EQ(pdfText.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdfText.find("/MediaBox [ 0 0 480 352.5 ]"), std::string::npos);
    std::size_t pages = 0;
    // The search text is also the beginning of "/Type /Pages", the node that holds the pages, so
    // the comparison over 12 characters leaves that one out of the count.
    for (std::size_t at = pdfText.find("/Type /Page"); at != std::string::npos;
         at = pdfText.find("/Type /Page", at + 1))
        pages += pdfText.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 1u);
}

TEST(SampleSheets, TheSheetsTextsOnTheRecordingDevice)
{
    auto recording = std::make_unique<platform::RecordingDevice>(96);
    // The context takes over the device in attachOwned(), so this plain pointer is kept to read
    // the commands and is valid only as long as dc holds the device.
    platform::RecordingDevice *device = recording.get();
    GraphDC dc;
    dc.setColour(1);
    dc.attachOwned(std::move(recording));
    ASSERT_TRUE(drawSampleSheet("styles", dc));
    std::vector<platform::DrawCommand> texts;
    // The commands keep the order of drawing, and the fixed indexes below depend on it.
    for (const platform::DrawCommand &c : device->commands())
        if (c.kind == platform::DrawKind::text)
            texts.push_back(c);
    // Fitted text three times (squeezed and spread one character at a time,
    // plain at factor 1), four tabbed pieces, two turned lines.
    ASSERT_EQ(texts.size(), 11u + 1u + 11u + 4u + 2u);
    for (const platform::DrawCommand &c : texts) {
        EXPECT_EQ(c.font.faceNameText(), "Arial");
        EXPECT_EQ(c.font.height, -13);
    }
    // "Fitted text" has 11 characters: entries 0 to 10 are the squeezed line, 11 the plain one, 12
    // to 22 the spread one, 23 to 26 the tabbed pieces, 27 and 28 the turned lines.
    const platform::DrawCommand &plain = texts[11];
    EXPECT_EQ(plain.text, "Fitted text");
    // The second fitted line stands at 355 + 20 = 375, moved down by the external leading.
    EXPECT_EQ(plain.points[0], (platform::Point{10, 375 + dc.externalLeading()}));
    // Tab stops every ten "0" widths (70 units).
    EXPECT_EQ(texts[23].text, "Mean");
    EXPECT_EQ(texts[24].text, "1.234");
    EXPECT_EQ(texts[24].points[0].x, 10 + 70);
    // The fourth piece follows three tabs: 10 + 3 * 70 = 220.
    EXPECT_EQ(texts[26].points[0].x, 10 + 210);
    const platform::DrawCommand &up = texts[27];
    EXPECT_EQ(up.text, "Rotated 900");
    EXPECT_EQ(up.font.escapement, 900);
    // The leading moves with the text's own downward direction: to the right for text that reads
    // upwards, and to the left for text that reads downwards.
    EXPECT_EQ(up.points[0], (platform::Point{560 + dc.externalLeading(), 450}));
    const platform::DrawCommand &down = texts[28];
    EXPECT_EQ(down.font.escapement, 2700);
    EXPECT_EQ(down.points[0], (platform::Point{610 - dc.externalLeading(), 260}));
}

TEST(SampleSheets, UnknownSheetsAndFormatsAreRefused)
{
    std::string message;
    EXPECT_FALSE(renderSampleSheet("nosuch", outputPath("x.png"), 96, message));
    EXPECT_NE(message.find("unknown sheet"), std::string::npos);
    EXPECT_FALSE(renderSampleSheet("styles", outputPath("x.bmp"), 96, message));
    EXPECT_NE(message.find(".png, .pdf or .svg"), std::string::npos);
    // Sheet and format are both valid here, so the refusal has to come from the folder that does
    // not exist.
    EXPECT_FALSE(renderSampleSheet("styles", "/nonexistent-folder/x.png", 96, message));
}

} // namespace
} // namespace zolvin
