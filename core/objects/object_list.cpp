// object_list.cpp: the list of objects: lookup by name and type, unique names, name texts.
#include "core/objects/object_list.h"

#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/program_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace zolvin {

// Size of the description that a member gives for the listing text.
static constexpr int listDescriptionLength = 128;

// The name of a member; empty for a null slot.
static const char *memberName(const object *member)
{
    // Giving text for a null slot lets the name searches compare it like any other member.
    return member ? member->name() : vstring::emptyText();
}

// Whether a name matches a pattern of "*" (any run, also empty) and "?" (any
// one character), letter case ignored: a "*" is tried with ever longer runs,
// going back to the last "*" when the rest fails.
static bool matchesNamePattern(std::string_view name, std::string_view pattern)
{
    // n and p walk through the name and the pattern. starAt remembers the last "*", and resumeName
    // the place in the name where the text after that star was last tried.
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string_view::npos, resumeName = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star starts with an empty run, so the pattern moves on while the name stays
            // where it is.
            starAt = p++;
            resumeName = n;
        } else if (starAt != std::string_view::npos) {
            // The star takes one more character and the rest is tried again. For "XAB" and "*B", X
            // and A fail against B and move resumeName to 1 and then 2, where B matches. Earlier
            // stars need no retry, since the later one can absorb any extra characters.
            p = starAt + 1;
            n = ++resumeName;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars may remain, each standing for an empty run: "AB*" matches
    // "AB", but "AB?" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Whether the text holds a wildcard.
static bool hasWildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

// Whether the name is one of the built-in names left out of name texts.
static bool isBuiltInName(const char *name)
{
    // This comparison is exact, so "resid" in small letters is not left out.
    return std::string_view(name) == "C" || std::string_view(name) == "RESID";
}

// A negative size is raised to 0 before it reaches the base class. The sorted flag decides whether
// lookups use the binary search or a scan.
objectList::objectList(int n, bool sorted) : PtrList<object>(std::max(n, 0)), sorted_(sorted) {}

bool objectList::acceptsType(object *member, int type) const
{
    // Type 0 means no filter, so even a null slot or an alias that cannot be resolved passes.
    if (type == 0)
        return true;
    if (!member)
        return false;
    int code = member->typeCode();
    // An alias is judged by the type of the object it leads to. If it leads nowhere, it fails
    // every filter other than 0.
    if (code == typeAlias) {
        const object *target = programHook().resolveObjectAlias(member);
        if (!target)
            return false;
        code = target->typeCode();
    }
    return typeFilterAccepts(type, code);
}

int objectList::searchSorted(const char *name, int *place) const
{
    // Both bounds lie outside the range still to be searched: names up to low sort before the
    // wanted one, names from high on sort after it. An empty list skips the loop and gives place
    // 0.
    int low = -1;
    int high = count();
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        const int order = compareText(name, memberName(at(middle)));
        if (order > 0)
            low = middle;
        else if (order < 0)
            high = middle;
        else
            return middle;
    }
    // On a miss, low + 1 is where the name belongs. Looking for D among A, C, E, low moves to 1
    // and high to 2, giving place 2 between C and E. On a hit the caller's variable is left
    // untouched.
    if (place)
        *place = low + 1;
    return -1;
}

// An object that is already listed counts as success unless repeats are allowed. A pending error
// or a null object is refused, so callers that add in a loop get nothing more in after the first
// error.
bool objectList::addObject(object *obj, bool allowRepeat)
{
    if (errorPending() || !obj)
        return false;
    int place = count();
    if (sorted_) {
        // A member of a sorted list sits at its name's place, so the name's
        // search answers whether the object is listed already, with no scan
        // of the whole list (a workfile of many series adds each in turn).
        const int slot = searchSorted(obj->name(), &place);
        if (slot >= 0 && !allowRepeat && at(slot) == obj)
            return true;
        // A sorted list keeps one member per name. Another object of that name is an error, and so
        // is the same object again when repeats are allowed.
        if (slot >= 0) {
            setErrorWithText(errAlreadyExists, obj->nameText(), vstring());
            return false;
        }
    } else if (!allowRepeat && indexOfValue(obj) >= 0) {
        return true;
    }
    if (!insertAt(place, obj))
        return false;
    CurrentWorkfileHook &current = currentWorkfileHook();
    // Only a persistent object entering the current workfile's own list changes the workfile.
    // Filling a temporary result list does not mark it.
    if (obj->isPersistent() && current.isCurrentWorkfileList(*this))
        current.markCurrentWorkfileModified();
    return true;
}

int objectList::findSlot(const vstring &name, int type, bool report) const
{
    int found = -1;
    if (sorted_) {
        const int slot = searchSorted(name.text(), nullptr);
        // A sorted list has one candidate for a name, so a wrong type settles the search. The scan
        // of an unsorted list instead goes on to later members of the same name.
        if (slot >= 0 && acceptsType(at(slot), type))
            found = slot;
    } else {
        for (int i = 0; i < count() && found < 0; ++i) {
            if (compareText(name.text(), memberName(at(i))) == 0 && acceptsType(at(i), type))
                found = i;
        }
    }
    // An error that is already pending is kept, so the first cause is the one reported.
    if (found < 0 && report && !errorPending())
        setErrorWithText(errNotDefined, name, vstring());
    return found;
}

object *objectList::findByName(const vstring &name, int type, bool report) const
{
    const int slot = findSlot(name, type, report);
    if (slot < 0)
        return nullptr;
    object *member = at(slot);
    // For an alias the answer is the object behind it, which need not be the member in the slot
    // and is null when the alias cannot be resolved.
    if (member && member->typeCode() == typeAlias)
        return programHook().resolveObjectAlias(member);
    return member;
}

bool objectList::removeByName(const vstring &name, int type, bool report)
{
    const int slot = findSlot(name, type, report);
    if (slot < 0)
        return false;
    // The member is taken off but not destroyed, so its owner must still hold it by other means.
    // An alias is removed itself, not its target.
    detachAt(slot);
    return true;
}

bool objectList::detachObject(object *obj)
{
    if (!obj)
        return false;
    // The name search comes first because it is quick in a sorted list. Its result counts only if
    // the slot holds this very object. Otherwise a scan by pointer finds it, for instance when
    // another member has the same name.
    int slot = findSlot(obj->nameText(), 0, false);
    if (slot < 0 || at(slot) != obj)
        slot = indexOfValue(obj);
    if (slot < 0)
        return false;
    detachAt(slot);
    return true;
}

bool objectList::deleteByName(const vstring &name, int type, bool report)
{
    const int slot = findSlot(name, type, report);
    if (slot < 0)
        return false;
    object *member = at(slot);
    const nobject *named = asNamedObject(member);
    // Built-in objects are refused before anything is detached, and the error is set even when
    // report is false.
    if (named && named->isBuiltIn()) {
        setErrorWithText(errCannotRenameOrDelete, named->nameText(), vstring());
        return false;
    }
    // Taken off without `releaseItem`: the member is destroyed once, below.
    detachAt(slot);
    // While a program runs, a named object is handed to the program hook for later release instead
    // of being destroyed at once.
    if (programState().programRunning && member && member->isNamedObject())
        programHook().releaseObjectLater(member);
    else
        delete member;
    return true;
}

int objectList::countOfType(int type, bool persistentOnly) const
{
    int n = 0;
    for (int i = 0; i < count(); ++i) {
        const object *member = at(i);
        // The member's own code is compared, so an alias counts as an alias here and not as its
        // target's type, unlike in acceptsType.
        if (!member || (type != 0 && member->typeCode() != type))
            continue;
        if (!persistentOnly || member->isPersistent())
            ++n;
    }
    return n;
}

object *objectList::nth(int i, bool persistentOnly, bool report) const
{
    object *found = nullptr;
    if (!persistentOnly) {
        if (i >= 0 && i < count())
            found = at(i);
    } else {
        int seen = 0;
        for (int k = 0; k < count() && !found && i >= 0; ++k) {
            // The counter moves only for persistent members, because the tests before it stop the
            // evaluation. In a list of one temporary and two persistent members, i = 1 gives the
            // last one.
            if (at(k) && at(k)->isPersistent() && seen++ == i)
                found = at(k);
        }
    }
    if (!found && report && !errorPending())
        setErrorWithCStrings(errNotDefined, "Object", nullptr);
    return found;
}

int objectList::indexAfterPersistent(int n) const
{
    int seen = 0;
    for (int k = 0; k < count(); ++k) {
        // The result is the slot just behind persistent member n, counted from 0. With fewer such
        // members, or a negative n, it is the end of the list.
        if (at(k) && at(k)->isPersistent() && seen++ == n)
            return k + 1;
    }
    return count();
}

void objectList::addAll(const objectList &other)
{
    // Null slots and objects already present are passed over. A name clash in a sorted list sets
    // an error, after which the remaining objects are refused as well.
    for (int i = 0; i < other.count(); ++i)
        addObject(other.at(i), false);
}

vstring objectList::makeUniqueName(vstring &prefix, int *counter) const
{
    std::string upper(prefix.view());
    for (char &c : upper)
        c = asciiUpper(c);
    if (upper.empty())
        upper = "VAR";
    // The caller's prefix is changed too: it comes back in capitals, or as "VAR" if it was empty.
    prefix = vstring(std::string_view(upper));
    int k = counter ? *counter : 1;
    vstring name;
    for (;; ++k) {
        std::string digits = std::to_string(k);
        // Numbers are padded to two digits, so 7 gives "07" while 123 stays as it is.
        if (digits.size() < 2)
            digits.insert(0, 2 - digits.size(), '0');
        name = vstring(std::string_view(upper + digits));
        // Type 0 makes a member of any type block the name. Only this list is checked.
        if (findSlot(name, 0, false) < 0)
            break;
    }
    if (counter)
        *counter = k;
    return name;
}

void objectList::addMatching(objectList &target, const vstring &pattern) const
{
    // Without a wildcard, one lookup by name is enough and at most one member is added.
    if (!hasWildcard(pattern.view())) {
        const int slot = findSlot(pattern, 0, false);
        if (slot >= 0)
            target.addObject(at(slot), false);
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (at(i) && matchesNamePattern(at(i)->name(), pattern.view()))
            target.addObject(at(i), false);
    }
}

void objectList::collectObjectsByNames(const vstring &text, int type, bool allowRepeat, bool report)
{
    const std::string_view all = text.view();
    std::size_t start = 0;
    while (!errorPending()) {
        // Blanks, tabs and control characters all separate words. The cast keeps bytes above 127
        // from turning negative and being taken for separators.
        while (start < all.size() && static_cast<unsigned char>(all[start]) <= ' ')
            ++start;
        if (start >= all.size())
            return;
        std::size_t end = start;
        while (end < all.size() && static_cast<unsigned char>(all[end]) > ' ')
            ++end;
        const vstring word(all.substr(start, end - start));
        start = end;
        objectList found;
        currentWorkfileHook().findWorkfileObjects(word, found);
        if (found.isEmpty()) {
            // With report set, the error ends the outer loop at the first unknown word. Without it
            // the word is skipped and the next one is tried.
            if (report)
                setErrorWithText(errNotDefined, word, vstring());
            continue;
        }
        // Objects of the wrong type are dropped silently, so a word that matches only such objects
        // adds nothing and sets no error.
        for (int i = 0; i < found.count(); ++i) {
            if (acceptsType(found.at(i), type))
                addObject(found.at(i), allowRepeat);
        }
    }
}

void objectList::destroyAll(objectList *list)
{
    if (!list)
        return;
    std::vector<object *> members;
    std::unordered_set<object *> seen;
    // Going from the back keeps the slots still to be visited in place as each member is detached.
    for (int i = list->count() - 1; i >= 0; --i) {
        object *member = list->at(i);
        // Taken off without `releaseItem`, so that an owning list does not
        // destroy a member before the loop below destroys it again.
        list->detachAt(i);
        // A list may hold the same object more than once, and only its first sighting is kept, so
        // it is deleted once.
        if (!member || !seen.insert(member).second)
            continue;
        members.push_back(member);
        nobject *named = asNamedObject(member);
        // The references and the window are dealt with while the object still has its name, which
        // is cleared last. Deletion waits until this has been done for all members.
        if (named && named->name()[0] != '\0') {
            programHook().dropObjectReferences(*named);
            windowHook().closeObjectWindow(*named);
            named->clearName();
        }
    }
    for (object *member : members)
        delete member;
    // The list itself goes too, so it must have been made with new and the caller's pointer is
    // invalid afterwards.
    delete list;
}

// Appends the names of the members that pass the test, at most limit of them
// (all for a negative limit), each followed by one blank.
template <class Test>
static vstring collectNames(const objectList &list, int limit, bool withBuiltIns, Test passes)
{
    std::string text;
    int taken = 0;
    // The limit counts names taken, not members looked at: nameless members and left-out built-ins
    // do not use it up.
    for (int i = 0; i < list.count() && (limit < 0 || taken < limit); ++i) {
        const object *member = list.at(i);
        if (!member || !passes(*member))
            continue;
        const char *name = member->name();
        if (name[0] == '\0' || (!withBuiltIns && isBuiltInName(name)))
            continue;
        text += name;
        text += ' ';
        ++taken;
    }
    return vstring(std::string_view(text));
}

vstring objectList::namesText(bool seriesOnly, bool withBuiltIns) const
{
    return collectNames(*this, -1, withBuiltIns, [seriesOnly](const object &member) {
        return !seriesOnly || member.typeCode() == typeSeries;
    });
}

vstring objectList::seriesAndGroupNames(int n, bool withBuiltIns) const
{
    // A negative n must become 0 here, since collectNames would take it as no limit and return
    // every name.
    return collectNames(*this, std::max(n, 0), withBuiltIns, [](const object &member) {
        return member.typeCode() == typeSeries || member.typeCode() == typeGroup;
    });
}

vstring objectList::namesOfType(int type, int n, bool withBuiltIns) const
{
    // The type is compared exactly, so 0 is not a wildcard here as it is in countOfType.
    return collectNames(*this, std::max(n, 0), withBuiltIns,
                        [type](const object &member) { return member.typeCode() == type; });
}

vstring objectList::listingText() const
{
    std::string text;
    for (int i = 0; i < count(); ++i) {
        const object *member = at(i);
        if (!member)
            continue;
        vstring name;
        int type = 0;
        vstring description;
        member->describeForList(name, type, &description, listDescriptionLength);
        text += name.view();
        text += '\t';
        for (const char c : std::string_view(typeNameText(type)))
            text += asciiLower(c);
        text += '\t';
        const std::string_view words = description.view();
        for (std::size_t k = 0; k < words.size(); ++k) {
            // The marker and the byte after it together become one tab. A marker at the very end
            // still gives its tab, and the extra step then just ends the loop.
            if (words[k] == '\x01') {
                text += '\t';
                ++k; // the byte after the marker goes with it
            } else {
                text += words[k];
            }
        }
        text += "\r\n";
    }
    return vstring(std::string_view(text));
}

} // namespace zolvin
