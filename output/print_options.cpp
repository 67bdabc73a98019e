// print_options.cpp: the print options, the installed printers and the settings section
// "Printers".
#include "output/print_options.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/vstring.h"
#include "platform/fs/paths.h"
#include "platform/fs/text_file.h"
#include "platform/process/process.h"

#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace zolvin {

namespace {

// Keeps the print options and the current printer for the whole program and moves them between
// memory and the settings section. Loading takes the stored printer if it is still installed, else
// the default one, which it writes back; it then turns the stored words into the option fields.
// Writing does the reverse and makes the given printer current. Print queues come from running
// lpstat, whose failures count as having no queues. The dialog that asks for options is a
// replaceable function pointer, null until one is installed.
PrintOptionsAsker installedAsker = nullptr;
DefaultPrinterKind defaultKind = DefaultPrinterKind::standardOutput;
// The printer whose installation was last confirmed: later reads of it do not ask again.
PrinterEntry confirmedPrinter;

using Key = SettingsKey;
// The local lists of the same name in the functions below hide this constant inside their own
// blocks; the settings calls need the constant.
constexpr SettingsSection printers = SettingsSection::printers;

// The stored text of a key; empty when it is missing.
std::string storedText(Key key)
{
    // The word "none" reads the same as an empty value, so callers need a single test for nothing
    // stored.
    const vstring text = zolvinIni().readVstring(printers, key);
    return text == "none" ? std::string() : text.toStdString();
}

// Sets a radio group: the member whose word the stored text is, else the last member (the
// default the Part gives to anything else).
void setFromWord(const std::string &stored,
                 std::initializer_list<std::pair<const char *, int *>> members, int *otherwise)
{
    // The fallback is chosen first and replaced by a match. Members are cleared during the loop
    // and the chosen one is set last, so exactly one field ends as 1: "fixed-75%" gives graphSmall
    // 1 and the other three scale fields 0.
    int *chosen = otherwise;
    for (const auto &[word, field] : members) {
        *field = 0;
        if (stored == word)
            chosen = field;
    }
    *otherwise = 0;
    *chosen = 1;
}

// The standard output of `lpstat` with the arguments, in the C locale; empty when it does not
// run or fails (no print system: no queue and no error).
std::string lpstatOutput(const char *argument)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    // The output goes through a file with a unique name, so two runs at once do not share it; it
    // is removed whether or not the command succeeded.
    const std::string outputPath = platform::makeUniqueFile(folder, "zolvin-lpstat-");
    if (outputPath.empty())
        return std::string();
    platform::ProcessRequest request;
    request.program = "lpstat";
    request.arguments = {argument};
    request.outputFile = outputPath;
    request.timeLimitSeconds = 20;
    // defaultPrinter searches for an English phrase, so the output must not be translated.
    request.environment = {{"LC_ALL", "C"}};
    const platform::ProcessOutcome outcome = platform::processRunner().run(request);
    std::string text;
    std::string failure;
    if (outcome.succeeded() &&
        platform::readTextFile(outputPath, text, failure) != platform::TextReadKind::read)
        text.clear();
    if (!outcome.succeeded())
        text.clear();
    (void)platform::removeFile(outputPath, failure);
    return text;
}

// The built-in printers, before the queues.
std::vector<PrinterEntry> builtInPrinters()
{
    // The order matters: defaultPrinter takes entry 2 as standard output and entry 0 as the PDF
    // file, and currentPrinter starts with the first.
    return {{pdfPrinterName, "PDF", "file"},
            {postScriptPrinterName, "PS", "file"},
            {standardOutputPrinterName, "TEXT", "stdout"}};
}

} // namespace

void setDefaultPrinterKind(DefaultPrinterKind kind)
{
    // This changes neither the current printer nor the stored one; it matters only when
    // defaultPrinter is next asked.
    defaultKind = kind;
}

std::vector<std::string> printQueues()
{
    std::vector<std::string> queues;
    const std::string text = lpstatOutput("-e");
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline ends at the text's size. For "office\r\nlaser" the first
        // name is cut at 7 and trimmed to "office"; the second runs from 8 to 13, and start
        // becomes 14, which ends the loop.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        // A line with a blank inside is not taken as a queue name.
        if (!name.empty() && name.find_first_of(" \t") == std::string::npos)
            queues.push_back(name);
        start = end + 1;
    }
    return queues;
}

PrinterEntry defaultPrinter()
{
    if (defaultKind == DefaultPrinterKind::standardOutput)
        return builtInPrinters()[2];
    // "system default destination: NAME", or "no system default destination".
    const std::string text = lpstatOutput("-d");
    const std::string lead = "system default destination: ";
    const std::size_t at = text.find(lead);
    // The lead ends in a colon and a blank, so the "no system default destination" reply does not
    // match and falls through to the PDF file.
    if (at != std::string::npos) {
        std::string name = text.substr(at + lead.size());
        name = name.substr(0, name.find_first_of(" \t\r\n"));
        if (!name.empty())
            return {name, queueDriverName, name};
    }
    return builtInPrinters()[0];
}

std::vector<PrinterEntry> installedPrinters()
{
    std::vector<PrinterEntry> printers = builtInPrinters();
    for (const std::string &queue : printQueues())
        printers.push_back({queue, queueDriverName, queue});
    return printers;
}

PrintOptions &printOptions()
{
    static PrintOptions options;
    return options;
}

PrinterEntry &currentPrinter()
{
    // Until settings are loaded or written this is the PDF file, whatever the default kind.
    static PrinterEntry printer = builtInPrinters().front();
    return printer;
}

bool loadPrinterSettings()
{
    PrinterEntry chosen{storedText(Key::printer), std::string(), std::string()};
    bool installed = false;
    if (!chosen.device.empty()) {
        chosen.driver = storedText(Key::driver);
        chosen.port = storedText(Key::port);
        // A printer confirmed earlier in the run skips the check, so repeated loads do not start
        // lpstat each time.
        if (chosen == confirmedPrinter) {
            installed = true;
        } else {
            std::vector<PrinterEntry> printers = builtInPrinters();
            // Only a queue needs lpstat; the built-in printers are checked without running a
            // process.
            if (chosen.driver == queueDriverName)
                printers = installedPrinters();
            for (const PrinterEntry &entry : printers)
                installed = installed || entry == chosen;
        }
    }
    if (!installed) {
        // None stored, or one not installed any more: the default printer, written back.
        chosen = defaultPrinter();
        // Leaving here keeps the current printer, the confirmed one and the options as they were.
        if (chosen.device.empty() || chosen.driver.empty() || chosen.port.empty())
            return false;
        (void)zolvinIni().writeString(printers, Key::printer, chosen.device.c_str());
        (void)zolvinIni().writeString(printers, Key::driver, chosen.driver.c_str());
        (void)zolvinIni().writeString(printers, Key::port, chosen.port.c_str());
    }
    confirmedPrinter = chosen;
    currentPrinter() = chosen;
    PrintOptions &options = printOptions();
    // Only "no" turns the frame off, so a missing key leaves it on.
    options.boxAround = storedText(Key::borderBox) == "no" ? 0 : 1;
    setFromWord(storedText(Key::textOrientation), {{"landscape", &options.textLandscape}},
                &options.textPortrait);
    setFromWord(storedText(Key::graphOrientation), {{"landscape", &options.graphLandscape}},
                &options.graphPortrait);
    setFromWord(storedText(Key::graphScale),
                {{"fixed-75%", &options.graphSmall},
                 {"fixed-120%", &options.graphLarge},
                 {"fixed", &options.graphNormal}},
                &options.graphScaleToPage);
    const std::string percent = storedText(Key::scalePercent);
    // Reading stops at the first character that is not a digit: "85%" gives 85, while an empty
    // text gives 0 and so "80". The number is turned back into text, which drops such extras.
    const int value = std::atoi(percent.c_str());
    options.scalePercent = value >= 5 && value <= 100 ? std::to_string(value) : std::string("80");
    options.colorGraphs = storedText(Key::colorGraph) == "yes" ? 1 : 0;
    setFromWord(storedText(Key::graphPosition),
                {{"top", &options.graphTop}, {"bottom", &options.graphBottom}},
                &options.graphCenter);
    return !currentPrinter().device.empty();
}

void writePrinterSettings(PrintOptions &options, const PrinterEntry &printer)
{
    const int percent = std::atoi(options.scalePercent.c_str());
    if (percent > 100 || percent < 5)
        options.scalePercent = "80";
    // If several scale fields are set, the first in this order wins: page, small, large. With none
    // set the word is "fixed".
    const char *scale = options.graphScaleToPage ? "page"
                        : options.graphSmall     ? "fixed-75%"
                        : options.graphLarge     ? "fixed-120%"
                                                 : "fixed";
    const char *position = options.graphBottom ? "bottom" : options.graphTop ? "top" : "center";
    // Keys and values are paired by position, so a new setting must go at the same place in both
    // arrays. The destination fields, the frozen base name and the text file name are not stored.
    const Key keys[] = {Key::printer,      Key::driver,          Key::port,
                        Key::borderBox,    Key::textOrientation, Key::graphOrientation,
                        Key::graphScale,   Key::scalePercent,    Key::colorGraph,
                        Key::graphPosition};
    const vstring values[] = {vstring(printer.device.c_str()),
                              vstring(printer.driver.c_str()),
                              vstring(printer.port.c_str()),
                              vstring(options.boxAround ? "yes" : "no"),
                              vstring(options.textLandscape ? "landscape" : "portrait"),
                              vstring(options.graphLandscape ? "landscape" : "portrait"),
                              vstring(scale),
                              vstring(options.scalePercent.c_str()),
                              vstring(options.colorGraphs ? "yes" : "no"),
                              vstring(position)};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        (void)zolvinIni().writeVstring(printers, keys[i], values[i]);
    // confirmedPrinter is left alone, so a newly chosen printer is checked against the installed
    // ones at the next load.
    currentPrinter() = printer;
}

void installPrintOptionsAsker(PrintOptionsAsker asker)
{
    installedAsker = asker;
}

int askPrintOptions(platform::Window *parent, const char *templateName)
{
    // Without a dialog the answer is 1, so printing goes ahead unasked.
    return installedAsker ? installedAsker(parent, templateName) : 1;
}

} // namespace zolvin
