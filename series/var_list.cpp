// var_list.cpp: member records, insertion and removal, names texts, the list as a matrix of
// lagged columns, members by name and the values of coefficient members.
#include "series/var_list.h"

#include "core/app/shell_services.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/expression_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_cast.h"
#include "workfile/store/file_names.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zolvin {

namespace {

// Items of a name list between two turns of the busy-time pump.
constexpr int itemsPerPump = 500;
// The smallest growth of a list's room.
constexpr int minimumGrowth = 24;
// Lists of this many members or more find members through their position
// index; shorter ones are searched in order, which costs less than hashing.
constexpr int indexedListSize = 16;

// The member's data when it keeps doubles of its own (the matrix kinds and
// series); null otherwise.
const BaseMatrix *matrixOf(const nobject *member)
{
    return asStoredMatrix(member);
}

// name + "(lag)", or the name alone for lag 0.
vstring withLag(const vstring &name, int lag)
{
    vstring text = name;
    if (lag != 0)
        text.appendIndex(lag);
    return text;
}

// The text of a series member at a lag: "C" for the workfile's constant
// series, else the series' name followed by "(lag)".
// FIXME: an expression series (an auto series) has its own lagged text, and a
// name such as X(-1) or @TREND(1990) shifts its own argument; both come with
// the lagged texts of series. Until then LOG(X) at lag -1 reads LOG(X)(-1).
vstring seriesMemberText(const series &s, int lag)
{
    const workfile *wf = currentWorkfile();
    // The constant is recognised by address, before the lag is looked at, so its text is C at any
    // lag.
    if (wf && wf->constant() == &s)
        return vstring("C");
    return withLag(s.nameText(), lag);
}

// The text insertMember gives a member for which no text was supplied.
vstring generatedMemberText(const nobject &member, int lag)
{
    // The order of the tests decides the text: the workfile's constant first, then a series with
    // its lag, then the object's plain name. An object without a name gets an empty text, because
    // a lag alone, such as (-1), would name nothing.
    const workfile *wf = currentWorkfile();
    if (wf && static_cast<const object *>(wf->constant()) == &member)
        return vstring("C");
    if (const auto *s = dynamic_cast<const series *>(&member))
        return seriesMemberText(*s, lag);
    const vstring name = member.nameText();
    return name.isEmpty() ? name : withLag(name, lag);
}

// Whether a lag or index text is a whole number (the stand-in for the integer
// evaluation of formulas, which reads expressions as well).
bool readInteger(const vstring &text, int &value)
{
    // On failure value keeps what the caller put there, whereas readLag sets it to 0 before it
    // starts.
    const vstring trimmed = text.trimmed();
    if (!isInteger(trimmed.view()))
        return false;
    value = toInt(trimmed.view());
    return true;
}

// Magnitude from which a lag or index is refused (2^22), as the integer value
// of a formula refuses it.
constexpr double lagLimit = 4194304.0;

// Reads a lag or index argument as the formula engine's integer value of it:
// whether it is a number. Digits are read as they stand; any other text is
// evaluated and floored. A text that is no number (a range X(-1 TO -3), a
// series name), a value that is NA and a magnitude of 2^22 or more are no
// lag: their error is cleared; a user break or out of memory stays.
bool readLag(const vstring &text, int &value)
{
    value = 0;
    const vstring trimmed = text.trimmed();
    if (isInteger(trimmed.view())) {
        const long result = expressionHook().evaluateIntegerExpression(trimmed);
        if (errorPending()) {
            (void)dropRecoverableError();
            return false;
        }
        value = static_cast<int>(result);
        return true;
    }
    // The scalar value is floored, not cut toward zero: an argument worth -1.5 becomes lag -2,
    // where a bare cast would give -1. The range test comes before the cast, because converting a
    // double too large for int is undefined.
    const double number = expressionHook().evaluateScalarExpression(trimmed);
    if (errorPending()) {
        (void)dropRecoverableError();
        return false;
    }
    if (isNA(number) || std::fabs(number) >= lagLimit)
        return false;
    value = static_cast<int>(std::floor(number));
    return true;
}

// Whether a split argument list holds more than one item: X(-1,-3) names no
// one lag.
bool hasSeveralItems(const vstring *slots, int count)
{
    // Slot 0 is left out on purpose: X(-1) fills that slot alone and has one item, while a text in
    // a later slot makes it a list, even if slot 0 is empty.
    for (int slot = 1; slot < count; ++slot)
        if (!slots[slot].isEmpty())
            return true;
    return false;
}

// The items of a split argument list joined by commas up to the last one
// given, as the message about them shows them.
vstring joinedItems(const vstring *slots, int count)
{
    // Empty slots at the end are dropped but those in between are kept, so slots "-1", "", "-3",
    // "" give "-1,,-3". Slot 0 is used even when it is empty.
    int last = count - 1;
    while (last > 0 && slots[last].isEmpty())
        --last;
    vstring joined = slots[0];
    for (int slot = 1; slot <= last; ++slot) {
        joined += ",";
        joined += slots[slot];
    }
    return joined;
}

// Whether a text is a database link DB::NAME: a legal name after "::" and,
// before it, nothing or a database whose base name holds no expression
// delimiter.
bool isLinkText(const vstring &text)
{
    // Text positions count from 1, and 0 means not found. In DB::X the "::" is at 3, so mid(5) is
    // X and left(2) is DB; in ::X it is at 1 and the database part is empty.
    const int at = text.find("::");
    if (at == 0 || checkObjectName(text.mid(at + 2), false) != 0)
        return false;
    const vstring database = text.left(at - 1);
    return database.isEmpty() || !hasExpressionDelimiter(getFileBaseName(database).view());
}

// Whether the database registry searches the databases for names the
// workfile lacks.
bool automaticSearchIsOn()
{
    // The hook may be unset, and then the search counts as off.
    const AutoSeriesHooks &hooks = autoSeriesHooks();
    return hooks.automaticSearch && hooks.automaticSearch();
}

// Whether an object may be an element member of a coefficient list: a
// coefficient vector, vector, matrix or sym.
bool isCoefficientSource(int type)
{
    return type == typeCoef || type == typeVector || type == typeMatrix || type == typeSym;
}

} // namespace

// ---- ListMember ------------------------------------------------------------------------------

void ListMember::init(nobject *member, int memberLag, const vstring &memberText, bool share,
                      bool explicitText)
{
    // Fills the record and decides whether the list holds a reference. One is taken when the
    // caller asks for sharing or the object is shared already; otherwise the record just points at
    // the object and something else must keep it alive. A null member keeps its text and lag but
    // gets no unnamed flag and no reference.
    obj = member;
    text = memberText;
    lag = memberLag;
    flags = explicitText ? explicitTextFlag : 0;
    if (!member)
        return;
    // Expression series are exempt: an empty name does not mark them as unnamed.
    if (member->name()[0] == '\0' && !member->isExpressionSeries())
        flags |= unnamedFlag;
    if (!share && !member->isShared())
        return;
    // An object that was not shared is switched to sharing before the reference below is counted;
    // one that is shared already just gains a reference.
    if (!member->isShared()) {
        member->clearSharing();
        member->setShared(true);
    }
    (void)member->addReference();
}

void ListMember::unshare()
{
    if (obj && !obj->isExpressionSeries())
        obj->clearSharing();
}

void ListMember::releaseObject()
{
    (void)releaseReference(obj);
}

// ---- Construction and room -------------------------------------------------------------------

var_list::var_list(int memberType, int n) : memberType_(memberType)
{
    // A negative n is harmless, since setCapacity raises the room to the member count, which is 0
    // here.
    setCapacity(n);
}

var_list::~var_list()
{
    detachFromWorkfile();
    clear();
}

int var_list::typeCode() const
{
    return typeMatVecList;
}

// room_ is the list's own idea of its room, apart from the vector's capacity, and cannot fall
// below the member count. The work buffers are emptied as well, so a span from columnPointersAt
// must be fetched again after the room changes. Failure shows up as a pending error, not as an
// exception, so callers have to test errorPending.
void var_list::setCapacity(int n)
{
    room_ = std::max(n, count());
    entries_.clear();
    pointers_.clear();
    naCells_.clear();
    try {
        members_.reserve(static_cast<std::size_t>(room_));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
    } catch (const std::length_error &) {
        setErrorCode(errOutOfMemory);
    }
}

// Grows by a fifth of the count but by at least 24, which keeps the number of reallocations low. A
// full list of 24 goes to 48, since 24 / 5 is just 4; a full list of 200 goes to 240.
void var_list::ensureCapacity()
{
    if (count() < room_)
        return;
    setCapacity(count() + std::max(count() / 5, minimumGrowth));
}

// With the room equal to the count, the next insertion goes through setCapacity again, so this
// belongs at the end of a series of insertions and not between them.
void var_list::shrinkToFit()
{
    room_ = count();
    try {
        members_.shrink_to_fit();
    } catch (const std::bad_alloc &) {
        // The larger block stays; the room is the count all the same.
    }
}

// ---- Members ---------------------------------------------------------------------------------

std::size_t var_list::MemberKeyHash::operator()(const MemberKey &key) const noexcept
{
    // The object's hash is mixed into that of the lag, so that one series at several lags does not
    // yield one and the same hash.
    const std::size_t h = std::hash<const nobject *>{}(key.obj);
    return h ^ (std::hash<int>{}(key.lag) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Returns the first position holding this object at this lag, or -1. The index is a cache built on
// demand and must give the same answer as the search in order. Code that changes the order, object
// or lag of a record must therefore call notePlaced, noteRemoved or dropPositions.
int var_list::findMember(const nobject *member, int lag) const
{
    const auto searchInOrder = [&]() {
        for (int i = 0; i < count(); ++i) {
            if (members_[i].obj == member && members_[i].lag == lag)
                return i;
        }
        return -1;
    };
    if (count() < indexedListSize)
        return searchInOrder();
    if (!positionsCurrent_) {
        try {
            positions_.clear();
            positions_.reserve(members_.size());
            // Positions run upward and try_emplace leaves an existing key alone, so the first of
            // several equal members wins: a series at 2 and 7 is indexed as 2.
            for (int i = 0; i < count(); ++i)
                (void)positions_.try_emplace(MemberKey{members_[i].obj, members_[i].lag}, i);
            positionsCurrent_ = true;
        } catch (const std::bad_alloc &) {
            // A half-filled index would miss members, so it is thrown away and this lookup is done
            // in order; a later one tries to build it again.
            dropPositions();
            return searchInOrder();
        }
    }
    const auto found = positions_.find(MemberKey{member, lag});
    return found == positions_.end() ? -1 : found->second;
}

// Keeps a current index right after an insertion. It must run once the record is in members_ and
// filled, because it reads the object and lag from there. An index that is not current is left for
// findMember to rebuild.
void var_list::notePlaced(int position) const
{
    if (!positionsCurrent_)
        return;
    const ListMember &placed = members_[position];
    try {
        // A member inserted before others pushes them back: with an insertion at 3, entries 3 and
        // 4 become 4 and 5. An append moves nothing, so the pass over the index is skipped.
        if (position + 1 < count()) {
            for (auto &entry : positions_)
                if (entry.second >= position)
                    ++entry.second;
        }
        const auto [entry, added] =
            positions_.try_emplace(MemberKey{placed.obj, placed.lag}, position);
        // The key exists already when the member is a duplicate, and the lower position must stay.
        // With X at 5 and another X inserted at 2, the shift makes the entry 6 and this sets it to
        // 2; with the second X appended, the entry stays 5.
        if (!added && entry->second > position)
            entry->second = position; // placed before the first of its kind
    } catch (const std::bad_alloc &) {
        dropPositions();
    }
}

// Counterpart of notePlaced, to be called after the record was erased. As the record is gone by
// then, the caller passes its object and lag; i is the position it had.
void var_list::noteRemoved(int i, const nobject *member, int lag) const
{
    if (!positionsCurrent_)
        return;
    const MemberKey key{member, lag};
    const auto entry = positions_.find(key);
    // The index knows just the first of several equal members. If the removed one was a later
    // duplicate, the entry stays and only the shift below is needed.
    const bool wasFirst = entry != positions_.end() && entry->second == i;
    if (wasFirst)
        positions_.erase(entry);
    for (auto &later : positions_)
        if (later.second > i)
            --later.second;
    if (!wasFirst)
        return;
    // The next member of the same object and lag, if any, becomes the first.
    for (int j = i; j < count(); ++j) {
        // The search starts at i because the following member has moved into that place. With X at
        // 1 and 4, removing 1 drops the entry, and the second X is found at 3.
        if (members_[j].obj != member || members_[j].lag != lag)
            continue;
        try {
            (void)positions_.try_emplace(key, j);
        } catch (const std::bad_alloc &) {
            dropPositions();
        }
        return;
    }
}

// Clearing the flag is enough to keep the list correct: the next findMember on a list of
// indexedListSize or more members builds the index anew.
void var_list::dropPositions() const
{
    positions_.clear();
    positionsCurrent_ = false;
}

// The common end of insertMember, placeSeriesMember and addElementByName. Returns the position the
// member really got, or -1 on failure, which those callers turn into 0. A position outside the
// list means append.
int var_list::placeMember(nobject *member, int lag, bool share, int position, const vstring &text,
                          bool explicitText)
{
    ensureCapacity();
    if (errorPending())
        return -1;
    // listAppendPosition appends however many members the list holds.
    if (position < 0 || position >= listAppendPosition || position > count())
        position = count();
    try {
        // An empty record goes in first and is filled in place afterwards. If the insertion fails,
        // no reference has been taken yet and there is nothing to undo.
        members_.insert(members_.begin() + position, ListMember{});
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return -1;
    }
    members_[position].init(member, lag, text, share, explicitText);
    // The index is updated after init, since notePlaced reads the new record, and before the calls
    // that follow, so that they meet a list and index that agree.
    notePlaced(position);
    addMemberSource(member, text);
    markModified();
    return position;
}

// Adds an object that is already known, with the given text or a generated one; a given text is
// flagged as explicit. The result 0 is both the first position and the answer on failure, so
// callers must look at errorPending to tell them apart.
int var_list::insertMember(nobject *member, int lag, bool share, int position, bool allowDuplicates,
                           const vstring *text)
{
    if (errorPending())
        return 0;
    if (!member) {
        setErrorWithCStrings(errInternal, nullptr, "no object to add to the list");
        return 0;
    }
    if (!allowDuplicates) {
        // When duplicates are refused, an equal member anywhere in the list is the result,
        // whatever position was asked for. placeSeriesMember and addElementByName are less strict
        // and look for one only when appending.
        const int found = findMember(member, lag);
        if (found >= 0)
            return found;
    }
    const vstring memberText = text ? *text : generatedMemberText(*member, lag);
    const int index = placeMember(member, lag, share, position, memberText, text != nullptr);
    return index < 0 ? 0 : index;
}

void var_list::removeMember(int i)
{
    if (errorPending())
        return;
    if (i < 0 || i >= count()) {
        setErrorCode(errInternal);
        return;
    }
    // The record is moved out, erased and taken off the index before its object is released. The
    // release may destroy the object, and by then the list no longer points at it.
    ListMember removed = std::move(members_[i]);
    members_.erase(members_.begin() + i);
    noteRemoved(i, removed.obj, removed.lag);
    removed.releaseObject();
    markModified();
}

void var_list::clear()
{
    // The records leave the list before any member is released, so that a
    // member destroyed by its release never sees a half-cleared list.
    std::vector<ListMember> released;
    // The swap also hands over the vector's memory while room_ keeps its value; later insertions
    // let the vector grow by itself.
    released.swap(members_);
    dropPositions();
    entries_.clear();
    pointers_.clear();
    naCells_.clear();
    for (ListMember &member : released)
        member.releaseObject();
}

// Replaces the members and report settings by copies of those of the other list. Copying a list
// onto itself has to be caught first, because clear would empty the source.
void var_list::assign(const var_list &other)
{
    if (errorPending() || &other == this)
        return;
    clear();
    if (room_ <= other.count())
        setCapacity(other.count() + 1);
    if (errorPending())
        return;
    memberType_ = other.memberType_;
    try {
        members_.resize(other.members_.size());
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return;
    }
    for (int i = 0; i < other.count(); ++i) {
        const ListMember &source = other.members_[i];
        // Sharing is not asked for, so a reference is taken just for objects that are shared
        // already; others are pointed at by both lists. The flag for an explicit text is carried
        // over, and init works out the unnamed flag afresh.
        members_[i].init(source.obj, source.lag, source.text, false,
                         (source.flags & ListMember::explicitTextFlag) != 0);
        // Report entries are owned by their record, so each list needs its own copy; a change in
        // one then leaves the other alone.
        if (source.reportEntry)
            members_[i].reportEntry = std::make_unique<ReportEntrySpec>(*source.reportEntry);
    }
    reportSpec_ = other.reportSpec_ ? std::make_unique<GrpReportSpec>(*other.reportSpec_) : nullptr;
}

void var_list::appendMembers(const var_list &other)
{
    // Fixing the count before the loop lets a list be appended to itself: it doubles once, where a
    // live count would keep the loop running.
    const int n = other.count(); // other may be this list
    for (int i = 0; i < n && !errorPending(); ++i) {
        // The text is copied because an insertion can move the records when both lists are the
        // same. Passing it on keeps the wording of the source and marks it as explicit.
        const vstring text = other.members_[i].text;
        (void)insertMember(other.members_[i].obj, other.members_[i].lag, false, listAppendPosition,
                           true, &text);
    }
    if (!errorPending())
        markModified();
}

// An index outside the other list adds nothing and raises no error; the result is 0, as it is for
// a member placed first.
int var_list::appendMemberOf(const var_list &other, int i)
{
    if (errorPending() || i < 0 || i >= other.count())
        return 0;
    const vstring text = other.members_[i].text;
    return insertMember(other.members_[i].obj, other.members_[i].lag, false, listAppendPosition,
                        true, &text);
}

nobject *var_list::getMember(int i) const
{
    return i >= 0 && i < count() ? members_[i].obj : nullptr;
}

vstring var_list::getMemberText(int i) const
{
    return i >= 0 && i < count() ? members_[i].text : vstring();
}

void var_list::setMemberText(int i, const vstring &text)
{
    if (i >= 0 && i < count())
        members_[i].text = text;
}

vstring var_list::getMemberDisplayName(int i) const
{
    if (errorPending() || i < 0 || i >= count())
        return vstring();
    const ListMember &member = members_[i];
    const vstring displayName = member.obj ? member.obj->labelField(1) : vstring();
    // A label carries no lag, so a lagged member is shown by its text; otherwise X and X(-1) would
    // appear under the same label.
    if (displayName.isEmpty() || member.lag != 0)
        return member.text;
    return displayName;
}

int var_list::memberLag(int i) const
{
    return i >= 0 && i < count() ? members_[i].lag : 0;
}

int var_list::findMemberText(const vstring &text) const
{
    if (errorPending())
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (members_[i].text == text)
            return i;
    }
    return -1;
}

bool var_list::containsMember(const nobject *member, int lag) const
{
    return findMember(member, lag) >= 0;
}

// Looks for wf->resid() by address, so neither the lag nor the text of a member matters. Without a
// workfile or such a series the answer is false. With report set, a hit also raises
// errResidNotAllowed.
bool var_list::containsResid(bool report) const
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->resid())
        return false;
    const object *resid = wf->resid();
    for (const ListMember &member : members_) {
        if (static_cast<const object *>(member.obj) != resid)
            continue;
        if (report)
            setErrorCode(errResidNotAllowed);
        return true;
    }
    return false;
}

void var_list::markMembersModified()
{
    if (errorPending())
        return;
    for (ListMember &member : members_) {
        if (member.obj)
            member.obj->markModified();
    }
}

void var_list::setMemberModifiedTime(int i, std::int64_t time)
{
    if (i >= 0 && i < count() && members_[i].obj)
        members_[i].obj->setModifiedTime(time);
}

// Puts a blank after each name, the last one included, as in "X Y(-1) ". The result can be read
// back by addNameList, which splits its text into tokens.
vstring var_list::getNamesText(bool includeExpressionSeries, bool noRepeats) const
{
    // Collected in one growing buffer: appending to a string copies its block.
    std::string names;
    for (int i = 0; i < count(); ++i) {
        const ListMember &member = members_[i];
        if (!includeExpressionSeries && member.obj && member.obj->isExpressionSeries())
            continue;
        // findMember gives the first position of the pair, so a smaller one means it was met
        // before. Repeats are judged by object and lag, not by text: the same series under two
        // texts is listed once, under the first.
        if (noRepeats && findMember(member.obj, member.lag) < i)
            continue;
        names += member.text.view();
        names += ' ';
    }
    return vstring(std::string_view(names));
}

// ---- Members by name -------------------------------------------------------------------------

void var_list::addNameList(const vstring &text, bool createIfMissing, bool allowDuplicates,
                           int autoSeriesMode, bool expandWildcards, bool scratchIfMissing)
{
    // Items are added one after another and the first error ends the loop; members added up to
    // then stay in the list. An empty token marks the end of the text.
    command items(text);
    for (int n = 1; !errorPending(); ++n) {
        const vstring item = items.nextToken();
        if (errorPending() || item.isEmpty())
            break;
        (void)addSeriesByName(item, createIfMissing, allowDuplicates, listAppendPosition, true,
                              autoSeriesMode, true, false, expandWildcards, scratchIfMissing);
        // Tested after items 500, 1000 and so on, so a long list can be broken off without paying
        // for the pump at every name.
        if (n % itemsPerPump == 0 && pumpAndCheckBreak() != 0)
            break;
    }
    if (!errorPending())
        shrinkToFit();
}

// The member type picks the reading of the text. In a series list the argument is a lag or a range
// of lags, and patterns are not expanded; in other lists it is the index of an element.
int var_list::addMemberByName(const vstring &item, bool createIfMissing, bool allowDuplicates,
                              int position, bool allowConstant, int autoSeriesMode)
{
    if (memberType_ == typeSeries)
        return addSeriesByName(item, createIfMissing, allowDuplicates, position, allowConstant,
                               autoSeriesMode, true, false, false, false);
    return addElementByName(item, createIfMissing, allowDuplicates, position);
}

// Tries the meanings of an item in a fixed order: constant, workfile object, database link, lag
// range, expression, pattern, new or scratch series. An earlier meaning hides the later ones.
// Returns the position of the last member placed, or 0 with an error pending; as 0 is a valid
// position too, callers test errorPending.
int var_list::addSeriesByName(const vstring &item, bool createIfMissing, bool allowDuplicates,
                              int position, bool allowConstant, int autoSeriesMode,
                              bool expandRanges, bool shareNew, bool expandWildcards,
                              bool scratchIfMissing)
{
    if (errorPending() || requireWorkfile() != 0)
        return 0;
    workfile *wf = currentWorkfile();

    // Steps 1-3: the item, its base and its final argument, read as a lag.
    vstring full = item;
    // splitArguments takes the final argument off base: X(-1) leaves X in base and -1 in the first
    // slot. The untouched item stays in full, since an expression needs its whole text.
    vstring base = item.trimmed();
    vstring arguments[argumentSlotCount];
    (void)splitArguments(base, arguments, argumentSlotCount);
    if (errorPending())
        return 0;
    vstring argument = arguments[0];
    if (base.isEmpty()) {
        // Wholly in parentheses: (X+Y) is X+Y, (X>0 AND Y>0) stays as written.
        command compact(argument);
        compact.compactExpression();
        const vstring compacted = compact;
        if (compacted.findChar(' ') == 0) {
            base = compacted;
            full = compacted;
        } else {
            base = item.trimmed();
        }
        // What stood in the parentheses was the expression itself, so it must not be read as a lag
        // below.
        argument.clear();
    }
    // A lag is one item with an integer value; X(NA) and X(-1,-3) are none.
    int lag = 0;
    bool numeric = argument.isEmpty() || readLag(argument, lag);
    if (errorPending())
        return 0;
    // readLag saw the first item alone, so X(-1,-3) has given lag -1 by now. That is taken back,
    // and the joined text "-1,-3" serves the error messages.
    if (!base.isEmpty() && hasSeveralItems(arguments, argumentSlotCount)) {
        numeric = false;
        lag = 0;
        argument = joinedItems(arguments, argumentSlotCount);
    }

    // Step 4: the constant, a series or a group of the workfile.
    nobject *member = nullptr;
    const var_list *group = nullptr;
    bool share = false;
    if (base == "C") {
        // A refused constant is passed over without an error. The result is the last position in
        // the list, which is -1 for an empty one.
        if (!allowConstant)
            return count() - 1;
        member = wf->constant();
    } else if (object *found = wf->findObject(base, 0, false)) {
        if (found->typeCode() == typeSeries) {
            member = asNamedObject(found);
        } else if (found->typeCode() == typeGroup) {
            group = dynamic_cast<const var_list *>(found);
        } else {
            // A name taken by another kind of object is an error at once; it does not go on to the
            // search for links, expressions or new series.
            setErrorWithText(errNotASeries, base, vstring());
            return 0;
        }
    }
    if (errorPending())
        return 0;
    if (group)
        return addGroupMembers(*group, base, argument, numeric, lag, position, autoSeriesMode);

    // Step 6: a link, or a plain name the registry would search for.
    const bool plain = checkObjectName(base, false) == 0;
    bool link = isLinkText(base);
    // A plain name is looked up in the databases only when no new series is wanted; otherwise a
    // series found there would take the place of the one to be created. The link is made from base
    // without its lag, so DB::X(-1) becomes the linked series at lag -1.
    if (!member && (autoSeriesMode == 1 || autoSeriesMode == 2) && numeric &&
        (link || (plain && !createIfMissing && automaticSearchIsOn()))) {
        series *linked = wf->findOrMakeAutoSeries(base, true, autoSeriesMode == 2);
        if (errorPending())
            return 0;
        if (linked) {
            member = linked;
            base = linked->nameText();
            link = false;
        }
    }

    // Step 7: X(a TO b).
    if (member && !numeric) {
        // With a series found, an argument that is no lag can still be a range. Without TO in it,
        // or with ranges switched off, it is a bad index.
        if (!expandRanges || argument.find("TO") == 0) {
            setErrorWithText(errBadIndex, argument, base);
            return 0;
        }
        return addLagRange(base, argument, createIfMissing, allowDuplicates, position,
                           allowConstant);
    }

    // Step 8: patterns, expressions, new names and the scratch series.
    objectList matches;
    // X*Y can be a pattern or a product. The matches are gathered here but used only if no series
    // can be made of the whole text below.
    if (!member && expandWildcards && (base.findChar('*') > 0 || base.findChar('?') > 0))
        wf->listMatchingObjects(matches, base, true, false);
    if (!member && autoSeriesMode == 1 && (link || !plain || !numeric)) {
        // The series is made from the full text, argument included, so the lag goes back to 0;
        // keeping it would apply it twice. Sharing is asked for so that the list holds a reference
        // to the series.
        if (series *made = wf->findOrMakeAutoSeries(full, true)) {
            member = made;
            base = made->nameText();
            share = true;
            lag = 0;
            numeric = true;
        } else {
            const int code = errorCode();
            // These three errors tell the user more than a general one, so they stand, unless the
            // pattern has matches to fall back on. Other recoverable errors are dropped, and the
            // code below reports the name if nothing else fits.
            const bool reported = (code == errObjectNotFound || code == errDatabase ||
                                   code == errPercentChangeFrequency) &&
                                  matches.count() == 0;
            if (!reported)
                (void)dropRecoverableError();
            if (errorPending())
                return 0;
        }
    }
    if (!member && matches.count() > 0) {
        if (!numeric) {
            setErrorWithText(errBadIndex, argument, base);
            return 0;
        }
        // The lag applies to each match, so X?(-1) adds all the matching series at lag -1. Matches
        // go to the end whatever position was given, and duplicates are let in.
        int last = 0;
        for (int i = 0; i < matches.count() && !errorPending(); ++i)
            last = insertMember(asNamedObject(matches.at(i)), lag, false, listAppendPosition, true);
        return errorPending() ? 0 : last;
    }
    if (!member && plain && (createIfMissing || scratchIfMissing)) {
        if (!numeric) {
            setErrorWithText(errBadIndex, argument, base);
            return 0;
        }
        if (createIfMissing) {
            // Until it is placed, the new series belongs to this function, hence the delete when
            // its construction leaves an error pending.
            auto *made = new series(base, true, true);
            if (errorPending()) {
                delete made;
                return 0;
            }
            member = made;
            share = shareNew;
        } else {
            // The scratch series stands in for a missing one, while the member keeps the text
            // asked for. addGroupMembers recognises such members by this object and reports them
            // as deleted.
            member = wf->getScratchSeries();
        }
    }
    if (!member) {
        // The name is called illegal only when a series was to be created and the name does not
        // allow it; in the other cases it is simply not defined.
        const int code = plain || !createIfMissing ? errNotDefined : errIllegalName;
        setErrorWithText(code, !base.isEmpty() && numeric ? base : full, vstring());
        return 0;
    }
    return placeSeriesMember(member, lag, share, position, allowDuplicates, withLag(base, lag));
}

int var_list::addGroupMembers(const var_list &group, const vstring &base, const vstring &argument,
                              bool numeric, int lag, int position, int autoSeriesMode)
{
    workfile *wf = currentWorkfile();
    const nobject *deleted = wf->scratchSeries();
    if (!argument.isEmpty()) {
        // G(i): member i at its lag in the group.
        const int index = lag - 1;
        // The number was read as a lag but counts members from 1: G(2) arrives as lag 2 and means
        // index 1. G(0) gives index -1 and is refused.
        if (!numeric || index < 0 || index >= group.count()) {
            setErrorWithText(errBadIndex, argument, base);
            return 0;
        }
        if (group.getMember(index) == deleted) {
            setErrorWithText(errDeletedSeries, base, group.getMemberText(index));
            return 0;
        }
        // The member keeps the lag it has in the group. It is appended whatever the position asked
        // for, with a generated text, not the group's.
        return insertMember(group.getMember(index), group.memberLag(index), false,
                            listAppendPosition, true);
    }
    // Every member as written in the group; the group may be this list.
    std::vector<vstring> texts;
    // All members are checked before the first is added, so a deleted one leaves the list as it
    // was.
    for (int i = 0; i < group.count(); ++i) {
        if (group.getMember(i) == deleted) {
            setErrorWithText(errDeletedSeries, base, group.getMemberText(i));
            return 0;
        }
        texts.push_back(group.getMemberText(i));
    }
    for (const vstring &text : texts) {
        (void)addSeriesByName(text, false, true, position, true, autoSeriesMode, true, false, false,
                              false);
        if (errorPending())
            return 0;
    }
    return count() - 1;
}

int var_list::addLagRange(const vstring &base, const vstring &argument, bool createIfMissing,
                          bool allowDuplicates, int position, bool allowConstant)
{
    // In "-1 TO -3" the TO is at 4, so left(3) trims to -1 and mid(6) to -3. With nothing before
    // TO, the range starts at lag 0.
    const int to = argument.find("TO");
    int from = 0;
    int until = 0;
    if ((to > 1 && !readLag(argument.left(to - 1).trimmed(), from)) ||
        !readLag(argument.mid(to + 2).trimmed(), until)) {
        // readLag clears the errors of a text that is no number, so one still pending here is more
        // serious, such as a user break, and must not be overwritten.
        if (!errorPending())
            setErrorWithText(errBadIndex, argument, base);
        return 0;
    }
    const int step = from > until ? -1 : 1;
    int last = 0;
    // The end is found by equality, which serves both directions: 0 TO -2 takes 0, -1, -2, and
    // equal bounds give one pass. The step is added before the next test, and the wide counter
    // keeps that addition from overflowing.
    for (long long k = from;; k += step) {
        const vstring text = makeTrendExpressionText(base, static_cast<int>(k), 0, 0);
        if (errorPending())
            return 0;
        // The range is taken apart into single lags, each added by name like any other item, so
        // this call does not come back here with the same range.
        last = addSeriesByName(text, createIfMissing, allowDuplicates, position, allowConstant, 1,
                               true, false, false, false);
        if (errorPending())
            return 0;
        if (k == until)
            break;
    }
    // A refused constant can make the last result -1, which must not reach the caller as a
    // position.
    return std::max(last, 0);
}

int var_list::placeSeriesMember(nobject *member, int lag, bool share, int position,
                                bool allowDuplicates, const vstring &text)
{
    if (position < 0)
        position = listAppendPosition;
    // Duplicates are looked for only when appending. A caller that names a place inside the list
    // gets the member there, even if an equal one exists elsewhere.
    if (!allowDuplicates && (position >= count() || position >= listAppendPosition)) {
        const int found = findMember(member, lag);
        if (found >= 0)
            return found;
    }
    const int index = placeMember(member, lag, share, position, text, false);
    return index < 0 ? 0 : index;
}

// Records the member as a source of the list, for lists that have a dependency record. The span
// covers one local reference and is valid just for the duration of the call.
void var_list::addMemberSource(nobject *member, const vstring &text)
{
    dependencySpec *spec = dependency();
    if (!spec || !member)
        return;
    const SourceReference reference{member, text};
    spec->addSourcesFromReferences(std::span<const SourceReference>(&reference, 1));
}

// Adds a series at a lag or an element of a matrix kind. For elements the record's lag field holds
// the element's zero-based linear index, so findMember tells elements of one object apart as it
// tells lags apart.
int var_list::addElementByName(const vstring &item, bool createIfMissing, bool allowDuplicates,
                               int position)
{
    if (errorPending() || requireWorkfile() != 0)
        return 0;
    workfile *wf = currentWorkfile();
    vstring base = item.trimmed();
    vstring arguments[2];
    (void)splitArguments(base, arguments, 2);
    if (errorPending())
        return 0;

    // Coefficient lists take elements of every numeric kind that holds
    // coefficients, not only of coefficient vectors.
    const bool coefficients = memberType_ == typeCoef;
    // The search takes in the whole matrix family and is narrowed afterwards. An object that
    // cannot supply coefficients is treated as not found and reported as not defined.
    object *found = wf->findObject(base, coefficients ? typeMatrixFamily : memberType_, false);
    if (found && coefficients && !isCoefficientSource(found->typeCode()))
        found = nullptr;
    nobject *member = asNamedObject(found);
    if (!member && createIfMissing && memberType_ == typeSeries) {
        if (checkObjectName(base, true) != 0)
            return 0;
        auto *made = new series(base, true, true);
        if (errorPending()) {
            delete made;
            return 0;
        }
        member = made;
    }
    if (!member) {
        setErrorWithText(errNotDefined, base.isEmpty() ? item : base, vstring());
        return 0;
    }

    const int type = member->typeCode();
    int lag = 0;
    // Missing indices mean 1: a bare B is its first element, and M(2) is row 2 of column 1.
    int row = 1;
    int column = 1;
    if (type == typeSeries) {
        if (!arguments[1].isEmpty() ||
            (!arguments[0].isEmpty() && !readInteger(arguments[0], lag))) {
            setErrorWithText(errIllegalLag, vstring(), item);
            return 0;
        }
    } else if (type > typeScalar) {
        for (int k = 0; k < 2; ++k) {
            if (!arguments[k].isEmpty() && !readInteger(arguments[k], k == 0 ? row : column)) {
                setErrorWithText(errBadIndex, arguments[k], base);
                return 0;
            }
        }
        const auto *matrix = matrixOf(member);
        if (!matrix) {
            setErrorWithText(errBadIndex, arguments[0], base);
            return 0;
        }
        // Indices in the text count from 1 and start with the row; the matrix calls count from 0
        // and take the column first. M(2,3) is thus checked as (2, 1). The check must pass before
        // the linear index is worked out.
        if (!matrix->checkIndex(column - 1, row - 1, true))
            return 0;
        lag = matrix->linearIndex(column - 1, row - 1);
        if (errorPending())
            return 0;
    }

    if (!allowDuplicates && (position < 0 || position >= count())) {
        const int index = findMember(member, lag);
        if (index >= 0)
            return index;
    }
    vstring text = base;
    // Matrix and sym elements show row and column, as in M(2,3). A vector or coefficient element
    // shows its index even when it is the first, B(1), and 1 is added since the stored index
    // starts at 0. A series shows its lag unchanged, and none for lag 0.
    if (type == typeMatrix || type == typeSym) {
        text.appendIndexPair(row, column);
    } else {
        const auto *matrix = matrixOf(member);
        const bool manyElements = matrix && matrix->storedElementCount() > 1;
        if (lag != 0 || type == typeVector || type == typeCoef ||
            (typeCode() == typeCoefList && manyElements))
            text.appendIndex(type == typeSeries ? lag : lag + 1);
    }
    const int index = placeMember(member, lag, false, position, text, false);
    return index < 0 ? 0 : index;
}

int var_list::addOutputSeries(const vstring &name, bool mustBeNew)
{
    if (errorPending() || requireWorkfile() != 0)
        return 0;
    // The name is searched among objects of every type, so that an output does not collide with,
    // say, a matrix of that name.
    const object *found = currentWorkfile()->findObject(name, 0, false);
    if (found && found->typeCode() != typeSeries) {
        setErrorWithText(errWrongType, name, vstring());
        return 0;
    }
    const int before = count();
    // Neither expressions, links nor ranges are accepted as a destination. With duplicates
    // refused, a series already in the list is returned without the count growing, and the test
    // below uses this to catch two outputs sent to one series.
    const int index = addSeriesByName(name, true, false, listAppendPosition, false, 0, false, false,
                                      false, false);
    if (errorPending())
        return 0;
    if (mustBeNew && count() == before) {
        setErrorWithText(errSameDestination, name, vstring());
        return 0;
    }
    return index;
}

// ---- Report settings and member objects ------------------------------------------------------

void var_list::setReportSpec(std::unique_ptr<GrpReportSpec> spec)
{
    reportSpec_ = std::move(spec);
}

// Creates the entry on first use; reportEntryOf looks without creating. The result is null for a
// bad index or when memory runs out. The member's record owns the entry, and since it lives on the
// heap the pointer survives a move of the records, but not the removal of the member.
ReportEntrySpec *var_list::reportEntrySpec(int i)
{
    if (i < 0 || i >= count())
        return nullptr;
    std::unique_ptr<ReportEntrySpec> &entry = members_[i].reportEntry;
    if (!entry) {
        try {
            entry = std::make_unique<ReportEntrySpec>();
        } catch (const std::bad_alloc &) {
            setErrorCode(errOutOfMemory);
        }
    }
    return entry.get();
}

void var_list::markMemberModified(int i)
{
    if (nobject *member = getMember(i))
        member->markModified();
}

GrpReportSpec *var_list::ensureReportSpec()
{
    if (!reportSpec_) {
        try {
            reportSpec_ = std::make_unique<GrpReportSpec>();
        } catch (const std::bad_alloc &) {
            setErrorCode(errOutOfMemory);
        }
    }
    return reportSpec_.get();
}

void var_list::setEntryRowLabel(const vstring &text, int i, int slot)
{
    ReportEntrySpec *entry = reportEntrySpec(i);
    if (!entry || slot < 0 || slot > 1)
        return;
    entry->rowLabel[static_cast<std::size_t>(slot)] = text;
    markModified();
}

void var_list::setEntryHeader(const vstring &text, int i)
{
    ReportEntrySpec *entry = reportEntrySpec(i);
    if (!entry)
        return;
    entry->headerText = text;
    markModified();
}

void var_list::clearEntryHeader(int i)
{
    ReportEntrySpec *entry = reportEntrySpec(i);
    if (!entry)
        return;
    // The header goes back to not being set, which is different from an empty text given through
    // setEntryHeader.
    entry->headerText.reset();
    markModified();
}

void var_list::setReportTitle(const vstring &text)
{
    // The title has no field of its own: it is kept as the first row label of the list's settings.
    if (GrpReportSpec *spec = ensureReportSpec())
        spec->rowLabel[0] = text;
}

const ReportEntrySpec *var_list::reportEntryOf(int i) const
{
    return i >= 0 && i < count() ? members_[i].reportEntry.get() : nullptr;
}

// Ownership passes to the caller and the member is left without an entry. Together with
// setReportEntry this moves settings from one member to another without a copy.
std::unique_ptr<ReportEntrySpec> var_list::takeReportEntry(int i)
{
    if (i < 0 || i >= count())
        return nullptr;
    return std::move(members_[i].reportEntry);
}

// The entry is handed over in any case: with a bad index it is destroyed on return.
void var_list::setReportEntry(int i, std::unique_ptr<ReportEntrySpec> entry)
{
    if (i >= 0 && i < count())
        members_[i].reportEntry = std::move(entry);
}

// Exchanges the object while text, lag and flags stay as they are. No reference is taken on the
// new object here; the old one is released after the record has stopped pointing at it. Setting
// the same object again releases nothing, since it is still in use.
void var_list::setMemberObject(int i, nobject *obj)
{
    if (i < 0 || i >= count())
        return;
    nobject *old = members_[i].obj;
    members_[i].obj = obj;
    // The object is part of the index key, so the entries no longer fit the records.
    dropPositions();
    if (old != obj)
        (void)releaseReference(old);
}

// ---- Values of the members -------------------------------------------------------------------

void var_list::getRow(Vector &values) const
{
    if (errorPending())
        return;
    // A longer vector is accepted, and its surplus elements are left untouched.
    if (values.length() < count()) {
        setErrorWithText(errMatrixSize, values.nameText(),
                         vstring("vector has ") + formatInt(values.length()) +
                             " elements, the list " + formatInt(count()) + " members");
        return;
    }
    double *out = values.storage();
    for (int j = 0; j < count(); ++j)
        out[j] = memberValue(j, 0);
}

void var_list::setRow(const Vector &source, bool mark, Vector *oldValues)
{
    if (errorPending())
        return;
    if (source.length() < count()) {
        setErrorWithText(errMatrixSize, source.nameText(),
                         vstring("vector has ") + formatInt(source.length()) +
                             " elements, the list " + formatInt(count()) + " members");
        return;
    }
    // The old values are read before anything is written, so the caller can put them back. If they
    // do not fit into oldValues, the call ends with the members unchanged.
    if (oldValues) {
        getRow(*oldValues);
        if (errorPending())
            return;
    }
    const double *in = source.storage();
    for (int j = 0; j < count(); ++j) {
        // Members without an element at row 0 are passed over, and getRow reports them as NA.
        if (double *address = elementAddress(j, 0))
            *address = in[j];
    }
    if (!mark)
        return;
    markMembersModified();
    if (workfile *wf = currentWorkfile())
        wf->setModified(true);
    redrawWorkfileWindow();
}

// Checks that the values at row 0 rise strictly from first to last; equal neighbours and NA count
// as breaks. With repair and step 0.5, the values 1, 3, 2, NA become 1, 3, 3.5, 4. The result is
// still false, as it tells whether the values were in order before. Bounds are cut to the list,
// and an empty range passes.
bool var_list::checkIncreasing(int first, int last, bool repair, double *valueOut, double step)
{
    if (errorPending())
        return false;
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last)
        return true;
    double previous = memberValue(first, 0);
    bool increasing = true;
    for (int j = first + 1; j <= last; ++j) {
        double *address = elementAddress(j, 0);
        double value = address ? *address : naValue;
        if (isNA(value) || !(value > previous)) {
            // Without repair this is the first value out of order; with it, each later one
            // overwrites it and the last remains.
            if (valueOut)
                *valueOut = value;
            if (!repair)
                return false;
            value = previous + step;
            if (address)
                *address = value;
            increasing = false;
        }
        previous = value;
    }
    return increasing;
}

// ---- The list as a matrix --------------------------------------------------------------------

int var_list::columnCount() const
{
    return count();
}

// The first member speaks for the whole list, and other members may be longer or shorter. A first
// member that is no stored matrix is asked through nvMatrix; an empty list has no rows.
int var_list::rowCount() const
{
    if (members_.empty())
        return 0;
    if (const BaseMatrix *data = matrixOf(members_[0].obj))
        return data->rowCount();
    const auto *first = dynamic_cast<const nvMatrix *>(members_[0].obj);
    return first ? first->rowCount() : 0;
}

double *var_list::memberData(const nobject *member, int &length)
{
    const BaseMatrix *matrix = matrixOf(member);
    length = matrix ? matrix->storedElementCount() : 0;
    return matrix && length > 0 ? matrix->storage() : nullptr;
}

ColumnPointers var_list::columnPointers(int origin) const
{
    try {
        entries_.resize(members_.size());
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return {};
    }
    for (int j = 0; j < count(); ++j) {
        int length = 0;
        double *data = memberData(members_[j].obj, length);
        // Below the matrix family the offset is 0 and the lag plays no part. Otherwise it is the
        // lag less the member's row origin: -1 for a series at lag -1 with origin 0.
        if (!data || memberType_ < typeMatrixFamily) {
            entries_[j] = {data, 0};
            continue;
        }
        entries_[j] = {data, members_[j].lag - matrixOf(members_[j].obj)->rowOrigin()};
    }
    return ColumnPointers(entries_, origin);
}

ColumnPointers var_list::vmatrixColumnPointers(int origin) const
{
    return columnPointers(origin);
}

// Gives one pointer per member for row t, none of them null: a member without data there points to
// an NA cell. The span refers to a buffer of the list and holds until the next call or until clear
// or setCapacity empties it.
std::span<double *const> var_list::columnPointersAt(int t) const
{
    try {
        pointers_.resize(members_.size());
        // The cells are set to NA afresh on every call, which wipes out anything written through
        // an earlier pointer. Each member has its own cell, so such writes do not meet. This must
        // precede the loop, since resizing can move the cells.
        naCells_.assign(members_.size(), naValue);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return {};
    }
    for (int j = 0; j < count(); ++j) {
        int length = 0;
        double *data = memberData(members_[j].obj, length);
        if (memberType_ < typeMatrixFamily) {
            pointers_[j] = data ? data : &naCells_[j];
            continue;
        }
        pointers_[j] = data ? elementAddress(j, t) : nullptr;
        if (!pointers_[j])
            pointers_[j] = &naCells_[j];
    }
    return pointers_;
}

double *var_list::elementAddress(int column, int row) const
{
    return memberColumn(column).at(row);
}

// Resolves one column for elementAddress and so for the reading and writing of values. A bad index
// or a member without data gives an empty column. The offset is worked out in long long, so that a
// large lag less the origin cannot overflow.
var_list::MemberColumn var_list::memberColumn(int column) const
{
    if (column < 0 || column >= count())
        return {};
    const ListMember &member = members_[column];
    const BaseMatrix *matrix = matrixOf(member.obj);
    const long long length = matrix ? matrix->storedElementCount() : 0;
    if (length <= 0)
        return {};
    return {matrix->storage(), length, static_cast<long long>(member.lag) - matrix->rowOrigin()};
}

double var_list::memberValue(int j, int t) const
{
    const double *address = elementAddress(j, t);
    return address ? *address : naValue;
}

// Starts from 0, so the result is never positive: lags -1, -4 and 2 give -4, while a lone lag of 2
// gives 0. largestLag mirrors this and is never negative.
int var_list::smallestLag() const
{
    int smallest = 0;
    for (const ListMember &member : members_)
        smallest = std::min(smallest, member.lag);
    return smallest;
}

int var_list::largestLag() const
{
    int largest = 0;
    for (const ListMember &member : members_)
        largest = std::max(largest, member.lag);
    return largest;
}

int var_list::columnLag(int column) const
{
    return memberLag(column);
}

vstring var_list::columnLabel(int column) const
{
    return getMemberDisplayName(column);
}

namespace {

// One flag for the whole program, kept inside a function so that it is set up on first use.
bool &missingSeriesWaitOpen()
{
    static bool open = false;
    return open;
}

} // namespace

// Opens the wait for the lifetime of the object and remembers the state before. When scopes are
// nested, the inner one puts back true and the wait stays open until the outermost ends.
MissingSeriesWait::MissingSeriesWait() : wasOpen_(missingSeriesWaitOpen())
{
    missingSeriesWaitOpen() = true;
}

MissingSeriesWait::~MissingSeriesWait()
{
    missingSeriesWaitOpen() = wasOpen_;
}

bool MissingSeriesWait::isOpen()
{
    return missingSeriesWaitOpen();
}

} // namespace zolvin
