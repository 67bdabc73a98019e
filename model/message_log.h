// message_log.h: `MessageLog`, the text in which a model collects the messages of a solve, shown
// line by line in its owner's window while the solve runs.
#pragma once

#include "output/text_object.h"

#include <memory>

namespace zolvin {

class nobject;
class sample;

// A text view of sections of messages: `begin` empties it and starts a
// section, `addLine` appends (cut to a length) while one is active, and,
// while the owner's window shows the log, the line appears there at once.
// Logging never raises an error and never disturbs one that is pending.
class MessageLog : public TextObject {
public:
    // An empty log, not active, lines cut at 128 characters. ownPane > 0
    // shows the log in a pane of its own; separateWindow in a window of its own.
    MessageLog(nobject *owner, int ownPane, int separateWindow);
    ~MessageLog() override;

    // Starts a section: finds the live display when live is nonzero and no
    // error is pending (the owner's window showing the log, or a window of
    // its own), empties the text and activates the log.
    void begin(int live);
    // Ends the section's live display (the owner's window shows the whole
    // text again); the log stays active.
    void end();
    // Appends one line, cut to maxLength characters (below 0: the default)
    // followed by " ..." when longer. Nothing unless active.
    void addLine(const vstring &text, int maxLength = -1);
    // The first line of the sample's description ("Sample: ...").
    void addSample(const sample &smpl);
    // "Date: mm/dd/yy  Time: HH:MM" of the current moment.
    void addDateTime();

    bool isActive() const { return active_; }
    int maxLineLength() const { return maxLineLength_; }
    void setMaxLineLength(int length) { maxLineLength_ = length; }
    nobject *owner() const { return owner_; }

private:
    // Shows the log in the owner's window, counting the pane as a holder.
    void showInOwner();

    nobject *owner_ = nullptr;         // the object whose window shows the log; not owned
    bool active_ = false;              // a section was begun
    TextPaneLink *liveEditor_ = nullptr; // the pane showing the section; null: none
    int maxLineLength_ = 128;
    std::unique_ptr<TextObject> separateText_; // the text shown in a window of its own; null: none
    bool separateWindow_ = false;
    bool ownPane_ = false;
};

} // namespace zolvin
