// test_series_scope.cpp: the live scopes of named work series.
#include "equation/test_series_scope.h"

#include "core/memory/allocator.h"
#include "core/text/error_codes.h"
#include "core/text/number_text.h"
#include "series/series.h"

#include <algorithm>

namespace zolvin {

namespace {

// The scopes alive now, oldest first.
std::vector<const TestSeriesScope *> &liveScopes()
{
    // Made on the first call, so a scope can register itself whatever the order in which files are
    // initialised.
    static std::vector<const TestSeriesScope *> scopes;
    return scopes;
}

// Upper case, blanks around the word dropped.
vstring keyOf(const vstring &word)
{
    vstring key = word.trimmed();
    key.upperCaseOutsideQuotes();
    return key;
}

} // namespace

bool auxiliaryRegressionFits(std::int64_t workSeries, std::int64_t length,
                             std::int64_t observations, std::int64_t regressors)
{
    // The products are formed in double, where large counts cannot overflow 64-bit integers. Three
    // series of 1000 with 1000 observations and 10 regressors make 3000 + 10100 values, or 104800
    // bytes.
    const double series = static_cast<double>(workSeries) * static_cast<double>(length);
    const double arrays = static_cast<double>(observations) * static_cast<double>(regressors) +
                          static_cast<double>(regressors) * static_cast<double>(regressors);
    return fitsMachineMemory(8.0 * (series + arrays), errTooManyCoefficients,
                             "for an auxiliary regression of " + formatLong(regressors) +
                                 " regressors on " + formatLong(observations) + " observations");
}

TestSeriesScope::TestSeriesScope()
{
    liveScopes().push_back(this);
}

TestSeriesScope::~TestSeriesScope()
{
    auto &scopes = liveScopes();
    // Removed by address rather than from the end, so scopes may end in any order.
    scopes.erase(std::remove(scopes.begin(), scopes.end(), this), scopes.end());
}

series *TestSeriesScope::add(const vstring &name, std::unique_ptr<series> values)
{
    // The series lives on the heap, so the returned pointer survives growth of entries_, but not
    // the end of the scope.
    entries_.push_back(Entry{keyOf(name), std::move(values)});
    return entries_.back().values.get();
}

series *findTestSeries(const vstring &word)
{
    if (liveScopes().empty())
        return nullptr;
    const vstring key = keyOf(word);
    // With the same name twice, the oldest scope wins, and within a scope the entry added first.
    for (const TestSeriesScope *scope : liveScopes())
        for (const auto &entry : scope->entries_)
            if (entry.name == key)
                return entry.values.get();
    return nullptr;
}

} // namespace zolvin
