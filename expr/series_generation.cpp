// series_generation.cpp: writing a formula's values into a series over a sample (GENR and every
// series assignment) or into one coefficient element.
#include "expr/rpn_equation.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/recurrence_loop_internal.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The one error a generation reports after its loop: the first met, 65 when
// several codes met, and for error 68 of several functions the subject
// "More than one".
class GenerationError {
public:
    void note(int code, const vstring &subject, const vstring &detail)
    {
        if (code == errInvalidOperation)
            return; // an operation on NA: the NA stands, nothing is reported
        if (code_ == 0) {
            code_ = code;
            subject_ = subject;
            detail_ = detail;
            return;
        }
        if (code != code_) {
            code_ = errIntegerOverflow;
            subject_ = vstring();
            detail_ = vstring();
            return;
        }
        if (code == errFunctionRange && subject != subject_)
            subject_ = vstring("More than one");
    }
    // Sets the remembered error, if any.
    void raise() const
    {
        if (code_ != 0)
            setErrorWithText(code_, subject_, detail_);
    }

private:
    int code_ = 0; // 0 while none met
    vstring subject_;
    vstring detail_;
};

// The pending error of one observation goes into the record and is dropped;
// the command's context stays. False for a user break or out of memory, which
// stays pending unrecorded.
bool takeObservationError(GenerationError &noted)
{
    // Noted first: a failed generation is not raised, so the note of an error
    // that stays does no harm.
    noted.note(errorCode(), errorSubject(), errorDetail());
    return dropRecoverableError();
}

} // namespace

nobject *RPNequation::generateInto(const vstring &text, sample *smpl, series *target, int flags)
{
    // 1. Compile.
    if (!compile(text, flags))
        return nullptr;
    return generateCompiled(smpl, target);
}

nobject *RPNequation::generateCompiled(sample *smpl, series *target)
{
    // 1. Bind.
    if (errorPending())
        return nullptr;
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    if (!smpl)
        smpl = wf->currentSample();
    if (!smpl) {
        setErrorCode(errIllegalSample);
        return nullptr;
    }
    if (!bindData())
        return nullptr;
    // 2. The target; an auto series is computed from its own definition.
    nobject *object = target ? target : getTargetObject();
    if (object && object->isExpressionSeries()) {
        setErrorWithText(errCannotModify, object->nameText(), vstring());
        return nullptr;
    }
    auto *column = target ? target : dynamic_cast<series *>(object);
    if (column && (target || targetKind_ == 1))
        return generateSeriesValues(*column, target ? 0 : seriesList_->memberLag(targetIndex_),
                                    *smpl)
                   ? column
                   : nullptr;
    // 4. One coefficient element, at the first observation the lags allow.
    if (targetKind_ == 3 && targetData_) {
        setBoundsCheck(1);
        const int obs = std::max(smpl->first(), largestLag());
        *targetData_ = evaluateRpnAt(*this, obs);
        object->markModified();
        return object;
    }
    // 5. An expression without a left-hand side writes nothing.
    return nullptr;
}

bool RPNequation::generateSeriesValues(series &column, int lag, const sample &smpl)
{
    setBoundsCheck(1);
    // 3.1-3.3 The observations whose target cell lies inside the series.
    const long long n = column.length();
    long long first = std::max(smpl.first(), 0);
    long long last = std::min<long long>(smpl.last(), n - 1);
    first = std::max(first, -static_cast<long long>(lag));
    last = std::min(last, n - 1 - lag);
    double *cells = column.storage();
    // Evaluation in strips needs a target none of the references reads. The
    // left side's own member is written, never read: a formula that reads it
    // is not evaluated in strips at all.
    bool strips = canEvaluateInStrips();
    for (std::size_t k = 0; k < seriesData_.size(); ++k)
        if (seriesData_[k].data == cells &&
            !(targetKind_ == 1 && static_cast<int>(k) == targetIndex_))
            strips = false;
    // 3.4-3.5 Forward through the sample: in strips the whole range at once,
    // shared by threads, the pump on this thread between its parts.
    GenerationError noted;
    if (strips && first <= last) {
        std::vector<ObservationError> errors;
        if (!evaluateSampleInStrips(smpl, static_cast<int>(first), static_cast<int>(last),
                                    cells + first + lag, errors, true)) {
            // A break keeps what was written: the series has changed.
            column.markModified();
            return false;
        }
        for (const ObservationError &error : errors)
            noted.note(error.code, error.subject, error.detail);
    } else if (RecurrenceLoop recurrence(*this); !strips && recurrence.plan(cells, lag)) {
        // A linear recurrence in the target: the compiled loop, with the
        // values, errors and pumps of the road below.
        std::vector<ObservationError> errors;
        if (!recurrence.run(smpl, static_cast<int>(first), static_cast<int>(last), cells, errors)) {
            column.markModified();
            return false;
        }
        for (const ObservationError &error : errors)
            noted.note(error.code, error.subject, error.detail);
    } else if (!strips) {
        // Observation by observation, a pumped stretch at a time.
        for (long long from = first; from <= last; from += pumpObservations) {
            const long long to = std::min(last, from + pumpObservations - 1);
            for (long long obs = from; obs <= to; ++obs) {
                if (!smpl.isIncluded(static_cast<int>(obs)))
                    continue;
                cells[obs + lag] = evaluateRpnAt(*this, static_cast<int>(obs));
                if (errorPending() && !takeObservationError(noted)) {
                    column.markModified();
                    return false;
                }
            }
            if (pumpAndCheckBreak() != 0) {
                column.markModified();
                return false;
            }
        }
    }
    // 3.6 One error for the whole generation.
    noted.raise();
    column.markModified();
    return true;
}

series *RPNequation::generateSeries(const vstring &text, sample *smpl)
{
    // 1. Generate.
    auto *written = dynamic_cast<series *>(generateInto(text, smpl, nullptr, compileGenerateFlags));
    return finishGeneration(written, smpl);
}

series *RPNequation::generateSeriesAgain(sample *smpl)
{
    return finishGeneration(dynamic_cast<series *>(generateCompiled(smpl, nullptr)), smpl);
}

series *RPNequation::finishGeneration(series *written, sample *smpl)
{
    if (!written)
        return nullptr;
    // 2. The generating line joins the history, whatever error is pending.
    {
        GlobalErrorHolder held;
        std::string line(text_.view());
        for (char &c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        written->addHistoryLine(vstring(line), smpl);
    }
    // 3. An evaluation error tells that NA values were written.
    if (errorPending())
        forceError(errorCode(), errorSubject(), vstring(" - Missing data generated"));
    // 4. Dependents hear of the change.
    GlobalErrorHolder held;
    written->propagateModified(1);
    return written;
}

} // namespace zolvin
