// print_setup_dialog_test.cpp: the print setup dialog: the destinations it sets, the settings it
// writes, and the prints of text and table panes that ask for it first.
#include "shell/print_setup_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/output_routing.h"
#include "core/settings/zolvin_ini.h"
#include "output/dense_table.h"
#include "output/print_options.h"
#include "output/text_object.h"
#include "output/text_printing.h"
#include "platform/testing/test_files.h"
#include "platform/ui/controls.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/ui.h"
#include "shell/edit_client.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/text_sub_window.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Script = std::function<void(platform::DialogScript &)>;

class PrintSetupTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installLayerServices();
        start();
        // Relative names resolve in a folder of the test's own.
        folder_ = std::string(std::getenv("HOME")) + "/prints";
        std::filesystem::create_directories(folder_);
        ASSERT_TRUE(zolvinIni().setDefaultPath(vstring(folder_.c_str()), false));
        dialogState().dialogsAvailable = true;
        routeOutputToPrinter();
        printOptions() = PrintOptions();
        platform::scriptedQuestions().clearAsked();
    }
    void TearDown() override
    {
        routeOutputToPrinter();
        printOptions() = PrintOptions();
        installTextPrinterFactory(nullptr);
        ShellTest::TearDown();
    }
    // The setup run on the template with the steps of a user, then OK unless the steps ended it.
    int runSetup(const Script &steps, const char *templateName = "PRINTOPT")
    {
        platform::DialogScript &script = driver.scriptDialog(templateName);
        steps(script);
        script.press(1);
        return runPrintSetup(nullptr, templateName);
    }
    static std::vector<std::string> asked(const char *templateName)
    {
        std::vector<std::string> texts;
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            if (question.templateName == templateName)
                texts.push_back(question.text);
        return texts;
    }
    static std::string printerKey(SettingsKey key)
    {
        return zolvinIni().readVstring(SettingsSection::printers, key).toStdString();
    }
    const std::string &folder() const { return folder_; }

private:
    std::string folder_;
};

TEST_F(PrintSetupTest, TheDestinationChosenRoutesPrintedOutput)
{
    struct Case {
        const char *name;
        Script steps;
        int answer;
        int printer, freeze, file; // the routing afterwards
        const char *status;        // the status line's start, or "" for any
        const char *errorShown;    // a fragment of the error shown, or "" for none
    };
    const Case cases[] = {
        {"frozen, lower case",
         [](auto &s) { s.check(destinationFrozen).type(frozenBaseEdit, "tab"); }, 1, 0, 1, 0,
         "Output = TAB", ""},
        {"frozen, a name starting with a digit",
         [](auto &s) { s.check(destinationFrozen).type(frozenBaseEdit, "1st"); }, 1, 1, 0, 0, "",
         "illegal or reserved name"},
        {"spool file of no name",
         [](auto &s) { s.check(destinationTextFile).type(textFileEdit, ""); }, 0, 1, 0, 0, "",
         "No filename provided for output redirection"},
        {"spool file", [](auto &s) { s.check(destinationTextFile).type(textFileEdit, "res"); }, 1,
         0, 0, 1, "Output(T) = res.txt", ""},
        {"frozen, no base name",
         [](auto &s) { s.check(destinationFrozen).type(frozenBaseEdit, ""); }, 1, 0, 1, 0,
         "Output = OUTPUT", ""},
        {"printer again", [](auto &s) { s.check(destinationPrinter); }, 1, 1, 0, 0, "", ""},
    };
    // The frozen objects' names: the base upper-cased, and none (OUTPUT01 ...) for no base.
    EXPECT_EQ(runSetup(cases[0].steps), 1);
    EXPECT_EQ(printOutputSettings().freezeBaseName.toStdString(), "TAB");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::scriptedQuestions().clearAsked();
        EXPECT_EQ(runSetup(c.steps), c.answer);
        EXPECT_FALSE(errorPending());
        const PrintOutputSettings &routing = printOutputSettings();
        EXPECT_EQ(routing.printerFlag, c.printer);
        EXPECT_EQ(routing.freezeFlag, c.freeze);
        EXPECT_EQ(routing.fileFlag, c.file);
        if (*c.status)
            EXPECT_EQ(platform::statusText(), c.status);
        // A refused destination leaves output at the printer and shows no redirection.
        if (c.printer && *c.errorShown)
            EXPECT_EQ(platform::statusText().find("Output"), std::string::npos)
                << platform::statusText();
        const std::vector<std::string> errors = asked("ErrorBox");
        if (*c.errorShown) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.errorShown), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(folder() + "/res.txt"));
    EXPECT_EQ(runSetup(cases[4].steps), 1);
    EXPECT_TRUE(printOutputSettings().freezeBaseName.isEmpty());
}

TEST_F(PrintSetupTest, TheSpoolFileIsEmptiedOnlyWhenSpoolingStartsOrItsNameChanges)
{
    const std::string res = folder() + "/res.txt";
    file_testing::writeFileText(res, "kept\r\n");
    // Spooling starts into an existing file: asked, and Yes empties it.
    platform::scriptedQuestions().queueAnswer(answerYes);
    const Script toRes = [](auto &s) { s.check(destinationTextFile).type(textFileEdit, "res"); };
    EXPECT_EQ(runSetup(toRes), 1);
    EXPECT_EQ(asked("YNQuestion").size(), 1u);
    EXPECT_EQ(file_testing::fileText(res), "");
    // The same file with spooling on: no question, the text printed so far stays.
    file_testing::writeFileText(res, "printed\r\n");
    platform::scriptedQuestions().clearAsked();
    EXPECT_EQ(runSetup([](auto &) {}), 1);
    EXPECT_TRUE(asked("YNQuestion").empty());
    EXPECT_EQ(file_testing::fileText(res), "printed\r\n");
    // Another existing file refused: output goes to the printer, the old file untouched.
    file_testing::writeFileText(folder() + "/other.txt", "mine\r\n");
    platform::scriptedQuestions().queueAnswer(answerNo);
    EXPECT_EQ(runSetup([](auto &s) { s.type(textFileEdit, "other"); }), 0);
    EXPECT_EQ(printOutputSettings().printerFlag, 1);
    EXPECT_EQ(file_testing::fileText(folder() + "/other.txt"), "mine\r\n");
}

TEST_F(PrintSetupTest, OkWritesThePrintersSectionAndCancelPutsTheOpeningPrinterBack)
{
    // The percent stored: 5 to 100 as typed, anything else 80.
    const struct {
        const char *typed;
        const char *stored;
    } percents[] = {{"3", "80"}, {"150", "80"}, {"5", "5"}, {"100", "100"}};
    for (const auto &percent : percents) {
        SCOPED_TRACE(percent.typed);
        EXPECT_EQ(runSetup([&](auto &s) { s.type(percentEdit, percent.typed); }), 1);
        EXPECT_EQ(printerKey(SettingsKey::scalePercent), percent.stored);
        EXPECT_EQ(printOptions().scalePercent, percent.stored);
    }
    EXPECT_EQ(runSetup([](auto &s) {
                  s.check(343, false).check(345).check(347).check(393).check(398).check(397);
                  // The PDF file, the PostScript file, then standard output.
                  s.choose(printerList, 2);
              }),
              1);
    const struct {
        SettingsKey key;
        const char *value;
    } written[] = {{SettingsKey::printer, standardOutputPrinterName},
                   {SettingsKey::driver, "TEXT"},
                   {SettingsKey::port, "stdout"},
                   {SettingsKey::borderBox, "no"},
                   {SettingsKey::textOrientation, "landscape"},
                   {SettingsKey::graphOrientation, "landscape"},
                   {SettingsKey::graphScale, "fixed-75%"},
                   {SettingsKey::colorGraph, "yes"},
                   {SettingsKey::graphPosition, "bottom"}};
    for (const auto &key : written)
        EXPECT_EQ(printerKey(key.key), key.value) << settingsKeyName(key.key);
    EXPECT_EQ(currentPrinter().device, standardOutputPrinterName);

    // Another printer chosen, then Cancel: the settings keep the printer it opened with.
    platform::DialogScript &script = driver.scriptDialog("PRINTOPT");
    script.choose(printerList, 0).check(344).press(2);
    EXPECT_EQ(runPrintSetup(nullptr, "PRINTOPT"), 2);
    EXPECT_EQ(printerKey(SettingsKey::printer), standardOutputPrinterName);
    EXPECT_EQ(printerKey(SettingsKey::textOrientation), "landscape");
    EXPECT_EQ(printOptions().textLandscape, 1);
    // The next start reads them back.
    printOptions() = PrintOptions();
    ASSERT_TRUE(loadPrinterSettings());
    EXPECT_EQ(printOptions().textLandscape, 1);
    EXPECT_EQ(printOptions().graphSmall, 1);
    EXPECT_EQ(printOptions().graphScaleToPage, 0);
    EXPECT_EQ(printOptions().graphBottom, 1);
    EXPECT_EQ(printOptions().boxAround, 0);
}

// The setup with a stand-in lpstat first on the path, listing the queues of a file of the test
// ("laser" and "plotter" at the start), the first the default.
class PrintSetupQueuesTest : public PrintSetupTest {
protected:
    void SetUp() override
    {
        PrintSetupTest::SetUp();
        const char *path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        const std::filesystem::path bin = std::filesystem::path(folder()) / "bin";
        std::filesystem::create_directories(bin);
        queueFile_ = (bin / "queues").string();
        setQueues("laser\nplotter\n");
        file_testing::writeFileText(bin / "lpstat",
                                    "#!/bin/sh\n"
                                    "case \"$1\" in\n"
                                    "-e) cat '" +
                                        queueFile_ +
                                        "' ;;\n"
                                        "-d) echo \"system default destination: $(head -n 1 '" +
                                        queueFile_ +
                                        "')\" ;;\n"
                                        "*) exit 1 ;;\nesac\n");
        std::filesystem::permissions(bin / "lpstat", std::filesystem::perms::owner_all);
        ::setenv("PATH", (bin.string() + ":" + savedPath_).c_str(), 1);
        platform::scriptedFontDialogs().clear();
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath_.c_str(), 1);
        platform::scriptedFontDialogs().clear();
        PrintSetupTest::TearDown();
    }
    void setQueues(const std::string &lines) { file_testing::writeFileText(queueFile_, lines); }
    // The items of the printer list as the dialog shows them and its selection, the dialog
    // then ended by the button.
    std::vector<std::string> listedPrinters(int button, int *selection = nullptr)
    {
        std::vector<std::string> items;
        driver.scriptDialog("PRINTOPT")
            .then([&](platform::Dialog &d) {
                if (auto *list = dynamic_cast<platform::DropDownList *>(d.control(printerList))) {
                    items = list->items();
                    if (selection)
                        *selection = list->selected();
                }
            })
            .press(button);
        (void)runPrintSetup(nullptr, "PRINTOPT");
        return items;
    }

private:
    std::string savedPath_;
    std::string queueFile_;
};

TEST_F(PrintSetupQueuesTest, TheListHoldsTheFilePrintersAndEveryQueue)
{
    const std::vector<std::string> items = listedPrinters(2);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.front(), "PDF file on file");
    const std::vector<std::string> queues(items.end() - 2, items.end());
    EXPECT_EQ(queues, (std::vector<std::string>{"laser on laser", "plotter on plotter"}));
}

TEST_F(PrintSetupQueuesTest, CancelAfterAnotherPrinterAndFontPutsBothBack)
{
    // OK on the first queue makes it the printer at the next opening.
    const int laser = static_cast<int>(listedPrinters(2).size()) - 2;
    ASSERT_EQ(runSetup([&](auto &s) { s.choose(printerList, laser); }), 1);
    ASSERT_EQ(printerKey(SettingsKey::printer), "laser");
    const FontDescription opening = zolvinIni().printerFont;
    ASSERT_EQ(opening.faceName, "Arial");

    // The other queue and a new printer font chosen, then Cancel.
    platform::scriptedFontDialogs().queueChoice("Courier New", 140);
    std::string fontDuring, printerDuring;
    driver.scriptDialog("PRINTOPT")
        .choose(printerList, laser + 1)
        .press(printerFontButton)
        .then([&](platform::Dialog &) {
            fontDuring =
                printerKey(SettingsKey::printerFont) + " " + printerKey(SettingsKey::printerHeight);
            printerDuring = printerKey(SettingsKey::printer);
        })
        .press(2);
    EXPECT_EQ(runPrintSetup(nullptr, "PRINTOPT"), 2);
    // The font button wrote the printer chosen and the font (14 points) at once ...
    EXPECT_EQ(printerDuring, "plotter");
    EXPECT_EQ(fontDuring, "Courier New 14");
    ASSERT_EQ(platform::scriptedFontDialogs().requests().size(), 1u);
    // ... asked at 11 points on the 96 pixels an inch of the font table: -(11 x 96 / 72) = -14.
    EXPECT_EQ(platform::scriptedFontDialogs().requests()[0].height, -14);
    // Cancel put back the printer and the font it opened with, in the settings and the keys.
    EXPECT_EQ(printerKey(SettingsKey::printer), "laser");
    EXPECT_EQ(printerKey(SettingsKey::port), "laser");
    EXPECT_EQ(zolvinIni().printerFont.faceName, opening.faceName);
    EXPECT_EQ(zolvinIni().printerFont.height, opening.height);
    EXPECT_EQ(printerKey(SettingsKey::printerFont), "Arial");
    EXPECT_EQ(printerKey(SettingsKey::printerHeight), std::to_string(opening.height));
}

TEST_F(PrintSetupQueuesTest, OkWithNoPrinterSelectedWritesNoPrinterKeys)
{
    // "laser" is the printer, confirmed by a setup; then its queue goes away, so the next
    // setup lists no entry of the current printer and selects none.
    const int laser = static_cast<int>(listedPrinters(2).size()) - 2;
    ASSERT_EQ(runSetup([&](auto &s) { s.choose(printerList, laser); }), 1);
    (void)listedPrinters(2);
    setQueues("plotter\n");
    const std::string settingsFile = zolvinIni().settingsFilePath().toStdString();
    const std::string before = file_testing::fileText(settingsFile);
    int selection = 0;
    driver.scriptDialog("PRINTOPT")
        .then([&](platform::Dialog &d) {
            if (auto *list = dynamic_cast<platform::DropDownList *>(d.control(printerList)))
                selection = list->selected();
        })
        .type(percentEdit, "50")
        .check(345)
        .press(1);
    EXPECT_EQ(runPrintSetup(nullptr, "PRINTOPT"), 1);
    EXPECT_EQ(selection, -1);
    EXPECT_EQ(file_testing::fileText(settingsFile), before);
    EXPECT_EQ(currentPrinter().device, "laser");
}

// Lines printed by the last print, through the installed printer.
std::vector<std::string> printSetupLines;

class PrintSetupLinePrinter final : public TextPrinter {
public:
    bool startDocument(const vstring &, bool) override { return true; }
    PageArea pageArea() const override { return {0, 0, 1000, 100000}; }
    int lineHeight() const override { return 10; }
    int textWidth(std::string_view text) const override { return static_cast<int>(text.size()); }
    void newPage() override {}
    void printTextAt(int, int, std::string_view text) override
    {
        printSetupLines.emplace_back(text);
    }
    bool endDocument() override { return true; }
};

TEST_F(PrintSetupTest, APanesPrintAsksForOptionsUnlessAProgramRuns)
{
    installTextPrinterFactory(
        []() -> std::unique_ptr<TextPrinter> { return std::make_unique<PrintSetupLinePrinter>(); });
    auto *text = new TextObject(0);
    TTextSubWindow pane(nullptr, text);
    pane.editor()->setText("a line");
    pane.editor()->setModified(true);
    const struct {
        const char *name;
        int button; // the dialog's answer; 0: no dialog expected
        bool programRunning;
        bool printed;
    } cases[] = {
        {"cancelled", 2, false, false}, {"OK", 1, false, true}, {"in a program", 0, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t runsBefore = driver.dialogs().runs().size();
        if (c.button != 0)
            driver.scriptDialog("TXTPRINTOPT").press(c.button);
        programState().programRunning = c.programRunning;
        printSetupLines.clear();
        pane.print("T");
        programState().programRunning = false;
        EXPECT_EQ(driver.dialogs().runs().size() - runsBefore, c.button != 0 ? 1u : 0u);
        EXPECT_EQ(!printSetupLines.empty(), c.printed);
    }
}

TEST_F(PrintSetupTest, APrintedTableGoesIntoTheSpoolFileInsteadOfThePrinter)
{
    installTextPrinterFactory(
        []() -> std::unique_ptr<TextPrinter> { return std::make_unique<PrintSetupLinePrinter>(); });
    ASSERT_EQ(runSetup([](auto &s) { s.check(destinationTextFile).type(textFileEdit, "out"); }), 1);
    DenseTable table(2, 2, 100, false);
    ASSERT_TRUE(table.setText(0, 0, vstring("alpha")));
    ASSERT_TRUE(table.setText(1, 1, vstring("beta")));
    printSetupLines.clear();
    driver.scriptDialog("TXTPRINTOPT").press(1);
    table.print(vstring("T"), true, nullptr);
    EXPECT_TRUE(printSetupLines.empty());
    const std::string spooled = file_testing::fileText(folder() + "/out.txt");
    EXPECT_NE(spooled.find("alpha"), std::string::npos) << spooled;
    EXPECT_NE(spooled.find("beta"), std::string::npos) << spooled;
    // Back to the printer (the PDF file): the table prints into T.pdf.
    ASSERT_EQ(runSetup([](auto &s) { s.check(destinationPrinter).choose(printerList, 0); }), 1);
    table.print(vstring("T"), false, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(file_testing::fileText(folder() + "/T.pdf").rfind("%PDF-", 0), 0u);
}

} // namespace
} // namespace zolvin
