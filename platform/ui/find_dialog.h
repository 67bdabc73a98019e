// find_dialog.h: the rich edit's Find, Replace and Find Next: the dialogs of the window library
// and the searches they run over an editor's text.
#pragma once

#include "platform/ui/dialog.h"

#include <string>

namespace zolvin::platform {

class RichEdit;

// What a search looks for, kept between searches for Find Next.
struct SearchRecord {
    std::string findWhat;
    std::string replaceWith;
    int matchCase = 0; // 1: letters compare with their case
    int wholeWord = 0; // 1: a match must not touch a letter, digit or '_' on either side
};

// The Find dialog (template "FindText": the edit 1152 "Find what", the check
// boxes 1041 "Match case" and 1040 "Match whole word only"; Find Next is OK).
class FindTextDialog : public Dialog {
public:
    FindTextDialog(Window *parent, SearchRecord &record);

protected:
    void exchange(Transfer &transfer) override;

private:
    SearchRecord &record_;
};

// The Replace dialog (template "ReplaceText": Find dialog's fields and the
// edit 1153 "Replace with"; Replace All is OK).
class ReplaceTextDialog : public Dialog {
public:
    ReplaceTextDialog(Window *parent, SearchRecord &record);

protected:
    void exchange(Transfer &transfer) override;

private:
    SearchRecord &record_;
};

// Registers the two templates (once; later calls do nothing).
void registerFindTemplates();

// The first match at or after the position; -1 when none (or nothing to find).
int findInText(const std::string &text, const SearchRecord &record, int from);
// Selects the next match from the caret (the selection's end), wrapping to
// the top once; false when there is none, the selection kept.
bool findNext(RichEdit &editor, const SearchRecord &record);
// Replaces every match, left to right, each once; the number replaced.
// Nothing replaced past the editor's text limit.
int replaceAll(RichEdit &editor, const SearchRecord &record);

} // namespace zolvin::platform
