// object_dialogs.h: the dialogs of object windows: the question about an untitled object
// ("Delete Untitled") and the naming dialog of an object ("Object Name").
#pragma once

#include <string>

namespace zolvin {

class nobject;
class ObjectWindow;

// Answers of the untitled-object question.
inline constexpr int untitledYes = 6;
inline constexpr int untitledYesToAll = 160;
inline constexpr int untitledNo = 7;
inline constexpr int untitledCancel = 2;

// Asks "Delete Untitled " + the object's type name + "?" on the template
// ("UntitledOb" for one window, "UntitledObAll" while a workfile closes),
// over the command window. Yes, Yes to All and No end it with 6, 160 and 7;
// Name names the object and ends it with 6 when the object then has a name,
// else the question stays; Store stores the object in the default database
// and ends it with 6, or shows the error and the question stays. Answers the
// button that ended it (2 for Cancel).
int askUntitledObject(const std::string &templateName, nobject *object);

// The naming flow: the name dialog ("ObName") proposes the object's name (a
// new untitled name for an unnamed object) and its display name; after OK
// the name, trimmed and upper-cased, is given to the object (an unnamed
// expression series is saved as a named series) and the display name set.
// A failed rename is shown and keeps both names. Nothing after Cancel or
// with an empty name.
void nameObjectWithDialog(nobject &object, ObjectWindow *window);

// Stores the object as the command STORE does with the object as its
// context (from the window, when given): into the default database when the
// settings name one, else into its individual file in the default folder,
// asking before it replaces a stored object; the command level shows a
// failure. An untitled object is asked for its place and name with the
// single-object store dialog and takes the name it was stored under. False
// when nothing was stored.
bool storeObjectByName(nobject &object, ObjectWindow *window);

// Registers the templates "UntitledOb", "UntitledObAll" and "ObName".
void registerObjectDialogTemplates();

} // namespace zolvin
