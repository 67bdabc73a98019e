// group_def_screen.h: the group's definition screen, an editable text of its members, one per
// line, that redefines the group when applied.
#pragma once

#include "output/text_object.h"

namespace zolvin {

class series_list;

// The header line above the members.
inline constexpr const char *groupDefinitionHeader =
    "Edit series expressions below this line -- ' UpdateGroup' applies edits to Group.";
// The window command that applies the edits (the bar's "UpdateGroup").
inline constexpr int updateGroupCommand = 284;

// The definition screen (group view 2): the header line, then each member
// as written in the group. The group is pointed to, never owned; the pane
// that shows the screen owns it. Applying reads the lines back and
// redefines the group; the text stays marked modified until that succeeds.
class GroupDefScreen : public TextObject {
public:
    explicit GroupDefScreen(series_list &group);

    // UpdateGroup applies the edits; other commands do nothing.
    void viewCommand(int commandCode) override;
    // `confirmPendingEdit`.
    bool confirmClose() override;

    // Whether the view may be left: true without edits; otherwise asks
    // "Changes have been made. Do you want to update the Group?" (Yes, No,
    // Cancel): Cancel stays, No leaves the group as it was, Yes applies
    // and leaves only when that succeeded.
    bool confirmPendingEdit();
    // Redefines the group from the lines after the header (blank lines
    // skipped, several names on a line all taken, upper-cased). The first
    // line is dropped only when it is the header line, so no member is lost
    // when the header was deleted. A failure shows its error and keeps the
    // text modified; the group stays as it was.
    void applyEdits();
    // Whether the text holds edits not yet applied.
    bool isModified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }

private:
    series_list &group_;
    bool modified_ = false; // edits taken from the pane and not yet applied
};

} // namespace zolvin
