// nobject.cpp: the defaults of the named object.
#include "core/objects/nobject.h"

#include "core/app/shell_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/database_hook.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/graph_hook.h"
#include "core/objects/member_codes.h"
#include "core/objects/object_list.h"
#include "core/objects/program_hook.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace zolvin {

namespace {

// The data members every named object has.
constexpr KeywordEntry namedObjectMembers[] = {
    {"@NAME", memberCodeName, memberKindObject},
    {nullptr, memberCodeUnknown, 0},
};

// The objects menu every named object shows.
constexpr int defaultObjectsMenu = 26;

// The names no object may take (compared exactly).
// clang-format off
constexpr std::string_view reservedNames[] = {
    "D", "EXP", "LOG", "SIN", "COS", "CNORM", "PRN", "DLOG",
    "DNORM", "CON", "COM1", "COM2", "LPT1", "LPT2", "NA", "NRND",
    "RND", "SQR", "ABS", "LOGIT", "AR", "MA", "SAR", "SMA",
    "GARCH", "THEN", "ELSE", "ENDIF", "AND", "OR", "NOT", "UNTITLED",
};
// clang-format on

// Room that a control character of the list description needs before the end.
constexpr int listBreakRoom = 26;

// Whether the text is one of the reserved names.
bool isReservedName(std::string_view text)
{
    // The comparison is exact: "exp" passes here and is refused by hasNameForm for its small first
    // letter.
    for (const std::string_view reserved : reservedNames)
        if (reserved == text)
            return true;
    return false;
}

// Whether the text has the form of a name: a capital or "_" first, then
// capitals, digits, "_" or "$".
bool hasNameForm(std::string_view text)
{
    // The empty test has to come first because text[0] is read next; "1A" fails on its digit,
    // "_A1" passes.
    if (text.empty() || !((text[0] >= 'A' && text[0] <= 'Z') || text[0] == '_'))
        return false;
    return std::all_of(text.begin(), text.end(), isNameChar);
}

// Whether the text has a character above a blank.
bool hasVisibleCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return !isBlankChar(c); });
}

// The type name of a code in lower case, as messages show it.
vstring lowerCaseTypeName(int code)
{
    vstring name = typeName(code);
    name.lowerCaseOutsideQuotes();
    return name;
}

// The name as the header would keep it: at most 24 characters.
vstring cutToNameLength(const vstring &name)
{
    return name.left(objectNameMaxLength);
}

// Whether the object is the list's member of its name.
bool isListedIn(const objectList *list, const nobject &obj)
{
    // The name finds the slot and the address decides, so another object of the same name does not
    // count. The object must still have the name it is listed under.
    if (!list)
        return false;
    const int slot = list->findSlot(obj.nameText(), 0, false);
    return slot >= 0 && list->at(slot) == &obj;
}

// Stamps the current workfile and sets its modified flag, unless the object
// being marked is that workfile (stamped already). withObject: the object was
// stamped just before, and the workfile takes the next stamp of that time.
void markWorkfileModifiedFor(const nobject &obj, bool withObject)
{
    // The flag is set even when there is no workfile object to stamp. withObject may be true only
    // right after the object's own stamp, because stampTimeAgain reuses the time of the last stamp
    // given out.
    CurrentWorkfileHook &current = currentWorkfileHook();
    nobject *workfile = current.currentWorkfileObject();
    if (workfile && workfile != &obj) {
        if (withObject)
            stampTimeAgain(workfile->header().modified);
        else
            stampTime(workfile->header().modified);
    }
    current.markCurrentWorkfileModified();
}

// The list text of a tagged label: control characters become "  -- ", or
// three blanks before a "[", appended to out until it holds limit characters;
// at a control character the copying stops when fewer than 26 remain.
void appendListLabel(std::string &out, std::string_view label, std::size_t limit)
{
    for (std::size_t k = 0; k < label.size() && out.size() < limit; ++k) {
        const char c = label[k];
        if (static_cast<unsigned char>(c) >= ' ') {
            out += c;
            continue;
        }
        // With a limit of 80, a control character met at 53 bytes is still written as a break, and
        // one met at 54 ends the text, since 54 + 26 reaches 80.
        if (out.size() + listBreakRoom >= limit)
            return;
        out += (k + 1 < label.size() && label[k + 1] == '[') ? "   " : "  -- ";
    }
}

// Cuts the text to at most limit bytes without splitting a UTF-8 character.
void cutAtCharacter(std::string &text, std::size_t limit)
{
    if (text.size() <= limit)
        return;
    // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
    // moves back to the start of that character: "abcd" plus a two-byte letter, cut to 5, gives
    // "abcd".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

// The attribute record of classes without one of their own.
NobAttr &genericAttributes()
{
    // One record serves every object whose class does not override getAttributes, so a change made
    // through the reference shows in all of them.
    static NobAttr record;
    return record;
}

} // namespace

nobject::nobject(std::size_t payloadBytes)
{
    // The payload size given by callers leaves out the header, so the header's bytes are added
    // here. Only those bytes are cleared; the payload is for the derived class to fill.
    char *block = allocateBuffer(payloadBytes + objectHeaderBytes);
    if (block)
        std::memset(block, 0, objectHeaderBytes);
    header_.persistent = 1;
    // Unnamed while it is made: the stamp is the whole of `markModified`.
    stampTime(header_.modified);
}

nobject::~nobject()
{
    // The derived part is already destroyed here, so virtual calls made by the hooks reach
    // nobject's own versions. The name is kept until removeFromWorkfile, which needs it to act and
    // clears it at the end.
    releaseDependencies();
    header_.label.reset();
    header_.graphAttributes.reset();
    if (header_.name[0] != '\0')
        removeFromWorkfile();
}

int nobject::typeCode() const
{
    return typeObject;
}

const char *nobject::name() const
{
    return header_.name;
}

vstring nobject::nameText() const
{
    return vstring(header_.name);
}

void nobject::describeForList(vstring &nameOut, int &typeOut, vstring *text, int textLength) const
{
    // Name and type are filled in whatever the text arguments are; a null text or a length of 0 or
    // less only skips the description.
    nameOut = nameText();
    typeOut = typeCode();
    if (!text)
        return;
    text->clear();
    if (textLength <= 0)
        return;
    const auto time = static_cast<std::time_t>(header_.modified.time);
    std::string out = formatDate(time).toStdString();
    out += "  ";
    out += formatTimeOfDay(time).view();
    out += "    ";
    const auto limit = static_cast<std::size_t>(textLength);
    appendListLabel(out, descriptionText().view(), limit);
    // Date and time were added without looking at the limit, so a small textLength has to be
    // applied here.
    cutAtCharacter(out, limit);
    *text = vstring(std::string_view(out));
}

bool nobject::isPersistent() const
{
    return header_.persistent != 0;
}

bool nobject::isNamedObject() const
{
    return true;
}

int nobject::writeGraphAttributes(IOSpecification &stream)
{
    return graphHook().writeGraphAttributes(*this, stream);
}

ObjectRef nobject::evaluateDataMember(const vstring &member)
{
    // Only "@NAME" is answered here, with a new string object. A class that adds members has to
    // handle their codes before falling back to this version, which reports them as errors and
    // answers an empty reference.
    if (memberCode(member) == memberCodeName)
        return {new StringObject(nameText()), 1};
    setErrorWithText(errNotAMember, member, nameText());
    return {};
}

const KeywordEntry *nobject::dataMemberTable() const
{
    return namedObjectMembers;
}

bool nobject::rename(const vstring &newName, bool check, bool persistent)
{
    // Works in three steps: it tests the type that dependents expect under the name, checks the
    // name's form if asked, then lets takeNameInWorkfile move the object. An error already pending
    // refuses the rename before anything changes.
    if (errorPending() || newName.isEmpty())
        return false;
    // Other objects may depend on a name that has no object yet. A type of 0 or more must match
    // this object's type; a negative answer sets no condition.
    const int expected = currentWorkfileHook().placeholderType(newName);
    if (expected >= 0 && expected != typeCode()) {
        vstring message = "You may not name a ";
        message += lowerCaseTypeName(typeCode());
        message += " " + newName + " while other objects depend on a ";
        message += lowerCaseTypeName(expected);
        message += " named " + newName;
        setErrorWithText(errMessageInSubject, message, vstring());
        return false;
    }
    // A checked name is cut before it is tested, so a name of 30 capitals is shortened to 24 and
    // accepted rather than refused for its length.
    const vstring name = check ? cutToNameLength(newName) : newName;
    if (check && checkObjectName(name, true) != 0)
        return false;
    // The workfile counts persistent members when they join it, so the byte
    // is set first; a failed rename puts it back.
    const std::uint8_t oldPersistent = header_.persistent;
    setPersistent(persistent);
    if (takeNameInWorkfile(name))
        return true;
    header_.persistent = oldPersistent;
    return false;
}

// An unnamed object gets the name and joins a list. A listed one is detached, renamed and added
// again to the same list, and gets its old name and place back when the list refuses it. A named
// object on neither list joins the default one.
bool nobject::takeNameInWorkfile(const vstring &name)
{
    CurrentWorkfileHook &current = currentWorkfileHook();
    objectList *local = current.activeLocalList();
    objectList *objects = current.workfileObjectList();
    // The local list, when one is active, takes new objects ahead of the workfile's list.
    objectList *defaultHome = local ? local : objects;
    if (header_.name[0] == '\0') {
        (void)setName(name, false);
        // The name is set before this call because lists find their members by name. With no list
        // at all the object simply keeps the name and the result is true.
        if (defaultHome && !defaultHome->addObject(this, false)) {
            // The object ends unnamed again, which lets a caller such as copyToWorkfile free it
            // through releaseIfUnnamed.
            clearName();
            return false;
        }
        return true;
    }
    if (isBuiltIn()) {
        setErrorWithText(errCannotRenameOrDelete, nameText(), vstring());
        return false;
    }
    const vstring oldName = nameText();
    // Looked up under the old name, so this must come before setName. An object of the workfile's
    // list stays there even if it is renamed while a local list is active.
    objectList *home = isListedIn(local, *this) ? local : nullptr;
    if (!home && isListedIn(objects, *this))
        home = objects;
    const bool wasListed = home != nullptr;
    if (wasListed) {
        // References are dropped while the object still has its old name and its place in the
        // list.
        programHook().dropObjectReferences(*this);
        (void)home->detachObject(this);
    } else {
        home = defaultHome;
    }
    (void)setName(name, false);
    if (!home || home->addObject(this, false)) {
        // Formulas and groups that name this object rewrite their texts.
        if (wasListed)
            notifyRenamed();
        return true;
    }
    // An object that was on no list has no place to return to and is left without a name.
    if (!wasListed) {
        clearName();
        return false;
    }
    GlobalErrorHolder keepError; // error 8 stays pending for the caller
    (void)setName(oldName, false);
    (void)home->addObject(this, false);
    return false;
}

int nobject::setName(const vstring &newName, bool check)
{
    vstring name = newName;
    if (check) {
        name = cutToNameLength(newName);
        if (checkObjectName(name, true) != 0)
            return errIllegalName;
    }
    // The cut applies to unchecked names too. At most 24 bytes are copied and the closing zero
    // goes to index 24 at the furthest, so the header's array needs 25.
    const std::size_t length = std::min<std::size_t>(name.view().size(), objectNameMaxLength);
    std::memcpy(header_.name, name.text(), length);
    header_.name[length] = '\0';
    // Comes after the name is written, because markModified passes the change on to the workfile
    // only for an object that has a name, or for the workfile itself.
    markModified();
    return 0;
}

void nobject::clearName()
{
    // Clears the name alone: no list is told and no stamp is taken, so a listed object must be
    // detached first.
    header_.name[0] = '\0';
}

// Takes the object off the workfile's list, else off the active local list, and leaves it unnamed.
// The result says whether a list held it; without a workfile list, or without a name, nothing
// changes.
bool nobject::removeFromWorkfile()
{
    CurrentWorkfileHook &current = currentWorkfileHook();
    objectList *objects = current.workfileObjectList();
    if (header_.name[0] == '\0' || !objects)
        return false;
    // Comes before detaching, while the object can still be found by its name.
    programHook().dropObjectReferences(*this);
    bool found = objects->detachObject(this);
    bool fromLocalList = false;
    if (!found)
        if (objectList *local = current.activeLocalList())
            fromLocalList = found = local->detachObject(this);
    // Also for an object a deleting caller took off the list first; not for
    // the local objects of a running subroutine, which no window lists.
    if (!fromLocalList)
        windowHook().removeFromWorkfile(*this);
    // Has to be last, since the lists and the window hook are handed the object with its name. The
    // destructor skips this method once the name is empty.
    clearName();
    return found;
}

bool nobject::isUserObject() const
{
    return !isExpressionSeries() && !currentWorkfileHook().isWorkfileInternalSeries(*this);
}

NobAttr &nobject::getAttributes()
{
    return genericAttributes();
}

int nobject::viewMenuIndex() const
{
    return 0;
}

int nobject::procMenuIndex() const
{
    return 0;
}

int nobject::objectsMenuIndex() const
{
    return defaultObjectsMenu;
}

int nobject::contextMenuIndex() const
{
    return 0;
}

int nobject::currentViewCode() const
{
    return header_.currentView;
}

bool nobject::isExpressionSeries() const
{
    return false;
}

bool nobject::isLinkedSeries() const
{
    return false;
}

bool nobject::isBuiltIn() const
{
    return currentWorkfileHook().isBuiltInObject(*this);
}

nobject *nobject::copy(const vstring &newName)
{
    // Puts up a status text and sets no error, so callers have to test for null; copyToWorkfile
    // does.
    showStatusText("This object can not be copied");
    return nullptr;
}

nobject *nobject::copyToWorkfile(workfile *target, const WorkfileCopy &how)
{
    // The copy is made without a name, and rename then gives it one and puts it in a list. An
    // empty how.name means the source's own name.
    nobject *duplicate = copy(vstring());
    if (!duplicate)
        return nullptr;
    if (!duplicate->rename(how.name.isEmpty() ? nameText() : how.name, true, true)) {
        // A failed rename leaves the new copy unnamed and on no list, so it is freed here.
        releaseIfUnnamed(duplicate);
        return nullptr;
    }
    return duplicate;
}

void copyHeaderForCopy(nobject &target, const nobject &source)
{
    target.copyLabelFrom(source.labelRecord());
    // Written after the label, so the copy ends with the source's time and not the time of
    // copying. Name and persistent byte are left to the rename that follows a copy.
    target.header().modified = source.modificationStamp();
}

void copyHeaderAndAttributes(nobject &target, const nobject &source)
{
    copyHeaderForCopy(target, source);
    target.header().conversionWord = source.header().conversionWord;
    // The current view is carried over as a code only; no view object or window is copied.
    target.header().currentView = source.header().currentView;
    // The source's saved graph settings go with it as a copy of their own.
    if (const GraphAttributeRecord *attributes = source.header().graphAttributes.get())
        target.setGraphAttributes(attributes->clone());
}

bool nobject::adaptToNewRange(series *scratch, const sample &oldRange)
{
    return true;
}

std::int64_t nobject::estimationTime() const
{
    return 0;
}

nobject *nobject::makeSimulationCoef(int)
{
    return nullptr;
}

double nobject::regressionStandardError(int) const
{
    // NA rather than 0, so that a missing standard error is not taken for a perfect fit.
    return naValue;
}

nobject *nobject::makeRepresentationText(int form)
{
    return nullptr;
}

bool nobject::checkIndex(int first, int second, bool report) const
{
    return false;
}

viewObject *nobject::makeView(int viewCode, int flag)
{
    return nullptr;
}

viewObject *nobject::makeDetachedView(int viewCode)
{
    // Passes flag 1 to makeView and gives its view back, null included. Only a graph is matched
    // with the owner's saved attributes; other views are returned as made.
    viewObject *view = makeView(viewCode, 1);
    if (view && view->typeCode() == typeGraph)
        graphHook().syncGraphView(*view, *this);
    return view;
}

bool nobject::storeToDatabase(qzDatabase *database, const vstring &name, int flags)
{
    return databaseHook().storeToDatabase(*this, database, name, flags);
}

bool nobject::storeWithDefaults(qzDatabase *database, const vstring &name, int flags)
{
    return storeToDatabase(database, name, 1);
}

int nobject::serializedSize(int mode)
{
    return currentWorkfileHook().serializedSize(*this, mode);
}

int nobject::storeMembers(const vstring &databaseName, int mode)
{
    return mode;
}

// Puts this object into the current workfile, replacing the object of its name if the user or the
// remembered answer allows it. Every refusal before the deletion leaves the existing object in
// place, so all tests stand ahead of it. False means this object did not join the list.
bool nobject::fetchFromDatabase(HelperWF &holding)
{
    if (errorPending())
        return false;
    CurrentWorkfileHook &current = currentWorkfileHook();
    objectList *objects = current.workfileObjectList();
    if (!objects) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    const vstring ownName = nameText();
    const int slot = objects->findSlot(ownName, 0, false);
    auto *existing = slot >= 0 ? dynamic_cast<nobject *>(objects->at(slot)) : nullptr;
    bool hadWindow = false;
    if (existing) {
        // Has to precede the question, because confirmOverwriteOnFetch says yes to the update
        // answer without looking at types. A series does not replace an equation here, and no
        // error is set.
        if (fetchAnswerState() == fetchAnswerUpdate && existing->typeCode() != typeCode())
            return false;
        if (!confirmOverwriteOnFetch(ownName))
            return false;
        // Tested after the confirmation, so even an overwrite-all answer cannot remove a built-in
        // object.
        if (current.isBuiltInObject(*existing)) {
            setErrorWithText(errCannotRenameOrDelete, ownName, vstring());
            return false;
        }
        // Noted before the window is closed, so that the new object can be shown again at the end.
        hadWindow = existing->header().window != nullptr;
        windowHook().closeObjectWindow(*existing);
        programHook().dropObjectReferences(*existing);
        (void)objects->detachObject(existing);
        // The window, the program's references and the list entry must be gone before this. The
        // name is still set, so the destructor runs removeFromWorkfile once more, which finds no
        // entry in the workfile list and still tells the window hook.
        delete existing;
    }
    // Possible only now that the name is free in the list.
    if (!objects->addObject(this, false))
        return false;
    if (hadWindow)
        (void)openWindow();
    return true;
}

ObjectWindow *nobject::openWindow()
{
    return windowHook().openObjectWindow(*this);
}

ObjectWindow *nobject::show(viewObject *view, int flag)
{
    return windowHook().showObject(*this, view, flag);
}

bool nobject::addToList(objectList &list, bool referencesOnly, int flag)
{
    if (referencesOnly)
        return false;
    (void)list.addObject(this, false);
    return true;
}

int nobject::optionByte(int i) const
{
    // An index outside the array reads as 0, and setOptionByte ignores it, so neither sets an
    // error.
    if (i < 0 || i >= objectOptionByteCount)
        return 0;
    return header_.optionBytes[i];
}

void nobject::setOptionByte(int i, int value)
{
    if (i < 0 || i >= objectOptionByteCount)
        return;
    // Only the low eight bits are kept: 259 is stored as 3. The comparison uses the stored form,
    // so setting 259 over 3 changes nothing and leaves the workfile's flag alone.
    const auto byte = static_cast<std::uint8_t>(value);
    if (header_.optionBytes[i] == byte)
        return;
    header_.optionBytes[i] = byte;
    // Only the workfile's modified flag is set; the object's own stamp does not move for an
    // option.
    if (currentWorkfileHook().hasCurrentWorkfile())
        currentWorkfileHook().markCurrentWorkfileModified();
}

bool nobject::resizePayload(std::size_t payloadBytes)
{
    return reallocateBuffer(payloadBytes + objectHeaderBytes) != nullptr;
}

void nobject::swapHeader(nobject &a, nobject &b)
{
    // The whole header changes sides, with name, label, stamp, option bytes and graph attributes.
    // No list or window is told, so the caller has to keep those in step.
    std::swap(a.header_, b.header_);
}

void nobject::markModified()
{
    // The object is stamped even with no workfile open. It must come first: after an object stamp
    // of time 1000, sequence 41, the workfile gets 1000 and 42, and so is the later of the two.
    stampTime(header_.modified);
    if (!currentWorkfileHook().hasCurrentWorkfile())
        return;
    // Unnamed objects, such as copies still being made, do not mark the workfile; the workfile
    // object itself does, named or not.
    if (header_.name[0] != '\0' || currentWorkfileHook().currentWorkfileObject() == this)
        markWorkfileModifiedFor(*this, true);
}

void nobject::setModifiedTime(std::int64_t t)
{
    // With the clock at 5000, a time of 6000 or 0 is replaced by a fresh stamp, while 4000 is
    // kept.
    if (t == 0 || t > platform::programClock().wallSeconds()) {
        markModified();
        return;
    }
    // Sequence 0 puts the restored stamp at the very start of its second. It is not drawn from the
    // program-wide counter, so it can be older than stamps already given out.
    header_.modified = ModificationStamp{t, 0};
    if (header_.name[0] != '\0' && currentWorkfileHook().hasCurrentWorkfile())
        markWorkfileModifiedFor(*this, false);
}

GraphAttributeRecord *nobject::graphAttributes(int make, bool keep)
{
    std::unique_ptr<GraphAttributeRecord> &record = header_.graphAttributes;
    // Must run before the creation below, so that keep false with make above 0 swaps an in-use
    // record for a fresh default. A permanent record stays in both cases.
    if (record && record->kind != graphAttributesPermanent && !keep)
        record.reset();
    if (make > 0 && !record)
        record = graphHook().makeDefaultGraphAttributes();
    // Handing a new record out marks it in use, so the next call without keep destroys it. The
    // header still owns the record, and the pointer returned is good only until then; it is null
    // when no record was there or made.
    if (record && record->kind == graphAttributesNew)
        record->kind = graphAttributesInUse;
    return record.get();
}

void nobject::setGraphAttributes(std::unique_ptr<GraphAttributeRecord> record)
{
    // Takes ownership and destroys the record held before, so pointers from earlier
    // graphAttributes calls end here. Null just removes the record.
    header_.graphAttributes = std::move(record);
}

int checkObjectName(const vstring &text, bool report)
{
    const std::string_view name = text.view();
    // The length is counted in bytes and nothing is cut here; callers that accept long names
    // shorten them first. The result is 0 for a valid name and 1 otherwise, the reverse of a bool.
    const bool valid = !name.empty() && name.size() <= objectNameMaxLength &&
                       !isReservedName(name) && hasNameForm(name);
    if (valid)
        return 0;
    if (report) {
        // A text of blanks alone would be invisible in the message, so it is described in words
        // instead.
        const vstring subject = hasVisibleCharacter(name) ? text : vstring("An empty string");
        setErrorWithText(errIllegalName, subject, vstring());
    }
    return 1;
}

int isUnusableObjectName(const vstring &text)
{
    if (checkObjectName(text, false) != 0)
        return 1;
    // Both pass the form check, yet are refused here; checkObjectName and rename do not apply this
    // extra test.
    return text == "C" || text == "RESID" ? 1 : 0;
}

bool passesNameCheck(const vstring &text)
{
    // Cuts as rename does, so that both judge the same text, and sets no error because
    // renameChecked may still try another name.
    return checkObjectName(cutToNameLength(text), false) == 0;
}

// Tries the name and, if its form is refused, the name with an X added: "LOG" is reserved and
// becomes "LOGX", while "1A" fails again as "1AX". The caller's name changes only when the second
// form was really taken.
bool renameChecked(nobject &target, vstring &name)
{
    if (errorPending())
        return false;
    if (passesNameCheck(name))
        return target.rename(name, true, true);
    const vstring retry = name + "X";
    if (!passesNameCheck(retry)) {
        // The error shows the name as it was given, not the form with the X.
        setErrorWithText(errIllegalName, name, vstring());
        return false;
    }
    if (!target.rename(retry, true, true))
        return false;
    showStatusMessage(name + " is illegal name - renamed " + retry);
    name = retry;
    return true;
}

bool releaseIfUnnamed(nobject *obj)
{
    // A named object may belong to a list, so only an unnamed one is released. False also covers
    // null; otherwise the answer is that of releaseObject.
    if (!obj || obj->name()[0] != '\0')
        return false;
    return releaseObject(obj);
}

void redrawWorkfileWindow()
{
    // Holds a pending error over the redraw, so that refreshing windows neither loses it nor is
    // disturbed by it.
    GlobalErrorHolder keepError;
    windowHook().refreshWorkfileWindows();
}

// nobject alone answers isNamedObject with 1: the virtual call and a static cast find it far
// cheaper than a dynamic cast climbing the class chain of a series or an equation.
nobject *asNamedObject(object *obj)
{
    // The cast is right only while no class outside nobject's line answers true; a new direct
    // subclass of object must keep to that. Null gives null.
    return obj && obj->isNamedObject() ? static_cast<nobject *>(obj) : nullptr;
}

const nobject *asNamedObject(const object *obj)
{
    return obj && obj->isNamedObject() ? static_cast<const nobject *>(obj) : nullptr;
}

} // namespace zolvin
