// distribution_grid_test.cpp: the distribution families against the committed grid of
// arbitrary-precision reference values, with the digits reached held to a committed floor table.
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zolvin {
namespace {

// The four functions of a family at (x or p, parameter 1, parameter 2).
struct FamilyFunctions {
    // The first argument is the point x, and parameters 1 and 2 come straight from the row. A
    // family with fewer parameters ignores the rest.
    double (*cdf)(double, double, double);
    double (*upper)(double, double, double);
    double (*density)(double, double, double);
    // Here the first argument is a probability, not a point.
    double (*quantile)(double, double, double);
};

using Function = double (*)(double, double, double);

// Every family of the grid by its name in the fixture.
std::map<std::string, FamilyFunctions> families()
{
    // Function(name) is a cast, so a function with a different parameter list would still compile
    // and then be called wrongly. Only functions of exactly three doubles may be entered that way;
    // the others need a lambda that drops or rearranges arguments.
    std::map<std::string, FamilyFunctions> table;
    table["normal"] = {[](double x, double, double) { return normalCdf(x); },
                       [](double x, double, double) { return normalUpperTail(x); },
                       [](double x, double, double) { return normalDensity(x); },
                       [](double p, double, double) { return normalQuantile(p); }};
    // The chi-square rows carry the gamma form: scale 2, shape df/2.
    table["chisquare"] = {
        [](double x, double, double r) { return chiSquareCdf(x, 2.0 * r); },
        [](double x, double, double r) { return chiSquareProbability(x, 2.0 * r); },
        [](double x, double, double r) { return chiSquareDensity(x, 2.0 * r); },
        [](double p, double, double r) { return chiSquareQuantile(p, 2.0 * r); }};
    table["gamma"] = {Function(gammaCdf), Function(gammaUpperTail), Function(gammaDensity),
                      Function(gammaQuantile)};
    // By symmetry P(T > x) = P(T <= -x), so the upper tail is the cdf at -x. It keeps its digits
    // for large x, where 1 - cdf would round to 0.
    table["t"] = {[](double x, double df, double) { return tCdf(x, df); },
                  [](double x, double df, double) { return tCdf(-x, df); },
                  [](double x, double df, double) { return tDensity(x, df); },
                  [](double p, double df, double) { return tQuantile(p, df); }};
    table["f"] = {Function(fCdf), Function(fProbability), Function(fDensity), Function(fQuantile)};
    table["beta"] = {Function(betaCdf), Function(betaUpperTail), Function(betaDensity),
                     Function(betaQuantile)};
    // gedUpperTail is called for x >= 0 only. Below 0 the symmetry of the density gives P(X > x) =
    // P(X <= -x), so at x = -2 the upper tail is the cdf at 2.
    table["ged"] = {
        [](double x, double r, double) { return gedCdf(x, r); },
        [](double x, double r, double) { return x >= 0.0 ? gedUpperTail(x, r) : gedCdf(-x, r); },
        [](double x, double r, double) { return gedDensity(x, r); },
        [](double p, double r, double) { return gedQuantile(p, r); }};
    table["exponential"] = {[](double x, double m, double) { return exponentialCdf(x, m); },
                            [](double x, double m, double) { return exponentialUpperTail(x, m); },
                            [](double x, double m, double) { return exponentialDensity(x, m); },
                            [](double p, double m, double) { return exponentialQuantile(p, m); }};
    table["lognormal"] = {Function(lognormalCdf), Function(lognormalUpperTail),
                          Function(lognormalDensity), Function(lognormalQuantile)};
    table["weibull"] = {Function(weibullCdf), Function(weibullUpperTail), Function(weibullDensity),
                        Function(weibullQuantile)};
    table["pareto"] = {Function(paretoCdf), Function(paretoUpperTail), Function(paretoDensity),
                       Function(paretoQuantile)};
    table["logistic"] = {[](double x, double, double) { return logisticCdf(x); },
                         [](double x, double, double) { return logisticUpperTail(x); },
                         [](double x, double, double) { return logisticDensity(x); },
                         [](double p, double, double) { return logisticQuantile(p); }};
    table["extremevalue"] = {[](double x, double, double) { return extremeValueCdf(x); },
                             [](double x, double, double) { return extremeValueUpperTail(x); },
                             [](double x, double, double) { return extremeValueDensity(x); },
                             [](double p, double, double) { return extremeValueQuantile(p); }};
    table["laplace"] = {[](double x, double, double) { return laplaceCdf(x); },
                        [](double x, double, double) { return laplaceCdf(-x); },
                        [](double x, double, double) { return laplaceDensity(x); },
                        [](double p, double, double) { return laplaceQuantile(p); }};
    // Only the quantile is tested. The cdf, upper and density columns of these rows must stay
    // empty, since the test skips a check on an empty reference before it would call the null
    // pointer.
    table["cauchy"] = {nullptr, nullptr, nullptr, Function(cauchyQuantile)};
    // Parameter 1 of the row is the number of trials and parameter 2 the success probability.
    table["binomial"] = {Function(binomialCdf), Function(binomialUpperTail),
                         Function(binomialDensity), Function(binomialQuantile)};
    table["poisson"] = {[](double x, double mean, double) { return poissonCdf(x, mean); },
                        [](double x, double mean, double) { return poissonUpperTail(x, mean); },
                        [](double x, double mean, double) { return poissonDensity(x, mean); },
                        [](double p, double mean, double) { return poissonQuantile(p, mean); }};
    table["negativebinomial"] = {Function(negativeBinomialCdf), Function(negativeBinomialUpperTail),
                                 Function(negativeBinomialDensity),
                                 Function(negativeBinomialQuantile)};
    return table;
}

// A number of the fixture; values below the smallest double read as 0.
double number(const std::string &text)
{
    // Text that is not a number also reads as 0, and "inf" reads as infinity, which the test
    // relies on for densities without a finite value.
    return std::strtod(text.c_str(), nullptr);
}

std::vector<std::string> splitCsv(const std::string &line)
{
    // Fields are split at every comma, with no quoting.
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ','))
        fields.push_back(field);
    // getline yields nothing after a final comma, so the empty last field is added here: "a,b,"
    // gives three fields. Without it a row with no quantile reference would fail the check for
    // nine fields.
    if (!line.empty() && line.back() == ',')
        fields.push_back("");
    return fields;
}

// Digits reached: -log10 of the relative error, 17 for an exact value.
double digitsReached(double actual, double expected)
{
    // Equality comes first because two equal infinities would give NaN in the division below.
    if (actual == expected)
        return 17.0;
    if (isNA(actual))
        return 0.0;
    // The lower limit on the divisor avoids a division by 0 when the reference is 0. A relative
    // error of 1e-13 gives 13 digits; an error above 1 would give a negative count and is clamped
    // to 0.
    const double error = std::fabs(actual - expected) / std::max(std::fabs(expected), 1e-320);
    return std::clamp(-std::log10(error), 0.0, 17.0);
}

std::filesystem::path testdata(const char *name)
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "numeric/dist/testdata" / name;
}

// The committed floors: family,function,digits.
std::map<std::string, double> readFloors()
{
    // If the file cannot be opened the map stays empty, and the test then fails for each key it
    // has measured.
    std::map<std::string, double> floors;
    std::ifstream file(testdata("distribution_digit_floors.csv"));
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("family,", 0) == 0)
            continue;
        const std::vector<std::string> fields = splitCsv(line);
        // The key has the same "family,function" form that the test builds. A line with another
        // number of fields is ignored, and a repeated key keeps its last value.
        if (fields.size() == 3)
            floors[fields[0] + "," + fields[1]] = number(fields[2]);
    }
    return floors;
}

// The relative error a value must reach: 1e-12 in the body, 1e-9 in the far
// tails (a value or probability below 1e-100).
double requiredError(const std::string &function, double expected, const std::string &probability)
{
    // A quantile is judged by the probability as spelled in the fixture, because its own value may
    // be moderate even in a far tail. Another spelling of 1e-100 would get the tighter bound.
    const bool farTail = function == "quantile" ? probability == "1e-300" || probability == "1e-100"
                                                : std::fabs(expected) < 1e-100;
    return farTail ? 1e-9 : 1e-12;
}

// The normal family is 0 where the system defines it so: the cdf below -37 and
// the density below e^-80.
bool definedAsZero(const std::string &family, const std::string &function, double x,
                   double expected, double actual)
{
    if (family != "normal" || actual != 0.0)
        return false;
    // This holds from |x| = sqrt(160), about 12.65.
    if (function == "density")
        return x * x / 2.0 >= 80.0;
    // The bound on the reference excuses only the vanishing tail: at x = 38 an upper tail of 0 is
    // accepted, but a cdf of 0 is not, as its reference is near 1.
    return function != "quantile" && std::fabs(x) > 37.0 && expected < 1e-290;
}

TEST(DistributionGrid, FamiliesMatchArbitraryPrecisionReferences)
{
    std::ifstream file(testdata("distribution_grid.csv"));
    ASSERT_TRUE(file.good());
    const std::map<std::string, FamilyFunctions> table = families();
    std::map<std::string, double> lowest; // family,function -> fewest digits reached
    std::string line;
    int rows = 0;
    int shortCount = 0; // values short of their tolerance
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("family,", 0) == 0)
            continue;
        // Columns: family, parameter 1, parameter 2, probability, x, then the references for cdf,
        // upper tail, density and quantile.
        const std::vector<std::string> f = splitCsv(line);
        ASSERT_EQ(f.size(), 9u) << line;
        const auto found = table.find(f[0]);
        ASSERT_NE(found, table.end()) << line;
        const FamilyFunctions &functions = found->second;
        const double p1 = number(f[1]), p2 = number(f[2]), x = number(f[4]);
        // strtod would stop at the second minus sign and read "1-1e-12" as 1, so this spelling is
        // computed instead.
        const double p = f[3] == "1-1e-12" ? 1.0 - 1e-12 : f[3].empty() ? 0.0 : number(f[3]);
        const struct {
            const char *name;
            const Function &call;
            const std::string &expected;
            double argument;
        } checks[] = {{"cdf", functions.cdf, f[5], x},
                      {"upper", functions.upper, f[6], x},
                      {"density", functions.density, f[7], x},
                      {"quantile", functions.quantile, f[8], p}};
        for (const auto &check : checks) {
            if (check.expected.empty())
                continue;
            // An error left by the previous call could turn this result into NA, and the overflow
            // test below must see this call's own code.
            clearError();
            const double expected = number(check.expected);
            const double actual = check.call(check.argument, p1, p2);
            // Skipping here also keeps the value out of the digit counts, where it would score 0.
            if (definedAsZero(f[0], check.name, x, expected, actual))
                continue;
            // An infinite density (the beta's at an end, shape below 1) is
            // the overflow error.
            if (std::isinf(expected) && isNA(actual) && errorCode() == errOverflow)
                continue;
            const double required = requiredError(check.name, expected, f[3]);
            // A value short of its tolerance is listed; the floors below hold
            // the digits each family reaches today, so a change that loses
            // them fails.
            if (!(std::fabs(actual - expected) <= required * std::fabs(expected))) {
                // Being short is only counted and printed; it does not fail the test.
                ++shortCount;
                std::printf("short of %g: %s %s gives %.17g\n", required, line.c_str(), check.name,
                            actual);
            }
            const std::string key = f[0] + "," + check.name;
            const double digits = digitsReached(actual, expected);
            // The worst row decides for the whole family and function. The count test is needed
            // because a new map entry starts at 0, which would win every minimum.
            lowest[key] = lowest.count(key) ? std::min(lowest[key], digits) : digits;
        }
        ++rows;
    }
    // Guards against a truncated fixture, which would otherwise pass with little checked.
    EXPECT_GT(rows, 350);
    std::printf("%d of the grid's values are short of their tolerance\n", shortCount);
    // The digits reached, against the committed floors.
    const std::map<std::string, double> floors = readFloors();
    for (const auto &[key, digits] : lowest) {
        // The printed digits are rounded: 14.867 shows as 14.87, and a floor of 14.87 would then
        // fail.
        std::printf("digits %-28s %5.2f\n", key.c_str(), digits);
        const auto floor = floors.find(key);
        if (floor == floors.end()) {
            // A non-fatal failure, so the remaining keys are still reported.
            ADD_FAILURE() << "no floor for " << key;
            continue;
        }
        EXPECT_GE(digits, floor->second) << key;
    }
    // Leaves no pending error behind for tests that run later in the same process.
    clearError();
}

} // namespace
} // namespace zolvin
