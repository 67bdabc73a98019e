// make_unit_root_tables.cpp: the program that makes the response-surface table file urctab.bin
// and its text report by simulation.
// Usage: make_unit_root_tables SEED THREADS OUTPUT.bin REPORT.txt [small | REPLICATIONS]
// "small" runs the test plan (3 sizes, 2 experiments of 2,000) instead of the full one; a number
// keeps the full plan's sizes and experiments with that many replications per experiment.
#include "stats/unitroot/unit_root_table_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s SEED THREADS OUTPUT.bin REPORT.txt [small | REPLICATIONS]\n",
                     argv[0]);
        return 2;
    }
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const int threads = std::atoi(argv[2]);
    zolvin::UnitRootTablePlan plan = zolvin::fullUnitRootTablePlan(seed);
    if (argc > 5 && std::string(argv[5]) == "small") {
        plan.sizes = {20, 50, 100};
        plan.experiments = 2;
        plan.replications = 2000;
    } else if (argc > 5) {
        plan.replications = std::max(1, std::atoi(argv[5]));
    }
    std::vector<unsigned char> bytes;
    std::string report;
    zolvin::generateUnitRootTables(plan, threads, bytes, report);
    std::ofstream table(argv[3], std::ios::binary | std::ios::trunc);
    table.write(reinterpret_cast<const char *>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    std::ofstream(argv[4]) << report;
    if (!table) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
