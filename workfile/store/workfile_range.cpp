// workfile_range.cpp: changes of a workfile's range (EXPAND, RANGE) that either complete or leave
// the workfile exactly as it was.
#include "workfile/store/workfile.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/wf_format.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// Fill markers of date texts: a year alone is the start or the end of that year.
constexpr int fillStart = 'S';
constexpr int fillEnd = 'E';

// Sets the hold flag for the life of the guard.
class HoldFlagGuard {
public:
    HoldFlagGuard() : previous_(workfileHoldFlag()) { workfileHoldFlag() = 1; }
    ~HoldFlagGuard() { workfileHoldFlag() = previous_; }
    HoldFlagGuard(const HoldFlagGuard &) = delete;
    HoldFlagGuard &operator=(const HoldFlagGuard &) = delete;

private:
    int previous_; // the flag before the guard
};

// The date of an observation of the date record.
void dateOfObs(const basedate &dates, int obs, int date[3])
{
    basedate probe = dates;
    const std::int32_t *found = probe.obsToDate(obs);
    std::copy(found, found + 3, date);
}

// Whether date a lies before date b; both dates of one frequency, whose
// fields (year, period or month, day) order them as the calendar does.
bool isEarlierDate(const int a[3], const int b[3])
{
    return std::lexicographical_compare(a, a + 3, b, b + 3);
}

// The sample behind an object of the sample type; null for any other object.
sample *asSample(object *obj)
{
    return obj && obj->typeCode() == typeSample ? dynamic_cast<sample *>(obj) : nullptr;
}

} // namespace

// The re-shaping of every object of a workfile to its new range, with what
// each object needs to be put back: the undo records of the series and a copy
// of every sample object. Objects other than series and samples keep nothing
// that a range change alters.
class RangeChange {
public:
    RangeChange(workfile &wf, const sample &oldRange, series *scratch)
        : wf_(wf), oldRange_(oldRange), scratch_(scratch)
    {
    }

    // Re-shapes the objects: the linked auto series, the objects (samples
    // last), the constant series refilled, the scratch series, the other auto
    // series. False at the first failure, a user break or out of memory
    // while an auto series is recomputed included.
    bool reshapeAll();
    // Puts every re-shaped object back as it was, last first.
    void rollBack();
    // Keeps the new range: the old values are freed.
    void commit();

private:
    // Re-shapes one object; false with the error pending when it failed.
    bool reshape(object *obj);
    bool reshapeSample(sample &s);
    bool isDone(const object *obj) const { return done_.count(obj) != 0; }
    // Whether the object is a series linked to a database.
    static bool isLinked(const object *obj);

    workfile &wf_;           // the workfile whose range changes
    const sample &oldRange_; // the range before the change
    series *scratch_;        // NA series of the new length handed to the objects
    // The undo records of the series and the old copies of the samples, in
    // the order they were re-shaped.
    std::vector<std::unique_ptr<SeriesRangeUndo>> seriesUndo_;
    std::vector<std::pair<sample *, std::unique_ptr<sample>>> sampleUndo_;
    std::unordered_set<const object *> done_; // objects re-shaped so far
};

bool RangeChange::isLinked(const object *obj)
{
    const nobject *named = asNamedObject(obj);
    return named && named->isLinkedSeries();
}

bool RangeChange::reshapeAll()
{
    objectList &objects = *wf_.objects_;
    objectList &autoSeries = *wf_.autoSeries_;
    seriesUndo_.reserve(static_cast<std::size_t>(objects.count() + autoSeries.count() + 2));
    for (int i = 0; i < autoSeries.count(); ++i) {
        object *listed = autoSeries.at(i);
        if (listed && isLinked(listed) && !reshape(listed))
            return false;
    }
    for (int i = 0; i < objects.count(); ++i) {
        object *member = objects.at(i);
        if (member && !isDone(member) && !asSample(member) && !reshape(member))
            return false;
    }
    SeriesServices &services = seriesServices();
    if (wf_.constant_)
        services.asVector(wf_.constant_)->fill(1.0);
    if (wf_.scratchSeries_ && !reshape(services.asVector(wf_.scratchSeries_)))
        return false;
    for (int i = 0; i < autoSeries.count(); ++i) {
        object *listed = autoSeries.at(i);
        if (listed && !isDone(listed) && !reshape(listed))
            return false;
    }
    for (int i = 0; i < objects.count(); ++i) {
        sample *member = asSample(objects.at(i));
        if (member && !reshapeSample(*member))
            return false;
    }
    return !errorPending();
}

bool RangeChange::reshape(object *obj)
{
    done_.insert(obj);
    SeriesServices &services = seriesServices();
    series *s = services.asSeries(obj);
    if (!s) {
        if (nobject *named = asNamedObject(obj))
            (void)named->adaptToNewRange(scratch_, oldRange_);
        return !errorPending();
    }
    if (std::unique_ptr<SeriesRangeUndo> undo = services.adaptToNewRange(*s, scratch_, oldRange_))
        seriesUndo_.push_back(std::move(undo));
    if (errorPending())
        return false;
    // A series left at another length would be read past its end later.
    if (services.asVector(s)->length() != wf_.obsCount_) {
        setErrorWithText(errInternal, obj->nameText(), "the series did not take the new range");
        return false;
    }
    return true;
}

bool RangeChange::reshapeSample(sample &s)
{
    auto kept = std::make_unique<sample>(s);
    if (errorPending())
        return false;
    // A sample takes the new range whole or not at all.
    if (!s.adaptToNewRange(scratch_, oldRange_) || errorPending())
        return false;
    sampleUndo_.emplace_back(&s, std::move(kept));
    return true;
}

void RangeChange::rollBack()
{
    // The series go first: giving back their new values frees the memory the
    // samples may need to grow back.
    while (!seriesUndo_.empty()) {
        seriesUndo_.back()->undo();
        seriesUndo_.pop_back();
    }
    GlobalErrorHolder keepError;
    while (!sampleUndo_.empty()) {
        auto &[target, kept] = sampleUndo_.back();
        (void)target->assign(*kept);
        sampleUndo_.pop_back();
    }
}

void RangeChange::commit()
{
    seriesUndo_.clear();
    sampleUndo_.clear();
}

// Whether a workfile may have count observations: error 34 above 4,000,000
// or below 0, 7 for none.
static bool isValidObservationCount(int count)
{
    if (count > maxWorkfileObservations || count < 0) {
        setErrorCode(errTooManyObservations);
        return false;
    }
    if (count == 0) {
        setErrorCode(errSampleRange);
        return false;
    }
    return true;
}

bool rangeOfDateTexts(int frequency, vstring &start, vstring &end, basedate &dates, int &count)
{
    if (errorPending())
        return false;
    basedate first;
    vstring startText = start;
    if (!first.setFrequency(frequency, startText, fillStart))
        return false;
    // A base that the loader would refuse is never made: what a range
    // command accepts, a saved file keeps.
    basedate stored;
    if (!basedateFromRecord(dateRecordOf(first), stored)) {
        setErrorWithText(errIllegalDate, "", start);
        return false;
    }
    vstring endText = end;
    const long long last = first.textToObsWithForm(endText, zolvinIni().dateFormat, fillEnd);
    if (errorPending())
        return false;
    if (last < 0) {
        setErrorCode(errSampleRange);
        return false;
    }
    if (last + 1 > maxWorkfileObservations) {
        setErrorCode(errTooManyObservations);
        return false;
    }
    start = startText;
    end = endText;
    dates = first;
    count = static_cast<int>(last + 1);
    return true;
}

bool workfile::reevaluateAfterRangeChange(const vstring &ownText)
{
    deleteZeroSeries();
    // The workfile sample reads its text from before the change again, as
    // the sample objects read their own.
    bool readAll = sample_->refreshFrom(ownText);
    for (int i = 0; i < objects_->count(); ++i) {
        sample *member = asSample(objects_->at(i));
        if (member && !member->refresh())
            readAll = false;
    }
    return readAll;
}

bool workfile::changeRange(const vstring &startText, int count)
{
    if (errorPending() || !isValidObservationCount(count))
        return false;
    if (!sample_ || !objects_ || !autoSeries_) {
        setErrorWithText(errInternal, name_, "the workfile has no range to change");
        return false;
    }
    CurrentWorkfileSwitch makeCurrent(this);
    auto hold = std::make_unique<HoldFlagGuard>();
    // The new range and the copy of the old one are made before anything
    // changes; from the sample's assignment on, a failure is rolled back.
    vstring start = startText;
    auto newRange = std::make_unique<sample>(sample_->frequency, start, count);
    if (errorPending())
        return false;
    auto oldRange = std::make_unique<sample>(*sample_);
    if (errorPending())
        return false;
    const vstring ownText = sample_->text();
    const int oldCount = obsCount_;
    const bool wasModified = modified_;
    if (!sample_->assign(*newRange))
        return false;
    obsCount_ = count;
    series *scratch = seriesServices().makeSeries();
    RangeChange change(*this, *oldRange, scratch);
    if (!scratch || !change.reshapeAll()) {
        change.rollBack();
        GlobalErrorHolder keepError;
        (void)sample_->assign(*oldRange);
        obsCount_ = oldCount;
        modified_ = wasModified;
        delete seriesServices().asVector(scratch);
        return false;
    }
    change.commit();
    // From here on the range has changed. A sample whose text cannot be read
    // again takes the whole range and its error stays pending for the command.
    const bool samplesRead = reevaluateAfterRangeChange(ownText);
    hold.reset();
    if (workfileHooks().rangeChanged && samplesRead)
        workfileHooks().rangeChanged(*this, scratch, *oldRange);
    delete seriesServices().asVector(scratch);
    modified_ = true;
    markModified();
    if (samplesRead)
        windowHook().refreshWorkfileWindows();
    return samplesRead;
}

bool workfile::expandRange(const vstring &startText, const vstring &endText)
{
    if (errorPending() || !sample_)
        return false;
    vstring start = startText;
    vstring end = endText;
    basedate named;
    int namedCount = 0;
    if (!rangeOfDateTexts(sample_->frequency, start, end, named, namedCount))
        return false;
    // The earlier of the two first dates and the later of the two last ones.
    basedate base = *sample_;
    if (isEarlierDate(named.baseDate, base.baseDate))
        base = named;
    else
        start = sample_->obsToText(0, 0, 0, zolvinIni().dateFormat);
    int oldLast[3];
    int namedLast[3];
    dateOfObs(*sample_, obsCount_ - 1, oldLast);
    dateOfObs(named, namedCount - 1, namedLast);
    const long long last = base.dateToObs(isEarlierDate(oldLast, namedLast) ? namedLast : oldLast);
    if (errorPending())
        return false;
    const long long count = last + 1;
    if (count <= obsCount_)
        return false;
    if (count > maxWorkfileObservations) {
        setErrorCode(errTooManyObservations);
        return false;
    }
    return changeRange(start, static_cast<int>(count));
}

bool workfile::setRange(const vstring &startText, const vstring &endText, bool ask)
{
    if (errorPending() || !sample_)
        return false;
    vstring start = startText;
    vstring end = endText;
    basedate dates;
    int count = 0;
    if (!rangeOfDateTexts(sample_->frequency, start, end, dates, count))
        return false;
    // The new range cuts off when it starts after the old one or ends before it.
    int oldLast[3];
    dateOfObs(*sample_, obsCount_ - 1, oldLast);
    const long long firstInOld = sample_->dateToObs(dates.baseDate);
    const long long oldLastInNew = dates.dateToObs(oldLast);
    if (errorPending())
        return false;
    const bool cutsOff = firstInOld > 0 || oldLastInNew >= count;
    if (cutsOff && ask && !programState().programRunning) {
        const vstring question =
            startText + " to " + endText +
            " excludes part of the current workfile range. Data will be truncated.\nContinue?";
        if (showQuestionDialog("YNQuestion", question) != answerYes)
            return false;
    }
    return changeRange(start, count);
}

} // namespace zolvin
