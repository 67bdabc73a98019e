// series_views.h: the keyword tables of series and groups, the option items their view words
// store, and the table of view builders by class and code that higher layers fill at start-up.
#pragma once

#include "core/objects/keyword.h"
#include "core/text/vstring.h"

#include <functional>
#include <span>
#include <vector>

namespace zolvin {

class nobject;
class series_list;
class viewObject;

// The series keyword table (views below 100, procedures from 101), ended by
// the terminator whose code -1 answers an unknown word.
const KeywordEntry *seriesKeywordTable();
// The group keyword table, in the same form.
const KeywordEntry *groupKeywordTable();

// The classes whose views and procedures are built by the layers above series.
enum class ViewClassKind : int { series, group };

// What a builder is asked for: the object, the code, and for a command its
// option items and argument text (empty from a menu or a refresh).
struct ViewRequest {
    nobject &object;
    int code = 0;
    std::span<const vstring> options;
    vstring arguments;
    bool fromCommand = false; // run by a command rather than made for a window
};

// Builds the view (or runs the procedure) of one code; answers the view, or
// null with the error set, or null without an error for a procedure that
// shows nothing.
using ViewBuilder = std::function<viewObject *(const ViewRequest &)>;

// Fills the slot of a class and code; an empty builder empties it.
void registerViewBuilder(ViewClassKind kind, int code, ViewBuilder builder);
// Empties every slot.
void clearViewBuilders();
// Whether the slot of a class and code is filled.
bool hasViewBuilder(ViewClassKind kind, int code);
// Runs the slot's builder. Null while an error is pending; an empty slot is
// error 950 "is not available in this version" with the view word (the
// first keyword of the code, else "view " and the code) as subject.
viewObject *buildRegisteredView(ViewClassKind kind, const ViewRequest &request);

// --- Option items ---
// Option item i of a command's items; empty beyond them.
const vstring &optionItem(std::span<const vstring> options, int i);
// The spreadsheet display byte after the first four items of a series'
// SHEET: by first character "A" clears bit 0, "S" sets it, "L" clears bit 2,
// "N" sets it; a later item overrides an earlier one.
int seriesSheetFlags(int flags, std::span<const vstring> options);
// The same for a group's SHEET: bit 0x8 cleared first, then "A" clears 0x1,
// "S" sets 0x1, "T" sets 0x8.
int groupSheetFlags(int flags, std::span<const vstring> options);
// The correlogram difference order: of the first nine items beginning with
// "D", the last one's number after the letter, truncated; 0 when none.
int parseDifferenceOption(std::span<const vstring> options);
// The lag count a numeric first item gives, clamped to 0 .. 200 as the
// dialogs store lag counts; -1 when the first item is not a number or is NA.
int lagCountOption(std::span<const vstring> options);
// The items X11 hands to the seasonal adjustment: at least 20, the given ones
// kept, "X" in the first empty one (a 21st item when all 20 are used).
std::vector<vstring> x11OptionItems(std::span<const vstring> options);

// --- Command texts of the group's procedures menu ---
// "LS(?) " + every member text followed by a blank, then "C" unless a member
// is written "C".
vstring makeEquationCommandText(const series_list &group);
// "VAREST(?) 1 2 " + every member text followed by a blank.
vstring makeVarCommandText(const series_list &group);

} // namespace zolvin
