// series_list.h: `series_list`, the group: a named list of series with lags, its data members,
// redefinition, matrix writing and its record in workfile files.
#pragma once

#include "series/var_list.h"

#include <memory>

namespace zolvin {

class Matrix;
class sample;

// Room of a group made without a size.
inline constexpr int defaultGroupRoom = 30;

// A group (type code 38, "GROUP"): a `var_list` of series (member type 44)
// with lags, which shows its members together and reads as a matrix whose
// columns are the members at their lags. A named group belongs to its
// workfile; temporary groups belong to their makers. Members keep the texts
// they were written as; a member pointing at the workfile's scratch series
// stands for a series that was deleted and waits for its name to come back.
// The group's dependency specification has the member series as sources.
class series_list : public var_list {
public:
    // An empty group with room for n members; option byte 0 (the
    // spreadsheet display format) from the settings' "Group Table".
    explicit series_list(int n = defaultGroupRoom);
    // A group of the other list's members. Without laggedCopies a plain copy
    // of the members; with it, a member at lag k other than 0 becomes a new
    // shared unnamed series of its values shifted by k, inserted at lag 0
    // with the member's text.
    series_list(const var_list &other, bool laggedCopies);
    // Drops the dependency specification first, then the members.
    ~series_list() override;

    int typeCode() const override; // 38
    // The group class's registered attribute record.
    NobAttr &getAttributes() override;
    // 34 (group members, spreadsheet and label only) without members, else 3.
    int viewMenuIndex() const override;
    // 35 (resample only) below two members, else 4.
    int procMenuIndex() const override;
    // The view of a code (negative: the current view; any code of a group
    // without members: the spreadsheet) through the registered builders of
    // group views (series_views.h), finished by `attachView`. Codes 15 and
    // 16 run their command texts and answer null without attaching.
    viewObject *makeView(int viewCode, int flag) override;
    // Runs a view word or procedure: SHEET letters into option byte 0, COR(I)
    // and COV(I) become 25 and 24, STATS(I...) 9, CORREL and CROSS numeric lag
    // counts into byte 1 (CORREL also back to the levels), CAUSE into byte 3,
    // APPEND and DROP change the members; the views of other subsystems reach
    // their registered builders. The code may change as the caller records it.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // The covariances (divisor n) of every pair of members, or with
    // correlation their correlations, each pair over the observations of the
    // sample where both are not NA; NA for a pair without such observations
    // and, with correlation, for a pair with a zero variance. counts, when
    // given, becomes the k x k matrix of the pairs' observation counts. A new
    // k x k symmetric matrix; null while an error is pending, on a user break
    // (error 1, the busy-time pump runs once first), without a sample (41)
    // or when memory runs out.
    TriangularMatrix *pairwiseCovariance(bool correlation, Matrix *counts,
                                         const sample *smpl) const;

    // --- Data members: @COUNT, COUNT, @NAME, @SERIESNAME(i), @MAXOBS, @MINOBS, @COMOBS ---
    // Numbers come as scalars, texts as strings, owned by the caller. Errors:
    // 33 for a member index outside the members (detail the 1-based index),
    // 105 for an unknown word (subject the text, detail the group's name).
    ObjectRef evaluateDataMember(const vstring &member) override;
    const KeywordEntry *dataMemberTable() const override;

    // --- Naming, copies, index ---
    // The object core's rename; on success the dependency specification is
    // refreshed (made when missing).
    bool rename(const vstring &newName, bool check, bool persistent) override;
    // A new group with the members copied, finished as every copy is
    // (`nobject::finishCopy`).
    nobject *copy(const vstring &newName) override;
    // A new group of 30 members' room named into the target (how.name, else
    // this group's name); each member copies itself unless the target has
    // its name already (with leaveOutExpressions an expression member is
    // left out altogether) and its text is appended to the new group.
    // Unnamed: the members copy themselves, no group is made (null).
    nobject *copyToWorkfile(workfile *target, const WorkfileCopy &how) override;
    // True when 0 <= member < count and 0 <= observation < the workfile's
    // observations; otherwise, with report, error 132 with the subject
    // "(" + (observation + 1) + "," + (member + 1) + ")" and detail "group " + name.
    bool checkIndex(int member, int observation, bool report) const override;
    // A `groupDependencySpec` whose sources are the members (kept when one exists).
    void makeDependencySpec(const vstring &definition, int flag) override;
    // Refreshes the dependency specification, making one when missing.
    void refreshDependencySpec();

    // --- Members ---
    // Replaces the members by the name list (created nothing, duplicates
    // allowed, auto series made, wildcards expanded). With report
    // specifications, each new member takes the report entry of the first old
    // member with the same object and lag that has one. An error leaves the
    // group unchanged. Marks the group modified.
    void redefine(const vstring &text);
    // For each blank-separated word, the first member whose text is the word
    // is removed; words without a match are ignored.
    void removeMembersByName(const vstring &text);
    // Members holding the old object (only at lag 0 with keepLagged; only the
    // first such member with firstOnly) get the new object; the old object's
    // reference is released, none is taken on the new one.
    void replaceMember(nobject *oldObject, nobject *newObject, bool keepLagged, bool firstOnly);
    // The index of the last member whose text is exactly "C"; 0 when none.
    int findConstant() const;
    // Appends n new unnamed NA series, shared (owned by the group). A user
    // break (error 1, through the busy pump) stops it with those made so far.
    void appendEmptySeries(int n) { appendNewSeries(n, false); }
    // Writes the matrix into the members: row r goes to the r-th included
    // observation of the sample, column k to member k at its lag (positions
    // outside the range are skipped); the members are marked modified. Error
    // 131 when only the columns differ from the members, 129 when the rows
    // differ from the sample's observations (subject the matrix's name).
    void setFromMatrix(const Matrix &values, const sample &smpl);
    // The names of what the members refer to, each followed by a blank, each
    // once, built-in names kept: the series an auto series' formula refers
    // to, the members themselves otherwise. A member standing for a deleted
    // series (the scratch series) gives the name it waits for when
    // referencesOnly, else nothing.
    vstring referencedNames(bool referencesOnly) const;

    // --- Foreign-data transfer (READ and WRITE; series_list_transfer.cpp) ---
    // Row r of the file is the r-th included observation of the transfer
    // sample and column k member k; a write may add a names line (observation
    // sample.first() - 1) and a date column (member -1).
    //
    // The members from the series text: a count on a read (names from the
    // file, new unnamed NA series), else the names (a read makes missing ones;
    // an empty text: every named series of the workfile). Errors: 3 no member
    // (or a count below 1), 17 an illegal name, 629 a lagged member, 630 "C";
    // each with the detail of the file operation. A count is checked before
    // any series is made: beyond the items the file can hold (its bytes plus
    // one, info.fileBytes) error 3, beyond the machine's memory error 4. A
    // user break (error 1) stops the making of the series. The series made
    // from a count start with their values unset: the read writes each
    // observation of the transfer sample once (a value, or NA where the file
    // has none), prepareRead the others.
    void prepareTransfer(FileInfo &info) override;
    // The series made unset from a count: NA at every observation outside
    // the transfer sample's included ones.
    void prepareRead(const TransferFile &file) override;
    // Unnamed members take the name read for them, else SER01, SER02, ...
    // (the first free); every member is marked modified. A user break (error
    // 1) stops it with the members named so far. Series made unset whose read
    // never started are set NA whole.
    void finishTransfer() override;
    // Releases the unnamed members made from a count (nothing else is touched).
    void discardUnreadSeries() override;
    // The matrix checks, then a list of series or a count, explicit names for
    // a write, and a sample.
    bool checkTransferArguments(FileInfo &info, bool show) const override;
    // Every member NA (or the value) over the sample's included observations.
    void fillTransferRange(double value, const TransferFile &file) override;
    std::int64_t countWriteCells(const TransferFile &file) const override;
    void mapReadCell(TransferCell &cell, const TransferFile &file) const override;
    void cellForIndex(std::int64_t k, TransferCell &cell, const TransferFile &file) const override;
    bool isDataCell(const TransferCell &cell, const TransferFile &file) const override;
    bool isNameCell(const TransferCell &cell, const TransferFile &file) const override;
    bool isHeaderCell(const TransferCell &cell, const TransferFile &file) const override;
    void storeCellValue(double value, const TransferCell &cell) override;
    // A series of that name takes the member's place; an unnamed member keeps
    // the name for finishTransfer. A name another member has already taken,
    // or one that cannot be a name, leaves the member as it was and shows
    // "The name NAME is invalid or object already exists.  Read continuing."
    void setNameFromFile(const vstring &name, const TransferCell &cell,
                         const TransferFile &file) override;
    void writeTargetCell(const TransferCell &cell, TransferFile &file) const override;

    // --- Objects the dependency bookkeeping calls ---
    // Whether member text i (without its "(...)") names the object.
    bool memberTextNames(int i, const nobject &obj) const;

private:
    // The members' columns looked up again (prepareTransfer, and a member
    // swapped by setNameFromFile), so that each cell of a transfer reaches its
    // member's data without looking the member up.
    void refreshTransferColumns();
    // The address of member's value at the observation; null outside its
    // data. Through the transfer's columns, else the member looked up.
    double *transferAddress(std::int64_t member, std::int64_t observation) const;
    // appendEmptySeries, the series' values left unset with unset (each
    // then listed in unsetSeries_).
    void appendNewSeries(int n, bool unset);
    // NA into every value of the listed unset series outside the sample's
    // included observations (all of them without a sample); the list emptied.
    void settleUnsetSeries(const sample *smpl);

    std::vector<MemberColumn> transferColumns_; // one per member while a transfer runs
    std::vector<const nobject *> unsetSeries_;  // made by a count read, values not yet set
};

// A group an object's procedure made (MAKEENDOG and the like): with a name
// (blanks around it dropped) it goes into the workfile under that name,
// upper case, and is shown unless a program runs; a name refused shows its
// error and the group opens unnamed; without a name it opens unnamed. An
// unnamed group that cannot be shown is deleted.
void nameOrShowMadeGroup(std::unique_ptr<series_list> group, const vstring &name);

// Registers the group's record writer (type code 38: record type 30, or 31
// while `GroupRecordsHoldMembers` lives) and the constructors of both, and
// the report specification records (types 40 and 41).
void installGroupRecords();

// While one lives, a group's record is written as record type 31: its
// definition with its member series (each member that is a named series,
// once) written into the same file, so that one database record or file
// holds the whole group. Reading such a record names the series into the
// workfile being loaded before the group is built on them.
class GroupRecordsHoldMembers {
public:
    GroupRecordsHoldMembers();
    ~GroupRecordsHoldMembers();
    GroupRecordsHoldMembers(const GroupRecordsHoldMembers &) = delete;
    GroupRecordsHoldMembers &operator=(const GroupRecordsHoldMembers &) = delete;
    static bool active();
};

} // namespace zolvin
