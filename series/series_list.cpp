// series_list.cpp: the group: construction, data members, naming and copies, redefinition and
// member edits, writing a matrix into the members.
#include "series/series_list.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/member_codes.h"
#include "core/objects/object_list.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "series/series.h"
#include "series/series_dependency.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// Data-member codes of groups beyond the shared ones.
constexpr int memberCommonObs = 1530;
constexpr int memberMaxObs = 1531;
constexpr int memberMinObs = 1532;

// dataMemberTable hands this out as a bare pointer, so the row with the null keyword marks the end
// and new rows go above it. A new word also needs a case in evaluateDataMember, or it ends in the
// default branch as an unknown member.
constexpr KeywordEntry groupMembers[] = {
    {"@COUNT", memberCodeCount, memberKindScalar},
    {"COUNT", memberCodeCount, memberKindScalar},
    {"@NAME", memberCodeName, memberKindObject},
    {"@SERIESNAME", memberCodeSeriesName, memberKindScalar},
    {"@MAXOBS", memberMaxObs, memberKindScalar},
    {"@MINOBS", memberMinObs, memberKindScalar},
    {"@COMOBS", memberCommonObs, memberKindScalar},
    {nullptr, memberCodeUnknown, 0},
};

// Option byte 0 of a new group: the settings' "Group Table".
int groupDisplayFormat()
{
    return zolvinIni().groupTable ? 1 : 0;
}

// The observations of the current workfile sample where the test holds for
// every listed member (each read at its lag).
int countObservations(const var_list &list, int firstMember, int lastMember)
{
    const workfile *wf = currentWorkfile();
    const sample *smpl = wf ? wf->currentSample() : nullptr;
    if (!smpl)
        return 0;
    // With five included observations, member 0 NA at the first and member 1 NA at the second, the
    // range 0 to 1 counts 3, while the range 0 to 0 counts 4.
    int counted = 0;
    for (int obs = 0; obs < smpl->nobs(); ++obs) {
        if (!smpl->isIncluded(obs))
            continue;
        // An empty member range leaves this true, so each included observation would count;
        // callers must not pass a range without members.
        bool complete = true;
        for (int j = firstMember; j <= lastMember && complete; ++j)
            complete = !isNA(list.memberValue(j, obs));
        counted += complete ? 1 : 0;
    }
    return counted;
}

// A new scalar owned by the receiver.
ObjectRef scalarResult(double value)
{
    return ObjectRef{new Scalar(value), 1};
}

} // namespace

// ---- Construction ----------------------------------------------------------------------------

series_list::series_list(int n) : var_list(typeSeries, n)
{
    setOptionByte(0, groupDisplayFormat());
}

series_list::series_list(const var_list &other, bool laggedCopies) : var_list(typeSeries, 0)
{
    setOptionByte(0, groupDisplayFormat());
    if (!laggedCopies) {
        assign(other);
        return;
    }
    setCapacity(other.count());
    for (int i = 0; i < other.count() && !errorPending(); ++i) {
        // The text is kept apart from the lag: a shifted copy of X at lag -1 goes in at lag 0 but
        // still reads "X(-1)".
        const vstring text = other.getMemberText(i);
        auto *member = dynamic_cast<series *>(other.getMember(i));
        // A member at lag 0 needs no shifting, and an entry that is no series cannot be shifted;
        // both go in as the same object at the same lag.
        if (other.memberLag(i) == 0 || !member) {
            (void)insertMember(other.getMember(i), other.memberLag(i), false, listAppendPosition,
                               true, &text);
            continue;
        }
        auto *shifted = new series(*member, other.memberLag(i));
        // Building the shifted values can fail, and the list does not hold the new series yet, so
        // it has to be deleted here.
        if (errorPending()) {
            delete shifted;
            return;
        }
        (void)insertMember(shifted, 0, true, listAppendPosition, true, &text);
    }
}

series_list::~series_list()
{
    // The specification goes first: members released below must not notify
    // a group that is half destroyed.
    releaseDependencies();
}

int series_list::typeCode() const
{
    // The base was constructed with typeSeries, which is the type of the members; the type of the
    // list itself is answered here.
    return typeGroup;
}

// ---- Data members ----------------------------------------------------------------------------

const KeywordEntry *series_list::dataMemberTable() const
{
    return groupMembers;
}

ObjectRef series_list::evaluateDataMember(const vstring &member)
{
    if (errorPending())
        return {};
    // splitArguments takes the parenthesised part off the word: "@SERIESNAME(2)" leaves
    // "@SERIESNAME" for the table lookup and puts "2" into items[0].
    vstring word = member.trimmed();
    vstring items[1];
    (void)splitArguments(word, items, 1);
    if (errorPending())
        return {};
    const vstring argument = items[0].trimmed();
    // Written indexes count from 1, so "2" becomes 1. An absent or non-numeric argument becomes 0,
    // which makes a plain @SERIESNAME answer for the first member.
    const int index =
        isNumberText(argument.view()) ? static_cast<int>(toNumber(argument.view())) - 1 : 0;
    const int code = lookupKeyword(groupMembers, word.view());
    switch (code) {
    case memberCodeCount:
        return scalarResult(count());
    case memberCodeName:
        return ObjectRef{new StringObject(nameText()), 1};
    case memberCodeSeriesName:
        // A group without members fails this test even with no argument, since index 0 is then not
        // below the count. The error text adds the 1 back to show the index as written.
        if (index < 0 || index >= count()) {
            setErrorWithText(errInvalidIndex, vstring(), formatInt(index + 1));
            return {};
        }
        return ObjectRef{new StringObject(getMemberText(index)), 1};
    case memberCommonObs:
        // The guard keeps an empty group at 0; the range 0 to -1 would otherwise count each
        // included observation as complete.
        return scalarResult(count() > 0 ? countObservations(*this, 0, count() - 1) : 0);
    case memberMaxObs:
    case memberMinObs: {
        const workfile *wf = currentWorkfile();
        const sample *smpl = wf ? wf->currentSample() : nullptr;
        // The maximum starts below any possible count and the minimum at the number of included
        // observations, which no member's count can exceed, so the first member already settles
        // either one.
        int best = code == memberMaxObs ? -1 : (smpl ? smpl->included() : 0);
        for (int j = 0; j < count(); ++j) {
            const int counted = countObservations(*this, j, j);
            best = code == memberMaxObs ? std::max(best, counted) : std::min(best, counted);
        }
        return scalarResult(best);
    }
    default:
        setErrorWithText(errNotAMember, member, nameText());
        return {};
    }
}

// ---- Naming, copies, index -------------------------------------------------------------------

bool series_list::rename(const vstring &newName, bool check, bool persistent)
{
    if (!nobject::rename(newName, check, persistent))
        return false;
    // Naming is the point where a group gets its dependency specification if it has none yet. It
    // comes after the base rename, so a refused name leaves the specification alone.
    refreshDependencySpec();
    // The refresh can fail after the name was accepted, so false does not prove that the group
    // still has its old name.
    return !errorPending();
}

nobject *series_list::copy(const vstring &newName)
{
    if (errorPending())
        return nullptr;
    auto *made = new series_list(count() + 1);
    made->assign(*this);
    if (errorPending()) {
        delete made;
        return nullptr;
    }
    return nobject::finishCopy(*this, made, newName);
}

bool series_list::checkIndex(int member, int observation, bool report) const
{
    const workfile *wf = currentWorkfile();
    // Without a workfile the count is 0 and no observation passes the test below.
    const int obsCount = wf ? wf->obsCount() : 0;
    if (member >= 0 && member < count() && observation >= 0 && observation < obsCount)
        return true;
    if (report) {
        // The observation comes first and both numbers count from 1: member 0 at observation -1
        // reads "(0,1)".
        const vstring subject =
            "(" + formatInt(observation + 1) + "," + formatInt(member + 1) + ")";
        setErrorWithText(errBadIndex, subject, "group " + nameText());
    }
    return false;
}

void series_list::makeDependencySpec(const vstring &, int)
{
    // An existing specification is kept, so calling this again is harmless; refreshDependencySpec
    // relies on that.
    if (dependency())
        return;
    try {
        header().dependency = new groupDependencySpec(*this);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
    }
}

void series_list::refreshDependencySpec()
{
    if (errorPending())
        return;
    makeDependencySpec(vstring(), 0);
    // The pointer is tested again because the allocation just above may have failed, leaving only
    // the pending error.
    if (dependencySpec *spec = dependency())
        (void)spec->rebuildSources();
}

bool series_list::memberTextNames(int i, const nobject &obj) const
{
    // Works on a copy, so stripping "Y(-1)" to "Y" for the comparison leaves the member's own text
    // as it was.
    vstring text = getMemberText(i);
    text.stripArguments();
    return text == obj.nameText();
}

// ---- Members ---------------------------------------------------------------------------------

void series_list::redefine(const vstring &text)
{
    if (errorPending())
        return;
    // The new list is built apart from this one, so an unknown name in the text returns with the
    // present members untouched.
    series_list replacement(defaultGroupRoom);
    replacement.addNameList(text, false, true, 1, true, false);
    if (errorPending())
        return;
    // Going from "X Y" to "Y Z", the new member 0 finds Y at old index 1 and takes its entry,
    // while Z finds no match and gets a fresh one. This must run before assign, which overwrites
    // the old members being searched.
    if (reportSpec()) {
        replacement.setReportSpec(std::make_unique<GrpReportSpec>(*reportSpec()));
        for (int i = 0; i < replacement.count(); ++i) {
            std::unique_ptr<ReportEntrySpec> kept;
            for (int old = 0; old < count() && !kept; ++old) {
                if (getMember(old) == replacement.getMember(i) &&
                    memberLag(old) == replacement.memberLag(i) && reportEntryOf(old))
                    kept = takeReportEntry(old);
            }
            if (!kept)
                kept = std::make_unique<ReportEntrySpec>();
            replacement.setReportEntry(i, std::move(kept));
        }
    }
    // The members move over before the old ones are released, so that an
    // auto series in both lists survives the exchange.
    assign(replacement);
    refreshDependencySpec();
    markModified();
}

void series_list::removeMembersByName(const vstring &text)
{
    command words(text);
    while (!errorPending()) {
        vstring word = words.nextToken();
        if (errorPending() || word.isEmpty())
            break;
        // Blanks inside the word are dropped before the search, which compares with the member
        // texts.
        word.removeBlanks();
        const int found = findMemberText(word);
        // One word removes one member, so a group holding X twice needs X written twice to lose
        // both.
        if (found >= 0)
            removeMember(found);
    }
    refreshDependencySpec();
}

void series_list::replaceMember(nobject *oldObject, nobject *newObject, bool keepLagged,
                                bool firstOnly)
{
    for (int i = 0; i < count(); ++i) {
        // With keepLagged, a member holding the old object at a lag other than 0 is passed over
        // and does not use up firstOnly.
        if (getMember(i) != oldObject || (keepLagged && memberLag(i) != 0))
            continue;
        setMemberObject(i, newObject);
        if (firstOnly)
            break;
    }
    refreshDependencySpec();
}

int series_list::findConstant() const
{
    int found = 0;
    for (int i = 0; i < count(); ++i) {
        // The loop runs on after a match, so the last one wins. The answer 0 means either that
        // member 0 is "C" or that no member is; a caller that must tell them apart has to look at
        // the text of member 0.
        if (getMemberText(i) == "C")
            found = i;
    }
    return found;
}

void series_list::appendNewSeries(int n, bool unset)
{
    // The busy pump between blocks of series: a break stops the making.
    constexpr int seriesPerPump = 500;
    if (unset && n > 0) {
        // Room for every entry first, so that no series made is left off the list.
        try {
            unsetSeries_.reserve(unsetSeries_.size() + static_cast<std::size_t>(n));
        } catch (const std::bad_alloc &) {
            setErrorCode(errOutOfMemory);
            return;
        }
    }
    for (int k = 0; k < n && !errorPending(); ++k) {
        // The remainder is 499 first at k = 499, after 499 series, and then once per 500, so
        // making fewer than 500 never pumps.
        if (k % seriesPerPump == seriesPerPump - 1 && pumpAndCheckBreak() != 0)
            return;
        auto *made = unset ? new series(UnsetValues()) : new series(false);
        if (errorPending()) {
            delete made;
            return;
        }
        (void)insertMember(made, 0, true, listAppendPosition, true);
        // Listed only once the insertion has succeeded, so unsetSeries_ names no series that the
        // group failed to take. The room reserved above keeps push_back from having to allocate.
        if (unset && !errorPending())
            unsetSeries_.push_back(made);
    }
}

void series_list::setFromMatrix(const Matrix &values, const sample &smpl)
{
    if (errorPending())
        return;
    // Both sizes are checked before the first value is written, so a refused matrix changes no
    // member. When rows and columns are both wrong, the row error is the one reported.
    const bool rowsMatch = values.rowCount() == smpl.included();
    if (!rowsMatch || values.columnCount() != count()) {
        setErrorWithText(rowsMatch ? errGroupColumns : errSampleLength, values.nameText(),
                         vstring());
        return;
    }
    // Counts included observations only: with observations 0, 2 and 4 in the sample, they read
    // matrix rows 0, 1 and 2.
    int row = 0;
    for (int obs = 0; obs < smpl.nobs(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        for (int k = 0; k < count(); ++k) {
            // The address is null where the member's lag leads outside its data. That cell is
            // skipped, but the row still advances below, so later observations stay aligned with
            // their rows.
            double *address = elementAddress(k, obs);
            const double *value = values.elementAddress(k, row);
            if (address && value)
                *address = *value;
        }
        ++row;
    }
    markMembersModified();
}

vstring series_list::referencedNames(bool referencesOnly) const
{
    const workfile *wf = currentWorkfile();
    const nobject *scratch = wf ? wf->scratchSeries() : nullptr;
    objectList names(count(), false);
    for (int i = 0; i < count() && !errorPending(); ++i) {
        nobject *member = getMember(i);
        if (!member)
            continue;
        // A live member reports its own references. The scratch series stands in for deleted ones
        // and says nothing about which, so for it the name has to come from the member text.
        if (member != scratch) {
            (void)member->addToList(names, referencesOnly, 0);
            continue;
        }
        if (!referencesOnly)
            continue;
        vstring name = getMemberText(i);
        name.stripArguments();
        // Only a name that is still awaited has a placeholder, so the list receives that
        // placeholder in the deleted series' stead.
        if (phantomDep *placeholder = findPlaceholder(name.trimmed()))
            (void)names.addObject(placeholder, false);
    }
    return names.namesText(false, true);
}

void nameOrShowMadeGroup(std::unique_ptr<series_list> group, const vstring &name)
{
    if (!group)
        return;
    if (!name.trimmed().isEmpty()) {
        vstring upper = name.trimmed();
        upper.upperCaseOutsideQuotes();
        if (!group->rename(upper, true, true)) {
            showPendingError();
            // Ownership is given up only when a window has taken the group; otherwise the
            // unique_ptr deletes it on return.
            if (group->show(nullptr, 0))
                (void)group.release(); // its window holds it
            return;
        }
        // Released before show, because from the successful rename on the workfile owns the group
        // whether or not a window opens.
        series_list *named = group.release(); // the workfile holds it by its name
        if (!programState().programRunning)
            (void)named->show(nullptr, 0);
        return;
    }
    if (group->show(nullptr, 0))
        (void)group.release();
}

} // namespace zolvin
