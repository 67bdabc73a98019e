// graph_printing_test.cpp: graphs printed on the printer object: the page and its body by paper,
// orientation and scale, the fixed sizes and the positions on the page worked by hand, the
// colour switch, the file a printer writes (PDF page sizes read back by pdfinfo, the drawn text
// by pdftotext), and a cancelled print or a failing file call that leaves nothing.
#include "graph/graph.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "graph/plot_fixture_test_internal.h"
#include "output/print_options.h"
#include "output/zolvin_printer.h"
#include "platform/draw/print_job.h"
#include "platform/fs/file_system_calls.h"
#include "platform/testing/program_run.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;

// The pages of the last recording job; the printer object owns a job that forwards to it, so
// that the pages outlive the job.
std::unique_ptr<platform::RecordingPrintJob> recorded;

class ForwardingJob final : public platform::PrintJob {
public:
    platform::DeviceContext &device() override { return recorded->device(); }
    int width() const override { return recorded->width(); }
    int height() const override { return recorded->height(); }
    bool newPage() override { return recorded->newPage(); }
    bool finish() override { return recorded->finish(); }
};

std::unique_ptr<platform::PrintJob> makeRecordingJob(int width, int height, int unitsPerInch)
{
    recorded = std::make_unique<platform::RecordingPrintJob>(width, height, unitsPerInch);
    return std::make_unique<ForwardingJob>();
}

// Cancel pressed on the abort dialog as the page ends.
void pressCancel(int)
{
    if (zolvinPrinter().abortDialog())
        (void)zolvinPrinter().abortDialog()->pressButton(2);
}

// Twelve years of two series that differ.
std::vector<std::vector<double>> twoSeries()
{
    std::vector<std::vector<double>> columns(2, std::vector<double>(12));
    for (int col = 0; col < 2; ++col)
        for (int obs = 0; obs < 12; ++obs)
            columns[col][obs] = 10 + col * 3 + (obs * 7 + col) % 11;
    return columns;
}

struct Box {
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;
    void add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// The box of every line, polyline and polygon point drawn on the page.
Box drawnBox(const std::vector<DrawCommand> &page)
{
    Box box;
    for (const DrawCommand &command : page)
        if (command.kind == DrawKind::line || command.kind == DrawKind::polyline ||
            command.kind == DrawKind::polygon)
            for (const platform::Point &point : command.points)
                box.add(point.x, point.y);
    return box;
}

using platform::commandOutput;
using platform::hasTool;

class GraphPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        registerPrintingDialog();
        savedFolder_ = zolvinIni().currentFolder;
        savedIniPath_ = zolvinIni().iniPath;
        zolvinIni().currentFolder = vstring(std::string_view(folder.path()));
        zolvinIni().iniPath = vstring(std::string_view(folder.path()));
        const char *paper = std::getenv("PAPERSIZE");
        savedPaper_ = paper ? std::optional<std::string>(paper) : std::nullopt;
        ::setenv("PAPERSIZE", "letter", 1);
        printOptions() = PrintOptions();
        recorded.reset();
        fixture = std::make_unique<testing::PlotFixture>(graphTypeLine, testing::annualRange(12),
                                                         twoSeries());
        fixture->graph->pictureName = vstring("NILE_LINE");
    }
    void TearDown() override
    {
        installPrintJobMaker(nullptr);
        installPrintPageHook(nullptr);
        printOptions() = PrintOptions();
        fixture.reset();
        recorded.reset();
        if (savedPaper_)
            ::setenv("PAPERSIZE", savedPaper_->c_str(), 1);
        else
            ::unsetenv("PAPERSIZE");
        zolvinIni().currentFolder = savedFolder_;
        zolvinIni().iniPath = savedIniPath_;
        clearError();
    }
    static void setKey(SettingsKey key, const char *value)
    {
        ASSERT_TRUE(zolvinIni().writeString(SettingsSection::printers, key, value));
    }
    static void choosePrinter(const char *name, const char *driver, const char *port)
    {
        setKey(SettingsKey::printer, name);
        setKey(SettingsKey::driver, driver);
        setKey(SettingsKey::port, port);
    }
    // Prints the graph on a recording job; the page drawn.
    const std::vector<DrawCommand> &printRecorded()
    {
        installPrintJobMaker(makeRecordingJob);
        fixture->graph->print(vstring());
        static const std::vector<DrawCommand> none;
        if (!recorded || recorded->pages().empty())
            return none;
        return recorded->pages().back();
    }
    // The box around the graph's objects in graph units (1/7200 inch) from the page's corner.
    Box treeBox() const
    {
        Box box;
        testing::treeBox(*fixture->graph, box.left, box.top, box.right, box.bottom);
        return box;
    }
    std::vector<std::string> folderFiles() const
    {
        std::vector<std::string> names;
        for (const std::string &name : file_testing::folderNames(folder.path()))
            if (name.find(".ini") == std::string::npos)
                names.push_back(name);
        return names;
    }

    platform::ScratchFolder folder;
    std::unique_ptr<testing::PlotFixture> fixture;

private:
    vstring savedFolder_;
    vstring savedIniPath_;
    std::optional<std::string> savedPaper_;
};

TEST_F(GraphPrintTest, ScaledToThePageTheGraphFillsTheBodyItsPaperAndOrientationGive)
{
    // At 600 units per inch: letter 5100 x 6600, A4 4961 x 7016, swapped on the side. A graph's
    // body keeps 0.35 inch (210 units) on every side; scaled to P percent it shrinks about its
    // centre by trunc(side x (1 - P/100) / 2) each way: letter portrait at 50 percent takes
    // trunc(4680 / 4) = 1170 from left and right and trunc(6180 / 4) = 1545 from top and bottom.
    const struct {
        const char *paper;
        const char *orientation;
        const char *percent;
        int width, height;
        platform::Rect body;
    } cases[] = {
        {"letter", "portrait", "100", 5100, 6600, {210, 210, 4890, 6390}},
        {"letter", "portrait", "50", 5100, 6600, {1380, 1755, 3720, 4845}},
        {"letter", "landscape", "50", 6600, 5100, {1755, 1380, 4845, 3720}},
        {"a4", "portrait", "100", 4961, 7016, {210, 210, 4751, 6806}},
        {"a4", "landscape", "100", 7016, 4961, {210, 210, 6806, 4751}},
        // 80 percent of A4 portrait's 4541 x 6596: 454 and 659 off each side.
        {"a4", "portrait", "80", 4961, 7016, {664, 869, 4297, 6147}},
    };
    choosePrinter("PDF file", "PDF", "file");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + c.orientation + " " + c.percent);
        ::setenv("PAPERSIZE", c.paper, 1);
        setKey(SettingsKey::graphOrientation, c.orientation);
        setKey(SettingsKey::graphScale, "page");
        setKey(SettingsKey::scalePercent, c.percent);
        const std::vector<DrawCommand> &page = printRecorded();
        ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
        ASSERT_TRUE(recorded && recorded->finished());
        EXPECT_EQ(recorded->pages().size(), 1u);
        EXPECT_EQ(recorded->width(), c.width);
        EXPECT_EQ(recorded->height(), c.height);
        // Every line inside the body (a pen's half width over its edge at most).
        const Box drawn = drawnBox(page);
        ASSERT_LT(drawn.left, drawn.right);
        EXPECT_GE(drawn.left, c.body.left - 3);
        EXPECT_LE(drawn.right, c.body.right + 3);
        EXPECT_GE(drawn.top, c.body.top - 3);
        EXPECT_LE(drawn.bottom, c.body.bottom + 3);
        // The tree fills the body across or down (up to the grid of 50 graph units) and is
        // centred both ways.
        const Box tree = treeBox();
        const double zoom = fixture->graph->zoomX;
        EXPECT_DOUBLE_EQ(fixture->graph->zoomY, zoom);
        const double slack = 100 * zoom;
        const double across = (tree.right - tree.left) * zoom;
        const double down = (tree.bottom - tree.top) * zoom;
        const double bodyAcross = c.body.right - c.body.left;
        const double bodyDown = c.body.bottom - c.body.top;
        EXPECT_TRUE(std::abs(across - bodyAcross) <= slack || std::abs(down - bodyDown) <= slack)
            << across << " x " << down << " in " << bodyAcross << " x " << bodyDown;
        EXPECT_LE(across, bodyAcross + slack);
        EXPECT_LE(down, bodyDown + slack);
        EXPECT_NEAR((tree.left + tree.right) * zoom / 2, (c.body.left + c.body.right) / 2.0, slack);
        EXPECT_NEAR((tree.top + tree.bottom) * zoom / 2, (c.body.top + c.body.bottom) / 2.0, slack);
    }
}

TEST_F(GraphPrintTest, APrintedGraphStaysInsideThePageMargins)
{
    // An A4 page of 4961 by 7016 units at 600 dots per inch keeps 0.35 inch, 210 units, free
    // on every side: scaled to the whole page the graph fills the 4541 units between the side
    // margins (up to the grid of 50 units, 6 device units at the zoom of about 0.12) and is
    // centred down the body.
    ::setenv("PAPERSIZE", "a4", 1);
    choosePrinter("PDF file", "PDF", "file");
    setKey(SettingsKey::scalePercent, "100");
    (void)printRecorded();
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    const Box tree = treeBox();
    const double zoomX = fixture->graph->zoomX;
    const double zoomY = fixture->graph->zoomY;
    EXPECT_GE(tree.left * zoomX, 210 - 6);
    EXPECT_LE(tree.right * zoomX, 4961 - 210 + 6);
    EXPECT_NEAR((tree.right - tree.left) * zoomX, 4961 - 2 * 210, 12);
    EXPECT_GE(tree.top * zoomY, 210);
    EXPECT_LE(tree.bottom * zoomY, 7016 - 210);
    EXPECT_NEAR(tree.top * zoomY - 210, 7016 - 210 - tree.bottom * zoomY, 12);
}

TEST_F(GraphPrintTest, FixedSizesAndPositionsOnTheLetterPage)
{
    // A fixed size is 7200 graph units to the inch (600 / 7200 device units each), 9600 for
    // Small (75 %), 6000 for Large (120 %). On a printer the position is worked in graph units
    // from the page's corner, with w three quarters of an inch, nearest(0.75 x 600 / zoom) =
    // 5400 units at the normal size: "top" puts the graph's top at min(v, w) = 5400 (v, the
    // centred top, is far lower on a letter page); "bottom" at 2v - w, so that its bottom lies
    // w above (T + B) / zoom = 6600 x 12 = 79200, at 73800 (T + B is the page height: the
    // body's margins are even). Each up to the grid of 50 units the position snaps to.
    const struct {
        const char *scale;
        const char *position;
        double zoom;
        int top;    // the tree's top in graph units; 0: centred
        int bottom; // the tree's bottom in graph units; 0: centred
    } cases[] = {
        {"fixed", "center", 600.0 / 7200, 0, 0},      {"fixed-75%", "center", 600.0 / 9600, 0, 0},
        {"fixed-120%", "center", 600.0 / 6000, 0, 0}, {"fixed", "top", 600.0 / 7200, 5400, 0},
        {"fixed", "bottom", 600.0 / 7200, 0, 73800},
    };
    choosePrinter("PDF file", "PDF", "file");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.scale) + " " + c.position);
        setKey(SettingsKey::graphScale, c.scale);
        setKey(SettingsKey::graphPosition, c.position);
        (void)printRecorded();
        ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
        EXPECT_DOUBLE_EQ(fixture->graph->zoomX, c.zoom);
        const Box tree = treeBox();
        const double across = (tree.left + tree.right) / 2.0 * c.zoom;
        EXPECT_NEAR(across, 5100 / 2.0, 50 * c.zoom);
        if (c.top != 0) {
            EXPECT_NEAR(tree.top, c.top, 50);
        } else if (c.bottom != 0) {
            EXPECT_NEAR(tree.bottom, c.bottom, 100);
        } else {
            EXPECT_NEAR((tree.top + tree.bottom) / 2.0 * c.zoom, 6600 / 2.0, 50 * c.zoom);
        }
        // The fixed size leaves the page's body partly empty: a letter page is wider than a
        // graph of its own size.
        EXPECT_LT((tree.right - tree.left) * c.zoom, 4680 - 100);
    }
}

TEST_F(GraphPrintTest, ColourSwitchChoosesColouredOrGreyLines)
{
    // "Color Graph" yes draws the series in colour; anything else monochrome: every pen
    // black, white or grey.
    const auto coloured = [](platform::Colour colour) {
        const int red = static_cast<int>(colour & 0xFF);
        const int green = static_cast<int>((colour >> 8) & 0xFF);
        const int blue = static_cast<int>((colour >> 16) & 0xFF);
        return red != green || green != blue;
    };
    choosePrinter("PDF file", "PDF", "file");
    for (const char *setting : {"yes", "no"}) {
        SCOPED_TRACE(setting);
        setKey(SettingsKey::colorGraph, setting);
        const std::vector<DrawCommand> &page = printRecorded();
        ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
        int colouredLines = 0;
        for (const DrawCommand &command : page)
            if ((command.kind == DrawKind::line || command.kind == DrawKind::polyline) &&
                coloured(command.pen.colour))
                ++colouredLines;
        if (std::string(setting) == "yes")
            EXPECT_GT(colouredLines, 0);
        else
            EXPECT_EQ(colouredLines, 0);
        // The graph's device is its own again: colour on, not printing.
        EXPECT_EQ(fixture->graph->device().colour(), 1);
        EXPECT_EQ(fixture->graph->device().printing(), 0);
        EXPECT_EQ(fixture->graph->device().device(), nullptr);
    }
}

TEST_F(GraphPrintTest, PdfPagesOfThePaperAndOrientation)
{
    // The standard output printer (the terminal's) cannot show a picture: a graph's page goes to
    // the PDF file printer. A4 is 595.32 x 841.92 points; on its side the other way round.
    if (!hasTool("pdfinfo") || !hasTool("pdftotext"))
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    ::setenv("PAPERSIZE", "a4", 1);
    const struct {
        const char *printer, *driver, *port, *orientation;
        double width, height;
    } cases[] = {
        {"Standard output", "TEXT", "stdout", "portrait", 595.32, 841.92},
        {"PDF file", "PDF", "file", "portrait", 595.32, 841.92},
        {"PDF file", "PDF", "file", "landscape", 841.92, 595.32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.orientation);
        choosePrinter(c.printer, c.driver, c.port);
        setKey(SettingsKey::graphOrientation, c.orientation);
        fixture->graph->print(vstring());
        ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
        EXPECT_EQ(folderFiles(), std::vector<std::string>{"NILE_LINE.pdf"});
        const std::string pdf = folder.file("NILE_LINE.pdf");
        const std::string info = commandOutput("pdfinfo '" + pdf + "'");
        const std::size_t at = info.find("Page size:");
        ASSERT_NE(at, std::string::npos) << info;
        double width = 0;
        double height = 0;
        ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height), 2);
        EXPECT_NEAR(width, c.width, 0.01);
        EXPECT_NEAR(height, c.height, 0.01);
        const std::size_t pages = info.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << info;
        EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
        // The axis labels are drawn: values 8 to 24, the years 1990 to 2001 in two digits.
        const std::string shown = commandOutput("pdftotext -layout '" + pdf + "' -");
        for (const char *text : {"24", "16", "90", "01"})
            EXPECT_NE(shown.find(text), std::string::npos) << text << " in\n" << shown;
        std::filesystem::remove(pdf);
    }
}

TEST_F(GraphPrintTest, PostScriptPrinterWritesAPsPage)
{
    choosePrinter("PostScript file", "PS", "file");
    fixture->graph->print(vstring());
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    EXPECT_EQ(folderFiles(), std::vector<std::string>{"NILE_LINE.ps"});
    EXPECT_EQ(file_testing::fileText(folder.file("NILE_LINE.ps")).rfind("%!PS", 0), 0u);
}

TEST_F(GraphPrintTest, CancelLeavesNoFileAndTheGraphAsItWas)
{
    // A former print of the name stays as it was; the graph's device is given back.
    choosePrinter("PDF file", "PDF", "file");
    file_testing::writeFileText(folder.file("NILE_LINE.pdf"), "former");
    installPrintPageHook(pressCancel);
    fixture->graph->print(vstring());
    EXPECT_EQ(errorCode(), errPrintingCancelled);
    EXPECT_EQ(errorMessageText().toStdString(), "Printing cancelled by user.");
    clearError();
    EXPECT_EQ(folderFiles(), std::vector<std::string>{"NILE_LINE.pdf"});
    EXPECT_EQ(file_testing::fileText(folder.file("NILE_LINE.pdf")), "former");
    EXPECT_EQ(zolvinPrinter().documentStarted, 0);
    EXPECT_EQ(zolvinPrinter().abortDialog(), nullptr);
    EXPECT_EQ(fixture->graph->device().printing(), 0);
    EXPECT_EQ(fixture->graph->device().device(), nullptr);
}

TEST_F(GraphPrintTest, EveryFailingFileCallCancelsWithoutAPartialFile)
{
    // The file service failing its Nth call while a graph prints: 423 and nothing under the
    // name (nor a temporary file beside it), or, for a call the file layer does without, the
    // whole page.
    choosePrinter("PDF file", "PDF", "file");
    (void)zolvinPrinter().readSettings(); // the settings read before the calls are counted
    int cancelled = 0;
    for (int n = 1; n < 400; ++n) {
        SCOPED_TRACE(n);
        platform::RecordingFileSystemCalls calls;
        calls.failCall(platform::FsOperation::any, n, EIO);
        {
            platform::ScopedFileSystemCalls scoped(calls);
            fixture->graph->print(vstring());
        }
        if (errorPending()) {
            ++cancelled;
            EXPECT_EQ(errorCode(), errPrintingCancelled) << errorMessageText().toStdString();
            EXPECT_TRUE(folderFiles().empty());
            clearError();
        } else {
            EXPECT_EQ(folderFiles(), std::vector<std::string>{"NILE_LINE.pdf"});
            const std::string bytes = file_testing::fileText(folder.file("NILE_LINE.pdf"));
            EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
            EXPECT_NE(bytes.find("%%EOF", bytes.size() - 8), std::string::npos);
            std::filesystem::remove(folder.file("NILE_LINE.pdf"));
        }
        EXPECT_EQ(fixture->graph->device().printing(), 0);
        if (!calls.failureHappened())
            break;
    }
    EXPECT_GT(cancelled, 2);
}

} // namespace
} // namespace zolvin
