// text_sub_window.cpp: the text pane: the editor filled from the text object and stored back.
#include "shell/text_sub_window.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "platform/ui/find_dialog.h"
#include "shell/base_window.h"
#include "shell/edit_client.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

namespace zolvin {

namespace {

constexpr int editorId = 1; // the editor's control id inside its pane
constexpr int findCommandId = 24351;
constexpr int replaceCommand = 24352;
// The bar button a text view applies its edits with (a group's definition screen: "UpdateGroup").
constexpr int applyEditsCommand = 284;
// Room for typing kept beyond a text put into the editor, bytes.
constexpr long long editTextRoom = 1000000;

} // namespace

int storedTextLength(std::string_view text)
{
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    std::size_t kept = text.size();
    // Bytes compare unsigned: a last letter outside ASCII is text, not blank.
    while (kept > 1 && static_cast<unsigned char>(text[kept - 1]) <= 32)
        --kept;
    return static_cast<int>(kept);
}

TTextSubWindow::TTextSubWindow(TBaseWindow *parent, TextObject *text, bool commandLine)
    : TSubWindow(parent, nullptr, text, textPane),
      editor_(new TEditClient(this, editorId, commandLine)), text_(text)
{
    if (parent)
        setPaneOrigin(*parent, 2, parent->buttonBarHeight() + 1);
    addCommand(applyEditsCommand, [this] { paneCommand(applyEditsCommand); });
}

// The text's link to the pane was cleared when the pane was cleaned up; the
// text itself may be gone by now (an untitled object goes with its window).
TTextSubWindow::~TTextSubWindow() = default;

TTextSubWindow *TTextSubWindow::makeWindowPane(TBaseWindow &window, TextObject *text)
{
    auto *pane = new TTextSubWindow(&window, text);
    installPane(window, pane);
    return pane;
}

viewObject *TTextSubWindow::getView() const
{
    return text_;
}

bool TTextSubWindow::SetupWindow()
{
    if (!TSubWindow::SetupWindow())
        return false;
    const platform::Rect client = clientRect();
    editor_->moveWindow(0, 0, client.width(), client.height());
    if (text_) {
        if (text_->fixedPitchFont())
            editor_->applyFixedFont();
        // Long lines of a text that asks for it scroll sideways instead of wrapping.
        if (text_->noWordWrap())
            editor_->setWordWrap(false);
        if (text_->length() > 1)
            setEditorText(text_->view());
        text_->setShownPane(this);
    }
    editor_->setModified(false);
    return true;
}

void TTextSubWindow::CleanupWindow()
{
    if (text_ && text_->shownPane() == this) {
        // The text outlives the pane: it gets the edited text back.
        if (text_->viewFlag() == 0 || text_->name()[0] != '\0') {
            const GlobalErrorHolder keep;
            (void)storeText(false);
        }
        text_->setShownPane(nullptr);
    }
    TSubWindow::CleanupWindow();
}

void TTextSubWindow::EvSize(int, platform::Size clientSize)
{
    editor_->moveWindow(0, 0, clientSize.width, clientSize.height);
}

void TTextSubWindow::EvSetFocus(int lostFocusId)
{
    TSubWindow::EvSetFocus(lostFocusId);
    editor_->SetFocus();
}

void TTextSubWindow::setEditorText(std::string_view text)
{
    if (encryptedDisplay_)
        text = encryptedProgramText;
    // A file read whole is never cut: the editor's limit grows to hold it,
    // with the usual room for typing beyond it.
    const auto needed = static_cast<long long>(text.size()) + editTextRoom;
    if (needed > editor_->textLimit())
        editor_->setTextLimit(static_cast<int>(std::min<long long>(needed, INT_MAX - 1)));
    editor_->setText(text);
}

bool TTextSubWindow::storeText(bool force)
{
    if (encryptedDisplay_) {
        editor_->setText(encryptedProgramText);
        return true;
    }
    if (!text_ || (!force && !editor_->isModified()))
        return true;
    if (errorPending())
        return false;
    text_->markModified();
    const std::string &edited = editor_->text();
    std::string stored(edited.data(), static_cast<std::size_t>(storedTextLength(edited)));
    stored += "\r\n\r\n";
    // setText leaves the text and the editor as they were when memory runs out.
    if (!text_->setText(stored))
        return false;
    text_->setUnsavedChanges(true);
    editor_->setModified(false);
    if (TBaseWindow *owner = ownerWindow())
        owner->stampUpdate();
    return true;
}

void TTextSubWindow::appendLine(std::string_view line)
{
    const int lastLine = editor_->lineCount() - 1;
    const int end = editor_->lineStart(lastLine) + editor_->lineLength(lastLine);
    editor_->setSelection(end, end);
    std::string inserted;
    if (end > 1 && static_cast<unsigned char>(editor_->text()[end - 2]) > 31)
        inserted = "\r\n";
    inserted.append(line);
    inserted += "\r\n";
    (void)editor_->replaceSelection(inserted);
}

bool TTextSubWindow::hasEdits() const
{
    return !encryptedDisplay_ && editor_ && editor_->isModified();
}

void TTextSubWindow::discardEdits()
{
    if (encryptedDisplay_ || !editor_)
        return;
    setEditorText(text_ ? text_->view() : std::string_view());
    editor_->setModified(false);
}

void TTextSubWindow::insertText(const TextObject *text)
{
    if (errorPending() || !text)
        return;
    (void)editor_->replaceSelection(text->view());
}

void TTextSubWindow::showEncrypted()
{
    if (encryptedDisplay_)
        return;
    (void)storeText(false);
    encryptedDisplay_ = true;
    editor_->setText(encryptedProgramText);
}

void TTextSubWindow::print(const std::string &title)
{
    if (errorPending())
        return;
    if (text_) {
        if (storeText(false))
            text_->print(vstring(title), true, this);
        return;
    }
    auto temporary = std::make_unique<TextObject>(0);
    if (errorPending())
        return;
    text_ = temporary.get();
    if (storeText(true))
        temporary->print(vstring(title), true, this);
    text_ = nullptr;
}

void TTextSubWindow::findCommand(int id)
{
    static platform::SearchRecord lastSearch; // kept for Find Next
    if (encryptedDisplay_ || errorPending())
        return;
    platform::registerFindTemplates();
    if (id == replaceCommand) {
        platform::ReplaceTextDialog dialog(nullptr, lastSearch);
        if (dialog.Execute() != 1)
            return;
        const int replaced = platform::replaceAll(*editor_, lastSearch);
        showStatusMessage(vstring(std::to_string(replaced) + " replaced"));
        return;
    }
    if (id == findCommandId || lastSearch.findWhat.empty()) {
        platform::FindTextDialog dialog(nullptr, lastSearch);
        if (dialog.Execute() != 1)
            return;
    }
    if (!platform::findNext(*editor_, lastSearch))
        showStatusMessage(vstring("Cannot find \"" + lastSearch.findWhat + "\""));
}

void TTextSubWindow::cut()
{
    editor_->copy();
    (void)editor_->replaceSelection("");
}

void TTextSubWindow::copy()
{
    editor_->copy();
}

void TTextSubWindow::paste()
{
    (void)editor_->pastePlainText();
}

} // namespace zolvin
