// text_sub_window.h: the text pane, a rich-edit editor showing a text object, with the text
// stored back normalised, lines appended, and the encrypted display of programs.
#pragma once

#include "output/text_object.h"
#include "shell/sub_window.h"

#include <string_view>

namespace zolvin {

class TEditClient;

// The text shown in place of an encrypted program's text.
inline constexpr std::string_view encryptedProgramText = "Encrypted program\r\n";

// A pane whose client is a rich-edit editor showing a text object (or no
// object: a plain text file's text lives in the editor alone). While the
// pane is open the text lives in the editor; storeText copies it back. The
// pane owns its editor; command 284 ("UpdateGroup") goes to the text view (`viewCommand`); a text
// object of view flag 1 (a temporary view) goes with the pane, any other outlives it and gets the
// edited text back when the pane closes. Once set, the encrypted display never clears.
class TTextSubWindow : public TSubWindow, public TextPaneLink {
public:
    // A pane under the window showing the text (may be null); commandLine
    // selects the command window's editor mode.
    TTextSubWindow(TBaseWindow *parent, TextObject *text, bool commandLine = false);
    ~TTextSubWindow() override;
    // A new pane made the window's pane (the one before closed already), not yet created.
    static TTextSubWindow *makeWindowPane(TBaseWindow &window, TextObject *text);
    std::string GetClassName() const override { return "TTextSubWindow"; }

    TEditClient *editor() const { return editor_; }
    TextObject *textObject() const { return text_; }
    // Shows another text object (a temporary one while writing or printing);
    // the pane does not own it.
    void setTextObject(TextObject *text) { text_ = text; }
    bool isEncryptedDisplay() const { return encryptedDisplay_; }

    // The editor's whole text; "Encrypted program\r\n" while the display is encrypted.
    void setEditorText(std::string_view text);
    // Copies the editor's text into the text object, normalised: trailing
    // bytes up to 32 dropped (bytes of 128 and more are characters and stay;
    // the first byte always stays), then "\r\n\r\n". The object and its
    // window are stamped, its unsaved flag set, the editor's modified flag
    // cleared. Nothing without an object, while the display is encrypted, or
    // when the editor has no change and force is false. False with error 4
    // when memory runs out: the editor keeps its text and modified flag.
    [[nodiscard]] bool storeText(bool force) override;
    // Adds a line at the end of the editor: a line break first when the last
    // line ends in a character above 31, then the text and a line break.
    void appendLine(std::string_view line) override;
    // The editor's modified flag (false under the encrypted display).
    bool hasEdits() const override;
    // The editor shows the object's text again, its modified flag cleared.
    void discardEdits() override;
    // Inserts the object's text at the caret; nothing for null or while an error is pending.
    void insertText(const TextObject *text);
    // Stores the editor text (not forced), then shows "Encrypted program" for good.
    void showEncrypted();

    // Find (24351), Replace (24352) and Find Next (24353) in the editor: the
    // library's dialogs, the last search kept for Find Next; a search not
    // found says so on the status line. Nothing under the encrypted display.
    void findCommand(int id);

    // --- Pane operations ---
    // Prints the text as the editor shows it (stored first), titled; a pane
    // without a text object prints through a temporary one. An encrypted
    // display prints the stored text, never the editor's.
    void print(const std::string &title) override;
    int paneKind() const override { return textPane; }
    bool hasTextEditor() const override { return true; }
    bool wantsFocus() const override { return true; }
    void redraw() override {}
    void cut() override;
    void copy() override;
    void paste() override;
    viewObject *getView() const override;
    viewObject *commandView() const override { return getView(); }

protected:
    // Fixed pitch ("Courier New") and sideways scrolling in place of word wrap when the object
    // asks for them; the object's text into the editor; the object shows this pane; the
    // editor unmodified.
    bool SetupWindow() override;
    // An object that outlives the pane gets the edited text back.
    void CleanupWindow() override;
    void EvSize(int sizeType, platform::Size clientSize) override;
    void EvSetFocus(int lostFocusId) override;

private:
    TEditClient *editor_;           // child of this pane
    TextObject *text_;              // may be null; see the class comment
    bool encryptedDisplay_ = false; // set once, never cleared
};

// The trimmed length of a text stored from an editor: trailing bytes of
// code 1 to 32 (and zero bytes) dropped, the first byte always kept; 0 for
// an empty text. Bytes of 128 and more are characters.
int storedTextLength(std::string_view text);

} // namespace zolvin
