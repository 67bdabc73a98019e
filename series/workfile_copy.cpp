// workfile_copy.cpp: series and groups copying themselves into another workfile (extraction,
// holding workfiles).
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

namespace {

// Room of the group made in the target.
constexpr int copiedGroupRoom = 30;

} // namespace

// Packs the chosen observations into the front of the target, so positions are not kept: with
// range 10 to 14, includedOnly set and 11 and 13 left out, values 10, 12 and 14 land at 0, 1 and
// 2. The rest of the target is not written. A null range copies position by position up to the
// shorter length.
void copyValuesOverSample(const series &source, series &target, const sample *range,
                          bool includedOnly)
{
    const double *from = source.storage();
    double *to = target.storage();
    const int sourceLength = source.length();
    const int targetLength = target.length();
    if (!range) {
        std::copy_n(from, std::min(sourceLength, targetLength), to);
        return;
    }
    const int last = std::min(range->last(), sourceLength - 1);
    int next = 0;
    for (int obs = std::max(range->first(), 0); obs <= last && next < targetLength; ++obs)
        if (!includedOnly || range->isIncluded(obs))
            to[next++] = from[obs];
}

nobject *series::copyToWorkfile(workfile *target, const WorkfileCopy &how)
{
    if (errorPending() || !target)
        return nullptr;
    const vstring name = how.name.isEmpty() ? nameText() : how.name;
    if (isExpressionSeries() || name == constantSeriesName)
        return nullptr;
    // The target's own residual series is filled in place, so the test for a taken name applies
    // only to other names.
    series *copy = name == residSeriesName ? target->resid() : nullptr;
    if (!copy) {
        if (target->findObject(name, 0, false))
            return nullptr;
        copy = new series(name, true, true);
        if (errorPending()) {
            releaseIfUnnamed(copy);
            return nullptr;
        }
    }
    copyValuesOverSample(*this, *copy, how.range, how.includedOnly);
    copyHeaderAndAttributes(*copy, *this);
    return copy;
}

nobject *series_list::copyToWorkfile(workfile *target, const WorkfileCopy &how)
{
    if (errorPending() || !target)
        return nullptr;
    const vstring name = how.name.isEmpty() ? nameText() : how.name;
    series_list *group = nullptr;
    if (!name.isEmpty()) {
        group = new series_list(copiedGroupRoom);
        if (!group->rename(name, true, true)) {
            delete group;
            return nullptr;
        }
    }
    // The name stays empty, so each member is copied under its own name.
    WorkfileCopy memberHow;
    memberHow.range = how.range;
    memberHow.includedOnly = how.includedOnly;
    for (int i = 0; i < count() && !errorPending(); ++i) {
        nobject *member = getMember(i);
        if (!member || (how.leaveOutExpressions && member->isExpressionSeries()))
            continue;
        // An object already in the target under that name is left as it is. An expression gets no
        // series of its own, but its text still joins the group below.
        if (!member->isExpressionSeries() && !target->findObject(member->nameText(), 0, false))
            member->copyToWorkfile(target, memberHow);
        if (group && !errorPending())
            (void)group->addSeriesByName(getMemberText(i), false, true, -1, true, 1, false, false,
                                         false, false);
    }
    if (group)
        copyHeaderForCopy(*group, *this);
    // Null does not by itself mean failure: a group without a name copies its members and returns
    // null with no error pending.
    return errorPending() ? nullptr : group;
}

} // namespace zolvin
