// expr_test_fixture.h: a workfile with series, scalars and coefficient vectors for the
// expression tests, and compile-and-evaluate helpers.
#pragma once

#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace zolvin::expr_testing {

// The outcome of one evaluation: the value and the error it raised (cleared).
struct Outcome {
    double value = 0.0;
    int code = 0;
};

class ExprTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        makeWorkfile(freqAnnual, "1980", "2019");
    }
    void TearDown() override
    {
        delete wf;
        wf = nullptr;
        setCurrentWorkfile(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        clearError();
    }
    // Replaces the workfile by a new one of the frequency and range.
    void makeWorkfile(int frequency, const char *start, const char *end)
    {
        delete wf;
        wf = new workfile;
        setCurrentWorkfile(wf);
        ASSERT_TRUE(wf->create(frequency, vstring(start), vstring(end)));
    }
    // A named series with the values (the rest NA).
    series *addSeries(const char *name, const std::vector<double> &values)
    {
        auto *s = new series(vstring(name), true, true);
        for (int obs = 0; obs < s->length(); ++obs)
            s->storage()[obs] = obs < static_cast<int>(values.size()) ? values[obs] : naValue;
        return s;
    }
    // A named series with value f(obs) at each observation.
    template <class F> series *addSeriesOf(const char *name, F f)
    {
        auto *s = new series(vstring(name), true, true);
        for (int obs = 0; obs < s->length(); ++obs)
            s->storage()[obs] = f(obs);
        return s;
    }
    void addScalar(const char *name, double value)
    {
        auto *scalar = new Scalar(value);
        (void)scalar->rename(vstring(name), true, true);
        ASSERT_TRUE(wf->addObject(scalar));
    }
    // Compiles the text; false (the error kept pending) on failure.
    bool compiles(RPNequation &equation, const std::string &text, int flags = 0)
    {
        return equation.compile(vstring(text), flags) && equation.bindData();
    }
    // The error code a compile of the text raises (0 when it compiles); cleared.
    int compileError(const std::string &text, int flags = 0)
    {
        RPNequation equation;
        (void)equation.compile(vstring(text), flags);
        const int code = errorCode();
        clearError();
        return code;
    }
    // Compiles and evaluates at an observation; compile errors fail the test.
    Outcome evaluate(const std::string &text, int obs = 0)
    {
        RPNequation equation;
        if (!compiles(equation, text)) {
            ADD_FAILURE() << text << ": compile error " << errorCode();
            clearError();
            return {naValue, -1};
        }
        Outcome outcome{evaluateRpnAt(equation, obs), errorCode()};
        clearError();
        return outcome;
    }

    workfile *wf = nullptr;
};

// Whether two doubles have the same bits.
inline bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace zolvin::expr_testing
