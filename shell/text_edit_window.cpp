// text_edit_window.cpp: the text file window, its saves through the file dialog, and EDIT.
#include "shell/text_edit_window.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/file_window_commands.h"
#include "core/app/file_dialog.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/class_attributes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/text_object.h"
#include "platform/ui/ui.h"
#include "shell/command_window.h"
#include "shell/edit_client.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"
#include "shell/text_sub_window.h"
#include "shell/view_window.h"
#include "workfile/store/file_names.h"

#include <memory>
#include <string>

namespace zolvin {

namespace {

constexpr int textEditFilters = 809; // "Text-ASCII(*.*)|*.*|Program(*.prg)|*.prg|"
constexpr int textEditBar = 863;     // Print Save SaveAs Cut Copy Paste Find Replace
constexpr int textEditColumns = 66;  // the window's width in character widths

// The editor text with its line breaks as the terminal prints them.
std::string terminalText(std::string_view text)
{
    // Each '\r' is dropped, so "a\r\nb" prints as "a\nb". The result can't be longer than the
    // input, which is why reserving the input's size is enough.
    std::string shown;
    shown.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            shown += c;
    return shown;
}

// EDIT: a new, empty, untitled text window.
void editCommand(CommandInterpreter &, int)
{
    (void)openTextEditWindow(vstring());
}

} // namespace

// The width handed to the base is 66 * 8 = 528. textPane_ stays null until runViewItem builds the
// pane, so the methods that use it test it first.
TTextEditWindow::TTextEditWindow(platform::MdiClient &client, const vstring &fileName)
    : TBaseWindow(client, BaseWindowKind::textEditor, vstring("TEXT"), fileName,
                  viewButtonBar(textEditBar), textEditColumns * 8)
{
}

const std::string &TTextEditWindow::editorText() const
{
    // The result is a reference, so the case without a pane needs an empty string that outlives
    // the call.
    static const std::string none;
    return textPane_ ? textPane_->editor()->text() : none;
}

TSubWindow *TTextEditWindow::runViewItem(int, int)
{
    // Any earlier pane is closed before textPane_ is pointed at the new one.
    closePane();
    stampUpdate();
    textPane_ = TTextSubWindow::makeWindowPane(*this, nullptr);
    if (!textPane_->Create()) {
        // A pane that could not be created must not stay in textPane_: the other methods take a
        // non-null pointer as a usable pane.
        textPane_ = nullptr;
        return nullptr;
    }
    layoutPane();
    // A fresh pane holds nothing to save, and isModified reads this flag.
    textPane_->editor()->setModified(false);
    // Typing goes to the editor, unless the settings keep it in the command window.
    if (zolvinIni().commandFocus)
        focusCommandWindow();
    else
        textPane_->SetFocus();
    return textPane_;
}

bool TTextEditWindow::writeFile()
{
    if (errorPending() || !textPane_)
        return false;
    TEditClient &editor = *textPane_->editor();
    const bool wasModified = editor.isModified();
    auto temporary = std::make_unique<TextObject>(0);
    // The constructor returns no result, so a failure in it shows only as a pending error.
    if (errorPending())
        return false;
    // The pane only borrows the text object. It has to be detached again below, before the
    // unique_ptr destroys the object on return, or the pane would keep a dangling pointer.
    textPane_->setTextObject(temporary.get());
    showStatusText("Writing", true);
    // saveFile runs only when the text was stored, so a failed store never reaches the file.
    bool written = textPane_->storeText(true) && temporary->saveFile(getName());
    textPane_->setTextObject(nullptr);
    clearStatusLine();
    // On failure the flag goes back to what it was before the save began, so unsaved changes still
    // count as unsaved.
    editor.setModified(written ? false : wasModified);
    return written;
}

bool TTextEditWindow::readFile()
{
    if (errorPending() || !textPane_)
        return false;
    auto temporary = std::make_unique<TextObject>(0);
    // The file is loaded into the temporary object first; when that fails, the editor's text has
    // not been touched.
    if (errorPending() || !temporary->loadFile(getName()))
        return false;
    textPane_->setEditorText(temporary->view());
    // Cleared after the text is set, because loading a file is not a change by the user.
    textPane_->editor()->setModified(false);
    zolvinIni().addRecentFile(getName(), false);
    return true;
}

bool TTextEditWindow::isModified() const
{
    // Without a pane there is no text that could be lost, so the answer is false.
    return textPane_ && textPane_->editor()->isModified();
}

bool TTextEditWindow::save()
{
    // The empty name makes saveToFile ask for one.
    if (isUntitled())
        return saveAs(vstring());
    return writeFile();
}

bool TTextEditWindow::saveAs(const vstring &name)
{
    return saveToFile(name, textEditFilters);
}

bool TTextEditWindow::saveToFile(const vstring &name, int filterId)
{
    if (errorPending())
        return false;
    // writeFile writes to getName(), so the new name has to be set before writing. This copy lets
    // a refused or failed save put the old one back.
    const vstring oldName = getName();
    if (!name.isEmpty()) {
        setName(name);
    } else {
        // Nobody can answer a dialog in a program or in batch input.
        if (programState().programRunning) {
            // Tested before the batch case, so a program running in batch input reports this error
            // and not errBatchMode. Both errors are left pending for the caller.
            setErrorWithText(errNoFileName, typeName(), vstring());
            return false;
        }
        if (!dialogState().dialogsAvailable) {
            setErrorCode(errBatchMode);
            return false;
        }
        // A cancelled dialog needs no name restored, because askFileName sets the name as its last
        // step.
        if (!askFileName(filterId))
            return false;
    }
    if (confirmOverwrite(getName()) && writeFile())
        return true;
    // Reached when overwriting was declined as well as when writing failed.
    setName(oldName);
    showPendingError();
    return false;
}

bool TTextEditWindow::askFileName(int filterId)
{
    vstring type;
    const vstring current = getName();
    const ChosenFiles chosen =
        runFileDialog(type, filterId, false, isUntitled() ? nullptr : &current, this, false);
    if (chosen.paths.empty())
        return false;
    vstring name = chosen.paths.front();
    // For example, "notesmacw" becomes "notes".
    if (name.length() >= 4 && name.right(4) == vstring("macw"))
        name = name.left(name.length() - 4);
    setName(name);
    return true;
}

void TTextEditWindow::merge()
{
    if (errorPending() || !textPane_)
        return;
    vstring type;
    const ChosenFiles chosen = runFileDialog(type, textEditFilters, true, nullptr, this, false);
    if (chosen.paths.empty())
        return;
    auto temporary = std::make_unique<TextObject>(0);
    // The text is inserted only after the whole file was loaded, so a failed read leaves the
    // editor as it was.
    if (!errorPending() && temporary->loadFile(chosen.paths.front()))
        textPane_->insertText(temporary.get());
    showPendingError();
}

void TTextEditWindow::appendText(std::string_view text, bool lineBreak)
{
    if (!textPane_)
        return;
    // The text goes in at the selection, not at the end of the document, and takes the place of
    // whatever is selected.
    TEditClient &editor = *textPane_->editor();
    std::string inserted(text);
    if (lineBreak)
        inserted += "\r\n";
    (void)editor.replaceSelection(inserted);
}

bool TTextEditWindow::menuCommand(int id)
{
    // True means the id belongs to this window, not that the action succeeded: a cancelled Save
    // returns true too, and so does Cut without a pane.
    switch (id) {
    case 24333:
        (void)save();
        return true;
    case 24334:
        (void)saveAs(vstring());
        return true;
    case 225:
        merge();
        return true;
    case 229:
        if (textPane_)
            textPane_->print(isUntitled() ? std::string("Untitled") : getName().toStdString());
        showPendingError();
        return true;
    case 24322:
        if (textPane_)
            textPane_->cut();
        return true;
    case 24323:
        if (textPane_)
            textPane_->copy();
        return true;
    case 24324:
        if (textPane_)
            textPane_->paste();
        return true;
    case 24351:
    case 24352:
    case 24353:
        // The three ids share one call; the pane gets the id to tell them apart.
        if (textPane_)
            textPane_->findCommand(id);
        return true;
    default:
        return false;
    }
}

TTextEditWindow *openTextEditWindow(const vstring &fileName)
{
    if (errorPending())
        return nullptr;
    TZolvinFrame *frame = shellState().frame;
    if (!frame || !frame->mdiClient()) {
        setErrorWithText(errNotAvailable, vstring("Text windows without the frame"), vstring());
        return nullptr;
    }
    makeRoomForShownWindow();
    auto *window = new TTextEditWindow(*frame->mdiClient(), fileName);
    if (!TBaseWindow::openForObject(window, nullptr))
        return nullptr;
    if (fileName.isEmpty())
        return window;
    // Reading has to follow opening, since readFile fails while the window has no pane.
    if (!window->readFile()) {
        // Otherwise an empty window would stay open under the name of a file that was never read.
        window->shutDown();
        return nullptr;
    }
    const std::string &text = window->editorText();
    if (platform::isViewOutputOn())
        platform::showTextView("TEXT", fileName.toStdString(), terminalText(text));
    return window;
}

bool sendMenuCommandToActiveTextWindow(int id)
{
    // The cast gives null for another kind of window and for no window at all, and both end as
    // false.
    auto *window = dynamic_cast<TTextEditWindow *>(getActiveObjectWindow());
    return window && window->menuCommand(id);
}

void installTextEditWindows()
{
    installCommandHandler(CommandHandlerId::edit, editCommand);
    // The opener returns nothing, so a file that can't be opened shows only as a pending error.
    installTextFileOpener([](const vstring &path) { (void)openTextEditWindow(path); });
}

} // namespace zolvin
