// workfile_window.cpp: the window records of the open workfiles and their header text.
#include "command/workfile_window.h"

#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <vector>

namespace zolvin {

namespace {

// The window of one open workfile.
struct WindowRecord {
    const workfile *owner;                     // listed in openWorkfiles()
    vstring fileName;                          // absolute; empty while untitled
    platform::TextWindow *shownText = nullptr; // the header last shown; null when none
};

// The records of the open workfiles. A record whose workfile has left the
// open-workfile list is dropped before any lookup, so that a workfile made
// later at the same address never finds it.
std::vector<WindowRecord> &windowRecords()
{
    static std::vector<WindowRecord> records;
    std::erase_if(records, [](const WindowRecord &record) {
        if (openWorkfiles().indexOf(record.owner) >= 0)
            return false;
        platform::closeTextWindow(record.shownText);
        return true;
    });
    return records;
}

WindowRecord *findRecord(const workfile &wf)
{
    std::vector<WindowRecord> &records = windowRecords();
    const auto found =
        std::find_if(records.begin(), records.end(),
                     [&wf](const WindowRecord &record) { return record.owner == &wf; });
    return found == records.end() ? nullptr : &*found;
}

} // namespace

bool openWorkfileWindow(workfile &wf, const vstring &fileName)
{
    if (errorPending())
        return false;
    // Dropping the records of closed workfiles first also drops any record
    // left at this workfile's address by a workfile closed before it.
    std::vector<WindowRecord> &records = windowRecords();
    if (!openWorkfiles().addWorkfile(&wf))
        return false;
    records.push_back(WindowRecord{&wf, vstring()});
    setWorkfileWindowFileName(wf, fileName);
    // The window layer, when there is one, opens the workfile's window.
    (void)wf.openWindow();
    showWorkfileWindow(wf);
    return !errorPending();
}

vstring workfileWindowFileName(const workfile &wf)
{
    const WindowRecord *record = findRecord(wf);
    return record ? record->fileName : vstring();
}

void setWorkfileWindowFileName(workfile &wf, const vstring &fileName)
{
    WindowRecord *record = findRecord(wf);
    if (!record || errorPending())
        return;
    vstring path = fileName;
    if (!path.isEmpty())
        makeAbsolutePath(path);
    if (errorPending())
        return;
    record->fileName = path;
    if (path.isEmpty())
        return;
    // The caption shows the file's base name; the workfile takes it as its name.
    const vstring baseName = getFileBaseName(path).upperCased();
    if (!baseName.isEmpty() && baseName != wf.nameText())
        (void)wf.rename(baseName, true, true);
}

void showWorkfileWindow(const workfile &wf)
{
    if (errorPending())
        return;
    if (wf.window())
        (void)windowHook().showObject(const_cast<workfile &>(wf), nullptr, 0);
    if (!isDisplayUpdateAllowed())
        return;
    WindowRecord *record = findRecord(wf);
    if (!record)
        return;
    const vstring title = getFileBaseName(record->fileName).upperCased();
    // The header shown before is replaced, so that the text windows do not pile up.
    platform::closeTextWindow(record->shownText);
    record->shownText = platform::showTextView(
        "WORKFILE",
        "Workfile: " + (title.isEmpty() ? std::string("UNTITLED") : title.toStdString()),
        workfileWindowText(wf).toStdString());
}

vstring workfileWindowText(const workfile &wf)
{
    const basedate *dates = wf.dates();
    const sample *current = wf.currentSample();
    if (!dates || !current)
        return vstring();
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    vstring text(" Range:  ");
    text += dates->obsToText(0, 0, 0, dayFirst);
    text += " ";
    text += dates->obsToText(wf.obsCount() - 1, 0, 0, dayFirst);
    text += "\n Sample: ";
    text += sample::formatText(*current, zolvinIni().workfileLowerCase ? 1 : 0, nullptr);
    text += "\n";
    return text;
}

bool saveWorkfileUnderWindowFile(workfile &wf)
{
    const vstring file = workfileWindowFileName(wf);
    if (file.isEmpty()) {
        setErrorWithText(errNoFileName, vstring(wf.name()), vstring());
        return false;
    }
    return wf.save(file);
}

} // namespace zolvin
