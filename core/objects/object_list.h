// object_list.h: the list of objects by name and type that workfiles, groups and programs keep
// their objects in.
#pragma once

#include "core/objects/containers.h"

namespace zolvin {

// A list of objects. A sorted list keeps its members in the order of their
// names (the name collation) and refuses a second member of the same name. A
// new list does not own its members: taking a member off never destroys it;
// the deleting operations destroy explicitly.
class objectList : public PtrList<object> {
public:
    // Room for max(n, 0) members; not owning.
    explicit objectList(int n = 0, bool sorted = false);

    bool isSorted() const { return sorted_; }

    // Adds an object: false while an error is pending or for null. Unless
    // allowRepeat, an object already in the list counts as added (true); a
    // sorted list finds it at its name's place, in logarithmic time. A
    // sorted list puts it in name order and refuses an equal name with error
    // 8 (the name as subject); an unsorted one appends. A persistent object
    // added to the current workfile's list marks that workfile modified.
    bool addObject(object *obj, bool allowRepeat);
    // Index of the member of that name (exact comparison) that the type filter
    // accepts (type_codes.h; an alias is judged by the type of the object it
    // stands for and fails without one); -1 when none, and with report (no
    // error pending) error 6 with the name as subject.
    int findSlot(const vstring &name, int type, bool report) const;
    // The member of `findSlot`, an alias replaced by the object it stands for; null when none.
    object *findByName(const vstring &name, int type, bool report) const;
    // Takes the member of `findSlot` off the list without destroying it; false when none.
    bool removeByName(const vstring &name, int type, bool report);
    // Takes this very object off the list without destroying it (looked up
    // by its name, then by identity); false when it is not a member.
    bool detachObject(object *obj);
    // Takes the member of `findSlot` off the list and destroys it (handed to
    // the running program instead when one runs and the member is named).
    // A built-in object is refused with error 11 (its name as subject). False
    // when refused or absent.
    bool deleteByName(const vstring &name, int type, bool report);
    // Members of a type code (0: any), optionally only the persistent ones.
    int countOfType(int type, bool persistentOnly) const;
    // Member i, or with persistentOnly the i-th persistent member (from 0);
    // null when there is none, with report then error 6 with the subject "Object".
    object *nth(int i, bool persistentOnly, bool report) const;
    // The index just past the n-th persistent member (counted from 0); the
    // count when there are not that many.
    int indexAfterPersistent(int n) const;
    // `addObject` for every member of other.
    void addAll(const objectList &other);
    // The first free name: prefix is put in capitals in place ("VAR" when
    // empty); from the counter's value (1 without a counter) the first k for
    // which prefix + k with at least two digits names no member; the counter
    // receives k. GR with counter 1 gives GR01, or GR02 when GR01 is taken.
    vstring makeUniqueName(vstring &prefix, int *counter) const;
    // Adds to target the member named pattern, or, when the pattern holds "*"
    // or "?", every member whose name matches it (letter case ignored).
    void addMatching(objectList &target, const vstring &pattern) const;
    // Adds to this list, for each blank-separated word of text, the current
    // workfile's objects matching it (wildcards allowed) that the type filter
    // accepts. A word matching no object sets, with report, error 6 with the
    // word as subject. Nothing while an error is pending; stops at the first error.
    void collectObjectsByNames(const vstring &text, int type, bool allowRepeat, bool report);
    // Takes every member off the list (last first); a named member leaves the
    // running program's tables, its window is closed and its name cleared;
    // then every member is destroyed (once, even when listed twice), and
    // finally the list itself. The list must have been made with new.
    static void destroyAll(objectList *list);

    // Names of the members, each followed by one blank; only series with
    // seriesOnly; "C" and "RESID" left out unless withBuiltIns.
    vstring namesText(bool seriesOnly, bool withBuiltIns) const;
    // Names of at most n series and groups, each followed by one blank; "C"
    // and "RESID" left out unless withBuiltIns.
    vstring seriesAndGroupNames(int n, bool withBuiltIns) const;
    // Names of at most n members of one type code, as above.
    vstring namesOfType(int type, int n, bool withBuiltIns) const;
    // One line per member: the name, a tab, the type name in lower case, a
    // tab, the member's list description (a byte 1 and the byte after it
    // become a tab), CR LF.
    vstring listingText() const;

private:
    // Whether a member passes the type filter (aliases judged by their target).
    bool acceptsType(object *member, int type) const;
    // Binary search by name: the index of the equal name, or -1 with the
    // insertion place in place.
    int searchSorted(const char *name, int *place) const;

    bool sorted_ = false; // members kept in name order, names unique
};

} // namespace zolvin
