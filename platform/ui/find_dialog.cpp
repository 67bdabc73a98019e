// find_dialog.cpp: the Find and Replace dialogs and the searches over a rich edit.
#include "platform/ui/find_dialog.h"

#include "platform/ui/rich_edit.h"

#include <cctype>

namespace zolvin::platform {

namespace {

// Searches the text of a rich edit and provides the two dialogs that fill the SearchRecord those
// searches read. matchesAt judges a single position, findInText moves it along the text, and
// findNext and replaceAll act on the position found by setting the editor's selection. Positions
// are byte indexes into editor.text(), and -1 means no match. The dialogs refer to their templates
// by name, and registerFindTemplates supplies both.
constexpr int findWhatId = 1152;
constexpr int replaceWithId = 1153;
constexpr int wholeWordId = 1040;
constexpr int matchCaseId = 1041;
constexpr int fieldLimit = 256; // characters + 1

bool isWordCharacter(char c)
{
    // The cast comes first because isalnum is undefined for negative values, which bytes from 128
    // up give where char is signed. Those bytes count as word characters, so a UTF-8 letter
    // outside ASCII is part of a word.
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || byte >= 128;
}

bool sameCharacter(char a, char b, bool matchCase)
{
    if (matchCase)
        return a == b;
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// Whether the pattern stands at the position.
bool matchesAt(const std::string &text, const SearchRecord &record, std::size_t at)
{
    const std::string &pattern = record.findWhat;
    // Keeps text[at + i] below within the text.
    if (at + pattern.size() > text.size())
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (!sameCharacter(text[at + i], pattern[i], record.matchCase != 0))
            return false;
    if (record.wholeWord == 0)
        return true;
    // The start and the end of the text count as word borders. In "x_1 x" the "x" at 0 is refused
    // because "_" follows it, while the one at 4 passes.
    const bool before = at > 0 && isWordCharacter(text[at - 1]);
    const bool after =
        at + pattern.size() < text.size() && isWordCharacter(text[at + pattern.size()]);
    return !before && !after;
}

} // namespace

// The record is held by reference, so it must outlive the dialog.
FindTextDialog::FindTextDialog(Window *parent, SearchRecord &record)
    : Dialog(parent, "FindText"), record_(record)
{
}

void FindTextDialog::exchange(Transfer &transfer)
{
    transfer.edit(findWhatId, record_.findWhat, fieldLimit);
    transfer.check(wholeWordId, record_.wholeWord);
    transfer.check(matchCaseId, record_.matchCase);
}

ReplaceTextDialog::ReplaceTextDialog(Window *parent, SearchRecord &record)
    : Dialog(parent, "ReplaceText"), record_(record)
{
}

void ReplaceTextDialog::exchange(Transfer &transfer)
{
    transfer.edit(findWhatId, record_.findWhat, fieldLimit);
    transfer.edit(replaceWithId, record_.replaceWith, fieldLimit);
    transfer.check(wholeWordId, record_.wholeWord);
    transfer.check(matchCaseId, record_.matchCase);
}

void registerFindTemplates()
{
    // Both templates are registered in the same call, so finding the first one stands for both.
    if (findDialogTemplate("FindText"))
        return;
    DialogTemplate find{"FindText", "Find", {236, 62}, {}};
    find.controls = {{ControlKind::staticText, -1, "Fi&nd what:", {4, 8, 46, 18}},
                     {ControlKind::edit, findWhatId, "", {47, 7, 175, 19}},
                     {ControlKind::check, wholeWordId, "Match &whole word only", {4, 26, 104, 38}},
                     {ControlKind::check, matchCaseId, "Match &case", {4, 42, 68, 54}},
                     {ControlKind::defaultButton, 1, "&Find Next", {182, 5, 232, 19}},
                     {ControlKind::pushButton, 2, "Cancel", {182, 23, 232, 37}}};
    registerDialogTemplate(find);
    DialogTemplate replace{"ReplaceText", "Replace", {230, 80}, {}};
    replace.controls = {
        {ControlKind::staticText, -1, "Fi&nd what:", {4, 9, 52, 19}},
        {ControlKind::edit, findWhatId, "", {54, 7, 168, 19}},
        {ControlKind::staticText, -1, "Re&place with:", {4, 26, 52, 36}},
        {ControlKind::edit, replaceWithId, "", {54, 24, 168, 36}},
        {ControlKind::check, wholeWordId, "Match &whole word only", {5, 46, 109, 58}},
        {ControlKind::check, matchCaseId, "Match &case", {5, 62, 64, 74}},
        {ControlKind::defaultButton, 1, "Replace &All", {174, 4, 224, 18}},
        {ControlKind::pushButton, 2, "Cancel", {174, 22, 224, 36}}};
    registerDialogTemplate(replace);
}

int findInText(const std::string &text, const SearchRecord &record, int from)
{
    // An empty pattern would match at every position, so it counts as not found.
    if (record.findWhat.empty() || from < 0)
        return -1;
    // The length is added on the left because text.size() minus a longer pattern would wrap round,
    // the sizes being unsigned.
    for (std::size_t at = static_cast<std::size_t>(from);
         at + record.findWhat.size() <= text.size(); ++at)
        if (matchesAt(text, record, at))
            return static_cast<int>(at);
    return -1;
}

bool findNext(RichEdit &editor, const SearchRecord &record)
{
    // From the caret: after a match found before, the search goes on past it.
    int found = findInText(editor.text(), record, editor.selection().end);
    // The second search covers the whole text, so a sole match that is already selected is found
    // again.
    if (found < 0)
        found = findInText(editor.text(), record, 0);
    if (found < 0)
        return false;
    editor.setSelection(found, found + static_cast<int>(record.findWhat.size()));
    return true;
}

int replaceAll(RichEdit &editor, const SearchRecord &record)
{
    int replaced = 0;
    int from = 0;
    // The text is fetched again on each pass because the replacement before has changed it.
    for (int found = findInText(editor.text(), record, from); found >= 0;
         found = findInText(editor.text(), record, from)) {
        editor.setSelection(found, found + static_cast<int>(record.findWhat.size()));
        // A refused replacement ends the loop; the ones made before it stay and are counted.
        if (!editor.replaceSelection(record.replaceWith))
            break;
        ++replaced;
        // Continues behind the inserted text. With "ab" replaced by "xaby", a match at 0 makes the
        // next search start at 4, so the "ab" inside the new text is not met again. This also ends
        // the loop when the replacement contains the pattern.
        from = found + static_cast<int>(record.replaceWith.size());
    }
    if (replaced > 0)
        editor.setModified(true);
    return replaced;
}

} // namespace zolvin::platform
