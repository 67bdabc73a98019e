// workfile.h: `workfile`, the object holder every analysis works in: its range and sample, the
// built-in objects, the name lookups, the auto series and range changes; the current workfile.
#pragma once

#include "workfile/store/ob_holder.h"
#include "workfile/store/workfile_limits.h"

#include <functional>
#include <memory>
#include <vector>

namespace zolvin {

class coefficient;
class basedate;
class sample;
class series;

// Elements of the coefficient vector C of a new workfile.
inline constexpr int newCoefficientCount = 751;
// Room of the object list of a new workfile.
inline constexpr int newWorkfileObjectRoom = 300;
// The names of the built-in series: the constant (every value 1.0; lists
// show it as "C") and the residual series.
inline constexpr const char *constantSeriesName = "&&Const";
inline constexpr const char *residSeriesName = "RESID";

// The range that a start and an end text name, by the one set of rules that
// CREATE, RANGE and EXPAND share. dates takes the frequency and the start (a
// year alone: its first period; a five-day start on a weekend: the Monday
// after it, the start text rewritten to it); count is the number of
// observations from there to the end text (a year alone: its last period).
// Errors, dates and count then unchanged: 39 a bad date or a start that a
// workfile file could not keep, 250 an unknown frequency, 7 "Range error in
// SMPL" when the end lies before the start, 34 above 4,000,000 observations.
[[nodiscard]] bool rangeOfDateTexts(int frequency, vstring &start, vstring &end, basedate &dates,
                                    int &count);

// The error CREATE gives a range of count observations from the date
// structure, or 0 when it makes that range: 250 for a frequency other than 0
// to 7, 39 for a first or last date that no date text names (a year beyond
// nine digits, a dated year below 100, a period or day out of range), 7 for
// fewer than one observation, 34 above 4,000,000. Sets no error, so that the
// loader can give a stored range that breaks these rules its own format error.
int rangeFault(const basedate &dates, long long count);

// The workfile (type code 33, type name "WORKFILE"): the named objects of one
// analysis over one range of observations. It owns its date structure (the
// date record inside its sample), its current sample, the built-in objects
// every estimator relies on (the coefficient vector C, the constant series
// "&&Const", the residual series RESID), the default equation and the
// modified flag. One workfile is current at a time (`currentWorkfile`);
// almost every command reaches its objects through the lookups here.
//
// Everything a workfile owns goes with it: its objects (C, RESID and the
// constant among them), its sample, zero and scratch series and auto series.
// It never owns the local-object and alias lists a running program lends it.
// Every operation returns at once (0, false or null) while an error is pending.
class workfile : public obHolder {
public:
    // An empty workfile named "UNTITLED": no lists, sample or built-ins,
    // 0 observations, modified. `create` or the loader fills it.
    workfile();
    // While it runs the current-workfile pointer is null; afterwards it
    // points where it pointed before, or nowhere when it pointed here. Groups
    // go first, then the sample, the zero and scratch series; the running
    // program is told; then every object (last first), the auto series and
    // the filter.
    ~workfile() override;

    // --- Operations of the named object ---
    int typeCode() const override;     // 33
    const char *name() const override; // the workfile's name
    vstring nameText() const override; // a copy of the name
    // The text in upper case becomes the name (no name rule applies); true.
    bool rename(const vstring &newName, bool check, bool persistent) override;
    // The same as rename; answers 0.
    int setName(const vstring &newName, bool check) override;
    // The workfile class's attribute record.
    NobAttr &getAttributes() override;
    // `showView`.
    viewObject *makeView(int viewCode, int flag) override;

    // --- Making the range and the built-ins ---
    // Fills a new workfile: the lists; the date record from the frequency
    // and the start text (a year alone means its first period); the end text
    // read the same way (a year alone means its last period); the sample over
    // the range; the coefficient vector C of 751 zeros and the series RESID
    // (NA) as persistent objects, the constant series "&&Const" (1.0) as a
    // non-persistent one; the filter; modified. While it runs the workfile is
    // current, so that the built-ins take its length. Errors: 39 a bad date,
    // 7 "Range error in SMPL" when the end lies before the start, 34 "Too
    // many observations" above 4,000,000, 4 out of memory; members made
    // before the failing step stay, later ones stay null. The caller
    // destroys a workfile whose create failed.
    [[nodiscard]] bool create(int frequency, const vstring &startText, const vstring &endText);

    // --- Looking objects up ---
    // The slot holding the name in the alias list (never reporting), else in
    // the local objects when a program lent some, else in the objects; null
    // when absent (with report: error 6 with the name as subject).
    object **findSlot(const vstring &name, int type, bool report) const;
    // The object of `findSlot`; an alias is replaced by the object it stands
    // for, which must then pass the type filter (36 accepts the whole matrix
    // family); null otherwise.
    object *findObject(const vstring &name, int type, bool report) const;
    // Adds the object to the local objects when set, else to the objects;
    // a name already there is refused with error 8.
    [[nodiscard]] bool addObject(object *obj);
    // The first free name prefix + two digits (01, 02, ...; "VAR" for an
    // empty prefix) in the local objects or the objects; the counter, when
    // given, says where to start and receives the number used.
    vstring makeUniqueName(const vstring &prefix, int *counter = nullptr) const;
    // The default name of a new object in the current workfile: "EQ" for
    // equations, "SS" for state spaces, "SYS" for systems, "SER" for series,
    // the whole type name otherwise, followed by the first free number
    // (EQ01, then EQ02 when EQ01 exists). Without a current workfile the
    // number is 01.
    static vstring makeUntitledName(const object &obj);
    // Renames the object of that name (no type filter) through its own
    // rename, checked, keeping its persistent flag. An object that is not
    // persistent keeps its name when report is set (false). False when the
    // object is absent (with report: error 6) or the rename failed.
    [[nodiscard]] bool renameObject(const vstring &oldName, const vstring &newName, bool report);
    // The series a name stands for. A trailing "(...)" group is ignored for
    // the lookup ("X(-1)" finds X). A series is answered; another object
    // gives, with auto series allowed, the auto series of the whole text,
    // else null (with report: error 805 "is not a series"). A missing name
    // that is not a legal object name (an expression such as "X+Y") gives the
    // auto series of the text when they are allowed; a missing legal name
    // gives null (with report: error 6). A failure of the look-up itself
    // stays pending; the failure to make an auto series as findOrMakeAutoSeries.
    series *findSeries(const vstring &name, bool allowAuto, bool report);
    // The auto series of a text: the text compacted into its canonical form
    // (no blanks; AND and OR spaced); null for an empty text, or for a legal
    // object name while the database registry's automatic search is off.
    // An auto series named exactly that text is answered; for a link
    // ("DB::NAME") or a legal name, an auto series with the same object name
    // and database is answered (no database in the text matches the default
    // database). Otherwise a new auto series is made (kind 1 with linkKind,
    // else 4 with fourthKind, else 3) and listed; when its name differs from
    // the text and an older auto series has its name, the new one is
    // destroyed and the older one answered. A failure answers null; without
    // report its error is cleared (the text makes no series), except a user
    // break and out of memory, which stay pending.
    series *findOrMakeAutoSeries(const vstring &text, bool report, bool linkKind = false,
                                 bool fourthKind = false);

    // --- Built-in and helper objects ---
    // Makes the object the default equation and answers the default: an
    // object that is not an equation leaves the old default; null picks the
    // first equation of the objects. A change marks the workfile modified.
    nobject *setDefaultEquation(nobject *equation);
    nobject *defaultEquation() const { return defaultEquation_; }
    // The unnamed series of zeros, made on first use; null while an error is
    // pending and none exists yet, or when making it failed.
    series *getZeroSeries();
    void deleteZeroSeries();
    // The unnamed series of NA values that callers use as scratch storage,
    // made on first use.
    series *getScratchSeries();

    // --- Range ---
    // EXPAND: the range grows to take in the range that the start and end
    // texts name (`rangeOfDateTexts`); the first date stays when that range
    // does not start earlier. True when the range grew; false when it already
    // held both (nothing changes) or on failure (errors of `rangeOfDateTexts`
    // and `changeRange`).
    [[nodiscard]] bool expandRange(const vstring &startText, const vstring &endText);
    // RANGE: the range becomes the one that start and end name, exactly as
    // CREATE would make it (`rangeOfDateTexts`). When that cuts observations off,
    // ask is set and no program runs, the question start + " to " + end +
    // " excludes part of the current workfile range. Data will be
    // truncated.\nContinue?" is asked; any answer but Yes changes nothing
    // (false, no error). Errors of `rangeOfDateTexts` and `changeRange`.
    [[nodiscard]] bool setRange(const vstring &startText, const vstring &endText, bool ask);
    // Gives the workfile count observations from the start text on and every
    // object the new range: series keep each value at its date (NA where the
    // old range had no observation), the constant series is 1.0 throughout,
    // the sample and the sample objects are evaluated again from their own
    // texts, the zero series is dropped; modified. It either completes or
    // leaves the workfile exactly as it was: every object at its old length,
    // the old range, sample and count. Errors: 34 above 4,000,000 or below 0
    // observations, 7 for none, 39 for a bad start text, 4 out of memory,
    // and any error an object raises while taking the new range, a user
    // break while an auto series is recomputed included. Once every object
    // has the new range, a sample whose text cannot be read again (say a
    // user break while its condition is evaluated) takes the whole range and
    // leaves its error pending: the range has changed, the answer is false.
    [[nodiscard]] bool changeRange(const vstring &startText, int count);

    // --- Files (workfile_io.cpp) ---
    // SAVE: writes the workfile under the path, the kind of the path choosing
    // the writer. A ".ZF1" path is written as a workfile file: to a temporary
    // file beside the target that takes the target's name only when complete,
    // so that a failure leaves the file under the path exactly as it was and
    // no temporary behind. With the settings' "Backup WF" on, an existing file
    // is first copied to its backup name (DATA.~F1 for DATA.ZF1); a failing
    // copy stops the save. A DOS ".WF" or Mac path is written in that form
    // (`saveLegacyWorkfile`, legacy_workfile.h), atomically as well, without a
    // backup copy. Every other kind is error 425 with the path as subject, and
    // no file is made. On success the path goes to the top of
    // the recent files and the workfile is no longer modified. False with the
    // error set, at once while one is pending.
    [[nodiscard]] bool save(const vstring &path);

    // --- Loading: the workfile file reader fills an empty workfile with these ---
    // Makes the lists (objects with room for objectRoom), a provisional
    // sample of count observations over the dates, the observation count, the
    // filter and the constant series. The workfile must be current and empty.
    // False with the error set (4 out of memory).
    [[nodiscard]] bool beginLoad(const basedate &dates, int count, int objectRoom);
    // A holding workfile takes the range of a file it loads objects from: a
    // sample of count observations over the dates, all included. False with
    // error 4 when memory runs out (the old range then stays).
    [[nodiscard]] bool takeRange(const basedate &dates, int count);
    // The stored sample replaces the provisional one; its date record becomes
    // the workfile's. The caller has checked that it covers the count.
    void takeStoredSample(std::unique_ptr<sample> stored);
    // Ends a load: the coefficient vector "C" (type 43) is resized to 750
    // elements, keeping its values, when it has fewer, or made anew (751
    // zeros) when the file had none; "RESID" (type 44) is taken, or made anew
    // (NA) when missing; the default equation is the first equation; the
    // workfile is not modified. False with the error set (8 when another
    // object holds the name C or RESID).
    [[nodiscard]] bool finishLoad();

    // --- Filtered iteration over the objects (persistent objects that the
    // filter accepts) ---
    // Puts the cursor after the first n listed objects.
    void firstListed(int n);
    // The next listed object from the cursor (the cursor moves past it); null at the end.
    object *nextListed();
    int countListed() const;
    // The k-th listed object from 0; null when there are fewer.
    object *listedAt(int k) const;
    // Every listed object in the list's order, in one pass.
    std::vector<object *> listedObjects() const;
    // The index of the objects list just after the n-th listed object (from
    // 0); the list's count when there are not that many.
    int indexAfterListed(int n) const;

    // Empties result, then adds every persistent object of the local objects
    // (else the objects) whose name matches the pattern ("*" and "?", letter
    // case ignored), only series with seriesOnly, C and RESID only with
    // includeBuiltIns; then every alias whose own name matches and whose
    // object passes the same tests.
    void listMatchingObjects(objectList &result, const vstring &pattern, bool seriesOnly,
                             bool includeBuiltIns) const;
    // Shows the object filter dialog on a fresh filter; on OK empties result
    // and adds every persistent object the filter accepts. True on OK.
    bool selectByFilterDialog(objectList &result) const;
    // "Extract to New Workfile": asks for the sample, the object names and
    // classes and an identifier series (`askExtractionOptions`), makes the new
    // workfile (`makeExtractionWorkfile`), which becomes current, and copies
    // each chosen object of this workfile into it (`copyToWorkfile` over the
    // sample; only the included observations when the sample has gaps).
    // Models, programs and coefficient lists are never taken. The identifier
    // series holds the source observation numbers from 1. Errors: 999 Cancel,
    // 80 no dialog possible, 6 a keep or except word that names nothing, the
    // sample's errors, 29 an empty sample; nothing is made then. A copy that
    // fails stops the copying with its error pending. True when done.
    [[nodiscard]] bool extract();
    // The view of a view code (`makeView`): a negative code means the current
    // view; 20 runs the extraction (`extract`) and gives none; any code but 80 becomes 0, since the
    // workfile's window shows its views itself; then the views every named
    // object has.
    viewObject *showView(int viewCode, int flag);

    // --- Fields ---
    sample *currentSample() const { return sample_.get(); }
    // The workfile's date record (its sample's); null without a sample.
    const basedate *dates() const;
    int obsCount() const { return obsCount_; }
    int frequency() const;
    coefficient *coefs() const { return coefs_; }
    series *resid() const { return resid_; }
    series *constant() const { return constant_; }
    series *zeroSeries() const { return zeroSeries_; }
    series *scratchSeries() const { return scratchSeries_; }
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    // The local objects and argument aliases a running subroutine lends the
    // workfile; null when none. The workfile never owns them.
    objectList *localObjects() const { return localObjects_; }
    void setLocalObjects(objectList *list) { localObjects_ = list; }
    objectList *aliases() const { return aliases_; }
    void setAliases(objectList *list) { aliases_ = list; }
    // Whether the object is C or RESID of this workfile.
    bool isBuiltInObject(const object &obj) const;
    // Whether the object is this workfile's constant or scratch series.
    bool isInternalSeries(const object &obj) const;
    // Takes an auto series off the list without destroying it (its destructor calls this).
    void forgetAutoSeries(object *s);

private:
    // Whether the object is listed by the filtered iteration.
    bool isListed(const object &obj) const;
    // The list new objects go to and lookups search: the local objects when
    // set, else the objects.
    objectList *activeList() const;
    // The auto series matching the link or name text as findOrMakeAutoSeries
    // describes; null when none.
    series *findLinkedAutoSeries(const vstring &text) const;
    // Makes, lists and checks a new auto series.
    series *makeAutoSeries(const vstring &text, int kind, bool report);
    // After the objects took a new range: the zero series dropped, the
    // workfile sample set from its own text again, the sample objects
    // refreshed. False when a sample's text could not be read again (its
    // error pending, the sample then holds the whole range).
    bool reevaluateAfterRangeChange(const vstring &ownText);
    // The re-shaping steps of changeRange; see range_change.cpp.
    friend class RangeChange;

    std::unique_ptr<sample> sample_;     // the workfile sample; its date record is the workfile's
    objectList *localObjects_ = nullptr; // lent by a running subroutine; not owned
    objectList *aliases_ = nullptr;      // argument aliases of a running subroutine; not owned
    series *resid_ = nullptr;            // "RESID", listed in the objects
    series *constant_ = nullptr;         // "&&Const", listed in the objects, not persistent
    series *zeroSeries_ = nullptr;       // unnamed, owned; null until used
    series *scratchSeries_ = nullptr;    // unnamed, owned; null until used
    coefficient *coefs_ = nullptr;       // "C", listed in the objects
    vstring name_;                       // upper case; "UNTITLED" until named
    int obsCount_ = 0;                   // 1 to 4,000,000 once created
    nobject *defaultEquation_ = nullptr; // an equation of the objects, or null
    bool modified_ = true;               // changed since last saved
    int cursor_ = 0;                     // position of the filtered iteration in the objects
};

// The current workfile; null when none is open.
workfile *currentWorkfile();
// Makes the workfile current (null: none).
void setCurrentWorkfile(workfile *wf);

// Makes a workfile current for the life of the guard, then puts back the
// workfile that was current before (for work on a workfile that must be the
// current one: making its series, changing its range, filling a holding
// workfile).
class CurrentWorkfileSwitch {
public:
    explicit CurrentWorkfileSwitch(workfile *wf);
    ~CurrentWorkfileSwitch();
    CurrentWorkfileSwitch(const CurrentWorkfileSwitch &) = delete;
    CurrentWorkfileSwitch &operator=(const CurrentWorkfileSwitch &) = delete;

private:
    workfile *previous_; // current before the guard
};

// Takes the series off the auto-series lists of the current workfile, of a
// workfile being destroyed and of the open workfiles; the series destructor
// calls it.
void forgetAutoSeriesEverywhere(object *s);

// The hold flag: 1 while a workfile is loaded, its range is changed or a
// modal dialog runs; window activation then leaves the current workfile alone.
int &workfileHoldFlag();

// 0 when a workfile is current and no error is pending; otherwise nonzero,
// with error 20 when no workfile is current. Every command that needs a
// workfile asks first.
int requireWorkfile();

// What the workfile tells the layers above it. Each hook may be null.
struct WorkfileHooks {
    // A workfile is being destroyed (the running program forgets it).
    void (*destroyed)(workfile &wf) = nullptr;
    // The range of a workfile changed: its windows re-shape their views from
    // the scratch series and the old range.
    void (*rangeChanged)(workfile &wf, series *scratch, const sample &oldRange) = nullptr;
    // Whether a dialog may ask the user now (a command runs interactively).
    // Without it none may.
    bool (*canShowDialog)() = nullptr;
    // Runs a dialog modally with the command level's dialog flag raised and
    // answers its button (2 while an error is pending).
    int (*executeDialog)(const std::function<int()> &dialog) = nullptr;
    // Runs a command text through the command road (extraction's CREATE); its
    // error stays pending. Without it: error 950 "Commands".
    bool (*runCommandText)(const vstring &text) = nullptr;
};

// Runs a dialog of the workfile layer: where none can be asked (no hook, a
// program, batch input) error 80 and -1; otherwise the dialog's button.
int runWorkfileDialog(const std::function<int()> &dialog);

// The program's one set of workfile hooks.
WorkfileHooks &workfileHooks();

} // namespace zolvin
