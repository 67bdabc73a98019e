// object_label.cpp: the label record, its tagged text, and the label operations of named objects.
#include "core/objects/object_label.h"

#include "core/objects/current_workfile_hook.h"
#include "core/objects/nobject.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"

#include <ctime>
#include <string>
#include <string_view>

namespace zolvin {

namespace {

// The tags are held without the blank that labelText writes after them; afterTag skips it. The
// spellings here and in labelText must agree, or a written label is not read back into the same
// fields.
constexpr std::string_view displayNameTag = "[Display Name]";
constexpr std::string_view descriptionTag = "[Description]";
constexpr std::string_view sourceTag = "[Source]";
constexpr std::string_view unitsTag = "[Units]";
constexpr std::string_view remarksTag = "[Remarks]";
constexpr std::string_view historyTag = "[History]";

// The prefix of a history line that a modification entry writes.
constexpr std::string_view modifiedPrefix = "Modified:";
// The end of a history line whose command continues on the next line.
constexpr std::string_view continuedSuffix = " =>";
// From this combined length of sample and command text an entry takes two lines.
constexpr int twoLineEntryLength = 50;

// What the untagged pieces of a label text are while reading it.
enum class PieceKind { none, remark, history };

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The sizes are compared first because they are unsigned: for a text shorter than the suffix
    // the subtraction would wrap around to a huge position.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The piece after its tag and the blank that follows it; empty for a piece
// that is not longer than that.
vstring afterTag(std::string_view piece, std::string_view tag)
{
    // For "[Units] kg" the tag has 7 characters, so the text starts at 8 and gives "kg". The
    // character after the tag is skipped without being looked at.
    const std::size_t start = tag.size() + 1;
    return piece.size() > start ? vstring(piece.substr(start)) : vstring();
}

// Appends a field with its tag (when tagged) and a tab, unless it is empty.
void appendField(std::string &out, const char *tag, const vstring &field, bool withTags)
{
    if (field.isEmpty())
        return;
    if (withTags)
        out += tag;
    out += field.view();
    out += '\t';
}

// Appends the lines of a list, the tag before the first, each followed by a tab.
void appendLines(std::string &out, const char *tag, const vstringArray &lines, bool withTags)
{
    // An empty list writes no tag either. Only the first line carries the tag; parseLabelText
    // assigns the following ones by remembering which list it is in.
    if (lines.count() == 0)
        return;
    if (withTags)
        out += tag;
    for (int i = 0; i < lines.count(); ++i) {
        out += lines.at(i).view();
        out += '\t';
    }
}

// Replaces line i of a list by the text, or deletes it for an empty text.
void replaceOrDeleteLine(vstringArray &lines, int i, const vstring &text)
{
    // A deletion moves the later lines up, so line numbers taken before the call no longer fit.
    if (text.isEmpty())
        lines.removeAt(i);
    else
        (void)lines.set(text, i);
}

// Whether one of the options is the letter (letter case ignored, blanks around ignored).
bool hasOptionLetter(std::span<const vstring> options, char letter)
{
    // Made into a text of one character because the whole option is compared: " d " matches 'D',
    // while "DS" matches neither letter.
    const char wanted[] = {letter, '\0'};
    for (const vstring &option : options) {
        if (equalsIgnoringCase(option.trimmed().view(), wanted))
            return true;
    }
    return false;
}

} // namespace

// ---- nobLabel and its text ---------------------------------------------------------

std::unique_ptr<nobLabel> nobLabel::clone() const
{
    // Copies member by member, so a field added to nobLabel must be added here too, or copies lose
    // it without notice; isEmpty, labelText and parseLabelText list the fields in the same way.
    auto copy = std::make_unique<nobLabel>();
    copy->description = description;
    copy->displayName = displayName;
    copy->source = source;
    copy->units = units;
    for (int i = 0; i < remarks.count(); ++i)
        copy->remarks.append(remarks.at(i));
    for (int i = 0; i < history.count(); ++i)
        copy->history.append(history.at(i));
    return copy;
}

vstring *nobLabel::field(int i)
{
    // Casting const away is sound because this overload runs only on a label that is not const. It
    // keeps the choice of field in one place.
    return const_cast<vstring *>(static_cast<const nobLabel *>(this)->field(i));
}

const vstring *nobLabel::field(int i) const
{
    switch (i) {
    case labelDescription:
        return &description;
    case labelDisplayName:
        return &displayName;
    case labelSource:
        return &source;
    case labelUnits:
        return &units;
    default:
        // The last-updated line has no case above because it is not stored in the label;
        // nobject::labelField answers it from the object's header.
        return nullptr;
    }
}

bool nobLabel::isEmpty() const
{
    return description.isEmpty() && displayName.isEmpty() && source.isEmpty() && units.isEmpty() &&
           remarks.count() == 0 && history.count() == 0;
}

// A description "GDP" with units "USD" gives "[Description] GDP", a tab and "[Units] USD". Without
// tags it gives "GDP", a tab and "USD", which parseLabelText would read as a description and a
// remark, so only the tagged form keeps every field apart.
vstring labelText(const nobLabel &label, bool withTags)
{
    std::string out;
    appendField(out, "[Display Name] ", label.displayName, withTags);
    appendField(out, "[Description] ", label.description, withTags);
    appendField(out, "[Source] ", label.source, withTags);
    appendField(out, "[Units] ", label.units, withTags);
    appendLines(out, "[Remarks] ", label.remarks, withTags);
    appendLines(out, "[History] ", label.history, withTags);
    // A label without content leaves the text empty, and pop_back must not be called on an empty
    // string.
    if (!out.empty())
        out.pop_back(); // the tab after the last field
    return vstring(std::string_view(out));
}

// Single fields are overwritten and lines are appended, so a label that already has content ends
// up mixed with the text; setLabelFromText passes a fresh one. The answer is false only when the
// text has no piece that is not empty.
bool parseLabelText(nobLabel &label, const vstring &text)
{
    const std::string_view whole = text.view();
    PieceKind mode = PieceKind::none;
    bool continues = false; // the last piece was a history line ending " =>"
    bool readAny = false;
    std::size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop. An empty text runs once, with an
    // empty piece that is skipped.
    while (start <= whole.size()) {
        std::size_t end = whole.find('\t', start);
        if (end == std::string_view::npos)
            end = whole.size();
        const std::string_view piece = whole.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        readAny = true;
        // The flag holds for one piece only: it is saved and cleared here, and only the untagged
        // history branch sets it again. Empty pieces are skipped earlier and so do not use it up.
        const bool wasContinued = continues;
        continues = false;
        if (piece.starts_with(displayNameTag)) {
            label.displayName = afterTag(piece, displayNameTag);
            mode = PieceKind::none;
        } else if (piece.starts_with(descriptionTag)) {
            label.description = afterTag(piece, descriptionTag);
            mode = PieceKind::none;
        } else if (piece.starts_with(historyTag)) {
            label.history.append(afterTag(piece, historyTag));
            mode = PieceKind::history;
        } else if (piece.starts_with(remarksTag)) {
            label.remarks.append(afterTag(piece, remarksTag));
            mode = PieceKind::remark;
        } else if (piece.starts_with(unitsTag)) {
            label.units = afterTag(piece, unitsTag);
            mode = PieceKind::none;
        } else if (piece.starts_with(sourceTag)) {
            label.source = afterTag(piece, sourceTag);
            mode = PieceKind::none;
        } else if (mode == PieceKind::history) {
            label.history.append(vstring(piece));
        } else if (mode == PieceKind::remark) {
            label.remarks.append(vstring(piece));
        } else if (wasContinued || piece.starts_with(modifiedPrefix)) {
            label.history.append(vstring(piece));
            // A continuation line never opens another one, even if it ends in " =>" itself,
            // because an entry has at most two lines.
            continues = !wasContinued && endsWith(piece, continuedSuffix);
        } else if (piece[0] != '[' && label.description.isEmpty()) {
            // The first untagged piece becomes the description. Later ones, and pieces with an
            // unknown tag in brackets, fall through to the remarks. Reading piece[0] is valid
            // because empty pieces were skipped.
            label.description = vstring(piece);
        } else {
            label.remarks.append(vstring(piece));
        }
    }
    return readAny;
}

bool addModificationEntry(vstringArray &history, const vstring &sampleText,
                          const vstring &commandText)
{
    if (commandText.isEmpty())
        return false;
    // With the sample "1990 2000" (9 characters) a command of 40 makes 49 and stays on one line; a
    // command of 41 makes 50 and takes two.
    if (!sampleText.isEmpty() && sampleText.length() + commandText.length() >= twoLineEntryLength) {
        // The " =>" ending is what ties the two lines together, both for the trimming below and
        // for parseLabelText.
        history.append("Modified: " + sampleText + " =>");
        history.append(commandText);
    } else if (!sampleText.isEmpty()) {
        history.append("Modified: " + sampleText + " // " + commandText);
    } else {
        history.append("Modified: " + commandText);
    }
    // The oldest entries go first, and a two-line entry goes whole, so that no command is left
    // without its "Modified:" line. The history can therefore end one line below the limit.
    while (history.count() > labelHistoryLimit) {
        // Must be read before the line is removed.
        const bool continued = endsWith(history.at(0).view(), continuedSuffix);
        history.removeAt(0);
        if (continued && history.count() > 0)
            history.removeAt(0);
    }
    return true;
}

// ---- Label operations of named objects ----------------------------------------------

nobLabel *nobject::labelRecord(bool make)
{
    // The label is made on first demand. With make false the answer is null for an object that has
    // none, so callers that only read do not create one.
    if (!header_.label && make)
        header_.label = std::make_unique<nobLabel>();
    return header_.label.get();
}

vstring nobject::descriptionText() const
{
    if (errorPending() || !header_.label)
        return {};
    return labelText(*header_.label, true);
}

// Null removes the label. Unlike the setters below, this works with an error pending and does not
// mark the object as modified; a caller that wants the mark must set it.
void nobject::copyLabelFrom(const nobLabel *label)
{
    // Copied before the old label goes: the label given may be this object's own.
    std::unique_ptr<nobLabel> copy = label ? label->clone() : nullptr;
    header_.label = std::move(copy);
}

vstring nobject::labelField(int i) const
{
    if (errorPending())
        return {};
    // Taken from the modification time in the header, so it has an answer even for an object
    // without a label.
    if (i == labelLastUpdated)
        return formatLastUpdated(static_cast<std::time_t>(header_.modified.time));
    const vstring *field = header_.label ? header_.label->field(i) : nullptr;
    return field ? *field : vstring();
}

void nobject::setLabelField(int i, const vstring &text)
{
    // The range check is what allows the result of field(i) to be dereferenced below: every number
    // from labelDescription to labelUnits must have a case in nobLabel::field.
    if (errorPending() || i < labelDescription || i > labelUnits)
        return;
    // Clearing a field of a label that does not exist must neither create an empty label nor mark
    // the object as modified.
    if (text.isEmpty() && !header_.label)
        return;
    *labelRecord(true)->field(i) = text;
    markModified();
}

vstring nobject::displayName() const
{
    if (header_.label && !header_.label->displayName.isEmpty())
        return header_.label->displayName;
    return nameText();
}

void nobject::appendRemark(const vstring &text)
{
    if (errorPending() || text.isEmpty())
        return;
    labelRecord(true)->remarks.append(text);
    markModified();
}

void nobject::appendHistory(const vstring &text)
{
    if (errorPending() || text.isEmpty())
        return;
    labelRecord(true)->history.append(text);
    markModified();
}

// The first text given becomes the description and later ones become remarks, as parseLabelText
// does with plain untagged pieces.
void nobject::addDescriptionOrRemark(const vstring &text)
{
    if (errorPending() || text.isEmpty())
        return;
    nobLabel *label = labelRecord(true);
    if (label->description.isEmpty())
        label->description = text;
    else
        label->remarks.append(text);
    markModified();
}

void nobject::clearHistory()
{
    // With nothing to delete the object is not marked as modified; clearRemarks and removeLabel
    // keep the same rule.
    if (errorPending() || !header_.label || header_.label->history.count() == 0)
        return;
    header_.label->history.deleteAll();
    markModified();
}

void nobject::clearRemarks()
{
    if (errorPending() || !header_.label || header_.label->remarks.count() == 0)
        return;
    header_.label->remarks.deleteAll();
    markModified();
}

void nobject::removeLabel()
{
    if (errorPending() || !header_.label)
        return;
    header_.label.reset();
    markModified();
}

vstring nobject::lastHistoryLine() const
{
    if (errorPending() || !header_.label || header_.label->history.count() == 0)
        return {};
    const vstringArray &history = header_.label->history;
    return history.at(history.count() - 1);
}

void nobject::addHistoryLine(const vstring &commandText, const sample *smpl,
                             const vstring *sampleText)
{
    // An empty command is turned away before labelRecord(true), which would otherwise leave an
    // empty label behind.
    if (errorPending() || !zolvinIni().autoLabel || commandText.isEmpty())
        return;
    const vstring shown = currentWorkfileHook().sampleDisplayText(smpl, sampleText);
    if (addModificationEntry(labelRecord(true)->history, shown, commandText))
        markModified();
}

// The old label goes before the text is read, so a text without content removes the label. The
// object is not marked as modified; readLabelText adds the mark.
void nobject::setLabelFromText(const vstring &text)
{
    if (errorPending())
        return;
    header_.label.reset();
    auto label = std::make_unique<nobLabel>();
    if (parseLabelText(*label, text))
        header_.label = std::move(label);
}

void nobject::readLabelText(const vstring &text)
{
    if (errorPending())
        return;
    setLabelFromText(text);
    markModified();
}

vstring nobject::labelLine(int n) const
{
    if (errorPending() || n < 0)
        return {};
    if (n == 0)
        return labelField(labelLastUpdated);
    if (!header_.label)
        return {};
    const nobLabel &label = *header_.label;
    int line = n - 1;
    if (!label.description.isEmpty()) {
        if (line == 0)
            return label.description;
        --line;
    }
    if (line < label.remarks.count())
        return label.remarks.at(line);
    line -= label.remarks.count();
    if (line < label.history.count())
        return label.history.at(line);
    return {};
}

void nobject::setLabelLine(int n, const vstring &text)
{
    if (errorPending() || n < 1 || (text.isEmpty() && !header_.label))
        return;
    nobLabel &label = *labelRecord(true);
    int line = n - 1;
    const bool hasDescription = !label.description.isEmpty();
    if (hasDescription && line == 0) {
        // An empty text clears the description, after which every following line is numbered one
        // lower.
        label.description = text;
    } else {
        if (hasDescription)
            --line;
        if (line < label.remarks.count()) {
            replaceOrDeleteLine(label.remarks, line, text);
        } else if (line - label.remarks.count() < label.history.count()) {
            replaceOrDeleteLine(label.history, line - label.remarks.count(), text);
        } else if (text.isEmpty()) {
            // Leaves before markModified, since nothing was changed.
            return;
        } else if (hasDescription) {
            label.remarks.append(text);
        } else {
            label.description = text;
        }
    }
    markModified();
}

vstring nobject::noteLine(int n) const
{
    if (errorPending() || n < 0 || !header_.label)
        return {};
    const nobLabel &label = *header_.label;
    if (n < label.remarks.count())
        return label.remarks.at(n);
    const int historyLine = n - label.remarks.count() - 1; // one separator line between
    if (historyLine >= 0 && historyLine < label.history.count())
        return label.history.at(historyLine);
    return {};
}

// Numbered as in noteLine. Text set on the separator or past the end is appended as a remark: with
// two remarks, n = 2 gives history line -1 and so adds a third remark.
void nobject::setNoteLine(int n, const vstring &text)
{
    if (errorPending() || n < 0 || (text.isEmpty() && !header_.label))
        return;
    nobLabel &label = *labelRecord(true);
    const int historyLine = n - label.remarks.count() - 1;
    if (n < label.remarks.count()) {
        replaceOrDeleteLine(label.remarks, n, text);
    } else if (historyLine >= 0 && historyLine < label.history.count()) {
        replaceOrDeleteLine(label.history, historyLine, text);
    } else if (!text.isEmpty()) {
        label.remarks.append(text);
    } else {
        return;
    }
    markModified();
}

// Options can be combined, and each one found acts on the same text: D with S writes it into both
// the description and the source.
void nobject::labelProcedure(const vstring &text, std::span<const vstring> options)
{
    if (errorPending())
        return;
    bool fieldOption = false;
    // Handled first, so that the other options write into a fresh label instead of having their
    // result removed.
    if (hasOptionLetter(options, 'C')) {
        removeLabel();
        fieldOption = true;
    }
    constexpr struct {
        char letter;
        int field;
    } fieldOptions[] = {{'D', labelDescription}, {'S', labelSource}, {'U', labelUnits}};
    for (const auto &option : fieldOptions) {
        // An empty text clears the field, since setLabelField stores whatever it is given.
        if (hasOptionLetter(options, option.letter)) {
            setLabelField(option.field, text);
            fieldOption = true;
        }
    }
    if (hasOptionLetter(options, 'R')) {
        if (text.isEmpty())
            clearRemarks();
        else
            appendRemark(text);
        fieldOption = true;
    }
    // Only a call with none of the letters C, D, S, U and R gets here; with C alone the label is
    // removed and the text is not used.
    if (!fieldOption)
        addDescriptionOrRemark(text);
}

} // namespace zolvin
