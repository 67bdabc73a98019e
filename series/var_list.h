// var_list.h: `var_list`, the ordered list of objects with lags (members of groups, regressors,
// the series and coefficients of a formula), and its member records `ListMember`.
#pragma once

#include "core/dates/sample_data.h"
#include "numeric/matrix/nv_matrix.h"
#include "series/report_spec.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace zolvin {

class TriangularMatrix;
class Vector;
class sample;

// Lists append when asked to insert at this position or beyond it, or beyond
// their count: a list of more members than this appends all the same.
inline constexpr int listAppendPosition = 32000;

// One member of a list: an object, the text it was written as, and its lag.
// A plain record: the list that holds it owns the text and the reference to
// a shared object, and releases them itself (`var_list::removeMember`,
// `var_list::clear`); moving a record moves nothing else.
struct ListMember {
    // Flag bits.
    static constexpr std::uint32_t explicitTextFlag = 1; // the caller supplied the text
    static constexpr std::uint32_t unnamedFlag =
        2; // unnamed and not an expression series when inserted

    // Fills the record: the object, a copy of the text, the lag and the
    // flags. With share, or when the object is shared already, the object is
    // reference counted: a newly shared object starts at count 0, and the
    // record then adds one reference.
    void init(nobject *member, int memberLag, const vstring &memberText, bool share,
              bool explicitText);
    // Unless the object is an expression series, clears its shared flag and
    // reference count (a temporary member given a name becomes a workfile
    // object, which no list may delete).
    void unshare();
    // Drops the record's reference: a shared object whose count reaches 0 is
    // destroyed; an unshared one is left alone. The record keeps its fields.
    void releaseObject();

    nobject *obj = nullptr;  // the member; a reference is held when it is shared
    vstring text;            // as written (X, X(-1), an expression, C(3)) or as generated
    int lag = 0;             // series: the observation offset; matrix kinds: the element position
    std::uint32_t flags = 0; // explicitTextFlag, unnamedFlag
    std::unique_ptr<ReportEntrySpec> reportEntry; // the member's report row; null until needed
};

// A list of objects with lags (type code 39): the members of a group, the
// regressors of an equation, the series and coefficients a formula refers
// to, the coefficients of an estimator. It is also a matrix whose column j
// is member j read at its lag: entry t of the column is the member's value
// at observation t + lag. The list's own element access (elementAddress,
// memberValue, columnPointersAt and the coefficient values) checks the
// bounds: an observation t + lag outside the member's data reads NA and is
// never written. Callers indexing `columnPointers` keep t + lag in range
// themselves.
//
// The list owns the member texts and a reference to each shared member
// (auto series, temporaries); named workfile objects are only pointed to.
// Clearing or destroying the list releases them, and the last release of a
// shared object destroys it. Every operation that changes the list returns
// at once while an error is pending (0 where it returns an index).
class var_list : public nvMatrix {
public:
    // An empty list for members of the type code (44 series, 43 coefficient
    // vectors) with room for n members.
    var_list(int memberType, int n);
    // Leaves the current workfile's lists (a named list), then `clear`.
    ~var_list() override;

    int typeCode() const override; // 39
    int memberType() const { return memberType_; }
    int count() const { return static_cast<int>(members_.size()); }

    // v'Pv of the constant regressed on the group's members over the
    // sample's included observations (series_classify.cpp): with the constant
    // series C put first, the moment matrix of [C, members] is factored from
    // its second column, members collinear at 1e-9 dropped; P is the inverse
    // of the kept block and v the cross products of C with the kept members.
    // NA (with the error pending) when a member is no series, holds an NA
    // where the sample includes it, or every member is dropped.
    static double constantRegressionStatistic(const var_list &group, const sample &smpl);
    int capacity() const { return room_; }

    // --- Room ---
    // Room for n members (never fewer than the count: no member is dropped);
    // the column-pointer arrays are emptied. Error 4 when memory runs out.
    void setCapacity(int n);
    // When the count has reached the room, the room grows to
    // count + max(count / 5, 24). Error 4 when memory runs out.
    void ensureCapacity();
    // The room becomes the count.
    void shrinkToFit();

    // --- Members ---
    // Adds a member and answers its index. Unless allowDuplicates, a member
    // with the same object and lag is answered instead and nothing changes.
    // The text is the one given, else "C" for the current workfile's
    // constant series, else the series' name followed by "(lag)" for a
    // nonzero lag, else the object's name followed by "(lag)" when the name
    // is not empty and the lag nonzero. A negative position, or one at or
    // beyond the count, appends; otherwise the members from the position on
    // move up by one. With share the object is reference counted
    // (`ListMember::init`). 0 while an error is pending or when memory runs
    // out (error 4).
    int insertMember(nobject *member, int lag, bool share, int position, bool allowDuplicates,
                     const vstring *text = nullptr);
    // Takes member i out: its reference released (a shared object at its last
    // reference is destroyed), the later members move down. An i outside the
    // members is error 500 "Internal Error" and changes nothing.
    void removeMember(int i);
    // No members; every text freed and every member released.
    void clear();
    // This list becomes a copy of the other: member type, members, lags,
    // texts, flags; each shared member gains a reference.
    void assign(const var_list &other);
    // Appends every member of the other (object, lag, text; duplicates
    // allowed, no share flag); marks the list modified.
    void appendMembers(const var_list &other);
    // Appends the other's member i (duplicates allowed, no share flag). 0 for
    // an invalid i.
    int appendMemberOf(const var_list &other, int i);

    // The object of member i; null when i is outside 0 .. count - 1.
    nobject *getMember(int i) const;
    // A copy of member i's text; empty for an invalid i.
    vstring getMemberText(int i) const;
    // Replaces member i's text (nothing for an invalid i).
    void setMemberText(int i, const vstring &text);
    // The member object's display name (label field 1), or the member text
    // when that is empty or the lag is not 0; empty while an error is pending
    // or for an invalid i.
    vstring getMemberDisplayName(int i) const;
    // Lag of member i; 0 for an invalid i.
    int memberLag(int i) const;
    // The first index whose text equals the text exactly (case-sensitive);
    // -1 when none or while an error is pending.
    int findMemberText(const vstring &text) const;
    // Whether a member has this object at this lag.
    bool containsMember(const nobject *member, int lag) const;
    // Whether the current workfile's RESID is a member; with report that is
    // also error 406.
    bool containsResid(bool report) const;
    // Marks every member object modified; nothing while an error is pending.
    void markMembersModified();
    // Sets member i's modification time (`nobject::setModifiedTime`);
    // ignored for an invalid i.
    void setMemberModifiedTime(int i, std::int64_t time);
    // The member texts in order, each followed by one blank (the last too).
    // Expression series are left out unless includeExpressionSeries; with
    // noRepeats a member whose object and lag equal an earlier member's is
    // left out. The text has no size limit: every member is written.
    vstring getNamesText(bool includeExpressionSeries, bool noRepeats) const;

    // --- Members by name ---
    // Each blank-separated item of the text (quotes and parentheses kept
    // whole) is appended by `addSeriesByName` with the constant allowed,
    // lag ranges expanded and no share flag. Stops at the first error (the
    // members added before it stay); without an error the room is shrunk to
    // the count. A user break (busy-time pump, every 500 items) stops it too.
    void addNameList(const vstring &text, bool createIfMissing, bool allowDuplicates,
                     int autoSeriesMode, bool expandWildcards, bool scratchIfMissing);
    // Lists of series (member type 44) go to `addSeriesByName` (lag ranges
    // expanded, no share, no wildcards, no scratch); every other list to
    // `addElementByName`.
    int addMemberByName(const vstring &item, bool createIfMissing, bool allowDuplicates,
                        int position, bool allowConstant, int autoSeriesMode);
    // Adds the series an item names, with its lag, and answers the member's
    // index (0 on error):
    // - NAME, NAME(k) (k an integer expression), NAME(a TO b) for the lags a,
    //   a-1 ... b (or upwards) with expandRanges;
    // - "C" for the workfile's constant series with allowConstant (otherwise
    //   nothing is added and the answer is count - 1);
    // - a group G: every member of G as written in G; G(i) member i at its
    //   lag (error 132 for an index outside the members, 1036 for a member
    //   whose series was deleted);
    // - with autoSeriesMode 1 or 2, an expression (LOG(X), X+Y, (X+Y)) or a
    //   link (DB::X): the workfile's shared auto series of it; a link, and a
    //   plain name while the registry's automatic search is on, make a linked
    //   auto series (the database hook's error: 950 while databases are not
    //   available);
    // - with expandWildcards, a pattern with * or ?: every matching series;
    // - a legal name the workfile lacks: a new named series with
    //   createIfMissing (share flag shareNew), the scratch series with
    //   scratchIfMissing.
    // Errors: 805 for an object that is neither a series nor a group (subject
    // the name), 132 for a lag that is no number (subject the argument,
    // detail the name), 6 for a name that is not defined (17 for an illegal
    // one with createIfMissing). Unless allowDuplicates, appending an object
    // already listed at the same lag answers that member. The object becomes
    // a source of the list's dependency specification when it has one.
    int addSeriesByName(const vstring &item, bool createIfMissing, bool allowDuplicates,
                        int position, bool allowConstant, int autoSeriesMode, bool expandRanges,
                        bool shareNew, bool expandWildcards, bool scratchIfMissing);
    // Adds an element or lagged object an item names: NAME, NAME(i) or
    // NAME(r,c), 1-based. For a series the one argument is the lag (two are
    // error 428); for the matrix kinds the row and column (absent: 1),
    // checked by the object's index check (error 132) and kept as the
    // element's position. Coefficient lists accept coefficient vectors,
    // vectors, matrices and syms. Errors: 216 for more than two arguments, 6
    // when the name is not defined (with createIfMissing a legal name becomes
    // a new series in a list of series; an illegal one is error 17).
    // Answers the member's index, 0 on error.
    int addElementByName(const vstring &item, bool createIfMissing, bool allowDuplicates,
                         int position);
    // Adds a series an operation will write: an object of that name that is
    // not a series is error 83 (subject the name); otherwise the name is
    // appended (made when missing, no duplicates, no constant, no auto
    // series, no ranges). With mustBeNew, a name already a member is error
    // 451. Answers the index, 0 on error.
    int addOutputSeries(const vstring &name, bool mustBeNew);

    // --- Report settings (kept for the group's dated data table) ---
    // The table specification; null when the list has none.
    GrpReportSpec *reportSpec() const { return reportSpec_.get(); }
    // Replaces the table specification (null: none).
    void setReportSpec(std::unique_ptr<GrpReportSpec> spec);
    // Member i's row specification, made with the defaults when missing;
    // null for an invalid i or when memory runs out (error 4).
    ReportEntrySpec *reportEntrySpec(int i);
    // Member i's object is marked modified (nothing for an invalid i).
    void markMemberModified(int i);
    // The table specification, made with the defaults when missing; null
    // only when memory runs out (error 4).
    GrpReportSpec *ensureReportSpec();
    // Row `slot` (0 or 1) of member i takes its own label; the group is
    // marked modified. Nothing for an invalid i or slot.
    void setEntryRowLabel(const vstring &text, int i, int slot);
    // Member i's extra row above its data takes the text (made when
    // missing); the group is marked modified. Nothing for an invalid i.
    void setEntryHeader(const vstring &text, int i);
    // Member i loses its extra row; the group is marked modified.
    void clearEntryHeader(int i);
    // The title of the table specification (made when missing).
    void setReportTitle(const vstring &text);
    // Member i's row specification as it stands (null when none or invalid i).
    const ReportEntrySpec *reportEntryOf(int i) const;
    // Takes member i's row specification off it (null when none).
    std::unique_ptr<ReportEntrySpec> takeReportEntry(int i);
    // Gives member i a row specification (nothing for an invalid i).
    void setReportEntry(int i, std::unique_ptr<ReportEntrySpec> entry);
    // Member i's object becomes obj (no reference is taken on it); the old
    // object's reference is released. Nothing for an invalid i.
    void setMemberObject(int i, nobject *obj);

    // --- Values of the members (coefficient lists) ---
    // Element j of the vector receives member j's current value (NA where
    // the member has no such element). Error 19 "Matrix size error" when the
    // vector has fewer elements than the list has members.
    void getRow(Vector &values) const;
    // With oldValues, the current values are first copied into it
    // (`getRow`); then member j's element receives source element j (an
    // element outside the member is skipped). With mark, every member is
    // marked modified, the current workfile marked modified and its window
    // redrawn. Error 19 when a vector is shorter than the list.
    void setRow(const Vector &source, bool mark, Vector *oldValues);
    // Whether the members' values strictly increase from first to last
    // (clamped to 0 .. count - 1). At the first member whose value is not
    // greater than the previous one (NA counts as not greater) its value goes
    // to valueOut when given; without repair the answer is false at once;
    // with repair the value becomes the previous plus step and the answer
    // will be false. 0 while an error is pending.
    bool checkIncreasing(int first, int last, bool repair, double *valueOut, double step);

    // --- Values and covariances over a sample (var_list_statistics.cpp) ---
    // Every member's values over the sample as one new column vector, member
    // by member, each in observation order: member j contributes its value at
    // i + lag for each included observation i (observations where that lies
    // outside the member are skipped), NA values skipped unless keepNA.
    // counts receives the number of values taken of each member and names
    // the member texts, when given. Errors: 41 without a sample, 29 when
    // members times included observations is 0 or no value is taken, 627
    // "Total number of observations to be joined exceeds limit" (no subject
    // or detail) from 4,000,001 on, 4. Null on failure.
    Vector *valuesOverSample(const sample *smpl, bool keepNA, std::vector<int> *counts,
                             std::vector<vstring> *names) const;
    // The covariance sym of the members (divisor n) over the observations of
    // the sample where no member (at its lag) is NA; all NA when none is
    // left. This is the group's covariance operation. Null on failure: a
    // user break (the pump runs first), 41 without a sample, 4.
    TriangularMatrix *covariance(const sample *smpl) const;

    // --- The list as a matrix of lagged columns ---
    int columnCount() const override; // the member count
    // The first member's row count; 0 for an empty list.
    int rowCount() const override;
    int storageCode() const { return 0; }
    // Column j from observation `origin` on: entry k addresses member j's
    // data at origin + k + lag (see `ColumnPointers`; forming the array reads
    // nothing). A member without data of its own has a null start.
    ColumnPointers columnPointers(int origin) const override;
    ColumnPointers vmatrixColumnPointers(int origin) const override;
    // For each member j the address of its value at t + lag; where that lies
    // outside the member's data, the address of an NA cell of the list, so
    // reading the array never leaves the members' data. In a list of member
    // type below 36 entry j is the member's first element. The array is the
    // list's own and is overwritten by the next call.
    std::span<double *const> columnPointersAt(int t) const;
    // Address of member j's value at t + lag; null when j is not a member or
    // t + lag lies outside the member's data.
    double *elementAddress(int column, int row) const override;
    // Member j's data looked up once, for loops over many of its elements:
    // the value at t + lag is data[t + offset] when 0 <= t + offset < length.
    // Null data and 0 length when j is not a member or keeps no doubles.
    struct MemberColumn {
        double *data = nullptr;
        long long length = 0;
        long long offset = 0;
        // The address of the value at t + lag; null outside the data.
        double *at(long long t) const
        {
            const long long position = t + offset;
            return data && position >= 0 && position < length ? data + position : nullptr;
        }
    };
    MemberColumn memberColumn(int column) const;
    // The member's value at t + lag; NA where elementAddress is null.
    double memberValue(int j, int t) const;
    // Smallest member lag starting from 0 (never positive), largest starting
    // from 0 (never negative).
    int smallestLag() const override;
    int largestLag() const override;
    int columnLag(int column) const override;       // memberLag
    vstring columnLabel(int column) const override; // getMemberDisplayName

private:
    // Steps shared by every insertion: room, the position (negative or at or
    // beyond the count: append), the record, the modified mark. Answers the
    // index, or -1 when memory ran out.
    int placeMember(nobject *member, int lag, bool share, int position, const vstring &text,
                    bool explicitText);
    // The index of the first member with this object and lag; -1 when none.
    // Short lists are searched in order; longer ones through `positions_`.
    int findMember(const nobject *member, int lag) const;
    // Keeping `positions_` in step: a record placed at the position (the
    // later members moved up by one), the record of this object and lag
    // taken from position i (the later members moved down by one), and the
    // index dropped, to be rebuilt by the next lookup. Out of memory drops
    // the index too: lookups then search in order.
    void notePlaced(int position) const;
    void noteRemoved(int i, const nobject *member, int lag) const;
    void dropPositions() const;
    // The branches of addSeriesByName: a group's members, and lag ranges.
    int addGroupMembers(const var_list &group, const vstring &base, const vstring &argument,
                        bool numeric, int lag, int position, int autoSeriesMode);
    int addLagRange(const vstring &base, const vstring &argument, bool createIfMissing,
                    bool allowDuplicates, int position, bool allowConstant);
    // The last step of addSeriesByName: the duplicate test and the record.
    int placeSeriesMember(nobject *member, int lag, bool share, int position, bool allowDuplicates,
                          const vstring &text);
    // The object becomes a source of the list's dependency specification,
    // when it has one (the scratch series: the placeholder of the text's name).
    void addMemberSource(nobject *member, const vstring &text);
    // The member's data as doubles and their number; null and 0 for a
    // member that keeps none.
    static double *memberData(const nobject *member, int &length);

    std::unique_ptr<GrpReportSpec> reportSpec_; // the table specification; null when none
    int memberType_ = 44;                       // type code of the members the list holds
    int room_ = 0;                              // members the list has room for; at least the count
    std::vector<ListMember> members_;           // in order; size is the member count

    // A member's object and lag, the key of the position index.
    struct MemberKey {
        const nobject *obj;
        int lag;
        bool operator==(const MemberKey &) const = default;
    };
    struct MemberKeyHash {
        std::size_t operator()(const MemberKey &key) const noexcept;
    };
    // The first position of every object and lag among the members, while
    // positionsCurrent_; built by the first lookup in a long list.
    mutable std::unordered_map<MemberKey, int, MemberKeyHash> positions_;
    mutable bool positionsCurrent_ = false;
    mutable std::vector<ColumnEntries> entries_; // columnPointers: one per member
    mutable std::vector<double *> pointers_;     // columnPointersAt: one per member
    mutable std::vector<double> naCells_;        // NA cells the pointers fall back to
};

// The members' data from observation 0 with their lags, as the sample's
// missing-value exclusion reads them; a member that is not a matrix has none.
SeriesColumnVector membersAsColumns(const var_list &list);

// While one lives, a formula compiles a series name the workfile does not
// hold as a reference to the scratch series instead of failing with error 6:
// the formula's series then waits for a series of that name, inactive and NA,
// as after the series was deleted. A group read from a file keeps in this way
// an expression member whose series was deleted before the save. Scopes nest.
class MissingSeriesWait {
public:
    MissingSeriesWait();
    ~MissingSeriesWait();
    MissingSeriesWait(const MissingSeriesWait &) = delete;
    MissingSeriesWait &operator=(const MissingSeriesWait &) = delete;
    // Whether a scope is open.
    static bool isOpen();

private:
    bool wasOpen_; // the state the scope restores
};

} // namespace zolvin
