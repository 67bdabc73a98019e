// random_test.cpp: the three uniform generators against reference outputs and their defining
// recurrences, seeding and reseeding, RNDSEED's option and argument, the normal and integer
// draws, and goodness-of-fit tests of the uniform and discrete draws.
#include "numeric/misc/random.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/misc/random_internal.h"
#include "platform/clock/clock.h"
#include "platform/testing/checking_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

constexpr double twoTo32 = 4294967296.0;

// The tempered 32-bit word behind a Mersenne Twister draw.
std::uint32_t mersenneTwisterWord()
{
    return static_cast<std::uint32_t>(mersenneTwisterDraw() * twoTo32);
}

// n draws of the selected generator.
std::vector<double> draws(int n)
{
    std::vector<double> values(n);
    for (double &value : values)
        value = uniformDraw();
    return values;
}

// A scripted uniform source: hands out its values in turn and counts them.
std::vector<double> scriptedValues;
std::size_t scriptedPosition = 0;
double scriptedDraw()
{
    return scriptedValues.at(scriptedPosition++);
}
void useScriptedDraws(std::vector<double> values)
{
    scriptedValues = std::move(values);
    scriptedPosition = 0;
    uniformDraw = scriptedDraw;
}

// The upper tail P(X > x) of the chi-square distribution with df degrees of
// freedom (df a positive integer), by the finite sums of Abramowitz and Stegun
// 26.4.4 and 26.4.5: for even df the sum over r < df/2 of e^(-x/2) (x/2)^r / r!;
// for odd df erfc(sqrt(x/2)) plus the sum over r < (df - 1)/2 of
// e^(-x/2) (x/2)^(r + 1/2) / Gamma(r + 3/2). Each term goes through its
// logarithm, so a thousand degrees of freedom neither overflow nor underflow.
double chiSquareUpperTail(double x, int df)
{
    if (x <= 0.0)
        return 1.0;
    const double half = x / 2.0;
    const double logHalf = std::log(half);
    const double offset = df % 2 != 0 ? 0.5 : 0.0;
    double tail = df % 2 != 0 ? std::erfc(std::sqrt(half)) : 0.0;
    for (int r = 0; r < df / 2; ++r)
        tail += std::exp(-half + (r + offset) * logHalf - std::lgamma(r + offset + 1.0));
    return tail;
}

// Pearson's statistic of the counts against n times the cell probabilities.
double pearsonStatistic(const std::vector<long long> &counts,
                        const std::vector<double> &probabilities, double n)
{
    double statistic = 0.0;
    for (std::size_t cell = 0; cell < counts.size(); ++cell) {
        const double expected = n * probabilities[cell];
        const double difference = static_cast<double>(counts[cell]) - expected;
        statistic += difference * difference / expected;
    }
    return statistic;
}

// The level at which the goodness-of-fit test rejects: 0.1%.
constexpr double fitLevel = 0.001;

// The cells of a discrete distribution's goodness-of-fit test over n draws: the
// values 0, 1, ... are grouped in order into cells of expected count at least
// 5; the probability past the last value listed, and a remainder expecting
// fewer than 5, join the last cell.
struct DiscreteCells {
    std::vector<int> cellOfValue;      // the cell of each value listed
    std::vector<double> probabilities; // of each cell; they sum to 1
};

DiscreteCells groupIntoCells(const std::vector<double> &valueProbabilities, double n)
{
    DiscreteCells cells;
    double open = 0.0;
    for (double probability : valueProbabilities) {
        cells.cellOfValue.push_back(static_cast<int>(cells.probabilities.size()));
        open += probability;
        if (open * n >= 5.0) {
            cells.probabilities.push_back(open);
            open = 0.0;
        }
    }
    const int last = static_cast<int>(cells.probabilities.size()) - 1;
    for (int &cell : cells.cellOfValue)
        cell = std::min(cell, last);
    double closed = 0.0;
    for (double probability : cells.probabilities)
        closed += probability;
    cells.probabilities.back() += 1.0 - closed;
    return cells;
}

// Probabilities of the values 0..count-1, each exp(logProbability(k)).
std::vector<double> probabilitiesOf(int count, const std::function<double(double)> &logProbability)
{
    std::vector<double> probabilities(count);
    for (int k = 0; k < count; ++k)
        probabilities[k] = std::exp(logProbability(k));
    return probabilities;
}

// The textbook probability functions, through std::lgamma: binomial C(n, k)
// p^k (1-p)^(n-k) over 0..n; Poisson e^(-mean) mean^k / k! and negative
// binomial Gamma(k + r) / (Gamma(r) k!) p^r (1-p)^k (failures before the r-th
// success) over 0 up to 40 standard deviations past the mean.
std::vector<double> binomialProbabilities(int n, double p)
{
    return probabilitiesOf(n + 1, [=](double k) {
        return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) +
               k * std::log(p) + (n - k) * std::log1p(-p);
    });
}

std::vector<double> poissonProbabilities(double mean)
{
    const int count = static_cast<int>(mean + 40.0 * std::sqrt(mean) + 40.0);
    return probabilitiesOf(
        count, [=](double k) { return k * std::log(mean) - mean - std::lgamma(k + 1.0); });
}

// The law of the binomial draw's multiplication method (n of at least 25 with
// m = n min(p, 1 - p) below 1): a Poisson count of mean m capped at n, taken
// from n when p is above 1/2. This is the published method (Numerical Recipes,
// section 7.3, bnldev), which approximates the binomial by the Poisson there.
std::vector<double> cappedPoissonProbabilities(int n, double p)
{
    const bool reflected = p > 0.5;
    const double mean = n * (reflected ? 1.0 - p : p);
    std::vector<double> probabilities(n + 1);
    double below = 0.0;
    for (int k = 0; k < n; ++k) {
        const double probability = std::exp(k * std::log(mean) - mean - std::lgamma(k + 1.0));
        probabilities[reflected ? n - k : k] = probability;
        below += probability;
    }
    probabilities[reflected ? 0 : n] = 1.0 - below;
    return probabilities;
}

std::vector<double> negativeBinomialProbabilities(double r, double p)
{
    const double mean = r * (1.0 - p) / p;
    const int count = static_cast<int>(mean + 40.0 * std::sqrt(mean / p) + 40.0);
    return probabilitiesOf(count, [=](double k) {
        return std::lgamma(k + r) - std::lgamma(r) - std::lgamma(k + 1.0) + r * std::log(p) +
               k * std::log1p(-p);
    });
}

// The fixture beside this file, made by testdata/make_random_fixture.py: the
// first 1,000 draws after seeding, computed in exact integers from the
// generators' published descriptions.
std::filesystem::path randomOutputsPath()
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "numeric/misc/testdata/random_outputs.csv";
}

// Restores the default generator and a clear error state around each test.
class Random : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        selectRandomGenerator(laggedFibonacciType);
    }
    void TearDown() override
    {
        clearError();
        selectRandomGenerator(laggedFibonacciType);
    }
};

TEST_F(Random, MersenneTwisterGivesPublishedOutputsOfReferenceSeeding)
{
    // The reference MT19937 (mt19937ar.c, init_genrand(5489), also the default
    // of C++'s std::mt19937) starts 3499211612, 581869302, 3890346734. The
    // twist and tempering here are those of that reference; load its state.
    std::uint32_t state[mersenneTwisterWords];
    state[0] = 5489u;
    for (std::uint32_t i = 1; i < mersenneTwisterWords; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    mersenneTwisterLoadState(state);
    EXPECT_EQ(mersenneTwisterWord(), 3499211612u);
    EXPECT_EQ(mersenneTwisterWord(), 581869302u);
    EXPECT_EQ(mersenneTwisterWord(), 3890346734u);
}

TEST_F(Random, MersenneTwisterSeedingMatchesIndependentImplementations)
{
    // Expected words: Python's random module (an independent MT19937) with
    // setstate() given the 1998 sgenrand state of each seed and index 624.
    struct Case {
        std::uint32_t seed;
        std::uint32_t words[3];
    };
    const Case cases[] = {
        {4357u, {2867219139u, 1585203162u, 3113124129u}},
        {1u, {3556162021u, 4012392791u, 221657543u}},
        {5u, {2059592609u, 602527522u, 1182705337u}},
    };
    for (const Case &c : cases) {
        mersenneTwisterSeed(c.seed);
        for (std::uint32_t word : c.words)
            EXPECT_EQ(mersenneTwisterWord(), word) << "seed " << c.seed;
    }

    // Over several regenerations: std::mt19937 read from the same state.
    std::stringstream stateText;
    std::uint32_t seed = 20240601u;
    for (int i = 0; i < mersenneTwisterWords; ++i) {
        std::uint32_t word = seed & 0xffff0000u;
        seed = 69069u * seed + 1u;
        word |= (seed & 0xffff0000u) >> 16;
        seed = 69069u * seed + 1u;
        stateText << word << ' ';
    }
    std::mt19937 reference;
    stateText >> reference;
    mersenneTwisterSeed(20240601u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(mersenneTwisterWord(), reference()) << "draw " << i;
}

TEST_F(Random, MersenneTwisterUnseededBehavesAsSeed4357)
{
    mersenneTwisterForgetSeed();
    const double first = mersenneTwisterDraw();
    const double second = mersenneTwisterDraw();
    mersenneTwisterSeed(4357u);
    EXPECT_EQ(mersenneTwisterDraw(), first);
    EXPECT_EQ(mersenneTwisterDraw(), second);
    // 2867219139 / 2^32 (sgenrand(4357), see above).
    EXPECT_EQ(first, 2867219139.0 / twoTo32);
}

TEST_F(Random, CombinedMrgFollowsItsRecurrencesFromTheSeedingSequence)
{
    // Seed 0: the LCG x = 1664525 x + 1013904223 gives 1013904223, 1196435762,
    // 3519870697, 2868466484, 1649599747 (component 1) and 2670642822,
    // 1476291629, 2748932008, 2180890343, 2498801434 (component 2), the
    // published sequence of Numerical Recipes' ranqd1 (3C6EF35F, 47502932, ...).
    // The draws are x1(n) = (1154721 x1(n-2) + 1739991 x1(n-4) - 1108499
    // x1(n-5)) mod m1, x2(n) = (1776413 x2(n-1) + 865203 x2(n-3) - 1641052
    // x2(n-5)) mod m2, u = (x1 - x2 mod m1) / (m1 + 1), computed in exact
    // integers by hand (Python): first x1 = 4136219727, x2 = 1649896229.
    combinedMrgSeed(0u);
    EXPECT_EQ(combinedMrgDraw(), 2486323498.0 * 2.3283163396834614e-10);
    EXPECT_EQ(combinedMrgDraw(), 505656187.0 * 2.3283163396834614e-10); // x1 < x2: + m1
    EXPECT_EQ(combinedMrgDraw(), 1071519653.0 * 2.3283163396834614e-10);
    combinedMrgSeed(7u);
    EXPECT_EQ(combinedMrgDraw(), 4144391890.0 * 2.3283163396834614e-10); // x1 < x2
    EXPECT_EQ(combinedMrgDraw(), 2819705579.0 * 2.3283163396834614e-10); // x1 < x2
    EXPECT_EQ(combinedMrgDraw(), 3830383119.0 * 2.3283163396834614e-10); // x1 < x2
}

TEST_F(Random, LaggedFibonacciGenerateFollowsRecurrenceAndContinues)
{
    laggedFibonacciSeed(12345u);
    std::vector<double> a(300);
    laggedFibonacciGenerate(a.data(), 300);
    for (int j = 100; j < 300; ++j) {
        const double sum = a[j - 100] + a[j - 37];
        ASSERT_EQ(a[j], sum >= 1.0 ? sum - 1.0 : sum) << "j " << j;
    }
    // The state afterwards is the next 100 values of the same sequence.
    std::vector<double> extended = a;
    for (int j = 300; j < 400; ++j) {
        const double sum = extended[j - 100] + extended[j - 37];
        extended.push_back(sum >= 1.0 ? sum - 1.0 : sum);
    }
    std::vector<double> b(100);
    laggedFibonacciGenerate(b.data(), 100);
    for (int j = 0; j < 100; ++j)
        ASSERT_EQ(b[j], extended[300 + j]) << "j " << j;
}

TEST_F(Random, LaggedFibonacciSeedingMatchesExactIntegerComputation)
{
    // Expected values: Knuth's ranf_start as in the published first version
    // (low-bit array, no warm-up, seed unmasked) worked in exact integers on
    // the 2^-52 grid (Python), then the sequence X(j) = X(j-100) + X(j-37)
    // mod 1. After seedRandomGenerator the first draw is X(2071): the
    // 254th value handed out, values being X(1009k .. 1009k + 99).
    struct Case {
        int seed;
        double state0;
        double draws[3]; // X(2071), X(2072), X(2073)
    };
    const Case cases[] = {
        {0, 0.0749249650425099, {0.8991565904979684, 0.6089488526184079, 0.5961954705232055}},
        {5, 0.4141678242471254, {0.43618496290857256, 0.27011216339725586, 0.4884664667286214}},
        {-5, 0.4141678242471254, {0.43618496290857256, 0.27011216339725586, 0.4884664667286214}},
        // The magnitude of -2^31 is taken as the unsigned 2^31.
        {INT_MIN,
         0.5377472344518275,
         {0.5659793820342021, 0.46672194340761197, 0.5253358697731492}},
    };
    for (const Case &c : cases) {
        seedRandomGenerator(c.seed);
        for (double expected : c.draws)
            EXPECT_EQ(uniformDraw(), expected) << "seed " << c.seed;
        laggedFibonacciSeed(c.seed < 0 ? 0u - static_cast<std::uint32_t>(c.seed)
                                       : static_cast<std::uint32_t>(c.seed));
        double state[100];
        laggedFibonacciGenerate(state, 100);
        EXPECT_EQ(state[0], c.state0) << "seed " << c.seed;
    }
}

TEST_F(Random, LaggedFibonacciHandsOutFirstHundredOfEachRefill)
{
    laggedFibonacciSeed(9u);
    std::vector<double> sequence(3 * 1009);
    laggedFibonacciGenerate(sequence.data(), 3 * 1009);
    laggedFibonacciSeed(9u);
    EXPECT_EQ(laggedFibonacciRefill(), sequence[0]);
    for (int refill = 0; refill < 3; ++refill) {
        for (int i = refill == 0 ? 1 : 0; i < 100; ++i)
            ASSERT_EQ(laggedFibonacciDraw(), sequence[1009 * refill + i])
                << "refill " << refill << " value " << i;
    }
}

// A long fill hands out the first 100 of every 1009 values of the recurrence,
// checked against the sequence written out whole; a fill after a reseeding and
// after values written out whole starts from the new state, not a kept one.
TEST_F(Random, LaggedFibonacciLongFillsHandOutEachRefillsHead)
{
    constexpr int refills = 12;
    laggedFibonacciSeed(9u);
    std::vector<double> sequence(refills * 1009);
    laggedFibonacciGenerate(sequence.data(), refills * 1009);
    for (const int split : {1, 100, 250, 1100}) {
        SCOPED_TRACE(split);
        laggedFibonacciSeed(9u);
        std::vector<double> filled(refills * 100);
        filled[0] = laggedFibonacciRefill();
        fillUniformDraws(filled.data() + 1, split - 1);
        fillUniformDraws(filled.data() + split, refills * 100 - split);
        for (int refill = 0; refill < refills; ++refill)
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(filled[100 * refill + i], sequence[1009 * refill + i])
                    << "refill " << refill << " value " << i;
        // The values written out whole move the state on: the next fill goes
        // on from where they end.
        std::vector<double> after(300);
        laggedFibonacciGenerate(after.data(), 300);
        std::vector<double> next(199);
        (void)laggedFibonacciRefill();
        fillUniformDraws(next.data(), 199);
        laggedFibonacciSeed(9u);
        std::vector<double> again(refills * 1009 + 300 + 2 * 1009);
        laggedFibonacciGenerate(again.data(), static_cast<int>(again.size()));
        const int base = refills * 1009 + 300;
        for (int i = 0; i < 99; ++i)
            ASSERT_EQ(next[i], again[base + 1 + i]) << "value " << i;
        for (int i = 99; i < 199; ++i)
            ASSERT_EQ(next[i], again[base + 1009 + (i - 99)]) << "value " << i;
    }
}

// Fills of uneven sizes, crossing the lagged Fibonacci generator's handed-out
// blocks of 100 and its refills at various offsets, give the draws that single
// calls give from the same seed, bit for bit and in order, for each generator
// and for the normal deviates (odd counts leave a kept second deviate).
TEST_F(Random, FillsEqualSingleDrawsInOrder)
{
    const std::vector<int> sizes = {0, 1, 99, 100, 101, 253, 1, 1000, 7, 0, 2048, 3};
    int total = 0;
    for (int size : sizes)
        total += size;
    struct Case {
        int type;
        bool normal;
    };
    for (const Case c : {Case{laggedFibonacciType, false}, Case{mersenneTwisterType, false},
                         Case{combinedMrgType, false}, Case{laggedFibonacciType, true},
                         Case{mersenneTwisterType, true}}) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " normal " << c.normal);
        selectRandomGenerator(c.type);
        seedRandomGenerator(4321);
        std::vector<double> single(total);
        for (double &value : single)
            value = c.normal ? drawStandardNormal() : uniformDraw();
        const double nextSingle = c.normal ? drawStandardNormal() : uniformDraw();
        seedRandomGenerator(4321);
        std::vector<double> filled(total);
        int at = 0;
        for (int size : sizes) {
            if (c.normal)
                fillStandardNormals(filled.data() + at, size);
            else
                fillUniformDraws(filled.data() + at, size);
            at += size;
        }
        for (int i = 0; i < total; ++i)
            ASSERT_EQ(filled[i], single[i]) << "value " << i;
        // The state after the fills is the state after the single draws.
        EXPECT_EQ(c.normal ? drawStandardNormal() : uniformDraw(), nextSingle);
    }
}

TEST_F(Random, ReseedingRepeatsAndSwitchingKeepsState)
{
    for (int type : {laggedFibonacciType, mersenneTwisterType, combinedMrgType}) {
        selectRandomGenerator(type);
        EXPECT_EQ(randomGeneratorType, type);
        seedRandomGenerator(123);
        const std::vector<double> first = draws(1500);
        seedRandomGenerator(-123);
        EXPECT_EQ(draws(1500), first) << "type " << type;
        seedRandomGenerator(124);
        EXPECT_NE(draws(1500), first) << "type " << type;

        // Another generator's draws leave this one's state alone.
        seedRandomGenerator(123);
        const std::vector<double> head = draws(10);
        selectRandomGenerator(type == combinedMrgType ? mersenneTwisterType : combinedMrgType);
        seedRandomGenerator(99);
        draws(50);
        selectRandomGenerator(type);
        EXPECT_EQ(draws(1490), std::vector<double>(first.begin() + 10, first.end()));
        EXPECT_EQ(head, std::vector<double>(first.begin(), first.begin() + 10));
    }
    selectRandomGenerator(17); // any other code: the lagged Fibonacci generator
    EXPECT_EQ(randomGeneratorType, laggedFibonacciType);
    EXPECT_EQ(uniformDraw, laggedFibonacciDraw);
}

TEST_F(Random, ClockSeedUsesHalvedSecondsOfTheClock)
{
    // Two clock seedings within the same two seconds give the same sequence.
    platform::TestClock clock(1700000001);
    platform::ScopedClock installed(clock);
    for (int type : {laggedFibonacciType, mersenneTwisterType, combinedMrgType}) {
        selectRandomGenerator(type);
        clock.setWallSeconds(1700000001);
        seedRandomGenerator(clockSeed);
        const std::vector<double> first = draws(20);
        clock.setWallSeconds(1700000000);
        seedRandomGenerator(clockSeed);
        EXPECT_EQ(draws(20), first) << "type " << type;
        seedRandomGenerator(850000000); // 1700000000 / 2
        EXPECT_EQ(draws(20), first) << "type " << type;
    }
}

TEST_F(Random, UniformMomentsAgreeWithTheUniformDistribution)
{
    // u ~ U[0, 1): mean 1/2 (sd 1/sqrt(12)), E(u - 1/2)^2 = 1/12 (sd of the
    // squared deviation sqrt(1/80 - 1/144) = sqrt(1/180)), lag-one
    // correlation 0 (sd 1/sqrt(n)). Fixed seeds; 4 standard errors.
    constexpr int n = 200000;
    for (int type : {laggedFibonacciType, mersenneTwisterType, combinedMrgType}) {
        selectRandomGenerator(type);
        seedRandomGenerator(20240601);
        double sum = 0.0;
        double squares = 0.0;
        double products = 0.0;
        double previous = 0.0;
        double smallest = 1.0;
        double largest = 0.0;
        for (int i = 0; i < n; ++i) {
            const double u = uniformDraw();
            smallest = std::min(smallest, u);
            largest = std::max(largest, u);
            sum += u;
            squares += (u - 0.5) * (u - 0.5);
            if (i > 0)
                products += (u - 0.5) * (previous - 0.5);
            previous = u;
        }
        EXPECT_GE(smallest, 0.0);
        EXPECT_LT(largest, 1.0);
        EXPECT_NEAR(sum / n, 0.5, 4.0 * std::sqrt(1.0 / 12.0 / n)) << "type " << type;
        EXPECT_NEAR(squares / n, 1.0 / 12.0, 4.0 * std::sqrt(1.0 / 180.0 / n)) << "type " << type;
        EXPECT_NEAR(products / (n - 1) * 12.0, 0.0, 4.0 / std::sqrt(n - 1.0)) << "type " << type;
    }
}

TEST(RandomFitHelpers, ChiSquareUpperTailMatchesPublishedValues)
{
    // 0.1% points of the chi-square distribution (Pearson and Hartley,
    // Biometrika Tables for Statisticians, table 8), given to three decimals,
    // which moves the tail by at most 3e-7.
    const std::pair<int, double> points[] = {{1, 10.828},  {2, 13.816},  {3, 16.266},
                                             {10, 29.588}, {30, 59.703}, {100, 149.449}};
    for (const auto &[df, x] : points)
        EXPECT_NEAR(chiSquareUpperTail(x, df), 0.001, 3e-7) << "df " << df;
    // Degrees of freedom as the uniform cells have them: the regularised upper
    // incomplete gamma Q(df/2, x/2) by mpmath at 30 digits.
    EXPECT_NEAR(chiSquareUpperTail(1000.0, 999), 0.48513148927490147, 1e-12);
    EXPECT_NEAR(chiSquareUpperTail(1000.0, 1023), 0.69060844635105348, 1e-12);
    EXPECT_NEAR(chiSquareUpperTail(1143.917, 999), 0.00092880870271522171, 1e-15);
}

TEST_F(Random, FirstThousandDrawsMatchIndependentImplementation)
{
    // Each row: generator, seed, position of the draw after seeding, and the
    // draw's numerator over 2^52 (lagged Fibonacci) or over m1 + 1 (combined,
    // whose draw is the numerator times the rounded 1 / (m1 + 1)).
    std::ifstream file(randomOutputsPath());
    ASSERT_TRUE(file.is_open()) << randomOutputsPath();
    std::string line;
    std::getline(file, line); // header
    int rows = 0;
    int expectedPosition = 0;
    while (std::getline(file, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(cell);
        ASSERT_EQ(cells.size(), 4u) << line;
        const bool knuth = cells[0] == "KNUTH";
        ASSERT_TRUE(knuth || cells[0] == "LECUYER") << line;
        const int position = std::stoi(cells[2]);
        const double numerator = static_cast<double>(std::stoll(cells[3]));
        if (position == 0) {
            selectRandomGenerator(knuth ? laggedFibonacciType : combinedMrgType);
            seedRandomGenerator(std::stoi(cells[1]));
            expectedPosition = 0;
        }
        ASSERT_EQ(position, expectedPosition++) << line;
        const double expected =
            knuth ? std::ldexp(numerator, -52) : numerator * 2.3283163396834614e-10;
        ASSERT_EQ(uniformDraw(), expected) << line;
        ++rows;
    }
    // Two generators, three seeds each (0, 20240601 and -2^31).
    EXPECT_EQ(rows, 6000);
}

TEST_F(Random, UniformDrawsPassChiSquareGoodnessOfFit)
{
    // Fixed seed, 10^6 draws: the draws in 1000 equal cells, and the 500,000
    // pairs of successive draws in a 32 x 32 grid, each against equal cell
    // probabilities at the 0.1% level.
    constexpr int n = 1000000;
    constexpr int cells = 1000;
    constexpr int side = 32;
    for (int type : {laggedFibonacciType, mersenneTwisterType, combinedMrgType}) {
        selectRandomGenerator(type);
        seedRandomGenerator(20240601);
        std::vector<long long> counts(cells);
        std::vector<long long> pairs(side * side);
        for (int i = 0; i < n / 2; ++i) {
            const double u = uniformDraw();
            const double v = uniformDraw();
            ASSERT_TRUE(u >= 0.0 && u < 1.0 && v >= 0.0 && v < 1.0) << u << " " << v;
            ++counts[static_cast<int>(u * cells)];
            ++counts[static_cast<int>(v * cells)];
            ++pairs[static_cast<int>(u * side) * side + static_cast<int>(v * side)];
        }
        const double single = pearsonStatistic(counts, std::vector<double>(cells, 1.0 / cells), n);
        EXPECT_GT(chiSquareUpperTail(single, cells - 1), fitLevel)
            << "type " << type << " statistic " << single;
        const double paired =
            pearsonStatistic(pairs, std::vector<double>(side * side, 1.0 / (side * side)), n / 2);
        EXPECT_GT(chiSquareUpperTail(paired, side * side - 1), fitLevel)
            << "type " << type << " pairs statistic " << paired;
    }
}

TEST_F(Random, DiscreteDrawsPassChiSquareGoodnessOfFit)
{
    // Fixed seed, 10^6 draws per case, each method of each family (the
    // binomial's counting, multiplication and rejection, with and without the
    // reflection for p above 1/2; the Poisson's multiplication and rejection),
    // the generators taken in turn. The cells group the values so that each
    // expects at least 5 draws; the test is at the 0.1% level. The binomial's
    // multiplication method draws the capped Poisson count by design, and 10^6
    // draws tell it from the binomial (binomial(100, 0.005): statistic 25.3 on 6
    // df; binomial(30, 0.97): 524 on 7 df), so those cases are tested against
    // the law they follow. Under the sanitizers 10^5 draws per case run every
    // method as often as they need; the power is the normal build's.
    struct Case {
        const char *name;
        int type;
        double (*draw)();
        std::vector<double> probabilities; // of the values 0, 1, ...
    };
    const Case cases[] = {
        {"binomial(10, 0.3)", laggedFibonacciType, [] { return drawBinomial(10, 0.3); },
         binomialProbabilities(10, 0.3)},
        {"binomial(24, 0.9)", mersenneTwisterType, [] { return drawBinomial(24, 0.9); },
         binomialProbabilities(24, 0.9)},
        {"binomial(100, 0.005)", combinedMrgType, [] { return drawBinomial(100, 0.005); },
         cappedPoissonProbabilities(100, 0.005)},
        {"binomial(30, 0.97)", laggedFibonacciType, [] { return drawBinomial(30, 0.97); },
         cappedPoissonProbabilities(30, 0.97)},
        {"binomial(100, 0.4)", mersenneTwisterType, [] { return drawBinomial(100, 0.4); },
         binomialProbabilities(100, 0.4)},
        {"binomial(60, 0.8)", combinedMrgType, [] { return drawBinomial(60, 0.8); },
         binomialProbabilities(60, 0.8)},
        {"binomial(1000, 0.5)", laggedFibonacciType, [] { return drawBinomial(1000, 0.5); },
         binomialProbabilities(1000, 0.5)},
        {"Poisson(0.3)", mersenneTwisterType, [] { return drawPoisson(0.3); },
         poissonProbabilities(0.3)},
        {"Poisson(3.5)", combinedMrgType, [] { return drawPoisson(3.5); },
         poissonProbabilities(3.5)},
        {"Poisson(11.9)", laggedFibonacciType, [] { return drawPoisson(11.9); },
         poissonProbabilities(11.9)},
        {"Poisson(12)", mersenneTwisterType, [] { return drawPoisson(12.0); },
         poissonProbabilities(12.0)},
        {"Poisson(250)", combinedMrgType, [] { return drawPoisson(250.0); },
         poissonProbabilities(250.0)},
        {"negative binomial(3, 0.4)", laggedFibonacciType,
         [] { return drawNegativeBinomial(3, 0.4); }, negativeBinomialProbabilities(3, 0.4)},
        {"negative binomial(1, 0.9)", mersenneTwisterType,
         [] { return drawNegativeBinomial(1, 0.9); }, negativeBinomialProbabilities(1, 0.9)},
        {"negative binomial(4, 0.5)", combinedMrgType, [] { return drawNegativeBinomial(4, 0.5); },
         negativeBinomialProbabilities(4, 0.5)},
    };
    constexpr int n = platform::underSanitizers ? 100000 : 1000000;
    for (const Case &c : cases) {
        const DiscreteCells cells = groupIntoCells(c.probabilities, n);
        const int lastValue = static_cast<int>(cells.cellOfValue.size()) - 1;
        std::vector<long long> counts(cells.probabilities.size());
        selectRandomGenerator(c.type);
        seedRandomGenerator(20240601);
        for (int i = 0; i < n; ++i) {
            const double x = c.draw();
            ASSERT_TRUE(x >= 0.0 && x == std::floor(x)) << c.name << " drew " << x;
            ++counts[cells.cellOfValue[static_cast<int>(std::min<double>(x, lastValue))]];
        }
        EXPECT_FALSE(errorPending()) << c.name;
        const double statistic = pearsonStatistic(counts, cells.probabilities, n);
        const int df = static_cast<int>(counts.size()) - 1;
        EXPECT_GT(chiSquareUpperTail(statistic, df), fitLevel)
            << c.name << " statistic " << statistic << " on " << df << " df";
    }
}

TEST_F(Random, NormalDrawsHaveStandardNormalMomentsAndQuantiles)
{
    // N(0, 1): mean 0 (se 1/sqrt(n)), variance 1 (se sqrt(2/n)), and the
    // shares below the 2.5%, 50% and 95% points -1.959964, 0, 1.644854 (normal
    // tables), each with se sqrt(p(1 - p)/n). Fixed seeds; 4 standard errors.
    constexpr int n = 200000;
    const double points[] = {-1.959964, 0.0, 1.644854};
    const double shares[] = {0.025, 0.5, 0.95};
    for (int type : {laggedFibonacciType, mersenneTwisterType, combinedMrgType}) {
        selectRandomGenerator(type);
        seedRandomGenerator(777);
        double sum = 0.0;
        double squares = 0.0;
        int below[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const double z = drawStandardNormal();
            sum += z;
            squares += z * z;
            for (int k = 0; k < 3; ++k)
                below[k] += z < points[k] ? 1 : 0;
        }
        const double mean = sum / n;
        EXPECT_NEAR(mean, 0.0, 4.0 / std::sqrt(n)) << "type " << type;
        EXPECT_NEAR(squares / n - mean * mean, 1.0, 4.0 * std::sqrt(2.0 / n)) << "type " << type;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<double>(below[k]) / n, shares[k],
                        4.0 * std::sqrt(shares[k] * (1.0 - shares[k]) / n))
                << "type " << type << " point " << points[k];
    }
}

TEST_F(Random, NormalDrawUsesPolarPairsAndKeepsTheSecond)
{
    // Pair (0.9, 0.9): a = b = 0.8, s = 1.28, rejected. Pair (0.5, 0.5):
    // s = 0 would give 0 x infinity, rejected too. Pair (0.75, 0.25):
    // a = 0.5, b = -0.5, s = 0.5, f = sqrt(-2 ln 0.5 / 0.5) = sqrt(4 ln 2), so
    // the deviates are +-0.5 sqrt(4 ln 2) = +-sqrt(ln 2) = +-0.8325546111576977.
    seedRandomGenerator(1); // drops any kept deviate
    useScriptedDraws({0.9, 0.9, 0.5, 0.5, 0.75, 0.25, 0.75, 0.25, 0.75, 0.25});
    EXPECT_NEAR(drawStandardNormal(), 0.8325546111576977, 1e-15);
    EXPECT_EQ(scriptedPosition, 6u);
    EXPECT_NEAR(drawStandardNormal(), -0.8325546111576977, 1e-15);
    EXPECT_EQ(scriptedPosition, 6u); // the kept deviate costs no draw
    EXPECT_NEAR(drawStandardNormal(), 0.8325546111576977, 1e-15);
    EXPECT_EQ(scriptedPosition, 8u);
    // Seeding drops the kept deviate: the next call draws a fresh pair.
    seedRandomGenerator(1);
    uniformDraw = scriptedDraw;
    EXPECT_NEAR(drawStandardNormal(), 0.8325546111576977, 1e-15);
    EXPECT_EQ(scriptedPosition, 10u);
    // So does the seeding of the other generators and RNDSEED's: a kept
    // deviate would answer -sqrt(ln 2) without a draw.
    EXPECT_NEAR(drawStandardNormal(), -0.8325546111576977, 1e-15); // nothing kept now
    for (const char *option : {"TYPE=MT", "TYPE=LE", ""}) {
        useScriptedDraws({0.75, 0.25, 0.75, 0.25});
        EXPECT_NEAR(drawStandardNormal(), 0.8325546111576977, 1e-15);
        setRandomSeed(option, "4");
        uniformDraw = scriptedDraw;
        EXPECT_NEAR(drawStandardNormal(), 0.8325546111576977, 1e-15) << option;
        EXPECT_EQ(scriptedPosition, 4u) << option;
        EXPECT_NEAR(drawStandardNormal(), -0.8325546111576977, 1e-15) << option;
    }
}

TEST_F(Random, UniformIntegerDrawsAndArgumentChecks)
{
    EXPECT_TRUE(isNA(drawUniformInteger(naValue)));
    EXPECT_FALSE(errorPending());
    for (double n : {0.0, -1.0}) {
        clearError();
        EXPECT_TRUE(isNA(drawUniformInteger(n)));
        EXPECT_EQ(errorCode(), 603);
    }
    clearError();

    struct Case {
        double n;
        double u;
        double expected; // floor(u (n + 1))
    };
    const Case cases[] = {
        {1.0, 0.0, 0.0},  {1.0, 0.4999, 0.0},
        {1.0, 0.5, 1.0},  {2.5, 0.99, 3.0}, // 2.5 gives 0..3: floor(0.99 x 3.5) = 3
        {9.0, 0.95, 9.0},
    };
    for (const Case &c : cases) {
        useScriptedDraws({c.u});
        EXPECT_EQ(drawUniformInteger(c.n), c.expected) << "n " << c.n << " u " << c.u;
    }
    // A product reaching n + 1 is drawn again.
    useScriptedDraws({1.0, 0.25});
    EXPECT_EQ(drawUniformInteger(1.0), 0.0);
    EXPECT_EQ(scriptedPosition, 2u);

    // n = 1 over many draws: only 0 and 1, each about half (se 0.5/sqrt(n)).
    selectRandomGenerator(mersenneTwisterType);
    seedRandomGenerator(31);
    int ones = 0;
    constexpr int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const double r = drawUniformInteger(1.0);
        ASSERT_TRUE(r == 0.0 || r == 1.0) << r;
        ones += r == 1.0 ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(ones) / draws, 0.5, 4.0 * 0.5 / std::sqrt(draws));
}

TEST_F(Random, SetRandomSeedReadsTypeOptionAndArgument)
{
    struct Case {
        const char *option;
        const char *argument;
        int startType;
        int type;           // selected afterwards
        std::uint32_t seed; // what the selected generator is seeded with
    };
    const Case cases[] = {
        {"TYPE=MT", "5", laggedFibonacciType, mersenneTwisterType, 5u},
        {"TYPE=MTWISTER", "-5", laggedFibonacciType, mersenneTwisterType, 5u},
        {" TYPE = LE ", "", laggedFibonacciType, combinedMrgType, 0u},
        {"TYPE=LECUYER", "  12", laggedFibonacciType, combinedMrgType, 12u},
        {"TYPE=KN", "3", mersenneTwisterType, laggedFibonacciType, 3u},
        {"TYPE=KNUTH", "3", combinedMrgType, laggedFibonacciType, 3u},
        {"TYPE=XY", "7", mersenneTwisterType, mersenneTwisterType, 7u}, // unknown value
        {"TYPES=MT", "7", combinedMrgType, combinedMrgType, 7u},        // other option
        {"MT", "7", combinedMrgType, combinedMrgType, 7u},              // no '='
        {"", "7", mersenneTwisterType, mersenneTwisterType, 7u},
    };
    for (const Case &c : cases) {
        selectRandomGenerator(c.startType);
        setRandomSeed(c.option, c.argument);
        EXPECT_EQ(randomGeneratorType, c.type) << c.option;
        EXPECT_FALSE(errorPending()) << c.option;
        const std::vector<double> got = draws(5);
        seedRandomGenerator(static_cast<int>(c.seed));
        EXPECT_EQ(got, draws(5)) << c.option << " " << c.argument;
    }

    // An argument that cannot be evaluated leaves its error pending and the
    // generator is seeded with what the evaluation returned (0 here).
    selectRandomGenerator(combinedMrgType);
    setRandomSeed("", "NOT A NUMBER");
    EXPECT_TRUE(errorPending());
    const std::vector<double> got = draws(5);
    combinedMrgSeed(0u);
    EXPECT_EQ(got, draws(5));
}

} // namespace
} // namespace zolvin
