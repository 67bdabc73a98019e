// nobject.h: the named object of a workfile: its header, its attributes record and the further
// operations of the object protocol.
#pragma once

#include "core/objects/object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace zolvin {

class ButtonBar;
class HelperWF;
class ObjectWindow;
class objectList;
class qzDatabase;
class sample;
class series;
class viewObject;
class workfile;

// Longest object name.
inline constexpr int objectNameMaxLength = 24;
// Number of per-class option bytes in the header.
inline constexpr int objectOptionByteCount = 28;

// The header of a named object: what a workfile knows about it besides its
// data. Kept beside the data block; the block keeps its 88 leading bytes free
// so that payload offsets stay those of every buffer.
struct NobjectHeader {
    std::uint8_t persistent = 0; // 1 for objects of the workfile's saved contents
    std::int8_t currentView = 0; // code of the view last shown
    std::array<std::uint8_t, objectOptionByteCount> optionBytes{}; // per-class settings
    char name[objectNameMaxLength + 1] = {}; // upper case; empty for an unnamed object
};

// The attribute record of one object class, shared by all its objects: the
// keyword table of views (codes below 100) and procedures (101 and up), the
// button bar of its windows, the string-table id of its database file filter
// and the default extension of its database files. The start-up code makes one
// for each class.
struct NobAttr {
    const KeywordEntry *keywords = nullptr; // views and procedures; null: none
    std::shared_ptr<ButtonBar> buttonBar;   // the row of buttons of its windows; may be null
    int fileFilterStringId = 810;           // string-table id of the database file filter
    const char *defaultExtension = "";      // ".db", ".dbm", ...; at most four characters
};

// A named object: what a user sees in a workfile. Its data block begins with
// 88 bytes of header room followed by the payload. It belongs to its workfile
// once named (or to whoever holds it while unnamed) and is destroyed by that
// holder; it never destroys other objects.
class nobject : public bufferObject {
public:
    // A block of payloadBytes + 88 bytes with the header room zeroed; the
    // object is unnamed and persistent. When memory runs out the object has no
    // block and error 4 is pending.
    explicit nobject(std::size_t payloadBytes = 0);
    // A named object leaves the current workfile first.
    ~nobject() override;

    // --- Operations of `object` ---
    int typeCode() const override;     // 0
    const char *name() const override; // the header name; empty when unnamed
    vstring nameText() const override; // a copy of the header name
    // The name and the type code; the description stays empty here.
    void describeForList(vstring &nameOut, int &typeOut, vstring *text,
                         int textLength) const override;
    bool isPersistent() const override;  // the header's persistent byte
    bool isNamedObject() const override; // 1
    // The graph-attribute record through the graph layer.
    int writeGraphAttributes(IOSpecification &stream) override;
    // "@NAME" yields a new string object (owned) with the object's name; any
    // other member sets error 105 with the member as subject and the name as
    // detail, and answers an empty reference.
    ObjectRef evaluateDataMember(const vstring &member) override;
    // The one entry "@NAME" (code 1327, kind 264).
    const KeywordEntry *dataMemberTable() const override;

    // --- Naming ---
    // Names the object: nothing (false) while an error is pending or for an
    // empty name; the persistent byte takes the given value and the name is
    // set (`setName`). The workfile's part of renaming is added with the workfile.
    virtual bool rename(const vstring &newName, bool check, bool persistent);
    // Copies the name, cut to 24 characters, into the header and answers 0 (no
    // legality test is made here, with or without check).
    virtual int setName(const vstring &newName, bool check);
    // Empties the name (the object becomes unnamed).
    void clearName();

    // --- Attributes and menus ---
    // The class's attribute record; here the generic one (no keywords, no
    // button bar, string id 810, no extension).
    virtual NobAttr &getAttributes();
    virtual int viewMenuIndex() const;    // 0: "None available for this window"
    virtual int procMenuIndex() const;    // 0
    virtual int objectsMenuIndex() const; // 26: the default Objects menu
    virtual int contextMenuIndex() const; // 0
    // The view code to show: the header's view byte.
    virtual int currentViewCode() const;
    virtual bool isExpressionSeries() const; // 0
    virtual bool isLinkedSeries() const;     // 0
    // Whether the object is the coefficient vector C or the series RESID of an open workfile.
    virtual bool isBuiltIn() const;

    // --- Copies and results ---
    // A copy under the new name, or null. Here: the status line shows "This
    // object can not be copied" and the answer is null.
    virtual nobject *copy(const vstring &newName);
    // An unnamed copy (`copy`) renamed to this object's name; null when no copy is made.
    virtual nobject *copyToWorkfile(workfile *target);
    // Re-shapes the object after a change of the workfile range; true (nothing to do).
    virtual bool adaptToNewRange(series *scratch, const sample &oldRange);
    // Time stamp of the last estimation; 0.
    virtual std::int64_t estimationTime() const;
    // The coefficient object used in simulations; null.
    virtual nobject *makeSimulationCoef();
    // NA.
    virtual double regressionStandardError() const;
    // A text object representing the object in the given form; null.
    virtual nobject *makeRepresentationText(int form);
    // Whether an index pair is valid for the object; false.
    virtual bool checkIndex(int first, int second, bool report) const;

    // --- Views and commands ---
    // The view of a view code; null.
    virtual viewObject *makeView(int viewCode, int flag);
    // `makeView` with flag 1; a graph view made this way is synchronised with
    // the object's saved graph attributes.
    virtual viewObject *makeDetachedView(int viewCode);
    // Runs a view command or procedure with the command's option strings and
    // argument text; answers the view to show or null (code may change).
    // Here: no view.
    virtual viewObject *runCommand(int &code, std::span<const vstring> options,
                                   const vstring &arguments);

    // --- Databases ---
    // Writes the object into a database record (database layer).
    virtual bool storeToDatabase(qzDatabase *database, const vstring &name, int flags);
    // `storeToDatabase` with the flags 1.
    virtual bool storeWithDefaults(qzDatabase *database, const vstring &name, int flags);
    // Bytes of the one-object image; -1 on error.
    virtual int serializedSize(int mode);
    // Stores the objects this one consists of; answers mode unchanged here.
    virtual int storeMembers(const vstring &databaseName, int mode);
    // Moves this object from a holding workfile into the current workfile.
    virtual bool fetchFromDatabase(HelperWF &holding);

    // --- Windows and lists ---
    // A new window for the object; null.
    virtual ObjectWindow *openWindow();
    // Shows the object in a window (window layer); the window or null.
    virtual ObjectWindow *show(viewObject *view, int flag);
    // With referencesOnly: false. Otherwise adds itself to the list
    // (`objectList::addObject`) and answers true.
    virtual bool addToList(objectList &list, bool referencesOnly, int flag);
    // Makes the object's dependency specification from a definition text; nothing here.
    virtual void makeDependencySpec(const vstring &definition, int flag);

    // --- Header access ---
    NobjectHeader &header() { return header_; }
    const NobjectHeader &header() const { return header_; }
    int currentView() const { return header_.currentView; }
    // Sets the view byte; marks nothing modified.
    void setCurrentView(int code) { header_.currentView = static_cast<std::int8_t>(code); }
    // Option byte i (0 to 27) as 0 to 255; 0 outside that range.
    int optionByte(int i) const;
    char optionChar(int i) const { return static_cast<char>(optionByte(i)); }
    // Stores option byte i; a change marks the current workfile modified.
    // Indexes outside 0 to 27 are ignored.
    void setOptionByte(int i, int value);
    void setPersistent(bool persistent) { header_.persistent = persistent ? 1 : 0; }
    // Reallocates the block to payloadBytes + 88 bytes keeping the contents.
    [[nodiscard]] bool resizePayload(std::size_t payloadBytes);

private:
    NobjectHeader header_; // name, persistence, view and option bytes
};

// The named object behind an object pointer, or null when it is none.
nobject *asNamedObject(object *obj);
const nobject *asNamedObject(const object *obj);

} // namespace zolvin
