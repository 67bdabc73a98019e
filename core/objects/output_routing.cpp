// output_routing.cpp: printed views frozen into the workfile or appended to a text file.
#include "core/objects/output_routing.h"

#include "core/app/shell_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "platform/fs/file.h"

#include <memory>

namespace zolvin {

namespace {

// What follows every view appended to the output file: three empty lines.
constexpr char viewSeparator[] = "\r\n\r\n\r\n";

// Sets the three destination flags of the print-output settings.
void setRouting(int printer, int freeze, int file)
{
    PrintOutputSettings &settings = printOutputSettings();
    settings.printerFlag = printer;
    settings.freezeFlag = freeze;
    settings.fileFlag = file;
}

// Sets the open (46) or write (48) error of a failed file call, the path and
// the system's reason as detail.
void reportFileFailure(int code, const platform::File &file, const vstring &path)
{
    vstring detail = path;
    if (!file.failureReason().empty()) {
        detail.appendCString(": ");
        detail.appendText(file.failureReason());
    }
    setErrorWithText(code, vstring(), detail);
}

// Appends the text and the separator to the existing file; false with the
// error set when it cannot be opened or written.
bool appendToFile(const vstring &path, const vstring &text)
{
    platform::File file;
    if (!file.open(path.view(), platform::FileMode::update)) {
        reportFileFailure(errUnableToOpenFile, file, path);
        return false;
    }
    const bool written = file.seek(0, platform::SeekOrigin::end) &&
                         file.write(text.text(), static_cast<std::size_t>(text.length())) &&
                         file.write(viewSeparator, sizeof viewSeparator - 1);
    if (!file.close() || !written) {
        reportFileFailure(errWritingFile, file, path);
        return false;
    }
    return true;
}

// Freezes the view into a new object of the current workfile.
bool freezeIntoWorkfile(viewObject &view)
{
    std::unique_ptr<nobject> frozen(view.freezeCopy());
    if (errorPending() || !frozen)
        return false;
    objectList *objects = currentWorkfileHook().workfileObjectList();
    if (!objects) {
        setErrorCode(errNoWorkfile);
        return true;
    }
    const PrintOutputSettings &settings = printOutputSettings();
    vstring base = settings.freezeBaseName.isEmpty() ? vstring("OUTPUT") : settings.freezeBaseName;
    const vstring name = objects->makeUniqueName(base, nullptr);
    // The name is checked whole: `rename` would cut a name of 25 characters
    // to 24 and take a name that differs from the one made unique.
    if (checkObjectName(name, true) != 0 || !frozen->rename(name, true, true))
        return true;
    frozen.release(); // the workfile holds it now
    showStatusMessage("Output frozen as " + name);
    windowHook().refreshWorkfileWindows();
    return true;
}

// Appends the view's text form to the output file; a failure switches file
// output off.
bool writeIntoFile(viewObject &view)
{
    if (view.typeCode() == typeGraph)
        return false;
    PrintOutputSettings &settings = printOutputSettings();
    const vstring text = view.textForm(false);
    if (!errorPending())
        (void)appendToFile(settings.outputFilePath, text);
    if (errorPending()) {
        routeOutputToPrinter();
        return true;
    }
    showStatusMessage("Output directed to " + settings.outputFilePath);
    return true;
}

} // namespace

PrintOutputSettings &printOutputSettings()
{
    static PrintOutputSettings settings;
    return settings;
}

void routeOutputToPrinter()
{
    setRouting(1, 0, 0);
}

void routeOutputToFrozenObjects(const vstring &baseName)
{
    setRouting(0, 1, 0);
    printOutputSettings().freezeBaseName = baseName;
}

void routeOutputToFile(const vstring &path)
{
    setRouting(0, 0, 1);
    printOutputSettings().outputFilePath = path;
}

bool routeViewToOutput(viewObject &view)
{
    const PrintOutputSettings &settings = printOutputSettings();
    if (settings.freezeFlag)
        return freezeIntoWorkfile(view);
    if (settings.fileFlag)
        return writeIntoFile(view);
    return false;
}

namespace {
PrinterOutput installedPrinterOutput = nullptr;
} // namespace

void installPrinterOutput(PrinterOutput output)
{
    installedPrinterOutput = output;
}

bool printOnPrinter(viewObject &view, const vstring &title)
{
    return installedPrinterOutput && installedPrinterOutput(view, title);
}

} // namespace zolvin
