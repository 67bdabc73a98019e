// button_bar.h: the description of one row of window buttons: its command ids and the string
// that holds their labels.
#pragma once

#include <span>
#include <vector>

namespace zolvin {

// One row of push buttons of an object window, as data: the command id of
// each entry in order and the string-table id of the text holding the labels,
// one blank-delimited label per entry that is not a gap. The shell makes the
// bars at start-up and turns them into buttons; the bar never makes windows.
class ButtonBar {
public:
    // An entry that is a 7-pixel gap, not a button.
    static constexpr int gapId = 3999;

    // Copies the ids up to the first 0 (or all of them when none is 0).
    ButtonBar(std::span<const int> ids, int labelStringId);

    // The number of entries, gaps included.
    int count() const { return static_cast<int>(entries_.size()); }
    int labelStringId() const { return labelStringId_; }
    // The command ids in order, gaps as gapId.
    const std::vector<int> &entries() const { return entries_; }
    // The command ids of the buttons, gaps left out.
    std::vector<int> buttonIds() const;

private:
    int labelStringId_;        // string-table id of the labels
    std::vector<int> entries_; // command ids; never 0
};

} // namespace zolvin
