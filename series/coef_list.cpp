// coef_list.cpp: coefficient lists made from texts and from ranges of C.
#include "series/coef_list.h"

#include "core/app/shell_services.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"

namespace zolvin {

namespace {

// Room of a list made from a text.
constexpr int textListRoom = 30;
// Items of a name list between two turns of the busy-time pump.
constexpr int itemsPerPump = 500;

} // namespace

coef_list::coef_list(int n) : var_list(typeCoef, n) {}

coef_list::coef_list(const vstring &text) : var_list(typeCoef, textListRoom)
{
    addNameList(text, false, false, 1);
}

int coef_list::typeCode() const
{
    return typeCoefList;
}

void coef_list::addNameList(const vstring &text, bool createIfMissing, bool allowDuplicates,
                            int autoSeriesMode)
{
    command items(text);
    for (int n = 1; !errorPending(); ++n) {
        const vstring item = items.nextToken();
        if (errorPending() || item.isEmpty())
            break;
        (void)addMemberByName(item, createIfMissing, allowDuplicates, listAppendPosition, true,
                              autoSeriesMode);
        if (n % itemsPerPump == 0 && pumpAndCheckBreak() != 0)
            break;
    }
    if (!errorPending())
        shrinkToFit();
}

void coef_list::addCoefficientRange(int n, int start)
{
    if (errorPending())
        return;
    setCapacity(n);
    const long long end = static_cast<long long>(start) + n;
    for (long long k = start; k < end && !errorPending(); ++k) {
        vstring item("C");
        item.appendIndex(static_cast<int>(k));
        (void)addMemberByName(item, false, false, listAppendPosition, true, 1);
    }
}

} // namespace zolvin
