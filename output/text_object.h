// text_object.h: the text view and TEXT object: a text of CR LF lines with appenders for writers,
// line readers for parsers, an index of line starts, and plain-file load and save.
#pragma once

#include "core/objects/view_object.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zolvin {

namespace platform {
class Window;
}

class qzDatabase;

// The pane showing a text, as the text sees it: where edited text comes back
// from and where shown lines go. The window layer's text pane answers it.
class TextPaneLink {
public:
    virtual ~TextPaneLink() = default;
    // Copies the edited text back into the text; false with an error pending.
    virtual bool storeText(bool force) = 0;
    // Adds a line at the end of what the pane shows.
    virtual void appendLine(std::string_view line) = 0;
    // Whether the pane holds edits not yet stored into the text.
    virtual bool hasEdits() const { return false; }
    // Drops the pane's edits: the pane shows the text as stored again.
    virtual void discardEdits() {}
};

// Line-reading modes of `TextObject::readLine`.
enum LineMode : int {
    skipEmptyLines = 0, // blank lines and leading blanks are passed over
    everyLine = 1,      // every line, empty ones included, as it stands
};

// The text object's one view code: its text (TEXT).
inline constexpr int textViewText = 0;

// A text held in the object's payload: `length` bytes followed by a zero
// byte, lines ended by CR LF as the program writes them (readers also take a
// lone CR, a lone LF, LF CR and the zero as line ends). The workfile owns a
// named text; a view text belongs to the pane that shows it. While a pane
// shows the text, the pane's editor holds the edited text: syncFromWindow
// brings it back before the text is read.
class TextObject : public viewObject {
public:
    // An empty text with room for capacity + 1 bytes; error 4 pending when
    // memory runs out (the text is then empty without room).
    explicit TextObject(int capacity = 0);
    // A new text (a view object with an empty text) given the other's text.
    TextObject(const TextObject &other);
    ~TextObject() override;
    // Empties the text and appends the other's (which may be this one); the
    // read cursor and line index start afresh. Nothing while an error is pending.
    void assign(const TextObject &other);

    // --- Object protocol ---
    int typeCode() const override; // 6, TEXT
    // The workfile record type the text is written with: 33; texts that
    // specify equation sets write 43.
    virtual int textRecordType() const;
    int viewMenuIndex() const override; // 24
    // The class attributes of TEXT: the one view word "TEXT" (view 0).
    NobAttr &getAttributes() override;
    // Code 0 (or a negative code, the current view 0) the text itself; any
    // other code no view. Finished by `attachView`.
    viewObject *makeView(int viewCode, int flag) override;
    // The detached view: a new text holding a copy of the text when the view
    // would be the object itself.
    viewObject *makeDetachedView(int viewCode) override;
    // The object's window through the window layer, its pane an editor.
    ObjectWindow *openWindow() override;
    // The window layer makes text panes itself: error 950, null.
    ObjectPane *makePane(viewObject *hostView, ObjectWindow *window) override;
    // Prints the text as its pane shows it, titled with the text (the
    // object's name, else "Untitled" when empty), on the installed printer
    // (`printText`); no options asked.
    void print(const vstring &title) override;
    // The same from a window: with ask, unless a program runs, the print options
    // ("TXTPRINTOPT", over the parent) come first and any answer but 1 prints nothing;
    // output routed to frozen objects or a text file takes the text instead of the printer.
    void print(const vstring &title, bool ask, platform::Window *parent);
    // A new text (view flag 0) holding a copy of the text as its pane shows
    // it (stored back first); null on error.
    nobject *freezeCopy() override;
    // The text as it stands (after `syncFromWindow`); for display with every
    // line end as LF (`viewDisplayText`).
    vstring textForm(bool forDisplay) override;

    // --- Appending (nothing while an error is pending) ---
    // The text, CR and LF; the payload grows to exactly the bytes needed.
    void appendLine(std::string_view line);
    void appendLine(const vstring &line) { appendLine(line.view()); }
    void appendLine(const char *line) { appendLine(std::string_view(line)); }
    // Through the pane showing the text; without one `appendLine`.
    virtual void appendLineShown(const vstring &line);
    // The other text's whole text, no separator; nothing for null.
    void appendText(const TextObject *other);
    // Through the pane showing the text, line by line, so that the pane holds
    // it as an edit; without one `appendText`.
    void appendTextShown(const TextObject *other);
    // Another object's payload bytes less its last (the terminator).
    void appendObjectBytes(const bufferObject &source);
    // Shrinks the payload to the text and its zero.
    void trimBuffer();
    // Replaces the whole text by the bytes (the zero after them added).
    [[nodiscard]] bool assignBytes(std::string_view bytes);
    // Replaces the whole text, the payload sized to exactly the text and its
    // zero. False with error 4 when memory runs out (the text unchanged).
    [[nodiscard]] bool setText(std::string_view text);
    // The text, into a destination that takes its size from it (never a bare
    // buffer of unknown room); empty while an error is pending.
    void copyTextTo(std::string &destination) const;

    // --- Reading (none while an error is pending) ---
    // The next line from the read cursor, tabs as blanks; none at the end.
    // limit 0 reads to the end of the text, else to min(limit, length).
    std::optional<vstring> readLine(int mode, int limit);
    // Rewinds (after `syncFromWindow`) and reads the first line.
    std::optional<vstring> firstLine(int mode);
    // The number of non-empty lines.
    int countLines();
    // Builds the index of the starts of the non-empty lines and answers their
    // count; 0 (no index) for a text without one.
    int buildLineIndex();
    // The i-th non-empty line from 0. Error 157 before `buildLineIndex`,
    // error 119 for i outside 0 .. count - 1.
    std::optional<vstring> lineAt(int i);
    // The index entries below the read cursor, less one; error 157 (0)
    // without an index.
    int currentLineNumber();
    // The first / next specification line: a non-empty line whose first word
    // is not empty, no comment and none of the specification keywords
    // (INST, PARAM, @LOGL ...); its text up to a comment. None at the end.
    std::optional<vstring> firstSpecLine();
    std::optional<vstring> nextSpecLine();

    // --- Panes and files ---
    // The pane's edited text back into the object (not forced); nothing
    // without a pane. False when storing failed (error pending).
    virtual bool syncFromWindow();
    // The pane showing the text; null for none. The pane sets and clears it.
    TextPaneLink *shownPane() const { return shownPane_; }
    void setShownPane(TextPaneLink *pane) { shownPane_ = pane; }
    // Texts that define another object apply themselves to it; nothing here.
    virtual void applyText();
    // Replaces the text by the bytes of the file. Errors 9 (missing file), 46,
    // 47 (also for a file of 2^31 bytes or more) with the file name as
    // subject; false then and the text unchanged.
    virtual bool loadFile(const vstring &fileName);
    // Writes the text bytes to the file (replaced only once complete) and
    // clears `unsavedChanges`; the file joins the recent files. Errors 46 and
    // 48 with the file name as subject; false then.
    virtual bool saveFile(const vstring &fileName);
    // A plain text without a database: the text saved to the file name, with
    // error 802 "Object already exists" when the file exists and replace is
    // false. Otherwise the object's database store.
    bool storeAs(const vstring &name, qzDatabase *database, bool replace);

    // --- Fields ---
    // The text bytes (without the zero).
    std::string_view view() const;
    int length() const { return length_; }
    // Bytes of the payload (the text, its zero and spare room).
    int payloadSize() const;
    int readCursor() const { return readCursor_; }
    void setReadCursor(int position) { readCursor_ = position; }
    bool hasLineIndex() const { return !lineIndex_.empty(); }
    bool unsavedChanges() const { return unsavedChanges_; }
    void setUnsavedChanges(bool changed) { unsavedChanges_ = changed; }
    std::int16_t noWordWrap() const { return noWordWrap_; }
    void setNoWordWrap(std::int16_t on) { noWordWrap_ = on; }
    std::int16_t fixedPitchFont() const { return fixedPitchFont_; }
    void setFixedPitchFont(std::int16_t on) { fixedPitchFont_ = on; }

private:
    // Room for n payload bytes at least; false with error 4.
    bool ensurePayload(std::int64_t n);
    // Appends bytes and the terminating zero.
    void appendBytes(std::string_view bytes);
    // The line as a specification line (see `nextSpecLine`); none when it is not one.
    static std::optional<vstring> specificationText(const vstring &line);
    bool writeFile(const vstring &fileName, bool allowExisting);

    std::vector<std::int32_t> lineIndex_; // starts of the non-empty lines; empty: none built
    TextPaneLink *shownPane_ = nullptr;   // the pane showing the text; not owned
    bool unsavedChanges_ = false;         // the pane stored edited text back since the last save
    int length_ = 0;                      // text bytes, the zero not counted
    int readCursor_ = 0;                  // byte position of the next read
    std::int16_t noWordWrap_ = 0;         // the pane scrolls long lines instead of wrapping
    std::int16_t fixedPitchFont_ = 0;     // the pane shows the text in a fixed-pitch font
};

} // namespace zolvin
