// sample_test_doubles_internal.h: the workfile, series, conditions and integer offsets that the
// sample tests use in place of the higher layers.
#pragma once

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/expression_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::sample_testing {

// A series of the pretend workfile: a name and one value per observation.
class TestSeries : public nobject {
public:
    TestSeries(const char *name, std::vector<double> values) : values(std::move(values))
    {
        (void)setName(name, false);
    }
    int typeCode() const override { return typeSeries; }

    std::vector<double> values; // one per observation, NA for missing
};

// A scalar object holding a value, as the matrix layer would make it.
class TestScalar : public object {
public:
    explicit TestScalar(double value) : value(value) {}
    int typeCode() const override { return typeScalar; }
    double value;
};

inline object *makeTestScalar(double value)
{
    return new TestScalar(value);
}

// A workfile with a current sample and named objects.
class TestWorkfile : public SampleContext {
public:
    // A workfile of the frequency from the base text with n observations.
    TestWorkfile(int frequency, const char *base, int n)
    {
        vstring baseText(base);
        current = std::make_unique<sample>(frequency, baseText, n);
    }
    int observationCount() override { return current->nobs(); }
    sample *currentSample() override { return current.get(); }
    nobject *findObject(const vstring &name, int typeFilter) override
    {
        auto found = objects.find(name.toStdString());
        if (found == objects.end() || !typeFilterAccepts(typeFilter, found->second->typeCode()))
            return nullptr;
        return found->second.get();
    }
    void markWorkfileModified() override { ++modifiedMarks; }

    // Adds a series; the workfile owns it.
    TestSeries &addSeries(const char *name, std::vector<double> values)
    {
        auto series = std::make_unique<TestSeries>(name, std::move(values));
        TestSeries &added = *series;
        objects[name] = std::move(series);
        return added;
    }
    // Adds a sample object set from the text; the workfile owns it.
    sample &addSample(const char *name, const char *text)
    {
        auto named = std::make_unique<sample>(-1, nullptr);
        (void)named->setName(name, false);
        EXPECT_TRUE(named->parse(text, 0)) << text;
        sample &added = *named;
        objects[name] = std::move(named);
        return added;
    }

    std::unique_ptr<sample> current;                         // the workfile sample
    std::map<std::string, std::unique_ptr<nobject>> objects; // by name
    int modifiedMarks = 0;
};

// A condition of the form NAME op NUMBER, or NAME alone (the value itself),
// NAME optionally with a lag "(-k)", op one of > < >= <= = <>, evaluated on
// the pretend workfile's
// series. Stands in for the expression compiler; any other text is a syntax
// error (14) and an unknown name error 6. Records the sample text given.
class TestCondition : public CompiledExpression {
public:
    bool compileWithSample(vstring &text, int flags, const vstring &sampleText) override
    {
        if (errorPending() || text.isEmpty())
            return !errorPending();
        const int comment = text.findChar('\'');
        if (comment > 0)
            text = text.left(comment - 1);
        text.trim();
        lastSampleText() = sampleText.toStdString();
        const std::string spec = text.toStdString();
        std::size_t at = 0;
        while (at < spec.size() &&
               (std::isalnum(static_cast<unsigned char>(spec[at])) || spec[at] == '_'))
            ++at;
        const std::string name = spec.substr(0, at);
        if (name.empty()) {
            setErrorCode(errSyntax);
            return false;
        }
        if (at < spec.size() && spec[at] == '(') {
            const std::size_t close = spec.find(')', at);
            if (close == std::string::npos) {
                setErrorCode(errSyntax);
                return false;
            }
            lag_ = -std::stoi(spec.substr(at + 1, close - at - 1));
            at = close + 1;
        }
        if (at == spec.size()) {
            op_.clear(); // a bare name: the series' value itself
        } else if (!parseComparison(spec, at)) {
            return false;
        }
        auto *series = dynamic_cast<TestSeries *>(
            sampleContext().findObject(vstring(name.c_str()), typeSeries));
        if (!series) {
            setErrorWithText(errNotDefined, vstring(name.c_str()), vstring());
            return false;
        }
        series_ = series;
        return true;
    }
    // Reads "op number" from position at; error 14 when it is not there.
    bool parseComparison(const std::string &spec, std::size_t at)
    {
        const std::size_t opEnd = spec.find_first_not_of("<>=", at);
        op_ = spec.substr(at, opEnd == std::string::npos ? std::string::npos : opEnd - at);
        if (op_.empty() || opEnd == std::string::npos ||
            !std::isdigit(static_cast<unsigned char>(spec[opEnd]))) {
            setErrorCode(errSyntax);
            return false;
        }
        constant_ = std::stod(spec.substr(opEnd));
        return true;
    }
    int largestLag() const override { return lag_; }
    bool bindData() override { return series_ != nullptr; }
    bool evaluateStatistics() override { return true; }
    double evaluateAt(int obs) override
    {
        const int at = obs - lag_;
        if (at < 0 || at >= static_cast<int>(series_->values.size()))
            return naValue;
        const double x = series_->values[at];
        if (isNA(x) || op_.empty())
            return x;
        if (op_ == ">")
            return x > constant_;
        if (op_ == "<")
            return x < constant_;
        if (op_ == ">=")
            return x >= constant_;
        if (op_ == "<=")
            return x <= constant_;
        if (op_ == "<>")
            return x != constant_;
        return x == constant_;
    }

    // The sample text the last compilation was given.
    static std::string &lastSampleText()
    {
        static std::string text;
        return text;
    }

private:
    TestSeries *series_ = nullptr; // the series compared
    int lag_ = 0;                  // 1 for X(-1)
    std::string op_;               // the comparison
    double constant_ = 0;          // the right-hand side
};

inline std::unique_ptr<CompiledExpression> makeTestCondition()
{
    return std::make_unique<TestCondition>();
}

// Integer offsets written as sums and products of integers ("+2*4"), as the
// expression layer would evaluate them.
class OffsetServices : public ExpressionHook {
public:
    long evaluateIntegerExpression(const vstring &text) override
    {
        const std::string spec = text.toStdString();
        std::size_t at = 0;
        // Reads an unsigned integer at the position into out.
        const auto number = [&](long &out) {
            if (at >= spec.size() || !std::isdigit(static_cast<unsigned char>(spec[at]))) {
                setErrorCode(errSyntax);
                return false;
            }
            std::size_t used = 0;
            out = std::stol(spec.substr(at), &used);
            at += used;
            return true;
        };
        long sum = 0;
        long sign = 1;
        if (at < spec.size() && (spec[at] == '+' || spec[at] == '-'))
            sign = spec[at++] == '-' ? -1 : 1;
        for (;;) {
            long term = 0;
            if (!number(term))
                return 0;
            while (at < spec.size() && spec[at] == '*') {
                ++at;
                long factor = 0;
                if (!number(factor))
                    return 0;
                term *= factor;
            }
            sum += sign * term;
            if (at >= spec.size())
                return sum;
            if (spec[at] != '+' && spec[at] != '-') {
                setErrorCode(errSyntax);
                return 0;
            }
            sign = spec[at++] == '-' ? -1 : 1;
        }
    }
};

// Installs an annual workfile 1960-2000 (41 observations), the test
// condition compiler, the scalar maker and the offset evaluator, and clears
// the error state around each test.
class SampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installSampleContext(&workfile);
        installExpressionHook(&offsets);
        setExpressionFactory(&makeTestCondition);
        setScalarMaker(&makeTestScalar);
    }
    void TearDown() override
    {
        installSampleContext(nullptr);
        installExpressionHook(nullptr);
        setExpressionFactory(nullptr);
        setScalarMaker(nullptr);
        setDateDisplayOptionsSource(nullptr);
        clearError();
    }

    // The workfile sample.
    sample &smpl() { return *workfile.current; }

    TestWorkfile workfile{freqAnnual, "1960", 41};
    OffsetServices offsets;
};

} // namespace zolvin::sample_testing
