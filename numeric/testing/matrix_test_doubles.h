// matrix_test_doubles.h: the smallest stand-ins for series, groups, samples and the series
// layer that the matrix tests use, and matrices, vectors and syms written as on paper.
#pragma once

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::matrix_testing {

// A series: a column vector over the workfile's observations (type code 44).
class TestSeries : public Vector {
public:
    TestSeries(int observations, std::vector<double> values = {}) : Vector(observations)
    {
        fillNA();
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            storage()[obs] = values[obs];
    }
    int typeCode() const override { return typeSeries; }
};

// A group: one column per member series, each at its own lag (type code 38).
// Entry k of member m's column (origin o) is the member's value at
// observation o + k + lag.
class TestGroup : public nvMatrix {
public:
    void add(TestSeries *series, int lag)
    {
        members_.push_back(series);
        lags_.push_back(lag);
    }
    int typeCode() const override { return typeGroup; }
    int columnCount() const override { return static_cast<int>(members_.size()); }
    int rowCount() const override { return members_.empty() ? 0 : members_[0]->rowCount(); }
    int columnLag(int column) const override { return lags_[column]; }
    ColumnPointers columnPointers(int origin) const override
    {
        entries_.clear();
        for (std::size_t m = 0; m < members_.size(); ++m)
            entries_.push_back({members_[m]->storage(), lags_[m]});
        return ColumnPointers(entries_, origin);
    }
    TestSeries &member(int i) { return *members_[i]; }

private:
    std::vector<TestSeries *> members_;
    std::vector<int> lags_;
    mutable std::vector<ColumnEntries> entries_;
};

// A sample over nobs observations (no dates) including first..last except
// the listed gaps; first > last gives an empty sample.
inline std::unique_ptr<sample> makeSample(int nobs, int first, int last, std::vector<int> gaps = {})
{
    auto made = std::make_unique<sample>(nobs, nullptr);
    made->setRange(first, last);
    for (int obs : gaps)
        made->setFlag(obs, false);
    made->countObs();
    return made;
}

// The current workfile's sample as samples and conversions see it.
class CurrentSample : public SampleContext {
public:
    explicit CurrentSample(sample *current) : current_(current) { installSampleContext(this); }
    ~CurrentSample() override { installSampleContext(nullptr); }
    sample *currentSample() override { return current_; }

private:
    sample *current_;
};

// The series layer as far as the conversions use it: series of a fixed
// length, series read over a sample (lag text: a signed integer shift), a
// group filled from a matrix, and a record of the history lines.
class StandInSeriesLayer : public MatrixConversionServices {
public:
    explicit StandInSeriesLayer(int observations) : observations_(observations) {}

    Vector *makeSeries() override { return new TestSeries(observations_); }
    Vector *extractSeriesVector(const Vector &series, const sample &smpl, bool keepMissing,
                                const vstring *lagText) override
    {
        const int lag = lagText ? std::atoi(lagText->text()) : 0;
        std::vector<double> values;
        for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
            if (!smpl.isIncluded(obs))
                continue;
            const int shifted = obs + lag;
            const double value =
                shifted >= 0 && shifted < series.rowCount() ? series.storage()[shifted] : naValue;
            if (keepMissing || !isNA(value))
                values.push_back(value);
        }
        auto *result = new Vector(static_cast<int>(values.size()));
        std::copy(values.begin(), values.end(), result->storage());
        return result;
    }
    bool loadGroupFromMatrix(nvMatrix &group, const Matrix &source, const sample &smpl) override
    {
        auto &members = static_cast<TestGroup &>(group);
        if (source.columnCount() != members.columnCount()) {
            setErrorWithText(errGroupColumns, source.nameText(), vstring());
            return false;
        }
        if (source.rowCount() != smpl.included()) {
            setErrorWithText(errSampleLength, source.nameText(), vstring());
            return false;
        }
        for (int col = 0; col < source.columnCount(); ++col) {
            int row = 0;
            for (int obs = smpl.first(); obs <= smpl.last(); ++obs)
                if (smpl.isIncluded(obs))
                    members.member(col).storage()[obs] = source.column(col)[row++];
        }
        return true;
    }
    // Records the line; a series target also takes it into its label.
    void addConversionHistory(nvMatrix &target, const vstring &text, const sample &smpl) override
    {
        history.push_back(text.toStdString());
        if (target.typeCode() == typeSeries)
            MatrixConversionServices::addConversionHistory(target, text, smpl);
    }

    std::vector<std::string> history; // history lines given to converted objects

private:
    int observations_;
};

// Clears the error state around every test and installs a series layer for
// the given number of observations.
class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installMatrixConversionServices(&seriesLayer);
    }
    void TearDown() override
    {
        installMatrixConversionServices(nullptr);
        clearError();
    }

    StandInSeriesLayer seriesLayer{10};
};

// Installs a hook of the object core for the life of the guard, through its
// install function (such as `installCurrentWorkfileHook`).
template <class Hook> class ScopedHook {
public:
    using Installer = void (*)(Hook *);
    ScopedHook(Installer install, Hook *hook) : install_(install) { install_(hook); }
    ~ScopedHook() { install_(nullptr); }
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

private:
    Installer install_; // the hook's install function
};

// The stored doubles of a matrix-like object.
inline std::vector<double> storedValues(const BaseMatrix &m)
{
    return {m.storage(), m.storage() + m.storedElementCount()};
}

// A matrix of the given shape filled with the values in storage order.
inline std::unique_ptr<Matrix> matrixOf(int columns, int rows, std::vector<double> values)
{
    auto m = std::make_unique<Matrix>(columns, rows);
    std::copy(values.begin(), values.end(), m->storage());
    return m;
}

// A matrix from its rows (as written on paper); no rows give a 0 x 0 matrix.
std::unique_ptr<Matrix> matrixFromRows(const std::vector<std::vector<double>> &rows);

// A vector of the values: a column, or a row when column is false.
std::unique_ptr<Vector> vectorOf(const std::vector<double> &values, bool column = true);

// A sym of order n from its packed lower triangle (column by column).
std::unique_ptr<TriangularMatrix> symOf(int n, const std::vector<double> &packed);

// Element (row, col) of a matrix.
double at(const Matrix &m, int row, int col);

} // namespace zolvin::matrix_testing
