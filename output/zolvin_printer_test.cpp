// zolvin_printer_test.cpp: the printer object and table printing: the settings of section
// "Printers" with stand-in lpstat and lp programs, the page arithmetic worked by hand, document
// names, tables in bands and pages on a recording job, PDF and PostScript files, the print
// queue, Cancel and failing file calls.
#include "output/zolvin_printer.h"

#include "core/app/shell_services.h"
#include "core/objects/output_routing.h"
#include "output/output_test_fixtures_internal.h"
#include "output/print_options.h"
#include "output/print_test_fixtures_internal.h"
#include "output/text_object.h"
#include "platform/draw/print_job.h"
#include "platform/fs/file_system_calls.h"
#include "platform/testing/program_run.h"
#include "platform/testing/test_files.h"
#include "platform/ui/busy.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;

// Cancel pressed on the abort dialog as page cancelPage ends.
int cancelPage = 0;
// Runs as newPage or endDocument tells of a page's end. Button 2 is the dialog's Cancel, so
// CmCancel marks the abort and the abortProc call that follows stops the job. Pages count from 1,
// so a cancelPage of 0 presses nothing.
void pressCancelAt(int pageEnded)
{
    if (pageEnded == cancelPage && zolvinPrinter().abortDialog())
        (void)zolvinPrinter().abortDialog()->pressButton(2);
}

// One text command of a recorded page. command points into the page it was taken from, so it holds
// only as long as the recorded job does.
struct Text {
    int x = 0;
    int y = 0;
    std::string text;
    const DrawCommand *command = nullptr;
};

std::vector<Text> textsOf(const std::vector<DrawCommand> &page)
{
    std::vector<Text> texts;
    for (const DrawCommand &command : page)
        if (command.kind == DrawKind::text)
            texts.push_back({command.points[0].x, command.points[0].y, command.text, &command});
    return texts;
}

// The pointers lead into page, in drawing order; the page must stay alive and unchanged while they
// are in use.
std::vector<const DrawCommand *> ofKind(const std::vector<DrawCommand> &page, DrawKind kind)
{
    std::vector<const DrawCommand *> found;
    for (const DrawCommand &command : page)
        if (command.kind == kind)
            found.push_back(&command);
    return found;
}

// Compares whole texts and gives the first match in drawing order: "r1" does not find "r10".
std::optional<Text> findText(const std::vector<DrawCommand> &page, const std::string &text)
{
    for (const Text &t : textsOf(page))
        if (t.text == text)
            return t;
    return std::nullopt;
}

// The width of a text in the font it was drawn with, as the fixed font table measures it.
int widthOf(const Text &text)
{
    // Measures at the job's 600 units per inch, so the widths compare directly with recorded
    // positions.
    platform::RecordingDevice measure(printerUnitsPerInch);
    measure.selectFont(text.command->font);
    return measure.textExtent(text.text).width;
}

// Without the execute right the script could not be started through the path as lpstat or lp.
void writeScript(const std::filesystem::path &path, const std::string &body)
{
    file_testing::writeFileText(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Gives a test its own printer settings and environment. The print options, the installed maker
// and hook, and the variables PATH and PAPERSIZE belong to the whole process, so SetUp prepares
// them and TearDown puts them back. Tests choose a printer by writing the settings keys, because
// startDocument reads the settings again for each job it starts.
class PrinterTest : public OutputWorkfileTest {
protected:
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        // Copied into a string, since the pointer getenv returns need not stay valid after setenv.
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        const char *paper = std::getenv("PAPERSIZE");
        // An unset PAPERSIZE is kept apart from an empty one, so that TearDown can unset it again.
        savedPaper_ = paper ? std::optional<std::string>(paper) : std::nullopt;
        ::setenv("PAPERSIZE", "letter", 1);
        bin = folder / "bin";
        std::filesystem::create_directories(bin);
        // The stand-ins come first.
        ::setenv("PATH", (bin.string() + ":" + savedPath_).c_str(), 1);
        printOptions() = PrintOptions();
        setDefaultPrinterKind(DefaultPrinterKind::desktop);
        routeOutputToPrinter();
        recordedPrintJob.reset();
        cancelPage = 0;
    }
    void TearDown() override
    {
        // A maker or hook left installed would take over the jobs of the next test.
        installPrintJobMaker(nullptr);
        installPrintPageHook(nullptr);
        setDefaultPrinterKind(DefaultPrinterKind::standardOutput);
        printOptions() = PrintOptions();
        ::setenv("PATH", savedPath_.c_str(), 1);
        if (savedPaper_)
            ::setenv("PAPERSIZE", savedPaper_->c_str(), 1);
        else
            ::unsetenv("PAPERSIZE");
        recordedPrintJob.reset();
        OutputWorkfileTest::TearDown();
    }
    // Stand-in lpstat listing the queues, the first the default; stand-in lp recording its
    // arguments and a copy of the file it gets, ending with the exit status.
    void installQueues(const std::vector<std::string> &queues, int lpExit = 0)
    {
        // The doubled backslash leaves \n in the script, where the shell's printf turns it into a
        // line end. The list must not be empty, as front() below names the default.
        std::string list;
        for (const std::string &queue : queues)
            list += queue + "\\n";
        // Answers -e with the queues and -d with the default. It fails for other options and
        // outside the C locale, so a call that does not set LC_ALL is noticed.
        writeScript(bin / "lpstat", "[ \"$LC_ALL\" = C ] || exit 3\n"
                                    "case \"$1\" in\n"
                                    "-e) printf '" +
                                        list +
                                        "' ;;\n"
                                        "-d) echo 'system default destination: " +
                                        queues.front() +
                                        "' ;;\n"
                                        "*) exit 1 ;;\nesac\n");
        // The arguments are written one to a line. The empty loop leaves the last one, the file's
        // path, in $last; the file is copied because endDocument removes it once lp returns.
        writeScript(bin / "lp", "printf '%s\\n' \"$@\" > '" + (folder / "lp.args").string() +
                                    "'\nfor last; do :; done\ncp \"$last\" '" +
                                    (folder / "lp.file").string() + "'\nexit " +
                                    std::to_string(lpExit) + "\n");
    }
    // A failed ASSERT_TRUE leaves only this helper; the test itself runs on with the failure
    // recorded.
    static void setKey(SettingsKey key, const char *value)
    {
        ASSERT_TRUE(zolvinIni().writeString(SettingsSection::printers, key, value));
    }
    static std::string key(SettingsKey key)
    {
        return zolvinIni().readVstring(SettingsSection::printers, key).toStdString();
    }
    // Name, driver and port must together match an installed printer, or readSettings falls back
    // to the default.
    static void choosePrinter(const char *name, const char *driver, const char *port)
    {
        setKey(SettingsKey::printer, name);
        setKey(SettingsKey::driver, driver);
        setKey(SettingsKey::port, port);
    }
    // The files of the default folder other than the test's own.
    std::vector<std::string> printedFiles() const
    {
        std::vector<std::string> names;
        // The names passed over are the fixture's and those the lp script writes. Anything else
        // here, a leftover temporary file included, shows up in the answer.
        for (const std::string &name : file_testing::folderNames(folder))
            if (name != "bin" && name != "config" && name != "lp.args" && name != "lp.file")
                names.push_back(name);
        return names;
    }
    // Starts a recording job on the current printer, in the font tables print with when
    // tableFont is set.
    static bool startRecording(int isGraph = 0, bool tableFont = false)
    {
        // From here on jobs are recorded and no file is written, until the maker is taken out
        // again.
        installPrintJobMaker(makeRecordingPrintJob);
        // The table exists only to lend its font: startDocument copies it, so probe may go when
        // this returns.
        const GridTable probe(1, 1, 100);
        return zolvinPrinter().startDocument(isGraph, nullptr, 1,
                                             tableFont ? &probe.font() : nullptr) == 1;
    }

    std::filesystem::path bin;

private:
    std::string savedPath_;
    std::optional<std::string> savedPaper_;
};

// ---- Settings -------------------------------------------------------------------------------

TEST_F(PrinterTest, EmptySettingsTakeTheDefaultQueueAndTheDefaultOptions)
{
    // The first queue is also the default the script names, so "office" is expected although no
    // printer is set.
    installQueues({"office", "lab"});
    ASSERT_EQ(zolvinPrinter().readSettings(), 1);
    EXPECT_EQ(key(SettingsKey::printer), "office");
    EXPECT_EQ(key(SettingsKey::driver), "CUPS");
    EXPECT_EQ(key(SettingsKey::port), "office");
    const PrintOptions &o = printOptions();
    EXPECT_EQ(o.boxAround, 1);
    EXPECT_EQ(o.textPortrait, 1);
    EXPECT_EQ(o.textLandscape, 0);
    EXPECT_EQ(o.graphPortrait, 1);
    EXPECT_EQ(o.graphScaleToPage, 1);
    // A sum of 0 says that no fixed size is chosen beside scaling to the page.
    EXPECT_EQ(o.graphNormal + o.graphSmall + o.graphLarge, 0);
    EXPECT_EQ(o.scalePercent, "80");
    EXPECT_EQ(o.graphCenter, 1);
    EXPECT_EQ(o.graphTop + o.graphBottom, 0);
    EXPECT_EQ(o.colorGraphs, 0);
    // The queues are printers of their own after the built-in ones.
    const std::vector<PrinterEntry> printers = installedPrinters();
    // Three built-in printers, then the two queues in the order lpstat lists them.
    ASSERT_EQ(printers.size(), 5u);
    EXPECT_EQ(printers[0], (PrinterEntry{"PDF file", "PDF", "file"}));
    EXPECT_EQ(printers[1], (PrinterEntry{"PostScript file", "PS", "file"}));
    EXPECT_EQ(printers[4], (PrinterEntry{"lab", "CUPS", "lab"}));
}

TEST_F(PrinterTest, WithoutLpstatThePrinterIsThePdfFile)
{
    // Nothing named lpstat on the path.
    ::setenv("PATH", bin.string().c_str(), 1);
    // A missing lpstat means that there are no queues; it is not an error.
    ASSERT_EQ(zolvinPrinter().readSettings(), 1);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(currentPrinter(), (PrinterEntry{"PDF file", "PDF", "file"}));
    EXPECT_EQ(key(SettingsKey::printer), "PDF file");
    // The terminal program's default is standard output.
    setDefaultPrinterKind(DefaultPrinterKind::standardOutput);
    // The read above wrote "PDF file" back. This takes it out again, so that the default is asked
    // for once more.
    choosePrinter("none", "none", "none");
    ASSERT_EQ(zolvinPrinter().readSettings(), 1);
    EXPECT_EQ(currentPrinter(), (PrinterEntry{"Standard output", "TEXT", "stdout"}));
}

TEST_F(PrinterTest, OptionKeysReadAsThePartSays)
{
    // A row sets either text or field, naming the option to look at; the other is null and its
    // expected value is not used.
    const struct {
        SettingsKey key;
        const char *stored;
        std::string PrintOptions::*text; // or null
        int PrintOptions::*field;        // or null
        std::string expectedText;
        int expectedField;
    } cases[] = {
        {SettingsKey::scalePercent, "3", &PrintOptions::scalePercent, nullptr, "80", 0},
        {SettingsKey::scalePercent, "150", &PrintOptions::scalePercent, nullptr, "80", 0},
        {SettingsKey::scalePercent, "5", &PrintOptions::scalePercent, nullptr, "5", 0},
        {SettingsKey::scalePercent, "100", &PrintOptions::scalePercent, nullptr, "100", 0},
        {SettingsKey::borderBox, "no", nullptr, &PrintOptions::boxAround, "", 0},
        {SettingsKey::borderBox, "maybe", nullptr, &PrintOptions::boxAround, "", 1},
        {SettingsKey::textOrientation, "landscape", nullptr, &PrintOptions::textLandscape, "", 1},
        {SettingsKey::textOrientation, "sideways", nullptr, &PrintOptions::textPortrait, "", 1},
        {SettingsKey::graphScale, "fixed-75%", nullptr, &PrintOptions::graphSmall, "", 1},
        {SettingsKey::graphScale, "fixed-120%", nullptr, &PrintOptions::graphLarge, "", 1},
        {SettingsKey::graphScale, "odd", nullptr, &PrintOptions::graphScaleToPage, "", 1},
        {SettingsKey::colorGraph, "yes", nullptr, &PrintOptions::colorGraphs, "", 1},
        {SettingsKey::colorGraph, "YES", nullptr, &PrintOptions::colorGraphs, "", 0},
    };
    // The scale rows probe the range: 3 and 150 fall outside and give 80, while 5 and 100 stand.
    // "YES" gives 0 because the word is compared with its case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // What an earlier read left never shows through.
        printOptions().scalePercent = "42";
        // Starts colour at the opposite of the row's number, so in the colour rows a read that
        // leaves the option alone cannot pass.
        printOptions().colorGraphs = 1 - c.expectedField;
        setKey(c.key, c.stored);
        ASSERT_EQ(zolvinPrinter().readSettings(), 1);
        if (c.text)
            EXPECT_EQ(printOptions().*(c.text), c.expectedText);
        else
            EXPECT_EQ(printOptions().*(c.field), c.expectedField);
        // Back to no choice, so that the next row starts from the defaults.
        setKey(c.key, "none");
    }
}

TEST_F(PrinterTest, GraphPositionWrittenBackStaysAsRead)
{
    // A position goes from key to options and back to the key, so a reading and a writing that
    // disagree show up here.
    for (const char *position : {"bottom", "center", "top"}) {
        setKey(SettingsKey::graphPosition, position);
        ASSERT_EQ(zolvinPrinter().readSettings(), 1);
        writePrinterSettings(printOptions(), currentPrinter());
        EXPECT_EQ(key(SettingsKey::graphPosition), position);
    }
}

TEST_F(PrinterTest, APrinterNoLongerListedFallsBackToTheDefault)
{
    installQueues({"office", "lab"});
    // A queue that is listed is kept although it is not the default.
    choosePrinter("lab", "CUPS", "lab");
    ASSERT_EQ(zolvinPrinter().readSettings(), 1);
    EXPECT_EQ(currentPrinter().device, "lab");
    // A queue taken away, and one whose port no longer matches.
    for (const char *gone : {"attic", "lab"}) {
        choosePrinter(gone, "CUPS", "elsewhere");
        ASSERT_EQ(zolvinPrinter().readSettings(), 1);
        // The name alone is not enough: "lab" is listed, but with the port "lab", so it too gives
        // way to "office", which is also written back.
        EXPECT_EQ(currentPrinter().device, "office");
        EXPECT_EQ(key(SettingsKey::printer), "office");
    }
}

// ---- Page arithmetic ------------------------------------------------------------------------

TEST_F(PrinterTest, PageBodiesWorkedByHand)
{
    // Letter 5100 x 6600 units, A4 4961 x 7016; text margins 600 top, 480 bottom, 300 sides;
    // graph margins 210; 50 percent of the graph body (4680 x 6180) leaves 1170 and 1545 each
    // side.
    const struct {
        const char *paper;
        const char *orientationKey;
        int isGraph;
        const char *percent;
        platform::Rect expected;
    } cases[] = {
        {"letter", "portrait", 0, "80", {300, 600, 4800, 6120}},
        {"letter", "landscape", 0, "80", {300, 600, 6300, 4620}},
        {"letter", "portrait", 1, "100", {210, 210, 4890, 6390}},
        {"letter", "portrait", 1, "50", {1380, 1755, 3720, 4845}},
        {"a4", "portrait", 0, "80", {300, 600, 4661, 6536}},
    };
    choosePrinter("PDF file", "PDF", "file");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + c.orientationKey + " " + c.percent);
        ::setenv("PAPERSIZE", c.paper, 1);
        // Texts and graphs have orientation keys of their own; only the one this row's job reads
        // is set.
        setKey(c.isGraph ? SettingsKey::graphOrientation : SettingsKey::textOrientation,
               c.orientationKey);
        setKey(SettingsKey::scalePercent, c.percent);
        ASSERT_TRUE(startRecording(c.isGraph));
        platform::Rect body;
        zolvinPrinter().computePageLayout(body, c.isGraph);
        EXPECT_EQ(body.left, c.expected.left);
        EXPECT_EQ(body.top, c.expected.top);
        EXPECT_EQ(body.right, c.expected.right);
        EXPECT_EQ(body.bottom, c.expected.bottom);
        // linesPerPage goes by the text body whatever the job is, so the body is computed again
        // with isGraph 0. The whole-number L / 4 gives the same count as the exact quarter, as the
        // body height is whole too.
        const int L = zolvinPrinter().lineHeight;
        zolvinPrinter().computePageLayout(body, 0);
        EXPECT_EQ(zolvinPrinter().linesPerPage(), (body.bottom - body.top + L / 4) / L);
        zolvinPrinter().endDocument();
        ASSERT_FALSE(errorPending());
    }
}

TEST_F(PrinterTest, PrintCommandOrientationIsOneShot)
{
    choosePrinter("PDF file", "PDF", "file");
    // -1 asks for landscape. The first job uses it and sets it back to 0, so the second follows
    // the option, portrait, and is 5100 wide.
    printOutputSettings().orientation = -1;
    ASSERT_TRUE(startRecording());
    EXPECT_EQ(recordedPrintJob->width(), 6600);
    EXPECT_EQ(recordedPrintJob->height(), 5100);
    zolvinPrinter().endDocument();
    ASSERT_TRUE(startRecording());
    EXPECT_EQ(recordedPrintJob->width(), 5100);
    zolvinPrinter().endDocument();
}

// ---- Document names and the abort dialog ----------------------------------------------------

TEST_F(PrinterTest, DocumentNames)
{
    // An empty name is not the same as none: null gives "Zolvin Doc", an empty text "Untitled".
    const vstring empty;
    const vstring sixty(std::string(60, 'N').c_str());
    EXPECT_EQ(printDocumentName(nullptr), vstring("Zolvin Doc"));
    EXPECT_EQ(printDocumentName(&empty), vstring("Untitled"));
    EXPECT_EQ(printDocumentName(&sixty), vstring(std::string(40, 'N').c_str()));
    // Forty characters, not forty bytes.
    const vstring accented((std::string(39, 'a') + "\xc3\xa9\xc3\xa9").c_str());
    // 41 characters in 43 bytes come down to 40 characters in 41 bytes; a cut at 40 bytes would
    // split the first accented letter.
    EXPECT_EQ(printDocumentName(&accented), vstring((std::string(39, 'a') + "\xc3\xa9").c_str()));
}

TEST_F(PrinterTest, AbortDialogShowsNamesAsTyped)
{
    choosePrinter("PDF file", "PDF", "file");
    installPrintJobMaker(makeRecordingPrintJob);
    // Full of printf directives, which a format function would act on; the caption shows whether
    // the name went in as plain text.
    const vstring name("GDP%s%d%n 100%");
    ASSERT_EQ(zolvinPrinter().startDocument(0, &name, 1, nullptr), 1);
    TPrtAbortDlg *dialog = zolvinPrinter().abortDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption(), "Print");
    EXPECT_EQ(dialog->control(101)->caption(), "Printing GDP%s%d%n 100%");
    EXPECT_EQ(dialog->control(102)->caption(), "on the PDF file Printer");
    EXPECT_EQ(dialog->control(103)->caption(), "connected to file");
    zolvinPrinter().endDocument();
    // endDocument has destroyed the dialog, so the pointer taken above must not be used any more.
    EXPECT_EQ(zolvinPrinter().abortDialog(), nullptr);
}

// ---- Tables on the recording job ------------------------------------------------------------

class TablePrintTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        choosePrinter("PDF file", "PDF", "file");
        installPrintJobMaker(makeRecordingPrintJob);
        // The measures of the job font the tables print in.
        ASSERT_TRUE(startRecording(0, true));
        zolvinPrinter().endDocument();
        // The job was opened only for its measures, which stay in the printer object after it
        // ends. The expected positions are worked from them, not from a fixed font size.
        L = zolvinPrinter().lineHeight;
        cw = zolvinPrinter().charWidth;
        P = zolvinPrinter().linesPerPage();
        ASSERT_GT(L, 0);
        ASSERT_GT(cw, 0);
    }
    void print(Table &table)
    {
        // The finished job stays in recordedPrintJob for the test to read; a test that prints
        // twice resets it in between.
        table.print(vstring("T1"));
        ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
        ASSERT_TRUE(recordedPrintJob && recordedPrintJob->finished());
    }
    // Needs a recorded job, so a table must have been printed first.
    const std::vector<std::vector<DrawCommand>> &pages() const { return recordedPrintJob->pages(); }

    // Height of a line, average character width and lines of a text page, in the font tables print
    // with.
    int L = 0;
    int cw = 0;
    int P = 0;
};

TEST_F(TablePrintTest, ANarrowTablePrintsAsOneCentredFramedBand)
{
    GridTable table(3, 3, 100);
    table.setTitle(vstring("Narrow"));
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row)
            table.setText(
                col, row,
                vstring(std::string(1, static_cast<char>('a' + col)) + std::to_string(row)));
    // A spanning row: its text centred across the band.
    table.setText(1, 2, vstring("span"));
    table.setRowFlags(2, rowSpanning);
    print(table);
    ASSERT_EQ(pages().size(), 1u);
    const std::vector<DrawCommand> &page = pages()[0];
    // Band: 30 characters of columns plus one character each side for the box.
    const int B = 30 * cw + 2 * cw;
    // 4500 is the width of the text body, 4800 - 300. With cw 40, B is 1280 and m 1610, and the
    // band runs from 1910 to 3190.
    const int m = (4500 - B) / 2;
    const int left = 300 + m;
    const int right = 4800 - m;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row) {
            const auto t =
                findText(page, std::string(1, static_cast<char>('a' + col)) + std::to_string(row));
            ASSERT_TRUE(t);
            // Text cells are centred in their 10 characters.
            EXPECT_EQ(t->x, left + cw + col * 10 * cw + (10 * cw - widthOf(*t) + 1) / 2);
            EXPECT_EQ(t->y, 600 + row * L);
        }
    const auto title = findText(page, "Narrow");
    ASSERT_TRUE(title);
    // The title stands two and a half lines over the top of the body, so it takes none of the
    // body's lines.
    EXPECT_EQ(title->y, static_cast<int>(600 - 2.5 * L));
    EXPECT_EQ(title->x, left + ((right - left) - widthOf(*title) + 1) / 2);
    const auto span = findText(page, "span");
    ASSERT_TRUE(span);
    // The spanning row takes an ordinary line, the third, though its text was set in column 1 and
    // is centred in the whole band.
    EXPECT_EQ(span->y, 600 + 2 * L);
    EXPECT_EQ(span->x, left + ((right - left) - widthOf(*span) + 1) / 2);
    // The double frame around the three lines.
    const TZolvinPrinter &p = zolvinPrinter();
    const std::vector<const DrawCommand *> frames = ofKind(page, DrawKind::rectangle);
    // drawFrame draws the inner rectangle first, then the outer one.
    ASSERT_EQ(frames.size(), 2u);
    const int bottom = 600 + 3 * L;
    EXPECT_EQ(frames[0]->rect,
              (platform::Rect{left, 600 - p.ruleOffset, right, bottom + p.ruleOffset}));
    EXPECT_EQ(frames[1]->rect,
              (platform::Rect{left - p.ruleGapX, 600 - p.ruleOffset - p.ruleGap, right + p.ruleGapX,
                              bottom + p.ruleOffset + p.ruleGap}));
    EXPECT_EQ(frames[0]->pen.width, 600 / 150 + 1);
}

// A sheet of a label column and five data columns, of which two fit a band; rows rows.
std::unique_ptr<GridTable> matrixSheet(int rows, int cw)
{
    // One row more than asked for, as row 0 is the heading. Widths are in tenths of a character:
    // at cw 40, 17000 / 40 = 425 tenths are 42.5 characters, or 1700 units.
    auto table = std::make_unique<GridTable>(6, rows + 1, 100);
    table->setRowLabelColumn(1);
    // Data columns of 1700 units: 10 cw + 2 x 1700 < 4500 <= 10 cw + 3 x 1700.
    for (int col = 1; col < 6; ++col)
        table->setColumnWidth(col, 17000 / cw);
    table->setTitle(vstring("M"));
    for (int col = 1; col < 6; ++col)
        table->setText(col, 0, vstring("C" + std::to_string(col)));
    // The cell texts all differ, so a text found on a page tells its place: row 4, column 5 holds
    // 45.
    for (int row = 1; row <= rows; ++row) {
        table->setText(0, row, vstring("R" + std::to_string(row)));
        for (int col = 1; col < 6; ++col)
            table->setText(col, row, vstring(std::to_string(row * 10 + col)));
    }
    return table;
}

TEST_F(TablePrintTest, WideSheetsPrintInCentredBandsRepeatingColumnZero)
{
    // 41 rows do not fit the rest of a page after a band: each band on a page of its own.
    std::unique_ptr<GridTable> big = matrixSheet(40, cw);
    // The 41 lines of a band must fit on one page; otherwise a band would break and more than
    // three pages would come out.
    ASSERT_GT(P, 45);
    print(*big);
    ASSERT_EQ(pages().size(), 3u);
    // Five data columns at two a band make three bands. The text counts below come to 1 + 41 x 3 -
    // 1 = 123 for the first two and 1 + 41 x 2 - 1 = 82 for the last.
    const std::vector<std::vector<std::string>> bands = {{"C1", "C2"}, {"C3", "C4"}, {"C5"}};
    for (std::size_t b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const std::vector<DrawCommand> &page = pages()[b];
        EXPECT_TRUE(findText(page, "M")) << "a title on every new page";
        // The label of the last row, so finding it shows that the band reaches its end on this
        // page.
        const auto label = findText(page, "R40");
        ASSERT_TRUE(label);
        for (const std::string &heading : bands[b])
            EXPECT_TRUE(findText(page, heading));
        // The title, then 41 rows of the band's columns and column 0 (empty in the heading).
        EXPECT_EQ(textsOf(page).size(), 1 + 41 * (1 + bands[b].size()) - 1);
        // Centred: as far from the left margin as from the right one.
        const std::vector<const DrawCommand *> frames = ofKind(page, DrawKind::rectangle);
        ASSERT_EQ(frames.size(), 2u);
        // Halving an odd remainder may put one unit more on one side.
        EXPECT_LE(std::abs((frames[0]->rect.left - 300) - (4800 - frames[0]->rect.right)), 1);
        EXPECT_EQ(label->x, frames[0]->rect.left + cw + (10 * cw - widthOf(*label) + 1) / 2);
    }

    // Five rows fit: the next band follows 3 lines below, without a title of its own.
    recordedPrintJob.reset();
    // Three bands of 5 lines with 3 lines between them take 21 lines, well within the page
    // asserted above.
    std::unique_ptr<GridTable> small = matrixSheet(4, cw);
    print(*small);
    ASSERT_EQ(pages().size(), 1u);
    const std::vector<DrawCommand> &page = pages()[0];
    std::vector<int> labelRows;
    int titles = 0;
    for (const Text &t : textsOf(page)) {
        titles += t.text == "M";
        if (t.text == "R4")
            labelRows.push_back(t.y);
    }
    EXPECT_EQ(titles, 1);
    // The label column comes back in each of the three bands, so "R4" is drawn three times.
    ASSERT_EQ(labelRows.size(), 3u);
    // A band of 5 lines ends at 600 + 5L; the next starts 3 lines further down.
    EXPECT_EQ(labelRows[0], 600 + 4 * L);
    // The second "R4" lies 12 lines below the top: 5 of the first band, 3 between, 4 down to its
    // row.
    EXPECT_EQ(labelRows[1], 600 + 5 * L + 3 * L + 4 * L);
    // Two rectangles for each of the three bands.
    EXPECT_EQ(ofKind(page, DrawKind::rectangle).size(), 6u);
}

TEST_F(TablePrintTest, HeadingRowRepeatsOnAPageStartingInTheBody)
{
    // Five rows more than a page has lines. Heading and rule take two lines on both pages, so page
    // 1 holds rows 1 to P - 2 and page 2 the other six, P - 1 to P + 4.
    const int rows = P + 5;
    GridTable table(2, rows, 100);
    table.setRuleAfterRow(0);
    table.setText(0, 0, vstring("Head"));
    for (int row = 1; row < rows; ++row)
        table.setText(0, row, vstring("r" + std::to_string(row)));
    print(table);
    ASSERT_EQ(pages().size(), 2u);
    const TZolvinPrinter &p = zolvinPrinter();
    // Page 1: heading at 600, its double rule a line lower, body from 600 + 2L; rows 1 .. P - 2.
    // Page 2 starts with the heading again, then row P - 1.
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const std::vector<DrawCommand> &page = pages()[n];
        const auto head = findText(page, "Head");
        ASSERT_TRUE(head);
        EXPECT_EQ(head->y, 600);
        const auto firstBody = findText(page, n == 0 ? "r1" : "r" + std::to_string(P - 1));
        ASSERT_TRUE(firstBody);
        EXPECT_EQ(firstBody->y, 600 + 2 * L);
        // A double rule is two line commands, ruleGap apart; on page 2 it comes again with the
        // heading.
        std::vector<int> ruleYs;
        for (const DrawCommand *line : ofKind(page, DrawKind::line))
            ruleYs.push_back(line->points[0].y);
        EXPECT_EQ(ruleYs,
                  (std::vector<int>{600 + L + p.ruleOffset, 600 + L + p.ruleOffset + p.ruleGap}));
    }
    // Pins the break from both sides: row P - 2 is the last on page 1, and row P - 1 is not there.
    EXPECT_FALSE(findText(pages()[0], "r" + std::to_string(P - 1)));
    EXPECT_TRUE(findText(pages()[0], "r" + std::to_string(P - 2)));
}

TEST_F(TablePrintTest, BoxedRuleRowsAtPageEdgesTakeNoLine)
{
    // Rows: rule, a, rule, b, rule. The first and the last rule give way to the frame.
    GridTable table(2, 5, 100);
    for (int row : {0, 2, 4})
        table.addDoubleRule(row);
    table.setText(0, 1, vstring("a"));
    table.setText(0, 3, vstring("b"));
    print(table);
    ASSERT_EQ(pages().size(), 1u);
    const std::vector<DrawCommand> &page = pages()[0];
    const TZolvinPrinter &p = zolvinPrinter();
    // The rule of row 0 takes no line, so "a" starts the body; the rule between takes one, which
    // puts "b" two lines down.
    EXPECT_EQ(findText(page, "a")->y, 600);
    EXPECT_EQ(findText(page, "b")->y, 600 + 2 * L);
    std::vector<int> ruleYs;
    for (const DrawCommand *line : ofKind(page, DrawKind::line))
        ruleYs.push_back(line->points[0].y);
    EXPECT_EQ(ruleYs,
              (std::vector<int>{600 + L + p.ruleOffset, 600 + L + p.ruleOffset + p.ruleGap}));
    // The frame spans three lines: "a", the middle rule and "b".
    EXPECT_EQ(ofKind(page, DrawKind::rectangle)[0]->rect.bottom, 600 + 3 * L + p.ruleOffset);

    // Without the box every rule row is drawn and takes its line.
    recordedPrintJob.reset();
    printOptions().boxAround = 0;
    // The key is needed beside the option: startDocument reads the settings anew and would bring
    // the box back.
    setKey(SettingsKey::borderBox, "no");
    print(table);
    // Three rule rows of two lines each.
    EXPECT_EQ(ofKind(pages()[0], DrawKind::line).size(), 6u);
    // Now a rule, "a" and another rule come before "b", hence three lines.
    EXPECT_EQ(findText(pages()[0], "b")->y, 600 + 3 * L);
    EXPECT_TRUE(ofKind(pages()[0], DrawKind::rectangle).empty());
}

TEST_F(TablePrintTest, ResidualPlotHasNoLineAcrossAPageBreak)
{
    // Three rows go over to a second page, which puts one page break between two neighbouring
    // points.
    const int rows = P + 3;
    GridTable table(2, rows, 300);
    for (int row = 0; row < rows; ++row) {
        table.setText(0, row, vstring(std::to_string(row)));
        graphCell *bar = table.barAt(1, row);
        // The points swing between 60 and 190. Marks 8 and 9 hold the place of a neighbour, which
        // is the other value, as neighbouring rows differ in parity.
        bar->setMark(0, static_cast<std::uint8_t>(row % 2 ? 60 : 190));
        // Lines to the point above and the point below, where there is one.
        if (row > 0)
            bar->setMark(8, static_cast<std::uint8_t>(row % 2 ? 190 : 60));
        if (row < rows - 1)
            bar->setMark(9, static_cast<std::uint8_t>(row % 2 ? 190 : 60));
    }
    print(table);
    ASSERT_EQ(pages().size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const std::vector<DrawCommand> &page = pages()[n];
        const int pointRows = n == 0 ? P : 3;
        EXPECT_EQ(ofKind(page, DrawKind::ellipse).size(), static_cast<std::size_t>(pointRows));
        // Dots sit at mid-line, so joins that stay on the page lie between the centres of its
        // first and last dot. One drawn across the break would go beyond them.
        const int firstCentre = 600 + L / 2;
        const int lastCentre = 600 + (pointRows - 1) * L + L / 2;
        // The 3 points on page 2 have two gaps between them, so 4 lines are expected there.
        int lines = 0;
        for (const DrawCommand *line : ofKind(page, DrawKind::line)) {
            for (const platform::Point &point : line->points) {
                EXPECT_GE(point.y, firstCentre);
                EXPECT_LE(point.y, lastCentre);
            }
            ++lines;
        }
        // Each point but the page's first joins the one above; each but the last the one
        // below: two lines for each gap between neighbours on the page.
        EXPECT_EQ(lines, 2 * (pointRows - 1));
    }
}

TEST_F(TablePrintTest, AColumnWiderThanThePagePrintsAloneCut)
{
    GridTable table(3, 2, 100);
    // 20000 tenths are 2000 characters, and the text set below has 3000, more than the body can
    // hold.
    table.setColumnWidth(1, 20000);
    table.setText(0, 0, vstring("left"));
    table.setText(1, 0, vstring(std::string(3000, 'x')));
    table.setText(2, 0, vstring("right"));
    print(table);
    const std::vector<DrawCommand> &page = pages()[0];
    // Without this flag a page that lacks the wide text would pass the loop unchecked.
    bool sawWide = false;
    for (const Text &t : textsOf(page)) {
        if (t.text.front() != 'x')
            continue;
        sawWide = true;
        // The drawn text must end inside the body, and its clip rectangle may reach at most one
        // character beyond the body at either side.
        EXPECT_LE(t.x + widthOf(t), 4800);
        EXPECT_TRUE(t.command->clipped);
        EXPECT_GE(t.command->clip.left, 300 - cw);
        EXPECT_LE(t.command->clip.right, 4800 + cw);
    }
    EXPECT_TRUE(sawWide);
    EXPECT_TRUE(findText(page, "left"));
    EXPECT_TRUE(findText(page, "right"));
}

TEST_F(TablePrintTest, StandardOutputPrinterShowsTheTextForm)
{
    choosePrinter("Standard output", "TEXT", "stdout");
    // SetUp left its measuring job here; once emptied, the pointer shows at the end that no job
    // was made.
    recordedPrintJob.reset();
    GridTable table(1, 1, 100);
    table.setText(0, 0, vstring("seen"));
    table.print(vstring("T1"));
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(recordedPrintJob);
}

// ---- Files, queues and failures -------------------------------------------------------------

using platform::commandOutput;
using platform::hasTool;

// Prints through real files. SetUp runs one recorded job to learn the lines of a page, then takes
// the maker out, so that the tests' own jobs write PDF or PostScript output in the default folder.
class PrintFileTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        table = std::make_unique<GridTable>(3, 4, 120);
        table->setTitle(vstring("Table one"));
        // Indexed by row, then column, while setText takes the column first.
        const char *cells[4][3] = {{"name", "alpha", "beta"},
                                   {"first", "1.5", "2.25"},
                                   {"second", "-3", "40"},
                                   {"third", "x", "y"}};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col)
                table->setText(col, row, vstring(cells[row][col]));
        table->setRuleAfterRow(0);
        // The lines of a page in the job font.
        choosePrinter("PDF file", "PDF", "file");
        ASSERT_TRUE(startRecording(0, true));
        zolvinPrinter().endDocument();
        P = zolvinPrinter().linesPerPage();
        ASSERT_GT(P, 10);
        // Taken out only after the measuring job; from here on jobs write files.
        installPrintJobMaker(nullptr);
        recordedPrintJob.reset();
    }
    std::unique_ptr<GridTable> table;
    int P = 0;
};

TEST_F(PrintFileTest, PdfFileHoldsTheTableLines)
{
    choosePrinter("PDF file", "PDF", "file");
    table->print(vstring("T1"));
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    // Exactly one name is expected, so a temporary file left beside the document fails the test
    // too.
    EXPECT_EQ(printedFiles(), std::vector<std::string>{"T1.pdf"});
    const std::string bytes = file_testing::fileText(folder / "T1.pdf");
    // rfind from 0 matches only at the start, where a PDF has its signature. This much is checked
    // even without pdftotext.
    ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u);
    if (!hasTool("pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string text =
        commandOutput("pdftotext -layout '" + (folder / "T1.pdf").string() + "' -");
    for (const char *pattern : {"Table one", "name", "alpha", "beta", "first", "2.25", "third"})
        EXPECT_NE(text.find(pattern), std::string::npos) << pattern << " in\n" << text;
    // Each row's cells on one line, in order.
    std::istringstream lines(text);
    std::string line;
    bool found = false;
    // Goes through all lines and keeps a hit. A failed find gives npos, the greatest value, so a
    // missing "40" would pass the order test and is ruled out separately.
    while (std::getline(lines, line))
        found =
            found ||
            (line.find("second") != std::string::npos && line.find("-3") > line.find("second") &&
             line.find("40") > line.find("-3") && line.find("40") != std::string::npos);
    EXPECT_TRUE(found) << text;
}

TEST_F(PrintFileTest, LongSheetFillsThePagesTheArithmeticGives)
{
    if (!hasTool("pdfinfo"))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    choosePrinter("PDF file", "PDF", "file");
    GridTable sheet(2, 1000, 100);
    for (int row = 0; row < 1000; ++row) {
        sheet.setText(0, row, vstring(std::to_string(row + 1)));
        sheet.setText(1, row, vstring("v"));
    }
    sheet.print(vstring("LONG"));
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    // Rounded up: with P = 57, (1000 + 56) / 57 gives 18 pages, the last with 31 rows.
    const int expected = (1000 + P - 1) / P;
    const std::string info = commandOutput("pdfinfo '" + (folder / "LONG.pdf").string() + "'");
    const std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // 6 is the length of "Pages:"; atoi itself passes over the blanks that follow.
    EXPECT_EQ(std::atoi(info.c_str() + at + 6), expected) << info;
}

TEST_F(PrintFileTest, PostScriptPrinterWritesAPsFile)
{
    choosePrinter("PostScript file", "PS", "file");
    table->print(vstring("T1"));
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    EXPECT_EQ(printedFiles(), std::vector<std::string>{"T1.ps"});
    EXPECT_EQ(file_testing::fileText(folder / "T1.ps").rfind("%!PS", 0), 0u);
}

TEST_F(PrintFileTest, AQueueGetsThePdfThroughLp)
{
    installQueues({"office", "lab"});
    choosePrinter("office", "CUPS", "office");
    table->print(vstring("T1"));
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    const std::string args = file_testing::fileText(folder / "lp.args");
    // The lp script writes one argument to a line, so this is what must come before the file's
    // path.
    const std::string prefix = "-d\noffice\n-t\nT1\n--\n";
    ASSERT_EQ(args.rfind(prefix, 0), 0u) << args;
    // The - 1 drops the line end after the last argument.
    const std::string spooled = args.substr(prefix.size(), args.size() - prefix.size() - 1);
    // The temporary file lies beside where the document would be, in the default folder.
    EXPECT_EQ(std::filesystem::path(spooled).parent_path(), folder);
    // It is gone once lp has returned; its content is known only from the copy in lp.file.
    EXPECT_FALSE(std::filesystem::exists(spooled));
    EXPECT_EQ(file_testing::fileText(folder / "lp.file").rfind("%PDF-", 0), 0u);
    EXPECT_TRUE(printedFiles().empty());
}

TEST_F(PrintFileTest, LpFailingCancelsAndLeavesNothing)
{
    // lp ends with status 1, which sets the job's answer to spoolQueueFailed and so gives the
    // detail about the queue.
    installQueues({"office"}, 1);
    choosePrinter("office", "CUPS", "office");
    table->print(vstring("T1"));
    EXPECT_EQ(errorCode(), errPrintingCancelled);
    EXPECT_EQ(errorMessageText().toStdString(), "Printing cancelled from the print queue.");
    EXPECT_TRUE(printedFiles().empty());
}

TEST_F(PrintFileTest, TextPrintsOnThePaperAndOrientationChosen)
{
    if (!hasTool("pdfinfo") || !hasTool("pdftotext"))
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    choosePrinter("PDF file", "PDF", "file");
    // A4 on its side: 11.69 x 8.27 inches, 841.92 x 595.32 points (7016 x 4961 units).
    ::setenv("PAPERSIZE", "a4", 1);
    setKey(SettingsKey::textOrientation, "landscape");
    TextObject text;
    text.appendLine("first line of the text");
    text.appendLine("");
    text.appendLine("third line");
    text.print(vstring("NOTES"));
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    const std::string pdf = (folder / "NOTES.pdf").string();
    const std::string info = commandOutput("pdfinfo '" + pdf + "'");
    const std::size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    double width = 0;
    double height = 0;
    // Both numbers must be read, or the 0 a variable starts with would be compared instead.
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height), 2);
    // A unit is 72 / 600 = 0.12 points, so 7016 units make the width and 4961 the height.
    EXPECT_NEAR(width, 841.92, 0.01);
    EXPECT_NEAR(height, 595.32, 0.01);
    const std::string shown = commandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(shown.find("first line of the text"), std::string::npos) << shown;
    EXPECT_NE(shown.find("third line"), std::string::npos) << shown;
}

TEST_F(PrintFileTest, CancelOnPageTwoLeavesNoFile)
{
    choosePrinter("PDF file", "PDF", "file");
    // A former print of the name stays as it was.
    file_testing::writeFileText(folder / "T1.pdf", "former");
    // Takes the place of the shell's frame, so that the job has a window to disable and to enable
    // again.
    platform::Window frame(nullptr, "frame");
    ASSERT_TRUE(frame.Create());
    platform::shellWindows().frame = &frame;
    // Five pages, so a Cancel at the end of page 2 comes well before the last.
    GridTable sheet(1, 5 * P, 100);
    for (int row = 0; row < 5 * P; ++row)
        sheet.setText(0, row, vstring("row"));
    cancelPage = 2;
    installPrintPageHook(pressCancelAt);
    sheet.print(vstring("T1"));
    // Taken out before the checks, as frame is local and its address must not outlive the test.
    platform::shellWindows().frame = nullptr;
    EXPECT_EQ(errorCode(), errPrintingCancelled);
    EXPECT_EQ(errorMessageText().toStdString(), "Printing cancelled by user.");
    EXPECT_EQ(printedFiles(), std::vector<std::string>{"T1.pdf"});
    // The cancelled job did not replace the file of that name, so the former bytes are still
    // there.
    EXPECT_EQ(file_testing::fileText(folder / "T1.pdf"), "former");
    EXPECT_EQ(zolvinPrinter().abortDialog(), nullptr);
    EXPECT_EQ(zolvinPrinter().documentStarted, 0);
    EXPECT_TRUE(frame.isEnabled());
}

TEST_F(PrintFileTest, CtrlCStopsThePrintAsCancelDoes)
{
    choosePrinter("PDF file", "PDF", "file");
    GridTable sheet(1, 3 * P, 100);
    for (int row = 0; row < 3 * P; ++row)
        sheet.setText(0, row, vstring("row"));
    // A request made before the job opens still counts: abortProc asks for it as a page ends and
    // treats it as Cancel.
    platform::requestBreak();
    sheet.print(vstring("T1"));
    EXPECT_EQ(errorCode(), errPrintingCancelled);
    EXPECT_EQ(errorMessageText().toStdString(), "Printing cancelled by user.");
    EXPECT_TRUE(printedFiles().empty());
}

TEST_F(PrintFileTest, EveryFailingFileCallCancelsWithoutAPartialFile)
{
    choosePrinter("PDF file", "PDF", "file");
    (void)zolvinPrinter().readSettings(); // the settings read before the calls are counted
    int cancelled = 0;
    // Round n lets the nth file call fail. The loop ends at the first n beyond the number of calls
    // a print makes; 400 only bounds it.
    for (int n = 1; n < 400; ++n) {
        SCOPED_TRACE(n);
        platform::RecordingFileSystemCalls calls;
        calls.failCall(platform::FsOperation::any, n, EIO);
        {
            // The failing calls are in force for the print alone, so the checks below are not
            // disturbed by them.
            platform::ScopedFileSystemCalls scoped(calls);
            table->print(vstring("T1"));
        }
        if (errorPending()) {
            // The job stopped: no file under the name, no temporary beside it.
            ++cancelled;
            EXPECT_EQ(errorCode(), errPrintingCancelled) << errorMessageText().toStdString();
            EXPECT_TRUE(printedFiles().empty());
            // startDocument opens no job while an error is pending, so the next round needs it
            // cleared.
            clearError();
        } else {
            // A call the file layer does without (a status, a folder sync): the whole file.
            EXPECT_EQ(printedFiles(), std::vector<std::string>{"T1.pdf"});
            const std::string bytes = file_testing::fileText(folder / "T1.pdf");
            EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
            // Looks only in the last 8 bytes: a PDF ends with this mark, so a file cut short would
            // lack it.
            EXPECT_NE(bytes.find("%%EOF", bytes.size() - 8), std::string::npos);
            // The next round must not find this file and take it for its own.
            std::filesystem::remove(folder / "T1.pdf");
        }
        // The print made fewer than n calls, so this round ran undisturbed and there is no later
        // call to fail.
        if (!calls.failureHappened())
            break;
    }
    // Guards the test itself: if hardly a round were cancelled, the checks for leftover files
    // would prove little.
    EXPECT_GT(cancelled, 4);
}

} // namespace
} // namespace zolvin
