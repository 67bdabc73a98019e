// object_label.h: the label record of a named object and its tagged text form.
#pragma once

#include "core/text/vstring.h"
#include "core/text/vstring_array.h"

#include <memory>

namespace zolvin {

// Field numbers of a label, as label fields are addressed by callers and the
// label view.
enum LabelFieldKind : int {
    labelDescription = 0,
    labelDisplayName = 1,
    labelSource = 2,
    labelUnits = 3,
    labelLastUpdated = 50, // the "Last updated: ..." line made from the modification time
};

// Most history lines a label keeps when a modification entry is added.
inline constexpr int labelHistoryLimit = 6;
// The caption that label views show before the display name.
inline constexpr const char *labelDisplayNameCaption = "Display Name: ";

// The label of a named object: a description, a display name, a source,
// units, free remark lines and a short history of modifications. The object's
// header owns it; it is made the first time something is stored in it.
struct nobLabel {
    // A deep copy of all six fields.
    std::unique_ptr<nobLabel> clone() const;
    // Field 0 to 3 (LabelFieldKind); null for any other number.
    vstring *field(int i);
    const vstring *field(int i) const;
    // Whether every field is empty.
    bool isEmpty() const;

    vstring description;
    vstring displayName;
    vstring source;
    vstring units;
    vstringArray remarks; // one line each, in the order added
    vstringArray history; // modification entries; a line ending " =>" continues on the next
};

// The label as one text: the fields that are not empty, in the order display
// name, description, source, units, remarks, history, each preceded by its tag
// ("[Display Name] ", "[Description] ", "[Source] ", "[Units] ", "[Remarks] "
// once before the first remark, "[History] " once before the first history
// line) and separated by tabs, with no tab at the end. Without tags the same
// text without the bracketed words. An empty label gives an empty text.
vstring labelText(const nobLabel &label, bool withTags);

// Fills an empty label from its text form. The text is cut at tabs (empty
// pieces are skipped) and each piece read in turn: a tagged piece sets its
// field from the character after its tag and blank on ("[Units] kg" gives kg;
// a piece shorter than that gives an empty field); "[Remarks]" and "[History]"
// pieces add a line and make the following untagged pieces lines of the same
// kind. An untagged piece before any remark or history tag is a history line
// when it begins with "Modified:" (and so is the next piece when it ends with
// " =>"), else the description while that is still empty, else a remark.
// Tags compare case-sensitively. Answers whether any piece was read.
bool parseLabelText(nobLabel &label, const vstring &text);

// Adds a modification entry to a history, with S the sample text and C the
// command text: nothing for an empty C; two lines "Modified: S =>" and C when S
// is not empty and S and C together reach 50 characters; else one line
// "Modified: S // C", or "Modified: C" for an empty S. Then, while more than 6
// lines remain, the first is removed, together with the line after it when it
// ended with " =>". Answers whether a line was added.
bool addModificationEntry(vstringArray &history, const vstring &sampleText,
                          const vstring &commandText);

} // namespace zolvin
