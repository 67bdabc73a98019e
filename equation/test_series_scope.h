// test_series_scope.h: named work series of a specification test (RESET's Fitted^2, Fitted^3,
// ...), which the list reading of an estimation finds by their words before it reads any word as
// an expression, and which never join the workfile.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {

class series;

// The work series of a live scope that the word names exactly (any case);
// null when none does.
series *findTestSeries(const vstring &word);

// Whether the auxiliary regression of a test fits the machine's memory
// before anything of it is built: its work series, each of the workfile's
// length, and the least-squares arrays of its observations and regressors
// (the regressors by observation and their cross products), in doubles.
// False with error 631 set, whose detail gives the sizes.
[[nodiscard]] bool auxiliaryRegressionFits(std::int64_t workSeries, std::int64_t length,
                                           std::int64_t observations, std::int64_t regressors);

// Owns its series and makes them findable for its life; on every way out of
// the test the scope goes and the series with it. Scopes do not nest: a new
// one hides nothing of an older one, whose names stay findable too.
class TestSeriesScope {
public:
    TestSeriesScope();
    ~TestSeriesScope();
    TestSeriesScope(const TestSeriesScope &) = delete;
    TestSeriesScope &operator=(const TestSeriesScope &) = delete;

    // Takes the series under the name (compared in any case); answers it.
    series *add(const vstring &name, std::unique_ptr<series> values);

private:
    friend series *findTestSeries(const vstring &word);

    struct Entry {
        vstring name;                   // upper case
        std::unique_ptr<series> values; // unnamed, outside the workfile
    };
    std::vector<Entry> entries_;
};

} // namespace zolvin
