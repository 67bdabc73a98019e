// series_fetch.cpp: a series moving from a holding workfile into the current workfile.
#include "series/series.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

// The fetched range lies outside the workfile: error 998 with the text
// while a program runs; otherwise the text is shown, Cancel giving error 999.
static void reportOutsideRange(const vstring &name)
{
    const vstring text = name + " sample is outside the workfile range - No data will be retrieved";
    if (programState().programRunning) {
        setErrorWithText(errMessageInSubject, text, vstring());
        return;
    }
    if (showQuestionDialog("OCExclamation", text) == 2 && !errorPending())
        setErrorCode(errSilent);
}

bool series::fetchFromDatabase(HelperWF &holding)
{
    if (errorPending())
        return false;
    return fetchFromRange(nameText(), holding.range(), holding.heldCount());
}

bool series::fetchFromRange(const vstring &ownName, const basedate &fetchedRange, int heldCount)
{
    if (errorPending())
        return false;
    workfile *current = currentWorkfile();
    if (requireWorkfile() != 0)
        return false;
    const basedate *targetRange = current->dates();
    if (targetRange == nullptr || fetchedRange.frequency != targetRange->frequency) {
        setErrorWithText(errWrongFrequencyInFile, ownName, vstring());
        return false;
    }
    const int offset = targetRange->dateToObs(fetchedRange.baseDate);
    const long long first = std::max(offset, 0);
    const long long held = std::min(heldCount, length());
    const long long end =
        std::min<long long>(static_cast<long long>(offset) + held, current->obsCount());
    if (end <= first) {
        reportOutsideRange(ownName);
        return false;
    }
    object *found = current->findObject(ownName, 0, false);
    auto *existing = dynamic_cast<nobject *>(found);
    if (existing) {
        if (fetchAnswerState() == fetchAnswerUpdate && existing->typeCode() != typeSeries)
            return false;
        if (!confirmOverwriteOnFetch(ownName))
            return false;
    }
    auto *target = dynamic_cast<series *>(existing);
    if (existing && !target) {
        windowHook().closeObjectWindow(*existing);
        if (!current->objects()->deleteByName(ownName, 0, true))
            return false;
    }
    const bool made = target == nullptr;
    if (made)
        target = new series();
    if (errorPending()) {
        delete target;
        return false;
    }
    target->copyLabelFrom(labelRecord());
    target->setConversionWord(conversionWord());
    double *to = target->storage();
    const bool merges = made || fetchAnswerMerges();
    if (!merges) {
        const long long length = target->length();
        std::fill_n(to, std::min<long long>(first, length), naValue);
        if (end < length)
            std::fill(to + end, to + length, naValue);
    }
    // A fetched NA leaves the observation as it was: NA when replacing, the
    // old value when merging. Written without a branch so that the loop runs
    // on whole vectors.
    const double *from = storage() + (first - offset);
    double *into = to + first;
    const long long count = end - first;
    const double na = naValue;
    if (merges)
        for (long long i = 0; i < count; ++i)
            into[i] = isNA(from[i]) ? into[i] : from[i];
    else
        for (long long i = 0; i < count; ++i)
            into[i] = isNA(from[i]) ? na : from[i];
    if (made && !target->rename(ownName, true, true)) {
        delete target;
        return false;
    }
    if (!made)
        target->propagateModified(0);
    target->setModifiedTime(modificationTime());
    // A new series keeps the fetched stamp whole, its sequence number too.
    if (made && target->modificationTime() == modificationTime())
        target->header().modified = modificationStamp();
    return true;
}

} // namespace zolvin
