// johansen_critical_values.cpp: the built-in 5% and 1% critical values of the trace and
// maximum-eigenvalue tests (Osterwald-Lenum 1992), by trend case and number of common trends.
#include "var/coint/johansen.h"

#include "core/text/na.h"

#include <array>

namespace zolvin {

using CriticalTable = std::array<std::array<float, johansenTableTrends>, 5>;

// Rows by trend case code (C, D, E, A, B); column = common trends - 1.
static constexpr CriticalTable traceFivePercent = {{
    {3.76f, 15.41f, 29.68f, 47.21f, 68.52f, 94.15f, 124.24f, 156.00f, 192.89f, 233.13f, 277.71f},
    {12.25f, 25.32f, 42.44f, 62.99f, 87.31f, 114.90f, 146.76f, 182.82f, 222.21f, 263.42f, 310.81f},
    {3.74f, 18.17f, 34.55f, 54.64f, 77.74f, 104.94f, 136.61f, 170.80f, 208.97f, 250.84f, 295.99f},
    {3.84f, 12.53f, 24.31f, 39.89f, 59.46f, 82.49f, 109.99f, 141.20f, 175.77f, 212.67f, 255.27f},
    {9.24f, 19.96f, 34.91f, 53.12f, 76.07f, 102.14f, 131.70f, 165.58f, 202.92f, 244.15f, 291.40f},
}};

// Same row and column order as the 5% table, since one lookup indexes all four tables. Each entry
// must exceed its 5% counterpart, as 20.04 exceeds 15.41 in case C with two common trends.
static constexpr CriticalTable traceOnePercent = {{
    {6.65f, 20.04f, 35.65f, 54.46f, 76.07f, 103.18f, 133.57f, 168.36f, 204.95f, 247.18f, 293.44f},
    {16.26f, 30.45f, 48.45f, 70.05f, 96.58f, 124.75f, 158.49f, 196.08f, 234.41f, 279.07f, 327.45f},
    {6.40f, 23.46f, 40.49f, 61.24f, 85.78f, 114.36f, 146.99f, 182.51f, 222.46f, 263.94f, 312.58f},
    {6.51f, 16.31f, 29.75f, 45.58f, 66.52f, 90.45f, 119.80f, 152.32f, 187.31f, 226.40f, 269.81f},
    {12.97f, 24.60f, 41.07f, 60.16f, 84.45f, 111.01f, 143.09f, 177.20f, 215.74f, 257.68f, 307.64f},
}};

// The first column equals that of the trace table at the same level: with one common trend left,
// the trace sum has a single term and both statistics coincide. Change the two together.
static constexpr CriticalTable maxEigenFivePercent = {{
    {3.76f, 14.07f, 20.97f, 27.07f, 33.46f, 39.37f, 45.28f, 51.42f, 57.12f, 62.81f, 68.83f},
    {12.25f, 18.96f, 25.54f, 31.46f, 37.52f, 43.97f, 49.42f, 55.50f, 61.29f, 66.23f, 72.72f},
    {3.74f, 16.87f, 23.78f, 30.33f, 36.41f, 42.48f, 48.45f, 54.25f, 60.29f, 66.10f, 71.68f},
    {3.84f, 11.44f, 17.89f, 23.80f, 30.04f, 36.36f, 41.51f, 47.99f, 53.69f, 59.06f, 65.30f},
    {9.24f, 15.67f, 22.00f, 28.14f, 34.40f, 40.30f, 46.45f, 52.00f, 57.42f, 63.57f, 69.74f},
}};

static constexpr CriticalTable maxEigenOnePercent = {{
    {6.65f, 18.63f, 25.52f, 32.24f, 38.77f, 45.10f, 51.57f, 57.69f, 62.80f, 69.09f, 75.95f},
    {16.26f, 23.65f, 30.34f, 36.65f, 42.36f, 49.51f, 54.71f, 62.46f, 67.88f, 73.73f, 79.23f},
    {6.40f, 21.47f, 28.83f, 35.68f, 41.58f, 48.17f, 54.48f, 60.81f, 66.91f, 72.96f, 78.51f},
    {6.51f, 15.69f, 22.99f, 28.82f, 35.17f, 41.00f, 47.15f, 53.90f, 59.78f, 65.21f, 72.36f},
    {12.97f, 20.20f, 26.81f, 33.24f, 39.79f, 46.82f, 51.91f, 57.95f, 63.71f, 69.94f, 76.63f},
}};

// The index is the number of series minus the rank under the null, minus one: four series at rank
// 1 leave three common trends, so index 2. A request outside the tables yields NA and sets no
// error, so callers must test for NA before comparing.
float johansenCriticalValue(int trendCase, int index, int level, int traceFlag)
{
    // std::array's operator[] does not check bounds, so this test must precede the lookup. Index 0
    // is valid and means one common trend.
    if (trendCase < 0 || trendCase >= 5 || index < 0 || index >= johansenTableTrends)
        return static_cast<float>(naValue);
    const CriticalTable *table = nullptr;
    // Levels are whole percents. Another value, such as 10, leaves the pointer null and ends in
    // NA.
    if (level == 5)
        table = traceFlag ? &traceFivePercent : &maxEigenFivePercent;
    else if (level == 1)
        table = traceFlag ? &traceOnePercent : &maxEigenOnePercent;
    if (table == nullptr)
        return static_cast<float>(naValue);
    // Case code 0, index 1 and level 5 give 15.41 with traceFlag nonzero and 14.07 with it zero.
    return (*table)[static_cast<std::size_t>(trendCase)][static_cast<std::size_t>(index)];
}

} // namespace zolvin
