// specification_lists.cpp: names of a list filtered by object type, and the largest member lag.
#include "statespace/specification_lists.h"

#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "series/series_dependency.h"
#include "series/series_services.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <cstdlib>
#include <vector>

namespace zolvin {

namespace {

// The lags a member contributes: every reference of an expression series'
// formula, else the member's own lag.
std::vector<int> candidateLags(const var_list &list, int member)
{
    const nobject *object = list.getMember(member);
    if (object && object->isExpressionSeries()) {
        const auto *spec = dynamic_cast<const seriesDependencySpec *>(object->dependency());
        if (spec && spec->formula()) {
            const var_list &references = spec->formula()->references();
            std::vector<int> lags;
            for (int i = 0; i < references.count(); ++i)
                lags.push_back(references.memberLag(i));
            return lags;
        }
    }
    return {list.memberLag(member)};
}

// A nonzero lag as a value of the mode.
int lagValue(int lag, int mode)
{
    if (mode == 0)
        return std::abs(lag);
    return mode == 1 ? -lag : lag;
}

} // namespace

vstring filterNamesByObjectType(command &list, int typeCode)
{
    list.setPosition(0);
    vstring kept;
    const workfile *wf = currentWorkfile();
    for (vstring token = list.nextToken(); !token.isEmpty() && !errorPending();
         token = list.nextToken()) {
        vstring name(token);
        name.stripArguments();
        if (wf && wf->findObject(name, typeCode, false))
            kept.append(token).appendChar(' ');
    }
    return kept;
}

int largestMemberLag(const var_list &list, int &memberIndex, int mode)
{
    if (errorPending())
        return 0;
    memberIndex = -1;
    int best = 0;
    for (int member = 0; member < list.count() && !errorPending(); ++member)
        for (int lag : candidateLags(list, member)) {
            if (lag == 0)
                continue;
            const int value = lagValue(lag, mode);
            if (value > best) {
                best = value;
                memberIndex = member;
            }
        }
    return best;
}

} // namespace zolvin
