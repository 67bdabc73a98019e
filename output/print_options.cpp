// print_options.cpp: the print options, the installed printers and the settings section
// "Printers".
#include "output/print_options.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/vstring.h"

#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace zolvin {

namespace {

PrintOptionsAsker installedAsker = nullptr;

using Key = SettingsKey;
constexpr SettingsSection printers = SettingsSection::printers;

// The stored text of a key; empty when it is missing.
std::string storedText(Key key)
{
    const vstring text = zolvinIni().readVstring(printers, key);
    return text == "none" ? std::string() : text.toStdString();
}

// Sets a radio pair or group from a stored word: the member whose word it is, the others off.
void setFromWord(const std::string &stored,
                 std::initializer_list<std::pair<const char *, int *>> members)
{
    bool known = false;
    for (const auto &[word, field] : members)
        known = known || stored == word;
    if (!known)
        return;
    for (const auto &[word, field] : members)
        *field = stored == word ? 1 : 0;
}

// A yes/no key into a check box; anything else keeps it.
void setFromYesNo(const std::string &stored, int &field)
{
    if (stored == "yes")
        field = 1;
    else if (stored == "no")
        field = 0;
}

} // namespace

std::vector<PrinterEntry> installedPrinters()
{
    return {{pdfPrinterName, "cairo", "PDF:"}, {standardOutputPrinterName, "text", "stdout"}};
}

PrintOptions &printOptions()
{
    static PrintOptions options;
    return options;
}

PrinterEntry &currentPrinter()
{
    static PrinterEntry printer = installedPrinters().front();
    return printer;
}

bool loadPrinterSettings()
{
    const std::string name = storedText(Key::printer);
    const std::string port = storedText(Key::port);
    PrinterEntry chosen;
    for (const PrinterEntry &entry : installedPrinters())
        if (entry.device == name && (port.empty() || entry.port == port))
            chosen = entry;
    if (chosen.device.empty()) {
        // None stored, or one not installed any more: the default printer, written back.
        chosen = installedPrinters().front();
        (void)zolvinIni().writeString(printers, Key::printer, chosen.device.c_str());
        (void)zolvinIni().writeString(printers, Key::driver, chosen.driver.c_str());
        (void)zolvinIni().writeString(printers, Key::port, chosen.port.c_str());
    }
    currentPrinter() = chosen;
    PrintOptions &options = printOptions();
    setFromYesNo(storedText(Key::borderBox), options.boxAround);
    setFromWord(storedText(Key::textOrientation),
                {{"portrait", &options.textPortrait}, {"landscape", &options.textLandscape}});
    setFromWord(storedText(Key::graphOrientation),
                {{"portrait", &options.graphPortrait}, {"landscape", &options.graphLandscape}});
    setFromWord(storedText(Key::graphScale), {{"page", &options.graphScaleToPage},
                                              {"fixed-75%", &options.graphSmall},
                                              {"fixed-120%", &options.graphLarge},
                                              {"fixed", &options.graphNormal}});
    if (const std::string percent = storedText(Key::scalePercent);
        !percent.empty() && percent.size() <= 3)
        options.scalePercent = percent;
    setFromYesNo(storedText(Key::colorGraph), options.colorGraphs);
    setFromWord(storedText(Key::graphPosition), {{"top", &options.graphTop},
                                                 {"center", &options.graphCenter},
                                                 {"bottom", &options.graphBottom}});
    return !currentPrinter().device.empty();
}

void writePrinterSettings(PrintOptions &options, const PrinterEntry &printer)
{
    const int percent = std::atoi(options.scalePercent.c_str());
    if (percent > 100 || percent < 5)
        options.scalePercent = "80";
    const char *scale = options.graphScaleToPage ? "page"
                        : options.graphSmall     ? "fixed-75%"
                        : options.graphLarge     ? "fixed-120%"
                                                 : "fixed";
    const char *position = options.graphBottom ? "bottom" : options.graphTop ? "top" : "center";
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
    currentPrinter() = printer;
}

void installPrintOptionsAsker(PrintOptionsAsker asker)
{
    installedAsker = asker;
}

int askPrintOptions(platform::Window *parent, const char *templateName)
{
    return installedAsker ? installedAsker(parent, templateName) : 1;
}

} // namespace zolvin
