// nobject.h: the named object of a workfile: its header, its attributes record and the further
// operations of the object protocol.
#pragma once

#include "core/objects/graph_attributes.h"
#include "core/objects/modification_stamp.h"
#include "core/objects/object.h"
#include "core/objects/object_label.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace zolvin {

class ButtonBar;
class HelperWF;
class dependencySpec;
class ObjectWindow;
class objectList;
class qzDatabase;
class sample;
class series;
class viewObject;
class workfile;

// Longest object name.
inline constexpr int objectNameMaxLength = 24;
// How an object copies itself into another workfile (`nobject::copyToWorkfile`):
// extraction into a new workfile, or a holding workfile of the same range.
struct WorkfileCopy {
    const sample *range = nullptr;    // source observations to copy; null: all, at their positions
    bool includedOnly = false;        // only the range's included observations, packed from 0
    bool leaveOutExpressions = false; // groups: members that are expressions are left out
    vstring name;                     // the name in the target; empty: the object's own
};

// Number of per-class option bytes in the header.
inline constexpr int objectOptionByteCount = 28;

// The header of a named object: what a workfile knows about it besides its
// data. Kept beside the data block; the block keeps its 88 leading bytes free
// so that payload offsets stay those of every buffer. Workfile files write it
// field by field. The object owns its label, its graph attributes and its
// dependency specification; the window is only pointed to.
struct NobjectHeader {
    ObjectWindow *window = nullptr;       // the object's open window; null while it has none
    ModificationStamp modified;           // when the object last changed
    std::unique_ptr<nobLabel> label;      // made when something is first stored in it
    dependencySpec *dependency = nullptr; // what it is computed from; null for plain objects
    std::uint16_t conversionWord = 0;     // a series' frequency-conversion method word; 0 otherwise
    std::uint8_t persistent = 0;          // 1 for objects of the workfile's saved contents
    std::int8_t currentView = 0;          // code of the view last shown
    std::unique_ptr<GraphAttributeRecord> graphAttributes;         // null by default
    std::array<std::uint8_t, objectOptionByteCount> optionBytes{}; // per-class settings
    char name[objectNameMaxLength + 1] = {}; // upper case; empty for an unnamed object
};

// The settings that say how the windows of a class family close: ask before
// closing the window of an untitled object, and keep one untitled window only.
// Both point into the settings object; null while no record is registered.
struct CloseOptionPair {
    bool *warnBeforeClosing = nullptr;
    bool *oneUntitledWindow = nullptr;
};

// The attribute record of one object class, shared by all its objects: the
// keyword table of views (codes below 100) and procedures (101 and up), the
// button bar of its windows, the string-table id of its database file filter,
// the default extension of its database files, the cell remembering the
// class's untitled window and its close options. The start-up code registers
// one for each class (class_attributes.h).
struct NobAttr {
    const KeywordEntry *keywords = nullptr; // views and procedures; null: none
    std::shared_ptr<ButtonBar> buttonBar;   // the row of buttons of its windows; may be null
    int fileFilterStringId = 810;           // string-table id of the database file filter
    const char *defaultExtension = "";      // ".db", ".dbm", ...; at most four characters
    ObjectWindow **untitledWindow = nullptr; // the class's untitled-window cell; may be shared
    CloseOptionPair closeOptions;            // the class family's close settings
};

// A named object: what a user sees in a workfile. Its data block begins with
// 88 bytes of header room followed by the payload. It belongs to its workfile
// once named (or to whoever holds it while unnamed) and is destroyed by that
// holder; it never destroys other objects.
class nobject : public bufferObject {
public:
    // A block of payloadBytes + 88 bytes with the header room zeroed; the
    // object is unnamed, persistent and stamped. When memory runs out the
    // object has no block and error 4 is pending.
    explicit nobject(std::size_t payloadBytes = 0);
    // Destroys the label and the graph attributes; a named object leaves the
    // current workfile (`removeFromWorkfile`).
    ~nobject() override;

    // --- Operations of `object` ---
    int typeCode() const override;     // 0
    const char *name() const override; // the header name; empty when unnamed
    vstring nameText() const override; // a copy of the header name
    // The name and the type code; with text, the modification time as
    // "%m/%d/%y  %H:%M    " followed by the tagged label text, in which each
    // control character becomes "  -- ", or three blanks when a "[" follows.
    // The text holds at most textLength characters; at a control character
    // the copying stops when fewer than 26 characters of room remain.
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
    // Names the object within the current workfile; true on success.
    // Nothing (false) while an error is pending or for an empty name. Error
    // 998 (the explanation as subject) when the workfile holds a placeholder
    // of that name expecting another type. With check the name is cut to 24
    // characters and must pass `checkObjectName` (error 17). The persistent
    // byte takes the given value. An unnamed object takes the name and joins
    // the workfile (the active local list, else the object list); a failure
    // there leaves it unnamed. A built-in object is refused with error 11. A
    // named object leaves the list that holds it (the running program drops
    // its references), takes the new name and goes back into the same list;
    // when the list refuses the name (error 8, name taken) the object returns
    // under its old name with error 8 pending. Without a current workfile the
    // object only takes the name.
    virtual bool rename(const vstring &newName, bool check, bool persistent);
    // Copies the name into the header and marks the object modified; answers
    // 0. With check the name is first cut to 24 characters and tested by
    // `checkObjectName` with a report: an illegal name answers 17 and leaves
    // the old name.
    virtual int setName(const vstring &newName, bool check);
    // Empties the name (the object becomes unnamed).
    void clearName();
    // For a named object while a current workfile exists: the running program
    // drops its references, the object leaves the workfile's object list (or
    // else the active local list) and loses its name. Answers whether it was
    // in one of the lists.
    bool removeFromWorkfile();
    // Whether a user made or sees the object: false for an expression series
    // and for the current workfile's constant and scratch series.
    bool isUserObject() const;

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
    // Finishes a fresh copy of source: the copy takes a copy of the source's
    // label; without a new name it is returned unnamed. Otherwise it is
    // renamed (checked, persistent). When the name is taken (error 8) by
    // another object of the current workfile that is not built in, and no
    // program runs or the answer All stands (`patternCopyMode`), the user is
    // asked new name + " already exists. Replace it with the copy?" (Yes/No;
    // Yes/All/No/Cancel during a pattern copy). Yes or All: a plain series
    // takes the source's data and label and is the result (the copy is
    // destroyed); any other object is closed and destroyed and the copy takes
    // the name. No: no copy, no error. Cancel: error 999. A copy that does not
    // end up under the new name is destroyed (null).
    static nobject *finishCopy(nobject &source, nobject *copy, const vstring &newName);
    // Copies the object into the target workfile, which the caller has made
    // current, as `how` says. Here: an unnamed copy (`copy`) renamed (checked,
    // persistent) to how.name, else this object's name; the range is not used.
    // The copy, or null when none was made (an error of the rename pending).
    virtual nobject *copyToWorkfile(workfile *target, const WorkfileCopy &how);
    // Re-shapes the object after a change of the workfile range; true (nothing to do).
    virtual bool adaptToNewRange(series *scratch, const sample &oldRange);
    // Time stamp of the last estimation; 0.
    virtual std::int64_t estimationTime() const;
    // The coefficient object used in simulations for the object's equation of
    // that index (an equation has the one index 0), owned by the caller; null.
    virtual nobject *makeSimulationCoef(int equation);
    // The regression standard error of the equation of that index; NA.
    virtual double regressionStandardError(int equation) const;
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
    // Here: the procedures every object has (`runCommonProcedure`).
    virtual viewObject *runCommand(int &code, std::span<const vstring> options,
                                   const vstring &arguments);
    // The procedures every named object has. 181 COPY: the first word of the
    // arguments, in capitals, names a copy (`copy`); an unnamed copy is shown
    // in a window of its own, or destroyed when an error is pending. 182
    // DISPLAYNAME: the trimmed arguments become the display name. 1000 LABEL:
    // the label changes as the options say (`labelProcedure`; empty arguments
    // turn the code into 80) and the label view is answered. Any other code:
    // null.
    viewObject *runCommonProcedure(int &code, std::span<const vstring> options,
                                   const vstring &arguments);
    // Finishes a freshly made view for a view code. Without a view and with no
    // error pending, code 80 makes the label view with the label button bar.
    // When there is still no view or an error is pending, the view is
    // destroyed and a non-zero code falls back to view 0 (`makeView` (0, 1),
    // made with the error held aside); code 0 then sets the current view to 0
    // and answers null. The error stays pending for the command to show, except
    // without report, where the default view is the answer and the error is
    // cleared unless it is a user break or out of memory. A graph view is synchronised with the
    // object's saved graph attributes. The view's pane code becomes max(code, 0) and its button bar
    // the one given, else the class's.
    viewObject *attachView(int code, viewObject *view, ButtonBar *bar, bool report);
    // MAKEMODEL: a named equation, system or VAR gives the one line ":" +
    // name, any other object its representation text (form 0); a model is made
    // from it. With a model name (the argument text, else the first option,
    // as in MAKEMODEL(M1)) the model is renamed to it (checked); a failed
    // rename leaves its error pending beside the model. A model left without a
    // name is shown in a window of its own. Answers the model, or null when
    // none was made.
    nobject *makeModel(std::span<const vstring> options, const vstring &modelName);

    // --- Databases ---
    // Writes the object into a database record (database layer).
    virtual bool storeToDatabase(qzDatabase *database, const vstring &name, int flags);
    // `storeToDatabase` with the flags 1.
    virtual bool storeWithDefaults(qzDatabase *database, const vstring &name, int flags);
    // Bytes of the one-object image; -1 on error.
    virtual int serializedSize(int mode);
    // Stores the objects this one consists of; answers mode unchanged here.
    virtual int storeMembers(const vstring &databaseName, int mode);
    // Moves this object from a holding workfile into the current workfile
    // and answers whether it was taken (the caller then drops it from the
    // holding workfile's list). An object of the same name is first
    // confirmed (`confirmOverwriteOnFetch`; the update answer 162 never
    // replaces an object of another type) and replaced: its window closed,
    // the object deleted, and this one's window opened when it had one.
    // Error 11 for C or RESID, 20 without a current workfile; false when
    // declined or while an error is pending.
    virtual bool fetchFromDatabase(HelperWF &holding);

    // --- Windows and lists ---
    // A new window for the object showing its current view (window layer);
    // null without one.
    virtual ObjectWindow *openWindow();
    // Shows the object in a window (window layer); the window or null.
    virtual ObjectWindow *show(viewObject *view, int flag);
    // With referencesOnly: false. Otherwise adds itself to the list
    // (`objectList::addObject`) and answers true.
    virtual bool addToList(objectList &list, bool referencesOnly, int flag);
    // Makes the object's dependency specification from a definition text and
    // a kind: here a plain `dependencySpec` (only when the object has none).
    // Series and groups make their own kinds.
    virtual void makeDependencySpec(const vstring &definition, int flag);

    // --- Dependencies (dependency_spec.h) ---
    dependencySpec *dependency() const { return header_.dependency; }
    // The specification, made on demand with an empty definition; null when
    // it could not be made (the error pending).
    dependencySpec *ensureDependencySpec();
    // Destroys the specification (its edges go with it) and clears the field.
    void deleteDependencySpec();
    // The object's sources and dependents; 0 without a specification.
    int sourceCount() const;
    int dependentCount() const;
    // Sets the definition text, making the specification on demand.
    void setDefinitionText(const vstring &text);
    // The source joins the object's sources (the specification made on demand).
    void addSourceTo(nobject &source);
    // Stamps the object modified and sends sourceChanged with the new stamp
    // and the flag to every dependent.
    void propagateModified(int flag);
    // The object goes away: every dependent hears of it (and waits for a
    // replacement while a workfile is current), then the specification is
    // destroyed. Destructors call it; calling it twice does nothing more.
    void releaseDependencies();
    // The object changed at one observation (stamp it first): its window
    // redraws at once and every dependent hears of it (sourceObservationChanged),
    // recomputing what it computes from that observation. Nothing without a
    // specification.
    void notifyDependents(int observation, int flag);
    // The object took a new name: every dependent hears of it (sourceRenamed)
    // and rewrites the texts that name it. `rename` calls it after a
    // successful rename of a named object.
    void notifyRenamed();
    // The owner's view goes: the specification forgets it and releases the
    // sources, and is destroyed when no dependents remain.
    void dropDependencyView();
    // Gives the object's window, or else the window of its specification's
    // view, a fresh update stamp so that it redraws; nothing without one.
    void redrawWindow();

    // --- Header access ---
    NobjectHeader &header() { return header_; }
    const NobjectHeader &header() const { return header_; }
    // Exchanges the headers of two objects (after `swapData`, so that an
    // object rebuilt in a scratch object keeps its own header).
    static void swapHeader(nobject &a, nobject &b);
    const ModificationStamp &modificationStamp() const { return header_.modified; }
    // Seconds of the calendar clock at the last change.
    std::int64_t modificationTime() const { return header_.modified.time; }
    // Stamps the object; a named object (or the current workfile itself) also
    // stamps the current workfile and sets its modified flag.
    void markModified();
    // t = 0 or a time later than now: as `markModified`. Otherwise the stamp
    // takes time t with sequence 0 (a time read from a file), and a named
    // object stamps and marks the current workfile.
    void setModifiedTime(std::int64_t t);
    // The graph-attribute record. A record that is not permanent is dropped
    // unless keep; with make > 0 and no record, one is made from the program's
    // default (null without a graph layer). A new record handed out becomes
    // "in use".
    GraphAttributeRecord *graphAttributes(int make, bool keep);
    // Replaces (and destroys) the current record; null leaves none.
    void setGraphAttributes(std::unique_ptr<GraphAttributeRecord> record);

    // --- Label ---
    // Every label operation does nothing while an error is pending; reading
    // ones then answer an empty text. Labels are made on demand.
    // The label; with make, an empty one is made when there is none.
    nobLabel *labelRecord(bool make);
    const nobLabel *labelRecord() const { return header_.label.get(); }
    // The label text with tags; empty without a label.
    vstring descriptionText() const;
    // Replaces the label by a copy of the one given; null leaves none.
    void copyLabelFrom(const nobLabel *label);
    // A copy of field 0 to 3, or the last-updated line for 50; empty for any
    // other number or without a label.
    vstring labelField(int i) const;
    // Field i (0 to 3) takes the text when the text is not empty or a label
    // exists; the object is marked modified. Nothing for other numbers.
    void setLabelField(int i, const vstring &text);
    // The display name when set, else the name.
    vstring displayName() const;
    // Adds a non-empty text as a remark line; marks the object modified.
    void appendRemark(const vstring &text);
    // Adds a non-empty text as a history line; marks the object modified.
    void appendHistory(const vstring &text);
    // A non-empty text becomes the description when that is empty, else a
    // remark line; marks the object modified.
    void addDescriptionOrRemark(const vstring &text);
    // Empty the history or the remarks (nothing without a label); a label that
    // lost lines marks the object modified.
    void clearHistory();
    void clearRemarks();
    // Destroys the label; marks the object modified when it had one.
    void removeLabel();
    // The last history line; empty without one.
    vstring lastHistoryLine() const;
    // With the setting "Auto Label" on: writes a modification entry (see
    // `addModificationEntry`) from the display text of the sample (the
    // current workfile's when null; sampleText, when given, in place of the
    // sample's own text) and the command text, and marks the object modified.
    void addHistoryLine(const vstring &commandText, const sample *smpl,
                        const vstring *sampleText = nullptr);
    // Replaces the label by the one the text describes (`parseLabelText`); an
    // empty text leaves the object without a label.
    void setLabelFromText(const vstring &text);
    // The same, then marks the object modified (the workfile reader's form).
    void readLabelText(const vstring &text);
    // Label lines as the label view numbers them: line 0 the last-updated
    // line, then the description (only when not empty), the remark lines and
    // the history lines; empty past them.
    vstring labelLine(int n) const;
    // Writes line n >= 1: the description line sets the description; a remark
    // or history line is replaced, or deleted for an empty text; past the last
    // line a non-empty text becomes a remark when a description exists, else
    // the description. Nothing for an empty text without a label. Marks the
    // object modified.
    void setLabelLine(int n, const vstring &text);
    // Remark and history lines as the remarks editor numbers them: the
    // remarks from 0, one empty separator line, then the history lines; empty
    // past them.
    vstring noteLine(int n) const;
    // Writes line n: a remark line is replaced, or deleted for an empty text;
    // a history line likewise; on the separator line or past the history a
    // non-empty text is added as a remark. Marks the object modified.
    void setNoteLine(int n, const vstring &text);
    // The LABEL procedure with the typed text and the command's options: C
    // removes the label; D, S and U set the description, source and units to
    // the text (an empty text clears the field); R adds the text as a remark,
    // or clears the remarks for an empty text. Without any of these options a
    // non-empty text goes to `addDescriptionOrRemark`. Options are whole
    // option words, letter case ignored.
    void labelProcedure(const vstring &text, std::span<const vstring> options);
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
    ObjectWindow *window() const { return header_.window; }
    void setWindow(ObjectWindow *window) { header_.window = window; }
    int conversionWord() const { return header_.conversionWord; }
    void setConversionWord(int word) { header_.conversionWord = static_cast<std::uint16_t>(word); }
    // Reallocates the block to payloadBytes + 88 bytes keeping the contents.
    [[nodiscard]] bool resizePayload(std::size_t payloadBytes);

private:
    // Steps of `rename` after the checks: takes the name and joins, or moves
    // within, the current workfile's lists.
    bool takeNameInWorkfile(const vstring &name);

    NobjectHeader header_; // name, stamps, label, persistence, view and option bytes
};

// Whether the text may name an object: 1 to 24 characters, not one of the 32
// reserved names, a capital letter or "_" first, then capitals, digits, "_" or
// "$". Answers 0 for a valid name, 1 otherwise; with report an invalid name
// sets error 17 with the name as subject, or "An empty string" when it has no
// character above a blank.
int checkObjectName(const vstring &text, bool report);
// Whether `rename` with check takes the text as a name: cut to 24
// characters, it passes `checkObjectName`. Never sets an error.
bool passesNameCheck(const vstring &text);
// 1 for a text that fails `checkObjectName` and for exactly "C" or "RESID";
// 0 otherwise.
int isUnusableObjectName(const vstring &text);
// The series' checked rename: `rename` with check and persistent. When that
// fails with error 17, the name with "X" appended is tried; when that fails
// too, error 17 stands with the name first given as subject. When the second
// try succeeds the status line shows name + " is illegal name - renamed " +
// new name, and name becomes the new name. Answers whether it was renamed.
bool renameChecked(nobject &target, vstring &name);
// The target takes a copy of the source's label (its own goes) and the
// source's modification time and sequence number.
void copyHeaderForCopy(nobject &target, const nobject &source);
// `copyHeaderForCopy`, then the source's conversion word and current view.
void copyHeaderAndAttributes(nobject &target, const nobject &source);
// Destroys the object (`releaseObject`) when it has no name; answers whether it did.
bool releaseIfUnnamed(nobject *obj);
// Redraws the current workfile's windows with a pending error set aside for
// that moment.
void redrawWorkfileWindow();
// The code of a view or procedure word for an object: an empty word counts
// as "DEFAULT"; the class's keyword table first, then the words every object
// knows: "DNAME" and "DISPLAYNAME" 182, "COPY" 181, "LABEL" 1000, "LAST" the
// current view, "DEFAULT" 0 (letter case ignored). An unknown word sets error
// 187 with the word as subject and the object's name as detail, and answers -1.
int lookupProcedureCode(nobject &obj, const vstring &word);

// The replace question while a COPY of several objects (a name pattern) runs.
struct PatternCopyMode {
    bool active = false;    // a pattern copy is in progress
    int standingAnswer = 6; // 160 (All): replace without asking; else ask
};
// The program's one pattern-copy state.
PatternCopyMode &patternCopyMode();
// Starts a pattern copy: the standing answer is All with the overwrite option, else Yes.
void beginPatternCopy(bool overwrite);
// Ends it (no standing answer).
void endPatternCopy();

// The named object behind an object pointer, or null when it is none.
nobject *asNamedObject(object *obj);
const nobject *asNamedObject(const object *obj);

} // namespace zolvin
