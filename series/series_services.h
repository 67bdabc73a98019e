// series_services.h: what the series layer answers the object core, the workfile and the matrix
// conversions, and the series layer's start-up call that installs its answers.
#pragma once

#include "core/objects/series_data_hook.h"
#include "numeric/matrix/matrix_conversion.h"
#include "workfile/store/series_hooks.h"

#include <memory>

namespace zolvin {

class var_list;

// The workfile's series services: its built-in and scratch series, the
// conversions between its series pointers and objects, and range changes
// that can be undone.
class SeriesLayerServices : public SeriesServices {
public:
    series *makeNamedSeries(const vstring &name, bool check, bool persistent) override;
    series *makeSeries() override;
    Vector *asVector(series *s) override;
    series *asSeries(object *obj) override;
    std::unique_ptr<SeriesRangeUndo> adaptToNewRange(series &s, series *scratch,
                                                     const sample &oldRange) override;
};

// The object core's series hook: series data taken over by a copy (the
// target takes the source's values when both are series and the target has
// no formula or link).
class SeriesDataOfSeries final : public SeriesDataHook {
public:
    bool takeSeriesData(nobject &target, nobject &source) override;
};

// The matrix conversions' series services: new series and series read over
// a sample. Groups come with the group class; until then filling a group
// keeps the default answer.
class SeriesConversionServices final : public MatrixConversionServices {
public:
    Vector *makeSeries() override;
    // The series' values at the lag of lagText (an integer shift, "-1" for the
    // previous observation; none: 0) at the sample's included observations,
    // NA outside the range; with keepMissing 0 NA values are skipped. Errors:
    // 29 "Insufficient number of observations" when the sample includes none,
    // 627 above 4,000,000 elements, and those of reading the lag text.
    Vector *extractSeriesVector(const Vector &values, const sample &smpl, bool keepMissing,
                                const vstring *lagText) override;
    // The group's series take the matrix's columns at the included
    // observations (`series_list::setFromMatrix`: error 131 for another
    // column count, 129 for another row count). Error 151 for a target that
    // is no group.
    [[nodiscard]] bool loadGroupFromMatrix(nvMatrix &group, const Matrix &source,
                                           const sample &smpl) override;
};

// A formula compiled for an auto series: its text as the compiler keeps it,
// the series it refers to (a list of series members at their lags, which
// the dependency bookkeeping reads and may point at the scratch series while
// a source is missing), and its values over a stretch of observations.
// Made by the formula engine; owned by the series' dependency specification.
class CompiledFormula {
public:
    virtual ~CompiledFormula() = default;
    // The definition as the compiler keeps it.
    virtual vstring text() const = 0;
    // The series referred to, each at its lag; never null.
    virtual var_list &references() = 0;
    // The most negative reference shift as a positive number (X(-2): 2), and
    // the largest positive one; 0 without lags or leads.
    virtual int largestLag() const = 0;
    virtual int largestLead() const = 0;
    // Binds the references' data, evaluates the whole-sample statistics once
    // and writes observations first .. first + count - 1 into out. An error
    // at one observation is cleared (the observation keeps what the
    // evaluation gave); false with the error pending when the evaluation
    // could not run at all (a user break, out of memory).
    [[nodiscard]] virtual bool evaluate(int first, int count, double *out) = 0;
};

// The formula engine as the series layer calls it: the values of FILL items
// and of the lag and difference items of member texts, and the formulas of
// auto series. The expression layer installs its evaluator; until then the
// defaults read plain numbers only and compile no formula.
class SeriesExpressionHook {
public:
    virtual ~SeriesExpressionHook() = default;

    // The value of a scalar expression text. Default: a number text (blanks
    // around it allowed; "NA" gives NA); any other text is error 950
    // "Expressions" and NA. NA while an error is pending.
    virtual double evaluateScalarExpression(const vstring &text);
    // The integer value of an expression text, floored; 0 for an empty text,
    // NA or a pending error. A magnitude of 2^22 or more is error 65.
    // Default: number texts only, as evaluateScalarExpression.
    virtual long evaluateIntegerExpression(const vstring &text);
    // Compiles the formula of an auto series over the current workfile (with
    // the compiler's extra option when asked). Null with the compiler's error
    // pending when it does not compile. Default: error 950 "Expressions".
    virtual std::unique_ptr<CompiledFormula> compileFormula(const vstring &text, bool extraOption);
};

// The installed hook (the defaults until the expression layer installs its own).
SeriesExpressionHook &seriesExpressionHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installSeriesExpressionHook(SeriesExpressionHook *hook);

// The series layer's start-up call: installs its answers to the object core
// (series data), to the workfile (`SeriesServices`) and to the matrix
// conversions, and the series' records in the object factory. The workfile
// layer installs its own answers (`installWorkfileServices`).
void installSeriesServices();

} // namespace zolvin
